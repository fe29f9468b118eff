// PNG encoding of a rendered picture through libpng, with settings of our own.
#include "platform/forms/png_encoder.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include <cairo.h>
#include <png.h>
#include <zlib.h>

#include "platform/runtime/run_time_error.h"

namespace eq::forms {

namespace {

// libpng reports errors through a callback that must not return; it jumps back
// to the encoder, which then throws from plain C++ code. Nothing with a
// destructor lives in the frame between setjmp and the jump.
struct EncodeState {
  cairo_surface_t* surface;
  PngSettings settings;
  std::vector<uint8_t>* out;
  std::jmp_buf jump;
  char message[256];
};

void onError(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory for the encoded picture");
}

void onFlush(png_structp) {}

// Returns false with state->message set when libpng failed.
bool encode(EncodeState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onError, onWarning);
  if (png == nullptr) {
    std::snprintf(state->message, sizeof state->message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (setjmp(state->jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (info == nullptr) png_error(png, "libpng could not start");
  const int width = cairo_image_surface_get_width(state->surface);
  const int height = cairo_image_surface_get_height(state->surface);
  const int stride = cairo_image_surface_get_stride(state->surface);
  unsigned char* const pixels = cairo_image_surface_get_data(state->surface);

  png_set_write_fn(png, state, onWrite, onFlush);
  // Fewer, larger pieces reach onWrite.
  png_set_compression_buffer_size(png, 1 << 16);
  png_set_compression_level(png, state->settings.compressionLevel);
  png_set_compression_strategy(png, state->settings.strategy);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, state->settings.filters);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // An RGB24 pixel is a native-endian 32-bit word 0x??RRGGBB: in memory B, G, R,
  // unused on a little-endian machine, and unused, R, G, B on a big-endian one.
  // libpng drops the unused byte and puts the rest in R, G, B order itself.
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int row = 0; row < height; ++row) png_write_row(png, pixels + size_t(row) * size_t(stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngSettings chartPngSettings() { return {3, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY}; }

std::vector<uint8_t> encodePng(cairo_surface_t* surface, const PngSettings& settings) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, "writing the PNG failed: the picture is not an RGB24 image");
  }
  cairo_surface_flush(surface);
  std::vector<uint8_t> png;
  // Enough for most charts at the fast settings, so the buffer rarely grows.
  png.reserve(size_t(cairo_image_surface_get_width(surface)) * size_t(cairo_image_surface_get_height(surface)) / 2);
  EncodeState state{surface, settings, &png, {}, {}};
  if (!encode(&state)) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall, std::string("writing the PNG failed: ") + state.message);
  }
  return png;
}

}  // namespace eq::forms
