// The three control libraries as shipped files: the resources their class
// objects hand out, their registration records, the designed bar-chart form,
// the background texture as rendered, and chart-host runs on each ProgID.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/site.h"
#include "platform/control/control_object.h"
#include "platform/forms/png_encoder.h"
#include "tests/support/control_host.h"
#include "tests/support/png_image.h"

namespace eq::testing {
namespace {

namespace fs = std::filesystem;
using com::Guid;
namespace res = com::res;

// One shipped control library, with the values its resources, type library and registration must
// match. events lists the event interface's members in order as name and dispatch id. barChart
// marks the libraries that are checked against the designed bar-chart form.
struct Library {
  const char* path;
  const char* progId;
  const char* className;
  const char* typeLibrary;
  const char* internalName;
  Guid clsid;
  std::vector<std::pair<const char*, com::DispId>> events;
  bool barChart;
};

// Vitrane is the only library with a second event, TemperatureOut (id 2), and the only one that is
// not a bar chart.
const Library kLibraries[] = {
    {EQCHARTS_AMMONIA_OCX, "Ammonia.Nitrane", "Nitrane", "Ammonia", "Ammonia", *Guid::parse("{52E8C117-BDF5-4B4E-87B0-432EDF4755D1}"),
     {{"DataReady", 1}}, true},
    {EQCHARTS_ETHYLENE_OCX, "Ethylene.Olefane", "Olefane", "Ethylene", "Ethylene", *Guid::parse("{0811E7CB-4A1C-40DC-BB9B-726F3B9DE0B4}"),
     {{"DataReady", 1}}, true},
    {EQCHARTS_VITRANE_OCX, "Vitralab.Vitrane", "Vitrane", "Vitralab", "Vitrane", *Guid::parse("{9433C8CE-33F0-4CD5-BD3E-CEEB4DCA2458}"),
     {{"DataReady", 1}, {"TemperatureOut", 2}}, false},
};

// Names each instantiation by its class name, for example Each/LibraryTest.…/Nitrane.
std::string nameOf(const ::testing::TestParamInfo<Library>& info) { return info.param.className; }
void PrintTo(const Library& library, std::ostream* out) { *out << library.path; }

/// A control library opened the way a container opens it, with its server entries.
struct LoadedLibrary {
  // RTLD_NOW makes unresolved symbols fail at load time instead of at the first call. RTLD_LOCAL
  // keeps each library's symbols from resolving another's when all three are loaded together.
  explicit LoadedLibrary(const Library& library) : handle(dlopen(library.path, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle) throw std::runtime_error(std::string("cannot load ") + library.path + ": " + dlerror());
    canUnloadNow = reinterpret_cast<com::CanUnloadNowFn*>(dlsym(handle, "DllCanUnloadNow"));
    getClassObject = reinterpret_cast<com::GetClassObjectFn*>(dlsym(handle, "DllGetClassObject"));
    // Both server entries are required; a library missing either is reported here rather than at
    // the first use.
    if (!canUnloadNow || !getClassObject) throw std::runtime_error(std::string("server entries missing in ") + library.path);
    clsid = library.clsid;
  }
  // The handle is closed on destruction. Copying is deleted because two copies would close the
  // same handle twice.
  ~LoadedLibrary() { dlclose(handle); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <class Interface>
  com::Ptr<Interface> classObject() {
    void* out = nullptr;
    const com::Result r = getClassObject(clsid, Interface::iid, &out);
    // A failing result or a null object becomes an exception carrying the result's text, so a test
    // stops at the first broken class object.
    if (r != res::ok || !out) throw std::runtime_error("DllGetClassObject failed: " + container::resultText(r));
    return com::Ptr<Interface>::adopt(static_cast<Interface*>(out));
  }
  /// A new control object from the class object, as createControl makes it, without a registry.
  com::Ptr<com::Control> newControl() {
    void* out = nullptr;
    // A class object is asked for its class factory, which then creates a control with no outer
    // object.
    const com::Result r = classObject<com::ClassFactory>()->createInstance(nullptr, com::Control::iid, &out);
    if (r != res::ok || !out) throw std::runtime_error("createInstance failed: " + container::resultText(r));
    return com::Ptr<com::Control>::adopt(static_cast<com::Control*>(out));
  }

  void* handle;
  com::CanUnloadNowFn* canUnloadNow = nullptr;
  com::GetClassObjectFn* getClassObject = nullptr;
  Guid clsid;
};

// Reads four bytes at `at` as a little-endian value; bytes 40,0,0,0 give 40. There is no bounds
// check, so callers first assert the buffer is long enough.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class LibraryTest : public ::testing::TestWithParam<Library> {};

// --- resources ------------------------------------------------------------------------------

TEST_P(LibraryTest, ResourcesReadBackThroughTheClassObject) {
  const Library& library = GetParam();
  LoadedLibrary loaded(library);
  auto resources = loaded.classObject<com::ResourceSource>();
  // The record names use the upper-cased class name: Nitrane gives "_IID_NITRANE". The cast to
  // unsigned char keeps toupper defined for bytes above 127.
  std::string upper = library.className;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));

  std::vector<std::pair<std::string, std::string>> names;
  ASSERT_EQ(resources->list(&names), res::ok);
  // The list is compared as an ordered vector, so the library must list its resources in exactly
  // this order.
  const std::vector<std::pair<std::string, std::string>> expectedNames = {
      {"TYPELIB", "1"}, {"_IID_" + upper, "1"}, {"_SRCIID_" + upper, "1"}, {"BITMAP", "30000"}, {"VERSION", "1"}};
  EXPECT_EQ(names, expectedNames);
  // A missing resource is recorded as a failure but returns empty bytes, so the checks that follow
  // still run and report too.
  const auto find = [&](const std::string& type, const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(resources->find(type, name, &bytes), res::ok) << type << " " << name;
    return bytes;
  };

  // Type library: the text resource parses back to the library's own description.
  const std::vector<uint8_t> typelibBytes = find("TYPELIB", "1");
  // The TYPELIB resource is text; it is parsed into the same description type the dispatch
  // interface reports.
  const com::TypeLibraryDesc lib = com::TypeLibraryDesc::parse(std::string(typelibBytes.begin(), typelibBytes.end()));
  EXPECT_EQ(lib.name, library.typeLibrary);
  EXPECT_EQ(lib.majorVersion, 1);
  EXPECT_EQ(lib.minorVersion, 0);
  EXPECT_EQ(lib.locale, 1033u);
  EXPECT_TRUE(lib.controlLibrary);
  EXPECT_EQ(lib.coClass.name, library.className);
  EXPECT_EQ(lib.coClass.clsid, library.clsid);
  EXPECT_TRUE(lib.coClass.control);
  EXPECT_FALSE(lib.coClass.creatable);
  const com::InterfaceDesc& def = lib.defaultInterface;
  EXPECT_EQ(def.name, std::string("_") + library.className);
  EXPECT_TRUE(def.dual && def.hidden && def.nonExtensible && def.automation && def.dispatchable);
  const com::InterfaceDesc& events = lib.eventInterface;
  EXPECT_EQ(events.name, std::string("__") + library.className);
  EXPECT_FALSE(events.dual);
  EXPECT_TRUE(events.hidden && events.nonExtensible && events.dispatchable);
  ASSERT_EQ(events.members.size(), library.events.size());
  for (size_t i = 0; i < events.members.size(); ++i) {
    EXPECT_EQ(events.members[i].name, library.events[i].first);
    EXPECT_EQ(events.members[i].id, library.events[i].second);
    EXPECT_EQ(events.members[i].kind, com::InvokeKind::Method);
    EXPECT_EQ(events.members[i].type, com::ValueType::Void);
  }
  EXPECT_NE(def.iid, events.iid);
  // The resource describes exactly the members a control object dispatches.
  auto control = loaded.newControl();
  auto dispatch = control.query<com::Dispatch>();
  ASSERT_TRUE(dispatch);
  const com::TypeLibraryDesc* live = nullptr;
  ASSERT_EQ(dispatch->typeLibrary(&live), res::ok);
  EXPECT_EQ(lib.serialize(), live->serialize());

  // Interface-identifier records: length 16 little-endian, then the identifier's bytes.
  for (const auto& [type, iid] : {std::pair{"_IID_" + upper, def.iid}, {"_SRCIID_" + upper, events.iid}}) {
    const std::vector<uint8_t> bytes = find(type, "1");
    // The length prefix is 16 as four little-endian bytes, followed by the 16 identifier bytes
    // from Guid::bytes().
    std::vector<uint8_t> expected = {16, 0, 0, 0};
    const auto guid = iid.bytes();
    expected.insert(expected.end(), guid.begin(), guid.end());
    EXPECT_EQ(bytes, expected) << type;
  }

  // Toolbox bitmap: header of a 16 x 15, 24-bit uncompressed DIB, rows padded to 4 bytes.
  const std::vector<uint8_t> bitmap = find("BITMAP", "30000");
  // Asserting the 40-byte header first keeps le32 inside the buffer.
  ASSERT_GE(bitmap.size(), 40u);
  // The fields are header size 40, width 16, height 15, one plane, 24 bits per pixel and
  // compression 0.
  EXPECT_EQ(le32(bitmap, 0), 40u);
  EXPECT_EQ(le32(bitmap, 4), 16u);
  EXPECT_EQ(le32(bitmap, 8), 15u);
  EXPECT_EQ(bitmap[12] | bitmap[13] << 8, 1);
  EXPECT_EQ(bitmap[14] | bitmap[15] << 8, 24);
  EXPECT_EQ(le32(bitmap, 16), 0u);
  // A 16-pixel row at 3 bytes per pixel is 48 bytes, already a multiple of 4, so there is no
  // padding and no palette: 40 + 15 × 48 = 760 bytes.
  EXPECT_EQ(bitmap.size(), 40u + 15 * 48);

  // Version block: one entry a line, name then value.
  const std::vector<uint8_t> versionBytes = find("VERSION", "1");
  std::map<std::string, std::string> version;
  std::istringstream lines(std::string(versionBytes.begin(), versionBytes.end()));
  // Leading spaces are skipped, the name runs to the next space, and the value is the rest of the
  // line. For example, `  FileVersion "1.00"` maps FileVersion to `"1.00"`. A line with no space
  // after the name gets an empty value.
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(' ');
    const size_t gap = line.find(' ', start);
    version[line.substr(start, gap - start)] = gap == std::string::npos ? "" : line.substr(gap + 1);
  }
  const std::map<std::string, std::string> expectedVersion = {
      {"FileVersionNumber", "1.0.0.0"},
      {"ProductVersionNumber", "1.0.0.0"},
      {"Translation", "0x0409 1200"},
      {"StringFileInfo", "040904B0"},
      {"FileVersion", "\"1.00\""},
      {"ProductVersion", "\"1.00\""},
      {"InternalName", std::string("\"") + library.internalName + "\""},
      {"OriginalFilename", "\"" + fs::path(library.path).filename().string() + "\""},
      {"OLESelfRegister", "\"\""},
  };
  EXPECT_EQ(version, expectedVersion);

  uint32_t flags = 0;
  ASSERT_EQ(control->miscStatus(&flags), res::ok);
  // 0x22191 is 139665, the same number registration writes under MiscStatus\1.
  EXPECT_EQ(flags, 0x22191u);
}

// Each library answers for its own class only, although all share one framework.
TEST(Libraries, EachCanUnloadOnlyWhenItsOwnObjectsAndLocksAreGone) {
  std::vector<std::unique_ptr<LoadedLibrary>> loaded;
  // All three libraries stay loaded at once, so each check shows one library's state without
  // affecting the others.
  for (const Library& library : kLibraries) loaded.push_back(std::make_unique<LoadedLibrary>(library));
  const auto unloadable = [&] {
    std::vector<bool> r;
    for (auto& l : loaded) r.push_back(l->canUnloadNow() == res::ok);
    return r;
  };
  // With no objects and no locks, every library can unload.
  ASSERT_EQ(unloadable(), std::vector<bool>(loaded.size(), true));
  for (size_t i = 0; i < loaded.size(); ++i) {
    SCOPED_TRACE(kLibraries[i].className);
    // While library i has a live object or a lock, only library i reports that it cannot unload.
    std::vector<bool> onlyThis(loaded.size(), true);
    onlyThis[i] = false;
    {
      // The control is released at the end of this block, so the next check sees only the server
      // lock.
      auto control = loaded[i]->newControl();
      EXPECT_EQ(unloadable(), onlyThis) << "a control object is alive";
    }
    {
      auto factory = loaded[i]->classObject<com::ClassFactory>();
      // The lock outlives the factory pointer that took it, which is released at the end of this
      // block.
      ASSERT_EQ(factory->lockServer(true), res::ok);
    }
    EXPECT_EQ(unloadable(), onlyThis) << "the class object is locked";
    // Unlocking through a fresh class object must make every library unloadable again. That also
    // shows the class-object pointers taken here were released.
    loaded[i]->classObject<com::ClassFactory>()->lockServer(false);
    EXPECT_EQ(unloadable(), std::vector<bool>(loaded.size(), true));
  }
}

// --- registration ---------------------------------------------------------------------------

TEST_P(LibraryTest, RegistersItsRecordsAndUnregistersToTheSameBytes) {
  const Library& library = GetParam();
  TempRegistry registry("libraries");
  const fs::path file = registry.file();
  // Another library and a foreign key are there before and must stay untouched.
  {
    com::Registry reg = com::Registry::open(file);
    reg.setValue("Software\\Other", "Name", "Ελληνικά");
    reg.save();
  }
  // The other libraries are registered first, so unregistering this one must leave their shared
  // TypeLib and Interface records intact.
  for (const Library& other : kLibraries)
    if (std::string(other.path) != library.path) container::registerLibrary(other.path);
  // A snapshot of the registry before this library is registered; the test ends by comparing
  // against it.
  const std::string before = readText(file);

  container::registerLibrary(library.path);
  const com::Registry reg = com::Registry::open(file);
  const std::string clsid = library.clsid.toString();
  const std::string key = "CLSID\\" + clsid;
  LoadedLibrary loaded(library);
  const std::vector<uint8_t> typelibBytes = [&] {
    std::vector<uint8_t> b;
    loaded.classObject<com::ResourceSource>()->find("TYPELIB", "1", &b);
    return b;
  }();
  const com::TypeLibraryDesc lib = com::TypeLibraryDesc::parse(std::string(typelibBytes.begin(), typelibBytes.end()));
  const std::string libid = lib.libid.toString();
  // Registration records the normalized library path, so the expected values use the same form.
  const std::string path = fs::path(library.path).lexically_normal().string();
  EXPECT_EQ(reg.value(std::string("ProgID\\") + library.progId + "\\CLSID"), clsid);
  EXPECT_EQ(reg.value(key), library.className);
  EXPECT_EQ(reg.value(key + "\\InprocServer32"), path);
  EXPECT_EQ(reg.value(key + "\\ProgID"), library.progId);
  EXPECT_EQ(reg.value(key + "\\TypeLib"), libid);
  EXPECT_EQ(reg.value(key + "\\Version"), "1.0");
  EXPECT_TRUE(reg.hasKey(key + "\\Control"));
  EXPECT_EQ(reg.value(key + "\\ToolboxBitmap32"), path + ", 30000");
  // MiscStatus is stored in decimal: 139665 is the 0x22191 the control reports.
  EXPECT_EQ(reg.value(key + "\\MiscStatus\\1"), "139665");
  EXPECT_EQ(reg.value("TypeLib\\" + libid + "\\1.0"), library.typeLibrary);
  EXPECT_EQ(reg.value("TypeLib\\" + libid + "\\1.0\\FLAGS"), "2");
  EXPECT_EQ(reg.value("TypeLib\\" + libid + "\\1.0\\0\\linux64"), path);
  for (const com::InterfaceDesc* itf : {&lib.defaultInterface, &lib.eventInterface}) {
    EXPECT_EQ(reg.value("Interface\\" + itf->iid.toString()), itf->name);
    EXPECT_EQ(reg.value("Interface\\" + itf->iid.toString() + "\\TypeLib"), libid);
  }

  container::unregisterLibrary(library.path);
  // Unregistering must restore the file to the exact bytes of the snapshot, leaving nothing behind
  // and removing nothing else.
  EXPECT_EQ(readText(file), before);
}

// --- designed state -------------------------------------------------------------------------

// A new object has the design extent in place and has raised no Resize: the
// canvas holds no axis and sits at its design place.
TEST_P(LibraryTest, NewControlHasTheDesignExtentWithoutResize) {
  LoadedLibrary loaded(GetParam());
  auto control = loaded.newControl();
  float width = 0, height = 0;
  ASSERT_EQ(control->extent(&width, &height), res::ok);
  // 11340 × 8265 is the design extent. The canvas keeps its designed 12000 width at left 120,
  // because no Resize has run to fit it to the extent.
  EXPECT_EQ(width, 11340);
  EXPECT_EQ(height, 8265);
  std::string json;
  ASSERT_EQ(control->dumpState(&json), res::ok);
  const Json state = Json::parse(json);
  const Json& canvas = state.control("Canvas");
  EXPECT_EQ(canvas["left"].num(), 120);
  EXPECT_EQ(canvas["width"].num(), 12000);
  EXPECT_EQ(canvas["persistent"].size(), 0u);
  // Labelx(10), the label for 100, sits at its design top of 1200.
  EXPECT_EQ(state.control("Labelx", 10)["top"].num(), 1200);
}

// One designed constituent and the properties the new object must show for it. caption, opaque,
// alignment and autoSize are checked only for labels.
struct DesignRow {
  const char* name;
  int index;
  const char* kind;
  const char* parent;
  double left, top, width, height;
  std::string caption;  // picture boxes: ""
  bool visible;
  const char* foreColor;
  const char* backColor;
  bool opaque;     // labels only
  int alignment;   // labels only: 0 left, 1 right, 2 centre
  bool autoSize;   // labels only
};

TEST(BarChartForm, NewControlStartsFromTheDesignedTree) {
  // Window text black, window background white in the user's scheme.
  std::vector<DesignRow> rows = {
      {"Canvas", -1, "PictureBox", "UserControl", 120, 0, 12000, 9000, "", true, "#000000", "#FFFFFF", false, 0, false},
      {"PicXYArea", -1, "PictureBox", "Canvas", 2640, 960, 8040, 5325, "", true, "#000000", "#FFFFFF", false, 0, false},
      {"Label2", -1, "Label", "PicXYArea", 5205, 720, 495, 195, "Label2", false, "#000000", "#FFFFFF", false, 2, true},
      {"Label1", -1, "Label", "PicXYArea", 885, 720, 495, 195, "Label1", false, "#000000", "#FFFFFF", false, 2, true},
      {"LabelPreviousValue", -1, "Label", "Canvas", 6960, 6600, 1455, 255, "Προηγούμενη τιμή", true, "#000000",
       "#FFFFFF", false, 0, false},
      {"LabelCurrentValue", -1, "Label", "Canvas", 3120, 6480, 1215, 255, "Τρέχουσα τιμή", true, "#000000", "#FFFFFF",
       false, 0, false},
  };
  // Labelx(k) shows 10·k and is right-aligned; for example, k = 3 shows "30" at top 4680.
  const double valueTops[] = {5760, 5400, 5040, 4680, 4320, 3960, 3480, 3000, 2520, 2040, 1200};
  for (int k = 0; k <= 10; ++k) {
    rows.push_back({"Labelx", k, "Label", "Canvas", 960, valueTops[k], 555, 255, std::to_string(10 * k), true,
                    "#000000", "#FFFFFF", false, 1, false});
  }
  // Only the bar-chart libraries share this designed form.
  for (const Library& library : kLibraries) {
    if (!library.barChart) continue;
    LoadedLibrary loaded(library);
    auto control = loaded.newControl();
    std::string json;
    ASSERT_EQ(control->dumpState(&json), res::ok);
    const Json state = Json::parse(json);
    size_t count = 0;
    // Children are counted at three levels: the user control, Canvas and PicXYArea. Six named rows
    // plus eleven value labels make 17, so any extra constituent at these levels fails the count.
    for (const Json* level : {&state["control"], &state.control("Canvas"), &state.control("PicXYArea")})
      count += (*level)["children"].size();
    EXPECT_EQ(count, rows.size()) << library.className << ": constituents beyond the designed ones";
    for (const DesignRow& row : rows) {
      SCOPED_TRACE(std::string(library.className) + " " + row.name + "(" + std::to_string(row.index) + ")");
      const Json& c = state.control(row.name, row.index);
      EXPECT_EQ(c["kind"].str(), row.kind);
      EXPECT_EQ(c["parent"].str(), row.parent);
      EXPECT_EQ(c["left"].num(), row.left);
      EXPECT_EQ(c["top"].num(), row.top);
      EXPECT_EQ(c["width"].num(), row.width);
      EXPECT_EQ(c["height"].num(), row.height);
      EXPECT_EQ(c["visible"].flag(), row.visible);
      EXPECT_EQ(c["foreColor"].str(), row.foreColor);
      EXPECT_EQ(c["backColor"].str(), row.backColor);
      if (std::string(row.kind) == "Label") {
        EXPECT_EQ(c["caption"].str(), row.caption);
        EXPECT_EQ(c["opaque"].flag(), row.opaque);
        EXPECT_EQ(c["alignment"].num(), row.alignment);
        EXPECT_EQ(c["autoSize"].flag(), row.autoSize);
      } else {
        // Picture boxes: twips scale, default drawing settings, nothing drawn.
        EXPECT_FALSE(c["scale"]["user"].flag());
        EXPECT_EQ(c["drawWidth"].num(), 1);
        EXPECT_EQ(c["drawStyle"].num(), 0);
        EXPECT_EQ(c["fillStyle"].num(), 1);
        EXPECT_EQ(c["persistent"].size(), 0u);
      }
    }
    // The texture is set only on Canvas, at 800 × 600; PicXYArea has no picture.
    const Json& texture = state.control("Canvas")["picture"];
    ASSERT_EQ(texture.kind, Json::Kind::Object);
    EXPECT_EQ(texture["width"].num(), 800);
    EXPECT_EQ(texture["height"].num(), 600);
    EXPECT_EQ(state.control("PicXYArea")["picture"].kind, Json::Kind::Null);
  }
}

// --- rendering ------------------------------------------------------------------------------

struct Patch {
  // Pixel bounds, with x1 and y1 one past the last pixel.
  int x0, y0, x1, y1;  // pixels, end exclusive
};

// Averages each RGB channel over the patch. For example, Patch{30, 3, 70, 22} covers 40 × 19 = 760
// pixels.
std::array<double, 3> meanOver(const PngImage& image, const Patch& p) {
  std::array<double, 3> sum{};
  for (int y = p.y0; y < p.y1; ++y)
    for (int x = p.x0; x < p.x1; ++x)
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += image.rgb(x, y)[size_t(c)];
  const double n = double(p.x1 - p.x0) * (p.y1 - p.y0);
  for (double& s : sum) s /= n;
  return sum;
}

// At 14000 x 10000 twips (934 x 667 pixels) in design mode nothing is drawn
// inside the plot box; the texture fills the canvas's top-left 800 x 600
// pixels, and the canvas's own background shows beyond.
TEST_P(LibraryTest, TextureTopLeftAndWindowBackgroundBeyond) {
  LoadedLibrary loaded(GetParam());
  auto control = loaded.newControl();
  container::ContainerSite site;
  // Design mode: nothing is drawn inside the plot box, so only the texture and the backgrounds
  // show.
  site.setUserMode(false);
  ASSERT_EQ(control->setSite(&site), res::ok);
  ASSERT_EQ(control->setExtent(14000, 10000), res::ok);
  std::vector<uint8_t> png;
  ASSERT_EQ(control->renderPng(&png), res::ok);
  // The site is detached before it goes out of scope, so the control holds no pointer to a
  // destroyed site.
  control->setSite(nullptr);
  const PngImage image = decodePng(png);
  ASSERT_EQ(image.status(), CAIRO_STATUS_SUCCESS);
  // 14000 twips at 15 per pixel is 933.3, giving 934 pixels; 10000 twips is 666.7, giving 667.
  ASSERT_EQ(image.width(), 934);
  ASSERT_EQ(image.height(), 667);

  // The top margin left of the value labels, and the left margin between the labels 90 and 100.
  for (const Patch& sand : {Patch{30, 3, 70, 22}, Patch{20, 60, 60, 80}, Patch{740, 3, 795, 22}}) {
    SCOPED_TRACE(::testing::Message() << "sand at " << sand.x0 << "," << sand.y0);
    const auto mean = meanOver(image, sand);
    // The sand texture averages about (234, 206, 131). The blue tolerance is wider than the
    // others.
    EXPECT_NEAR(mean[0], 234, 10);
    EXPECT_NEAR(mean[1], 206, 10);
    EXPECT_NEAR(mean[2], 131, 12);
    // Grain, not a flat fill.
    int differing = 0;
    // Each pixel in the patch's top row is compared with its first pixel; a single difference
    // shows grain rather than a flat fill.
    for (int x = sand.x0 + 1; x < sand.x1; ++x) differing += image.rgb(x, sand.y0) != image.rgb(sand.x0, sand.y0);
    EXPECT_GT(differing, 0);
  }
  // Right of 800 in the top margin, right of the plot box, and below 600 left of the legend.
  for (const Patch& white : {Patch{802, 3, 930, 22}, Patch{895, 100, 930, 500}, Patch{5, 630, 60, 665}}) {
    for (int y = white.y0; y < white.y1; ++y)
      for (int x = white.x0; x < white.x1; ++x)
        ASSERT_EQ(image.rgb(x, y), (std::array<int, 3>{255, 255, 255})) << "at " << x << "," << y;
  }
}

// --- PNG encoding ---------------------------------------------------------------------------

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::string*>(closure);
  out->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A drawn chart at 800 x 600: the control's PNG, from the framework's own
// encoder, decodes to exactly the pixels of the render and of cairo's PNG writer
// given the same render (texture grain, anti-aliased text and lines included).
TEST_P(LibraryTest, PngHoldsExactlyTheRenderedPixels) {
  LoadedLibrary loaded(GetParam());
  auto control = loaded.newControl();
  container::ContainerSite site;
  ASSERT_EQ(control->setSite(&site), res::ok);
  // The object is initialized and sized to 12000 × 9000 twips, which is 800 × 600 pixels at 15
  // twips per pixel. GetData is then invoked by its dispatch id so the chart is drawn.
  ASSERT_EQ(control->initNew(), res::ok);
  ASSERT_EQ(control->setExtent(12000, 9000), res::ok);
  auto dispatch = control.query<com::Dispatch>();
  ASSERT_TRUE(dispatch);
  com::DispId getData = 0;
  ASSERT_EQ(dispatch->idOfName("GetData", &getData), res::ok);
  com::Variant result;
  com::ErrorInfo error;
  ASSERT_EQ(dispatch->invoke(getData, com::InvokeKind::Method, {}, &result, &error), res::ok) << error.description;

  std::vector<uint8_t> png;
  ASSERT_EQ(control->renderPng(&png), res::ok);
  // The cast reaches the form behind the control, so the test can render it directly and compare.
  // It is null if the object is not a ControlObject.
  const auto* object = dynamic_cast<const control::ControlObject*>(control.get());
  ASSERT_NE(object, nullptr);
  const forms::RenderedSurface rendered = forms::renderSurface(object->form());
  std::string cairoPng;
  ASSERT_EQ(cairo_surface_write_to_png_stream(rendered.get(), appendBytes, &cairoPng), CAIRO_STATUS_SUCCESS);
  control->setSite(nullptr);
  // The same render, so the same encoder gives the same bytes.
  EXPECT_EQ(png, forms::encodePng(rendered.get(), forms::chartPngSettings()));

  const PngImage ours = decodePng(png);
  const PngImage theirs = decodePng(cairoPng);
  ASSERT_EQ(ours.status(), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(theirs.status(), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(ours.width(), 800);
  ASSERT_EQ(ours.height(), 600);
  ASSERT_EQ(theirs.width(), 800);
  ASSERT_EQ(theirs.height(), 600);
  const uint8_t* pixels = cairo_image_surface_get_data(rendered.get());
  const int stride = cairo_image_surface_get_stride(rendered.get());
  std::map<uint32_t, int> colours;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      uint32_t word;
      // A cairo image pixel is a native-endian 32-bit word whose low 24 bits are RGB; the alpha
      // byte is masked off before comparing.
      std::memcpy(&word, pixels + y * stride + x * 4, 4);
      ASSERT_EQ(ours.at(x, y), word & 0xFFFFFF) << "rendered pixel at " << x << "," << y;
      ASSERT_EQ(ours.at(x, y), theirs.at(x, y)) << "cairo's PNG at " << x << "," << y;
      ++colours[word & 0xFFFFFF];
    }
  }
  // A real chart, not a blank picture: grain, text and lines in many colours.
  EXPECT_GT(colours.size(), 1000u);
}

// --- chart-host -----------------------------------------------------------------------------

int run(const std::string& command) {
  // Returns the shell's exit status, or -1 when the command did not exit normally, for example
  // when it was killed by a signal.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps the path in single quotes so the shell keeps spaces in it.
std::string quoted(const fs::path& p) { return std::string("'") + p.string() + "'"; }

TEST_P(LibraryTest, ChartHostRendersTheDesignedStateByProgId) {
  const Library& library = GetParam();
  TempFolder folder("libraries");
  const fs::path registry = folder.path() / "registry.txt";
  const fs::path log = folder.path() / "log.txt";
  const fs::path png = folder.path() / (std::string(library.className) + ".png");
  const std::string host = quoted(EQCHARTS_CHART_HOST) + " --registry " + quoted(registry);
  // Each run's output goes to log.txt, which is printed if the step fails.
  ASSERT_EQ(run(host + " register " + quoted(library.path) + " >" + quoted(log) + " 2>&1"), 0) << readText(log);
  // --design renders the designed state without running the control's data code. The PNG's size
  // follows the design extent.
  ASSERT_EQ(run(host + " render " + library.progId + " --design -o " + quoted(png) + " >" + quoted(log) + " 2>&1"), 0)
      << readText(log);
  const PngImage image = decodePng(readText(png));
  ASSERT_EQ(image.status(), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(image.width(), 756);   // 11340 / 15
  EXPECT_EQ(image.height(), 551);  // 8265 / 15, rounded up
}

// Runs every LibraryTest once per library in kLibraries, named by nameOf.
INSTANTIATE_TEST_SUITE_P(Each, LibraryTest, ::testing::ValuesIn(kLibraries), nameOf);

// chart-host shows the control once it is set up, so the Vitrane plot takes no
// click until GetData has filled it, as on a displayed form.
TEST(ChartHost, ShowsVitraneOnceSetUpSoAClickWaitsForGetData) {
  TempFolder folder("libraries");
  const fs::path registry = folder.path() / "registry.txt";
  const fs::path log = folder.path() / "log.txt";
  const std::string host = quoted(EQCHARTS_CHART_HOST) + " --registry " + quoted(registry);
  ASSERT_EQ(run(host + " register " + quoted(EQCHARTS_VITRANE_OCX) + " >" + quoted(log) + " 2>&1"), 0) << readText(log);
  struct Case {
    const char* actions;
    const char* temperature;  // the last line of the record
  };
  // Without GetData, the click leaves Temperature at 600 (first two rows). After GetData, the
  // click moves it to 501.9296569824219. An explicit --show between GetData and the click leaves
  // it at 600.
  const Case cases[] = {
      {"--new --click 400,300 --get Temperature", "Temperature = 600\n"},
      {"--click 400,300 --size 11340x8265 --get Temperature", "Temperature = 600\n"},
      {"--new --call GetData --click 400,300 --get Temperature", "Temperature = 501.9296569824219\n"},
      {"--new --call GetData --show --click 400,300 --get Temperature", "Temperature = 600\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    // Each run overwrites the log, so the last line checked is always from this run.
    ASSERT_EQ(run(host + " render Vitralab.Vitrane " + c.actions + " >" + quoted(log) + " 2>&1"), 0) << readText(log);
    EXPECT_TRUE(readText(log).ends_with(c.temperature)) << readText(log);
  }
}

}  // namespace
}  // namespace eq::testing
