// Nitrane against a test double of the outside ammonia library. The control
// library is copied into a temporary folder beside the double (a link would be
// resolved to the real folder by the container), so its own-folder lookup of
// "ammonia.dll" finds the double. This runs in a process of its own:
// an entry stays bound for the life of the process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/runtime/run_time_error.h"
#include "tests/support/control_host.h"

namespace eq::testing {
namespace {

const std::filesystem::path kLibraryDir = EQCHARTS_TEST_LIBRARY_DIR;
const std::filesystem::path kDoublePath = EQCHARTS_AMMONIA_DOUBLE_PATH;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::filesystem::path folder;

class DoubleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<TempRegistry>("controls-bar-double");
    folder = registry_->folder();
    const std::filesystem::path control = copyControlLibrary(kLibraryDir, "Ammonia.ocx", folder);
    std::filesystem::create_symlink(kDoublePath, folder / "libammonia.so");
    container::registerLibrary(control);
  }
  void TearDown() override { registry_.reset(); }

 private:
  std::unique_ptr<TempRegistry> registry_;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new DoubleEnvironment);

struct DoubleRecord {
  int32_t calls = 0;
  double temperature = 0, pressure = 0, feed = 0;
  int32_t rowCountOnEntry = 0, doneOnEntry = 0;
};

/// What the double saw; read through the copy the control loaded.
DoubleRecord doubleRecord() {
  DoubleRecord r;
  void* handle = dlopen((folder / "libammonia.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return r;  // not loaded yet: never called
  using RecordFn = void(int32_t*, double*, double*, double*, int32_t*, int32_t*);
  auto* fn = reinterpret_cast<RecordFn*>(dlsym(handle, "ammoniaDoubleRecord"));
  if (fn) fn(&r.calls, &r.temperature, &r.pressure, &r.feed, &r.rowCountOnEntry, &r.doneOnEntry);
  dlclose(handle);
  return r;
}

double doublePercent(int32_t k) {
  void* handle = dlopen((folder / "libammonia.so").c_str(), RTLD_NOW);
  auto* fn = reinterpret_cast<double (*)(int32_t)>(dlsym(handle, "ammoniaDoublePercent"));
  double v = fn ? fn(k) : kNaN;
  dlclose(handle);
  return v;
}

class AmmoniaDoubleTest : public ::testing::Test {
 protected:
  ~AmmoniaDoubleTest() override { unsetenv("EQCHARTS_AMMONIA_DOUBLE"); }
};

TEST_F(AmmoniaDoubleTest, ResultComesFromTheRecordTheSolverNames) {
  struct Case {
    const char* mode;
    int32_t record;  ///< 0: GetData fails
    int error;
  };
  const Case cases[] = {
      {"keep", 3, 0},
      {"row1000", 1000, 0},
      {"row0", 0, static_cast<int>(rt::ErrorNumber::SubscriptOutOfRange)},
      {"row1001", 0, static_cast<int>(rt::ErrorNumber::SubscriptOutOfRange)},
      {"nodone", 0, static_cast<int>(rt::ErrorNumber::SolverIncomplete)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    setenv("EQCHARTS_AMMONIA_DOUBLE", c.mode, 1);
    ControlHost bar("Ammonia.Nitrane");
    bar.initNew();
    bar.set("Temperature", 1e9);
    bar.set("Pressure", 50);
    bar.set("Feed", 0.5);
    const int32_t callsBefore = doubleRecord().calls;
    auto out = bar.getData();
    const DoubleRecord seen = doubleRecord();
    EXPECT_EQ(seen.calls, callsBefore + 1);
    // The solver gets the conditions in range, record number 3 and a cleared done word.
    EXPECT_EQ(seen.temperature, 550);
    EXPECT_EQ(seen.pressure, 100);
    EXPECT_EQ(seen.feed, 3.0);
    EXPECT_EQ(seen.rowCountOnEntry, 3);
    EXPECT_EQ(seen.doneOnEntry, 0);
    if (c.error == 0) {
      ASSERT_EQ(out.result, com::res::ok) << out.error.description;
      EXPECT_EQ(bar.get("ReactionDegree"), doublePercent(c.record));
      EXPECT_EQ(bar.sink().events().size(), 1u);
    } else {
      EXPECT_EQ(out.result, com::res::exception);
      EXPECT_EQ(out.error.number, c.error) << out.error.description;
      EXPECT_EQ(bar.get("ReactionDegree"), 25.16);
      EXPECT_TRUE(bar.sink().events().empty());
      EXPECT_FALSE(out.error.description.empty());
    }
  }
}

TEST_F(AmmoniaDoubleTest, NaNConditionNeverReachesTheSolver) {
  const std::pair<const char*, double> cases[] = {{"Temperature", 300}, {"Pressure", 100}, {"Feed", kNaN}};
  for (auto [property, after] : cases) {
    SCOPED_TRACE(property);
    ControlHost bar("Ammonia.Nitrane");
    bar.initNew();
    bar.set(property, kNaN);
    const int32_t callsBefore = doubleRecord().calls;
    auto out = bar.getData();
    EXPECT_EQ(out.error.number, static_cast<int>(rt::ErrorNumber::FloatingPointFault));
    EXPECT_EQ(doubleRecord().calls, callsBefore);
    EXPECT_TRUE(bar.sink().events().empty());
    if (std::isnan(after)) EXPECT_TRUE(std::isnan(bar.get(property)));
    else EXPECT_EQ(bar.get(property), after);
  }
}

}  // namespace
}  // namespace eq::testing
