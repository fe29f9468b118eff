#include "platform/runtime/message_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace eq::rt {
namespace {

using namespace std::string_literals;

// True when every byte sequence is well-formed UTF-8 and no byte is a control byte.
bool isPrintableUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(MessageText, QuotesAtMostEightyBytesEscapedAndMarksTheCut) {
  const std::string a78(78, 'a'), a79(79, 'a'), a80(80, 'a');
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"Temperature", "\"Temperature\""},
      {"", "\"\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"Θερμοκρασία °C", "\"Θερμοκρασία °C\""},
      // Up to 80 bytes whole; one more is cut.
      {a80, "\"" + a80 + "\""},
      {a80 + "b", "\"" + a80 + "…\""},
      // A cut right after a two-byte character that just fits, and one that would split it.
      {a78 + "é" + "zz", "\"" + a78 + "é…\""},
      {a79 + "é", "\"" + a79 + "…\""},
      {a78 + "😀", "\"" + a78 + "…\""},
      // An escape is never split either: \x01 takes four bytes.
      {a78 + "\x01", "\"" + a78 + "…\""},
      {a78 + "\n", "\"" + a78 + "\\n\""},
      // NUL and other control bytes.
      {"a\0b\x01\x1f\x7f\r\n\t"s, "\"a\\x00b\\x01\\x1F\\x7F\\r\\n\\t\""},
      // Not UTF-8: a stray continuation, a byte that never starts one, an overlong
      // '/', a surrogate, a sequence cut short, a code point above U+10FFFF.
      {"\x80x\xffy", "\"\\x80x\\xFFy\""},
      {"\xc0\xaf", "\"\\xC0\\xAF\""},
      {"\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},
      {"\xe2\x82", "\"\\xE2\\x82\""},
      {"\xe2\x82x", "\"\\xE2\\x82x\""},
      {"\xf4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
      // C1 controls are escaped although they are well-formed.
      {"\xc2\x9b[2J", "\"\\xC2\\x9B[2J\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(quoteForMessage(c.text), c.quoted);
  }
}

TEST(MessageText, AMegabyteLineOfAnyBytesBecomesOneShortPrintableLine) {
  std::mt19937 random(16);
  std::string line(1 << 20, '\0');
  for (char& c : line) c = static_cast<char>(random());
  for (const std::string& text : {line, std::string(1 << 20, '\0'), std::string(1 << 20, 'x')}) {
    const std::string quoted = quoteForMessage(text);
    EXPECT_LE(quoted.size(), 2 + kMessageQuoteBytes + std::string("…").size());
    EXPECT_TRUE(quoted.ends_with("…\"")) << quoted;
    EXPECT_TRUE(isPrintableUtf8(quoted)) << quoted;
  }
}

TEST(MessageText, EscapingWithoutQuotesLeavesQuotesAndBackslashesAlone) {
  struct Case {
    std::string text;
    size_t max;
    std::string shown;
  };
  const Case cases[] = {
      {"CLSID\\{AB}\\InprocServer32", 80, "CLSID\\{AB}\\InprocServer32"},
      {"say \"hi\"", 80, "say \"hi\""},
      {"Line\nBreak\x01", 80, "Line\\nBreak\\x01"},
      {"abcdef", 4, "abcd…"},
      {"ab\x01", 4, "ab…"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeForMessage(c.text, c.max), c.shown) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace eq::rt
