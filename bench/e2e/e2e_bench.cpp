// One chart end to end, as a container runs it: create the control by ProgID
// from the registry, load it from a property bag, resize it, call GetData and
// render it to a PNG in memory. Each iteration does the whole path and
// releases the control. The process's peak resident size is reported as the
// counter peak_rss_kB (getrusage), for the run as a whole.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace eq;
namespace fs = std::filesystem;

/// A temporary registry holding the three control libraries.
class Registry {
 public:
  Registry() {
    com::Registry::setLocation(folder_ / "registry.txt");
    for (const char* library : {"Ammonia.ocx", "Ethylene.ocx", "Vitrane.ocx"})
      container::registerLibrary(fs::path(EQCHARTS_LIBRARY_DIR) / library);
  }

 private:
  testing::TempFolder folder_{"e2e-bench"};
};

long peakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// Runs the path once; false when a step failed.
bool chartOnce(const char* progId, container::PropertyBagFile& bag, std::vector<uint8_t>& png) {
  container::ContainerSite site;
  container::HostedControl hosted = container::createControl(progId);
  com::ErrorInfo error;
  bool ok = hosted.control->setSite(&site) == com::res::ok && hosted.control->load(&bag, &error) == com::res::ok &&
            hosted.control->setExtent(12000, 9000) == com::res::ok;
  com::DispId getData = 0;
  ok = ok && hosted.dispatch->idOfName("GetData", &getData) == com::res::ok;
  com::Variant result;
  ok = ok && hosted.dispatch->invoke(getData, com::InvokeKind::Method, {}, &result, &error) == com::res::ok;
  ok = ok && hosted.control->renderPng(&png) == com::res::ok && !png.empty();
  hosted.control->setSite(nullptr);
  return ok;
}

void BM_ChartEndToEnd(benchmark::State& state, const char* progId, const char* bagText) {
  static Registry registry;
  container::PropertyBagFile bag = container::PropertyBagFile::parse(bagText, progId);
  std::vector<uint8_t> png;
  for (auto _ : state) {
    if (!chartOnce(progId, bag, png)) {
      state.SkipWithError("a step of the path failed");
      break;
    }
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
  state.counters["peak_rss_kB"] = static_cast<double>(peakRssKilobytes());
}

BENCHMARK_CAPTURE(BM_ChartEndToEnd, Nitrane, "Ammonia.Nitrane",
                  "# eqcharts property bag\n[Ammonia.Nitrane]\nTemperature = Double:450\nPressure = Double:300\nFeed = Double:3\n"
                  "ReactionDegreeOld = Double:40\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartEndToEnd, Olefane, "Ethylene.Olefane",
                  "# eqcharts property bag\n[Ethylene.Olefane]\nTemperature = Double:900\nPressure = Double:2\nFeed = Double:0.3\n"
                  "ReactionDegreeOld = Double:60\n")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartEndToEnd, Vitrane, "Vitralab.Vitrane",
                  "# eqcharts property bag\n[Vitralab.Vitrane]\nTemperature = Double:480\nSulfurDioxideFeed = Long:0\n")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
