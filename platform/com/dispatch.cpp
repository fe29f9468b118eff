// Member lookup in the interface descriptions that dispatch and type information share.
#include "platform/com/dispatch.h"

#include "platform/runtime/ascii_text.h"

namespace eq::com {

const MemberDesc* InterfaceDesc::find(DispId id, InvokeKind kind) const {
  for (const MemberDesc& m : members) {
    if (m.id == id && m.kind == kind) return &m;
  }
  return nullptr;
}

const MemberDesc* InterfaceDesc::findName(std::string_view name) const {
  for (const MemberDesc& m : members) {
    if (rt::equalIgnoringAsciiCase(m.name, name)) return &m;
  }
  return nullptr;
}

}  // namespace eq::com
