// Decoded pictures for picture boxes and the surface background.
#ifndef EQCHARTS_PLATFORM_FORMS_IMAGE_H
#define EQCHARTS_PLATFORM_FORMS_IMAGE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/forms/picture_memory.h"

namespace eq::forms {

/// A decoded picture. Pixels are in cairo's RGB24 layout: one native-endian
/// 32-bit word 0x??RRGGBB per pixel (the top byte unused), rows top to bottom
/// without padding, so the renderer paints them where they are.
class Image {
 public:
  /// Decodes a JPEG (greyscale or colour) now; throws RuntimeError(BadFileFormat)
  /// on data that is not one, on damaged data that libjpeg only warns about (a
  /// truncated file), and on pictures of more than 2^26 pixels.
  static std::shared_ptr<const Image> fromJpeg(std::span<const uint8_t> jpeg);

  /// Reads the JPEG's size now (errors as fromJpeg for a header that is not one)
  /// and decodes the pixels on the first call of pixels(), so a program that never
  /// draws the picture never pays for it. The bytes must outlive the image: for
  /// pictures compiled into the program.
  static std::shared_ptr<const Image> fromJpegOnFirstUse(std::span<const uint8_t> jpeg);

  /// The pixels, width * height words; decodes a deferred picture first (errors as fromJpeg).
  std::span<const uint32_t> pixels() const;

  const int width;
  const int height;

 private:
  Image(int width, int height, std::span<const uint8_t> jpeg) : width(width), height(height), jpeg_(jpeg) {}

  mutable std::span<const uint8_t> jpeg_;  ///< what is still to decode; empty once decoded
  mutable std::mutex decoding_;
  mutable PictureMemory pixels_;
};

}  // namespace eq::forms

#endif
