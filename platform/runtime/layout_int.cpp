// Checked signed 16-bit layout arithmetic.
#include "layout_int.h"

#include <charconv>
#include <cmath>
#include <string>

#include "run_time_error.h"

namespace eq::rt {
namespace {

std::string shortest(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  // to_chars gives the shortest text that reads back to the same double; "?" appears only if it
  // fails.
  return ec == std::errc{} ? std::string(text, end) : std::string("?");
}

// Nearest integer, ties to even, computed from floor() so that it holds
// whatever rounding mode the thread happens to be in. v - floor(v) is exact.
double nearestTiesToEven(double v) {
  const double down = std::floor(v);
  const double fraction = v - down;
  if (fraction > 0.5) return down + 1.0;
  // A fraction of exactly 0.5 is a tie. 2.5 has floor 2, which is even, so it gives 2; -2.5 has
  // floor -3, and fmod gives -1, so it gives -2.
  if (fraction < 0.5) return down;
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

template <class Int>
Int roundChecked(double value, double low, double high, const char* what) {
  // NaN and infinities are refused before rounding, because the range test below would not reject
  // NaN.
  if (!std::isfinite(value)) raise(ErrorNumber::Overflow, shortest(value) + " has no " + what + " value");
  const double r = nearestTiesToEven(value);
  // The range is checked after rounding: -32768.5 rounds to -32768 and fits, while 32767.5 rounds
  // to 32768 and overflows.
  if (r < low || r > high) raise(ErrorNumber::Overflow, shortest(value) + " does not fit a " + what);
  return static_cast<Int>(r);
}

// Callers compute exact in 32 bits, where any 16-bit sum, difference or product fits; the largest,
// -32768 * -32768, is 2^30.
int16_t checked16(int32_t exact, int16_t a, const char* op, int16_t b) {
  if (exact < INT16_MIN || exact > INT16_MAX)
    raise(ErrorNumber::Overflow, std::to_string(a) + op + std::to_string(b) + " = " + std::to_string(exact) +
                                     " does not fit a 16-bit integer");
  return static_cast<int16_t>(exact);
}

}  // namespace

int16_t toInt16(double value) { return roundChecked<int16_t>(value, INT16_MIN, INT16_MAX, "16-bit integer"); }

int32_t toInt32(double value) { return roundChecked<int32_t>(value, INT32_MIN, INT32_MAX, "32-bit integer"); }

int16_t add16(int16_t a, int16_t b) { return checked16(int32_t{a} + b, a, " + ", b); }
int16_t sub16(int16_t a, int16_t b) { return checked16(int32_t{a} - b, a, " - ", b); }
int16_t mul16(int16_t a, int16_t b) { return checked16(int32_t{a} * b, a, " * ", b); }

}  // namespace eq::rt
