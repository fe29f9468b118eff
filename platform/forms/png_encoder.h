// PNG encoding of a rendered picture through libpng, with settings of our own.
#ifndef EQCHARTS_PLATFORM_FORMS_PNG_ENCODER_H
#define EQCHARTS_PLATFORM_FORMS_PNG_ENCODER_H

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace eq::forms {

/// How libpng compresses a picture.
struct PngSettings {
  int compressionLevel;  ///< zlib level, 0 (store) to 9
  int filters;           ///< row filters libpng may choose from: a mask of PNG_FILTER_NONE ... PNG_FILTER_PAETH
  int strategy;          ///< zlib strategy: Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...
};

/// The settings renderPng writes with: zlib level 3, no row filter, zlib's default
/// strategy. On the three charts at 800 x 600 and 2400 x 1800 (a noisy texture,
/// flat fills, thin lines) this was the cheapest setting whose files stay within
/// 10% of the size of cairo's PNG writer (level 6, every filter); the README's
/// Performance section has the measurements.
PngSettings chartPngSettings();

/// Encodes the pixels of a CAIRO_FORMAT_RGB24 image surface as an 8-bit RGB PNG,
/// non-interlaced, without ancillary chunks; the surface's rows go to libpng as
/// they are (no copy). Decoding the file gives exactly the surface's pixels.
/// Throws RuntimeError(InvalidProcedureCall) for another format or when libpng
/// fails, with libpng's message.
std::vector<uint8_t> encodePng(cairo_surface_t* surface, const PngSettings& settings);

}  // namespace eq::forms

#endif
