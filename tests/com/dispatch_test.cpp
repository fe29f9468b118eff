/*
 * Checks the type-library description in three ways. It writes a sample library to text with
 * serialize and reads it back with parse. It confirms that parse rejects damaged text with a
 * BadFileFormat error naming the damaged line. It looks up members by DISPID and kind, or by name.
 * sampleLibrary is the starting point for every test, and expectSameInterface compares two
 * interfaces field by field.
 */
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include "platform/runtime/run_time_error.h"

namespace eq::com {
namespace {

// Fills every field the text form carries: a dual default interface whose Temperature get and let
// share one DISPID, a negative DISPID, and a help string with quotes, a backslash and a tab. It
// also has several value types, a coclass and a hidden event interface.
TypeLibraryDesc sampleLibrary() {
  TypeLibraryDesc lib;
  lib.name = "Sample";
  lib.libid = makeGuid(0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8});
  lib.majorVersion = 2;
  lib.minorVersion = 11;
  lib.locale = 1032;
  lib.controlLibrary = false;
  lib.importedLibrary = "base lib";
  InterfaceDesc& d = lib.defaultInterface;
  d.name = "_Sample";
  d.iid = makeGuid(0xAAAAAAAA, 0xBBBB, 0xCCCC, {9, 8, 7, 6, 5, 4, 3, 2});
  d.dual = true;
  d.nonExtensible = true;
  d.dispatchable = true;
  // The order of this list matters below: members[0] is the Temperature getter whose help string
  // the quoting test rewrites.
  d.members = {
      {"Temperature", 0x68030001, InvokeKind::PropertyGet, ValueType::Double, "", ""},
      {"Temperature", 0x68030001, InvokeKind::PropertyLet, ValueType::Double, "New_Temperature", ""},
      {"hDC", 0x68030000, InvokeKind::PropertyGet, ValueType::Int32, "", "Says \"hello\" with a \\ and\ta tab"},
      {"Caption", -4, InvokeKind::PropertyGet, ValueType::String, "", ""},
      {"GetData", 0x6003000A, InvokeKind::Method, ValueType::Int16, "", ""},
      {"Flag", 7, InvokeKind::PropertyGet, ValueType::Bool, "", ""},
      {"Ratio", 8, InvokeKind::PropertyGet, ValueType::Single, "", ""},
  };
  lib.coClass = {"Sample", makeGuid(0x12121212, 0x3434, 0x5656, {0, 0, 0, 0, 0, 0, 0, 9}), true, true};
  lib.eventInterface.name = "__Sample";
  lib.eventInterface.iid = makeGuid(0xDDDDDDDD, 0xEEEE, 0xFFFF, {1, 1, 1, 1, 1, 1, 1, 1});
  lib.eventInterface.hidden = true;
  lib.eventInterface.automation = true;
  lib.eventInterface.members = {{"DataReady", 1, InvokeKind::Method, ValueType::Void, "", ""}};
  return lib;
}

// Compares every interface flag, then each member in order. ASSERT on the sizes stops the loop
// before it indexes past the shorter list. SCOPED_TRACE tags each failure with the member's name.
void expectSameInterface(const InterfaceDesc& a, const InterfaceDesc& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.iid, b.iid);
  EXPECT_EQ(a.dual, b.dual);
  EXPECT_EQ(a.hidden, b.hidden);
  EXPECT_EQ(a.nonExtensible, b.nonExtensible);
  EXPECT_EQ(a.automation, b.automation);
  EXPECT_EQ(a.dispatchable, b.dispatchable);
  ASSERT_EQ(a.members.size(), b.members.size());
  for (size_t i = 0; i < a.members.size(); ++i) {
    SCOPED_TRACE(a.members[i].name);
    EXPECT_EQ(a.members[i].name, b.members[i].name);
    EXPECT_EQ(a.members[i].id, b.members[i].id);
    EXPECT_EQ(a.members[i].kind, b.members[i].kind);
    EXPECT_EQ(a.members[i].type, b.members[i].type);
    EXPECT_EQ(a.members[i].letArgumentName, b.members[i].letArgumentName);
    EXPECT_EQ(a.members[i].helpString, b.members[i].helpString);
  }
}

// Round trip: parse(serialize(lib)) must match lib field by field, and the parsed copy must
// serialize to the identical text.
TEST(TypeLibraryTest, TextFormReadsBackEveryField) {
  const TypeLibraryDesc lib = sampleLibrary();
  const std::string text = lib.serialize();
  const TypeLibraryDesc back = TypeLibraryDesc::parse(text);
  EXPECT_EQ(back.name, lib.name);
  EXPECT_EQ(back.libid, lib.libid);
  EXPECT_EQ(back.majorVersion, 2);
  EXPECT_EQ(back.minorVersion, 11);
  EXPECT_EQ(back.locale, 1032u);
  EXPECT_FALSE(back.controlLibrary);
  EXPECT_EQ(back.importedLibrary, "base lib");
  expectSameInterface(back.defaultInterface, lib.defaultInterface);
  expectSameInterface(back.eventInterface, lib.eventInterface);
  EXPECT_EQ(back.coClass.name, "Sample");
  EXPECT_EQ(back.coClass.clsid, lib.coClass.clsid);
  EXPECT_TRUE(back.coClass.control);
  EXPECT_TRUE(back.coClass.creatable);
  // A second serialize giving the same text shows that parsing drops nothing serialize writes,
  // including fields not checked one by one above.
  EXPECT_EQ(back.serialize(), text);
}

// Each case sets the getter's help string and checks the exact token written. A bare word stays
// unquoted, while '#' or a space forces quotes. Bytes 0x07, 0x7F and 0x01 are written raw, not
// escaped, and 0x01 alone leaves the token unquoted. Every case must parse back unchanged.
TEST(TypeLibraryTest, TokensAreQuotedOnlyWhenTheyMustBeAndKeepControlBytesRaw) {
  struct Case {
    std::string help;
    std::string written;
  };
  const Case cases[] = {
      {"Plain", " help Plain\n"},
      {"a#b", " help \"a#b\"\n"},
      {"two words", " help \"two words\"\n"},
      {"bell\x07 del\x7f", " help \"bell\x07 del\x7f\"\n"},
      {"ctl\x01", " help ctl\x01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TypeLibraryDesc lib = sampleLibrary();
    lib.defaultInterface.members[0].helpString = c.help;
    const std::string text = lib.serialize();
    // The search includes the preceding "Double Temperature", so the match is the token written
    // for this getter and not another help record.
    EXPECT_NE(text.find("Double Temperature" + c.written), std::string::npos) << text;
    EXPECT_EQ(TypeLibraryDesc::parse(text).defaultInterface.members[0].helpString, c.help);
  }
}

// Each case damages the good text in one place. Parse must throw a RuntimeError with
// BadFileFormat, a "line N:" naming the damaged line, and a phrase describing the fault.
TEST(TypeLibraryTest, MalformedTextNamesItsLine) {
  const std::string good = sampleLibrary().serialize();
  // Only the first occurrence is replaced; the EXPECT_NE flags a needle that is absent from the
  // serialized text.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // Gives the 1-based line of a needle's first occurrence by counting the newlines before it. For
  // example, a needle on the third line has two newlines before it and gives 3.
  auto lineOf = [&](const std::string& needle) {
    size_t at = good.find(needle);
    return 1 + std::count(good.begin(), good.begin() + static_cast<long>(at), '\n');
  };
  struct Case {
    std::string text;
    long line;
    const char* says;
  };
  const Case cases[] = {
      {"", 1, "does not start with"},
      {replaced("libid {11111111", "libid {1111111X"), lineOf("libid {"), "malformed identifier"},
      {replaced("member get 0x68030001", "member fetch 0x68030001"), lineOf("member get 0x68030001"), "unknown member kind"},
      {replaced("Double Temperature\n", "Float Temperature\n"), lineOf("Double Temperature\n"), "unknown value type"},
      {replaced("0x6003000A", "0x6003000Z"), lineOf("0x6003000A"), "malformed DISPID"},
      {replaced("help \"Says", "help \"Says\\q"), lineOf("help \"Says"), "unknown escape"},
      {replaced("\"base lib\"", "\"base lib"), lineOf("\"base lib\""), "no closing"},
      {replaced("locale 1032", "colour red"), lineOf("locale 1032"), "unknown record \"colour\""},
      {good.substr(0, good.rfind("end")), lineOf("member method 0x00000001"), "has no \"end\""},
      {replaced("interface event", "interface default"), lineOf("interface event"), "a second default interface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      TypeLibraryDesc::parse(c.text);
      ADD_FAILURE() << "parsed";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.number(), rt::ErrorNumber::BadFileFormat);
      const std::string what = e.what();
      EXPECT_NE(what.find("line " + std::to_string(c.line) + ":"), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

// find must match both the DISPID and the invoke kind: hDC has no let, and GetData is a method,
// not a get. findName ignores case but needs the whole name, so the prefix "GetDat" finds nothing.
TEST(InterfaceDescTest, FindsByIdAndKindAndByNameIgnoringCase) {
  const TypeLibraryDesc lib = sampleLibrary();
  const InterfaceDesc& itf = lib.defaultInterface;
  const MemberDesc* let = itf.find(0x68030001, InvokeKind::PropertyLet);
  ASSERT_NE(let, nullptr);
  EXPECT_EQ(let->letArgumentName, "New_Temperature");
  EXPECT_EQ(itf.find(0x68030000, InvokeKind::PropertyLet), nullptr);
  EXPECT_EQ(itf.find(0x6003000A, InvokeKind::PropertyGet), nullptr);
  const MemberDesc* byName = itf.findName("GETDATA");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->id, 0x6003000A);
  EXPECT_EQ(itf.findName("GetDat"), nullptr);
}

}  // namespace
}  // namespace eq::com
