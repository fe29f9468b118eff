// Hosting a bar-chart control the way a container does: by ProgID from a
// temporary registry, with a recording site and event sink.
#ifndef EQCHARTS_TESTS_CONTROLS_BAR_BAR_HOST_H
#define EQCHARTS_TESTS_CONTROLS_BAR_BAR_HOST_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json_mini.h"
#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"

namespace eq::testing {

/// A fresh folder under the system's temporary folder, removed at exit.
inline std::filesystem::path makeTempFolder(const std::string& stem) {
  // mkdtemp replaces the trailing six X characters in place, so the pattern must be a writable
  // buffer; std::string::data() gives one, and the filled-in string becomes the returned path of
  // the newly created folder.
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // On failure the message carries the pattern with its X characters still unreplaced.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

// Holds the raw outcome of one dispatch call: status, the error info the control filled in, and
// the return value. invoke hands it back unchecked so that a test can assert on failing calls as
// well.
struct CallOutcome {
  com::Result result = 0;
  com::ErrorInfo error;
  com::Variant value;
};

/// One hosted control. Site and sink live as long as the control.
class HostedBar {
 public:
  // The user mode is set on the site before the site is attached, so the control finds the mode
  // already in place when it receives its site. If typeLibrary fails, lib stays null and the sink
  // is made with no event interface. advise fills cookie_, which the destructor needs.
  explicit HostedBar(std::string_view progId, bool runMode = true) {
    hosted_ = container::createControl(progId);
    site_.setUserMode(runMode);
    EXPECT_EQ(hosted_.control->setSite(&site_), com::res::ok);
    const com::TypeLibraryDesc* lib = nullptr;
    EXPECT_EQ(hosted_.dispatch->typeLibrary(&lib), com::res::ok);
    sink_ = container::EventSink::create(lib ? &lib->eventInterface : nullptr);
    EXPECT_EQ(hosted_.events->advise(sink_.get(), &cookie_), com::res::ok);
  }
  // The control is told to let go of the sink and then of the site before the members die. Because
  // members are destroyed in reverse order, site_ goes before hosted_. Copying is deleted because
  // the control holds the address of site_.
  ~HostedBar() {
    hosted_.events->unadvise(cookie_);
    hosted_.control->setSite(nullptr);
  }
  HostedBar(const HostedBar&) = delete;
  HostedBar& operator=(const HostedBar&) = delete;

  com::Control& control() { return *hosted_.control; }
  com::Dispatch& dispatch() { return *hosted_.dispatch; }
  container::ContainerSite& site() { return site_; }
  container::EventSink& sink() { return *sink_; }

  // ASSERT_EQ in a void helper ends only this helper, not the calling test.
  void initNew() { ASSERT_EQ(hosted_.control->initNew(), com::res::ok); }

  // A failed lookup records a failure naming the member and returns dispatch id 0.
  com::DispId id(std::string_view name) {
    com::DispId id = 0;
    EXPECT_EQ(hosted_.dispatch->idOfName(name, &id), com::res::ok) << name;
    return id;
  }
  CallOutcome invoke(std::string_view name, com::InvokeKind kind, std::vector<com::Variant> args = {}) {
    CallOutcome out;
    out.result = hosted_.dispatch->invoke(id(name), kind, args, &out.value, &out.error);
    return out;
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
  CallOutcome getData() { return invoke("GetData", com::InvokeKind::Method); }
  com::Result resize(float width, float height) { return hosted_.control->setExtent(width, height); }

  // Json::parse throws std::runtime_error if the dumped text is malformed.
  Json state() {
    std::string text;
    EXPECT_EQ(hosted_.control->dumpState(&text), com::res::ok);
    return Json::parse(text);
  }

 private:
  container::HostedControl hosted_;
  container::ContainerSite site_;
  com::Ptr<container::EventSink> sink_;
  uint32_t cookie_ = 0;
};

/// The persistent drawing operations of a surface node.
inline const std::vector<Json>& persistentOps(const Json& surface) { return surface["persistent"].items; }

}  // namespace eq::testing

#endif
