// Double-quoted text with backslash escapes, the one quoting of our text
// formats (registry, property bags, the type-library text).
#ifndef EQCHARTS_PLATFORM_RUNTIME_QUOTED_TEXT_H
#define EQCHARTS_PLATFORM_RUNTIME_QUOTED_TEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eq::rt {

/// How a format carries the control bytes other than \n \r \t (and DEL).
enum class ControlBytes {
  /// Written as \xHH; read back from \xHH, and a raw one inside the quotes is an
  /// error. The registry and the property bags: a person reads those files.
  Escaped,
  /// Written and read as they are; \x is no escape. The type-library text,
  /// which has always carried them so.
  Raw,
};

/// The byte as two upper-case hexadecimal digits ("0A"), as the escapes spell it.
std::string hexDigits(unsigned char byte);

/// The text in double quotes: '"' and '\' escaped, \n \r \t, control bytes as
/// `controls` says; other bytes (UTF-8 included) pass unchanged.
std::string quoteText(std::string_view text, ControlBytes controls = ControlBytes::Escaped);

/// Reads a quoted text that starts at line[pos] ('"'), undoing quoteText() with
/// the same `controls`, and moves pos past the closing quote. nullopt, with
/// *what saying why, when it is malformed.
std::optional<std::string> unquoteText(std::string_view line, size_t& pos, std::string* what,
                                       ControlBytes controls = ControlBytes::Escaped);

}  // namespace eq::rt

#endif
