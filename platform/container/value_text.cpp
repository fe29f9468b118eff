// Values as the container's text files and command line spell them, and read back.
#include "platform/container/value_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/runtime/ascii_text.h"
#include "platform/runtime/quoted_text.h"

namespace eq::container {

namespace {

template <class Float>
std::string formatFloat(Float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <class Number>
std::optional<Number> parseWhole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes no leading '+'; a period-decimal text never needs one,
  // but people write "+5", so accept it (only before a digit).
  if (text.front() == '+' && text.size() > 1 && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  Number value{};
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class Float>
std::optional<Float> parseFloat(std::string_view text) {
  // from_chars also reads "infinity" and "nan(...)"; only the spellings we write
  // (in any case) are numbers here.
  const std::string lowered = rt::asciiLowered(text);
  std::string_view body = lowered;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
  if (body == "nan") return std::numeric_limits<Float>::quiet_NaN();
  if (body == "inf") return lowered.front() == '-' ? -std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::infinity();
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.')) return std::nullopt;
  // Overflow ("1e999") and underflow below the smallest denormal come back
  // as out of range and are refused.
  return parseWhole<Float>(text);
}

}  // namespace

std::string formatDouble(double value) { return formatFloat(value); }
std::string formatSingle(float value) { return formatFloat(value); }

std::optional<double> parseDouble(std::string_view text) { return parseFloat<double>(text); }
std::optional<float> parseSingle(std::string_view text) { return parseFloat<float>(text); }
std::optional<int32_t> parseInt32(std::string_view text) { return parseWhole<int32_t>(text); }
std::optional<int16_t> parseInt16(std::string_view text) { return parseWhole<int16_t>(text); }

std::optional<bool> parseBool(std::string_view text) {
  const std::string lowered = rt::asciiLowered(text);
  if (lowered == "true" || lowered == "-1" || lowered == "1") return true;
  if (lowered == "false" || lowered == "0") return false;
  return std::nullopt;
}

std::string formatValue(const com::Variant& value) {
  switch (value.type()) {
    case com::VarType::Empty: return "Empty";
    case com::VarType::Int16: return std::to_string(value.toInt16());
    case com::VarType::Int32: return std::to_string(value.toInt32());
    case com::VarType::Single: return formatSingle(value.toSingle());
    case com::VarType::Double: return formatDouble(value.toDouble());
    case com::VarType::Bool: return value.toBool() ? "true" : "false";
    case com::VarType::String: return rt::quoteText(value.toString());
  }
  return "Empty";
}

}  // namespace eq::container
