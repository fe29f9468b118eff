/*
 * libvitrasolve: equilibrium conversion of SO2 + 1/2 O2 <=> SO3 at pressure 1,
 * swept over 100 temperatures from 300 to 700 degrees C.
 *
 * The entry is a plain C function. Keep the argument order, widths and
 * passing exactly as declared (a 32-bit integer by value, then the table and
 * the done word by address): callers bind it by name at run time and rely on
 * this list; on x86-64 Linux there is a single C calling convention.
 */
#ifndef EQCHARTS_SOLVERS_VITRASOLVE_INCLUDE_VITRASOLVE_H
#define EQCHARTS_SOLVERS_VITRASOLVE_INCLUDE_VITRASOLVE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry is the library's only exported symbol; everything else is hidden. */
#if defined(__GNUC__)
#define VITRASOLVE_API __attribute__((visibility("default")))
#else
#define VITRASOLVE_API
#endif

/** Number of points that one call writes. */
#define SWEEP_POINT_COUNT 100

/** One point of the sweep: temperature in degrees C, conversion of SO2 in percent. */
typedef struct SweepPoint {
  double temperature;
  double conversion;
} SweepPoint;

#ifdef __cplusplus
#define VITRASOLVE_STATIC_ASSERT static_assert
#else
#define VITRASOLVE_STATIC_ASSERT _Static_assert
#endif
VITRASOLVE_STATIC_ASSERT(sizeof(SweepPoint) == 16, "a sweep point is two doubles, 16 bytes");
VITRASOLVE_STATIC_ASSERT(offsetof(SweepPoint, temperature) == 0, "temperature comes first");
VITRASOLVE_STATIC_ASSERT(offsetof(SweepPoint, conversion) == 8, "conversion follows without a gap");
#undef VITRASOLVE_STATIC_ASSERT

/**
 * Fills `points` with the equilibrium conversion at 100 temperatures in
 * ascending order, 300.0000305 to 700.0000305 degrees C (single-precision
 * temperatures widened to double), then sets `*done` to 1 as its last action.
 *
 * feedCase: 0 selects the oxygen-rich feed; every other value, negative or
 *           huge ones included, selects the second feed case and gives exactly
 *           the same table as 1. No value is rejected.
 * points:   100 records, all overwritten. A null pointer is not written.
 * done:     set to 1 whatever it held before. A null pointer is not written.
 *
 * The entry always returns: no error is reported, nothing is allocated, no
 * floating-point trap is enabled. Each call computes afresh; two calls with the
 * same feed case give bit-identical tables. Not re-entrant (static working
 * state): one call at a time per process.
 */
VITRASOLVE_API void sulfuricSolver(int32_t feedCase, SweepPoint points[SWEEP_POINT_COUNT], int32_t* done);

/** Type of `sulfuricSolver`, for binding the entry by name at run time. */
typedef void (*sulfuricSolverFn)(int32_t feedCase, SweepPoint* points, int32_t* done);

#ifdef __cplusplus
}
#endif

#endif /* EQCHARTS_SOLVERS_VITRASOLVE_INCLUDE_VITRASOLVE_H */
