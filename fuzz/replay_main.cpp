// Replays committed fuzz inputs through a fuzz target's entry function, built
// with the normal compiler, so the corpus runs as a regression suite in CTest.
//
//   fuzz_replay_TARGET FOLDER|FILE...
//
// Every file is fed once, in name order. A broken check aborts; before the
// process dies it prints which file it was replaying, with its bytes in hex,
// so the log alone is enough to reproduce the finding.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

// What the signal handler reports; set before each input is run.
std::string currentPath;
std::string currentHex;

void writeAll(const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void reportAndDie(int signal) {
  // Only async-signal-safe calls here: the strings were built before the input ran.
  static const char kHead[] = "\nfuzz replay: finding while replaying ";
  writeAll(kHead, sizeof kHead - 1);
  writeAll(currentPath.data(), currentPath.size());
  static const char kHex[] = "\ninput (hex): ";
  writeAll(kHex, sizeof kHex - 1);
  writeAll(currentHex.data(), currentHex.size());
  writeAll("\n", 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string hexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

bool readFile(const fs::path& file, std::string* bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path given = argv[i];
    std::error_code ec;
    if (fs::is_directory(given, ec)) {
      for (const auto& entry : fs::directory_iterator(given, ec))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      if (ec) {
        std::fprintf(stderr, "cannot list %s: %s\n", given.c_str(), ec.message().c_str());
        return 2;
      }
    } else if (fs::is_regular_file(given, ec)) {
      inputs.push_back(given);
    } else {
      std::fprintf(stderr, "no such file or folder: %s\n", given.c_str());
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs in %s\n", argv[1]);
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());

  for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(s, reportAndDie);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  for (const fs::path& input : inputs) {
    std::string bytes;
    if (!readFile(input, &bytes)) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 2;
    }
    currentPath = input.string();
    currentHex = hexOf(bytes);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
