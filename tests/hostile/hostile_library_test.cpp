// Each control against outside libraries that break their contract. A
// temporary folder holds a copy of the control library (a link would be
// resolved to the real folder) beside a misbehaving library under the name the
// control binds, registered into a registry of its own. Every case checks the
// failure the container receives, that nothing else goes wrong (no crash, no
// hang, no event after a failure), that the same control works once the
// library behaves, that a second control from the real folder works in the
// same process, and that chart-host exits with a failure status.
//
// An entry stays bound once loaded, so every case needs a process of its own:
// ctest runs each test of this program separately.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/runtime/run_time_error.h"
#include "tests/support/control_host.h"

namespace eq::testing {
namespace {

namespace fs = std::filesystem;
using rt::ErrorNumber;

const fs::path kLibraryDir = EQCHARTS_LIBRARY_DIR;
const fs::path kHostileDouble = EQCHARTS_HOSTILE_DOUBLE;
const fs::path kEntrylessDouble = EQCHARTS_ENTRYLESS_DOUBLE;
const fs::path kChartHost = EQCHARTS_CHART_HOST;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// What stands under the outside library's name.
enum class Stand {
  Hostile,    ///< the hostile double, misbehaving as `mode` says
  Entryless,  ///< a shared object without the entry
  NotAnObject, ///< a text file
  Cut          ///< the real library's first half
};

struct Case {
  const char* name;
  const char* progId;
  const char* controlFile;  ///< copied into the folder
  const char* outsideFile;  ///< replaced by the hostile stand-in
  const char* otherFile;    ///< a real library the control also needs (linked), or nullptr
  Stand stand;
  const char* mode;         ///< EQCHARTS_HOSTILE_MODE for Hostile
  int getDataError;         ///< 0: GetData succeeds
  std::optional<double> reactionDegree = std::nullopt;  ///< bar charts: the value after GetData (NaN: NaN-ness)
  int messageBoxes = 0;     ///< Vitrane: warning boxes seen during GetData
  const char* readout = nullptr;  ///< Vitrane: lblEfficiency after CmdTemperature, when checked
  int readoutError = 0;           ///< Vitrane: CmdTemperature's error, when it fails
};

constexpr const char* kOlefane = "Ethylene.Olefane";
constexpr const char* kNitrane = "Ammonia.Nitrane";
constexpr const char* kVitrane = "Vitralab.Vitrane";

constexpr int err(ErrorNumber n) { return static_cast<int>(n); }

// Expected outcomes, from the controls' failure rules:
// - a done word left below 1 fails the call (SolverIncomplete) instead of waiting forever;
// - ammonia: a record number outside 1..1000 is subscript out of range; the value is copied
//   bit for bit and no flag is tested between the call and the drawing, so raised flags go
//   through;
// - ethylene: conversion x 100 is followed by the flag test: flags the solver left, or an
//   overflow of the product, fail the call with the new value stored;
// - a quiet NaN or an infinity raises no flag: the value is stored, and the first drawing
//   operation that gets it as a coordinate refuses it (overflow), so nothing half-valid is drawn;
// - Vitrane: a failed fit warns and completes; Kvalu's output is shown whatever it is (the
//   earlier value when it writes nothing);
// - a library that lacks the entry: entry point not found; a file that is not a shared
//   object, or the real library cut in half: file not found, naming why it cannot be loaded.
const Case kCases[] = {
    {"EthyleneNoDone", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "nodone",
     err(ErrorNumber::SolverIncomplete), 75.5},
    {"EthyleneNegativeDone", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "done-negative",
     err(ErrorNumber::SolverIncomplete), 75.5},
    {"EthyleneNaN", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "nan", err(ErrorNumber::Overflow), kNaN},
    {"EthyleneInfinity", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "inf",
     err(ErrorNumber::Overflow), kInf},
    {"EthyleneOverflowingProduct", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "huge",
     err(ErrorNumber::FloatingPointFault), kInf},
    {"EthyleneRaisesFlags", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Hostile, "fpflags",
     err(ErrorNumber::FloatingPointFault), 25.0},
    {"EthyleneNoEntry", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Entryless, "",
     err(ErrorNumber::EntryPointNotFound), 75.5},
    {"EthyleneNotAnObject", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::NotAnObject, "",
     err(ErrorNumber::FileNotFound), 75.5},
    {"EthyleneCut", kOlefane, "Ethylene.ocx", "libethyl.so", nullptr, Stand::Cut, "", err(ErrorNumber::FileNotFound),
     75.5},

    {"AmmoniaNoDone", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "nodone",
     err(ErrorNumber::SolverIncomplete), 25.16},
    {"AmmoniaRowCount0", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "rowcount=0",
     err(ErrorNumber::SubscriptOutOfRange), 25.16},
    {"AmmoniaRowCount1001", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "rowcount=1001",
     err(ErrorNumber::SubscriptOutOfRange), 25.16},
    {"AmmoniaRowCountNegative", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "rowcount=-1",
     err(ErrorNumber::SubscriptOutOfRange), 25.16},
    {"AmmoniaRowCountMinimum", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile,
     "rowcount=-2147483648", err(ErrorNumber::SubscriptOutOfRange), 25.16},
    {"AmmoniaRowCount1000", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "rowcount=1000", 0,
     12.5},
    {"AmmoniaNaN", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "nan", err(ErrorNumber::Overflow),
     kNaN},
    {"AmmoniaInfinity", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "inf",
     err(ErrorNumber::Overflow), kInf},
    {"AmmoniaMinusInfinity", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "-inf",
     err(ErrorNumber::Overflow), -kInf},
    {"AmmoniaRaisesFlags", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Hostile, "fpflags", 0, 12.5},
    {"AmmoniaNoEntry", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Entryless, "",
     err(ErrorNumber::EntryPointNotFound), 25.16},
    {"AmmoniaNotAnObject", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::NotAnObject, "",
     err(ErrorNumber::FileNotFound), 25.16},
    {"AmmoniaCut", kNitrane, "Ammonia.ocx", "libammonia.so", nullptr, Stand::Cut, "", err(ErrorNumber::FileNotFound),
     25.16},

    {"SulfuricNoDone", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Hostile, "nodone",
     err(ErrorNumber::SolverIncomplete)},
    {"SulfuricNaN", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Hostile, "nan",
     err(ErrorNumber::Overflow)},
    {"SulfuricInfinity", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Hostile, "inf",
     err(ErrorNumber::Overflow)},
    {"SulfuricRaisesFlags", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Hostile,
     "fpflags", 0, std::nullopt, 0},
    {"SulfuricNoEntry", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Entryless, "",
     err(ErrorNumber::EntryPointNotFound)},
    {"SulfuricNotAnObject", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::NotAnObject, "",
     err(ErrorNumber::FileNotFound)},
    {"SulfuricCut", kVitrane, "Vitrane.ocx", "libvitrasolve.so", "libintegration.so", Stand::Cut, "",
     err(ErrorNumber::FileNotFound)},

    {"SplinesFails", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Hostile,
     "splines-fail", 0, std::nullopt, 1, "42.5"},
    {"KvaluWritesNothing", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Hostile,
     "kvalu-silent", 0, std::nullopt, 0, "0.0"},
    {"KvaluWritesNaN", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Hostile,
     "kvalu-nan", 0, std::nullopt, 0, nullptr, err(ErrorNumber::Overflow)},
    {"IntegrationRaisesFlags", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Hostile,
     "fpflags", 0, std::nullopt, 0, "42.5"},
    {"IntegrationNoEntry", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Entryless, "",
     err(ErrorNumber::EntryPointNotFound)},
    {"IntegrationNotAnObject", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so",
     Stand::NotAnObject, "", err(ErrorNumber::FileNotFound)},
    {"IntegrationCut", kVitrane, "Vitrane.ocx", "libintegration.so", "libvitrasolve.so", Stand::Cut, "",
     err(ErrorNumber::FileNotFound)},
};

// Names the case in test output (ctest lists each case by it).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void setMode(const char* mode) { setenv("EQCHARTS_HOSTILE_MODE", mode, 1); }

void expectSameValue(double actual, double expected) {
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << actual;
  else EXPECT_EQ(actual, expected);
}

/// Runs chart-host on the registry given; returns its exit status and output.
std::pair<int, std::string> runChartHost(const fs::path& registry, const char* progId) {
  const std::string command = std::string("'") + kChartHost.string() + "' --registry '" + registry.string() +
                              "' render " + progId + " --new --size 12000x9000 --call GetData --call GetData 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class HostileLibraryTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Entries bound by an earlier case would hide this case's library.
    static int casesInThisProcess = 0;
    if (++casesInThisProcess > 1) GTEST_SKIP() << "needs a process of its own; run through ctest";

    const Case& c = GetParam();
    temp_ = std::make_unique<TempFolder>("hostile");
    folder_ = temp_->path();
    fs::create_directory(folder_ / "real");
    copyControlLibrary(kLibraryDir, c.controlFile, folder_);
    if (c.otherFile) fs::create_symlink(kLibraryDir / c.otherFile, folder_ / c.otherFile);
    placeStandIn(c.stand);
    setMode(c.mode);

    com::Registry::setLocation(folder_ / "real" / "registry.txt");
    container::registerLibrary(kLibraryDir / c.controlFile);
    com::Registry::setLocation(folder_ / "registry.txt");
    container::registerLibrary(folder_ / c.controlFile);
  }
  void TearDown() override {
    unsetenv("EQCHARTS_HOSTILE_MODE");
    temp_.reset();
  }

  void placeStandIn(Stand stand) {
    const fs::path target = folder_ / GetParam().outsideFile;
    fs::remove(target);
    switch (stand) {
      case Stand::Hostile: fs::copy_file(kHostileDouble, target); break;
      case Stand::Entryless: fs::copy_file(kEntrylessDouble, target); break;
      case Stand::NotAnObject: {
        FILE* f = std::fopen(target.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("this is a text file, not a shared object\n", f);
        std::fclose(f);
        break;
      }
      case Stand::Cut: {
        fs::copy_file(kLibraryDir / GetParam().outsideFile, target);
        fs::resize_file(target, fs::file_size(target) / 2);
        break;
      }
    }
  }

  /// GetData and, on Vitrane, a read-out: the outcome of the case.
  void expectOutcome(ControlHost& host) {
    const Case& c = GetParam();
    host.site().clearRecords();
    host.sink().clearRecords();
    CallOutcome out = host.getData();
    if (c.getDataError == 0) {
      ASSERT_EQ(out.result, com::res::ok) << out.error.description;
      EXPECT_EQ(out.value.toInt32(), 1);
      EXPECT_EQ(host.sink().events().size(), 1u);
    } else {
      EXPECT_EQ(out.result, com::res::exception);
      EXPECT_EQ(out.error.number, c.getDataError) << out.error.description;
      EXPECT_FALSE(out.error.description.empty());
      if (c.stand == Stand::Cut) {
        const std::string cut = std::string(c.outsideFile) + " (from ";
        EXPECT_NE(out.error.description.find(cut), std::string::npos) << out.error.description;
        EXPECT_NE(out.error.description.find("is not a complete shared library (cut at "), std::string::npos)
            << out.error.description;
      }
      EXPECT_TRUE(host.sink().events().empty()) << "no DataReady after a failure";
    }
    if (c.reactionDegree) expectSameValue(host.get("ReactionDegree"), *c.reactionDegree);
    if (std::string(c.progId) == kVitrane) {
      EXPECT_EQ(host.site().messageBoxes().size(), static_cast<size_t>(c.messageBoxes));
      CallOutcome readout = host.invoke("CmdTemperature", com::InvokeKind::Method);
      if (c.readoutError != 0) {
        EXPECT_EQ(readout.result, com::res::exception);
        EXPECT_EQ(readout.error.number, c.readoutError) << readout.error.description;
      } else {
        ASSERT_EQ(readout.result, com::res::ok) << readout.error.description;
        EXPECT_EQ(readout.value.toInt32(), 0);
      }
      if (c.readout) {
        const Json state = host.state();
        const Json* label = state["control"].findControl("lblEfficiency");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ((*label)["caption"].text, c.readout);
      }
    }
    // Later handlers are not disturbed by what the library did, except that a
    // run-mode resize redraws the stored result: a non-finite one fails it as
    // it failed GetData's drawing.
    host.site().clearRecords();
    const bool redrawsNonFinite = c.reactionDegree && !std::isfinite(*c.reactionDegree);
    EXPECT_EQ(host.resize(12000, 9000), redrawsNonFinite ? com::res::exception : com::res::ok);
    EXPECT_EQ(host.control().showControl(), com::res::ok);
    if (redrawsNonFinite) {
      ASSERT_EQ(host.site().handlerFailures().size(), 1u);
      EXPECT_EQ(host.site().handlerFailures()[0].error.number, err(ErrorNumber::Overflow));
    } else {
      EXPECT_TRUE(host.site().handlerFailures().empty())
          << host.site().handlerFailures().front().error.description;
    }
  }

  /// A GetData that must succeed, with its one DataReady.
  static void expectWorking(ControlHost& host) {
    host.sink().clearRecords();
    CallOutcome out = host.getData();
    ASSERT_EQ(out.result, com::res::ok) << out.error.description;
    EXPECT_EQ(out.value.toInt32(), 1);
    EXPECT_EQ(host.sink().events().size(), 1u);
  }

  std::unique_ptr<TempFolder> temp_;
  fs::path folder_;
};

TEST_P(HostileLibraryTest, ControlFailsAsSpecifiedAndKeepsWorking) {
  const Case& c = GetParam();
  {
    ControlHost hostile(c.progId);
    hostile.initNew();
    ASSERT_EQ(hostile.resize(12000, 9000), com::res::ok);
    expectOutcome(hostile);
    // Twice: a failed binding is tried again, a bound entry stays bound.
    expectOutcome(hostile);

    // The same control once the library behaves: a text file replaced by a
    // good library binds at the next call; a loaded library stays loaded, so
    // one without the entry cannot be replaced in this process.
    if (c.stand != Stand::Entryless) {
      if (c.stand == Stand::NotAnObject || c.stand == Stand::Cut) placeStandIn(Stand::Hostile);
      setMode("good");
      expectWorking(hostile);
      setMode(c.mode);
    }
  }

  com::Registry::setLocation(folder_ / "real" / "registry.txt");
  ControlHost real(c.progId);
  real.initNew();
  ASSERT_EQ(real.resize(12000, 9000), com::res::ok);
  expectWorking(real);
  if (std::string(c.progId) == kVitrane) {
    EXPECT_TRUE(real.site().messageBoxes().empty());
  }
}

TEST_P(HostileLibraryTest, ChartHostExitsWithFailureStatus) {
  const Case& c = GetParam();
  auto [status, output] = runChartHost(folder_ / "registry.txt", c.progId);
  EXPECT_EQ(status, c.getDataError == 0 ? 0 : 1) << output;
  if (c.getDataError != 0) {
    EXPECT_NE(output.find("chart-host: --call GetData: "), std::string::npos) << output;
    EXPECT_NE(output.find(" (error " + std::to_string(c.getDataError) + ")\n"), std::string::npos) << output;
  }
  auto [realStatus, realOutput] = runChartHost(folder_ / "real" / "registry.txt", c.progId);
  EXPECT_EQ(realStatus, 0) << realOutput;
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostileLibraryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eq::testing
