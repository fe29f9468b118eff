// Rendering a form with cairo and Pango, and writing it as PNG.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/forms/picture_memory.h"
#include "platform/forms/png_encoder.h"
#include "platform/forms/text_layout.h"
#include "platform/forms/user_control.h"

namespace eq::forms {

namespace {

// Largest picture rendered, in pixels along either side.
constexpr int kMaxPixels = 16384;
// Geometry further than this outside a surface is cut off before cairo sees
// it, so huge user coordinates cannot overflow its fixed-point arithmetic.
constexpr double kMargin = 64.0;

double px(double twips) { return twips / double(kTwipsPerPixel); }

void setColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, double((c >> 16) & 0xFF) / 255.0, double((c >> 8) & 0xFF) / 255.0,
                       double(c & 0xFF) / 255.0);
}

// Odd-width strokes are centred on a pixel centre and even-width ones on a
// pixel edge, so a 1-pixel line covers exactly one row or column of pixels.
double snap(double c, int width) {
  return (width % 2) != 0 ? std::floor(c + 1e-7) + 0.5 : std::round(c);
}

// Line style as a cairo dash pattern. Square caps extend each dash by half the
// width at both ends, so the "on" lengths are shortened by one width. Returns
// false for the invisible style.
bool applyStyle(cairo_t* cr, int style, int width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  static const double kDash[] = {6, 3};
  static const double kDot[] = {1, 2};
  static const double kDashDot[] = {6, 3, 1, 3};
  static const double kDashDotDot[] = {6, 3, 1, 3, 1, 3};
  const double* base = nullptr;
  int count = 0;
  switch (style) {
    case 1: base = kDash, count = 2; break;
    case 2: base = kDot, count = 2; break;
    case 3: base = kDashDot, count = 4; break;
    case 4: base = kDashDotDot, count = 6; break;
    case 5: return false;
    default: break;  // 0 solid, 6 inside solid
  }
  double pattern[6];
  for (int i = 0; i < count; ++i) {
    pattern[i] = (i % 2 == 0) ? (base[i] - 1) * width : (base[i] + 1) * width;
  }
  cairo_set_dash(cr, pattern, count, 0);
  return true;
}

// Liang-Barsky clipping of a segment to a rectangle; false when nothing is left.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom) {
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
  }
  if (t0 > t1) return false;
  const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx, y2 = y1 + t1 * dy;
  x1 = nx1, y1 = ny1;
  return true;
}

struct PixelRect {
  double x0, y0, x1, y1;
};

void drawOp(cairo_t* cr, const DrawOp& op, double ox, double oy, const PixelRect& area) {
  const int w = std::max(op.drawWidth, 1);
  double x1 = ox + px(op.tx1), y1 = oy + px(op.ty1);
  double x2 = ox + px(op.tx2), y2 = oy + px(op.ty2);
  const double left = area.x0 - kMargin - w, top = area.y0 - kMargin - w;
  const double right = area.x1 + kMargin + w, bottom = area.y1 + kMargin + w;
  cairo_save(cr);
  switch (op.kind) {
    case DrawOp::Kind::Line: {
      if (!clipSegment(x1, y1, x2, y2, left, top, right, bottom)) break;
      if (!applyStyle(cr, op.drawStyle, w)) break;
      setColor(cr, op.color);
      cairo_move_to(cr, snap(x1, w), snap(y1, w));
      cairo_line_to(cr, snap(x2, w), snap(y2, w));
      cairo_stroke(cr);
      break;
    }
    case DrawOp::Kind::Box: {
      const double bx0 = std::clamp(std::min(x1, x2), left, right);
      const double bx1 = std::clamp(std::max(x1, x2), left, right);
      const double by0 = std::clamp(std::min(y1, y2), top, bottom);
      const double by1 = std::clamp(std::max(y1, y2), top, bottom);
      if (op.filled) {
        // The inside reaches the pixels under the outline's centre line.
        const double fx0 = std::floor(bx0 + 1e-7), fy0 = std::floor(by0 + 1e-7);
        const double fx1 = std::floor(bx1 + 1e-7) + 1, fy1 = std::floor(by1 + 1e-7) + 1;
        setColor(cr, op.fillColor);
        cairo_rectangle(cr, fx0, fy0, fx1 - fx0, fy1 - fy0);
        cairo_fill(cr);
      }
      if (!applyStyle(cr, op.drawStyle, w)) break;
      setColor(cr, op.color);
      const double sx0 = snap(bx0, w), sy0 = snap(by0, w), sx1 = snap(bx1, w), sy1 = snap(by1, w);
      cairo_rectangle(cr, sx0, sy0, sx1 - sx0, sy1 - sy0);
      cairo_stroke(cr);
      break;
    }
    case DrawOp::Kind::Point: {
      if (x1 < left || x1 > right || y1 < top || y1 > bottom) break;
      if (op.drawStyle == 5) break;
      setColor(cr, op.color);
      const double cx = snap(x1, w), cy = snap(y1, w);
      if (w < 4) {
        cairo_rectangle(cr, cx - w / 2.0, cy - w / 2.0, w, w);
      } else {
        // Dots stay aliased like thin lines, so their colour is exact.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_arc(cr, cx, cy, w / 2.0, 0, 2 * M_PI);
      }
      cairo_fill(cr);
      break;
    }
  }
  cairo_restore(cr);
}

// The picture's pixels are painted where they are (cairo only reads a source),
// not copied on each render.
void drawPicture(cairo_t* cr, const Image& image, double x, double y) {
  if (image.width <= 0 || image.height <= 0) return;
  const std::span<const uint32_t> pixels = image.pixels();
  cairo_surface_t* picture = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels.data())), CAIRO_FORMAT_RGB24, image.width,
      image.height, image.width * 4);
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
    cairo_set_source_surface(cr, picture, x, y);
    cairo_paint(cr);
  }
  cairo_surface_destroy(picture);
}

void drawLabel(cairo_t* cr, PangoContext* context, const Label& label, double ox, double oy) {
  const double x0 = std::round(ox + px(label.leftTwips()));
  const double y0 = std::round(oy + px(label.topTwips()));
  const double x1 = std::round(ox + px(label.leftTwips() + label.widthTwips()));
  const double y1 = std::round(oy + px(label.topTwips() + label.heightTwips()));
  if (x1 <= x0 || y1 <= y0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  if (label.opaque()) {
    setColor(cr, label.backColor());
    cairo_paint(cr);
  }
  if (!label.caption().empty()) {
    PangoLayout* layout = detail::newLayout(context, label.font(), label.caption());
    const detail::PixelExtent extent = detail::layoutExtent(layout);
    double x = x0;
    if (label.alignment() == Alignment::Right) {
      x = x1 - extent.width;
    } else if (label.alignment() == Alignment::Center) {
      x = std::round(x0 + (x1 - x0 - extent.width) / 2);
    }
    pango_layout_set_alignment(layout, label.alignment() == Alignment::Right    ? PANGO_ALIGN_RIGHT
                                       : label.alignment() == Alignment::Center ? PANGO_ALIGN_CENTER
                                                                                : PANGO_ALIGN_LEFT);
    setColor(cr, label.foreColor());
    cairo_move_to(cr, x - extent.offsetX, y0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  cairo_restore(cr);
}

// One surface at (ox, oy) pixels, w x h pixels: background, picture, persistent
// then transient drawing, labels, then picture boxes, each clipped to its box.
void drawSurface(cairo_t* cr, PangoContext* context, const Surface& surface, double ox, double oy, double w,
                 double h) {
  const PixelRect area{std::round(ox), std::round(oy), std::round(ox + w), std::round(oy + h)};
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return;
  cairo_save(cr);
  cairo_rectangle(cr, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
  cairo_clip(cr);
  setColor(cr, surface.backColor());
  cairo_paint(cr);
  if (surface.picture()) drawPicture(cr, *surface.picture(), area.x0, area.y0);
  for (const DrawOp& op : surface.persistentOps()) drawOp(cr, op, ox, oy, area);
  for (const DrawOp& op : surface.transientOps()) drawOp(cr, op, ox, oy, area);
  for (const auto& child : surface.children()) {
    if (const auto* label = dynamic_cast<const Label*>(child.get()); label != nullptr && label->visible()) {
      drawLabel(cr, context, *label, ox, oy);
    }
  }
  for (const auto& child : surface.children()) {
    if (const auto* box = dynamic_cast<const PictureBox*>(child.get()); box != nullptr && box->visible()) {
      drawSurface(cr, context, *box, ox + px(box->leftTwips()), oy + px(box->topTwips()), px(box->widthTwips()),
                  px(box->heightTwips()));
    }
  }
  cairo_restore(cr);
}

int pixelCount(double twips, const char* what) {
  const double pixels = wholePixels(twips);
  if (!(pixels <= kMaxPixels)) {
    rt::raise(rt::ErrorNumber::Overflow, std::string("control ") + what + " of " + std::to_string(twips) +
                                             " twips is more than " + std::to_string(kMaxPixels) +
                                             " pixels to render");
  }
  return std::max(1, int(pixels));
}

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(PangoContext* c) const { g_object_unref(c); }
};

const cairo_user_data_key_t kTargetMemoryKey{};

// An RGB24 image surface on PictureMemory, which the surface owns.
RenderedSurface newTarget(int width, int height) {
  const auto fail = [&](const char* why) {
    rt::raise(rt::ErrorNumber::Overflow, std::string("cannot create a picture of ") + std::to_string(width) + " x " +
                                             std::to_string(height) + " pixels: " + why);
  };
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  std::unique_ptr<PictureMemory> memory;
  try {
    memory = std::make_unique<PictureMemory>(size_t(stride) * size_t(height));
  } catch (const std::bad_alloc&) {
    fail("out of memory");
  }
  RenderedSurface target(
      cairo_image_surface_create_for_data(memory->data(), CAIRO_FORMAT_RGB24, width, height, stride));
  cairo_status_t status = cairo_surface_status(target.get());
  if (status == CAIRO_STATUS_SUCCESS) {
    status = cairo_surface_set_user_data(target.get(), &kTargetMemoryKey, memory.get(),
                                         [](void* p) { delete static_cast<PictureMemory*>(p); });
  }
  if (status != CAIRO_STATUS_SUCCESS) fail(cairo_status_to_string(status));
  memory.release();
  return target;
}

}  // namespace

void SurfaceDeleter::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }

RenderedSurface renderSurface(const UserControl& control) {
  detail::FpFlagsKeeper keeper;
  // A control of no size still gives a valid picture of one pixel.
  const int width = pixelCount(control.innerWidthTwips(), "width");
  const int height = pixelCount(control.innerHeightTwips(), "height");
  RenderedSurface target = newTarget(width, height);
  {
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(target.get()));
    detail::measuringContext();  // the thread's font map, released with the thread
    std::unique_ptr<PangoContext, CairoDeleter> context(pango_cairo_create_context(cr.get()));
    detail::configureContext(context.get());
    drawSurface(cr.get(), context.get(), control, 0, 0, px(control.innerWidthTwips()), px(control.innerHeightTwips()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      rt::raise(rt::ErrorNumber::InvalidProcedureCall,
                std::string("rendering failed: ") + cairo_status_to_string(cairo_status(cr.get())));
    }
  }
  cairo_surface_flush(target.get());
  return target;
}

std::vector<uint8_t> renderPng(const UserControl& control) {
  return encodePng(renderSurface(control).get(), chartPngSettings());
}

}  // namespace eq::forms
