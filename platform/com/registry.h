#ifndef EQCHARTS_PLATFORM_COM_REGISTRY_H
#define EQCHARTS_PLATFORM_COM_REGISTRY_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eq::com {

/// The registry: a tree of keys with named string values, kept in a text file
/// a person can read. Key paths use '\' between parts ("CLSID\{...}\InprocServer32");
/// the unnamed value of a key has the name "".
/// Every save is atomic (written aside, then renamed); a damaged file is an
/// error with its line number (RuntimeError BadFileFormat) and is never overwritten.
class Registry {
 public:
  /// Loads the file (an absent file is an empty registry).
  static Registry open(const std::filesystem::path& file);
  void save() const;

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
  /// or ~/.local/share/eqcharts/registry.txt.
  static void setLocation(std::filesystem::path file);
  static std::filesystem::path location();

 private:
  std::filesystem::path file_;
  /// key path (case-preserving) -> value name -> value
  std::map<std::string, std::map<std::string, std::string>> keys_;
};

/// Pieces of the container's text files (registry, property bags), kept in one
/// place so both files quote and save alike.
namespace textfile {
/// Double-quoted text: '"' and '\' escaped, \n \r \t, other control bytes as \xHH;
/// other bytes (UTF-8 included) pass unchanged.
std::string quote(std::string_view text);
/// Reads a quoted text that starts at line[pos] ('"'), undoing quote(), and moves
/// pos past the closing quote. nullopt and *what set when it is malformed.
std::optional<std::string> unquote(std::string_view line, size_t& pos, std::string* what);
/// The whole file; nullopt when it does not exist. Throws RuntimeError
/// (PermissionDenied, FileNotFound) with the path when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);
/// Writes <file>.tmp beside the file, flushes it to disk and renames it over
/// the file, so the file is either the old or the new one. Creates missing
/// parent folders and keeps the old file's permissions. Throws RuntimeError
/// (PermissionDenied, FileNotFound) with the path; the old file stays as it was.
void writeAtomically(const std::filesystem::path& file, std::string_view contents);
}  // namespace textfile

}  // namespace eq::com

#endif
