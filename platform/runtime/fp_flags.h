#ifndef EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H
#define EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H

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

}  // namespace eq::rt

#endif
