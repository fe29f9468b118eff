// The bar-chart control: its members, persistence, solving and drawing.
#include "controls/barchart/bar_chart_control.h"

#include <string>

#include "controls/barchart/fp_compare.h"
#include "controls/chart/palette.h"
#include "platform/forms/color.h"
#include "platform/runtime/fp_flags.h"
#include "platform/runtime/number_format.h"
#include "platform/runtime/run_time_error.h"

namespace eq::barchart {

namespace {

using com::Variant;
using forms::paletteColor;

// Label top in the plot box's user scale: half the value from 15 up, else 10
// (a NaN counts as below 15). The halving is followed by the flag test.
float valueLabelTop(double value) {
  if (value >= 15) return static_cast<float>(rt::computeCheckingFpFlags([value] { return value / 2; }));
  return 10.0f;
}

}  // namespace

BarChartControl::BarChartControl(const control::ClassInfo& info, const BarChartKind& kind)
    : control::ControlObject(info), kind_(kind), solver_(kind.makeSolver()) {
  form_ = buildBarChartForm(userControl());
  bindMembers();
}

BarChartControl::~BarChartControl() = default;

void BarChartControl::bindMembers() {
  bindGet(dispid::Temperature, [this] { return Variant(Temperature); });
  bindLet(dispid::Temperature, [this](const Variant& v) { letProperty(Temperature, v.toDouble(), "Temperature"); });
  bindGet(dispid::Pressure, [this] { return Variant(Pressure); });
  bindLet(dispid::Pressure, [this](const Variant& v) { letProperty(Pressure, v.toDouble(), "Pressure"); });
  bindGet(dispid::Feed, [this] { return Variant(getFeed()); });
  bindLet(dispid::Feed, [this](const Variant& v) { letFeed(v.toDouble()); });
  bindGet(dispid::hDC, [this] { return Variant(int32_t(userControl().hDC())); });
  bindGet(dispid::hWnd, [this] { return Variant(int32_t(userControl().hWnd())); });
  bindMethod(dispid::GetData, [this] { return Variant(GetData()); });
  bindGet(dispid::ReactionDegree, [this] { return Variant(ReactionDegree); });
  // The notices for the two results carry short names of their own.
  bindLet(dispid::ReactionDegree, [this](const Variant& v) { letProperty(ReactionDegree, v.toDouble(), "Reaction"); });
  // The previous value is handed in by the container and never read back.
  bindLet(dispid::ReactionDegreeOld,
          [this](const Variant& v) { letProperty(ReactionDegreeOld, v.toDouble(), "ReactionOld"); });
}

void BarChartControl::letProperty(double& field, double value, const char* notice) {
  field = value;
  propertyChanged(notice);
}

void BarChartControl::letFeed(double newFeed) { letProperty(Feed, newFeed, "Feed"); }

double BarChartControl::getFeed() const { return Feed; }

// --- persistence ----------------------------------------------------------------

void BarChartControl::initProperties() {
  Temperature = kind_.initialTemperature;
  Pressure = kind_.initialPressure;
  Feed = kind_.initialFeed;
  ReactionDegree = kind_.initialReactionDegree;
  ReactionDegreeOld = kind_.initialReactionDegreeOld;
}

void BarChartControl::readProperties(control::PropertyBagAccess& bag) {
  // Each key is applied before the next is read, so a failing key leaves the
  // earlier ones loaded and the later ones untouched. The feed goes through
  // its let, so every load tells the container once.
  Temperature = bag.readProperty("Temperature", Variant(kind_.defaultTemperature)).toDouble();
  Pressure = bag.readProperty("Pressure", Variant(kind_.defaultPressure)).toDouble();
  letFeed(bag.readProperty("Feed", Variant(kind_.defaultFeed)).toDouble());
  ReactionDegree = bag.readProperty("ReactionDegree", Variant(kind_.defaultReactionDegree)).toDouble();
  ReactionDegreeOld = bag.readProperty("ReactionDegreeOld", Variant(kind_.defaultReactionDegreeOld)).toDouble();
}

void BarChartControl::writeProperties(control::PropertyBagAccess& bag) {
  // Each key with the default it is read with, so every saved value loads back.
  bag.writeProperty("Temperature", Variant(Temperature), Variant(kind_.defaultTemperature));
  bag.writeProperty("Pressure", Variant(Pressure), Variant(kind_.defaultPressure));
  bag.writeProperty("Feed", Variant(getFeed()), Variant(kind_.defaultFeed));
  bag.writeProperty("ReactionDegree", Variant(ReactionDegree), Variant(kind_.defaultReactionDegree));
  bag.writeProperty("ReactionDegreeOld", Variant(ReactionDegreeOld), Variant(kind_.defaultReactionDegreeOld));
}

// --- GetData ------------------------------------------------------------------------

int32_t BarChartControl::GetData() {
  SolveAndPlot();
  raiseEvent(dispid::DataReady);
  return 1;
}

void BarChartControl::bringIntoRange() {
  // The fields are written in place, without notification. A NaN condition
  // raises the invalid-operation flag at its comparison; the flag tests while
  // the feed is evaluated turn it into the floating-point error before the
  // feed's replacement is written.
  if (belowOrUnordered(Temperature, kind_.temperature.low)) Temperature = kind_.temperature.low;
  if (above(Temperature, kind_.temperature.high)) Temperature = kind_.temperature.high;
  if (belowOrUnordered(Pressure, kind_.pressure.low)) Pressure = kind_.pressure.low;
  if (above(Pressure, kind_.pressure.high)) Pressure = kind_.pressure.high;

  // Feed - low below 0, or Feed - high above 0. With a low bound of 0 the
  // first difference is the feed itself (-0 - 0 stays -0).
  const bool tooLow = belowOrUnordered(rt::computeCheckingFpFlags([this] { return Feed - kind_.feed.low; }), 0.0);
  const bool tooHigh = above(rt::computeCheckingFpFlags([this] { return Feed - kind_.feed.high; }), 0.0);
  if (tooLow || tooHigh) Feed = kind_.feedReplacement;
}

void BarChartControl::SolveAndPlot() {
  // Flags raised by whatever ran before this call are not ours to report.
  rt::clearFpFlags();
  solver_->prepare();
  bringIntoRange();

  done = 0;
  solver_->call(Temperature, Pressure, Feed, &done);
  // The solver sets the done word before it returns; one reading decides.
  // A solver that breaks that contract fails the call instead of hanging it.
  const int32_t doneRead = *static_cast<volatile int32_t*>(&done);
  if (doneRead < 1) {
    rt::raise(rt::ErrorNumber::SolverIncomplete,
              "the solver returned with its done word at " + std::to_string(doneRead));
  }
  solver_->takeResult(ReactionDegree);

  drawCurrentBar();
  // 130 or more stands for no previous value; a NaN counts as below 130.
  if (!(ReactionDegreeOld >= 130)) drawPreviousBar();
}

// --- drawing ---------------------------------------------------------------------------
// Flags are cleared after every operation on a constituent control, so a flag
// test sees only what the arithmetic between two operations raised; the value
// labels' halving is the one test inside the steps.

void BarChartControl::drawCurrentBar() {
  forms::PictureBox& plot = *form_.frame.plotBox;
  forms::Label& label1 = *form_.label1;
  const auto rd = static_cast<float>(ReactionDegree);

  rt::runClearingFpFlags({
      [&] { plot.cls(); },
      [&] { plot.scale(0, 100, 1, 0); },
      [&] { plot.setDrawWidth(3); },
      [&] { plot.setAutoRedraw(true); },
      [&] { plot.line(0.5f, 0, 0.5f, 100, paletteColor(chart::kLightGrey)); },
      [&] { plot.setFillStyle(0); },
      [&] { plot.setFillColor(paletteColor(chart::kRed)); },
      [&] { plot.box(0.2f, rd, 0.3f, 0, paletteColor(chart::kRed)); },
      [&] { plot.setDrawWidth(1); },
      [&] { plot.setDrawStyle(1); },
      [&] { plot.line(0.2f, rd, 0, rd, paletteColor(chart::kRed)); },
      [&] { plot.setDrawStyle(0); },
      [&] { label1.setForeColor(paletteColor(chart::kRed)); },
      [&] { label1.setCaption(rt::formatNumber(ReactionDegree, "##.0")); },
      [&] { label1.setLeft(0.35f); },
      [&] { label1.setTop(valueLabelTop(ReactionDegree)); },
      [&] { label1.setVisible(true); },
  });
}

void BarChartControl::drawPreviousBar() {
  forms::PictureBox& plot = *form_.frame.plotBox;
  forms::Label& label2 = *form_.label2;
  const auto rdo = static_cast<float>(ReactionDegreeOld);

  rt::runClearingFpFlags({
      [&] { plot.setFillColor(paletteColor(chart::kBlue)); },
      [&] { plot.box(0.7f, rdo, 0.8f, 0, paletteColor(chart::kBlue)); },
      [&] { plot.setDrawStyle(1); },
      [&] { plot.line(0.7f, rdo, 0.5f, rdo, paletteColor(chart::kBlue)); },
      [&] { plot.setDrawStyle(0); },
      [&] { label2.setForeColor(paletteColor(chart::kBlue)); },
      [&] { label2.setCaption(rt::formatNumber(ReactionDegreeOld, "##.0")); },
      [&] { label2.setLeft(0.85f); },
      [&] { label2.setTop(valueLabelTop(ReactionDegreeOld)); },
      [&] { label2.setVisible(true); },
  });
}

// --- Resize -------------------------------------------------------------------------------

void BarChartControl::onResize() {
  forms::UserControl& surface = userControl();
  chart::FrameParts& frame = form_.frame;
  chart::layoutFrame(layout_, surface, *frame.canvas);
  chart::placePlotBox(layout_, *frame.canvas, *frame.plotBox);
  chart::styleTickLabels(frame.valueLabels);
  // The legend comes before the layout values, so a layout that overflows
  // still leaves it placed.
  placeLegend();
  chart::computeLayoutValues(layout_, *frame.plotBox);
  chart::drawValueAxis(layout_, surface, *frame.canvas, *frame.plotBox, frame.valueLabels);

  if (!ambientUserMode()) return;
  drawCurrentBar();
  form_.label2->setVisible(false);
}

void BarChartControl::placeLegend() {
  placeLegendLabel(*form_.labelCurrentValue, chart::kRed, " Τρέχουσα τιμή ", false);
  placeLegendLabel(*form_.labelPreviousValue, chart::kBlue, " Προηγούμενη τιμή ", true);
}

void BarChartControl::placeLegendLabel(forms::Label& label, chart::PaletteIndex color, const char* caption,
                                       bool rightHalf) {
  const forms::UserControl& surface = userControl();
  const forms::PictureBox& plot = *form_.frame.plotBox;
  label.setAutoSize(true);
  label.setFontSize(8);
  label.setForeColor(paletteColor(color));
  label.setCaption(caption);
  label.setWidth(surface.textWidth(label.caption()));
  label.setHeight(surface.textHeight(label.caption()));
  label.setTop(static_cast<float>(double(plot.height()) + double(plot.top()) + 0.5 * double(label.height())));
  const double halfWidth = double(plot.width()) / 2;
  double left = (halfWidth - double(label.width())) / 2;
  if (rightHalf) left += halfWidth;
  label.setLeft(static_cast<float>(left + double(plot.left())));
  label.setVisible(true);
}

}  // namespace eq::barchart
