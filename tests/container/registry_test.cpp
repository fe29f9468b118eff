/*
 * Tests for Registry, a case-insensitive key/value store that is kept in a text file with a "#
 * eqcharts registry" header and one "[key]" block per key. Most tests follow one pattern: open a
 * path, change keys with setValue or removeKey, save, then reopen or read the raw text to check
 * the bytes. Registry::update wraps this read-modify-write in a lock file, "<registry>.lock",
 * placed beside the real file. Later tests cover how the default location is chosen and how links,
 * folders and permissions are handled. Some tests run the registry_writer helper program or act as
 * another user, so that separate processes meet the lock.
 */
#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "tests/support/expect_error.h"
#include "tests/support/large_files.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace eq::com {
namespace {

using eq::testing::entriesOf;
using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;
using rt::ErrorNumber;
using eq::testing::expectError;

// A backslash separates the parts of a key path; each doubled backslash in the literal is a single
// character.
const std::string kClass = "CLSID\\{0A1B2C3D-0000-4000-8000-00AA00BB00CC}";

TEST(RegistryFile, RoundTripKeepsEveryKeyAndValueAndWritesSortedBlocks) {
  TempFolder dir;
  const auto file = dir / "registry.txt";
  {
    // The scope ends this Registry before the file is reopened, so the checks below see only what
    // save wrote to disk.
    Registry r = Registry::open(file);
    r.setValue("ProgID\\Ethylene.Olefane\\CLSID", "", "{0A1B2C3D-0000-4000-8000-00AA00BB00CC}");
    r.setValue(kClass + "\\InprocServer32", "", "/opt/lib/Ethylene.ocx");
    r.setValue(kClass + "\\InprocServer32", "ThreadingModel", "Apartment");
    r.setValue(kClass, "", "Olefane");
    r.setValue(kClass + "\\MiscStatus\\1", "", "139665");
    r.save();
  }
  Registry back = Registry::open(file);
  EXPECT_EQ(back.value("ProgID\\Ethylene.Olefane\\CLSID"), "{0A1B2C3D-0000-4000-8000-00AA00BB00CC}");
  EXPECT_EQ(back.value(kClass + "\\InprocServer32"), "/opt/lib/Ethylene.ocx");
  EXPECT_EQ(back.value(kClass + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(back.value(kClass + "\\MiscStatus\\1"), "139665");
  // A value name that was never set gives nullopt, not an empty string.
  EXPECT_EQ(back.value(kClass, "Missing"), std::nullopt);
  // MiscStatus has no value of its own but is listed, because a child key implies its parent.
  EXPECT_EQ(back.subkeys(kClass), (std::vector<std::string>{"InprocServer32", "MiscStatus"}));
  EXPECT_EQ(back.subkeys(""), (std::vector<std::string>{"CLSID", "ProgID"}));
  EXPECT_TRUE(back.hasKey(kClass + "\\MiscStatus"));  // exists as a parent only

  const std::string text = readText(file);
  // rfind with a start position of 0 returns 0 only when the text begins with the header.
  EXPECT_EQ(text.rfind("# eqcharts registry\n", 0), 0u) << text;
  // An empty value name is written as @, and the named values follow it inside the same block.
  EXPECT_NE(text.find("[" + kClass + "\\InprocServer32]\n@ = \"/opt/lib/Ethylene.ocx\"\n\"ThreadingModel\" = \"Apartment\"\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("[CLSID"), text.find("[ProgID")) << text;
  // A key's block comes before the blocks of its children, because blocks are written in sorted
  // order of their full paths.
  EXPECT_LT(text.find("[" + kClass + "]"), text.find("[" + kClass + "\\InprocServer32]")) << text;

  // Saving what was loaded gives the same bytes: the form is stable.
  back.save();
  EXPECT_EQ(readText(file), text);
}

TEST(RegistryFile, EscapedValuesAndNamesReadBackExactlyOnOneLineEach) {
  const std::string cases[] = {
      "plain",         "with \"quotes\"",   "back\\slash\\",     "line\nbreak\r\n", "tab\there",
      "\x01\x1f\x7f",  "Θερμοκρασία (°C)", "  spaces kept  ",   "",                "=[]#;@",
  };
  TempFolder dir;
  const auto file = dir / "registry.txt";
  Registry r = Registry::open(file);
  // An empty name selects the default value (@), so the empty case uses "n" to give every case a
  // quoted name to escape as well.
  for (size_t i = 0; i < std::size(cases); ++i) r.setValue("Key" + std::to_string(i), cases[i].empty() ? "n" : cases[i], cases[i]);
  r.save();

  Registry back = Registry::open(file);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(back.value("Key" + std::to_string(i), cases[i].empty() ? "n" : cases[i]), cases[i]) << "case " << i;

  // Header, blank line and key line per key, one line per value: no raw line breaks leaked.
  const std::string text = readText(file);
  // With ten cases this is 1 + 3 × 10 = 31 newlines: the header, then a blank line, a key line and
  // one value line for each key.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(1 + 3 * std::size(cases))) << text;
  // Control bytes are spelled out, so a person sees them.
  EXPECT_NE(text.find("\"\\x01\\x1F\\x7F\" = \"\\x01\\x1F\\x7F\"\n"), std::string::npos) << text;
}

// A later spelling finds the same key or value, but the stored spelling stays the first one given,
// for the key and for every parent level.
TEST(RegistryFile, KeysAndNamesCompareWithoutCaseAndKeepTheFirstSpelling) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  r.setValue("CLSID\\{ab}\\InprocServer32", "ThreadingModel", "Apartment");
  r.setValue("clsid\\{AB}\\inprocserver32", "threadingmodel", "Both");  // same key and value
  // The new child is filed under the parent key as it was first spelled, so the file shows
  // "CLSID\\{ab}" and not "Clsid\\{Ab}".
  r.setValue("Clsid\\{Ab}\\ToolboxBitmap32", "", "x");                 // new key under the old spelling

  EXPECT_EQ(r.value("CLSID\\{AB}\\INPROCSERVER32", "THREADINGMODEL"), "Both");
  EXPECT_TRUE(r.hasKey("clsid\\{ab}"));
  EXPECT_EQ(r.subkeys("CLSID"), (std::vector<std::string>{"{ab}"}));
  EXPECT_EQ(r.subkeys("clsid\\{AB}"), (std::vector<std::string>{"InprocServer32", "ToolboxBitmap32"}));
  r.save();
  const std::string text = readText(dir / "registry.txt");
  // The value keeps the name's first spelling, "ThreadingModel", and takes the later data, "Both".
  EXPECT_NE(text.find("[CLSID\\{ab}\\InprocServer32]\n\"ThreadingModel\" = \"Both\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[CLSID\\{ab}\\ToolboxBitmap32]"), std::string::npos) << text;
}

TEST(RegistryFile, RemoveKeyTakesTheWholeSubtreeAndNothingBeside) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  r.setValue("CLSID\\{A}", "", "a");
  r.setValue("CLSID\\{A}\\InprocServer32", "", "/lib/a.so");
  r.setValue("CLSID\\{A}\\Deep\\Deeper", "", "d");
  // This key shares the text prefix "CLSID\\{A}" but is a sibling, so removing {A} must compare
  // whole path parts and not raw prefixes.
  r.setValue("CLSID\\{A}2", "", "sibling sharing the prefix");
  r.setValue("CLSID\\{B}", "", "b");

  // removeKey matches the path without regard to case and returns true when it removed at least
  // one key.
  EXPECT_TRUE(r.removeKey("clsid\\{a}"));
  EXPECT_FALSE(r.hasKey("CLSID\\{A}"));
  EXPECT_FALSE(r.hasKey("CLSID\\{A}\\Deep\\Deeper"));
  EXPECT_EQ(r.value("CLSID\\{A}2"), "sibling sharing the prefix");
  EXPECT_EQ(r.value("CLSID\\{B}"), "b");
  // A second removal finds nothing and returns false; it does not throw.
  EXPECT_FALSE(r.removeKey("CLSID\\{A}"));
  EXPECT_FALSE(r.removeKey("Nowhere"));
  // Removing a parent that only exists through its children removes them too.
  EXPECT_TRUE(r.removeKey("CLSID"));
  EXPECT_TRUE(r.subkeys("").empty());
}

// For each damaged text, open must fail with BadFileFormat. The message must start with
// "path:line: " and contain the fragment, and the file must stay byte-for-byte the same with an
// unchanged write time.
TEST(RegistryFile, DamagedFileNamesItsLineAndIsNeverOverwritten) {
  struct Case {
    const char* text;
    int line;
    const char* fragment;
  };
  const Case cases[] = {
      {"[CLSID]\n@ = \"x\"\n", 1, "not a registry file"},
      {"# eqcharts registry\n@ = \"orphan\"\n", 2, "outside a key"},
      {"# eqcharts registry\n\n[Key\n", 3, "']'"},
      {"# eqcharts registry\n[Key]\n@ = \"open\n", 3, "no closing"},
      {"# eqcharts registry\n[Key]\n\"Name\" \"v\"\n", 3, "'='"},
      {"# eqcharts registry\n[Key]\n@ = \"bad \\q escape\"\n", 3, "\\q"},
      {"# eqcharts registry\n[Key]\n@ = \"\\x4\"\n", 3, "\\x"},
      {"# eqcharts registry\n[Key]\n@ = \"v\" trailing\n", 3, "after the value"},
      {"# eqcharts registry\n[Key]\n@ = \"a\"\n@ = \"b\"\n", 4, "twice"},
      {"# eqcharts registry\n[Key]\n[key]\n", 3, "twice"},
      {"# eqcharts registry\n[A\\\\B]\n", 2, "invalid key path"},
      {"# eqcharts registry\n[Key]\nbare = \"v\"\n", 3, "expected"},
      {"# eqcharts registry\n[Key]\n\"\" = \"v\"\n", 3, "empty value name"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto file = dir / "registry.txt";
    writeText(file, c.text);
    const auto before = std::filesystem::last_write_time(file);
    expectError([&] { Registry::open(file); }, ErrorNumber::BadFileFormat,
                {file.string() + ":" + std::to_string(c.line) + ": ", c.fragment});
    EXPECT_EQ(readText(file), c.text);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
  }
}

TEST(RegistryFile, CommentsBlankLinesAndWindowsLineEndsAreAccepted) {
  TempFolder dir;
  // The test covers CRLF line ends, a comment that starts with ';', blank lines, spaces around the
  // key brackets, and "=" written with or without spaces around it.
  writeText(dir / "registry.txt", "# eqcharts registry\r\n; note\r\n\r\n  [Key]  \r\n  @ = \"v\"\r\n\"N\"=\"w\"\r\n");
  Registry r = Registry::open(dir / "registry.txt");
  EXPECT_EQ(r.value("Key"), "v");
  EXPECT_EQ(r.value("Key", "N"), "w");
}

// A missing file and a zero-byte file both open as an empty registry, with no header needed;
// saving is what writes the file.
TEST(RegistryFile, AbsentOrEmptyFileIsAnEmptyRegistry) {
  TempFolder dir;
  writeText(dir / "empty.txt", "");
  for (const char* name : {"absent.txt", "empty.txt"}) {
    Registry r = Registry::open(dir / name);
    EXPECT_TRUE(r.subkeys("").empty()) << name;
  }
}

TEST(RegistryFile, SaveLeavesNoTemporaryFileAndAFailedSaveKeepsTheOldFile) {
  TempFolder dir;
  const auto file = dir / "registry.txt";
  // The lock file stays beside the registry; nothing else does.
  const std::vector<std::string> files{"registry.txt", "registry.txt.lock"};
  Registry r = Registry::open(file);
  r.setValue("Key", "", "first");
  r.save();
  EXPECT_EQ(entriesOf(dir.path()), files);
  const std::string good = readText(file);

  r.setValue("Key", "", std::string(100, 'x'));
  {
    // While this object lives, the writes are bounded to the size of the good file, so writing 100
    // 'x' bytes fails with "File too large". The block ends the limit before the next save.
    eq::testing::FileSizeLimit limit(good.size());
    expectError([&] { r.save(); }, ErrorNumber::DiskFull, {"cannot write " + file.string() + ": File too large"});
  }
  // The failed save leaves the old content in place and no partial file behind.
  EXPECT_EQ(readText(file), good);
  EXPECT_EQ(entriesOf(dir.path()), files);

  r.save();
  EXPECT_EQ(Registry::open(file).value("Key"), std::string(100, 'x'));
  EXPECT_EQ(entriesOf(dir.path()), files);
}

TEST(RegistryFile, BadKeyPathsAreRefused) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  // Each path is refused: empty, a leading or trailing backslash, an empty middle part, a raw line
  // break, and a ']' that would end the key line.
  for (const char* path : {"", "\\Lead", "Trail\\", "A\\\\B", "Line\nBreak", "Close]"})
    expectError([&] { r.setValue(path, "", "v"); }, ErrorNumber::InvalidProcedureCall, {"key path"});
  // None of the refused calls created a key.
  EXPECT_TRUE(r.subkeys("").empty());
}

TEST(RegistryFile, KeysBesideAPrefixKeepTheirPlaceInLookupsAndInTheFile) {
  // '!' sorts before the backslash and '_' after it, so "P\a!" lies between
  // "P\a" and "P\a\x": the keys below a key are not all of its neighbours.
  TempFolder dir;
  const auto file = dir / "registry.txt";
  Registry r = Registry::open(file);
  r.setValue("P\\a\\x", "", "1");
  r.setValue("P\\a!", "", "2");
  r.setValue("p\\B\\c\\d", "", "3");  // under the spelling "P" already has
  r.setValue("P\\b\\E", "Z", "4");     // under "P\B"
  r.setValue("P\\b\\E", "", "5");
  r.setValue("P\\a_", "", "6");
  // The keys were written with different cases, yet they all fall under the single top-level
  // spelling "P".
  EXPECT_EQ(r.subkeys(""), std::vector<std::string>{"P"});
  // Subkeys come back sorted without regard to case, so "B" sorts after "a_", just as 'b' does.
  EXPECT_EQ(r.subkeys("p"), (std::vector<std::string>{"a", "a!", "a_", "B"}));
  EXPECT_EQ(r.subkeys("P\\B"), (std::vector<std::string>{"c", "E"}));
  EXPECT_TRUE(r.hasKey("p\\A"));  // a parent only
  // A path with a trailing backslash is not a key, even though "P\\a" exists as a parent.
  EXPECT_FALSE(r.hasKey("P\\a\\"));
  EXPECT_FALSE(r.hasKey("P\\a!\\x"));
  r.save();
  // In the file order, "P\\a!" comes before "P\\a\\x", which comes before "P\\a_". This shows that
  // the keys under "P\\a" do not all lie next to one another.
  EXPECT_EQ(readText(file),
            "# eqcharts registry\n"
            "\n[P\\a!]\n@ = \"2\"\n"
            "\n[P\\a\\x]\n@ = \"1\"\n"
            "\n[P\\a_]\n@ = \"6\"\n"
            "\n[P\\B\\c\\d]\n@ = \"3\"\n"
            "\n[P\\B\\E]\n@ = \"5\"\n\"Z\" = \"4\"\n");

  // Only "P\\a\\x" and the implied "P\\a" go; the neighbours "a!" and "a_", which sort on either
  // side of the subtree, must stay.
  EXPECT_TRUE(r.removeKey("p\\A"));
  EXPECT_EQ(r.value("P\\a!"), "2");
  EXPECT_EQ(r.value("P\\a_"), "6");
  EXPECT_FALSE(r.hasKey("P\\a"));
  EXPECT_EQ(r.subkeys("P"), (std::vector<std::string>{"a!", "a_", "B"}));
}

// No timing here: a reader or lookup that compares each key with every other
// takes minutes on this registry and runs into the test's time limit.
TEST(RegistryFile, AHundredThousandKeysOpenLookUpAndSaveByteForByte) {
  // 34,000 classes with three keys each give 102,000 keys.
  constexpr size_t kClasses = 34'000;  // three keys each
  const std::string text = eq::testing::largeRegistryText(kClasses);
  TempFolder dir;
  const auto file = dir / "registry.txt";
  writeText(file, text);

  Registry r = Registry::open(file);
  // This is a lookup in lower case of the last class, 0x84CF = 33,999, with a value name also in
  // lower case.
  EXPECT_EQ(r.value("clsid\\{000084CF}\\inprocserver32", "threadingmodel"), "Apartment");
  EXPECT_EQ(r.value("ProgID\\test.c00000010\\CLSID"), "{00000010}");
  EXPECT_EQ(r.subkeys("ProgID").size(), kClasses);
  EXPECT_EQ(r.subkeys("CLSID\\{00000005}"), std::vector<std::string>{"InprocServer32"});
  r.save();
  // A file in the canonical form is saved back byte-for-byte, even at this size.
  EXPECT_EQ(readText(file), text);

  // What unregistering one class does, one lookup after another.
  Registry::update(file, [](Registry& reg) {
    // The removed ids are 0, 34, 68 and so on up to 33,966; each removal runs hasKey and two
    // removeKey calls in turn.
    for (size_t i = 0; i < 1000; ++i) {
      const std::string id = eq::testing::largeRegistryId(i * 34);
      ASSERT_TRUE(reg.hasKey("CLSID\\{" + id + "}"));
      ASSERT_TRUE(reg.removeKey("CLSID\\{" + id + "}"));
      ASSERT_TRUE(reg.removeKey("ProgID\\Test.C" + id));
    }
  });
  Registry after = Registry::open(file);
  EXPECT_EQ(after.subkeys("ProgID").size(), kClasses - 1000);
  // 0x22 is 34, the second id removed. 0x23, which is 35, is not a multiple of 34, so that class
  // stays.
  EXPECT_FALSE(after.hasKey("CLSID\\{00000022}\\InprocServer32"));
  EXPECT_EQ(after.value("CLSID\\{00000023}"), "Class 35");

  // A key that repeats one far back, in another case, is refused with its line.
  writeText(file, text + "\n[clsid\\{00000000}]\n");
  expectError([&] { Registry::open(file); }, ErrorNumber::BadFileFormat,
              {file.string() + ":" + std::to_string(1 + kClasses * 11 + 2) + ": key [clsid\\{00000000}] appears twice"});
}

TEST(RegistryFile, AMessageQuotesAtMostEightyBytesOfTheBadText) {
  using namespace std::string_literals;
  // About a megabyte each, with a NUL byte where the line may hold one and a byte that is not UTF-8.
  const std::string junk = std::string(1 << 20, 'k') + "\0\xff"s;
  const std::string name = std::string(1 << 20, 'n') + "\xff";
  // Each text puts about a megabyte of bad input into the message that refuses it; the check is
  // that the quoted part is cut short.
  const std::string texts[] = {
      "[A\\\\" + junk + "]\n",                                          // invalid key path
      "[K" + name + "]\n[k" + name + "]\n",                              // key twice
      "[Key]\n\"N" + name + "\" = \"1\"\n\"n" + name + "\" = \"2\"\n",  // value name twice
  };
  TempFolder dir;
  for (const std::string& body : texts) {
    writeText(dir / "registry.txt", "# eqcharts registry\n" + body);
    eq::testing::expectBriefError([&] { Registry::open(dir / "registry.txt"); }, ErrorNumber::BadFileFormat, true);
  }
  Registry r = Registry::open(dir / "absent.txt");
  try {
    r.setValue("Line\nBreak" + junk, "", "v");
    ADD_FAILURE() << "accepted";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.number(), ErrorNumber::InvalidProcedureCall);
    // The escaped path "Line\\nBreak" is 11 bytes; with 69 'k' bytes that makes the 80-byte limit,
    // and then the ellipsis follows.
    EXPECT_EQ(std::string(e.what()).substr(0, 300),
              "Invalid procedure call or argument: invalid registry key path [Line\\nBreak" + std::string(69, 'k') + "…]");
  }
}

// The fixture saves XDG_DATA_HOME and HOME when a test starts. After the test it clears any
// location set with setLocation, removes XDG_DATA_HOME, and sets the saved values back.
class RegistryLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
  }
  void TearDown() override {
    Registry::setLocation({});
    ::unsetenv("XDG_DATA_HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RegistryLocation, SetLocationThenDataHomeThenHome) {
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  // The order of choice is: a location set with setLocation, then an absolute XDG_DATA_HOME plus
  // "eqcharts/registry.txt", then HOME plus ".local/share/eqcharts/registry.txt".
  EXPECT_EQ(Registry::location(), "/data/home/eqcharts/registry.txt");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  // A relative XDG_DATA_HOME is skipped as if it were unset.
  EXPECT_EQ(Registry::location(), "/home/someone/.local/share/eqcharts/registry.txt");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Registry::location(), "/home/someone/.local/share/eqcharts/registry.txt");
  Registry::setLocation("/tmp/chosen.txt");
  EXPECT_EQ(Registry::location(), "/tmp/chosen.txt");
  Registry::setLocation({});
  ::unsetenv("HOME");
  // When no location is set and neither variable can be used, location fails with FileNotFound and
  // names HOME.
  expectError([] { Registry::location(); }, ErrorNumber::FileNotFound, {"HOME"});
}

TEST_F(RegistryLocation, OnlyTheDefaultLocationMakesItsFolders) {
  TempFolder dir;
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // The "data/eqcharts" folders do not exist yet; update makes them because this is the default
  // location.
  Registry::update(Registry::location(), [](Registry& r) { r.setValue("Key", "", "made"); });
  EXPECT_EQ(Registry::open(dir / "data/eqcharts/registry.txt").value("Key"), "made");

  // A registry the user named is written where it is said to be, or not at all.
  Registry::setLocation(dir / "chosen/registry.txt");
  expectError([] { Registry::update(Registry::location(), [](Registry& r) { r.setValue("Key", "", "v"); }); }, ErrorNumber::PathNotFound,
              {"the folder " + (dir / "chosen").string() + " does not exist"});
  Registry r = Registry::open(Registry::location());
  r.setValue("Key", "", "v");
  // A plain save to a chosen location also refuses to make the missing folder, and afterwards
  // nothing exists there.
  expectError([&] { r.save(); }, ErrorNumber::PathNotFound, {"the folder " + (dir / "chosen").string() + " does not exist"});
  EXPECT_FALSE(std::filesystem::exists(dir / "chosen"));
}

TEST_F(RegistryLocation, ADefaultFolderThatCannotBeMadeSaysWhy) {
  TempFolder dir;
  // The mode 0755 lets another user pass through the temp folder but not write in it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  writeText(dir / "plain", "a file");
  std::filesystem::create_directory(dir / "closed");
  ASSERT_EQ(::chmod((dir / "closed").c_str(), 0755), 0);
  struct Case {
    const char* dataHome;
    bool asOtherUser;
    int number;
  };
  // Each case gives the error number that update must report and the reason that must appear in
  // its message.
  const Case cases[] = {
      {"plain/data", false, 76},  // a file where a folder must be
      {"closed/data", true, 70},  // a folder the user may not write in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome);
    ::setenv("XDG_DATA_HOME", (dir / c.dataHome).c_str(), 1);
    const std::string folder = (dir / c.dataHome / "eqcharts").string();
    auto save = [] { Registry::update(Registry::location(), [](Registry& r) { r.setValue("Key", "", "v"); }); };
    // The file "plain" sits where a folder is needed, so making the folder fails with ENOTDIR, and
    // no other user is needed for that.
    if (!c.asOtherUser) {
      expectError(save, static_cast<ErrorNumber>(c.number), {"cannot create the registry folder " + folder + ": Not a directory"});
      continue;
    }
    // A non-empty reason means this environment cannot run code as another user, so the case is
    // skipped with a note.
    if (std::string why = eq::testing::whyNotAsOtherUser(); !why.empty()) {
      std::cout << "not tried: " << why << "\n";
      continue;
    }
    const auto outcome = eq::testing::runAsOtherUser(save);
    EXPECT_EQ(outcome.number, c.number) << outcome.text;
    EXPECT_NE(outcome.text.find("cannot create the registry folder " + folder + ": Permission denied"), std::string::npos) << outcome.text;
  }
  // Neither failure left anything behind: no folders made, no lock files.
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"closed", "plain"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "closed"));
}

TEST(RegistryFile, WhereTheFileIsDecidesHowItIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<fs::path(const TempFolder&)> prepare;  // returns the registry path given
    std::function<void(const TempFolder&)> check;
  };
  const Case cases[] = {
      {"a link to the registry is written through and kept",
       [](const TempFolder& d) {
         writeText(d / "real.txt", "# eqcharts registry\n[Old]\n@ = \"kept\"\n");
         fs::create_symlink("real.txt", d / "link.txt");
         return d / "link.txt";
       },
       [](const TempFolder& d) {
         // The link stays a link and is not replaced by a regular file, and the new key is written
         // into its target.
         EXPECT_EQ(fs::read_symlink(d / "link.txt"), "real.txt");
         Registry real = Registry::open(d / "real.txt");
         EXPECT_EQ(real.value("Old"), "kept");
         EXPECT_EQ(real.value("Key"), "v");
         // One lock for every path to the same registry.
         EXPECT_EQ(entriesOf(d.path()), (std::vector<std::string>{"link.txt", "real.txt", "real.txt.lock"}));
       }},
      {"the registry keeps its permissions",
       [](const TempFolder& d) {
         writeText(d / "registry.txt", "# eqcharts registry\n");
         fs::permissions(d / "registry.txt", fs::perms(0600));
         return d / "registry.txt";
       },
       [](const TempFolder& d) {
         struct stat st {};
         ASSERT_EQ(::stat((d / "registry.txt").c_str(), &st), 0);
         // After the save the file keeps mode 0600 and does not take on the mode of a newly
         // created file.
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         EXPECT_EQ(Registry::open(d / "registry.txt").value("Key"), "v");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path given = c.prepare(dir);
    Registry::update(given, [](Registry& r) { r.setValue("Key", "", "v"); });
    c.check(dir);
  }

  // A folder where the registry should be: refused when read and when written.
  TempFolder dir;
  fs::create_directory(dir / "registry.txt");
  // Opening a folder fails with PathFileAccessError instead of reading it as an empty registry.
  expectError([&] { Registry::open(dir / "registry.txt"); }, ErrorNumber::PathFileAccessError, {(dir / "registry.txt").string(), "it is a folder"});
  Registry empty = Registry::open(dir / "absent.txt");
  // The registry was opened while the path was still absent, and only then was a folder moved in,
  // so save meets the folder at write time.
  fs::rename(dir / "registry.txt", dir / "absent.txt");
  expectError([&] { empty.save(); }, ErrorNumber::PathFileAccessError, {(dir / "absent.txt").string(), "it is a folder"});
  EXPECT_TRUE(fs::is_empty(dir / "absent.txt"));
}

// --- the lock that serialises read-modify-writes -------------------------------------------

// Runs registry_writer once per job, all at the same time; true when every one succeeded.
bool runWritersAtOnce(const std::filesystem::path& registry, const std::vector<std::pair<std::string, int>>& jobs) {
  // Every writer is started before any is waited for, so the writers run at the same time and
  // compete for the lock.
  std::vector<pid_t> pids;
  for (const auto& [action, n] : jobs) {
    // argv needs char pointers that can be changed, so each argument is first copied into a local
    // string.
    std::string program = REGISTRY_WRITER_PATH, file = registry.string(), act = action, number = std::to_string(n);
    char* argv[] = {program.data(), file.data(), act.data(), number.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    pids.push_back(pid);
  }
  bool all = true;
  for (pid_t pid : pids) {
    int status = 0;
    // waitpid comes first in the expression, so every child is reaped even after one has already
    // failed.
    all = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
  }
  return all;
}

TEST(RegistryLock, ConcurrentRegistrationsInSeparateProcessesAreAllKept) {
  constexpr int kWriters = 10;
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempFolder dir;
    const auto file = dir / "registry.txt";
    std::vector<std::pair<std::string, int>> jobs;
    for (int n = 0; n < kWriters; ++n) jobs.emplace_back("register", n);
    ASSERT_TRUE(runWritersAtOnce(file, jobs));
    // Then half of them go while as many new ones come.
    jobs.clear();
    // Each odd n removes writer n, which was added in the first round. Each even n adds writer
    // kWriters + n, so the second round adds 10, 12, 14, 16 and 18.
    for (int n = 0; n < kWriters; ++n) jobs.emplace_back(n % 2 ? "unregister" : "register", n % 2 ? n : kWriters + n);
    ASSERT_TRUE(runWritersAtOnce(file, jobs));

    Registry r = Registry::open(file);
    for (int n = 0; n < 2 * kWriters; ++n) {
      // For example, writer 3 was added and then removed; writer 4 was added and kept; writer 12
      // came from the second-round job with n = 2.
      const bool registered = n < kWriters ? n % 2 == 0 : (n - kWriters) % 2 == 0;
      EXPECT_EQ(r.hasKey("ProgID\\Testlab.Writer" + std::to_string(n)), registered) << "Writer" << n;
    }
  }
}

TEST(RegistryLock, AHolderThatKeepsTheLockGivesAClearErrorAndNothingIsSaved) {
  TempFolder dir;
  const auto file = dir / "registry.txt";
  const std::string lockFile = file.string() + ".lock";
  Registry::update(file, [](Registry& r) { r.setValue("Key", "", "before"); });
  const std::string before = readText(file);

  // Nothing is saved when the change itself fails.
  EXPECT_THROW(Registry::update(file, [](Registry& r) {
    r.setValue("Key", "", "half");
    throw std::runtime_error("the change failed");
  }),
               std::runtime_error);
  EXPECT_EQ(readText(file), before);

  // The lock file already exists because it stays after the first update, so no O_CREAT flag is
  // needed to open it.
  int holder = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  Registry::setLockTimeout(std::chrono::milliseconds(100));
  bool changed = false;
  // After 100 ms of waiting, update fails without ever calling the change function, and its
  // message names the registry, the lock file and the timeout.
  expectError([&] { Registry::update(file, [&](Registry&) { changed = true; }); }, ErrorNumber::PathFileAccessError,
              {"the registry " + file.string() + " is in use", lockFile, "100 ms"});
  EXPECT_FALSE(changed);
  Registry r = Registry::open(file);
  r.setValue("Key", "", "after");
  // A plain save also takes the lock, so it fails in the same way and leaves the file as it was.
  expectError([&] { r.save(); }, ErrorNumber::PathFileAccessError, {lockFile});
  EXPECT_EQ(readText(file), before);

  ::close(holder);
  r.save();
  EXPECT_EQ(Registry::open(file).value("Key"), "after");
  // The timeout is a global setting, so it is set back here and later tests do not inherit 100 ms.
  Registry::setLockTimeout(std::chrono::seconds(10));
}

TEST(RegistryLock, ALockFileThatCannotBeMadeIsReportedWithTheErrorOfTheFirstRefusal) {
  if (std::string why = eq::testing::whyNotAsOtherUser(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    mode_t folderMode;  // of the registry's folder, owned by root
    bool lockThere;     // root's lock file, 0644, is there already
    int number;         // what the other user's update gives: 0 when it succeeds
    const char* text;
  };
  // Each case sets the mode of the registry's folder and whether a lock file is already there,
  // then gives the result the other user's update must have.
  const Case cases[] = {
      // Creating the lock is refused; the read-only retry's "No such file" is not what went wrong.
      {"no lock file, a folder they may not write", 0755, false, 70, "cannot open the registry lock {lock}: Permission denied"},
      // A lock file they may only read still locks.
      {"root's read-only lock file, a folder they may write", 0777, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const auto folder = dir / "registry";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const auto file = folder / "registry.txt";
    const std::string lockFile = file.string() + ".lock";
    writeText(file, "# eqcharts registry\n");
    // The mode 0666 lets the other user read and write the registry file itself; whether the
    // change succeeds then turns on the lock.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    if (c.lockThere) writeText(lockFile, "");

    const auto outcome = eq::testing::runAsOtherUser([&] { Registry::update(file, [](Registry& r) { r.setValue("Key", "", "theirs"); }); });

    EXPECT_EQ(outcome.number, c.number) << outcome.text;
    std::string text = c.text;
    // The literal "{lock}" is six characters long and is replaced with the real lock file's path.
    if (size_t at = text.find("{lock}"); at != std::string::npos) text.replace(at, 6, lockFile);
    EXPECT_NE(outcome.text.find(text), std::string::npos) << outcome.text;
    EXPECT_EQ(Registry::open(file).value("Key"), c.number == 0 ? std::optional<std::string>("theirs") : std::nullopt);
    // A failed update leaves no lock file, and a lock file that was already there is used as it
    // is.
    EXPECT_EQ(std::filesystem::exists(lockFile), c.lockThere);
  }
}

TEST(RegistryLock, ALinkPlantedInASharedFolderIsNotFollowedToTheRegistry) {
  if (std::string why = eq::testing::whyNotAsOtherUser(); !why.empty()) GTEST_SKIP() << why;
  TempFolder dir;
  const auto real = dir / "real.txt", shared = dir / "shared", link = dir / "shared/registry.txt";
  writeText(real, "# eqcharts registry\n[Old]\n@ = \"kept\"\n");
  const std::string before = readText(real);
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::filesystem::create_symlink(real, link);
  // The link now belongs to another user and sits in a sticky folder that anyone may write in, so
  // following it is refused.
  ASSERT_EQ(::lchown(link.c_str(), eq::testing::kOtherUser, eq::testing::kOtherUser), 0);

  expectError([&] { Registry::update(link, [](Registry& r) { r.setValue("Key", "", "v"); }); }, ErrorNumber::PermissionDenied,
              {"cannot follow the link " + link.string(), "sticky, world-writable folder"});
  EXPECT_EQ(readText(real), before);
  // The refusal happens before any lock is taken: no lock file appears beside the target or in the
  // shared folder.
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"real.txt", "shared"}));
  EXPECT_EQ(entriesOf(shared), std::vector<std::string>{"registry.txt"});
}

}  // namespace
}  // namespace eq::com
