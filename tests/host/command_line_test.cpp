#include "host/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace eq::host {
namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, RenderActionsKeepTheirOrderAndValues) {
  CommandLine line = parseCommandLine(words(
      "--registry /tmp/r.txt --library-path /a --library-path b render Ethylene.Olefane "
      "--size 11340x8265 --design --run --new --load in.bag --set Temperature=-5e2 --set Caption=a=b "
      "--call GetData --get Temperature --show --resize 1500.5X900 --click 10,-2.5 --move 3,4 --repaint "
      "--save out.bag --dump state.json -o chart.png"));
  EXPECT_EQ(line.command, Command::Render);
  EXPECT_EQ(line.registry, std::filesystem::path("/tmp/r.txt"));
  EXPECT_EQ(line.libraryPath, (std::vector<std::filesystem::path>{"/a", "b"}));
  EXPECT_EQ(line.progId, "Ethylene.Olefane");

  struct Expected {
    ActionKind kind;
    std::string name, value, file;
    float first, second;
  };
  const Expected expected[] = {
      {ActionKind::Size, "", "", "", 11340, 8265},    {ActionKind::Design, "", "", "", 0, 0},
      {ActionKind::Run, "", "", "", 0, 0},            {ActionKind::New, "", "", "", 0, 0},
      {ActionKind::Load, "", "", "in.bag", 0, 0},     {ActionKind::Set, "Temperature", "-5e2", "", 0, 0},
      {ActionKind::Set, "Caption", "a=b", "", 0, 0},  {ActionKind::Call, "GetData", "", "", 0, 0},
      {ActionKind::Get, "Temperature", "", "", 0, 0}, {ActionKind::Show, "", "", "", 0, 0},
      {ActionKind::Resize, "", "", "", 1500.5f, 900}, {ActionKind::Click, "", "", "", 10, -2.5f},
      {ActionKind::Move, "", "", "", 3, 4},           {ActionKind::Repaint, "", "", "", 0, 0},
      {ActionKind::Save, "", "", "out.bag", 0, 0},    {ActionKind::Dump, "", "", "state.json", 0, 0},
      {ActionKind::Png, "", "", "chart.png", 0, 0},
  };
  ASSERT_EQ(line.actions.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(line.actions[i].text);
    EXPECT_EQ(line.actions[i].kind, expected[i].kind);
    EXPECT_EQ(line.actions[i].name, expected[i].name);
    EXPECT_EQ(line.actions[i].value, expected[i].value);
    EXPECT_EQ(line.actions[i].file, std::filesystem::path(expected[i].file));
    EXPECT_EQ(line.actions[i].first, expected[i].first);
    EXPECT_EQ(line.actions[i].second, expected[i].second);
  }
  EXPECT_EQ(line.actions[5].text, "--set Temperature=-5e2");
}

TEST(CommandLine, RegisterAndHelp) {
  CommandLine reg = parseCommandLine(words("register /x/A.ocx B.ocx"));
  EXPECT_EQ(reg.command, Command::Register);
  EXPECT_EQ(reg.libraries, (std::vector<std::filesystem::path>{"/x/A.ocx", "B.ocx"}));
  EXPECT_FALSE(reg.registry);
  EXPECT_EQ(parseCommandLine(words("unregister A.ocx")).command, Command::Unregister);
  for (const char* help : {"--help", "-h", "render X --size 1x --help", "bogus --help"})
    EXPECT_EQ(parseCommandLine(words(help)).command, Command::Help) << help;
  EXPECT_NE(usageText().find("render PROGID"), std::string::npos);
}

TEST(CommandLine, BadLinesSayWhichArgumentAndWhy) {
  struct Case {
    const char* line;
    const char* fragment;
  };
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
  };
  for (const Case& c : cases) {
    try {
      parseCommandLine(words(c.line));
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
