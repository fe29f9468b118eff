#include "newton.h"

#include <cmath>
#include <limits>

namespace eq::solvers {
namespace {

// Working values live in static storage, like the rest of the solvers' state;
// each is written before it is read within a call.
float fPrev;
float s;
float rel;

// Keeps the relative step finite when the new estimate is exactly zero.
constexpr float kTiny = 1e-20f;

}  // namespace

void newtonSolve(const Procedure& residual, const Procedure& slope, float& x,
                 const float& xTolerance, const float& fTolerance,
                 const std::int32_t& maxIterations, float& xNew, float& step, float& fNew,
                 std::int32_t& status, std::int32_t& iterations) {
  const Conditions& c = libraryConditions;
  iterations = 0;
  status = 0;
  fPrev = residual(x, c.c1, c.c2, c.c3);
  xNew = static_cast<float>(static_cast<double>(x) + 1.0);

  while (iterations <= maxIterations && status == 0) {
    s = slope(x, c.c1, c.c2, c.c3);
    // A not-a-number slope counts as zero: no step can be formed from it.
    if (s == 0.0f || std::isnan(s)) {
      status = 1;
      step = static_cast<float>(static_cast<double>(xNew) - static_cast<double>(x));
      xNew = x;
    } else {
      step = static_cast<float>(static_cast<double>(fPrev) / static_cast<double>(s));
      xNew = static_cast<float>(static_cast<double>(x) - static_cast<double>(step));
    }
    fNew = residual(xNew, c.c1, c.c2, c.c3);
    // The divisor's sum stays in double; only the quotient is narrowed.
    rel = static_cast<float>(std::fabs(static_cast<double>(step)) /
                             (std::fabs(static_cast<double>(xNew)) + static_cast<double>(kTiny)));
    if (xTolerance > rel) {
      status = 2;
    }
    // Written as a negated >= so that a not-a-number residual also stops the search.
    if (!(std::fabs(fNew) >= fTolerance)) {
      status = 3;
    }
    x = xNew;
    fPrev = fNew;
    if (iterations == std::numeric_limits<std::int32_t>::max()) {
      break;  // the pass count cannot grow further; the limit has ended the search
    }
    ++iterations;
  }
}

}  // namespace eq::solvers
