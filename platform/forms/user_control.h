#ifndef EQCHARTS_PLATFORM_FORMS_USER_CONTROL_H
#define EQCHARTS_PLATFORM_FORMS_USER_CONTROL_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/surface.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {

/// Handlers of the form's events. The framework calls them; an exception
/// thrown by a handler is caught and reported (never swallowed).
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void resize() {}
  virtual void show() {}
  /// target is the surface under the pointer (a picture box or the control surface);
  /// x and y are in target's current scale. Arguments are passed by reference.
  virtual void mouseDown(Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
    (void)target, (void)button, (void)shift, (void)x, (void)y;
  }
  virtual void mouseMove(Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
    (void)target, (void)button, (void)shift, (void)x, (void)y;
  }
};

/// The control surface: the root of a control's form.
class UserControl : public Surface {
 public:
  UserControl();

  /// Extent in twips. setExtent raises resize (always, also for an unchanged size).
  void setExtent(float widthTwips, float heightTwips);
  double innerWidthTwips() const override { return width_; }
  double innerHeightTwips() const override { return height_; }

  void setEvents(FormEvents* events) { events_ = events; }
  /// Called with the handler's name ("Resize", "Show", "<Name>_MouseDown", "UserControl_MouseMove", ...)
  /// and the error whenever a handler fails.
  using ErrorReporter = std::function<void(std::string_view handler, const rt::RuntimeError& error)>;
  void setErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

  /// Event delivery; each returns false when the handler failed (after reporting it).
  bool raiseResize();
  bool raiseShow();
  /// A point in twips of the control: routed to the deepest visible picture box
  /// under it, or to the control surface where no picture box covers it; nothing
  /// is delivered when that surface is disabled. Labels do not take the mouse.
  bool mouseDown(int16_t button, int16_t shift, double xTwips, double yTwips);
  bool mouseMove(int16_t button, int16_t shift, double xTwips, double yTwips);
  /// The surface that would receive mouse input at a point (nullptr: none, e.g. outside).
  Surface* surfaceAt(double xTwips, double yTwips);

  /// A repaint of the whole window: every surface loses its transient image.
  void repaintAll();

 private:
  double width_ = 0, height_ = 0;
  FormEvents* events_ = nullptr;
  ErrorReporter reporter_;
};

/// Renders the control to a PNG (one pixel per 15 twips): background colour,
/// picture, persistent then transient drawing, labels, then picture boxes, each
/// in z-order, recursively.
std::vector<uint8_t> renderPng(const UserControl& control);

/// JSON document of the form: every constituent control (name, index, kind, parent,
/// left, top, width, height in the parent's scale and in twips, visible, enabled,
/// caption, colours, font, alignment, autosize) and each surface's scale and
/// retained drawing operations in order.
std::string dumpJson(const UserControl& control);

}  // namespace eq::forms

#endif
