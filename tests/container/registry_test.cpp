#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_folder.h"
#include "tests/runtime/expect_error.h"

namespace eq::com {
namespace {

using eq::testing::entriesOf;
using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;
using rt::ErrorNumber;
using rt::test::expectError;

const std::string kClass = "CLSID\\{0A1B2C3D-0000-4000-8000-00AA00BB00CC}";

TEST(RegistryFile, RoundTripKeepsEveryKeyAndValueAndWritesSortedBlocks) {
  TempFolder dir;
  const auto file = dir / "registry.txt";
  {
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
  EXPECT_EQ(back.value(kClass, "Missing"), std::nullopt);
  EXPECT_EQ(back.subkeys(kClass), (std::vector<std::string>{"InprocServer32", "MiscStatus"}));
  EXPECT_EQ(back.subkeys(""), (std::vector<std::string>{"CLSID", "ProgID"}));
  EXPECT_TRUE(back.hasKey(kClass + "\\MiscStatus"));  // exists as a parent only

  const std::string text = readText(file);
  EXPECT_EQ(text.rfind("# eqcharts registry\n", 0), 0u) << text;
  EXPECT_NE(text.find("[" + kClass + "\\InprocServer32]\n@ = \"/opt/lib/Ethylene.ocx\"\n\"ThreadingModel\" = \"Apartment\"\n"),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("[CLSID"), text.find("[ProgID")) << text;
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
  for (size_t i = 0; i < std::size(cases); ++i) r.setValue("Key" + std::to_string(i), cases[i].empty() ? "n" : cases[i], cases[i]);
  r.save();

  Registry back = Registry::open(file);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(back.value("Key" + std::to_string(i), cases[i].empty() ? "n" : cases[i]), cases[i]) << "case " << i;

  // Header, blank line and key line per key, one line per value: no raw line breaks leaked.
  const std::string text = readText(file);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(1 + 3 * std::size(cases))) << text;
}

TEST(RegistryFile, KeysAndNamesCompareWithoutCaseAndKeepTheFirstSpelling) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  r.setValue("CLSID\\{ab}\\InprocServer32", "ThreadingModel", "Apartment");
  r.setValue("clsid\\{AB}\\inprocserver32", "threadingmodel", "Both");  // same key and value
  r.setValue("Clsid\\{Ab}\\ToolboxBitmap32", "", "x");                 // new key under the old spelling

  EXPECT_EQ(r.value("CLSID\\{AB}\\INPROCSERVER32", "THREADINGMODEL"), "Both");
  EXPECT_TRUE(r.hasKey("clsid\\{ab}"));
  EXPECT_EQ(r.subkeys("CLSID"), (std::vector<std::string>{"{ab}"}));
  EXPECT_EQ(r.subkeys("clsid\\{AB}"), (std::vector<std::string>{"InprocServer32", "ToolboxBitmap32"}));
  r.save();
  const std::string text = readText(dir / "registry.txt");
  EXPECT_NE(text.find("[CLSID\\{ab}\\InprocServer32]\n\"ThreadingModel\" = \"Both\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[CLSID\\{ab}\\ToolboxBitmap32]"), std::string::npos) << text;
}

TEST(RegistryFile, RemoveKeyTakesTheWholeSubtreeAndNothingBeside) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  r.setValue("CLSID\\{A}", "", "a");
  r.setValue("CLSID\\{A}\\InprocServer32", "", "/lib/a.so");
  r.setValue("CLSID\\{A}\\Deep\\Deeper", "", "d");
  r.setValue("CLSID\\{A}2", "", "sibling sharing the prefix");
  r.setValue("CLSID\\{B}", "", "b");

  EXPECT_TRUE(r.removeKey("clsid\\{a}"));
  EXPECT_FALSE(r.hasKey("CLSID\\{A}"));
  EXPECT_FALSE(r.hasKey("CLSID\\{A}\\Deep\\Deeper"));
  EXPECT_EQ(r.value("CLSID\\{A}2"), "sibling sharing the prefix");
  EXPECT_EQ(r.value("CLSID\\{B}"), "b");
  EXPECT_FALSE(r.removeKey("CLSID\\{A}"));
  EXPECT_FALSE(r.removeKey("Nowhere"));
  // Removing a parent that only exists through its children removes them too.
  EXPECT_TRUE(r.removeKey("CLSID"));
  EXPECT_TRUE(r.subkeys("").empty());
}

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
  writeText(dir / "registry.txt", "# eqcharts registry\r\n; note\r\n\r\n  [Key]  \r\n  @ = \"v\"\r\n\"N\"=\"w\"\r\n");
  Registry r = Registry::open(dir / "registry.txt");
  EXPECT_EQ(r.value("Key"), "v");
  EXPECT_EQ(r.value("Key", "N"), "w");
}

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
    eq::testing::FileSizeLimit limit(good.size());
    expectError([&] { r.save(); }, ErrorNumber::PermissionDenied, {"cannot write", "registry.txt"});
  }
  EXPECT_EQ(readText(file), good);
  EXPECT_EQ(entriesOf(dir.path()), files);

  r.save();
  EXPECT_EQ(Registry::open(file).value("Key"), std::string(100, 'x'));
  EXPECT_EQ(entriesOf(dir.path()), files);
}

TEST(RegistryFile, BadKeyPathsAreRefused) {
  TempFolder dir;
  Registry r = Registry::open(dir / "registry.txt");
  for (const char* path : {"", "\\Lead", "Trail\\", "A\\\\B", "Line\nBreak", "Close]"})
    expectError([&] { r.setValue(path, "", "v"); }, ErrorNumber::InvalidProcedureCall, {"key path"});
  EXPECT_TRUE(r.subkeys("").empty());
}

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
  EXPECT_EQ(Registry::location(), "/data/home/eqcharts/registry.txt");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(Registry::location(), "/home/someone/.local/share/eqcharts/registry.txt");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Registry::location(), "/home/someone/.local/share/eqcharts/registry.txt");
  Registry::setLocation("/tmp/chosen.txt");
  EXPECT_EQ(Registry::location(), "/tmp/chosen.txt");
  Registry::setLocation({});
  ::unsetenv("HOME");
  expectError([] { Registry::location(); }, ErrorNumber::FileNotFound, {"HOME"});
}

}  // namespace
}  // namespace eq::com
