// A label placed on a chart form as the form designer left it.
#include "controls/chart/designed_label.h"

namespace eq::chart {

forms::Label& addDesignedLabel(forms::Surface& parent, const char* name, int index, const LabelDesign& design) {
  forms::Label& label = parent.addLabel(name, index);
  label.setCaption(design.caption);
  label.setAutoSize(design.autoSize);
  label.setLeft(design.left);
  label.setTop(design.top);
  label.setWidth(design.width);
  label.setHeight(design.height);
  return label;
}

}  // namespace eq::chart
