/*
 * Checks that parseCommandLine turns whitespace-split arguments into a CommandLine. That means the
 * command, the global options written before it, and, for render, the ordered actions after the
 * PROGID, each with its parsed name, value, file or pair of numbers. It also checks which action
 * kinds count as setup and which outputs go to standard output. Further cases cover register,
 * unregister and help, and the UsageError text for malformed lines. The bad-line table matches
 * message fragments, so rewording a message means updating that table.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace eq::host {
namespace {

// Splits on any run of whitespace with no quoting, so "a  b" gives {"a", "b"}, and an empty
// argument can never come out of it.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, RenderActionsKeepTheirOrderAndValues) {
  CommandLine line = parseCommandLine(words(
      "--registry /tmp/r.txt --library-path /a --library-path b render Ethylene.Olefane "
      "--size 11340x8265 --design --run --load in.bag --set Temperature=-5e2 --set Caption=a=b "
      "--call GetData --get Temperature --show --resize 1500.5X900 --click 10,-2.5 --move 3,4 --repaint "
      "--save out.bag --dump state.json -o chart.png"));
  // The global options come before the command word. --library-path may repeat, and its values are
  // kept in order, relative paths as written.
  EXPECT_EQ(line.command, Command::Render);
  EXPECT_EQ(line.registry, std::filesystem::path("/tmp/r.txt"));
  EXPECT_EQ(line.libraryPath, (std::vector<std::filesystem::path>{"/a", "b"}));
  EXPECT_EQ(line.progId, "Ethylene.Olefane");

  // Fields an action kind does not use stay empty or zero here, so the loop also checks that the
  // parser leaves them empty or zero.
  struct Expected {
    ActionKind kind;
    std::string name, value, file;
    float first, second;
  };
  // The expected values show how arguments are parsed. --set splits at the first '=', so
  // Caption=a=b gives the value "a=b", and "-5e2" stays as text. --resize accepts a capital X, and
  // 1500.5 survives as a float. -o becomes a Png action.
  const Expected expected[] = {
      {ActionKind::Size, "", "", "", 11340, 8265},    {ActionKind::Design, "", "", "", 0, 0},
      {ActionKind::Run, "", "", "", 0, 0},            {ActionKind::Load, "", "", "in.bag", 0, 0},
      {ActionKind::Set, "Temperature", "-5e2", "", 0, 0},
      {ActionKind::Set, "Caption", "a=b", "", 0, 0},  {ActionKind::Call, "GetData", "", "", 0, 0},
      {ActionKind::Get, "Temperature", "", "", 0, 0}, {ActionKind::Show, "", "", "", 0, 0},
      {ActionKind::Resize, "", "", "", 1500.5f, 900}, {ActionKind::Click, "", "", "", 10, -2.5f},
      {ActionKind::Move, "", "", "", 3, 4},           {ActionKind::Repaint, "", "", "", 0, 0},
      {ActionKind::Save, "", "", "out.bag", 0, 0},    {ActionKind::Dump, "", "", "state.json", 0, 0},
      {ActionKind::Png, "", "", "chart.png", 0, 0},
  };
  // This is an ASSERT and not an EXPECT, so a short action list stops the test before the loop
  // indexes past its end.
  ASSERT_EQ(line.actions.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Each row failure is tagged with the action's own text, so the message names the argument
    // that went wrong.
    SCOPED_TRACE(line.actions[i].text);
    EXPECT_EQ(line.actions[i].kind, expected[i].kind);
    EXPECT_EQ(line.actions[i].name, expected[i].name);
    EXPECT_EQ(line.actions[i].value, expected[i].value);
    EXPECT_EQ(line.actions[i].file, std::filesystem::path(expected[i].file));
    EXPECT_EQ(line.actions[i].first, expected[i].first);
    EXPECT_EQ(line.actions[i].second, expected[i].second);
  }
  // An action's text keeps the option and its argument joined by one space.
  EXPECT_EQ(line.actions[4].text, "--set Temperature=-5e2");
}

TEST(CommandLine, SetupActionsAndStandardOutput) {
  // New and Load count as setup along with Size, Design and Run; every kind that uses the control
  // does not.
  for (ActionKind kind : {ActionKind::Size, ActionKind::Design, ActionKind::Run, ActionKind::New, ActionKind::Load})
    EXPECT_TRUE(isSetupAction(kind));
  for (ActionKind kind : {ActionKind::Set, ActionKind::Call, ActionKind::Get, ActionKind::Show, ActionKind::Resize, ActionKind::Click,
                          ActionKind::Move, ActionKind::Repaint, ActionKind::Save, ActionKind::Dump, ActionKind::Png})
    EXPECT_FALSE(isSetupAction(kind));
  // Setup actions after the first use are allowed: they resize or switch the mode.
  CommandLine line = parseCommandLine(words("render X --run --size 1x1 --new --call A --size 2x2 --design --dump - -o ./- -o x.png"));
  // There are nine actions: --run, --size 1x1, --new, --call A, --size 2x2, --design, --dump -, -o
  // ./- and -o x.png.
  ASSERT_EQ(line.actions.size(), 9u);
  std::vector<bool> toStandardOutput;
  for (const Action& a : line.actions) toStandardOutput.push_back(writesToStandardOutput(a));
  // Only the seventh, --dump -, goes to standard output. The eighth, -o ./-, is a file named "-"
  // in the current folder.
  EXPECT_EQ(toStandardOutput, (std::vector<bool>{false, false, false, false, false, false, true, false, false}));
}

TEST(CommandLine, RegisterAndHelp) {
  CommandLine reg = parseCommandLine(words("register /x/A.ocx B.ocx"));
  EXPECT_EQ(reg.command, Command::Register);
  EXPECT_EQ(reg.libraries, (std::vector<std::filesystem::path>{"/x/A.ocx", "B.ocx"}));
  // The registry stays unset when no --registry is given.
  EXPECT_FALSE(reg.registry);
  EXPECT_EQ(parseCommandLine(words("unregister A.ocx")).command, Command::Unregister);
  // --help wins wherever it stands, even after a malformed --size or an unknown command.
  for (const char* help : {"--help", "-h", "render X --size 1x --help", "bogus --help"})
    EXPECT_EQ(parseCommandLine(words(help)).command, Command::Help) << help;
  EXPECT_NE(usageText().find("render PROGID"), std::string::npos);
}

TEST(CommandLine, BadLinesSayWhichArgumentAndWhy) {
  struct Case {
    const char* line;
    const char* fragment;
  };
  // Each line must be rejected with a message containing the fragment. The fragment is a
  // substring, not the whole message.
  const Case cases[] = {
      {"", "no command"},
      {"--registry", "--registry needs a value"},
      {"--library-path /a", "no command"},
      {"draw X", "unknown command \"draw\""},
      {"register", "needs at least one LIBRARY"},
      {"register A.ocx --registry r.txt", "options come before the command"},
      {"render", "needs a PROGID"},
      {"render --size 1x1", "needs a PROGID"},
      {"render X --size", "--size needs a value"},
      {"render X --size 100", "\"100\" is not WIDTHxHEIGHT"},
      {"render X --size 100xabc", "bad number"},
      {"render X --size 1e40x5", "bad number"},
      {"render X --size -1x5", "cannot be negative"},
      {"render X --resize infx5", "must be finite"},
      {"render X --click 1;2", "is not X,Y"},
      {"render X --move 1,2,3", "bad number"},
      {"render X --set Temperature", "is not NAME=VALUE"},
      {"render X --set =5", "is not NAME=VALUE"},
      {"render X --call", "--call needs a value"},
      {"render X -o", "-o needs a value"},
      {"render X --frobnicate", "unknown action \"--frobnicate\""},
      {"render X stray", "unknown action \"stray\""},
      // The control is set up once, before it is used.
      {"render X --new --size 1x1 --load a.bag", "--load a.bag: the control is already set up by --new"},
      {"render X --load a.bag --new", "--new: the control is already set up by --load a.bag"},
      {"render X --set A=1 --new", "--new: --new and --load set the control up, so they come before --set A=1"},
      {"render X --size 1x1 --show --load a.bag", "come before --show"},
      // "-" is standard output, for one output that is not a bag.
      {"render X -o - --dump -", "--dump -: standard output already takes -o -"},
      {"render X -o - -o -", "only one output can go to \"-\""},
      {"render X --save -", "--save -: \"-\" (standard output) is only for -o and --dump"},
      {"render X --load -", "write ./- for a file named \"-\""},
  };
  for (const Case& c : cases) {
    try {
      parseCommandLine(words(c.line));
      // Reaching this line means the parser returned normally, which fails the case.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.line << " -> " << e.what();
    }
  }
  // An empty argument cannot be written in the table's space-separated lines.
  EXPECT_THROW(parseCommandLine({"render", ""}), UsageError);
}

}  // namespace
}  // namespace eq::host
