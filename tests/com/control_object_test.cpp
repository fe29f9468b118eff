// The framework seen from a container: a control library loaded with dlopen,
// registered into a scratch registry, created through its class object and
// driven through its interfaces only.

#include "platform/control/control_object.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/com/control.h"
#include "platform/com/registry.h"
#include "platform/com/server_error.h"
#include "tests/com/testcontrol/gauge_ids.h"

namespace eq::com {
namespace {

namespace fs = std::filesystem;
using namespace eq::gauge;

// --- container-side helpers ---------------------------------------------------------

struct TestSite final : ControlSite {
  // The container side that the control reports to. propertyChanged records each name and answers
  // with changeResult, so a test can make notices fail. messageBox always answers 1, and
  // handlerFailed collects each handler name with its error.
  bool userMode() override { return true; }
  Result propertyChanged(std::string_view name) override {
    notices.emplace_back(name);
    return changeResult;
  }
  int32_t messageBox(std::string_view, std::string_view, int32_t) override { return 1; }
  void handlerFailed(std::string_view handler, const ErrorInfo& error) override {
    failures.emplace_back(std::string(handler), error);
  }

  Result changeResult = res::ok;
  std::vector<std::string> notices;
  std::vector<std::pair<std::string, ErrorInfo>> failures;
};

/// Event sink that logs "<name>:<dispid>" and can be told to fail.
class Sink final : public Dispatch {
 public:
  // An event sink whose release never deletes, so refs can still be read after the control lets
  // go. It starts at 1 for the owner on the stack.
  Sink(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  Result queryInterface(const Guid& iid, void** out) override {
    if (!out) return res::nullPointer;
    if (iid == Object::iid || iid == Dispatch::iid) {
      addRef();
      *out = static_cast<Dispatch*>(this);
      return res::ok;
    }
    *out = nullptr;
    return res::noInterface;
  }
  uint32_t addRef() override { return ++refs; }
  uint32_t release() override { return --refs; }
  Result idOfName(std::string_view, DispId*) override { return res::unknownName; }
  Result invoke(DispId id, InvokeKind kind, std::span<const Variant> args, Variant*, ErrorInfo* error) override {
    // A no-argument Method call with id 1 logs "first:1". Any other kind, or any argument, adds a
    // "?".
    log_.push_back(name_ + ":" + std::to_string(id) + (kind == InvokeKind::Method && args.empty() ? "" : "?"));
    if (fail) {
      // When fail is set, the error filled in here is what reaches the site's handlerFailed with
      // number 11.
      if (error) *error = ErrorInfo{11, "Division by zero in the handler", "Form1.Gauge_Changed"};
      return res::exception;
    }
    return res::ok;
  }
  Result typeLibrary(const TypeLibraryDesc**) override { return res::notImplemented; }

  uint32_t refs = 1;
  bool fail = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// read on a missing key returns falseOk and leaves *value untouched. failKey makes read of that
// one key fail with number 53, and write always succeeds.
struct MemoryBag final : PropertyBag {
  Result read(std::string_view key, Variant* value, ErrorInfo* error) override {
    if (failKey == key) {
      if (error) *error = ErrorInfo{53, "bag file gone", "bag"};
      return res::fail;
    }
    auto it = values.find(std::string(key));
    if (it == values.end()) return res::falseOk;
    *value = it->second;
    return res::ok;
  }
  Result write(std::string_view key, const Variant& value, ErrorInfo*) override {
    values[std::string(key)] = value;
    return res::ok;
  }
  std::map<std::string, Variant> values;
  std::string failKey;
};

// Reads the file byte for byte, so registry contents can be compared exactly before and after.
std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- fixture: the library, its entries and a scratch registry ---------------------------

class ControlLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loaded once for the whole suite. RTLD_NOW makes unresolved symbols fail here, not at first
    // call, and RTLD_LOCAL keeps the library's symbols out of the global scope.
    handle_ = dlopen(GAUGE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(handle_, nullptr);
    // The four server entries are looked up by exported name for each test. Without any one of
    // them the test stops at the assertion below.
    canUnloadNow = reinterpret_cast<CanUnloadNowFn*>(dlsym(handle_, "DllCanUnloadNow"));
    getClassObject = reinterpret_cast<GetClassObjectFn*>(dlsym(handle_, "DllGetClassObject"));
    registerServer = reinterpret_cast<RegisterServerFn*>(dlsym(handle_, "DllRegisterServer"));
    unregisterServer = reinterpret_cast<UnregisterServerFn*>(dlsym(handle_, "DllUnregisterServer"));
    ASSERT_TRUE(canUnloadNow && getClassObject && registerServer && unregisterServer);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep runs and tests from sharing a directory. remove_all clears
    // anything left behind by an earlier run.
    dir_ = fs::temp_directory_path() / ("com_test_" + std::to_string(getpid()) + "_" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    registryFile_ = dir_ / "registry.txt";
    // Every test points the registry at its own scratch file before any server entry runs, which
    // is why registerServer below writes into registryFile_.
    Registry::setLocation(registryFile_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Ptr<ClassFactory> factory() {
    Ptr<ClassFactory> f;
    // EXPECT, not ASSERT: on failure the returned pointer is empty, and the calling test goes on.
    EXPECT_EQ(getClassObject(kClsid, ClassFactory::iid, f.putVoid()), res::ok);
    return f;
  }

  /// A new control with the test site, set up as new.
  Ptr<Control> newControl() {
    // The order is create, setSite, then initNew. Setting the site first lets the initial let of
    // Level reach site.notices, as the first member test checks.
    Ptr<Control> c;
    EXPECT_EQ(factory()->createInstance(nullptr, Control::iid, c.putVoid()), res::ok);
    EXPECT_EQ(c->setSite(&site), res::ok);
    EXPECT_EQ(c->initNew(), res::ok);
    return c;
  }

  CanUnloadNowFn* canUnloadNow = nullptr;
  GetClassObjectFn* getClassObject = nullptr;
  RegisterServerFn* registerServer = nullptr;
  UnregisterServerFn* unregisterServer = nullptr;
  TestSite site;
  fs::path dir_, registryFile_;
  static void* handle_;
};

// One handle, shared by every test and fixture in the suite.
void* ControlLibraryTest::handle_ = nullptr;

// --- registration ---------------------------------------------------------------------

TEST_F(ControlLibraryTest, RegisterWritesTheRecordsAndUnregisterRestoresTheRegistry) {
  {
    // Neighbours that registration must leave alone.
    Registry reg = Registry::open(registryFile_);
    // Unrelated records under the same top keys. The exact file comparison after unregistering
    // shows that they survive both calls.
    reg.setValue("CLSID\\{00000000-0000-0000-0000-0000000000AA}", "", "Other");
    reg.setValue("Interface\\{00000000-0000-0000-0000-0000000000AB}", "", "_Other");
    reg.setValue("TypeLib\\{00000000-0000-0000-0000-0000000000AC}\\1.0", "", "OtherLib");
    reg.setValue("ProgID\\Other.Thing\\CLSID", "", "{00000000-0000-0000-0000-0000000000AA}");
    reg.save();
  }
  const std::string before = fileText(registryFile_);
  ASSERT_EQ(registerServer(), res::ok) << com::serverError().description;

  // Registration is expected to write the normalised absolute path of the library.
  const std::string path = fs::path(GAUGE_LIBRARY_PATH).lexically_normal().string();
  const std::string clsid = "CLSID\\" + kClsid.toString();
  const std::string typeLib = "TypeLib\\" + kLibid.toString() + "\\1.0";
  struct Record {
    std::string key, name, value;
  };
  // Every key, value name and value that registration must write. An empty name is the key's
  // default value.
  const Record records[] = {
      {typeLib, "", "Testlab"},
      {typeLib + "\\0\\linux64", "", path},
      {typeLib + "\\FLAGS", "", "2"},
      {typeLib + "\\HELPDIR", "", fs::path(path).parent_path().string()},
      {clsid, "", "Gauge"},
      {clsid + "\\InprocServer32", "", path},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\ProgID", "", "Testlab.Gauge"},
      {clsid + "\\TypeLib", "", kLibid.toString()},
      {clsid + "\\Version", "", "1.0"},
      {clsid + "\\Control", "", ""},
      {clsid + "\\ToolboxBitmap32", "", path + ", 30000"},
      {clsid + "\\MiscStatus", "", "0"},
      {clsid + "\\MiscStatus\\1", "", "139665"},
      {"ProgID\\Testlab.Gauge", "", "Gauge"},
      {"ProgID\\Testlab.Gauge\\CLSID", "", kClsid.toString()},
      {"Interface\\" + kDefaultIid.toString(), "", "_Gauge"},
      {"Interface\\" + kDefaultIid.toString() + "\\TypeLib", "", kLibid.toString()},
      {"Interface\\" + kDefaultIid.toString() + "\\TypeLib", "Version", "1.0"},
      {"Interface\\" + kEventIid.toString(), "", "__Gauge"},
      {"Interface\\" + kEventIid.toString() + "\\TypeLib", "", kLibid.toString()},
  };
  Registry reg = Registry::open(registryFile_);
  for (const Record& r : records) EXPECT_EQ(reg.value(r.key, r.name), r.value) << r.key << " [" << r.name << "]";
  // Only the presence of ProxyStubClsid32 is checked, not its value.
  EXPECT_TRUE(reg.value("Interface\\" + kEventIid.toString() + "\\ProxyStubClsid32").has_value());

  ASSERT_EQ(unregisterServer(), res::ok) << com::serverError().description;
  // Unregistering restores the file byte for byte, neighbours and layout included.
  EXPECT_EQ(fileText(registryFile_), before);
}

TEST_F(ControlLibraryTest, UnregisterLeavesAProgIdThatNowNamesAnotherClass) {
  ASSERT_EQ(registerServer(), res::ok);
  {
    Registry reg = Registry::open(registryFile_);
    // Points the ProgID at another class. Unregistering must then keep the ProgID key but still
    // remove the class and type library keys.
    reg.setValue("ProgID\\Testlab.Gauge\\CLSID", "", "{00000000-0000-0000-0000-0000000000AA}");
    reg.save();
  }
  ASSERT_EQ(unregisterServer(), res::ok);
  Registry reg = Registry::open(registryFile_);
  EXPECT_TRUE(reg.hasKey("ProgID\\Testlab.Gauge"));
  EXPECT_FALSE(reg.hasKey("CLSID\\" + kClsid.toString()));
  EXPECT_FALSE(reg.hasKey("TypeLib\\" + kLibid.toString()));
}

TEST_F(ControlLibraryTest, RegistrationRefusesARelativePathAndADamagedRegistry) {
  control::ClassInfo info;
  info.typeLibrary.coClass.clsid = kClsid;
  info.className = "Gauge";
  info.progId = "Testlab.Gauge";
  // A relative library path is refused before anything is written: the message names the path and
  // no registry file is created.
  EXPECT_EQ(control::server::registerServer(info, "lib/Testlab.ocx"), res::registerClassFailed);
  EXPECT_NE(com::serverError().description.find("lib/Testlab.ocx"), std::string::npos)
      << com::serverError().description;
  EXPECT_FALSE(fs::exists(registryFile_));

  // A file that is not a registry makes registration fail with BadFileFormat. Both calls leave the
  // damaged text exactly as it was.
  std::ofstream(registryFile_) << "this is no registry\n[[[\n";
  const std::string damaged = fileText(registryFile_);
  EXPECT_EQ(registerServer(), res::registerClassFailed);
  EXPECT_EQ(com::serverError().number, static_cast<int>(rt::ErrorNumber::BadFileFormat))
      << com::serverError().description;
  EXPECT_EQ(fileText(registryFile_), damaged);
  EXPECT_TRUE(failed(unregisterServer()));
  EXPECT_EQ(fileText(registryFile_), damaged);
}

// --- class object ---------------------------------------------------------------------

TEST_F(ControlLibraryTest, ClassObjectHandsOutOnlyItsClassAndCountsForUnloading) {
  // Any non-null value works as a sentinel, so the test can see the entry reset the output to
  // nullptr.
  void* out = this;  // sentinel
  const Guid unknown = makeGuid(0x5A1E00FF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(getClassObject(unknown, ClassFactory::iid, &out), res::classNotAvailable);
  EXPECT_EQ(out, nullptr);
  // Nothing is alive yet, so the library can be unloaded.
  EXPECT_EQ(canUnloadNow(), res::ok);

  Ptr<ClassFactory> f = factory();
  ASSERT_TRUE(f);
  EXPECT_EQ(canUnloadNow(), res::falseOk) << "a class object is alive";
  out = this;
  // A non-null outer object asks for aggregation, which is refused, and the output is cleared.
  EXPECT_EQ(f->createInstance(f.query<Object>().get(), Control::iid, &out), res::noAggregation);
  EXPECT_EQ(out, nullptr);

  Ptr<Control> c;
  ASSERT_EQ(f->createInstance(nullptr, Control::iid, c.putVoid()), res::ok);
  // The lock keeps the library counted after the factory itself is released.
  EXPECT_EQ(f->lockServer(true), res::ok);
  f = nullptr;
  EXPECT_EQ(canUnloadNow(), res::falseOk) << "a control and a lock remain";
  Ptr<Dispatch> d = c.query<Dispatch>();
  Ptr<ConnectionPoint> cp = c.query<ConnectionPoint>();
  Ptr<Object> identity = c.query<Object>();
  ASSERT_TRUE(d && cp && identity);
  // Object queried through different interfaces gives the same pointer.
  EXPECT_EQ(identity.get(), d.query<Object>().get()) << "one identity whatever interface asks";
  c = nullptr;
  d = nullptr;
  cp = nullptr;
  identity = nullptr;
  EXPECT_EQ(canUnloadNow(), res::falseOk) << "the lock remains";
  // A lock taken through one factory is released through another, so the lock count belongs to the
  // library, not to a factory.
  Ptr<ClassFactory> again = factory();
  EXPECT_EQ(again->lockServer(false), res::ok);
  again = nullptr;
  EXPECT_EQ(canUnloadNow(), res::ok);
}

TEST_F(ControlLibraryTest, ResourcesCarryTypeLibraryIdentifiersBitmapAndVersion) {
  Ptr<ResourceSource> resources = factory().query<ResourceSource>();
  ASSERT_TRUE(resources);
  std::vector<std::pair<std::string, std::string>> entries;
  ASSERT_EQ(resources->list(&entries), res::ok);
  // The list order is fixed: type library, the two interface ids, bitmap, version.
  const std::vector<std::pair<std::string, std::string>> expectedEntries = {
      {"TYPELIB", "1"}, {"_IID_GAUGE", "1"}, {"_SRCIID_GAUGE", "1"}, {"BITMAP", "30000"}, {"VERSION", "1"}};
  EXPECT_EQ(entries, expectedEntries);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(resources->find("TYPELIB", "1", &bytes), res::ok);
  TypeLibraryDesc lib = TypeLibraryDesc::parse(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(lib.name, "Testlab");
  EXPECT_EQ(lib.defaultInterface.findName("divide")->id, kDivide);

  for (const auto& [type, iid] : {std::pair{"_IID_GAUGE", kDefaultIid}, std::pair{"_SRCIID_GAUGE", kEventIid}}) {
    ASSERT_EQ(resources->find(type, "1", &bytes), res::ok) << type;
    // 20 bytes: a four-byte little-endian length of 16, then the 16 bytes of the interface id.
    ASSERT_EQ(bytes.size(), 20u) << type;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{16, 0, 0, 0}));
    auto g = iid.bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), std::vector<uint8_t>(g.begin(), g.end())) << type;
  }
  ASSERT_EQ(resources->find("BITMAP", "30000", &bytes), res::ok);
  EXPECT_EQ(bytes.size(), 14u);
  ASSERT_EQ(resources->find("VERSION", "1", &bytes), res::ok);
  const std::string version(bytes.begin(), bytes.end());
  for (const char* line : {"FileVersionNumber 1.0.0.0", "Translation 0x0409 1200", "FileVersion \"1.00\"",
                           "ProductVersion \"1.00\"", "InternalName \"Testlab\"", "OriginalFilename \"Testlab.ocx\"",
                           "OLESelfRegister"}) {
    EXPECT_NE(version.find(line), std::string::npos) << line << " in\n" << version;
  }
  // A missing resource answers falseOk and empties the buffer that still held the version text.
  EXPECT_EQ(resources->find("BITMAP", "1", &bytes), res::falseOk);
  EXPECT_TRUE(bytes.empty());
}

// --- members --------------------------------------------------------------------------

class ControlMembersTest : public ControlLibraryTest {
 protected:
  void SetUp() override {
    ControlLibraryTest::SetUp();
    // Each member test starts from a control already set up as new, with its Dispatch interface.
    control = newControl();
    dispatch = control.query<Dispatch>();
    ASSERT_TRUE(dispatch);
  }
  void TearDown() override {
    // The interfaces are released before the base TearDown removes the scratch directory.
    dispatch = nullptr;
    control = nullptr;
    ControlLibraryTest::TearDown();
  }
  Result get(DispId id, Variant* v, ErrorInfo* e = nullptr) { return dispatch->invoke(id, InvokeKind::PropertyGet, {}, v, e); }
  // A let passes its value as the single argument; the result goes to a local that is ignored.
  Result let(DispId id, const Variant& v, ErrorInfo* e = nullptr) {
    Variant ignored;
    return dispatch->invoke(id, InvokeKind::PropertyLet, std::span<const Variant>(&v, 1), &ignored, e);
  }

  Ptr<Control> control;
  Ptr<Dispatch> dispatch;
};

// Refused calls must leave a result holding this value unchanged.
const Variant kSentinel("untouched");

TEST_F(ControlMembersTest, GetsLetsAndMethodsByIdAndByName) {
  EXPECT_EQ(site.notices, std::vector<std::string>{"Level"}) << "initProperties went through the let";
  DispId id = 0;
  // Name lookup ignores case: "LEVEL" finds the Level member.
  ASSERT_EQ(dispatch->idOfName("LEVEL", &id), res::ok);
  EXPECT_EQ(id, kLevel);
  // An unknown name answers unknownName and leaves the id at 77.
  id = 77;
  EXPECT_EQ(dispatch->idOfName("Nothing", &id), res::unknownName);
  EXPECT_EQ(id, 77);

  Variant v;
  ASSERT_EQ(get(kLevel, &v), res::ok);
  EXPECT_EQ(v, Variant(1.5));
  // The text " 2.25 " converts to 2.25 with its spaces ignored.
  ASSERT_EQ(let(kLevel, Variant(" 2.25 ")), res::ok) << "text converts to the member's Double";
  ASSERT_EQ(get(kLevel, &v), res::ok);
  EXPECT_EQ(v, Variant(2.25));
  ASSERT_EQ(let(kCount, Variant(2.5)), res::ok);
  ASSERT_EQ(get(kCount, &v), res::ok);
  // 2.5 stored in a Long becomes 2, since half rounds to even.
  EXPECT_EQ(v, Variant(int32_t{2})) << "to Long by rounding half to even";
  ASSERT_EQ(let(kMark, Variant(9.0)), res::ok);
  // The let of Mark notifies under the name "MarkOld".
  EXPECT_EQ(site.notices, (std::vector<std::string>{"Level", "Level", "Count", "MarkOld"}));

  // Divide: 2.25 / 2 = 1.125, delivered as the method's Long.
  ASSERT_EQ(dispatch->idOfName("divide", &id), res::ok);
  ASSERT_EQ(dispatch->invoke(id, InvokeKind::Method, {}, &v, nullptr), res::ok);
  // Level 2.25 / Count 2 = 1.125, which becomes 1 as a Long.
  EXPECT_EQ(v, Variant(int32_t{1}));
}

TEST_F(ControlMembersTest, RefusedCallsLeaveTheResultAlone) {
  const Variant one(1.0);
  struct Case {
    const char* what;
    DispId id;
    InvokeKind kind;
    std::vector<Variant> args;
    Result expected;
  };
  // Each call is refused before the member runs, so neither the result nor the error may be
  // written.
  const Case cases[] = {
      {"get of a let-only property", kMark, InvokeKind::PropertyGet, {}, res::memberNotFound},
      {"let of a read-only property", kHwnd, InvokeKind::PropertyLet, {one}, res::memberNotFound},
      {"unknown DISPID", 0x12345, InvokeKind::Method, {}, res::memberNotFound},
      {"method called as get", kFire, InvokeKind::PropertyGet, {}, res::memberNotFound},
      {"get with an argument", kLevel, InvokeKind::PropertyGet, {one}, res::badParamCount},
      {"let without its value", kLevel, InvokeKind::PropertyLet, {}, res::badParamCount},
      {"let with two values", kLevel, InvokeKind::PropertyLet, {one, one}, res::badParamCount},
      {"method with an argument", kFire, InvokeKind::Method, {one}, res::badParamCount},
      {"described but unbound", kDescribedOnly, InvokeKind::Method, {}, res::notImplemented},
  };
  for (const Case& c : cases) {
    Variant result = kSentinel;
    // Number 99 marks the error as unwritten. Any refusal that filled it in would change the
    // number.
    ErrorInfo error{99, "kept", "kept"};
    EXPECT_EQ(dispatch->invoke(c.id, c.kind, c.args, &result, &error), c.expected) << c.what;
    EXPECT_EQ(result, kSentinel) << c.what;
    EXPECT_EQ(error.number, 99) << c.what;
  }
}

TEST_F(ControlMembersTest, BadArgumentsAndFailingMembersReportTheRunTimeError) {
  struct Case {
    const char* what;
    DispId id;
    InvokeKind kind;
    std::optional<Variant> arg;
    int number;
    const char* source;
    const char* mentions;
    Variant result;  ///< a let leaves the result alone; a method that ran and failed gives 0
  };
  // Run-time errors: 13 for text given to a Long, 6 for 1e10 beyond a Long, 11 for dividing by a
  // zero Count. Each names its source member and mentions the failing part.
  const Case cases[] = {
      {"text for a Long", kCount, InvokeKind::PropertyLet, Variant("abc"), 13, "Count", "New_Count", kSentinel},
      {"too large for a Long", kCount, InvokeKind::PropertyLet, Variant(1e10), 6, "Count", "New_Count", kSentinel},
      {"division by a zero Count", kDivide, InvokeKind::Method, std::nullopt, 11, "Divide", "Count 0",
       Variant(int32_t{0})},
  };
  // Count is set to 0 first, so the Divide case divides by zero.
  ASSERT_EQ(let(kCount, Variant(int32_t{0})), res::ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variant result = kSentinel;
    ErrorInfo error;
    std::vector<Variant> args;
    if (c.arg) args.push_back(*c.arg);
    EXPECT_EQ(dispatch->invoke(c.id, c.kind, args, &result, &error), res::exception);
    // A refused let keeps the sentinel result. The Divide method ran and failed, so its result is
    // the Long 0.
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(error.number, c.number) << error.description;
    EXPECT_EQ(error.source, c.source);
    EXPECT_NE(error.description.find(c.mentions), std::string::npos) << error.description;
  }
  Variant v;
  ASSERT_EQ(get(kCount, &v), res::ok);
  EXPECT_EQ(v, Variant(int32_t{0})) << "a refused let stores nothing";
}

TEST_F(ControlMembersTest, AFailedNoticeFailsTheLetButKeepsTheValue) {
  // The site refuses the change notice: the let reports an exception naming "Level", yet the new
  // value 7 stays stored.
  site.changeResult = res::fail;
  ErrorInfo error;
  EXPECT_EQ(let(kLevel, Variant(7.0), &error), res::exception);
  EXPECT_NE(error.description.find("\"Level\""), std::string::npos) << error.description;
  EXPECT_NE(error.number, 0);
  Variant v;
  ASSERT_EQ(get(kLevel, &v), res::ok);
  EXPECT_EQ(v, Variant(7.0));
}

TEST_F(ControlMembersTest, EventsReachEverySinkInCookieOrderDespiteAFailure) {
  std::vector<std::string> log;
  Sink first("first", log), second("second", log);
  Ptr<ConnectionPoint> cp = control.query<ConnectionPoint>();
  Guid iid;
  ASSERT_EQ(cp->eventInterface(&iid), res::ok);
  EXPECT_EQ(iid, kEventIid);
  uint32_t c1 = 0, c2 = 0;
  // Cookies are handed out from 1 in order of advise.
  ASSERT_EQ(cp->advise(&first, &c1), res::ok);
  ASSERT_EQ(cp->advise(&second, &c2), res::ok);
  EXPECT_EQ(c1, 1u);
  EXPECT_EQ(c2, 2u);
  // advise takes one reference, raising refs from 1 to 2.
  EXPECT_EQ(first.refs, 2u) << "the connection holds a reference";

  first.fail = true;
  Variant result;
  // One Fire call raises two events, ids 1 and 2, and each event reaches every sink in cookie
  // order. The first sink's failures do not stop the second sink. Each failure goes to the site
  // under the handler names Changed and Done, and the call still succeeds with the Long 1.
  ASSERT_EQ(dispatch->invoke(kFire, InvokeKind::Method, {}, &result, nullptr), res::ok);
  EXPECT_EQ(result, Variant(int32_t{1}));
  EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:1", "first:2", "second:2"}));
  ASSERT_EQ(site.failures.size(), 2u);
  EXPECT_EQ(site.failures[0].first, "Changed");
  EXPECT_EQ(site.failures[0].second.number, 11);
  EXPECT_EQ(site.failures[1].first, "Done");

  // Cookies: never 0, never reused, each good once.
  EXPECT_EQ(cp->unadvise(c1), res::ok);
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(cp->unadvise(c1), res::noConnection);
  EXPECT_EQ(cp->unadvise(0), res::noConnection);
  EXPECT_EQ(cp->unadvise(99), res::noConnection);
  uint32_t c3 = 0;
  ASSERT_EQ(cp->advise(&first, &c3), res::ok);
  // The new cookie is 3, not the freed 1. Delivery now goes to second (2) before first (3).
  EXPECT_EQ(c3, 3u);
  log.clear();
  first.fail = false;
  ASSERT_EQ(dispatch->invoke(kFire, InvokeKind::Method, {}, &result, nullptr), res::ok);
  EXPECT_EQ(log, (std::vector<std::string>{"second:1", "first:1", "second:2", "first:2"}));

  cp = nullptr;
  dispatch = nullptr;
  control = nullptr;
  // Releasing the control releases every remaining connection, so both sinks are back to their own
  // single reference.
  EXPECT_EQ(first.refs, 1u) << "released with the control";
  EXPECT_EQ(second.refs, 1u);
}

TEST_F(ControlMembersTest, EveryInterfaceRefusesAnotherThread) {
  std::vector<std::string> log;
  Sink sink("sink", log);
  Ptr<ConnectionPoint> cp = control.query<ConnectionPoint>();
  std::vector<std::pair<const char*, Result>> seen;
  // Every call from another thread is refused with wrongThread and writes none of its outputs;
  // addRef and release still work there.
  std::thread other([&] {
    Variant v = kSentinel;
    DispId id = 5;
    uint32_t cookie = 0, flags = 0;
    float w = 0, h = 0;
    MemoryBag bag;
    ErrorInfo error;
    seen = {
        {"invoke", dispatch->invoke(kLevel, InvokeKind::PropertyGet, {}, &v, &error)},
        {"idOfName", dispatch->idOfName("Level", &id)},
        {"advise", cp->advise(&sink, &cookie)},
        {"unadvise", cp->unadvise(1)},
        {"setExtent", control->setExtent(1000, 1000)},
        {"extent", control->extent(&w, &h)},
        {"miscStatus", control->miscStatus(&flags)},
        {"save", control->save(&bag, &error)},
        {"setSite", control->setSite(nullptr)},
    };
    // Counting is safe from any thread.
    control->addRef();
    control->release();
    EXPECT_EQ(v, kSentinel);
    EXPECT_EQ(id, 5);
  });
  other.join();
  for (const auto& [what, r] : seen) EXPECT_EQ(r, res::wrongThread) << what;
  // The refused advise took no reference on the sink.
  EXPECT_EQ(sink.refs, 1u);
  Variant v;
  EXPECT_EQ(get(kLevel, &v), res::ok) << "still usable on its own thread";
}

TEST_F(ControlMembersTest, AFailedFormHandlerGoesToTheSiteAndFailsTheCall) {
  // A width of 40000 makes the form's Resize handler fail with number 6. The site gets the failure
  // and setExtent reports an exception.
  EXPECT_EQ(control->setExtent(40000, 1000), res::exception);
  ASSERT_EQ(site.failures.size(), 1u);
  EXPECT_EQ(site.failures[0].first, "Resize");
  EXPECT_EQ(site.failures[0].second.number, 6);
  EXPECT_NE(site.failures[0].second.description.find("40000"), std::string::npos) << site.failures[0].second.description;

  EXPECT_EQ(control->setExtent(3000, 2000), res::ok);
  float w = 0, h = 0;
  ASSERT_EQ(control->extent(&w, &h), res::ok);
  EXPECT_EQ(w, 3000.0f);
  EXPECT_EQ(h, 2000.0f);
  uint32_t flags = 0;
  ASSERT_EQ(control->miscStatus(&flags), res::ok);
  // 0x22191 is 139665, the same value registration writes under MiscStatus\1.
  EXPECT_EQ(flags, 0x22191u);
  std::vector<uint8_t> png;
  ASSERT_EQ(control->renderPng(&png), res::ok);
  ASSERT_GT(png.size(), 8u);
  // The PNG signature has "PNG" in bytes 1 to 3, after a first byte that is not checked.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

// --- persistence ---------------------------------------------------------------------

TEST_F(ControlMembersTest, SaveSkipsDefaultsAndLoadReadsBackWhatWasSaved) {
  MemoryBag fresh;
  // A fresh control saves no key, because Level 1.5 and Count 3 equal their defaults.
  ASSERT_EQ(control->save(&fresh, nullptr), res::ok);
  EXPECT_TRUE(fresh.values.empty()) << "1.5 and 3 equal their defaults (3 across widths)";

  // Both values differ from their defaults, so save writes two keys.
  ASSERT_EQ(let(kLevel, Variant(-0.0)), res::ok);
  ASSERT_EQ(let(kCount, Variant(int32_t{70000})), res::ok);
  MemoryBag bag;
  ASSERT_EQ(control->save(&bag, nullptr), res::ok);
  ASSERT_EQ(bag.values.size(), 2u);

  Ptr<Control> loaded;
  ASSERT_EQ(factory()->createInstance(nullptr, Control::iid, loaded.putVoid()), res::ok);
  TestSite loadSite;
  // The loaded control gets no initNew. Load sets Level without a notice and Count through its
  // let, so only "Count" is noticed.
  loaded->setSite(&loadSite);
  ASSERT_EQ(loaded->load(&bag, nullptr), res::ok);
  EXPECT_EQ(loadSite.notices, std::vector<std::string>{"Count"});
  Ptr<Dispatch> d = loaded.query<Dispatch>();
  Variant v;
  ASSERT_EQ(d->invoke(kLevel, InvokeKind::PropertyGet, {}, &v, nullptr), res::ok);
  EXPECT_EQ(v, Variant(-0.0));
  ASSERT_EQ(d->invoke(kCount, InvokeKind::PropertyGet, {}, &v, nullptr), res::ok);
  EXPECT_EQ(v, Variant(int32_t{70000}));
}

TEST_F(ControlMembersTest, AFailedLoadStopsAtTheKeyAndReportsIt) {
  struct Case {
    const char* what;
    std::map<std::string, Variant> values;
    std::string failKey;
    int number;
  };
  // Each bag makes reading Count fail: 13 for text, 6 for 3e9 beyond a Long, 53 when the bag
  // itself fails on that key.
  const Case cases[] = {
      {"Count is no number", {{"Level", Variant(4.0)}, {"Count", Variant("many")}}, "", 13},
      {"Count beyond a Long", {{"Level", Variant(4.0)}, {"Count", Variant(3e9)}}, "", 6},
      {"the bag fails on Count", {{"Level", Variant(4.0)}}, "Count", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ptr<Control> loaded;
    ASSERT_EQ(factory()->createInstance(nullptr, Control::iid, loaded.putVoid()), res::ok);
    TestSite loadSite;
    loaded->setSite(&loadSite);
    MemoryBag bag;
    bag.values = c.values;
    bag.failKey = c.failKey;
    ErrorInfo error;
    EXPECT_EQ(loaded->load(&bag, &error), res::exception);
    EXPECT_EQ(error.number, c.number) << error.description;
    // Load reports its failures under the source "ReadProperties", whichever way Count failed.
    EXPECT_EQ(error.source, "ReadProperties");
    EXPECT_TRUE(loadSite.notices.empty()) << "the Count let never ran";
    Variant v;
    ASSERT_EQ(loaded.query<Dispatch>()->invoke(kLevel, InvokeKind::PropertyGet, {}, &v, nullptr), res::ok);
    // Level is read before Count, so its value 4 is already applied when Count fails.
    EXPECT_EQ(v, Variant(4.0)) << "the key before the failure was applied";
  }
}

}  // namespace
}  // namespace eq::com
