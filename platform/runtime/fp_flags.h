// The run time's floating-point fault flags and the wrappers around operations that test them.
#ifndef EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H
#define EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H

#include <functional>
#include <initializer_list>

namespace eq::rt {

/// The sticky floating-point exception flags that the run time tests:
/// invalid operation, division by zero, overflow (inexact and underflow are not tested).
/// The flags are per thread. Ordered comparisons (<, >, <=, >=) with a NaN raise
/// invalid operation; == and != and arithmetic on a quiet NaN do not.
/// The compiler does not see the flags as state: an operation whose result stays
/// in a register may be moved past a test or dropped when unused. Store the
/// tested result into an object that outlives the test (a field) or a volatile,
/// or use it in a branch, before calling checkFpFlags().
void clearFpFlags();
/// Throws RuntimeError(FloatingPointFault) naming the raised flags when any of
/// the three is set, and clears them; does nothing otherwise.
void checkFpFlags();
/// True when invalid operation, division by zero or overflow is raised.
bool fpFaultRaised();

/// Evaluates `compute` into memory (a volatile, so the operation cannot move past
/// the test), then runs checkFpFlags: flags the evaluation raised fail it.
template <class Compute>
double computeCheckingFpFlags(Compute&& compute) {
  const volatile double value = compute();
  checkFpFlags();
  return value;
}

/// Runs each step in order and clears the flags after each, so a later flag test
/// sees only what the arithmetic after the last step raised. A step that throws
/// stops the run with its error, its flags left as they are.
void runClearingFpFlags(std::initializer_list<std::function<void()>> steps);

}  // namespace eq::rt

#endif
