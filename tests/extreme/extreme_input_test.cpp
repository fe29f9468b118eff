// Extreme values through dispatch on the three controls: every property set to
// NaN, the infinities, +-1e308, -0 and the 32-bit integer extremes, then a
// save/load round trip, Resize, GetData, Show, a click and (Vitrane) a read-out;
// and extreme sizes. Each row says what the control must give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/container/property_bag_file.h"
#include "platform/runtime/run_time_error.h"
#include "tests/support/control_host.h"

namespace eq::testing {
namespace {

namespace fs = std::filesystem;
using com::Variant;
using rt::ErrorNumber;

const fs::path kLibraryDir = EQCHARTS_LIBRARY_DIR;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const Variant kIntMax(std::numeric_limits<int32_t>::max());
const Variant kIntMin(std::numeric_limits<int32_t>::min());
constexpr const char* kNitrane = "Ammonia.Nitrane";
constexpr const char* kOlefane = "Ethylene.Olefane";
constexpr const char* kVitrane = "Vitralab.Vitrane";
constexpr int kFp = static_cast<int>(ErrorNumber::FloatingPointFault);
constexpr int kOverflow = static_cast<int>(ErrorNumber::Overflow);
/// The property has no get.
constexpr double kUnread = -12345.678;
/// The property holds what the solver returned for the control's conditions.
constexpr double kSolverResult = -98765.4321;
constexpr float kWidth = 12000, kHeight = 9000;

class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<TempRegistry>("extreme");
    for (const char* library : {"Ammonia.ocx", "Ethylene.ocx", "Vitrane.ocx"})
      container::registerLibrary(kLibraryDir / library);
  }
  void TearDown() override { registry_.reset(); }

 private:
  std::unique_ptr<TempRegistry> registry_;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

bool sameBits(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct PropertyRow {
  const char* progId;
  const char* property;
  Variant value;
  int letError;     ///< 0: the let succeeds and the get reads the value back bit for bit
  int resizeError;  ///< run-mode Resize right after the let (redraws the current result)
  int getDataError;
  double after;     ///< the property after GetData (kUnread, kSolverResult, or the value)
  int readoutError = 0;  ///< Vitrane: CmdTemperature after GetData
};

void PrintTo(const PropertyRow& r, std::ostream* os) {
  *os << r.progId << " " << r.property << " = " << r.value.toString();
}

// Bar charts: the lets store anything. GetData clamps temperature and pressure
// (a NaN is replaced by the lower bound, then fails the feed test with the
// floating-point error); the feed goes to its replacement when out of range
// (NaN stays and fails; -0 is inside 0..0.5 on Olefane, below 1 on Nitrane).
// A current or previous value that is not finite in single precision cannot be
// drawn: the drawing operation fails with overflow (the resize that redraws the
// current bar, or GetData's previous bar); 130 or more draws no previous bar.
// Vitrane: Temperature is taken as it is and only the read-out uses it; one
// that is not finite in single precision fails CmdTemperature with overflow.
// SulfurDioxideFeed is a Long: a fraction rounds half to even (0.5 to 0, 2.5 to
// 2); a double outside its range or NaN fails the let with overflow and leaves
// the feed; GetData forces a feed outside 0..1 to 1.
const PropertyRow kPropertyRows[] = {
    {kNitrane, "Temperature", kNaN, 0, 0, kFp, 300},
    {kNitrane, "Temperature", kInf, 0, 0, 0, 550},
    {kNitrane, "Temperature", -kInf, 0, 0, 0, 300},
    {kNitrane, "Temperature", 1e308, 0, 0, 0, 550},
    {kNitrane, "Temperature", -1e308, 0, 0, 0, 300},
    {kNitrane, "Temperature", -0.0, 0, 0, 0, 300},
    {kNitrane, "Temperature", kIntMax, 0, 0, 0, 550},
    {kNitrane, "Temperature", kIntMin, 0, 0, 0, 300},
    {kNitrane, "Pressure", kNaN, 0, 0, kFp, 100},
    {kNitrane, "Pressure", kInf, 0, 0, 0, 500},
    {kNitrane, "Pressure", -kInf, 0, 0, 0, 100},
    {kNitrane, "Pressure", 1e308, 0, 0, 0, 500},
    {kNitrane, "Pressure", -1e308, 0, 0, 0, 100},
    {kNitrane, "Pressure", -0.0, 0, 0, 0, 100},
    {kNitrane, "Pressure", kIntMax, 0, 0, 0, 500},
    {kNitrane, "Pressure", kIntMin, 0, 0, 0, 100},
    {kNitrane, "Feed", kNaN, 0, 0, kFp, kNaN},
    {kNitrane, "Feed", kInf, 0, 0, 0, 3.0},
    {kNitrane, "Feed", -kInf, 0, 0, 0, 3.0},
    {kNitrane, "Feed", 1e308, 0, 0, 0, 3.0},
    {kNitrane, "Feed", -1e308, 0, 0, 0, 3.0},
    {kNitrane, "Feed", -0.0, 0, 0, 0, 3.0},
    {kNitrane, "Feed", kIntMax, 0, 0, 0, 3.0},
    {kNitrane, "Feed", kIntMin, 0, 0, 0, 3.0},
    {kNitrane, "ReactionDegree", kNaN, 0, kOverflow, 0, kSolverResult},
    {kNitrane, "ReactionDegree", kInf, 0, kOverflow, 0, kSolverResult},
    {kNitrane, "ReactionDegree", -kInf, 0, kOverflow, 0, kSolverResult},
    {kNitrane, "ReactionDegree", 1e308, 0, kOverflow, 0, kSolverResult},
    {kNitrane, "ReactionDegree", -1e308, 0, kOverflow, 0, kSolverResult},
    {kNitrane, "ReactionDegree", -0.0, 0, 0, 0, kSolverResult},
    {kNitrane, "ReactionDegree", kIntMax, 0, 0, 0, kSolverResult},
    {kNitrane, "ReactionDegree", kIntMin, 0, 0, 0, kSolverResult},
    {kNitrane, "ReactionDegreeOld", kNaN, 0, 0, kOverflow, kUnread},
    {kNitrane, "ReactionDegreeOld", kInf, 0, 0, 0, kUnread},
    {kNitrane, "ReactionDegreeOld", -kInf, 0, 0, kOverflow, kUnread},
    {kNitrane, "ReactionDegreeOld", 1e308, 0, 0, 0, kUnread},
    {kNitrane, "ReactionDegreeOld", -1e308, 0, 0, kOverflow, kUnread},
    {kNitrane, "ReactionDegreeOld", -0.0, 0, 0, 0, kUnread},
    {kNitrane, "ReactionDegreeOld", kIntMax, 0, 0, 0, kUnread},
    {kNitrane, "ReactionDegreeOld", kIntMin, 0, 0, 0, kUnread},
    {kOlefane, "Temperature", kNaN, 0, 0, kFp, 500},
    {kOlefane, "Temperature", kInf, 0, 0, 0, 1100},
    {kOlefane, "Temperature", -kInf, 0, 0, 0, 500},
    {kOlefane, "Temperature", 1e308, 0, 0, 0, 1100},
    {kOlefane, "Temperature", -1e308, 0, 0, 0, 500},
    {kOlefane, "Temperature", -0.0, 0, 0, 0, 500},
    {kOlefane, "Temperature", kIntMax, 0, 0, 0, 1100},
    {kOlefane, "Temperature", kIntMin, 0, 0, 0, 500},
    {kOlefane, "Pressure", kNaN, 0, 0, kFp, 1},
    {kOlefane, "Pressure", kInf, 0, 0, 0, 50},
    {kOlefane, "Pressure", -kInf, 0, 0, 0, 1},
    {kOlefane, "Pressure", 1e308, 0, 0, 0, 50},
    {kOlefane, "Pressure", -1e308, 0, 0, 0, 1},
    {kOlefane, "Pressure", -0.0, 0, 0, 0, 1},
    {kOlefane, "Pressure", kIntMax, 0, 0, 0, 50},
    {kOlefane, "Pressure", kIntMin, 0, 0, 0, 1},
    {kOlefane, "Feed", kNaN, 0, 0, kFp, kNaN},
    {kOlefane, "Feed", kInf, 0, 0, 0, 0.4},
    {kOlefane, "Feed", -kInf, 0, 0, 0, 0.4},
    {kOlefane, "Feed", 1e308, 0, 0, 0, 0.4},
    {kOlefane, "Feed", -1e308, 0, 0, 0, 0.4},
    {kOlefane, "Feed", -0.0, 0, 0, 0, -0.0},
    {kOlefane, "Feed", kIntMax, 0, 0, 0, 0.4},
    {kOlefane, "Feed", kIntMin, 0, 0, 0, 0.4},
    {kOlefane, "ReactionDegree", kNaN, 0, kOverflow, 0, kSolverResult},
    {kOlefane, "ReactionDegree", kInf, 0, kOverflow, 0, kSolverResult},
    {kOlefane, "ReactionDegree", -kInf, 0, kOverflow, 0, kSolverResult},
    {kOlefane, "ReactionDegree", 1e308, 0, kOverflow, 0, kSolverResult},
    {kOlefane, "ReactionDegree", -1e308, 0, kOverflow, 0, kSolverResult},
    {kOlefane, "ReactionDegree", -0.0, 0, 0, 0, kSolverResult},
    {kOlefane, "ReactionDegree", kIntMax, 0, 0, 0, kSolverResult},
    {kOlefane, "ReactionDegree", kIntMin, 0, 0, 0, kSolverResult},
    {kOlefane, "ReactionDegreeOld", kNaN, 0, 0, kOverflow, kUnread},
    {kOlefane, "ReactionDegreeOld", kInf, 0, 0, 0, kUnread},
    {kOlefane, "ReactionDegreeOld", -kInf, 0, 0, kOverflow, kUnread},
    {kOlefane, "ReactionDegreeOld", 1e308, 0, 0, 0, kUnread},
    {kOlefane, "ReactionDegreeOld", -1e308, 0, 0, kOverflow, kUnread},
    {kOlefane, "ReactionDegreeOld", -0.0, 0, 0, 0, kUnread},
    {kOlefane, "ReactionDegreeOld", kIntMax, 0, 0, 0, kUnread},
    {kOlefane, "ReactionDegreeOld", kIntMin, 0, 0, 0, kUnread},    {kVitrane, "Temperature", kNaN, 0, 0, 0, kNaN, kOverflow},
    {kVitrane, "Temperature", kInf, 0, 0, 0, kInf, kOverflow},
    {kVitrane, "Temperature", -kInf, 0, 0, 0, -kInf, kOverflow},
    {kVitrane, "Temperature", 1e308, 0, 0, 0, 1e308, kOverflow},
    {kVitrane, "Temperature", -1e308, 0, 0, 0, -1e308, kOverflow},
    {kVitrane, "Temperature", -0.0, 0, 0, 0, -0.0, 0},
    {kVitrane, "Temperature", kIntMax, 0, 0, 0, 2147483647.0, 0},
    {kVitrane, "Temperature", kIntMin, 0, 0, 0, -2147483648.0, 0},
    {kVitrane, "SulfurDioxideFeed", kNaN, kOverflow, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", kInf, kOverflow, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", -kInf, kOverflow, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", 1e308, kOverflow, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", -1e308, kOverflow, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", -0.0, 0, 0, 0, 0},
    {kVitrane, "SulfurDioxideFeed", 0.5, 0, 0, 0, 0},
    {kVitrane, "SulfurDioxideFeed", 2.5, 0, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", kIntMax, 0, 0, 0, 1},
    {kVitrane, "SulfurDioxideFeed", kIntMin, 0, 0, 0, 1},
};

struct SizeRow {
  const char* progId;
  float width, height;
  int resizeError;
};

// The bar charts lay out up to a canvas about 36,408 twips high (the value
// axis's origin, 0.9 of the height, must fit 16 bits); Vitrane fails earlier,
// at its temperature axis (0.95 of the width, 0.92225 of the height): from
// 35,530 twips high or 34,492 wide. A zero or one-twip surface lays out.
const SizeRow kSizeRows[] = {
    {kNitrane, 0, 0, 0},          {kNitrane, 1, 1, 0},          {kNitrane, kWidth, 36408, 0},
    {kNitrane, kWidth, 36409, kOverflow},  {kNitrane, 36409, kHeight, 0},
    {kNitrane, 36409, 36409, kOverflow},   {kNitrane, 100000, 100000, kOverflow},
    {kOlefane, 0, 0, 0},          {kOlefane, 1, 1, 0},          {kOlefane, kWidth, 36408, 0},
    {kOlefane, kWidth, 36409, kOverflow},  {kOlefane, 36409, kHeight, 0},
    {kOlefane, 36409, 36409, kOverflow},   {kOlefane, 100000, 100000, kOverflow},
    {kVitrane, 0, 0, 0},          {kVitrane, 1, 1, 0},          {kVitrane, kWidth, 35000, 0},
    {kVitrane, kWidth, 35529, 0},          {kVitrane, kWidth, 35530, kOverflow},
    {kVitrane, 34491, kHeight, 0},         {kVitrane, 34492, kHeight, kOverflow},
    {kVitrane, kWidth, 36409, kOverflow},  {kVitrane, 36409, kHeight, kOverflow},
    {kVitrane, 36409, 36409, kOverflow},   {kVitrane, 100000, 100000, kOverflow},
};

void PrintTo(const SizeRow& r, std::ostream* os) { *os << r.progId << " " << r.width << " x " << r.height; }

bool isVitrane(const char* progId) { return std::string(progId) == kVitrane; }

/// The readable properties of each control.
std::vector<const char*> readableProperties(const char* progId) {
  if (isVitrane(progId)) return {"Temperature", "SulfurDioxideFeed"};
  return {"Temperature", "Pressure", "Feed", "ReactionDegree"};
}

void expectHandlerOutcome(ControlHost& host, com::Result r, int error, const char* what) {
  SCOPED_TRACE(what);
  if (error == 0) {
    EXPECT_EQ(r, com::res::ok);
    EXPECT_TRUE(host.site().handlerFailures().empty()) << host.site().handlerFailures().front().error.description;
  } else {
    EXPECT_EQ(r, com::res::exception);
    ASSERT_EQ(host.site().handlerFailures().size(), 1u);
    EXPECT_EQ(host.site().handlerFailures()[0].error.number, error)
        << host.site().handlerFailures()[0].error.description;
  }
  host.site().clearRecords();
}

void expectCall(const CallOutcome& out, int error, const char* what) {
  SCOPED_TRACE(what);
  if (error == 0) {
    EXPECT_EQ(out.result, com::res::ok) << out.error.description;
  } else {
    EXPECT_EQ(out.result, com::res::exception);
    EXPECT_EQ(out.error.number, error) << out.error.description;
    EXPECT_FALSE(out.error.description.empty());
  }
}

/// A method call also hands back 0 as its result when it fails.
void expectMethodCall(const CallOutcome& out, int error, const char* what) {
  expectCall(out, error, what);
  if (error != 0) {
    EXPECT_EQ(out.value, Variant(int32_t{0})) << what << ": the result of a failed call";
  }
}

/// Saves the control, reloads the bag's text into a new control and checks
/// that every readable value and the bag saved again come back bit for bit.
void expectRoundTrip(ControlHost& host, const char* progId) {
  container::PropertyBagFile saved;
  com::ErrorInfo error;
  ASSERT_EQ(host.control().save(&saved, &error), com::res::ok) << error.description;
  container::PropertyBagFile reread = container::PropertyBagFile::parse(saved.serialize(), "round trip");
  ControlHost copy(progId);
  ASSERT_EQ(copy.control().load(&reread, &error), com::res::ok) << error.description;
  for (const char* property : readableProperties(progId)) {
    EXPECT_TRUE(sameBits(copy.get(property), host.get(property)))
        << property << ": " << copy.get(property) << " vs " << host.get(property);
  }
  container::PropertyBagFile savedAgain;
  ASSERT_EQ(copy.control().save(&savedAgain, &error), com::res::ok) << error.description;
  EXPECT_EQ(savedAgain.serialize(), saved.serialize());
}

/// A click at the middle of the plot box, in control pixels.
com::Result clickPlot(ControlHost& host, float width, float height) {
  return host.control().mouseDown(1, 0, 0.525f * width / 15, 0.475f * height / 15);
}

/// ReactionDegree after GetData with the initial conditions.
double solverResult(const char* progId) {
  ControlHost host(progId);
  host.initNew();
  EXPECT_EQ(host.getData().result, com::res::ok);
  return host.get("ReactionDegree");
}

class ExtremePropertyTest : public ::testing::TestWithParam<PropertyRow> {};

TEST_P(ExtremePropertyTest, GivesTheExpectedOutcomeAndRoundTrips) {
  const PropertyRow& row = GetParam();
  ControlHost host(row.progId);
  host.initNew();
  expectHandlerOutcome(host, host.resize(kWidth, kHeight), 0, "first resize");

  CallOutcome let = host.invoke(row.property, com::InvokeKind::PropertyLet, {row.value});
  expectCall(let, row.letError, "let");
  if (row.letError == 0 && row.after != kUnread) {
    // A Long property holds the value converted to its type (-0 becomes 0).
    const double stored = std::string(row.property) == "SulfurDioxideFeed" ? row.value.toInt32() : row.value.toDouble();
    EXPECT_TRUE(sameBits(host.get(row.property), stored)) << host.get(row.property);
  }
  expectRoundTrip(host, row.progId);

  expectHandlerOutcome(host, host.resize(kWidth, kHeight), row.resizeError, "resize after the let");
  CallOutcome data = host.getData();
  expectMethodCall(data, row.getDataError, "GetData");
  EXPECT_EQ(host.sink().events().size(), row.getDataError == 0 ? 1u : 0u);
  if (row.getDataError == 0) {
    EXPECT_EQ(data.value.toInt32(), 1);
  }

  if (row.after == kSolverResult) {
    EXPECT_TRUE(sameBits(host.get(row.property), solverResult(row.progId)));
  } else if (row.after != kUnread) {
    EXPECT_TRUE(sameBits(host.get(row.property), row.after)) << host.get(row.property);
  }
  if (isVitrane(row.progId)) {
    expectMethodCall(host.callMethod("CmdTemperature"), row.readoutError, "CmdTemperature");
  }
  expectHandlerOutcome(host, host.resize(kWidth, kHeight), 0, "resize after GetData");
  expectHandlerOutcome(host, clickPlot(host, kWidth, kHeight), 0, "click");
  expectHandlerOutcome(host, host.control().showControl(), 0, "show");
  expectRoundTrip(host, row.progId);
}

INSTANTIATE_TEST_SUITE_P(Controls, ExtremePropertyTest, ::testing::ValuesIn(kPropertyRows));

class ExtremeSizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(ExtremeSizeTest, LaysOutOrFailsWithOverflowAndKeepsWorking) {
  const SizeRow& row = GetParam();
  ControlHost host(row.progId);
  host.initNew();
  expectHandlerOutcome(host, host.resize(row.width, row.height), row.resizeError, "resize");
  CallOutcome data = host.getData();
  expectMethodCall(data, 0, "GetData");
  EXPECT_EQ(host.sink().events().size(), 1u);
  if (isVitrane(row.progId)) {
    expectMethodCall(host.callMethod("CmdTemperature"), 0, "CmdTemperature");
  }
  expectHandlerOutcome(host, clickPlot(host, row.width, row.height), 0, "click");
  expectHandlerOutcome(host, host.control().showControl(), 0, "show");
  expectHandlerOutcome(host, host.resize(row.width, row.height), row.resizeError, "resize after GetData");
  expectRoundTrip(host, row.progId);
  // Back to an ordinary size, everything lays out again.
  expectHandlerOutcome(host, host.resize(kWidth, kHeight), 0, "ordinary size");
}

INSTANTIATE_TEST_SUITE_P(Controls, ExtremeSizeTest, ::testing::ValuesIn(kSizeRows));

// The largest size each control lays out, as its Resize failure names it: the
// limit itself lays out, one twip more on either side fails and says so.
// Widths are the limits at no height; the bar charts' value axis moves left
// as the chart grows taller, so taller bar charts lay out a little wider.
TEST(LargestSize, AResizeBeyondTheLimitNamesTheLargestSizeTheControlLaysOut) {
  struct Row {
    const char* progId;
    float width, height;
    const char* named;
  };
  const Row rows[] = {
      {kNitrane, 327675, 36408, "327,675 x 36,408 twips (21,845 x 2,428 px)"},
      {kOlefane, 327675, 36408, "327,675 x 36,408 twips (21,845 x 2,428 px)"},
      {kVitrane, 34491, 35529, "34,491 x 35,529 twips (2,300 x 2,369 px)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.progId);
    ControlHost host(row.progId);
    host.initNew();
    const std::string note = std::string("; the largest size ") + row.progId + " lays out is " + row.named;
    expectHandlerOutcome(host, host.resize(row.width, row.height), 0, "the largest size");
    for (auto [width, height] : {std::pair{row.width + 1, 0.0f}, std::pair{0.0f, row.height + 1}}) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height);
      EXPECT_EQ(host.resize(width, height), com::res::exception);
      ASSERT_EQ(host.site().handlerFailures().size(), 1u);
      const com::ErrorInfo& error = host.site().handlerFailures()[0].error;
      EXPECT_EQ(error.number, kOverflow);
      EXPECT_TRUE(error.description.starts_with("Overflow: ")) << error.description;
      EXPECT_TRUE(error.description.ends_with(note)) << error.description;
      host.site().clearRecords();
    }
  }
}

// An overflow at a size the control lays out is about something else: no size is named.
TEST(LargestSize, AnOverflowWithinTheLimitNamesNoSize) {
  ControlHost host(kNitrane);
  host.initNew();
  host.set("ReactionDegree", kInf);
  EXPECT_EQ(host.resize(kWidth, kHeight), com::res::exception);
  ASSERT_EQ(host.site().handlerFailures().size(), 1u);
  EXPECT_EQ(host.site().handlerFailures()[0].error.number, kOverflow);
  EXPECT_EQ(host.site().handlerFailures()[0].error.description.find("largest size"), std::string::npos)
      << host.site().handlerFailures()[0].error.description;
}

}  // namespace
}  // namespace eq::testing
