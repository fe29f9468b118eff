// Natural cubic smoothing spline fitted by Reinsch's method.
#ifndef EQCHARTS_OUTSIDE_INTEGRATION_SMOOTHING_SPLINE_H
#define EQCHARTS_OUTSIDE_INTEGRATION_SMOOTHING_SPLINE_H

#include <span>
#include <vector>

namespace eq::integration {

/// A natural cubic spline by its knots, its values there and its second
/// derivatives there (zero at both ends), continued linearly beyond the ends.
class SmoothingSpline {
 public:
  /// Fits the curve with the least integral of f''^2 among those whose sum of
  /// squared residuals at the points is at most `residualBound` (Reinsch, Numer.
  /// Math. 10 (1967) 177). The caller has checked the input: at least 4 points,
  /// x strictly increasing, every value finite, residualBound >= 0.
  static SmoothingSpline fit(std::span<const double> x, std::span<const double> y, double residualBound);

  /// Value at t: the cubic of t's interval, or the end line outside the knots.
  double operator()(double t) const;

  std::span<const double> knots() const { return x_; }
  std::span<const double> values() const { return value_; }

 private:
  SmoothingSpline(std::vector<double> x, std::vector<double> value, std::vector<double> curvature);

  std::vector<double> x_;
  std::vector<double> value_;
  std::vector<double> curvature_;  // second derivative at each knot
  double startSlope_;
  double endSlope_;
};

}  // namespace eq::integration

#endif  // EQCHARTS_OUTSIDE_INTEGRATION_SMOOTHING_SPLINE_H
