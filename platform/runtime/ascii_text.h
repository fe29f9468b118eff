// Case folding and blank trimming of ASCII text, the way every text format and
// name lookup of the framework compares names.
#ifndef EQCHARTS_PLATFORM_RUNTIME_ASCII_TEXT_H
#define EQCHARTS_PLATFORM_RUNTIME_ASCII_TEXT_H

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

/// The text without its leading and trailing blanks (spaces and tabs).
std::string_view trimBlanks(std::string_view text);

}  // namespace eq::rt

#endif
