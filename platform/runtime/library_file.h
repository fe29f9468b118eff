// Loading a shared library only after looking at its file, so that a truncated,
// foreign or special file is an error with a reason and never a signal.
#ifndef EQCHARTS_PLATFORM_RUNTIME_LIBRARY_FILE_H
#define EQCHARTS_PLATFORM_RUNTIME_LIBRARY_FILE_H

#include <filesystem>
#include <string>

namespace eq::rt {

/// Loads the shared library at `file` (RTLD_NOW | RTLD_LOCAL), kept loaded for
/// the process's life. Returns nullptr when nothing is there (the path or a
/// link on it leads nowhere), so that a search can go on. Before the system
/// loader sees it the file must be a regular file (links followed) holding a
/// complete shared library for this machine. Every other failure raises
/// RuntimeError(FileNotFound) whose text starts with `named` (such as
/// "control library /x/A.ocx") and says what is wrong with the file:
///   "<named> is a folder, not a shared library" (also a FIFO, a character or
///   block device, a socket), "<named> is empty, not a shared library",
///   "<named> is not a shared library (no ELF header)",
///   "<named> is not a complete shared library (cut at 20,000 of 190,312 bytes)"
///   (190,312: the size its headers require), "<named> is a shared library for
///   another machine (...)", "<named> is a damaged shared library (...)",
///   "<named> cannot be read: <reason>", and for a file the system loader still
///   refuses "<named> cannot be loaded: <its reason>".
/// A complete file is an ELF shared object (ET_DYN) of this program's class,
/// byte order and machine whose ELF header, program headers, segments and
/// section header table lie inside it, with its dynamic segment inside a loaded
/// one. The file is read with pread only, so a short file cannot fault.
void* loadSharedLibrary(const std::filesystem::path& file, const std::string& named);

}  // namespace eq::rt

#endif
