// Variant conversions between the automation types, with the run time's errors.
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/runtime/ascii_text.h"
#include "platform/runtime/run_time_error.h"

namespace eq::com {

namespace {

using rt::ErrorNumber;

// Wraps text in double quotes for error messages, with no escaping.
std::string quoted(std::string_view text) {
  std::string r = "\"";
  r += text;
  r += '"';
  return r;
}

// Decimal exponent of the first significant digit of a number text that the
// parser found out of range: >= 0 means too large, < 0 too small.
long decimalMagnitude(std::string_view s) {
  // Worked examples. For "1e400", the integer part has one digit, giving 400 + 0 = 400, which
  // means too large. For "0.00012e-320", leading zeros are not counted, the fraction has three
  // zeros before the 1, and the result is -320 - 4 = -324, which means too small. For "123.4e5"
  // the result is 5 + 2 = 7.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  long intDigits = 0, fracZeros = 0;
  bool seenInt = false, seenFracDigit = false, inFraction = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      if (!inFraction) {
        if (c != '0' || seenInt) {
          seenInt = true;
          ++intDigits;
        }
      } else if (!seenInt && !seenFracDigit) {
        if (c == '0') ++fracZeros;
        else seenFracDigit = true;
      }
    } else {
      break;
    }
  }
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long e = 0;
    // The exponent is capped at 100000 so that accumulating digits cannot overflow a long; the
    // sign of the final result is all that matters.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) e = std::min(e * 10 + (s[i] - '0'), 100000L);
    exponent = negative ? -e : e;
  }
  return exponent + (seenInt ? intDigits - 1 : -(fracZeros + 1));
}

// Text to a floating-point number: the whole text (blanks around it aside)
// must be one number with a period as decimal point; "inf" and "nan" read
// back what toString() writes.
template <class F>
F parseFloating(std::string_view text, const char* targetName) {
  // Only surrounding blanks are trimmed; a blank inside the number leaves unparsed text behind and
  // fails below.
  std::string_view s = rt::trimBlanks(text);
  std::string_view body = s;
  bool plus = !body.empty() && body.front() == '+';  // the parser takes a minus sign only
  if (plus) body.remove_prefix(1);
  // One leading plus is stripped by hand, so "+1" is accepted, while "+" alone, "++1" and "+-1"
  // are rejected as not a number.
  if (body.empty() || (plus && (body.front() == '+' || body.front() == '-'))) {
    rt::raise(ErrorNumber::TypeMismatch, std::string("text ") + quoted(text) + " is not a number");
  }
  F value{};
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Trailing characters fail the conversion, as in "1,5", where parsing stops at the comma, or
  // "12abc".
  if (ptr != body.data() + body.size() || ec == std::errc::invalid_argument) {
    rt::raise(ErrorNumber::TypeMismatch, std::string("text ") + quoted(text) + " is not a number");
  }
  // When the result is out of range, the parsed value cannot be relied on, so the number text
  // itself decides: a magnitude of 0 or more means Overflow, and a smaller one gives a zero that
  // keeps the text's sign.
  if (ec == std::errc::result_out_of_range) {
    if (decimalMagnitude(body) >= 0) {
      rt::raise(ErrorNumber::Overflow, std::string("text ") + quoted(text) + " is outside the range of " + targetName);
    }
    return body.front() == '-' ? -F(0) : F(0);  // too small: rounds to zero
  }
  return value;
}

// Worked examples: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (its floor, -3, is odd, so it adds
// 1). An infinite input leaves diff as NaN, so both comparisons fail and the result stays
// infinite, which the range check in integerFromDouble then rejects.
double roundHalfEven(double x) {
  double lower = std::floor(x);
  double diff = x - lower;
  if (diff > 0.5) return lower + 1;
  if (diff < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// NaN fails first because it has no rounding. Everything else is rounded, and the range is checked
// on the rounded value. For example, for a Long, 2147483647.5 rounds to 2147483648 and fails,
// while 2147483647.4 passes. The message shows the value before rounding.
template <class I>
I integerFromDouble(double x, const char* targetName) {
  if (std::isnan(x)) rt::raise(ErrorNumber::Overflow, std::string("NaN does not convert to ") + targetName);
  double r = roundHalfEven(x);
  if (r < static_cast<double>(std::numeric_limits<I>::min()) || r > static_cast<double>(std::numeric_limits<I>::max())) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    rt::raise(ErrorNumber::Overflow, std::string(buf, res.ptr) + " is outside the range of " + targetName);
  }
  return static_cast<I>(r);
}

// NaN is written without a sign so that every NaN reads back through parseFloating. Infinities
// come out of to_chars as inf or -inf, and -0 as -0.
template <class F>
std::string floatingText(F v) {
  if (std::isnan(v)) return "nan";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return std::string(buf, res.ptr);
}

}  // namespace

double Variant::toDouble() const {
  switch (type()) {
    case VarType::Empty: return 0;
    case VarType::Int16: return std::get<int16_t>(value_);
    case VarType::Int32: return std::get<int32_t>(value_);
    case VarType::Single: return std::get<float>(value_);
    case VarType::Double: return std::get<double>(value_);
    // True converts to -1, the run time's numeric value for True.
    case VarType::Bool: return std::get<bool>(value_) ? -1.0 : 0.0;
    case VarType::String: return parseFloating<double>(std::get<std::string>(value_), "Double");
  }
  return 0;
}

// Text is parsed directly as float so it is rounded only once and out-of-range errors name Single.
// Other types go through double.
float Variant::toSingle() const {
  switch (type()) {
    case VarType::Single: return std::get<float>(value_);
    case VarType::String: return parseFloating<float>(std::get<std::string>(value_), "Single");
    default: break;
  }
  double d = toDouble();
  float f = static_cast<float>(d);
  // A finite double that became infinite in the cast is reported as out of range, while an
  // infinite source passes through as infinity.
  if (std::isinf(f) && !std::isinf(d)) {
    rt::raise(ErrorNumber::Overflow, floatingText(d) + " is outside the range of Single");
  }
  return f;
}

// Single, Double and String take the default branch: they convert to double and are rounded half
// to even. "Long" is the name used in error messages.
int32_t Variant::toInt32() const {
  switch (type()) {
    case VarType::Empty: return 0;
    case VarType::Int16: return std::get<int16_t>(value_);
    case VarType::Int32: return std::get<int32_t>(value_);
    case VarType::Bool: return std::get<bool>(value_) ? -1 : 0;
    default: return integerFromDouble<int32_t>(toDouble(), "Long");
  }
}

// Int32 is range-checked directly because an integer needs no rounding. For example, 40000 fails
// with Overflow, and -32768 passes.
int16_t Variant::toInt16() const {
  switch (type()) {
    case VarType::Empty: return 0;
    case VarType::Int16: return std::get<int16_t>(value_);
    case VarType::Bool: return std::get<bool>(value_) ? -1 : 0;
    case VarType::Int32: {
      int32_t v = std::get<int32_t>(value_);
      if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
        rt::raise(ErrorNumber::Overflow, std::to_string(v) + " is outside the range of Integer");
      }
      return static_cast<int16_t>(v);
    }
    default: return integerFromDouble<int16_t>(toDouble(), "Integer");
  }
}

// Text is matched as true or false ignoring blanks and ASCII case. Any other text must be a
// number, where nonzero means true, and non-numeric text raises TypeMismatch. Empty converts to 0,
// which means false, and NaN compares unequal to 0, which means true.
bool Variant::toBool() const {
  switch (type()) {
    case VarType::Bool: return std::get<bool>(value_);
    case VarType::String: {
      std::string_view s = rt::trimBlanks(std::get<std::string>(value_));
      if (rt::equalIgnoringAsciiCase(s, "true")) return true;
      if (rt::equalIgnoringAsciiCase(s, "false")) return false;
      return toDouble() != 0;
    }
    default: return toDouble() != 0;
  }
}

std::string Variant::toString() const {
  switch (type()) {
    case VarType::Empty: return {};
    case VarType::Int16: return std::to_string(std::get<int16_t>(value_));
    case VarType::Int32: return std::to_string(std::get<int32_t>(value_));
    case VarType::Single: return floatingText(std::get<float>(value_));
    case VarType::Double: return floatingText(std::get<double>(value_));
    case VarType::Bool: return std::get<bool>(value_) ? "True" : "False";
    case VarType::String: return std::get<std::string>(value_);
  }
  return {};
}

// Floating values are compared bit for bit, so 0 and -0 differ and a NaN equals only a NaN with
// the same bits. Every other type uses the std::variant comparison.
bool operator==(const Variant& a, const Variant& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case VarType::Single: {
      float x = std::get<float>(a.value_), y = std::get<float>(b.value_);
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case VarType::Double: {
      double x = std::get<double>(a.value_), y = std::get<double>(b.value_);
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a.value_ == b.value_;
  }
}

bool Variant::sameValue(const Variant& other) const {
  auto numeric = [](VarType t) {
    return t == VarType::Int16 || t == VarType::Int32 || t == VarType::Single || t == VarType::Double;
  };
  if (numeric(type()) && numeric(other.type())) {
    // Every width widens to double exactly. -0 and 0 differ so that a
    // value skipped as equal to its default still loads back bit for bit.
    double x = toDouble(), y = other.toDouble();
    // A NaN never matches anything here, not even another NaN.
    return x == y && std::signbit(x) == std::signbit(y);
  }
  // Non-numeric values match only a value of their own type, compared by operator==, so for
  // example "1" never matches 1.
  if (type() != other.type()) return false;
  return *this == other;
}

// These are the run time's type names, which also appear in conversion error messages ("Integer",
// "Long"). "Unknown" is reached only for a value outside the enum.
const char* Variant::typeName(VarType type) {
  switch (type) {
    case VarType::Empty: return "Empty";
    case VarType::Int16: return "Integer";
    case VarType::Int32: return "Long";
    case VarType::Single: return "Single";
    case VarType::Double: return "Double";
    case VarType::Bool: return "Boolean";
    case VarType::String: return "String";
  }
  return "Unknown";
}

}  // namespace eq::com
