#include "sulfur_equilibrium.h"

#include <cmath>

namespace eqcharts::solvers {
namespace {

// Constants are single precision (19.74 is therefore 19.7399998); every
// expression is evaluated in double and narrowed only where it is stored.
constexpr float k5281 = 5.281f;
constexpr float k22630 = 22630.0f;
constexpr float k000959 = 0.00959f;
constexpr float k28em6 = 2.8e-6f;
constexpr float k768 = 7.68f;
constexpr float k1987 = 1.987f;
constexpr float kOxygenFirstCase = 94.0f;
constexpr float kOxygenSecondCase = 19.74f;
constexpr float kHalf = 0.5f;
constexpr float kMinusHalf = -0.5f;
constexpr float kTwo = 2.0f;
constexpr float kFour = 4.0f;
constexpr float kSix = 6.0f;
constexpr float kHundred = 100.0f;

double d(float v) { return static_cast<double>(v); }

double oxygenConstant(const ConditionWord& feedCase) {
  return feedCase.integer == 0 ? d(kOxygenFirstCase) : d(kOxygenSecondCase);
}

}  // namespace

float sulfurKp(const float& temperature) {
  const double t = d(temperature);
  double e = std::log(t) * d(k5281);
  e = e + -(d(k22630) / t);
  e = e - t * d(k000959);
  e = e + (t * t) * d(k28em6);
  e = e - d(k768);
  e = e / d(k1987);
  return static_cast<float>(std::exp(-e));
}

float sulfurResidual(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                     const ConditionWord& feedCase) {
  const double kp = d(sulfurKp(temperature.real));
  const double b = oxygenConstant(feedCase);
  const double xd = d(x);
  // Real powers, not square roots: the results must match the power function's.
  double a = kp * std::pow(b - xd, d(kHalf));
  a = a * (d(kSix) - xd);
  a = a * std::pow(d(pressure.real), d(kHalf));
  const double u = std::pow(d(kHundred) - xd / d(kTwo), d(kHalf)) * xd;
  return static_cast<float>(u - a);
}

float sulfurSlope(const float& x, const ConditionWord& temperature, const ConditionWord& pressure,
                  const ConditionWord& feedCase) {
  const double kp = d(sulfurKp(temperature.real));
  const double b = oxygenConstant(feedCase);
  const double xd = d(x);
  const double A = std::pow(b - xd, d(kMinusHalf)) * (d(kSix) - xd) * d(kMinusHalf);
  const double B = A + -std::pow(b - xd, d(kHalf));
  const double G = (kp * B) * std::pow(d(pressure.real), d(kHalf));
  const double H = std::pow(d(kHundred) - xd / d(kTwo), d(kMinusHalf)) * (xd / d(kFour));
  return static_cast<float>((std::pow(d(kHundred) - xd / d(kTwo), d(kHalf)) - H) - G);
}

}  // namespace eqcharts::solvers
