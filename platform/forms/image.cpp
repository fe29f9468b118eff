// JPEG decoding into RGB pixels with libjpeg, refusing damaged data.
#include "platform/forms/image.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "platform/runtime/run_time_error.h"

namespace eq::forms {

namespace {

// Pictures larger than this are refused rather than allocated.
constexpr size_t kMaxPixels = size_t(1) << 26;

// libjpeg reports errors through a callback that must not return; it jumps
// back to the decoder, which then throws from plain C++ code. Nothing with a
// destructor lives in the frame between setjmp and the jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings mean damaged data (a truncated file, a bad Huffman code): a picture
// decoded from them would be partly grey, so they count as errors.
void onMessage(j_common_ptr info, int level) {
  if (level < 0) onError(info);
}

void onOutput(j_common_ptr) {}

struct DecodeState {
  const uint8_t* data;
  unsigned long size;
  uint32_t* pixels;  // nullptr: read the header only
  unsigned width, height;
  ErrorManager errors;
  bool tooLarge;
};

// Straight into cairo's RGB24 words: B, G, R, unused in memory on a
// little-endian machine, unused, R, G, B on a big-endian one.
constexpr J_COLOR_SPACE kRgb24Space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Returns false with errors.message set when the data is not a usable JPEG.
bool decode(DecodeState* state) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&state->errors.base);
  state->errors.base.error_exit = onError;
  state->errors.base.emit_message = onMessage;
  state->errors.base.output_message = onOutput;
  state->errors.message[0] = '\0';
  state->tooLarge = false;
  if (setjmp(state->errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, state->data, state->size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = kRgb24Space;
  jpeg_calc_output_dimensions(&info);
  if (size_t(info.output_width) * info.output_height > kMaxPixels) {
    state->tooLarge = true;
    std::snprintf(state->errors.message, sizeof state->errors.message, "%ux%u pixels", info.output_width,
                  info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  state->width = info.output_width;
  state->height = info.output_height;
  if (state->pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(state->pixels + size_t(info.output_width) * info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Decodes the header, and the pixels into `pixels` unless it is null; throws on failure.
void decodeOrRaise(std::span<const uint8_t> jpeg, DecodeState* state) {
  if (jpeg.size() < 4) {
    rt::raise(rt::ErrorNumber::BadFileFormat,
              "JPEG data of " + std::to_string(jpeg.size()) + " bytes is too short");
  }
  if (jpeg.size() > 0x7fffffffu) {
    rt::raise(rt::ErrorNumber::BadFileFormat, "JPEG data of " + std::to_string(jpeg.size()) +
                                                  " bytes is too large");
  }
  state->data = jpeg.data();
  state->size = static_cast<unsigned long>(jpeg.size());
  if (!decode(state)) {
    rt::raise(rt::ErrorNumber::BadFileFormat,
              std::string(state->tooLarge ? "JPEG too large: " : "not a usable JPEG: ") +
                  state->errors.message);
  }
}

}  // namespace

std::shared_ptr<const Image> Image::fromJpegOnFirstUse(std::span<const uint8_t> jpeg) {
  auto state = std::make_unique<DecodeState>();
  state->pixels = nullptr;
  decodeOrRaise(jpeg, state.get());
  return std::shared_ptr<const Image>(new Image(int(state->width), int(state->height), jpeg));
}

std::shared_ptr<const Image> Image::fromJpeg(std::span<const uint8_t> jpeg) {
  auto image = fromJpegOnFirstUse(jpeg);
  image->pixels();
  return image;
}

std::span<const uint32_t> Image::pixels() const {
  std::lock_guard<std::mutex> lock(decoding_);
  if (!jpeg_.empty()) {
    PictureMemory memory(size_t(width) * size_t(height) * sizeof(uint32_t));
    auto state = std::make_unique<DecodeState>();
    state->pixels = reinterpret_cast<uint32_t*>(memory.data());
    decodeOrRaise(jpeg_, state.get());
    pixels_ = std::move(memory);
    jpeg_ = {};
  }
  return {reinterpret_cast<const uint32_t*>(pixels_.data()), size_t(width) * size_t(height)};
}

}  // namespace eq::forms
