// chart-host: registers control libraries and hosts one control from the
// command line, printing what the control does.

#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/session.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eq::host::CommandLine line;
  try {
    line = eq::host::parseCommandLine(args);
  } catch (const eq::host::UsageError& e) {
    std::cerr << "chart-host: " << e.what() << "\nTry 'chart-host --help'.\n";
    return 2;
  }
  return eq::host::run(line, std::cout, std::cerr);
}
