// Layout of the Vitrane chart: Resize, the Show handler and the two placement
// groups they share.
#include <cmath>
#include <string>

#include "controls/chart/palette.h"
#include "controls/vitrane/vitrane.h"
#include "platform/forms/color.h"
#include "platform/runtime/layout_int.h"
#include "platform/runtime/number_format.h"
#include "platform/runtime/run_time_error.h"

namespace eq::vitrane {

namespace {

/// A formula's result as the single-precision value handed to a control; an
/// infinite or undefined result is the run time's floating-point fault.
float single(double value, const char* what) {
  const auto f = static_cast<float>(value);
  if (!std::isfinite(f)) {
    rt::raise(rt::ErrorNumber::FloatingPointFault, std::string(what) + " evaluates to " + std::to_string(value));
  }
  return f;
}

// The caption and the read-out row are placed by twips arithmetic whatever
// user scale the plot box carries: after the first GetData the box is scaled
// (300, 100)-(700, 0), and the same formulas in those units would put every
// label outside the plot. Sizes and places are read in twips, computed in
// twips and handed back converted into the box's current scale; while the box
// is still in twips the conversion is exact, so nothing changes there.
struct TwipsPlacer {
  forms::PictureBox& box;

  void setLeft(forms::Label& label, double twips, const char* what) const {
    const float tw = single(twips, what);
    label.setLeft(single(box.fromTwipsX(tw), what));
  }
  void setTop(forms::Label& label, double twips, const char* what) const {
    const float tw = single(twips, what);
    label.setTop(single(box.fromTwipsY(tw), what));
  }
  double width() const { return static_cast<float>(box.innerWidthTwips()); }
  double height() const { return static_cast<float>(box.innerHeightTwips()); }
};

}  // namespace

// --- Show ------------------------------------------------------------------------------

void Vitrane::onShow() {
  // Clicks wait for the next GetData; CmdTemperature does not.
  form.plotBox().setEnabled(false);
  placeCaption();
  placeReadoutRow();
}

void Vitrane::placeCaption() {
  const TwipsPlacer place{form.plotBox()};
  forms::Label& graf = *form.LabelGraf;
  place.setLeft(graf, 2.0 * graf.widthTwips() / 3.0, "LabelGraf.Left");
  place.setTop(graf, 2.0 * place.height() / 3.0 - graf.heightTwips() / 2.0, "LabelGraf.Top");
}

void Vitrane::placeReadoutRow() {
  const TwipsPlacer place{form.plotBox()};
  const forms::UserControl& surface = userControl();
  // Text widths in the surface's font, whatever font the labels carry.
  auto tw = [&surface](const forms::Label* label) { return double(surface.textWidth(label->caption())); };
  forms::Label& efficiencyCaption = *form.LabelEfficiency;
  forms::Label& efficiencyValue = *form.lblEfficiency;
  forms::Label& temperatureCaption = *form.LabelTemperature;
  forms::Label& temperatureValue = *form.lblTemperature;
  forms::Label& degreeRing = *form.Labelo;

  place.setTop(efficiencyCaption, place.height() - 2.0 * efficiencyCaption.heightTwips(), "LabelEfficiency.Top");
  place.setLeft(efficiencyCaption, (place.width() / 2.0 - tw(&efficiencyCaption) - tw(&efficiencyValue)) / 2.5,
                "LabelEfficiency.Left");
  place.setLeft(efficiencyValue, 1.5 * efficiencyCaption.leftTwips() + tw(&efficiencyCaption),
                "lblEfficiency.Left");
  place.setTop(efficiencyValue, place.height() - 2.0 * efficiencyValue.heightTwips(), "lblEfficiency.Top");
  place.setTop(temperatureCaption, place.height() - 2.0 * temperatureCaption.heightTwips(),
               "LabelTemperature.Top");
  place.setLeft(temperatureCaption,
                (place.width() / 2.0 - tw(&temperatureCaption) - tw(&temperatureValue)) / 2.5 + place.width() / 2.0,
                "LabelTemperature.Left");
  place.setLeft(temperatureValue,
                1.5 * (place.width() / 2.0 - tw(&temperatureCaption) - tw(&temperatureValue)) / 2.5 +
                    place.width() / 2.0 + tw(&temperatureCaption),
                "lblTemperature.Left");
  place.setTop(degreeRing, place.height() - 1.95 * degreeRing.heightTwips(), "Labelo.Top");
  place.setLeft(degreeRing, temperatureCaption.leftTwips() + tw(&temperatureCaption) - 3.2 * tw(&degreeRing),
                "Labelo.Left");
  place.setTop(temperatureValue, place.height() - 2.0 * temperatureValue.heightTwips(), "lblTemperature.Top");
}

// --- Resize ------------------------------------------------------------------------------

void Vitrane::onResize() {
  forms::UserControl& surface = userControl();
  if (ambientUserMode()) {
    chart::readFrameSize(layout, surface);
  } else {
    // In the designer the chart keeps the layout of its first resize.
    if (designLaidOut == 1) return;
    chart::readFrameSize(layout, surface);
    designLaidOut = 1;
  }
  xMinText = "300";
  xMaxText = "700";
  chart::setValueRangeAndRatios(layout);
  chart::clearAndSizeCanvas(layout, form.canvas());
  chart::placePlotBox(layout, form.canvas(), form.plotBox());
  chart::styleTickLabels(form.Labelt);
  chart::styleTickLabels(form.frame.valueLabels);
  layTemperatureAxis();
  chart::computeValueAxisOrigin(layout, form.plotBox());
  chart::drawValueAxis(layout, surface, form.canvas(), form.plotBox(), form.frame.valueLabels);
  form.LabelGraf->setVisible(false);
  placeCaption();
  placeReadoutRow();
}

void Vitrane::layTemperatureAxis() {
  const forms::UserControl& surface = userControl();
  forms::PictureBox& canvas = form.canvas();
  const forms::PictureBox& plot = form.plotBox();
  const double PL = plot.left();
  const double PW = plot.width();
  const double PH = plot.height();

  chart::computeAxisLength(layout, plot);
  xTickStep = rt::toInt16(PW / 4.0);
  layout.axisOriginX = rt::toInt16(PL);
  chart::computeTickLength(layout);
  // The temperature labels hang from here, a little below the plot box's bottom edge.
  layout.axisOriginY = rt::toInt16(double(layout.axisLength) * double(layout.topMarginRatio) + PH);

  const double xMin = rt::parseLeadingNumber(xMinText);
  const double xMax = rt::parseLeadingNumber(xMaxText);
  const forms::Color black = forms::paletteColor(chart::kBlack);
  const double B = double(surface.scaleHeight()) * double(layout.topMarginRatio) + PH;
  const float tickTop = single(B, "temperature tick top");
  const float tickBottom = single(B + double(layout.tickLength), "temperature tick bottom");
  for (int16_t j = 0; j <= 4; ++j) {
    forms::Label& label = *form.Labelt[static_cast<size_t>(j)];
    label.setFontBold(false);
    label.setCaption(rt::formatNumber(xMin + (xMax - xMin) / 4.0 * double(j), "##0"));
    label.setWidth(surface.textWidth(label.caption()));
    label.setHeight(surface.textHeight(label.caption()));
    const int16_t x = rt::add16(rt::mul16(j, xTickStep), layout.axisOriginX);
    label.setLeft(single(double(x) - double(label.width()) / 2.0, "Labelt.Left"));
    label.setTop(static_cast<float>(rt::add16(rt::mul16(2, layout.tickLength), layout.axisOriginY)));
    canvas.line(float(x), tickTop, float(x), tickBottom, black);
  }
  const float axisRight = single(double(layout.axisOriginX) + 4.0 * double(xTickStep), "temperature axis end");
  canvas.line(float(layout.axisOriginX), tickBottom, axisRight, tickBottom, black);
}

}  // namespace eq::vitrane
