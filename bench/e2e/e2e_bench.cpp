// One chart end to end, as a container runs it: create the control by ProgID
// from the registry, load it from a property bag, resize it, call GetData and
// render it to a PNG in memory. Each iteration does the whole path and
// releases the control. The process's peak resident size is reported as the
// counter peak_rss_kB (getrusage), for the run as a whole.
//
// The PNG encoding step on its own: one rendered chart encoded by cairo's PNG
// writer (what the framework used before) and by the framework's encoder; and a
// sweep of encoder settings over the three charts at two sizes, with the bytes
// against cairo's writer, from which the framework's settings were chosen.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"
#include "platform/control/control_object.h"
#include "platform/forms/png_encoder.h"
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

/// Creates the control, loads it from the bag, sizes it and calls GetData; false when a step failed.
bool prepareChart(container::HostedControl& hosted, container::ContainerSite& site, const char* progId,
                  container::PropertyBagFile& bag, float widthTwips, float heightTwips) {
  hosted = container::createControl(progId);
  com::ErrorInfo error;
  bool ok = hosted.control->setSite(&site) == com::res::ok && hosted.control->load(&bag, &error) == com::res::ok &&
            hosted.control->setExtent(widthTwips, heightTwips) == com::res::ok;
  com::DispId getData = 0;
  ok = ok && hosted.dispatch->idOfName("GetData", &getData) == com::res::ok;
  com::Variant result;
  return ok && hosted.dispatch->invoke(getData, com::InvokeKind::Method, {}, &result, &error) == com::res::ok;
}

/// Runs the path once; false when a step failed.
bool chartOnce(const char* progId, container::PropertyBagFile& bag, std::vector<uint8_t>& png) {
  container::ContainerSite site;
  container::HostedControl hosted;
  bool ok = prepareChart(hosted, site, progId, bag, 12000, 9000);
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

// --- PNG encoding ------------------------------------------------------------------------

struct Chart {
  const char* name;
  const char* progId;
  const char* bag;
};
const Chart kCharts[] = {
    {"Nitrane", "Ammonia.Nitrane",
     "# eqcharts property bag\n[Ammonia.Nitrane]\nTemperature = Double:450\nPressure = Double:300\nFeed = Double:3\n"
     "ReactionDegreeOld = Double:40\n"},
    {"Olefane", "Ethylene.Olefane",
     "# eqcharts property bag\n[Ethylene.Olefane]\nTemperature = Double:900\nPressure = Double:2\nFeed = Double:0.3\n"
     "ReactionDegreeOld = Double:60\n"},
    {"Vitrane", "Vitralab.Vitrane",
     "# eqcharts property bag\n[Vitralab.Vitrane]\nTemperature = Double:480\nSulfurDioxideFeed = Long:0\n"},
};

/// The chart rendered once at a size (pixels), kept for the rest of the run.
cairo_surface_t* renderedChart(const Chart& chart, int widthPixels) {
  static Registry registry;
  static std::map<std::pair<std::string, int>, forms::RenderedSurface> rendered;
  auto& surface = rendered[{chart.name, widthPixels}];
  if (!surface) {
    container::PropertyBagFile bag = container::PropertyBagFile::parse(chart.bag, chart.progId);
    container::ContainerSite site;
    container::HostedControl hosted;
    const float width = float(widthPixels) * 15, height = width * 3 / 4;
    if (prepareChart(hosted, site, chart.progId, bag, width, height)) {
      auto* object = dynamic_cast<control::ControlObject*>(hosted.control.get());
      if (object != nullptr) surface = forms::renderSurface(object->form());
    }
    hosted.control->setSite(nullptr);
  }
  return surface.get();
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> cairoPng(cairo_surface_t* surface) {
  std::vector<uint8_t> png;
  if (cairo_surface_write_to_png_stream(surface, appendBytes, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  return png;
}

void BM_PngEncoding(benchmark::State& state, bool cairoWriter) {
  cairo_surface_t* surface = renderedChart(kCharts[2], 800);
  if (surface == nullptr) {
    state.SkipWithError("rendering the chart failed");
    return;
  }
  std::vector<uint8_t> png;
  for (auto _ : state) {
    png = cairoWriter ? cairoPng(surface) : forms::encodePng(surface, forms::chartPngSettings());
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK_CAPTURE(BM_PngEncoding, Vitrane800CairoWriter, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngEncoding, Vitrane800Framework, false)->Unit(benchmark::kMillisecond);

// The sweep: BM_PngSettings/<chart>/<width>/level:<n>/<filter>.
void BM_PngSettings(benchmark::State& state, const Chart& chart, int width, forms::PngSettings settings) {
  cairo_surface_t* surface = renderedChart(chart, width);
  if (surface == nullptr) {
    state.SkipWithError("rendering the chart failed");
    return;
  }
  std::vector<uint8_t> png;
  for (auto _ : state) {
    png = forms::encodePng(surface, settings);
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(png.size());
  state.counters["vs_cairo"] = static_cast<double>(png.size()) / static_cast<double>(cairoPng(surface).size());
}

const bool kSweepRegistered = [] {
  const std::pair<const char*, int> filters[] = {
      {"none", PNG_FILTER_NONE}, {"up", PNG_FILTER_UP}, {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
  for (const Chart& chart : kCharts)
    for (int width : {800, 2400}) {
      // Vitrane lays its form out in 16-bit twips: 2400 pixels (36000 twips) overflow.
      if (width == 2400 && std::string(chart.name) == "Vitrane") continue;
      for (int level = 1; level <= 6; ++level)
        for (const auto& [filterName, filter] : filters) {
          const std::string name = std::string("BM_PngSettings/") + chart.name + "/" + std::to_string(width) +
                                   "/level:" + std::to_string(level) + "/" + filterName;
          benchmark::RegisterBenchmark(name.c_str(), BM_PngSettings, chart, width,
                                       forms::PngSettings{level, filter, Z_DEFAULT_STRATEGY})
              ->Unit(benchmark::kMillisecond);
        }
    }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
