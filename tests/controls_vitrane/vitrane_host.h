// Hosting a Vitrane control in the tests: a temporary registry, creation by
// ProgID through the container, a recording site and event sink, and the
// members by DISPID.
#ifndef EQCHARTS_TESTS_CONTROLS_VITRANE_VITRANE_HOST_H
#define EQCHARTS_TESTS_CONTROLS_VITRANE_VITRANE_HOST_H

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "form_json.h"
#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/site.h"

namespace eq::test {

namespace fs = std::filesystem;

/// DISPIDs of _Vitrane and __Vitrane.
namespace id {
constexpr com::DispId SulfurDioxideFeed = 0x68030003;
constexpr com::DispId Temperature = 0x68030002;
constexpr com::DispId hDC = 0x68030001;
constexpr com::DispId hWnd = 0x68030000;
constexpr com::DispId CmdTemperature = 0x6003000c;
constexpr com::DispId GetData = 0x6003000f;
constexpr com::DispId DataReady = 1;
constexpr com::DispId TemperatureOut = 2;
}  // namespace id

/// A fresh folder under the system's temporary folder, removed at exit of the scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vitrane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

/// Points the process at a registry file in `folder` and registers the
/// library there by calling its own DllRegisterServer (loaded from the path
/// given, so a library reached through a symbolic link keeps that folder).
inline void registerInto(const fs::path& folder, const fs::path& library) {
  com::Registry::setLocation(folder / "registry.txt");
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot load ") + library.string() + ": " + dlerror());
  auto* registerServer = reinterpret_cast<com::RegisterServerFn*>(dlsym(handle, "DllRegisterServer"));
  if (!registerServer) throw std::runtime_error("no DllRegisterServer in " + library.string());
  const com::Result r = registerServer();
  if (com::failed(r)) throw std::runtime_error("DllRegisterServer failed: " + container::resultText(r));
}

/// One hosted control with its site and sink. The order of the members makes
/// the control go before the site and the sink it points at.
class VitraneHost {
 public:
  explicit VitraneHost(bool runMode = true, float widthTwips = 11340, float heightTwips = 8265) {
    site.setUserMode(runMode);
    sink = container::EventSink::create();
    hosted = container::createControl("Vitralab.Vitrane");
    check(hosted.control->setSite(&site), "setSite");
    check(hosted.control->initNew(), "initNew");
    check(hosted.events->advise(sink.get(), &cookie), "advise");
    check(hosted.control->setExtent(widthTwips, heightTwips), "setExtent");
  }
  ~VitraneHost() {
    if (hosted.events) hosted.events->unadvise(cookie);
    if (hosted.control) hosted.control->setSite(nullptr);
  }

  com::Variant get(com::DispId member) {
    com::Variant out;
    com::ErrorInfo error;
    check(hosted.dispatch->invoke(member, com::InvokeKind::PropertyGet, {}, &out, &error), "get", &error);
    return out;
  }
  void let(com::DispId member, const com::Variant& value) {
    com::Variant out;
    com::ErrorInfo error;
    check(hosted.dispatch->invoke(member, com::InvokeKind::PropertyLet, std::span(&value, 1), &out, &error), "let",
          &error);
  }
  /// Calls a method; the result code, its value and error details come back.
  struct Call {
    com::Result result = com::res::ok;
    com::Variant value;
    com::ErrorInfo error;
  };
  Call call(com::DispId member) {
    Call c;
    c.result = hosted.dispatch->invoke(member, com::InvokeKind::Method, {}, &c.value, &c.error);
    return c;
  }
  /// Calls a method that must succeed and returns its 32-bit result.
  int32_t callOk(com::DispId member) {
    Call c = call(member);
    if (com::failed(c.result)) throw std::runtime_error("call failed: " + c.error.description);
    return c.value.toInt32();
  }

  Json state() {
    std::string json;
    check(hosted.control->dumpState(&json), "dumpState");
    return Json::parse(json);
  }

  int countEvents(com::DispId event) const {
    int n = 0;
    for (const auto& e : sink->events()) n += e.id == event ? 1 : 0;
    return n;
  }
  void clearRecords() {
    site.clearRecords();
    sink->clearRecords();
  }

  container::ContainerSite site;
  com::Ptr<container::EventSink> sink;
  container::HostedControl hosted;
  uint32_t cookie = 0;

 private:
  static void check(com::Result r, const char* what, const com::ErrorInfo* error = nullptr) {
    if (com::failed(r)) {
      throw std::runtime_error(std::string(what) + " failed: " + container::resultText(r) +
                               (error ? " " + error->description : std::string()));
    }
  }
};

}  // namespace eq::test

#endif
