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
  using com::InvokeKind;
  using com::MemberDesc;
  using com::ValueType;
  const auto get = [](const char* name, com::DispId id, ValueType type, const char* help = "") {
    return MemberDesc{name, id, InvokeKind::PropertyGet, type, "", help};
  };
  const auto let = [](const char* name, com::DispId id, const char* argument) {
    return MemberDesc{name, id, InvokeKind::PropertyLet, ValueType::Double, argument, ""};
  };

  com::TypeLibraryDesc lib;
  lib.name = names.typeLibrary;
  lib.libid = names.libid;

  com::InterfaceDesc& def = lib.defaultInterface;
  def.name = "_" + names.className;
  def.iid = names.defaultIid;
  def.dual = true;
  def.hidden = true;
  def.nonExtensible = true;
  def.automation = true;
  def.dispatchable = true;
  def.members = {
      get("Temperature", dispid::Temperature, ValueType::Double),
      let("Temperature", dispid::Temperature, "New_Temperature"),
      get("Pressure", dispid::Pressure, ValueType::Double),
      let("Pressure", dispid::Pressure, "New_Pressure"),
      get("Feed", dispid::Feed, ValueType::Double),
      let("Feed", dispid::Feed, "New_Feed"),
      get("hDC", dispid::hDC, ValueType::Int32,
          "Returns a handle (from Microsoft Windows) to the object's device context."),
      get("hWnd", dispid::hWnd, ValueType::Int32, "Returns a handle (from Microsoft Windows) to an object's window."),
      MemberDesc{"GetData", dispid::GetData, InvokeKind::Method, ValueType::Int32, "", ""},
      get("ReactionDegree", dispid::ReactionDegree, ValueType::Double),
      let("ReactionDegree", dispid::ReactionDegree, "New_ReactionDegree"),
      let("ReactionDegreeOld", dispid::ReactionDegreeOld, "New_ReactionDegreeOld"),
  };

  lib.coClass.name = names.className;
  lib.coClass.clsid = names.clsid;
  lib.coClass.control = true;
  lib.coClass.creatable = false;

  com::InterfaceDesc& events = lib.eventInterface;
  events.name = "__" + names.className;
  events.iid = names.eventIid;
  events.hidden = true;
  events.nonExtensible = true;
  events.dispatchable = true;
  events.members = {MemberDesc{"DataReady", dispid::DataReady, InvokeKind::Method, ValueType::Void, "", ""}};
  return lib;
}

}  // namespace eq::barchart
