// Reading and writing a file as a whole, so that a failed or concurrent write
// never leaves the user with half a file or with a different kind of file.
#ifndef EQCHARTS_PLATFORM_RUNTIME_WHOLE_FILE_H
#define EQCHARTS_PLATFORM_RUNTIME_WHOLE_FILE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eq::rt {

/// The largest file readWholeFile reads (16 MiB): every file we read is a
/// small text file, and a larger one is a mistake to report before it fills
/// the memory.
inline constexpr std::uintmax_t kReadSizeCap = 16 * 1024 * 1024;

/// The whole file; nullopt when it does not exist. Throws RuntimeError naming
/// the path, with the number fileErrorNumber gives the errno of the failed
/// step (70 when it may not be read, 76 when a part of its path is not a
/// folder, 57 for an I/O error); 75 when it is a folder, and 75 when it holds
/// more than kReadSizeCap bytes ("<file> is 300,000,000 bytes; files over
/// 16,777,216 bytes are not read"), refused before anything is read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

/// What the path names once its symbolic links are followed, link by link
/// (the path itself when it is no link); that file need not exist. A link is
/// followed only where the kernel's protected-symlinks rule would follow it:
/// one in a sticky, world-writable folder only when it belongs to this
/// process's effective user or to the folder's owner. Throws RuntimeError:
/// 70 naming a link that rule refuses, 75 for a loop of links.
std::filesystem::path followLinks(const std::filesystem::path& path);

/// Makes `contents` the whole of `file`:
/// - A path that names something other than a regular file (a FIFO, a device,
///   an open descriptor such as /dev/stdout) is opened and written in place:
///   never created, truncated, renamed over or replaced.
/// - Otherwise the contents go into a new file beside it with a unique name
///   ("<name>.<random>.tmp", created exclusively, so two writers never share
///   one), which is flushed to disk and renamed over the file; the folder is
///   flushed after. The file is then either the old one or the new one; the
///   path names a new file, so other hard links to the old one keep the old
///   contents. Symbolic links are followed as followLinks does: the file they
///   name is written and they stay links. A file that existed keeps its
///   permissions, and its owner and group as far as the process may set them
///   (root always; a user at least the group, where they belong to it).
///   A file this process's effective user may not write is not replaced.
/// - SIGINT, SIGTERM or SIGHUP while the temporary file exists remove it, then
///   end the process as the signal would have (while this writes, those of
///   the three whose action is the default; an ignored signal or the
///   program's own handler is left as it is).
/// The folder must exist. Every failure throws RuntimeError naming the path,
/// with the number fileErrorNumber gives the errno of the step that failed:
/// 76 for a missing folder (naming it) or a path part that is no folder,
/// 70 for a file or folder it may not write or a refused link, 61 for a full
/// disk or quota, 57 for an I/O error, 75 for a folder in the file's place, a
/// read-only file system or a name too long. A regular file is left as it was,
/// with no temporary beside it.
void writeWholeFile(const std::filesystem::path& file, std::string_view contents);

}  // namespace eq::rt

#endif
