// The bar-chart controls Nitrane and Olefane through their real libraries:
// registered into a temporary registry, created by ProgID, driven through
// dispatch, read back through the form document and the rendered PNG.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <ethyl.h>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/runtime/run_time_error.h"
#include "tests/support/control_host.h"
#include "tests/support/member_table.h"
#include "tests/support/png_image.h"

namespace eq::testing {
namespace {

using com::InvokeKind;
using com::Variant;
using com::ValueType;

// The build supplies this folder, which holds both control libraries.
const std::filesystem::path kLibraryDir = EQCHARTS_TEST_LIBRARY_DIR;
// Both controls share one member layout, so most tests loop over these two ProgIDs.
const char* const kProgIds[] = {"Ammonia.Nitrane", "Ethylene.Olefane"};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Creates a temporary registry once for the whole test run and registers both libraries into it
// before any test runs. TearDown drops the registry afterwards.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<TempRegistry>("controls-bar");
    container::registerLibrary(kLibraryDir / "Ammonia.ocx");
    container::registerLibrary(kLibraryDir / "Ethylene.ocx");
  }
  void TearDown() override { registry_.reset(); }
  std::unique_ptr<TempRegistry> registry_;
};
// Registering the environment at static initialisation makes gtest call SetUp before the first
// test.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

/// The persistent drawing operations of a surface node.
const std::vector<Json>& persistentOps(const Json& surface) { return surface["persistent"].items; }

/// Restores LC_ALL when a test has changed it.
class LocaleGuard {
 public:
  // Remembers whether LC_ALL was set at all, so the destructor can either restore it or unset it.
  LocaleGuard() {
    const char* v = std::getenv("LC_ALL");
    if (v) saved_ = v, had_ = true;
  }
  // Unsetting, not setting an empty value, is needed when LC_ALL was absent at first, so later
  // tests see the same locale setup.
  ~LocaleGuard() { had_ ? setenv("LC_ALL", saved_.c_str(), 1) : unsetenv("LC_ALL"); }

 private:
  std::string saved_;
  bool had_ = false;
};

// --- library ---------------------------------------------------------------------------

TEST(BarChartLibrary, RegistrationRecordsLeadFromProgIdToTheLibrary) {
  // Reads the registry the environment wrote, to follow the records from ProgID to the library
  // file.
  const com::Registry registry = com::Registry::open(com::Registry::location());
  // For each control: ProgID leads to CLSID, CLSID to the in-process server file, its threading
  // model and the type library key.
  for (auto [progId, file] : {std::pair{"Ammonia.Nitrane", "Ammonia.ocx"}, {"Ethylene.Olefane", "Ethylene.ocx"}}) {
    ControlHost bar(progId);
    const com::TypeLibraryDesc* lib = nullptr;
    ASSERT_EQ(bar.dispatch().typeLibrary(&lib), com::res::ok);
    // The CLSID is taken from the control's own type library, so the registry is checked against
    // what the control reports.
    const std::string clsid = lib->coClass.clsid.toString();
    EXPECT_EQ(registry.value(std::string("ProgID\\") + progId + "\\CLSID"), clsid);
    const auto server = registry.value("CLSID\\" + clsid + "\\InprocServer32");
    ASSERT_TRUE(server) << progId;
    EXPECT_EQ(std::filesystem::path(*server).filename(), file);
    EXPECT_EQ(registry.value("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(registry.hasKey("TypeLib\\" + lib->libid.toString())) << progId;
    uint32_t flags = 0;
    EXPECT_EQ(bar.control().miscStatus(&flags), com::res::ok);
    // Both controls report the same fixed status bits.
    EXPECT_EQ(flags, 0x22191u);
  }
}

// Each row gives a member's name, DispId, invoke kind, value type and let-parameter name, listed
// in slot order.
TEST(BarChartLibrary, MemberTableInSlotOrderWithDispIdsAndHelp) {
  // Property DispIds count down from 0x68030006 to 0x68030000, while GetData has its own
  // 0x6003000a. ReactionDegreeOld appears only as a let.
  const MemberRow expected[] = {
      {"Temperature", 0x68030006, InvokeKind::PropertyGet, ValueType::Double, "", false},
      {"Temperature", 0x68030006, InvokeKind::PropertyLet, ValueType::Double, "New_Temperature", false},
      {"Pressure", 0x68030005, InvokeKind::PropertyGet, ValueType::Double, "", false},
      {"Pressure", 0x68030005, InvokeKind::PropertyLet, ValueType::Double, "New_Pressure", false},
      {"Feed", 0x68030004, InvokeKind::PropertyGet, ValueType::Double, "", false},
      {"Feed", 0x68030004, InvokeKind::PropertyLet, ValueType::Double, "New_Feed", false},
      {"hDC", 0x68030003, InvokeKind::PropertyGet, ValueType::Int32, "", true},
      {"hWnd", 0x68030002, InvokeKind::PropertyGet, ValueType::Int32, "", true},
      {"GetData", 0x6003000a, InvokeKind::Method, ValueType::Int32, "", false},
      {"ReactionDegree", 0x68030001, InvokeKind::PropertyGet, ValueType::Double, "", false},
      {"ReactionDegree", 0x68030001, InvokeKind::PropertyLet, ValueType::Double, "New_ReactionDegree", false},
      {"ReactionDegreeOld", 0x68030000, InvokeKind::PropertyLet, ValueType::Double, "New_ReactionDegreeOld", false},
  };
  for (auto [progId, className] : {std::pair{"Ammonia.Nitrane", "Nitrane"}, {"Ethylene.Olefane", "Olefane"}}) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    const com::TypeLibraryDesc* lib = nullptr;
    ASSERT_EQ(bar.dispatch().typeLibrary(&lib), com::res::ok);
    EXPECT_EQ(lib->defaultInterface.name, std::string("_") + className);
    EXPECT_TRUE(lib->defaultInterface.dual && lib->defaultInterface.hidden && lib->defaultInterface.nonExtensible);
    EXPECT_EQ(lib->coClass.name, className);
    EXPECT_FALSE(lib->coClass.creatable);
    // expectMemberTable checks the rows against both the type library description and dispatch
    // calls on the live control.
    expectMemberTable(lib->defaultInterface, bar.dispatch(), expected);
    EXPECT_EQ(lib->eventInterface.name, std::string("__") + className);
    ASSERT_EQ(lib->eventInterface.members.size(), 1u);
    EXPECT_EQ(lib->eventInterface.members[0].name, "DataReady");
    EXPECT_EQ(lib->eventInterface.members[0].id, 1);
    // There is no get of the previous value.
    Variant sentinel(-7.0);
    // The get of the write-only property must fail, shown as a negative result, and must leave the
    // -7 sentinel untouched.
    EXPECT_LT(bar.dispatch().invoke(0x68030000, InvokeKind::PropertyGet, {}, &sentinel, nullptr), 0);
    EXPECT_EQ(sentinel, Variant(-7.0));
    // Handles come from the control surface and are not zero.
    EXPECT_NE(bar.invoke("hDC", InvokeKind::PropertyGet).value.toInt32(), 0);
    EXPECT_NE(bar.invoke("hWnd", InvokeKind::PropertyGet).value.toInt32(), 0);
  }
}

// --- properties and persistence -------------------------------------------------------

struct Values {
  // The four readable properties, in the order the cases list them.
  double temperature, pressure, feed, reactionDegree;
};

// initNew sets each control's defaults directly, so no property notice is raised.
TEST(BarChartProperties, NewControlTakesInitialValuesWithoutNotices) {
  const std::pair<const char*, Values> cases[] = {{"Ammonia.Nitrane", {350, 250, 1, 25.16}},
                                                  {"Ethylene.Olefane", {800, 1, 0.4, 75.5}}};
  for (const auto& [progId, v] : cases) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    bar.initNew();
    EXPECT_EQ(bar.get("Temperature"), v.temperature);
    EXPECT_EQ(bar.get("Pressure"), v.pressure);
    EXPECT_EQ(bar.get("Feed"), v.feed);
    EXPECT_EQ(bar.get("ReactionDegree"), v.reactionDegree);
    EXPECT_TRUE(bar.site().notices().empty());
  }
}

// Every let stores its value as given, even 5000, far outside the solver ranges, and even NaN. The
// notice names differ from member names for the two degree properties.
TEST(BarChartProperties, LetsStoreAnyValueAndNotifyUnderTheirNames) {
  const std::pair<const char*, const char*> lets[] = {{"Temperature", "Temperature"},
                                                      {"Pressure", "Pressure"},
                                                      {"Feed", "Feed"},
                                                      {"ReactionDegree", "Reaction"},
                                                      {"ReactionDegreeOld", "ReactionOld"}};
  for (const char* progId : kProgIds) {
    ControlHost bar(progId);
    bar.initNew();
    std::vector<std::string> expectedNotices;
    for (auto [member, notice] : lets) {
      // Each let raises exactly one notice, so the notices follow the order of the lets.
      bar.set(member, 5000);
      expectedNotices.push_back(notice);
    }
    EXPECT_EQ(bar.site().notices(), expectedNotices) << progId;
    bar.set("Temperature", kNaN);
    EXPECT_TRUE(std::isnan(bar.get("Temperature")));
    // The earlier Pressure of 5000 survives the NaN Temperature let: a let touches only its own
    // property.
    EXPECT_EQ(bar.get("Pressure"), 5000);
  }
}

// Loading an empty bag falls back to load defaults, which for Nitrane's ReactionDegree is 0, not
// the 25.16 that initNew gives. The load ends with one Feed notice and no others.
TEST(BarChartPersistence, EmptyBagGivesKeyDefaultsAndOneFeedNotice) {
  const std::pair<const char*, Values> cases[] = {{"Ammonia.Nitrane", {350, 250, 1, 0}},
                                                  {"Ethylene.Olefane", {800, 1, 0.4, 75.5}}};
  for (const auto& [progId, v] : cases) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    container::PropertyBagFile bag;
    ASSERT_EQ(bar.control().load(&bag, nullptr), com::res::ok);
    EXPECT_EQ(bar.get("Temperature"), v.temperature);
    EXPECT_EQ(bar.get("Pressure"), v.pressure);
    EXPECT_EQ(bar.get("Feed"), v.feed);
    EXPECT_EQ(bar.get("ReactionDegree"), v.reactionDegree);
    EXPECT_EQ(bar.site().notices(), std::vector<std::string>{"Feed"});
  }
}

// A save writes only the keys whose values differ from the load defaults. For a new Nitrane that
// is ReactionDegree, 25.16 against 0; a new Olefane writes nothing.
TEST(BarChartPersistence, SavingNewStoresOnlyWhatDiffersAndLoadsBack) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {{"Ammonia.Nitrane", {"ReactionDegree"}},
                                                                    {"Ethylene.Olefane", {}}};
  for (const auto& [progId, keys] : cases) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    bar.initNew();
    container::PropertyBagFile bag;
    ASSERT_EQ(bar.control().save(&bag, nullptr), com::res::ok);
    std::vector<std::string> stored;
    for (const auto& [key, value] : bag.entries()) stored.push_back(key);
    EXPECT_EQ(stored, keys);

    // A changed control round-trips every value, including the previous one.
    bar.set("Temperature", 333.25);
    bar.set("Feed", 0.125);
    bar.set("ReactionDegree", 12.5);
    bar.set("ReactionDegreeOld", 40);
    container::PropertyBagFile saved;
    ASSERT_EQ(bar.control().save(&saved, nullptr), com::res::ok);
    ControlHost loaded(progId);
    ASSERT_EQ(loaded.control().load(&saved, nullptr), com::res::ok);
    EXPECT_EQ(loaded.get("Temperature"), 333.25);
    // Pressure was not changed, so the loaded copy must match whatever default the source holds.
    EXPECT_EQ(loaded.get("Pressure"), bar.get("Pressure"));
    EXPECT_EQ(loaded.get("Feed"), 0.125);
    EXPECT_EQ(loaded.get("ReactionDegree"), 12.5);
    // The previous value has no get: it shows as the blue bar after GetData.
    container::PropertyBagFile again;
    ASSERT_EQ(loaded.control().save(&again, nullptr), com::res::ok);
    // The second save matches the first byte for byte. This proves ReactionDegreeOld, set to 40,
    // survived the load even though it cannot be read back.
    EXPECT_EQ(again.serialize(), saved.serialize());
  }
}

// With every value away from the defaults, all five keys are saved, always in this order.
TEST(BarChartPersistence, SavesTheFiveKeysInLoadOrderWithTheirValues) {
  const std::vector<std::string> order = {"Temperature", "Pressure", "Feed", "ReactionDegree", "ReactionDegreeOld"};
  const double values[] = {401.5, 77.25, 2.5, 12.75, 33.5};  // none is a default of either control
  for (const char* progId : kProgIds) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    bar.initNew();
    // Set in reverse, so the saved order cannot come from the order of the sets.
    for (size_t i = order.size(); i-- > 0;) bar.set(order[i], values[i]);
    container::PropertyBagFile bag;
    ASSERT_EQ(bar.control().save(&bag, nullptr), com::res::ok);
    ASSERT_EQ(bag.entries().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(bag.entries()[i].first, order[i]);
      EXPECT_EQ(bag.entries()[i].second.toDouble(), values[i]) << order[i];
    }
  }
}

// The load applies keys in order and stops at the first bad one. Temperature is stored, Pressure
// fails with a type mismatch, and Feed is never read.
TEST(BarChartPersistence, NonNumericPressureStopsTheLoadAfterTemperature) {
  for (const char* progId : kProgIds) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    bar.initNew();
    const double feedBefore = bar.get("Feed");
    container::PropertyBagFile bag;
    bag.write("Temperature", Variant(432.0), nullptr);
    bag.write("Pressure", Variant("high"), nullptr);
    bag.write("Feed", Variant(2.0), nullptr);
    com::ErrorInfo error;
    EXPECT_LT(bar.control().load(&bag, &error), 0);
    EXPECT_EQ(error.number, static_cast<int>(rt::ErrorNumber::TypeMismatch));
    EXPECT_EQ(bar.get("Temperature"), 432.0);
    EXPECT_EQ(bar.get("Feed"), feedBefore);
    // The closing Feed notice that a full load sends is not sent when the load fails.
    EXPECT_TRUE(bar.site().notices().empty());
  }
}

// --- GetData --------------------------------------------------------------------------------

struct ClampCase {
  const char* progId;
  const char* property;
  double value;
  double expected;
};

// GetData writes clamped conditions back into the properties. Nitrane limits Temperature to
// 300..550 and Pressure to 100..500, and replaces a Feed outside 1..3 with 3. Olefane limits
// Temperature to 500..1100 and Pressure to 1..50, and replaces a Feed outside 0..0.5 with 0.4.
// Infinities clamp like any other value.
TEST(BarChartGetData, ClampsConditionsInPlaceWithoutNotices) {
  const ClampCase cases[] = {
      {"Ammonia.Nitrane", "Temperature", 300, 300},     {"Ammonia.Nitrane", "Temperature", 550, 550},
      {"Ammonia.Nitrane", "Temperature", 299.9, 300},   {"Ammonia.Nitrane", "Temperature", 1e9, 550},
      {"Ammonia.Nitrane", "Temperature", kInf, 550},    {"Ammonia.Nitrane", "Temperature", -kInf, 300},
      {"Ammonia.Nitrane", "Pressure", 100, 100},        {"Ammonia.Nitrane", "Pressure", 500, 500},
      {"Ammonia.Nitrane", "Pressure", 99, 100},         {"Ammonia.Nitrane", "Pressure", 501, 500},
      {"Ammonia.Nitrane", "Feed", 1, 1},                {"Ammonia.Nitrane", "Feed", 3, 3},
      {"Ammonia.Nitrane", "Feed", 0.5, 3},              {"Ammonia.Nitrane", "Feed", 0, 3},
      {"Ammonia.Nitrane", "Feed", -2, 3},               {"Ammonia.Nitrane", "Feed", 3.0001, 3},
      {"Ethylene.Olefane", "Temperature", 1100, 1100},  {"Ethylene.Olefane", "Temperature", 2000, 1100},
      {"Ethylene.Olefane", "Temperature", 499, 500},    {"Ethylene.Olefane", "Pressure", 0.5, 1},
      {"Ethylene.Olefane", "Pressure", 51, 50},         {"Ethylene.Olefane", "Feed", 0, 0},
      {"Ethylene.Olefane", "Feed", 0.5, 0.5},           {"Ethylene.Olefane", "Feed", -0.1, 0.4},
      {"Ethylene.Olefane", "Feed", 0.6, 0.4},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + " " + c.property + " " + std::to_string(c.value));
    ControlHost bar(c.progId);
    bar.initNew();
    bar.set(c.property, c.value);
    // Clearing drops the let's notice, so only notices raised by GetData itself would remain.
    bar.site().clearRecords();
    auto out = bar.getData();
    ASSERT_EQ(out.result, com::res::ok) << out.error.description;
    // A successful GetData returns 1 and raises exactly one DataReady event.
    EXPECT_EQ(out.value.toInt32(), 1);
    EXPECT_EQ(bar.get(c.property), c.expected);
    EXPECT_TRUE(bar.site().notices().empty());
    EXPECT_EQ(bar.sink().events().size(), 1u);
  }
}

// -0.0 compares equal to 0, so it passes Olefane's range check and keeps its sign bit.
TEST(BarChartGetData, NegativeZeroFeedStaysOnOlefane) {
  ControlHost bar("Ethylene.Olefane");
  bar.initNew();
  bar.set("Feed", -0.0);
  ASSERT_EQ(bar.getData().result, com::res::ok);
  EXPECT_TRUE(std::signbit(bar.get("Feed")));
}

// One case: a property set to NaN before GetData, and what it reads afterwards.
struct NaNCase {
  const char* progId;
  const char* property;
  double lowerBound;  ///< what a NaN temperature or pressure reads afterwards; NaN: stays NaN
};

// A NaN condition fails GetData with a floating-point error. A NaN Temperature or Pressure is
// first replaced by the low end of its range, while a NaN Feed stays NaN. ReactionDegree, the
// events and the plot box are left as they were.
TEST(BarChartGetData, NaNConditionFailsWithFloatingPointErrorBeforeSolving) {
  const NaNCase cases[] = {
      {"Ethylene.Olefane", "Pressure", 1},       {"Ethylene.Olefane", "Temperature", 500},
      {"Ethylene.Olefane", "Feed", kNaN},        {"Ammonia.Nitrane", "Pressure", 100},
      {"Ammonia.Nitrane", "Temperature", 300},   {"Ammonia.Nitrane", "Feed", kNaN},
  };
  for (const NaNCase& c : cases) {
    SCOPED_TRACE(std::string(c.progId) + " " + c.property);
    ControlHost bar(c.progId);
    bar.initNew();
    // The degree is read before the NaN is set, to prove the failed GetData leaves it alone.
    const double degreeBefore = bar.get("ReactionDegree");
    bar.set(c.property, kNaN);
    auto out = bar.getData();
    EXPECT_EQ(out.result, com::res::exception);
    EXPECT_EQ(out.error.number, static_cast<int>(rt::ErrorNumber::FloatingPointFault)) << out.error.description;
    const double after = bar.get(c.property);
    if (std::isnan(c.lowerBound)) EXPECT_TRUE(std::isnan(after));
    else EXPECT_EQ(after, c.lowerBound);
    EXPECT_EQ(bar.get("ReactionDegree"), degreeBefore);
    EXPECT_TRUE(bar.sink().events().empty());
    // Nothing drawn in the plot box.
    const Json state = bar.state();
    const Json* plot = state["control"].findControl("PicXYArea");
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(persistentOps(*plot).empty());
  }
}

// Calls the ethyl library's solver directly with the same conditions; the control's ReactionDegree
// must equal that conversion times 100 exactly.
TEST(BarChartGetData, OlefaneTakesTheEthylSolversConversionAsPercent) {
  struct Case {
    double temperature, pressure, feed;
  };
  for (const Case& c : {Case{800, 1, 0.4}, Case{650, 10, 0.2}, Case{1100, 50, 0.0}}) {
    double conversion = 0;
    int32_t done = 0;
    ethyleneSolver(c.temperature, c.pressure, c.feed, &conversion, &done);
    // done must be 1 here, or the conversion would not be a finished result to compare with.
    ASSERT_EQ(done, 1);
    ControlHost bar("Ethylene.Olefane");
    bar.initNew();
    bar.set("Temperature", c.temperature);
    bar.set("Pressure", c.pressure);
    bar.set("Feed", c.feed);
    ASSERT_EQ(bar.getData().result, com::res::ok);
    EXPECT_EQ(bar.get("ReactionDegree"), conversion * 100);
    // The red bar stands from 0 to the value, in single precision.
    const Json state = bar.state();
    const Json* plot = state["control"].findControl("PicXYArea");
    ASSERT_NE(plot, nullptr);
    const auto& ops = persistentOps(*plot);
    ASSERT_GE(ops.size(), 3u);
    // The second drawing operation is the red bar, stored in single precision, so it is compared
    // as a float.
    EXPECT_EQ(ops[1]["kind"].text, "Box");
    EXPECT_EQ(asFloat(ops[1]["y1"]), static_cast<float>(conversion * 100));
    EXPECT_EQ(ops[1]["y2"].number, 0.0);
  }
  // The worked request: 800 C, 1 atm, feed 0.4 gives about three quarters.
  ControlHost bar("Ethylene.Olefane");
  bar.initNew();
  ASSERT_EQ(bar.getData().result, com::res::ok);
  EXPECT_NEAR(bar.get("ReactionDegree"), 75.49, 0.05);
}

// With a current value and a previous value of 40, GetData draws five operations in a fixed order.
// The separator comes first, then each bar with a dashed guide line back to the separator or the
// axis.
TEST(BarChartGetData, CurrentAndPreviousBarsAreDrawnStepByStep) {
  ControlHost bar("Ethylene.Olefane");
  bar.initNew();
  bar.set("ReactionDegree", 0);
  bar.set("ReactionDegreeOld", 40);
  ASSERT_EQ(bar.getData().result, com::res::ok);
  const double rd = bar.get("ReactionDegree");
  const Json state = bar.state();
  const Json* plot = state["control"].findControl("PicXYArea");
  ASSERT_NE(plot, nullptr);
  // The scale maps x from 0 to 1 across the box and y from 100 at the top, with height -100, so
  // values grow upward.
  EXPECT_EQ((*plot)["scale"]["left"].number, 0);
  EXPECT_EQ((*plot)["scale"]["top"].number, 100);
  EXPECT_EQ((*plot)["scale"]["width"].number, 1);
  EXPECT_EQ((*plot)["scale"]["height"].number, -100);
  struct Op {
    const char* kind;
    double x1, y1, x2, y2;
    const char* color;
    int width, style;
    bool filled;
  };
  // The drawing operations hold single-precision coordinates, so the expected current value is
  // rounded the same way.
  const float r = static_cast<float>(rd);
  // Bars run from the value down to 0. The current bar is 0.2..0.3 wide and its guide runs left to
  // x 0; the previous bar is 0.7..0.8 wide and its guide runs back to the separator at 0.5.
  const Op expected[] = {
      {"Line", 0.5f, 0, 0.5f, 100, "#C0C0C0", 3, 0, false}, {"Box", 0.2f, r, 0.3f, 0, "#FF0000", 3, 0, true},
      {"Line", 0.2f, r, 0, r, "#FF0000", 1, 1, false},      {"Box", 0.7f, 40, 0.8f, 0, "#0000FF", 1, 0, true},
      {"Line", 0.7f, 40, 0.5f, 40, "#0000FF", 1, 1, false},
  };
  const auto& ops = persistentOps(*plot);
  ASSERT_EQ(ops.size(), std::size(expected));
  for (size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ops[i]["kind"].text, expected[i].kind);
    EXPECT_EQ(asFloat(ops[i]["x1"]), float(expected[i].x1));
    EXPECT_EQ(asFloat(ops[i]["y1"]), float(expected[i].y1));
    EXPECT_EQ(asFloat(ops[i]["x2"]), float(expected[i].x2));
    EXPECT_EQ(asFloat(ops[i]["y2"]), float(expected[i].y2));
    EXPECT_EQ(ops[i]["color"].text, expected[i].color);
    EXPECT_EQ(ops[i]["drawWidth"].number, expected[i].width);
    EXPECT_EQ(ops[i]["drawStyle"].number, expected[i].style);
    EXPECT_EQ(ops[i]["filled"].boolean, expected[i].filled);
    EXPECT_TRUE(ops[i]["persistent"].boolean);
  }
  EXPECT_EQ(ops[1]["fillColor"].text, "#FF0000");
  EXPECT_EQ(ops[3]["fillColor"].text, "#0000FF");
  const Json* label1 = state["control"].findControl("Label1");
  ASSERT_NE(label1, nullptr);
  const Json* label2 = state["control"].findControl("Label2");
  // Both value labels are shown after GetData, each in its bar's colour.
  EXPECT_TRUE((*label1)["visible"].boolean);
  EXPECT_EQ(asFloat((*label1)["left"]), 0.35f);
  EXPECT_EQ((*label1)["foreColor"].text, "#FF0000");
  EXPECT_TRUE((*label2)["visible"].boolean);
  EXPECT_EQ(asFloat((*label2)["left"]), 0.85f);
  // With a previous value of 40, Label2 sits at top 20.
  EXPECT_EQ((*label2)["top"].number, 20);
  EXPECT_EQ((*label2)["foreColor"].text, "#0000FF");
}

// The previous bar and Label2 appear only for a value below 130: 129.99 gives five operations,
// while 130 and 150 give three.
TEST(BarChartGetData, PreviousBarOnlyBelow130AndLabel2KeepsItsEarlierState) {
  const std::pair<double, bool> cases[] = {{129.99, true}, {130, false}, {150, false}};
  for (auto [previous, drawn] : cases) {
    SCOPED_TRACE(previous);
    ControlHost bar("Ethylene.Olefane");
    bar.initNew();
    bar.set("ReactionDegreeOld", previous);
    ASSERT_EQ(bar.getData().result, com::res::ok);
    const Json state = bar.state();
    const auto& ops = persistentOps(*state["control"].findControl("PicXYArea"));
    EXPECT_EQ(ops.size(), drawn ? 5u : 3u);
    EXPECT_EQ((*state["control"].findControl("Label2"))["visible"].boolean, drawn);
  }
  // 40 then 150: the blue bar goes, Label2 stays with its caption and place.
  ControlHost bar("Ethylene.Olefane");
  bar.initNew();
  bar.set("ReactionDegreeOld", 40);
  ASSERT_EQ(bar.getData().result, com::res::ok);
  bar.set("ReactionDegreeOld", 150);
  ASSERT_EQ(bar.getData().result, com::res::ok);
  const Json state = bar.state();
  EXPECT_EQ(persistentOps(*state["control"].findControl("PicXYArea")).size(), 3u);
  const Json& label2 = *state["control"].findControl("Label2");
  EXPECT_TRUE(label2["visible"].boolean);
  EXPECT_EQ(label2["top"].number, 20);
}

TEST(BarChartGetData, NaNValueCountsAsDrawnAndFailsAtItsBar) {
  // A NaN previous value is not 130 or more, so its bar is drawn; the box
  // cannot take a NaN corner and fails with the framework's overflow error,
  // leaving the current bar in place and no event.
  ControlHost bar("Ethylene.Olefane");
  // The failure leaves the three operations drawn before the blue bar, and Label1 stays visible.
  bar.initNew();
  bar.set("ReactionDegreeOld", kNaN);
  auto out = bar.getData();
  EXPECT_EQ(out.error.number, static_cast<int>(rt::ErrorNumber::Overflow)) << out.error.description;
  EXPECT_TRUE(bar.sink().events().empty());
  const Json state = bar.state();
  EXPECT_EQ(persistentOps(*state["control"].findControl("PicXYArea")).size(), 3u);
  EXPECT_TRUE((*state["control"].findControl("Label1"))["visible"].boolean);

  // The same for a NaN current value at a run-mode resize: only the separator stands.
  ControlHost resized("Ammonia.Nitrane");
  resized.initNew();
  resized.set("ReactionDegree", kNaN);
  EXPECT_EQ(resized.resize(12000, 9000), com::res::exception);
  ASSERT_EQ(resized.site().handlerFailures().size(), 1u);
  EXPECT_EQ(resized.site().handlerFailures()[0].error.number, static_cast<int>(rt::ErrorNumber::Overflow));
  const Json after = resized.state();
  EXPECT_EQ(persistentOps(*after["control"].findControl("PicXYArea")).size(), 1u);
}

// Value captions keep one decimal, drop a leading zero and take the decimal separator from LC_ALL,
// so the same value reads .5 in C and ,5 in el_GR.UTF-8.
TEST(BarChartGetData, ValueCaptionsUseTheUsersDecimalSeparator) {
  LocaleGuard guard;
  struct Case {
    const char* locale;
    double value;
    const char* caption;
  };
  const Case cases[] = {{"C", 0.5, ".5"},           {"C", 0, ".0"},           {"C", 100, "100.0"},
                        {"el_GR.UTF-8", 0.5, ",5"}, {"el_GR.UTF-8", 0, ",0"}, {"el_GR.UTF-8", 100, "100,0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
    // LC_ALL is set before the control is created, and the guard restores it when the test ends.
    setenv("LC_ALL", c.locale, 1);
    ControlHost bar("Ammonia.Nitrane");
    bar.initNew();
    bar.set("ReactionDegree", c.value);
    ASSERT_EQ(bar.resize(12000, 9000), com::res::ok);  // run mode redraws the current bar
    EXPECT_EQ((*bar.state()["control"].findControl("Label1"))["caption"].text, c.caption);
    // The previous value's label takes the same format.
    bar.set("ReactionDegreeOld", c.value);
    ASSERT_EQ(bar.getData().result, com::res::ok);
    EXPECT_EQ((*bar.state()["control"].findControl("Label2"))["caption"].text, c.caption);
  }
}

// --- Resize ---------------------------------------------------------------------------------

TEST(BarChartResize, RunModeRedrawPlacesLabel1ByValue) {
  // Label1's top follows the value: 15 gives 7.5 and 80 gives 40, while 14.99 is placed at 10.
  const std::pair<double, double> cases[] = {{14.99, 10}, {15, 7.5}, {80, 40}};
  for (auto [degree, top] : cases) {
    SCOPED_TRACE(degree);
    ControlHost bar("Ammonia.Nitrane");
    bar.initNew();
    bar.set("ReactionDegree", degree);
    ASSERT_EQ(bar.resize(12000, 9000), com::res::ok);
    const Json state = bar.state();
    const Json& label1 = *state["control"].findControl("Label1");
    EXPECT_EQ(label1["top"].number, top);
    EXPECT_TRUE(label1["visible"].boolean);
  }
}

// Design mode lays out the canvas and legend but draws nothing in the plot box and keeps Label1
// hidden.
TEST(BarChartResize, DesignModeLaysOutWithoutDrawingInThePlotBox) {
  ControlHost design("Ethylene.Olefane", /*runMode=*/false);
  design.initNew();
  ASSERT_EQ(design.resize(12000, 9000), com::res::ok);
  const Json state = design.state();
  EXPECT_TRUE(persistentOps(*state["control"].findControl("PicXYArea")).empty());
  EXPECT_FALSE((*state["control"].findControl("Label1"))["visible"].boolean);
  // Eleven ticks and the axis on the canvas, the legend placed.
  EXPECT_EQ(persistentOps(*state["control"].findControl("Canvas")).size(), 12u);
  const Json& legend = *state["control"].findControl("LabelCurrentValue");
  EXPECT_EQ(legend["caption"].text, " Τρέχουσα τιμή ");
  EXPECT_EQ(legend["foreColor"].text, "#FF0000");
  EXPECT_EQ((*state["control"].findControl("LabelPreviousValue"))["caption"].text, " Προηγούμενη τιμή ");
}

// Unlike a GetData, a run-mode resize redraws only the current bar and hides Label2.
TEST(BarChartResize, RunModeResizeAfterGetDataKeepsOnlyTheCurrentBar) {
  ControlHost bar("Ethylene.Olefane");
  bar.initNew();
  bar.set("ReactionDegreeOld", 40);
  ASSERT_EQ(bar.getData().result, com::res::ok);
  const double degree = bar.get("ReactionDegree");
  ASSERT_EQ(bar.resize(9000, 6000), com::res::ok);
  const Json state = bar.state();
  const auto& ops = persistentOps(*state["control"].findControl("PicXYArea"));
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(asFloat(ops[1]["y1"]), static_cast<float>(degree));
  EXPECT_FALSE((*state["control"].findControl("Label2"))["visible"].boolean);
  EXPECT_TRUE((*state["control"].findControl("Label1"))["visible"].boolean);
}

// A 12000 x 9000 control: the plot box is 10200 x 7650 at (1199.99988, 450). Each legend
// label is centred under its half of the box and half its height below it:
//   Top = 450 + 7650 + 180/2 = 8190
//   current:  Left = (5100 - 1125) / 2 + 1199.99988 = 3187.49988, stored as the single 3187.5
//   previous: Left = (5100 - 1380) / 2 + 5100 + 1199.99988 = 8159.99988, stored as 8160
TEST(BarChartResize, LegendIsCentredUnderEachHalfOfThePlotBox) {
  // Design mode, so the resize lays out the legend without drawing any bar.
  ControlHost bar("Ammonia.Nitrane", false);
  bar.initNew();
  ASSERT_EQ(bar.resize(12000, 9000), com::res::ok);
  const Json state = bar.state();
  struct Case {
    const char* name;
    float width, height, top, left;
  };
  // The expected lefts are the single-precision roundings worked out above the test.
  for (const Case& c : {Case{"LabelCurrentValue", 1125, 180, 8190, 3187.5f}, Case{"LabelPreviousValue", 1380, 180, 8190, 8160}}) {
    const Json& label = *state["control"].findControl(c.name);
    EXPECT_EQ(asFloat(label["width"]), c.width) << c.name;
    EXPECT_EQ(asFloat(label["height"]), c.height) << c.name;
    EXPECT_EQ(asFloat(label["top"]), c.top) << c.name;
    EXPECT_EQ(asFloat(label["left"]), c.left) << c.name;
    EXPECT_TRUE(label["visible"].boolean);
  }
}

// At zero size, each tick label's left is 0 and its top is half its own height above the origin.
// Each legend label's left is half its width to the left, and its top is half its height below.
TEST(BarChartResize, ZeroSizeLaysOutAtTheOrigin) {
  ControlHost bar("Ammonia.Nitrane", false);
  bar.initNew();
  ASSERT_EQ(bar.resize(0, 0), com::res::ok);
  const Json state = bar.state();
  for (int k = 0; k <= 10; ++k) {
    const Json& label = *state["control"].findControl("Labelx", k);
    EXPECT_EQ(label["left"].number, 0);
    EXPECT_EQ(asFloat(label["top"]), float(-asFloat(label["height"]) / 2));
  }
  for (const char* name : {"LabelCurrentValue", "LabelPreviousValue"}) {
    const Json& label = *state["control"].findControl(name);
    EXPECT_EQ(asFloat(label["left"]), float(-asFloat(label["width"]) / 2));
    EXPECT_EQ(asFloat(label["top"]), float(asFloat(label["height"]) / 2));
  }
}

// 36400 twips high lays out fully, while 36420 fails with Overflow in both modes. The failure
// comes after the canvas is cleared and the legend is moved but before the ticks, so the tick
// labels keep their old tops.
TEST(BarChartResize, OverflowNear36409TwipsFailsAfterTheLegend) {
  for (bool runMode : {false, true}) {
    SCOPED_TRACE(runMode);
    ControlHost bar("Ethylene.Olefane", runMode);
    bar.initNew();
    ASSERT_EQ(bar.resize(12000, 36400), com::res::ok);
    const Json before = bar.state();
    // The failure is returned by resize and also recorded once in handlerFailures.
    ASSERT_EQ(bar.resize(12000, 36420), com::res::exception);
    ASSERT_EQ(bar.site().handlerFailures().size(), 1u);
    EXPECT_EQ(bar.site().handlerFailures()[0].error.number, static_cast<int>(rt::ErrorNumber::Overflow));
    const Json after = bar.state();
    // Canvas cleared and sized, no ticks or axis.
    const Json& canvas = *after["control"].findControl("Canvas");
    EXPECT_EQ(canvas["height"].number, 36420);
    EXPECT_TRUE(persistentOps(canvas).empty());
    // The legend moved with the new plot box; the tick labels stayed.
    EXPECT_NE((*after["control"].findControl("LabelCurrentValue"))["top"].number,
              (*before["control"].findControl("LabelCurrentValue"))["top"].number);
    for (int k = 0; k <= 10; ++k) {
      EXPECT_EQ((*after["control"].findControl("Labelx", k))["top"].number,
                (*before["control"].findControl("Labelx", k))["top"].number);
    }
  }
}

// --- rendering --------------------------------------------------------------------------------

TEST(BarChartRendering, PngShowsRedBarBlueBarAndSeparator) {
  // A 12000 x 9000 control renders 800 pixels wide, 15 twips per pixel, so the plot box at 1200,
  // 450 and 10200 x 7650 lands at 80, 30 and 680 x 510.
  for (const char* progId : kProgIds) {
    SCOPED_TRACE(progId);
    ControlHost bar(progId);
    bar.initNew();
    ASSERT_EQ(bar.resize(12000, 9000), com::res::ok);
    bar.set("ReactionDegreeOld", 60);
    ASSERT_EQ(bar.getData().result, com::res::ok);
    const double degree = bar.get("ReactionDegree");
    std::vector<uint8_t> png;
    ASSERT_EQ(bar.control().renderPng(&png), com::res::ok);
    const PngImage pixels = decodePng(png);
    ASSERT_EQ(pixels.status(), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(pixels.width(), 800);
    // Plot box: left 1200, top 450, 10200 x 7650 twips -> pixels 80, 30, 680 x 510.
    const auto px = [](double fx) { return static_cast<int>(80 + fx * 680); };
    // py maps a value to a row with 100 at the top: 30 gives 30 + 0.7 * 510 = 387.
    const auto py = [](double value) { return static_cast<int>(30 + (100 - value) / 100 * 510); };
    EXPECT_EQ(pixels.at(px(0.25), py(degree / 2)), 0xFF0000u) << "red bar";
    EXPECT_EQ(pixels.at(px(0.75), py(30)), 0x0000FFu) << "blue bar";
    // Sampled just above the red bar's midpoint at x 0.5, where only the grey separator line can
    // be.
    EXPECT_EQ(pixels.at(px(0.5), py(degree / 2 + 5)), 0xC0C0C0u) << "separator";
    // At x 0.6 and value 90 lie neither bar nor separator, since the blue bar reaches only 60.
    EXPECT_EQ(pixels.at(px(0.6), py(90)), 0xFFFFFFu) << "white plot box";
  }
}

}  // namespace
}  // namespace eq::testing
