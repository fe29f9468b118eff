// The frame the three chart controls share: canvas, plot box and value axis.
#include "controls/chart/frame.h"

#include <eqcharts/assets.h>

#include "controls/chart/palette.h"
#include "platform/forms/color.h"
#include "platform/runtime/layout_int.h"
#include "platform/runtime/number_format.h"

namespace eq::chart {

// --- designed form ------------------------------------------------------------

void applyPictureBoxDesign(forms::PictureBox& box) {
  // Both the canvas and the plot box start with the system window colours and a twip scale;
  // placePlotBox later sets the plot box's fore and fill colours to white.
  box.setBackColor(forms::systemColor(forms::SystemColor::WindowBackground));
  box.setForeColor(forms::systemColor(forms::SystemColor::WindowText));
  box.scaleTwips();
}

std::shared_ptr<const forms::Image> backgroundTexture() {
  // One picture per thread, like all module data, shared by the thread's
  // controls and renders; its pixels are decoded when first drawn.
  thread_local const std::shared_ptr<const forms::Image> texture = [] {
    auto bytes = assets::backgroundTextureJpeg();
    return forms::Image::fromJpegOnFirstUse(std::span<const uint8_t>(bytes.data(), bytes.size()));
  }();
  return texture;
}

// The plot box is a child of the canvas, so its position is relative to the canvas. The designed
// sizes hold only until the first Resize, when layoutFrame and placePlotBox replace them.
FrameParts addCanvasAndPlotBox(forms::UserControl& surface) {
  FrameParts parts;
  forms::PictureBox& canvas = surface.addPictureBox("Canvas");
  applyPictureBoxDesign(canvas);
  canvas.setLeft(kCanvasDesignLeft);
  canvas.setTop(kCanvasDesignTop);
  canvas.setWidth(kCanvasDesignWidth);
  canvas.setHeight(kCanvasDesignHeight);
  canvas.setPicture(backgroundTexture());
  // The ticks and the axis are drawn only at layout; the canvas keeps them.
  canvas.setAutoRedraw(true);
  parts.canvas = &canvas;

  forms::PictureBox& plot = canvas.addPictureBox("PicXYArea");
  applyPictureBoxDesign(plot);
  plot.setLeft(kPlotBoxDesignLeft);
  plot.setTop(kPlotBoxDesignTop);
  plot.setWidth(kPlotBoxDesignWidth);
  plot.setHeight(kPlotBoxDesignHeight);
  parts.plotBox = &plot;
  return parts;
}

// Eleven labels, k = 0..10, are captioned "0", "10" … "100", which needs valueLabels to have at
// least 11 slots. drawValueAxis rewrites the captions and positions at every layout.
void addValueLabels(FrameParts& parts) {
  for (int k = 0; k <= 10; ++k) {
    forms::Label& label = parts.canvas->addLabel("Labelx", k);
    label.setLeft(kValueLabelDesignLeft);
    label.setTop(kValueLabelDesignTops[static_cast<size_t>(k)]);
    label.setWidth(kValueLabelDesignWidth);
    label.setHeight(kValueLabelDesignHeight);
    label.setCaption(std::to_string(k * 10));
    label.setAlignment(forms::Alignment::Right);
    parts.valueLabels[static_cast<size_t>(k)] = &label;
  }
}

// --- step 1 -----------------------------------------------------------------------

void readFrameSize(LayoutFields& fields, const forms::Surface& surface) {
  // The frame size is taken in the surface's scale units, and the canvas is sized to it below.
  fields.frameWidth = surface.scaleWidth();
  fields.frameHeight = surface.scaleHeight();
}

void setValueRangeAndRatios(LayoutFields& fields) {
  // The range is kept as text and parsed by drawValueAxis: "0.0" and "100" give 0 and 100, so the
  // ticks are 10 apart.
  fields.yMinText = "0.0";
  fields.yMaxText = "100";
  fields.plotHeightRatio = kPlotHeightRatio;
  fields.plotWidthRatio = kPlotWidthRatio;
  fields.topMarginRatio = kTopMarginRatio;
  fields.rightEdgeRatio = kRightEdgeRatio;
  fields.tickRatio = kTickRatio;
}

// cls comes first so the tick lines that the AutoRedraw canvas kept from the previous layout are
// erased before the canvas is stretched to fill the whole surface at its origin.
void clearAndSizeCanvas(const LayoutFields& fields, forms::PictureBox& canvas) {
  canvas.cls();
  canvas.setWidth(fields.frameWidth);
  canvas.setHeight(fields.frameHeight);
  canvas.setTop(0);
  canvas.setLeft(0);
}

void layoutFrame(LayoutFields& fields, const forms::Surface& surface, forms::PictureBox& canvas) {
  readFrameSize(fields, surface);
  setValueRangeAndRatios(fields);
  clearAndSizeCanvas(fields, canvas);
}

// --- step 2 -----------------------------------------------------------------------

void placePlotBox(const LayoutFields& fields, const forms::PictureBox& canvas, forms::PictureBox& plotBox) {
  plotBox.setForeColor(forms::paletteColor(kWhite));
  plotBox.setFillColor(forms::paletteColor(kWhite));
  plotBox.setFillStyle(0);
  // The left edge is set after the width, so the plot box's right edge lands at rightEdgeRatio of
  // the canvas width; for example, canvas 1000, ratio 0.95, plot width 800 gives left 150.
  plotBox.setWidth(static_cast<float>(double(canvas.scaleWidth()) * double(fields.plotWidthRatio)));
  plotBox.setHeight(static_cast<float>(double(canvas.scaleHeight()) * double(fields.plotHeightRatio)));
  plotBox.setTop(static_cast<float>(double(canvas.scaleHeight()) * double(fields.topMarginRatio)));
  plotBox.setLeft(
      static_cast<float>(double(canvas.scaleWidth()) * double(fields.rightEdgeRatio) - double(plotBox.width())));
}

// --- step 3 -----------------------------------------------------------------------

void styleTickLabels(std::span<forms::Label* const> labels) {
  for (forms::Label* label : labels) {
    label->setForeColor(forms::paletteColor(kBlack));
    label->setFontSize(8);
    label->setFontBold(false);
    label->setFontName("Arial");
    label->setAlignment(forms::Alignment::Right);
  }
}

// --- step 4 -----------------------------------------------------------------------

void computeAxisLength(LayoutFields& fields, const forms::PictureBox& plotBox) {
  // The plot height is scaled by plotHeightRatio and converted with rt::toInt16; for example,
  // height 4000 at ratio 0.8 gives 3200.
  fields.axisLength = rt::toInt16(double(plotBox.height()) * double(fields.plotHeightRatio));
}

void computeTickLength(LayoutFields& fields) {
  // The tick length is half of axisLength times tickRatio; for example, 3200 at 0.05 gives 80.
  fields.tickLength = rt::toInt16(double(fields.axisLength) * double(fields.tickRatio) / 2.0);
}

void computeValueAxisOrigin(LayoutFields& fields, const forms::PictureBox& plotBox) {
  // The origin lies tickLength to the left of the plot box, at its bottom edge. yTickStep is a
  // tenth of the plot height (4000 gives 400), so ten steps span the box.
  fields.axisOriginX = rt::toInt16(double(plotBox.left()) - double(fields.tickLength));
  fields.axisOriginY = rt::toInt16(double(plotBox.top()) + double(plotBox.height()));
  fields.yTickStep = rt::toInt16(double(plotBox.height()) / 10.0);
}

// The order matters: the tick length needs the axis length, and the origin needs the tick length.
void computeLayoutValues(LayoutFields& fields, const forms::PictureBox& plotBox) {
  computeAxisLength(fields, plotBox);
  computeTickLength(fields);
  computeValueAxisOrigin(fields, plotBox);
}

// --- step 5 -----------------------------------------------------------------------

void drawValueAxis(const LayoutFields& fields, const forms::Surface& surface, forms::PictureBox& canvas,
                   const forms::PictureBox& plotBox, std::span<forms::Label* const> valueLabels) {
  const double yMin = rt::parseLeadingNumber(fields.yMinText);
  const double yMax = rt::parseLeadingNumber(fields.yMaxText);
  for (size_t i = 0; i < valueLabels.size(); ++i) {
    forms::Label& label = *valueLabels[i];
    const auto k = static_cast<int16_t>(i);
    // With 0 and 100 the captions are 0, 10 … 100, formatted without decimals.
    label.setCaption(rt::formatNumber(yMin + (yMax - yMin) / 10.0 * double(k), "##0"));
    label.setWidth(surface.textWidth(label.caption()));
    label.setHeight(surface.textHeight(label.caption()));
    // The labels are right-aligned, with their left edge six tick lengths left of the origin; a
    // tick of 80 gives originX - 480.
    label.setLeft(static_cast<float>(rt::sub16(fields.axisOriginX, rt::mul16(6, fields.tickLength))));
    // Label k is centred on a level k steps up from the plot bottom, so k = 0 sits at the bottom
    // and k = 10 at the top.
    const int16_t level = rt::sub16(fields.axisOriginY, rt::mul16(k, fields.yTickStep));
    label.setTop(static_cast<float>(double(level) - double(label.height()) / 2.0));

    // Line k counts down from the plot top (surface height times the top-margin ratio, as
    // placePlotBox used), so the ticks are drawn top to bottom while the labels go bottom to top.
    const auto y = static_cast<float>(double(surface.scaleHeight()) * double(fields.topMarginRatio) +
                                      double(rt::mul16(k, fields.yTickStep)));
    canvas.line(float(fields.axisOriginX), y, plotBox.left(), y, forms::paletteColor(kBlack));
  }
  // The vertical axis rises ten steps from the origin; with a step of 400 that is 4000, the full
  // plot height apart from yTickStep's rounding.
  const int16_t axisTop = rt::sub16(fields.axisOriginY, rt::mul16(10, fields.yTickStep));
  canvas.line(float(fields.axisOriginX), float(fields.axisOriginY), float(fields.axisOriginX), float(axisTop),
              forms::paletteColor(kBlack));
}

}  // namespace eq::chart
