// The constituent controls of the Vitrane form.
#ifndef EQCHARTS_CONTROLS_VITRANE_VITRANE_FORM_H
#define EQCHARTS_CONTROLS_VITRANE_VITRANE_FORM_H

#include <array>

#include "controls/chart/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/user_control.h"

namespace eq::vitrane {

/// The constituent controls of the Vitrane form. The pointers live as long as the form.
struct VitraneForm {
  chart::FrameParts frame;  ///< Canvas, PicXYArea, Labelx(0..10)
  forms::Label* lblTemperature = nullptr;
  forms::Label* LabelTemperature = nullptr;
  forms::Label* lblEfficiency = nullptr;
  forms::Label* LabelEfficiency = nullptr;
  forms::Label* LabelGraf = nullptr;
  forms::Label* Labelo = nullptr;
  std::array<forms::Label*, 5> Labelt{};  ///< temperature-axis labels on Canvas

  forms::PictureBox& canvas() const { return *frame.canvas; }
  forms::PictureBox& plotBox() const { return *frame.plotBox; }
  /// The read-out row in the order it is shown and hidden.
  std::array<forms::Label*, 5> readoutRow() const {
    return {LabelEfficiency, lblEfficiency, LabelTemperature, Labelo, lblTemperature};
  }
};

/// Builds the designed tree on a fresh control surface: Canvas with its texture,
/// PicXYArea and its six hidden labels, Labelx(0..10) and Labelt(0..4).
VitraneForm buildVitraneForm(forms::UserControl& surface);

}  // namespace eq::vitrane

#endif
