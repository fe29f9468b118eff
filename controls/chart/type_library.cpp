// One builder for the chart controls' type information; each control gives its rows.
#include "controls/chart/type_library.h"

#include <utility>

namespace eq::chart {

using com::InvokeKind;
using com::MemberDesc;
using com::ValueType;

// Each row is (name, id, kind, type, argument name, help string); a get row leaves the argument
// and help string empty.
MemberDesc propertyGet(const char* name, com::DispId id, ValueType type) {
  return MemberDesc{name, id, InvokeKind::PropertyGet, type, "", ""};
}

// A let row carries the assigned value's type and the argument's name, such as New_Feed for
// SulfurDioxideFeed.
MemberDesc propertyLet(const char* name, com::DispId id, ValueType type, const char* argument) {
  return MemberDesc{name, id, InvokeKind::PropertyLet, type, argument, ""};
}

MemberDesc method(const char* name, com::DispId id, ValueType result) {
  return MemberDesc{name, id, InvokeKind::Method, result, "", ""};
}

// An event row is a method row whose result is fixed to Void.
MemberDesc event(const char* name, com::DispId id) { return MemberDesc{name, id, InvokeKind::Method, ValueType::Void, "", ""}; }

// The two handle rows are the only rows here with a help string, and both report the handle as
// Int32.
MemberDesc hDCGet(com::DispId id) {
  return MemberDesc{"hDC", id, InvokeKind::PropertyGet, ValueType::Int32, "",
                    "Returns a handle (from Microsoft Windows) to the object's device context."};
}

MemberDesc hWndGet(com::DispId id) {
  return MemberDesc{"hWnd", id, InvokeKind::PropertyGet, ValueType::Int32, "",
                    "Returns a handle (from Microsoft Windows) to an object's window."};
}

// members and events are moved in unchanged, so the order the caller gives is the slot order the
// library publishes.
com::TypeLibraryDesc chartTypeLibrary(const TypeLibraryNames& names, std::vector<MemberDesc> members,
                                      std::vector<MemberDesc> events) {
  com::TypeLibraryDesc lib;
  lib.name = names.typeLibrary;
  lib.libid = names.libid;

  com::InterfaceDesc& def = lib.defaultInterface;
  // The default interface takes the class name with one underscore and the event interface with
  // two, so Vitrane gets _Vitrane and __Vitrane.
  def.name = "_" + names.className;
  def.iid = names.defaultIid;
  def.dual = true;
  def.hidden = true;
  def.nonExtensible = true;
  def.automation = true;
  def.dispatchable = true;
  def.members = std::move(members);

  lib.coClass.name = names.className;
  lib.coClass.clsid = names.clsid;
  lib.coClass.control = true;
  lib.coClass.creatable = false;

  // The event interface is dispatch-only: unlike the default interface, it is marked neither dual
  // nor automation.
  com::InterfaceDesc& outgoing = lib.eventInterface;
  outgoing.name = "__" + names.className;
  outgoing.iid = names.eventIid;
  outgoing.hidden = true;
  outgoing.nonExtensible = true;
  outgoing.dispatchable = true;
  outgoing.members = std::move(events);
  return lib;
}

}  // namespace eq::chart
