// Creating a control by ProgID: registry lookup, loading its library, asking its class object.
#include "platform/container/create.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

#include "platform/com/server_error.h"
#include "platform/runtime/ascii_text.h"
#include "platform/runtime/library_file.h"
#include "platform/runtime/outside_entry.h"
#include "platform/runtime/run_time_error.h"

namespace eq::container {

namespace {

using rt::ErrorNumber;

// Loads a control library once and keeps it for the process's life: control
// objects and their class objects live in it.
void* loadLibrary(const std::filesystem::path& library, const std::filesystem::path& given) {
  // The message names the path the caller gave, so a user sees the name they typed and not the
  // resolved target.
  const std::string named = "control library " + given.string();
  void* handle = rt::loadSharedLibrary(library, named);
  // A null handle from the loader is reported as FileNotFound.
  if (!handle) rt::raise(ErrorNumber::FileNotFound, named + " does not exist");
  return handle;
}

void* entryOf(void* handle, const std::filesystem::path& library, const char* entry) {
  // Clears any earlier dynamic-linker error state before the lookup. A symbol whose address is
  // null is then treated the same as a missing one.
  dlerror();
  void* address = dlsym(handle, entry);
  if (!address) rt::raise(ErrorNumber::EntryPointNotFound, "entry " + std::string(entry) + " not found in " + library.string());
  return address;
}

// canonical both makes the path absolute and requires the file to exist. A missing file or folder
// is reported as "does not exist", and any other error, such as a permission error, carries its
// system message. Every case uses FileNotFound.
std::filesystem::path absoluteLibrary(const std::filesystem::path& library) {
  if (library.empty()) rt::raise(ErrorNumber::FileNotFound, "empty control library path");
  std::error_code ec;
  auto canonical = std::filesystem::canonical(library, ec);
  if (!ec) return canonical;
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
    rt::raise(ErrorNumber::FileNotFound, "control library " + library.string() + " does not exist");
  rt::raise(ErrorNumber::FileNotFound, "control library " + library.string() + " cannot be read: " + ec.message());
}

// The failed result of an entry, with the detail the entry left for it when
// there is one: "<what>: <file>:3: key line does not end with ']'" and its number.
ContainerError entryFailed(com::Result r, const std::string& what) {
  // Three cases. With no detail text, the message is the result's name. With text but number 0,
  // the text is used and the result stays the error's number. With both, the detail's own number
  // is passed as well.
  const com::ErrorInfo& detail = com::serverError();
  if (detail.description.empty()) return ContainerError(r, what + ": " + resultText(r));
  if (detail.number == 0) return ContainerError(r, what + ": " + detail.description);
  return ContainerError(r, what + ": " + detail.description, detail.number);
}

// The ProgID as the control registered it, whatever case the caller used: the
// class's own ProgID value, which each registration writes afresh, else the
// spelling of the ProgID key.
std::string registeredSpelling(const com::Registry& registry, const com::Guid& clsid, std::string_view progId) {
  // For example, if "abc.control" is asked for and "Abc.Control" is registered, the class's ProgID
  // value is preferred if it matches. Otherwise the first ProgID key that matches ignoring case is
  // used, and failing both, the caller's text is returned.
  auto named = registry.value("CLSID\\" + clsid.toString() + "\\ProgID");
  if (named && sameProgId(*named, progId)) return *named;
  for (const std::string& key : registry.subkeys("ProgID"))
    if (sameProgId(key, progId)) return key;
  return std::string(progId);
}

// Resolves and loads the library, then calls the parameterless register or unregister entry named
// by entry; a failed result becomes a ContainerError.
void callServerEntry(const std::filesystem::path& given, const char* entry) {
  std::filesystem::path library = absoluteLibrary(given);
  // Named as given: a link to a FIFO is the link the user typed.
  void* handle = loadLibrary(library, given);
  auto* call = reinterpret_cast<com::RegisterServerFn*>(entryOf(handle, library, entry));
  // Clearing the slot first keeps a detail left by an earlier entry on this thread from being
  // attached to this call's failure.
  com::clearServerError();
  com::Result r = call();
  if (com::failed(r)) throw entryFailed(r, std::string(entry) + " of " + library.string() + " failed");
}

}  // namespace

// Compares ignoring ASCII case only; bytes outside ASCII must match exactly.
bool sameProgId(std::string_view a, std::string_view b) {
  return rt::equalIgnoringAsciiCase(a, b);
}

// Known codes get a name plus their hex value, for example "invalid argument (0x80070057)". Other
// codes get "result 0x…". A code that shares its value with a listed one is shown under that one's
// name.
std::string resultText(com::Result result) {
  struct Name {
    com::Result code;
    const char* text;
  };
  static constexpr Name names[] = {
      {com::res::ok, "ok"},
      {com::res::falseOk, "false"},
      {com::res::notImplemented, "not implemented"},
      {com::res::noInterface, "no such interface"},
      {com::res::nullPointer, "null pointer"},
      {com::res::fail, "unspecified failure"},
      {com::res::unexpected, "unexpected failure"},
      {com::res::invalidArgument, "invalid argument"},
      {com::res::outOfMemory, "out of memory"},
      {com::res::noAggregation, "no aggregation"},
      {com::res::classNotAvailable, "class not available"},
      {com::res::classNotRegistered, "class not registered"},
      {com::res::memberNotFound, "member not found"},
      {com::res::typeMismatch, "type mismatch"},
      {com::res::unknownName, "unknown name"},
      {com::res::exception, "exception"},
      {com::res::badParamCount, "wrong number of arguments"},
      {com::res::wrongThread, "called on the wrong thread"},
      {com::res::registerTypeLibFailed, "type library registration failed"},
      {com::res::registerClassFailed, "class registration failed"},
  };
  // The cast prints a negative result as its 32-bit pattern.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(result));
  for (const auto& n : names)
    if (n.code == result) return std::string(n.text) + " (" + hex + ")";
  return std::string("result ") + hex;
}

// Follows the registry from the ProgID to the CLSID and then to the library path. It loads the
// library, gets the class object through DllGetClassObject, creates the control, and requires both
// its dispatch interface and its connection point. Each step's failure is thrown as a
// ContainerError naming the registry file where that helps.
HostedControl createControl(const com::Registry& registry, std::string_view progId) {
  const std::string where = " in registry " + registry.file().string();
  if (progId.empty()) throw ContainerError(com::res::invalidArgument, "empty ProgID");
  auto clsidText = registry.value("ProgID\\" + std::string(progId) + "\\CLSID");
  if (!clsidText) throw ContainerError(com::res::classNotRegistered, "unknown ProgID \"" + std::string(progId) + "\"" + where);
  auto clsid = com::Guid::parse(*clsidText);
  if (!clsid)
    throw ContainerError(com::res::classNotRegistered,
                         "ProgID \"" + std::string(progId) + "\" names a malformed class id \"" + *clsidText + "\"" + where);
  const std::string serverKey = "CLSID\\" + clsid->toString() + "\\InprocServer32";
  auto libraryText = registry.value(serverKey);
  if (!libraryText)
    throw ContainerError(com::res::classNotRegistered,
                         "class " + clsid->toString() + " of \"" + std::string(progId) + "\" is not registered (no " + serverKey + ")" + where);
  // The path is taken from the registry as written, without resolving it.
  std::filesystem::path library(*libraryText);
  // Only a full path: a relative one would depend on the current folder.
  if (!library.is_absolute())
    throw ContainerError(com::res::classNotRegistered,
                         "library of \"" + std::string(progId) + "\" is registered with a relative path \"" + *libraryText + "\"" + where);

  // Loaded by the registered path itself, so messages show that path.
  void* handle = loadLibrary(library, library);
  auto* getClassObject = reinterpret_cast<com::GetClassObjectFn*>(entryOf(handle, library, "DllGetClassObject"));

  com::Ptr<com::ClassFactory> factory;
  com::clearServerError();
  com::Result r = getClassObject(*clsid, com::ClassFactory::iid, factory.putVoid());
  // A success code with no object is treated as a failure and reported as unexpected.
  if (com::failed(r) || !factory)
    throw entryFailed(com::failed(r) ? r : com::res::unexpected,
                      "class object of \"" + std::string(progId) + "\" from " + library.string());
  HostedControl hosted;
  hosted.clsid = *clsid;
  hosted.library = library;
  // Records the ProgID with its registered spelling, not the caller's spelling.
  hosted.progId = registeredSpelling(registry, *clsid, progId);
  // Cleared again so that a detail from the class-object step is not blamed on createInstance.
  com::clearServerError();
  // Creates the control with no outer object, asking for its control interface.
  r = factory->createInstance(nullptr, com::Control::iid, hosted.control.putVoid());
  if (com::failed(r) || !hosted.control)
    throw entryFailed(com::failed(r) ? r : com::res::unexpected, "creating \"" + std::string(progId) + "\" failed");
  // The control must answer both queries, or creation fails with noInterface.
  hosted.dispatch = hosted.control.query<com::Dispatch>();
  if (!hosted.dispatch) throw ContainerError(com::res::noInterface, "\"" + std::string(progId) + "\" offers no dispatch interface");
  hosted.events = hosted.control.query<com::ConnectionPoint>();
  if (!hosted.events) throw ContainerError(com::res::noInterface, "\"" + std::string(progId) + "\" offers no connection point");
  return hosted;
}

// Opens the registry at its default location for each call.
HostedControl createControl(std::string_view progId) { return createControl(com::Registry::open(com::Registry::location()), progId); }

// Registers the library by calling its DllRegisterServer entry.
void registerLibrary(const std::filesystem::path& library) { callServerEntry(library, "DllRegisterServer"); }
// Unregisters the library by calling its DllUnregisterServer entry.
void unregisterLibrary(const std::filesystem::path& library) { callServerEntry(library, "DllUnregisterServer"); }

void setLibrarySearchPath(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> absolute;
  // Each folder is made absolute and normalised now, so a later change of the current folder does
  // not change where libraries are searched for.
  for (const auto& folder : folders) absolute.push_back(std::filesystem::absolute(folder).lexically_normal());
  rt::setLibrarySearchPath(std::move(absolute));
}

}  // namespace eq::container
