// The solver library's sweep entry, bound by name at its first call.
#include "controls/vitrane/call_vitrasolve_dll.h"

#include "platform/runtime/outside_entry.h"

namespace eq::vitrane::CallVitrasolveDll {

void sulfuricSolver(int32_t feedCase, SweepPoint* points, int32_t* done) {
  static rt::OutsideEntry<void(int32_t, SweepPoint*, int32_t*)> entry("vitrasolve.dll", "sulfuricSolver");
  entry()(feedCase, points, done);
}

}  // namespace eq::vitrane::CallVitrasolveDll
