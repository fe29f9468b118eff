// Picture boxes: constituents that are drawing surfaces themselves.
#ifndef EQCHARTS_PLATFORM_FORMS_PICTURE_BOX_H
#define EQCHARTS_PLATFORM_FORMS_PICTURE_BOX_H

#include "platform/forms/surface.h"

namespace eq::forms {

/// A picture box: a child control that is itself a drawing surface. Flat, no
/// border, so its inner size is its outer size. A user scale keeps its extents
/// when the box is resized (the coordinates stretch with it).
class PictureBox : public Child, public Surface {
 public:
  PictureBox(Surface& parent, std::string name, int index);
  double innerWidthTwips() const override { return widthTwips(); }
  double innerHeightTwips() const override { return heightTwips(); }
};

}  // namespace eq::forms

#endif
