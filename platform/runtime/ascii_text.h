// Case folding, blank trimming and line splitting of ASCII text, the way every
// text format and name lookup of the framework reads and compares names.
#ifndef EQCHARTS_PLATFORM_RUNTIME_ASCII_TEXT_H
#define EQCHARTS_PLATFORM_RUNTIME_ASCII_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace eq::rt {

/// Only 'A'-'Z' and 'a'-'z' change case; every other byte (UTF-8 included) is
/// left as it is, whatever the process's locale.
char asciiLower(char c);
std::string asciiLowered(std::string_view text);
std::string asciiUppered(std::string_view text);
/// True when the texts differ at most in the case of ASCII letters.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
/// A hash of asciiLowered(text), without making it: texts that
/// equalIgnoringAsciiCase() holds equal hash alike.
uint32_t hashIgnoringAsciiCase(std::string_view text);
/// The order of asciiLowered(a) < asciiLowered(b), without making either.
bool lessIgnoringAsciiCase(std::string_view a, std::string_view b);
/// lessIgnoringAsciiCase as the ordering of a map, which then looks up any string_view.
struct AsciiCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return lessIgnoringAsciiCase(a, b); }
};

/// The text without its leading and trailing blanks (spaces and tabs).
std::string_view trimBlanks(std::string_view text);

/// The line of `text` that starts at `pos`, without its "\n" or "\r\n", and
/// moves pos past it; false when pos is at the end. Lines split as
/// std::getline splits them: a last line without "\n" counts, an empty text
/// has none. The line views `text`, which nothing copies.
bool nextLine(std::string_view text, size_t& pos, std::string_view& line);

}  // namespace eq::rt

#endif
