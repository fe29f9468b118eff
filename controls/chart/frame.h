#ifndef EQCHARTS_CONTROLS_CHART_FRAME_H
#define EQCHARTS_CONTROLS_CHART_FRAME_H

// The frame that the three chart controls share: the textured canvas that
// fills the control surface, the plot box inside it, and the value axis from
// 0 to 100 with eleven tick labels, eleven ticks and the axis line.
//
// The layout steps are separate functions so that each control runs them in
// its own order (the bar charts place their legend between steps 3 and 4, the
// sulfur dioxide control interleaves its temperature axis with step 4).
//
// Arithmetic: every formula is evaluated in double from the single-precision
// operands that the controls report (a product of two floats is exact in
// double) and converted once: to float for a position or size handed to a
// constituent control, or to a 16-bit layout field through rt::toInt16
// (nearest, ties to even, Overflow outside -32768..32767). Integer expressions
// between fields use rt::add16/sub16/mul16. Any failure throws
// rt::RuntimeError and leaves what was done before it in place.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/surface.h"
#include "platform/forms/user_control.h"

namespace eq::chart {

// --- designed form ------------------------------------------------------------

/// The frame's constituent controls inside one control's form tree. The
/// pointers stay valid as long as the form (children are never removed).
struct FrameParts {
  forms::PictureBox* canvas = nullptr;              ///< "Canvas" on the control surface
  forms::PictureBox* plotBox = nullptr;             ///< "PicXYArea" on Canvas
  std::array<forms::Label*, 11> valueLabels{};      ///< "Labelx"(0..10) on Canvas, once added
};

/// Design places of the parts, in twips of the parent's design scale.
inline constexpr float kCanvasDesignLeft = 120, kCanvasDesignTop = 0, kCanvasDesignWidth = 12000,
                       kCanvasDesignHeight = 9000;
inline constexpr float kPlotBoxDesignLeft = 2640, kPlotBoxDesignTop = 960, kPlotBoxDesignWidth = 8040,
                       kPlotBoxDesignHeight = 5325;
inline constexpr float kValueLabelDesignLeft = 960, kValueLabelDesignWidth = 555, kValueLabelDesignHeight = 255;
/// Design tops of Labelx(0) to Labelx(10).
inline constexpr std::array<float, 11> kValueLabelDesignTops = {5760, 5400, 5040, 4680, 4320, 3960,
                                                                3480, 3000, 2520, 2040, 1200};
/// Design extent of the control surface, twips.
inline constexpr float kSurfaceDesignWidth = 11340, kSurfaceDesignHeight = 8265;

/// The picture-box design settings: window-background back colour,
/// window-text fore colour, scale in twips (flat, borderless by the framework).
/// Drawing settings (DrawWidth, DrawStyle, FillStyle) keep the framework's defaults.
void applyPictureBoxDesign(forms::PictureBox& box);

/// Adds "Canvas" (design place, picture-box settings, the background texture
/// as its picture, AutoRedraw on so the ticks and axis drawn at layout survive
/// repaints) to the control surface, then "PicXYArea" (design place,
/// picture-box settings) to Canvas. valueLabels stay null: the caller adds the
/// plot box's own labels first, then calls addValueLabels, so the children
/// keep the designed order.
FrameParts addCanvasAndPlotBox(forms::UserControl& surface);

/// Adds "Labelx"(0..10) to Canvas: design left/width/height, the design tops
/// above, captions "0", "10", ..., "100", right-aligned, other label defaults.
void addValueLabels(FrameParts& parts);

/// The background texture of Canvas (800 x 600): one picture per thread, decoded when first drawn.
std::shared_ptr<const forms::Image> backgroundTexture();

// --- layout fields ---------------------------------------------------------------

/// The frame's layout fields. Only the layout writes or reads them, and each
/// run writes every field before it reads it.
struct LayoutFields {
  int16_t axisOriginX = 0;
  std::string yMinText;
  std::string yMaxText;
  int16_t axisLength = 0;
  int16_t yTickStep = 0;
  int16_t axisOriginY = 0;
  int16_t tickLength = 0;
  float plotHeightRatio = 0;
  float plotWidthRatio = 0;
  float topMarginRatio = 0;
  float rightEdgeRatio = 0;
  float tickRatio = 0;
  float frameWidth = 0;
  float frameHeight = 0;
};

/// The ratios as single-precision constants.
inline constexpr float kPlotHeightRatio = 0.85f;
inline constexpr float kPlotWidthRatio = 0.85f;
inline constexpr float kTopMarginRatio = 0.05f;
inline constexpr float kRightEdgeRatio = 0.95f;
inline constexpr float kTickRatio = 0.05f;

// --- step 1: frame ------------------------------------------------------------------

/// frameWidth := surface ScaleWidth; frameHeight := surface ScaleHeight.
void readFrameSize(LayoutFields& fields, const forms::Surface& surface);
/// yMinText := "0.0"; yMaxText := "100"; the five ratios := their constants.
void setValueRangeAndRatios(LayoutFields& fields);
/// On Canvas, in order: Cls, Width := frameWidth, Height := frameHeight, Top := 0, Left := 0.
void clearAndSizeCanvas(const LayoutFields& fields, forms::PictureBox& canvas);
/// The whole of step 1: readFrameSize, setValueRangeAndRatios, clearAndSizeCanvas.
void layoutFrame(LayoutFields& fields, const forms::Surface& surface, forms::PictureBox& canvas);

// --- step 2: plot box ---------------------------------------------------------------

/// On the plot box, in order: ForeColor white, FillColor white, FillStyle solid,
/// Width := canvas ScaleWidth x plotWidthRatio, Height := canvas ScaleHeight x
/// plotHeightRatio, Top := canvas ScaleHeight x topMarginRatio, Left := canvas
/// ScaleWidth x rightEdgeRatio - plot box Width (as it now reports it). The
/// canvas's scale sizes are read afresh for each assignment.
void placePlotBox(const LayoutFields& fields, const forms::PictureBox& canvas, forms::PictureBox& plotBox);

// --- step 3: tick-label style ---------------------------------------------------------

/// For each label in order: ForeColor black, FontSize 8, FontBold off,
/// FontName "Arial", Alignment right.
void styleTickLabels(std::span<forms::Label* const> labels);

// --- step 4: layout values ------------------------------------------------------------

/// (a) axisLength := plot box Height x plotHeightRatio.
void computeAxisLength(LayoutFields& fields, const forms::PictureBox& plotBox);
/// (b) tickLength := axisLength x tickRatio / 2.
void computeTickLength(LayoutFields& fields);
/// (c) axisOriginX := plot box Left - tickLength; (d) axisOriginY := plot box
/// Top + plot box Height; (e) yTickStep := plot box Height / 10; in this order,
/// each plot-box value read at that moment.
void computeValueAxisOrigin(LayoutFields& fields, const forms::PictureBox& plotBox);
/// The whole of step 4: (a) to (e).
void computeLayoutValues(LayoutFields& fields, const forms::PictureBox& plotBox);

// --- step 5: value axis -----------------------------------------------------------------

/// For k = 0..10 on Labelx(k): Caption := yMin + (yMax - yMin) / 10 x k with
/// "##0" (yMin, yMax parsed from the texts, period as decimal point); Width and
/// Height := the surface's TextWidth / TextHeight of the caption the label
/// returns; Left := axisOriginX - 6 x tickLength; Top := (axisOriginY - k x
/// yTickStep) - Height / 2; then tick k on Canvas from (axisOriginX, y) to
/// (plot box Left, y), y := surface ScaleHeight x topMarginRatio + k x
/// yTickStep, colour black. After the eleventh tick the axis line from
/// (axisOriginX, axisOriginY) to (axisOriginX, axisOriginY - 10 x yTickStep).
/// `surface` is the control surface (its font and ScaleHeight), not Canvas.
void drawValueAxis(const LayoutFields& fields, const forms::Surface& surface, forms::PictureBox& canvas,
                   const forms::PictureBox& plotBox, std::span<forms::Label* const> valueLabels);

}  // namespace eq::chart

#endif
