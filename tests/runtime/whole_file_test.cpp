#include "platform/runtime/whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "tests/support/expect_error.h"
#include "tests/support/temp_folder.h"

namespace eq::rt {
namespace {

namespace fs = std::filesystem;
using eq::testing::entriesOf;
using eq::testing::FileSizeLimit;
using eq::testing::readText;
using eq::testing::TempFolder;
using eq::testing::writeText;
using eq::testing::expectError;

struct stat statOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Restores the process's umask when the test ends.
struct Umask {
  explicit Umask(mode_t mask) : saved(::umask(mask)) {}
  ~Umask() { ::umask(saved); }
  mode_t saved;
};

TEST(WholeFile, RegularFilesAreReplacedWholeKeepingLinksAndPermissions) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> prepare;
    const char* written;  // the path given to writeWholeFile
    const char* holder;   // the regular file that must hold the contents afterwards
    mode_t mode;          // its permissions afterwards
    const char* link;     // `written` stays a link to this, when set
  };
  const Case cases[] = {
      {"new file, umask 022", [](const TempFolder&) {}, "out.bin", "out.bin", 0644, nullptr},
      {"old file keeps 0640",
       [](const TempFolder& d) {
         writeText(d / "out.bin", "old contents, longer than the new ones");
         fs::permissions(d / "out.bin", fs::perms(0640));
       },
       "out.bin", "out.bin", 0640, nullptr},
      {"link to a file",
       [](const TempFolder& d) {
         writeText(d / "real.bin", "old");
         fs::permissions(d / "real.bin", fs::perms(0600));
         fs::create_symlink("real.bin", d / "link.bin");
       },
       "link.bin", "real.bin", 0600, "real.bin"},
      {"link to a link",
       [](const TempFolder& d) {
         writeText(d / "real.bin", "old");
         fs::permissions(d / "real.bin", fs::perms(0604));
         fs::create_symlink("real.bin", d / "middle.bin");
         fs::create_symlink("middle.bin", d / "link.bin");
       },
       "link.bin", "real.bin", 0604, "middle.bin"},
      {"link to a file not made yet", [](const TempFolder& d) { fs::create_symlink("made.bin", d / "link.bin"); }, "link.bin",
       "made.bin", 0644, "made.bin"},
  };
  Umask umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.prepare(dir);
    const std::vector<std::string> before = entriesOf(dir.path());
    const ino_t oldInode = fs::exists(dir / c.holder) ? statOf(dir / c.holder).st_ino : 0;

    writeWholeFile(dir / c.written, std::string("new\0bytes", 9));

    EXPECT_EQ(readText(dir / c.holder), std::string("new\0bytes", 9));
    const struct stat st = statOf(dir / c.holder);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    // Replaced by a rename, never rewritten where a reader could see half of it.
    if (oldInode != 0) {
      EXPECT_NE(st.st_ino, oldInode);
    }
    if (c.link) {
      ASSERT_TRUE(fs::is_symlink(dir / c.written));
      EXPECT_EQ(fs::read_symlink(dir / c.written), c.link);
    }
    // Nothing left beside it but what was there, and the file itself.
    std::vector<std::string> after = entriesOf(dir.path());
    std::erase(after, std::string(c.holder));
    std::vector<std::string> expected = before;
    std::erase(expected, std::string(c.holder));
    EXPECT_EQ(after, expected);
  }
}

TEST(WholeFile, WhatCannotBeWrittenIsAClearErrorAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> prepare;
    std::function<fs::path(const TempFolder&)> target;
    ErrorNumber number;
    std::function<std::string(const TempFolder&)> message;  // a part of the error's text
  };
  const auto folder = [](const TempFolder& d) { fs::create_directory(d / "folder"); };
  const Case cases[] = {
      {"a folder", folder, [](const TempFolder& d) { return d / "folder"; }, ErrorNumber::PermissionDenied,
       [](const TempFolder& d) { return (d / "folder").string() + ": it is a folder"; }},
      {"a link to a folder",
       [&](const TempFolder& d) {
         folder(d);
         fs::create_symlink("folder", d / "link");
       },
       [](const TempFolder& d) { return d / "link"; }, ErrorNumber::PermissionDenied,
       [](const TempFolder& d) { return (d / "link").string() + ": it is a folder"; }},
      {"a missing folder", [](const TempFolder&) {}, [](const TempFolder& d) { return d / "no/such/x.png"; }, ErrorNumber::FileNotFound,
       [](const TempFolder& d) { return "the folder " + (d / "no/such").string() + " does not exist"; }},
      {"a file in the folder's place", [](const TempFolder& d) { writeText(d / "plain", "kept"); },
       [](const TempFolder& d) { return d / "plain/x.png"; }, ErrorNumber::FileNotFound,
       [](const TempFolder& d) { return (d / "plain/x.png").string() + ": Not a directory"; }},
      {"a full device", [](const TempFolder&) {}, [](const TempFolder&) { return fs::path("/dev/full"); }, ErrorNumber::PermissionDenied,
       [](const TempFolder&) { return std::string("/dev/full: No space left"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.prepare(dir);
    const std::vector<std::string> before = entriesOf(dir.path());
    expectError([&] { writeWholeFile(c.target(dir), "contents"); }, c.number, {c.message(dir)});
    EXPECT_EQ(entriesOf(dir.path()), before);
    if (fs::exists(dir / "folder")) {
      EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
    if (fs::exists(dir / "plain")) {
      EXPECT_EQ(readText(dir / "plain"), "kept");
    }
  }
  EXPECT_TRUE(S_ISCHR(statOf("/dev/full").st_mode));
}

TEST(WholeFile, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoTemporary) {
  TempFolder dir;
  const auto file = dir / "bag.txt";
  writeText(file, "the good file");
  {
    FileSizeLimit limit(16);
    expectError([&] { writeWholeFile(file, std::string(64, 'x')); }, ErrorNumber::PermissionDenied, {"cannot write", "bag.txt"});
  }
  EXPECT_EQ(readText(file), "the good file");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bag.txt"});
}

TEST(WholeFile, FifosDevicesAndOpenDescriptorsAreWrittenInPlace) {
  TempFolder dir;
  // A FIFO: the reader gets every byte, and the FIFO stays a FIFO.
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big(300000, 'p');  // more than a pipe holds at once
  std::string received;
  std::thread reader([&] { received = readText(fifo); });
  writeWholeFile(fifo, big);
  reader.join();
  EXPECT_EQ(received, big);
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

  // A device node is written, never replaced.
  const struct stat null = statOf("/dev/null");
  writeWholeFile("/dev/null", "discarded");
  const struct stat nullAfter = statOf("/dev/null");
  EXPECT_TRUE(S_ISCHR(nullAfter.st_mode));
  EXPECT_EQ(nullAfter.st_ino, null.st_ino);
  EXPECT_EQ(nullAfter.st_rdev, null.st_rdev);

  // An open descriptor named through /proc: a pipe the caller holds.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  writeWholeFile("/proc/self/fd/" + std::to_string(fds[1]), "through the pipe");
  ::close(fds[1]);
  char buffer[64] = {};
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 16);
  EXPECT_EQ(std::string(buffer), "through the pipe");
  ::close(fds[0]);

  // /dev/stdout redirected to a file: the stream is written, after what it already holds.
  const auto log = dir / "log.txt";
  int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "record\n", 7), 7);
  const ino_t inode = statOf(log).st_ino;
  writeWholeFile("/dev/fd/" + std::to_string(fd), "output");
  ::close(fd);
  EXPECT_EQ(readText(log), "record\noutput");
  EXPECT_EQ(statOf(log).st_ino, inode);
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"log.txt", "pipe"}));
}

TEST(WholeFile, ConcurrentWritersNeverShareATemporaryFile) {
  TempFolder dir;
  const auto file = dir / "shared.bin";
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  std::vector<std::string> failures(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string contents(40000, static_cast<char>('a' + w));
      try {
        for (int i = 0; i < 25; ++i) writeWholeFile(file, contents);
      } catch (const std::exception& e) {
        failures[w] = e.what();
      }
    });
  }
  for (auto& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], "") << "writer " << w;
  // One writer's file, whole.
  const std::string text = readText(file);
  ASSERT_EQ(text.size(), 40000u);
  EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"shared.bin"});
}

TEST(WholeFile, ReadsTheWholeFileAndRefusesAFolder) {
  TempFolder dir;
  const std::string big(200000, 'r');
  writeText(dir / "big.txt", big);
  EXPECT_EQ(readWholeFile(dir / "big.txt"), big);
  EXPECT_EQ(readWholeFile(dir / "absent.txt"), std::nullopt);
  fs::create_directory(dir / "folder");
  expectError([&] { readWholeFile(dir / "folder"); }, ErrorNumber::PermissionDenied, {(dir / "folder").string(), "it is a folder"});
  expectError([&] { readWholeFile(dir / "big.txt/x"); }, ErrorNumber::FileNotFound, {(dir / "big.txt/x").string()});
}

}  // namespace
}  // namespace eq::rt
