// Reading a whole file, and writing one atomically (or in place where it must be).
#include "platform/runtime/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/runtime/run_time_error.h"

namespace eq::rt {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void raiseIo(const std::string& what, const fs::path& path, int err) {
  ErrorNumber number = (err == ENOENT || err == ENOTDIR) ? ErrorNumber::FileNotFound : ErrorNumber::PermissionDenied;
  raise(number, what + " " + path.string() + ": " + std::strerror(err));
}

/// Writes all of `contents`; the errno of the failed write, or 0.
int writeAll(int fd, std::string_view contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// "/dev/fd/N" or "/proc/<process>/fd/N": an open descriptor of this process.
bool isDescriptorPath(const fs::path& absolute) {
  std::vector<std::string> parts;
  for (const auto& part : absolute.lexically_normal()) parts.push_back(part.string());
  return (parts.size() == 4 && parts[1] == "dev" && parts[2] == "fd") ||
         (parts.size() == 5 && parts[1] == "proc" && parts[3] == "fd");
}

// The path, then each path its links lead to, up to the one that is no link.
std::vector<fs::path> linkChain(const fs::path& given) {
  std::vector<fs::path> chain{given};
  std::error_code ec;
  while (fs::is_symlink(chain.back(), ec)) {
    if (chain.size() > 40) raise(ErrorNumber::FileNotFound, "cannot follow " + given.string() + ": " + std::strerror(ELOOP));
    fs::path target = fs::read_symlink(chain.back(), ec);
    if (ec) raiseIo("cannot follow the link", chain.back(), ec.value());
    chain.push_back(target.is_absolute() ? target : chain.back().parent_path() / target);
  }
  return chain;
}

// True when the path, or a link on the way to what it names, is an open
// descriptor (/dev/stdout leads to /proc/self/fd/1). Such a path names a
// stream the caller handed us, even when the stream is a regular file.
bool namesOpenDescriptor(const std::vector<fs::path>& chain) {
  for (const fs::path& p : chain) {
    std::error_code ec;
    if (isDescriptorPath(fs::absolute(p, ec)) && !ec) return true;
  }
  return false;
}

// Appends, so that a regular file reached through a descriptor keeps what the
// stream already holds; on a FIFO or a device it makes no difference.
void writeInPlace(const fs::path& file, std::string_view contents) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) raiseIo("cannot open", file, errno);
  if (int err = writeAll(fd, contents)) {
    ::close(fd);
    raiseIo("cannot write", file, err);
  }
  if (::close(fd) != 0 && errno != EINTR) raiseIo("cannot write", file, errno);
}

// A name beside `file` that no other writer picks: random, and created with O_EXCL.
int createUniqueTemporary(const fs::path& file, mode_t mode, fs::path* temp) {
  thread_local std::mt19937_64 random{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i) suffix += digits[random() % (sizeof digits - 1)];
    *temp = file;
    *temp += suffix + ".tmp";
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void writeAside(const fs::path& file, const fs::path& folder, std::string_view contents, const struct stat* old) {
  // A new file gets the usual permissions less the umask; an old one keeps its own.
  const mode_t mode = old ? (old->st_mode & 07777) : 0666;
  fs::path temp;
  int fd = createUniqueTemporary(file, old ? 0600 : mode, &temp);
  if (fd < 0) raiseIo("cannot create a temporary file beside", file, errno);
  auto abandon = [&](const std::string& what, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    raiseIo(what, temp, err);
  };
  if (old && ::fchmod(fd, mode) != 0) abandon("cannot set the permissions of", errno);
  if (int err = writeAll(fd, contents)) abandon("cannot write", err);
  if (::fsync(fd) != 0) abandon("cannot flush", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    raiseIo("cannot write", temp, err);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    raiseIo("cannot replace", file, err);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

fs::path followLinks(const fs::path& path) { return linkChain(path).back(); }

std::optional<std::string> readWholeFile(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    raiseIo("cannot open", file, errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    raise(ErrorNumber::PermissionDenied, "cannot read " + file.string() + ": it is a folder");
  }
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      raiseIo("cannot read", file, err);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

void writeWholeFile(const fs::path& given, std::string_view contents) {
  if (given.empty()) raise(ErrorNumber::FileNotFound, "cannot write a file with an empty name");
  const std::vector<fs::path> chain = linkChain(given);
  if (namesOpenDescriptor(chain)) return writeInPlace(given, contents);
  // Write through symbolic links to the file they name, so the links survive.
  const fs::path& file = chain.back();

  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) raise(ErrorNumber::PermissionDenied, "cannot write " + given.string() + ": it is a folder");
    if (!S_ISREG(st.st_mode)) return writeInPlace(file, contents);
  } else if (errno != ENOENT) {
    raiseIo("cannot write", given, errno);
  }
  const bool existed = S_ISREG(st.st_mode);

  // Outputs go where the user said: a folder that is not there is a mistake to report, not to make.
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) {
    if (errno == ENOENT) raise(ErrorNumber::FileNotFound, "cannot write " + given.string() + ": the folder " + folder.string() + " does not exist");
    raiseIo("cannot write " + given.string() + ": the folder", folder, errno);
  }
  if (!S_ISDIR(dir.st_mode)) raise(ErrorNumber::FileNotFound, "cannot write " + given.string() + ": " + folder.string() + " is not a folder");

  writeAside(file, folder, contents, existed ? &st : nullptr);
}

}  // namespace eq::rt
