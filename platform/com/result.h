// Result codes of interface methods and server entries, and their names.
#ifndef EQCHARTS_PLATFORM_COM_RESULT_H
#define EQCHARTS_PLATFORM_COM_RESULT_H

#include <cstdint>

namespace eq::com {

/// Result of every interface method and server entry: 0 or positive is
/// success, negative is failure. No exception crosses an interface.
using Result = int32_t;

namespace res {
constexpr Result ok = 0;
constexpr Result falseOk = 1;
constexpr Result notImplemented = static_cast<Result>(0x80004001u);
constexpr Result noInterface = static_cast<Result>(0x80004002u);
constexpr Result nullPointer = static_cast<Result>(0x80004003u);
constexpr Result fail = static_cast<Result>(0x80004005u);
constexpr Result unexpected = static_cast<Result>(0x8000FFFFu);
constexpr Result invalidArgument = static_cast<Result>(0x80070057u);
constexpr Result outOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result noAggregation = static_cast<Result>(0x80040110u);
constexpr Result classNotAvailable = static_cast<Result>(0x80040111u);
constexpr Result classNotRegistered = static_cast<Result>(0x80040154u);
constexpr Result memberNotFound = static_cast<Result>(0x80020003u);
constexpr Result typeMismatch = static_cast<Result>(0x80020005u);
constexpr Result unknownName = static_cast<Result>(0x80020006u);
constexpr Result exception = static_cast<Result>(0x80020009u);  ///< details in the ErrorInfo
constexpr Result badParamCount = static_cast<Result>(0x8002000Eu);
constexpr Result wrongThread = static_cast<Result>(0x8001010Eu);
constexpr Result registerTypeLibFailed = static_cast<Result>(0x80040200u);
constexpr Result registerClassFailed = static_cast<Result>(0x80040201u);
/// Interface-specific codes share one range, so these equal the registration ones.
constexpr Result noConnection = static_cast<Result>(0x80040200u);  ///< unknown advise cookie
constexpr Result adviseLimit = static_cast<Result>(0x80040201u);
}  // namespace res

constexpr bool succeeded(Result r) { return r >= 0; }
constexpr bool failed(Result r) { return r < 0; }

}  // namespace eq::com

#endif
