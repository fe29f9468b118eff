// The checked loader against a real control library and a real outside
// library cut at many lengths, and against files that are no library. Every
// load runs in a child process: a loader that let a bad file through would die
// of SIGBUS there, which fails the case instead of ending the test program.
#include "platform/runtime/library_file.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/runtime/number_format.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_error.h"
#include "tests/support/temp_folder.h"

namespace eq::rt {
namespace {

namespace fs = std::filesystem;
using eq::testing::ChildOutcome;
using eq::testing::errorOf;
using eq::testing::inChild;
using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;

const fs::path kControlLibrary = CONTROL_LIBRARY_PATH;  // Vitrane.ocx
const fs::path kOutsideLibrary = OUTSIDE_LIBRARY_PATH;  // libammonia.so

// What loading `file` came to in a child: "loaded", "absent" or "error N: text".
ChildOutcome loadInChild(const fs::path& file) {
  return inChild([&] {
    void* handle = nullptr;
    const std::string error = errorOf([&] { handle = loadSharedLibrary(file, "library " + file.filename().string()); });
    return !error.empty() ? error : handle ? "loaded" : "absent";
  });
}

void expectLoad(const fs::path& file, const std::string& expected) {
  const ChildOutcome o = loadInChild(file);
  EXPECT_EQ(o.signal, 0) << file << ": " << o;
  EXPECT_EQ(o.status, 0) << file << ": " << o;
  EXPECT_EQ(o.text, expected) << file;
}

std::string refused(const fs::path& file, const std::string& what) {
  return "error 53: File not found: library " + file.filename().string() + " " + what;
}

std::string cutAt(uint64_t size, uint64_t required) {
  return "is not a complete shared library (cut at " + formatCount(size) + " of " + formatCount(required) + " bytes)";
}

ElfW(Ehdr) headerOf(const std::string& bytes) {
  ElfW(Ehdr) header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

class LibraryFile : public ::testing::Test {
 protected:
  // The control library finds the framework beside itself, as installed.
  void SetUp() override {
    fs::create_symlink(kControlLibrary.parent_path() / "libeqplatform.so.1", dir_ / "libeqplatform.so.1");
  }

  fs::path copy(const std::string& bytes, const std::string& name) {
    writeText(dir_ / name, bytes);
    return dir_ / name;
  }

  TempFolder dir_{"library-file"};
};

TEST_F(LibraryFile, ALibraryCutAnywhereIsRefusedWithTheSizeItNeeds) {
  for (const fs::path& library : {kControlLibrary, kOutsideLibrary}) {
    SCOPED_TRACE(library.filename().string());
    const std::string whole = readText(library);
    ASSERT_GT(whole.size(), 4096u);
    const ElfW(Ehdr) header = headerOf(whole);
    // Both are linked with their section table last: the headers need the whole file.
    ASSERT_EQ(header.e_shoff + header.e_shnum * header.e_shentsize, whole.size());
    const size_t size = whole.size();
    const size_t middleOfProgramHeaders = header.e_phoff + header.e_phnum * header.e_phentsize / 2;
    const struct {
      size_t length;
      std::string outcome;  // after the library's name
    } cases[] = {
        {0, "is empty, not a shared library"},
        {3, cutAt(3, 64)},
        {63, cutAt(63, 64)},
        {64 + 36, cutAt(100, size)},
        {middleOfProgramHeaders, cutAt(middleOfProgramHeaders, size)},
        {size / 2, cutAt(size / 2, size)},
        {size - 1, cutAt(size - 1, size)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.length);
      const fs::path cut = copy(whole.substr(0, c.length), library.filename().string());
      expectLoad(cut, refused(cut, c.outcome));
    }
    expectLoad(copy(whole, library.filename().string()), "loaded");
  }
}

TEST_F(LibraryFile, AFileThatIsNoLibraryForThisProgramSaysWhy) {
  const std::string whole = readText(kOutsideLibrary);
  // Built with this program, so it is for this machine.
  const ElfW(Ehdr) own = headerOf(whole);
  const uint16_t otherMachine = own.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  const std::string ownMachine = std::to_string(own.e_machine);

  auto patched = [&](size_t offset, const void* bytes, size_t count) {
    std::string copy = whole;
    copy.replace(offset, count, static_cast<const char*>(bytes), count);
    return copy;
  };
  const uint8_t class32 = ELFCLASS32, bigEndian = ELFDATA2MSB;
  const uint16_t program = ET_EXEC, objectFile = ET_REL;

  // The whole library with its first segment of `type` changed.
  auto withSegment = [&](uint32_t type, auto change) {
    std::string bytes = whole;
    for (size_t i = 0; i < own.e_phnum; ++i) {
      ElfW(Phdr) segment;
      const size_t at = own.e_phoff + i * sizeof segment;
      std::memcpy(&segment, whole.data() + at, sizeof segment);
      if (segment.p_type != type) continue;
      change(segment);
      return bytes.replace(at, sizeof segment, reinterpret_cast<const char*>(&segment), sizeof segment);
    }
    ADD_FAILURE() << "no segment of type " << type;
    return bytes;
  };
  // Moved beyond every loaded segment: the system loader would read it from unmapped memory.
  const std::string movedDynamic = withSegment(PT_DYNAMIC, [](ElfW(Phdr)& s) { s.p_vaddr += 0x40000000; });
  // Said to run past the end of a file that is otherwise whole.
  const std::string longSegment = withSegment(PT_LOAD, [&](ElfW(Phdr)& s) { s.p_filesz = whole.size() + 4096 - s.p_offset; });

  const struct {
    const char* name;
    std::string bytes;
    std::string outcome;
  } cases[] = {
      {"text", "this is a text file, not a shared object\n", "is not a shared library (no ELF header)"},
      {"short text", "ab", "is not a shared library (no ELF header)"},
      {"other machine", patched(offsetof(ElfW(Ehdr), e_machine), &otherMachine, 2),
       "is a shared library for another machine (64-bit little-endian, machine " + std::to_string(otherMachine) +
           "; this program is 64-bit little-endian, machine " + ownMachine + ")"},
      {"other class", patched(EI_CLASS, &class32, 1),
       "is a shared library for another machine (32-bit little-endian, machine " + ownMachine +
           "; this program is 64-bit little-endian, machine " + ownMachine + ")"},
      {"other byte order", patched(EI_DATA, &bigEndian, 1),
       "is a shared library for another machine (64-bit big-endian, machine " + std::to_string(__builtin_bswap16(own.e_machine)) +
           "; this program is 64-bit little-endian, machine " + ownMachine + ")"},
      {"program", patched(offsetof(ElfW(Ehdr), e_type), &program, 2), "is an ELF program, not a shared library"},
      {"object file", patched(offsetof(ElfW(Ehdr), e_type), &objectFile, 2), "is an ELF object file, not a shared library"},
      {"moved dynamic segment", movedDynamic, "is a damaged shared library (its dynamic segment lies outside its loaded segments)"},
      {"long segment", longSegment, cutAt(whole.size(), whole.size() + 4096)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = copy(c.bytes, "libcase.so");
    expectLoad(file, refused(file, c.outcome));
  }

  // Whole and for this machine, but refused by the system loader: its reason is kept.
  const uint8_t noVersion = EV_NONE;
  const fs::path file = copy(patched(EI_VERSION, &noVersion, 1), "libcase.so");
  const ChildOutcome o = loadInChild(file);
  EXPECT_EQ(o.signal, 0) << o;
  EXPECT_TRUE(o.text.starts_with(refused(file, "cannot be loaded: " + file.string() + ": "))) << o.text;
}

TEST_F(LibraryFile, APathThatNamesNoRegularFileSaysWhatItNames) {
  const fs::path fifo = dir_ / "library.fifo", folder = dir_ / "folder.so", socket = dir_ / "library.socket";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(s);
  writeText(dir_ / "plain", "x");
  fs::create_symlink(fifo, dir_ / "fifo-link.so");
  fs::create_symlink(folder, dir_ / "folder-link.so");
  fs::create_symlink(socket, dir_ / "socket-link.so");
  fs::create_symlink(dir_ / "gone.so", dir_ / "dangling.so");

  const struct {
    const char* name;
    std::string outcome;
  } cases[] = {
      // Links are followed, and the name as given is the one in the message.
      {"fifo-link.so", refused(dir_ / "fifo-link.so", "is a FIFO, not a shared library")},
      {"folder-link.so", refused(dir_ / "folder-link.so", "is a folder, not a shared library")},
      {"folder.so", refused(folder, "is a folder, not a shared library")},
      {"socket-link.so", refused(dir_ / "socket-link.so", "is a socket, not a shared library")},
      // Nothing there: a search goes on.
      {"absent.so", "absent"},
      {"dangling.so", "absent"},
      {"plain/below.so", "absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoad(dir_ / c.name, c.outcome);
  }
}

TEST_F(LibraryFile, ADeviceNodeIsNamedAndNeverOpened) {
  // A node of our own in the test folder, with the numbers of the zero device:
  // a loader that read it would find an endless stream of zeros.
  const fs::path device = dir_ / "zero.so";
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
    GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno) << "); needs root";
  fs::create_symlink(device, dir_ / "device-link.so");
  expectLoad(dir_ / "device-link.so", refused(dir_ / "device-link.so", "is a character device, not a shared library"));
}

}  // namespace
}  // namespace eq::rt
