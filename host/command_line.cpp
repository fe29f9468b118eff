#include "host/command_line.h"

#include <cmath>

#include "platform/container/value_text.h"

namespace eq::host {

namespace {

// "3000x2000" (twips, also "X") or "12,34" (pixels).
std::pair<float, float> parsePair(const std::string& option, const std::string& text, char separator, bool sizes) {
  size_t at = separator == 'x' ? text.find_first_of("xX") : text.find(separator);
  const char* form = sizes ? "WIDTHxHEIGHT (twips)" : "X,Y (pixels)";
  if (at == std::string::npos) throw UsageError(option + ": \"" + text + "\" is not " + form);
  auto a = container::parseSingle(text.substr(0, at));
  auto b = container::parseSingle(text.substr(at + 1));
  if (!a || !b) throw UsageError(option + ": \"" + text + "\" is not " + form + ": bad number");
  if (!std::isfinite(*a) || !std::isfinite(*b)) throw UsageError(option + ": \"" + text + "\" must be finite");
  if (sizes && (*a < 0 || *b < 0)) throw UsageError(option + ": \"" + text + "\": a size cannot be negative");
  return {*a, *b};
}

}  // namespace

std::string usageText() {
  return R"(Usage:
  chart-host [--registry FILE] [--library-path DIR]... register LIBRARY...
  chart-host [--registry FILE] [--library-path DIR]... unregister LIBRARY...
  chart-host [--registry FILE] [--library-path DIR]... render PROGID ACTION...
  chart-host --help

Registers control libraries, or creates the control registered as PROGID and
applies the actions in order, printing every event, property-change notice,
message box and error it sees.

Options:
  --registry FILE       registry file (default $XDG_DATA_HOME/eqcharts/registry.txt,
                        or ~/.local/share/eqcharts/registry.txt)
  --library-path DIR    also look for outside libraries in DIR (repeatable)

Actions (render):
  --size WxH            set the size in twips (a control not sized by its first
                        action is laid out at its design extent once set up)
  --design, --run       ambient user mode (default: run)
  --new                 set up as a new control (done before the first action
                        that reaches the control, unless that is --load)
  --load BAG            set up from a property-bag file
  --set NAME=VALUE      set a property; VALUE is read as the property's type
  --call METHOD         call a method, print "METHOD -> result"
  --get NAME            print "NAME = value"
  --show                show the control
  --resize WxH          resize, in twips
  --click X,Y           press button 1 at X,Y control pixels
  --move X,Y            move with button 1 at X,Y control pixels
  --repaint             repaint (drawing made without AutoRedraw is lost)
  --save BAG            save the properties into a property-bag file
  --dump FILE.json      write the constituents and the retained drawing
  -o FILE.png           write the control as PNG

Exit status: 0 when every action succeeded, 1 when one failed, 2 for a bad command line.
)";
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  size_t i = 0;
  auto next = [&](const std::string& option) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    return args[++i];
  };
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return line;

  // Options before the command.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--registry") {
      line.registry = next(a);
      if (line.registry->empty()) throw UsageError("--registry: empty file name");
    } else if (a == "--library-path") {
      std::string dir = next(a);
      if (dir.empty()) throw UsageError("--library-path: empty folder name");
      line.libraryPath.emplace_back(dir);
    } else {
      break;
    }
  }
  if (i >= args.size()) throw UsageError("no command (register, unregister or render)");
  const std::string command = args[i++];
  if (command == "register" || command == "unregister") {
    line.command = command == "register" ? Command::Register : Command::Unregister;
    for (; i < args.size(); ++i) {
      if (args[i].starts_with("-")) throw UsageError(command + ": unexpected option " + args[i] + " (options come before the command)");
      line.libraries.emplace_back(args[i]);
    }
    if (line.libraries.empty()) throw UsageError(command + " needs at least one LIBRARY");
    return line;
  }
  if (command != "render") throw UsageError("unknown command \"" + command + "\" (register, unregister or render)");

  line.command = Command::Render;
  if (i >= args.size() || args[i].empty() || args[i].starts_with("-")) throw UsageError("render needs a PROGID");
  line.progId = args[i++];
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    Action action;
    action.text = a;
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
      std::tie(action.first, action.second) = parsePair(a, v, separator, sizes);
    };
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
      if (eq == std::string::npos || eq == 0) throw UsageError("--set: \"" + v + "\" is not NAME=VALUE");
      action.name = v.substr(0, eq);
      action.value = v.substr(eq + 1);
    } else {
      throw UsageError("unknown action \"" + a + "\"");
    }
    line.actions.push_back(std::move(action));
  }
  return line;
}

}  // namespace eq::host
