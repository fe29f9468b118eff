// The generated background texture and toolbox bitmap, as byte spans.
#include "eqcharts/assets.h"

#include "assets_data.h"

namespace eq::assets {

std::span<const unsigned char> backgroundTextureJpeg() {
  return {generated::backgroundJpeg, generated::backgroundJpegSize};
}

std::span<const unsigned char> toolboxBitmap() { return {generated::toolboxDib, generated::toolboxDibSize}; }

}  // namespace eq::assets
