// Thread affinity of control objects and per-thread module data.
#ifndef EQCHARTS_PLATFORM_RUNTIME_THREAD_AFFINITY_H
#define EQCHARTS_PLATFORM_RUNTIME_THREAD_AFFINITY_H

#include <thread>

namespace eq::rt {

/// Remembers the creating thread; check() throws RuntimeError(WrongThread) on any other.
class ThreadAffinity {
 public:
  ThreadAffinity() : owner_(std::this_thread::get_id()) {}
  bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }
  void check() const;

 private:
  std::thread::id owner_;
};

/// Module data, one instance per thread: PerThread<Grids>::get().
template <class T>
struct PerThread {
  static T& get() {
    thread_local T value{};
    return value;
  }
};

}  // namespace eq::rt

#endif
