// A small control class for the framework's tests: a few typed members, two
// events, persistence and a resize handler that can fail. It is built as a
// control library of its own so the tests cross the real library boundary.

#include <cmath>
#include <cstdint>

#include "platform/control/control_object.h"
#include "platform/runtime/run_time_error.h"
#include "tests/com/testcontrol/gauge_ids.h"

namespace eq::gauge {

using com::InvokeKind;
using com::ValueType;
using control::Variant;

namespace {

const uint8_t kToolboxBitmap[] = {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};

com::TypeLibraryDesc makeTypeLibrary() {
  com::TypeLibraryDesc lib;
  lib.name = "Testlab";
  lib.libid = kLibid;
  lib.defaultInterface.name = "_Gauge";
  lib.defaultInterface.iid = kDefaultIid;
  lib.defaultInterface.dual = lib.defaultInterface.hidden = lib.defaultInterface.nonExtensible = true;
  lib.defaultInterface.automation = lib.defaultInterface.dispatchable = true;
  lib.defaultInterface.members = {
      {"Level", kLevel, InvokeKind::PropertyGet, ValueType::Double, "", ""},
      {"Level", kLevel, InvokeKind::PropertyLet, ValueType::Double, "New_Level", ""},
      {"Count", kCount, InvokeKind::PropertyGet, ValueType::Int32, "", ""},
      {"Count", kCount, InvokeKind::PropertyLet, ValueType::Int32, "New_Count", ""},
      {"Mark", kMark, InvokeKind::PropertyLet, ValueType::Double, "New_Mark", ""},
      {"hWnd", kHwnd, InvokeKind::PropertyGet, ValueType::Int32, "", "Handle of the control's window."},
      {"Fire", kFire, InvokeKind::Method, ValueType::Int32, "", ""},
      {"Divide", kDivide, InvokeKind::Method, ValueType::Int32, "", ""},
      {"Described", kDescribedOnly, InvokeKind::Method, ValueType::Void, "", ""},
  };
  lib.coClass = {"Gauge", kClsid, true, false};
  lib.eventInterface.name = "__Gauge";
  lib.eventInterface.iid = kEventIid;
  lib.eventInterface.hidden = lib.eventInterface.nonExtensible = lib.eventInterface.dispatchable = true;
  lib.eventInterface.members = {
      {"Changed", kChangedEvent, InvokeKind::Method, ValueType::Void, "", ""},
      {"Done", kDoneEvent, InvokeKind::Method, ValueType::Void, "", ""},
  };
  return lib;
}

const control::ClassInfo& gaugeClassInfo() {
  static const control::ClassInfo info = [] {
    control::ClassInfo i;
    i.typeLibrary = makeTypeLibrary();
    i.progId = "Testlab.Gauge";
    i.className = "Gauge";
    i.internalName = "Testlab";
    i.fileName = "Testlab.ocx";
    i.toolboxBitmap = kToolboxBitmap;
    return i;
  }();
  return info;
}

class Gauge final : public control::ControlObject {
 public:
  Gauge() : ControlObject(gaugeClassInfo()) {
    bindGet(kLevel, [this] { return Variant(level_); });
    bindLet(kLevel, [this](const Variant& v) { letLevel(v.toDouble()); });
    bindGet(kCount, [this] { return Variant(count_); });
    bindLet(kCount, [this](const Variant& v) { letCount(v.toInt32()); });
    bindLet(kMark, [this](const Variant& v) {
      mark_ = v.toDouble();
      propertyChanged("MarkOld");
    });
    bindGet(kHwnd, [this] { return Variant(userControl().hWnd()); });
    bindMethod(kFire, [this] {
      raiseEvent(kChangedEvent);
      raiseEvent(kDoneEvent);
      return Variant(int32_t{1});
    });
    bindMethod(kDivide, [this] {
      if (count_ == 0) rt::raise(rt::ErrorNumber::DivisionByZero, "Level divided by Count 0");
      return Variant(level_ / count_);
    });
    // kDescribedOnly is described in the type library but deliberately not bound.
  }

 private:
  void letLevel(double v) {
    level_ = v;
    propertyChanged("Level");
  }
  void letCount(int32_t v) {
    count_ = v;
    propertyChanged("Count");
  }

  void initProperties() override {
    letLevel(1.5);
    count_ = 3;
  }
  void readProperties(control::PropertyBagAccess& bag) override {
    level_ = bag.readProperty("Level", 1.5).toDouble();
    letCount(bag.readProperty("Count", int16_t{3}).toInt32());
  }
  void writeProperties(control::PropertyBagAccess& bag) override {
    bag.writeProperty("Level", level_, 1.5);
    bag.writeProperty("Count", count_, int16_t{3});
  }

  // Resize refuses a width beyond the 16-bit layout range, as the charts' layout
  // does, and, like a chart redrawing its value, a Level that is not finite.
  void onResize() override {
    if (userControl().innerWidthTwips() > 32767) {
      rt::raise(rt::ErrorNumber::Overflow, "width " + std::to_string(userControl().innerWidthTwips()) + " twips");
    }
    if (!std::isfinite(level_)) rt::raise(rt::ErrorNumber::Overflow, "Level " + std::to_string(level_) + " cannot be drawn");
    ++resizes_;
  }
  // Show refuses a negative Count, so that a failed Show can be seen.
  void onShow() override {
    if (count_ < 0) rt::raise(rt::ErrorNumber::InvalidProcedureCall, "Count " + std::to_string(count_) + " cannot be shown");
  }

  double level_ = 0;
  int32_t count_ = 0;
  double mark_ = 0;
  int resizes_ = 0;
};

control::ControlObject* makeGauge() { return new Gauge(); }

}  // namespace
}  // namespace eq::gauge

EQCHARTS_CONTROL_SERVER(eq::gauge::gaugeClassInfo, eq::gauge::makeGauge)
