// How the server entries answer: a result code, with a failure's detail left
// in the thread's server-error slot for the container to read.
#ifndef EQCHARTS_PLATFORM_CONTROL_SERVER_RESULT_H
#define EQCHARTS_PLATFORM_CONTROL_SERVER_RESULT_H

#include <exception>
#include <new>
#include <string>

#include "platform/com/server_error.h"
#include "platform/runtime/run_time_error.h"

namespace eq::control::server {

/// Leaves `info` as the failure's detail and returns `r`.
inline com::Result failWith(com::Result r, com::ErrorInfo info) {
  com::setServerError(std::move(info));
  return r;
}

/// Empties the detail slot and returns `r`.
inline com::Result succeed(com::Result r = com::res::ok) {
  com::clearServerError();
  return r;
}

/// Runs `f`; any exception becomes `failure` (out of memory: outOfMemory) with
/// its text as the detail, `source` naming the entry.
template <class F>
com::Result guarded(com::Result failure, const std::string& source, F&& f) {
  using com::ErrorInfo;
  try {
    f();
    return succeed();
  } catch (const rt::RuntimeError& e) {
    return failWith(failure, ErrorInfo{e.code(), e.description(), source});
  } catch (const std::bad_alloc&) {
    return failWith(com::res::outOfMemory, ErrorInfo{0, "out of memory", source});
  } catch (const std::exception& e) {
    return failWith(failure, ErrorInfo{0, std::string("internal error: ") + e.what(), source});
  } catch (...) {
    return failWith(failure, ErrorInfo{0, "internal error of unknown type", source});
  }
}

}  // namespace eq::control::server

#endif
