// The largest size a control lays out, found by laying it out.
#ifndef EQCHARTS_PLATFORM_CONTROL_LARGEST_EXTENT_H
#define EQCHARTS_PLATFORM_CONTROL_LARGEST_EXTENT_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eq::control {

/// Whole twips; a side without a value has no limit below kExtentSearchCap.
struct LargestExtent {
  std::optional<float> width, height;
};

/// Sizes are searched up to this many twips (floats hold every whole twip below it).
inline constexpr float kExtentSearchCap = 16777216.0f;

/// The largest whole width and height at which laysOut(width, height) holds,
/// each found by bisection with the other side at 0 and, when the corner
/// does not lay out, again with the other side at its limit, so every size
/// up to both limits lays out. Assumes a size that lays out has every smaller
/// one lay out too. Nothing when even 0 x 0 fails.
std::optional<LargestExtent> findLargestExtent(const std::function<bool(float width, float height)>& laysOut);

/// True when the size is beyond a side's limit.
bool beyond(const LargestExtent& largest, float width, float height);

/// "the largest size Vitralab.Vitrane lays out is 34,491 x 35,529 twips
/// (2,300 x 2,369 px)"; a side without a limit is left out ("is 32,767 twips
/// wide (2,185 px)"). Pixels as rendered: 15 twips each, a part counting whole.
std::string describeLargestExtent(std::string_view progId, const LargestExtent& largest);

}  // namespace eq::control

#endif
