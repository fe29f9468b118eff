/*
 * Checks fileErrorNumber, which maps an errno from a file operation to a run-time error number,
 * and checks standardText for each number. folderPart marks a failure on the containing folder:
 * ENOENT then gives 76 instead of 53, while the other rows map the same either way. Any errno not
 * listed falls to 75.
 */
#include "platform/runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace eq::rt {
namespace {

TEST(FileErrorNumber, EachErrnoSaysWhatHappened) {
  struct Row {
    int err;
    bool folderPart;
    int number;
    const char* text;
  };
  const Row rows[] = {
      {ENOENT, false, 53, "File not found"},
      {ENOENT, true, 76, "Path not found"},
      {ENOTDIR, false, 76, "Path not found"},
      {ENOTDIR, true, 76, "Path not found"},
      {EIO, false, 57, "Device I/O error"},
      {ENOSPC, false, 61, "Disk full"},
      {EDQUOT, false, 61, "Disk full"},
      {EFBIG, false, 61, "Disk full"},
      {EACCES, false, 70, "Permission denied"},
      {EACCES, true, 70, "Permission denied"},
      {EPERM, false, 70, "Permission denied"},
      {EROFS, false, 75, "Path/File access error"},
      {ENAMETOOLONG, false, 75, "Path/File access error"},
      {ELOOP, false, 75, "Path/File access error"},
      {EISDIR, false, 75, "Path/File access error"},
      {ETXTBSY, false, 75, "Path/File access error"},
      {EWOULDBLOCK, false, 75, "Path/File access error"},  // a lock held too long
      {EMFILE, false, 75, "Path/File access error"},       // anything else
  };
  for (const Row& row : rows) {
    // strerrorname_np is a glibc extension that gives the errno's symbolic name for the trace.
    SCOPED_TRACE(std::string(strerrorname_np(row.err)) + (row.folderPart ? " on the folder" : ""));
    const ErrorNumber number = fileErrorNumber(row.err, row.folderPart);
    EXPECT_EQ(static_cast<int>(number), row.number);
    EXPECT_STREQ(standardText(number), row.text);
  }
}

}  // namespace
}  // namespace eq::rt
