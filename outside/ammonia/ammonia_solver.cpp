// Equilibrium of N2 + 3 H2 <=> 2 NH3 by a safeguarded Newton iteration on the
// extent of reaction.
//
// Equilibrium constant: the Gillespie-Beattie correlation (L. J. Gillespie and
// J. A. Beattie, Phys. Rev. 36, 743 (1930)) for 1/2 N2 + 3/2 H2 <=> NH3, in the
// form quoted by the ammonia-synthesis literature (e.g. Dyson and Simon, Ind.
// Eng. Chem. Fundam. 7, 605 (1968), and Nielsen's text on ammonia catalysis):
//   log10 Ka = -2.691122 log10 T - 5.519265e-5 T + 1.848863e-7 T^2 + 2001.6/T + 2.6899
//   log10 Kp = log10 Ka + (0.1191849/T + 91.87212/T^2 + 25122730/T^4) P
// with T in kelvin and P in atm; Kp in atm^-1. The pressure term is the
// correlation's own allowance for the real-gas behaviour of the mixture, so the
// partial pressures are taken as y_i P without separate fugacity coefficients.
// For 3:1 feed this reproduces the classic measured equilibrium table within
// about two mole percent over 300-500 degrees C and 10-300 atm.

#include "ammonia.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kelvinOffset = 273.15;

/// ln Kp of 1/2 N2 + 3/2 H2 <=> NH3 (atm^-1) at temperatureC and pressure (atm).
double lnEquilibriumConstant(double temperatureC, double pressure) {
  const double t = temperatureC + kelvinOffset;
  const double log10Ka = -2.691122 * std::log10(t) - 5.519265e-5 * t + 1.848863e-7 * t * t + 2001.6 / t + 2.6899;
  const double pressureTerm = 0.1191849 / t + 91.87212 / (t * t) + 25122730.0 / (t * t * t * t);
  return (log10Ka + pressureTerm * pressure) * std::log(10.0);
}

// Basis: 1 mol N2 and `feed` mol H2. At extent x: N2 = 1 - x, H2 = feed - 3x,
// NH3 = 2x, total = 1 + feed - 2x.
struct Mixture {
  double feed;
  double pressure;
  double lnKp;

  double maxExtent() const { return std::fmin(1.0, feed / 3.0); }

  double ammoniaPercent(double x) const { return 100.0 * 2.0 * x / (1.0 + feed - 2.0 * x); }

  /// ln of y_NH3 / (y_N2^1/2 y_H2^3/2 P) minus ln Kp: rises strictly from -inf at
  /// x = 0 to +inf at the limiting reactant's exhaustion.
  double residual(double x) const {
    return std::log(2.0 * x) - 0.5 * std::log(1.0 - x) - 1.5 * std::log(feed - 3.0 * x) +
           std::log(1.0 + feed - 2.0 * x) - std::log(pressure) - lnKp;
  }

  double slope(double x) const {
    return 1.0 / x + 0.5 / (1.0 - x) + 4.5 / (feed - 3.0 * x) - 2.0 / (1.0 + feed - 2.0 * x);
  }
};

bool within(double value, double low, double high) {
  return std::isfinite(value) && value >= low && value <= high;
}

/// Runs the iteration, one record per iterate; returns the number written.
int32_t solve(const Mixture& mixture, AmmoniaRow* rows) {
  constexpr double residualTolerance = 1e-13;
  double low = 0.0;
  double high = mixture.maxExtent();
  double x = 0.5 * (low + high);
  double previousStep = high - low;
  int32_t written = 0;
  while (written < AMMONIA_MAX_ITERATIONS) {
    const double f = mixture.residual(x);
    rows[written] = AmmoniaRow{x, mixture.ammoniaPercent(x), f};
    ++written;
    if (std::fabs(f) <= residualTolerance) {
      break;
    }
    if (f < 0.0) {
      low = x;
    } else {
      high = x;
    }
    // Newton where it stays inside the bracket and at least halves the step;
    // bisection otherwise, so the bracket always shrinks.
    const double df = mixture.slope(x);
    double next = x - f / df;
    if (!(next > low && next < high) || std::fabs(2.0 * f) > std::fabs(previousStep * df)) {
      next = 0.5 * (low + high);
    }
    previousStep = next - x;
    if (next == x || next <= low || next >= high) {
      break;  // the bracket has shrunk to adjacent doubles
    }
    x = next;
  }
  return written;
}

}  // namespace

extern "C" AMMONIA_API int32_t ammoniaSolver(double temperature, double pressure, double feed, AmmoniaRow* rows,
                                             int32_t* rowCount, int32_t* done) {
  const bool accepted = rows != nullptr && rowCount != nullptr &&
                        within(temperature, AMMONIA_MIN_TEMPERATURE, AMMONIA_MAX_TEMPERATURE) &&
                        within(pressure, AMMONIA_MIN_PRESSURE, AMMONIA_MAX_PRESSURE) &&
                        within(feed, AMMONIA_MIN_FEED, AMMONIA_MAX_FEED);
  int32_t result = 0;
  if (accepted) {
    const Mixture mixture{feed, pressure, lnEquilibriumConstant(temperature, pressure)};
    *rowCount = solve(mixture, rows);
    result = 1;
  } else {
    if (rows != nullptr) {
      rows[0] = AmmoniaRow{0.0, 0.0, std::numeric_limits<double>::quiet_NaN()};
    }
    if (rowCount != nullptr) {
      *rowCount = 1;
    }
  }
  if (done != nullptr) {
    *done = 1;
  }
  return result;
}
