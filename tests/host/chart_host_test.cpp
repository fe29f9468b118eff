// Whole runs of the container against the framework's test control library,
// registered into a temporary registry: through eq::host::run in the process,
// and through the chart-host program for its exit status and streams.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "host/command_line.h"
#include "host/session.h"
#include "host/standard_output.h"
#include "platform/com/registry.h"
#include "tests/support/temp_folder.h"

namespace eq::host {
namespace {

using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;

struct Outcome {
  int status = -1;
  std::string out, err;
};

class ChartHost : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_ = dir_ / "registry.txt";
    Outcome reg = run("register " + std::string(GAUGE_LIBRARY_PATH));
    ASSERT_EQ(reg.status, 0) << reg.err;
  }
  void TearDown() override { com::Registry::setLocation({}); }

  Outcome run(const std::string& args) {
    std::vector<std::string> words{"--registry", registry_.string()};
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    std::ostringstream out, err;
    Outcome o;
    o.status = eq::host::run(parseCommandLine(words), out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  TempFolder dir_;
  std::filesystem::path registry_;
};

TEST_F(ChartHost, RunPrintsNoticesEventsResultsAndWritesTheFiles) {
  const auto bag = dir_ / "gauge.bag";
  const auto png = dir_ / "gauge.png";
  const auto json = dir_ / "gauge.json";
  Outcome o = run("render Testlab.Gauge --size 3000x2000 --set level=2.5 --set Count=4 --get Level --call Fire --save " +
                  bag.string() + " --dump " + json.string() + " -o " + png.string());
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  // initNew notifies Level; the lets notify; Fire raises Changed then Done.
  EXPECT_EQ(o.out,
            "notify Level\n"
            "notify Level\n"
            "notify Count\n"
            "Level = 2.5\n"
            "event Changed\n"
            "event Done\n"
            "Fire -> 1\n");
  EXPECT_NE(readText(bag).find("[Testlab.Gauge]\nLevel = Double:2.5\nCount = Long:4\n"), std::string::npos) << readText(bag);
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(readText(json).empty());

  // Loading the bag back gives the saved values; a load makes no initNew.
  Outcome back = run("render Testlab.Gauge --load " + bag.string() + " --get Level --get Count");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "notify Count\nLevel = 2.5\nCount = 4\n");
}

TEST_F(ChartHost, FailuresGoToTheErrorStreamInOneShapeAndMakeTheRunFail) {
  struct Case {
    std::string args;
    std::string line;  // the error line; without "(error N)" when the number is not the host's to choose
  };
  const std::string registry = registry_.string();
  const Case cases[] = {
      // The control's failed method and failed handler.
      {"render Testlab.Gauge --set Count=0 --call Divide",
       "chart-host: --call Divide: Division by zero: Level divided by Count 0 (error 11)"},
      {"render Testlab.Gauge --resize 40000x100",
       "chart-host: --resize 40000x100: Overflow: width 40000.000000 twips; the largest size Testlab.Gauge lays out is "
       "32,767 twips wide (2,185 px) (error 6)"},
      // A setup action is named as typed, whenever the container applies it.
      {"render Testlab.Gauge --size 40000x100 --new",
       "chart-host: --size 40000x100: Overflow: width 40000.000000 twips; the largest size Testlab.Gauge lays out is "
       "32,767 twips wide (2,185 px) (error 6)"},
      // The host's own: a value of the wrong type, a member the control does not have or allow.
      {"render Testlab.Gauge --set Count=1.5", "chart-host: --set Count=1.5: \"1.5\" is not a Long (32-bit) (the type of Count) (error 13)"},
      {"render Testlab.Gauge --set Level=2,5", "chart-host: --set Level=2,5: \"2,5\" is not a Double (the type of Level) (error 13)"},
      {"render Testlab.Gauge --set Nothing=1", "chart-host: --set Nothing=1: \"Testlab.Gauge\" has no member \"Nothing\" (error 438)"},
      {"render Testlab.Gauge --get Mark", "chart-host: --get Mark: Mark cannot be read (error 438)"},
      {"render Testlab.Gauge --set hWnd=1", "chart-host: --set hWnd=1: hWnd cannot be set (error 438)"},
      {"render Testlab.Gauge --call Level", "chart-host: --call Level: Level is not a method (error 438)"},
      {"render Testlab.Gauge --load /nonexistent/x.bag", "chart-host: --load /nonexistent/x.bag: "},
      {"render No.Such --show", "chart-host: render No.Such: unknown ProgID \"No.Such\" in registry " + registry + " (error 429)"},
      {"register /nonexistent/x.ocx", "chart-host: register /nonexistent/x.ocx: File not found: control library /nonexistent/x.ocx does not exist (error 53)"},
      {"unregister /nonexistent/x.ocx", "chart-host: unregister /nonexistent/x.ocx: File not found: control library /nonexistent/x.ocx does not exist (error 53)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_TRUE(o.err.starts_with(c.line)) << o.err;
    EXPECT_EQ(o.out.find("error"), std::string::npos) << o.out;
    // One failure, reported once (not again as the failed result of the same call), and every line in the shape.
    size_t reports = 0;
    std::istringstream lines(o.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("chart-host: not run: ")) continue;
      ++reports;
      EXPECT_TRUE(line.starts_with("chart-host: ") && line.ends_with(")") && line.find(" (error ") != std::string::npos) << line;
    }
    EXPECT_EQ(reports, 1u) << o.err;
  }
}

TEST_F(ChartHost, StepsTheContainerTakesOfItsOwnAccordAreNamedForWhatItDid) {
  // The gauge's layout fails on a Level that is not finite, its Show on a negative Count.
  const auto nan = dir_ / "nan.bag", negative = dir_ / "negative.bag";
  writeText(nan, "# eqcharts property bag\n[Testlab.Gauge]\nLevel = Double:nan\n");
  writeText(negative, "# eqcharts property bag\n[Testlab.Gauge]\nCount = Long:-1\n");
  struct Case {
    std::string args;
    std::string err;  // the whole error stream
  };
  const Case cases[] = {
      // Without --size the container lays the control out at its design extent (0 x 0 for the gauge).
      {"--load " + nan.string(), "chart-host: layout at 0x0: Overflow: Level nan cannot be drawn (error 6)\n"},
      // An overflow that is not about the size names no largest size.
      {"--load " + nan.string() + " --size 3000x2000 --get Count",
       "chart-host: --size 3000x2000: Overflow: Level nan cannot be drawn (error 6)\nchart-host: not run: --get Count\n"},
      {"--load " + negative.string() + " --get Count",
       "chart-host: show: Invalid procedure call or argument: Count -1 cannot be shown (error 5)\nchart-host: not run: --get Count\n"},
      {"--set Count=-1 --show", "chart-host: --show: Invalid procedure call or argument: Count -1 cannot be shown (error 5)\n"},
      {"--set Level=nan --resize 3000x2000 --show",
       "chart-host: --resize 3000x2000: Overflow: Level nan cannot be drawn (error 6)\nchart-host: not run: --show\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = run("render Testlab.Gauge " + c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_F(ChartHost, RunStopsAtTheFirstFailureNamesWhatItDidNotRunAndWritesNothingAfter) {
  const auto damaged = dir_ / "damaged.bag";
  const std::string damagedText = "# eqcharts property bag\nLevel = Double:two\n";
  writeText(damaged, damagedText);
  const std::string bag = (dir_ / "out.bag").string(), json = (dir_ / "out.json").string(), png = (dir_ / "out.png").string();
  struct Case {
    std::string args;
    std::string out;     // the whole record
    std::string err;     // among the errors
    std::string notRun;  // the last line of the errors
  };
  const Case cases[] = {
      {"render Testlab.Gauge --set Count=0 --call Divide --save " + bag + " --dump " + json + " -o " + png, "notify Level\nnotify Count\n",
       "chart-host: --call Divide: Division by zero", "--save " + bag + " --dump " + json + " -o " + png},
      {"render Testlab.Gauge --get Level --resize 40000x100 --get Count -o " + png, "notify Level\nLevel = 1.5\n",
       "chart-host: --resize 40000x100: Overflow", "--get Count -o " + png},
      // Setup counts too: the size is applied after --new, and fails.
      {"render Testlab.Gauge --size 40000x100 --new --save " + bag + " -o " + png, "notify Level\n", "chart-host: --size 40000x100: Overflow",
       "--save " + bag + " -o " + png},
      // A damaged bag is never overwritten by the values the control happens to have.
      {"render Testlab.Gauge --load " + damaged.string() + " --save " + damaged.string() + " -o " + png, "",
       damaged.string() + ":2: \"two\" is not a Double", "--save " + damaged.string() + " -o " + png},
      {"render Testlab.Gauge --set Count=4 -o " + (dir_ / "no/such/x.png").string() + " --save " + bag, "notify Level\nnotify Count\n",
       "the folder " + (dir_ / "no/such").string() + " does not exist", "--save " + bag},
      {"render No.Such --run --save " + bag, "", "unknown ProgID \"No.Such\"", "--run --save " + bag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.out);
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.ends_with("chart-host: not run: " + c.notRun + "\n")) << o.err;
    for (const std::string& output : {bag, json, png}) EXPECT_FALSE(std::filesystem::exists(output)) << output;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
    EXPECT_EQ(readText(damaged), damagedText);
  }
}

TEST_F(ChartHost, InitPropertiesRunsOnceWhateverTheOrderOfTheSetupActions) {
  const auto bag = dir_ / "count.bag";
  writeText(bag, "# eqcharts property bag\n[Testlab.Gauge]\nCount = Long:9\n");
  // A new gauge notifies Level once from InitProperties; a loaded one notifies Count once from ReadProperties.
  const std::string fresh = "notify Level\nCount = 3\n", loaded = "notify Count\nCount = 9\n";
  struct Case {
    std::string setup;
    std::string out;
  };
  const Case cases[] = {
      {"", fresh},
      {"--new", fresh},
      {"--size 3000x2000 --new", fresh},
      {"--new --size 3000x2000", fresh},
      {"--run --size 3000x2000 --design --new", fresh},
      {"--design --size 3000x2000", fresh},
      {"--size 3000x2000 --load " + bag.string(), loaded},
      {"--run --load " + bag.string() + " --size 3000x2000", loaded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    Outcome o = run("render Testlab.Gauge " + c.setup + " --get Count");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
}

TEST_F(ChartHost, StandardOutputTakesOneOutputAndTheRecordMovesToTheErrorStream) {
  Outcome png = run("render Testlab.Gauge --set Count=4 -o -");
  EXPECT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.out.find("notify"), std::string::npos);
  EXPECT_EQ(png.err, "notify Level\nnotify Count\n");

  Outcome json = run("render Testlab.Gauge --dump - --get Count");
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.front(), '{') << json.out;
  EXPECT_EQ(json.err, "notify Level\nCount = 3\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(ChartHost, AFifoIsWrittenInPlaceForItsReader) {
  const auto fifo = dir_ / "chart.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readText(fifo); });
  Outcome o = run("render Testlab.Gauge -o " + fifo.string());
  reader.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(received.substr(0, 8), "\x89PNG\r\n\x1a\n");
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ChartHost, ABagCarriesTheProgIdAsTheControlRegisteredIt) {
  const auto bag = dir_ / "gauge.bag";
  Outcome saved = run("render testlab.GAUGE --set Count=9 --save " + bag.string());
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(readText(bag).find("\n[Testlab.Gauge]\n"), std::string::npos) << readText(bag);

  // A bag is taken whatever the case of its ProgID or of the one asked for.
  writeText(bag, "# eqcharts property bag\n[TESTLAB.gauge]\nCount = Long:9\n");
  Outcome loaded = run("render testlab.gauge --load " + bag.string() + " --get Count");
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, "notify Count\nCount = 9\n");
}

TEST_F(ChartHost, ADamagedOrForeignBagIsRefusedAndLeftAlone) {
  const auto damaged = dir_ / "damaged.bag";
  writeText(damaged, "# eqcharts property bag\nLevel = Double:two\n");
  Outcome o = run("render Testlab.Gauge --load " + damaged.string() + " --save " + damaged.string());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find(damaged.string() + ":2: \"two\" is not a Double"), std::string::npos) << o.err;

  const auto foreign = dir_ / "foreign.bag";
  writeText(foreign, "# eqcharts property bag\n[Ethylene.Olefane]\n");
  o = run("render Testlab.Gauge --load " + foreign.string());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("saved from \"Ethylene.Olefane\""), std::string::npos) << o.err;
}

TEST_F(ChartHost, ABagKeyNoMemberReadsIsAWarningWithItsLineAndTheRunGoesOn) {
  const auto bag = dir_ / "typo.bag";
  writeText(bag, "# eqcharts property bag\n[Testlab.Gauge]\nCount = Long:9\nLevle = Double:2\n\"Extra key\" = Empty:\n");
  Outcome o = run("render Testlab.Gauge --load " + bag.string() + " --get Count");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "notify Count\nCount = 9\n");
  EXPECT_EQ(o.err, "chart-host: warning: " + bag.string() + ":4: Levle was not read by Testlab.Gauge\n" +
                       "chart-host: warning: " + bag.string() + ":5: \"Extra key\" was not read by Testlab.Gauge\n");
}

TEST_F(ChartHost, ABagTheControlCannotUseIsRefusedWithItsPlace) {
  const auto bag = dir_ / "bad.bag";
  struct Case {
    std::string text;
    std::string err;  // among the errors
  };
  const Case cases[] = {
      {"", bag.string() + ":1: empty (a bag starts with \"# eqcharts property bag\")"},
      {"# eqcharts property bag\nLevel = String:\"hot\"\n", "--load " + bag.string() + ": Type mismatch: " + bag.string() + ":2: Level = String:\"hot\" is not a Double (error 13)"},
      {"# eqcharts property bag\nLevel = Double:1\nCount = Double:1e10\n",
       "--load " + bag.string() + ": Overflow: " + bag.string() + ":3: Count = Double:1e+10 is outside the range of Long (error 6)"},
      // A megabyte of junk on one line, NUL bytes included: the message quotes 80 bytes of it.
      {"# eqcharts property bag\nLevel = Double:" + std::string(1 << 20, '\0') + "\n",
       bag.string() + ":2: \"\\x00\\x00\\x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    writeText(bag, c.text);
    Outcome o = run("render Testlab.Gauge --load " + bag.string() + " --get Level");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err.substr(0, 500);
    EXPECT_LT(o.err.size(), 500u) << o.err.substr(0, 500);
    EXPECT_EQ(o.err.find('\0'), std::string::npos);
    EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err.substr(0, 500);
  }
}

// The program itself: exit status and which stream gets what.
Outcome runProgram(const std::string& args, const std::string& streams = "2>&1") {
  std::string command = std::string(CHART_HOST_PATH) + " " + args + " " + streams;
  Outcome o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return o;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) o.out.append(buffer, n);
  int status = ::pclose(pipe);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

TEST_F(ChartHost, ProgramExitStatusTellsSuccessFailureAndUsage) {
  Outcome help = runProgram("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  // The help says how twips become pixels, and the shape of an error line.
  EXPECT_NE(help.out.find("twips, 15 to a pixel: --size 11340x8265 gives a picture of 756 x 551 pixels"), std::string::npos);
  EXPECT_NE(help.out.find("chart-host: ACTION AS TYPED: WHAT HAPPENED (error N)"), std::string::npos);

  Outcome usage = runProgram("render Testlab.Gauge --size 10");
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.out.find("chart-host: --size: \"10\" is not WIDTHxHEIGHT"), std::string::npos) << usage.out;

  Outcome good = runProgram("--registry " + registry_.string() + " render Testlab.Gauge --call Fire");
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_NE(good.out.find("event Done\nFire -> 1\n"), std::string::npos) << good.out;

  Outcome bad = runProgram("--registry " + registry_.string() + " render Testlab.Gauge --set Count=0 --call Divide");
  EXPECT_EQ(bad.status, 1) << bad.out;

  Outcome unregistered = runProgram("--registry " + registry_.string() + " unregister " + GAUGE_LIBRARY_PATH);
  EXPECT_EQ(unregistered.status, 0) << unregistered.out;
  Outcome gone = runProgram("--registry " + registry_.string() + " render Testlab.Gauge");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.out.find("unknown ProgID \"Testlab.Gauge\""), std::string::npos) << gone.out;

  Outcome twice = runProgram("render Testlab.Gauge -o - --dump -");
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.out.find("only one output can go to \"-\""), std::string::npos) << twice.out;
}

TEST_F(ChartHost, ProgramKeepsItsStreamsApart) {
  const std::string host = "--registry " + registry_.string() + " render Testlab.Gauge ";
  Outcome record = runProgram(host + "--set Count=0 --call Divide", "2>/dev/null");
  EXPECT_EQ(record.status, 1);
  EXPECT_EQ(record.out, "notify Level\nnotify Count\n");
  Outcome errors = runProgram(host + "--set Count=0 --call Divide", "2>&1 >/dev/null");
  EXPECT_EQ(errors.out, "chart-host: --call Divide: Division by zero: Level divided by Count 0 (error 11)\n");
  // On one pipe the record so far comes before the error, as it happened.
  Outcome both = runProgram(host + "--set Count=0 --get Count --call Divide", "2>&1");
  EXPECT_EQ(both.out, "notify Level\nnotify Count\nCount = 0\nchart-host: --call Divide: Division by zero: Level divided by Count 0 (error 11)\n");
  Outcome png = runProgram(host + "-o -", "2>/dev/null");
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ChartHost, RegisteringIntoADamagedRegistryNamesItsFileAndLine) {
  const std::string damaged = "# eqcharts registry\n[CLSID\\{1}\n@ = \"x\"\n";
  for (const char* command : {"register", "unregister"}) {
    SCOPED_TRACE(command);
    writeText(registry_, damaged);
    Outcome o = runProgram("--registry " + registry_.string() + " " + command + " " + GAUGE_LIBRARY_PATH, "2>&1 >/dev/null");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find(registry_.string() + ":2: key line does not end with ']'"), std::string::npos) << o.out;
    EXPECT_EQ(readText(registry_), damaged);
  }
}

// A cut library is an error from chart-host, never its death by a signal
// (runProgram's status is -1 then): at register, and at render when the
// registered library was cut later.
TEST_F(ChartHost, ProgramRefusesACutLibraryWithAnError) {
  const std::string whole = readText(GAUGE_LIBRARY_PATH);
  const auto copy = dir_ / "Testlab.ocx";
  const std::string refused = "File not found: control library " + copy.string() +
                              " is not a complete shared library (cut at 20,000 of ";
  writeText(copy, whole.substr(0, 20000));
  Outcome o = runProgram("--registry " + registry_.string() + " register " + copy.string());
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_NE(o.out.find("chart-host: register " + copy.string() + ": " + refused), std::string::npos) << o.out;

  writeText(copy, whole);
  o = runProgram("--registry " + registry_.string() + " register " + copy.string());
  ASSERT_EQ(o.status, 0) << o.out;
  std::filesystem::resize_file(copy, 20000);
  o = runProgram("--registry " + registry_.string() + " render Testlab.Gauge --get Level");
  EXPECT_EQ(o.status, 1) << o.out;
  EXPECT_NE(o.out.find("chart-host: render Testlab.Gauge: " + refused), std::string::npos) << o.out;
}

// A record that cannot be written is a failure with the reason: standard
// output is the full device here (a shell redirect, which writes to it and
// never replaces it).
TEST_F(ChartHost, ProgramFailsWhenTheRecordCannotBeWritten) {
  const std::string host = "--registry " + registry_.string() + " ";
  const std::string lost = "chart-host: cannot write the record to standard output: No space left on device\n";
  const struct {
    std::string args;
    std::string err;  // the whole error stream
  } cases[] = {
      {host + "render Testlab.Gauge --get Level", lost},
      {host + "register " + GAUGE_LIBRARY_PATH, lost},
      {"--help", "chart-host: cannot write the help to standard output: No space left on device\n"},
      // With an output on "-" the record is on the error stream; the output reports its own failure.
      {host + "render Testlab.Gauge --get Level -o -",
       "notify Level\nLevel = 1.5\nchart-host: -o -: cannot write to standard output: No space left on device (error 61)\n"},
      // Last: it unregisters, though its record is lost.
      {host + "unregister " + GAUGE_LIBRARY_PATH, lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = runProgram(c.args, "2>&1 >/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, c.err);
  }
}

// The same in the process, through the buffer chart-host writes its standard
// output with: a file that may not grow past a few bytes takes part of the
// record, and the run fails with the reason.
TEST_F(ChartHost, ARecordCutShortFailsTheRunWithTheReason) {
  const auto file = dir_ / "record.txt";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::ostringstream err;
  int status = 0;
  {
    eq::testing::FileSizeLimit limit(10);
    DescriptorOutput buffer(fd);
    std::ostream out(&buffer);
    status = eq::host::run(parseCommandLine({"--registry", registry_.string(), "render", "Testlab.Gauge", "--get", "Level"}), out, err);
  }
  ::close(fd);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "chart-host: cannot write the record to standard output: File too large\n");
  EXPECT_EQ(readText(file), "notify Lev");
}

}  // namespace
}  // namespace eq::host
