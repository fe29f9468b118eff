#include "controls/vitrane/vitrane_class.h"

#include "controls/chart/class_info.h"

namespace eq::vitrane {

namespace {

using com::InvokeKind;
using com::MemberDesc;
using com::ValueType;

com::TypeLibraryDesc makeTypeLibrary() {
  com::TypeLibraryDesc lib;
  lib.name = "Vitralab";
  lib.libid = kLibraryId;
  lib.majorVersion = 1;
  lib.minorVersion = 0;
  lib.locale = 1033;
  lib.controlLibrary = true;

  com::InterfaceDesc& def = lib.defaultInterface;
  def.name = "_Vitrane";
  def.iid = kDefaultInterfaceId;
  def.dual = true;
  def.hidden = true;
  def.nonExtensible = true;
  def.automation = true;
  def.dispatchable = true;
  // Slot order: each property's get before its let, then the two methods.
  def.members = {
      MemberDesc{"SulfurDioxideFeed", dispid::kSulfurDioxideFeed, InvokeKind::PropertyGet, ValueType::Int32, "", ""},
      MemberDesc{"SulfurDioxideFeed", dispid::kSulfurDioxideFeed, InvokeKind::PropertyLet, ValueType::Int32,
                 "New_Feed", ""},
      MemberDesc{"Temperature", dispid::kTemperature, InvokeKind::PropertyGet, ValueType::Double, "", ""},
      MemberDesc{"Temperature", dispid::kTemperature, InvokeKind::PropertyLet, ValueType::Double,
                 "New_Temperature", ""},
      MemberDesc{"hDC", dispid::kHdc, InvokeKind::PropertyGet, ValueType::Int32, "",
                 "Returns a handle (from Microsoft Windows) to the object's device context."},
      MemberDesc{"hWnd", dispid::kHwnd, InvokeKind::PropertyGet, ValueType::Int32, "",
                 "Returns a handle (from Microsoft Windows) to an object's window."},
      MemberDesc{"CmdTemperature", dispid::kCmdTemperature, InvokeKind::Method, ValueType::Int32, "", ""},
      MemberDesc{"GetData", dispid::kGetData, InvokeKind::Method, ValueType::Int32, "", ""},
  };

  lib.coClass.name = "Vitrane";
  lib.coClass.clsid = kClassId;
  lib.coClass.control = true;
  lib.coClass.creatable = false;

  com::InterfaceDesc& events = lib.eventInterface;
  events.name = "__Vitrane";
  events.iid = kEventInterfaceId;
  events.dual = false;
  events.hidden = true;
  events.nonExtensible = true;
  events.automation = false;
  events.dispatchable = true;
  events.members = {
      MemberDesc{"DataReady", dispid::kDataReady, InvokeKind::Method, ValueType::Void, "", ""},
      MemberDesc{"TemperatureOut", dispid::kTemperatureOut, InvokeKind::Method, ValueType::Void, "", ""},
  };
  return lib;
}

}  // namespace

const control::ClassInfo& vitraneClassInfo() {
  static const control::ClassInfo info = chart::chartClassInfo(makeTypeLibrary(), "Vitrane");
  return info;
}

}  // namespace eq::vitrane
