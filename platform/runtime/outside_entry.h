// Outside entries bound at first call by library file name, and the library search folders.
#ifndef EQCHARTS_PLATFORM_RUNTIME_OUTSIDE_ENTRY_H
#define EQCHARTS_PLATFORM_RUNTIME_OUTSIDE_ENTRY_H

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace eq::rt {

/// Folders the container adds to the library search, after the calling
/// library's own folder. Absolute paths only (relative ones are refused with
/// InvalidProcedureCall). The current directory is never searched.
void setLibrarySearchPath(std::vector<std::filesystem::path> folders);
std::vector<std::filesystem::path> librarySearchPath();

/// "X.dll" -> "libX.so"; a name that is not a plain file name (a separator,
/// "..", empty) is refused with FileNotFound.
std::string sharedObjectName(const std::string& libraryFile);

/// Resolves an entry: looks up sharedObjectName(libraryFile) in the folder of
/// the library that holds `caller`, then in librarySearchPath(); the first
/// name found there is loaded by loadSharedLibrary (kept loaded for the
/// process's life), whatever it is, and `entry` resolved in it. Throws
/// RuntimeError(FileNotFound) or RuntimeError(EntryPointNotFound) with the names.
void* resolveOutsideEntry(const void* caller, const std::string& libraryFile, const std::string& entry);

/// A typed outside entry bound at its first successful call and kept bound:
///   static OutsideEntry<SolverFn> solver("ethyl.dll", "ethyleneSolver");
///   solver()(args...);
/// A failed binding raises and is tried again at the next call.
template <class Fn>
class OutsideEntry {
 public:
  OutsideEntry(std::string libraryFile, std::string entry)
      : libraryFile_(std::move(libraryFile)), entry_(std::move(entry)) {}

  Fn* operator()() {
    if (Fn* fn = bound_.load(std::memory_order_acquire)) return fn;
    std::lock_guard lock(mutex_);
    Fn* fn = bound_.load(std::memory_order_relaxed);
    if (!fn) {
      fn = reinterpret_cast<Fn*>(resolveOutsideEntry(reinterpret_cast<const void*>(&anchor), libraryFile_, entry_));
      bound_.store(fn, std::memory_order_release);
    }
    return fn;
  }
  bool bound() const { return bound_.load(std::memory_order_acquire) != nullptr; }

 private:
  // Lives in the library that instantiates the template (hidden visibility), so
  // its address names the calling library.
  static void anchor() {}

  std::string libraryFile_, entry_;
  std::mutex mutex_;
  std::atomic<Fn*> bound_{nullptr};
};

}  // namespace eq::rt

#endif
