#ifndef EQCHARTS_CONTROLS_VITRANE_CALL_VITRASOLVE_DLL_H
#define EQCHARTS_CONTROLS_VITRANE_CALL_VITRASOLVE_DLL_H

#include <cstdint>

#include <vitrasolve.h>

// Module CallVitrasolveDll: the sweep entry of the solver library, bound by name at its first call.
namespace eq::vitrane::CallVitrasolveDll {

/// "vitrasolve.dll" entry "sulfuricSolver". Throws RuntimeError FileNotFound /
/// EntryPointNotFound when it cannot be bound.
void sulfuricSolver(int32_t feedCase, SweepPoint* points, int32_t* done);

}  // namespace eq::vitrane::CallVitrasolveDll

#endif
