// Cost of the solver entries, and of the mathematical calls one sweep cannot
// avoid: the sweep should stay close to that floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ethyl.h"
#include "newton.h"
#include "sulfur_equilibrium.h"
#include "vitrasolve.h"

namespace eq::solvers {

// recordSweep writes the temperature (c1), pressure (c2) and feed case (c3) here before each
// search.
Conditions libraryConditions{};

namespace {

// Passed to sulfuricSolver and stored in c3 by recordSweep; oxygen() maps case 0 to 94 and any
// other case to 19.74.
constexpr std::int32_t kFeedCase = 0;

void BM_sulfuricSolver(benchmark::State& state) {
  // Reused by every iteration; the solver fills the points and sets done.
  SweepPoint points[SWEEP_POINT_COUNT];
  std::int32_t done = 0;
  for (auto _ : state) {
    sulfuricSolver(kFeedCase, points, &done);
    benchmark::DoNotOptimize(points);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_sulfuricSolver);

void BM_ethyleneSolver(benchmark::State& state) {
  struct Point {
    double temperature, pressure, ratio;
  };
  // 13 temperatures (500 to 1100 in steps of 50) by 7 pressures by the ratio steps; the grid
  // counter reports the total.
  std::vector<Point> grid;
  for (double t = 500; t <= 1100; t += 50) {
    for (double p : {1.0, 2.0, 5.0, 10.0, 20.0, 35.0, 50.0}) {
      for (double r = 0.0; r <= 0.5; r += 0.1) {
        grid.push_back({t, p, r});
      }
    }
  }
  double conversion = 0.0;
  std::int32_t done = 0;
  for (auto _ : state) {
    for (const Point& g : grid) {
      ethyleneSolver(g.temperature, g.pressure, g.ratio, &conversion, &done);
      benchmark::DoNotOptimize(conversion);
    }
  }
  // Counts one item per solver call, so the rate is per grid point, not per full grid.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * grid.size()));
  state.counters["grid"] = static_cast<double>(grid.size());
}
BENCHMARK(BM_ethyleneSolver);

// The arguments of every log, exp and pow call that one sweep makes, in order.
struct MathCalls {
  std::vector<double> logArgs;
  std::vector<double> expArgs;
  std::vector<double> powBases;
  std::vector<double> powExponents;
};
// Filled once by recordSweep; empty logArgs means nothing has been recorded yet.
MathCalls recorded;

// Same expression as the library's equilibrium constant, up to the exponential.
double kpExponent(float temperature) {
  // Widens each float constant to double and evaluates in double, so exp of the returned value,
  // rounded to float, can be compared with sulfurKp.
  const double t = temperature;
  double e = std::log(t) * static_cast<double>(5.281f);
  e = e + -(static_cast<double>(22630.0f) / t);
  e = e - t * static_cast<double>(0.00959f);
  e = e + (t * t) * static_cast<double>(2.8e-6f);
  e = e - static_cast<double>(7.68f);
  e = e / static_cast<double>(1.987f);
  return -e;
}

void recordKp(float temperature) {
  recorded.logArgs.push_back(temperature);
  recorded.expArgs.push_back(kpExponent(temperature));
  // Exact float comparison: if the recorded exponent does not give sulfurKp bit for bit, the floor
  // would time other arguments than the library's, so the run aborts.
  if (static_cast<float>(std::exp(recorded.expArgs.back())) != sulfurKp(temperature)) {
    std::fprintf(stderr, "recorded exponent does not reproduce sulfurKp(%g)\n", temperature);
    std::abort();
  }
}

void recordPow(double base, float exponent) {
  recorded.powBases.push_back(base);
  recorded.powExponents.push_back(exponent);
}

double oxygen(const ConditionWord& feed) { return feed.integer == 0 ? 94.0f : 19.74f; }

// Records one log, one exp and three pow calls (for example x = 10 with feed case 0 gives pow(84,
// 0.5)), then returns the library's own residual so the search takes the same path.
float recordingResidual(const float& x, const ConditionWord& t, const ConditionWord& p,
                        const ConditionWord& feed) {
  recordKp(t.real);
  recordPow(oxygen(feed) - x, 0.5f);
  recordPow(p.real, 0.5f);
  recordPow(100.0f - static_cast<double>(x) / 2.0f, 0.5f);
  return sulfurResidual(x, t, p, feed);
}

// Records one log, one exp and five pow calls, then returns the library's slope.
float recordingSlope(const float& x, const ConditionWord& t, const ConditionWord& p,
                     const ConditionWord& feed) {
  recordKp(t.real);
  recordPow(oxygen(feed) - x, -0.5f);
  recordPow(oxygen(feed) - x, 0.5f);
  recordPow(p.real, 0.5f);
  recordPow(100.0f - static_cast<double>(x) / 2.0f, -0.5f);
  recordPow(100.0f - static_cast<double>(x) / 2.0f, 0.5f);
  return sulfurSlope(x, t, p, feed);
}

// Replays the sweep's searches (same start, warm starts, temperatures) through
// the recording procedures.
void recordSweep() {
  // Records only once, however often the benchmark is run.
  if (!recorded.logArgs.empty()) {
    return;
  }
  const Procedure residual = recordingResidual;
  const Procedure slope = recordingSlope;
  const float tolerance = 1e-6f;
  const std::int32_t limit = 100;
  float x = 10.0f, xNew = 0.0f, step = 0.0f, fNew = 0.0f;
  std::int32_t status = 0, iterations = 0;
  libraryConditions.c2.real = 1.0f;
  libraryConditions.c3.integer = kFeedCase;
  // Point i sits at 573.15 + (i - 1) * 400 / 99 kelvin: point 1 at 573.15, point 100 at 973.15;
  // the sum is computed in double and then rounded to float.
  const float dT = 400.0f / 99.0f;
  for (int i = 1; i <= SWEEP_POINT_COUNT; ++i) {
    libraryConditions.c1.real = static_cast<float>((i - 1) * static_cast<double>(dT) +
                                                   static_cast<double>(573.15f));
    // Both tolerances are 1e-6 with a limit of 100 iterations; the outputs are not read here.
    newtonSolve(residual, slope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
                iterations);
  }
}

// Times only the recorded log, exp and pow calls, with none of the search logic; the counters give
// how many of each one sweep makes.
void BM_sweepMathFloor(benchmark::State& state) {
  recordSweep();
  for (auto _ : state) {
    for (double v : recorded.logArgs) {
      benchmark::DoNotOptimize(std::log(v));
    }
    for (double v : recorded.expArgs) {
      benchmark::DoNotOptimize(std::exp(v));
    }
    for (std::size_t i = 0; i < recorded.powBases.size(); ++i) {
      benchmark::DoNotOptimize(std::pow(recorded.powBases[i], recorded.powExponents[i]));
    }
  }
  state.counters["log"] = static_cast<double>(recorded.logArgs.size());
  state.counters["exp"] = static_cast<double>(recorded.expArgs.size());
  state.counters["pow"] = static_cast<double>(recorded.powBases.size());
}
BENCHMARK(BM_sweepMathFloor);

}  // namespace
}  // namespace eq::solvers
