// The Vitrane form as designed: constituents, positions and captions.
#include "controls/vitrane/vitrane_form.h"

#include <string>

#include "controls/chart/designed_label.h"
#include "platform/forms/color.h"

namespace eq::vitrane {

namespace {

using chart::LabelDesign;

// Every plot-box label starts hidden: GetData shows LabelGraf, and hideReadoutRow and readOut
// toggle the read-out row; -1 is passed as the index where Labelt passes 0..4.
forms::Label& addHiddenPlotLabel(forms::PictureBox& plot, const char* name, const LabelDesign& d) {
  forms::Label& label = chart::addDesignedLabel(plot, name, -1, d);
  label.setVisible(false);
  return label;
}

constexpr forms::Color kValueBlue = forms::rgb(0, 0, 255);
constexpr forms::Color kCaptionOlive = forms::rgb(128, 128, 0);

constexpr std::array<LabelDesign, 5> kTemperatureLabels = {{
    {3000, 6840, 510, 195, "Label1"},
    {4080, 6840, 555, 240, "Label2"},
    {4920, 6840, 510, 195, "Label3"},
    {5640, 6840, 645, 240, "Label4"},
    {6360, 6840, 510, 285, "Label5"},
}};

}  // namespace

// The order of adding matters: Canvas and the plot box come first, then the plot box's own labels,
// then the value labels, then the temperature labels on Canvas, so the children keep the designed
// order.
VitraneForm buildVitraneForm(forms::UserControl& surface) {
  VitraneForm form;
  form.frame = chart::addCanvasAndPlotBox(surface);
  forms::PictureBox& plot = form.plotBox();

  // readOut overwrites the captions of lblTemperature and lblEfficiency with its formatted values.
  form.lblTemperature = &addHiddenPlotLabel(plot, "lblTemperature", {3960, 4860, 270, 195, "700"});
  form.lblTemperature->setForeColor(kValueBlue);

  form.LabelTemperature =
      &addHiddenPlotLabel(plot, "LabelTemperature", {2520, 4800, 1365, 195, "Θερμοκρασία (  C):", true});

  form.lblEfficiency = &addHiddenPlotLabel(plot, "lblEfficiency", {1680, 4860, 495, 195, "100,55"});
  form.lblEfficiency->setForeColor(kValueBlue);

  form.LabelEfficiency = &addHiddenPlotLabel(plot, "LabelEfficiency", {600, 4860, 1005, 195, "Απόδοση (%): "});

  // LabelGraf is the only opaque label, on the window background, centred and olive;
  // setFeedCaption replaces its caption.
  form.LabelGraf = &addHiddenPlotLabel(plot, "LabelGraf", {480, 3720, 2175, 195, "12% Διοξείδιο Θείου σε Αέρα", true});
  form.LabelGraf->setOpaque(true);
  form.LabelGraf->setBackColor(forms::systemColor(forms::SystemColor::WindowBackground));
  form.LabelGraf->setForeColor(kCaptionOlive);
  form.LabelGraf->setAlignment(forms::Alignment::Center);

  form.Labelo = &addHiddenPlotLabel(plot, "Labelo", {3600, 4680, 135, 255, "o"});

  // Comes after the plot-box labels, as addCanvasAndPlotBox requires; form.frame.valueLabels stay
  // null until this call.
  chart::addValueLabels(form.frame);
  // The five Labelt labels share one name and take indices 0..4, each at its design place on
  // Canvas, all at top 6840.
  for (int j = 0; j < 5; ++j) {
    form.Labelt[static_cast<size_t>(j)] =
        &chart::addDesignedLabel(form.canvas(), "Labelt", j, kTemperatureLabels[static_cast<size_t>(j)]);
  }
  return form;
}

}  // namespace eq::vitrane
