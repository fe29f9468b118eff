// Checks a control's default interface against the member table it must
// carry: slot order, DISPIDs, kinds, types, let argument names and help, and
// that dispatch finds each name at its DISPID.
#ifndef EQCHARTS_TESTS_SUPPORT_MEMBER_TABLE_H
#define EQCHARTS_TESTS_SUPPORT_MEMBER_TABLE_H

#include <gtest/gtest.h>

#include <span>

#include "platform/com/dispatch.h"

namespace eq::testing {

struct MemberRow {
  const char* name;
  com::DispId id;
  com::InvokeKind kind;
  com::ValueType type;
  const char* letArgument;
  bool help;
};

inline void expectMemberTable(const com::InterfaceDesc& itf, com::Dispatch& dispatch,
                              std::span<const MemberRow> expected) {
  const auto& members = itf.members;
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(members[i].name, expected[i].name);
    EXPECT_EQ(members[i].id, expected[i].id);
    EXPECT_EQ(members[i].kind, expected[i].kind);
    EXPECT_EQ(members[i].type, expected[i].type);
    EXPECT_EQ(members[i].letArgumentName, expected[i].letArgument);
    EXPECT_EQ(!members[i].helpString.empty(), expected[i].help);
    com::DispId byName = 0;
    EXPECT_EQ(dispatch.idOfName(expected[i].name, &byName), com::res::ok);
    EXPECT_EQ(byName, expected[i].id);
  }
}

}  // namespace eq::testing

#endif
