#ifndef EQCHARTS_HOST_SESSION_H
#define EQCHARTS_HOST_SESSION_H

#include <ostream>

#include "host/command_line.h"

namespace eq::host {

/// Runs a parsed command line. The record of the run (events, notices,
/// message boxes, the control's errors, results of --call and --get) goes to
/// `out`; the host's own complaints (unknown ProgID or member, bad number,
/// unreadable file) go to `err`. Returns the exit status: 0 when every step
/// succeeded, 1 otherwise.
int run(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace eq::host

#endif
