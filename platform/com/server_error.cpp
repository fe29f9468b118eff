// The per-thread slot for the detail of a failed server entry.
#include "platform/com/server_error.h"

#include <utility>

namespace eq::com {

namespace {
// In the framework's one shared library, so a control library and its container share it.
thread_local ErrorInfo lastServerError;
}  // namespace

void setServerError(ErrorInfo error) { lastServerError = std::move(error); }

void clearServerError() { lastServerError = ErrorInfo{}; }

const ErrorInfo& serverError() { return lastServerError; }

}  // namespace eq::com
