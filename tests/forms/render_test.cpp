/*
 * Renders controls to PNG with renderPng, decodes the result with decodePng and checks individual
 * pixels. The fixture's 200 x 100 pixel control has a scale of 0..200 by 0..100, so user
 * coordinates are pixel indexes. The tests pin down the size rule, exact pixel coverage of boxes,
 * lines, dashes and points, which drawing survives repaintAll, picture placement and cropping,
 * clipping and z-order of picture boxes over labels, and label text placement and alignment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "forms_test_support.h"
#include "platform/forms/user_control.h"
#include "tests/support/png_image.h"

namespace eq::forms {
namespace {

using testing::colorDistance;
using eq::testing::decodePng;
using Pixels = eq::testing::PngImage;

// Decoded pixels are compared exactly with these packed 0xRRGGBB values, so any blending shows up
// as a mismatch.
constexpr Color kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x008000;

// A control of 200 x 100 pixels whose scale counts pixels, so the tests can
// name pixels directly.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    control.setExtent(200 * kTwipsPerPixel, 100 * kTwipsPerPixel);
    control.scale(0, 0, 200, 100);
  }
  // Uses EXPECT rather than ASSERT, so a wrong status or size is reported but the pixels are still
  // returned.
  Pixels render() const {
    Pixels pixels = decodePng(renderPng(control));
    EXPECT_EQ(pixels.status(), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(pixels.width(), 200);
    EXPECT_EQ(pixels.height(), 100);
    return pixels;
  }
  // Counts exact matches in the half-open rectangle [x0, x1) x [y0, y1).
  static int count(const Pixels& p, int x0, int y0, int x1, int y1, Color c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.at(x, y) == c;
    return n;
  }
  // Columns holding a pixel darker than mid grey, in [x0, x1) x [y0, y1).
  static std::pair<int, int> darkColumns(const Pixels& p, int x0, int y0, int x1, int y1) {
    // With no dark pixel the result stays {x1, -1}; callers treat a second value of -1 as nothing
    // drawn.
    int first = x1, last = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (colorDistance(p.at(x, y), kWhite) > 128) first = std::min(first, x), last = std::max(last, x);
    return {first, last};
  }
  UserControl control;
};

TEST(RenderSize, OnePixelPerFifteenTwipsRoundedUp) {
  struct Case {
    float w, h;
    int pw, ph;
  };
  // 3000 twips at 15 per pixel gives 200; 3001 gives 200.07, rounded up to 201; 14 becomes 1; and
  // a zero extent still yields one pixel.
  for (const Case& c : {Case{3000, 1500, 200, 100}, Case{3001, 14, 201, 1}, Case{0, 0, 1, 1}}) {
    UserControl control;
    control.setExtent(c.w, c.h);
    const Pixels p = decodePng(renderPng(control));
    EXPECT_EQ(p.width(), c.pw) << c.w;
    EXPECT_EQ(p.height(), c.ph) << c.h;
  }
}

// The outline lands on pixel columns 50 and 150 and rows 20 and 80 themselves, with the fill
// inside and white one pixel beyond.
TEST_F(RenderTest, BoxIsFilledThenOutlinedOnCrispPixels) {
  control.setFillStyle(0);
  control.setFillColor(kRed);
  control.box(50, 20, 150, 80, kBlue);
  const Pixels p = render();
  EXPECT_EQ(p.at(100, 50), kRed);
  EXPECT_EQ(p.at(51, 21), kRed);
  for (int x : {50, 150}) EXPECT_EQ(p.at(x, 50), kBlue) << x;
  for (int y : {20, 80}) EXPECT_EQ(p.at(100, y), kBlue) << y;
  for (auto [x, y] : {std::pair{49, 50}, std::pair{151, 50}, std::pair{100, 19}, std::pair{100, 81}}) {
    EXPECT_EQ(p.at(x, y), kWhite) << x << "," << y;
  }
}

// No FillStyle is set, so the default leaves the box's interior unpainted.
TEST_F(RenderTest, UnfilledBoxShowsWhatIsUnder) {
  control.box(50, 20, 150, 80, kBlue);
  const Pixels p = render();
  EXPECT_EQ(p.at(100, 50), kWhite);
  EXPECT_EQ(p.at(50, 50), kBlue);
}

TEST_F(RenderTest, LinesAreCrispAtTheirWidthAndDashed) {
  control.line(10, 10, 190, 10, kBlack);
  control.setDrawWidth(3);
  control.line(100, 40, 100, 90, kRed);
  control.setDrawWidth(1);
  control.setDrawStyle(1);
  control.line(20, 30, 180, 30, kBlue);
  const Pixels p = render();
  // From 10 to 190 inclusive is 181 pixels; no black in rows 9 or 11 shows the line is one pixel
  // thick with no soft edge.
  EXPECT_EQ(count(p, 10, 10, 191, 11, kBlack), 181);
  EXPECT_EQ(count(p, 0, 9, 200, 10, kBlack) + count(p, 0, 11, 200, 12, kBlack), 0);
  // Width 3 centred on x = 100 covers exactly 99 to 101.
  for (int x : {99, 100, 101}) EXPECT_EQ(p.at(x, 60), kRed) << x;
  for (int x : {98, 102}) EXPECT_EQ(p.at(x, 60), kWhite) << x;
  const int on = count(p, 20, 30, 181, 31, kBlue);
  const int off = count(p, 20, 30, 181, 31, kWhite);
  EXPECT_GT(on, 80);
  EXPECT_GT(off, 30);
  // All 161 pixels from 20 to 180 are either pure blue or pure white, with both amply present.
  EXPECT_EQ(on + off, 161) << "dashes are whole pixels";
}

TEST_F(RenderTest, PointIsDrawWidthPixelsWide) {
  struct Case {
    int width;
    int minPixels, maxPixels;
  };
  // Widths 1, 2 and 3 give exact squares. Width 6 may give anywhere from 24 to 36 pixels, so the
  // dot need not fill a 6 x 6 square.
  for (const Case& c : {Case{1, 1, 1}, Case{2, 4, 4}, Case{3, 9, 9}, Case{6, 24, 36}}) {
    // A new control per case keeps earlier points out of the count.
    UserControl fresh;
    fresh.setExtent(200 * kTwipsPerPixel, 100 * kTwipsPerPixel);
    fresh.scale(0, 0, 200, 100);
    fresh.setDrawWidth(c.width);
    fresh.pset(100, 50, kRed);
    const Pixels p = decodePng(renderPng(fresh));
    const int n = count(p, 90, 40, 110, 60, kRed);
    EXPECT_GE(n, c.minPixels) << c.width;
    EXPECT_LE(n, c.maxPixels) << c.width;
  }
}

TEST_F(RenderTest, RepaintLosesTransientDrawingOnly) {
  control.setAutoRedraw(true);
  control.line(0, 20, 200, 20, kRed);
  control.setAutoRedraw(false);
  control.line(0, 40, 200, 40, kBlue);
  // Drawing made with AutoRedraw on survives repaintAll; drawing made with it off is dropped.
  control.repaintAll();
  const Pixels p = render();
  EXPECT_EQ(p.at(100, 20), kRed);
  EXPECT_EQ(p.at(100, 40), kWhite);
}

TEST_F(RenderTest, PictureAtNaturalSizeFromTheTopLeftThenBackground) {
  const Color sand = rgb(234, 206, 131);
  control.setBackColor(kWhite);
  PictureBox& canvas = control.addPictureBox("Canvas");
  canvas.setLeft(10);
  canvas.setTop(5);
  canvas.setWidth(60);
  canvas.setHeight(30);
  canvas.setBackColor(kGreen);
  // The 40 x 20 picture sits at canvas pixels 10..49 by 5..24. The canvas's green background shows
  // past it inside 10..69 by 5..34, and white shows outside the canvas.
  canvas.setPicture(Image::fromJpeg(testing::encodeJpeg(40, 20, sand)));
  // A box smaller than its picture cuts it off.
  PictureBox& small = control.addPictureBox("Small");
  small.setLeft(100);
  small.setTop(50);
  small.setWidth(20);
  small.setHeight(10);
  // Both boxes show the same Image. This one spans 100..119 by 50..59, so the picture is cut at
  // column 119 and row 59.
  small.setPicture(canvas.picture());
  const Pixels p = render();
  EXPECT_LE(colorDistance(p.at(10, 5), sand), 4);
  EXPECT_LE(colorDistance(p.at(49, 24), sand), 4);
  EXPECT_EQ(p.at(50, 10), kGreen) << "right of the picture";
  EXPECT_EQ(p.at(20, 25), kGreen) << "below the picture";
  EXPECT_EQ(p.at(70, 10), kWhite) << "right of the canvas";
  EXPECT_LE(colorDistance(p.at(119, 59), sand), 4);
  EXPECT_EQ(p.at(120, 55), kWhite);
  EXPECT_EQ(p.at(110, 60), kWhite);
}

TEST_F(RenderTest, PictureBoxClipsItsDrawingAndCoversLabelsOfItsParent) {
  Label& under = control.addLabel("Under");
  under.setLeft(20);
  under.setTop(20);
  under.setWidth(60);
  under.setHeight(20);
  under.setOpaque(true);
  under.setBackColor(kBlue);
  PictureBox& plot = control.addPictureBox("PicXYArea");
  plot.setLeft(10);
  plot.setTop(10);
  plot.setWidth(50);
  plot.setHeight(50);
  // The box covers pixels 10..59 in both directions. y = 50 is halfway down its 50 pixels, so the
  // line runs along pixel row 35.
  plot.scale(0, 100, 1, 0);
  plot.setDrawWidth(3);
  // The line extends past both sides of the box; it must be clipped to the box, leaving column 9
  // white and column 60 showing the label.
  plot.line(-1, 50, 2, 50, kRed);
  const Pixels p = render();
  EXPECT_EQ(p.at(30, 35), kRed);
  EXPECT_EQ(p.at(9, 35), kWhite) << "left of the box";
  EXPECT_EQ(p.at(60, 35), kBlue) << "right of the box: the label, not the line";
  // The label was added first, so the later box lies above it and its white background hides the
  // overlap.
  EXPECT_EQ(p.at(30, 25), kWhite) << "the box's background covers the label";
  EXPECT_EQ(p.at(70, 25), kBlue);
}

TEST_F(RenderTest, LabelTextIsDrawnInsideItsBox) {
  Label& label = control.addLabel("LabelGraf");
  label.setCaption("Διοξείδιο Θείου");
  label.setLeft(20);
  label.setTop(20);
  label.setWidth(150);
  label.setHeight(20);
  Label& hidden = control.addLabel("Hidden");
  hidden.setCaption("ΧΧΧΧΧ");
  hidden.setLeft(20);
  hidden.setTop(60);
  hidden.setWidth(150);
  hidden.setHeight(20);
  hidden.setVisible(false);
  Label& opaque = control.addLabel("Opaque");
  opaque.setLeft(180);
  opaque.setTop(80);
  opaque.setWidth(10);
  opaque.setHeight(10);
  opaque.setOpaque(true);
  opaque.setBackColor(kGreen);
  const Pixels p = render();
  // The label spans columns 20..169 and rows 20..39. Its text must start inside that span and run
  // wider than 40 pixels.
  const auto [first, last] = darkColumns(p, 20, 20, 170, 40);
  EXPECT_GE(first, 20);
  EXPECT_GT(last, first + 40) << "a word of text";
  EXPECT_EQ(darkColumns(p, 0, 0, 200, 20).second, -1) << "nothing above the label";
  // The invisible label draws nothing. The opaque one at 180..189 by 80..89 lies outside this
  // strip, yet its background fills green despite having no caption.
  EXPECT_EQ(darkColumns(p, 0, 40, 180, 100).second, -1) << "nothing below, the hidden label included";
  EXPECT_EQ(p.at(185, 85), kGreen);
}

TEST_F(RenderTest, LabelAlignment) {
  struct Case {
    Alignment alignment;
    const char* name;
  };
  for (const Case& c : {Case{Alignment::Left, "left"}, Case{Alignment::Right, "right"}, Case{Alignment::Center, "centre"}}) {
    SCOPED_TRACE(c.name);
    UserControl fresh;
    fresh.setExtent(200 * kTwipsPerPixel, 100 * kTwipsPerPixel);
    fresh.scale(0, 0, 200, 100);
    Label& label = fresh.addLabel("Labelx", 10);
    label.setFontName("Arial");
    label.setCaption("100");
    label.setLeft(20);
    label.setTop(20);
    label.setWidth(160);
    label.setHeight(20);
    // The label spans columns 20..179. Left text must start within 3 pixels of 20, right text must
    // end within 3 of 179, and centred text must centre near (20 + 179) / 2 = 99.5.
    label.setAlignment(c.alignment);
    const Pixels p = decodePng(renderPng(fresh));
    const auto [first, last] = darkColumns(p, 0, 0, 200, 100);
    ASSERT_GE(last, first);
    switch (c.alignment) {
      case Alignment::Left: EXPECT_LE(first - 20, 3); break;
      case Alignment::Right: EXPECT_LE(179 - last, 3); break;
      case Alignment::Center: EXPECT_NEAR((first + last) / 2.0, 99.5, 2.5); break;
    }
  }
}

}  // namespace
}  // namespace eq::forms
