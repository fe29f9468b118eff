// Outside input as an error message quotes it.
#include "platform/runtime/message_text.h"

#include "platform/runtime/quoted_text.h"

namespace eq::rt {

namespace {

constexpr std::string_view kCut = "…";

// Length of the well-formed UTF-8 character at text[at] (1 to 4), or 0 when the
// byte there starts none: a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF or a sequence cut short.
size_t utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  const auto continuation = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(i) >= lo && byte(i) <= hi; };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead == 0xE0) return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
  if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return continuation(1) && continuation(2) ? 3 : 0;
  if (lead == 0xF0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  if (lead == 0xF4) return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
  return 0;
}

std::string hexEscape(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += "\\x" + hexDigits(c);
  return out;
}

// One character of `text` as the message shows it.
std::string escapedCharacter(std::string_view character, bool quoted) {
  const bool c1Control = character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
                         static_cast<unsigned char>(character[1]) < 0xA0;
  if (c1Control) return hexEscape(character);
  if (!quoted && (character == "\"" || character == "\\")) return std::string(character);
  const std::string inQuotes = quoteText(character, ControlBytes::Escaped);
  return inQuotes.substr(1, inQuotes.size() - 2);
}

std::string excerpt(std::string_view text, size_t max, bool quoted) {
  std::string out = quoted ? "\"" : "";
  size_t shown = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8Length(text, at);
    const std::string piece = length ? escapedCharacter(text.substr(at, length), quoted) : hexEscape(text.substr(at, 1));
    if (shown + piece.size() > max) {
      out += kCut;
      break;
    }
    out += piece;
    shown += piece.size();
    at += length ? length : 1;
  }
  if (quoted) out += '"';
  return out;
}

}  // namespace

std::string quoteForMessage(std::string_view text, size_t max) { return excerpt(text, max, true); }

std::string escapeForMessage(std::string_view text, size_t max) { return excerpt(text, max, false); }

}  // namespace eq::rt
