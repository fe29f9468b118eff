// Numbers and values as text that reads back to the same value.
#ifndef EQCHARTS_PLATFORM_CONTAINER_VALUE_TEXT_H
#define EQCHARTS_PLATFORM_CONTAINER_VALUE_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace eq::container {

/// Numbers as text that reads back to the same value: the shortest form that
/// round-trips, and "nan", "inf", "-inf", "-0" spelled out. Every NaN is
/// written "nan" (its sign and payload are not kept).
std::string formatDouble(double value);
std::string formatSingle(float value);

/// Whole text as a number with a period as decimal point ("1e308", "nan", "-inf",
/// "-0" accepted); nullopt for anything else, for trailing text and for a
/// value outside the type's range.
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseSingle(std::string_view text);
std::optional<int32_t> parseInt32(std::string_view text);
std::optional<int16_t> parseInt16(std::string_view text);
/// "true"/"false" in any case, also "-1"/"1" and "0".
std::optional<bool> parseBool(std::string_view text);

/// A value as the container prints it: numbers as formatDouble/formatSingle,
/// booleans "true"/"false", text quoted and escaped, Empty as "Empty".
std::string formatValue(const com::Variant& value);

}  // namespace eq::container

#endif
