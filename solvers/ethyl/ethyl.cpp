// The equilibrium entry of libethyl.
#include "ethyl.h"

#include <cstdint>

#include "ethylene_equilibrium.h"
#include "newton.h"

namespace eq::solvers {

// This library's conditions record; the root finder compiled into the library
// binds to it. Words: temperature (degrees C), pressure, steam/ethane mole ratio.
Conditions libraryConditions{};

namespace {

Conditions& ethyleneConditions = libraryConditions;

constexpr float kStart = 10.0f;
constexpr float kTolerance = 1e-6f;
constexpr std::int32_t kPassLimit = 100;

// Working values, static like the root finder's.
float x;
float xNew;
float step;
float fNew;
std::int32_t status;
std::int32_t iterations;

constexpr Procedure residual = &ethyleneResidual;
constexpr Procedure slope = &ethyleneSlope;

}  // namespace
}  // namespace eq::solvers

extern "C" void ethyleneSolver(double temperature, double pressure, double steamRatio,
                               double* conversion, int32_t* done) {
  using namespace eq::solvers;
  x = kStart;
  ethyleneConditions = ethyleneConditionsFor(temperature, pressure, steamRatio);
  newtonSolve(residual, slope, x, kTolerance, kTolerance, kPassLimit, xNew, step, fNew, status,
              iterations);
  if (conversion != nullptr) {
    *conversion = static_cast<double>(xNew);
  }
  if (done != nullptr) {
    *done = 1;
  }
}
