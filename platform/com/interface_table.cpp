// Interface lookup from a class's table, shared by every object.
#include "platform/com/interface_table.h"

namespace eq::com {

Result queryFromTable(void* self, std::span<const InterfaceEntry> table, const Guid& iid, void** out) {
  if (!out) return res::nullPointer;
  for (const InterfaceEntry& entry : table) {
    if (*entry.iid == iid) {
      Object* itf = entry.reach(self);
      itf->addRef();
      *out = itf;
      return res::ok;
    }
  }
  *out = nullptr;
  return res::noInterface;
}

}  // namespace eq::com
