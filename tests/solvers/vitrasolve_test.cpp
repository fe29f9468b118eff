/*
 * Checks the sulfuric sweep entry, which fills SWEEP_POINT_COUNT points of temperature and percent
 * conversion for one feed case. The sweep helper prefills every point with -1 so an unwritten
 * point stands out, and it expects the done word set. The identical helper compares whole tables
 * bit for bit. The later tests reach into the equilibrium pieces: the Kp fit, and the slope
 * against a numeric derivative of the residual. They also replay the sweep through this program's
 * newtonSolve, chaining each search from the previous root.
 */
#include "vitrasolve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "newton.h"
#include "sulfur_equilibrium.h"

namespace eq::solvers {
namespace {

using Table = std::array<SweepPoint, SWEEP_POINT_COUNT>;

// -1 is no valid temperature or conversion, so a skipped point fails the comparisons.
Table sweep(std::int32_t feedCase) {
  Table points;
  points.fill(SweepPoint{-1.0, -1.0});
  std::int32_t done = 0;
  sulfuricSolver(feedCase, points.data(), &done);
  EXPECT_EQ(1, done);
  return points;
}

// memcmp compares every byte of all points, so results must match to the bit, not merely compare
// equal.
bool identical(const Table& a, const Table& b) {
  return std::memcmp(a.data(), b.data(), sizeof(SweepPoint) * a.size()) == 0;
}

struct TabulatedPoint {
  int index;  // 1-based
  double temperature;
  double conversionFirstFeed;
  double conversionSecondFeed;
};

// Temperatures are single-precision kelvin minus 273.149994, widened exactly.
constexpr TabulatedPoint kTabulated[] = {
    {1, 300.000030517578125, 99.9890, 99.9720},
    {25, 396.969696044921875, 99.7802, 99.4462},
    {50, 497.979827880859375, 97.8149, 94.7006},
    {75, 598.989898681640625, 88.2786, 75.6783},
    {100, 700.000030517578125, 64.6006, 44.2015},
};

// Conversions here are percentages, and 1e-4 is an absolute tolerance in percent.
TEST(SulfuricSolver, MatchesTabulatedPointsForBothFeedCases) {
  const Table first = sweep(0);
  const Table second = sweep(1);
  for (const TabulatedPoint& p : kTabulated) {
    SCOPED_TRACE(p.index);
    const SweepPoint& a = first[p.index - 1];
    const SweepPoint& b = second[p.index - 1];
    EXPECT_EQ(p.temperature, a.temperature);
    EXPECT_EQ(p.temperature, b.temperature);
    EXPECT_NEAR(p.conversionFirstFeed, a.conversion, 1e-4);
    EXPECT_NEAR(p.conversionSecondFeed, b.conversion, 1e-4);
  }
}

TEST(SulfuricSolver, ConversionFallsStrictlyAndTemperaturesAreEvenlySpaced) {
  for (std::int32_t feedCase : {0, 1}) {
    SCOPED_TRACE(feedCase);
    const Table points = sweep(feedCase);
    for (std::size_t i = 1; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_LT(points[i].conversion, points[i - 1].conversion);
      const double spacing = points[i].temperature - points[i - 1].temperature;
      // 100 points from 300 to 700 give a spacing of 400/99, about 4.0404. The band allows for the
      // single-precision rounding of each temperature.
      EXPECT_GE(spacing, 4.0403);
      EXPECT_LE(spacing, 4.0405);
    }
  }
}

TEST(SulfuricSolver, EveryNonzeroFeedCaseSelectsTheSecondFeed) {
  const Table second = sweep(1);
  EXPECT_FALSE(identical(sweep(0), second));
  // Every nonzero value, the extremes included, must give exactly the feed-1 table. Only zero
  // selects the first feed.
  for (std::int32_t feedCase : {7, -1, 2, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(feedCase);
    EXPECT_TRUE(identical(second, sweep(feedCase)));
  }
}

TEST(SulfuricSolver, RepeatedCallsAreBitIdentical) {
  const Table first = sweep(0);
  EXPECT_TRUE(identical(first, sweep(0)));
  // A feed-1 sweep between two feed-0 sweeps must leave the second feed-0 result bit-identical to
  // the first.
  sweep(1);  // state from another feed case must not leak into the next call
  EXPECT_TRUE(identical(first, sweep(0)));
}

TEST(SulfuricSolver, SetsDoneWhateverItHeld) {
  for (std::int32_t before : {0, 1, -1, 2, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(before);
    Table points{};
    std::int32_t done = before;
    sulfuricSolver(0, points.data(), &done);
    EXPECT_EQ(1, done);
  }
}

TEST(SulfuricSolver, NullOutputsAreSkippedNotWritten) {
  std::int32_t done = 0;
  // A null table still lets done be set. A null done pointer still lets the table be filled
  // exactly as a normal call fills it.
  sulfuricSolver(0, nullptr, &done);
  EXPECT_EQ(1, done);
  Table points;
  points.fill(SweepPoint{-1.0, -1.0});
  sulfuricSolver(1, points.data(), nullptr);
  EXPECT_TRUE(identical(sweep(1), points));
}

TEST(SulfurKp, MatchesFiveSignificantDigits) {
  struct Case {
    float kelvin;
    double kp;
    double tolerance;  // half a unit in the fifth significant digit
  };
  // Each tolerance is half a unit in the fifth significant digit. For 9503.9 that is 0.05.
  for (const Case& c : {Case{573.15f, 9503.9, 0.05}, Case{973.15f, 1.9036, 0.00005}}) {
    SCOPED_TRACE(c.kelvin);
    EXPECT_NEAR(c.kp, sulfurKp(c.kelvin), c.tolerance);
  }
}

// The slope is the derivative of the residual: checked
// against a central difference in double, for both feed cases.
TEST(SulfurEquilibrium, SlopeIsTheDerivativeOfTheResidual) {
  for (std::int32_t feedCase : {0, 1}) {
    for (float kelvin : {573.15f, 773.15f, 973.15f}) {
      for (float x : {2.6f, 5.0f, 9.5f}) {
        SCOPED_TRACE(::testing::Message() << feedCase << " " << kelvin << " " << x);
        // The words are laid out as in the replay below: kelvin in c1, pressure in c2, feed case
        // as an integer in c3.
        const ConditionWord t{kelvin}, p{1.0f};
        ConditionWord feed{};
        feed.integer = feedCase;
        const float h = 1e-2f;
        // The denominator uses the rounded hi and lo rather than 2h, so float rounding of x ± h
        // does not skew the difference. The tolerance is 0.1% relative plus 0.01 absolute.
        const float lo = x - h, hi = x + h;
        const double numeric = (static_cast<double>(sulfurResidual(hi, t, p, feed)) -
                                sulfurResidual(lo, t, p, feed)) /
                               (static_cast<double>(hi) - lo);
        EXPECT_NEAR(numeric, sulfurSlope(x, t, p, feed), 1e-3 * std::fabs(numeric) + 1e-2);
      }
    }
  }
}

// Replays the sweep with this program's build of the root finder: every search
// ends by a tolerance (status 2 or 3) within the expected passes, and the two
// builds of the root finder agree bit for bit with the library.
TEST(SulfurEquilibrium, EverySearchOfTheSweepConverges) {
  for (std::int32_t feedCase : {0, 1}) {
    SCOPED_TRACE(feedCase);
    const Table library = sweep(feedCase);
    // Pressure and feed case stay fixed for the whole sweep, and only c1 changes per point.
    libraryConditions.c2.real = 1.0f;
    libraryConditions.c3.integer = feedCase;
    // x is set once per feed case. newtonSolve leaves x at its last estimate, so each later point
    // starts from the previous root. That is why only the first point, starting at 10, needs 4 or
    // 5 passes, and the others take 2 or 3.
    float x = 10.0f, xNew = 0.0f, step = 0.0f, fNew = 0.0f;
    std::int32_t status = -1, iterations = -1;
    const float tolerance = 1e-6f;
    const std::int32_t limit = 100;
    const Procedure residual = sulfurResidual;
    const Procedure slope = sulfurSlope;
    for (int i = 0; i < SWEEP_POINT_COUNT; ++i) {
      SCOPED_TRACE(i + 1);
      // The table holds kelvin minus 273.149994 widened from single. Adding 273.15f back and
      // narrowing to single restores the kelvin the library used.
      libraryConditions.c1.real = static_cast<float>(library[i].temperature + 273.15f);
      newtonSolve(residual, slope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
                  iterations);
      EXPECT_TRUE(status == 2 || status == 3) << status;
      if (i == 0) {
        EXPECT_EQ(feedCase == 0 ? 4 : 5, iterations);
      } else {
        EXPECT_TRUE(iterations == 2 || iterations == 3) << iterations;
      }
      EXPECT_GE(xNew, 2.6f);
      EXPECT_LE(xNew, 10.0f);
      // The percent conversion is the root divided by 6, times 100, in double. A root of 5.99934
      // gives 99.989.
      EXPECT_EQ(library[i].conversion, static_cast<double>(xNew) / 6.0 * 100.0);
    }
  }
}

}  // namespace
}  // namespace eq::solvers
