// Vitrane with a test double in place of the spline library (a folder holding a
// copy of Vitrane.ocx, a link to libvitrasolve.so and the double as libintegration.so):
// a failed fit warns and carries on; the buffer reaches Splines as laid down.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <integration.h>

#include "vitrane_host.h"

namespace eq::testing {
namespace {

// One fixture serves the whole suite: a single temporary registry folder holds a copy of the
// control, a link to the solver and the double linked under the library's own name. The control is
// registered once for all tests.
class FailedFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempRegistry("vitrane-test");
    const fs::path lib = EQCHARTS_LIBRARY_DIR;
    const fs::path control = copyControlLibrary(lib, "Vitrane.ocx", folder_->folder());
    fs::create_symlink(lib / "libvitrasolve.so", folder_->folder() / "libvitrasolve.so");
    fs::create_symlink(EQCHARTS_INTEGRATION_DOUBLE, folder_->folder() / "libintegration.so");
    container::registerLibrary(control);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // Clearing the variable after each test puts the next test back on the double's default answer
  // of 1.
  void TearDown() override { unsetenv("EQCHARTS_TEST_SPLINES_RESULT"); }

  using CallsFn = int(int32_t*, float*, const SplinePoint**);
  // RTLD_NOLOAD returns a handle only if the library is already loaded, so this must run after a
  // host has made the control load the double. It never loads a second copy.
  static CallsFn* recorder() {
    void* handle = dlopen((folder_->folder() / "libintegration.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) throw std::runtime_error("the double is not loaded");
    return reinterpret_cast<CallsFn*>(dlsym(handle, "doubleSplinesCalls"));
  }
  static TempRegistry* folder_;
};
TempRegistry* FailedFitTest::folder_ = nullptr;

TEST_F(FailedFitTest, WarnsThenCompletesAsIfTheFitHadSucceeded) {
  // Each answer other than 1 must be handled as a failed fit.
  for (const char* answer : {"0", "2", "-1"}) {
    SCOPED_TRACE(answer);
    setenv("EQCHARTS_TEST_SPLINES_RESULT", answer, 1);
    // A fresh host is made for each answer, so the message-box and event counts start again from
    // empty.
    VitraneHost host;
    std::vector<std::string> seen;
    host.site().setListener([&](const std::string& line) { seen.push_back("site: " + line); });
    // Inside the handler, the box must already be recorded, which proves the warning came before
    // the event.
    host.sink().setHandler([&](com::DispId event, const std::string&) {
      seen.push_back("event " + std::to_string(event));
      // The box was closed before DataReady: it is already recorded.
      EXPECT_EQ(host.site().messageBoxes().size(), 1u);
    });
    // GetData still returns 1 after a failed fit.
    EXPECT_EQ(host.callOk(id::GetData), 1);
    ASSERT_EQ(host.site().messageBoxes().size(), 1u);
    const auto& box = host.site().messageBoxes()[0];
    EXPECT_EQ(box.text, "Σφάλμα στην παρεμβολή των δεδομένων");
    EXPECT_EQ(box.title, "Σφάλμα στη διεργασία Splines");
    EXPECT_EQ(box.style, 48);
    EXPECT_EQ(host.countEvents(id::DataReady), 1);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "event 1");
    // hasData is 1: the read-out answers with what the library gives.
    EXPECT_EQ(host.callOk(id::CmdTemperature), 0);
    EXPECT_EQ(host.countEvents(id::TemperatureOut), 1);
    // The Kvalu double always writes 42.25, so the caption begins with "42".
    EXPECT_EQ(host.state().control("lblEfficiency")["caption"].str().substr(0, 2), "42");
  }
}

// With the variable unset the double answers 1, so no warning box appears.
TEST_F(FailedFitTest, SplinesReceivesTheGridsInAZeroedThousandRecordBuffer) {
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  EXPECT_TRUE(host.site().messageBoxes().empty());
  int32_t count = 0;
  float factor = 0;
  const SplinePoint* records = nullptr;
  // The recorder returns the total number of calls, which can exceed 1 because earlier tests in
  // the suite share the loaded double.
  ASSERT_GE(recorder()(&count, &factor, &records), 1);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(factor, 0.0002f);
  // The 100 dots drawn on PicXYArea are the points that were sent: each record's x and y match a
  // dot's x1 and y1, and w is zero.
  const Json dots = host.state().control("PicXYArea")["persistent"];
  ASSERT_EQ(dots.size(), 100u);
  for (size_t k = 0; k < 100; ++k) {
    EXPECT_EQ(records[k].x, float(dots[k]["x1"].num())) << k;
    EXPECT_EQ(records[k].y, float(dots[k]["y1"].num())) << k;
    EXPECT_EQ(records[k].w, 0.0f) << k;
  }
  // Every record past the 100 points up to SPLINE_MAX_POINTS arrives zeroed, since the double
  // copies the whole buffer.
  for (size_t k = 100; k < SPLINE_MAX_POINTS; ++k) {
    EXPECT_EQ(records[k].x, 0.0f) << k;
    EXPECT_EQ(records[k].y, 0.0f) << k;
    EXPECT_EQ(records[k].w, 0.0f) << k;
  }
}

}  // namespace
}  // namespace eq::testing
