#ifndef EQCHARTS_CONTROLS_BARCHART_FP_COMPARE_H
#define EQCHARTS_CONTROLS_BARCHART_FP_COMPARE_H

namespace eq::barchart {

// Ordered comparisons with the run time's semantics: a NaN operand raises the
// invalid-operation flag, "below" counts an unordered pair as below and
// "above" counts it as not above. They live out of line so that the compiler
// neither folds them nor moves them across the flag tests around them.

/// a < b, or true when either is NaN (raising the invalid-operation flag).
bool belowOrUnordered(double a, double b);
/// a > b; false when either is NaN (raising the invalid-operation flag).
bool above(double a, double b);

}  // namespace eq::barchart

#endif
