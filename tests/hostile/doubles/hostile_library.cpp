// One stand-in for every outside library a control binds by name. The test
// copies it under the name it plays (libethyl.so, libammonia.so,
// libvitrasolve.so, libintegration.so), so only the entry the control asks
// for is ever used. EQCHARTS_HOSTILE_MODE, read at every call, picks how the
// entry misbehaves; "good" (or unset) keeps the call contract.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <ammonia.h>
#include <ethyl.h>
#include <integration.h>
#include <vitrasolve.h>

namespace {

std::string_view mode() {
  const char* m = std::getenv("EQCHARTS_HOSTILE_MODE");
  return m ? m : "good";
}

/// The result value a mode leaves in the output, or `good` for the others.
double outputFor(std::string_view m, double good) {
  if (m == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (m == "inf") return std::numeric_limits<double>::infinity();
  if (m == "-inf") return -std::numeric_limits<double>::infinity();
  if (m == "huge") return 1e307;
  return good;
}

/// Raises the flags the control tests, as a solver whose arithmetic went
/// wrong and that returned anyway.
void raiseFlagsIfAsked(std::string_view m) {
  if (m == "fpflags") std::feraiseexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void setDone(std::string_view m, int32_t* done) {
  if (m == "nodone") return;
  *done = m == "done-negative" ? -7 : 1;
}

}  // namespace

extern "C" {

/// The percentage the "good" ammonia mode reports (record 3).
constexpr double kGoodAmmoniaPercent = 12.5;
/// The conversion (fraction) the "good" ethylene mode reports.
constexpr double kGoodEthyleneConversion = 0.25;

ETHYL_API void ethyleneSolver(double, double, double, double* conversion, int32_t* done) {
  const std::string_view m = mode();
  *conversion = outputFor(m, kGoodEthyleneConversion);
  raiseFlagsIfAsked(m);
  setDone(m, done);
}

AMMONIA_API int32_t ammoniaSolver(double, double, double, AmmoniaRow* rows, int32_t* rowCount, int32_t* done) {
  const std::string_view m = mode();
  // Every record gets the same answer, so whichever record is named the
  // value is known; only the modes below name a record outside 1..1000.
  for (int32_t k = 0; k < AMMONIA_ROW_CAPACITY; ++k) rows[k] = AmmoniaRow{0.5, outputFor(m, kGoodAmmoniaPercent), 0.0};
  if (m.starts_with("rowcount=")) *rowCount = std::atoi(m.data() + std::strlen("rowcount="));
  raiseFlagsIfAsked(m);
  setDone(m, done);
  return 1;
}

VITRASOLVE_API void sulfuricSolver(int32_t, SweepPoint* points, int32_t* done) {
  const std::string_view m = mode();
  for (int k = 0; k < SWEEP_POINT_COUNT; ++k) {
    // A smooth falling curve over 300..696 degrees; the bad modes spoil every other point.
    const double good = 99.0 - 0.0005 * (4.0 * k) * (4.0 * k);
    points[k].temperature = 300.0 + 4.0 * k;
    points[k].conversion = k % 2 == 0 ? outputFor(m, good) : good;
  }
  raiseFlagsIfAsked(m);
  setDone(m, done);
}

INTEGRATION_API int32_t Splines(int32_t*, float, SplinePoint*) {
  const std::string_view m = mode();
  raiseFlagsIfAsked(m);
  return m == "splines-fail" ? 0 : 1;
}

/// The conversion the "good" read-out reports, whatever the temperature.
constexpr float kGoodReadout = 42.5f;

INTEGRATION_API int32_t Kvalu(float*, float* value, int32_t*) {
  const std::string_view m = mode();
  raiseFlagsIfAsked(m);
  if (m == "kvalu-silent") return 0;
  *value = m == "kvalu-nan" ? std::numeric_limits<float>::quiet_NaN() : kGoodReadout;
  return 1;
}

}  // extern "C"
