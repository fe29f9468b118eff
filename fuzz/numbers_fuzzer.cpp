// The number readers and writers: the run time's leading-number parser, the
// container's exact value texts, the variant's text conversions, and the
// display formats on the input's first bytes taken as a double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/com/variant.h"
#include "platform/container/value_text.h"
#include "platform/runtime/number_format.h"
#include "platform/runtime/run_time_error.h"

namespace {

using eq::rt::ErrorNumber;
using eq::rt::RuntimeError;

template <class F>
bool sameNumber(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs a conversion that may refuse the text with one of the listed errors.
template <class Fn>
void mayRefuse(Fn fn, std::initializer_list<ErrorNumber> allowed, const char* what) {
  try {
    fn();
  } catch (const RuntimeError& e) {
    bool known = false;
    for (ErrorNumber n : allowed) known = known || e.number() == n;
    FUZZ_CHECK(known, "%s: unexpected error %d: %s", what, e.code(), e.what());
  }
}

void textReaders(std::string_view text) {
  // Leading number: any text reads, at worst as 0; only a number beyond the double range fails.
  mayRefuse(
      [&] {
        double v = eq::rt::parseLeadingNumber(text);
        FUZZ_CHECK(std::isfinite(v), "parseLeadingNumber gave %g", v);
      },
      {ErrorNumber::Overflow}, "parseLeadingNumber");

  // Exact value texts read back from what they write.
  if (auto d = eq::container::parseDouble(text)) {
    auto back = eq::container::parseDouble(eq::container::formatDouble(*d));
    FUZZ_CHECK(back && sameNumber(*back, *d), "double %s does not read back", eq::container::formatDouble(*d).c_str());
    if (std::isfinite(*d) && !text.empty() && text.front() != '+' && text.front() != ' ') {
      // The variant reads the same text to the same number.
      double viaVariant = 0;
      try {
        viaVariant = eq::com::Variant(std::string(text)).toDouble();
      } catch (const RuntimeError& e) {
        FUZZ_CHECK(false, "variant refuses a number the bag reads: %s", e.what());
      }
      FUZZ_CHECK(sameNumber(viaVariant, *d), "variant reads %.17g, bag reads %.17g", viaVariant, *d);
    }
  }
  if (auto f = eq::container::parseSingle(text)) {
    auto back = eq::container::parseSingle(eq::container::formatSingle(*f));
    FUZZ_CHECK(back && sameNumber(*back, *f), "single %s does not read back", eq::container::formatSingle(*f).c_str());
  }
  if (auto i = eq::container::parseInt32(text)) {
    FUZZ_CHECK(eq::container::parseInt32(std::to_string(*i)) == i, "long %d does not read back", *i);
  }
  if (auto i = eq::container::parseInt16(text)) {
    FUZZ_CHECK(eq::container::parseInt16(std::to_string(*i)) == i, "integer %d does not read back", *i);
  }
  (void)eq::container::parseBool(text);

  // Variant conversions of text: a number, or a clear type mismatch or overflow.
  // The narrower ones read the text as toDouble does, so they are tried only on
  // a number (each refusal is a thrown error, and those are slow under the sanitizers).
  const eq::com::Variant v{std::string(text)};
  const auto allowed = {ErrorNumber::TypeMismatch, ErrorNumber::Overflow};
  bool isNumber = false;
  mayRefuse([&] { (void)v.toDouble(), isNumber = true; }, allowed, "toDouble");
  mayRefuse([&] { (void)v.toBool(); }, allowed, "toBool");
  if (isNumber) {
    mayRefuse([&] { (void)v.toSingle(); }, allowed, "toSingle");
    mayRefuse([&] { (void)v.toInt32(); }, allowed, "toInt32");
    mayRefuse([&] { (void)v.toInt16(); }, allowed, "toInt16");
  }
  FUZZ_CHECK(v.toString() == text, "text variant changed its text");
}

void numberFormats(double value) {
  // The three patterns the controls use, with a period and with a comma.
  struct Pattern {
    const char* text;
    double step;  // the pattern's rounding step
  };
  static constexpr Pattern kPatterns[] = {{"##0", 1}, {"##0.0", 0.1}, {"##.0", 0.1}};
  for (const auto& pattern : kPatterns) {
    std::string shown = eq::rt::formatNumber(value, pattern.text, ".");
    FUZZ_CHECK(!shown.empty(), "empty text for %.17g with %s", value, pattern.text);
    std::string withComma = eq::rt::formatNumber(value, pattern.text, ",");
    if (!std::isfinite(value)) continue;
    FUZZ_CHECK(withComma.size() == shown.size(), "separator changes the length: %s / %s", shown.c_str(), withComma.c_str());
    double back = eq::rt::parseLeadingNumber(shown);
    // Within half a step of the number (plus the last digits a double cannot hold).
    double slack = pattern.step / 2 * (1 + 1e-9) + std::fabs(value) * 1e-15;
    FUZZ_CHECK(std::fabs(back - value) <= slack, "%.17g shows as %s with %s", value, shown.c_str(), pattern.text);
  }
  auto back = eq::container::parseDouble(eq::container::formatDouble(value));
  FUZZ_CHECK(back && sameNumber(*back, value), "%.17g does not read back", value);
  eq::com::Variant asDouble(value);
  FUZZ_CHECK(sameNumber(eq::com::Variant(asDouble.toString()).toDouble(), value), "variant text of %.17g does not read back", value);
}

void singleFormat(float value) {
  auto back = eq::container::parseSingle(eq::container::formatSingle(value));
  FUZZ_CHECK(back && sameNumber(*back, value), "single %.9g does not read back", static_cast<double>(value));
}

void anyPattern(double value, std::string_view pattern) {
  mayRefuse([&] { (void)eq::rt::formatNumber(value, pattern, "."); }, {ErrorNumber::InvalidProcedureCall}, "formatNumber pattern");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  textReaders(text);
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    numberFormats(value);
    float single;
    std::memcpy(&single, data, sizeof single);
    singleFormat(single);
    anyPattern(value, text.substr(sizeof(double), 32));
  }
  return 0;
}
