// Test double of the outside spline library: Splines answers with the number
// in EQCHARTS_TEST_SPLINES_RESULT (1 when unset) and records what it was
// given; Kvalu answers with a fixed conversion of 42.25.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <integration.h>

namespace {
struct LastSplinesCall {
  int calls = 0;
  int32_t count = 0;
  float factor = 0;
  std::vector<SplinePoint> records;  // all 1,000 records of the caller's buffer
};
LastSplinesCall last;
}  // namespace

extern "C" {

INTEGRATION_API int32_t Splines(int32_t* pointCount, float smoothing, SplinePoint* points) {
  ++last.calls;
  last.count = *pointCount;
  last.factor = smoothing;
  last.records.assign(points, points + SPLINE_MAX_POINTS);
  const char* answer = std::getenv("EQCHARTS_TEST_SPLINES_RESULT");
  return answer ? static_cast<int32_t>(std::atoi(answer)) : 1;
}

INTEGRATION_API int32_t Kvalu(float* temperature, float* value, int32_t* aux) {
  (void)temperature, (void)aux;
  *value = 42.25f;
  return 1;
}

/// What the last Splines call received; records holds SPLINE_MAX_POINTS entries.
INTEGRATION_API int doubleSplinesCalls(int32_t* count, float* factor, const SplinePoint** records) {
  *count = last.count;
  *factor = last.factor;
  *records = last.records.data();
  return last.calls;
}
}
