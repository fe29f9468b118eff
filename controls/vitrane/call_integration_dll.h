#ifndef EQCHARTS_CONTROLS_VITRANE_CALL_INTEGRATION_DLL_H
#define EQCHARTS_CONTROLS_VITRANE_CALL_INTEGRATION_DLL_H

#include <array>
#include <cstdint>

#include <integration.h>

// Module CallintegrationDll: the entries of the outside spline library, bound
// by name at their first call, and the point grids they are fed from.
namespace eq::vitrane::CallintegrationDll {

/// Temperatures and conversions of the plotted points, 1,000 each (elements
/// 1..100 used, stored at 0..99). One pair per thread, shared by every Vitrane
/// control on that thread and refilled by each GetData.
struct Grids {
  std::array<float, 1000> gridTemperature{};
  std::array<float, 1000> gridConversion{};
};
/// This thread's grids.
Grids& grids();

/// "integration.dll" entry "Splines": fits the curve, 1 on success.
/// Throws RuntimeError FileNotFound / EntryPointNotFound when it cannot be bound.
int32_t Splines(int32_t* pointCount, float smoothing, SplinePoint* points);
/// "integration.dll" entry "Kvalu": the fitted curve at *temperature into *value.
int32_t Kvalu(float* temperature, float* value, int32_t* aux);

}  // namespace eq::vitrane::CallintegrationDll

#endif
