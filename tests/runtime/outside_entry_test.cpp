/*
 * Tests how the runtime binds an entry point of an outside library named in the form 'x.dll'.
 * sharedObjectName maps that name to 'libx.so'. resolveOutsideEntry then searches the calling
 * code's own folder first, then the absolute folders of the library search path in order, and
 * never the current directory. Two fixture libraries are copied under chosen names, and the tag
 * their fixtureTag returns shows which copy was bound. OutsideEntryTest saves the process-wide
 * search path and makes a fresh temporary folder for each test, restoring both afterwards.
 * OutsideEntry<F> wraps a resolution that is retried after a failure and kept after a success,
 * including across threads.
 */
#include "platform/runtime/outside_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/number_format.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_error.h"
#include "tests/support/temp_folder.h"

namespace eq::rt {
namespace {

namespace fs = std::filesystem;
using eq::testing::expectError;
using TagFn = int();
using AddFn = int(int, int);

// The two builds differ only in the tag fixtureTag returns. Tests copy them under whatever name
// each case needs.
const fs::path kFixture = RUNTIME_FIXTURE_PATH;          // reports tag 1
const fs::path kFixtureAlt = RUNTIME_FIXTURE_ALT_PATH;  // reports tag 2

// An address in the test program itself: its folder holds none of the test libraries.
void programAnchor() {}
// Used as the caller when the caller's own folder must find nothing, so only the search path
// decides.
const void* programCaller() { return reinterpret_cast<const void*>(&programAnchor); }

// Only a trailing '.dll', in any letter case, is replaced. Other dots stay, and a name without
// '.dll' simply gets 'lib' and '.so' added.
TEST(SharedObjectName, MapsLibraryFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"vitrasolve.dll", "libvitrasolve.so"}, {"ethyl.dll", "libethyl.so"},
      {"ammonia.DLL", "libammonia.so"},       {"Integration.Dll", "libIntegration.so"},
      {"plain", "libplain.so"},               {"two.parts.dll", "libtwo.parts.so"},
  };
  for (const auto& [file, object] : cases) EXPECT_EQ(sharedObjectName(file), object) << file;
}

// Names with either kind of path separator, an empty stem, '.' alone or '..' anywhere are refused
// as FileNotFound, quoting the name. None of them can reach outside a searched folder.
TEST(SharedObjectName, RefusesNamesThatAreNotPlainFileNames) {
  for (const char* file : {"", ".dll", "dir/x.dll", "/abs/x.dll", "dir\\x.dll", "..", "..x.dll", "x..dll", "."})
    expectError([&] { sharedObjectName(file); }, ErrorNumber::FileNotFound, {std::string("\"") + file + "\""});
}

// Each test gets a fresh folder and leaves the search path as it found it.
class OutsideEntryTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in the buffer itself, so dir_ is copied from it only after the
  // call succeeds.
  void SetUp() override {
    savedPath_ = librarySearchPath();
    char pattern[] = "/tmp/eq-outside-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Removal errors go into ec, so a failed cleanup cannot throw from TearDown.
  void TearDown() override {
    setLibrarySearchPath(savedPath_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path folder(const std::string& name) {
    fs::create_directories(dir_ / name);
    return dir_ / name;
  }
  // copy_file with default options fails if the destination exists, so each name is placed once
  // per folder.
  static fs::path place(const fs::path& library, const fs::path& folder, const std::string& objectName) {
    fs::copy_file(library, folder / objectName);
    return folder / objectName;
  }

  fs::path dir_;
  std::vector<fs::path> savedPath_;
};

// The empty folder comes first, to show that a miss moves on to the next folder. Both later
// folders hold the name, and tag 1 proves the earlier one wins.
TEST_F(OutsideEntryTest, BindsThroughTheSearchPathInOrder) {
  const fs::path empty = folder("empty"), first = folder("first"), second = folder("second");
  place(kFixture, first, "libruntimefixture.so");
  place(kFixtureAlt, second, "libruntimefixture.so");
  setLibrarySearchPath({empty, first, second});
  auto tag = reinterpret_cast<TagFn*>(resolveOutsideEntry(programCaller(), "runtimefixture.dll", "fixtureTag"));
  EXPECT_EQ(tag(), 1);
  auto add = reinterpret_cast<AddFn*>(resolveOutsideEntry(programCaller(), "runtimefixture.dll", "fixtureAdd"));
  EXPECT_EQ(add(40, 2), 42);
}

// Resolving caller.dll yields an address inside a library loaded from own. Passed back as the
// caller, that address makes own be searched first, even after own is dropped from the path.
TEST_F(OutsideEntryTest, CallersOwnFolderComesFirst) {
  const fs::path own = folder("own"), searched = folder("searched");
  place(kFixture, own, "libcaller.so");
  place(kFixture, own, "libtwin.so");
  place(kFixtureAlt, searched, "libtwin.so");
  setLibrarySearchPath({own, searched});
  // An address inside a library loaded from `own` stands for a control library there.
  const void* caller = resolveOutsideEntry(programCaller(), "caller.dll", "fixtureTag");

  setLibrarySearchPath({searched});
  EXPECT_EQ(reinterpret_cast<TagFn*>(resolveOutsideEntry(caller, "twin.dll", "fixtureTag"))(), 1);
  EXPECT_EQ(reinterpret_cast<TagFn*>(resolveOutsideEntry(programCaller(), "twin.dll", "fixtureTag"))(), 2);
  // Without a caller only the search path counts.
  EXPECT_EQ(reinterpret_cast<TagFn*>(resolveOutsideEntry(nullptr, "twin.dll", "fixtureTag"))(), 2);
}

// The FileNotFound text lists the mapped name, the name asked for and every folder searched, in
// order.
TEST_F(OutsideEntryTest, MissingLibraryNamesTheFoldersSearched) {
  const fs::path a = folder("a"), b = folder("b");
  setLibrarySearchPath({a, b});
  expectError([] { resolveOutsideEntry(programCaller(), "absent.dll", "fixtureTag"); }, ErrorNumber::FileNotFound,
              {"libabsent.so (from absent.dll) not found in", a.string(), b.string()});
}

// A later folder never stands in for what an earlier one holds under the name,
// be it a folder, a FIFO or a library cut short (loaded in a child: a loader
// that let it through would die of SIGBUS).
TEST_F(OutsideEntryTest, TheFirstNameFoundIsTheLibraryWhateverItIs) {
  // Only the second folder holds a good copy. Each case puts something else at the same name in
  // the first folder, and that thing must decide the outcome.
  const fs::path first = folder("first"), second = folder("second");
  place(kFixture, second, "libruntimefixture.so");
  setLibrarySearchPath({first, second});
  const fs::path found = first / "libruntimefixture.so";
  // Each attempt runs in a child process, so a loader crash shows up as a signal in ChildOutcome
  // instead of ending the test. The child reports either the bound tag or the error text.
  auto bind = [] {
    return eq::testing::inChild([] {
      int tag = 0;
      const std::string error = eq::testing::errorOf([&] {
        tag = reinterpret_cast<TagFn*>(resolveOutsideEntry(programCaller(), "runtimefixture.dll", "fixtureTag"))();
      });
      return error.empty() ? "bound to " + std::to_string(tag) : error;
    });
  };
  const std::string whole = eq::testing::readText(kFixture);
  // Every refusal is error 53 naming the path in the first folder, which shows the good copy in
  // the second folder was not used.
  const std::string named = "error 53: File not found: " + found.string() + " (from runtimefixture.dll) ";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string outcome;
  } cases[] = {
      {"nothing", [] {}, "bound to 1"},
      {"folder", [&] { fs::create_directory(found); }, named + "is a folder, not a shared library"},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(found.c_str(), 0600), 0); }, named + "is a FIFO, not a shared library"},
      {"cut", [&] { eq::testing::writeText(found, whole.substr(0, whole.size() / 2)); },
       named + "is not a complete shared library (cut at " + formatCount(whole.size() / 2) + " of " +
           formatCount(whole.size()) + " bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the previous case left at found, so each case starts with the name absent.
    fs::remove_all(found);
    c.make();
    const eq::testing::ChildOutcome o = bind();
    EXPECT_EQ(o.signal, 0) << o;
    EXPECT_EQ(o.text, c.outcome);
  }
}

// The error quotes the entry and gives the full path of the library file. This holds for an
// unknown name, a dependency's symbol and an empty name alike.
TEST_F(OutsideEntryTest, MissingEntryNamesEntryAndLibrary) {
  const fs::path libs = folder("libs");
  const fs::path path = place(kFixture, libs, "libruntimefixture.so");
  setLibrarySearchPath({libs});
  // malloc is reachable through the library's dependencies but is not its entry.
  for (const char* entry : {"noSuchEntry", "malloc", ""})
    expectError([&] { resolveOutsideEntry(programCaller(), "runtimefixture.dll", entry); },
                ErrorNumber::EntryPointNotFound, {std::string("entry '") + entry + "'", path.string()});
}

// A text file under the right name is found but refused for lacking an ELF header, still as
// FileNotFound.
TEST_F(OutsideEntryTest, FileThatIsNoSharedObjectFails) {
  const fs::path libs = folder("libs");
  std::ofstream(libs / "libbogus.so") << "not a shared object\n";
  setLibrarySearchPath({libs});
  expectError([] { resolveOutsideEntry(programCaller(), "bogus.dll", "fixtureTag"); }, ErrorNumber::FileNotFound,
              {(libs / "libbogus.so").string() + " (from bogus.dll) is not a shared library (no ELF header)"});
}

// Each refusal quotes the bad folder. The last check shows the whole new list is rejected, leaving
// the previous path in force.
TEST_F(OutsideEntryTest, RelativeSearchFoldersAreRefused) {
  const fs::path libs = folder("libs");
  setLibrarySearchPath({libs});
  for (const char* relative : {"relative/dir", ".", ""})
    expectError([&] { setLibrarySearchPath({libs, relative}); }, ErrorNumber::InvalidProcedureCall,
                {std::string("\"") + relative + "\""});
  EXPECT_EQ(librarySearchPath(), std::vector<fs::path>{libs});
}

// The library lies only in the current directory and the search path is empty, so the lookup must
// fail.
TEST_F(OutsideEntryTest, CurrentDirectoryIsNeverSearched) {
  const fs::path here = folder("here");
  place(kFixture, here, "libruntimefixture.so");
  setLibrarySearchPath({});
  const fs::path before = fs::current_path();
  fs::current_path(here);
  expectError([] { resolveOutsideEntry(programCaller(), "runtimefixture.dll", "fixtureTag"); },
              ErrorNumber::FileNotFound, {"libruntimefixture.so"});
  fs::current_path(before);
}

TEST_F(OutsideEntryTest, EntryStaysBoundAfterItsFirstCall) {
  const fs::path libs = folder("libs");
  const fs::path path = place(kFixture, libs, "libruntimefixture.so");
  // Built before any path is set: binding happens at the first call, not at construction.
  OutsideEntry<TagFn> tag("runtimefixture.dll", "fixtureTag");

  setLibrarySearchPath({});
  expectError([&] { tag(); }, ErrorNumber::FileNotFound, {"libruntimefixture.so"});
  EXPECT_FALSE(tag.bound()) << "a failed binding is tried again";

  setLibrarySearchPath({libs});
  TagFn* first = tag();
  EXPECT_TRUE(tag.bound());
  EXPECT_EQ(first(), 1);

  // With the file deleted and the path emptied, a fresh lookup would fail. Getting the same
  // pointer back shows the bound address is kept.
  fs::remove(path);
  setLibrarySearchPath({});
  EXPECT_EQ(tag(), first);
  EXPECT_EQ(tag()(), 1);
}

// Eight threads each resolve the entry directly and also through one shared OutsideEntry. Every
// result must match, and the wrapper's address must equal the direct one.
TEST_F(OutsideEntryTest, ConcurrentBindingsAgree) {
  const fs::path libs = folder("libs");
  place(kFixture, libs, "libruntimefixture.so");
  setLibrarySearchPath({libs});
  OutsideEntry<AddFn> add("runtimefixture.dll", "fixtureAdd");
  std::vector<void*> raw(8);
  std::vector<AddFn*> typed(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < raw.size(); ++i)
    threads.emplace_back([&, i] {
      raw[i] = resolveOutsideEntry(programCaller(), "runtimefixture.dll", "fixtureAdd");
      typed[i] = add();
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < raw.size(); ++i) {
    EXPECT_EQ(raw[i], raw[0]);
    EXPECT_EQ(typed[i], typed[0]);
  }
  EXPECT_EQ(reinterpret_cast<void*>(typed[0]), raw[0]);
  EXPECT_EQ(typed[0](2, 3), 5);
}

}  // namespace
}  // namespace eq::rt
