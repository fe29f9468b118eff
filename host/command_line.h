// chart-host's command line: commands, actions and their parser.
#ifndef EQCHARTS_HOST_COMMAND_LINE_H
#define EQCHARTS_HOST_COMMAND_LINE_H

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace eq::host {

enum class Command { Help, Register, Unregister, Render };

enum class ActionKind { Size, Design, Run, New, Load, Set, Call, Get, Show, Resize, Click, Move, Repaint, Save, Dump, Png };

/// One step of a render run, applied in command-line order.
struct Action {
  ActionKind kind = ActionKind::New;
  std::string text;             ///< the option as written ("--set Level=2"), for messages
  std::string name;             ///< member of --set, --call, --get
  std::string value;            ///< value text of --set, converted later to the member's type
  std::filesystem::path file;   ///< --load, --save, --dump, -o
  float first = 0, second = 0;  ///< width and height in twips, or x and y in pixels
};

/// Setup actions give the control its properties, size and ambient mode before
/// it is shown; those that lead the command line are applied together, in the
/// order a container sets up a control (mode, properties, size), whatever
/// their order on the line.
bool isSetupAction(ActionKind kind);

/// The file name that stands for standard output (-o and --dump).
inline constexpr const char* kStandardOutput = "-";
/// True when the action writes to standard output.
bool writesToStandardOutput(const Action& action);

struct CommandLine {
  Command command = Command::Help;
  std::optional<std::filesystem::path> registry;
  std::vector<std::filesystem::path> libraryPath;
  std::vector<std::filesystem::path> libraries;  ///< register, unregister
  std::string progId;                            ///< render
  std::vector<Action> actions;                   ///< render
};

/// A command line that cannot be run; the text says which argument and why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses the arguments after the program name. Throws UsageError, also for a
/// line that sets the control up twice (--new, --load) or after using it, and
/// for more than one output to standard output.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// The --help text.
std::string usageText();

}  // namespace eq::host

#endif
