// Writes a sample form to a PNG for people to look at: lines, a filled box,
// dashes, dots, Greek labels and a picture.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "forms_test_support.h"
#include "platform/forms/user_control.h"

using namespace eq::forms;

int main(int argc, char** argv) {
  // Exits with status 2 unless exactly one argument, the output path, is given.
  if (argc != 2) {
    std::fprintf(stderr, "usage: forms_sample OUTPUT.png\n");
    return 2;
  }
  UserControl control;
  control.setExtent(6000, 4500);
  PictureBox& canvas = control.addPictureBox("Canvas");
  canvas.setLeft(120);
  canvas.setWidth(5700);
  canvas.setHeight(4200);
  // The 300 x 200 pixel picture is drawn at natural size from the canvas's top-left, so it covers
  // only part of the 380 x 280 pixel canvas (5700 x 4200 twips at 15 per pixel).
  canvas.setPicture(Image::fromJpeg(testing::encodeJpeg(300, 200, rgb(234, 206, 131))));
  canvas.setAutoRedraw(true);
  // Eleven ticks 300 twips apart, from y = 300 to 3300, just right of the axis drawn at x = 900.
  for (int k = 0; k <= 10; ++k) canvas.line(900, 300 + 300 * k, 1100, 300 + 300 * k, paletteColor(0));
  canvas.line(900, 300, 900, 3300, paletteColor(0));
  for (int k = 0; k <= 10; ++k) {
    Label& tick = canvas.addLabel("Labelx", k);
    tick.setFontName("Arial");
    tick.setAlignment(Alignment::Right);
    tick.setCaption(std::to_string(k * 10));
    // The label's font name resolves to the same family as the control's default, so the control's
    // measurement fits the label.
    tick.setWidth(control.textWidth(tick.caption()));
    tick.setHeight(control.textHeight(tick.caption()));
    tick.setLeft(850 - tick.width());
    // Right edges sit at 850, 50 twips left of the axis, and each label is centred on its tick:
    // value 0 at y = 3300, value 100 at y = 300.
    tick.setTop(3300 - 300 * k - tick.height() / 2);
  }
  PictureBox& plot = canvas.addPictureBox("PicXYArea");
  plot.setLeft(1200);
  plot.setTop(300);
  plot.setWidth(4200);
  plot.setHeight(3000);
  // x runs 0 to 1 left to right; y runs from 100 at the top down to 0 at the bottom.
  plot.scale(0, 100, 1, 0);
  plot.setAutoRedraw(true);
  plot.setDrawWidth(3);
  plot.line(0.5f, 0, 0.5f, 100, paletteColor(7));
  // FillStyle 0 fills the next box with FillColor; DrawStyle 1 further down draws the dashed line.
  plot.setFillStyle(0);
  plot.setFillColor(paletteColor(12));
  plot.box(0.2f, 62.5f, 0.3f, 0, paletteColor(12));
  plot.setDrawWidth(1);
  plot.setDrawStyle(1);
  plot.line(0.2f, 62.5f, 0, 62.5f, paletteColor(12));
  plot.setDrawStyle(0);
  plot.setFillColor(paletteColor(9));
  plot.box(0.7f, 40, 0.8f, 0, paletteColor(9));
  plot.setDrawWidth(2);
  // Forty points with x from 0.52 to 0.97; y rises from 60 at the first to about 82.2 at the last
  // (90 - 30 * e^-1.35).
  for (int k = 0; k < 40; ++k) {
    const float x = 0.52f + 0.45f * float(k) / 39;
    plot.pset(x, 90 - 30 * std::exp(-3.0f * (x - 0.52f)), paletteColor(12));
  }
  Label& value = plot.addLabel("Label1");
  value.setAutoSize(true);
  value.setForeColor(paletteColor(12));
  value.setCaption("62,5");
  value.setLeft(0.32f);
  value.setTop(31.25f);
  Label& caption = plot.addLabel("LabelGraf");
  caption.setAutoSize(true);
  caption.setOpaque(true);
  caption.setForeColor(rgb(128, 128, 0));
  caption.setCaption("12% Διοξείδιο Θείου σε Αέρα ");
  caption.setLeft(0.55f);
  caption.setTop(97);
  Label& legend = canvas.addLabel("LabelCurrentValue");
  legend.setAutoSize(true);
  legend.setForeColor(paletteColor(12));
  legend.setCaption(" Τρέχουσα τιμή ");
  legend.setLeft(1800);
  legend.setTop(3500);
  const auto png = renderPng(control);
  // Binary mode lets the PNG bytes reach the file unchanged.
  std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return 0;
}
