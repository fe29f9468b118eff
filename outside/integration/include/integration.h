/*
 * libintegration: a cubic smoothing spline through sampled points, fitted by
 * `Splines` and kept inside the library, and evaluated by `Kvalu`.
 *
 * The entries are plain C functions bound by name at run time. Keep the
 * argument order, widths and passing exactly as declared; on x86-64 Linux there
 * is a single C calling convention.
 */
#ifndef EQCHARTS_OUTSIDE_INTEGRATION_INCLUDE_INTEGRATION_H
#define EQCHARTS_OUTSIDE_INTEGRATION_INCLUDE_INTEGRATION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define INTEGRATION_API __attribute__((visibility("default")))
#else
#define INTEGRATION_API
#endif

/** Fewest and most points that `Splines` fits. */
#define SPLINE_MIN_POINTS 4
#define SPLINE_MAX_POINTS 1000

/**
 * One sample: abscissa, ordinate, and a third field that the library ignores
 * (callers leave it 0). Every point weighs the same.
 */
typedef struct SplinePoint {
  float x;
  float y;
  float w;
} SplinePoint;

#ifdef __cplusplus
#define INTEGRATION_STATIC_ASSERT static_assert
#else
#define INTEGRATION_STATIC_ASSERT _Static_assert
#endif
INTEGRATION_STATIC_ASSERT(sizeof(SplinePoint) == 12, "a spline point is three floats, 12 bytes");
INTEGRATION_STATIC_ASSERT(offsetof(SplinePoint, y) == 4, "y follows x without a gap");
#undef INTEGRATION_STATIC_ASSERT

/**
 * Fits a natural cubic smoothing spline (Reinsch's method) through the first
 * `*pointCount` records of `points` and keeps it as the library's curve.
 *
 * smoothing: Reinsch's bound S on the sum of squared residuals,
 *            sum_i (f(x_i) - y_i)^2 <= S, in squared y units. Among the curves
 *            within that bound the fit is the one with the least integral of
 *            f''^2. So no point lies further than sqrt(S) from the curve; S = 0
 *            interpolates; an S at least as large as the residual sum of the
 *            least-squares straight line gives that line.
 *
 * The points are copied: the buffer may die after the call. `*pointCount` and
 * the points are only read.
 *
 * Returns 1 and replaces the library's curve on success. Returns 0 and keeps
 * the previous curve (if any) when: a pointer is null; `*pointCount` is below
 * SPLINE_MIN_POINTS or above SPLINE_MAX_POINTS; an x or y of the used records
 * or `smoothing` is NaN or infinite; `smoothing` is negative; the x are not
 * strictly increasing. The library never fails otherwise.
 *
 * Thread-safe: a fit is published whole; a concurrent `Kvalu` evaluates either
 * the previous curve or the new one.
 */
INTEGRATION_API int32_t Splines(int32_t* pointCount, float smoothing, SplinePoint* points);

/**
 * Evaluates the most recent successful fit at `*temperature` and writes the
 * result, rounded to single precision, to `*value`. Returns 1.
 *
 * `*temperature` is only read. Beyond the first and last abscissa the curve
 * continues as the straight line with the end value and end slope (a natural
 * spline has no curvature at its ends). A NaN abscissa gives a NaN value; an
 * infinite one gives the limit of that line.
 *
 * `aux` is accepted for the caller's sake and never read or written; it may be
 * null.
 *
 * Returns 0 and leaves `*value` alone before any successful fit, or when
 * `temperature` or `value` is null.
 */
INTEGRATION_API int32_t Kvalu(float* temperature, float* value, int32_t* aux);

/** Types of the entries, for binding them by name at run time. */
typedef int32_t (*SplinesFn)(int32_t* pointCount, float smoothing, SplinePoint* points);
typedef int32_t (*KvaluFn)(float* temperature, float* value, int32_t* aux);

#ifdef __cplusplus
}
#endif

#endif /* EQCHARTS_OUTSIDE_INTEGRATION_INCLUDE_INTEGRATION_H */
