// A label placed on a chart form as the form designer left it.
#ifndef EQCHARTS_CONTROLS_CHART_DESIGNED_LABEL_H
#define EQCHARTS_CONTROLS_CHART_DESIGNED_LABEL_H

#include "platform/forms/label.h"
#include "platform/forms/surface.h"

namespace eq::chart {

/// Designed position, size (twips) and caption of a label.
struct LabelDesign {
  float left, top, width, height;
  const char* caption;
  bool autoSize = false;
};

/// Adds label `name` (array member `index`, or -1) to `parent` with its
/// designed caption and AutoSize, then its designed position and size. AutoSize
/// goes on before the size is set, so the label starts at its designed size and
/// fits itself to a caption only when the caption changes.
forms::Label& addDesignedLabel(forms::Surface& parent, const char* name, int index, const LabelDesign& design);

}  // namespace eq::chart

#endif
