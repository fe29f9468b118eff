// Interface lookup from one table per class (interface id and offset).
#ifndef EQCHARTS_PLATFORM_COM_INTERFACE_TABLE_H
#define EQCHARTS_PLATFORM_COM_INTERFACE_TABLE_H

#include <span>

#include "platform/com/object.h"

namespace eq::com {

/// One row of a class's interface table: an interface id and how to reach
/// that interface from the object. Every interface derives from Object alone,
/// so the interface pointer and its Object pointer are the same address.
struct InterfaceEntry {
  const Guid* iid;
  Object* (*reach)(void* self);
};

/// Row for interface Iface of class Class; Via picks the path when Iface is
/// an ambiguous base (Object through one of several interfaces).
template <class Class, class Iface, class Via = Iface>
constexpr InterfaceEntry interfaceEntry() {
  return InterfaceEntry{&Iface::iid, [](void* self) -> Object* {
                          return static_cast<Iface*>(static_cast<Via*>(static_cast<Class*>(self)));
                        }};
}

/// queryInterface from a table: ok and a retained pointer in *out, noInterface
/// and *out = nullptr for an id not in the table, nullPointer when out is null.
/// `self` must point to the Class object the table was written for.
Result queryFromTable(void* self, std::span<const InterfaceEntry> table, const Guid& iid, void** out);

}  // namespace eq::com

#endif
