// The bar charts' designed form (constituents, captions) and their type information.
#include "controls/barchart/bar_chart_control.h"

#include "controls/chart/designed_label.h"
#include "platform/forms/color.h"

namespace eq::barchart {

namespace {

using chart::LabelDesign;

// A value label inside the plot box: hidden until a bar drawing shows it,
// centred, sized to its caption, in the window-text colour.
forms::Label& addValueLabel(forms::PictureBox& plot, const char* name, const LabelDesign& d) {
  // Index -1 adds a single label rather than an array member. Both value labels are designed with
  // AutoSize on, so each keeps its designed 495 x 195 twips until its first caption change, then
  // fits that caption.
  forms::Label& label = chart::addDesignedLabel(plot, name, -1, d);
  label.setAlignment(forms::Alignment::Center);
  label.setForeColor(forms::systemColor(forms::SystemColor::WindowText));
  // The label stays hidden until drawCurrentBar or drawPreviousBar has set its caption and
  // position and shows it; onResize hides Label2 again.
  label.setVisible(false);
  return label;
}

}  // namespace

// The canvas and plot box come first because the value labels are children of the plot box and the
// legend labels are children of the canvas.
BarChartForm buildBarChartForm(forms::UserControl& surface) {
  BarChartForm form;
  form.frame = chart::addCanvasAndPlotBox(surface);
  // The designed lefts are in twips (5205 and 885); drawing later moves them to 0.85 and 0.35 in
  // the plot box's user scale.
  form.label2 = &addValueLabel(*form.frame.plotBox, "Label2", {5205, 720, 495, 195, "Label2", true});
  form.label1 = &addValueLabel(*form.frame.plotBox, "Label1", {885, 720, 495, 195, "Label1", true});
  // The legend labels keep the label defaults.
  form.labelPreviousValue =
      &chart::addDesignedLabel(*form.frame.canvas, "LabelPreviousValue", -1, {6960, 6600, 1455, 255, "Προηγούμενη τιμή"});
  form.labelCurrentValue =
      &chart::addDesignedLabel(*form.frame.canvas, "LabelCurrentValue", -1, {3120, 6480, 1215, 255, "Τρέχουσα τιμή"});
  // The eleven Labelx tick labels go onto the canvas last, after the legend labels.
  chart::addValueLabels(form.frame);
  return form;
}

// Each read-write property has a get row and a let row under one DISPID. ReactionDegreeOld has
// only a let row, which matches bindMembers binding only a let for it.
com::TypeLibraryDesc barChartTypeLibrary(const BarChartNames& names) {
  using com::ValueType;
  using namespace chart;  // the member rows
  // GetData is listed as returning Int32, and DataReady is the only event of the source interface.
  return chartTypeLibrary(names,
                          {
                              propertyGet("Temperature", dispid::Temperature, ValueType::Double),
                              propertyLet("Temperature", dispid::Temperature, ValueType::Double, "New_Temperature"),
                              propertyGet("Pressure", dispid::Pressure, ValueType::Double),
                              propertyLet("Pressure", dispid::Pressure, ValueType::Double, "New_Pressure"),
                              propertyGet("Feed", dispid::Feed, ValueType::Double),
                              propertyLet("Feed", dispid::Feed, ValueType::Double, "New_Feed"),
                              hDCGet(dispid::hDC),
                              hWndGet(dispid::hWnd),
                              method("GetData", dispid::GetData, ValueType::Int32),
                              propertyGet("ReactionDegree", dispid::ReactionDegree, ValueType::Double),
                              propertyLet("ReactionDegree", dispid::ReactionDegree, ValueType::Double, "New_ReactionDegree"),
                              propertyLet("ReactionDegreeOld", dispid::ReactionDegreeOld, ValueType::Double,
                                          "New_ReactionDegreeOld"),
                          },
                          {event("DataReady", dispid::DataReady)});
}

}  // namespace eq::barchart
