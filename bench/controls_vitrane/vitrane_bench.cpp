// Timings of the Vitrane control through its real libraries: GetData (sweep,
// plot, fit), one CmdTemperature read-out, and a run-mode Resize.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/site.h"

namespace {

namespace fs = std::filesystem;
using namespace eq;

// Dispatch ids passed straight to invoke with no name lookup: Temperature is written as a
// property, and the other two are called as methods with no arguments.
constexpr com::DispId kTemperature = 0x68030002;
constexpr com::DispId kCmdTemperature = 0x6003000c;
constexpr com::DispId kGetData = 0x6003000f;

struct Hosted {
  fs::path folder;
  container::ContainerSite site;
  container::HostedControl control;

  Hosted() {
    // The folder is named after the process id, and create_directories does not fail when that
    // folder already exists.
    folder = fs::temp_directory_path() / ("vitrane-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    com::Registry::setLocation(folder / "registry.txt");
    container::registerLibrary(fs::path(EQCHARTS_LIBRARY_DIR) / "Vitrane.ocx");
    control = container::createControl("Vitralab.Vitrane");
    control.control->setSite(&site);
    control.control->initNew();
    control.control->setExtent(11340, 8265);
  }
  // Removal errors go into ec instead of throwing from the destructor; the control itself is
  // released afterwards by the member's destructor.
  ~Hosted() {
    control.control->setSite(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Invokes a method with no arguments and returns its result as a 32-bit integer; a failed call
  // throws with the control's error description.
  int32_t call(com::DispId id) {
    com::Variant result;
    com::ErrorInfo error;
    if (com::failed(control.dispatch->invoke(id, com::InvokeKind::Method, {}, &result, &error)))
      throw std::runtime_error("call failed: " + error.description);
    return result.toInt32();
  }
};

// A function-local static: one control, created on first use and shared by all three benchmarks,
// lives until the process exits.
Hosted& hosted() {
  static Hosted h;
  return h;
}

void BM_GetData(benchmark::State& state) {
  Hosted& h = hosted();
  for (auto _ : state) benchmark::DoNotOptimize(h.call(kGetData));
}
BENCHMARK(BM_GetData);

void BM_CmdTemperature(benchmark::State& state) {
  Hosted& h = hosted();
  // GetData runs once and Temperature is set to 512.5 before the timed loop, so each timed
  // CmdTemperature read-out works from that state.
  h.call(kGetData);
  const com::Variant t(512.5);
  h.control.dispatch->invoke(kTemperature, com::InvokeKind::PropertyLet, std::span(&t, 1), nullptr, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(h.call(kCmdTemperature));
}
BENCHMARK(BM_CmdTemperature);

void BM_Resize(benchmark::State& state) {
  Hosted& h = hosted();
  // Alternates between two widths so every iteration changes the extent instead of setting the one
  // it already has.
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    h.control.control->setExtent(wide ? 11340.0f : 11000.0f, 8265.0f);
  }
}
BENCHMARK(BM_Resize);

}  // namespace
