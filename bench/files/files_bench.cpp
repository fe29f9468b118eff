// Reading a property bag and a registry of 1,000 to 200,000 keys; the fitted
// complexity shows that reading stays linear in the number of keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/com/registry.h"
#include "platform/container/property_bag_file.h"

namespace {

using namespace eq;

// A bag as a program writes one: bare and quoted keys, three types.
std::string bagText(size_t keys) {
  std::string text = "# eqcharts property bag\n[Testlab.Gauge]\n";
  for (size_t i = 0; i < keys; ++i) {
    const std::string n = std::to_string(i);
    text += i % 3 == 0 ? "Key" + n + " = Double:" + n + ".5\n" : i % 3 == 1 ? "\"Key " + n + "\" = Long:" + n + "\n" : "KEY_" + n + " = String:\"v" + n + "\"\n";
  }
  return text;
}

// A registry as register writes it: two keys under CLSID and one under ProgID per class.
std::string registryText(size_t keys) {
  const size_t classes = keys / 3;
  auto id = [](size_t i) {
    char text[24];
    std::snprintf(text, sizeof text, "%08zX", i);
    return std::string(text);
  };
  std::string text = "# eqcharts registry\n";
  for (size_t i = 0; i < classes; ++i) {
    text += "\n[CLSID\\{" + id(i) + "}]\n@ = \"Class " + std::to_string(i) + "\"\n";
    text += "\n[CLSID\\{" + id(i) + "}\\InprocServer32]\n@ = \"/opt/lib/C" + std::to_string(i) + ".ocx\"\n\"ThreadingModel\" = \"Apartment\"\n";
  }
  for (size_t i = 0; i < classes; ++i) text += "\n[ProgID\\Test.C" + id(i) + "\\CLSID]\n@ = \"{" + id(i) + "}\"\n";
  return text;
}

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "files-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void BM_ReadPropertyBag(benchmark::State& state) {
  const size_t keys = static_cast<size_t>(state.range(0));
  const std::string text = bagText(keys);
  for (auto _ : state) {
    container::PropertyBagFile bag = container::PropertyBagFile::parse(text, "bench.bag");
    if (bag.entries().size() != keys) state.SkipWithError("wrong number of keys");
    benchmark::DoNotOptimize(bag);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPropertyBag)->RangeMultiplier(4)->Range(1000, 200'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_OpenRegistry(benchmark::State& state) {
  const size_t keys = static_cast<size_t>(state.range(0));
  Folder folder;
  const auto file = folder.path / "registry.txt";
  const std::string text = registryText(keys);
  std::ofstream(file, std::ios::binary) << text;
  for (auto _ : state) {
    com::Registry registry = com::Registry::open(file);
    if (!registry.hasKey("ProgID\\Test.C00000000")) state.SkipWithError("registry not read");
    benchmark::DoNotOptimize(registry);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenRegistry)->RangeMultiplier(4)->Range(1000, 200'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
