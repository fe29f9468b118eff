/*
 * Checks Label defaults, AutoSize fitting and rejection of bad font and caption values. Each test
 * gets a fresh fixture: a 12000 x 9000 twip control holding an 8040 x 5325 twip picture box, with
 * one label named LabelGraf on that box. AutoSize tests compare the label's size with the parent's
 * textWidth and textHeight, which report in the parent's current scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/forms/user_control.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {
namespace {

using rt::ErrorNumber;
using rt::RuntimeError;

class LabelTest : public ::testing::Test {
 protected:
  // control is declared before box and label, so it is constructed first and can create them here.
  LabelTest() : box(control.addPictureBox("PicXYArea")), label(box.addLabel("LabelGraf")) {
    control.setExtent(12000, 9000);
    box.setWidth(8040);
    box.setHeight(5325);
  }
  UserControl control;
  PictureBox& box;
  Label& label;
};

TEST_F(LabelTest, Defaults) {
  EXPECT_EQ(label.foreColor(), systemColor(SystemColor::WindowText));
  EXPECT_EQ(label.backColor(), systemColor(SystemColor::WindowBackground));
  EXPECT_FALSE(label.opaque());
  EXPECT_EQ(label.alignment(), Alignment::Left);
  EXPECT_FALSE(label.autoSize());
  EXPECT_TRUE(label.visible());
  EXPECT_EQ(label.font().name, "Liberation Sans");
  EXPECT_EQ(label.font().size, 8.0f);
  EXPECT_FALSE(label.font().bold);
}

TEST_F(LabelTest, AutoSizeFitsTheCaptionInTheLabelsOwnFontAndTheParentsScale) {
  const std::string caption = "12% Διοξείδιο Θείου σε Αέρα ";
  label.setCaption(caption);
  label.setAutoSize(true);
  // The parent measures in the same default font, so the sizes agree.
  EXPECT_EQ(label.width(), box.textWidth(caption));
  EXPECT_EQ(label.height(), box.textHeight(caption));
  EXPECT_EQ(label.caption(), caption);

  // Under this scale, y runs upward and widths are in units of 400 / 8040 per twip; the label
  // keeps tracking the parent's measurement.
  box.scale(300, 100, 700, 0);
  EXPECT_FLOAT_EQ(label.width(), box.textWidth(caption));
  EXPECT_FLOAT_EQ(label.height(), box.textHeight(caption));
  EXPECT_GT(label.height(), 0);
}

TEST_F(LabelTest, AutoSizeRefitsOnCaptionAndFontChanges) {
  label.setCaption("Τρέχουσα τιμή");
  // While AutoSize is off, explicit sizes are kept as set.
  label.setWidth(50);
  label.setHeight(40);
  EXPECT_EQ(label.width(), 50) << "no fitting while AutoSize is off";
  label.setAutoSize(true);
  // Later steps are compared with these fitted values.
  const float fitted = label.width();
  const float lineHeight = label.height();
  EXPECT_NE(fitted, 50);

  struct Step {
    const char* what;
    void (*apply)(Label&);
    bool wider;
  };
  // The steps apply cumulatively, and each width is compared with the one before it. The final
  // one-character caption must be narrower even though it is 12 pt bold.
  const Step steps[] = {
      {"longer caption", [](Label& l) { l.setCaption(" Τρέχουσα τιμή 100 "); }, true},
      {"larger font", [](Label& l) { l.setFontSize(12); }, true},
      {"bold", [](Label& l) { l.setFontBold(true); }, true},
      {"shorter caption", [](Label& l) { l.setCaption("1"); }, false},
  };
  float before = fitted;
  for (const Step& step : steps) {
    step.apply(label);
    if (step.wider) {
      EXPECT_GT(label.width(), before) << step.what;
    } else {
      EXPECT_LT(label.width(), before) << step.what;
    }
    before = label.width();
  }
  // Only the font size grew, from 8 to 12 pt, so the line must be taller than at the start.
  EXPECT_GT(label.height(), lineHeight) << "12 pt is taller than 8 pt";
}

TEST_F(LabelTest, BadFontAndCaptionValuesAreErrors) {
  // Zero, negative, NaN and infinite sizes must each fail with InvalidProcedureCall and a message
  // naming the label and property.
  for (float size : {0.0f, -1.0f, NAN, INFINITY}) {
    try {
      label.setFontSize(size);
      ADD_FAILURE() << "FontSize " << size << " accepted";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::InvalidProcedureCall);
      EXPECT_NE(std::string(e.what()).find("LabelGraf.FontSize"), std::string::npos) << e.what();
    }
  }
  // Rejected sizes leave the default 8 pt in place.
  EXPECT_EQ(label.font().size, 8.0f);
  // An incomplete byte sequence and an empty font name are refused, and the failed caption leaves
  // the caption empty.
  EXPECT_THROW(label.setCaption(std::string("\xce", 1)), RuntimeError);
  EXPECT_THROW(label.setFontName(""), RuntimeError);
  EXPECT_EQ(label.caption(), "");
}

}  // namespace
}  // namespace eq::forms
