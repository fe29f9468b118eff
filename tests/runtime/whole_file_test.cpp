/*
 * Tests writeWholeFile and readWholeFile. A regular file, or a name not yet taken, is replaced
 * whole by a rename, after links are resolved. The old file's permissions are kept, and so is its
 * owner where the process may set it, and no .tmp file is left behind. FIFOs, devices and open
 * descriptors are instead written in place. Reads refuse folders and anything over kReadSizeCap.
 * Each error case checks both the error number and a part of its text, and also checks that the
 * folder listing did not change. Several cases need root or a second user and skip otherwise.
 */
#include "platform/runtime/whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/expect_error.h"
#include "tests/support/other_user.h"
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
using eq::testing::kOtherUser;
using eq::testing::runAsOtherUser;
using eq::testing::whyNotAsOtherUser;

// When stat fails, this fails the current test without stopping it and returns a zeroed struct.
struct stat statOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Restores the process's umask when the test ends.
struct Umask {
  // umask returns the previous mask, which the destructor puts back.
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
    const char* kept;     // a hard link to the old file that still holds "old", when set
  };
  // Each case prepares a folder, writes through `written`, and then inspects `holder`, the regular
  // file that ends up with the bytes.
  const Case cases[] = {
      {"new file, umask 022", [](const TempFolder&) {}, "out.bin", "out.bin", 0644, nullptr, nullptr},
      {"old file keeps 0640",
       [](const TempFolder& d) {
         writeText(d / "out.bin", "old contents, longer than the new ones");
         fs::permissions(d / "out.bin", fs::perms(0640));
       },
       "out.bin", "out.bin", 0640, nullptr, nullptr},
      {"link to a file",
       [](const TempFolder& d) {
         writeText(d / "real.bin", "old");
         fs::permissions(d / "real.bin", fs::perms(0600));
         fs::create_symlink("real.bin", d / "link.bin");
       },
       "link.bin", "real.bin", 0600, "real.bin", nullptr},
      {"link to a link",
       [](const TempFolder& d) {
         writeText(d / "real.bin", "old");
         fs::permissions(d / "real.bin", fs::perms(0604));
         fs::create_symlink("real.bin", d / "middle.bin");
         fs::create_symlink("middle.bin", d / "link.bin");
       },
       "link.bin", "real.bin", 0604, "middle.bin", nullptr},
      {"link to a file not made yet", [](const TempFolder& d) { fs::create_symlink("made.bin", d / "link.bin"); }, "link.bin",
       "made.bin", 0644, "made.bin", nullptr},
      // The path gets a new file; another name of the old one keeps the old contents.
      {"hard link to the old file",
       [](const TempFolder& d) {
         writeText(d / "out.bin", "old");
         fs::create_hard_link(d / "out.bin", d / "other.bin");
       },
       "out.bin", "out.bin", 0644, nullptr, "other.bin"},
  };
  // With umask 022 a newly made file gets 0666 & ~022 = 0644, the mode expected when there was no
  // old file to copy it from.
  Umask umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.prepare(dir);
    const std::vector<std::string> before = entriesOf(dir.path());
    // 0 means the holder did not exist before, so there is no inode to compare.
    const ino_t oldInode = fs::exists(dir / c.holder) ? statOf(dir / c.holder).st_ino : 0;

    // Nine bytes with a NUL inside, so the contents must be handled by length, not as a C string.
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
    if (c.kept) {
      EXPECT_EQ(readText(dir / c.kept), "old");
    }
    // Nothing left beside it but what was there, and the file itself.
    std::vector<std::string> after = entriesOf(dir.path());
    // The holder may be new, so it is removed from both listings before comparing. A leftover .tmp
    // would still show as a difference.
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
  // A missing parent folder and a regular file in a folder's place give PathNotFound. Folders,
  // links to folders, overlong names and link loops give PathFileAccessError.
  const Case cases[] = {
      {"a folder", folder, [](const TempFolder& d) { return d / "folder"; }, ErrorNumber::PathFileAccessError,
       [](const TempFolder& d) { return (d / "folder").string() + ": it is a folder"; }},
      {"a link to a folder",
       [&](const TempFolder& d) {
         folder(d);
         fs::create_symlink("folder", d / "link");
       },
       [](const TempFolder& d) { return d / "link"; }, ErrorNumber::PathFileAccessError,
       [](const TempFolder& d) { return (d / "link").string() + ": it is a folder"; }},
      {"a missing folder", [](const TempFolder&) {}, [](const TempFolder& d) { return d / "no/such/x.png"; }, ErrorNumber::PathNotFound,
       [](const TempFolder& d) { return "the folder " + (d / "no/such").string() + " does not exist"; }},
      {"a file in the folder's place", [](const TempFolder& d) { writeText(d / "plain", "kept"); },
       [](const TempFolder& d) { return d / "plain/x.png"; }, ErrorNumber::PathNotFound,
       [](const TempFolder& d) { return (d / "plain/x.png").string() + ": Not a directory"; }},
      {"a name too long", [](const TempFolder&) {}, [](const TempFolder& d) { return d / std::string(300, 'n'); },
       ErrorNumber::PathFileAccessError, [](const TempFolder&) { return std::string(300, 'n') + ": File name too long"; }},
      {"a loop of links",
       [](const TempFolder& d) {
         fs::create_symlink("b.png", d / "a.png");
         fs::create_symlink("a.png", d / "b.png");
       },
       [](const TempFolder& d) { return d / "a.png"; }, ErrorNumber::PathFileAccessError,
       [](const TempFolder& d) { return (d / "a.png").string() + ": Too many levels of symbolic links"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.prepare(dir);
    const std::vector<std::string> before = entriesOf(dir.path());
    expectError([&] { writeWholeFile(c.target(dir), "contents"); }, c.number, {c.message(dir)});
    EXPECT_EQ(entriesOf(dir.path()), before);
    // The folder must still be empty, so no temporary was created inside it either.
    if (fs::exists(dir / "folder")) {
      EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
    if (fs::exists(dir / "plain")) {
      EXPECT_EQ(readText(dir / "plain"), "kept");
    }
  }
}

// 'File too large' is the text for EFBIG, which fileErrorNumber maps to 61, Disk full. The 64-byte
// write fails while going to the temporary, so the old file and the folder listing stay as they
// were.
TEST(WholeFile, AWriteThatFailsPartWayKeepsTheOldFileAndLeavesNoTemporary) {
  TempFolder dir;
  const auto file = dir / "bag.txt";
  writeText(file, "the good file");
  {
    // Scoped to this block, so the readText calls below are not limited.
    FileSizeLimit limit(16);
    expectError([&] { writeWholeFile(file, std::string(64, 'x')); }, ErrorNumber::DiskFull,
                {"cannot write " + file.string() + ": File too large"});
  }
  EXPECT_EQ(readText(file), "the good file");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"bag.txt"});
}

// These targets receive their bytes through the existing node, with no temporary file and no
// rename.
TEST(WholeFile, FifosDevicesAndOpenDescriptorsAreWrittenInPlace) {
  TempFolder dir;
  // A FIFO: the reader gets every byte, and the FIFO stays a FIFO.
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 300000 bytes cannot fit in the pipe at once, so the write blocks until the reader thread
  // drains it. The reader therefore runs on its own thread, started before the write.
  const std::string big(300000, 'p');  // more than a pipe holds at once
  std::string received;
  std::thread reader([&] { received = readText(fifo); });
  writeWholeFile(fifo, big);
  reader.join();
  EXPECT_EQ(received, big);
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

  // An open descriptor named through /proc: a pipe the caller holds.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // /proc/self/fd/N names the write end of the pipe, and the 16 bytes of 'through the pipe' arrive
  // at the read end.
  writeWholeFile("/proc/self/fd/" + std::to_string(fds[1]), "through the pipe");
  ::close(fds[1]);
  // The zeroed buffer ends the string after the 16 bytes read.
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
  // The log keeps its inode and its first 7 bytes, so it was written after what it held, not
  // truncated or replaced.
  writeWholeFile("/dev/fd/" + std::to_string(fd), "output");
  ::close(fd);
  EXPECT_EQ(readText(log), "record\noutput");
  EXPECT_EQ(statOf(log).st_ino, inode);
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"log.txt", "pipe"}));
}

// Eight threads each write their own letter 40000 times, 25 rounds over, to one path. The final
// file must be a single letter throughout, and no writer may fail.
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

// A missing file reads as nullopt rather than an error. A folder, or a path going through a
// regular file, is an error.
TEST(WholeFile, ReadsTheWholeFileAndRefusesAFolder) {
  TempFolder dir;
  const std::string big(200000, 'r');
  writeText(dir / "big.txt", big);
  EXPECT_EQ(readWholeFile(dir / "big.txt"), big);
  EXPECT_EQ(readWholeFile(dir / "absent.txt"), std::nullopt);
  fs::create_directory(dir / "folder");
  expectError([&] { readWholeFile(dir / "folder"); }, ErrorNumber::PathFileAccessError, {(dir / "folder").string(), "it is a folder"});
  expectError([&] { readWholeFile(dir / "big.txt/x"); }, ErrorNumber::PathNotFound, {(dir / "big.txt/x").string() + ": Not a directory"});
}

TEST(WholeFile, AFileOverTheReadCapIsRefusedBeforeItIsRead) {
  TempFolder dir;
  // Sparse files: their size costs nothing, and reading the big one would take 300 MB.
  struct Case {
    const char* name;
    std::uintmax_t size;
    const char* refusal;  // nullptr: read whole
  };
  // As the messages spell out, kReadSizeCap is 16,777,216 bytes. A file at exactly the cap is
  // read; one byte more is refused from its size alone.
  const Case cases[] = {
      {"at.bin", kReadSizeCap, nullptr},
      {"over.bin", kReadSizeCap + 1, " is 16,777,217 bytes; files over 16,777,216 bytes are not read"},
      {"huge.bin", 300'000'000, " is 300,000,000 bytes; files over 16,777,216 bytes are not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / c.name;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate grows the empty file to the size as a hole, so no data is written.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
    ::close(fd);
    if (c.refusal) {
      expectError([&] { readWholeFile(file); }, ErrorNumber::PathFileAccessError, {file.string() + c.refusal});
    } else {
      EXPECT_EQ(readWholeFile(file), std::string(c.size, '\0'));
    }
  }

  // A stream has no size to look at first: it is cut off once it passes the cap.
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 256 blocks of 65536 bytes make exactly the cap, and since the loop runs while sent <= cap, it
  // sends a 257th. The stream therefore passes the cap unless a write fails first.
  std::thread writer([&] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);  // the reader leaves early: EPIPE, not a signal
    int fd = ::open(fifo.c_str(), O_WRONLY);
    const std::string block(65536, 's');
    for (std::uintmax_t sent = 0; fd >= 0 && sent <= kReadSizeCap; sent += block.size())
      if (::write(fd, block.data(), block.size()) < 0) break;
    if (fd >= 0) ::close(fd);
  });
  // With no size to check first, the refusal says 'more than' the cap instead of giving a byte
  // count.
  expectError([&] { readWholeFile(fifo); }, ErrorNumber::PathFileAccessError,
              {fifo.string() + " is more than 16,777,216 bytes; files over 16,777,216 bytes are not read"});
  writer.join();
}

// Needs root and a file system that allows devices. The nodes are made inside the temporary
// folder.
TEST(WholeFile, PrivateDeviceNodesAreWrittenInPlaceAndAFullOneIsDiskFull) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempFolder dir;
  struct statvfs volume {};
  if (::statvfs(dir.path().c_str(), &volume) == 0 && (volume.f_flag & ST_NODEV))
    GTEST_SKIP() << "the temporary folder's file system does not open devices (nodev)";
  // Copies of the null and full devices, so no system device is ever written by name.
  const auto null = dir / "null", full = dir / "full";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  // A link to the full device, to check that a link to a device is written through and not
  // replaced.
  fs::create_symlink("full", dir / "chart.png");

  const struct stat nullBefore = statOf(null), fullBefore = statOf(full);
  writeWholeFile(null, "discarded");
  // The full device fails with ENOSPC, reported as DiskFull. Through the link, the message names
  // the device, not the link.
  expectError([&] { writeWholeFile(full, "contents"); }, ErrorNumber::DiskFull, {"cannot write " + full.string() + ": No space left on device"});
  // Through a link: the device it names is written, and the link stays.
  expectError([&] { writeWholeFile(dir / "chart.png", "contents"); }, ErrorNumber::DiskFull,
              {"cannot write " + full.string() + ": No space left on device"});

  // Unchanged inode and device numbers show the nodes were written in place, not swapped for
  // regular files.
  for (const auto& [node, before] : {std::pair{null, nullBefore}, std::pair{full, fullBefore}}) {
    const struct stat after = statOf(node);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << node;
    EXPECT_EQ(after.st_ino, before.st_ino) << node;
    EXPECT_EQ(after.st_rdev, before.st_rdev) << node;
  }
  EXPECT_EQ(fs::read_symlink(dir / "chart.png"), "full");
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"chart.png", "full", "null"}));
}

// Needs root and a second user; whyNotAsOtherUser gives the reason to skip.
TEST(WholeFile, AReplacedFileKeepsItsOwnerAndAFileTheUserMayNotWriteIsKept) {
  if (std::string why = whyNotAsOtherUser(); !why.empty()) GTEST_SKIP() << why;
  // Root saving over another user's file leaves it theirs.
  {
    TempFolder dir;
    const auto file = dir / "theirs.bag";
    writeText(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Root replaces the file, and the new file takes the old one's user, group and mode 0640.
    writeWholeFile(file, "new");
    const struct stat st = statOf(file);
    EXPECT_EQ(readText(file), "new");
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }

  // The other user, in a folder they may write in.
  struct Case {
    const char* name;
    uid_t owner;  // of the file before, user and group
    mode_t mode;
    int number;   // what the save gives: 0 when it succeeds
    uid_t ownerAfter;
  };
  // 70 is Permission denied. A read-only file of one's own is refused even though the folder would
  // allow a rename over it. On root's world-writable file the save succeeds, but the new file
  // belongs to the writer; only the mode carries over.
  const Case cases[] = {
      {"their own file", kOtherUser, 0644, 0, kOtherUser},
      {"their own read-only file", kOtherUser, 0444, 70, kOtherUser},
      {"root's file they may not write", 0, 0644, 70, 0},
      // They may write it, but not give the new file to root: it becomes theirs.
      {"root's file anyone may write", 0, 0666, 0, kOtherUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Opened to everyone, so the other user can create the temporary beside the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const auto file = dir / "chart.bag";
    writeText(file, "old");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

    // runAsOtherUser reports the error number, 0 on success, together with its text.
    const auto outcome = runAsOtherUser([&] { writeWholeFile(file, "new"); });

    EXPECT_EQ(outcome.number, c.number) << outcome.text;
    if (c.number == 70) {
      EXPECT_NE(outcome.text.find("cannot write " + file.string() + ": Permission denied"), std::string::npos) << outcome.text;
    }
    EXPECT_EQ(readText(file), c.number == 0 ? "new" : "old");
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, c.ownerAfter);
    // The mode is kept in every case, even where the owner changed.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"chart.bag"});
  }
}

TEST(WholeFile, LinksAreFollowedOnlyWhereTheProtectedSymlinksRuleFollowsThem) {
  if (std::string why = whyNotAsOtherUser(); !why.empty()) GTEST_SKIP() << why;
  // The process is root; the link lies in a folder "shared" and names a root-only file outside it.
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  // The process is root (uid 0). Only the third row has every condition for refusal: the folder is
  // sticky and world-writable, and the link's owner is neither 0 nor the folder's owner.
  const Case cases[] = {
      {"this user's link in a sticky, world-writable folder", 01777, kOtherUser, 0, true},
      {"the folder owner's link", 01777, kOtherUser, kOtherUser, true},
      {"someone else's link in a sticky, world-writable folder", 01777, 0, kOtherUser, false},
      {"the same link in a folder that is not sticky", 0777, 0, kOtherUser, true},
      {"the same link in a sticky folder only its owner writes", 01755, 0, kOtherUser, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const auto secret = dir / "secret", shared = dir / "shared", link = dir / "shared/chart.png";
    writeText(secret, "root only");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    // Made by root, then given to linkOwner with lchown, which changes the link itself and leaves
    // the secret alone.
    fs::create_symlink(secret, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    if (c.followed) {
      EXPECT_EQ(followLinks(link), secret);
      // Writing through a followed link puts the bytes in the secret and keeps its 0600.
      writeWholeFile(link, "chart");
      EXPECT_EQ(readText(secret), "chart");
      EXPECT_EQ(statOf(secret).st_mode & 07777, 0600u);
    } else {
      const std::vector<std::string> message{link.string(), "sticky, world-writable folder " + shared.string(),
                                             "neither this user nor the folder's owner"};
      // followLinks and writeWholeFile refuse alike with PermissionDenied, naming the link, the
      // folder and the reason.
      expectError([&] { followLinks(link); }, ErrorNumber::PermissionDenied, {message[0], message[1], message[2]});
      expectError([&] { writeWholeFile(link, "chart"); }, ErrorNumber::PermissionDenied, {message[0], message[1], message[2]});
      EXPECT_EQ(readText(secret), "root only");
    }
    EXPECT_EQ(fs::read_symlink(link), secret);
    EXPECT_EQ(entriesOf(shared), std::vector<std::string>{"chart.png"});
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"secret", "shared"}));
  }
}

// A child loops on 4 MiB writes. The parent waits for a .tmp file, then waits a further 0, 700,
// 1400 or 2100 microseconds depending on the trial before sending an ending signal. This is
// repeated for three signals.
TEST(WholeFile, ASignalThatEndsTheProgramWhileItWritesRemovesTheTemporaryFile) {
  const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
  constexpr size_t kSize = 4 << 20;
  for (int signal : endingSignals) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ", trial " + std::to_string(trial));
      TempFolder dir;
      const auto file = dir / "chart.png";
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The signals as a program started from a shell gets them.
        for (int s : endingSignals) ::signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The loop never ends on its own. _exit(3) runs only if a write throws, and the
        // wait-status check below then reports it.
        const std::string contents(kSize, 'c');
        try {
          while (true) writeWholeFile(file, contents);
        } catch (...) {
        }
        ::_exit(3);
      }
      // Once a temporary file is there, signal at a different moment of a write each trial.
      bool seen = false;
      // A 60-second deadline stops the wait if no temporary ever appears; seen then stays false
      // and is reported below.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!seen && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : entriesOf(dir.path())) seen = seen || name.ends_with(".tmp");
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(700 * trial));
      ASSERT_EQ(::kill(child, signal), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);

      EXPECT_TRUE(seen);
      // The child must end by that very signal, so whatever removes the temporary must still let
      // the signal's default action end the process.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
      const std::vector<std::string> entries = entriesOf(dir.path());
      // No .tmp may remain. chart.png exists only if a write finished before the signal, and then
      // it must hold the full kSize bytes.
      EXPECT_TRUE(entries.empty() || entries == std::vector<std::string>{"chart.png"}) << ::testing::PrintToString(entries);
      if (fs::exists(file)) {
        EXPECT_EQ(fs::file_size(file), kSize);
      }
    }
  }
}

}  // namespace
}  // namespace eq::rt
