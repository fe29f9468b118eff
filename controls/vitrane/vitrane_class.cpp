// Vitrane's type information and class description.
#include "controls/vitrane/vitrane_class.h"

#include "controls/chart/class_info.h"
#include "controls/chart/type_library.h"

namespace eq::vitrane {

namespace {

// The rows are listed in slot order, and each takes its DISPID from the dispid namespace; the get
// and let of one property share the same id.
com::TypeLibraryDesc makeTypeLibrary() {
  using com::ValueType;
  using namespace chart;  // the member rows
  // The four identifiers go in TypeLibraryNames order: library, class, default interface, event
  // interface.
  const TypeLibraryNames names{"Vitralab", "Vitrane", kLibraryId, kClassId, kDefaultInterfaceId, kEventInterfaceId};
  // Slot order: each property's get before its let, then the two methods.
  return chartTypeLibrary(names,
                          {
                              propertyGet("SulfurDioxideFeed", dispid::kSulfurDioxideFeed, ValueType::Int32),
                              propertyLet("SulfurDioxideFeed", dispid::kSulfurDioxideFeed, ValueType::Int32, "New_Feed"),
                              propertyGet("Temperature", dispid::kTemperature, ValueType::Double),
                              propertyLet("Temperature", dispid::kTemperature, ValueType::Double, "New_Temperature"),
                              hDCGet(dispid::kHdc),
                              hWndGet(dispid::kHwnd),
                              method("CmdTemperature", dispid::kCmdTemperature, ValueType::Int32),
                              method("GetData", dispid::kGetData, ValueType::Int32),
                          },
                          {event("DataReady", dispid::kDataReady), event("TemperatureOut", dispid::kTemperatureOut)});
}

}  // namespace

// Built on the first call and kept from then on, with C++ making that initialisation thread-safe;
// the Vitrane constructor calls it before it builds its form.
const control::ClassInfo& vitraneClassInfo() {
  static const control::ClassInfo info = chart::chartClassInfo(makeTypeLibrary(), "Vitrane");
  return info;
}

}  // namespace eq::vitrane
