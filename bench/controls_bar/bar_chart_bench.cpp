// GetData on Olefane (solve and draw, no PNG) and one run-mode Resize, through
// the real library created by ProgID from a temporary registry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/site.h"

namespace {

using namespace eq;

// Hosts one Olefane control for a benchmark. The constructor's order matters: the registry
// location is set first, so registerLibrary writes into the temporary file and createControl
// resolves the ProgID from it. The site is attached before initNew and setExtent, and the GetData
// id is looked up once here so the timed loop invokes by id with no name lookup.
struct Hosted {
  Hosted() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bars-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    com::Registry::setLocation(folder / "registry.txt");
    container::registerLibrary(std::filesystem::path(EQCHARTS_BENCH_LIBRARY_DIR) / "Ethylene.ocx");
    control = container::createControl("Ethylene.Olefane");
    control.control->setSite(&site);
    control.control->initNew();
    // 12000 by 9000 is the extent the end-to-end bench uses for 800 by 600 pixels at 15 per pixel.
    control.control->setExtent(12000, 9000);
    control.dispatch->idOfName("GetData", &getData);
    com::DispId old = 0;
    control.dispatch->idOfName("ReactionDegreeOld", &old);
    com::Variant previous(60.0), ignored;
    // Sets ReactionDegreeOld to 60 with a one-argument property put, the value the Olefane
    // property bag of the end-to-end bench also uses; the result goes to a throwaway Variant.
    control.dispatch->invoke(old, com::InvokeKind::PropertyLet, {&previous, 1}, &ignored, nullptr);
  }
  ~Hosted() {
    // The site is detached and the control released before the folder and its registry file are
    // removed.
    control.control->setSite(nullptr);
    control = {};
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  container::ContainerSite site;
  container::HostedControl control;
  com::DispId getData = 0;
};

void BM_OlefaneGetData(benchmark::State& state) {
  // Each benchmark builds its own control, so setup and teardown stay outside the timed loop.
  Hosted hosted;
  for (auto _ : state) {
    com::Variant result;
    com::Result r = hosted.control.dispatch->invoke(hosted.getData, com::InvokeKind::Method, {}, &result, nullptr);
    if (r != com::res::ok) state.SkipWithError("GetData failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_OlefaneGetData);

void BM_OlefaneResize(benchmark::State& state) {
  Hosted hosted;
  for (auto _ : state) {
    // Sets the same extent the constructor already gave, once per iteration.
    if (hosted.control.control->setExtent(12000, 9000) != com::res::ok) state.SkipWithError("Resize failed");
  }
}
BENCHMARK(BM_OlefaneResize);

}  // namespace

BENCHMARK_MAIN();
