// chart-host: registers control libraries and hosts one control from the
// command line, printing what the control does.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/session.h"
#include "host/standard_output.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eq::host::CommandLine line;
  try {
    line = eq::host::parseCommandLine(args);
  } catch (const eq::host::UsageError& e) {
    std::cerr << "chart-host: " << e.what() << "\nTry 'chart-host --help'.\n";
    return 2;
  }
  // Written through a buffer that keeps why a write failed, for the message.
  eq::host::DescriptorOutput standardOutput(STDOUT_FILENO);
  std::ostream out(&standardOutput);
  return eq::host::run(line, out, std::cerr);
}
