// The sulfur dioxide control: members, solving, plotting and the read-out.
#include "controls/vitrane/vitrane.h"

#include <cmath>
#include <string>
#include <vector>

#include "controls/chart/palette.h"
#include "controls/vitrane/call_integration_dll.h"
#include "controls/vitrane/call_vitrasolve_dll.h"
#include "controls/vitrane/vitrane_class.h"
#include "platform/forms/color.h"
#include "platform/runtime/number_format.h"
#include "platform/runtime/run_time_error.h"

namespace eq::vitrane {

using com::Variant;

namespace {

// setFeedCaption picks the twelve-percent caption for any non-zero feed and the six-percent
// caption only for 0.
constexpr const char* kCaptionTwelvePercent = "12% Διοξείδιο Θείου σε Αέρα ";
constexpr const char* kCaptionSixPercent = "6% Διοξείδιο Θείου σε Αέρα ";
constexpr const char* kFitFailedText = "Σφάλμα στην παρεμβολή των δεδομένων";
constexpr const char* kFitFailedTitle = "Σφάλμα στη διεργασία Splines";
constexpr int32_t kWarningOkStyle = 48;

// FitSpline zero-fills this many records and loads only the first kSplinePointCount of them from
// the grids.
constexpr size_t kSplineBufferRecords = 1000;
constexpr int32_t kSplinePointCount = 100;
constexpr float kSplineFactor = 0.0002f;

constexpr double kTemperatureDefault = 600.0;
constexpr int16_t kFeedDefault = 1;

}  // namespace

Vitrane::Vitrane() : ControlObject(vitraneClassInfo()), form(buildVitraneForm(userControl())) {
  // Each property's get and let share one DISPID; hDC and hWnd are read from the user control at
  // each get, not stored.
  bindGet(dispid::kSulfurDioxideFeed, [this] { return Variant(SulfurDioxideFeed); });
  bindLet(dispid::kSulfurDioxideFeed, [this](const Variant& v) { letSulfurDioxideFeed(v.toInt32()); });
  bindGet(dispid::kTemperature, [this] { return Variant(Temperature); });
  bindLet(dispid::kTemperature, [this](const Variant& v) { letTemperature(v.toDouble()); });
  bindGet(dispid::kHdc, [this] { return Variant(userControl().hDC()); });
  bindGet(dispid::kHwnd, [this] { return Variant(userControl().hWnd()); });
  bindMethod(dispid::kCmdTemperature, [this] { return Variant(CmdTemperature()); });
  bindMethod(dispid::kGetData, [this] { return Variant(GetData()); });
}

// --- properties ----------------------------------------------------------------------

void Vitrane::letSulfurDioxideFeed(int32_t newFeed) {
  SulfurDioxideFeed = newFeed;
  propertyChanged("SulfurDioxideFeed");
}

void Vitrane::letTemperature(double newTemperature) {
  Temperature = newTemperature;
  propertyChanged("Temperature");
}

// hasData is cleared only here, so CmdTemperature does nothing until a GetData has completed;
// readProperties leaves hasData as it is.
void Vitrane::initProperties() {
  letTemperature(kTemperatureDefault);
  letSulfurDioxideFeed(kFeedDefault);
  hasData = 0;
}

void Vitrane::readProperties(control::PropertyBagAccess& bag) {
  letTemperature(bag.readProperty("Temperature", Variant(kTemperatureDefault)).toDouble());
  letSulfurDioxideFeed(bag.readProperty("SulfurDioxideFeed", Variant(kFeedDefault)).toInt32());
}

void Vitrane::writeProperties(control::PropertyBagAccess& bag) {
  bag.writeProperty("Temperature", Variant(Temperature), Variant(kTemperatureDefault));
  bag.writeProperty("SulfurDioxideFeed", Variant(SulfurDioxideFeed), Variant(kFeedDefault));
}

// --- GetData -------------------------------------------------------------------------------

void Vitrane::hideReadoutRow() {
  for (forms::Label* label : form.readoutRow()) label->setVisible(false);
}

void Vitrane::setFeedCaption() {
  form.LabelGraf->setCaption(SulfurDioxideFeed != 0 ? kCaptionTwelvePercent : kCaptionSixPercent);
  form.LabelGraf->setVisible(true);
}

// SolveAndPlot draws the dots while AutoRedraw is on, so they go into the persistent image;
// AutoRedraw is turned off only after the fit. If SolveAndPlot or FitSpline throws, DataReady is
// not raised and hasData is not set.
int32_t Vitrane::GetData() {
  hideReadoutRow();
  setFeedCaption();
  SolveAndPlot();
  form.plotBox().setEnabled(true);
  FitSpline();
  form.plotBox().setDrawWidth(1);
  // Set again after solving, because SolveAndPlot may have replaced an out-of-range feed with 1.
  setFeedCaption();
  // From here on the read-out draws transiently over the dots kept in the persistent image.
  form.plotBox().setAutoRedraw(false);
  raiseEvent(dispid::kDataReady);
  hasData = 1;
  return 1;
}

void Vitrane::SolveAndPlot() {
  // Any feed outside 0..1, e.g. 5 or -1, becomes 1 and stays 1 in the property, with no
  // propertyChanged.
  if (SulfurDioxideFeed < 0 || SulfurDioxideFeed > 1) SulfurDioxideFeed = 1;
  done = 0;
  CallVitrasolveDll::sulfuricSolver(SulfurDioxideFeed, points.data(), &done);
  // The solver is synchronous and sets the word before it returns; a word
  // still clear means it did not finish, and waiting would never end.
  if (done < 1) {
    rt::raise(rt::ErrorNumber::SolverIncomplete,
              "sulfuricSolver returned with its done word at " + std::to_string(done));
  }

  forms::PictureBox& plot = form.plotBox();
  // readOut draws its cross-hair over 300..700 across and 0..100 up, which are the ranges given
  // here.
  plot.scale(300, 100, 700, 0);
  plot.setDrawWidth(2);
  plot.setAutoRedraw(true);
  plot.cls();
  CallintegrationDll::Grids& grids = CallintegrationDll::grids();
  const forms::Color red = forms::paletteColor(chart::kRed);
  // Each sweep point is written to the grids at its own index and plotted as a red dot in the
  // plot's scale; FitSpline later reads only indices 0..99.
  for (size_t k = 0; k < points.size(); ++k) {
    const auto t = static_cast<float>(points[k].temperature);
    const auto c = static_cast<float>(points[k].conversion);
    grids.gridTemperature[k] = t;
    grids.gridConversion[k] = c;
    plot.pset(t, c, red);
  }
}

void Vitrane::FitSpline() {
  // The records past the first 100 stay zero; splinePointCount is passed by pointer, so the
  // library may rewrite it.
  std::vector<SplinePoint> splineBuffer(kSplineBufferRecords, SplinePoint{0.0f, 0.0f, 0.0f});
  const CallintegrationDll::Grids& grids = CallintegrationDll::grids();
  for (size_t k = 0; k < static_cast<size_t>(kSplinePointCount); ++k) {
    splineBuffer[k].x = grids.gridTemperature[k];
    splineBuffer[k].y = grids.gridConversion[k];
  }
  int32_t splinePointCount = kSplinePointCount;
  const int32_t result = CallintegrationDll::Splines(&splinePointCount, kSplineFactor, splineBuffer.data());
  if (result != 1) {
    // The user is told; the chart goes on, and later read-outs use whatever curve the library holds.
    messageBox(kFitFailedText, kFitFailedTitle, kWarningOkStyle);
  }
}

// --- read-out ------------------------------------------------------------------------------

void Vitrane::readOut(float* temperature) {
  kvaluStatus = 1;
  kvaluStatus = CallintegrationDll::Kvalu(temperature, &conversionReadout, &kvaluAux);
  // *temperature is read after Kvalu returns, so any value the library writes back through the
  // pointer is the one drawn and shown.
  const float t = *temperature;
  const float c = conversionReadout;

  forms::PictureBox& plot = form.plotBox();
  const forms::Color blue = forms::paletteColor(chart::kBlue);
  // Clearing first leaves a single cross-hair: a vertical line at t over 0..100 and a horizontal
  // line at c across 300..700.
  plot.cls();
  plot.line(t, 0, t, 100, blue);
  plot.line(300, c, 700, c, blue);

  // Conversion is shown with one decimal and temperature with none, e.g. c = 87.26 and t = 612.4
  // give 87.3 and 612.
  form.lblEfficiency->setCaption(rt::formatNumber(c, "##0.0"));
  form.lblTemperature->setCaption(rt::formatNumber(t, "##0"));
  for (forms::Label* label : form.readoutRow()) label->setVisible(true);
}

// Returns 0 without drawing before the first GetData; otherwise it returns 0 after the read-out
// and the TemperatureOut event.
int32_t Vitrane::CmdTemperature() {
  if (hasData == 0) return 0;
  float t = static_cast<float>(Temperature);
  // A finite double too large for float, e.g. 1e39, would become infinity and raises Overflow; an
  // infinite or NaN Temperature passes unchanged.
  if (std::isfinite(Temperature) && !std::isfinite(t)) {
    rt::raise(rt::ErrorNumber::Overflow, "Temperature " + std::to_string(Temperature) +
                                             " does not fit a single-precision read-out temperature");
  }
  readOut(&t);
  raiseEvent(dispid::kTemperatureOut);
  return 0;
}

void Vitrane::onMouseDown(forms::Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
  (void)button, (void)shift, (void)y;
  // Only a press on the plot box reads out; x is already in the plot's 300..700 scale, so it
  // serves directly as the temperature.
  if (&target != static_cast<forms::Surface*>(&form.plotBox())) return;
  readOut(&x);
  form.plotBox().setDrawWidth(1);
  // Assigned directly, not through letTemperature, so propertyChanged is not signalled; the stored
  // value is x as readOut left it.
  Temperature = static_cast<double>(x);
  raiseEvent(dispid::kTemperatureOut);
}

void Vitrane::onMouseMove(forms::Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
  (void)button, (void)shift, (void)x, (void)y;
  forms::PictureBox& plot = form.plotBox();
  // Only the plot box, Canvas and the user control surface change the pointer; any other target is
  // ignored.
  if (&target == static_cast<forms::Surface*>(&plot)) {
    plot.setMousePointer(2);
  } else if (&target == static_cast<forms::Surface*>(&form.canvas())) {
    // Leaving the plot for the frame clears the read-out; the dots stay in the persistent image.
    userControl().setMousePointer(0);
    plot.cls();
    hideReadoutRow();
  } else if (&target == static_cast<forms::Surface*>(&userControl())) {
    userControl().setMousePointer(0);
  }
}

}  // namespace eq::vitrane
