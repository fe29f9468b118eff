/*
 * Tests a form control that holds nested surfaces: the fixture builds a control, a canvas picture
 * box, a scaled plot box on the canvas and a label, and routes every event into a recording sink
 * and every handler error into a report list. The tests cover resize and show delivery, mouse
 * hit-testing with conversion into the hit surface's scale, reporting of a handler that throws,
 * repaint of persistent against transient drawing, and the JSON dump. RecordingEvents can be told
 * to throw after it records, so one run shows both what was delivered and how the failure was
 * reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/user_control.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {
namespace {

using rt::ErrorNumber;
using rt::RuntimeError;

// Records what the framework delivers; a handler can be told to fail.
class RecordingEvents : public FormEvents {
 public:
  // One handler call; target is null for Resize and Show, and x, y are the coordinates as the
  // handler received them, already in the target's scale.
  struct Delivery {
    std::string event;
    Surface* target;
    float x, y;
  };
  void onResize() override { run("Resize", nullptr, 0, 0); }
  void onShow() override { run("Show", nullptr, 0, 0); }
  // The two int16_t arguments are ignored; only the target and the position are checked by the
  // tests.
  void onMouseDown(Surface& target, int16_t&, int16_t&, float& x, float& y) override { run("MouseDown", &target, x, y); }
  void onMouseMove(Surface& target, int16_t&, int16_t&, float& x, float& y) override { run("MouseMove", &target, x, y); }

  std::vector<Delivery> deliveries;
  // When set, it is called after the delivery is logged, so a throwing handler still shows up in
  // deliveries.
  std::function<void()> fail;

 private:
  void run(const char* event, Surface* target, float x, float y) {
    deliveries.push_back({event, target, x, y});
    if (fail) fail();
  }
};

// What the control's error reporter passed on: the handler name, the error number and the
// exception's what() text.
struct Report {
  std::string handler;
  ErrorNumber number;
  std::string text;
};

// Control 6000 x 4500 twips; Canvas at (120, 0) 4000 x 3000; PicXYArea on it at
// (600, 300) 2000 x 1500 with the user scale (300, 100)-(700, 0); a label on
// Canvas over part of the plot box's left.
class UserControlTest : public ::testing::Test {
 public:
  // Members start in declaration order, so canvas must come before plot, whose initializer uses
  // it; both references bind to boxes that control itself holds.
  UserControlTest() : canvas(control.addPictureBox("Canvas")), plot(canvas.addPictureBox("PicXYArea")) {
    control.setEvents(&events);
    control.setErrorReporter([this](std::string_view handler, const RuntimeError& e) {
      reports.push_back({std::string(handler), e.number(), e.what()});
    });
    control.setExtent(6000, 4500);
    canvas.setLeft(120);
    canvas.setWidth(4000);
    canvas.setHeight(3000);
    plot.setLeft(600);
    plot.setTop(300);
    plot.setWidth(2000);
    plot.setHeight(1500);
    // User scale left 300, top 100, right 700, bottom 0: width 400 across 2000 twips and height
    // -100 across 1500 twips, so y falls going down.
    plot.scale(300, 100, 700, 0);
    Label& label = canvas.addLabel("Labelx", 0);
    label.setLeft(0);
    label.setTop(0);
    label.setWidth(1000);
    label.setHeight(3000);
    // Drops the Resize that setExtent raised above, so every test counts deliveries from zero.
    events.deliveries.clear();
  }
  UserControl control;
  PictureBox& canvas;
  PictureBox& plot;
  RecordingEvents events;
  std::vector<Report> reports;
};

TEST_F(UserControlTest, EverySetExtentRaisesResize) {
  EXPECT_TRUE(control.setExtent(6000, 4500));
  EXPECT_TRUE(control.setExtent(6000, 4500));
  EXPECT_TRUE(control.setExtent(0, 0));
  EXPECT_EQ(events.deliveries.size(), 3u);
  EXPECT_EQ(control.scaleWidth(), 0);
  // A refused extent throws before any Resize is raised, so the count stays at 3.
  EXPECT_THROW(control.setExtent(-1, 100), RuntimeError);
  EXPECT_THROW(control.setExtent(100, NAN), RuntimeError);
  EXPECT_EQ(events.deliveries.size(), 3u) << "a refused extent raises nothing";
  EXPECT_TRUE(control.raiseShow());
  EXPECT_EQ(events.deliveries.back().event, "Show");
}

TEST_F(UserControlTest, MouseGoesToTheDeepestVisibleEnabledSurface) {
  struct Simple {
    const char* what;
    double x, y;
    std::function<void()> setUp;
    Surface* target;
    float ex, ey;
  };
  // Plot box origin in control twips: canvas left 120 plus plot left 600, and canvas top 0 plus
  // plot top 300.
  const double plotLeft = 120 + 600, plotTop = 300;
  // Expected coordinates are traced through the scales, e.g. (1720, 1050) is 1000 of 2000 twips
  // across and 750 of 1500 down in the plot, giving 300 + 1000*400/2000 = 500 and 100 +
  // 750*(-100)/1500 = 50; on the canvas x just loses its left 120.
  const Simple simple[] = {
      {"bare control surface", 5000, 4000, [] {}, &control, 5000, 4000},
      {"canvas outside the plot", 320, 2000, [] {}, &canvas, 200, 2000},
      {"plot box, in its user scale", plotLeft + 1000, plotTop + 750, [] {}, &plot, 500, 50},
      {"plot box top-left corner", plotLeft, plotTop, [] {}, &plot, 300, 100},
      {"label over the canvas: labels take no mouse", 500, 100, [] {}, &canvas, 380, 100},
      {"hidden plot box: the canvas under it", plotLeft + 10, plotTop + 10, [this] { plot.setVisible(false); },
       &canvas, 610, 310},
      {"disabled plot box: nobody", plotLeft + 10, plotTop + 10, [this] { plot.setEnabled(false); }, nullptr, 0, 0},
      {"disabled canvas: not its plot box either", plotLeft + 10, plotTop + 10, [this] { canvas.setEnabled(false); },
       nullptr, 0, 0},
      {"outside the control", 7000, 100, [] {}, nullptr, 0, 0},
  };
  for (const Simple& c : simple) {
    SCOPED_TRACE(c.what);
    // setUp lambdas hide or disable boxes; resetting here keeps one case's state from leaking into
    // the next.
    plot.setVisible(true);
    plot.setEnabled(true);
    canvas.setEnabled(true);
    events.deliveries.clear();
    c.setUp();
    EXPECT_EQ(control.surfaceAt(c.x, c.y), c.target);
    // Returns true even when no surface takes the event; the next test shows it returns false only
    // when a handler throws.
    EXPECT_TRUE(control.mouseDown(2, 1, c.x, c.y));
    EXPECT_TRUE(control.mouseMove(0, 0, c.x, c.y));
    if (c.target == nullptr) {
      EXPECT_TRUE(events.deliveries.empty());
      continue;
    }
    ASSERT_EQ(events.deliveries.size(), 2u);
    EXPECT_EQ(events.deliveries[0].event, "MouseDown");
    EXPECT_EQ(events.deliveries[1].event, "MouseMove");
    for (const auto& d : events.deliveries) {
      EXPECT_EQ(d.target, c.target);
      EXPECT_FLOAT_EQ(d.x, c.ex);
      EXPECT_FLOAT_EQ(d.y, c.ey);
    }
  }
  EXPECT_TRUE(reports.empty());
}

// Handler names join the surface name and the event, "UserControl" standing for the bare control
// and Resize and Show going unprefixed; an exception that is not a RuntimeError is reported as
// InvalidProcedureCall with its own text.
TEST_F(UserControlTest, AFailingHandlerIsReportedUnderItsName) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::function<bool(UserControlTest&)> deliver;
    const char* handler;
    ErrorNumber number;
    const char* textPart;
  };
  const Case cases[] = {
      {"resize overflow", [] { rt::raise(ErrorNumber::Overflow, "axisOriginY = 40000"); },
       [](UserControlTest& t) { return t.control.setExtent(6000, 4500); }, "Resize", ErrorNumber::Overflow,
       "axisOriginY = 40000"},
      {"show", [] { rt::raise(ErrorNumber::FloatingPointFault); },
       [](UserControlTest& t) { return t.control.raiseShow(); }, "Show", ErrorNumber::FloatingPointFault,
       "Floating-point"},
      {"plot box click", [] { rt::raise(ErrorNumber::FileNotFound, "integration.dll"); },
       [](UserControlTest& t) { return t.control.mouseDown(1, 0, 120 + 700, 400); }, "PicXYArea_MouseDown",
       ErrorNumber::FileNotFound, "integration.dll"},
      {"bare surface move", [] { rt::raise(ErrorNumber::Overflow); },
       [](UserControlTest& t) { return t.control.mouseMove(0, 0, 5000, 4000); }, "UserControl_MouseMove",
       ErrorNumber::Overflow, "Overflow"},
      {"foreign exception", [] { throw std::out_of_range("vector index 12"); },
       [](UserControlTest& t) { return t.control.mouseMove(0, 0, 200, 2000); }, "Canvas_MouseMove",
       ErrorNumber::InvalidProcedureCall, "vector index 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    // The hook stays installed after the case ends, so each case sets its own.
    events.fail = c.fail;
    EXPECT_FALSE(c.deliver(*this));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].handler, c.handler);
    EXPECT_EQ(reports[0].number, c.number);
    EXPECT_NE(reports[0].text.find(c.textPart), std::string::npos) << reports[0].text;
  }
}

// Each surface draws once with AutoRedraw on and once with it off; repaintAll must keep the first
// and drop the second on all three nested surfaces.
TEST_F(UserControlTest, RepaintAllDropsTransientDrawingOnEverySurface) {
  for (Surface* s : {static_cast<Surface*>(&control), static_cast<Surface*>(&canvas), static_cast<Surface*>(&plot)}) {
    s->setAutoRedraw(true);
    s->line(0, 0, 1, 1, 0);
    s->setAutoRedraw(false);
    s->line(0, 0, 1, 1, 0);
  }
  control.repaintAll();
  for (const Surface* s : {static_cast<Surface*>(&control), static_cast<Surface*>(&canvas), static_cast<Surface*>(&plot)}) {
    EXPECT_EQ(s->persistentOps().size(), 1u);
    EXPECT_TRUE(s->transientOps().empty());
  }
}

TEST_F(UserControlTest, JsonKeepsTextAndExactNumbers) {
  Label& label = plot.addLabel("Label1");
  label.setCaption("Θερμοκρασία \"A\\B\"\n\t\x01");
  // Float values such as 0.35f must come out as their shortest decimal, not the longer expansion
  // of the float.
  label.setLeft(0.35f);
  label.setTop(512.34f);
  plot.setAutoRedraw(true);
  plot.pset(512.34f, 85.3f, paletteColor(12));
  const std::string json = dumpJson(control);
  for (const char* part : {
           R"("caption":"Θερμοκρασία \"A\\B\"\n\t\u0001")",
           R"("name":"Label1","index":-1,"parent":"PicXYArea","left":0.35,"top":512.34,)",
           R"("kind":"Point","x1":512.34,"y1":85.3,)",
           R"("scale":{"user":true,"left":300,"top":100,"width":400,"height":-100})",
           R"("color":"#FF0000")",
           R"("format":"eqcharts-form","version":1)",
       }) {
    EXPECT_NE(json.find(part), std::string::npos) << "missing " << part << "\nin " << json;
  }
  // Two dumps of the same control must match byte for byte.
  EXPECT_EQ(json, dumpJson(control)) << "stable";
}

}  // namespace
}  // namespace eq::forms
