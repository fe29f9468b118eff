// The floating-point fault flags, tested and cleared per thread.
#include "fp_flags.h"

#include <atomic>
#include <cfenv>
#include <string>

#include "run_time_error.h"

namespace eq::rt {
namespace {

constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The flags live in the floating-point status register, which the compiler
// does not model as memory. The fences keep the flag access from being merged
// with memory operations around the call; the caller still has to make the
// tested result reach memory (a field, a volatile) before the test, because an
// operation whose value only lives in a register may be moved past any call.
int testFlags() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int raised = std::fetestexcept(kFaultFlags);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return raised;
}

}  // namespace

void clearFpFlags() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::feclearexcept(kFaultFlags);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool fpFaultRaised() { return testFlags() != 0; }

void runClearingFpFlags(std::initializer_list<std::function<void()>> steps) {
  for (const auto& step : steps) {
    step();
    clearFpFlags();
  }
}

void checkFpFlags() {
  const int raised = testFlags();
  if (raised == 0) return;
  std::string names;
  auto add = [&](int flag, const char* name) {
    if (!(raised & flag)) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  add(FE_INVALID, "invalid operation");
  add(FE_DIVBYZERO, "division by zero");
  add(FE_OVERFLOW, "overflow");
  clearFpFlags();
  raise(ErrorNumber::FloatingPointFault, "raised flags: " + names);
}

}  // namespace eq::rt
