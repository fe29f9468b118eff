// Reading a whole file, and writing one atomically (or in place where it must be).
#include "platform/runtime/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "platform/runtime/descriptor.h"
#include "platform/runtime/number_format.h"
#include "platform/runtime/run_time_error.h"

namespace eq::rt {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void raiseIo(const std::string& what, const fs::path& path, int err, bool folderPart = false) {
  raise(fileErrorNumber(err, folderPart), what + " " + path.string() + ": " + std::strerror(err));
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

// The kernel's protected-symlinks rule: in a sticky, world-writable folder
// (/tmp) anyone may plant a link, so only links of the follower or of the
// folder's owner are followed there. Renaming onto what a planted link names
// would let its owner aim our write at any file we may write.
bool mayFollow(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where the symbolic link `path` leads; nullopt when it is no link, or cannot
// be looked at (the step that uses the path then reports why). The link is
// checked and read through one descriptor, so what is checked is what is followed.
std::optional<fs::path> linkTarget(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;  // the kernel resolves these
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return std::nullopt;
  Descriptor link(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat linkStat {}, folderStat {};
  if (link.get() < 0 || ::fstat(link.get(), &linkStat) != 0 || !S_ISLNK(linkStat.st_mode) || ::fstat(dir.get(), &folderStat) != 0)
    return std::nullopt;
  if (!mayFollow(folderStat, linkStat))
    raise(fileErrorNumber(EACCES), "cannot follow the link " + path.string() + ": it is in the sticky, world-writable folder " +
                                       folder.string() + " and belongs to neither this user nor the folder's owner");
  char target[PATH_MAX];
  ssize_t n = ::readlinkat(link.get(), "", target, sizeof target);
  if (n < 0) raiseIo("cannot follow the link", path, errno);
  if (static_cast<size_t>(n) == sizeof target) raiseIo("cannot follow the link", path, ENAMETOOLONG);
  return fs::path(std::string(target, static_cast<size_t>(n)));
}

// The path, then each path its links lead to, up to the one that is no link.
std::vector<fs::path> linkChain(const fs::path& given) {
  std::vector<fs::path> chain{given};
  while (std::optional<fs::path> target = linkTarget(chain.back())) {
    if (chain.size() > 40) raiseIo("cannot follow", given, ELOOP);
    chain.push_back(target->is_absolute() ? *target : chain.back().parent_path() / *target);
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

// --- removing the temporary file when a signal ends the process ----------------------------

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One slot per temporary file being written. The handler reads the slots, so
// they are fixed buffers and lock-free atomics, never allocated.
enum SlotState : int { kFree, kBusy, kHeld };  // kBusy: the file is being made or renamed
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
TemporarySlot temporarySlots[16];

extern "C" void removeTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : temporarySlots) {
    // A busy slot belongs to another thread, which has these signals blocked
    // while it makes or renames its file: wait (a little) for the outcome.
    int state = slot.state.load(std::memory_order_acquire);
    for (int waited = 0; state == kBusy && waited < 1000; ++waited) {
      ::poll(nullptr, 0, 1);
      state = slot.state.load(std::memory_order_acquire);
    }
    if (state == kHeld) ::unlink(slot.path);
  }
  // The signal is blocked while its handler runs: raised again, it takes its
  // default action as soon as the handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// While one lives, the three signals that end a program remove the temporary
// files. Installed only over the default action; restored when the last
// writer of the process is done.
class EndingSignalsHandled {
 public:
  EndingSignalsHandled() {
    std::lock_guard lock(mutex_);
    if (writers_++ > 0) return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      installed_[i] = false;
      struct sigaction current {};
      if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
        continue;
      struct sigaction ours {};
      ours.sa_handler = removeTemporariesAndEnd;
      sigemptyset(&ours.sa_mask);
      for (int s : kEndingSignals) sigaddset(&ours.sa_mask, s);
      installed_[i] = ::sigaction(kEndingSignals[i], &ours, nullptr) == 0;
    }
  }
  ~EndingSignalsHandled() {
    std::lock_guard lock(mutex_);
    if (--writers_ > 0) return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction current {};
      // Put back the default, unless the program has set an action of its own meanwhile.
      if (installed_[i] && ::sigaction(kEndingSignals[i], nullptr, &current) == 0 && current.sa_handler == removeTemporariesAndEnd)
        ::signal(kEndingSignals[i], SIG_DFL);
    }
  }
  EndingSignalsHandled(const EndingSignalsHandled&) = delete;
  EndingSignalsHandled& operator=(const EndingSignalsHandled&) = delete;

 private:
  static inline std::mutex mutex_;
  static inline int writers_ = 0;
  static inline bool installed_[std::size(kEndingSignals)] = {};
};

// Blocks the three signals in this thread while it lives, so that a temporary
// file never exists without its slot saying so.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndingSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// The new file beside the one it will replace: a name no other writer picks
// (random, created with O_EXCL), removed again unless renamed over the file,
// and removed by a signal that ends the process meanwhile.
class TemporaryFile {
 public:
  // Creates the file; the errno of the failed creation is left in error().
  TemporaryFile(const fs::path& file, mode_t mode) {
    thread_local std::mt19937_64 random{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    EndingSignalsBlocked blocked;
    claimSlot();
    error_ = EEXIST;
    for (int attempt = 0; attempt < 100 && error_ == EEXIST; ++attempt) {
      std::string suffix = ".";
      for (int i = 0; i < 8; ++i) suffix += digits[random() % (sizeof digits - 1)];
      path_ = file;
      path_ += suffix + ".tmp";
      const std::string& name = path_.native();
      if (name.size() >= sizeof slot_->path) {
        error_ = ENAMETOOLONG;
        break;
      }
      std::memcpy(slot_->path, name.c_str(), name.size() + 1);
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      error_ = fd_ < 0 ? errno : 0;
    }
    slot_->state.store(fd_ >= 0 ? kHeld : kFree, std::memory_order_release);
    if (fd_ < 0) slot_ = nullptr;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!slot_) return;
    EndingSignalsBlocked blocked;
    slot_->state.store(kBusy, std::memory_order_release);
    ::unlink(path_.c_str());
    slot_->state.store(kFree, std::memory_order_release);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

  // Closes the file; the errno of a failed close, or 0.
  int close() {
    int err = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return err;
  }
  // Renames the closed file over `file`; the errno of a failed rename, or 0.
  int renameOver(const fs::path& file) {
    EndingSignalsBlocked blocked;
    slot_->state.store(kBusy, std::memory_order_release);
    if (::rename(path_.c_str(), file.c_str()) != 0) {
      int err = errno;
      slot_->state.store(kHeld, std::memory_order_release);
      return err;
    }
    slot_->state.store(kFree, std::memory_order_release);
    slot_ = nullptr;
    return 0;
  }

 private:
  // With the signals blocked: a handler never waits for this thread.
  void claimSlot() {
    while (true) {
      for (TemporarySlot& slot : temporarySlots) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) {
          slot_ = &slot;
          return;
        }
      }
      ::sched_yield();  // more writers at once than slots: wait for one to finish
    }
  }

  EndingSignalsHandled handled_;
  fs::path path_;
  TemporarySlot* slot_ = nullptr;
  int fd_ = -1;
  int error_ = 0;
};

// The old file's owner and group go to its replacement. Root may give it to
// anyone; a user may only keep it their own and set a group they belong to,
// so EPERM leaves the replacement as this user made it.
void keepOwner(int fd, const struct stat& old, const fs::path& file) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (errno == EPERM && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
  if (errno != EPERM) raiseIo("cannot keep the owner of", file, errno);
}

void writeAside(const fs::path& file, const fs::path& folder, std::string_view contents, const struct stat* old) {
  // A new file gets the usual permissions less the umask; an old one keeps its own.
  const mode_t mode = old ? (old->st_mode & 07777) : 0666;
  TemporaryFile temp(file, old ? 0600 : mode);
  if (temp.fd() < 0) raiseIo("cannot create a temporary file beside", file, temp.error(), true);
  if (old) {
    keepOwner(temp.fd(), *old, file);
    // After the owner: changing it clears the set-user and set-group bits.
    if (::fchmod(temp.fd(), mode) != 0) raiseIo("cannot set the permissions of", file, errno);
  }
  if (int err = writeAll(temp.fd(), contents)) raiseIo("cannot write", file, err);
  if (::fsync(temp.fd()) != 0) raiseIo("cannot flush", file, errno);
  if (int err = temp.close()) raiseIo("cannot write", file, err);
  if (int err = temp.renameOver(file)) raiseIo("cannot replace", file, err);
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
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    raiseIo("cannot open", file, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) raiseIo("cannot read", file, errno);
  if (S_ISDIR(st.st_mode)) raise(fileErrorNumber(EISDIR), "cannot read " + file.string() + ": it is a folder");
  const std::string refusal = " bytes; files over " + formatCount(kReadSizeCap) + " bytes are not read";
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kReadSizeCap)
    raise(ErrorNumber::PathFileAccessError, file.string() + " is " + formatCount(static_cast<unsigned long long>(st.st_size)) + refusal);
  std::string text;
  if (S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      raiseIo("cannot read", file, errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // A stream, or a file that grew since it was looked at, is held to the same cap.
    if (text.size() > kReadSizeCap) raise(ErrorNumber::PathFileAccessError, file.string() + " is more than " + formatCount(kReadSizeCap) + refusal);
  }
  return text;
}

void writeWholeFile(const fs::path& given, std::string_view contents) {
  if (given.empty()) raise(fileErrorNumber(ENOENT), "cannot write a file with an empty name");
  const std::vector<fs::path> chain = linkChain(given);
  if (namesOpenDescriptor(chain)) return writeInPlace(given, contents);
  // Write through symbolic links to the file they name, so the links survive.
  const fs::path& file = chain.back();

  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) raise(fileErrorNumber(EISDIR), "cannot write " + given.string() + ": it is a folder");
    if (!S_ISREG(st.st_mode)) return writeInPlace(file, contents);
    // The folder decides whether a file can be renamed over; the file's own
    // permissions decide whether this user may change it.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) raiseIo("cannot write", file, errno);
  } else if (errno != ENOENT) {
    raiseIo("cannot write", given, errno);
  }
  const bool existed = S_ISREG(st.st_mode);

  // Outputs go where the user said: a folder that is not there is a mistake to report, not to make.
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) {
    if (errno == ENOENT)
      raise(fileErrorNumber(ENOENT, true), "cannot write " + given.string() + ": the folder " + folder.string() + " does not exist");
    raiseIo("cannot write " + given.string() + ": the folder", folder, errno, true);
  }
  if (!S_ISDIR(dir.st_mode)) raise(fileErrorNumber(ENOTDIR), "cannot write " + given.string() + ": " + folder.string() + " is not a folder");

  writeAside(file, folder, contents, existed ? &st : nullptr);
}

}  // namespace eq::rt
