#include "platform/runtime/ascii_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eq::rt {
namespace {

TEST(AsciiText, ComparesIgnoringTheCaseOfAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"ProgID", "PROGID", true},
      {"clsid\\{AB}", "CLSID\\{ab}", true},
      {"", "", true},
      {"Temperature", "Temperatur", false},
      {"@[\\]^_", "`{|}~\x7f", false},  // one bit apart from the letters' case bit, but no letters
      {"\xc3\x84", "\xc3\xa4", false},  // UTF-8 letters keep their case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(equalIgnoringAsciiCase(c.b, c.a), c.equal);
    if (c.equal) {
      EXPECT_EQ(hashIgnoringAsciiCase(c.a), hashIgnoringAsciiCase(c.b));  // an index finds either spelling
    }
  }
}

TEST(AsciiText, OrdersAsTheLoweredTextsWouldWithoutMakingThem) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"ABC", "abd", true},
      {"abd", "ABC", false},
      {"ProgID", "progid", false},     // equal: neither is less
      {"P\\a!", "p\\A\\x", true},   // '!' sorts before the backslash
      {"P\\a\\x", "p\\A_", true},   // and '_' after it, after 'Z' is folded to 'z'
      {"Z", "_", false},               // 'z' (0x7A) after '_' (0x5F), though 'Z' (0x5A) is before
      {"ab", "abc", true},
      {"\xc3\xa4", "a", false},        // bytes above ASCII compare unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    EXPECT_EQ(lessIgnoringAsciiCase(c.a, c.b), c.less);
    EXPECT_EQ(lessIgnoringAsciiCase(c.a, c.b), asciiLowered(c.a) < asciiLowered(c.b));
  }
}

TEST(AsciiText, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(asciiLowered("Vitrane.CTL @[\xc3\x84]"), "vitrane.ctl @[\xc3\x84]");
  EXPECT_EQ(asciiUppered("Vitrane.ctl `{\xc3\xa4}"), "VITRANE.CTL `{\xc3\xa4}");
}

TEST(AsciiText, TrimsSpacesAndTabsAtBothEnds) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {" \t Name = 1 \t ", "Name = 1"}, {"Name", "Name"}, {" \t ", ""}, {"", ""},
      {"\nkey\r", "\nkey\r"},  // line ends are not blanks
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},  // nor is a no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(trimBlanks(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(AsciiText, SplitsLinesAsGetlineDoesWithoutTheirEnds) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},  // a final line end makes no empty line
      {"one\n\n", {"one", ""}},
      {"\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\r\nb\rc", {"a\r", "b\rc"}},  // only the "\r" before "\n" goes
      {"\r", {""}},
      {"nul\0inside\nx"s, {"nul\0inside"s, "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    std::vector<std::string> lines;
    size_t pos = 0;
    std::string_view line;
    while (nextLine(c.text, pos, line)) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(nextLine(c.text, pos, line));  // the end stays the end
  }
}

}  // namespace
}  // namespace eq::rt
