// The control object that Nitrane and Olefane share, and its DISPIDs.
#ifndef EQCHARTS_CONTROLS_BARCHART_BAR_CHART_CONTROL_H
#define EQCHARTS_CONTROLS_BARCHART_BAR_CHART_CONTROL_H

#include <cstdint>
#include <memory>
#include <string>

#include "controls/barchart/bar_chart_kind.h"
#include "controls/chart/frame.h"
#include "controls/chart/palette.h"
#include "controls/chart/type_library.h"
#include "platform/com/dispatch.h"
#include "platform/control/control_object.h"

namespace eq::barchart {

/// DISPIDs of the bar charts' default interface.
namespace dispid {
inline constexpr com::DispId Temperature = 0x68030006;
inline constexpr com::DispId Pressure = 0x68030005;
inline constexpr com::DispId Feed = 0x68030004;
inline constexpr com::DispId hDC = 0x68030003;
inline constexpr com::DispId hWnd = 0x68030002;
inline constexpr com::DispId ReactionDegree = 0x68030001;
inline constexpr com::DispId ReactionDegreeOld = 0x68030000;
inline constexpr com::DispId GetData = 0x6003000a;
/// Event of the source interface.
inline constexpr com::DispId DataReady = 1;
}  // namespace dispid

/// Identifiers and names of one bar-chart library.
using BarChartNames = chart::TypeLibraryNames;

/// Type information of a bar-chart library: the member table, the class and
/// the event interface.
com::TypeLibraryDesc barChartTypeLibrary(const BarChartNames& names);

/// The constituent controls of the bar charts' designed form.
struct BarChartForm {
  chart::FrameParts frame;
  forms::Label* label2 = nullptr;              ///< previous value, in the plot box
  forms::Label* label1 = nullptr;              ///< current value, in the plot box
  forms::Label* labelPreviousValue = nullptr;  ///< legend, on Canvas
  forms::Label* labelCurrentValue = nullptr;   ///< legend, on Canvas
};

/// Builds the designed form on a control surface (design extent included).
BarChartForm buildBarChartForm(forms::UserControl& surface);

/// The bar-chart control: its five properties, persistence, GetData with the
/// solve and the drawing, and the Resize layout. Nitrane and Olefane are this
/// class with their own BarChartKind.
class BarChartControl : public control::ControlObject {
 public:
  BarChartControl(const control::ClassInfo& info, const BarChartKind& kind);
  ~BarChartControl() override;

 protected:
  void initProperties() override;
  void readProperties(control::PropertyBagAccess& bag) override;
  void writeProperties(control::PropertyBagAccess& bag) override;
  void onResize() override;

 private:
  void bindMembers();
  /// Stores the value unchanged, then tells the container under `notice`.
  void letProperty(double& field, double value, const char* notice);
  void letFeed(double newFeed);
  double getFeed() const;
  int32_t GetData();
  void SolveAndPlot();
  void bringIntoRange();
  void drawCurrentBar();
  void drawPreviousBar();
  void placeLegend();
  void placeLegendLabel(forms::Label& label, chart::PaletteIndex color, const char* caption, bool rightHalf);

  const BarChartKind& kind_;
  // The five properties, in this order.
  double Temperature = 0;
  double Pressure = 0;
  double Feed = 0;
  double ReactionDegree = 0;
  double ReactionDegreeOld = 0;

  int32_t done = 0;
  std::unique_ptr<BarSolver> solver_;
  chart::LayoutFields layout_;
  BarChartForm form_;
};

}  // namespace eq::barchart

#endif
