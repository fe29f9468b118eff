// Registry text: open must either give a registry or a BadFileFormat error with
// the line, and a registry it accepts must save to a file that opens to the
// same keys and values. The reader takes only files, so each input is written
// to a file in a private folder (on a memory file system when there is one).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/com/registry.h"
#include "platform/runtime/run_time_error.h"

namespace fs = std::filesystem;
using eq::com::Registry;

namespace {

fs::path folder;

void removeFolder() {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Through a stream, which retries a write that a signal interrupts (libFuzzer's
// timers send them; std::filesystem::copy_file gives up on those).
void writeFile(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  FUZZ_CHECK(out.good(), "cannot write %s", file.c_str());
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  folder = base / ("eqcharts-fuzz-registry-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::atexit(removeFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = folder / "input.txt";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  writeFile(input, text);
  Registry registry;
  try {
    registry = Registry::open(input);
  } catch (const eq::rt::RuntimeError& e) {
    FUZZ_CHECK(e.number() == eq::rt::ErrorNumber::BadFileFormat, "unexpected error %d: %s", e.code(), e.what());
    FUZZ_CHECK(std::string_view(e.what()).find(input.string() + ":") != std::string_view::npos, "error without file and line: %s", e.what());
    // A damaged file is never overwritten.
    FUZZ_CHECK(readAll(input) == text, "damaged file was changed");
    return 0;
  }

  // Save the accepted registry under another name and read it back.
  const fs::path saved = folder / "saved.txt";
  writeFile(saved, text);
  Registry writer = Registry::open(saved);
  writer.save();
  std::string firstSave = readAll(saved);
  Registry again;
  try {
    again = Registry::open(saved);
  } catch (const eq::rt::RuntimeError& e) {
    FUZZ_CHECK(false, "saved registry does not open: %s\n%s", e.what(), firstSave.c_str());
  }
  // The saved text shows every key and value, so saving what was read back must
  // give the same text.
  again.save();
  FUZZ_CHECK(readAll(saved) == firstSave, "saved registry does not read back the same:\n%s", firstSave.c_str());
  return 0;
}
