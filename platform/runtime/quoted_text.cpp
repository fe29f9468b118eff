// Double-quoted text with backslash escapes.
#include "platform/runtime/quoted_text.h"

namespace eq::rt {

// Two uppercase digits, high nibble first: 0xA7 gives "A7".
std::string hexDigits(unsigned char byte) {
  static constexpr char hex[] = "0123456789ABCDEF";
  return {hex[byte >> 4], hex[byte & 15]};
}

// Bytes are handled one at a time, and bytes at 0x80 and above pass unchanged, so UTF-8 sequences
// survive. Other control bytes and DEL become \xHH only in Escaped mode; otherwise they are copied
// raw.
std::string quoteText(std::string_view text, ControlBytes controls) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if ((c < 0x20 || c == 0x7f) && controls == ControlBytes::Escaped) {
          out += "\\x" + hexDigits(c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// `pos` must point at the opening quote. On success it moves past the closing quote so the caller
// can read on; on failure it is unchanged and the reason goes to *what when given.
std::optional<std::string> unquoteText(std::string_view line, size_t& pos, std::string* what, ControlBytes controls) {
  auto fail = [&](std::string message) -> std::optional<std::string> {
    if (what) *what = std::move(message);
    return std::nullopt;
  };
  if (pos >= line.size() || line[pos] != '"') return fail("expected '\"'");
  const bool escaped = controls == ControlBytes::Escaped;
  std::string out;
  size_t i = pos + 1;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      pos = i + 1;
      return out;
    }
    // In Escaped mode a raw byte below 0x20 is refused; a raw DEL is still taken.
    if (escaped && static_cast<unsigned char>(c) < 0x20) return fail("control character in quoted text (write it as an escape)");
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A trailing backslash leaves the loop and reports the missing closing quote.
    if (i + 1 >= line.size()) break;
    char e = line[i + 1];
    i += 2;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // \x is read back only in the mode that writes it.
        if (!escaped) return fail("unknown escape \\x");
        auto digit = [](char h) -> int {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        int hi = i < line.size() ? digit(line[i]) : -1;
        int lo = i + 1 < line.size() ? digit(line[i + 1]) : -1;
        if (hi < 0 || lo < 0) return fail("\\x needs two hexadecimal digits");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        // The byte is outside input: shown as a hex number unless it is printable ASCII.
        if (e > 0x20 && e < 0x7f) return fail(std::string("unknown escape \\") + e);
        return fail("unknown escape: '\\' before the byte 0x" + hexDigits(static_cast<unsigned char>(e)));
    }
  }
  return fail("quoted text has no closing '\"'");
}

}  // namespace eq::rt
