// The control object and the class information a control library describes itself with.
#ifndef EQCHARTS_PLATFORM_CONTROL_CONTROL_OBJECT_H
#define EQCHARTS_PLATFORM_CONTROL_CONTROL_OBJECT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/dispatch.h"
#include "platform/forms/user_control.h"

namespace eq::control {

using com::DispId;
using com::Variant;

/// Everything that describes one control class and its library: type
/// information, registration names, resources, and how to make an object.
struct ClassInfo {
  com::TypeLibraryDesc typeLibrary;
  std::string progId;                    ///< "<type library>.<class>"
  std::string className;                 ///< "Vitrane"
  std::string internalName;              ///< version block: "Vitrane"
  std::string fileName;                  ///< version block: "Vitrane.ocx"
  std::string fileVersion = "1.00";
  uint32_t miscStatus = 0x22191;
  int toolboxBitmapId = 30000;
  std::span<const uint8_t> toolboxBitmap;  ///< DIB bytes
  /// Size in twips a new control object starts with, before its container sizes it.
  float designWidthTwips = 0;
  float designHeightTwips = 0;
};

/// A value a persistence handler read from the bag, converted as the handler
/// asks. A conversion of a stored value that fails keeps its error number
/// (type mismatch, overflow) and names the key and, where the bag can say,
/// the place it came from: "Type mismatch: bag.txt:3: Temperature =
/// String:\"hot\" is not a Double".
class StoredValue {
 public:
  /// `bag` is null for a default, which names no place.
  StoredValue(Variant value, std::string_view key, com::PropertyBag* bag) : value_(std::move(value)), key_(key), bag_(bag) {}

  double toDouble() const;
  float toSingle() const;
  int32_t toInt32() const;
  int16_t toInt16() const;
  bool toBool() const;
  std::string toString() const { return value_.toString(); }
  const Variant& variant() const { return value_; }
  operator const Variant&() const { return value_; }

 private:
  template <class Convert>
  auto converted(Convert convert, com::VarType target) const;

  Variant value_;
  std::string key_;
  com::PropertyBag* bag_;
};

/// Reads and writes properties with defaults, as the persistence handlers see the bag.
class PropertyBagAccess {
 public:
  explicit PropertyBagAccess(com::PropertyBag& bag) : bag_(bag) {}
  /// The stored value, or defaultValue when the key is absent. Throws RuntimeError on a failed read.
  StoredValue readProperty(std::string_view key, const Variant& defaultValue);
  /// Stores value unless it equals defaultValue (numbers compared across widths). Throws on failure.
  void writeProperty(std::string_view key, const Variant& value, const Variant& defaultValue);

 private:
  com::PropertyBag& bag_;
};

/// Base of every control object: the component-model object (control,
/// dispatch, events) around a form, with the framework services the control
/// code calls. Members are bound by DISPID to C++ callables; the dispatch
/// converts arguments to the member's type (type mismatch / overflow fail the
/// call) and turns a RuntimeError into a failed result with its number and text.
class ControlObject : public com::Control,
                      public com::Dispatch,
                      public com::ConnectionPoint,
                      protected forms::FormEvents {
 public:
  explicit ControlObject(const ClassInfo& info);
  virtual ~ControlObject();

  // Object
  com::Result queryInterface(const com::Guid& iid, void** out) override;
  uint32_t addRef() override;
  uint32_t release() override;

  // Control
  com::Result setSite(com::ControlSite* site) override;
  com::Result initNew() override;
  com::Result load(com::PropertyBag* bag, com::ErrorInfo* error) override;
  com::Result save(com::PropertyBag* bag, com::ErrorInfo* error) override;
  com::Result setExtent(float widthTwips, float heightTwips) override;
  com::Result extent(float* widthTwips, float* heightTwips) override;
  com::Result showControl() override;
  com::Result mouseDown(int16_t button, int16_t shift, float xPixels, float yPixels) override;
  com::Result mouseMove(int16_t button, int16_t shift, float xPixels, float yPixels) override;
  com::Result repaint() override;
  com::Result miscStatus(uint32_t* flags) override;
  com::Result renderPng(std::vector<uint8_t>* png) override;
  com::Result dumpState(std::string* json) override;

  // Dispatch
  com::Result idOfName(std::string_view name, DispId* id) override;
  com::Result invoke(DispId id, com::InvokeKind kind, std::span<const Variant> args, Variant* result,
                     com::ErrorInfo* error) override;
  com::Result typeLibrary(const com::TypeLibraryDesc** out) override;

  // ConnectionPoint
  com::Result advise(com::Dispatch* sink, uint32_t* cookie) override;
  com::Result unadvise(uint32_t cookie) override;
  com::Result eventInterface(com::Guid* iid) override;

  /// Number of live control objects in this process (for DllCanUnloadNow).
  static long liveObjects();

  /// The form as renderPng draws it, for tools that render it themselves (benchmarks, tests).
  const forms::UserControl& form() const { return userControl_; }

  /// How to make another object of this class (the class object hands it on).
  /// With it, a Resize that overflows tells the container the largest size the
  /// class lays out, found by laying out such an object, when the failed size
  /// is beyond it.
  void setMaker(std::function<ControlObject*()> make) { make_ = std::move(make); }

 protected:
  // --- for the control code ---------------------------------------------
  forms::UserControl& userControl() { return userControl_; }
  const ClassInfo& classInfo() const { return info_; }
  /// Ambient user mode of the container (true: run mode). Without a site: run mode.
  bool ambientUserMode() const;
  /// Property-change notice; throws RuntimeError when the container's notice fails.
  void propertyChanged(std::string_view name);
  /// Runs every connected sink's handler of the event, in cookie order, before
  /// returning. A sink that fails does not stop the others; its failure goes to
  /// the site's handlerFailed under the event's name (stderr without a site).
  void raiseEvent(DispId event);
  /// Modal message box through the container; returns its answer (1 = OK without a site).
  int32_t messageBox(std::string_view text, std::string_view title, int32_t style);

  // Binding of members (called in the derived constructor). The DISPID must be
  // described in typeLibrary.defaultInterface with the same kind; the dispatch
  // converts a let's argument and a get's or method's value to the described type.
  void bindGet(DispId id, std::function<Variant()> get);
  void bindLet(DispId id, std::function<void(const Variant&)> let);
  void bindMethod(DispId id, std::function<Variant()> call);

  // Persistence handlers. A RuntimeError thrown here ends the handler: load and
  // save return exception with the error in their ErrorInfo, initNew reports it
  // to the site's handlerFailed("InitProperties") and returns exception.
  virtual void initProperties() {}
  virtual void readProperties(PropertyBagAccess& bag) { (void)bag; }
  virtual void writeProperties(PropertyBagAccess& bag) { (void)bag; }

 private:
  bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }
  /// Runs a form delivery; exception when a form handler failed during it.
  template <class F>
  com::Result deliver(const char* operation, F&& f);
  /// Runs a persistence handler; failures go to *error, or to the site when error is null.
  template <class F>
  com::Result runHandler(const char* handler, com::ErrorInfo* error, F&& f);
  void reportHandlerFailure(std::string_view handler, const com::ErrorInfo& error);
  /// "; the largest size ... lays out is ..." when the current extent is beyond it; else "".
  std::string largestExtentNote() const;

  const ClassInfo& info_;
  std::atomic<uint32_t> refs_{1};
  std::thread::id owner_;
  com::ControlSite* site_ = nullptr;
  forms::UserControl userControl_;
  std::map<DispId, std::function<Variant()>> getters_, methods_;
  std::map<DispId, std::function<void(const Variant&)>> letters_;
  std::vector<com::Ptr<com::Dispatch>> sinks_;  ///< slot index + 1 is the cookie; empty slots stay
  bool handlerFailed_ = false;                  ///< a form handler failed during the current delivery
  std::function<ControlObject*()> make_;        ///< another object of this class, for largestExtentNote
};

/// The four server entries of a control library, for its one class:
/// EQCHARTS_CONTROL_SERVER(classInfoFunction, FactoryFunction) defines them,
/// where classInfoFunction() returns the library's const ClassInfo& and
/// FactoryFunction() returns a new ControlObject* (one reference).
/// Registration writes into the registry the container configured.
namespace server {
/// ok when no object (control or class object) of the class is alive and its class object
/// holds no lock; falseOk otherwise.
com::Result canUnloadNow(const ClassInfo& info);
/// The same over every control class in the process.
com::Result canUnloadNow();
/// ok and the class object (ClassFactory, ResourceSource) in *out; classNotAvailable and
/// *out = nullptr for another clsid; noInterface for an iid it does not implement.
com::Result getClassObject(const ClassInfo& info, std::function<ControlObject*()> make,
                           const com::Guid& clsid, const com::Guid& iid, void** out);
/// libraryPath: absolute path of the calling control library (found with dladdr).
/// ok; registerClassFailed for a relative path, a damaged registry, a registry
/// lock held too long or a failed save (details in com::serverError()); nothing
/// is saved on failure. The registry is read, changed and saved under its lock.
com::Result registerServer(const ClassInfo& info, const std::string& libraryPath);
/// Removes exactly the records registerServer writes (a ProgID or interface key only
/// while it still names this class or type library), under the registry's lock.
/// ok, or fail with com::serverError().
com::Result unregisterServer(const ClassInfo& info, const std::string& libraryPath);
/// Absolute path of the shared object that holds `address`.
std::string libraryPathOf(const void* address);
}  // namespace server

}  // namespace eq::control

#define EQCHARTS_CONTROL_SERVER(classInfoFunction, factoryFunction)                                   \
  extern "C" __attribute__((visibility("default"))) eq::com::Result DllCanUnloadNow() {             \
    return eq::control::server::canUnloadNow(classInfoFunction());                                    \
  }                                                                                                   \
  extern "C" __attribute__((visibility("default"))) eq::com::Result DllGetClassObject(               \
      const eq::com::Guid& clsid, const eq::com::Guid& iid, void** out) {                             \
    return eq::control::server::getClassObject(classInfoFunction(), factoryFunction, clsid, iid, out); \
  }                                                                                                   \
  extern "C" __attribute__((visibility("default"))) eq::com::Result DllRegisterServer() {           \
    return eq::control::server::registerServer(                                                       \
        classInfoFunction(), eq::control::server::libraryPathOf(reinterpret_cast<const void*>(&DllRegisterServer))); \
  }                                                                                                   \
  extern "C" __attribute__((visibility("default"))) eq::com::Result DllUnregisterServer() {         \
    return eq::control::server::unregisterServer(                                                     \
        classInfoFunction(), eq::control::server::libraryPathOf(reinterpret_cast<const void*>(&DllUnregisterServer))); \
  }

#endif
