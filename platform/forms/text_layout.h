// Pango text set-up shared by measurement and rendering.
#ifndef EQCHARTS_PLATFORM_FORMS_TEXT_LAYOUT_H
#define EQCHARTS_PLATFORM_FORMS_TEXT_LAYOUT_H

// Text set-up shared by measurement and rendering, so that what is measured is
// what is drawn. Internal to the forms folder.

#include <cfenv>
#include <string_view>

#include <pango/pangocairo.h>

#include "platform/forms/surface.h"

namespace eq::forms::detail {

/// Screen resolution text is laid out at: 96 dots per inch, 15 twips per pixel.
constexpr double kDpi = 96.0;

/// Keeps the floating-point flags as they were on entry: font libraries may
/// raise some, and the controls test those flags after their own arithmetic.
class FpFlagsKeeper {
 public:
  FpFlagsKeeper() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~FpFlagsKeeper() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
  FpFlagsKeeper(const FpFlagsKeeper&) = delete;
  FpFlagsKeeper& operator=(const FpFlagsKeeper&) = delete;

 private:
  std::fexcept_t saved_;
};

/// Throws RuntimeError(InvalidProcedureCall) naming `what` when text is not UTF-8.
void checkUtf8(std::string_view text, const char* what);

/// Resolution and font options applied to every Pango context of the framework.
void configureContext(PangoContext* context);

/// This thread's measuring context on the thread's default font map. Whoever
/// lays out text on a thread calls it first, so that the font map and its
/// cached fonts are released when the thread ends.
PangoContext* measuringContext();

/// A layout of text in font on context (caller unrefs).
PangoLayout* newLayout(PangoContext* context, const Font& font, std::string_view text);

/// Logical size of a laid-out text in pixels, rounded up to whole pixels.
struct PixelExtent {
  int width = 0;
  int height = 0;
  double offsetX = 0;  ///< logical rectangle's x, to place the text's left edge exactly
};
PixelExtent layoutExtent(PangoLayout* layout);

/// Size of a text in font, in whole pixels (a text of n lines is n line heights
/// high; the empty text is one line high and 0 wide).
PixelExtent measureText(const Font& font, std::string_view text);

}  // namespace eq::forms::detail

#endif
