/*
 * Checks Guid text and byte forms. Parse accepts the braced 8-4-4-4-12 hex form in either case and
 * gives an empty optional for anything else. toString always writes upper case, so formatting then
 * parsing returns the same Guid.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace eq::com {
namespace {

constexpr Guid kSample = makeGuid(0x01234567, 0x89AB, 0xCDEF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10});

TEST(GuidTest, ParsesEitherCaseAndFormatsUpperCase) {
  for (const char* text : {"{01234567-89AB-CDEF-FEDC-BA9876543210}", "{01234567-89ab-cdef-fedc-ba9876543210}"}) {
    auto g = Guid::parse(text);
    ASSERT_TRUE(g.has_value()) << text;
    EXPECT_EQ(*g, kSample) << text;
  }
  EXPECT_EQ(kSample.toString(), "{01234567-89AB-CDEF-FEDC-BA9876543210}");
  EXPECT_EQ(Guid::parse(kSample.toString()), kSample);
}

// Each string breaks the valid form by one flaw, and parse must give no value at all.
TEST(GuidTest, RejectsMalformedText) {
  const char* bad[] = {
      "",
      "01234567-89AB-CDEF-FEDC-BA9876543210",      // no braces
      "{01234567-89AB-CDEF-FEDC-BA987654321}",     // one digit short
      "{01234567-89AB-CDEF-FEDC-BA98765432100}",   // one digit long
      "{0123456G-89AB-CDEF-FEDC-BA9876543210}",    // not hex
      "{01234567-89AB-CDEF-FEDCBA-98765432100}",   // dash misplaced
      "{01234567+89AB-CDEF-FEDC-BA9876543210}",    // wrong separator
      "(01234567-89AB-CDEF-FEDC-BA9876543210)",    // wrong brackets
      " {01234567-89AB-CDEF-FEDC-BA9876543210}",   // leading blank
  };
  for (const char* text : bad) EXPECT_FALSE(Guid::parse(text).has_value()) << '"' << text << '"';
}

// The first three fields are stored little-endian, so 0x01234567 becomes 67 45 23 01. The eight
// tail bytes follow in the order given.
TEST(GuidTest, BytesAreLittleEndianFieldsThenTheTail) {
  const std::array<uint8_t, 16> expected = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD,
                                            0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(kSample.bytes(), expected);
}

}  // namespace
}  // namespace eq::com
