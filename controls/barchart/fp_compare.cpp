// Ordered comparisons with the run time's NaN semantics, kept out of line.
#include "controls/barchart/fp_compare.h"

#include <cfenv>
#include <cmath>

namespace eq::barchart {

__attribute__((noinline)) bool belowOrUnordered(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    std::feraiseexcept(FE_INVALID);
    return true;
  }
  return a < b;
}

__attribute__((noinline)) bool above(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    std::feraiseexcept(FE_INVALID);
    return false;
  }
  return a > b;
}

}  // namespace eq::barchart
