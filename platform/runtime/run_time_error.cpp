// Run-time errors: their numbers, texts and raising.
#include "run_time_error.h"

#include <cerrno>

namespace eq::rt {

// Maps each listed error number to the fixed text that opens every RuntimeError message; the
// container shows that text with the number.
const char* standardText(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::InvalidProcedureCall: return "Invalid procedure call or argument";
    case ErrorNumber::Overflow: return "Overflow";
    case ErrorNumber::SubscriptOutOfRange: return "Subscript out of range";
    case ErrorNumber::DivisionByZero: return "Division by zero";
    case ErrorNumber::TypeMismatch: return "Type mismatch";
    case ErrorNumber::FileNotFound: return "File not found";
    case ErrorNumber::DeviceIoError: return "Device I/O error";
    case ErrorNumber::DiskFull: return "Disk full";
    case ErrorNumber::PermissionDenied: return "Permission denied";
    case ErrorNumber::PathFileAccessError: return "Path/File access error";
    case ErrorNumber::PathNotFound: return "Path not found";
    case ErrorNumber::CannotCreateObject: return "Cannot create object";
    case ErrorNumber::ObjectDoesNotSupport: return "Object doesn't support this property or method";
    case ErrorNumber::EntryPointNotFound: return "Entry point not found";
    case ErrorNumber::FloatingPointFault: return "Floating-point fault";
    case ErrorNumber::SolverIncomplete: return "Solver did not complete";
    case ErrorNumber::WrongThread: return "Called on the wrong thread";
    case ErrorNumber::BadFileFormat: return "Bad file format";
  }
  // Reached only for a value outside the listed numbers, such as an int cast to ErrorNumber, so
  // every number gets some text.
  return "Application-defined error";
}

ErrorNumber fileErrorNumber(int err, bool folderPart) {
  switch (err) {
    // The same errno gives two numbers: 53 when the file itself is missing, 76 when the caller
    // says the missing entry was a folder on the way.
    case ENOENT: return folderPart ? ErrorNumber::PathNotFound : ErrorNumber::FileNotFound;
    case ENOTDIR: return ErrorNumber::PathNotFound;
    case EIO: return ErrorNumber::DeviceIoError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorNumber::DiskFull;
    case EACCES:
    case EPERM: return ErrorNumber::PermissionDenied;
    default: return ErrorNumber::PathFileAccessError;  // EROFS, ENAMETOOLONG, ELOOP, EISDIR, ETXTBSY, EWOULDBLOCK, ...
  }
}

// Builds the message stored in what(): standardText(Overflow) with detail "x" gives "Overflow: x",
// and an empty detail leaves plain "Overflow".
static std::string composeText(ErrorNumber number, const std::string& detail) {
  std::string text = standardText(number);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

// The text is fixed here, so description() and what() return the same string for the object's
// lifetime.
RuntimeError::RuntimeError(ErrorNumber number, const std::string& detail)
    : std::runtime_error(composeText(number, detail)), number_(number) {}

// Always throws, which is why callers may end a path with raise() without returning.
void raise(ErrorNumber number, const std::string& detail) { throw RuntimeError(number, detail); }

}  // namespace eq::rt
