/*
 * Checks Variant's conversions, text forms and comparisons against the run time's rules, mostly
 * through tables. A conversion must either give a result that matches bit for bit or throw the
 * expected error number with a message longer than that number's standard text. The helper convert
 * maps a Target to one conversion method, so a single table covers all five. Equality (same type,
 * same bits) judges results, and sameValue is tested on its own as the comparison that widens
 * numbers.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/runtime/run_time_error.h"

namespace eq::com {
namespace {

using rt::ErrorNumber;

enum class Target { Int16, Int32, Single, Double, Bool };

// Runs the one conversion method named by t and wraps its result back in a Variant, so results of
// every width can be compared with ==, which also checks the type.
Variant convert(const Variant& v, Target t) {
  switch (t) {
    case Target::Int16: return v.toInt16();
    case Target::Int32: return v.toInt32();
    case Target::Single: return v.toSingle();
    case Target::Double: return v.toDouble();
    case Target::Bool: return v.toBool();
  }
  // Reached only if t holds none of the five enumerators; it gives an Empty Variant.
  return {};
}

// Each case sets exactly one of expected and error: the test reads *c.error when error is set and
// otherwise dereferences expected.
struct ConversionCase {
  const char* what;
  Variant input;
  Target target;
  std::optional<Variant> expected;       // the result, bit for bit
  std::optional<ErrorNumber> error;      // or the run time's error
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const ConversionCase kConversions[] = {
    {"text with blanks around a number", Variant("  42 "), Target::Int32, Variant(int32_t{42}), {}},
    {"text with a plus sign", Variant("+1.5"), Target::Double, Variant(1.5), {}},
    {"text in exponent form", Variant("-2.5e3"), Target::Double, Variant(-2500.0), {}},
    {"text rounds to even integer", Variant("2.5"), Target::Int32, Variant(int32_t{2}), {}},
    {"empty text", Variant(""), Target::Double, {}, ErrorNumber::TypeMismatch},
    {"blank text", Variant("   "), Target::Int16, {}, ErrorNumber::TypeMismatch},
    {"leading number only", Variant("12abc"), Target::Double, {}, ErrorNumber::TypeMismatch},
    {"blank inside the number", Variant("4 2"), Target::Int32, {}, ErrorNumber::TypeMismatch},
    {"comma as decimal point", Variant("1,5"), Target::Double, {}, ErrorNumber::TypeMismatch},
    {"two signs", Variant("+-1"), Target::Double, {}, ErrorNumber::TypeMismatch},
    {"hex text", Variant("0x10"), Target::Int32, {}, ErrorNumber::TypeMismatch},
    {"text too large for Double", Variant("1e400"), Target::Double, {}, ErrorNumber::Overflow},
    {"text too large for Single", Variant("3.5e38"), Target::Single, {}, ErrorNumber::Overflow},
    {"text too small for Double", Variant("1e-400"), Target::Double, Variant(0.0), {}},
    {"negative text too small for Double", Variant("-1e-400"), Target::Double, Variant(-0.0), {}},
    {"text too large for Long", Variant("2147483648"), Target::Int32, {}, ErrorNumber::Overflow},
    {"Double too large for Single", Variant(1e39), Target::Single, {}, ErrorNumber::Overflow},
    {"infinity stays infinite in Single", Variant(HUGE_VAL), Target::Single, Variant(HUGE_VALF), {}},
    {"2.5 to even", Variant(2.5), Target::Int16, Variant(int16_t{2}), {}},
    {"3.5 to even", Variant(3.5), Target::Int16, Variant(int16_t{4}), {}},
    {"-2.5 to even", Variant(-2.5), Target::Int16, Variant(int16_t{-2}), {}},
    {"-3.5 to even", Variant(-3.5), Target::Int32, Variant(int32_t{-4}), {}},
    {"0.5 to even", Variant(0.5f), Target::Int32, Variant(int32_t{0}), {}},
    {"just below a half", Variant(32767.49), Target::Int16, Variant(int16_t{32767}), {}},
    {"rounds past Integer's top", Variant(32767.5), Target::Int16, {}, ErrorNumber::Overflow},
    {"rounds to Integer's bottom", Variant(-32768.5), Target::Int16, Variant(int16_t{-32768}), {}},
    {"Long too large for Integer", Variant(int32_t{40000}), Target::Int16, {}, ErrorNumber::Overflow},
    {"rounds past Long's top", Variant(2147483647.5), Target::Int32, {}, ErrorNumber::Overflow},
    {"rounds to Long's bottom", Variant(-2147483648.5), Target::Int32, Variant(int32_t{-2147483647 - 1}), {}},
    {"NaN to Long", Variant(kNaN), Target::Int32, {}, ErrorNumber::Overflow},
    {"infinity to Integer", Variant(-HUGE_VAL), Target::Int16, {}, ErrorNumber::Overflow},
    {"True is -1 as Double", Variant(true), Target::Double, Variant(-1.0), {}},
    {"True is -1 as Integer", Variant(true), Target::Int16, Variant(int16_t{-1}), {}},
    {"Single widens exactly", Variant(0.1f), Target::Double, Variant(static_cast<double>(0.1f)), {}},
    {"Empty is zero", Variant(), Target::Double, Variant(0.0), {}},
    {"text True", Variant(" true"), Target::Bool, Variant(true), {}},
    {"numeric text to Boolean", Variant("0"), Target::Bool, Variant(false), {}},
    {"other text to Boolean", Variant("yes"), Target::Bool, {}, ErrorNumber::TypeMismatch},
    {"nonzero to Boolean", Variant(int16_t{2}), Target::Bool, Variant(true), {}},
};

TEST(VariantTest, ConvertsAsTheRunTimeDoes) {
  for (const ConversionCase& c : kConversions) {
    SCOPED_TRACE(c.what);
    if (c.error) {
      try {
        convert(c.input, c.target);
        ADD_FAILURE() << "no error";
      } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), *c.error) << e.what();
        // Only lengths are compared: the message passes if it is longer than the standard text for
        // its number, whatever the extra detail says.
        EXPECT_GT(std::strlen(e.what()), std::strlen(rt::standardText(*c.error))) << "error without detail: " << e.what();
      }
    } else {
      Variant result;
      ASSERT_NO_THROW(result = convert(c.input, c.target));
      // == demands the same type and the same bits, so an expected Variant(-0.0) catches a lost
      // sign, and an Int16 result fails against an Int32 expectation.
      EXPECT_EQ(result, *c.expected) << result.toString() << " vs " << c.expected->toString();
    }
  }
}

// Each value goes to text and back and must give identical bits. The text therefore needs enough
// digits for denormals such as 5e-324, for the smallest normal Double and for 16777217, which a
// Single could not hold.
TEST(VariantTest, TextOfANumberReadsBackBitForBit) {
  const double doubles[] = {0.1, -0.0, 0.0, 1.0 / 3.0, 1e300, 5e-324, 2.2250738585072014e-308, -123456789.125,
                            16777217.0, kNaN, HUGE_VAL, -HUGE_VAL, 300.0000305175781};
  for (double d : doubles) {
    std::string text = Variant(d).toString();
    Variant back(Variant(text).toDouble());
    // A NaN is checked only for being NaN, since its text "nan" carries neither sign nor payload.
    if (std::isnan(d)) EXPECT_TRUE(std::isnan(back.toDouble())) << text;
    else EXPECT_EQ(back, Variant(d)) << text;
  }
  const float singles[] = {0.1f, -0.0f, 3.4028235e38f, 1e-45f, 512.34f, 16777216.0f};
  for (float f : singles) {
    std::string text = Variant(f).toString();
    // Singles are read back through toSingle, so their text needs only enough digits for Single
    // precision, not for the widened Double.
    EXPECT_EQ(Variant(Variant(text).toSingle()), Variant(f)) << text;
  }
}

// Pins the exact strings. A NaN of either sign prints as "nan", and negative zero keeps its sign.
// A Single prints its own shortest digits (0.1f as 0.1, not the digits of its widened Double).
// Empty prints as an empty string and true as "True".
TEST(VariantTest, TextFormsOfSpecialValuesAndShortestDigits) {
  const std::pair<Variant, const char*> cases[] = {
      {Variant(-0.0), "-0"},          {Variant(kNaN), "nan"},           {Variant(-kNaN), "nan"},
      {Variant(HUGE_VAL), "inf"},     {Variant(-HUGE_VAL), "-inf"},     {Variant(0.1), "0.1"},
      {Variant(0.1f), "0.1"},         {Variant(1e21), "1e+21"},         {Variant(int16_t{-7}), "-7"},
      {Variant(true), "True"},        {Variant(), ""},                  {Variant(0.4), "0.4"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(v.toString(), text);
}

// sameValue compares numbers after widening but otherwise keeps types apart. 0.4f widens to a
// Double other than 0.4 and so differs. Zero and negative zero differ, and NaN never matches
// itself. Boolean, text and Empty match only their own kind.
TEST(VariantTest, SameValueComparesNumbersAcrossWidths) {
  struct Case {
    Variant a, b;
    bool same;
  };
  const Case cases[] = {
      {Variant(int16_t{1}), Variant(int32_t{1}), true},
      {Variant(int16_t{1}), Variant(1.0), true},
      {Variant(int32_t{600}), Variant(600.0f), true},
      {Variant(0.5f), Variant(0.5), true},
      {Variant(0.4f), Variant(0.4), false},          // different values once widened
      {Variant(0.0), Variant(-0.0), false},          // -0 must survive a skipped default
      {Variant(kNaN), Variant(kNaN), false},
      {Variant(true), Variant(int16_t{-1}), false},  // Boolean only with Boolean
      {Variant("1"), Variant(int32_t{1}), false},    // text only with text
      {Variant("a"), Variant("a"), true},
      {Variant(), Variant(), true},
      {Variant(), Variant(0.0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.sameValue(c.b), c.same) << c.a.toString() << " / " << c.b.toString();
    // Checked both ways, so the relation must be symmetric whichever side has the narrower type.
    EXPECT_EQ(c.b.sameValue(c.a), c.same) << "reversed " << c.a.toString() << " / " << c.b.toString();
  }
}

// Unlike sameValue, == means same type and same bits: Int16 1 and Int32 1 differ, and a NaN equals
// a NaN with the same bits.
TEST(VariantTest, EqualityIsSameTypeAndSameBits) {
  EXPECT_FALSE(Variant(int16_t{1}) == Variant(int32_t{1}));
  EXPECT_TRUE(Variant(kNaN) == Variant(kNaN));
  EXPECT_FALSE(Variant(0.0) == Variant(-0.0));
  // typeName gives the run time's names, Integer for Int16 and Long for Int32, which the case
  // names in this file use.
  EXPECT_EQ(std::string(Variant::typeName(Variant(int16_t{1}).type())), "Integer");
  EXPECT_EQ(std::string(Variant::typeName(VarType::Int32)), "Long");
}

}  // namespace
}  // namespace eq::com
