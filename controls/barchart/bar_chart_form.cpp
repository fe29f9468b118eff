// The bar charts' designed form (constituents, captions) and their type information.
#include "controls/barchart/bar_chart_control.h"

#include "platform/forms/color.h"

namespace eq::barchart {

namespace {

struct LabelDesign {
  const char* name;
  float left, top, width, height;
  const char* caption;
};

// A value label inside the plot box: hidden until a bar drawing shows it,
// centred, sized to its caption, in the window-text colour.
forms::Label& addValueLabel(forms::PictureBox& plot, const LabelDesign& d) {
  forms::Label& label = plot.addLabel(d.name);
  label.setCaption(d.caption);
  label.setAutoSize(true);
  label.setAlignment(forms::Alignment::Center);
  label.setForeColor(forms::systemColor(forms::SystemColor::WindowText));
  label.setLeft(d.left);
  label.setTop(d.top);
  label.setWidth(d.width);
  label.setHeight(d.height);
  label.setVisible(false);
  return label;
}

// A legend label on Canvas: label defaults only.
forms::Label& addLegendLabel(forms::PictureBox& canvas, const LabelDesign& d) {
  forms::Label& label = canvas.addLabel(d.name);
  label.setCaption(d.caption);
  label.setLeft(d.left);
  label.setTop(d.top);
  label.setWidth(d.width);
  label.setHeight(d.height);
  return label;
}

}  // namespace

BarChartForm buildBarChartForm(forms::UserControl& surface) {
  BarChartForm form;
  form.frame = chart::addCanvasAndPlotBox(surface);
  form.label2 = &addValueLabel(*form.frame.plotBox, {"Label2", 5205, 720, 495, 195, "Label2"});
  form.label1 = &addValueLabel(*form.frame.plotBox, {"Label1", 885, 720, 495, 195, "Label1"});
  form.labelPreviousValue =
      &addLegendLabel(*form.frame.canvas, {"LabelPreviousValue", 6960, 6600, 1455, 255, "Προηγούμενη τιμή"});
  form.labelCurrentValue =
      &addLegendLabel(*form.frame.canvas, {"LabelCurrentValue", 3120, 6480, 1215, 255, "Τρέχουσα τιμή"});
  chart::addValueLabels(form.frame);
  return form;
}

com::TypeLibraryDesc barChartTypeLibrary(const BarChartNames& names) {
  using com::ValueType;
  using namespace chart;  // the member rows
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
