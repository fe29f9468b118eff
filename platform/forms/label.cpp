// Labels: caption, font, alignment and AutoSize.
#include "platform/forms/label.h"

#include <cmath>
#include <sstream>

#include "platform/forms/text_layout.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {

Label::Label(Surface& parent, std::string name, int index)
    : Child(parent, std::move(name), index),
      foreColor_(systemColor(SystemColor::WindowText)),
      backColor_(systemColor(SystemColor::WindowBackground)) {}

void Label::setCaption(std::string text) {
  detail::checkUtf8(text, (name_ + ".Caption").c_str());
  caption_ = std::move(text);
  if (autoSize_) fit();
}

void Label::setFontName(std::string name) {
  if (name.empty()) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, name_ + ".FontName: the font name is empty");
  }
  detail::checkUtf8(name, (name_ + ".FontName").c_str());
  font_.name = std::move(name);
  if (autoSize_) fit();
}

void Label::setFontSize(float points) {
  if (!std::isfinite(points) || points <= 0 || points > 2048) {
    std::ostringstream text;
    text << name_ << ".FontSize = " << points << " is outside (0, 2048] points";
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, text.str());
  }
  font_.size = points;
  if (autoSize_) fit();
}

void Label::setFontBold(bool on) {
  font_.bold = on;
  if (autoSize_) fit();
}

void Label::setAutoSize(bool on) {
  autoSize_ = on;
  if (autoSize_) fit();
}

// The box takes the caption's size in the label's own font; the size is held
// in twips, so it reads back in whatever scale the parent has.
void Label::fit() {
  const detail::PixelExtent extent = detail::measureText(font_, caption_);
  widthTwips_ = extent.width * double(kTwipsPerPixel);
  heightTwips_ = extent.height * double(kTwipsPerPixel);
  sizeChanged();
}

}  // namespace eq::forms
