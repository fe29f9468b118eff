// Running a parsed chart-host command line.
#ifndef EQCHARTS_HOST_SESSION_H
#define EQCHARTS_HOST_SESSION_H

#include <ostream>

#include "host/command_line.h"

namespace eq::host {

/// Runs a parsed command line. The record of the run (events, notices,
/// message boxes, results of --call and --get) goes to `out`, or to `err` when
/// an output file is "-" and takes `out`. Every error goes to `err`: the
/// host's own complaints (unknown ProgID or member, bad number, unreadable
/// file) and the control's failed calls and handlers, each as one line
/// "chart-host: <action as typed>: <what happened> (error N)". A render stops at the
/// first failure and names the actions it did not run. A record (or help)
/// that does not reach `out` fails the run: "chart-host: cannot write the
/// record to standard output: <reason>" (the reason known when `out` writes
/// through a DescriptorOutput). Returns the exit status: 0 when every step
/// succeeded, 1 otherwise.
int run(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace eq::host

#endif
