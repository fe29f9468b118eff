/*
 * Tests the runtime's number formatting and parsing against tables of cases. formatNumber renders
 * a double or a float through a digit pattern, using either the separator it is given or one taken
 * from the user's locale variables. parseLeadingNumber reads the number at the start of a text,
 * and formatCount groups digits with commas. The UserLocale fixture saves LC_ALL, LC_NUMERIC and
 * LANG before each test and restores or unsets them afterwards. kParseCases is run twice, once
 * plainly and once with the process locale set to Greek, so both runs must agree.
 */
#include "platform/runtime/number_format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/expect_error.h"

namespace eq::rt {
namespace {

using eq::testing::expectError;

// The locale-dependent tests assert, rather than skip, when this locale is missing, so a machine
// without it reports failures.
constexpr const char* kGreek = "el_GR.UTF-8";

struct FormatCase {
  double value;
  const char* pattern;
  const char* expected;
};

// 2.675 and 1.005 are stored as doubles slightly below their decimal text. So 2.68 and 1.01 show
// that rounding follows the shortest decimal text, not the binary value.
TEST(NumberFormat, FormatsWithPatterns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      // No digit before the separator under "##.0".
      {0.5, "##.0", ".5"}, {0.0, "##.0", ".0"}, {0.04, "##.0", ".0"}, {0.05, "##.0", ".1"},
      {100.0, "##.0", "100.0"}, {75.5, "##.0", "75.5"}, {25.16, "##.0", "25.2"}, {0.96, "##.0", "1.0"},
      // Half away from zero, on the number's decimal text.
      {450.4, "##0", "450"}, {450.5, "##0", "451"}, {450.6, "##0", "451"}, {0.5, "##0", "1"},
      {85.25, "##0.0", "85.3"}, {0.125, "##0.00", "0.13"}, {2.675, "##0.00", "2.68"}, {1.005, "0.00", "1.01"},
      {99.96, "##0.0", "100.0"}, {9.96, "##.0", "10.0"}, {0.4, "##0", "0"}, {0.0001, "##0", "0"},
      // Signs; a number that rounds to zero shows none.
      {-5.0, "##0.0", "-5.0"}, {-0.5, "##0", "-1"}, {-0.05, "##.0", "-.1"}, {-0.04, "##0.0", "0.0"}, {-0.0, "##0", "0"},
      // Every integer digit is shown.
      {1234567.0, "##0", "1234567"}, {1e20, "##0", "100000000000000000000"}, {123.456, "0", "123"},
      {5.0, "000", "005"}, {1e-300, "##0.0", "0.0"},
      // Optional decimals drop trailing zeros.
      {1.5, "0.0#", "1.5"}, {1.25, "0.0#", "1.25"}, {1.0, "0.0#", "1.0"}, {2.0, "#.##", "2"}, {2.5, "#.##", "2.5"},
      {nan, "##0", "NaN"}, {inf, "##0.0", "Infinity"}, {-inf, "##.0", "-Infinity"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(formatNumber(c.value, c.pattern, "."), c.expected) << c.value << " with \"" << c.pattern << '"';
}

TEST(NumberFormat, SinglesRoundOnTheirOwnDecimalText) {
  // 85.35f is 85.3499984741... as a double; as a single it reads 85.35.
  EXPECT_EQ(formatNumber(85.35f, "##0.0", "."), "85.4");
  // Widening first exposes the binary value just below 85.35, so the same digits round down to
  // 85.3. The float call therefore cannot be answered by widening to double and formatting that.
  EXPECT_EQ(formatNumber(double(85.35f), "##0.0", "."), "85.3");
  EXPECT_EQ(formatNumber(450.5f, "##0", "."), "451");
  // -0.04 rounds to zero at one decimal, and the sign is then dropped, as it is for doubles.
  EXPECT_EQ(formatNumber(-0.04f, "##0.0", "."), "0.0");
}

// The third argument replaces only the decimal separator, and a pattern with no '.' emits none at
// all.
TEST(NumberFormat, UsesTheGivenSeparator) {
  EXPECT_EQ(formatNumber(1234.5, "##0.0", ","), "1234,5");
  EXPECT_EQ(formatNumber(0.5, "##.0", ","), ",5");
  EXPECT_EQ(formatNumber(100.0, "##0", ","), "100");
}

// The message quotes the pattern. A ',' grouping, a second '.', a suffix and a letter all fall
// outside the accepted patterns.
TEST(NumberFormat, RefusesUnknownPatterns) {
  for (const char* pattern : {"0,0", "0.0.0", "##0 %", "x"})
    expectError([&] { formatNumber(1.0, pattern, "."); }, ErrorNumber::InvalidProcedureCall, {pattern});
}

struct ParseCase {
  const char* text;
  double expected;
};

// The parser stops at the first byte that cannot extend the number. '1,5' gives 1 because ',' is
// never a separator here. '2e+x' gives 2 because an exponent with no digits is left unread. Text
// with no digits gives 0, and an underflow such as 1e-400 also gives 0 rather than an error.
const ParseCase kParseCases[] = {
    {"0.0", 0.0},        {"100", 100.0},    {"  12.5abc", 12.5}, {"-3", -3.0},     {"+4.25", 4.25},
    {".5", 0.5},         {"5.", 5.0},       {"1e3", 1000.0},     {"1E-2", 0.01},   {"1.5e+2x", 150.0},
    {"2e", 2.0},         {"2e+", 2.0},      {"2e+x", 2.0},       {"\t7", 7.0},     {"  -0.25e1", -2.5},
    {"1,5", 1.0},        {"abc", 0.0},      {"", 0.0},           {"-", 0.0},       {".", 0.0},
    {"1e-400", 0.0},     {"0.000e999", 0.0}, {"123456789012345678901234567890", 1.2345678901234568e29},
    {"0.1", 0.1},
};

TEST(NumberParse, ReadsTheLeadingNumber) {
  for (const ParseCase& c : kParseCases) EXPECT_EQ(parseLeadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

// A magnitude beyond the double range, positive or negative, raises Overflow naming the text. In
// kParseCases, by contrast, 1e-400 quietly gives 0.
TEST(NumberParse, TooLargeANumberOverflows) {
  for (const char* text : {"1e400", "-1e400", "99999e99999"})
    expectError([&] { parseLeadingNumber(text); }, ErrorNumber::Overflow, {text});
}

TEST(FormatCount, GroupsThreeDigitsWithCommas) {
  const std::pair<unsigned long long, const char*> cases[] = {
      {0, "0"},           {999, "999"},         {1000, "1,000"},          {20000, "20,000"},
      {190312, "190,312"}, {1000000, "1,000,000"}, {18446744073709551615ull, "18,446,744,073,709,551,615"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(formatCount(count), text) << count;
}

// Sets the locale variables for one test and puts them back afterwards.
class UserLocale : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};

  // Only variables that are set are recorded; saved_ stays nullopt for the others, so TearDown
  // unsets them.
  void SetUp() override {
    for (size_t i = 0; i < 3; ++i)
      if (const char* value = std::getenv(kVariables[i])) saved_[i] = value;
  }
  void TearDown() override {
    for (size_t i = 0; i < 3; ++i) {
      if (saved_[i])
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVariables[i]);
    }
  }
  // nullptr unsets the variable.
  void setVariables(const char* all, const char* numeric, const char* lang) {
    const char* values[] = {all, numeric, lang};
    for (size_t i = 0; i < 3; ++i) {
      if (values[i])
        setenv(kVariables[i], values[i], 1);
      else
        unsetenv(kVariables[i]);
    }
  }
  // Probes with newlocale, not setlocale, so the check leaves the process locale untouched. The
  // handle is freed at once.
  static bool greekInstalled() {
    locale_t loc = newlocale(LC_NUMERIC_MASK, kGreek, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return false;
    freelocale(loc);
    return true;
  }

  std::optional<std::string> saved_[3];
};

struct LocaleCase {
  const char* all;
  const char* numeric;
  const char* lang;
  const char* separator;
};

TEST_F(UserLocale, SeparatorFollowsTheLocaleVariables) {
  ASSERT_TRUE(greekInstalled()) << "the locale " << kGreek << " is not installed; run scripts/setup.sh as root";
  // The rows show the precedence: a non-empty LC_ALL wins, then a non-empty LC_NUMERIC, then LANG,
  // and an empty value counts as unset. An LC_ALL naming a locale that does not exist gives '.'
  // and does not fall through to the lower variables.
  const LocaleCase cases[] = {
      {"C", nullptr, nullptr, "."},
      {"POSIX", kGreek, kGreek, "."},
      {nullptr, nullptr, nullptr, "."},
      {kGreek, nullptr, nullptr, ","},
      {kGreek, "C", "C", ","},
      {nullptr, kGreek, "C", ","},
      {"", kGreek, "C", ","},
      {nullptr, nullptr, kGreek, ","},
      {"", "", kGreek, ","},
      {"xx_NOWHERE.UTF-8", kGreek, kGreek, "."},
      {"C.UTF-8", nullptr, nullptr, "."},
  };
  for (const LocaleCase& c : cases) {
    setVariables(c.all, c.numeric, c.lang);
    EXPECT_EQ(userDecimalSeparator(), c.separator) << "LC_ALL=" << (c.all ? c.all : "(unset)")
                                                   << " LC_NUMERIC=" << (c.numeric ? c.numeric : "(unset)")
                                                   << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
}

// Without a separator argument, each call reads the locale variables anew, as the switch back to C
// shows.
TEST_F(UserLocale, GreekDisplayUsesTheDecimalComma) {
  ASSERT_TRUE(greekInstalled()) << "the locale " << kGreek << " is not installed; run scripts/setup.sh as root";
  setVariables(kGreek, nullptr, nullptr);
  EXPECT_EQ(formatNumber(0.5, "##.0"), ",5");
  EXPECT_EQ(formatNumber(85.25, "##0.0"), "85,3");
  EXPECT_EQ(formatNumber(100.0, "##0"), "100");
  setVariables("C", nullptr, nullptr);
  EXPECT_EQ(formatNumber(0.5, "##.0"), ".5");
}

// userDecimalSeparator must read the variables without switching the process: the LC_NUMERIC name
// and localeconv's point must both stay as they were.
TEST_F(UserLocale, ReadingTheLocaleLeavesTheProcessLocaleAlone) {
  ASSERT_TRUE(greekInstalled()) << "the locale " << kGreek << " is not installed; run scripts/setup.sh as root";
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  setVariables(kGreek, nullptr, nullptr);
  ASSERT_EQ(userDecimalSeparator(), ",");
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

// Here the process locale itself uses ','. Matching kParseCases, where '1,5' still gives 1, shows
// that the parser does not follow LC_NUMERIC.
TEST_F(UserLocale, ParsingIgnoresTheProcessLocale) {
  ASSERT_TRUE(greekInstalled()) << "the locale " << kGreek << " is not installed; run scripts/setup.sh as root";
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, kGreek), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  for (const ParseCase& c : kParseCases) EXPECT_EQ(parseLeadingNumber(c.text), c.expected) << '"' << c.text << '"';
  // UserLocale restores only the environment variables, so the process locale is put back here.
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
}  // namespace eq::rt
