// The root finder compiled into this test program, bound to the program's own
// conditions record (the libraries keep theirs hidden).
#include "newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace eq::solvers {

Conditions libraryConditions{};

namespace {

using Word = ConditionWord;

int residualCalls = 0;
int slopeCalls = 0;

// Test equations, evaluated in double and stored as single like the solvers'.
float linearResidual(const float& x, const Word&, const Word&, const Word&) {
  ++residualCalls;
  return static_cast<float>(static_cast<double>(x) - 3.0);
}
float unitSlope(const float&, const Word&, const Word&, const Word&) {
  ++slopeCalls;
  return 1.0f;
}
float squareMinusFour(const float& x, const Word&, const Word&, const Word&) {
  ++residualCalls;
  const double v = x;
  return static_cast<float>(v * v - 4.0);
}
float squarePlusOne(const float& x, const Word&, const Word&, const Word&) {
  ++residualCalls;
  const double v = x;
  return static_cast<float>(v * v + 1.0);
}
float twiceX(const float& x, const Word&, const Word&, const Word&) {
  ++slopeCalls;
  return static_cast<float>(2.0 * x);
}
float cubic(const float& x, const Word&, const Word&, const Word&) {
  ++residualCalls;
  const double v = x;
  return static_cast<float>(v * v * v - 2.0 * v + 2.0);
}
float cubicSlope(const float& x, const Word&, const Word&, const Word&) {
  ++slopeCalls;
  const double v = x;
  return static_cast<float>(3.0 * v * v - 2.0);
}
// Finite at the start value 10, not a number everywhere else.
float nanAwayFromTen(const float& x, const Word&, const Word&, const Word&) {
  ++residualCalls;
  return x == 10.0f ? 1.0f : std::numeric_limits<float>::quiet_NaN();
}
float nanSlope(const float&, const Word&, const Word&, const Word&) {
  ++slopeCalls;
  return std::numeric_limits<float>::quiet_NaN();
}

constexpr float kUnset = -777.0f;  // sentinel for outputs that must stay untouched
constexpr float kAnyValue = std::numeric_limits<float>::infinity();  // "do not check"

struct NewtonCase {
  std::string name;
  Procedure residual;
  Procedure slope;
  float start;
  std::int32_t maxIterations;
  float xNew;
  float step;
  float fNew;
  std::int32_t status;
  std::int32_t iterations;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const NewtonCase& c, std::ostream* os) { *os << c.name; }

// Compares one output; kAnyValue skips it, a NaN expectation wants a NaN.
void expectNear(const char* what, float expected, float actual) {
  if (expected == kAnyValue) {
    return;
  }
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
  } else {
    EXPECT_FLOAT_EQ(expected, actual) << what;
  }
}

class NewtonCases : public ::testing::TestWithParam<NewtonCase> {};

TEST_P(NewtonCases, EndsWithTheExpectedState) {
  const NewtonCase& c = GetParam();
  residualCalls = 0;
  slopeCalls = 0;
  float x = c.start;
  float xNew = kUnset;
  float step = kUnset;
  float fNew = kUnset;
  std::int32_t status = -1;
  std::int32_t iterations = -1;
  const float tolerance = 1e-6f;

  newtonSolve(c.residual, c.slope, x, tolerance, tolerance, c.maxIterations, xNew, step, fNew,
              status, iterations);

  EXPECT_EQ(c.status, status);
  EXPECT_EQ(c.iterations, iterations);
  expectNear("xNew", c.xNew, xNew);
  expectNear("step", c.step, step);
  expectNear("fNew", c.fNew, fNew);
  // Each pass evaluates the slope once and the residual once, plus one residual up front.
  EXPECT_EQ(iterations + 1, residualCalls);
  EXPECT_EQ(iterations, slopeCalls);
  if (iterations > 0) {
    EXPECT_EQ(xNew, x) << "x follows the estimate after every pass";
  } else {
    EXPECT_EQ(c.start, x) << "no pass leaves x alone";
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, NewtonCases,
    ::testing::Values(
        NewtonCase{"LinearOnePass", linearResidual, unitSlope, 10.0f, 100, 3.0f, 7.0f, 0.0f, 3, 1},
        NewtonCase{"SquareConverges", squareMinusFour, twiceX, 10.0f, 100, 2.0f, kAnyValue, 0.0f,
                   3, 6},
        NewtonCase{"LimitZeroMakesOnePass", squareMinusFour, twiceX, 10.0f, 0, 5.2f, 4.8f, 23.04f,
                   0, 1},
        NewtonCase{"NegativeLimitMakesNoPass", squareMinusFour, twiceX, 10.0f, -1, 11.0f, kUnset,
                   kUnset, 0, 0},
        NewtonCase{"StartOnTheRoot", squareMinusFour, twiceX, 2.0f, 100, 2.0f, 0.0f, 0.0f, 3, 1},
        NewtonCase{"ZeroSlopeFirstPass", squarePlusOne, twiceX, 0.0f, 100, 0.0f, 1.0f, 1.0f, 1, 1},
        NewtonCase{"ZeroSlopeLaterPass", squarePlusOne, twiceX, 1.0f, 100, 0.0f, 0.0f, 1.0f, 2, 2},
        NewtonCase{"CycleEndsByLimit", cubic, cubicSlope, 0.0f, 100, 1.0f, -1.0f, 1.0f, 0, 101},
        NewtonCase{"NanResidualStops", nanAwayFromTen, unitSlope, 10.0f, 100, 9.0f, 1.0f, kNaN, 3,
                   1},
        NewtonCase{"NanSlopeCountsAsZero", squareMinusFour, nanSlope, 10.0f, 100, 10.0f, 1.0f,
                   96.0f, 1, 1}),
    [](const ::testing::TestParamInfo<NewtonCase>& info) { return info.param.name; });

// The narrowing to single happens at each store: x + 1 for a large start
// rounds to the single-precision grid before the step is formed.
TEST(NewtonSolve, FirstPassZeroSlopeStepIsTheNarrowedIncrement) {
  float x = 16777216.0f;  // 2^24: x + 1 is not representable and rounds back to x
  float xNew = kUnset, step = kUnset, fNew = kUnset;
  std::int32_t status = -1, iterations = -1;
  const float tolerance = 1e-6f;
  const std::int32_t limit = 100;
  const Procedure zeroSlope = [](const float&, const Word&, const Word&, const Word&) {
    return 0.0f;
  };
  const Procedure big = [](const float&, const Word&, const Word&, const Word&) { return 5.0f; };
  newtonSolve(big, zeroSlope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
              iterations);
  EXPECT_EQ(0.0f, step);
  EXPECT_EQ(2, status) << "a zero step is a relative step below the tolerance";
  EXPECT_EQ(1, iterations);
}

// The three words handed to the procedures are this program's record itself,
// by reference and in order, so a procedure sees the caller's conditions.
float boundResidual(const float& x, const Word& c1, const Word& c2, const Word& c3) {
  EXPECT_EQ(&libraryConditions.c1, &c1);
  EXPECT_EQ(&libraryConditions.c2, &c2);
  EXPECT_EQ(&libraryConditions.c3, &c3);
  return static_cast<float>(static_cast<double>(c2.real) * x - c1.real - c3.integer);
}
float boundSlope(const float&, const Word& c1, const Word& c2, const Word& c3) {
  EXPECT_EQ(&libraryConditions.c1, &c1);
  EXPECT_EQ(&libraryConditions.c3, &c3);
  return c2.real;
}

TEST(NewtonSolve, PassesTheBoundRecordToBothProcedures) {
  libraryConditions.c1.real = 6.0f;
  libraryConditions.c2.real = 2.0f;
  libraryConditions.c3.integer = 4;
  float x = 0.0f, xNew = kUnset, step = kUnset, fNew = kUnset;
  std::int32_t status = -1, iterations = -1;
  const float tolerance = 1e-6f;
  const std::int32_t limit = 100;
  newtonSolve(boundResidual, boundSlope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
              iterations);
  EXPECT_EQ(5.0f, xNew);  // 2x - 6 - 4 = 0
  EXPECT_EQ(3, status);
}

// Nothing carries over between calls: the same inputs after an unrelated
// search give the same outputs bit for bit.
TEST(NewtonSolve, CallsAreIndependent) {
  auto run = [](Procedure residual, Procedure slope, float start) {
    float x = start, xNew = kUnset, step = kUnset, fNew = kUnset;
    std::int32_t status = -1, iterations = -1;
    const float tolerance = 1e-6f;
    const std::int32_t limit = 100;
    newtonSolve(residual, slope, x, tolerance, tolerance, limit, xNew, step, fNew, status,
                iterations);
    return std::vector<float>{x, xNew, step, fNew, static_cast<float>(status),
                              static_cast<float>(iterations)};
  };
  const auto first = run(squareMinusFour, twiceX, 10.0f);
  run(cubic, cubicSlope, 0.0f);
  EXPECT_EQ(first, run(squareMinusFour, twiceX, 10.0f));
}

}  // namespace
}  // namespace eq::solvers
