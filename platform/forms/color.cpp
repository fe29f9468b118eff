// The 16-colour palette and the system colours.
#include "platform/forms/color.h"

#include <string>

#include "platform/runtime/run_time_error.h"

namespace eq::forms {

namespace {

// The classic 16-colour table: dark colours 0..7, bright ones 8..15.
constexpr Color kPalette[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

}  // namespace

// Only indices 0 through 15 reach the table: for example, 9 returns 0x0000FF, while -1 or 16 raise
// InvalidProcedureCall with the index in the message.
Color paletteColor(int index) {
  if (index < 0 || index > 15) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "palette colour index " + std::to_string(index) + " is outside 0..15");
  }
  return kPalette[index];
}

Color systemColor(SystemColor which) {
  switch (which) {
    case SystemColor::WindowBackground: return 0xFFFFFF;
    case SystemColor::WindowText: return 0x000000;
  }
  // Reached only when `which` holds none of the listed enumerators, such as a value cast from an
  // integer; the message gives that integer.
  rt::raise(rt::ErrorNumber::InvalidProcedureCall,
            "unknown system colour " + std::to_string(static_cast<int>(which)));
}

}  // namespace eq::forms
