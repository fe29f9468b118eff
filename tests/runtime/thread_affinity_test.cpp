/*
 * Tests ThreadAffinity, which remembers the thread that built it and makes check() throw
 * WrongThread on any other thread. It also tests PerThread<T>, whose get() gives each thread its
 * own zero-initialized T.
 */
#include "platform/runtime/thread_affinity.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/runtime/run_time_error.h"

namespace eq::rt {
namespace {

TEST(ThreadAffinity, OnlyTheCreatingThreadPasses) {
  const ThreadAffinity affinity;
  EXPECT_TRUE(affinity.onOwnerThread());
  EXPECT_NO_THROW(affinity.check());

  bool onOwner = true;
  std::optional<int> code;
  std::thread([&] {
    onOwner = affinity.onOwnerThread();
    try {
      affinity.check();
    } catch (const RuntimeError& e) {
      code = e.code();
    }
  }).join();
  EXPECT_FALSE(onOwner);
  ASSERT_TRUE(code.has_value()) << "check() on another thread must fail";
  EXPECT_EQ(*code, static_cast<int>(ErrorNumber::WrongThread));
}

struct Grids {
  int points[4];
  int fills;
};

// get() returns the same object each time within one thread. The second thread's object starts at
// 0, and its write of 3 leaves this thread's 7 alone.
TEST(PerThread, EachThreadHasItsOwnCopy) {
  Grids& mine = PerThread<Grids>::get();
  EXPECT_EQ(&mine, &PerThread<Grids>::get());
  EXPECT_EQ(mine.fills, 0) << "module data starts zeroed";
  mine.fills = 7;

  Grids* theirs = nullptr;
  int theirFillsAtStart = -1;
  std::thread([&] {
    theirs = &PerThread<Grids>::get();
    theirFillsAtStart = theirs->fills;
    theirs->fills = 3;
  }).join();
  EXPECT_NE(theirs, &mine);
  EXPECT_EQ(theirFillsAtStart, 0);
  EXPECT_EQ(mine.fills, 7);
}

}  // namespace
}  // namespace eq::rt
