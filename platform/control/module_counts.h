// Per-class counts of live objects, class objects and locks, for each library's unload answer.
#ifndef EQCHARTS_PLATFORM_CONTROL_MODULE_COUNTS_H
#define EQCHARTS_PLATFORM_CONTROL_MODULE_COUNTS_H

#include "platform/control/control_object.h"

// Live objects and class-object locks per control class, so each library's
// DllCanUnloadNow answers for its own class although the framework is shared.
namespace eq::control::counts {

void objectCreated(const ClassInfo& info);
void objectDestroyed(const ClassInfo& info);
/// Class objects count as users of the library until they are released.
void classObjectCreated(const ClassInfo& info);
void classObjectDestroyed(const ClassInfo& info);
void lock(const ClassInfo& info, bool on);
/// True when the class has no live object and no lock.
bool idle(const ClassInfo& info);
bool allIdle();
long liveObjects();

}  // namespace eq::control::counts

#endif
