// Colours: RGB values, the 16-colour palette and the system colours.
#ifndef EQCHARTS_PLATFORM_FORMS_COLOR_H
#define EQCHARTS_PLATFORM_FORMS_COLOR_H

#include <cstdint>

namespace eq::forms {

/// 0x00RRGGBB.
using Color = uint32_t;

constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return (Color(r) << 16) | (Color(g) << 8) | b; }

/// Colour n (0..15) of the standard 16-colour palette: 0 black, 7 light grey
/// (192,192,192), 9 blue, 12 red, 15 white. Throws RuntimeError(InvalidProcedureCall) outside 0..15.
Color paletteColor(int index);

enum class SystemColor { WindowBackground, WindowText };
/// The user's scheme: white window background, black window text.
Color systemColor(SystemColor which);

}  // namespace eq::forms

#endif
