// Member lookup in the interface descriptions that dispatch and type information share.
#include "platform/com/dispatch.h"

namespace eq::com {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const MemberDesc* InterfaceDesc::find(DispId id, InvokeKind kind) const {
  for (const MemberDesc& m : members) {
    if (m.id == id && m.kind == kind) return &m;
  }
  return nullptr;
}

const MemberDesc* InterfaceDesc::findName(std::string_view name) const {
  for (const MemberDesc& m : members) {
    if (equalIgnoringCase(m.name, name)) return &m;
  }
  return nullptr;
}

}  // namespace eq::com
