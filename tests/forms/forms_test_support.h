#ifndef EQCHARTS_TESTS_FORMS_FORMS_TEST_SUPPORT_H
#define EQCHARTS_TESTS_FORMS_FORMS_TEST_SUPPORT_H

#include <cstdint>
#include <vector>

#include "platform/forms/color.h"

namespace eq::forms::testing {

/// A baseline JPEG of width x height pixels, every pixel colour c (quality 95).
std::vector<uint8_t> encodeJpeg(int width, int height, Color c);

/// Largest difference of the three channels.
int colorDistance(Color a, Color b);

}  // namespace eq::forms::testing

#endif
