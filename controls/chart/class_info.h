// The class description the three chart libraries share.
#ifndef EQCHARTS_CONTROLS_CHART_CLASS_INFO_H
#define EQCHARTS_CONTROLS_CHART_CLASS_INFO_H

#include <string>

#include "platform/control/control_object.h"

namespace eq::chart {

/// What the three control libraries have in common besides their type
/// information: ProgID "<type library>.<class>", file "<internal name>.ocx",
/// version "1.00", the misc status, the toolbox bitmap and the design extent.
control::ClassInfo chartClassInfo(com::TypeLibraryDesc typeLibrary, const std::string& internalName);

}  // namespace eq::chart

#endif
