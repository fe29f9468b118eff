/*
 * libethyl: equilibrium conversion of C2H6 <=> C2H4 + H2 with steam as
 * diluent, at one temperature, pressure and steam/ethane ratio.
 *
 * The entry is a plain C function. Keep the argument order, widths and
 * passing exactly as declared (three doubles by value, then the conversion
 * and the done word by address): callers bind it by name at run time and rely
 * on this list; on x86-64 Linux there is a single C calling convention.
 */
#ifndef EQCHARTS_SOLVERS_ETHYL_INCLUDE_ETHYL_H
#define EQCHARTS_SOLVERS_ETHYL_INCLUDE_ETHYL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entry is the library's only exported symbol; everything else is hidden. */
#if defined(__GNUC__)
#define ETHYL_API __attribute__((visibility("default")))
#else
#define ETHYL_API
#endif

/**
 * Writes the equilibrium conversion (a fraction) to `*conversion`, then sets
 * `*done` to 1 as its last action.
 *
 * temperature: degrees C; pressure: in the unit of the equilibrium constant;
 * steamRatio: steam/ethane MASS ratio (turned into the mole ratio x 30 / 18 in
 * double). The three values are then narrowed to single precision, the
 * precision of the whole computation; the result is a single widened to double.
 *
 * Within temperature 500..1100, pressure 1..50 and ratio 0..0.5 the result is
 * a conversion between 0 and 1. Outside those ranges nothing is rejected: the
 * entry still returns, writes `*conversion` and sets `*done` to 1, and the
 * value is whatever the iteration ends on:
 *   - a not-a-number argument gives 10, the start value (the slope cannot be
 *     evaluated, so the search stops at once);
 *   - infinite or beyond-single arguments (1e308 narrows to infinity) give
 *     1 or not a number;
 *   - negative or very large values give a root of the same relation, which
 *     may lie outside 0..1, or not a number when a value overflows.
 * No floating-point trap is enabled and no error is reported. A null
 * `conversion` or `done` pointer is not written.
 *
 * Each call computes afresh; equal arguments give bit-identical results. Not
 * re-entrant (static working state): one call at a time per process.
 */
ETHYL_API void ethyleneSolver(double temperature, double pressure, double steamRatio,
                              double* conversion, int32_t* done);

/** Type of `ethyleneSolver`, for binding the entry by name at run time. */
typedef void (*ethyleneSolverFn)(double temperature, double pressure, double steamRatio,
                                 double* conversion, int32_t* done);

#ifdef __cplusplus
}
#endif

#endif /* EQCHARTS_SOLVERS_ETHYL_INCLUDE_ETHYL_H */
