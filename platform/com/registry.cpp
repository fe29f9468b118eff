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
#include <sstream>
#include <thread>

#include "platform/runtime/ascii_text.h"
#include "platform/runtime/quoted_text.h"
#include "platform/runtime/run_time_error.h"
#include "platform/runtime/whole_file.h"

namespace eq::com {

namespace {

using rt::ErrorNumber;

constexpr std::string_view kHeader = "# eqcharts registry";

// Key paths and value names compare as the registry always has: without
// regard to ASCII case.
using rt::asciiLowered;
using rt::equalIgnoringAsciiCase;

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
  if (bad) rt::raise(ErrorNumber::InvalidProcedureCall, "invalid registry key path \"" + std::string(path) + "\"");
}

// True when `key` is `ancestor` itself or lies below it.
bool isWithin(std::string_view key, std::string_view ancestor) {
  if (key.size() < ancestor.size() || !equalIgnoringAsciiCase(key.substr(0, ancestor.size()), ancestor)) return false;
  return key.size() == ancestor.size() || key[ancestor.size()] == '\\';
}

template <class Map>
auto findNoCase(Map& map, std::string_view name) {
  return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return equalIgnoringAsciiCase(entry.first, name); });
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

  std::istringstream in(*text);
  std::string rawLine;
  size_t lineNumber = 0;
  std::map<std::string, std::string>* current = nullptr;
  while (std::getline(in, rawLine)) {
    ++lineNumber;
    std::string_view line = rawLine;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (rt::trimBlanks(line) != kHeader) raiseFormat(file, 1, "not a registry file (the first line must be \"" + std::string(kHeader) + "\")");
      continue;
    }
    line = rt::trimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']') raiseFormat(file, lineNumber, "key line does not end with ']'");
      std::string path(line.substr(1, line.size() - 2));
      try {
        checkKeyPath(path);
      } catch (const rt::RuntimeError&) {
        raiseFormat(file, lineNumber, "invalid key path \"" + path + "\"");
      }
      if (findNoCase(registry.keys_, path) != registry.keys_.end()) raiseFormat(file, lineNumber, "key [" + path + "] appears twice");
      current = &registry.keys_[path];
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
    if (findNoCase(*current, name) != current->end())
      raiseFormat(file, lineNumber, "value " + (name.empty() ? std::string("@") : rt::quoteText(name)) + " appears twice in its key");
    (*current)[name] = std::move(*value);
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
  std::vector<const std::pair<const std::string, std::map<std::string, std::string>>*> keys;
  for (const auto& entry : keys_) keys.push_back(&entry);
  std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return asciiLowered(a->first) < asciiLowered(b->first); });

  std::string out = std::string(kHeader) + "\n";
  for (const auto* key : keys) {
    out += "\n[" + key->first + "]\n";
    std::vector<const std::pair<const std::string, std::string>*> values;
    for (const auto& v : key->second) values.push_back(&v);
    std::sort(values.begin(), values.end(), [](auto a, auto b) { return asciiLowered(a->first) < asciiLowered(b->first); });
    for (const auto* v : values) out += (v->first.empty() ? std::string("@") : rt::quoteText(v->first)) + " = " + rt::quoteText(v->second) + "\n";
  }
  rt::writeWholeFile(file_, out);
}

void Registry::setValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  checkKeyPath(keyPath);
  auto existing = findNoCase(keys_, keyPath);
  if (existing == keys_.end()) {
    // A new key takes the spelling its parents already have, part by part.
    std::vector<std::string_view> parts = splitPath(keyPath);
    std::string spelled;
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string candidate = spelled.empty() ? std::string(parts[i]) : spelled + "\\" + std::string(parts[i]);
      for (const auto& entry : keys_) {
        if (isWithin(entry.first, candidate)) {
          candidate = entry.first.substr(0, candidate.size());
          break;
        }
      }
      spelled = std::move(candidate);
    }
    existing = keys_.emplace(std::move(spelled), std::map<std::string, std::string>{}).first;
  }
  auto& values = existing->second;
  auto slot = findNoCase(values, name);
  if (slot != values.end())
    slot->second = std::string(value);
  else
    values.emplace(std::string(name), std::string(value));
}

std::optional<std::string> Registry::value(std::string_view keyPath, std::string_view name) const {
  auto key = findNoCase(keys_, keyPath);
  if (key == keys_.end()) return std::nullopt;
  auto slot = findNoCase(key->second, name);
  if (slot == key->second.end()) return std::nullopt;
  return slot->second;
}

bool Registry::hasKey(std::string_view keyPath) const {
  if (keyPath.empty()) return false;
  return std::any_of(keys_.begin(), keys_.end(), [&](const auto& entry) { return isWithin(entry.first, keyPath); });
}

bool Registry::removeKey(std::string_view keyPath) {
  if (keyPath.empty()) return false;
  size_t removed = std::erase_if(keys_, [&](const auto& entry) { return isWithin(entry.first, keyPath); });
  return removed > 0;
}

std::vector<std::string> Registry::subkeys(std::string_view keyPath) const {
  std::vector<std::string> names;
  for (const auto& entry : keys_) {
    std::string_view rest;
    if (keyPath.empty()) {
      rest = entry.first;
    } else {
      if (!isWithin(entry.first, keyPath) || entry.first.size() == keyPath.size()) continue;
      rest = std::string_view(entry.first).substr(keyPath.size() + 1);
    }
    std::string_view child = rest.substr(0, rest.find('\\'));
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return equalIgnoringAsciiCase(n, child); })) names.emplace_back(child);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return asciiLowered(a) < asciiLowered(b); });
  return names;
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
