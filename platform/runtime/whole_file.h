// Reading and writing a file as a whole, so that a failed or concurrent write
// never leaves the user with half a file or with a different kind of file.
#ifndef EQCHARTS_PLATFORM_RUNTIME_WHOLE_FILE_H
#define EQCHARTS_PLATFORM_RUNTIME_WHOLE_FILE_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eq::rt {

/// The whole file; nullopt when it does not exist. Throws RuntimeError with the
/// path: PermissionDenied when it cannot be read or is a folder, FileNotFound
/// when a part of its path is not a folder.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

/// What the path names once its symbolic links are followed, link by link
/// (the path itself when it is no link); that file need not exist. Throws
/// RuntimeError FileNotFound for a loop of links.
std::filesystem::path followLinks(const std::filesystem::path& path);

/// Makes `contents` the whole of `file`:
/// - A path that names something other than a regular file (a FIFO, a device,
///   an open descriptor such as /dev/stdout) is opened and written in place:
///   never created, truncated, renamed over or replaced.
/// - Otherwise the contents go into a new file beside it with a unique name
///   ("<name>.<random>.tmp", created exclusively, so two writers never share
///   one), which is flushed to disk and renamed over the file; the folder is
///   flushed after. The file is then either the old one or the new one.
///   A symbolic link is written through to the file it names and stays a
///   link; a file that existed keeps its permissions.
/// The folder must exist: a missing one is FileNotFound naming the folder.
/// Every failure throws RuntimeError (FileNotFound, PermissionDenied) naming
/// the path, and leaves a regular file as it was, with no temporary beside it.
void writeWholeFile(const std::filesystem::path& file, std::string_view contents);

}  // namespace eq::rt

#endif
