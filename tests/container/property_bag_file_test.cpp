/*
 * Tests PropertyBagFile, the text form of a control's saved properties. The text is a header line,
 * an optional [ProgID] line and one Key = Type:value line per entry. Bags are filled with write,
 * queried with read, turned to text with serialize or save and back with parse or load; keys
 * compare without case and keep their order. The tests pin the exact spelling of each type, round
 * trips that keep every bit, refusal of damaged text with file:line messages, and failed saves
 * that leave the old file whole. They also cover how PropertyBagAccess skips defaults, tracks
 * unread keys and reports failed conversions.
 */
#include "platform/container/property_bag_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "platform/container/value_text.h"
#include "platform/control/control_object.h"
#include "tests/support/expect_error.h"
#include "tests/support/large_files.h"
#include "tests/support/temp_folder.h"

namespace eq::container {
namespace {

using com::Variant;
using com::VarType;
using rt::ErrorNumber;
using eq::testing::expectError;
using eq::testing::entriesOf;
using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;

// Same type and same bits; any NaN matches any NaN of the same type (the file keeps no payload).
void expectSameStored(const Variant& expected, const Variant& actual, const std::string& key) {
  // Types must match before the values are read, because the conversions below would otherwise
  // compare across types; ASSERT stops this helper at the first mismatch.
  ASSERT_EQ(expected.type(), actual.type()) << key;
  if (expected.type() == VarType::Double && std::isnan(expected.toDouble())) {
    EXPECT_TRUE(std::isnan(actual.toDouble())) << key;
  } else if (expected.type() == VarType::Single && std::isnan(expected.toSingle())) {
    EXPECT_TRUE(std::isnan(actual.toSingle())) << key;
  } else if (expected.type() == VarType::Double) {
    // Comparing raw bits tells -0.0 from 0.0 and checks denormals exactly, which == on floating
    // values would not.
    EXPECT_EQ(std::bit_cast<uint64_t>(expected.toDouble()), std::bit_cast<uint64_t>(actual.toDouble())) << key;
  } else if (expected.type() == VarType::Single) {
    EXPECT_EQ(std::bit_cast<uint32_t>(expected.toSingle()), std::bit_cast<uint32_t>(actual.toSingle())) << key;
  } else {
    EXPECT_TRUE(expected == actual) << key;
  }
}

// Every stored type with its extreme values, plus keys that would be misread if left unquoted,
// must survive save and load with the same bits and the same order. Saving the loaded bag must
// give the same text.
TEST(PropertyBagFile, EveryTypeAndEdgeValueReadsBackWithTheSameBits) {
  using D = std::numeric_limits<double>;
  using F = std::numeric_limits<float>;
  const std::vector<std::pair<std::string, Variant>> entries = {
      {"IntMin", int16_t{-32768}},
      {"IntMax", int16_t{32767}},
      {"LongMin", int32_t{INT32_MIN}},
      {"LongMax", int32_t{INT32_MAX}},
      {"SingleTenth", 0.1f},
      {"SingleDenormal", F::denorm_min()},
      {"SingleMax", F::max()},
      {"SingleNegZero", -0.0f},
      {"SingleNaN", F::quiet_NaN()},
      {"SingleInf", F::infinity()},
      {"Temperature", 800.0},
      {"Feed", 0.4},
      {"ReactionDegree", 25.16},
      {"Huge", 1e308},
      {"Max", D::max()},
      {"Lowest", D::lowest()},
      {"Denormal", D::denorm_min()},
      {"LargestDenormal", std::nextafter(D::min(), 0.0)},
      {"Clicked", static_cast<double>(512.34f)},
      {"NegZero", -0.0},
      {"NaN", D::quiet_NaN()},
      {"NegativeNaN", -D::quiet_NaN()},
      {"Inf", D::infinity()},
      {"NegInf", -D::infinity()},
      {"True", true},
      {"False", false},
      {"Text", std::string("quote \" back \\ line\n tab\t ctl\x01 Θερμοκρασία")},
      {"EmptyText", std::string()},
      {"Nothing", Variant()},
      {"key with spaces = and \"quotes\"", int32_t{7}},
      // First characters that begin a [ProgID], a comment or a quoted key on a line of their own.
      {"[Bracket", int32_t{1}},
      {"#Hash", int32_t{2}},
      {";Semicolon", int32_t{3}},
      {"\"Quote", int32_t{4}},
  };
  PropertyBagFile bag;
  bag.setProgId("Ethylene.Olefane");
  for (const auto& [key, value] : entries) ASSERT_EQ(bag.write(key, value, nullptr), com::res::ok) << key;

  TempFolder dir;
  const auto file = dir / "bag.txt";
  bag.save(file);
  // save leaves only the target file in the folder, with no temporary beside it.
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bag.txt"});

  PropertyBagFile back = PropertyBagFile::load(file);
  EXPECT_EQ(back.progId(), "Ethylene.Olefane");
  ASSERT_EQ(back.entries().size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back.entries()[i].first, entries[i].first);  // order kept
    expectSameStored(entries[i].second, back.entries()[i].second, entries[i].first);
  }
  // The text form is stable: saving what was loaded gives the same file.
  EXPECT_EQ(back.serialize(), readText(file));
}

// Each line is exactly Key = Type:value, with the shortest digits that read back, lower-case nan,
// inf and true, and a String in quotes with its inner quote escaped.
TEST(PropertyBagFile, NumbersAreSpelledForPeopleAndReadBack) {
  struct Case {
    Variant value;
    const char* line;
  };
  const Case cases[] = {
      {800.0, "K = Double:800"},     {0.4, "K = Double:0.4"},       {-0.0, "K = Double:-0"},
      {std::nan(""), "K = Double:nan"}, {-HUGE_VAL, "K = Double:-inf"}, {1e308, "K = Double:1e+308"},
      {int16_t{1}, "K = Integer:1"}, {int32_t{-7}, "K = Long:-7"},   {0.1f, "K = Single:0.1"},
      {true, "K = Boolean:true"},    {std::string("a\"b"), "K = String:\"a\\\"b\""},
  };
  for (const Case& c : cases) {
    PropertyBagFile bag;
    bag.write("K", c.value, nullptr);
    EXPECT_EQ(bag.serialize(), std::string("# eqcharts property bag\n") + c.line + "\n");
  }
}

// The parser tolerates CRLF endings, ; comments, blank lines, spaces around every part, a plus
// sign, upper-case exponents and upper-case INF.
TEST(PropertyBagFile, HandWrittenSpellingsAreAccepted) {
  const std::string text =
      "# eqcharts property bag\r\n"
      "; a comment\n"
      "\n"
      "  Temperature   =   Double :  +600.5  \n"
      "Pressure = Double:-INF\n"
      "Feed = Double:1E-3\n"
      "Small = Double:4.9406564584124654e-324\n"
      "\"Quoted Key\" = String:\"v\"\n";
  PropertyBagFile bag = PropertyBagFile::parse(text, "hand.txt");
  Variant v;
  ASSERT_EQ(bag.read("temperature", &v, nullptr), com::res::ok);  // keys compare without case
  EXPECT_EQ(v.toDouble(), 600.5);
  bag.read("Pressure", &v, nullptr);
  EXPECT_EQ(v.toDouble(), -HUGE_VAL);
  bag.read("Feed", &v, nullptr);
  EXPECT_EQ(v.toDouble(), 1e-3);
  bag.read("Small", &v, nullptr);
  // The full-length denormal text must parse to the smallest Double rather than be refused as
  // underflow, the way parseDouble refuses 1e-400.
  EXPECT_EQ(v.toDouble(), std::numeric_limits<double>::denorm_min());
  bag.read("Quoted Key", &v, nullptr);
  EXPECT_EQ(v.toString(), "v");
}

// Each damaged text must make load throw BadFileFormat with a message that starts with file:line:
// and contains the fragment. 1e999 is refused as not a Double rather than saturated, and the
// spelled-out word infinity is refused. A ProgID line is accepted only before any entry and only
// once. Keys that differ only in case count as duplicates.
TEST(PropertyBagFile, DamagedFileNamesItsLineAndStaysUntouched) {
  struct Case {
    const char* text;
    int line;
    const char* fragment;
  };
  const Case cases[] = {
      {"", 1, "empty (a bag starts with \"# eqcharts property bag\")"},
      {"Temperature = Double:600\n", 1, "not a property bag"},
      {"# eqcharts property bag\nTemperature Double:600\n", 2, "Key = Type:value"},
      {"# eqcharts property bag\n\nTemperature = 600\n", 3, "Type:value"},
      {"# eqcharts property bag\nTemperature = Float:600\n", 2, "unknown type \"Float\""},
      {"# eqcharts property bag\nTemperature = Double:6OO\n", 2, "\"6OO\" is not a Double"},
      {"# eqcharts property bag\nTemperature = Double:1e999\n", 2, "\"1e999\" is not a Double"},
      {"# eqcharts property bag\nTemperature = Double:infinity\n", 2, "not a Double"},
      {"# eqcharts property bag\nTemperature = Double:\n", 2, "not a Double"},
      {"# eqcharts property bag\nSulfurDioxideFeed = Integer:40000\n", 2, "not a 16-bit Integer"},
      {"# eqcharts property bag\nSulfurDioxideFeed = Long:1.5\n", 2, "not a 32-bit Long"},
      {"# eqcharts property bag\nFlag = Boolean:yes\n", 2, "not a Boolean"},
      {"# eqcharts property bag\nName = String:\"open\n", 2, "no closing"},
      {"# eqcharts property bag\nName = String:\"v\" x\n", 2, "after the String"},
      {"# eqcharts property bag\nName = String:bare\n", 2, "String value"},
      {"# eqcharts property bag\nA = Long:1\na = Long:2\n", 3, "twice"},
      {"# eqcharts property bag\nA = Long:1\n[Late.ProgId]\n", 3, "[ProgID]"},
      {"# eqcharts property bag\n[First.ProgId]\n[Second.ProgId]\n", 3, "[ProgID]"},
      {"# eqcharts property bag\n = Long:1\n", 2, "empty key"},
      {"# eqcharts property bag\nNothing = Empty:x\n", 2, "not empty"},
  };
  TempFolder dir;
  const auto file = dir / "bag.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    writeText(file, c.text);
    // load must only read: after every failure the text and the modification time are checked to
    // be unchanged.
    const auto before = std::filesystem::last_write_time(file);
    expectError([&] { PropertyBagFile::load(file); }, ErrorNumber::BadFileFormat,
                {file.string() + ":" + std::to_string(c.line) + ": ", c.fragment});
    EXPECT_EQ(readText(file), c.text);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
  }
  // A missing file is File not found, not a format error.
  expectError([&] { PropertyBagFile::load(dir / "absent.txt"); }, ErrorNumber::FileNotFound, {"absent.txt"});
}

// A save that fails partway must leave the previously saved file whole and no temporary behind;
// once writing is possible again, saving replaces the file.
TEST(PropertyBagFile, FailedSaveKeepsTheGoodFileAndLeavesNoTemporary) {
  TempFolder dir;
  const auto file = dir / "bag.txt";
  PropertyBagFile bag;
  bag.write("Temperature", 600.0, nullptr);
  bag.save(file);
  const std::string good = readText(file);

  bag.write("Temperature", 700.0, nullptr);
  bag.write("Padding", std::string(100, 'x'), nullptr);
  {
    // Caps file size at the old file's length, so the longer new text cannot be written in full;
    // the cap ends with this block.
    eq::testing::FileSizeLimit limit(good.size());
    EXPECT_THROW(bag.save(file), rt::RuntimeError);
  }
  EXPECT_EQ(readText(file), good);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bag.txt"});

  bag.save(file);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bag.txt"});
  Variant v;
  PropertyBagFile::load(file).read("Temperature", &v, nullptr);
  EXPECT_EQ(v.toDouble(), 700.0);
}

TEST(PropertyBagFile, ReadAnswersFalseForAbsentKeysAndLeavesTheValueAlone) {
  PropertyBagFile bag;
  bag.write("Pressure", std::string("abc"), nullptr);
  bag.write("Pressure", std::string("abd"), nullptr);  // replaced in place
  EXPECT_EQ(bag.entries().size(), 1u);

  Variant value(123.5);  // sentinel
  EXPECT_EQ(bag.read("Feed", &value, nullptr), com::res::falseOk);
  EXPECT_EQ(value.toDouble(), 123.5);
  // A null destination is refused even when the key is absent.
  EXPECT_EQ(bag.read("Feed", nullptr, nullptr), com::res::nullPointer);

  // The bag hands back what is stored; converting it is the reader's business.
  ASSERT_EQ(bag.read("PRESSURE", &value, nullptr), com::res::ok);
  EXPECT_EQ(value.type(), VarType::String);
  expectError([&] { (void)value.toDouble(); }, ErrorNumber::TypeMismatch);

  com::ErrorInfo error;
  // An empty key is refused with invalidArgument, and the reason goes into the ErrorInfo
  // description.
  EXPECT_EQ(bag.write("", 1.0, &error), com::res::invalidArgument);
  EXPECT_NE(error.description.find("empty property key"), std::string::npos);
}

// PropertyBagAccess::writeProperty stores a value only if it differs from its default, so Long 1
// against an Integer default of 1 is skipped. readProperty returns the default for any key the bag
// lacks.
TEST(PropertyBagFile, ValuesEqualToTheirDefaultAreNotStoredAndReadBackAsTheDefault) {
  PropertyBagFile bag;
  control::PropertyBagAccess access(bag);
  access.writeProperty("Temperature", 800.0, 800.0);               // equal: skipped
  access.writeProperty("SulfurDioxideFeed", int32_t{1}, int16_t{1});  // equal across widths: skipped
  access.writeProperty("ReactionDegree", 25.16, 0.0);                // differs: stored
  ASSERT_EQ(bag.entries().size(), 1u);
  EXPECT_EQ(bag.entries()[0].first, "ReactionDegree");

  PropertyBagFile back = PropertyBagFile::parse(bag.serialize(), "saved");
  control::PropertyBagAccess reader(back);
  EXPECT_EQ(reader.readProperty("Temperature", 800.0).toDouble(), 800.0);
  EXPECT_EQ(reader.readProperty("SulfurDioxideFeed", int16_t{1}).toInt32(), 1);
  EXPECT_EQ(reader.readProperty("ReactionDegree", 0.0).toDouble(), 25.16);
  EXPECT_EQ(reader.readProperty("Pressure", 250.0).toDouble(), 250.0);  // never written
}

// Each bad line carries about a megabyte of text. The error must stay brief, quoting at most
// eighty bytes when it quotes the text at all.
TEST(PropertyBagFile, AMessageQuotesAtMostEightyBytesOfTheBadText) {
  using namespace std::string_literals;
  // Each line is about a megabyte, a NUL byte and a byte that is not UTF-8 included.
  const std::string junk = std::string(1 << 20, 'x') + "\0\xff"s;
  struct Case {
    std::string line;
    bool quotesIt;  // false: the message says what is wrong without quoting the text
  };
  // junk is built with the s suffix so its NUL byte stays in the string. The lines starting with a
  // and A repeat one key in another case, and the two bracketed lines give a second ProgID.
  const Case cases[] = {
      {"Temperature = Double:" + junk, true},
      {"Temperature = " + junk + ":1", true},
      {junk + " = Double:x", true},
      {"\"" + std::string(1 << 20, 'x') + "\\x00\xff\" Double:1", true},  // a quoted key spells its NUL as an escape
      {"Name = String:\"" + junk, false},
      {"a" + junk + " = Long:2\nA" + junk + " = Long:3", true},
      {"[" + junk + "]\n[Second]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    eq::testing::expectBriefError([&] { PropertyBagFile::parse("# eqcharts property bag\n" + c.line + "\n", "bag.txt"); },
                                  ErrorNumber::BadFileFormat, c.quotesIt);
  }
}

// No timing here: a reader that compares each key with every earlier one takes
// minutes on this bag and runs into the test's time limit.
TEST(PropertyBagFile, TwoHundredThousandKeysLoadAndDuplicatesAreStillFound) {
  // Two hundred thousand entries test that loading, lookup without case and the duplicate check
  // all scale; the bag's text comes from largeBagText.
  constexpr size_t kKeys = 200'000;
  const std::string text = eq::testing::largeBagText(kKeys);
  TempFolder dir;
  writeText(dir / "large.bag", text);
  PropertyBagFile bag = PropertyBagFile::load(dir / "large.bag");
  ASSERT_EQ(bag.entries().size(), kKeys);
  EXPECT_EQ(bag.entries()[kKeys - 1].first, "Key 199999");
  Variant v;
  ASSERT_EQ(bag.read("key199998", &v, nullptr), com::res::ok);
  EXPECT_EQ(v.toDouble(), 199998.5);
  ASSERT_EQ(bag.read("KEY 50008", &v, nullptr), com::res::ok);
  EXPECT_EQ(v.toInt32(), 50008);
  EXPECT_EQ(bag.serialize(), text);
  // Two keys were read above, so all the others remain unread.
  EXPECT_EQ(bag.unreadKeys().size(), kKeys - 2);

  // A key that repeats one far back, in another case, is refused with its line.
  expectError([&] { PropertyBagFile::parse(text + "key_2 = Long:1\n", "large.bag"); }, ErrorNumber::BadFileFormat,
              {"large.bag:" + std::to_string(kKeys + 3) + ": key \"key_2\" appears twice"});
}

// where gives file:line: followed by the entry in canonical form, with spaces collapsed and 1E3
// written as 1000, and with the key in the file's spelling rather than the lookup's. A String
// longer than eighty bytes is cut with an ellipsis. An entry written in memory has no file:line,
// and an absent key gives an empty string.
TEST(PropertyBagFile, WhereNamesTheLineAndTheEntryAsTheFileSpellsIt) {
  const std::string text =
      "# eqcharts property bag\n"
      "[Vitralab.Vitrane]\n"
      "Temperature = String:\"hot\"\n"
      "\n"
      "  \"Two words\" =  Double : 1E3\n"
      "Note = String:\"" + std::string(200, 'n') + "\"\n"
      "Nothing = Empty:\n";
  PropertyBagFile bag = PropertyBagFile::parse(text, "dir/bag.txt");
  bag.write("Written", int16_t{7}, nullptr);
  struct Case {
    const char* key;
    std::string where;
  };
  const Case cases[] = {
      {"TEMPERATURE", "dir/bag.txt:3: Temperature = String:\"hot\""},
      {"two words", "dir/bag.txt:5: \"Two words\" = Double:1000"},
      {"Note", "dir/bag.txt:6: Note = String:\"" + std::string(80, 'n') + "…\""},
      {"Nothing", "dir/bag.txt:7: Nothing = Empty:"},
      {"Written", "Written = Integer:7"},  // no line: not read from the text
      {"Absent", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bag.where(c.key), c.where) << c.key;
  bag.write("Temperature", 600.0, nullptr);
  EXPECT_EQ(bag.where("Temperature"), "Temperature = Double:600");  // replaced: the file no longer says so
}

// unreadKeys lists each entry not yet read as file:line: key, in file order. A read through
// PropertyBagAccess in any case marks its entry, and reading an absent key marks nothing.
TEST(PropertyBagFile, UnreadKeysAreNamedWithTheirLinesWhateverTheCaseTheyWereReadIn) {
  PropertyBagFile bag = PropertyBagFile::parse(
      "# eqcharts property bag\n"
      "Temperature = Double:500\n"
      "Temprature = Double:500\n"
      "\"Sulfur Dioxide\" = Long:3\n"
      "SulfurDioxideFeed = Long:3\n",
      "bag.txt");
  EXPECT_EQ(bag.unreadKeys(), (std::vector<std::string>{"bag.txt:2: Temperature", "bag.txt:3: Temprature", "bag.txt:4: \"Sulfur Dioxide\"",
                                                        "bag.txt:5: SulfurDioxideFeed"}));
  control::PropertyBagAccess access(bag);
  (void)access.readProperty("TEMPERATURE", 0.0);
  (void)access.readProperty("sulfurdioxidefeed", int32_t{0});
  (void)access.readProperty("Pressure", 0.0);  // absent: nothing to mark
  EXPECT_EQ(bag.unreadKeys(), (std::vector<std::string>{"bag.txt:3: Temprature", "bag.txt:4: \"Sulfur Dioxide\""}));
}

// A bag of some other container that cannot say where its values came from.
class PlainBag final : public com::PropertyBag {
 public:
  // read returns the one stored value for any key and write discards, so this bag offers no file
  // or line for an error to quote.
  explicit PlainBag(Variant stored) : stored_(std::move(stored)) {}
  com::Result read(std::string_view, Variant* value, com::ErrorInfo*) override {
    *value = stored_;
    return com::res::ok;
  }
  com::Result write(std::string_view, const Variant&, com::ErrorInfo*) override { return com::res::ok; }

 private:
  Variant stored_;
};

// A StoredValue from readProperty converts only when asked. When that conversion fails, the run
// time error keeps its number, but its text names the bag's file, line and entry, with long text
// cut at eighty bytes.
TEST(PropertyBagFile, AValueTheReaderCannotConvertNamesItsPlaceAndKeepsItsErrorNumber) {
  struct Case {
    std::string line;
    VarType reader;  // the conversion the control asks for
    ErrorNumber number;
    std::string text;
  };
  const Case cases[] = {
      {"Temperature = String:\"hot\"", VarType::Double, ErrorNumber::TypeMismatch,
       "Type mismatch: bag.txt:2: Temperature = String:\"hot\" is not a Double"},
      {"Temperature = String:\"1e999\"", VarType::Single, ErrorNumber::Overflow,
       "Overflow: bag.txt:2: Temperature = String:\"1e999\" is outside the range of Single"},
      {"Flag = String:\"maybe\"", VarType::Bool, ErrorNumber::TypeMismatch, "Type mismatch: bag.txt:2: Flag = String:\"maybe\" is not a Boolean"},
      {"Count = String:\"many\"", VarType::Int16, ErrorNumber::TypeMismatch, "Type mismatch: bag.txt:2: Count = String:\"many\" is not an Integer"},
      {"Count = Long:40000", VarType::Int16, ErrorNumber::Overflow, "Overflow: bag.txt:2: Count = Long:40000 is outside the range of Integer"},
      {"Count = Double:1e10", VarType::Int32, ErrorNumber::Overflow, "Overflow: bag.txt:2: Count = Double:1e+10 is outside the range of Long"},
      {"Count = Double:nan", VarType::Int32, ErrorNumber::Overflow, "Overflow: bag.txt:2: Count = Double:nan is outside the range of Long"},
      {"Note = String:\"" + std::string(1000, '9') + "x\"", VarType::Double, ErrorNumber::TypeMismatch,
       "Type mismatch: bag.txt:2: Note = String:\"" + std::string(80, '9') + "…\" is not a Double"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PropertyBagFile bag = PropertyBagFile::parse("# eqcharts property bag\n" + c.line + "\n", "bag.txt");
    control::PropertyBagAccess access(bag);
    // Reads with the key exactly as parsed, so the lookup can never be the failing step.
    const std::string key = bag.entries().at(0).first;
    try {
      // The default is Empty, so the value that gets converted is the stored one.
      control::StoredValue value = access.readProperty(key, Variant());
      switch (c.reader) {
        case VarType::Double: (void)value.toDouble(); break;
        case VarType::Single: (void)value.toSingle(); break;
        case VarType::Int32: (void)value.toInt32(); break;
        case VarType::Int16: (void)value.toInt16(); break;
        case VarType::Bool: (void)value.toBool(); break;
        default: FAIL() << "no such reader";
      }
      ADD_FAILURE() << "converted";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }

  // What converts is stored as before: text that is a number, and defaults.
  PropertyBagFile bag = PropertyBagFile::parse("# eqcharts property bag\nTemperature = String:\" 500 \"\n", "bag.txt");
  control::PropertyBagAccess access(bag);
  // Text with blanks around a number converts, as Variant text does.
  EXPECT_EQ(access.readProperty("Temperature", 0.0).toDouble(), 500.0);
  // An absent key yields its default, here 3 as an Integer.
  EXPECT_EQ(access.readProperty("Count", int16_t{3}).toInt32(), 3);

  // A bag that cannot say where still names the key.
  PlainBag plain(Variant("hot"));
  control::PropertyBagAccess plainAccess(plain);
  // Without a location, the message falls back to the property's name and a different wording.
  expectError([&] { (void)plainAccess.readProperty("Temperature", 0.0).toDouble(); }, ErrorNumber::TypeMismatch,
              {"Type mismatch: property \"Temperature\": text \"hot\" is not a number"});
}

// Each value parser accepts only its own type's exact form: no blanks, no hex, no doubled signs
// and nothing out of range. Unlike Variant's conversion, an underflowing 1e-400 is refused rather
// than made zero. parseBool accepts TRUE, -1 and 0 but not 2.
TEST(ValueText, ParsersRefuseWhatIsNotExactlyANumberOfTheirType) {
  EXPECT_EQ(parseDouble("1.5x"), std::nullopt);
  EXPECT_EQ(parseDouble(" 1"), std::nullopt);
  EXPECT_EQ(parseDouble("0x10"), std::nullopt);
  EXPECT_EQ(parseDouble("1e-400"), std::nullopt);  // underflows to nothing we could have written
  EXPECT_EQ(parseSingle("1e39"), std::nullopt);
  EXPECT_EQ(parseInt16("32768"), std::nullopt);
  EXPECT_EQ(parseInt16("-32769"), std::nullopt);
  EXPECT_EQ(parseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(parseInt32("+-1"), std::nullopt);
  EXPECT_EQ(parseInt32("+12"), 12);
  EXPECT_EQ(parseBool("TRUE"), true);
  EXPECT_EQ(parseBool("-1"), true);
  EXPECT_EQ(parseBool("0"), false);
  EXPECT_EQ(parseBool("2"), std::nullopt);
}

}  // namespace
}  // namespace eq::container
