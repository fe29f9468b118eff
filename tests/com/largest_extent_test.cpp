/*
 * Checks findLargestExtent, which searches for the largest width and height a layout predicate
 * accepts, using made-up predicates with known limits. It also checks describeLargestExtent, which
 * writes the result as grouped twips and pixels, and beyond, which tells whether a size passes the
 * limit. A side given as nullopt means no limit was found for it.
 */
#include "platform/control/largest_extent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace eq::control {
namespace {

// Searches over made-up layouts with known limits; the real controls' limits
// are checked in tests/extreme (LargestSize).
TEST(FindLargestExtent, FindsEachWholeLimitExactly) {
  struct Case {
    const char* layout;
    std::function<bool(float, float)> laysOut;
    std::optional<float> width, height;
  };
  // The results are whole twips. For example, w < 1000.5 gives 1000, and 0.9 × 40454 = 36408.6
  // gives 36408. With w × 0.1 ≤ 32767.5, the width reaches 327675, far past 16 bits.
  const Case cases[] = {
      {"both sides limited", [](float w, float h) { return w <= 34491 && h <= 35529; }, 34491, 35529},
      {"a limit between whole twips", [](float w, float h) { return w < 1000.5f && h <= 0.9f * 40454; }, 1000, 36408},
      {"a limit below the first try", [](float w, float h) { return w <= 7 && h <= 1; }, 7, 1},
      {"a limit far above 16 bits", [](float w, float h) { return w * 0.1f <= 32767.5f && h <= 36408; }, 327675, 36408},
      {"no limit on the height", [](float w, float) { return w <= 32767; }, 32767, std::nullopt},
      {"no limit at all", [](float, float) { return true; }, std::nullopt, std::nullopt},
      // The width's limit shrinks as the height grows: the corner lays out, so does every smaller size.
      {"sides that depend on each other", [](float w, float h) { return w + h / 2 <= 40000 && h <= 30000; }, 25000, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    auto largest = findLargestExtent(c.laysOut);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->width, c.width);
    EXPECT_EQ(largest->height, c.height);
    // When both sides are found, the corner itself must lay out, not just each side alone.
    if (largest->width && largest->height) {
      EXPECT_TRUE(c.laysOut(*largest->width, *largest->height));
    }
  }
}

TEST(FindLargestExtent, NothingWhenNoSizeLaysOut) {
  EXPECT_FALSE(findLargestExtent([](float, float) { return false; }).has_value());
}

// Pixels are twips divided by 15, rounded up: 32,767 / 15 = 2,184.5 gives 2,185, and 999 / 15 =
// 66.6 gives 67. A side with no limit is left out, and the text says "wide" or "high" instead.
TEST(DescribeLargestExtent, TwipsGroupedAndPixelsAsRendered) {
  struct Case {
    LargestExtent largest;
    const char* text;
  };
  const Case cases[] = {
      // 34,491 / 15 = 2,299.4: the rendered picture covers the part pixel too.
      {{34491, 35529}, "the largest size Vitralab.Vitrane lays out is 34,491 x 35,529 twips (2,300 x 2,369 px)"},
      {{327675, 36408}, "the largest size Vitralab.Vitrane lays out is 327,675 x 36,408 twips (21,845 x 2,428 px)"},
      {{999, 1000}, "the largest size Vitralab.Vitrane lays out is 999 x 1,000 twips (67 x 67 px)"},
      {{32767, std::nullopt}, "the largest size Vitralab.Vitrane lays out is 32,767 twips wide (2,185 px)"},
      {{std::nullopt, 15}, "the largest size Vitralab.Vitrane lays out is 15 twips high (1 px)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeLargestExtent("Vitralab.Vitrane", c.largest), c.text);
}

TEST(LargestExtentBeyond, OnlyASideWithALimitCanBeExceeded) {
  const LargestExtent wide{32767, std::nullopt};
  EXPECT_FALSE(beyond(wide, 32767, 1e9f));
  EXPECT_TRUE(beyond(wide, 32767.5f, 0));
  const LargestExtent both{100, 200};
  EXPECT_FALSE(beyond(both, 100, 200));
  EXPECT_TRUE(beyond(both, 100, 201));
  EXPECT_TRUE(beyond(both, 101, 0));
}

}  // namespace
}  // namespace eq::control
