// The class object of a control class: makes the class's objects and hands
// out its resources (type library, interface ids, toolbox bitmap, version
// block); DllGetClassObject gives it out.
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/com/interface_table.h"
#include "platform/control/control_object.h"
#include "platform/control/module_counts.h"
#include "platform/control/server_result.h"
#include "platform/runtime/ascii_text.h"

namespace eq::control::server {

using com::ErrorInfo;
using com::Guid;
using com::Result;
namespace res = com::res;

namespace {

// Copies the text one character per byte, with no terminator, so the serialized type library and
// the version block come out as raw resource bytes.
std::vector<uint8_t> bytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The identifier resources: a 32-bit little-endian length (16), then the identifier's bytes.
std::vector<uint8_t> guidResource(const Guid& g) {
  // Four length bytes, least significant first, then the 16 identifier bytes: every identifier
  // resource is 20 bytes long and starts 16, 0, 0, 0.
  std::vector<uint8_t> r = {16, 0, 0, 0};
  auto b = g.bytes();
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Both FileVersion and ProductVersion take info.fileVersion, so the default "1.00" gives
// FileVersion "1.00" and ProductVersion "1.00"; the numeric versions and the translation line are
// the same for every class.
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
  // Starts with the creator's one reference; the module counts record the object until its
  // destructor runs, and canUnloadNow checks them.
  ClassObject(const ClassInfo& info, std::function<ControlObject*()> make) : info_(info), make_(std::move(make)) {
    counts::classObjectCreated(info_);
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
  // The count returned is the one after this release; 0 means the object has just been deleted.
  uint32_t release() override {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // *out is cleared first, so each later failure leaves null there.
  Result createInstance(com::Object* outer, const Guid& iid, void** out) override {
    if (!out) return res::nullPointer;
    *out = nullptr;
    if (outer) return res::noAggregation;
    try {
      // The maker returns an object holding one reference; queryInterface adds the caller's and
      // release drops the maker's, so a failed query destroys the object and only the failure
      // result comes back.
      ControlObject* object = make_();
      if (!object) return failWith(res::outOfMemory, ErrorInfo{0, "the control class made no object", info_.className});
      // The object gets the same maker, so a failed Resize can make probe objects for
      // largestExtentNote.
      object->setMaker(make_);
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

  Result lockServer(bool on) override {
    counts::lock(info_, on);
    return res::ok;
  }

  // Searches the same list that list() returns, comparing type and name exactly, so find succeeds
  // for just those pairs; a miss clears *bytes and returns falseOk, not a failure.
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
  ~ClassObject() { counts::classObjectDestroyed(info_); }

  // The interface-id resource names use the upper-cased class name: className "Vitrane" gives
  // "_IID_VITRANE" and "_SRCIID_VITRANE"; the bitmap's name is its id in decimal, "30000" by
  // default.
  std::vector<std::pair<std::string, std::string>> entries() const {
    std::string cls = rt::asciiUppered(info_.className);
    return {{"TYPELIB", "1"},
            {"_IID_" + cls, "1"},
            {"_SRCIID_" + cls, "1"},
            {"BITMAP", std::to_string(info_.toolboxBitmapId)},
            {"VERSION", "1"}};
  }

  // Chosen by type alone, as find has already matched the name; a type not tested here falls
  // through to the event interface id, which among the entries is only "_SRCIID_..." (it does not
  // start with "_IID_").
  std::vector<uint8_t> resource(const std::string& type) const {
    if (type == "TYPELIB") return bytesOf(info_.typeLibrary.serialize());
    if (type == "BITMAP") return std::vector<uint8_t>(info_.toolboxBitmap.begin(), info_.toolboxBitmap.end());
    if (type == "VERSION") return bytesOf(versionBlock(info_));
    if (type.starts_with("_IID_")) return guidResource(info_.typeLibrary.defaultInterface.iid);
    return guidResource(info_.typeLibrary.eventInterface.iid);
  }

  const ClassInfo& info_;
  std::function<ControlObject*()> make_;
  std::atomic<uint32_t> refs_{1};
};

}  // namespace

// Only the clsid of the library's one coclass is served; any other leaves *out null and the error
// names the clsid the library holds.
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

}  // namespace eq::control::server
