// Run-time errors with their numbers, as the framework raises and reports them.
#ifndef EQCHARTS_PLATFORM_RUNTIME_RUN_TIME_ERROR_H
#define EQCHARTS_PLATFORM_RUNTIME_RUN_TIME_ERROR_H

#include <stdexcept>
#include <string>

namespace eq::rt {

/// Error numbers of the run time. The controls have no handlers of their own:
/// a raised error ends the running member or handler, and the framework hands
/// the number and text to the container.
enum class ErrorNumber : int {
  InvalidProcedureCall = 5,
  Overflow = 6,
  SubscriptOutOfRange = 9,
  DivisionByZero = 11,
  TypeMismatch = 13,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  PermissionDenied = 70,
  /// The path or file cannot be used that way: a read-only file system, a name
  /// too long, a loop of links, a folder where a file belongs, a file in use.
  PathFileAccessError = 75,
  /// A folder on the way to the file is missing or is not a folder.
  PathNotFound = 76,
  /// No control could be made: an unknown ProgID, a class the registry does not describe.
  CannotCreateObject = 429,
  /// A member name the control does not have, or a kind of access it does not allow.
  ObjectDoesNotSupport = 438,
  EntryPointNotFound = 453,
  /// Invalid operation, division by zero or overflow seen in the floating-point flags.
  FloatingPointFault = 1001,
  /// An outside solver returned without setting its done word.
  SolverIncomplete = 1002,
  /// A control object was called on a thread other than the one that created it.
  WrongThread = 1003,
  /// A file the container or framework reads is malformed.
  BadFileFormat = 1004,
};

/// The standard text of an error number ("Overflow", "Type mismatch", ...).
const char* standardText(ErrorNumber number);

/// The run time's error: a number and a text. The text starts with the
/// standard text of the number and may add what failed, with which value.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(ErrorNumber number, const std::string& detail = {});

  ErrorNumber number() const noexcept { return number_; }
  int code() const noexcept { return static_cast<int>(number_); }
  /// Same as what(): the standard text, then ": detail" when a detail was given.
  std::string description() const { return what(); }

 private:
  ErrorNumber number_;
};

/// The error number for a failed file operation's errno, from the one table
/// every file error goes through (whole_file, the registry's lock):
///   53 ENOENT; 57 EIO; 61 ENOSPC, EDQUOT, EFBIG; 70 EACCES, EPERM;
///   76 ENOTDIR, and ENOENT when `folderPart` says the missing entry is a
///   folder on the way (the step looked for the folder, not the file);
///   75 EROFS, ENAMETOOLONG, ELOOP, EISDIR, ETXTBSY, EWOULDBLOCK (a lock held
///   too long) and every other errno.
ErrorNumber fileErrorNumber(int err, bool folderPart = false);

/// Raises RuntimeError(number, detail).
[[noreturn]] void raise(ErrorNumber number, const std::string& detail = {});

}  // namespace eq::rt

#endif
