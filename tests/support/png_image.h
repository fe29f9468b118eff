// A rendered PNG decoded back to pixels, to check what people would see.
#ifndef EQCHARTS_TESTS_SUPPORT_PNG_IMAGE_H
#define EQCHARTS_TESTS_SUPPORT_PNG_IMAGE_H

#include <cairo.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eq::testing {

struct PngImage {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};

  cairo_status_t status() const { return cairo_surface_status(surface.get()); }
  int width() const { return cairo_image_surface_get_width(surface.get()); }
  int height() const { return cairo_image_surface_get_height(surface.get()); }
  /// The pixel as 0xRRGGBB. Throws std::out_of_range outside the image, and on
  /// an image that did not decode, so a test that reads it fails there.
  uint32_t at(int x, int y) const {
    if (status() != CAIRO_STATUS_SUCCESS || x < 0 || y < 0 || x >= width() || y >= height())
      throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the decoded image");
    const uint8_t* row = cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
    uint32_t argb;
    std::memcpy(&argb, row + x * 4, 4);
    return argb & 0xFFFFFF;
  }
  std::array<int, 3> rgb(int x, int y) const {
    const uint32_t px = at(x, y);
    return {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
  }
};

/// Decodes without throwing; a test checks status() before reading pixels.
inline PngImage decodePng(std::string_view png) {
  struct Reader {
    std::string_view bytes;
    size_t pos = 0;
  } reader{png};
  PngImage image;
  image.surface.reset(cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->pos + length > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes.data() + r->pos, length);
        r->pos += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader));
  cairo_surface_flush(image.surface.get());
  return image;
}
inline PngImage decodePng(const std::vector<uint8_t>& png) {
  return decodePng(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace eq::testing

#endif
