// Case folding, blank trimming and line splitting of ASCII text.
#include "platform/runtime/ascii_text.h"

#include <algorithm>

namespace eq::rt {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLowered(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = asciiLower(c);
  return r;
}

std::string asciiUppered(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

uint32_t hashIgnoringAsciiCase(std::string_view text) {
  // Each byte is folded before it is mixed in, so "ABC" and "abc" give the same hash.
  uint32_t hash = 2166136261u;  // 32-bit FNV-1a
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(asciiLower(c))) * 16777619u;
  return hash;
}

bool lessIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Bytes are compared as unsigned, so UTF-8 bytes (0x80 and above) sort after ASCII whatever
    // the signedness of char.
    return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
  });
}

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // An empty or all-blank text gives an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool nextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  // With no further '\n', the line ends at the end of text; pos then becomes size()+1, and the
  // next call returns false.
  const size_t end = std::min(text.find('\n', pos), text.size());
  line = text.substr(pos, end - pos);
  // Only one '\r' directly before the line end is removed, which handles "\r\n" endings.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = end + 1;
  return true;
}

}  // namespace eq::rt
