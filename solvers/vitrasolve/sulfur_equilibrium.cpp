#include "sulfur_equilibrium.h"

#include <cmath>

namespace eq::solvers {
namespace {

// Constants are single precision (19.74 is therefore 19.7399998); every
// expression is evaluated in double and narrowed only where it is stored.
// The equilibrium constant's fit: -ln Kp = (a ln T - b / T - c T + d T^2 - e) / R.
constexpr float kLogTemperatureCoefficient = 5.281f;       // a
constexpr float kInverseTemperatureCoefficient = 22630.0f;  // b
constexpr float kTemperatureCoefficient = 0.00959f;         // c
constexpr float kSquaredTemperatureCoefficient = 2.8e-6f;   // d
constexpr float kConstantTerm = 7.68f;                      // e
constexpr float kGasConstant = 1.987f;                      // R, cal/(mol K)
constexpr float kOxygenFirstCase = 94.0f;
constexpr float kOxygenSecondCase = 19.74f;
// Square roots are taken as real powers (see sulfurResidual).
constexpr float kSquareRoot = 0.5f;
constexpr float kInverseSquareRoot = -0.5f;
// Each mole of trioxide formed takes half a mole out of the mixture.
constexpr float kMolesFormedPerMoleLost = 2.0f;
// d/dx of x sqrt(F - x/2) brings x / (2 x 2) before the inverse root.
constexpr float kSlopeDivisor = 4.0f;
constexpr float kFeedMoles = 100.0f;  // the feed the mole counts refer to

double d(float v) { return static_cast<double>(v); }

double oxygenConstant(const ConditionWord& feedCase) {
  return feedCase.integer == 0 ? d(kOxygenFirstCase) : d(kOxygenSecondCase);
}

}  // namespace

float sulfurKp(const float& temperature) {
  const double t = d(temperature);
  double e = std::log(t) * d(kLogTemperatureCoefficient);
  e = e + -(d(kInverseTemperatureCoefficient) / t);
  e = e - t * d(kTemperatureCoefficient);
  e = e + (t * t) * d(kSquaredTemperatureCoefficient);
  e = e - d(kConstantTerm);
  e = e / d(kGasConstant);
  return static_cast<float>(std::exp(-e));
}

float sulfurResidual(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                     const ConditionWord& feedCase) {
  const double kp = d(sulfurKp(temperature.real));
  const double b = oxygenConstant(feedCase);
  const double xd = d(x);
  // Real powers, not square roots: the results must match the power function's.
  double a = kp * std::pow(b - xd, d(kSquareRoot));
  a = a * (d(kSulfurDioxideMoles) - xd);
  a = a * std::pow(d(pressure.real), d(kSquareRoot));
  const double u = std::pow(d(kFeedMoles) - xd / d(kMolesFormedPerMoleLost), d(kSquareRoot)) * xd;
  return static_cast<float>(u - a);
}

float sulfurSlope(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                  const ConditionWord& feedCase) {
  const double kp = d(sulfurKp(temperature.real));
  const double b = oxygenConstant(feedCase);
  const double xd = d(x);
  const double A = std::pow(b - xd, d(kInverseSquareRoot)) * (d(kSulfurDioxideMoles) - xd) * d(kInverseSquareRoot);
  const double B = A + -std::pow(b - xd, d(kSquareRoot));
  const double G = (kp * B) * std::pow(d(pressure.real), d(kSquareRoot));
  const double H = std::pow(d(kFeedMoles) - xd / d(kMolesFormedPerMoleLost), d(kInverseSquareRoot)) * (xd / d(kSlopeDivisor));
  return static_cast<float>((std::pow(d(kFeedMoles) - xd / d(kMolesFormedPerMoleLost), d(kSquareRoot)) - H) - G);
}

}  // namespace eq::solvers
