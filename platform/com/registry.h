// The registry: keys with named string values, kept in a text file a person can read.
#ifndef EQCHARTS_PLATFORM_COM_REGISTRY_H
#define EQCHARTS_PLATFORM_COM_REGISTRY_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/ascii_text.h"

namespace eq::com {

/// The registry: a tree of keys with named string values, kept in a text file
/// a person can read. Key paths use '\' between parts ("CLSID\{...}\InprocServer32");
/// the unnamed value of a key has the name "".
/// Every save is atomic (written aside, then renamed) and holds the registry's
/// lock; a damaged file is an error with its line number (RuntimeError
/// BadFileFormat) and is never overwritten.
class Registry {
 public:
  /// Loads the file (an absent file is an empty registry).
  static Registry open(const std::filesystem::path& file);
  /// Writes the registry back under its lock. A read-modify-write that other
  /// programs may run at the same time goes through update() instead.
  void save() const;

  /// Opens the registry at `file`, lets `change` modify it and saves it, all
  /// while holding the advisory lock on "<file>.lock", so that concurrent
  /// updates by other processes or threads are applied one after another and
  /// none is lost. Nothing is saved when `change` throws. Throws RuntimeError:
  /// PathFileAccessError (75) naming the lock file when another holder keeps
  /// the lock beyond the lock timeout; for a lock file that cannot be opened,
  /// the number rt::fileErrorNumber gives its errno (76 for a missing folder,
  /// 70 for one this user may not write in); whatever open() and save() throw.
  static void update(const std::filesystem::path& file, const std::function<void(Registry&)>& change);
  /// How long update() and save() wait for the lock (10 s unless set).
  static void setLockTimeout(std::chrono::milliseconds timeout);

  const std::filesystem::path& file() const { return file_; }

  void setValue(std::string_view keyPath, std::string_view name, std::string_view value);
  std::optional<std::string> value(std::string_view keyPath, std::string_view name = "") const;
  bool hasKey(std::string_view keyPath) const;
  /// Removes the key and everything below it; false when it was absent.
  bool removeKey(std::string_view keyPath);
  /// Direct subkey names of a key, sorted.
  std::vector<std::string> subkeys(std::string_view keyPath) const;

  /// Registry location the process uses (set by the container before it
  /// registers or creates anything). Unset: $XDG_DATA_HOME/eqcharts/registry.txt,
  /// or ~/.local/share/eqcharts/registry.txt; only this default location makes
  /// its missing folders when it is first saved. A registry file elsewhere
  /// needs its folder to exist.
  static void setLocation(std::filesystem::path file);
  static std::filesystem::path location();

 private:
  /// Writes the file; the caller holds the lock.
  void write() const;

  /// Names kept as first written, ordered without regard to ASCII case: the
  /// file's order, in which the keys below a path are neighbours.
  using Values = std::map<std::string, std::string, rt::AsciiCaseLess>;
  std::filesystem::path file_;
  /// key path -> value name -> value
  std::map<std::string, Values, rt::AsciiCaseLess> keys_;
};

}  // namespace eq::com

#endif
