// The control surface: constituents, z-order, mouse routing and form events.
#include "platform/forms/user_control.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>

namespace eq::forms {

namespace {

// Runs one handler; a failure is reported under the handler's name and
// turned into false. Exceptions that are not the run time's are reported as
// the run time's InvalidProcedureCall with their text.
template <typename Handler>
bool deliver(const UserControl::ErrorReporter& reporter, const std::string& name, Handler&& handler) {
  // Sends the failure to the reporter under the handler's name; without a reporter it goes to
  // stderr with its message and error code.
  auto report = [&](const rt::RuntimeError& error) {
    if (reporter) {
      reporter(name, error);
    } else {
      std::fprintf(stderr, "error in %s: %s (%d)\n", name.c_str(), error.what(), error.code());
    }
  };
  // Only a handler that returns normally yields true; every kind of throw is reported and then
  // falls through to return false.
  try {
    handler();
    return true;
  } catch (const rt::RuntimeError& error) {
    report(error);
  } catch (const std::exception& error) {
    // Any other std::exception is wrapped as InvalidProcedureCall, keeping its what() text.
    report(rt::RuntimeError(rt::ErrorNumber::InvalidProcedureCall,
                            std::string("unexpected exception: ") + error.what()));
  } catch (...) {
    report(rt::RuntimeError(rt::ErrorNumber::InvalidProcedureCall, "unexpected exception of unknown type"));
  }
  return false;
}

// Recursion follows PictureBox children only; other children, such as labels, are not repainted
// here.
void repaintTree(Surface& surface) {
  surface.repaint();
  for (const auto& child : surface.children()) {
    if (auto* box = dynamic_cast<PictureBox*>(child.get())) repaintTree(*box);
  }
}

struct Hit {
  Surface* surface = nullptr;
  std::string name;
  double tx = 0, ty = 0;  // twips from the surface's inner top-left
};

// The deepest visible picture box under the point, else the control surface.
// A disabled surface on the way swallows the input, as a disabled window does.
Hit hitTest(UserControl& control, double x, double y) {
  Hit hit;
  // A point outside the control's inner rectangle (right and bottom edges excluded, and any NaN
  // coordinate) gives a hit with no surface.
  if (!(x >= 0 && y >= 0 && x < control.innerWidthTwips() && y < control.innerHeightTwips())) return hit;
  Surface* current = &control;
  std::string name = "UserControl";
  for (;;) {
    // A disabled surface ends the search with an empty hit, even when an enabled parent was
    // already under the point.
    if (!current->enabled()) return hit;
    PictureBox* under = nullptr;
    const auto& children = current->children();
    // Children are searched from last to first, so the box highest in z-order wins where boxes
    // overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      auto* box = dynamic_cast<PictureBox*>(it->get());
      if (box == nullptr || !box->visible()) continue;
      if (x >= box->leftTwips() && x < box->leftTwips() + box->widthTwips() && y >= box->topTwips() &&
          y < box->topTwips() + box->heightTwips()) {
        under = box;
        break;
      }
    }
    if (under == nullptr) break;
    // The point moves into the child's inner space: (500, 300) over a box at left 200, top 100
    // becomes (300, 200).
    x -= under->leftTwips();
    y -= under->topTwips();
    current = under;
    name = under->name();
  }
  // The loop stops at the surface that has no visible picture box under the point.
  hit.surface = current;
  hit.name = std::move(name);
  hit.tx = x;
  hit.ty = y;
  return hit;
}

}  // namespace

UserControl::UserControl() = default;

bool UserControl::setExtent(float widthTwips, float heightTwips) {
  // Validation comes before assignment, so a rejected size leaves width_ and height_ unchanged.
  if (!std::isfinite(widthTwips) || !std::isfinite(heightTwips) || widthTwips < 0 || heightTwips < 0) {
    std::ostringstream text;
    text << "control extent " << widthTwips << " x " << heightTwips << " twips is not a size";
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, text.str());
  }
  width_ = widthTwips;
  height_ = heightTwips;
  // innerSizeChanged runs before Resize is raised.
  innerSizeChanged();
  return raiseResize();
}

bool UserControl::raiseResize() {
  // With no events object there is nothing to run, which counts as success.
  if (events_ == nullptr) return true;
  return deliver(reporter_, "Resize", [&] { events_->onResize(); });
}

bool UserControl::raiseShow() {
  if (events_ == nullptr) return true;
  return deliver(reporter_, "Show", [&] { events_->onShow(); });
}

Surface* UserControl::surfaceAt(double xTwips, double yTwips) { return hitTest(*this, xTwips, yTwips).surface; }

bool UserControl::mouseDown(int16_t button, int16_t shift, double xTwips, double yTwips) {
  Hit hit = hitTest(*this, xTwips, yTwips);
  // Nothing is delivered when no surface takes the point or no events object is set, and that
  // still counts as success.
  if (hit.surface == nullptr || events_ == nullptr) return true;
  // The handler gets references to these local floats in the target's scale, so any changes it
  // makes stay local.
  float x = float(hit.surface->fromTwipsX(hit.tx));
  float y = float(hit.surface->fromTwipsY(hit.ty));
  // The handler name is the target's name plus the event, for example "UserControl_MouseDown".
  return deliver(reporter_, hit.name + "_MouseDown",
                 [&] { events_->onMouseDown(*hit.surface, button, shift, x, y); });
}

bool UserControl::mouseMove(int16_t button, int16_t shift, double xTwips, double yTwips) {
  Hit hit = hitTest(*this, xTwips, yTwips);
  if (hit.surface == nullptr || events_ == nullptr) return true;
  float x = float(hit.surface->fromTwipsX(hit.tx));
  float y = float(hit.surface->fromTwipsY(hit.ty));
  return deliver(reporter_, hit.name + "_MouseMove",
                 [&] { events_->onMouseMove(*hit.surface, button, shift, x, y); });
}

void UserControl::repaintAll() { repaintTree(*this); }

}  // namespace eq::forms
