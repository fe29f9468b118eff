// The interfaces between a container and a control: site, persistence, rendering and events.
#ifndef EQCHARTS_PLATFORM_COM_CONTROL_H
#define EQCHARTS_PLATFORM_COM_CONTROL_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

// The interfaces between a container and a control library.

namespace eq::com {

/// Persistent properties of one control, as the container stores them.
class PropertyBag {
 public:
  /// ok and *value when the key is stored; falseOk and *value untouched when it is absent.
  virtual Result read(std::string_view key, Variant* value, ErrorInfo* error) = 0;
  /// Stores (replaces) the value under key.
  virtual Result write(std::string_view key, const Variant& value, ErrorInfo* error) = 0;
  /// Where the value stored under key came from, for the reader's error
  /// messages ("bag.txt:3: Temperature = String:\"hot\""); empty when the bag
  /// cannot say.
  virtual std::string where(std::string_view key) {
    (void)key;
    return {};
  }

 protected:
  ~PropertyBag() = default;
};

/// What a container offers the control it hosts. The container keeps the
/// site alive for as long as the control holds it.
class ControlSite {
 public:
  /// Ambient user mode: true in run mode, false in design mode.
  virtual bool userMode() = 0;
  /// A property changed; any name is accepted. A failure fails the control's let.
  virtual Result propertyChanged(std::string_view name) = 0;
  /// Modal message box (style as the run time numbers it: 48 = warning icon with OK); returns the button pressed (1 = OK).
  virtual int32_t messageBox(std::string_view text, std::string_view title, int32_t style) = 0;
  /// An event handler of the control failed; `handler` names it ("Resize", "PicXYArea_MouseDown", ...).
  virtual void handlerFailed(std::string_view handler, const ErrorInfo& error) = 0;

 protected:
  ~ControlSite() = default;
};

/// Event source of a control: sinks are dispatch objects whose invoke is called
/// with the event's DISPID (InvokeKind::Method, no arguments).
class ConnectionPoint : public Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F53, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x03});
  /// ok and a cookie (slot index plus one, never 0); the sink is retained until unadvise.
  virtual Result advise(Dispatch* sink, uint32_t* cookie) = 0;
  /// ok; noConnection for a cookie that is not connected.
  virtual Result unadvise(uint32_t cookie) = 0;
  /// The event interface's id.
  virtual Result eventInterface(Guid* iid) = 0;

 protected:
  ~ConnectionPoint() = default;
};

/// What a container drives on a control object besides its members.
/// Every method runs on the thread that created the object; elsewhere it returns wrongThread.
class Control : public Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F51, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x01});

  /// Hands the control its site (nullptr detaches it).
  virtual Result setSite(ControlSite* site) = 0;
  /// A new control: the initial property values.
  virtual Result initNew() = 0;
  /// A saved control: loads from the bag. exception with *error when the load failed (what was read stays).
  virtual Result load(PropertyBag* bag, ErrorInfo* error) = 0;
  virtual Result save(PropertyBag* bag, ErrorInfo* error) = 0;
  /// Sets the size in twips and raises the resize event (also when the size is unchanged on the first call).
  virtual Result setExtent(float widthTwips, float heightTwips) = 0;
  virtual Result extent(float* widthTwips, float* heightTwips) = 0;
  /// The control is shown: raises the show event.
  virtual Result showControl() = 0;
  /// Mouse input at a point in control pixels (15 twips each); routed to the constituent under it.
  virtual Result mouseDown(int16_t button, int16_t shift, float xPixels, float yPixels) = 0;
  virtual Result mouseMove(int16_t button, int16_t shift, float xPixels, float yPixels) = 0;
  /// The window is repainted: transient drawing is lost.
  virtual Result repaint() = 0;
  /// Miscellaneous status flags of the class.
  virtual Result miscStatus(uint32_t* flags) = 0;
  /// The control drawn as a PNG image, one pixel per 15 twips.
  virtual Result renderPng(std::vector<uint8_t>* png) = 0;
  /// JSON document of the constituent controls and the retained drawing.
  virtual Result dumpState(std::string* json) = 0;

 protected:
  ~Control() = default;
};

/// Makes control objects of one class.
class ClassFactory : public Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F54, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x04});
  /// outer must be null (noAggregation otherwise); ok and the object's iid interface in *out.
  virtual Result createInstance(Object* outer, const Guid& iid, void** out) = 0;
  virtual Result lockServer(bool lock) = 0;

 protected:
  ~ClassFactory() = default;
};

/// The resources a control library carries; the class object hands them out.
class ResourceSource : public Object {
 public:
  static constexpr Guid iid = makeGuid(0x6C0E2F52, 0x3D4A, 0x4B8E, {0x9A, 0x51, 0x2E, 0x7B, 0x60, 0x14, 0xC3, 0x02});
  /// ok and the bytes of resource (type, name); falseOk and *bytes cleared when there is none.
  /// Types: "TYPELIB" (name "1"), "BITMAP" ("30000"), "VERSION" ("1"), "_IID_<CLASS>" and "_SRCIID_<CLASS>" ("1").
  virtual Result find(std::string_view type, std::string_view name, std::vector<uint8_t>* bytes) = 0;
  /// Every resource as (type, name) pairs, in a stable order.
  virtual Result list(std::vector<std::pair<std::string, std::string>>* entries) = 0;

 protected:
  ~ResourceSource() = default;
};

/// Signatures of the four server entries every control library exports.
using CanUnloadNowFn = Result();
using GetClassObjectFn = Result(const Guid& clsid, const Guid& iid, void** out);
using RegisterServerFn = Result();
using UnregisterServerFn = Result();

}  // namespace eq::com

#endif
