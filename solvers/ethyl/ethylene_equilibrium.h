// Equilibrium relation of C2H6 <=> C2H4 + H2 with steam, internal to libethyl.
#ifndef EQCHARTS_SOLVERS_ETHYL_ETHYLENE_EQUILIBRIUM_H
#define EQCHARTS_SOLVERS_ETHYL_ETHYLENE_EQUILIBRIUM_H

#include "newton.h"

namespace eq::solvers {

/// Equilibrium constant at T degrees C, stored as single.
float ethyleneKp(const float& temperature);

/// F(x) for the converted fraction x. c1: temperature (degrees C), c2:
/// pressure, c3: steam/ethane mole ratio; all single-precision reals.
float ethyleneResidual(const float& x, const ConditionWord& temperature,
                       const ConditionWord& pressure, const ConditionWord& moleRatio);

/// dF/dx of ethyleneResidual, same arguments.
float ethyleneSlope(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                    const ConditionWord& moleRatio);

/// The conditions record for one call: temperature and pressure narrowed to
/// single, the steam/ethane mass ratio turned into a mole ratio (x 30 / 18,
/// in double) and then narrowed.
Conditions ethyleneConditionsFor(double temperature, double pressure, double steamRatio);

}  // namespace eq::solvers

#endif  // EQCHARTS_SOLVERS_ETHYL_ETHYLENE_EQUILIBRIUM_H
