/*
 * Builds inputs and tolerances for the forms tests. encodeJpeg compresses a flat-colour image into
 * memory through libjpeg. colorDistance reports the largest per-channel gap, so lossy JPEG output
 * can be compared with a small allowance.
 */
#include "forms_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace eq::forms::testing {

std::vector<uint8_t> encodeJpeg(int width, int height, Color c) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size when compression finishes; the bytes are
  // copied out and the buffer released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that field must be set before this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // One row serves every scanline because all pixels share one colour; Color is packed 0xRRGGBB,
  // so shifting by 16 gives red.
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[size_t(x) * 3] = uint8_t(c >> 16);
    row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
    row[size_t(x) * 3 + 2] = uint8_t(c);
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Only bits 0 to 23 are compared; for example (234, 206, 131) against (236, 205, 130) gives 2.
int colorDistance(Color a, Color b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  }
  return worst;
}

}  // namespace eq::forms::testing
