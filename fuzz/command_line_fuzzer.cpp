// The chart-host command line: the input is the argument list, one argument per
// line. Parsing must give a command line or a UsageError that names the problem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  try {
    eq::host::CommandLine line = eq::host::parseCommandLine(args);
    if (line.command == eq::host::Command::Render) FUZZ_CHECK(!line.progId.empty(), "render without a ProgID");
    for (const auto& action : line.actions) FUZZ_CHECK(!action.text.empty(), "action without its text");
  } catch (const eq::host::UsageError& e) {
    FUZZ_CHECK(*e.what() != '\0', "usage error without a message");
  }
  return 0;
}
