// The registration records of a control class (type library, class, ProgID,
// interfaces), written and removed by DllRegisterServer and DllUnregisterServer.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/com/registry.h"
#include "platform/control/control_object.h"
#include "platform/control/server_result.h"

namespace eq::control::server {

using com::Result;
namespace res = com::res;

namespace {

// The class that stands between a container and an interface it reaches by
// dispatch. Calls never leave the process here, so it is a name, not a class
// anyone creates.
constexpr const char* kAutomationProxy = "{6C0E2F56-3D4A-4B8E-9A51-2E7B6014C306}";

// Each registry key and value text for one class, built by keysOf so that writing and removal
// agree. defaultItf and eventItf are the Interface keys of the two interfaces.
struct Keys {
  std::string typeLib;         // TypeLib\{libid}
  std::string typeLibVersion;  // TypeLib\{libid}\1.0
  std::string clsid;           // CLSID\{clsid}
  std::string progId;          // ProgID\<progId>
  std::string defaultItf, eventItf;
  std::string libid, clsidText, versionText;
};

// The minor version is printed in hexadecimal: major 1, minor 10 gives the version key
// TypeLib\{libid}\1.a.
Keys keysOf(const ClassInfo& info) {
  const com::TypeLibraryDesc& lib = info.typeLibrary;
  Keys k;
  k.libid = lib.libid.toString();
  k.clsidText = lib.coClass.clsid.toString();
  char version[16];
  std::snprintf(version, sizeof version, "%u.%x", unsigned(lib.majorVersion), unsigned(lib.minorVersion));
  k.versionText = version;
  k.typeLib = "TypeLib\\" + k.libid;
  k.typeLibVersion = k.typeLib + "\\" + k.versionText;
  k.clsid = "CLSID\\" + k.clsidText;
  k.progId = "ProgID\\" + info.progId;
  k.defaultItf = "Interface\\" + lib.defaultInterface.iid.toString();
  k.eventItf = "Interface\\" + lib.eventInterface.iid.toString();
  return k;
}

// Names become parts of key paths, so an empty name or one with a backslash is raised as an error.
void checkNames(const ClassInfo& info) {
  auto bad = [](const std::string& s) { return s.empty() || s.find('\\') != std::string::npos; };
  if (bad(info.className)) rt::raise(rt::ErrorNumber::InvalidProcedureCall, "class name \"" + info.className + "\" cannot be registered");
  if (bad(info.progId)) rt::raise(rt::ErrorNumber::InvalidProcedureCall, "ProgID \"" + info.progId + "\" cannot be registered");
}

void writeRecords(com::Registry& reg, const ClassInfo& info, const std::filesystem::path& library) {
  const com::TypeLibraryDesc& lib = info.typeLibrary;
  const Keys k = keysOf(info);
  const std::string path = library.string();

  reg.setValue(k.typeLibVersion, "", lib.name);
  reg.setValue(k.typeLibVersion + "\\0\\linux64", "", path);
  reg.setValue(k.typeLibVersion + "\\FLAGS", "", lib.controlLibrary ? "2" : "0");
  reg.setValue(k.typeLibVersion + "\\HELPDIR", "", library.parent_path().string());

  reg.setValue(k.clsid, "", info.className);
  reg.setValue(k.clsid + "\\InprocServer32", "", path);
  reg.setValue(k.clsid + "\\InprocServer32", "ThreadingModel", "Apartment");
  reg.setValue(k.clsid + "\\ProgID", "", info.progId);
  reg.setValue(k.clsid + "\\TypeLib", "", k.libid);
  reg.setValue(k.clsid + "\\Version", "", k.versionText);
  if (lib.coClass.control) reg.setValue(k.clsid + "\\Control", "", "");
  reg.setValue(k.clsid + "\\ToolboxBitmap32", "", path + ", " + std::to_string(info.toolboxBitmapId));
  reg.setValue(k.clsid + "\\MiscStatus", "", "0");
  reg.setValue(k.clsid + "\\MiscStatus\\1", "", std::to_string(info.miscStatus));

  reg.setValue(k.progId, "", info.className);
  reg.setValue(k.progId + "\\CLSID", "", k.clsidText);

  for (const auto* itf : {&lib.defaultInterface, &lib.eventInterface}) {
    const std::string key = "Interface\\" + itf->iid.toString();
    reg.setValue(key, "", itf->name);
    reg.setValue(key + "\\ProxyStubClsid32", "", kAutomationProxy);
    reg.setValue(key + "\\TypeLib", "", k.libid);
    reg.setValue(key + "\\TypeLib", "Version", k.versionText);
  }
}

// The ProgID and interface keys are removed only while they still name this class or library.
void removeRecords(com::Registry& reg, const ClassInfo& info) {
  const Keys k = keysOf(info);
  reg.removeKey(k.typeLibVersion);
  // The library key holds nothing but its versions.
  if (reg.hasKey(k.typeLib) && reg.subkeys(k.typeLib).empty() && !reg.value(k.typeLib)) reg.removeKey(k.typeLib);
  reg.removeKey(k.clsid);
  // Shared names go only while they still point at this class or library.
  if (reg.value(k.progId + "\\CLSID") == k.clsidText) reg.removeKey(k.progId);
  for (const std::string* key : {&k.defaultItf, &k.eventItf}) {
    if (reg.value(*key + "\\TypeLib") == k.libid) reg.removeKey(*key);
  }
}

// Relative paths are refused; ".." parts are collapsed, so /opt/x/../a.so becomes /opt/a.so.
std::filesystem::path checkedLibraryPath(const std::string& libraryPath) {
  std::filesystem::path p(libraryPath);
  if (libraryPath.empty() || !p.is_absolute()) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "library path \"" + libraryPath + "\" is not absolute; registration needs the library's full path");
  }
  return p.lexically_normal();
}

}  // namespace

// A bad path or name raises before the registry is touched, so nothing is written.
Result registerServer(const ClassInfo& info, const std::string& libraryPath) {
  return guarded(res::registerClassFailed, "DllRegisterServer", [&] {
    const std::filesystem::path library = checkedLibraryPath(libraryPath);
    checkNames(info);
    com::Registry::update(com::Registry::location(), [&](com::Registry& reg) { writeRecords(reg, info, library); });
  });
}

// Removal never compares the stored library path.
Result unregisterServer(const ClassInfo& info, const std::string& libraryPath) {
  return guarded(res::fail, "DllUnregisterServer", [&] {
    checkedLibraryPath(libraryPath);
    com::Registry::update(com::Registry::location(), [&](com::Registry& reg) { removeRecords(reg, info); });
  });
}

// Returns an empty string when dladdr finds no loaded object or the path cannot be made absolute.
std::string libraryPathOf(const void* address) {
  Dl_info found{};
  if (dladdr(address, &found) == 0 || !found.dli_fname) return {};
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(found.dli_fname, ec);
  if (ec) return {};
  return p.lexically_normal().string();
}

}  // namespace eq::control::server
