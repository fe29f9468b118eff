/*
 * Checks the ethylene entry through its public call, and checks its Kp fit and its conditions
 * record directly. The solve helper wraps the entry, expects the done word set to 1 and returns
 * the conversion. Most checks compare against tabulated conversions to a relative 5e-5. The last
 * test replays every search over a grid of the controls with this program's newtonSolve. The
 * procedures read their conditions from libraryConditions, so that record must be filled before
 * each call. Each replayed root must equal the entry's result exactly.
 */
#include "ethyl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ethylene_equilibrium.h"
#include "newton.h"

namespace eq::solvers {
namespace {

// The conversion starts far outside 0..1 so a missing write cannot pass. The done word starts at 0
// so the expectation proves the entry set it.
double solve(double temperature, double pressure, double steamRatio) {
  double conversion = -12345.0;
  std::int32_t done = 0;
  ethyleneSolver(temperature, pressure, steamRatio, &conversion, &done);
  EXPECT_EQ(1, done);
  return conversion;
}

struct Tabulated {
  double temperature;
  double pressure;
  double steamRatio;
  double conversion;
};

// Each row holds temperature, pressure, steam ratio and the expected conversion as a fraction. The
// rows cover both ends of the temperature and pressure ranges, with and without steam.
constexpr Tabulated kTabulated[] = {
    {500, 1, 0.4, 0.057789},    {500, 1, 0, 0.045297},    {500, 50, 0, 0.0064116},
    {500, 50, 0.5, 0.0086638},  {800, 1, 0.4, 0.75491},   {1100, 50, 0, 0.61603},
    {1100, 1, 0.5, 0.98867},
};

TEST(EthyleneSolver, MatchesTabulatedConversions) {
  for (const Tabulated& t : kTabulated) {
    SCOPED_TRACE(::testing::Message() << t.temperature << " " << t.pressure << " " << t.steamRatio);
    // The tolerance scales with the expected value. For 0.75491 it is about 3.8e-5, which is half
    // a unit in the fifth significant digit.
    EXPECT_NEAR(t.conversion, solve(t.temperature, t.pressure, t.steamRatio), 5e-5 * t.conversion);
  }
}

TEST(EthyleneSolver, ResultIsSinglePrecisionAndRepeatable) {
  const double first = solve(800, 1, 0.4);
  // A value that started as a single survives a round trip through float unchanged. Extra double
  // precision would be lost in that round trip.
  EXPECT_EQ(static_cast<double>(static_cast<float>(first)), first) << "widened from single";
  // An unrelated search runs between the two calls, and memcmp then demands identical bits, not
  // just equal values.
  solve(1100, 50, 0);
  const double again = solve(800, 1, 0.4);
  EXPECT_EQ(0, std::memcmp(&first, &again, sizeof first));
}

TEST(EthyleneSolver, SetsDoneWhateverItHeld) {
  for (std::int32_t before : {0, 1, -1, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(before);
    double conversion = 0.0;
    std::int32_t done = before;
    ethyleneSolver(800, 1, 0.4, &conversion, &done);
    EXPECT_EQ(1, done);
  }
}

// Inputs the controls never pass still complete: the conversion is written
// (whatever it is) and the done word is set. Run under the sanitizers as well.
TEST(EthyleneSolver, OutOfRangeInputsAlwaysComplete) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each value is tried in each argument slot in turn, with the other two arguments held at 800,
  // 1, 0.4.
  const double odd[] = {nan, inf, -inf, 1e308, -1e308, -1.0, -500.0, 0.0, 1e-310, 1e30};
  // Compared by bytes, not ==, because a NaN result compares unequal to everything. Any change to
  // the bit pattern proves the conversion was written.
  const double sentinel = -98765.4321;
  for (int slot = 0; slot < 3; ++slot) {
    for (double value : odd) {
      double args[3] = {800, 1, 0.4};
      args[slot] = value;
      SCOPED_TRACE(::testing::Message() << "argument " << slot + 1 << " = " << value);
      double conversion = sentinel;
      std::int32_t done = 0;
      ethyleneSolver(args[0], args[1], args[2], &conversion, &done);
      EXPECT_EQ(1, done);
      EXPECT_NE(0, std::memcmp(&conversion, &sentinel, sizeof conversion)) << "conversion written";
    }
  }
}

TEST(EthyleneSolver, NotANumberInputGivesTheStartValue) {
  // The slope is then not a number: the first pass stops with the estimate unchanged.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 10.0 is the search's start value, the same start the replay below uses.
  EXPECT_EQ(10.0, solve(nan, 1, 0.4));
  EXPECT_EQ(10.0, solve(800, nan, 0.4));
  EXPECT_EQ(10.0, solve(800, 1, nan));
}

TEST(EthyleneSolver, NullOutputsAreSkippedNotWritten) {
  std::int32_t done = 0;
  // A null conversion pointer still lets done be set. A null done pointer still lets the
  // conversion be written, and it must match a normal solve.
  ethyleneSolver(800, 1, 0.4, nullptr, &done);
  EXPECT_EQ(1, done);
  double conversion = 0.0;
  ethyleneSolver(800, 1, 0.4, &conversion, nullptr);
  EXPECT_EQ(solve(800, 1, 0.4), conversion);
}

TEST(EthyleneKp, MatchesFiveSignificantDigits) {
  struct Case {
    float celsius;
    double kp;
  };
  for (const Case& c : {Case{500.0f, 0.0020553}, Case{800.0f, 0.96024}, Case{1100.0f, 30.580}}) {
    SCOPED_TRACE(c.celsius);
    EXPECT_NEAR(c.kp, ethyleneKp(c.celsius), 5e-5 * c.kp);
  }
}

TEST(EthyleneConditions, MassRatioBecomesMoleRatio) {
  // c1 carries the temperature, c2 the pressure and c3 the converted steam ratio. A ratio of 0.4
  // becomes 0.6666667 in single precision, and 0 stays exactly 0.
  const Conditions withSteam = ethyleneConditionsFor(800.0, 1.0, 0.4);
  EXPECT_EQ(800.0f, withSteam.c1.real);
  EXPECT_EQ(1.0f, withSteam.c2.real);
  EXPECT_EQ(0.6666667f, withSteam.c3.real);
  EXPECT_EQ(0.0f, ethyleneConditionsFor(800.0, 1.0, 0.0).c3.real) << "no steam in the balance";
}

// Replays searches over the controls' ranges with this program's build of the
// root finder: every one ends by a tolerance after 7 to 13 passes, with a
// conversion between 0 and 1 that the library reproduces bit for bit.
TEST(EthyleneEquilibrium, EverySearchInTheControlsRangesConverges) {
  const Procedure residual = ethyleneResidual;
  const Procedure slope = ethyleneSlope;
  const float tolerance = 1e-6f;
  const std::int32_t limit = 100;
  // The grid has 13 temperatures from 500 to 1100 in steps of 50, 7 pressures and 5 steam ratios,
  // which makes 455 searches. Steps of 50 are exact in double, so 1100 is reached.
  for (double t = 500; t <= 1100; t += 50) {
    for (double p : {1.0, 2.0, 5.0, 10.0, 20.0, 35.0, 50.0}) {
      for (double r : {0.0, 0.1, 0.25, 0.4, 0.5}) {
        SCOPED_TRACE(::testing::Message() << t << " " << p << " " << r);
        // Must come before newtonSolve, since the residual and slope read the conditions through
        // this record.
        libraryConditions = ethyleneConditionsFor(t, p, r);
        float x = 10.0f, xNew = 0.0f, step = 0.0f, fNew = 0.0f;
        std::int32_t status = -1, iterations = -1;
        newtonSolve(residual, slope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
                    iterations);
        // Statuses 2 and 3 are the two tolerance exits. A status of 0 would mean the pass limit
        // was hit, and 1 a zero slope.
        EXPECT_TRUE(status == 2 || status == 3) << status;
        EXPECT_GE(iterations, 7);
        EXPECT_LE(iterations, 13);
        EXPECT_GT(xNew, 0.0f);
        EXPECT_LT(xNew, 1.0f);
        // Exact equality holds only if the library runs the same single-precision arithmetic from
        // the same start.
        EXPECT_EQ(static_cast<double>(xNew), solve(t, p, r));
      }
    }
  }
}

}  // namespace
}  // namespace eq::solvers
