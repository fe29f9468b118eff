// Reading a property bag and a registry of 1,000 to 200,000 keys. Each is fitted
// to a line (time per key) and the RMS says how far the times stray from it. A
// free fit calls the bag N lg N: its per-key time grows about 1.6 times from
// 65,536 to 200,000 keys, where its index and entries outgrow the processor's
// cache, with the same number of steps per key.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/com/registry.h"
#include "platform/container/property_bag_file.h"
#include "tests/support/large_files.h"

namespace {

using namespace eq;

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
  const std::string text = testing::largeBagText(keys);
  for (auto _ : state) {
    container::PropertyBagFile bag = container::PropertyBagFile::parse(text, "bench.bag");
    if (bag.entries().size() != keys) state.SkipWithError("wrong number of keys");
    benchmark::DoNotOptimize(bag);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPropertyBag)->RangeMultiplier(4)->Range(1000, 200'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_OpenRegistry(benchmark::State& state) {
  const size_t keys = static_cast<size_t>(state.range(0));
  Folder folder;
  const auto file = folder.path / "registry.txt";
  const std::string text = testing::largeRegistryText(keys / 3);
  std::ofstream(file, std::ios::binary) << text;
  for (auto _ : state) {
    com::Registry registry = com::Registry::open(file);
    if (!registry.hasKey("ProgID\\Test.C00000000")) state.SkipWithError("registry not read");
    benchmark::DoNotOptimize(registry);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenRegistry)->RangeMultiplier(4)->Range(1000, 200'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// Each iteration reuses the memory the first one touched, rather than handing
// it back to the kernel and faulting it in again: on a virtual machine the page
// faults would cost more than the reading and hide how the reader scales.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
