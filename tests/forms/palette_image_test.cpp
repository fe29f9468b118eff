/*
 * Covers the fixed colour tables and JPEG loading. paletteColor maps indexes 0 to 15 to sixteen
 * distinct colours, and systemColor gives the default scheme. Image::fromJpeg decodes at once.
 * Image::fromJpegOnFirstUse reads the header immediately and the pixels only when pixels() is
 * first called. Damaged or non-JPEG input fails with BadFileFormat.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "forms_test_support.h"
#include "platform/forms/color.h"
#include "platform/forms/image.h"
#include "platform/runtime/run_time_error.h"

namespace eq::forms {
namespace {

using rt::ErrorNumber;
using rt::RuntimeError;

TEST(Palette, ColoursTheChartsUseAndSixteenDistinctEntries) {
  EXPECT_EQ(paletteColor(0), rgb(0, 0, 0));
  EXPECT_EQ(paletteColor(7), rgb(192, 192, 192));
  EXPECT_EQ(paletteColor(9), rgb(0, 0, 255));
  EXPECT_EQ(paletteColor(12), rgb(255, 0, 0));
  EXPECT_EQ(paletteColor(15), rgb(255, 255, 255));
  std::set<Color> distinct;
  // Inserting all sixteen into a set proves no two entries are equal.
  for (int i = 0; i < 16; ++i) distinct.insert(paletteColor(i));
  EXPECT_EQ(distinct.size(), 16u);
}

TEST(Palette, IndexOutsideTableIsAnError) {
  // Valid indexes are 0 to 15, so -1, 16 and 1000 each must fail, and the message must contain the
  // bad index.
  for (int index : {-1, 16, 1000}) {
    try {
      paletteColor(index);
      ADD_FAILURE() << "no error for index " << index;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::InvalidProcedureCall);
      EXPECT_NE(std::string(e.what()).find(std::to_string(index)), std::string::npos) << e.what();
    }
  }
}

TEST(Palette, SystemColoursOfTheDefaultScheme) {
  EXPECT_EQ(systemColor(SystemColor::WindowBackground), rgb(255, 255, 255));
  EXPECT_EQ(systemColor(SystemColor::WindowText), rgb(0, 0, 0));
}

TEST(Jpeg, DecodesSizeAndColour) {
  const Color sand = rgb(234, 206, 131);
  // A 24 x 10 image of one colour; JPEG is lossy, so each decoded pixel may differ by up to 4 per
  // channel.
  const auto jpeg = testing::encodeJpeg(24, 10, sand);
  const auto image = Image::fromJpeg(jpeg);
  ASSERT_EQ(image->width, 24);
  ASSERT_EQ(image->height, 10);
  ASSERT_EQ(image->pixels().size(), 24u * 10u);
  for (size_t i = 0; i < image->pixels().size(); ++i) {
    const uint32_t word = image->pixels()[i];
    // Only the low 24 bits of each pixel word are compared; any bits above are dropped.
    const Color c = rgb(int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF));
    ASSERT_LE(testing::colorDistance(c, sand), 4) << "pixel " << i;
  }
}

// A deferred picture knows its size from the header alone; damage past the
// header shows only when the pixels are first wanted, and again after that.
TEST(Jpeg, DeferredDecodingReadsTheHeaderNowAndThePixelsOnFirstUse) {
  const auto good = testing::encodeJpeg(32, 16, rgb(10, 200, 30));
  // Without its last bytes (end marker and some of the scan), the header intact.
  const auto truncated = std::vector<uint8_t>(good.begin(), good.end() - 8);
  const auto image = Image::fromJpegOnFirstUse(truncated);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->height, 16);
  // Decoding is tried twice, so a failed decode must fail again rather than yield pixels.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      image->pixels();
      ADD_FAILURE() << "attempt " << attempt << ": decoded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::BadFileFormat) << e.what();
    }
  }
  const auto whole = Image::fromJpegOnFirstUse(good);
  EXPECT_EQ(whole->pixels().size(), 32u * 16u);
  EXPECT_LE(testing::colorDistance(Color(whole->pixels()[0] & 0xFFFFFF), rgb(10, 200, 30)), 4);
  // Text has no valid header, so it fails at creation, before any pixels are asked for.
  EXPECT_THROW(Image::fromJpegOnFirstUse(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}), RuntimeError);
}

TEST(Jpeg, DamagedDataIsBadFileFormat) {
  const auto good = testing::encodeJpeg(32, 32, rgb(10, 200, 30));
  // Half the bytes: the header survives but the scan does not, and fromJpeg decodes eagerly, so it
  // must fail here.
  auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2));
  auto noHeader = good;
  noHeader[0] = 0;  // no start-of-image marker
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  // The empty input is included, so a zero-length vector must also give BadFileFormat.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}}, {"text", text}, {"truncated", truncated}, {"no start marker", noHeader}};
  for (const auto& [name, data] : cases) {
    try {
      Image::fromJpeg(data);
      ADD_FAILURE() << name << ": decoded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), ErrorNumber::BadFileFormat) << name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace eq::forms
