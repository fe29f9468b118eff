/*
 * Declares the identifiers of the test gauge control in one place: the GUIDs of its library,
 * class, default interface and event interface, plus the dispatch ids of its properties, methods
 * and events, so the library and its tests name the same members.
 */
#ifndef EQCHARTS_TESTS_COM_TESTCONTROL_GAUGE_IDS_H
#define EQCHARTS_TESTS_COM_TESTCONTROL_GAUGE_IDS_H

#include "platform/com/dispatch.h"

// Identifiers of the test control class, shared by the library and its tests.
namespace eq::gauge {

inline constexpr com::Guid kLibid = com::makeGuid(0x5A1E0001, 0x7C2B, 0x4E11, {0x8D, 0x3A, 0x10, 0x20, 0x30, 0x40, 0x50, 0x01});
inline constexpr com::Guid kClsid = com::makeGuid(0x5A1E0002, 0x7C2B, 0x4E11, {0x8D, 0x3A, 0x10, 0x20, 0x30, 0x40, 0x50, 0x02});
inline constexpr com::Guid kDefaultIid = com::makeGuid(0x5A1E0003, 0x7C2B, 0x4E11, {0x8D, 0x3A, 0x10, 0x20, 0x30, 0x40, 0x50, 0x03});
inline constexpr com::Guid kEventIid = com::makeGuid(0x5A1E0004, 0x7C2B, 0x4E11, {0x8D, 0x3A, 0x10, 0x20, 0x30, 0x40, 0x50, 0x04});

// The create test passes this same value as a literal when it sets the gauge's Level, so changing
// it here also needs that literal changed.
inline constexpr com::DispId kLevel = 0x68030003;
inline constexpr com::DispId kCount = 0x68030002;
inline constexpr com::DispId kMark = 0x68030001;
inline constexpr com::DispId kHwnd = 0x68030000;
inline constexpr com::DispId kFire = 0x60030005;
inline constexpr com::DispId kDivide = 0x60030006;
inline constexpr com::DispId kDescribedOnly = 0x60030007;
inline constexpr com::DispId kChangedEvent = 1;
inline constexpr com::DispId kDoneEvent = 2;

}  // namespace eq::gauge

#endif
