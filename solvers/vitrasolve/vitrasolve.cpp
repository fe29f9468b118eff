// The sweep entry of libvitrasolve.
#include "vitrasolve.h"

#include <cstdint>

#include "newton.h"
#include "sulfur_equilibrium.h"

namespace eq::solvers {

// This library's conditions record; the root finder compiled into the library
// binds to it. Words: temperature (K), pressure, feed case as passed.
Conditions libraryConditions{};

namespace {

Conditions& sulfurConditions = libraryConditions;

constexpr float kStart = 10.0f;
constexpr float kPressure = 1.0f;
constexpr float kTolerance = 1e-6f;
constexpr std::int32_t kPassLimit = 100;
constexpr float kFirstKelvin = 573.15f;    // 573.150024
constexpr float kKelvinOffset = 273.15f;   // 273.149994
constexpr float kPercent = 100.0f;

// Working values, static like the root finder's.
float x;
float dT;
float xNew;
float step;
float fNew;
std::int32_t status;
std::int32_t iterations;

constexpr Procedure residual = &sulfurResidual;
constexpr Procedure slope = &sulfurSlope;

}  // namespace
}  // namespace eq::solvers

extern "C" void sulfuricSolver(int32_t feedCase, SweepPoint points[SWEEP_POINT_COUNT], int32_t* done) {
  using namespace eq::solvers;
  x = kStart;
  sulfurConditions.c2.real = kPressure;
  sulfurConditions.c3.integer = feedCase;
  dT = 400.0f / 99.0f;  // nearest single to 400/99: 4.0404038

  for (std::int32_t i = 1; i <= SWEEP_POINT_COUNT; ++i) {
    // Product and sum are exact in double; only the temperature is rounded.
    const float t = static_cast<float>(static_cast<double>(i - 1) * static_cast<double>(dT) +
                                       static_cast<double>(kFirstKelvin));
    sulfurConditions.c1.real = t;
    // Warm start: x still holds the previous temperature's root.
    newtonSolve(residual, slope, x, kTolerance, kTolerance, kPassLimit, xNew, step, fNew, status,
                iterations);
    if (points != nullptr) {
      SweepPoint& point = points[i - 1];
      point.temperature = static_cast<double>(t) - static_cast<double>(kKelvinOffset);
      point.conversion = static_cast<double>(xNew) / static_cast<double>(kSulfurDioxideMoles) *
                         static_cast<double>(kPercent);
    }
  }
  if (done != nullptr) {
    *done = 1;
  }
}
