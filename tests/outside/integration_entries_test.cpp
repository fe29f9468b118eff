// libintegration through its exported entries.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "integration.h"

namespace {

// Float NaN and infinity, used both to spoil buffers after a fit and as rejected inputs.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();
constexpr float inff = std::numeric_limits<float>::infinity();

std::vector<SplinePoint> sample(int count, double (*f)(double), double from = 300.0, double to = 700.0) {
  std::vector<SplinePoint> points(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // Evenly spaced from from to to, both ends included: count 5 over 300..700 gives 300, 400,
    // 500, 600, 700. count must be at least 2, otherwise the step divides by zero.
    const double x = from + (to - from) * k / (count - 1);
    points[static_cast<std::size_t>(k)] = SplinePoint{static_cast<float>(x), static_cast<float>(f(x)), 0.0f};
  }
  return points;
}

// Equilibrium-conversion-like fall over the sweep's range.
double conversionCurve(double x) { return 100.0 / (1.0 + std::exp((x - 700.0) / 60.0)); }
// A straight line, 12.5 at 0 falling by 0.0625 per unit: -6.25 at 300 and -31.25 at 700.
double line(double x) { return 12.5 - 0.0625 * x; }

// Fits a copy of the points and then spoils the copy: the library must have
// taken what it needs during the call.
int32_t fit(const std::vector<SplinePoint>& points, float smoothing, std::optional<int32_t> count = std::nullopt) {
  std::vector<SplinePoint> buffer = points;
  // An explicit count overrides the vector size, so tests can pass counts smaller or larger than
  // the buffer, negative, or zero.
  int32_t pointCount = count.value_or(static_cast<int32_t>(points.size()));
  const int32_t result = Splines(&pointCount, smoothing, buffer.data());
  // Spoiling the copy after the call means later evaluations fail if the library still reads the
  // caller's buffer.
  for (SplinePoint& p : buffer) p = SplinePoint{nanf, nanf, nanf};
  return result;
}

float evaluate(float x) {
  // The sentinel remains if Kvalu does not write value; the EXPECT reports a failure but the value
  // is still returned.
  float value = -12345.0f;
  int32_t aux = 0;
  EXPECT_EQ(Kvalu(&x, &value, &aux), 1) << "at " << x;
  return value;
}

TEST(SplinesTest, ZeroSmoothingReproducesEveryPoint) {
  // Uneven spacing and a curve with both signs of curvature.
  std::vector<SplinePoint> points;
  for (int k = 0; k < 37; ++k) {
    // The spacing 11 + 0.07(2k + 1) grows from 11.07 to 15.97, so x runs unevenly from 300 to
    // 786.72.
    const double x = 300.0 + 11.0 * k + 0.07 * k * k;
    points.push_back({static_cast<float>(x), static_cast<float>(50.0 + 30.0 * std::sin(x / 40.0)), 0.0f});
  }
  ASSERT_EQ(fit(points, 0.0f), 1);
  for (const SplinePoint& p : points) {
    // Exact float equality: with zero smoothing the curve must pass through every knot.
    EXPECT_EQ(evaluate(p.x), p.y) << "at " << p.x;
  }
  // Between the knots an interpolating cubic stays close to the smooth curve,
  // except in the end intervals, where the natural ends force zero curvature.
  for (std::size_t k = 1; k + 2 < points.size(); ++k) {
    const double mid = 0.5 * (points[k].x + points[k + 1].x);
    EXPECT_NEAR(evaluate(static_cast<float>(mid)), 50.0 + 30.0 * std::sin(mid / 40.0), 0.05) << "at " << mid;
  }
}

TEST(SplinesTest, StraightLineComesBackForAnySmoothing) {
  const std::vector<SplinePoint> points = sample(25, line);
  // A line has no curvature and no residuals, so every bound, from zero to 1e6, must return the
  // same line; the 200..800 range also checks extrapolation past 300 and 700.
  for (float smoothing : {0.0f, 0.0002f, 1.0f, 1e6f}) {
    SCOPED_TRACE(smoothing);
    ASSERT_EQ(fit(points, smoothing), 1);
    for (double x = 200.0; x <= 800.0; x += 7.25) {
      EXPECT_NEAR(evaluate(static_cast<float>(x)), line(static_cast<float>(x)), 1e-4) << "at " << x;
    }
  }
}

TEST(SplinesTest, SmoothingBoundsTheSumOfSquaredResiduals) {
  // Noisy samples of the conversion curve from a fixed linear congruential sequence.
  std::vector<SplinePoint> points = sample(100, conversionCurve);
  uint32_t state = 12345u;
  for (SplinePoint& p : points) {
    state = state * 1664525u + 1013904223u;
    // state >> 8 keeps 24 bits, so dividing by 2^24 and subtracting 0.5 gives noise uniform in
    // [-0.5, 0.5).
    p.y += static_cast<float>((state >> 8) / 16777216.0 - 0.5);
  }
  auto residualSum = [&] {
    double sum = 0.0;
    for (const SplinePoint& p : points) sum += std::pow(evaluate(p.x) - static_cast<double>(p.y), 2);
    return sum;
  };
  auto roughness = [] {  // sum of squared second differences on a fine grid
    double sum = 0.0;
    for (double x = 301.0; x < 699.0; x += 1.0) {
      const double d2 = evaluate(static_cast<float>(x + 1)) - 2.0 * evaluate(static_cast<float>(x)) +
                        evaluate(static_cast<float>(x - 1));
      sum += d2 * d2;
    }
    return sum;
  };
  // The zero-smoothing interpolant is the roughest curve and is the baseline for the first
  // comparison.
  ASSERT_EQ(fit(points, 0.0f), 1);
  double previousRoughness = roughness();
  for (float bound : {0.5f, 2.0f, 8.0f}) {
    SCOPED_TRACE(bound);
    ASSERT_EQ(fit(points, bound), 1);
    // The fit uses up its bound: the sum sits at it, not well below.
    EXPECT_NEAR(residualSum(), bound, 1e-3 * bound);
    const double r = roughness();
    // Each larger bound must give a strictly smoother curve than the previous one.
    EXPECT_LT(r, previousRoughness);
    previousRoughness = r;
  }
}

TEST(SplinesTest, BoundAboveTheLinesResidualsGivesTheLeastSquaresLine) {
  std::vector<SplinePoint> points = sample(10, conversionCurve);
  // Least-squares line by the normal equations.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const SplinePoint& p : points) {
    n += 1;
    sx += p.x;
    sy += p.y;
    sxx += double(p.x) * p.x;
    sxy += double(p.x) * p.y;
  }
  // Normal-equation slope and intercept are computed in double from the float samples.
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / n;
  double rss = 0;
  for (const SplinePoint& p : points) rss += std::pow(p.y - (intercept + slope * p.x), 2);
  // A bound slightly above the line's residual sum admits the line itself, so the fit must reduce
  // to it; the points at 250 and 750 check that extrapolation also follows it.
  ASSERT_EQ(fit(points, static_cast<float>(rss * 1.001)), 1);
  for (double x : {250.0, 300.0, 433.3, 650.0, 750.0}) {
    EXPECT_NEAR(evaluate(static_cast<float>(x)), intercept + slope * x, 1e-3) << "at " << x;
  }
  // Just inside the line's residuals the curve bends away from it.
  ASSERT_EQ(fit(points, static_cast<float>(rss * 0.9)), 1);
  EXPECT_GT(std::fabs(evaluate(300.0f) - (intercept + slope * 300.0)), 0.05);
}

TEST(SplinesTest, SweepLikeDataStaysWithinTheReadOutTolerance) {
  const std::vector<SplinePoint> points = sample(100, conversionCurve);
  ASSERT_EQ(fit(points, 0.0002f), 1);
  for (const SplinePoint& p : points) {
    EXPECT_NEAR(evaluate(p.x), p.y, 0.05) << "at " << p.x;
    // A sum of squares no larger than 0.0002 bounds each residual by sqrt(0.0002), about 0.0141;
    // the 1e-5 allows for float rounding.
    EXPECT_LE(std::fabs(evaluate(p.x) - p.y), std::sqrt(0.0002) + 1e-5) << "at " << p.x;
  }
}

TEST(SplinesTest, ExtrapolatesWithTheEndSlope) {
  const std::vector<SplinePoint> points = sample(30, conversionCurve);
  ASSERT_EQ(fit(points, 0.0f), 1);
  struct End {
    float edge, outward;
  };
  for (const End end : {End{300.0f, -1.0f}, End{700.0f, 1.0f}}) {
    SCOPED_TRACE(end.edge);
    // The slope just inside the end, from a short one-sided difference.
    const double inside = (evaluate(end.edge) - evaluate(end.edge - end.outward * 0.5f)) / (end.outward * 0.5);
    const double edgeValue = evaluate(end.edge);
    for (float distance : {10.0f, 100.0f, 1000.0f}) {
      const float x = end.edge + end.outward * distance;
      const double expected = edgeValue + inside * (x - end.edge);
      // The tolerance is relative, 0.2 percent of 1 + |expected|, because at 1000 units out a
      // small slope error grows large.
      EXPECT_NEAR(evaluate(x), expected, 2e-3 * (1.0 + std::fabs(expected))) << "at " << x;
    }
  }
}

TEST(SplinesTest, ReadsOnlyTheCountedRecords) {
  std::vector<SplinePoint> points = sample(SPLINE_MAX_POINTS, line);
  ASSERT_EQ(fit(points, 0.0f), 1);
  // Record 4 is spoiled and the count is 4, so only records 0..3 may be used; four points is
  // accepted while the three-point case below is rejected.
  points[4] = SplinePoint{nanf, nanf, nanf};  // beyond the count: never looked at
  ASSERT_EQ(fit(points, 0.0f, 4), 1);
  EXPECT_NEAR(evaluate(points[3].x + 100.0f), line(points[3].x + 100.0f), 1e-3);
}

TEST(SplinesTest, RejectedInputKeepsThePreviousCurve) {
  const std::vector<SplinePoint> good = sample(20, conversionCurve);
  ASSERT_EQ(fit(good, 0.0f), 1);
  // Each rejected fit must leave this value exactly as it is, compared bit for bit as a float.
  const float before = evaluate(512.34f);

  auto with = [&](std::size_t index, SplinePoint p) {
    std::vector<SplinePoint> v = good;
    v[index] = p;
    return v;
  };
  struct Case {
    const char* what;
    std::vector<SplinePoint> points;
    int32_t count;
    float smoothing;
  };
  const Case cases[] = {
      {"three points", good, 3, 0.0f},
      {"no points", good, 0, 0.0f},
      {"negative count", good, -1, 0.0f},
      {"count above the limit", sample(1001, line), 1001, 0.0f},
      {"repeated x", with(5, {good[4].x, 1.0f, 0.0f}), 20, 0.0f},
      {"falling x", with(5, {good[3].x, 1.0f, 0.0f}), 20, 0.0f},
      {"NaN x", with(0, {nanf, 1.0f, 0.0f}), 20, 0.0f},
      {"infinite x", with(19, {inff, 1.0f, 0.0f}), 20, 0.0f},
      {"NaN y", with(7, {good[7].x, nanf, 0.0f}), 20, 0.0f},
      {"infinite y", with(7, {good[7].x, -inff, 0.0f}), 20, 0.0f},
      {"NaN smoothing", good, 20, nanf},
      {"infinite smoothing", good, 20, inff},
      {"negative smoothing", good, 20, -0.0002f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit(c.points, c.smoothing, c.count), 0) << c.what;
    EXPECT_EQ(evaluate(512.34f), before) << c.what;
  }
  std::vector<SplinePoint> buffer = good;
  int32_t count = 20;
  // A null count pointer or a null buffer is also rejected and likewise leaves the curve in place.
  EXPECT_EQ(Splines(nullptr, 0.0f, buffer.data()), 0);
  EXPECT_EQ(Splines(&count, 0.0f, nullptr), 0);
  EXPECT_EQ(evaluate(512.34f), before);
}

TEST(KvaluTest, TouchesNeitherTheTemperatureNorTheAuxiliaryWord) {
  ASSERT_EQ(fit(sample(100, conversionCurve), 0.0002f), 1);
  // Values inside and outside the fitted range, negative zero and NaN; the input word is compared
  // as bits, so even the sign of zero must survive.
  for (float t : {512.34f, 299.0f, 1000.0f, -0.0f, nanf}) {
    float temperature = t;
    float value = 0.0f;
    int32_t aux = 0x5a5a5a5a;
    ASSERT_EQ(Kvalu(&temperature, &value, &aux), 1);
    EXPECT_EQ(std::bit_cast<uint32_t>(temperature), std::bit_cast<uint32_t>(t));
    EXPECT_EQ(aux, 0x5a5a5a5a);
    // Finite temperatures give finite values and NaN gives NaN.
    EXPECT_EQ(std::isnan(value), std::isnan(t));
  }
  float temperature = 450.0f;
  float value = 0.0f;
  // A null auxiliary pointer is accepted; only temperature and value are required.
  EXPECT_EQ(Kvalu(&temperature, &value, nullptr), 1);
  EXPECT_NEAR(value, conversionCurve(450.0), 0.05);
}

TEST(KvaluTest, NullArgumentsReturnZeroAndWriteNothing) {
  ASSERT_EQ(fit(sample(10, line), 0.0f), 1);
  float temperature = 400.0f;
  float value = -1.0f;
  int32_t aux = 0;
  // With either required pointer null the call returns 0, and the value word keeps its -1.
  EXPECT_EQ(Kvalu(nullptr, &value, &aux), 0);
  EXPECT_EQ(value, -1.0f);
  EXPECT_EQ(Kvalu(&temperature, nullptr, &aux), 0);
}

TEST(KvaluTest, ConcurrentFitsPublishWholeCurves) {
  // Two flat curves: every evaluation must see one of them, never a mixture.
  const std::vector<SplinePoint> low = sample(200, [](double) { return 10.0; });
  const std::vector<SplinePoint> high = sample(200, [](double) { return 90.0; });
  ASSERT_EQ(fit(low, 0.0f), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::atomic<int> failedFits{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < 200; ++i) {
        // (i + w) % 2 puts the two writers out of step, so at each i one fits low while the other
        // fits high.
        if (fit((i + w) % 2 ? low : high, 0.5f) != 1) ++failedFits;
      }
    });
  }
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      // Readers spin until both writers have finished; the counters are atomic because all threads
      // update them.
      while (!stop.load()) {
        float t = 512.0f;
        float v = 0.0f;
        Kvalu(&t, &v, nullptr);
        if (v != 10.0f && v != 90.0f) ++mixed;
      }
    });
  }
  threads[0].join();
  threads[1].join();
  // Writers are joined before readers are stopped, so reading overlaps every fit.
  stop = true;
  for (std::size_t i = 2; i < threads.size(); ++i) threads[i].join();
  EXPECT_EQ(failedFits.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
