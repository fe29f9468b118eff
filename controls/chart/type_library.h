#ifndef EQCHARTS_CONTROLS_CHART_TYPE_LIBRARY_H
#define EQCHARTS_CONTROLS_CHART_TYPE_LIBRARY_H

// The type information of a chart control, built from its member rows.

#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace eq::chart {

/// Names and identifiers of one chart control library's type information.
struct TypeLibraryNames {
  std::string typeLibrary;  ///< "Ammonia"
  std::string className;    ///< "Nitrane"
  com::Guid libid;
  com::Guid clsid;
  com::Guid defaultIid;  ///< "_" + class
  com::Guid eventIid;    ///< "__" + class
};

/// Member rows, in the order of the interface's slots.
com::MemberDesc propertyGet(const char* name, com::DispId id, com::ValueType type);
com::MemberDesc propertyLet(const char* name, com::DispId id, com::ValueType type, const char* argument);
com::MemberDesc method(const char* name, com::DispId id, com::ValueType result);
com::MemberDesc event(const char* name, com::DispId id);
/// The surface's device-context and window handles, read-only, with their help strings.
com::MemberDesc hDCGet(com::DispId id);
com::MemberDesc hWndGet(com::DispId id);

/// The library: the default interface "_<class>" (dual, hidden, non-extensible,
/// automation) with `members`, the class (a control, not creatable), and the
/// event interface "__<class>" (hidden, non-extensible, dispatch only) with `events`.
com::TypeLibraryDesc chartTypeLibrary(const TypeLibraryNames& names, std::vector<com::MemberDesc> members,
                                      std::vector<com::MemberDesc> events);

}  // namespace eq::chart

#endif
