// Newton-Raphson root finder shared by the solver libraries.
//
// One source is compiled into each solver library. The root finder reads the
// library's conditions record through the hidden symbol `libraryConditions`,
// which every library (and every test program that compiles this source)
// defines exactly once; with hidden visibility each library's copy binds to
// its own record and nothing crosses a library boundary.
#ifndef EQCHARTS_SOLVERS_NEWTON_NEWTON_H
#define EQCHARTS_SOLVERS_NEWTON_NEWTON_H

#include <cstdint>

namespace eq::solvers {

/// One 32-bit word of a conditions record: a single-precision value or a
/// 32-bit integer, according to the library's layout. Each word is always
/// written and read through the same member.
union ConditionWord {
  float real;
  std::int32_t integer;
};
static_assert(sizeof(ConditionWord) == 4, "a condition word is 32 bits");

/// Three consecutive 32-bit words describing the state being solved for.
struct Conditions {
  ConditionWord c1;
  ConditionWord c2;
  ConditionWord c3;
};
static_assert(sizeof(Conditions) == 12, "a conditions record is three consecutive words");

/// Residual or slope: F(x) or dF/dx for the conditions c1, c2, c3.
using Procedure = float (*)(const float& x, const ConditionWord& c1, const ConditionWord& c2,
                            const ConditionWord& c3);

// Hidden even without the project's visibility preset, so that no two copies
// of the root finder or of a record can ever bind across libraries.
#define EQCHARTS_SOLVERS_INTERNAL __attribute__((visibility("hidden")))

/// The conditions record of the library this root finder is built into.
extern EQCHARTS_SOLVERS_INTERNAL Conditions libraryConditions;

/// Newton iteration on F(x) = 0, starting from `x`.
///
/// Every argument is passed by reference. Each pass updates `x` to the new
/// estimate; after at least one pass `x` equals `xNew`. `status` on return:
///   0  the pass limit ended the search (maxIterations + 1 passes, or none
///      when maxIterations is negative),
///   1  the slope at the estimate was zero or not a number,
///   2  the relative step fell below xTolerance,
///   3  |F(xNew)| fell below fTolerance, or F(xNew) is not a number.
/// Later tests in a pass override earlier ones (3 over 2 over 1).
/// With no pass, `xNew` = x + 1 and `step`, `fNew` are left alone.
/// Working values are static: one search at a time per library.
EQCHARTS_SOLVERS_INTERNAL void newtonSolve(const Procedure& residual, const Procedure& slope,
                                           float& x, const float& xTolerance,
                                           const float& fTolerance,
                                           const std::int32_t& maxIterations, float& xNew,
                                           float& step, float& fNew, std::int32_t& status,
                                           std::int32_t& iterations);

}  // namespace eq::solvers

#endif  // EQCHARTS_SOLVERS_NEWTON_NEWTON_H
