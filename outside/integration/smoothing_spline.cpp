#include "smoothing_spline.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

namespace eq::integration {

namespace {

// Notation of the method: h the knot spacings, Q the (n x n-2) second-difference
// matrix, R the (n-2 x n-2) tridiagonal matrix of the natural spline, so that a
// spline's values g and interior second derivatives c satisfy Q^T g = R c.
// With p >= 0, u solves (Q^T Q + p R) u = Q^T y; the residuals y - g are Q u
// and c = p u. p = 0 gives the least-squares line, p -> infinity interpolates,
// and the residual sum falls strictly as p grows.

/// Symmetric positive definite band matrix with two off-diagonals.
struct Pentadiagonal {
  std::vector<double> diagonal;
  std::vector<double> first;   // A(i, i+1)
  std::vector<double> second;  // A(i, i+2)

  explicit Pentadiagonal(std::size_t n) : diagonal(n, 0.0), first(n, 0.0), second(n, 0.0) {}

  /// Solves A u = b by LDL^T factorisation.
  std::vector<double> solve(std::span<const double> b) const {
    const std::size_t n = diagonal.size();
    std::vector<double> d(n), l1(n, 0.0), l2(n, 0.0), z(b.begin(), b.end());
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= 2) {
        l2[i] = second[i - 2] / d[i - 2];
      }
      if (i >= 1) {
        const double coupled = i >= 2 ? l2[i] * d[i - 2] * l1[i - 1] : 0.0;
        l1[i] = (first[i - 1] - coupled) / d[i - 1];
      }
      d[i] = diagonal[i];
      if (i >= 1) d[i] -= l1[i] * l1[i] * d[i - 1];
      if (i >= 2) d[i] -= l2[i] * l2[i] * d[i - 2];
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= 1) z[i] -= l1[i] * z[i - 1];
      if (i >= 2) z[i] -= l2[i] * z[i - 2];
    }
    for (std::size_t i = 0; i < n; ++i) {
      z[i] /= d[i];
    }
    for (std::size_t k = n; k-- > 0;) {
      if (k + 1 < n) z[k] -= l1[k + 1] * z[k + 1];
      if (k + 2 < n) z[k] -= l2[k + 2] * z[k + 2];
    }
    return z;
  }
};

class ReinschSystem {
 public:
  ReinschSystem(std::span<const double> x, std::span<const double> y) : m_(x.size() - 2) {
    const std::size_t n = x.size();
    std::vector<double> h(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      h[i] = x[i + 1] - x[i];
    }
    // Column j of Q (interior knot j + 1) holds a, b, c in rows j, j+1, j+2.
    a_.resize(m_);
    b_.resize(m_);
    c_.resize(m_);
    rDiagonal_.resize(m_);
    rFirst_.assign(m_, 0.0);
    qty_.resize(m_);
    for (std::size_t j = 0; j < m_; ++j) {
      a_[j] = 1.0 / h[j];
      c_[j] = 1.0 / h[j + 1];
      b_[j] = -a_[j] - c_[j];
      rDiagonal_[j] = (h[j] + h[j + 1]) / 3.0;
      if (j + 1 < m_) rFirst_[j] = h[j + 1] / 6.0;
      qty_[j] = a_[j] * y[j] + b_[j] * y[j + 1] + c_[j] * y[j + 2];
    }
  }

  /// Interior second derivatives of the interpolating natural spline.
  std::vector<double> interpolatingCurvature() const {
    Pentadiagonal r(m_);
    r.diagonal = rDiagonal_;
    r.first = rFirst_;
    return r.solve(qty_);
  }

  /// u(p) for p > 0.
  std::vector<double> solve(double p) const {
    Pentadiagonal a(m_);
    for (std::size_t j = 0; j < m_; ++j) {
      a.diagonal[j] = a_[j] * a_[j] + b_[j] * b_[j] + c_[j] * c_[j] + p * rDiagonal_[j];
      if (j + 1 < m_) a.first[j] = b_[j] * a_[j + 1] + c_[j] * b_[j + 1] + p * rFirst_[j];
      if (j + 2 < m_) a.second[j] = c_[j] * a_[j + 2];
    }
    return a.solve(qty_);
  }

  /// Residuals y - g = Q u at the n knots.
  std::vector<double> residuals(std::span<const double> u) const {
    std::vector<double> r(m_ + 2, 0.0);
    for (std::size_t j = 0; j < m_; ++j) {
      r[j] += a_[j] * u[j];
      r[j + 1] += b_[j] * u[j];
      r[j + 2] += c_[j] * u[j];
    }
    return r;
  }

  double residualSum(double p) const {
    const std::vector<double> r = residuals(solve(p));
    double sum = 0.0;
    for (double v : r) sum += v * v;
    return sum;
  }

  /// A p at which the two parts of the matrix weigh about the same.
  double balancedP() const {
    double qq = 0.0;
    double rr = 0.0;
    for (std::size_t j = 0; j < m_; ++j) {
      qq += a_[j] * a_[j] + b_[j] * b_[j] + c_[j] * c_[j];
      rr += rDiagonal_[j];
    }
    return qq / rr;
  }

  std::size_t interiorCount() const { return m_; }

 private:
  std::size_t m_;
  std::vector<double> a_, b_, c_;
  std::vector<double> rDiagonal_, rFirst_;
  std::vector<double> qty_;
};

/// Residual sum of squares of the least-squares straight line, and the line.
struct LineFit {
  double intercept;
  double slope;
  double residualSum;
};

LineFit fitLine(std::span<const double> x, std::span<const double> y) {
  const double n = static_cast<double>(x.size());
  double meanX = 0.0;
  double meanY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    meanX += x[i];
    meanY += y[i];
  }
  meanX /= n;
  meanY /= n;
  double sxx = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - meanX) * (x[i] - meanX);
    sxy += (x[i] - meanX) * (y[i] - meanY);
  }
  const double slope = sxy / sxx;
  LineFit line{meanY - slope * meanX, slope, 0.0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double r = y[i] - (line.intercept + slope * x[i]);
    line.residualSum += r * r;
  }
  return line;
}

}  // namespace

SmoothingSpline::SmoothingSpline(std::vector<double> x, std::vector<double> value, std::vector<double> curvature)
    : x_(std::move(x)), value_(std::move(value)), curvature_(std::move(curvature)) {
  const std::size_t n = x_.size();
  const double h0 = x_[1] - x_[0];
  const double hn = x_[n - 1] - x_[n - 2];
  // Natural ends: curvature_ is 0 at both, so only the neighbour's term stays.
  startSlope_ = (value_[1] - value_[0]) / h0 - h0 * curvature_[1] / 6.0;
  endSlope_ = (value_[n - 1] - value_[n - 2]) / hn + hn * curvature_[n - 2] / 6.0;
}

SmoothingSpline SmoothingSpline::fit(std::span<const double> x, std::span<const double> y, double residualBound) {
  assert(x.size() >= 4 && x.size() == y.size() && "fit needs at least 4 points with one y each");
  assert(residualBound >= 0.0 && "the residual bound is a sum of squares");
  const std::size_t n = x.size();
  std::vector<double> knots(x.begin(), x.end());
  std::vector<double> curvature(n, 0.0);

  const LineFit line = fitLine(x, y);
  if (line.residualSum <= residualBound) {
    std::vector<double> value(n);
    for (std::size_t i = 0; i < n; ++i) value[i] = line.intercept + line.slope * x[i];
    return SmoothingSpline(std::move(knots), std::move(value), std::move(curvature));
  }

  const ReinschSystem system(x, y);
  if (residualBound == 0.0) {
    const std::vector<double> c = system.interpolatingCurvature();
    std::copy(c.begin(), c.end(), curvature.begin() + 1);
    return SmoothingSpline(std::move(knots), std::vector<double>(y.begin(), y.end()), std::move(curvature));
  }

  // The residual sum falls from the line's (above the bound) towards 0 as p
  // rises. Bracket the p where it meets the bound on a log scale, then close in
  // with the Illinois variant of regula falsi on ln(sum) - ln(bound), which
  // falls monotonically in ln p. The answer is taken from the side within the
  // bound, so no point ever lies further than sqrt(bound) from the curve.
  const double logBound = std::log(residualBound);
  auto excess = [&](double logP) { return std::log(system.residualSum(std::exp(logP))) - logBound; };
  constexpr double decade = 2.302585092994046;
  constexpr int maxDecades = 80;
  double logLow = std::log(system.balancedP());
  double fLow = excess(logLow);
  double logHigh = logLow;
  double fHigh = fLow;
  for (int k = 0; k < maxDecades && fLow <= 0.0; ++k) {
    logHigh = logLow;
    fHigh = fLow;
    logLow -= decade;
    fLow = excess(logLow);
  }
  for (int k = 0; k < maxDecades && fHigh > 0.0; ++k) {
    logLow = logHigh;
    fLow = fHigh;
    logHigh += decade;
    fHigh = excess(logHigh);
  }
  if (fLow > 0.0 && fHigh <= 0.0) {
    constexpr int maxSteps = 200;
    constexpr double tolerance = 1e-10;
    int lastMoved = 0;
    for (int step = 0; step < maxSteps && std::fabs(fHigh) > tolerance && logHigh - logLow > 1e-12; ++step) {
      double next = logHigh - fHigh * (logHigh - logLow) / (fHigh - fLow);
      if (!(next > logLow && next < logHigh)) next = 0.5 * (logLow + logHigh);
      const double fNext = excess(next);
      if (fNext > 0.0) {
        logLow = next;
        fLow = fNext;
        if (lastMoved == -1) fHigh *= 0.5;
        lastMoved = -1;
      } else {
        logHigh = next;
        fHigh = fNext;
        if (lastMoved == 1) fLow *= 0.5;
        lastMoved = 1;
      }
    }
  }
  // Without a bracket (a bound below what rounding lets the solve reach) the
  // largest p tried is the closest to interpolation there is.
  const double p = std::exp(logHigh);
  const std::vector<double> u = system.solve(p);
  const std::vector<double> r = system.residuals(u);
  std::vector<double> value(n);
  for (std::size_t i = 0; i < n; ++i) value[i] = y[i] - r[i];
  for (std::size_t j = 0; j < system.interiorCount(); ++j) curvature[j + 1] = p * u[j];
  return SmoothingSpline(std::move(knots), std::move(value), std::move(curvature));
}

double SmoothingSpline::operator()(double t) const {
  const std::size_t n = x_.size();
  if (std::isnan(t)) return t;
  if (t < x_[0]) {
    return startSlope_ == 0.0 ? value_[0] : value_[0] + startSlope_ * (t - x_[0]);
  }
  if (t > x_[n - 1]) {
    return endSlope_ == 0.0 ? value_[n - 1] : value_[n - 1] + endSlope_ * (t - x_[n - 1]);
  }
  // Interval i with x_[i] <= t <= x_[i+1]; the last knot belongs to the last interval.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), t) - x_.begin());
  i = std::min(i, n - 1) - 1;
  const double h = x_[i + 1] - x_[i];
  const double a = (x_[i + 1] - t) / h;
  const double b = (t - x_[i]) / h;
  // At a knot one weight is exactly 1 and the other 0, so the knot's value comes back unchanged.
  return a * value_[i] + b * value_[i + 1] +
         ((a * a * a - a) * curvature_[i] + (b * b * b - b) * curvature_[i + 1]) * h * h / 6.0;
}

}  // namespace eq::integration
