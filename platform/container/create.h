// Creating a control from the registry, as a container does, and the errors on the way.
#ifndef EQCHARTS_PLATFORM_CONTAINER_CREATE_H
#define EQCHARTS_PLATFORM_CONTAINER_CREATE_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/registry.h"
#include "platform/runtime/run_time_error.h"

namespace eq::container {

/// A failure of the container's own lookup or of a server entry, with the
/// result code behind it (classNotRegistered for an unknown ProgID, ...) and
/// the run-time error number that a user is shown: the one a server entry
/// left with its detail, else 429 (cannot create object).
class ContainerError : public std::runtime_error {
 public:
  ContainerError(com::Result result, const std::string& what,
                 int number = static_cast<int>(rt::ErrorNumber::CannotCreateObject))
      : std::runtime_error(what), result_(result), number_(number) {}
  com::Result result() const noexcept { return result_; }
  int number() const noexcept { return number_; }

 private:
  com::Result result_;
  int number_;
};

/// A control object and the interfaces the container drives it through.
struct HostedControl {
  com::Ptr<com::Control> control;
  com::Ptr<com::Dispatch> dispatch;
  com::Ptr<com::ConnectionPoint> events;
  com::Guid clsid;
  std::filesystem::path library;
  std::string progId;  ///< as the control registered it (ProgIDs are found without regard to case)
};

/// Creates the control registered under progId: ProgID\<progId>\CLSID gives
/// the class, CLSID\{...}\InprocServer32 its library (an absolute path), which
/// is loaded and kept loaded; its class object makes the control.
/// Throws ContainerError (unknown ProgID, class not registered, relative or
/// missing library entry in the registry, a failed class object or interface),
/// RuntimeError FileNotFound (library file absent or not loadable, with its
/// path and what is wrong with it, as rt::loadSharedLibrary says) or
/// EntryPointNotFound (DllGetClassObject missing).
HostedControl createControl(const com::Registry& registry, std::string_view progId);
/// The same against the registry at Registry::location().
HostedControl createControl(std::string_view progId);

/// Loads the library and calls its DllRegisterServer / DllUnregisterServer,
/// which write into the registry at Registry::location(). The path is resolved
/// first, symbolic links included, so the registry records where the library
/// really is (and the folder its outside libraries are looked up in); messages
/// name it as given. Throws RuntimeError FileNotFound / EntryPointNotFound, or ContainerError
/// with the entry's failed result and the detail the entry left with it
/// (com::serverError(): a damaged registry's file and line, a lock held too long).
void registerLibrary(const std::filesystem::path& library);
void unregisterLibrary(const std::filesystem::path& library);

/// Folders searched for outside libraries after the calling library's own
/// folder; relative ones are taken from the current folder now, once.
void setLibrarySearchPath(const std::vector<std::filesystem::path>& folders);

/// True when two ProgIDs name the same class: they compare without regard to ASCII case.
bool sameProgId(std::string_view a, std::string_view b);

/// A readable name of a result code ("class not registered (0x80040154)").
std::string resultText(com::Result result);

}  // namespace eq::container

#endif
