// Drawing surfaces and their constituents: scale, retained drawing, properties.
#ifndef EQCHARTS_PLATFORM_FORMS_SURFACE_H
#define EQCHARTS_PLATFORM_FORMS_SURFACE_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/color.h"
#include "platform/forms/image.h"

namespace eq::forms {

class Surface;
class PictureBox;
class Label;
class UserControl;

/// Twips per device pixel when rendering.
constexpr float kTwipsPerPixel = 15.0f;
/// The pixels a length of twips takes in a rendered picture: a part pixel counts whole.
inline double wholePixels(double twips) { return std::ceil(twips / double(kTwipsPerPixel)); }

struct Font {
  std::string name = "Liberation Sans";  ///< family; "Arial" resolves through fontconfig
  float size = 8.0f;                     ///< points
  bool bold = false;
};

/// One retained drawing operation, as drawn.
struct DrawOp {
  enum class Kind { Line, Box, Point } kind = Kind::Line;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;       ///< in the surface's user scale when drawn
  double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0;  ///< the same in twips from the surface's inner top-left
  Color color = 0;
  int drawWidth = 1;   ///< pixels
  int drawStyle = 0;   ///< 0 solid, 1 dash
  bool filled = false; ///< a box with FillStyle 0
  Color fillColor = 0;
  bool persistent = false;  ///< drawn with AutoRedraw on
};

/// A constituent control: a picture box or a label, placed on a parent surface.
/// Positions and sizes are given and read in the parent's current scale; they
/// are held in twips (double), so a value reads back as it was set while the
/// parent's scale and size stay the same. Left/Top use the signed mapping
/// (ScaleLeft/ScaleTop offsets included: under Scale (0,100)-(1,0) a larger Top
/// is higher up); Width/Height use its magnitude, so they are never negative.
/// A parent resize or rescale keeps the place in twips (the control does not move).
/// Setters: Overflow for a non-finite value, InvalidProcedureCall for a
/// negative width or height.
class Child {
 public:
  virtual ~Child();
  const std::string& name() const { return name_; }
  /// Index in its control array, -1 when not in an array.
  int index() const { return index_; }
  Surface& parent() const { return *parent_; }

  float left() const;
  float top() const;
  float width() const;
  float height() const;
  void setLeft(float v);
  void setTop(float v);
  void setWidth(float v);
  void setHeight(float v);
  /// The same in twips of the parent's inner area, whatever its scale.
  double leftTwips() const { return leftTwips_; }
  double topTwips() const { return topTwips_; }
  double widthTwips() const { return widthTwips_; }
  double heightTwips() const { return heightTwips_; }

  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }

 protected:
  Child(Surface& parent, std::string name, int index);
  virtual void sizeChanged() {}

  Surface* parent_;
  std::string name_;
  int index_;
  double leftTwips_ = 0, topTwips_ = 0, widthTwips_ = 0, heightTwips_ = 0;
  bool visible_ = true;
  friend class Surface;
};

/// A drawing surface with retained drawing: the control surface and picture boxes.
/// Drawing with AutoRedraw on goes to the persistent image, with it off to the
/// transient one; Cls with AutoRedraw on clears both, with it off the transient
/// one only; a repaint loses the transient image.
class Surface {
 public:
  virtual ~Surface();

  // --- scale -----------------------------------------------------------
  /// User coordinates: (x1, y1) at the inner top-left, (x2, y2) at the bottom-right:
  /// ScaleLeft x1, ScaleTop y1, ScaleWidth x2-x1, ScaleHeight y2-y1. The extents
  /// stay when the surface is resized, so the coordinates stretch. Overflow for a
  /// non-finite corner, InvalidProcedureCall for an empty extent (x1 == x2 or y1 == y2).
  void scale(float x1, float y1, float x2, float y2);
  /// Back to twips with the origin at the inner top-left.
  void scaleTwips();
  /// True after scale(), false in twips.
  bool hasUserScale() const { return userScale_; }
  float scaleLeft() const;
  float scaleTop() const;
  float scaleWidth() const;   ///< inner width in the current scale (negative when the axis runs right to left)
  float scaleHeight() const;  ///< inner height in the current scale (negative for an upward y axis)
  /// Inner size in twips.
  virtual double innerWidthTwips() const = 0;
  virtual double innerHeightTwips() const = 0;
  /// Conversions between the current scale and twips from the inner top-left.
  double toTwipsX(double x) const;
  double toTwipsY(double y) const;
  double fromTwipsX(double tx) const;
  double fromTwipsY(double ty) const;
  /// Scale factors: twips per user unit (signed).
  double twipsPerUnitX() const;
  double twipsPerUnitY() const;

  // --- drawing -------------------------------------------------------------
  /// With AutoRedraw on: clears the persistent and the transient image; off: the transient one.
  void cls();
  /// Drawing records a DrawOp (user coordinates, twips, DrawWidth, DrawStyle and
  /// AutoRedraw at that moment) and raises Overflow for a non-finite coordinate.
  void line(float x1, float y1, float x2, float y2, Color color);
  /// Box form of Line: outline in color at DrawWidth/DrawStyle, filled with FillColor when FillStyle is 0.
  void box(float x1, float y1, float x2, float y2, Color color);
  void pset(float x, float y, Color color);
  /// Drops the transient image, as a repaint of the window does.
  void repaint();

  int drawWidth() const { return drawWidth_; }
  void setDrawWidth(int pixels);  ///< Overflow error below 1 or above 32767
  int drawStyle() const { return drawStyle_; }
  void setDrawStyle(int style);   ///< 0 solid, 1 dash (0..6 accepted, others InvalidProcedureCall)
  int fillStyle() const { return fillStyle_; }
  void setFillStyle(int style);   ///< 0 solid, 1 transparent (0..7 accepted)
  Color fillColor() const { return fillColor_; }
  void setFillColor(Color c) { fillColor_ = c; }
  Color foreColor() const { return foreColor_; }
  void setForeColor(Color c) { foreColor_ = c; }
  Color backColor() const { return backColor_; }
  void setBackColor(Color c) { backColor_ = c; }
  bool autoRedraw() const { return autoRedraw_; }
  void setAutoRedraw(bool on) { autoRedraw_ = on; }
  /// Picture drawn at natural size from the inner top-left (nullptr: none).
  void setPicture(std::shared_ptr<const Image> picture) { picture_ = std::move(picture); }
  const std::shared_ptr<const Image>& picture() const { return picture_; }

  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int pointer) { mousePointer_ = pointer; }  ///< 0 default, 2 cross
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  const Font& font() const { return font_; }
  void setFont(Font f) { font_ = std::move(f); }
  /// Size of a text in this surface's font, in the current scale (twips when unscaled;
  /// always positive, from the scale's magnitude). Measured with Pango at 96 dpi in
  /// whole pixels, so unscaled results are multiples of 15 twips. "" is 0 wide and
  /// one line high; n lines are about n line heights. InvalidProcedureCall for
  /// text that is not UTF-8.
  float textWidth(std::string_view text) const;
  float textHeight(std::string_view text) const;

  /// Distinct nonzero handles per surface, stable for its life (one process-wide counter).
  int32_t hDC() const { return hdc_; }
  int32_t hWnd() const { return hwnd_; }

  const std::vector<DrawOp>& persistentOps() const { return persistent_; }
  const std::vector<DrawOp>& transientOps() const { return transient_; }

  // --- children -------------------------------------------------------------
  PictureBox& addPictureBox(std::string name, int index = -1);
  Label& addLabel(std::string name, int index = -1);
  /// In z-order (creation order; later ones on top among their kind).
  const std::vector<std::unique_ptr<Child>>& children() const { return children_; }
  /// Direct child by name and array index; nullptr when absent. The add functions
  /// raise InvalidProcedureCall for an empty or already used name/index pair and
  /// SubscriptOutOfRange for an index below -1.
  Child* findChild(std::string_view name, int index = -1) const;

 protected:
  Surface();
  virtual void innerSizeChanged() {}

 private:
  void record(DrawOp op);

  float scaleLeft_ = 0, scaleTop_ = 0;
  float scaleWidth_ = 0, scaleHeight_ = 0;  ///< 0 while in twips
  bool userScale_ = false;
  int drawWidth_ = 1, drawStyle_ = 0, fillStyle_ = 1;
  Color fillColor_ = 0, foreColor_ = 0, backColor_ = 0xFFFFFF;
  bool autoRedraw_ = false;
  std::shared_ptr<const Image> picture_;
  int mousePointer_ = 0;
  bool enabled_ = true;
  Font font_;
  int32_t hdc_, hwnd_;
  std::vector<DrawOp> persistent_, transient_;
  std::vector<std::unique_ptr<Child>> children_;
};

}  // namespace eq::forms

#endif
