// Decoded pictures for picture boxes and the surface background.
#ifndef EQCHARTS_PLATFORM_FORMS_IMAGE_H
#define EQCHARTS_PLATFORM_FORMS_IMAGE_H

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eq::forms {

/// A decoded picture: 8-bit RGB pixels, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  ///< width * height * 3 bytes

  /// Decodes a JPEG (greyscale or colour, to RGB); throws RuntimeError(BadFileFormat)
  /// on data that is not one, on damaged data that libjpeg only warns about (a
  /// truncated file), and on pictures of more than 2^26 pixels.
  static std::shared_ptr<const Image> fromJpeg(std::span<const uint8_t> jpeg);
};

}  // namespace eq::forms

#endif
