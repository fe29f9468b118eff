// The sulfur dioxide control object.
#ifndef EQCHARTS_CONTROLS_VITRANE_VITRANE_H
#define EQCHARTS_CONTROLS_VITRANE_VITRANE_H

#include <array>
#include <cstdint>
#include <string>

#include <vitrasolve.h>

#include "controls/chart/frame.h"
#include "controls/vitrane/vitrane_form.h"
#include "platform/control/control_object.h"

namespace eq::vitrane {

/// The sulfur dioxide control: the equilibrium conversion at 100 temperatures
/// as red dots, a fitted curve read out by CmdTemperature or a click on the plot.
class Vitrane final : public control::ControlObject {
 public:
  Vitrane();

 private:
  // --- automation members ------------------------------------------------------
  void letSulfurDioxideFeed(int32_t newFeed);
  void letTemperature(double newTemperature);
  int32_t GetData();
  int32_t CmdTemperature();

  // --- persistence ------------------------------------------------------------------
  void initProperties() override;
  void readProperties(control::PropertyBagAccess& bag) override;
  void writeProperties(control::PropertyBagAccess& bag) override;

  // --- form events ------------------------------------------------------------------
  void onResize() override;
  void onShow() override;
  void onMouseDown(forms::Surface& target, int16_t& button, int16_t& shift, float& x, float& y) override;
  void onMouseMove(forms::Surface& target, int16_t& button, int16_t& shift, float& x, float& y) override;

  // --- work ---------------------------------------------------------------------------
  void SolveAndPlot();
  void FitSpline();
  void setFeedCaption();
  void placeCaption();
  void placeReadoutRow();
  void layTemperatureAxis();
  /// Kvalu at *temperature, then the cross-hair and the read-out labels.
  void readOut(float* temperature);
  void hideReadoutRow();

  // --- fields -------------------------------------------------------------------------
  double Temperature = 0;
  int32_t SulfurDioxideFeed = 0;
  int16_t hasData = 0;
  std::array<SweepPoint, SWEEP_POINT_COUNT> points{};
  int32_t done = 0;
  float conversionReadout = 0;
  int32_t kvaluAux = 0;
  int32_t kvaluStatus = 0;

  // Layout: the shared frame's fields and this chart's additions.
  chart::LayoutFields layout;
  int16_t designLaidOut = 0;
  std::string xMinText;
  std::string xMaxText;
  int16_t xTickStep = 0;

  VitraneForm form;
};

}  // namespace eq::vitrane

#endif
