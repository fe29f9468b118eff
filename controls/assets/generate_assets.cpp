// Build-time generator of the controls' pictures. Writes, into the folder given
// as its only argument:
//   assets_data.cpp  the bytes as arrays for the eqcharts_assets library
//   background.jpg   the canvas texture, to look at
//   toolbox.bmp      the toolbox bitmap with a file header, to look at
// Everything comes from a fixed seed and our own generator, so every build
// makes the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>

namespace {

using Bytes = std::vector<unsigned char>;

/// splitmix64: tiny, well mixed, the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  /// Uniform in [0, 1) from the top 53 bits.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  /// Roughly normal, mean 0 and deviation 1 (sum of four uniforms).
  double normal() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }

 private:
  uint64_t state_;
};

constexpr std::array<double, 3> sand = {234.0, 206.0, 131.0};

struct Image {
  int width;
  int height;
  std::vector<double> rgb;  // row-major, top row first
};

/// Fine sand: per-pixel grain, a slightly softer grain of two-pixel clumps, and
/// a few darker and lighter specks. The grain darkens blue a little less in
/// proportion, as darker sand grains are browner, not greyer.
Image sandTexture(int width, int height, uint64_t seed, double grain) {
  Random random(seed);
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<double> fine(count);
  std::vector<double> coarse(count);
  for (double& v : fine) v = random.normal();
  for (double& v : coarse) v = random.normal();
  std::vector<double> clumps(count);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0.0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          sum += coarse[static_cast<std::size_t>((y + dy) % height) * width + (x + dx) % width];
        }
      }
      clumps[static_cast<std::size_t>(y) * width + x] = 0.5 * sum;
    }
  }
  Image image{width, height, std::vector<double>(count * 3)};
  constexpr std::array<double, 3> grainWeight = {1.0, 1.0, 0.85};
  for (std::size_t i = 0; i < count; ++i) {
    double shade = grain * (0.75 * fine[i] + 0.55 * clumps[i]);
    const double speck = random.uniform();
    if (speck < 0.015) shade -= 3.0 * grain;
    if (speck > 0.990) shade += 1.5 * grain;
    for (int c = 0; c < 3; ++c) {
      image.rgb[i * 3 + c] = sand[c] + shade * grainWeight[c] + 0.25 * grain * random.normal();
    }
  }
  // Put the mean exactly on the sand colour before rounding.
  for (int c = 0; c < 3; ++c) {
    double mean = 0.0;
    for (std::size_t i = 0; i < count; ++i) mean += image.rgb[i * 3 + c];
    mean /= static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i) image.rgb[i * 3 + c] += sand[c] - mean;
  }
  return image;
}

unsigned char toByte(double v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

Bytes encodeJpeg(const Image& image) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // on error libjpeg prints and exits: fine for a build step
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);  // YCbCr, baseline sequential, JFIF header
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = 72;
  cinfo.Y_density = 72;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t offset = static_cast<std::size_t>(cinfo.next_scanline) * image.width * 3;
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = toByte(image.rgb[offset + i]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes jpeg(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return jpeg;
}

void putLittleEndian(Bytes& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

/// BITMAPINFOHEADER and bottom-up BGR rows padded to 4 bytes.
Bytes deviceIndependentBitmap(const Image& image) {
  const int stride = (image.width * 3 + 3) / 4 * 4;
  const int pixelBytes = stride * image.height;
  Bytes dib;
  putLittleEndian(dib, 40, 4);            // biSize
  putLittleEndian(dib, image.width, 4);   // biWidth
  putLittleEndian(dib, image.height, 4);  // biHeight, positive: bottom-up
  putLittleEndian(dib, 1, 2);             // biPlanes
  putLittleEndian(dib, 24, 2);            // biBitCount
  putLittleEndian(dib, 0, 4);             // biCompression: none
  putLittleEndian(dib, pixelBytes, 4);    // biSizeImage
  putLittleEndian(dib, 2835, 4);          // biXPelsPerMeter (72 dpi)
  putLittleEndian(dib, 2835, 4);          // biYPelsPerMeter
  putLittleEndian(dib, 0, 4);             // biClrUsed
  putLittleEndian(dib, 0, 4);             // biClrImportant
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
      dib.push_back(toByte(image.rgb[i + 2]));
      dib.push_back(toByte(image.rgb[i + 1]));
      dib.push_back(toByte(image.rgb[i]));
    }
    for (int pad = image.width * 3; pad < stride; ++pad) dib.push_back(0);
  }
  return dib;
}

Bytes withFileHeader(const Bytes& dib) {
  Bytes file = {'B', 'M'};
  putLittleEndian(file, 14 + dib.size(), 4);
  putLittleEndian(file, 0, 4);
  putLittleEndian(file, 14 + 40, 4);
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

void appendArray(std::ostringstream& out, const char* name, const Bytes& bytes) {
  out << "extern const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\nextern const std::size_t " << name << "Size = " << bytes.size() << ";\n\n";
}

bool writeFile(const std::string& path, const std::string& text) {
  // Write aside, then rename, so an interrupted build leaves no half file behind.
  const std::string aside = path + ".part";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::cerr << "generate_assets: cannot write " << aside << '\n';
      return false;
    }
  }
  if (std::rename(aside.c_str(), path.c_str()) != 0) {
    std::cerr << "generate_assets: cannot rename " << aside << " to " << path << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_assets OUTPUT_FOLDER (got " << argc - 1 << " arguments)\n";
    return 2;
  }
  const std::string folder = argv[1];
  const Bytes jpeg = encodeJpeg(sandTexture(800, 600, 0x5a4d2c1b0e0f1a2bull, 6.0));
  const Bytes dib = deviceIndependentBitmap(sandTexture(16, 15, 0x7001b17a5e5a4dull, 3.0));

  std::ostringstream source;
  source << "// Generated by generate_assets; do not edit.\n"
            "#include \"assets_data.h\"\n\n"
            "namespace eq::assets::generated {\n\n";
  appendArray(source, "backgroundJpeg", jpeg);
  appendArray(source, "toolboxDib", dib);
  source << "}  // namespace eq::assets::generated\n";

  const Bytes bmp = withFileHeader(dib);
  const bool ok = writeFile(folder + "/background.jpg", std::string(jpeg.begin(), jpeg.end())) &&
                  writeFile(folder + "/toolbox.bmp", std::string(bmp.begin(), bmp.end())) &&
                  writeFile(folder + "/assets_data.cpp", source.str());
  return ok ? 0 : 1;
}
