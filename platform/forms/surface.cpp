// Drawing surfaces: user scale, retained drawing operations and text measurement.
#include "platform/forms/surface.h"

#include <atomic>
#include <cmath>
#include <sstream>

#include "platform/forms/label.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/text_layout.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {

namespace {

// Window and device-context handles: one process-wide counter, so every handle
// is distinct and none is 0.
int32_t nextHandle() {
  // Handles start at 0x00010000 and step by 4, so each is a positive multiple of 4; the atomic
  // fetch_add hands every caller a different value even under relaxed ordering, which only has to
  // keep values unique.
  static std::atomic<int32_t> counter{0x00010000};
  int32_t handle = counter.fetch_add(4, std::memory_order_relaxed);
  // Past INT32_MAX the atomic signed addition wraps to a negative value, so exhaustion raises here
  // rather than handing out 0 or a negative handle.
  if (handle <= 0) {
    rt::raise(rt::ErrorNumber::Overflow, "the process ran out of window handles");
  }
  return handle;
}

// Nine significant digits are enough to write any float so it reads back unchanged, which keeps
// the values in error messages exact.
std::string number(double v) {
  std::ostringstream out;
  out.precision(9);
  out << v;
  return out.str();
}

void requireFinite(double v, const char* what) {
  if (!std::isfinite(v)) {
    rt::raise(rt::ErrorNumber::Overflow, std::string(what) + " = " + number(v) + " is not a finite number");
  }
}

}  // namespace

// --- Child -----------------------------------------------------------------

Child::Child(Surface& parent, std::string name, int index)
    : parent_(&parent), name_(std::move(name)), index_(index) {}

Child::~Child() = default;

// Left and Top go through the parent's signed mapping, offsets included, so the stored twips read
// back in whatever scale the parent has now.
float Child::left() const { return float(parent_->fromTwipsX(leftTwips_)); }
float Child::top() const { return float(parent_->fromTwipsY(topTwips_)); }

// Width divides by the magnitude of the scale factor, so it is never negative; a parent of no
// inner width has a factor of 0, and Width then reads 0 instead of dividing by zero.
float Child::width() const {
  const double k = std::fabs(parent_->twipsPerUnitX());
  return k == 0 ? 0.0f : float(widthTwips_ / k);
}

float Child::height() const {
  const double k = std::fabs(parent_->twipsPerUnitY());
  return k == 0 ? 0.0f : float(heightTwips_ / k);
}

void Child::setLeft(float v) {
  requireFinite(v, (name_ + ".Left").c_str());
  leftTwips_ = parent_->toTwipsX(v);
}

void Child::setTop(float v) {
  requireFinite(v, (name_ + ".Top").c_str());
  topTwips_ = parent_->toTwipsY(v);
}

// The check is on the float before conversion, so NaN or infinity never reaches the stored twips.
void Child::setWidth(float v) {
  requireFinite(v, (name_ + ".Width").c_str());
  if (v < 0) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, name_ + ".Width = " + number(v) + " is negative");
  }
  // Example: a parent 1500 twips wide under Scale (0,0)-(100,50) has 15 twips per unit, so Width =
  // 10 stores 150 twips. If the parent has no width, the factor is 0 and 0 is stored.
  widthTwips_ = double(v) * std::fabs(parent_->twipsPerUnitX());
  sizeChanged();
}

void Child::setHeight(float v) {
  requireFinite(v, (name_ + ".Height").c_str());
  if (v < 0) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, name_ + ".Height = " + number(v) + " is negative");
  }
  heightTwips_ = double(v) * std::fabs(parent_->twipsPerUnitY());
  sizeChanged();
}

// --- Surface: scale --------------------------------------------------------------

Surface::Surface() : hdc_(nextHandle()), hwnd_(nextHandle()) {}

Surface::~Surface() = default;

void Surface::scale(float x1, float y1, float x2, float y2) {
  requireFinite(x1, "Scale x1");
  requireFinite(y1, "Scale y1");
  requireFinite(x2, "Scale x2");
  requireFinite(y2, "Scale y2");
  // The extents are kept as floats, as they are read back.
  const float width = x2 - x1;
  const float height = y2 - y1;
  if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height)) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "Scale (" + number(x1) + ", " + number(y1) + ")-(" + number(x2) + ", " + number(y2) +
                  ") has an empty or unbounded extent");
  }
  scaleLeft_ = x1;
  scaleTop_ = y1;
  scaleWidth_ = width;
  scaleHeight_ = height;
  userScale_ = true;
}

// The stored extents go back to 0; while in twips, the getters report 0 for the origin and the
// inner size for the extents.
void Surface::scaleTwips() {
  userScale_ = false;
  scaleLeft_ = scaleTop_ = scaleWidth_ = scaleHeight_ = 0;
}

float Surface::scaleLeft() const { return userScale_ ? scaleLeft_ : 0.0f; }
float Surface::scaleTop() const { return userScale_ ? scaleTop_ : 0.0f; }
float Surface::scaleWidth() const { return userScale_ ? scaleWidth_ : float(innerWidthTwips()); }
float Surface::scaleHeight() const { return userScale_ ? scaleHeight_ : float(innerHeightTwips()); }

// Signed factor. Example: an inner height of 12000 twips under Scale (0,100)-(1,0) has a
// scaleHeight of -100, giving -120 twips per unit, so y grows upward.
double Surface::twipsPerUnitX() const { return userScale_ ? innerWidthTwips() / scaleWidth_ : 1.0; }
double Surface::twipsPerUnitY() const { return userScale_ ? innerHeightTwips() / scaleHeight_ : 1.0; }

// Example: an inner width of 1500 twips under Scale (0,0)-(100,…) maps x = 50 to (50 - 0) * 1500 /
// 100 = 750 twips.
double Surface::toTwipsX(double x) const {
  return userScale_ ? (x - scaleLeft_) * innerWidthTwips() / scaleWidth_ : x;
}

double Surface::toTwipsY(double y) const {
  return userScale_ ? (y - scaleTop_) * innerHeightTwips() / scaleHeight_ : y;
}

// A surface of no size maps every twip to its scale's origin.
double Surface::fromTwipsX(double tx) const {
  if (!userScale_) return tx;
  const double inner = innerWidthTwips();
  return inner == 0 ? scaleLeft_ : tx * scaleWidth_ / inner + scaleLeft_;
}

double Surface::fromTwipsY(double ty) const {
  if (!userScale_) return ty;
  const double inner = innerHeightTwips();
  return inner == 0 ? scaleTop_ : ty * scaleHeight_ / inner + scaleTop_;
}

// --- Surface: drawing ----------------------------------------------------------

void Surface::cls() {
  // Only the image that drawing currently goes to is cleared along with the transient one; with
  // AutoRedraw off, the persistent image survives.
  transient_.clear();
  if (autoRedraw_) persistent_.clear();
}

void Surface::record(DrawOp op) {
  // The label names the statement in error messages; both x coordinates report as "x" and both y
  // coordinates as "y".
  const char* what = op.kind == DrawOp::Kind::Line ? "Line" : op.kind == DrawOp::Kind::Box ? "Line B" : "PSet";
  requireFinite(op.x1, (std::string(what) + " x").c_str());
  requireFinite(op.y1, (std::string(what) + " y").c_str());
  requireFinite(op.x2, (std::string(what) + " x").c_str());
  requireFinite(op.y2, (std::string(what) + " y").c_str());
  // The twips are fixed when the operation is recorded, so a later Scale call or resize does not
  // move what was already drawn; the renderer reads only tx/ty.
  op.tx1 = toTwipsX(op.x1);
  op.ty1 = toTwipsY(op.y1);
  op.tx2 = toTwipsX(op.x2);
  op.ty2 = toTwipsY(op.y2);
  op.drawWidth = drawWidth_;
  op.drawStyle = drawStyle_;
  // DrawWidth, DrawStyle and AutoRedraw are captured now, so changing them later does not change
  // past operations.
  op.persistent = autoRedraw_;
  (autoRedraw_ ? persistent_ : transient_).push_back(op);
}

void Surface::line(float x1, float y1, float x2, float y2, Color color) {
  DrawOp op;
  op.kind = DrawOp::Kind::Line;
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
  op.color = color;
  record(op);
}

void Surface::box(float x1, float y1, float x2, float y2, Color color) {
  DrawOp op;
  op.kind = DrawOp::Kind::Box;
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
  op.color = color;
  // FillStyle starts at 1, so boxes are unfilled until FillStyle is set to 0; FillColor is
  // captured at this moment, like the other settings.
  op.filled = fillStyle_ == 0;
  op.fillColor = fillColor_;
  record(op);
}

void Surface::pset(float x, float y, Color color) {
  DrawOp op;
  op.kind = DrawOp::Kind::Point;
  // A point fills both ends with the same coordinates, so record's checks and conversions apply to
  // it without a special case.
  op.x1 = op.x2 = x;
  op.y1 = op.y2 = y;
  op.color = color;
  record(op);
}

void Surface::repaint() { transient_.clear(); }

void Surface::setDrawWidth(int pixels) {
  if (pixels < 1 || pixels > 32767) {
    rt::raise(rt::ErrorNumber::Overflow, "DrawWidth = " + std::to_string(pixels) + " is outside 1..32767");
  }
  drawWidth_ = pixels;
}

void Surface::setDrawStyle(int style) {
  if (style < 0 || style > 6) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, "DrawStyle = " + std::to_string(style) + " is outside 0..6");
  }
  drawStyle_ = style;
}

void Surface::setFillStyle(int style) {
  if (style < 0 || style > 7) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, "FillStyle = " + std::to_string(style) + " is outside 0..7");
  }
  fillStyle_ = style;
}

// --- Surface: text --------------------------------------------------------------

float Surface::textWidth(std::string_view text) const {
  // measureText gives whole pixels; times 15 gives twips. Example: 40 px is 600 twips, which reads
  // as 40 units under a scale of 15 twips per unit.
  const double twips = detail::measureText(font_, text).width * double(kTwipsPerPixel);
  const double k = std::fabs(twipsPerUnitX());
  return k == 0 ? 0.0f : float(twips / k);
}

float Surface::textHeight(std::string_view text) const {
  const double twips = detail::measureText(font_, text).height * double(kTwipsPerPixel);
  const double k = std::fabs(twipsPerUnitY());
  return k == 0 ? 0.0f : float(twips / k);
}

// --- Surface: children -----------------------------------------------------------

namespace {

void requireNewChild(const Surface& parent, const std::string& name, int index) {
  // Checks run before anything is built, so a rejected name or index leaves children_ unchanged.
  if (name.empty()) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, "a constituent control needs a name");
  }
  if (index < -1) {
    rt::raise(rt::ErrorNumber::SubscriptOutOfRange,
              name + ": control array index " + std::to_string(index) + " is negative");
  }
  // Uniqueness is per name and index among direct children only, so Bar(0) and Bar(1) can coexist,
  // and a nested picture box may reuse a name.
  if (parent.findChild(name, index) != nullptr) {
    // Appended piece by piece: a chain of temporaries here draws a false -Wrestrict from GCC 12 at -O3.
    std::string text = "a control named " + name;
    if (index >= 0) {
      text += '(';
      text += std::to_string(index);
      text += ')';
    }
    text += " already exists on this surface";
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, text);
  }
}

}  // namespace

// The returned reference stays valid as children_ grows, because the vector moves only the
// unique_ptr and not the box it owns.
PictureBox& Surface::addPictureBox(std::string name, int index) {
  requireNewChild(*this, name, index);
  auto box = std::make_unique<PictureBox>(*this, std::move(name), index);
  PictureBox& result = *box;
  children_.push_back(std::move(box));
  return result;
}

Label& Surface::addLabel(std::string name, int index) {
  requireNewChild(*this, name, index);
  auto label = std::make_unique<Label>(*this, std::move(name), index);
  Label& result = *label;
  children_.push_back(std::move(label));
  return result;
}

// A linear scan in creation order; the add functions keep each name and index pair unique, so at
// most one child matches.
Child* Surface::findChild(std::string_view name, int index) const {
  for (const auto& child : children_) {
    if (child->name() == name && child->index() == index) return child.get();
  }
  return nullptr;
}

// --- PictureBox --------------------------------------------------------------------

PictureBox::PictureBox(Surface& parent, std::string name, int index)
    : Child(parent, std::move(name), index), Surface() {}

}  // namespace eq::forms
