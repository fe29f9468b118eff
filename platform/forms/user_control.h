// The control surface, the root of a control's form.
#ifndef EQCHARTS_PLATFORM_FORMS_USER_CONTROL_H
#define EQCHARTS_PLATFORM_FORMS_USER_CONTROL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/surface.h"
#include "platform/runtime/run_time_error.h"

typedef struct _cairo_surface cairo_surface_t;

namespace eq::forms {

/// Handlers of the form's events. The framework calls them; an exception
/// thrown by a handler is caught and reported (never swallowed). Named on<Event>
/// to keep them apart from a control object's component entry points of the
/// same events (com::Control::mouseDown takes pixels and returns a result).
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void onResize() {}
  virtual void onShow() {}
  /// target is the surface under the pointer (a picture box or the control surface);
  /// x and y are in target's current scale. Arguments are passed by reference.
  virtual void onMouseDown(Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
    (void)target, (void)button, (void)shift, (void)x, (void)y;
  }
  virtual void onMouseMove(Surface& target, int16_t& button, int16_t& shift, float& x, float& y) {
    (void)target, (void)button, (void)shift, (void)x, (void)y;
  }
};

/// The control surface: the root of a control's form.
class UserControl : public Surface {
 public:
  UserControl();

  /// Extent in twips. setExtent raises resize (always, also for an unchanged size)
  /// and returns what raiseResize returns. InvalidProcedureCall for a negative or
  /// non-finite size (nothing changes then).
  bool setExtent(float widthTwips, float heightTwips);
  double innerWidthTwips() const override { return width_; }
  double innerHeightTwips() const override { return height_; }

  void setEvents(FormEvents* events) { events_ = events; }
  /// Called with the handler's name ("Resize", "Show", "<Name>_MouseDown", "UserControl_MouseMove", ...)
  /// and the error whenever a handler fails. A std::exception that is not a
  /// RuntimeError is reported as RuntimeError(InvalidProcedureCall, "unexpected
  /// exception: <what>"). Without a reporter the failure is written to stderr.
  using ErrorReporter = std::function<void(std::string_view handler, const rt::RuntimeError& error)>;
  void setErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

  /// Event delivery; each returns false when the handler failed (after reporting it).
  bool raiseResize();
  bool raiseShow();
  /// A point in twips of the control: routed to the deepest visible picture box
  /// under it (children searched from the top of the z-order), or to the control
  /// surface where no picture box covers it; nothing is delivered when that
  /// surface or one of its parents is disabled, or the point lies outside the
  /// control (true is returned then). Labels do not take the mouse. x and y reach
  /// the handler in the target's current scale.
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

/// Renders the control to a PNG of ceil(width/15) x ceil(height/15) pixels (at
/// least 1 x 1; Overflow beyond 16384 a side): background colour, picture,
/// persistent then transient drawing, labels, then picture boxes, each in
/// z-order, recursively, each clipped to its box. Odd-width lines lie on pixel
/// centres, so 1-pixel lines are crisp; DrawStyle 1 dash, 2 dot, 3 dash-dot,
/// 4 dash-dot-dot, 5 invisible, 6 solid; PSet is a DrawWidth-pixel square (a
/// disc from 4 pixels); FillStyle other than 0 draws no fill.
std::vector<uint8_t> renderPng(const UserControl& control);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const;
};
using RenderedSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

/// The control drawn as renderPng draws it, into a new CAIRO_FORMAT_RGB24 image
/// surface (same errors), before any encoding.
RenderedSurface renderSurface(const UserControl& control);

/// JSON document of the form (UTF-8, one line, keys always in this order):
///   {"format":"eqcharts-form","version":1,"control":SURFACE}
/// SURFACE (the control: "kind":"UserControl","name":"UserControl", then):
///   "scale":{"user":bool,"left","top","width","height"}, "innerTwips":{"width","height"},
///   "enabled", "backColor", "foreColor", "fillColor", "fillStyle", "drawWidth",
///   "drawStyle", "autoRedraw", "mousePointer", "font":FONT,
///   "picture":null|{"width","height"} (pixels), "persistent":[OP...],
///   "transient":[OP...], "children":[CHILD...] (z-order)
/// CHILD: "kind":"Label"|"PictureBox", "name", "index" (-1 outside an array),
///   "parent" (name), "left","top","width","height" (parent's scale),
///   "twips":{"left","top","width","height"}, "visible"; a label adds "caption",
///   "foreColor", "backColor", "opaque", "font", "alignment" (0 left, 1 right,
///   2 centre), "autoSize"; a picture box adds the SURFACE members after "visible".
/// OP: "kind":"Line"|"Box"|"Point", "x1","y1","x2","y2" (user scale),
///   "twips":[x1,y1,x2,y2], "color", "drawWidth", "drawStyle", "filled",
///   "fillColor", "persistent".
/// FONT: {"name","size","bold"}. Colours are "#RRGGBB". Numbers are the shortest
/// text that reads back to the same float (single-precision values) or double
/// (twips); a NaN or infinity is null. Strings escape '"', '\' and control characters.
std::string dumpJson(const UserControl& control);

}  // namespace eq::forms

#endif
