/*
 * Serves the entry points of an in-process control library. It keeps per-class counts of control
 * objects, class objects and locks, which canUnloadNow reads. It provides a reference-counted
 * class object that makes control objects through a supplied factory and hands out the class's
 * resources. It also writes and removes the class's registry records. getClassObject checks the
 * requested class identifier before making a ClassObject, and each ClassObject raises its class's
 * count for as long as it lives. Every count is keyed by the ClassInfo's address under one mutex,
 * and failures become result codes, with error details set through setServerError.
 */
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

#include "platform/com/interface_table.h"
#include "platform/com/registry.h"
#include "platform/com/server_error.h"
#include "platform/control/control_object.h"
#include "platform/control/module_counts.h"
#include "platform/runtime/ascii_text.h"
#include "platform/runtime/run_time_error.h"

namespace eq::control {

using com::ErrorInfo;
using com::Guid;
using com::Result;
namespace res = com::res;

// --- counts ------------------------------------------------------------------------

namespace counts {
namespace {

// The class is idle only while all three are zero; objects and classObjects have no floor, unlike
// locks.
struct Counts {
  long objects = 0;       // control objects
  long classObjects = 0;  // class objects handed out and not yet released
  long locks = 0;
};

// One mutex guards every read and write of the table; table() builds the map on first use.
std::mutex mutex;
std::map<const ClassInfo*, Counts>& table() {
  static std::map<const ClassInfo*, Counts> t;
  return t;
}

}  // namespace

void objectCreated(const ClassInfo& info) {
  std::lock_guard<std::mutex> g(mutex);
  ++table()[&info].objects;
}

void objectDestroyed(const ClassInfo& info) {
  std::lock_guard<std::mutex> g(mutex);
  --table()[&info].objects;
}

// Takes a signed delta, so one function serves both sides: the ClassObject constructor passes +1
// and its destructor -1.
static void classObjectCreated(const ClassInfo& info, long delta) {
  std::lock_guard<std::mutex> g(mutex);
  table()[&info].classObjects += delta;
}

void lock(const ClassInfo& info, bool on) {
  std::lock_guard<std::mutex> g(mutex);
  Counts& c = table()[&info];
  // An unlock without a lock is the caller's mistake; the count never goes negative.
  if (on) ++c.locks;
  else if (c.locks > 0) --c.locks;
}

// Reads an entry only; every caller already holds the mutex.
static bool idleLocked(const Counts& c) { return c.objects == 0 && c.classObjects == 0 && c.locks == 0; }

// Uses find rather than operator[], so asking about a class never seen adds no entry and answers
// idle.
bool idle(const ClassInfo& info) {
  std::lock_guard<std::mutex> g(mutex);
  auto it = table().find(&info);
  return it == table().end() || idleLocked(it->second);
}

// An empty table answers true.
bool allIdle() {
  std::lock_guard<std::mutex> g(mutex);
  for (const auto& [info, c] : table()) {
    if (!idleLocked(c)) return false;
  }
  return true;
}

long liveObjects() {
  std::lock_guard<std::mutex> g(mutex);
  long n = 0;
  for (const auto& [info, c] : table()) n += c.objects;
  return n;
}

}  // namespace counts

namespace server {

namespace {

// Stores the error details before returning r; succeed clears them, so a success never leaves
// earlier details behind.
Result failWith(Result r, ErrorInfo info) {
  com::setServerError(std::move(info));
  return r;
}

Result succeed(Result r = res::ok) {
  com::clearServerError();
  return r;
}

std::vector<uint8_t> bytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The identifier resources: a 32-bit little-endian length (16), then the identifier's bytes.
std::vector<uint8_t> guidResource(const Guid& g) {
  std::vector<uint8_t> r = {16, 0, 0, 0};
  auto b = g.bytes();
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

std::string versionBlock(const ClassInfo& info) {
  std::string v;
  v += "FileVersionNumber 1.0.0.0\n";
  v += "ProductVersionNumber 1.0.0.0\n";
  v += "Translation 0x0409 1200\n";
  v += "StringFileInfo 040904B0\n";
  v += "  FileVersion \"" + info.fileVersion + "\"\n";
  v += "  ProductVersion \"" + info.fileVersion + "\"\n";
  v += "  InternalName \"" + info.internalName + "\"\n";
  v += "  OriginalFilename \"" + info.fileName + "\"\n";
  v += "  OLESelfRegister \"\"\n";
  return v;
}

/// The class object of one control class: makes its objects and hands out its resources.
class ClassObject final : public com::ClassFactory, public com::ResourceSource {
 public:
  // refs_ starts at 1, the creator's reference. The count raised here falls only in the
  // destructor, so idle stays false while any ClassObject lives.
  ClassObject(const ClassInfo& info, std::function<ControlObject*()> make) : info_(info), make_(std::move(make)) {
    counts::classObjectCreated(info_, +1);
  }

  Result queryInterface(const Guid& iid, void** out) override {
    static constexpr com::InterfaceEntry table[] = {
        com::interfaceEntry<ClassObject, com::Object, com::ClassFactory>(),
        com::interfaceEntry<ClassObject, com::ClassFactory>(),
        com::interfaceEntry<ClassObject, com::ResourceSource>(),
    };
    return com::queryFromTable(this, table, iid, out);
  }
  uint32_t addRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The decrement is acq_rel, so other holders' writes are seen before deletion. The destructor is
  // private, so only reaching zero here ends the object.
  uint32_t release() override {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // Aggregation is refused. The new object arrives holding one reference, and queryInterface adds
  // the caller's when iid is supported. release then drops the first reference, so an unsupported
  // iid destroys the object and returns the query's error. Run-time errors keep their code and
  // description, while bad_alloc returns outOfMemory with no error details set.
  Result createInstance(com::Object* outer, const Guid& iid, void** out) override {
    if (!out) return res::nullPointer;
    *out = nullptr;
    if (outer) return res::noAggregation;
    try {
      ControlObject* object = make_();
      if (!object) return failWith(res::outOfMemory, ErrorInfo{0, "the control class made no object", info_.className});
      Result r = object->queryInterface(iid, out);
      object->release();
      return r;
    } catch (const rt::RuntimeError& e) {
      return failWith(res::fail, ErrorInfo{e.code(), e.description(), info_.className});
    } catch (const std::bad_alloc&) {
      return res::outOfMemory;
    } catch (const std::exception& e) {
      return failWith(res::fail, ErrorInfo{0, std::string("internal error: ") + e.what(), info_.className});
    }
  }

  // Only adjusts the lock count; the ClassInfo's address identifies the class.
  Result lockServer(bool on) override {
    counts::lock(info_, on);
    return res::ok;
  }

  // A match needs both type and name, but the bytes depend on type alone. With no match, bytes is
  // cleared and the result is falseOk rather than a failure.
  Result find(std::string_view type, std::string_view name, std::vector<uint8_t>* bytes) override {
    if (!bytes) return res::nullPointer;
    try {
      for (const auto& [t, n] : entries()) {
        if (t == type && n == name) {
          *bytes = resource(t);
          return res::ok;
        }
      }
      bytes->clear();
      return res::falseOk;
    } catch (const std::bad_alloc&) {
      return res::outOfMemory;
    }
  }

  Result list(std::vector<std::pair<std::string, std::string>>* out) override {
    if (!out) return res::nullPointer;
    try {
      *out = entries();
      return res::ok;
    } catch (const std::bad_alloc&) {
      return res::outOfMemory;
    }
  }

 private:
  ~ClassObject() { counts::classObjectCreated(info_, -1); }

  // The two identifier entries carry the class name in upper case: class "Chart" gives _IID_CHART
  // and _SRCIID_CHART. The BITMAP entry is named by toolboxBitmapId.
  std::vector<std::pair<std::string, std::string>> entries() const {
    std::string cls = rt::asciiUppered(info_.className);
    return {{"TYPELIB", "1"},
            {"_IID_" + cls, "1"},
            {"_SRCIID_" + cls, "1"},
            {"BITMAP", std::to_string(info_.toolboxBitmapId)},
            {"VERSION", "1"}};
  }

  // Any type not matched above gets the event interface's identifier; from find, that can only be
  // the _SRCIID_ entry.
  std::vector<uint8_t> resource(const std::string& type) const {
    if (type == "TYPELIB") return bytesOf(info_.typeLibrary.serialize());
    if (type == "BITMAP") return std::vector<uint8_t>(info_.toolboxBitmap.begin(), info_.toolboxBitmap.end());
    if (type == "VERSION") return bytesOf(versionBlock(info_));
    if (type.starts_with("_IID_")) return guidResource(info_.typeLibrary.defaultInterface.iid);
    return guidResource(info_.typeLibrary.eventInterface.iid);
  }

  // Held by reference, so the ClassInfo must outlive every ClassObject made for it.
  const ClassInfo& info_;
  std::function<ControlObject*()> make_;
  std::atomic<uint32_t> refs_{1};
};

// --- registration records -------------------------------------------------------------

// The class that stands between a container and an interface it reaches by
// dispatch. Calls never leave the process here, so it is a name, not a class
// anyone creates.
constexpr const char* kAutomationProxy = "{6C0E2F56-3D4A-4B8E-9A51-2E7B6014C306}";

// All keys and value texts for one class, derived once, so writing and removal name the same keys.
struct Keys {
  std::string typeLib;         // TypeLib\{libid}
  std::string typeLibVersion;  // TypeLib\{libid}\1.0
  std::string clsid;           // CLSID\{clsid}
  std::string progId;          // ProgID\<progId>
  std::string defaultItf, eventItf;
  std::string libid, clsidText, versionText;
};

// The version text prints the major version in decimal and the minor in hexadecimal: major 1,
// minor 10 gives "1.a".
Keys keysOf(const ClassInfo& info) {
  const com::TypeLibraryDesc& lib = info.typeLibrary;
  Keys k;
  k.libid = lib.libid.toString();
  k.clsidText = lib.coClass.clsid.toString();
  char version[16];
  std::snprintf(version, sizeof version, "%u.%x", unsigned(lib.majorVersion), unsigned(lib.minorVersion));
  k.versionText = version;
  k.typeLib = "TypeLib\\" + k.libid;
  k.typeLibVersion = k.typeLib + "\\" + k.versionText;
  k.clsid = "CLSID\\" + k.clsidText;
  k.progId = "ProgID\\" + info.progId;
  k.defaultItf = "Interface\\" + lib.defaultInterface.iid.toString();
  k.eventItf = "Interface\\" + lib.eventInterface.iid.toString();
  return k;
}

// A backslash would split a name into deeper keys once it is joined into a key path. An empty name
// gives no key of its own, so both are raised as errors.
void checkNames(const ClassInfo& info) {
  auto bad = [](const std::string& s) { return s.empty() || s.find('\\') != std::string::npos; };
  if (bad(info.className)) rt::raise(rt::ErrorNumber::InvalidProcedureCall, "class name \"" + info.className + "\" cannot be registered");
  if (bad(info.progId)) rt::raise(rt::ErrorNumber::InvalidProcedureCall, "ProgID \"" + info.progId + "\" cannot be registered");
}

// The type-library, class and ProgID records all point back at the one library path and version
// text. Both interfaces get the same proxy class.
void writeRecords(com::Registry& reg, const ClassInfo& info, const std::filesystem::path& library) {
  const com::TypeLibraryDesc& lib = info.typeLibrary;
  const Keys k = keysOf(info);
  const std::string path = library.string();

  reg.setValue(k.typeLibVersion, "", lib.name);
  reg.setValue(k.typeLibVersion + "\\0\\linux64", "", path);
  reg.setValue(k.typeLibVersion + "\\FLAGS", "", lib.controlLibrary ? "2" : "0");
  reg.setValue(k.typeLibVersion + "\\HELPDIR", "", library.parent_path().string());

  reg.setValue(k.clsid, "", info.className);
  reg.setValue(k.clsid + "\\InprocServer32", "", path);
  reg.setValue(k.clsid + "\\InprocServer32", "ThreadingModel", "Apartment");
  reg.setValue(k.clsid + "\\ProgID", "", info.progId);
  reg.setValue(k.clsid + "\\TypeLib", "", k.libid);
  reg.setValue(k.clsid + "\\Version", "", k.versionText);
  if (lib.coClass.control) reg.setValue(k.clsid + "\\Control", "", "");
  reg.setValue(k.clsid + "\\ToolboxBitmap32", "", path + ", " + std::to_string(info.toolboxBitmapId));
  reg.setValue(k.clsid + "\\MiscStatus", "", "0");
  reg.setValue(k.clsid + "\\MiscStatus\\1", "", std::to_string(info.miscStatus));

  reg.setValue(k.progId, "", info.className);
  reg.setValue(k.progId + "\\CLSID", "", k.clsidText);

  for (const auto* itf : {&lib.defaultInterface, &lib.eventInterface}) {
    const std::string key = "Interface\\" + itf->iid.toString();
    reg.setValue(key, "", itf->name);
    reg.setValue(key + "\\ProxyStubClsid32", "", kAutomationProxy);
    reg.setValue(key + "\\TypeLib", "", k.libid);
    reg.setValue(key + "\\TypeLib", "Version", k.versionText);
  }
}

// The version and class keys go outright. The library key goes only when nothing else is left
// under it. The ProgID and interface keys go only while they still name this class or library, so
// another library's records under the same names survive.
void removeRecords(com::Registry& reg, const ClassInfo& info) {
  const Keys k = keysOf(info);
  reg.removeKey(k.typeLibVersion);
  // The library key holds nothing but its versions.
  if (reg.hasKey(k.typeLib) && reg.subkeys(k.typeLib).empty() && !reg.value(k.typeLib)) reg.removeKey(k.typeLib);
  reg.removeKey(k.clsid);
  // Shared names go only while they still point at this class or library.
  if (reg.value(k.progId + "\\CLSID") == k.clsidText) reg.removeKey(k.progId);
  for (const std::string* key : {&k.defaultItf, &k.eventItf}) {
    if (reg.value(*key + "\\TypeLib") == k.libid) reg.removeKey(*key);
  }
}

// Runs f and turns every exception into a result with error details naming source. bad_alloc
// always gives outOfMemory, whatever failure is; a normal return clears the details.
template <class F>
Result guarded(Result failure, const std::string& source, F&& f) {
  try {
    f();
    return succeed();
  } catch (const rt::RuntimeError& e) {
    return failWith(failure, ErrorInfo{e.code(), e.description(), source});
  } catch (const std::bad_alloc&) {
    return failWith(res::outOfMemory, ErrorInfo{0, "out of memory", source});
  } catch (const std::exception& e) {
    return failWith(failure, ErrorInfo{0, std::string("internal error: ") + e.what(), source});
  } catch (...) {
    return failWith(failure, ErrorInfo{0, "internal error of unknown type", source});
  }
}

// The stored path must find the library from any working directory. lexically_normal collapses "."
// and ".." parts, so /opt/x/../lib/a.so becomes /opt/lib/a.so.
std::filesystem::path checkedLibraryPath(const std::string& libraryPath) {
  std::filesystem::path p(libraryPath);
  if (libraryPath.empty() || !p.is_absolute()) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "library path \"" + libraryPath + "\" is not absolute; registration needs the library's full path");
  }
  return p.lexically_normal();
}

}  // namespace

// ok when this class is idle, falseOk otherwise; the form without a class asks across every class
// in the table.
Result canUnloadNow(const ClassInfo& info) { return counts::idle(info) ? res::ok : res::falseOk; }

Result canUnloadNow() { return counts::allIdle() ? res::ok : res::falseOk; }

// out is cleared first, so each failing path leaves it null. Only the library's single class
// identifier is served; any other returns classNotAvailable with a message naming both
// identifiers.
Result getClassObject(const ClassInfo& info, std::function<ControlObject*()> make, const Guid& clsid,
                      const Guid& iid, void** out) {
  if (!out) return res::nullPointer;
  *out = nullptr;
  if (clsid != info.typeLibrary.coClass.clsid) {
    return failWith(res::classNotAvailable,
                    ErrorInfo{0, "class " + clsid.toString() + " is not in this library (it holds " +
                                     info.typeLibrary.coClass.clsid.toString() + ")",
                              "DllGetClassObject"});
  }
  try {
    // Uses the same reference handover as createInstance: the query adds the caller's reference,
    // and release drops the creator's.
    auto* object = new ClassObject(info, std::move(make));
    Result r = object->queryInterface(iid, out);
    object->release();
    return r;
  } catch (const std::bad_alloc&) {
    return res::outOfMemory;
  } catch (...) {
    return failWith(res::fail, ErrorInfo{0, "internal error while making the class object", "DllGetClassObject"});
  }
}

// The path and names are checked before the registry is touched, so bad input writes nothing. All
// records are written within one Registry::update call.
Result registerServer(const ClassInfo& info, const std::string& libraryPath) {
  return guarded(res::registerClassFailed, "DllRegisterServer", [&] {
    const std::filesystem::path library = checkedLibraryPath(libraryPath);
    checkNames(info);
    com::Registry::update(com::Registry::location(), [&](com::Registry& reg) { writeRecords(reg, info, library); });
  });
}

// The path is only checked for being absolute; removal works from the class's keys alone.
Result unregisterServer(const ClassInfo& info, const std::string& libraryPath) {
  return guarded(res::fail, "DllUnregisterServer", [&] {
    checkedLibraryPath(libraryPath);
    com::Registry::update(com::Registry::location(), [&](com::Registry& reg) { removeRecords(reg, info); });
  });
}

// Finds the loaded file containing address via dladdr, resolving a relative name against the
// current directory. It returns an empty string when no loaded object holds the address or the
// path cannot be made absolute.
std::string libraryPathOf(const void* address) {
  Dl_info found{};
  if (dladdr(address, &found) == 0 || !found.dli_fname) return {};
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(found.dli_fname, ec);
  if (ec) return {};
  return p.lexically_normal().string();
}

}  // namespace server
}  // namespace eq::control
