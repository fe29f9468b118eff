// The outside spline library's entries, bound by name at their first call.
#include "controls/vitrane/call_integration_dll.h"

#include "platform/runtime/outside_entry.h"
#include "platform/runtime/thread_affinity.h"

namespace eq::vitrane::CallintegrationDll {

namespace {
using SplinesEntry = int32_t(int32_t*, float, SplinePoint*);
using KvaluEntry = int32_t(float*, float*, int32_t*);

// Each entry is a function-local static, so the library is bound on the first call of Splines or
// Kvalu and reused after that; a failure to bind throws from that call.
rt::OutsideEntry<SplinesEntry>& splinesEntry() {
  static rt::OutsideEntry<SplinesEntry> entry("integration.dll", "Splines");
  return entry;
}
rt::OutsideEntry<KvaluEntry>& kvaluEntry() {
  static rt::OutsideEntry<KvaluEntry> entry("integration.dll", "Kvalu");
  return entry;
}
}  // namespace

// One Grids per thread, so SolveAndPlot and FitSpline on the same thread share it.
Grids& grids() { return rt::PerThread<Grids>::get(); }

int32_t Splines(int32_t* pointCount, float smoothing, SplinePoint* points) {
  return splinesEntry()()(pointCount, smoothing, points);
}

// Forwards the three pointers unchanged, so the library writes its results through them.
int32_t Kvalu(float* temperature, float* value, int32_t* aux) {
  return kvaluEntry()()(temperature, value, aux);
}

}  // namespace eq::vitrane::CallintegrationDll
