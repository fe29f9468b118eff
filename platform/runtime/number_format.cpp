// Number formats and parsing, and the user's decimal separator.
#include "number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "run_time_error.h"

namespace eq::rt {
namespace {

// Counts read from a digit pattern. A '#' before the point adds nothing here because every integer
// digit is shown anyway.
struct Pattern {
  int requiredIntegerDigits = 0;
  int decimals = 0;          // digits after the separator, at most
  int requiredDecimals = 0;  // digits after the separator, at least
};

// "##0.0#" gives requiredIntegerDigits 1, decimals 2 and requiredDecimals 1. requiredDecimals is
// the position of the last '0' after the point, so ".#0" requires both places. A second '.' falls
// to the error branch. An empty pattern asks for a whole number with no required digit, so zero
// then formats as "".
Pattern parsePattern(std::string_view pattern) {
  Pattern p;
  bool afterPoint = false;
  for (char c : pattern) {
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        if (c == '0') ++p.requiredIntegerDigits;
      } else {
        ++p.decimals;
        if (c == '0') p.requiredDecimals = p.decimals;
      }
    } else {
      raise(ErrorNumber::InvalidProcedureCall,
            "number pattern \"" + std::string(pattern) + "\" holds '" + std::string(1, c) +
                "'; only '0', '#' and one '.' are understood");
    }
  }
  return p;
}

// The value's shortest round-trip decimal text as digits and a point position:
// value = 0.d1d2d3... x 10^point. Rounding works on these digits, so a number
// shows as its decimal text suggests (0.125 to two places is 0.13).
struct Decimal {
  std::string digits;
  int point = 0;
};

// std::to_chars without a precision writes the shortest text that reads back as the same value.
// 0.125 gives "1.25e-01", so digits are "125" and point is 0. 85.35f gives "8.535e+01", so digits
// are "8535" and point is 2. Zero keeps empty digits and point 0.
template <class Real>
Decimal shortestDecimal(Real magnitude) {
  Decimal d;
  if (magnitude == 0) return d;
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  if (ec != std::errc{}) raise(ErrorNumber::Overflow, "number has no decimal text");
  std::string_view s(text, end - text);
  const size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.digits += c;
  int exponent = 0;
  std::string_view exp = s.substr(e + 1);
  // from_chars takes a leading '-' but not a '+'.
  if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  d.point = exponent + 1;
  return d;
}

// Digits of the value rounded half away from zero to `decimals` places, as
// integer digits and exactly `decimals` fraction digits.
void roundToPlaces(const Decimal& d, int decimals, std::string& integerPart, std::string& fractionPart) {
  // Digit k (0-based) of d.digits stands at 10^(point-1-k); keep those down to 10^-decimals.
  const int keep = d.point + decimals;
  // 0.125 to 2 places: keep 2, kept "12", and digits[2] is '5', so kept becomes "13". A negative
  // keep means the value lies below 10^-(decimals+1), so it rounds to zero.
  std::string kept;
  bool roundUp = false;
  if (keep >= 0) {
    kept = d.digits.substr(0, std::min<size_t>(keep, d.digits.size()));
    kept.append(keep - kept.size(), '0');
    roundUp = static_cast<size_t>(keep) < d.digits.size() && d.digits[keep] >= '5';
  }
  // kept holds the number x 10^decimals as a whole number, with `keep` digits.
  if (roundUp) {
    // The carry runs left through nines. 9.96 to 1 place gives kept "99", which becomes "100":
    // integer "10", fraction "0".
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0)
      ++kept[i];
    else
      kept.insert(kept.begin(), '1');
  }
  // Pads on the left so the split below has `decimals` fraction digits. 0.05 to 2 places gives
  // kept "5", then "05".
  if (static_cast<int>(kept.size()) < decimals) kept.insert(0, decimals - kept.size(), '0');
  integerPart = kept.substr(0, kept.size() - decimals);
  fractionPart = kept.substr(kept.size() - decimals);
  const size_t firstNonZero = integerPart.find_first_not_of('0');
  // A zero integer part ends up empty; formatReal pads it to the pattern's required digits.
  integerPart.erase(0, firstNonZero == std::string::npos ? integerPart.size() : firstNonZero);
}

// The first of these that is set and non-empty wins. An empty result means no locale was named.
std::string environmentNumericLocale() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

// The "C" and "POSIX" names and a name newlocale cannot open all give ".".
std::string radixOf(const std::string& localeName) {
  if (localeName.empty() || localeName == "C" || localeName == "POSIX") return ".";
  // A locale object of our own, so the process's global locale is never touched.
  locale_t loc = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return ".";
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // The text from nl_langinfo_l belongs to `loc`, so it is copied before freelocale.
  std::string separator = (radix && *radix) ? radix : ".";
  freelocale(loc);
  return separator;
}

}  // namespace

namespace {

template <class Real>
std::string formatReal(Real value, std::string_view pattern, std::string_view decimalSeparator) {
  // The pattern is checked first, so a bad pattern raises even for NaN.
  const Pattern p = parsePattern(pattern);
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

  std::string integerPart, fractionPart;
  roundToPlaces(shortestDecimal(std::fabs(value)), p.decimals, integerPart, fractionPart);
  // This is taken before the integer part is padded with required zeros.
  const bool shownAsZero = integerPart.empty() && fractionPart.find_first_not_of('0') == std::string::npos;

  if (static_cast<int>(integerPart.size()) < p.requiredIntegerDigits)
    integerPart.insert(0, p.requiredIntegerDigits - integerPart.size(), '0');
  size_t fractionLength = fractionPart.size();
  // Optional trailing zeros go, but never below the required places. 2.50 shows "2.5" with "0.0#"
  // and "2.50" with "0.00".
  while (static_cast<int>(fractionLength) > p.requiredDecimals && fractionPart[fractionLength - 1] == '0')
    --fractionLength;
  fractionPart.resize(fractionLength);

  std::string text;
  // A number that rounds to zero shows no sign.
  if (std::signbit(value) && !shownAsZero) text += '-';
  text += integerPart;
  if (!fractionPart.empty()) {
    text += decimalSeparator;
    text += fractionPart;
  }
  return text;
}

}  // namespace

std::string formatNumber(double value, std::string_view pattern, std::string_view decimalSeparator) {
  return formatReal(value, pattern, decimalSeparator);
}

// The float goes to the template as a float, so it rounds on its own shortest text.
std::string formatNumber(float value, std::string_view pattern, std::string_view decimalSeparator) {
  return formatReal(value, pattern, decimalSeparator);
}

std::string formatNumber(float value, std::string_view pattern) {
  return formatNumber(value, pattern, userDecimalSeparator());
}

std::string formatNumber(double value, std::string_view pattern) {
  return formatNumber(value, pattern, userDecimalSeparator());
}

// Commas go in from the right so earlier positions stay valid. 1234567 becomes "1234,567" and then
// "1,234,567".
std::string formatCount(unsigned long long count) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// The environment is read on every call, but radixOf runs once per distinct locale name; its
// result is cached for the process under the lock.
std::string userDecimalSeparator() {
  static std::mutex mutex;
  static std::map<std::string, std::string> separators;
  const std::string name = environmentNumericLocale();
  std::lock_guard lock(mutex);
  auto found = separators.find(name);
  if (found == separators.end()) found = separators.emplace(name, radixOf(name)).first;
  return found->second;
}

// The sign is taken off here and applied at the end, since from_chars accepts no '+'. Examples: "
// 12abc" reads 12, "1e" reads 1 (the 'e' is left unread) and "-" reads 0.
double parseLeadingNumber(std::string_view text) {
  size_t i = 0;
  auto digitAt = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  const size_t signStart = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const size_t start = i;
  // These two counts find the decimal magnitude of the first significant digit when from_chars
  // reports out of range.
  int leadingIntegerDigits = 0;  // significant digits before the point
  int fractionZeros = 0;         // zeros after the point before the first significant digit
  bool significant = false, anyDigit = false;
  for (; digitAt(i); ++i) {
    anyDigit = true;
    if (text[i] != '0') significant = true;
    if (significant) ++leadingIntegerDigits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; digitAt(i); ++i) {
      anyDigit = true;
      if (text[i] != '0') significant = true;
      if (!significant) ++fractionZeros;
    }
  }
  if (!anyDigit) return 0.0;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t k = i + 1;
    bool negativeExponent = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negativeExponent = text[k++] == '-';
    if (digitAt(k)) {
      for (; digitAt(k); ++k)
        if (exponent < 100000) exponent = exponent * 10 + (text[k] - '0');
      if (negativeExponent) exponent = -exponent;
      i = k;
    }
  }

  std::string_view number = text.substr(start, i - start);
  double value = 0.0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Decimal magnitude of the first significant digit decides overflow or underflow.
    const long magnitude = (leadingIntegerDigits > 0 ? leadingIntegerDigits : -fractionZeros) + exponent;
    if (magnitude > 0) raise(ErrorNumber::Overflow,
            "number \"" + std::string(text.substr(signStart, i - signStart)) + "\" is too large for a double");
    value = 0.0;
  } else if (ec != std::errc{} || end != number.data() + number.size()) {
    raise(ErrorNumber::TypeMismatch, "cannot read a number from \"" + std::string(text) + "\"");
  }
  return negative ? -value : value;
}

}  // namespace eq::rt
