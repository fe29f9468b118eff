// Labels, the text constituents of a form.
#ifndef EQCHARTS_PLATFORM_FORMS_LABEL_H
#define EQCHARTS_PLATFORM_FORMS_LABEL_H

#include <string>

#include "platform/forms/surface.h"

namespace eq::forms {

enum class Alignment { Left = 0, Right = 1, Center = 2 };

/// A text label. Transparent by default, window text on window background,
/// Liberation Sans 8 pt, left aligned. With AutoSize on it takes the size of its
/// caption in its own font (whole pixels: width the text's, height its lines')
/// when AutoSize is turned on and whenever caption or font changes; an explicit
/// Width/Height set afterwards stands until the next such change. Rendered on one
/// line per caption line (no word wrap), clipped to its box, at the box's top.
class Label : public Child {
 public:
  Label(Surface& parent, std::string name, int index);

  const std::string& caption() const { return caption_; }
  void setCaption(std::string text);  ///< UTF-8; InvalidProcedureCall otherwise
  Color foreColor() const { return foreColor_; }
  void setForeColor(Color c) { foreColor_ = c; }
  Color backColor() const { return backColor_; }
  void setBackColor(Color c) { backColor_ = c; }
  bool opaque() const { return opaque_; }
  void setOpaque(bool on) { opaque_ = on; }  ///< false: the parent shows through
  const Font& font() const { return font_; }
  void setFontName(std::string name);  ///< InvalidProcedureCall for an empty name
  void setFontSize(float points);  ///< InvalidProcedureCall outside (0, 2048] or not finite
  void setFontBold(bool on);
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) { alignment_ = a; }
  bool autoSize() const { return autoSize_; }
  void setAutoSize(bool on);

 private:
  void fit();

  std::string caption_;
  Color foreColor_;
  Color backColor_;
  bool opaque_ = false;
  Font font_;
  Alignment alignment_ = Alignment::Left;
  bool autoSize_ = false;
};

}  // namespace eq::forms

#endif
