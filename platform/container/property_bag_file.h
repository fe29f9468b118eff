// A control's saved properties, in memory and in a text file a person can read.
#ifndef EQCHARTS_PLATFORM_CONTAINER_PROPERTY_BAG_FILE_H
#define EQCHARTS_PLATFORM_CONTAINER_PROPERTY_BAG_FILE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/control.h"

namespace eq::container {

/// A control's saved properties, held in memory and kept in a text file:
///
///   # eqcharts property bag
///   [Ethylene.Olefane]
///   Temperature = Double:800
///   Caption = String:"two\nlines"
///
/// Types: Integer (16-bit), Long (32-bit), Single, Double, Boolean, String, Empty.
/// Numbers are written so they read back to the same bits (see value_text.h;
/// every NaN becomes the quiet NaN). Keys compare without regard to ASCII case
/// and keep the order in which they were first written. A loaded bag remembers
/// the line of each key and which keys were read, so a container can say
/// where a value that a control refused came from and which keys no one read.
class PropertyBagFile final : public com::PropertyBag {
 public:
  PropertyBagFile() = default;
  virtual ~PropertyBagFile() = default;

  /// Reads a bag file. Throws RuntimeError: FileNotFound when it is absent,
  /// BadFileFormat "<file>:<line>: <what>" when it is malformed or empty.
  /// Reading takes time linear in the size of the file.
  static PropertyBagFile load(const std::filesystem::path& file);
  /// Parses bag text; `origin` names it in error messages and in where().
  static PropertyBagFile parse(std::string_view text, const std::string& origin);
  /// The file text of this bag.
  std::string serialize() const;
  /// Writes the file as rt::writeWholeFile does: a regular file atomically (aside,
  /// then renamed), a FIFO or device in place; on failure the old file stays. Throws RuntimeError.
  void save(const std::filesystem::path& file) const;

  /// ProgID of the control the bag was saved from; empty when not recorded.
  const std::string& progId() const { return progId_; }
  void setProgId(std::string progId) { progId_ = std::move(progId); }

  /// Keys and values in the order they were first written.
  const std::vector<std::pair<std::string, com::Variant>>& entries() const { return entries_; }
  void clear();

  /// ok and *value (the value as stored, unconverted), marking the key read;
  /// falseOk and *value untouched when the key is absent; nullPointer when
  /// value is null.
  com::Result read(std::string_view key, com::Variant* value, com::ErrorInfo* error) override;
  /// ok, replacing a value stored under the same key in place; invalidArgument
  /// (and *error, when given) for an empty key.
  com::Result write(std::string_view key, const com::Variant& value, com::ErrorInfo* error) override;
  /// "<origin>:<line>: Key = Type:value" for a key read from text, the entry
  /// without its place for one written since; empty for an absent key. Key and
  /// value are spelled as the file spells them, shortened and escaped as
  /// rt::quoteForMessage does.
  std::string where(std::string_view key) override;

  /// The keys that no read() asked for, in the bag's order, each with its
  /// place: "<origin>:<line>: Key" (the key alone for one not read from text).
  std::vector<std::string> unreadKeys() const;

 private:
  std::string progId_;
  std::string origin_;
  std::vector<std::pair<std::string, com::Variant>> entries_;
  /// Beside each entry: its line in the text it was parsed from (0 for one
  /// written since) and whether it was read.
  std::vector<size_t> lines_;
  std::vector<bool> read_;
  /// The keys' index, so that reading a bag is linear: open addressing in a
  /// table of a power of two slots, at most half full, each holding a key's
  /// rt::hashIgnoringAsciiCase and its entry's index plus one (0: empty). Flat,
  /// so that a lookup in a large bag costs one cache miss, not one per node.
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;
  };
  std::vector<Slot> index_;

  /// Index of the key's entry, or entries_.size() when it is absent.
  size_t find(std::string_view key) const;
  /// Adds an entry whose key is absent.
  void append(std::string key, com::Variant value, size_t line);
  /// "<origin>:<line>: " for an entry read from text, else nothing.
  std::string place(size_t entry) const;
};

}  // namespace eq::container

#endif
