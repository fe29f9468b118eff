/*
 * libammonia: equilibrium of the ammonia synthesis N2 + 3 H2 <=> 2 NH3 for a
 * feed of hydrogen and nitrogen only, at a given temperature and pressure.
 *
 * The entry is a plain C function bound by name at run time. Keep the argument
 * order, widths and passing exactly as declared (three doubles by value, then
 * the table, the record number and the done word by address); on x86-64 Linux
 * there is a single C calling convention.
 */
#ifndef EQCHARTS_OUTSIDE_AMMONIA_INCLUDE_AMMONIA_H
#define EQCHARTS_OUTSIDE_AMMONIA_INCLUDE_AMMONIA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define AMMONIA_API __attribute__((visibility("default")))
#else
#define AMMONIA_API
#endif

/** Records the caller's table must hold. */
#define AMMONIA_ROW_CAPACITY 1000
/** Iteration limit: a call never writes more records than this. */
#define AMMONIA_MAX_ITERATIONS 100

/** Accepted conditions, bounds included. */
#define AMMONIA_MIN_TEMPERATURE 200.0  /* degrees C */
#define AMMONIA_MAX_TEMPERATURE 1000.0 /* degrees C */
#define AMMONIA_MIN_PRESSURE 1.0       /* atm */
#define AMMONIA_MAX_PRESSURE 1000.0    /* atm */
#define AMMONIA_MIN_FEED 0.1           /* mol H2 per mol N2 */
#define AMMONIA_MAX_FEED 10.0          /* mol H2 per mol N2 */

/**
 * One iterate of the solution: the table is the iteration history.
 *
 * extent:         mol N2 converted per mol N2 fed (0 .. min(1, feed / 3)).
 * ammoniaPercent: NH3 mole percentage of the equilibrium mixture at `extent`.
 * residual:       ln(Kp) of the mixture at `extent` minus ln(Kp) of the
 *                 correlation; zero at equilibrium.
 */
typedef struct AmmoniaRow {
  double extent;
  double ammoniaPercent;
  double residual;
} AmmoniaRow;

#ifdef __cplusplus
#define AMMONIA_STATIC_ASSERT static_assert
#else
#define AMMONIA_STATIC_ASSERT _Static_assert
#endif
AMMONIA_STATIC_ASSERT(sizeof(AmmoniaRow) == 24, "a row is three doubles, 24 bytes");
AMMONIA_STATIC_ASSERT(offsetof(AmmoniaRow, ammoniaPercent) == 8, "the percentage is the second double");
#undef AMMONIA_STATIC_ASSERT

/**
 * Solves for the equilibrium NH3 mole percentage.
 *
 * temperature: degrees C, pressure: atm (total), feed: H2/N2 mole ratio of the
 * feed (3 is stoichiometric). The equilibrium constant comes from the
 * Gillespie-Beattie correlation with its pressure term; partial pressures are
 * y_i * P.
 *
 * rows:     table of at least AMMONIA_ROW_CAPACITY records. Record k (1-based)
 *           receives iterate k; at most AMMONIA_MAX_ITERATIONS records are
 *           written, the others are left alone.
 * rowCount: receives the 1-based number of the last record written, the
 *           converged one; its second double is the answer. Always 1..1000.
 * done:     set to 1 as the call's last action, whatever happened before.
 *
 * Returns 1 when the conditions were accepted and solved.
 *
 * Returns 0, without solving, when a condition is NaN, infinite or outside the
 * AMMONIA_MIN_* .. AMMONIA_MAX_* ranges, or when `rows` or `rowCount` is null.
 * Then, where the pointers allow: record 1 becomes {0.0, 0.0, NaN} (no
 * ammonia, an undefined residual), `*rowCount` becomes 1 and `*done` becomes 1.
 * A null `done` is not written.
 *
 * Pure: no static state, nothing allocated, safe to call from several threads.
 */
AMMONIA_API int32_t ammoniaSolver(double temperature, double pressure, double feed, AmmoniaRow* rows,
                                  int32_t* rowCount, int32_t* done);

/** Type of `ammoniaSolver`, for binding the entry by name at run time. */
typedef int32_t (*ammoniaSolverFn)(double temperature, double pressure, double feed, AmmoniaRow* rows,
                                   int32_t* rowCount, int32_t* done);

#ifdef __cplusplus
}
#endif

#endif /* EQCHARTS_OUTSIDE_AMMONIA_INCLUDE_AMMONIA_H */
