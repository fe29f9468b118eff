// The generated pictures, decoded and measured here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include "eqcharts/assets.h"

namespace {

// Holds the header facts and pixels that decode reads. Each default is the opposite of what the
// tests expect (progressive and arithmetic true, no JFIF, unit -1), so a field that decode never
// sets fails its check instead of passing.
struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = true;
  bool arithmetic = true;
  bool jfif = false;
  int densityUnit = -1;
  int xDensity = 0;
  int yDensity = 0;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  // Rows run top to bottom, three bytes per pixel in red, green, blue order, with width x 3 bytes
  // per row and no padding between rows.
  std::vector<unsigned char> rgb;
};

// Decodes the whole picture in memory. libjpeg's standard error manager handles errors, and its
// default on a fatal error ends the process instead of returning.
DecodedJpeg decode(std::span<const unsigned char> bytes) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  DecodedJpeg out;
  // The header fields are copied right after jpeg_read_header, because they describe the stored
  // stream and not the converted output.
  out.progressive = cinfo.progressive_mode;
  out.arithmetic = cinfo.arith_code;
  out.jfif = cinfo.saw_JFIF_marker;
  out.densityUnit = cinfo.density_unit;
  out.xDensity = cinfo.X_density;
  out.yDensity = cinfo.Y_density;
  // This is the stored colour space, so YCbCr is reported here while rgb holds pixels already
  // converted to RGB.
  out.colorSpace = cinfo.jpeg_color_space;
  out.components = cinfo.num_components;
  // The output colour space has to be chosen between jpeg_read_header and jpeg_start_decompress,
  // or it has no effect.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // output_width and output_height are only valid after jpeg_start_decompress.
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, so each pass writes exactly one row at offset
    // scanline x width x 3.
    JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

TEST(BackgroundTextureTest, IsABaselineJfifPictureOfTheCanvasSize) {
  const std::span<const unsigned char> bytes = eq::assets::backgroundTextureJpeg();
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);  // start of image
  // A baseline frame header (SOF0) is present: the first frame marker in the stream.
  bool baselineFrame = false;
  // The scan starts after the two start-of-image bytes. It stops at the first marker in the range
  // C0..CF that is a frame header; C4, C8 and CC are in that range but are not frames. A
  // progressive frame (C2) therefore leaves the flag false, and so does a stream with no frame
  // marker.
  for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xCF && bytes[i + 1] != 0xC4 &&
        bytes[i + 1] != 0xC8 && bytes[i + 1] != 0xCC) {
      baselineFrame = bytes[i + 1] == 0xC0;
      break;
    }
  }
  EXPECT_TRUE(baselineFrame);

  const DecodedJpeg jpeg = decode(bytes);
  EXPECT_EQ(jpeg.width, 800);
  EXPECT_EQ(jpeg.height, 600);
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_EQ(jpeg.colorSpace, JCS_YCbCr);
  EXPECT_FALSE(jpeg.progressive);
  EXPECT_FALSE(jpeg.arithmetic);
  EXPECT_TRUE(jpeg.jfif);
  EXPECT_EQ(jpeg.densityUnit, 1);  // dots per inch
  EXPECT_EQ(jpeg.xDensity, 72);
  EXPECT_EQ(jpeg.yDensity, 72);
}

// Each channel's deviation is sqrt(mean of squares - mean squared). A flat fill gives 0 and fails
// the lower bound of 2, and a drawn picture fails the upper bound of 25.
TEST(BackgroundTextureTest, IsAFineSandYellowGrain) {
  const DecodedJpeg jpeg = decode(eq::assets::backgroundTextureJpeg());
  ASSERT_EQ(jpeg.rgb.size(), 800u * 600u * 3u);
  const std::array<double, 3> sand = {234.0, 206.0, 131.0};
  const double pixels = 800.0 * 600.0;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    double sum = 0.0;
    double squares = 0.0;
    // Starting at c and stepping by 3 visits one channel of every pixel.
    for (std::size_t i = static_cast<std::size_t>(c); i < jpeg.rgb.size(); i += 3) {
      sum += jpeg.rgb[i];
      squares += double(jpeg.rgb[i]) * jpeg.rgb[i];
    }
    const double mean = sum / pixels;
    const double deviation = std::sqrt(squares / pixels - mean * mean);
    EXPECT_NEAR(mean, sand[static_cast<std::size_t>(c)], 4.0);
    EXPECT_GT(deviation, 2.0);
    EXPECT_LT(deviation, 25.0);
  }
  // Fine grain, no drawing: every 50 x 50 block has about the mean colour.
  for (int by = 0; by < 600; by += 50) {
    for (int bx = 0; bx < 800; bx += 50) {
      double green = 0.0;
      for (int y = by; y < by + 50; ++y) {
        for (int x = bx; x < bx + 50; ++x) green += jpeg.rgb[(static_cast<std::size_t>(y) * 800 + x) * 3 + 1];
      }
      EXPECT_NEAR(green / 2500.0, sand[1], 3.0) << "block at " << bx << ", " << by;
    }
  }
}

// Reads from the highest byte down, so bytes 10 00 00 00 at offset 4 with width 4 give 16.
uint32_t readLittleEndian(std::span<const unsigned char> bytes, std::size_t offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
  return value;
}

// The resource starts directly with a 40-byte info header and has no file header. The size check
// below also allows no palette and nothing after the pixels.
TEST(ToolboxBitmapTest, IsA16By15TwentyFourBitDib) {
  const std::span<const unsigned char> dib = eq::assets::toolboxBitmap();
  ASSERT_GE(dib.size(), 40u);
  EXPECT_EQ(readLittleEndian(dib, 0, 4), 40u);   // header size
  EXPECT_EQ(readLittleEndian(dib, 4, 4), 16u);   // width
  EXPECT_EQ(readLittleEndian(dib, 8, 4), 15u);   // height, bottom-up
  EXPECT_EQ(readLittleEndian(dib, 12, 2), 1u);   // planes
  EXPECT_EQ(readLittleEndian(dib, 14, 2), 24u);  // bits per pixel
  EXPECT_EQ(readLittleEndian(dib, 16, 4), 0u);   // uncompressed
  EXPECT_EQ(readLittleEndian(dib, 32, 4), 0u);   // no palette
  // Rows are padded to a multiple of four bytes. A row is 16 x 3 = 48 bytes, already a multiple,
  // so the stride is 48 and the image is 48 x 15 = 720 bytes.
  const std::size_t stride = (16 * 3 + 3) / 4 * 4;
  const std::size_t imageBytes = stride * 15;
  const uint32_t declared = readLittleEndian(dib, 20, 4);
  // An uncompressed bitmap may declare its image size as 0, so either 0 or the exact 720 is
  // accepted.
  EXPECT_TRUE(declared == 0 || declared == imageBytes) << declared;
  EXPECT_EQ(dib.size(), 40 + imageBytes);

  // A plain tile: every pixel near the sand colour (stored blue, green, red).
  for (std::size_t row = 0; row < 15; ++row) {
    for (std::size_t x = 0; x < 16; ++x) {
      // Rows are stored bottom-up, but every row gets the same check, so row order does not matter
      // here.
      const std::size_t at = 40 + row * stride + x * 3;
      EXPECT_NEAR(dib[at + 2], 234, 25);
      EXPECT_NEAR(dib[at + 1], 206, 25);
      EXPECT_NEAR(dib[at], 131, 25);
    }
  }
}

}  // namespace
