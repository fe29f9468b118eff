#ifndef EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H
#define EQCHARTS_PLATFORM_RUNTIME_FP_FLAGS_H

namespace eq::rt {

/// The sticky floating-point exception flags that the run time tests:
/// invalid operation, division by zero, overflow (inexact and underflow are not tested).
void clearFpFlags();
/// Throws RuntimeError(FloatingPointFault) naming the raised flags when any of
/// the three is set, and clears them; does nothing otherwise.
void checkFpFlags();
/// True when invalid operation, division by zero or overflow is raised.
bool fpFaultRaised();

}  // namespace eq::rt

#endif
