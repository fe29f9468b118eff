#include "ethylene_equilibrium.h"

#include <cmath>

namespace eq::solvers {
namespace {

// Single-precision constants (273.15 is therefore 273.149994); expressions are
// evaluated in double and narrowed only where stored.
constexpr float kKelvinOffset = 273.15f;
constexpr float kActivation = 17000.0f;
constexpr float kPreExponential = 7.28e6f;
constexpr float kEthaneMoles = 1.0f;  // the ethane fed; x of it is converted
constexpr float kSquareSlope = 2.0f;   // d/dx of x^2 is 2 x

// Molar masses of ethane and water, in double.
constexpr double kEthaneMass = 30.0;
constexpr double kWaterMass = 18.0;

double d(float v) { return static_cast<double>(v); }

}  // namespace

float ethyleneKp(const float& temperature) {
  const double kelvin = d(temperature) + d(kKelvinOffset);
  const double exponent = -(d(kActivation) / kelvin);
  return static_cast<float>(std::exp(exponent) * d(kPreExponential));
}

float ethyleneResidual(const float& x, const ConditionWord& temperature,
                       const ConditionWord& pressure, const ConditionWord& moleRatio) {
  const double k = d(ethyleneKp(temperature.real));
  const double xd = d(x);
  double a = k * ((d(moleRatio.real) + xd) + d(kEthaneMoles));
  a = a * (d(kEthaneMoles) - xd);
  const double b = (d(pressure.real) * xd) * xd;
  return static_cast<float>(b - a);
}

float ethyleneSlope(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                    const ConditionWord& moleRatio) {
  const double k = d(ethyleneKp(temperature.real));
  const double xd = d(x);
  const double a = k * (xd * d(kSquareSlope) + d(moleRatio.real));
  return static_cast<float>(a + (xd * d(pressure.real)) * d(kSquareSlope));
}

Conditions ethyleneConditionsFor(double temperature, double pressure, double steamRatio) {
  const double moleRatio = steamRatio * kEthaneMass / kWaterMass;
  Conditions c{};
  c.c1.real = static_cast<float>(temperature);
  c.c2.real = static_cast<float>(pressure);
  c.c3.real = static_cast<float>(moleRatio);
  return c;
}

}  // namespace eq::solvers
