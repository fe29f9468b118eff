// The one door through which every library is loaded: control libraries and
// outside libraries alike.
//
// The system loader maps a library's segments as its headers describe them. A
// segment that lies past the end of a cut file is mapped all the same, and the
// first touch of it is SIGBUS inside dlopen. Reading the headers with pread
// cannot fault, so the file is looked at first and a short one is an error.
//
// The file checked is the file loaded: the checks read a descriptor opened
// once, and after dlopen the loaded object's name must still lead to that
// descriptor's file (same device and inode), so a file put in its place between
// the check and dlopen is refused. dlopen("/proc/self/fd/N") would close that
// window, but the object would then be named /proc/self/fd/N: its $ORIGIN, the
// folder in which a control looks for its outside libraries (taken from the
// link map) and every loader message would point there. Nothing can guard a
// library cut in place while or after it is loaded.
#include "library_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "descriptor.h"
#include "number_format.h"
#include "run_time_error.h"

// The linker's name for the ELF header of the object this code is linked into:
// its class, byte order and machine are the ones a library must share.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace eq::rt {
namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

[[noreturn]] void refuse(const std::string& named, const std::string& what) {
  raise(ErrorNumber::FileNotFound, named + " " + what);
}

std::string reason(int error) { return std::system_category().message(error); }

bool nothingThere(int error) { return error == ENOENT || error == ENOTDIR; }

std::string notALibrary(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("is ") + kind + ", not a shared library";
}

// Reads exactly `bytes` at `offset`; the size was taken before, so a short read
// means the file shrank under us.
void readAt(int fd, void* into, size_t bytes, uint64_t offset, const std::string& named) {
  auto* at = static_cast<char*>(into);
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, at, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(named, "cannot be read: " + reason(errno));
    if (n == 0) refuse(named, "became shorter while it was being read");
    at += n;
    offset += static_cast<uint64_t>(n);
    bytes -= static_cast<size_t>(n);
  }
}

// Where `count` entries of `entrySize` bytes from `offset` end; none when no file could be that long.
std::optional<uint64_t> extent(uint64_t offset, uint64_t count, uint64_t entrySize) {
  uint64_t bytes = 0, end = 0;
  if (__builtin_mul_overflow(count, entrySize, &bytes) || __builtin_add_overflow(offset, bytes, &end)) return std::nullopt;
  return end;
}

std::string machineText(unsigned elfClass, unsigned byteOrder, std::optional<unsigned> machine) {
  std::string text = elfClass == ELFCLASS64 ? "64-bit" : elfClass == ELFCLASS32 ? "32-bit" : "class " + std::to_string(elfClass);
  text += byteOrder == ELFDATA2LSB ? " little-endian" : byteOrder == ELFDATA2MSB ? " big-endian" : " byte order " + std::to_string(byteOrder);
  if (machine) text += ", machine " + std::to_string(*machine);
  return text;
}

std::string anotherMachine(unsigned elfClass, unsigned byteOrder, std::optional<unsigned> machine) {
  const Ehdr& own = __ehdr_start;
  return "is a shared library for another machine (" + machineText(elfClass, byteOrder, machine) + "; this program is " +
         machineText(own.e_ident[EI_CLASS], own.e_ident[EI_DATA], own.e_machine) + ")";
}

std::string cut(uint64_t size, uint64_t required) {
  return "is not a complete shared library (cut at " + formatCount(size) + " of " + formatCount(required) + " bytes)";
}

std::string typeText(unsigned type) {
  switch (type) {
    case ET_EXEC: return "an ELF program";
    case ET_REL: return "an ELF object file";
    case ET_CORE: return "an ELF core dump";
    default: return "an ELF file of type " + std::to_string(type);
  }
}

// What keeps the regular file `fd` of `size` bytes from being a shared library
// for this machine; empty when nothing does.
std::string defectOf(int fd, uint64_t size, const std::string& named) {
  const Ehdr& own = __ehdr_start;
  if (size == 0) return "is empty, not a shared library";

  unsigned char ident[EI_NIDENT] = {};
  const size_t identBytes = static_cast<size_t>(std::min<uint64_t>(size, EI_NIDENT));
  readAt(fd, ident, identBytes, 0, named);
  if (std::memcmp(ident, ELFMAG, std::min<size_t>(identBytes, SELFMAG)) != 0) return "is not a shared library (no ELF header)";
  if (identBytes > EI_DATA && (ident[EI_CLASS] != own.e_ident[EI_CLASS] || ident[EI_DATA] != own.e_ident[EI_DATA])) {
    // e_machine sits at the same place in every class, in the file's byte order.
    std::optional<unsigned> machine;
    unsigned char bytes[2];
    if (size >= 20) {
      readAt(fd, bytes, 2, 18, named);
      machine = ident[EI_DATA] == ELFDATA2MSB ? (bytes[0] << 8 | bytes[1]) : (bytes[1] << 8 | bytes[0]);
    }
    return anotherMachine(ident[EI_CLASS], ident[EI_DATA], machine);
  }
  if (size < sizeof(Ehdr)) return cut(size, sizeof(Ehdr));

  Ehdr header;
  readAt(fd, &header, sizeof header, 0, named);
  if (header.e_type != ET_DYN) return "is " + typeText(header.e_type) + ", not a shared library";
  if (header.e_machine != own.e_machine) return anotherMachine(ident[EI_CLASS], ident[EI_DATA], header.e_machine);
  if (header.e_phnum == 0) return "is a damaged shared library (it has no program headers)";
  if (header.e_phentsize != sizeof(Phdr))
    return "is a damaged shared library (program headers of " + std::to_string(header.e_phentsize) + " bytes)";

  const std::string impossible = "is a damaged shared library (its headers give offsets no file can have)";
  auto programHeaders = extent(header.e_phoff, header.e_phnum, header.e_phentsize);
  if (!programHeaders) return impossible;
  uint64_t required = std::max<uint64_t>(sizeof(Ehdr), *programHeaders);
  if (header.e_shoff != 0) {
    // With more than 0xff00 sections e_shnum is 0 and section 0 holds the count;
    // the loader reads no section, so the first one is enough to ask for.
    auto sections = extent(header.e_shoff, std::max<uint64_t>(header.e_shnum, 1), header.e_shentsize);
    if (!sections) return impossible;
    required = std::max(required, *sections);
  }
  if (*programHeaders > size) return cut(size, required);

  std::vector<Phdr> segments(header.e_phnum);
  readAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff, named);
  for (const Phdr& s : segments) {
    if (s.p_type == PT_NULL) continue;
    auto end = extent(s.p_offset, 1, s.p_filesz);
    if (!end) return impossible;
    required = std::max(required, *end);
  }
  if (required > size) return cut(size, required);

  // The loader reads the dynamic segment through the memory of the loaded ones.
  for (const Phdr& dynamic : segments) {
    if (dynamic.p_type != PT_DYNAMIC) continue;
    const bool inside = std::any_of(segments.begin(), segments.end(), [&](const Phdr& load) {
      return load.p_type == PT_LOAD && load.p_vaddr <= dynamic.p_vaddr && dynamic.p_filesz <= load.p_filesz &&
             dynamic.p_vaddr - load.p_vaddr <= load.p_filesz - dynamic.p_filesz;
    });
    if (!inside) return "is a damaged shared library (its dynamic segment lies outside its loaded segments)";
  }
  return {};
}

// Whether the object dlopen gave is still, by its name, the file `checked` describes.
bool loadedIsChecked(void* handle, const struct stat& checked) {
  link_map* map = nullptr;
  struct stat loaded {};
  return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && ::stat(map->l_name, &loaded) == 0 &&
         loaded.st_dev == checked.st_dev && loaded.st_ino == checked.st_ino;
}

}  // namespace

void* loadSharedLibrary(const std::filesystem::path& file, const std::string& named) {
  // A look before opening: opening a device or a FIFO can block or act.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    if (nothingThere(errno)) return nullptr;
    refuse(named, "cannot be read: " + reason(errno));
  }
  if (!S_ISREG(st.st_mode)) refuse(named, notALibrary(st.st_mode));
  // Without blocking or taking a terminal, should the path name something else by now.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (nothingThere(errno)) return nullptr;
    refuse(named, "cannot be read: " + reason(errno));
  }
  if (::fstat(fd.get(), &st) != 0) refuse(named, "cannot be read: " + reason(errno));
  if (!S_ISREG(st.st_mode)) refuse(named, notALibrary(st.st_mode));
  if (std::string defect = defectOf(fd.get(), static_cast<uint64_t>(st.st_size), named); !defect.empty()) refuse(named, defect);

  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    refuse(named, std::string("cannot be loaded: ") + (why ? why : "unknown reason"));
  }
  if (!loadedIsChecked(handle, st)) {
    dlclose(handle);
    refuse(named, "was replaced while it was being loaded");
  }
  return handle;
}

}  // namespace eq::rt
