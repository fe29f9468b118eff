// The registry file: reading, the key tree with case-blind names, and saving under its lock.
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/runtime/ascii_text.h"
#include "platform/runtime/message_text.h"
#include "platform/runtime/quoted_text.h"
#include "platform/runtime/run_time_error.h"
#include "platform/runtime/whole_file.h"

namespace eq::com {

namespace {

using rt::ErrorNumber;

constexpr std::string_view kHeader = "# eqcharts registry";

// Key paths and value names compare as the registry always has: without
// regard to ASCII case (the maps' order).

std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// A key path is non-empty parts separated by single backslashes, without
// control characters (the file keeps one key per line) or a closing bracket
// (which ends the key on its line).
void checkKeyPath(std::string_view path) {
  bool bad = path.empty();
  for (std::string_view part : splitPath(path)) bad = bad || part.empty();
  for (unsigned char c : path) bad = bad || c < 0x20 || c == 0x7f || c == ']';
  if (bad) rt::raise(ErrorNumber::InvalidProcedureCall, "invalid registry key path [" + rt::escapeForMessage(path) + "]");
}

// The keys below the key at `path` (not that key itself): those that start
// with "<path>\\", which sort together, before "<path>]".
template <class Map>
auto keysBelow(Map& keys, std::string_view path) {
  return std::pair{keys.lower_bound(std::string(path) + '\\'), keys.lower_bound(std::string(path) + ']')};
}

[[noreturn]] void raiseFormat(const std::filesystem::path& file, size_t line, const std::string& what) {
  rt::raise(ErrorNumber::BadFileFormat, file.string() + ":" + std::to_string(line) + ": " + what);
}

std::mutex locationMutex;
std::filesystem::path& configuredLocation() {
  static std::filesystem::path location;
  return location;
}

std::atomic<int64_t> lockTimeoutMs{10'000};

std::filesystem::path defaultLocation() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is ignored as the
  // base-directory convention asks.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return std::filesystem::path(data) / "eqcharts" / "registry.txt";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/')
    rt::raise(ErrorNumber::FileNotFound, "no registry location: neither XDG_DATA_HOME nor HOME is an absolute folder");
  return std::filesystem::path(home) / ".local" / "share" / "eqcharts" / "registry.txt";
}

// The default location is ours to set up; a registry the user named must have its folder.
void makeDefaultFolder(const std::filesystem::path& file) {
  {
    std::lock_guard lock(locationMutex);
    if (!configuredLocation().empty()) return;
  }
  std::filesystem::path standard;
  try {
    standard = defaultLocation();
  } catch (const rt::RuntimeError&) {
    return;  // no default location: the file is one the caller named
  }
  if (file != standard) return;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    rt::raise(rt::fileErrorNumber(ec.value(), true), "cannot create the registry folder " + file.parent_path().string() + ": " + ec.message());
}

// The advisory lock on "<registry>.lock" that serialises the registry's
// read-modify-writes across processes. The lock file stays: removing it would
// let two writers lock two different files. It sits beside the file a link
// names, so every path to one registry shares one lock.
class RegistryLock {
 public:
  explicit RegistryLock(const std::filesystem::path& registry) {
    const std::filesystem::path file = rt::followLinks(registry);
    const std::filesystem::path lockFile = file.string() + ".lock";
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
      const int err = errno;
      // A lock file this user may not write still locks (flock needs only a
      // descriptor); when there is none to open, the first refusal is what went wrong.
      if (err == EACCES) fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd_ < 0) {
        std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        std::error_code ec;
        if (err == ENOENT && !std::filesystem::is_directory(folder, ec))
          rt::raise(rt::fileErrorNumber(err, true), "cannot write " + registry.string() + ": the folder " + folder.string() + " does not exist");
        // Creating the lock file looks for its folder: ENOENT means a part of it is missing.
        rt::raise(rt::fileErrorNumber(err, true), "cannot open the registry lock " + lockFile.string() + ": " + std::strerror(err));
      }
    }
    // Poll rather than block, so a holder that never lets go gives an error, not a hang.
    const auto timeout = std::chrono::milliseconds(lockTimeoutMs.load());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      if (err != EWOULDBLOCK && err != EINTR) {
        ::close(fd_);
        rt::raise(rt::fileErrorNumber(err), "cannot lock the registry lock " + lockFile.string() + ": " + std::strerror(err));
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd_);
        rt::raise(rt::fileErrorNumber(EWOULDBLOCK), "the registry " + registry.string() + " is in use: another program held its lock " +
                                                     lockFile.string() + " for more than " + std::to_string(timeout.count()) + " ms");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RegistryLock() { ::close(fd_); }  // closing the descriptor releases the lock
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

Registry Registry::open(const std::filesystem::path& file) {
  Registry registry;
  registry.file_ = file;
  std::optional<std::string> text = rt::readWholeFile(file);
  if (!text || text->empty()) return registry;

  size_t lineNumber = 0;
  size_t next = 0;
  std::string_view line;
  Values* current = nullptr;
  while (rt::nextLine(*text, next, line)) {
    ++lineNumber;
    if (lineNumber == 1) {
      if (rt::trimBlanks(line) != kHeader) raiseFormat(file, 1, "not a registry file (the first line must be \"" + std::string(kHeader) + "\")");
      continue;
    }
    line = rt::trimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']') raiseFormat(file, lineNumber, "key line does not end with ']'");
      std::string_view path = line.substr(1, line.size() - 2);
      try {
        checkKeyPath(path);
      } catch (const rt::RuntimeError&) {
        raiseFormat(file, lineNumber, "invalid key path [" + rt::escapeForMessage(path) + "]");
      }
      // A saved file lists its keys in order, so the hint at the end makes each insertion constant time.
      const size_t before = registry.keys_.size();
      auto slot = registry.keys_.emplace_hint(registry.keys_.end(), path, Values{});
      if (registry.keys_.size() == before) raiseFormat(file, lineNumber, "key [" + rt::escapeForMessage(path) + "] appears twice");
      current = &slot->second;
      continue;
    }

    if (!current) raiseFormat(file, lineNumber, "value outside a key (a [key] line must come first)");
    std::string name;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      std::string what;
      auto parsed = rt::unquoteText(line, pos, &what);
      if (!parsed) raiseFormat(file, lineNumber, "value name: " + what);
      name = std::move(*parsed);
      if (name.empty()) raiseFormat(file, lineNumber, "empty value name (the unnamed value is written @)");
    } else {
      raiseFormat(file, lineNumber, "expected [key], @ = \"value\" or \"name\" = \"value\"");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') raiseFormat(file, lineNumber, "expected '=' after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::string what;
    auto value = rt::unquoteText(line, pos, &what);
    if (!value) raiseFormat(file, lineNumber, "value: " + what);
    if (pos != line.size()) raiseFormat(file, lineNumber, "unexpected text after the value");
    if (current->contains(name))
      raiseFormat(file, lineNumber, "value " + (name.empty() ? std::string("@") : rt::quoteForMessage(name)) + " appears twice in its key");
    current->emplace_hint(current->end(), std::move(name), std::move(*value));
  }
  return registry;
}

void Registry::save() const {
  makeDefaultFolder(file_);
  RegistryLock lock(file_);
  write();
}

void Registry::update(const std::filesystem::path& file, const std::function<void(Registry&)>& change) {
  makeDefaultFolder(file);
  RegistryLock lock(file);
  Registry registry = open(file);
  change(registry);
  registry.write();
}

void Registry::setLockTimeout(std::chrono::milliseconds timeout) { lockTimeoutMs = timeout.count(); }

void Registry::write() const {
  // Both maps are in the file's order already.
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [path, values] : keys_) {
    out += "\n[" + path + "]\n";
    for (const auto& [name, value] : values) out += (name.empty() ? std::string("@") : rt::quoteText(name)) + " = " + rt::quoteText(value) + "\n";
  }
  rt::writeWholeFile(file_, out);
}

void Registry::setValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  checkKeyPath(keyPath);
  auto existing = keys_.find(keyPath);
  if (existing == keys_.end()) {
    // A new key takes the spelling its parents already have, part by part:
    // that of the first key (in the file's order) at or below each parent.
    std::string spelled;
    size_t end = 0;
    do {
      end = keyPath.find('\\', end + 1);
      const size_t length = end == std::string_view::npos ? keyPath.size() : end;
      const std::string_view parent = keyPath.substr(0, length);
      auto at = keys_.find(parent);
      if (at == keys_.end()) {
        auto [first, last] = keysBelow(keys_, parent);
        if (first != last) at = first;
      }
      if (at != keys_.end())
        spelled = at->first.substr(0, length);
      else
        spelled += keyPath.substr(spelled.size(), length - spelled.size());
    } while (end != std::string_view::npos);
    existing = keys_.emplace(std::move(spelled), Values{}).first;
  }
  auto slot = existing->second.find(name);
  if (slot != existing->second.end())
    slot->second = std::string(value);
  else
    existing->second.emplace(std::string(name), std::string(value));
}

std::optional<std::string> Registry::value(std::string_view keyPath, std::string_view name) const {
  auto key = keys_.find(keyPath);
  if (key == keys_.end()) return std::nullopt;
  auto slot = key->second.find(name);
  if (slot == key->second.end()) return std::nullopt;
  return slot->second;
}

bool Registry::hasKey(std::string_view keyPath) const {
  if (keyPath.empty()) return false;
  if (keys_.contains(keyPath)) return true;
  auto [first, last] = keysBelow(keys_, keyPath);
  return first != last;
}

bool Registry::removeKey(std::string_view keyPath) {
  if (keyPath.empty()) return false;
  auto [first, last] = keysBelow(keys_, keyPath);
  bool removed = first != last;
  keys_.erase(first, last);
  if (auto key = keys_.find(keyPath); key != keys_.end()) {
    keys_.erase(key);
    removed = true;
  }
  return removed;
}

std::vector<std::string> Registry::subkeys(std::string_view keyPath) const {
  // Sorted without regard to case, each spelled as in the first key (in the file's order) that has it.
  std::set<std::string, rt::AsciiCaseLess> names;
  auto [first, last] = keyPath.empty() ? std::pair{keys_.begin(), keys_.end()} : keysBelow(keys_, keyPath);
  const std::string prefix = keyPath.empty() ? std::string() : std::string(keyPath) + '\\';
  for (auto it = first; it != last;) {
    std::string_view rest = std::string_view(it->first).substr(prefix.size());
    const size_t cut = rest.find('\\');
    std::string_view child = rest.substr(0, cut);
    names.emplace(child);
    // Past a grandchild, skip the rest of that child's subtree: one step per child, not per key.
    if (cut == std::string_view::npos)
      ++it;
    else
      it = keys_.lower_bound(prefix + std::string(child) + ']');
  }
  return {names.begin(), names.end()};
}

void Registry::setLocation(std::filesystem::path file) {
  std::lock_guard lock(locationMutex);
  configuredLocation() = std::move(file);
}

std::filesystem::path Registry::location() {
  {
    std::lock_guard lock(locationMutex);
    if (!configuredLocation().empty()) return configuredLocation();
  }
  return defaultLocation();
}

}  // namespace eq::com
