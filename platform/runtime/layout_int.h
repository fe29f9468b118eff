// Checked signed 16-bit layout integers: nearest-even conversion and overflow errors.
#ifndef EQCHARTS_PLATFORM_RUNTIME_LAYOUT_INT_H
#define EQCHARTS_PLATFORM_RUNTIME_LAYOUT_INT_H

#include <cstdint>

namespace eq::rt {

/// Signed 16-bit layout arithmetic: each operation fails with
/// RuntimeError(Overflow) when its exact result lies outside -32768..32767.

/// Nearest integer, a tie going to the even one, whatever the thread's rounding
/// mode; the rounded value is range-checked (32767.5 overflows, -32768.5 gives
/// -32768). NaN and infinities overflow.
int16_t toInt16(double value);
int16_t add16(int16_t a, int16_t b);
int16_t sub16(int16_t a, int16_t b);
int16_t mul16(int16_t a, int16_t b);

/// Nearest 32-bit integer, ties to even; Overflow outside the range or for NaN.
int32_t toInt32(double value);

}  // namespace eq::rt

#endif
