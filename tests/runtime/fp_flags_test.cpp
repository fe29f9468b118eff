#include "platform/runtime/fp_flags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expect_error.h"

namespace eq::rt {
namespace {

using eq::testing::expectError;

// Operands and results go through volatile objects so that the compiler
// neither folds the operation nor moves it past the flag test.
volatile double gNaN = std::numeric_limits<double>::quiet_NaN();
volatile double gOne = 1.0;
volatile double gZero = 0.0;
volatile double gHuge = 1e308;
volatile double gTiny = 1e-300;
volatile double gSink = 0.0;
volatile bool gTruth = false;

struct FlagCase {
  const char* name;
  std::function<void()> operation;
  const char* raisedFlag;  // nullptr: no tested flag may be raised
};

class FpFlags : public ::testing::Test {
 protected:
  void SetUp() override { clearFpFlags(); }
  void TearDown() override { clearFpFlags(); }
};

TEST_F(FpFlags, OperationsRaiseTheFlagsTheyShould) {
  const FlagCase cases[] = {
      // Ordered comparisons with a NaN signal invalid; the clamps depend on it.
      {"NaN < 1", [] { gTruth = gNaN < gOne; }, "invalid operation"},
      {"NaN > 1", [] { gTruth = gNaN > gOne; }, "invalid operation"},
      {"NaN <= 1", [] { gTruth = gNaN <= gOne; }, "invalid operation"},
      {"clamp of a NaN", [] { double v = gNaN; if (v < 300.0) v = 300.0; gSink = v; }, "invalid operation"},
      {"0 / 0", [] { gSink = gZero / gZero; }, "invalid operation"},
      {"sqrt(-1)", [] { gSink = std::sqrt(-gOne); }, "invalid operation"},
      {"1 / 0", [] { gSink = gOne / gZero; }, "division by zero"},
      {"1e308 * 10", [] { gSink = gHuge * 10.0; }, "overflow"},
      {"float narrowing of 1e308", [] { volatile float f = static_cast<float>(gHuge); (void)f; }, "overflow"},
      // Equality tests and arithmetic on a quiet NaN are quiet.
      {"NaN == 1", [] { gTruth = gNaN == gOne; }, nullptr},
      {"NaN != 1", [] { gTruth = gNaN != gOne; }, nullptr},
      {"NaN - 0.5", [] { gSink = gNaN - 0.5; }, nullptr},
      {"isless(NaN, 1)", [] { gTruth = std::isless(gNaN, gOne); }, nullptr},
      // Underflow and inexact are not tested.
      {"1e-300 * 1e-300", [] { gSink = gTiny * gTiny; }, nullptr},
      {"1 / 3", [] { gSink = gOne / 3.0; }, nullptr},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearFpFlags();
    c.operation();
    if (c.raisedFlag) {
      EXPECT_TRUE(fpFaultRaised());
      expectError([] { checkFpFlags(); }, ErrorNumber::FloatingPointFault, {c.raisedFlag});
      EXPECT_FALSE(fpFaultRaised()) << "checkFpFlags leaves the flags cleared";
    } else {
      EXPECT_FALSE(fpFaultRaised());
      EXPECT_NO_THROW(checkFpFlags());
    }
  }
}

TEST_F(FpFlags, FlagsAreStickyUntilCleared) {
  gSink = gOne / gZero;
  gSink = gOne + gOne;  // a clean operation does not reset them
  gTruth = gNaN < gOne;
  EXPECT_TRUE(fpFaultRaised());
  expectError([] { checkFpFlags(); }, ErrorNumber::FloatingPointFault, {"invalid operation, division by zero"});

  gSink = gHuge * gHuge;
  clearFpFlags();
  EXPECT_FALSE(fpFaultRaised());
  EXPECT_NO_THROW(checkFpFlags());
}

TEST_F(FpFlags, FlagsBelongToTheThread) {
  bool raisedThere = false;
  std::thread([&] {
    clearFpFlags();
    gSink = gZero / gZero;
    raisedThere = fpFaultRaised();
  }).join();
  EXPECT_TRUE(raisedThere);
  EXPECT_FALSE(fpFaultRaised());
}

TEST_F(FpFlags, StepsRunInOrderAndEachStartsWithClearedFlags) {
  std::vector<std::string> seen;
  runClearingFpFlags({
      [&] { seen.push_back(fpFaultRaised() ? "raised" : "clear"); gSink = gOne / gZero; },
      [&] { seen.push_back(fpFaultRaised() ? "raised" : "clear"); gTruth = gNaN < gOne; },
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"clear", "clear"}));
  EXPECT_FALSE(fpFaultRaised()) << "the last step's flags are cleared too";

  // A step that throws ends the run; later steps do not run and its flags stay.
  bool laterRan = false;
  EXPECT_THROW(runClearingFpFlags({[] { gSink = gHuge * gHuge; throw std::runtime_error("step failed"); },
                                   [&] { laterRan = true; }}),
               std::runtime_error);
  EXPECT_FALSE(laterRan);
  EXPECT_TRUE(fpFaultRaised());
}

TEST_F(FpFlags, ACheckedComputationFailsOnItsOwnFlagsOnly) {
  EXPECT_EQ(computeCheckingFpFlags([] { return gHuge / 2; }), 5e307);
  expectError([] { (void)computeCheckingFpFlags([] { return gHuge * 10.0; }); }, ErrorNumber::FloatingPointFault,
              {"overflow"});
  EXPECT_FALSE(fpFaultRaised()) << "the failed check clears the flags";
}

}  // namespace
}  // namespace eq::rt
