// JPEG decoding into RGB pixels with libjpeg, refusing damaged data.
#include "platform/forms/image.h"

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
  Image* image;
  ErrorManager errors;
  bool tooLarge;
};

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
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 ||
      size_t(info.output_width) * info.output_height > kMaxPixels) {
    state->tooLarge = info.output_components == 3;
    std::snprintf(state->errors.message, sizeof state->errors.message,
                  "%ux%u pixels, %d components", info.output_width, info.output_height,
                  info.output_components);
    jpeg_destroy_decompress(&info);
    return false;
  }
  state->image->width = int(info.output_width);
  state->image->height = int(info.output_height);
  state->image->rgb.resize(size_t(info.output_width) * info.output_height * 3);
  uint8_t* const pixels = state->image->rgb.data();
  const size_t stride = size_t(info.output_width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::shared_ptr<const Image> Image::fromJpeg(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4) {
    rt::raise(rt::ErrorNumber::BadFileFormat,
              "JPEG data of " + std::to_string(jpeg.size()) + " bytes is too short");
  }
  if (jpeg.size() > 0x7fffffffu) {
    rt::raise(rt::ErrorNumber::BadFileFormat, "JPEG data of " + std::to_string(jpeg.size()) +
                                                  " bytes is too large");
  }
  auto image = std::make_shared<Image>();
  auto state = std::make_unique<DecodeState>();
  state->data = jpeg.data();
  state->size = static_cast<unsigned long>(jpeg.size());
  state->image = image.get();
  if (!decode(state.get())) {
    rt::raise(rt::ErrorNumber::BadFileFormat,
              std::string(state->tooLarge ? "JPEG too large: " : "not a usable JPEG: ") +
                  state->errors.message);
  }
  return image;
}

}  // namespace eq::forms
