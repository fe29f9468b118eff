#ifndef EQCHARTS_CONTROLS_CHART_PALETTE_H
#define EQCHARTS_CONTROLS_CHART_PALETTE_H

namespace eq::chart {

/// Indices of the standard 16-colour palette that the charts draw with
/// (forms::paletteColor turns an index into a colour).
enum PaletteIndex : int {
  kBlack = 0,
  kLightGrey = 7,
  kBlue = 9,
  kRed = 12,
  kWhite = 15,
};

}  // namespace eq::chart

#endif
