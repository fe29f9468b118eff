// Vitrane's identifiers, DISPIDs and class description.
#ifndef EQCHARTS_CONTROLS_VITRANE_VITRANE_CLASS_H
#define EQCHARTS_CONTROLS_VITRANE_VITRANE_CLASS_H

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/control/control_object.h"

namespace eq::vitrane {

/// Identifiers of the library, its class and its two interfaces. Assigned once; never change them.
inline constexpr com::Guid kLibraryId =
    com::makeGuid(0xE52E6801, 0xFD33, 0x4FA1, {0xB2, 0xFA, 0xEE, 0xAD, 0x49, 0xC8, 0x30, 0x83});
inline constexpr com::Guid kClassId =
    com::makeGuid(0x9433C8CE, 0x33F0, 0x4CD5, {0xBD, 0x3E, 0xCE, 0xEB, 0x4D, 0xCA, 0x24, 0x58});
inline constexpr com::Guid kDefaultInterfaceId =
    com::makeGuid(0x3CDD406C, 0x8CC4, 0x4378, {0xA6, 0x9E, 0xBE, 0x60, 0x92, 0x25, 0x2B, 0x9F});
inline constexpr com::Guid kEventInterfaceId =
    com::makeGuid(0x32003ECE, 0x896C, 0x490D, {0xA0, 0xD0, 0xEC, 0x6E, 0xC7, 0x28, 0x7B, 0xEC});

/// Member ids of the default interface _Vitrane and of the event interface __Vitrane.
namespace dispid {
inline constexpr com::DispId kSulfurDioxideFeed = 0x68030003;
inline constexpr com::DispId kTemperature = 0x68030002;
inline constexpr com::DispId kHdc = 0x68030001;
inline constexpr com::DispId kHwnd = 0x68030000;
inline constexpr com::DispId kCmdTemperature = 0x6003000c;
inline constexpr com::DispId kGetData = 0x6003000f;
inline constexpr com::DispId kDataReady = 1;
inline constexpr com::DispId kTemperatureOut = 2;
}  // namespace dispid

/// Type information, registration names and resources of Vitrane.ocx.
const control::ClassInfo& vitraneClassInfo();

}  // namespace eq::vitrane

#endif
