// The largest size a control lays out, found by bisection over real layouts.
#include "platform/control/largest_extent.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/surface.h"
#include "platform/runtime/number_format.h"

namespace eq::control {

namespace {

// The largest whole value v in [0, cap] with fits(v); nothing when no limit is below the cap.
std::optional<float> largestFitting(const std::function<bool(float)>& fits) {
  // Whole numbers up to the cap, so each is exact as a float.
  double good = 0, bad = 32768;
  while (fits(static_cast<float>(bad))) {
    if (bad >= kExtentSearchCap) return std::nullopt;
    good = bad;
    bad = std::min(bad * 2, double(kExtentSearchCap));
  }
  while (bad - good > 1) {
    const double middle = std::floor((good + bad) / 2);
    (fits(static_cast<float>(middle)) ? good : bad) = middle;
  }
  return static_cast<float>(good);
}

// Sizes are whole and never negative here: 34491 -> "34,491".
std::string grouped(double whole) { return rt::formatCount(static_cast<unsigned long long>(whole)); }

std::string pixels(float twips) { return grouped(forms::wholePixels(twips)); }

}  // namespace

std::optional<LargestExtent> findLargestExtent(const std::function<bool(float width, float height)>& laysOut) {
  if (!laysOut(0, 0)) return std::nullopt;
  LargestExtent largest;
  largest.width = largestFitting([&](float w) { return laysOut(w, 0); });
  largest.height = largestFitting([&](float h) { return laysOut(0, h); });
  if (largest.width && largest.height && !laysOut(*largest.width, *largest.height)) {
    // The sides depend on each other: take each at the other's limit too.
    largest.width = std::min(*largest.width, largestFitting([&](float w) { return laysOut(w, *largest.height); }).value_or(kExtentSearchCap));
    largest.height = std::min(*largest.height, largestFitting([&](float h) { return laysOut(*largest.width, h); }).value_or(kExtentSearchCap));
  }
  return largest;
}

bool beyond(const LargestExtent& largest, float width, float height) {
  return (largest.width && width > *largest.width) || (largest.height && height > *largest.height);
}

std::string describeLargestExtent(std::string_view progId, const LargestExtent& largest) {
  std::string text = "the largest size " + std::string(progId) + " lays out is ";
  if (largest.width && largest.height)
    return text + grouped(*largest.width) + " x " + grouped(*largest.height) + " twips (" + pixels(*largest.width) + " x " +
           pixels(*largest.height) + " px)";
  if (largest.width) return text + grouped(*largest.width) + " twips wide (" + pixels(*largest.width) + " px)";
  if (largest.height) return text + grouped(*largest.height) + " twips high (" + pixels(*largest.height) + " px)";
  return text + "any size";
}

}  // namespace eq::control
