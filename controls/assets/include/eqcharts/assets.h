// The pictures every control library carries: the chart's background texture
// and the toolbox bitmap. Both are generated at build time and compiled in.
#ifndef EQCHARTS_CONTROLS_ASSETS_INCLUDE_EQCHARTS_ASSETS_H
#define EQCHARTS_CONTROLS_ASSETS_INCLUDE_EQCHARTS_ASSETS_H

#include <span>

namespace eq::assets {

/// Background texture of the chart canvas: a baseline JFIF JPEG, 800 x 600
/// pixels, three components (YCbCr), 72 x 72 dots per inch; a fine sand-yellow
/// grain around RGB (234, 206, 131). The bytes live as long as the program.
std::span<const unsigned char> backgroundTextureJpeg();

/// Toolbox bitmap: a device-independent bitmap as a resource holds it, i.e. a
/// 40-byte BITMAPINFOHEADER (16 x 15 pixels, 1 plane, 24 bits, uncompressed)
/// followed by bottom-up rows of blue-green-red triples, each row padded to
/// 4 bytes; no file header. A plain sand-coloured tile.
std::span<const unsigned char> toolboxBitmap();

}  // namespace eq::assets

#endif  // EQCHARTS_CONTROLS_ASSETS_INCLUDE_EQCHARTS_ASSETS_H
