/*
 * Checks the drawing state of surfaces without rendering. Each drawing call becomes a DrawOp that
 * records the settings then in force. Ops go to the persistent list when AutoRedraw is on and to
 * the transient list when it is off, and cls and repaintAll clear one or both lists. Also covers
 * range checks on settings, user-scale mapping to twips, exact read-back of child geometry, child
 * names and order, text measurement, font resolution and handle numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include <fontconfig/fontconfig.h>

#include "platform/forms/user_control.h"
#include "platform/runtime/run_time_error.h"
#include "tests/support/expect_error.h"

namespace eq::forms {
namespace {

using rt::ErrorNumber;
using eq::testing::expectError;

// A control with a picture box of known size, the usual host of drawing.
class SurfaceTest : public ::testing::Test {
 protected:
  SurfaceTest() : box(control.addPictureBox("PicXYArea")) {
    control.setExtent(12000, 9000);
    box.setWidth(8040);
    box.setHeight(5325);
  }
  UserControl control;
  PictureBox& box;
};

// --- retained drawing ---------------------------------------------------------

enum class Action { None, ClsWithAutoRedrawOn, ClsWithAutoRedrawOff, Repaint };

TEST_F(SurfaceTest, RetainedDrawingRules) {
  struct Case {
    bool autoRedrawWhenDrawn;
    Action action;
    bool survives;
  };
  // The table sets the rules: cls with AutoRedraw on clears both lists; cls with it off, or
  // repaintAll, clears only the transient list.
  const Case cases[] = {
      {true, Action::None, true},   {false, Action::None, true},
      {true, Action::ClsWithAutoRedrawOn, false}, {false, Action::ClsWithAutoRedrawOn, false},
      {true, Action::ClsWithAutoRedrawOff, true}, {false, Action::ClsWithAutoRedrawOff, false},
      {true, Action::Repaint, true}, {false, Action::Repaint, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "AutoRedraw " << c.autoRedrawWhenDrawn << ", action " << int(c.action));
    // Each case gets its own box named P0 to P7 from its table index, since a second child with
    // the same name is an error.
    PictureBox& pic = control.addPictureBox(std::string("P").append(std::to_string(&c - cases)));
    pic.setAutoRedraw(c.autoRedrawWhenDrawn);
    pic.line(1, 2, 3, 4, 0x123456);
    // Something drawn in the other mode, to see that only the right list is touched.
    pic.setAutoRedraw(!c.autoRedrawWhenDrawn);
    pic.pset(5, 5, 0);
    switch (c.action) {
      case Action::None: break;
      case Action::ClsWithAutoRedrawOn: pic.setAutoRedraw(true), pic.cls(); break;
      case Action::ClsWithAutoRedrawOff: pic.setAutoRedraw(false), pic.cls(); break;
      case Action::Repaint: control.repaintAll(); break;
    }
    const auto& list = c.autoRedrawWhenDrawn ? pic.persistentOps() : pic.transientOps();
    const bool found = std::any_of(list.begin(), list.end(), [](const DrawOp& op) {
      return op.kind == DrawOp::Kind::Line && op.color == 0x123456;
    });
    EXPECT_EQ(found, c.survives);
    if (found) {
      // The line was the first op drawn in its mode, so it is the list's front, and its persistent
      // flag must match that mode.
      EXPECT_EQ(list.front().persistent, c.autoRedrawWhenDrawn);
    }
  }
}

TEST_F(SurfaceTest, OperationsRecordTheSettingsAtDrawTime) {
  box.scale(0, 100, 1, 0);
  box.setDrawWidth(3);
  box.line(0.5f, 0, 0.5f, 100, paletteColor(7));
  box.setFillStyle(0);
  box.setFillColor(paletteColor(12));
  box.box(0.2f, 80, 0.3f, 0, paletteColor(12));
  box.setDrawWidth(1);
  box.setDrawStyle(1);
  box.line(0.2f, 80, 0, 80, paletteColor(12));
  box.setDrawStyle(0);
  box.setDrawWidth(2);
  box.pset(0.5f, 50, paletteColor(9));
  box.setFillStyle(1);
  box.box(0.7f, 10, 0.8f, 0, paletteColor(9));

  // AutoRedraw was never turned on for this box, so all five ops are transient.
  const auto& ops = box.transientOps();
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0].kind, DrawOp::Kind::Line);
  EXPECT_EQ(ops[0].drawWidth, 3);
  EXPECT_FALSE(ops[0].filled);
  EXPECT_EQ(ops[1].kind, DrawOp::Kind::Box);
  EXPECT_TRUE(ops[1].filled);
  EXPECT_EQ(ops[1].fillColor, paletteColor(12));
  // The box was drawn while DrawWidth was still 3, and it records that width.
  EXPECT_EQ(ops[1].drawWidth, 3);
  EXPECT_EQ(ops[2].drawStyle, 1);
  EXPECT_EQ(ops[2].drawWidth, 1);
  EXPECT_EQ(ops[3].kind, DrawOp::Kind::Point);
  EXPECT_EQ(ops[3].drawWidth, 2);
  EXPECT_EQ(ops[3].drawStyle, 0);
  EXPECT_FALSE(ops[4].filled) << "FillStyle 1 is transparent";
  // User coordinates as given, twips from the box's inner top-left.
  EXPECT_EQ(ops[1].x1, 0.2f);
  EXPECT_EQ(ops[1].y1, 80.0f);
  // Under scale 100 at top to 0 at bottom, y = 80 maps to (80 - 100) / (0 - 100) * 5325 = 1065
  // twips, and x = 0.2 maps to 0.2 * 8040 = 1608.
  EXPECT_DOUBLE_EQ(ops[1].ty1, 5325 * 0.2);
  EXPECT_DOUBLE_EQ(ops[1].ty2, 5325);
  EXPECT_DOUBLE_EQ(ops[3].tx1, 8040 * 0.5);
  EXPECT_NEAR(ops[1].tx1, 8040 * 0.2, 1e-3);
}

TEST_F(SurfaceTest, DrawingSettingsAreRangeChecked) {
  // DrawWidth must lie in 1..32767 and fails with Overflow; DrawStyle (0..6), FillStyle (0..7) and
  // an empty scale fail with InvalidProcedureCall.
  expectError([&] { box.setDrawWidth(0); }, ErrorNumber::Overflow, {"DrawWidth = 0 is outside 1..32767"});
  expectError([&] { box.setDrawWidth(32768); }, ErrorNumber::Overflow, {"DrawWidth = 32768"});
  expectError([&] { box.setDrawStyle(-1); }, ErrorNumber::InvalidProcedureCall, {"DrawStyle = -1 is outside 0..6"});
  expectError([&] { box.setDrawStyle(7); }, ErrorNumber::InvalidProcedureCall, {"DrawStyle = 7"});
  expectError([&] { box.setFillStyle(8); }, ErrorNumber::InvalidProcedureCall, {"FillStyle = 8 is outside 0..7"});
  expectError([&] { box.line(NAN, 0, 1, 1, 0); }, ErrorNumber::Overflow, {"is not a finite number"});
  expectError([&] { box.scale(1, 0, 1, 5); }, ErrorNumber::InvalidProcedureCall, {"Scale (1, 0)-(1, 5) has an empty"});
  // The failed calls leave the defaults 1, 0 and 1, and the NaN line records no op.
  EXPECT_EQ(box.drawWidth(), 1);
  EXPECT_EQ(box.drawStyle(), 0);
  EXPECT_EQ(box.fillStyle(), 1);
  EXPECT_TRUE(box.transientOps().empty());
  // The upper bounds themselves are accepted.
  box.setDrawWidth(32767);
  box.setDrawStyle(6);
  box.setFillStyle(7);
  EXPECT_EQ(box.drawWidth(), 32767);
}

// --- scale ------------------------------------------------------------------

TEST_F(SurfaceTest, UserScaleExtentsAndMapping) {
  struct Case {
    float x1, y1, x2, y2;
  };
  // The cases include an upward y axis, a negative origin and plain twips. The corners map to 0
  // and to 8040 by 5325, and twip 4020 maps back to the x midpoint, e.g. 500 for 300..700.
  for (const Case& c : {Case{300, 100, 700, 0}, Case{0, 100, 1, 0}, Case{-5, 3, 5, -3}, Case{0, 0, 8040, 5325}}) {
    SCOPED_TRACE(::testing::Message() << "Scale (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
    box.scale(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(box.scaleLeft(), c.x1);
    EXPECT_EQ(box.scaleTop(), c.y1);
    EXPECT_EQ(box.scaleWidth(), c.x2 - c.x1);
    EXPECT_EQ(box.scaleHeight(), c.y2 - c.y1);
    EXPECT_NEAR(box.toTwipsX(c.x1), 0, 1e-9);
    EXPECT_NEAR(box.toTwipsY(c.y1), 0, 1e-9);
    EXPECT_NEAR(box.toTwipsX(c.x2), 8040, 1e-9);
    EXPECT_NEAR(box.toTwipsY(c.y2), 5325, 1e-9);
    EXPECT_NEAR(box.fromTwipsX(4020), (c.x1 + c.x2) / 2.0, 1e-9);
  }
  box.scale(300, 100, 700, 0);
  EXPECT_EQ(box.scaleWidth(), 400);
  EXPECT_EQ(box.scaleHeight(), -100);
  // scaleTwips resets the box to a twip scale starting at 0.
  box.scaleTwips();
  EXPECT_EQ(box.scaleWidth(), 8040);
  EXPECT_EQ(box.scaleHeight(), 5325);
  EXPECT_EQ(box.scaleLeft(), 0);
}

TEST_F(SurfaceTest, UserScaleStretchesWhenTheSurfaceIsResized) {
  box.scale(0, 100, 1, 0);
  // Doubling the width keeps the 0..1 scale and stretches it, so 0.5 moves from 4020 to 8040
  // twips.
  box.setWidth(16080);
  EXPECT_EQ(box.scaleWidth(), 1);
  EXPECT_EQ(box.scaleHeight(), -100);
  EXPECT_DOUBLE_EQ(box.toTwipsX(0.5), 8040);
}

TEST_F(SurfaceTest, ChildPlacedInUserCoordinatesReadsBackExactly) {
  struct Value {
    float left, top, width, height;
  };
  const Value values[] = {{0.35f, 10, 0.1f, 7.5f}, {512.34f, 66.7f, 37.5f, 12.25f}, {-3, -101.95f, 0, 1e-3f},
                          {299.99f, 0.0001f, 400, 100}};
  for (const auto& scale : {std::array<float, 4>{300, 100, 700, 0}, std::array<float, 4>{0, 100, 1, 0}}) {
    box.scale(scale[0], scale[1], scale[2], scale[3]);
    for (const Value& v : values) {
      SCOPED_TRACE(::testing::Message() << "scale x " << scale[0] << ".." << scale[2] << ", left " << v.left);
      // The label is created once and reused, because adding a second child named lbl is an error.
      Label& label = *static_cast<Label*>(box.findChild("lbl") ? box.findChild("lbl") : &box.addLabel("lbl"));
      label.setLeft(v.left);
      label.setTop(v.top);
      label.setWidth(v.width);
      label.setHeight(v.height);
      EXPECT_EQ(label.left(), v.left);
      EXPECT_EQ(label.top(), v.top);
      EXPECT_EQ(label.width(), v.width);
      EXPECT_EQ(label.height(), v.height);
      EXPECT_GE(label.heightTwips(), 0.0) << "an upward y axis must not make heights negative";
      // The signed mapping for positions: a larger y is higher up.
      EXPECT_NEAR(label.topTwips(), (double(v.top) - scale[1]) * 5325.0 / (double(scale[3]) - scale[1]), 1e-6);
    }
  }
}

TEST_F(SurfaceTest, ChildPositionsOfCanvasInTwipsReadBackAndStayInTwips) {
  // The control keeps its twip scale, so this value is in twips and reads back bit-for-bit.
  box.setLeft(1199.99988f);
  box.setTop(450);
  EXPECT_EQ(box.left(), 1199.99988f);
  EXPECT_EQ(box.leftTwips(), double(1199.99988f));
  // The box's own user scale does not change where it sits on its parent.
  box.scale(300, 100, 700, 0);
  EXPECT_EQ(box.left(), 1199.99988f);
  EXPECT_EQ(box.width(), 8040);
}

TEST_F(SurfaceTest, BadChildSizesAndNamesAreErrors) {
  Label& label = box.addLabel("Labelx", 0);
  // A negative size is InvalidProcedureCall while a non-finite one is Overflow; messages name the
  // child as Labelx, with no index.
  expectError([&] { label.setWidth(-1); }, ErrorNumber::InvalidProcedureCall, {"Labelx.Width = -1 is negative"});
  expectError([&] { label.setLeft(INFINITY); }, ErrorNumber::Overflow, {"Left = inf is not a finite number"});
  expectError([&] { box.addLabel("Labelx", 0); }, ErrorNumber::InvalidProcedureCall, {"a control named Labelx(0) already exists"});
  Label& second = box.addLabel("Labelx", 1);
  // Indexed children are found only with their index, and children() lists them in creation order.
  EXPECT_EQ(box.findChild("Labelx", 1), &second);
  EXPECT_EQ(box.findChild("Labelx", 0), &label);
  EXPECT_EQ(box.findChild("Labelx"), nullptr) << "an array member is found only by its index";
  ASSERT_EQ(box.children().size(), 2u);
  EXPECT_EQ(box.children()[0].get(), &label) << "creation order is z-order";
}

// --- text -----------------------------------------------------------------------

TEST_F(SurfaceTest, TextMeasuresInTheSurfacesFontInWholePixels) {
  const float zero = control.textWidth("0");
  const float hundred = control.textWidth("100");
  EXPECT_GT(zero, 0);
  EXPECT_GT(hundred, 2 * zero);
  // An empty string has zero width but still one line of height.
  EXPECT_EQ(control.textWidth(""), 0);
  const float line = control.textHeight("");
  EXPECT_GT(line, 0);
  EXPECT_EQ(control.textHeight("Θερμοκρασία"), line);
  // Two lines measure twice one line, within one pixel of rounding.
  EXPECT_NEAR(control.textHeight("a\nb"), 2 * line, kTwipsPerPixel);
  // Every measurement is a whole number of pixels in twips.
  for (float v : {zero, hundred, line}) EXPECT_EQ(std::fmod(v, kTwipsPerPixel), 0) << v;
  // 8 pt at 96 dpi is 10.67 pixels: a line of Liberation Sans is 12 or 13 pixels.
  EXPECT_GE(line, 12 * kTwipsPerPixel);
  EXPECT_LE(line, 13 * kTwipsPerPixel);

  Font large = control.font();
  large.size = 16;
  control.setFont(large);
  // The bound is 1.8 rather than 2 because widths are rounded to whole pixels.
  EXPECT_GT(control.textWidth("100"), 1.8f * hundred);

  // The message gives the offset of the first invalid byte.
  expectError([&] { control.textWidth("\xff\xfe"); }, ErrorNumber::InvalidProcedureCall, {"not valid UTF-8 (bad byte at offset 0)"});
}

TEST_F(SurfaceTest, TextSizeIsReportedInTheCurrentScale) {
  const float twips = box.textWidth("Απόδοση (%): ");
  const float height = box.textHeight("Απόδοση");
  box.scale(300, 100, 700, 0);
  // Under scale 300..700 by 100..0, widths shrink by 400 / 8040 and heights by 100 / 5325, and
  // heights stay positive although scaleHeight is -100.
  EXPECT_FLOAT_EQ(box.textWidth("Απόδοση (%): "), float(twips * 400.0 / 8040.0));
  EXPECT_FLOAT_EQ(box.textHeight("Απόδοση"), float(height * 100.0 / 5325.0)) << "positive under an upward axis";
}

TEST(Fonts, ArialResolvesToLiberationSans) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
  // fontconfig needs both substitution steps before FcFontMatch to resolve the name as
  // applications would.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "Liberation Sans");
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);

  UserControl liberation, arial;
  Font font = arial.font();
  font.name = "Arial";
  arial.setFont(font);
  // Asking for the other family must give exactly the same width as the default font.
  EXPECT_EQ(arial.textWidth("Προηγούμενη τιμή 100"), liberation.textWidth("Προηγούμενη τιμή 100"));
}

TEST(Handles, DistinctAndNonzero) {
  UserControl a, b;
  PictureBox& p = a.addPictureBox("Canvas");
  std::set<int32_t> handles;
  for (const Surface* s : {static_cast<const Surface*>(&a), static_cast<const Surface*>(&b),
                           static_cast<const Surface*>(&p)}) {
    EXPECT_NE(s->hDC(), 0);
    EXPECT_NE(s->hWnd(), 0);
    handles.insert(s->hDC());
    handles.insert(s->hWnd());
  }
  // Three surfaces yield six handles, all different, so no hDC equals any hWnd either.
  EXPECT_EQ(handles.size(), 6u);
}

}  // namespace
}  // namespace eq::forms
