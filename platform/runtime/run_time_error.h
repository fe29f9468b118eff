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
  PermissionDenied = 70,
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

/// Raises RuntimeError(number, detail).
[[noreturn]] void raise(ErrorNumber number, const std::string& detail = {});

}  // namespace eq::rt

#endif
