// The library before its first successful fit. A program of its own, so that
// no other test can have fitted a curve in this process.
#include <gtest/gtest.h>

#include <vector>

#include "integration.h"

namespace {

TEST(KvaluBeforeFitTest, AnswersNothingUntilAFitSucceeds) {
  float temperature = 450.0f;
  float value = -1.0f;
  int32_t aux = 7;
  EXPECT_EQ(Kvalu(&temperature, &value, &aux), 0);
  EXPECT_EQ(value, -1.0f);
  EXPECT_EQ(temperature, 450.0f);
  EXPECT_EQ(aux, 7);

  // A rejected fit leaves the library without a curve.
  std::vector<SplinePoint> points = {{300, 1, 0}, {400, 2, 0}, {400, 3, 0}, {500, 4, 0}};
  int32_t count = 4;
  ASSERT_EQ(Splines(&count, 0.0f, points.data()), 0);
  EXPECT_EQ(Kvalu(&temperature, &value, &aux), 0);
  EXPECT_EQ(value, -1.0f);

  points[2].x = 450;
  ASSERT_EQ(Splines(&count, 0.0f, points.data()), 1);
  EXPECT_EQ(Kvalu(&temperature, &value, &aux), 1);
  EXPECT_EQ(value, 3.0f);
}

}  // namespace
