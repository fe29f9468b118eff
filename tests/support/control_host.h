// Hosting a control in the tests the way a container does: a temporary
// registry, creation by ProgID through the container with a recording site and
// event sink, and members reached by name or by DISPID.
#ifndef EQCHARTS_TESTS_SUPPORT_CONTROL_HOST_H
#define EQCHARTS_TESTS_SUPPORT_CONTROL_HOST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/site.h"
#include "tests/support/form_json.h"
#include "tests/support/temp_folder.h"

namespace eq::testing {

/// Throws when a call the test relies on fails, saying which call and why.
inline void checkResult(com::Result r, const std::string& what, const com::ErrorInfo* error = nullptr) {
  if (com::failed(r)) {
    throw std::runtime_error(what + " failed: " + container::resultText(r) +
                             (error ? " " + error->description : std::string()));
  }
}

/// Points the process at registry.txt in a fresh temporary folder for the
/// object's life, and back at the earlier registry afterwards.
class TempRegistry {
 public:
  explicit TempRegistry(const std::string& stem = "eqcharts-registry")
      : folder_(stem), saved_(com::Registry::location()) {
    com::Registry::setLocation(file());
  }
  ~TempRegistry() { com::Registry::setLocation(saved_); }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path file() const { return folder_ / "registry.txt"; }

 private:
  TempFolder folder_;
  std::filesystem::path saved_;
};

/// Copies a control library from `libraryDir` into `folder`, so that its
/// own-folder lookup of outside libraries finds what the test places there (a
/// link would lead back to the real folder); the framework is linked in beside
/// it, as an installed control finds it. Returns the copy's path.
inline std::filesystem::path copyControlLibrary(const std::filesystem::path& libraryDir, const std::string& file,
                                                const std::filesystem::path& folder) {
  std::filesystem::copy_file(libraryDir / file, folder / file);
  std::filesystem::create_symlink(libraryDir / "libeqplatform.so.1", folder / "libeqplatform.so.1");
  return folder / file;
}

/// What a method's result holds before the call, so a test sees a failed call replace it with 0.
inline const com::Variant kResultSentinel(int32_t{12345});

struct CallOutcome {
  com::Result result = com::res::ok;
  com::ErrorInfo error;
  com::Variant value;
};

/// One control created by ProgID from the registry at Registry::location().
/// The members' order makes the control go before the site and the sink it
/// points at.
class ControlHost {
 public:
  explicit ControlHost(std::string_view progId, bool runMode = true) {
    site_.setUserMode(runMode);
    hosted_ = container::createControl(progId);
    checkResult(hosted_.control->setSite(&site_), "setSite");
    const com::TypeLibraryDesc* lib = nullptr;
    checkResult(hosted_.dispatch->typeLibrary(&lib), "typeLibrary");
    sink_ = container::EventSink::create(&lib->eventInterface);
    checkResult(hosted_.events->advise(sink_.get(), &cookie_), "advise");
  }
  ~ControlHost() {
    if (hosted_.events) hosted_.events->unadvise(cookie_);
    if (hosted_.control) hosted_.control->setSite(nullptr);
  }
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  com::Control& control() { return *hosted_.control; }
  com::Dispatch& dispatch() { return *hosted_.dispatch; }
  container::ContainerSite& site() { return site_; }
  container::EventSink& sink() { return *sink_; }

  void initNew() { checkResult(hosted_.control->initNew(), "initNew"); }

  com::DispId id(std::string_view name) {
    com::DispId id = 0;
    EXPECT_EQ(hosted_.dispatch->idOfName(name, &id), com::res::ok) << name;
    return id;
  }
  CallOutcome invoke(com::DispId member, com::InvokeKind kind, std::span<const com::Variant> args = {}) {
    CallOutcome out;
    out.result = hosted_.dispatch->invoke(member, kind, args, &out.value, &out.error);
    return out;
  }
  CallOutcome invoke(std::string_view name, com::InvokeKind kind, std::vector<com::Variant> args = {}) {
    return invoke(id(name), kind, args);
  }
  void set(std::string_view name, double value) {
    auto out = invoke(name, com::InvokeKind::PropertyLet, {com::Variant(value)});
    ASSERT_EQ(out.result, com::res::ok) << name << ": " << out.error.description;
  }
  double get(std::string_view name) {
    auto out = invoke(name, com::InvokeKind::PropertyGet);
    EXPECT_EQ(out.result, com::res::ok) << name << ": " << out.error.description;
    return out.value.toDouble();
  }
  /// Calls a method with kResultSentinel in its result.
  CallOutcome callMethod(com::DispId member) {
    CallOutcome out;
    out.value = kResultSentinel;
    out.result = hosted_.dispatch->invoke(member, com::InvokeKind::Method, {}, &out.value, &out.error);
    return out;
  }
  CallOutcome callMethod(std::string_view name) { return callMethod(id(name)); }
  CallOutcome getData() { return callMethod("GetData"); }
  com::Result resize(float width, float height) { return hosted_.control->setExtent(width, height); }

  Json state() {
    std::string text;
    checkResult(hosted_.control->dumpState(&text), "dumpState");
    return Json::parse(text);
  }

  int countEvents(com::DispId event) const {
    int n = 0;
    for (const auto& e : sink_->events()) n += e.id == event ? 1 : 0;
    return n;
  }
  void clearRecords() {
    site_.clearRecords();
    sink_->clearRecords();
  }

 private:
  container::ContainerSite site_;
  com::Ptr<container::EventSink> sink_;
  container::HostedControl hosted_;
  uint32_t cookie_ = 0;
};

}  // namespace eq::testing

#endif
