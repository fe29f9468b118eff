/*
 * Checks Ptr's reference counting and the table-driven queryInterface using Counted, a Dispatch
 * whose addRef and release only change a public count. release also records each time the count
 * reaches zero, so a test can read exactly what each Ptr operation did. Counted starts with one
 * reference.
 */
#include "platform/com/object.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch.h"
#include "platform/com/interface_table.h"

namespace eq::com {
namespace {

// An object with two interfaces whose count the test can read.
class Counted final : public Dispatch {
 public:
  // Lists Object, reached through Dispatch, and Dispatch; queryFromTable matches iid against these
  // entries.
  Result queryInterface(const Guid& iid, void** out) override {
    static constexpr InterfaceEntry table[] = {interfaceEntry<Counted, Object, Dispatch>(),
                                               interfaceEntry<Counted, Dispatch>()};
    return queryFromTable(this, table, iid, out);
  }
  uint32_t addRef() override { return ++refs; }
  // Nothing is deleted; destroyed counts how often refs reached zero, so a test can check that it
  // happened once.
  uint32_t release() override {
    --refs;
    if (refs == 0) ++destroyed;
    return refs;
  }
  Result idOfName(std::string_view, DispId*) override { return res::notImplemented; }
  Result invoke(DispId, InvokeKind, std::span<const Variant>, Variant*, ErrorInfo*) override { return res::notImplemented; }
  Result typeLibrary(const TypeLibraryDesc**) override { return res::notImplemented; }

  uint32_t refs = 1;
  int destroyed = 0;
};

// adopt takes over the starting reference without adding one, and retain adds one. A copy adds
// one, a move adds none and empties its source, and assigning null releases. Leaving the scope
// releases the last two, taking refs from 2 to 0.
TEST(PtrTest, AdoptTakesTheReferenceAndRetainAddsOne) {
  Counted obj;
  {
    Ptr<Dispatch> adopted = Ptr<Dispatch>::adopt(&obj);
    EXPECT_EQ(obj.refs, 1u);
    Ptr<Dispatch> retained = Ptr<Dispatch>::retain(&obj);
    EXPECT_EQ(obj.refs, 2u);
    Ptr<Dispatch> copy = retained;
    EXPECT_EQ(obj.refs, 3u);
    Ptr<Dispatch> moved = std::move(copy);
    EXPECT_EQ(obj.refs, 3u);
    EXPECT_FALSE(copy);
    moved = nullptr;
    EXPECT_EQ(obj.refs, 2u);
  }
  EXPECT_EQ(obj.refs, 0u);
  EXPECT_EQ(obj.destroyed, 1);
}

// detach returns the pointer without releasing it, so refs stays 2. put releases the held object
// first, then hands out the emptied slot.
TEST(PtrTest, DetachGivesUpOwnershipAndPutReleasesFirst) {
  Counted obj;
  Ptr<Dispatch> p = Ptr<Dispatch>::retain(&obj);
  EXPECT_EQ(obj.refs, 2u);
  Dispatch* raw = p.detach();
  EXPECT_EQ(raw, &obj);
  EXPECT_EQ(obj.refs, 2u);
  Ptr<Dispatch> q = Ptr<Dispatch>::adopt(raw);
  Dispatch** slot = q.put();
  EXPECT_EQ(obj.refs, 1u);
  EXPECT_EQ(*slot, nullptr);
}

// retain makes 2, the successful query makes 3, and the temporary from retain is released at the
// end of the expression, leaving 2.
TEST(InterfaceTableTest, QueryRetainsOnSuccessAndClearsOnFailure) {
  Counted obj;
  {
    Ptr<Object> unknown = Ptr<Dispatch>::retain(&obj).query<Object>();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(static_cast<Dispatch*>(&obj)));
    EXPECT_EQ(obj.refs, 2u);
  }
  EXPECT_EQ(obj.refs, 1u);

  // The sentinel shows that a failed query writes null to the out value and leaves the count
  // alone. A null out pointer gives nullPointer instead.
  void* out = &obj;  // sentinel
  const Guid other = makeGuid(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
  EXPECT_EQ(obj.queryInterface(other, &out), res::noInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(obj.refs, 1u);
  EXPECT_EQ(obj.queryInterface(Dispatch::iid, nullptr), res::nullPointer);
}

}  // namespace
}  // namespace eq::com
