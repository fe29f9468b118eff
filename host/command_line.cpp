// Parsing chart-host's command line into a command and its actions.
#include "host/command_line.h"

#include <cmath>

#include "platform/container/value_text.h"

namespace eq::host {

namespace {

// "3000x2000" (twips, also "X") or "12,34" (pixels).
std::pair<float, float> parsePair(const std::string& option, const std::string& text, char separator, bool sizes) {
  // Size pairs split at the first 'x' or 'X', and point pairs at the first separator. Everything
  // after that split goes to the second number, so "1x2x3" hands "2x3" to the second parse.
  size_t at = separator == 'x' ? text.find_first_of("xX") : text.find(separator);
  const char* form = sizes ? "WIDTHxHEIGHT (twips)" : "X,Y (pixels)";
  // Without a separator, for example "3000" given to --size, the text is refused before any number
  // is read, and the message names the expected form.
  if (at == std::string::npos) throw UsageError(option + ": \"" + text + "\" is not " + form);
  auto a = container::parseSingle(text.substr(0, at));
  auto b = container::parseSingle(text.substr(at + 1));
  // If either half fails to parse, the whole pair is refused; the caller's option name leads the
  // message.
  if (!a || !b) throw UsageError(option + ": \"" + text + "\" is not " + form + ": bad number");
  // Refuses values that parse but are infinite or NaN, since neither could serve as an extent or a
  // control position.
  if (!std::isfinite(*a) || !std::isfinite(*b)) throw UsageError(option + ": \"" + text + "\" must be finite");
  // Only sizes are checked for sign, so "0x0" is accepted and a click or move at "-5,10" passes.
  if (sizes && (*a < 0 || *b < 0)) throw UsageError(option + ": \"" + text + "\": a size cannot be negative");
  return {*a, *b};
}

// Lines that parse but cannot be run as written.
void checkActionOrder(const std::vector<Action>& actions) {
  // The three pointers point into actions and only live for this loop. They hold the first
  // offending action so its typed text can appear in the message.
  const Action* setUpBy = nullptr;   // the --new or --load
  const Action* firstUse = nullptr;  // the first action that is not setup
  const Action* toStandardOutput = nullptr;
  // This single pass enforces three rules: --new/--load at most once, --new/--load before the
  // first non-setup action, and at most one output to "-".
  for (const Action& a : actions) {
    if (a.kind == ActionKind::New || a.kind == ActionKind::Load) {
      if (setUpBy) throw UsageError(a.text + ": the control is already set up by " + setUpBy->text + " (give --new or --load once)");
      // For example, "--get Level --new" fails here because --get set firstUse. Setup actions
      // never set firstUse, so "--size 10x10 --new" passes.
      if (firstUse) throw UsageError(a.text + ": --new and --load set the control up, so they come before " + firstUse->text);
      setUpBy = &a;
    } else if (!firstUse && !isSetupAction(a.kind)) {
      firstUse = &a;
    }
    // The check is an exact comparison with "-", so "./-" is a different path and passes as an
    // ordinary file name.
    if (a.file != kStandardOutput) continue;
    // Here the file is already "-", so this reduces to a kind check. It rejects "--load -" and
    // "--save -".
    if (!writesToStandardOutput(a))
      throw UsageError(a.text + ": \"-\" (standard output) is only for -o and --dump; write ./- for a file named \"-\"");
    if (toStandardOutput)
      throw UsageError(a.text + ": standard output already takes " + toStandardOutput->text + "; only one output can go to \"-\"");
    toStandardOutput = &a;
  }
}

}  // namespace

// Both checkActionOrder and the session's setup loop rely on this set of kinds to separate setup
// from use.
bool isSetupAction(ActionKind kind) {
  return kind == ActionKind::Size || kind == ActionKind::Design || kind == ActionKind::Run || kind == ActionKind::New ||
         kind == ActionKind::Load;
}

bool writesToStandardOutput(const Action& action) {
  // Both conditions are needed: a --save writing "-" fails the kind test, and a PNG written to a
  // file fails the file test.
  return (action.kind == ActionKind::Png || action.kind == ActionKind::Dump) && action.file == kStandardOutput;
}

std::string usageText() {
  return R"(Usage:
  chart-host [--registry FILE] [--library-path DIR]... register LIBRARY...
  chart-host [--registry FILE] [--library-path DIR]... unregister LIBRARY...
  chart-host [--registry FILE] [--library-path DIR]... render PROGID ACTION...
  chart-host --help

Registers control libraries, or creates the control registered as PROGID,
sets it up, shows it and applies the other actions in order. Every event,
property-change notice, message box and result of --call and --get is printed
on standard output; errors go to standard error, one line each:
  chart-host: ACTION AS TYPED: WHAT HAPPENED (error N)
where N is the run-time error number. A run stops at the first action that
fails, names the actions it did not run and writes no file after.

Options:
  --registry FILE       registry file (default $XDG_DATA_HOME/eqcharts/registry.txt,
                        or ~/.local/share/eqcharts/registry.txt); its folder must exist
  --library-path DIR    also look for outside libraries in DIR (repeatable)

Setup (render): the setup actions that come before every other action set the
control up as a container does before it shows it, whatever their order: the
ambient mode, then the properties (--new or --load, once), then the size. Then
the control is shown, and the other actions follow in order. Sizes are in
twips, 15 to a pixel: --size 11340x8265 gives a picture of 756 x 551 pixels.
  --design, --run       ambient user mode (default: run); later on, switches it
  --new                 set up as a new control (the default without --load)
  --load BAG            set up from a property-bag file
  --size WxH            size in twips (default: the control's design extent);
                        later on, the same as --resize

Actions (render):
  --set NAME=VALUE      set a property; VALUE is read as the property's type
  --call METHOD         call a method, print "METHOD -> result"
  --get NAME            print "NAME = value"
  --show                show the control again
  --resize WxH          resize, in twips
  --click X,Y           press button 1 at X,Y control pixels
  --move X,Y            move with button 1 at X,Y control pixels
  --repaint             repaint (drawing made without AutoRedraw is lost)
  --save BAG            save the properties into a property-bag file
  --dump FILE.json      write the constituents and the retained drawing
  -o FILE.png           write the control as PNG

Output files: a regular file is replaced whole or not at all (written beside it,
then renamed); a symbolic link stays a link and the file keeps its permissions.
A FIFO or a device is written in place. The folder must exist. FILE "-" for -o
or --dump (one of them) is standard output; the printed record then goes to
standard error.

Exit status: 0 when every action succeeded, 1 when one failed, 2 for a bad command line.
)";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  size_t i = 0;
  // next advances the shared index past the value, so the loop's ++i then moves beyond it. It
  // throws when the option is the last argument.
  auto next = [&](const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    return args[++i];
  };
  // --help or -h anywhere, even as a value as in "--registry --help", returns a default line whose
  // command is Help, before any other checks.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return line;

  // Options before the command.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--registry") {
      line.registry = next(a);
      // The dereference is valid because the optional was just assigned.
      if (line.registry->empty()) throw UsageError("--registry: empty file name");
    } else if (a == "--library-path") {
      std::string dir = next(a);
      if (dir.empty()) throw UsageError("--library-path: empty folder name");
      line.libraryPath.emplace_back(dir);
    } else {
      // The first argument that is neither option is left at i and read as the command.
      break;
    }
  }
  if (i >= args.size()) throw UsageError("no command (register, unregister or render)");
  // i now points past the command, at the first library or at the PROGID.
  const std::string command = args[i++];
  if (command == "register" || command == "unregister") {
    line.command = command == "register" ? Command::Register : Command::Unregister;
    for (; i < args.size(); ++i) {
      // Every argument after register or unregister must be a library, so "-" alone or an option
      // here is refused.
      if (args[i].starts_with("-")) throw UsageError(command + ": unexpected option " + args[i] + " (options come before the command)");
      line.libraries.emplace_back(args[i]);
    }
    if (line.libraries.empty()) throw UsageError(command + " needs at least one LIBRARY");
    return line;
  }
  if (command != "render") throw UsageError("unknown command \"" + command + "\" (register, unregister or render)");

  line.command = Command::Render;
  // The PROGID must be present, non-empty and not look like an option; "render --size 10x10" fails
  // here.
  if (i >= args.size() || args[i].empty() || args[i].starts_with("-")) throw UsageError("render needs a PROGID");
  line.progId = args[i++];
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    Action action;
    action.text = a;
    // These helpers capture action and a by reference and are rebuilt for each argument. withValue
    // appends the value to text so messages show the option as typed, and its deduced return type
    // copies the value.
    auto withValue = [&](ActionKind kind) {
      action.kind = kind;
      const std::string& v = next(a);
      action.text += " " + v;
      return v;
    };
    auto withFile = [&](ActionKind kind) {
      std::string v = withValue(kind);
      if (v.empty()) throw UsageError(a + ": empty file name");
      action.file = v;
    };
    auto withName = [&](ActionKind kind) {
      action.name = withValue(kind);
      if (action.name.empty()) throw UsageError(a + ": empty member name");
    };
    auto withPair = [&](ActionKind kind, char separator, bool sizes) {
      std::string v = withValue(kind);
      // Errors from parsePair name the option in a, for example "--size: \"10\" is not
      // WIDTHxHEIGHT (twips)".
      std::tie(action.first, action.second) = parsePair(a, v, separator, sizes);
    };
    // Options without a value leave name, value and file empty, and first and second at zero.
    if (a == "--size") withPair(ActionKind::Size, 'x', true);
    else if (a == "--resize") withPair(ActionKind::Resize, 'x', true);
    else if (a == "--click") withPair(ActionKind::Click, ',', false);
    else if (a == "--move") withPair(ActionKind::Move, ',', false);
    else if (a == "--design") action.kind = ActionKind::Design;
    else if (a == "--run") action.kind = ActionKind::Run;
    else if (a == "--new") action.kind = ActionKind::New;
    else if (a == "--show") action.kind = ActionKind::Show;
    else if (a == "--repaint") action.kind = ActionKind::Repaint;
    else if (a == "--load") withFile(ActionKind::Load);
    else if (a == "--save") withFile(ActionKind::Save);
    else if (a == "--dump") withFile(ActionKind::Dump);
    else if (a == "-o") withFile(ActionKind::Png);
    else if (a == "--call") withName(ActionKind::Call);
    else if (a == "--get") withName(ActionKind::Get);
    else if (a == "--set") {
      std::string v = withValue(ActionKind::Set);
      size_t eq = v.find('=');
      // The text splits at its first '=', so "Caption=a=b" sets Caption to "a=b". An empty name
      // ("=2") is refused, but an empty value ("Level=") is allowed.
      if (eq == std::string::npos || eq == 0) throw UsageError("--set: \"" + v + "\" is not NAME=VALUE");
      action.name = v.substr(0, eq);
      action.value = v.substr(eq + 1);
    } else {
      // Every render argument after the PROGID must be an option, so a stray word also ends up
      // here.
      throw UsageError("unknown action \"" + a + "\"");
    }
    line.actions.push_back(std::move(action));
  }
  // Order and standard-output rules are checked only after the whole line has parsed, so any
  // syntax error on the line is reported before them.
  checkActionOrder(line.actions);
  return line;
}

}  // namespace eq::host
