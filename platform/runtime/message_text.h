// Outside input as an error message quotes it: short, escaped, one line.
#ifndef EQCHARTS_PLATFORM_RUNTIME_MESSAGE_TEXT_H
#define EQCHARTS_PLATFORM_RUNTIME_MESSAGE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace eq::rt {

/// How many bytes of escaped text a message shows of one piece of input.
inline constexpr size_t kMessageQuoteBytes = 80;

/// `text` in double quotes as quoteText() writes it, for an error message:
/// bytes that are not UTF-8 and C1 control characters are escaped as \xHH too,
/// and at most `max` bytes of escaped text are shown, cut before a character
/// or escape that would not fit and marked by "…" before the closing quote.
/// Reads no further into `text` than it shows, so a huge line costs nothing.
std::string quoteForMessage(std::string_view text, size_t max = kMessageQuoteBytes);

/// The same without the quotes, for text that the message already sets off
/// (a [key path] in brackets): '"' and '\' stand for themselves.
std::string escapeForMessage(std::string_view text, size_t max = kMessageQuoteBytes);

}  // namespace eq::rt

#endif
