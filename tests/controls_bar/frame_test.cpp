// The shared chart frame on a local form: layout values, ties to even, the
// value axis and its ticks, overflow.
#include "controls/chart/frame.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/run_time_error.h"

namespace eq::chart {
namespace {

// surface is declared before parts, so it is built first; the initializer of parts depends on that
// order. Each test starts from a fresh surface with the canvas, plot box and value labels added.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : parts(addCanvasAndPlotBox(surface)) { addValueLabels(parts); }

  /// Steps 1 to 5 on a surface of the given size.
  void layOut(float width, float height) {
    // The steps run in dependency order: extent, frame, plot-box placement, label style, layout
    // fields, and then the axis drawing, which reads the fields computed before it.
    surface.setExtent(width, height);
    layoutFrame(fields, surface, *parts.canvas);
    placePlotBox(fields, *parts.canvas, *parts.plotBox);
    styleTickLabels(parts.valueLabels);
    computeLayoutValues(fields, *parts.plotBox);
    drawValueAxis(fields, surface, *parts.canvas, *parts.plotBox, parts.valueLabels);
  }

  forms::UserControl surface;
  FrameParts parts;
  LayoutFields fields;
};

// Checks the design-time values before any layout has run.
TEST_F(FrameTest, DesignedPartsStandAtTheirDesignPlaces) {
  EXPECT_EQ(parts.canvas->name(), "Canvas");
  EXPECT_EQ(parts.canvas->left(), 120);
  EXPECT_EQ(parts.canvas->width(), 12000);
  ASSERT_NE(parts.canvas->picture(), nullptr);
  EXPECT_EQ(parts.canvas->picture()->width, 800);
  EXPECT_EQ(parts.plotBox->name(), "PicXYArea");
  EXPECT_EQ(parts.plotBox->left(), 2640);
  EXPECT_EQ(parts.plotBox->height(), 5325);
  EXPECT_EQ(parts.plotBox->fillStyle(), 1);
  for (int k = 0; k <= 10; ++k) {
    const forms::Label& label = *parts.valueLabels[static_cast<size_t>(k)];
    EXPECT_EQ(label.index(), k);
    EXPECT_EQ(label.caption(), std::to_string(10 * k));
    EXPECT_EQ(label.top(), kValueLabelDesignTops[static_cast<size_t>(k)]);
    EXPECT_EQ(label.alignment(), forms::Alignment::Right);
  }
}

// 12000 by 9000 twips gives a 10200 by 7650 plot box at top 450. The tick step is 7650 / 10 = 765
// and the origin Y is 450 + 7650 = 8100. The origin X, 1037, is the plot-box left of about 1200
// minus the tick length of 163.
TEST_F(FrameTest, WorkedExampleTwelveByNineThousandTwips) {
  layOut(12000, 9000);
  EXPECT_EQ(fields.frameWidth, 12000);
  EXPECT_EQ(fields.yMinText, "0.0");
  EXPECT_EQ(fields.yMaxText, "100");
  EXPECT_EQ(parts.plotBox->width(), 10200);
  EXPECT_EQ(parts.plotBox->height(), 7650);
  EXPECT_EQ(parts.plotBox->top(), 450);
  // Exact float comparison: the plot-box left comes out of single-precision arithmetic as
  // 1199.99988, not 1200.
  EXPECT_EQ(parts.plotBox->left(), 1199.99988f);
  EXPECT_EQ(fields.axisLength, 6503);
  EXPECT_EQ(fields.tickLength, 163);
  EXPECT_EQ(fields.axisOriginX, 1037);
  EXPECT_EQ(fields.axisOriginY, 8100);
  EXPECT_EQ(fields.yTickStep, 765);

  for (int k = 0; k <= 10; ++k) {
    const forms::Label& label = *parts.valueLabels[static_cast<size_t>(k)];
    EXPECT_EQ(label.caption(), std::to_string(10 * k));
    EXPECT_EQ(label.font().name, "Arial");
    EXPECT_EQ(label.width(), surface.textWidth(label.caption()));
    EXPECT_EQ(label.left(), 59);
    // Each label is centred vertically on its tick. For k = 1 and a label height h, the top is
    // 8100 - 765 - h/2, worked in double and then narrowed to float.
    EXPECT_EQ(label.top(), static_cast<float>(8100.0 - 765.0 * k - double(label.height()) / 2));
  }
  const auto& ops = parts.canvas->persistentOps();
  // There are 12 operations: 11 ticks followed by the axis line.
  ASSERT_EQ(ops.size(), 12u);
  for (int k = 0; k <= 10; ++k) {
    const forms::DrawOp& tick = ops[static_cast<size_t>(k)];
    EXPECT_EQ(tick.kind, forms::DrawOp::Kind::Line);
    EXPECT_EQ(tick.x1, 1037);
    EXPECT_EQ(tick.x2, 1199.99988f);
    // Tick k lies 765k below the plot-box top, so tick 10 sits at 450 + 7650 = 8100, the axis
    // origin.
    EXPECT_EQ(tick.y1, 450.0f + 765.0f * k);
    EXPECT_EQ(tick.y2, tick.y1);
    EXPECT_EQ(tick.color, 0u);
  }
  // The axis runs from the origin (1037, 8100) straight up to the plot-box top at y 450.
  const forms::DrawOp& axis = ops.back();
  EXPECT_EQ(axis.x1, 1037);
  EXPECT_EQ(axis.y1, 8100);
  EXPECT_EQ(axis.x2, 1037);
  EXPECT_EQ(axis.y2, 450);
}

TEST_F(FrameTest, TickStepTiesGoToTheEvenInteger) {
  const std::pair<float, int16_t> cases[] = {{7665, 766}, {7635, 764}, {7675, 768}, {7645, 764}};
  for (auto [height, step] : cases) {
    parts.plotBox->setHeight(height);
    computeLayoutValues(fields, *parts.plotBox);
    EXPECT_EQ(fields.yTickStep, step) << height;
  }
}

TEST_F(FrameTest, ZeroSizeGivesZeroLayoutValues) {
  layOut(0, 0);
  EXPECT_EQ(fields.axisLength, 0);
  EXPECT_EQ(fields.tickLength, 0);
  EXPECT_EQ(fields.axisOriginX, 0);
  EXPECT_EQ(fields.axisOriginY, 0);
  EXPECT_EQ(fields.yTickStep, 0);
  // Eleven ticks and the axis are still drawn, all collapsed onto the corner.
  ASSERT_EQ(parts.canvas->persistentOps().size(), 12u);
  for (const forms::DrawOp& op : parts.canvas->persistentOps()) {
    EXPECT_EQ(op.kind, forms::DrawOp::Kind::Line);
    EXPECT_EQ(op.x1, 0);
    EXPECT_EQ(op.y1, 0);
    EXPECT_EQ(op.x2, 0);
    EXPECT_EQ(op.y2, 0);
  }
}

// In both worked cases the origin Y is 0.9 of the height: 36400 gives 32760, which still fits in
// int16. 36420 would give 32778, above 32767, so Overflow is raised.
TEST_F(FrameTest, AxisOriginOverflowsAboveAbout36409Twips) {
  layOut(12000, 36400);
  EXPECT_EQ(fields.axisOriginY, 32760);
  try {
    layOut(12000, 36420);
    FAIL() << "no overflow";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.number(), rt::ErrorNumber::Overflow);
  }
  // Failed at the origin: the canvas was cleared, no tick drawn.
  EXPECT_TRUE(parts.canvas->persistentOps().empty());
}

// Module data is per thread: the thread's controls share one texture, and a
// control made on another thread gets that thread's own.
TEST(BackgroundTexture, OnePicturePerThread) {
  // Repeated calls on the same thread return the same shared pointer.
  const auto here = backgroundTexture();
  EXPECT_EQ(backgroundTexture(), here);
  std::shared_ptr<const forms::Image> there;
  // The join completes before there is read, so the lambda's write is visible to the checks that
  // follow.
  std::thread([&] { there = backgroundTexture(); }).join();
  ASSERT_NE(there, nullptr);
  // The other thread's picture is a different object, but it has the same width and the same
  // number of pixels.
  EXPECT_NE(there, here);
  EXPECT_EQ(there->width, 800);
  EXPECT_EQ(there->pixels().size(), here->pixels().size());
}

}  // namespace
}  // namespace eq::chart
