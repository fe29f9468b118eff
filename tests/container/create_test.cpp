/*
 * Tests control creation and library registration against a registry file that the fixture moves
 * into a temporary folder. createControl resolves a ProgID through ProgID\<name>\CLSID and then
 * CLSID\<id>\InprocServer32 to a library path, then loads that library. Each failure along the way
 * must name what is missing and where. Cases that need the gauge library run only when
 * GAUGE_LIBRARY_PATH is defined. Loads of damaged libraries run in child processes, so a signal
 * fails one case instead of ending the whole run.
 */
#include "platform/container/create.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/container/site.h"
#include "platform/runtime/number_format.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_error.h"
#include "tests/support/temp_folder.h"

namespace eq::container {
namespace {

using rt::ErrorNumber;
using eq::testing::expectError;

// A well-formed class id for the registry fixtures; the malformed-id case passes only its first
// group.
const std::string kClsid = "{5A1E0999-7C2B-4E11-8D3A-102030405099}";

class CreateControl : public ::testing::Test {
 protected:
  // Points the registry at a file in this test's folder, so every registry read and write in the
  // test lands there; TearDown clears the location so later tests start without it.
  void SetUp() override { com::Registry::setLocation(dir_ / "registry.txt"); }
  void TearDown() override { com::Registry::setLocation({}); }

  // Writes a registry that maps ProgID Test.Thing to kClsid and that class to `library`.
  void registerThing(const std::string& library) {
    // Opening works before the file exists, so this can be a test's first registry write.
    com::Registry r = com::Registry::open(com::Registry::location());
    r.setValue("ProgID\\Test.Thing\\CLSID", "", kClsid);
    r.setValue("CLSID\\" + kClsid + "\\InprocServer32", "", library);
    r.save();
  }

  eq::testing::TempFolder dir_;
};

// Each case fills a registry of its own and passes it to createControl, so the message can be
// checked for both the fragment and that registry's file path. Every lookup failure reports
// classNotRegistered, whichever step failed.
TEST_F(CreateControl, LookupFailuresSayWhatIsMissing) {
  struct Case {
    const char* name;
    std::function<void(com::Registry&)> fill;
    const char* fragment;
  };
  const Case cases[] = {
      {"unknown ProgID", [](com::Registry&) {}, "unknown ProgID \"Test.Thing\""},
      {"malformed class id", [](com::Registry& r) { r.setValue("ProgID\\Test.Thing\\CLSID", "", "5A1E0999"); }, "malformed class id \"5A1E0999\""},
      {"class not registered", [](com::Registry& r) { r.setValue("ProgID\\Test.Thing\\CLSID", "", kClsid); },
       "is not registered (no CLSID\\{5A1E0999"},
      {"relative library",
       [](com::Registry& r) {
         r.setValue("ProgID\\Test.Thing\\CLSID", "", kClsid);
         r.setValue("CLSID\\" + kClsid + "\\InprocServer32", "", "lib/Thing.ocx");
       },
       "relative path \"lib/Thing.ocx\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com::Registry r = com::Registry::open(dir_ / (std::string(c.name) + ".txt"));
    c.fill(r);
    try {
      createControl(r, "Test.Thing");
      ADD_FAILURE() << "created a control";
    } catch (const ContainerError& e) {
      EXPECT_EQ(e.result(), com::res::classNotRegistered);
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.file().string()), std::string::npos) << e.what();
    }
  }
}

// A missing library, and a library without DllGetClassObject, become run time errors naming the
// path rather than container lookup errors.
TEST_F(CreateControl, MissingLibraryOrEntryIsARunTimeErrorWithThePath) {
  registerThing((dir_ / "gone/Thing.ocx").string());
  expectError([] { createControl("Test.Thing"); }, ErrorNumber::FileNotFound, {(dir_ / "gone/Thing.ocx").string()});

  // PLAIN_LIBRARY_PATH is a loadable library without the control entry points, as the entry-point
  // errors below show.
  registerThing(PLAIN_LIBRARY_PATH);
  expectError([] { createControl("Test.Thing"); }, ErrorNumber::EntryPointNotFound, {"DllGetClassObject", PLAIN_LIBRARY_PATH});

  // A file that is not a shared object at all.
  eq::testing::writeText(dir_ / "text.ocx", "not a library");
  registerThing((dir_ / "text.ocx").string());
  // A text file is refused for its missing ELF header, still as File not found, and the message
  // names the path.
  expectError([] { createControl("Test.Thing"); }, ErrorNumber::FileNotFound,
              {"control library " + (dir_ / "text.ocx").string() + " is not a shared library (no ELF header)"});
}

// Registration and unregistration call the library's own DllRegisterServer or DllUnregisterServer.
// When the file or that entry is absent, the error names it and no registry file may appear.
TEST_F(CreateControl, RegisteringANonControlLibraryNamesTheMissingEntry) {
  expectError([&] { registerLibrary(dir_ / "absent.ocx"); }, ErrorNumber::FileNotFound, {"absent.ocx"});
  expectError([] { registerLibrary(PLAIN_LIBRARY_PATH); }, ErrorNumber::EntryPointNotFound, {"DllRegisterServer"});
  expectError([] { unregisterLibrary(PLAIN_LIBRARY_PATH); }, ErrorNumber::EntryPointNotFound, {"DllUnregisterServer"});
  EXPECT_FALSE(std::filesystem::exists(com::Registry::location()));  // nothing was written
}

#ifdef GAUGE_LIBRARY_PATH
TEST_F(CreateControl, RegisteredLibraryCreatesItsControlUntilUnregistered) {
  // Registration writes the library's ProgID into the redirected registry; if the key is missing,
  // the failure prints the registry file's text.
  registerLibrary(GAUGE_LIBRARY_PATH);
  com::Registry r = com::Registry::open(com::Registry::location());
  ASSERT_TRUE(r.value("ProgID\\Testlab.Gauge\\CLSID")) << eq::testing::readText(r.file());

  HostedControl hosted = createControl("testlab.gauge");  // ProgIDs compare without case, as keys do
  EXPECT_EQ(hosted.progId, "Testlab.Gauge");             // spelled as the control registered it
  EXPECT_TRUE(hosted.control);
  EXPECT_TRUE(hosted.dispatch);
  EXPECT_TRUE(hosted.events);
  // library holds the canonical path, so it must equal the canonical form of GAUGE_LIBRARY_PATH
  // even if that path is relative or a link.
  EXPECT_EQ(hosted.library, std::filesystem::canonical(GAUGE_LIBRARY_PATH));
  EXPECT_EQ(hosted.clsid.toString(), *r.value("ProgID\\Testlab.Gauge\\CLSID"));

  unregisterLibrary(GAUGE_LIBRARY_PATH);
  // Once unregistered, the ProgID lookup fails again with a container error.
  EXPECT_THROW(createControl("Testlab.Gauge"), ContainerError);
}

// When the site refuses a property-change notice, the property let that raised it fails with an
// exception result. The error carries InvalidProcedureCall and the property's name. The refused
// notice is still recorded, and a later accepted let records a second one.
TEST_F(CreateControl, ARefusedNoticeFailsTheLetThatMadeIt) {
  registerLibrary(GAUGE_LIBRARY_PATH);
  HostedControl hosted = createControl("Testlab.Gauge");
  ContainerSite site;
  ASSERT_EQ(hosted.control->setSite(&site), com::res::ok);
  ASSERT_EQ(hosted.control->initNew(), com::res::ok);
  // Drops notices recorded during setup, so the vectors below hold only the notices of the two
  // lets.
  site.clearRecords();

  // Same value as kLevel in gauge_ids.h, written out here.
  constexpr com::DispId level = 0x68030003;  // the gauge's Level property
  const com::Variant value(2.5);
  site.setNoticeResult(com::res::fail);
  com::ErrorInfo error;
  EXPECT_EQ(hosted.dispatch->invoke(level, com::InvokeKind::PropertyLet, std::span(&value, 1), nullptr, &error),
            com::res::exception);
  EXPECT_EQ(error.number, static_cast<int32_t>(ErrorNumber::InvalidProcedureCall));
  EXPECT_NE(error.description.find("refused the property-change notice \"Level\""), std::string::npos) << error.description;
  EXPECT_EQ(site.notices(), std::vector<std::string>{"Level"});

  site.setNoticeResult(com::res::ok);
  EXPECT_EQ(hosted.dispatch->invoke(level, com::InvokeKind::PropertyLet, std::span(&value, 1), nullptr, &error), com::res::ok);
  EXPECT_EQ(site.notices(), (std::vector<std::string>{"Level", "Level"}));
  // Detaches the site before the local site object is destroyed.
  hosted.control->setSite(nullptr);
}

// Each load in a child process: a library let through to the system loader
// cut short would end it with SIGBUS, which fails the case.
TEST_F(CreateControl, ALibraryFileThatIsNoWholeLibraryIsAnErrorNamingWhatItIs) {
  const std::string whole = eq::testing::readText(GAUGE_LIBRARY_PATH);
  const auto copy = dir_ / "Testlab.ocx", link = dir_ / "link.ocx", fifo = dir_ / "library.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, link);
  // Runs the action in a child process and returns the child's error text, which is empty when
  // nothing was thrown; the case fails if a signal ended the child.
  auto inChild = [](auto action) {
    const eq::testing::ChildOutcome o = eq::testing::inChild([&] { return eq::testing::errorOf(action); });
    EXPECT_EQ(o.signal, 0) << o;
    return o.text;
  };
  // The cut point is half the size, rounded down by integer division; an 11-byte library cut this
  // way would be reported as 5 of 11 bytes.
  const std::string cutText = " is not a complete shared library (cut at " + rt::formatCount(whole.size() / 2) + " of " +
                              rt::formatCount(whole.size()) + " bytes)";

  // Registering: named as given, a link too.
  eq::testing::writeText(copy, whole.substr(0, whole.size() / 2));
  // Both entries must report the cut copy with its path exactly as given.
  for (auto entry : {&registerLibrary, &unregisterLibrary})
    EXPECT_EQ(inChild([&] { entry(copy); }), "error 53: File not found: control library " + copy.string() + cutText);
  // A link to the FIFO is reported under the link's own path, while the message says that what it
  // leads to is a FIFO.
  EXPECT_EQ(inChild([&] { registerLibrary(link); }),
            "error 53: File not found: control library " + link.string() + " is a FIFO, not a shared library");
  // None of the refused registrations may leave a registry file behind.
  EXPECT_FALSE(std::filesystem::exists(com::Registry::location()));

  // Creating from a library that was whole when registered and was cut later.
  eq::testing::writeText(copy, whole);
  ASSERT_EQ(inChild([&] { registerLibrary(copy); }), "");
  // The file is cut only after registration succeeded, so this failure comes from createControl's
  // own load.
  std::filesystem::resize_file(copy, whole.size() / 2);
  EXPECT_EQ(inChild([] { createControl("Testlab.Gauge"); }),
            "error 53: File not found: control library " + copy.string() + cutText);
}

// A registry file whose third line holds a value outside any key makes both entries fail with
// BadFileFormat and a message giving file and line. The damaged file must stay byte for byte as it
// was.
TEST_F(CreateControl, ARegistrationThatFailsSaysWhyWithTheFileAndLine) {
  const std::string damaged = "# eqcharts registry\n\n\"orphan\" = \"value\"\n";
  eq::testing::writeText(com::Registry::location(), damaged);
  for (auto entry : {&registerLibrary, &unregisterLibrary}) {
    try {
      entry(GAUGE_LIBRARY_PATH);
      ADD_FAILURE() << "the entry succeeded on a damaged registry";
    } catch (const ContainerError& e) {
      // The entry's result, with the detail it left for the container.
      EXPECT_NE(std::string(e.what()).find(com::Registry::location().string() + ":3: value outside a key"), std::string::npos) << e.what();
      EXPECT_EQ(e.number(), static_cast<int>(ErrorNumber::BadFileFormat)) << e.what();
    }
  }
  EXPECT_EQ(eq::testing::readText(com::Registry::location()), damaged);
}
#endif

// Known results print their name and hex code in parentheses; unknown ones print only "result" and
// the hex value.
TEST(ResultText, NamesKnownCodesAndShowsOthersInHex) {
  EXPECT_EQ(resultText(com::res::classNotRegistered), "class not registered (0x80040154)");
  EXPECT_EQ(resultText(static_cast<com::Result>(0x80001234u)), "result 0x80001234");
}

}  // namespace
}  // namespace eq::container
