// The Vitrane control through its real libraries: created by ProgID from a
// temporary registry, solving with libvitrasolve and fitting with libintegration.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <integration.h>
#include <vitrasolve.h>

#include "platform/com/registry.h"
#include "platform/container/property_bag_file.h"
#include "platform/forms/user_control.h"
#include "platform/runtime/number_format.h"
#include "tests/support/member_table.h"
#include "tests/support/png_image.h"
#include "vitrane_host.h"

namespace eq::testing {
namespace {

// Every control registration and every direct `dlopen` below resolve from this build-configured
// folder, so the libraries the checks load are the ones the control finds.
const fs::path kLibraryDir = EQCHARTS_LIBRARY_DIR;

// The outside entries as the control binds them: the same shared objects, so
// the same fitted curve.
template <class Fn>
Fn* entryOf(const char* file, const char* name) {
  // RTLD_NOW resolves every symbol at load, so a broken dependency fails here and not at the call.
  // Opening the same path the control uses gives the object already in the process, which keeps
  // the expected values from the very code the control runs.
  void* handle = dlopen((kLibraryDir / file).c_str(), RTLD_NOW | RTLD_LOCAL);
  // Throws instead of asserting, so value-returning helpers such as `sweep` and `kvalu` can use
  // it; the message carries `dlerror`'s text.
  if (!handle) throw std::runtime_error(std::string("cannot load ") + file + ": " + dlerror());
  void* entry = dlsym(handle, name);
  if (!entry) throw std::runtime_error(std::string("no entry ") + name);
  // `Fn` is a function type, so `Fn*` is the callable pointer the caller invokes straight away.
  return reinterpret_cast<Fn*>(entry);
}

// Runs the solver for one feed case into a buffer of SWEEP_POINT_COUNT points. The plot checks
// read the first 100 of them one by one against the 100 dots.
std::vector<SweepPoint> sweep(int32_t feedCase) {
  std::vector<SweepPoint> points(SWEEP_POINT_COUNT);
  // The count the solver reports is dropped: the vector keeps its full size whatever the solver
  // filled.
  int32_t done = 0;
  entryOf<void(int32_t, SweepPoint*, int32_t*)>("libvitrasolve.so", "sulfuricSolver")(feedCase, points.data(), &done);
  return points;
}

// Evaluates the fitted curve at `t`. The result starts as NaN, so if the entry never writes it,
// every equality or EXPECT_NEAR against it fails.
float kvalu(float t) {
  float value = std::nanf("");
  int32_t aux = 0;
  // Kvalu takes all its arguments by pointer, hence the local copy of `t`. Its status return and
  // `aux` are not looked at.
  entryOf<int32_t(float*, float*, int32_t*)>("libintegration.so", "Kvalu")(&t, &value, &aux);
  return value;
}

// Keeps the drawing ops whose kind matches, in their drawn order. The pointers point into `ops`
// and are only valid while that Json lives.
std::vector<const Json*> opsOfKind(const Json& ops, const std::string& kind) {
  std::vector<const Json*> out;
  for (const Json& op : ops.items)
    if (op["kind"].str() == kind) out.push_back(&op);
  return out;
}

// The five labels of the read-out row. They are hidden on a new control, after GetData and after
// the pointer leaves the plot box. CmdTemperature or a click shows them.
const std::vector<std::string> kReadoutRow = {"LabelEfficiency", "lblEfficiency", "LabelTemperature", "Labelo",
                                              "lblTemperature"};
// The LabelGraf captions GetData writes: feed case 1 gives kTwelve, case 0 gives kSix. Both end in
// a blank, unlike the designed caption.
const std::string kTwelve = "12% Διοξείδιο Θείου σε Αέρα ";
const std::string kSix = "6% Διοξείδιο Θείου σε Αέρα ";

// One temporary registry, with Vitrane.ocx registered in it, serves the whole suite. Each test
// builds its own hosts on top; tests that need a registry of their own make a local TempRegistry.
class VitraneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registry is made first so that the registration below is written into it.
    registry_ = new TempRegistry("vitrane-test");
    container::registerLibrary(kLibraryDir / "Vitrane.ocx");
  }
  static void TearDownTestSuite() {
    // Runs after the last test of the suite; the pointer is reset so nothing can use the deleted
    // object.
    delete registry_;
    registry_ = nullptr;
  }
  static TempRegistry* registry_;
};
TempRegistry* VitraneTest::registry_ = nullptr;

// --- registration and type information ------------------------------------------------------

TEST_F(VitraneTest, RegistersItsClassUnderTheProgIdWithItsOwnPath) {
  // Opens whatever registry the current location names, which is the suite's temporary one.
  const com::Registry reg = com::Registry::open(com::Registry::location());
  // Asserted, because every key read below is built from this CLSID.
  const auto clsid = reg.value("ProgID\\Vitralab.Vitrane\\CLSID");
  ASSERT_EQ(clsid, "{9433C8CE-33F0-4CD5-BD3E-CEEB4DCA2458}");
  const std::string key = "CLSID\\" + *clsid;
  EXPECT_EQ(reg.value(key + "\\ProgID"), "Vitralab.Vitrane");
  const auto server = reg.value(key + "\\InprocServer32");
  ASSERT_TRUE(server.has_value());
  // Only the file name is compared, since the full path depends on where the build put the
  // library.
  EXPECT_EQ(fs::path(*server).filename(), "Vitrane.ocx");
  EXPECT_EQ(reg.value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
  VitraneHost host;
  uint32_t flags = 0;
  // The whole flag word is compared as one value, so any added or dropped bit fails the check.
  ASSERT_EQ(host.control().miscStatus(&flags), com::res::ok);
  EXPECT_EQ(flags, 0x22191u);
}

TEST_F(VitraneTest, UnregisteringLeavesNothingBehind) {
  // A fresh registry just for this test, so unregistering leaves the suite's registration alone
  // and the emptiness checks below see only this control's keys.
  TempRegistry registry("vitrane-test");
  container::registerLibrary(kLibraryDir / "Vitrane.ocx");
  // RTLD_NOLOAD returns a handle only if the library is already loaded. The assertion therefore
  // also shows that `registerLibrary` loaded it.
  void* handle = dlopen((kLibraryDir / "Vitrane.ocx").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  // The library's own unregister entry is called directly through the handle.
  auto* unregisterServer = reinterpret_cast<com::UnregisterServerFn*>(dlsym(handle, "DllUnregisterServer"));
  ASSERT_NE(unregisterServer, nullptr);
  EXPECT_TRUE(com::succeeded(unregisterServer()));
  const com::Registry reg = com::Registry::open(com::Registry::location());
  // Every root key the control could have written must have no subkeys left.
  for (const char* root : {"CLSID", "ProgID", "TypeLib", "Interface"}) EXPECT_TRUE(reg.subkeys(root).empty()) << root;
}

TEST_F(VitraneTest, TypeInformationListsTheMembersInSlotOrder) {
  VitraneHost host;
  const com::TypeLibraryDesc* lib = nullptr;
  ASSERT_EQ(host.dispatch().typeLibrary(&lib), com::res::ok);
  EXPECT_EQ(lib->name, "Vitralab");
  EXPECT_EQ(lib->coClass.name, "Vitrane");
  EXPECT_FALSE(lib->coClass.creatable);
  EXPECT_EQ(lib->defaultInterface.name, "_Vitrane");
  EXPECT_TRUE(lib->defaultInterface.dual);
  EXPECT_EQ(lib->eventInterface.name, "__Vitrane");
  using K = com::InvokeKind;
  using T = com::ValueType;
  // The rows must come in the interface's slot order. The get and the let of a property share one
  // DISPID, and the get is listed first; lets carry the name of their parameter.
  const std::vector<MemberRow> expected = {
      {"SulfurDioxideFeed", id::SulfurDioxideFeed, K::PropertyGet, T::Int32, "", false},
      {"SulfurDioxideFeed", id::SulfurDioxideFeed, K::PropertyLet, T::Int32, "New_Feed", false},
      {"Temperature", id::Temperature, K::PropertyGet, T::Double, "", false},
      {"Temperature", id::Temperature, K::PropertyLet, T::Double, "New_Temperature", false},
      {"hDC", id::hDC, K::PropertyGet, T::Int32, "", true},
      {"hWnd", id::hWnd, K::PropertyGet, T::Int32, "", true},
      {"CmdTemperature", id::CmdTemperature, K::Method, T::Int32, "", false},
      {"GetData", id::GetData, K::Method, T::Int32, "", false},
  };
  // `expectMemberTable` checks the rows against the type information and against the live dispatch
  // object.
  expectMemberTable(lib->defaultInterface, host.dispatch(), expected);
  const auto& events = lib->eventInterface.members;
  // Exactly two events, with DISPIDs 1 and 2, matching `id::DataReady` and `id::TemperatureOut`.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "DataReady");
  EXPECT_EQ(events[0].id, 1);
  EXPECT_EQ(events[1].name, "TemperatureOut");
  EXPECT_EQ(events[1].id, 2);
}

TEST_F(VitraneTest, HandlesAreTheSurfaceOwnAndStable) {
  VitraneHost host;
  // Each handle must be non-zero and must come back the same on a second read.
  const int32_t hdc = host.get(id::hDC).toInt32();
  const int32_t hwnd = host.get(id::hWnd).toInt32();
  EXPECT_NE(hdc, 0);
  EXPECT_NE(hwnd, 0);
  EXPECT_EQ(host.get(id::hDC).toInt32(), hdc);
  EXPECT_EQ(host.get(id::hWnd).toInt32(), hwnd);
}

// The designed form, as every new control object starts from it (no resize yet).
TEST_F(VitraneTest, StartsFromTheDesignedForm) {
  // Created without VitraneHost, so there is no `initNew` and no `setExtent`. No layout has run,
  // and the controls still hold their designed places.
  auto hosted = container::createControl("Vitralab.Vitrane");
  std::string json;
  ASSERT_EQ(hosted.control->dumpState(&json), com::res::ok);
  const Json state = Json::parse(json);
  struct Row {
    const char* name;
    int index;
    const char* parent;
    double left, top, width, height;  // as designed; AutoSize only acts on a later caption
    bool autoSize;                    // labels only
    const char* caption;              // nullptr: a picture box
    bool visible;
    const char* foreColor;            // nullptr: not checked
  };
  // An index of -1 marks a control that is not part of an array. Labelt is an array of five,
  // indexed 0 to 4.
  const std::vector<Row> rows = {
      {"Canvas", -1, "UserControl", 120, 0, 12000, 9000, false, nullptr, true, nullptr},
      {"PicXYArea", -1, "Canvas", 2640, 960, 8040, 5325, false, nullptr, true, nullptr},
      {"lblTemperature", -1, "PicXYArea", 3960, 4860, 270, 195, false, "700", false, "#0000FF"},
      {"LabelTemperature", -1, "PicXYArea", 2520, 4800, 1365, 195, true, "Θερμοκρασία (  C):", false, nullptr},
      {"lblEfficiency", -1, "PicXYArea", 1680, 4860, 495, 195, false, "100,55", false, "#0000FF"},
      {"LabelEfficiency", -1, "PicXYArea", 600, 4860, 1005, 195, false, "Απόδοση (%): ", false, nullptr},
      {"LabelGraf", -1, "PicXYArea", 480, 3720, 2175, 195, true, "12% Διοξείδιο Θείου σε Αέρα", false, "#808000"},
      {"Labelo", -1, "PicXYArea", 3600, 4680, 135, 255, false, "o", false, nullptr},
      {"Labelt", 0, "Canvas", 3000, 6840, 510, 195, false, "Label1", true, nullptr},
      {"Labelt", 1, "Canvas", 4080, 6840, 555, 240, false, "Label2", true, nullptr},
      {"Labelt", 2, "Canvas", 4920, 6840, 510, 195, false, "Label3", true, nullptr},
      {"Labelt", 3, "Canvas", 5640, 6840, 645, 240, false, "Label4", true, nullptr},
      {"Labelt", 4, "Canvas", 6360, 6840, 510, 285, false, "Label5", true, nullptr},
  };
  for (const Row& row : rows) {
    // The control's name and index go into the trace, so a failure names the row it came from.
    SCOPED_TRACE(std::string(row.name) + "(" + std::to_string(row.index) + ")");
    const Json& c = state.control(row.name, row.index);
    EXPECT_EQ(c["parent"].str(), row.parent);
    EXPECT_EQ(c["left"].num(), row.left);
    EXPECT_EQ(c["top"].num(), row.top);
    EXPECT_EQ(c["width"].num(), row.width);
    EXPECT_EQ(c["height"].num(), row.height);
    EXPECT_EQ(c["visible"].flag(), row.visible);
    // Picture boxes have no caption, so the caption and AutoSize checks apply only to labels.
    if (row.caption) {
      EXPECT_EQ(c["caption"].str(), row.caption);
      EXPECT_EQ(c["autoSize"].flag(), row.autoSize);
    }
    if (row.foreColor) {
      EXPECT_EQ(c["foreColor"].str(), row.foreColor);
    }
  }
  // Designed tops of Labelx(0) to Labelx(10). The top falls as the value rises, so 0 sits lowest
  // and 100 highest.
  const std::vector<double> valueTops = {5760, 5400, 5040, 4680, 4320, 3960, 3480, 3000, 2520, 2040, 1200};
  for (int k = 0; k <= 10; ++k) {
    const Json& c = state.control("Labelx", k);
    // Labelx(k) is captioned 10 x k, giving the 0 to 100 value axis.
    EXPECT_EQ(c["caption"].str(), std::to_string(10 * k));
    EXPECT_EQ(c["top"].num(), valueTops[size_t(k)]);
    EXPECT_EQ(c["left"].num(), 960);
    EXPECT_EQ(c["alignment"].num(), 1);
  }
  const Json& graf = state.control("LabelGraf");
  EXPECT_TRUE(graf["opaque"].flag());
  EXPECT_EQ(graf["alignment"].num(), 2);
  EXPECT_EQ(state.control("Canvas")["picture"]["width"].num(), 800);
  EXPECT_EQ(state.control("Canvas")["picture"]["height"].num(), 600);
  EXPECT_EQ(state.control("PicXYArea")["drawWidth"].num(), 1);
  EXPECT_EQ(state.control("PicXYArea")["fillStyle"].num(), 1);
}

// --- properties and persistence -------------------------------------------------------------

TEST_F(VitraneTest, NewControlHoldsDefaultsAndNotifiesInOrder) {
  VitraneHost host;
  // `initNew` gives the defaults through the lets, so the site hears Temperature first and then
  // SulfurDioxideFeed.
  EXPECT_EQ(host.get(id::Temperature), com::Variant(600.0));
  EXPECT_EQ(host.get(id::SulfurDioxideFeed), com::Variant(int32_t{1}));
  EXPECT_EQ(host.site().notices(), (std::vector<std::string>{"Temperature", "SulfurDioxideFeed"}));
}

// The lets keep values outside any sensible range unchanged, such as -50, 5000, 7 and -3, and each
// let notifies exactly once.
TEST_F(VitraneTest, LetsStoreEveryValueUnchangedAndNotify) {
  VitraneHost host;
  struct Case {
    com::DispId member;
    com::Variant value;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {id::Temperature, com::Variant(-50.0), "Temperature"},
      {id::Temperature, com::Variant(5000.0), "Temperature"},
      {id::SulfurDioxideFeed, com::Variant(int32_t{7}), "SulfurDioxideFeed"},
      {id::SulfurDioxideFeed, com::Variant(int32_t{-3}), "SulfurDioxideFeed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toString());
    // Records are cleared before each let, so the notices seen come from that one let only.
    host.clearRecords();
    host.let(c.member, c.value);
    EXPECT_EQ(host.get(c.member), c.value);
    EXPECT_EQ(host.site().notices(), std::vector<std::string>{c.notice});
  }
}

TEST_F(VitraneTest, LoadsSavedValuesOrDefaultsAndFailsOnBadOnes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, com::Variant>> bag;
    bool loads;
    int errorNumber;
    double temperature;
    int32_t feed;
    // A successful load notifies both properties even when a key is missing and its default is
    // used. A failed load notifies only the lets that ran before the failure.
    std::vector<std::string> notices;  // each value goes through its let
  };
  const std::vector<std::string> both = {"Temperature", "SulfurDioxideFeed"};
  // "feed beyond 32 bits": 3.0e9 is above 2147483647, so the conversion to a 32-bit feed fails
  // with error 6 after Temperature was already let.
  const std::vector<Case> cases = {
      {"empty bag", {}, true, 0, 600.0, 1, both},
      {"both keys", {{"Temperature", com::Variant(450.5)}, {"SulfurDioxideFeed", com::Variant(int32_t{0})}}, true, 0,
       450.5, 0, both},
      {"feed out of range kept", {{"SulfurDioxideFeed", com::Variant(int32_t{7})}}, true, 0, 600.0, 7, both},
      {"numeric text", {{"Temperature", com::Variant("512.5")}}, true, 0, 512.5, 1, both},
      // A failed load keeps what was read before the failure; the rest keeps the new object's zeros.
      {"temperature not a number", {{"Temperature", com::Variant("hot")}}, false, 13, 0.0, 0, {}},
      {"feed not a number",
       {{"Temperature", com::Variant(333.0)}, {"SulfurDioxideFeed", com::Variant("one")}},
       false, 13, 333.0, 0, {"Temperature"}},
      {"feed beyond 32 bits",
       {{"Temperature", com::Variant(444.0)}, {"SulfurDioxideFeed", com::Variant(3.0e9)}},
       false, 6, 444.0, 0, {"Temperature"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new site and control for each case, so no notice carries over from the case before.
    container::ContainerSite site;
    auto hosted = container::createControl("Vitralab.Vitrane");
    // The site is attached before the load, so the lets the load makes are recorded.
    ASSERT_EQ(hosted.control->setSite(&site), com::res::ok);
    container::PropertyBagFile bag;
    for (const auto& [key, value] : c.bag) ASSERT_EQ(bag.write(key, value, nullptr), com::res::ok);
    com::ErrorInfo error;
    const com::Result r = hosted.control->load(&bag, &error);
    EXPECT_EQ(com::succeeded(r), c.loads);
    if (!c.loads) {
      EXPECT_EQ(error.number, c.errorNumber) << error.description;
    }
    com::Variant t, f;
    // Read back through the raw dispatch object, because this control has no VitraneHost wrapper.
    ASSERT_EQ(hosted.dispatch->invoke(id::Temperature, com::InvokeKind::PropertyGet, {}, &t, nullptr), com::res::ok);
    ASSERT_EQ(hosted.dispatch->invoke(id::SulfurDioxideFeed, com::InvokeKind::PropertyGet, {}, &f, nullptr),
              com::res::ok);
    EXPECT_EQ(t.toDouble(), c.temperature);
    EXPECT_EQ(f.toInt32(), c.feed);
    EXPECT_EQ(site.notices(), c.notices);
    // The site is a local that dies at the end of the iteration, so the control is detached from
    // it first.
    hosted.control->setSite(nullptr);
  }
}

TEST_F(VitraneTest, SavesTheFeedAsSetUntilGetDataForcesIt) {
  VitraneHost host;
  host.let(id::SulfurDioxideFeed, com::Variant(int32_t{7}));
  host.let(id::Temperature, com::Variant(455.25));
  container::PropertyBagFile before;
  // Before any GetData the bag holds the feed exactly as it was let, 7, even though it is out of
  // range.
  ASSERT_EQ(host.control().save(&before, nullptr), com::res::ok);
  com::Variant feed, temperature;
  ASSERT_EQ(before.read("SulfurDioxideFeed", &feed, nullptr), com::res::ok);
  ASSERT_EQ(before.read("Temperature", &temperature, nullptr), com::res::ok);
  EXPECT_EQ(feed.toInt32(), 7);
  EXPECT_EQ(temperature.toDouble(), 455.25);

  // GetData turns feed 7 into case 1 and stores that. A save made afterwards therefore writes 1,
  // or leaves the key out as the default.
  ASSERT_EQ(host.callOk(id::GetData), 1);
  container::PropertyBagFile after;
  ASSERT_EQ(host.control().save(&after, nullptr), com::res::ok);
  // The sentinel only matters if the read succeeds; an absent key skips the check.
  com::Variant saved(int32_t{-99});
  // The default (1) may be left out of the bag; what is stored must be 1.
  if (after.read("SulfurDioxideFeed", &saved, nullptr) == com::res::ok) {
    EXPECT_EQ(saved.toInt32(), 1);
  }

  // A loaded control reads out nothing before its own first GetData.
  auto loaded = container::createControl("Vitralab.Vitrane");
  container::ContainerSite site;
  ASSERT_EQ(loaded.control->setSite(&site), com::res::ok);
  // The control is loaded from the bag saved before GetData, so it has feed 7 and temperature
  // 455.25 but no plotted data of its own.
  ASSERT_EQ(loaded.control->load(&before, nullptr), com::res::ok);
  com::Variant result;
  ASSERT_EQ(loaded.dispatch->invoke(id::CmdTemperature, com::InvokeKind::Method, {}, &result, nullptr), com::res::ok);
  EXPECT_EQ(result.toInt32(), 0);
  std::string json;
  ASSERT_EQ(loaded.control->dumpState(&json), com::res::ok);
  EXPECT_EQ(Json::parse(json).control("PicXYArea")["transient"].size(), 0u);
  // Detached before the local site goes away.
  loaded.control->setSite(nullptr);
}

// --- GetData ------------------------------------------------------------------------------------

TEST_F(VitraneTest, GetDataPlotsTheSweepOfTheFeedCaseWithoutNotice) {
  struct Case {
    int32_t feed;
    int32_t feedCase;
    // Held by reference to the file-level captions, which outlive the loop.
    const std::string& caption;
  };
  // Feed 0 maps to case 0. Every other value shown maps to case 1: 1, 2, -1, 7 and -3.
  for (const Case& c : std::vector<Case>{{0, 0, kSix}, {1, 1, kTwelve}, {2, 1, kTwelve}, {-1, 1, kTwelve}, {7, 1, kTwelve}, {-3, 1, kTwelve}}) {
    SCOPED_TRACE(c.feed);
    VitraneHost host;
    host.let(id::SulfurDioxideFeed, com::Variant(c.feed));
    // Cleared after the let, so the empty-notice check below covers only GetData, which changes
    // the feed (7 becomes 1) without notifying.
    host.clearRecords();
    ASSERT_EQ(host.callOk(id::GetData), 1);
    EXPECT_EQ(host.get(id::SulfurDioxideFeed).toInt32(), c.feedCase);
    EXPECT_TRUE(host.site().notices().empty());
    EXPECT_EQ(host.countEvents(id::DataReady), 1);

    const Json state = host.state();
    const Json& graf = state.control("LabelGraf");
    EXPECT_EQ(graf["caption"].str(), c.caption);
    EXPECT_TRUE(graf["visible"].flag());
    for (const auto& name : kReadoutRow) EXPECT_FALSE(state.control(name)["visible"].flag()) << name;

    const Json& plot = state.control("PicXYArea");
    // User scale: x runs from 300 to 300 + 400 = 700 left to right. The negative height makes y
    // run from 100 at the top down to 100 - 100 = 0 at the bottom.
    EXPECT_TRUE(plot["scale"]["user"].flag());
    EXPECT_EQ(plot["scale"]["left"].num(), 300);
    EXPECT_EQ(plot["scale"]["top"].num(), 100);
    EXPECT_EQ(plot["scale"]["width"].num(), 400);
    EXPECT_EQ(plot["scale"]["height"].num(), -100);
    EXPECT_EQ(plot["drawWidth"].num(), 1);
    EXPECT_FALSE(plot["autoRedraw"].flag());
    EXPECT_TRUE(plot["enabled"].flag());
    EXPECT_EQ(plot["transient"].size(), 0u);

    // All 100 persistent ops are Points, in the solver's order, and nothing else is drawn.
    const auto dots = opsOfKind(plot["persistent"], "Point");
    ASSERT_EQ(dots.size(), 100u);
    EXPECT_EQ(plot["persistent"].size(), 100u);
    const auto expected = sweep(c.feedCase);
    // The other feed case's sweep; at least one y must differ from it, proving the chosen case
    // really decides the plot.
    const auto other = sweep(1 - c.feedCase);
    bool differsFromOtherCase = false;
    for (size_t k = 0; k < 100; ++k) {
      const Json& dot = *dots[k];
      // Compared as floats, because the dots hold the sweep's values in single precision.
      EXPECT_EQ(float(dot["x1"].num()), static_cast<float>(expected[k].temperature)) << k;
      EXPECT_EQ(float(dot["y1"].num()), static_cast<float>(expected[k].conversion)) << k;
      EXPECT_EQ(dot["color"].str(), "#FF0000");
      EXPECT_EQ(dot["drawWidth"].num(), 2);
      EXPECT_TRUE(dot["persistent"].flag());
      differsFromOtherCase |= float(dot["y1"].num()) != static_cast<float>(other[k].conversion);
    }
    EXPECT_TRUE(differsFromOtherCase);
  }
}

// A second GetData replaces the 100 dots instead of adding to them, and it clears the cross-hair
// the read-out drew.
TEST_F(VitraneTest, SecondGetDataReplacesDotsAndCrossHair) {
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  host.let(id::Temperature, com::Variant(500.0));
  ASSERT_EQ(host.callOk(id::CmdTemperature), 0);
  host.let(id::SulfurDioxideFeed, com::Variant(int32_t{0}));
  ASSERT_EQ(host.callOk(id::GetData), 1);
  const Json plot = host.state().control("PicXYArea");
  EXPECT_EQ(plot["persistent"].size(), 100u);
  EXPECT_EQ(plot["transient"].size(), 0u);
  // The feed is now 0, so the first dot comes from the case-0 sweep.
  EXPECT_EQ(float(plot["persistent"][0]["y1"].num()), static_cast<float>(sweep(0)[0].conversion));
  // The read-out still works after the second GetData.
  ASSERT_EQ(host.callOk(id::CmdTemperature), 0);
  // The read-out draws two transient ops: the cross-hair's vertical and horizontal lines.
  EXPECT_EQ(host.state().control("PicXYArea")["transient"].size(), 2u);
}

TEST_F(VitraneTest, FittedCurveFollowsTheSweep) {
  for (int32_t feed : {0, 1}) {
    SCOPED_TRACE(feed);
    VitraneHost host;
    host.let(id::SulfurDioxideFeed, com::Variant(feed));
    ASSERT_EQ(host.callOk(id::GetData), 1);
    // The fit inside GetData must not raise any message box.
    EXPECT_TRUE(host.site().messageBoxes().empty());
    for (const SweepPoint& p : sweep(feed)) {
      const float t = static_cast<float>(p.temperature);
      // The fitted curve must stay within 0.05 of the solver's conversion at every sweep
      // temperature; Kvalu takes a float, hence the cast above.
      EXPECT_NEAR(kvalu(t), p.conversion, 0.05) << "at " << t;
    }
  }
}

// --- read-out -------------------------------------------------------------------------------------

TEST_F(VitraneTest, CmdTemperatureDoesNothingBeforeData) {
  VitraneHost host;
  host.clearRecords();
  // With no data yet, CmdTemperature returns 0 and does nothing: no event, no ops, and the row
  // stays hidden.
  EXPECT_EQ(host.callOk(id::CmdTemperature), 0);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 0);
  const Json state = host.state();
  EXPECT_EQ(state.control("PicXYArea")["transient"].size(), 0u);
  EXPECT_EQ(state.control("PicXYArea")["persistent"].size(), 0u);
  for (const auto& name : kReadoutRow) EXPECT_FALSE(state.control(name)["visible"].flag()) << name;
}

TEST_F(VitraneTest, CmdTemperatureFromDataReadyWaitsForTheFirstGetDataToFinish) {
  VitraneHost host;
  std::vector<int32_t> results;
  std::vector<size_t> crossHairLines;
  // The handler runs CmdTemperature from inside DataReady and records its result and how many
  // cross-hair lines exist at that moment.
  host.sink().setHandler([&](com::DispId event, const std::string&) {
    if (event != id::DataReady) return;
    com::Variant r;
    // Invoked through the raw dispatch object; the ASSERT only leaves the lambda on failure.
    ASSERT_EQ(host.dispatch().invoke(id::CmdTemperature, com::InvokeKind::Method, {}, &r, nullptr),
              com::res::ok);
    results.push_back(r.toInt32());
    crossHairLines.push_back(host.state().control("PicXYArea")["transient"].size());
  });
  ASSERT_EQ(host.callOk(id::GetData), 1);
  // During the first GetData, DataReady fires before the control counts as having data, so the
  // nested read-out draws nothing and fires nothing.
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 0);
  ASSERT_EQ(host.callOk(id::GetData), 1);
  // During the second GetData the data from the first already counts, so the nested read-out draws
  // both lines and fires TemperatureOut once.
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 1);
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(crossHairLines, (std::vector<size_t>{0, 2}));
}

TEST_F(VitraneTest, CmdTemperatureReadsTheCurveAndShowsTheRow) {
  struct Case {
    double temperature;
    const char* shown;
  };
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  // The temperature caption is rounded to a whole number: 450.4 shows "450" and 450.6 shows "451".
  // 1000 lies above the axis's 700 but is still read out.
  for (const Case& c : std::vector<Case>{{450.4, "450"}, {450.6, "451"}, {1000.0, "1000"}}) {
    SCOPED_TRACE(c.temperature);
    host.let(id::Temperature, com::Variant(c.temperature));
    host.clearRecords();
    EXPECT_EQ(host.callOk(id::CmdTemperature), 0);
    EXPECT_EQ(host.countEvents(id::TemperatureOut), 1);
    EXPECT_TRUE(host.site().notices().empty());
    // CmdTemperature leaves the stored temperature as it was and sends no property notice.
    EXPECT_EQ(host.get(id::Temperature).toDouble(), c.temperature);

    const float t = static_cast<float>(c.temperature);
    const float conversion = kvalu(t);
    const Json state = host.state();
    EXPECT_EQ(state.control("lblTemperature")["caption"].str(), c.shown);
    const std::string efficiency = state.control("lblEfficiency")["caption"].str();
    // The efficiency comes from the same Kvalu value, formatted "##0.0". The regex accepts either
    // decimal separator, since the formatting depends on the locale.
    EXPECT_EQ(efficiency, rt::formatNumber(conversion, "##0.0"));
    EXPECT_TRUE(std::regex_match(efficiency, std::regex(R"(-?\d+[.,]\d)"))) << efficiency;
    for (const auto& name : kReadoutRow) EXPECT_TRUE(state.control(name)["visible"].flag()) << name;

    const Json& plot = state.control("PicXYArea");
    EXPECT_EQ(plot["persistent"].size(), 100u);
    const Json& lines = plot["transient"];
    ASSERT_EQ(lines.size(), 2u);
    // The vertical line stands at x = t and spans y from 0 to 100. The horizontal line lies at the
    // conversion and spans x from 300 to 700, the full user scale.
    const std::vector<std::array<float, 4>> expected = {{t, 0, t, 100}, {300, conversion, 700, conversion}};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(lines[i]["kind"].str(), "Line");
      EXPECT_EQ(lines[i]["color"].str(), "#0000FF");
      EXPECT_EQ(lines[i]["drawWidth"].num(), 1);
      EXPECT_EQ(float(lines[i]["x1"].num()), expected[i][0]);
      EXPECT_EQ(float(lines[i]["y1"].num()), expected[i][1]);
      EXPECT_EQ(float(lines[i]["x2"].num()), expected[i][2]);
      EXPECT_EQ(float(lines[i]["y2"].num()), expected[i][3]);
    }
  }
  // 1000 lies right of the plot box: the vertical line is outside it.
  const Json plot = host.state().control("PicXYArea");
  // The vertical line for 1000 lies beyond the plot box's inner width, so it is drawn outside the
  // visible area.
  EXPECT_GT(plot["transient"][0]["twips"][0].num(), plot["innerTwips"]["width"].num());
}

// Pixel of the control at which the plot box's x reads `x` (the canvas fills the surface).
float pixelOfTemperature(const Json& state, double x) {
  // Twips of the plot box's left edge in the control, plus (x - 300) / 400 of its width, divided
  // by 15 twips per pixel. With a left edge of 1500, a width of 8000 and x = 500, that is 1500 +
  // 200 x 8000 / 400 = 5500 twips, about 366.7 pixels.
  const Json& plot = state.control("PicXYArea");
  const double left = state.control("Canvas")["twips"]["left"].num() + plot["twips"]["left"].num();
  return static_cast<float>((left + (x - 300.0) * plot["twips"]["width"].num() / 400.0) / 15.0);
}
float pixelOfConversion(const Json& state, double y) {
  // Same mapping for y, flipped: y = 100 lands on the top edge and y = 50 halfway down the box's
  // height.
  const Json& plot = state.control("PicXYArea");
  const double top = state.control("Canvas")["twips"]["top"].num() + plot["twips"]["top"].num();
  return static_cast<float>((top + (100.0 - y) * plot["twips"]["height"].num() / 100.0) / 15.0);
}

TEST_F(VitraneTest, ClickWithAnyButtonReadsOutAndStoresTheTemperatureQuietly) {
  // Buttons 1, 2 and 4 must all read out in the same way.
  for (int16_t button : {1, 2, 4}) {
    SCOPED_TRACE(button);
    VitraneHost host;
    ASSERT_EQ(host.callOk(id::GetData), 1);
    host.clearRecords();
    double seenInHandler = 0;
    host.sink().setHandler([&](com::DispId event, const std::string&) {
      // Records the temperature at the moment TemperatureOut fires. This shows that the click
      // stores the temperature before raising the event.
      if (event == id::TemperatureOut) seenInHandler = host.get(id::Temperature).toDouble();
    });
    const Json before = host.state();
    ASSERT_EQ(host.control().mouseDown(button, 0, pixelOfTemperature(before, 512.34),
                                             pixelOfConversion(before, 50)),
              com::res::ok);
    EXPECT_EQ(host.countEvents(id::TemperatureOut), 1);
    EXPECT_TRUE(host.site().notices().empty());
    EXPECT_TRUE(host.site().handlerFailures().empty());
    // 512.3400268554688 is 512.34f widened to double: the click's temperature passes through
    // single precision before it is stored.
    EXPECT_EQ(seenInHandler, 512.3400268554688);
    EXPECT_EQ(host.get(id::Temperature).toDouble(), 512.3400268554688);
    const Json state = host.state();
    // The caption shows the stored value rounded to whole degrees.
    EXPECT_EQ(state.control("lblTemperature")["caption"].str(), "512");
    const Json& plot = state.control("PicXYArea");
    EXPECT_EQ(plot["drawWidth"].num(), 1);
    ASSERT_EQ(plot["transient"].size(), 2u);
    EXPECT_EQ(float(plot["transient"][0]["x1"].num()), 512.34f);
    EXPECT_EQ(float(plot["transient"][1]["y1"].num()), kvalu(512.34f));

    container::PropertyBagFile bag;
    // The saved bag holds the clicked temperature, even though the click sent no property notice.
    ASSERT_EQ(host.control().save(&bag, nullptr), com::res::ok);
    com::Variant saved;
    ASSERT_EQ(bag.read("Temperature", &saved, nullptr), com::res::ok);
    EXPECT_EQ(saved.toDouble(), 512.3400268554688);
  }
}

TEST_F(VitraneTest, MovesOntoTheFrameClearTheReadOutButKeepTheDots) {
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  ASSERT_EQ(host.callOk(id::CmdTemperature), 0);
  const Json before = host.state();
  const float inPlotX = pixelOfTemperature(before, 500), inPlotY = pixelOfConversion(before, 50);
  // Hovering inside the plot sets its pointer to 2 and keeps the existing cross-hair.
  ASSERT_EQ(host.control().mouseMove(0, 0, inPlotX, inPlotY), com::res::ok);
  Json state = host.state();
  EXPECT_EQ(state.control("PicXYArea")["mousePointer"].num(), 2);
  EXPECT_EQ(state.control("PicXYArea")["transient"].size(), 2u);

  // Near the top-left corner of the control: Canvas, outside the plot box.
  ASSERT_EQ(host.control().mouseMove(0, 0, 3, 3), com::res::ok);
  state = host.state();
  EXPECT_EQ(state.control("PicXYArea")["transient"].size(), 0u);
  EXPECT_EQ(state.control("PicXYArea")["persistent"].size(), 100u);
  for (const auto& name : kReadoutRow) EXPECT_FALSE(state.control(name)["visible"].flag()) << name;
  // Leaving the plot resets the control's own pointer to 0. The plot box keeps its setting of 2,
  // and the dots stay.
  EXPECT_EQ(state["control"]["mousePointer"].num(), 0);
  EXPECT_EQ(state.control("PicXYArea")["mousePointer"].num(), 2);

  // Back on the plot: the pointer, but no read-out until the next one.
  ASSERT_EQ(host.control().mouseMove(0, 0, inPlotX, inPlotY), com::res::ok);
  state = host.state();
  EXPECT_EQ(state.control("PicXYArea")["transient"].size(), 0u);
  EXPECT_FALSE(state.control("lblTemperature")["visible"].flag());
  EXPECT_TRUE(host.site().handlerFailures().empty());
}

TEST_F(VitraneTest, ShowBlocksClicksUntilGetDataWhileCmdTemperatureWorks) {
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  // After GetData, Show disables the plot box and keeps the dots.
  ASSERT_EQ(host.control().showControl(), com::res::ok);
  host.clearRecords();
  const Json before = host.state();
  EXPECT_FALSE(before.control("PicXYArea")["enabled"].flag());
  EXPECT_EQ(before.control("PicXYArea")["persistent"].size(), 100u);
  // Clicks on the disabled box are ignored: no event, and the temperature stays at 600.
  ASSERT_EQ(host.control().mouseDown(1, 0, pixelOfTemperature(before, 400), pixelOfConversion(before, 50)),
            com::res::ok);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 0);
  EXPECT_EQ(host.get(id::Temperature).toDouble(), 600.0);

  // CmdTemperature still reads out while clicks are blocked.
  EXPECT_EQ(host.callOk(id::CmdTemperature), 0);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 1);
  EXPECT_EQ(host.state().control("PicXYArea")["transient"].size(), 2u);

  // GetData enables the box again, so the next click fires TemperatureOut; the running count
  // becomes 2.
  ASSERT_EQ(host.callOk(id::GetData), 1);
  ASSERT_EQ(host.control().mouseDown(1, 0, pixelOfTemperature(before, 400), pixelOfConversion(before, 50)),
            com::res::ok);
  EXPECT_EQ(host.countEvents(id::TemperatureOut), 2);
}

// --- layout ---------------------------------------------------------------------------------------

struct Box {
  double left, top, width, height;
};
// Reads a control's laid-out box from its "twips" object, not from the designed
// left/top/width/height keys.
Box twipsOf(const Json& control) {
  const Json& t = control["twips"];
  return {t["left"].num(), t["top"].num(), t["width"].num(), t["height"].num()};
}

TEST_F(VitraneTest, LaysOutTheWorkedExample) {
  // A 1000 x 800 control, small enough to work the layout out by hand.
  VitraneHost host(true, 1000, 800);
  const Json state = host.state();
  const Json& canvas = state.control("Canvas");
  EXPECT_EQ(twipsOf(canvas).width, 1000);
  EXPECT_EQ(twipsOf(canvas).height, 800);
  const Box plot = twipsOf(state.control("PicXYArea"));
  // The plot box is 0.85 of the canvas (850 x 680) and its top is 0.05 x 800 = 40.
  EXPECT_EQ(plot.width, 850);
  EXPECT_EQ(plot.height, 680);
  EXPECT_EQ(plot.top, 40);
  // 1000 x 0.95 with 0.95 in single precision, less 850: 99.99998.
  const float plotLeft = static_cast<float>(1000.0 * double(0.95f) - 850.0);
  EXPECT_NEAR(plotLeft, 99.99998, 1e-5);
  EXPECT_EQ(float(plot.left), plotLeft);

  // The temperature ticks start at 100 and step 212, so the last one is at 100 + 4 x 212 = 948.
  // The step is 850 / 4 = 212.5, rounded to the even 212.
  const std::vector<int> centres = {100, 312, 524, 736, 948};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE(j);
    const Json& label = state.control("Labelt", j);
    // Labelt(j) shows 300 + 100 j, centred on its tick.
    EXPECT_EQ(label["caption"].str(), std::to_string(300 + 100 * j));
    EXPECT_EQ(label["top"].num(), 737);
    EXPECT_NEAR(label["left"].num() + label["width"].num() / 2, centres[size_t(j)], 1e-3);
    EXPECT_EQ(label["font"]["name"].str(), "Arial");
    EXPECT_EQ(label["alignment"].num(), 1);
  }

  const Json& ops = canvas["persistent"];
  // The canvas ops come in a fixed order: five temperature ticks, the temperature axis, eleven
  // value ticks, then the value axis. 5 + 1 + 11 + 1 = 18.
  ASSERT_EQ(ops.size(), 6u + 12u);
  for (int j = 0; j < 5; ++j) {
    const Json& tick = ops[size_t(j)];
    EXPECT_EQ(tick["x1"].num(), centres[size_t(j)]);
    EXPECT_EQ(tick["x2"].num(), centres[size_t(j)]);
    // Temperature ticks run from the plot's bottom at 40 + 680 = 720 down to 734, where the axis
    // lies.
    EXPECT_NEAR(tick["y1"].num(), 720, 1e-3);
    EXPECT_NEAR(tick["y2"].num(), 734, 1e-3);
  }
  const Json& temperatureAxis = ops[5];
  EXPECT_EQ(temperatureAxis["x1"].num(), 100);
  EXPECT_EQ(temperatureAxis["x2"].num(), 948);
  EXPECT_NEAR(temperatureAxis["y1"].num(), 734, 1e-3);
  EXPECT_NEAR(temperatureAxis["y2"].num(), 734, 1e-3);

  // Value axis: axisOriginX 86, axisOriginY 720, yTickStep 68, tickLength 14.
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const Json& label = state.control("Labelx", k);
    EXPECT_EQ(label["caption"].str(), std::to_string(10 * k));
    // 86 - 6 x 14 = 2: the value labels sit six tick lengths left of the axis.
    EXPECT_EQ(label["left"].num(), 86 - 6 * 14);
    EXPECT_NEAR(label["top"].num() + label["height"].num() / 2, 720 - 68 * k, 1e-3);
    const Json& tick = ops[size_t(6 + k)];
    EXPECT_EQ(tick["x1"].num(), 86);
    // Tick k starts at 40 + 68 k from the top and runs across to the plot's left edge.
    EXPECT_NEAR(tick["y1"].num(), 40 + 68 * k, 1e-3);
    EXPECT_EQ(float(tick["x2"].num()), plotLeft);
  }
  const Json& valueAxis = ops[17];
  EXPECT_EQ(valueAxis["x1"].num(), 86);
  EXPECT_EQ(valueAxis["y1"].num(), 720);
  EXPECT_EQ(valueAxis["y2"].num(), 40);
  // Laying out hides LabelGraf; only GetData shows it.
  EXPECT_FALSE(state.control("LabelGraf")["visible"].flag());
}

// The canvas width whose plot box comes out exactly `plotWidth` twips wide.
float canvasWidthFor(float plotWidth) {
  // Starts from plotWidth / 0.85f and moves one float step at a time toward the target until 0.85f
  // x w, taken in double and rounded to float, equals plotWidth. After 64 tries it gives up, and
  // the width assertion in the caller then fails.
  float w = plotWidth / 0.85f;
  for (int i = 0; i < 64 && static_cast<float>(double(w) * double(0.85f)) != plotWidth; ++i) {
    // Steps up when the product is below the target and down otherwise.
    w = std::nextafter(w, static_cast<float>(double(w) * double(0.85f)) < plotWidth ? 1e9f : 0.0f);
  }
  return w;
}

TEST_F(VitraneTest, TemperatureTickStepGoesToTheEvenNeighbour) {
  struct Case {
    float plotWidth;
    int step;
  };
  // The step is the plot width over 4, rounded half to even: 810 / 4 = 202.5 gives 202, and 814 /
  // 4 = 203.5 gives 204.
  for (const Case& c : std::vector<Case>{{810, 202}, {814, 204}}) {
    SCOPED_TRACE(c.plotWidth);
    VitraneHost host(true, canvasWidthFor(c.plotWidth), 800);
    const Json state = host.state();
    ASSERT_EQ(twipsOf(state.control("PicXYArea")).width, c.plotWidth);
    const Json& ops = state.control("Canvas")["persistent"];
    EXPECT_EQ(ops[1]["x1"].num() - ops[0]["x1"].num(), c.step);
    // The temperature axis spans four steps, from the first tick to the last.
    EXPECT_EQ(ops[5]["x2"].num() - ops[5]["x1"].num(), 4 * c.step);
  }
}

TEST_F(VitraneTest, DesignModeLaysOutOnlyAtTheFirstResize) {
  // Design mode (run mode false): the constructor's first `setExtent` lays the control out.
  VitraneHost design(false, 1000, 800);
  const Json first = design.state();
  // A second resize in design mode changes nothing: canvas, plot, op count and label places all
  // stay as they were after the first.
  ASSERT_EQ(design.control().setExtent(2000, 1500), com::res::ok);
  const Json second = design.state();
  EXPECT_EQ(twipsOf(second.control("Canvas")).width, 1000);
  EXPECT_EQ(twipsOf(second.control("PicXYArea")).width, 850);
  EXPECT_EQ(second.control("Canvas")["persistent"].size(), first.control("Canvas")["persistent"].size());
  EXPECT_EQ(second.control("Labelt", 4)["left"].num(), first.control("Labelt", 4)["left"].num());

  VitraneHost run(true, 1000, 800);
  // In run mode the resize lays out again: the canvas becomes 2000 and the plot 0.85 x 2000 =
  // 1700, and the 18 canvas ops are redrawn rather than added to.
  ASSERT_EQ(run.control().setExtent(2000, 1500), com::res::ok);
  const Json relaid = run.state();
  EXPECT_EQ(twipsOf(relaid.control("Canvas")).width, 2000);
  EXPECT_EQ(twipsOf(relaid.control("PicXYArea")).width, 1700);
  EXPECT_EQ(relaid.control("Canvas")["persistent"].size(), 18u);
}

TEST_F(VitraneTest, DesignModeDoesNotRetryAFailedFirstLayout) {
  container::ContainerSite site;
  // Design mode, set on the site before the control is attached.
  site.setUserMode(false);
  auto hosted = container::createControl("Vitralab.Vitrane");
  ASSERT_EQ(hosted.control->setSite(&site), com::res::ok);
  ASSERT_EQ(hosted.control->initNew(), com::res::ok);
  // The fifth temperature tick lies beyond 32767 twips: the first layout fails after sizing the canvas.
  EXPECT_EQ(hosted.control->setExtent(40000, 8000), com::res::exception);
  // With the plot 34000 wide and its left near 0.95 x 40000 - 34000 = 4000, the step is 8500. The
  // fifth tick falls near 4000 + 4 x 8500 = 38000.
  ASSERT_EQ(site.handlerFailures().size(), 1u);
  EXPECT_EQ(site.handlerFailures()[0].error.number, 6);
  // The next resize succeeds and adds no failure, because design mode never retries the layout.
  EXPECT_EQ(hosted.control->setExtent(1000, 800), com::res::ok);
  EXPECT_EQ(site.handlerFailures().size(), 1u);
  std::string json;
  ASSERT_EQ(hosted.control->dumpState(&json), com::res::ok);
  const Json state = Json::parse(json);
  // The canvas and plot keep the sizes the failed layout set before it stopped: 40000 and 0.85 x
  // 40000 = 34000.
  EXPECT_EQ(twipsOf(state.control("Canvas")).width, 40000);
  EXPECT_EQ(twipsOf(state.control("PicXYArea")).width, 34000);
  // Detached before the local site is destroyed.
  hosted.control->setSite(nullptr);
}

TEST_F(VitraneTest, OversizedSurfaceFailsTheResizeWithOverflow) {
  VitraneHost host(true, 1000, 800);
  EXPECT_EQ(host.control().setExtent(40000, 8000), com::res::exception);
  ASSERT_EQ(host.site().handlerFailures().size(), 1u);
  // The failure is reported against the Resize handler and carries error 6.
  EXPECT_EQ(host.site().handlerFailures()[0].handler, "Resize");
  EXPECT_EQ(host.site().handlerFailures()[0].error.number, 6);
}

// The caption and the read-out row sit inside the plot box, before and after GetData.
void expectRowInsidePlot(const Json& state) {
  // Label boxes are compared with the plot's size, so their twips count from the plot box's own
  // origin.
  const Box plot = twipsOf(state.control("PicXYArea"));
  for (const auto& name : kReadoutRow) {
    SCOPED_TRACE(name);
    const Box label = twipsOf(state.control(name));
    EXPECT_GE(label.left, 0);
    EXPECT_LE(label.left + label.width, plot.width);
    // The row must lie in the lower half of the plot and end above its bottom.
    EXPECT_GT(label.top, plot.height / 2);
    EXPECT_LE(label.top + label.height, plot.height);
  }
  const Box graf = twipsOf(state.control("LabelGraf"));
  EXPECT_GE(graf.left, 0);
  EXPECT_LE(graf.left + graf.width, plot.width);
  // LabelGraf is centred on two thirds of the plot's height, to within 0.01 twips.
  EXPECT_NEAR(graf.top + graf.height / 2, 2 * plot.height / 3, 1e-2);
}

TEST_F(VitraneTest, ShowAndResizeAfterGetDataKeepTheLabelsInsideThePlot) {
  VitraneHost host;
  // Show before GetData places the labels while the plot still has its design scale.
  ASSERT_EQ(host.control().showControl(), com::res::ok);
  const Json designScale = host.state();
  expectRowInsidePlot(designScale);
  // In twips the placement is the plain formula.
  const Json& graf = designScale.control("LabelGraf");
  // LabelGraf's left is two thirds of its own width: 2/3 x 2175 = 1450 in the first worked case.
  EXPECT_EQ(float(graf["left"].num()), static_cast<float>(2.0 * graf["width"].num() / 3.0));

  // After GetData the box carries its user scale, yet Show puts each row label back at the same
  // place in twips, to within 0.01.
  ASSERT_EQ(host.callOk(id::GetData), 1);
  ASSERT_EQ(host.control().showControl(), com::res::ok);
  Json state = host.state();
  expectRowInsidePlot(state);
  for (const auto& name : kReadoutRow) {
    EXPECT_NEAR(twipsOf(state.control(name)).left, twipsOf(designScale.control(name)).left, 1e-2) << name;
    EXPECT_NEAR(twipsOf(state.control(name)).top, twipsOf(designScale.control(name)).top, 1e-2) << name;
  }

  // A resize back to the default size keeps the row inside the plot, hides LabelGraf again and
  // keeps the 100 dots; the next GetData shows LabelGraf once more.
  ASSERT_EQ(host.control().setExtent(11340, 8265), com::res::ok);
  state = host.state();
  expectRowInsidePlot(state);
  EXPECT_FALSE(state.control("LabelGraf")["visible"].flag());
  EXPECT_EQ(state.control("PicXYArea")["persistent"].size(), 100u);
  ASSERT_EQ(host.callOk(id::GetData), 1);
  EXPECT_TRUE(host.state().control("LabelGraf")["visible"].flag());
}

// The caption and the read-out row, worked by hand in twips of the plot box from
// its inner size (PSW x PSH), the labels' heights and the text widths TW measured
// in the control surface's font. After GetData the box carries its user scale;
// the places stay those in twips. For the first case:
//   LabelGraf       Left = 2/3 x 2175 = 1450;   Top = 2/3 x 7025.25 - 195/2 = 4586
//                   (its designed 2175 x 195: the caption has not changed yet)
//   row tops        7025.25 - 2 x 195 = 6635.25
//   LabelEfficiency Left = (9639/2 - 1065 - 495) / 2.5 = 1303.8 (stored as the single 1303.80005)
//   lblEfficiency   Left = 1.5 x 1303.80005 + 1065 = 3020.7002
//   LabelTemperature Left = (9639/2 - 1365 - 270) / 2.5 + 9639/2 = 1273.8 + 4819.5 = 6093.3
//   lblTemperature  Left = 1.5 x 1273.8 + 4819.5 + 1365 = 8095.2
//   Labelo          Top = 7025.25 - 1.95 x 255 = 6528;  Left = 6093.2998 + 1365 - 3.2 x 90 = 7170.2998
TEST_F(VitraneTest, CaptionAndReadOutRowWorkedExamples) {
  // Measures text in the framework's default font, the same font the control surface uses.
  const forms::UserControl measuring;  // the surface's font: the framework's default
  auto tw = [&measuring](const Json& label) { return double(measuring.textWidth(label["caption"].str())); };
  // GetData, then a read-out at 1234, which is above the axis. The fitted curve there gives the
  // "-119.1" that the final checks expect.
  auto readOut = [](VitraneHost& h) {
    ASSERT_EQ(h.callOk(id::GetData), 1);
    h.let(id::Temperature, com::Variant(1234.0));
    ASSERT_EQ(h.callOk(id::CmdTemperature), 0);
  };
  // The labels in the order of the rows' inputs.
  const char* const kLabels[] = {"LabelGraf", "LabelEfficiency", "lblEfficiency", "LabelTemperature", "lblTemperature", "Labelo"};
  struct Case {
    const char* name;
    std::function<void(VitraneHost&)> act;
    // A tolerance of 0 selects an exact comparison in single precision.
    double tolerance;  // twips; a user scale converts there and back
    double psw, psh;
    double textWidths[6];  // of kLabels
    double heights[6];
    // LabelGraf Left, Top; LabelEfficiency Top, Left; lblEfficiency Left, Top; LabelTemperature Top,
    // Left; lblTemperature Left; Labelo Top, Left; lblTemperature Top.
    float places[12];
  };
  // 9639 x 7025.25 is 0.85 of the default 11340 x 8265. For the 9000 x 7000 case, 0.85 gives 7650
  // x 5950.
  const std::vector<Case> cases = {
      {"Show before GetData",
       [](VitraneHost& h) { ASSERT_EQ(h.control().showControl(), com::res::ok); },
       0,
       9639,
       7025.25,
       {2025, 1065, 495, 1365, 270, 90},
       {195, 195, 195, 195, 195, 255},
       {1450, 4586, 6635.25, 1303.80005f, 3020.7002f, 6635.25, 6635.25, 6093.2998f, 8095.2002f, 6528, 7170.2998f, 6635.25}},
      // GetData re-measured LabelGraf (2070 x 180); LabelTemperature keeps its designed 195.
      // After the read-out the caption gained a blank and the values are "-119.1" and "1234":
      // LabelEfficiency Left = (4819.5 - 1065 - 465) / 2.5 = 1315.8, LabelTemperature
      // Left = (4819.5 - 1365 - 360) / 2.5 + 4819.5 = 1237.8 + 4819.5 = 6057.3.
      {"Show after a read-out",
       [&readOut](VitraneHost& h) {
         readOut(h);
         ASSERT_EQ(h.control().showControl(), com::res::ok);
       },
       1e-2,
       9639,
       7025.25,
       {2070, 1065, 465, 1365, 360, 90},
       {180, 195, 195, 195, 195, 255},
       {1380, 4593.5, 6635.25, 1315.8f, 3038.7f, 6635.25, 6635.25, 6057.3f, 8041.2f, 6528, 7134.3f, 6635.25}},
      // A 9000 x 7000 control: LabelGraf Top = 2/3 x 5950 - 90 = 3876.667, LabelEfficiency
      // Left = (3825 - 1065 - 465) / 2.5 = 918, LabelTemperature Left = (3825 - 1365 - 360) / 2.5 + 3825 = 4665.
      {"Resize after a read-out",
       [&readOut](VitraneHost& h) {
         readOut(h);
         ASSERT_EQ(h.control().setExtent(9000, 7000), com::res::ok);
       },
       1e-2,
       7650,
       5950,
       {2070, 1065, 465, 1365, 360, 90},
       {180, 195, 195, 195, 195, 255},
       {1380, 3876.6667f, 5560, 918, 2442, 5560, 5560, 4665, 6450, 5452.75, 5742, 5560}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VitraneHost host;
    // Each case starts on a fresh host, so the cases cannot affect one another.
    c.act(host);
    const Json state = host.state();
    const Json& plotBox = state.control("PicXYArea");
    // The inner size is compared as float, the precision the worked places use.
    EXPECT_EQ(float(plotBox["innerTwips"]["width"].num()), c.psw);
    EXPECT_EQ(float(plotBox["innerTwips"]["height"].num()), c.psh);
    for (size_t i = 0; i < std::size(kLabels); ++i) {
      const Json& label = state.control(kLabels[i]);
      // The measured widths and heights must match the inputs of the worked example before the
      // places are compared.
      EXPECT_EQ(tw(label), c.textWidths[i]) << kLabels[i];
      EXPECT_NEAR(twipsOf(label).height, c.heights[i], c.tolerance) << kLabels[i];
    }
    auto box = [&state](const char* name) { return twipsOf(state.control(name)); };
    // Listed in the order of `places`, as the comment in `Case` gives it.
    const double actual[12] = {
        box("LabelGraf").left,        box("LabelGraf").top,       box("LabelEfficiency").top,
        box("LabelEfficiency").left,  box("lblEfficiency").left,  box("lblEfficiency").top,
        box("LabelTemperature").top,  box("LabelTemperature").left, box("lblTemperature").left,
        box("Labelo").top,            box("Labelo").left,         box("lblTemperature").top,
    };
    for (size_t i = 0; i < std::size(actual); ++i) {
      if (c.tolerance == 0) {
        // Exact cases compare as float, because the places were stored as singles, such as
        // 1303.80005.
        EXPECT_EQ(float(actual[i]), c.places[i]) << "place " << i;
      } else {
        EXPECT_NEAR(actual[i], c.places[i], c.tolerance) << "place " << i;
      }
    }
    // Only the read-out cases show these two captions.
    if (c.tolerance != 0) {
      EXPECT_EQ(state.control("lblTemperature")["caption"].str(), "1234");
      EXPECT_EQ(state.control("lblEfficiency")["caption"].str(), "-119.1");
    }
  }
}

// --- rendering ----------------------------------------------------------------------------------------

TEST_F(VitraneTest, RenderedChartShowsRedDotsAndBlueCrossHair) {
  VitraneHost host;
  ASSERT_EQ(host.callOk(id::GetData), 1);
  host.let(id::Temperature, com::Variant(450.0));
  ASSERT_EQ(host.callOk(id::CmdTemperature), 0);
  std::vector<uint8_t> bytes;
  // 11340 / 15 = 756 and 8265 / 15 = 551: one pixel per 15 twips at the default size.
  ASSERT_EQ(host.control().renderPng(&bytes), com::res::ok);
  const PngImage png = decodePng(bytes);
  ASSERT_EQ(png.status(), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(png.width(), 756);
  EXPECT_EQ(png.height(), 551);

  const Json state = host.state();
  // The middle dot of the 100.
  const Json& dot = state.control("PicXYArea")["persistent"][50];
  const int dx = int(pixelOfTemperature(state, dot["x1"].num()));
  const int dy = int(pixelOfConversion(state, dot["y1"].num()));
  bool red = false;
  // A 3 x 3 window around the dot, since truncating the pixel position can miss it by one.
  for (int y = dy - 1; y <= dy + 1; ++y)
    for (int x = dx - 1; x <= dx + 1; ++x) red |= png.rgb(x, y) == std::array<int, 3>{255, 0, 0};
  EXPECT_TRUE(red) << "no red dot pixel near " << dx << "," << dy;

  // The vertical line at 450 and the horizontal one at the conversion, away from the dots.
  const int vx = int(pixelOfTemperature(state, 450.0));
  const int hy = int(pixelOfConversion(state, kvalu(450.0f)));
  // Looks for pure blue within one pixel across the line's thickness.
  auto blueNear = [&](int x, int y, bool alongX) {
    for (int d = -1; d <= 1; ++d) {
      if (png.rgb(alongX ? x + d : x, alongX ? y : y + d) == std::array<int, 3>{0, 0, 255}) return true;
    }
    return false;
  };
  // The vertical line is checked near the bottom, at conversion 5. The horizontal one is checked
  // near the right, at temperature 690.
  EXPECT_TRUE(blueNear(vx, int(pixelOfConversion(state, 5)), true));
  EXPECT_TRUE(blueNear(int(pixelOfTemperature(state, 690)), hy, false));
  // The plot box is white away from the lines and dots.
  EXPECT_EQ(png.rgb(int(pixelOfTemperature(state, 690)), int(pixelOfConversion(state, 3))),
            (std::array<int, 3>{255, 255, 255}));
}

}  // namespace
}  // namespace eq::testing
