// Equilibrium relation of SO2 + 1/2 O2 <=> SO3, internal to libvitrasolve.
#ifndef EQCHARTS_SOLVERS_VITRASOLVE_SULFUR_EQUILIBRIUM_H
#define EQCHARTS_SOLVERS_VITRASOLVE_SULFUR_EQUILIBRIUM_H

#include "newton.h"

namespace eq::solvers {

/// Moles of sulfur dioxide in the 100 moles of feed; the conversion is x of these.
inline constexpr float kSulfurDioxideMoles = 6.0f;

/// Equilibrium constant at T kelvin, stored as single.
float sulfurKp(const float& temperature);

/// F(x) for x mol of SO2 converted per 100 mol of feed holding 6 mol SO2.
/// c1: temperature (K, real), c2: pressure (real), c3: feed case (integer;
/// 0 selects 94 mol oxygen constant, anything else 19.74).
float sulfurResidual(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                     const ConditionWord& feedCase);

/// dF/dx of sulfurResidual, same arguments.
float sulfurSlope(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                  const ConditionWord& feedCase);

}  // namespace eq::solvers

#endif  // EQCHARTS_SOLVERS_VITRASOLVE_SULFUR_EQUILIBRIUM_H
