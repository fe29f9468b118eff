// The library's two entries. The fitted curve is the only state: one immutable
// curve, replaced whole by each successful fit and shared with the evaluations
// running at that moment.
#include "integration.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "smoothing_spline.h"

namespace {

using eq::integration::SmoothingSpline;

std::mutex curveMutex;
std::shared_ptr<const SmoothingSpline> currentCurve;  // guarded by curveMutex

std::shared_ptr<const SmoothingSpline> latestCurve() {
  const std::lock_guard lock(curveMutex);
  return currentCurve;
}

void publish(std::shared_ptr<const SmoothingSpline> curve) {
  const std::lock_guard lock(curveMutex);
  currentCurve = std::move(curve);
}

}  // namespace

extern "C" INTEGRATION_API int32_t Splines(int32_t* pointCount, float smoothing, SplinePoint* points) {
  if (pointCount == nullptr || points == nullptr) return 0;
  const int32_t count = *pointCount;
  if (count < SPLINE_MIN_POINTS || count > SPLINE_MAX_POINTS) return 0;
  if (!std::isfinite(smoothing) || smoothing < 0.0f) return 0;
  try {
    std::vector<double> x(static_cast<std::size_t>(count));
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = points[i].x;
      y[i] = points[i].y;
      if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return 0;
      if (i > 0 && !(x[i] > x[i - 1])) return 0;
    }
    publish(std::make_shared<const SmoothingSpline>(SmoothingSpline::fit(x, y, smoothing)));
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;  // no exception leaves the library; the previous curve stays
  }
}

extern "C" INTEGRATION_API int32_t Kvalu(float* temperature, float* value, int32_t* /*aux: never touched*/) {
  if (temperature == nullptr || value == nullptr) return 0;
  const std::shared_ptr<const SmoothingSpline> curve = latestCurve();
  if (!curve) return 0;
  const float at = *temperature;
  *value = static_cast<float>((*curve)(at));
  return 1;
}
