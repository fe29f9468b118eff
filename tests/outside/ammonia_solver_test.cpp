// libammonia through its exported entry, bound by name as the control binds it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ammonia.h"

namespace {

// Quiet NaN and infinity, constexpr so they can sit in the brace-initialised case tables of the
// rejection test.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Gillespie-Beattie Kp of 1/2 N2 + 3/2 H2 <=> NH3 (atm^-1), typed here afresh
// so that a slip in the library's copy shows up as a broken equilibrium.
double halfReactionKp(double temperatureC, double pressure) {
  // The correlation is written in kelvin, so the Celsius input is shifted first.
  const double t = temperatureC + 273.15;
  const double log10Ka = 2.6899 + 2001.6 / t - 2.691122 * std::log10(t) - 5.519265e-5 * t + 1.848863e-7 * t * t;
  // alpha multiplies pressure in the exponent below, which is what makes Kp depend on pressure as
  // well as temperature.
  const double alpha = 0.1191849 / t + 91.87212 / std::pow(t, 2) + 25122730.0 / std::pow(t, 4);
  return std::pow(10.0, log10Ka + alpha * pressure);
}

// Mole fractions of N2 and H2 that go with an NH3 mole fraction y when the feed
// held only N2 and H2 in the ratio 1 : feed.
struct Composition {
  double nh3, n2, h2;
};
Composition compositionFromAmmonia(double y, double feed) {
  // With 1 mol N2 and feed mol H2, an extent e of N2 + 3 H2 -> 2 NH3 leaves a total of 1 + feed -
  // 2e and y = 2e / total; solving for e gives this. Example: y = 0.5, feed 3 gives e = 0.6667,
  // total 2.6667, so N2 = 0.125, H2 = 0.375, and the three fractions sum to 1.
  const double extent = y * (1.0 + feed) / (2.0 * (1.0 + y));
  const double total = 1.0 + feed - 2.0 * extent;
  return {y, (1.0 - extent) / total, (feed - 3.0 * extent) / total};
}

struct Call {
  // Starting values the solver is not expected to leave alone (-7, 3, 0), so a field it fails to
  // write shows up in the checks.
  int32_t result = -7;
  int32_t rowCount = 3;
  int32_t done = 0;
  std::vector<AmmoniaRow> rows;
  // The answer is the last written record; at() throws rather than reading out of range if
  // rowCount came back as 0 or above the table size.
  double percent() const { return rows.at(static_cast<std::size_t>(rowCount - 1)).ammoniaPercent; }
};

class AmmoniaSolverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here in setup
    // rather than in the middle of a test.
    library_ = dlopen(EQCHARTS_AMMONIA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    // Looked up by its exported name, so a missing or renamed export fails the whole suite.
    solver_ = reinterpret_cast<ammoniaSolverFn>(dlsym(library_, "ammoniaSolver"));
    ASSERT_NE(solver_, nullptr) << dlerror();
  }

  // A table as the control holds it, filled with a sentinel so that writes show.
  static Call solve(double temperature, double pressure, double feed) {
    Call call;
    // Every record of the full capacity gets -1 in all three fields, so any record the solver
    // writes differs from one it leaves alone.
    call.rows.assign(AMMONIA_ROW_CAPACITY, AmmoniaRow{-1.0, -1.0, -1.0});
    call.result = solver_(temperature, pressure, feed, call.rows.data(), &call.rowCount, &call.done);
    return call;
  }

  static inline void* library_ = nullptr;
  static inline ammoniaSolverFn solver_ = nullptr;
};

struct Conditions {
  double temperature, pressure, feed;
};

// Squaring the half-reaction Kp gives the Kp of N2 + 3 H2 -> 2 NH3, which the mole-fraction
// quotient below must equal at equilibrium.
TEST_F(AmmoniaSolverTest, ReportedPercentageSatisfiesTheEquilibriumRelation) {
  const Conditions cases[] = {
      {300, 100, 1},   {300, 500, 3},   {450, 300, 3},    {550, 100, 3}, {550, 500, 1},
      {400, 250, 2.2}, {500, 150, 1.5}, {200, 1000, 0.1}, {1000, 1, 10}, {1000, 1000, 3},
  };
  for (const Conditions& c : cases) {
    SCOPED_TRACE(testing::Message() << c.temperature << " C, " << c.pressure << " atm, feed " << c.feed);
    const Call call = solve(c.temperature, c.pressure, c.feed);
    // ASSERT returns from the whole test body, so after one failing case the later cases are not
    // run.
    ASSERT_EQ(call.result, 1);
    EXPECT_EQ(call.done, 1);
    ASSERT_GE(call.rowCount, 1);
    ASSERT_LE(call.rowCount, AMMONIA_MAX_ITERATIONS);

    // The library reports a percentage; the composition helper wants a mole fraction.
    const Composition y = compositionFromAmmonia(call.percent() / 100.0, c.feed);
    // A non-positive fraction would make the quotient meaningless; H2 turns negative if the
    // reported percent implies more than feed/3 extent.
    ASSERT_GT(y.nh3, 0.0);
    ASSERT_GT(y.n2, 0.0);
    ASSERT_GT(y.h2, 0.0);
    const double kp = halfReactionKp(c.temperature, c.pressure);
    const double quotient = y.nh3 * y.nh3 / (y.n2 * std::pow(y.h2, 3) * c.pressure * c.pressure);
    EXPECT_NEAR(quotient / (kp * kp), 1.0, 1e-9);

    // The answer is the last iterate; the records after it are untouched.
    EXPECT_LT(std::fabs(call.rows[call.rowCount - 1].residual), 1e-9);
    // Reads the record just past the answer; it must still hold the -1 sentinel from solve().
    const AmmoniaRow& after = call.rows[call.rowCount];
    EXPECT_EQ(after.extent, -1.0);
    EXPECT_EQ(after.ammoniaPercent, -1.0);
    EXPECT_EQ(after.residual, -1.0);
  }
}

// For each feed, the percent must rise strictly at each 50 atm step from 100 to 500 atm and fall
// strictly at each 25 C step from 300 to 550 C; the starting previous values of 0 and 100 are
// bounds every first percent must pass.
TEST_F(AmmoniaSolverTest, AmmoniaRisesWithPressureAndFallsWithTemperature) {
  for (double feed : {1.0, 2.0, 3.0}) {
    for (double t = 300; t <= 550; t += 50) {
      double previous = 0.0;
      for (double p = 100; p <= 500; p += 50) {
        const double percent = solve(t, p, feed).percent();
        EXPECT_GT(percent, previous) << t << " C, " << p << " atm, feed " << feed;
        previous = percent;
      }
    }
    for (double p = 100; p <= 500; p += 100) {
      double previous = 100.0;
      for (double t = 300; t <= 550; t += 25) {
        const double percent = solve(t, p, feed).percent();
        EXPECT_LT(percent, previous) << t << " C, " << p << " atm, feed " << feed;
        previous = percent;
      }
    }
  }
}

TEST_F(AmmoniaSolverTest, StoichiometricFeedGivesTheMostAmmonia) {
  // The feed field of these conditions is unused; the feed is given explicitly as 3.0, 2.9 and
  // 3.1.
  for (const Conditions& c : {Conditions{350, 200, 0}, Conditions{450, 300, 0}, Conditions{550, 500, 0}}) {
    const double best = solve(c.temperature, c.pressure, 3.0).percent();
    EXPECT_GT(best, solve(c.temperature, c.pressure, 2.9).percent());
    EXPECT_GT(best, solve(c.temperature, c.pressure, 3.1).percent());
  }
}

TEST_F(AmmoniaSolverTest, AgreesWithMeasuredEquilibriumAtStoichiometricFeed) {
  // Equilibrium mole % NH3 for 3:1 feed as measured by Larson and Dodge and
  // tabulated in the ammonia handbooks. The correlation was fitted to such data;
  // two percentage points is the scatter between the correlation and the table.
  struct Measured {
    double temperature, pressure, percent;
  };
  const Measured table[] = {
      {300, 30, 30.25}, {300, 100, 52.04}, {400, 10, 3.85},  {400, 100, 25.12},
      {400, 300, 47.00}, {500, 10, 1.21},  {500, 100, 10.61}, {500, 300, 26.44},
  };
  for (const Measured& m : table) {
    EXPECT_NEAR(solve(m.temperature, m.pressure, 3.0).percent(), m.percent, 2.0)
        << m.temperature << " C, " << m.pressure << " atm";
  }
}

// The accepted cases above include 200 and 1000 C, 1 and 1000 atm, and feeds 0.1 and 10, so the
// finite cases here sit just outside those ends; each must yield result 0, one zeroed record with
// a NaN residual, and record 1 left at its sentinel.
TEST_F(AmmoniaSolverTest, RejectedInputIsReportedInRecordOne) {
  const Conditions cases[] = {
      {nan, 200, 3}, {inf, 200, 3},  {-inf, 200, 3}, {199.9, 200, 3}, {1000.1, 200, 3},
      {400, nan, 3}, {400, inf, 3},  {400, 0.99, 3}, {400, 1000.5, 3}, {400, -5, 3},
      {400, 200, nan}, {400, 200, -inf}, {400, 200, 0.09}, {400, 200, 10.01}, {400, 200, 0},
  };
  for (const Conditions& c : cases) {
    SCOPED_TRACE(testing::Message() << c.temperature << " C, " << c.pressure << " atm, feed " << c.feed);
    const Call call = solve(c.temperature, c.pressure, c.feed);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.done, 1);
    EXPECT_EQ(call.rowCount, 1);
    EXPECT_EQ(call.rows[0].extent, 0.0);
    EXPECT_EQ(call.rows[0].ammoniaPercent, 0.0);
    EXPECT_TRUE(std::isnan(call.rows[0].residual));
    EXPECT_EQ(call.rows[1].ammoniaPercent, -1.0);
  }
}

// Each call leaves out one pointer; the outputs that were supplied must still be written.
TEST_F(AmmoniaSolverTest, NullPointersAreNeverWritten) {
  std::array<AmmoniaRow, AMMONIA_ROW_CAPACITY> rows{};
  int32_t rowCount = 3;
  int32_t done = 0;

  EXPECT_EQ(solver_(450, 300, 3, nullptr, &rowCount, &done), 0);
  EXPECT_EQ(rowCount, 1);
  EXPECT_EQ(done, 1);

  rowCount = 3;
  done = 0;
  EXPECT_EQ(solver_(450, 300, 3, rows.data(), nullptr, &done), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(rows[0].ammoniaPercent, 0.0);

  // Without a done word the call still solves.
  EXPECT_EQ(solver_(450, 300, 3, rows.data(), &rowCount, nullptr), 1);
  // At 450 C, 300 atm and 3:1 feed the answer falls between 30 and 40 percent.
  const double percent = rows[static_cast<std::size_t>(rowCount - 1)].ammoniaPercent;
  EXPECT_GT(percent, 30.0);
  EXPECT_LT(percent, 40.0);

  // With every pointer null the call only reports rejection.
  EXPECT_EQ(solver_(450, 300, 3, nullptr, nullptr, nullptr), 0);
}

// The second table starts with NaN, huge and infinite values and a row count of 1000;
// byte-for-byte equality with the first call shows neither the old contents nor the incoming count
// affect the result.
TEST_F(AmmoniaSolverTest, RepeatedCallsGiveIdenticalAnswersWhateverTheTableHeld) {
  const Call first = solve(425, 275, 2.5);
  Call second;
  second.rows.assign(AMMONIA_ROW_CAPACITY, AmmoniaRow{nan, 1e300, -inf});
  second.rowCount = 1000;
  second.result = solver_(425, 275, 2.5, second.rows.data(), &second.rowCount, &second.done);
  ASSERT_EQ(second.rowCount, first.rowCount);
  EXPECT_EQ(std::memcmp(first.rows.data(), second.rows.data(), sizeof(AmmoniaRow) * first.rowCount), 0);
}

}  // namespace
