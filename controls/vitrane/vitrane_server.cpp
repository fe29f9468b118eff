// The four server entries of Vitrane.ocx.
#include "controls/vitrane/vitrane.h"
#include "controls/vitrane/vitrane_class.h"

namespace {
eq::control::ControlObject* makeVitrane() { return new eq::vitrane::Vitrane(); }
}  // namespace

EQCHARTS_CONTROL_SERVER(eq::vitrane::vitraneClassInfo, makeVitrane)
