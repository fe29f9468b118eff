#ifndef EQCHARTS_TESTS_FORMS_FORMS_TEST_SUPPORT_H
#define EQCHARTS_TESTS_FORMS_FORMS_TEST_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/forms/color.h"

namespace eq::forms::testing {

/// A baseline JPEG of width x height pixels, every pixel colour c (quality 95).
std::vector<uint8_t> encodeJpeg(int width, int height, Color c);

/// A decoded PNG: 0xRRGGBB pixels, rows top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Color> rgb;
  Color at(int x, int y) const { return rgb.at(size_t(y) * size_t(width) + size_t(x)); }
};
/// Decodes with cairo; fails the running test on data that is not a PNG.
Pixels decodePng(const std::vector<uint8_t>& png);

/// Largest difference of the three channels.
int colorDistance(Color a, Color b);

}  // namespace eq::forms::testing

#endif
