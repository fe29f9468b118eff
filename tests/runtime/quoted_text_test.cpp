/*
 * Tests quoteText and unquoteText, which write a string as a double-quoted text and read it back
 * in two forms chosen by ControlBytes. Escaped writes control bytes and DEL as \xHH; Raw writes
 * them as they are and knows no \x. Both write quote, backslash, newline, return and tab as
 * backslash escapes. unquoteText starts at pos and moves it past the closing quote only on
 * success. On failure it returns nullopt and puts the reason in *what.
 */
#include "platform/runtime/quoted_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace eq::rt {
namespace {

using namespace std::string_literals;

// Each written form is read back with ' rest' appended, to check that pos stops right after the
// closing quote.
TEST(QuotedText, WritesEachFormatsFormAndReadsItBack) {
  struct Case {
    std::string text;
    std::string escaped;  // the registry and the property bags
    std::string raw;      // the type-library text
  };
  const Case cases[] = {
      {"plain", "\"plain\"", "\"plain\""},
      {"", "\"\"", "\"\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\"", "\"say \\\"hi\\\" \\\\\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\"", "\"a\\nb\\rc\\td\""},
      {"#;[=]", "\"#;[=]\"", "\"#;[=]\""},
      {"Θ °C", "\"Θ °C\"", "\"Θ °C\""},
      // The one difference: other control bytes and DEL.
      {"\x01\x1f\x7f", "\"\\x01\\x1F\\x7F\"", "\"\x01\x1f\x7f\""},
      {"\0z"s, "\"\\x00z\"", "\"\0z\""s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(quoteText(c.text), c.escaped);
    EXPECT_EQ(quoteText(c.text, ControlBytes::Raw), c.raw);
    for (auto [line, controls] : {std::pair{c.escaped, ControlBytes::Escaped}, std::pair{c.raw, ControlBytes::Raw}}) {
      const std::string text = line + " rest";
      size_t pos = 0;
      std::string what;
      EXPECT_EQ(unquoteText(text, pos, &what, controls), c.text) << what;
      EXPECT_EQ(pos, line.size());
    }
  }
}

// Escaped refuses raw control bytes such as tab and 0x01 that it would itself have escaped, while
// Raw refuses \x, which it never writes. DEL is accepted unescaped by Escaped.
TEST(QuotedText, ReadingRefusesWhatTheFormatNeverWrites) {
  struct Case {
    std::string line;
    ControlBytes controls;
    std::optional<std::string> text;  // nullopt: refused, saying `says`
    const char* says;
  };
  const Case cases[] = {
      // The differences between the formats, kept as they were.
      {"\"a\x01z\"", ControlBytes::Escaped, std::nullopt, "control character"},
      {"\"a\x01z\"", ControlBytes::Raw, "a\x01z", ""},
      {"\"a\tz\"", ControlBytes::Escaped, std::nullopt, "control character"},
      {"\"a\tz\"", ControlBytes::Raw, "a\tz", ""},
      {"\"\\x41\"", ControlBytes::Escaped, "A", ""},
      {"\"\\x41\"", ControlBytes::Raw, std::nullopt, "unknown escape \\x"},
      // Alike in both.
      {"\"\x7f\"", ControlBytes::Escaped, "\x7f", ""},
      {"\"\\x4\"", ControlBytes::Escaped, std::nullopt, "two hexadecimal digits"},
      {"\"\\xg0\"", ControlBytes::Escaped, std::nullopt, "two hexadecimal digits"},
      {"\"\\q\"", ControlBytes::Escaped, std::nullopt, "unknown escape \\q"},
      {"\"\\q\"", ControlBytes::Raw, std::nullopt, "unknown escape \\q"},
      // A byte after the backslash that a message could not show as it is.
      {"\"\\\0\""s, ControlBytes::Escaped, std::nullopt, "'\\' before the byte 0x00"},
      {"\"\\\xc3\xa9\"", ControlBytes::Raw, std::nullopt, "'\\' before the byte 0xC3"},
      {"\"open", ControlBytes::Escaped, std::nullopt, "no closing"},
      {"\"open", ControlBytes::Raw, std::nullopt, "no closing"},
      {"\"ends in \\", ControlBytes::Raw, std::nullopt, "no closing"},
      {"bare", ControlBytes::Escaped, std::nullopt, "expected '\"'"},
      {"", ControlBytes::Raw, std::nullopt, "expected '\"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + (c.controls == ControlBytes::Raw ? " (raw)" : " (escaped)"));
    size_t pos = 0;
    std::string what = "untouched";
    // On success what keeps "untouched" and pos reaches the end; on refusal pos stays at 0.
    EXPECT_EQ(unquoteText(c.line, pos, &what, c.controls), c.text);
    if (c.text) {
      EXPECT_EQ(what, "untouched");
      EXPECT_EQ(pos, c.line.size());
    } else {
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(pos, 0u) << "pos moves only past a whole quoted text";
    }
  }
}

}  // namespace
}  // namespace eq::rt
