// GUID text in the braced registry form, and the identifier as 16 bytes.
#include "platform/com/guid.h"

#include <cstdio>

namespace eq::com {

namespace {

// Maps one hex digit in either case to 0..15; -1 for any other character, which makes readHex
// fail.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits starting at text[pos]; false on any non-hex character.
bool readHex(std::string_view text, size_t pos, int digits, uint64_t& value) {
  // Cleared first because parse reuses one accumulator for every field and each digit shifts into
  // it.
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = hexValue(text[pos + i]);
    if (v < 0) return false;
    // Four bits per digit, most significant first: "1A" gives 0x1, then 0x1A.
    value = (value << 4) | static_cast<uint64_t>(v);
  }
  return true;
}

}  // namespace

std::optional<Guid> Guid::parse(std::string_view text) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  // The size check above keeps these indexes in range; dashes here split the 36 inner characters
  // into 8-4-4-4-12 digits.
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return std::nullopt;
  Guid g;
  uint64_t v = 0;
  if (!readHex(text, 1, 8, v)) return std::nullopt;
  g.data1 = static_cast<uint32_t>(v);
  if (!readHex(text, 10, 4, v)) return std::nullopt;
  g.data2 = static_cast<uint16_t>(v);
  if (!readHex(text, 15, 4, v)) return std::nullopt;
  g.data3 = static_cast<uint16_t>(v);
  for (int i = 0; i < 2; ++i) {
    if (!readHex(text, 20 + 2 * i, 2, v)) return std::nullopt;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  // The last twelve digits, from position 25, fill data4[2..7], two digits per byte.
  for (int i = 0; i < 6; ++i) {
    if (!readHex(text, 25 + 2 * i, 2, v)) return std::nullopt;
    g.data4[2 + i] = static_cast<uint8_t>(v);
  }
  return g;
}

std::string Guid::toString() const {
  char buf[40];
  // Zero-padded widths keep every field at its full digit count, so the 38 characters plus
  // terminator fit the buffer.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

std::array<uint8_t, 16> Guid::bytes() const {
  std::array<uint8_t, 16> b{};
  // Low byte first: data1 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<uint8_t>(data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<uint8_t>(data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) b[8 + i] = data4[i];
  return b;
}

}  // namespace eq::com
