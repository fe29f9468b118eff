// Variants: values of the automation types and their conversions.
#ifndef EQCHARTS_PLATFORM_COM_VARIANT_H
#define EQCHARTS_PLATFORM_COM_VARIANT_H

#include <cstdint>
#include <string>
#include <variant>

namespace eq::com {

enum class VarType { Empty, Int16, Int32, Single, Double, Bool, String };

/// A value of one of the automation types. Conversions follow the run time:
/// a text that is not a number fails with RuntimeError(TypeMismatch), a value
/// outside the target's range with RuntimeError(Overflow); floating point goes
/// to integers by rounding to nearest, ties to even. Text is UTF-8.
class Variant {
 public:
  Variant() = default;
  Variant(int16_t v) : value_(v) {}
  Variant(int32_t v) : value_(v) {}
  Variant(float v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}

  VarType type() const { return static_cast<VarType>(value_.index()); }
  bool isEmpty() const { return type() == VarType::Empty; }

  double toDouble() const;
  float toSingle() const;
  int32_t toInt32() const;
  int16_t toInt16() const;
  bool toBool() const;
  /// Numbers as text that reads back exactly (shortest round-trip form, "nan", "inf", "-inf", "-0").
  std::string toString() const;

  /// Same type and same bits of value (NaN equals NaN of the same bits).
  friend bool operator==(const Variant&, const Variant&);
  /// Numeric equality across integer and floating widths (1 as Int16 equals 1 as Int32 or 1.0);
  /// text and bool compare only with their own type. Used to skip values equal to a default.
  bool sameValue(const Variant& other) const;

  /// Type names "Empty", "Integer" (16-bit), "Long" (32-bit), "Single", "Double", "Boolean", "String".
  static const char* typeName(VarType type);

 private:
  std::variant<std::monostate, int16_t, int32_t, float, double, bool, std::string> value_;
  friend class VariantAccess;
};

}  // namespace eq::com

#endif
