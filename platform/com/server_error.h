// The error detail of a failed server entry, which returns only a result code.
#ifndef EQCHARTS_PLATFORM_COM_SERVER_ERROR_H
#define EQCHARTS_PLATFORM_COM_SERVER_ERROR_H

#include "platform/com/dispatch.h"

namespace eq::com {

/// The server entries (DllRegisterServer, DllUnregisterServer, DllGetClassObject)
/// and the class object's createInstance return a result code and nothing
/// more. Their failure's detail (number, text naming the file and line where
/// there is one, source) waits here, one slot per thread, as a dispatch
/// call's detail waits in its ErrorInfo argument: the library sets it before
/// it returns the failed result, the container reads it after.
void setServerError(ErrorInfo error);
/// Empties the slot: a successful entry does, and a container before it calls one.
void clearServerError();
/// The detail the last failed entry on this thread left (number 0 and empty
/// text when there is none).
const ErrorInfo& serverError();

}  // namespace eq::com

#endif
