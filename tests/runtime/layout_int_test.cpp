/*
 * Tests the rounding and checked integer helpers: toInt16 and toInt32 round halves to even
 * whatever the thread's rounding mode, and they and add16, sub16 and mul16 raise an Overflow error
 * once a result leaves the range. Each table pairs an input with its expected outcome, and
 * expectError checks both the error number and pieces of the message text.
 */
#include "platform/runtime/layout_int.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "tests/support/expect_error.h"

namespace eq::rt {
namespace {

using eq::testing::expectError;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RoundCase {
  double value;
  int16_t expected;
};

TEST(LayoutInt, ToInt16RoundsToNearestTiesToEven) {
  // A tie goes to the even neighbour: 766.5 gives 766 but 763.5 gives 764, and -32768.5 gives
  // -32768, which still fits.
  const RoundCase cases[] = {
      {0.0, 0},           {0.5, 0},           {1.5, 2},          {2.5, 2},        {-0.5, 0},
      {-1.5, -2},         {-2.5, -2},         {0.49999999999999994, 0},           {1.4999999, 1},
      {766.5, 766},       {763.5, 764},       {6502.50018, 6503}, {1199.99988, 1200},
      {32767.0, 32767},   {32767.4999, 32767}, {-32768.0, -32768}, {-32768.5, -32768},
  };
  for (const RoundCase& c : cases) EXPECT_EQ(toInt16(c.value), c.expected) << "value " << c.value;
}

// 32767.5 would round to 32768, one past the top, so it overflows, and NaN and infinities count as
// out of range too.
TEST(LayoutInt, ToInt16OverflowsOutsideTheRange) {
  for (double value : {32767.5, 32768.0, -32768.50001, -32769.0, 1e300, kNaN, kInf, -kInf})
    expectError([&] { toInt16(value); }, ErrorNumber::Overflow, {"16-bit"});
  expectError([] { toInt16(32767.5); }, ErrorNumber::Overflow, {"32767.5"});
}

TEST(LayoutInt, RoundingIgnoresTheThreadsRoundingMode) {
  // The mode is restored afterwards so that later tests round in the thread's saved mode.
  const int saved = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_EQ(toInt16(2.5), 2) << "mode " << mode;
    EXPECT_EQ(toInt16(-2.5), -2) << "mode " << mode;
    EXPECT_EQ(toInt16(2.4), 2) << "mode " << mode;
    // Under FE_TOWARDZERO and FE_UPWARD -2.6 would truncate to -2, so -3 shows nearest rounding is
    // used.
    EXPECT_EQ(toInt16(-2.6), -3) << "mode " << mode;
    EXPECT_EQ(toInt32(3.5), 4) << "mode " << mode;
  }
  std::fesetround(saved);
}

TEST(LayoutInt, ToInt32RoundsAndChecksItsRange) {
  EXPECT_EQ(toInt32(2147483647.4), 2147483647);
  EXPECT_EQ(toInt32(-2147483648.5), INT32_MIN);
  EXPECT_EQ(toInt32(40000.5), 40000);
  for (double value : {2147483647.5, -2147483649.0, kNaN, kInf})
    expectError([&] { toInt32(value); }, ErrorNumber::Overflow, {"32-bit"});
}

struct ArithmeticCase {
  char op;
  int16_t a, b;
  int expected;  // outside the 16-bit range: the operation must overflow
};

TEST(LayoutInt, SixteenBitArithmeticOverflowsOutsideTheRange) {
  const ArithmeticCase cases[] = {
      {'+', 32767, 0, 32767},    {'+', 32767, 1, 32768},     {'+', -32768, -1, -32769}, {'+', 8100, -7650, 450},
      {'-', -1, 32767, -32768},  {'-', -32768, 1, -32769},   {'-', 0, -32768, 32768},   {'-', 8100, 3060, 5040},
      {'*', 6, 163, 978},        {'*', 10, 765, 7650},       {'*', 181, 181, 32761},    {'*', 182, 182, 33124},
      {'*', -32768, 1, -32768},  {'*', -32768, -1, 32768},   {'*', 256, 128, 32768},    {'*', -256, 128, -32768},
  };
  for (const ArithmeticCase& c : cases) {
    auto run = [&] { return c.op == '+' ? add16(c.a, c.b) : c.op == '-' ? sub16(c.a, c.b) : mul16(c.a, c.b); };
    // The expected value is held in a wider int, so it can lie outside 16 bits: 182 * 182 = 33124
    // must throw, with "182 * 182" and "33124" in the message.
    if (c.expected >= INT16_MIN && c.expected <= INT16_MAX)
      EXPECT_EQ(run(), c.expected) << c.a << ' ' << c.op << ' ' << c.b;
    else
      expectError(run, ErrorNumber::Overflow,
                  {std::to_string(c.a) + ' ' + c.op + ' ' + std::to_string(c.b), std::to_string(c.expected)});
  }
}

}  // namespace
}  // namespace eq::rt
