// The class description the three chart libraries share.
#include "controls/chart/class_info.h"

#include <eqcharts/assets.h>

#include "controls/chart/frame.h"

namespace eq::chart {

// The class name and ProgID are read before typeLibrary is moved into info. For example, library
// "X" with class "Y" and internal name "Z" gives ProgID "X.Y" and file "Z.ocx".
control::ClassInfo chartClassInfo(com::TypeLibraryDesc typeLibrary, const std::string& internalName) {
  control::ClassInfo info;
  info.className = typeLibrary.coClass.name;
  info.progId = typeLibrary.name + "." + info.className;
  info.typeLibrary = std::move(typeLibrary);
  info.internalName = internalName;
  info.fileName = internalName + ".ocx";
  info.fileVersion = "1.00";
  info.miscStatus = 0x22191;
  info.toolboxBitmapId = 30000;
  auto bitmap = assets::toolboxBitmap();
  // The span refers to the compiled-in bytes, which live as long as the program, so the bitmap is
  // not copied.
  info.toolboxBitmap = std::span<const uint8_t>(bitmap.data(), bitmap.size());
  info.designWidthTwips = kSurfaceDesignWidth;
  info.designHeightTwips = kSurfaceDesignHeight;
  return info;
}

}  // namespace eq::chart
