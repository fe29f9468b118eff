// A control's ReadProperties fed arbitrary bags. The control library is
// registered into a private registry once and created by its ProgID for each
// input, as a container does. A bag the control refuses must give a failed
// result with its error; a bag it accepts must save to a bag that loads again
// and saves to the same values, with every property reading back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"
#include "platform/runtime/run_time_error.h"

#ifndef FUZZ_CONTROL_LIBRARY
#error FUZZ_CONTROL_LIBRARY names the control library to load
#endif
#ifndef FUZZ_CONTROL_PROGID
#error FUZZ_CONTROL_PROGID names the class to create
#endif

namespace fs = std::filesystem;
using eq::com::Registry;
using eq::container::PropertyBagFile;

namespace {

fs::path folder;
std::optional<Registry> registry;
// Property gets that two controls of the same state answer alike (not the
// window and device handles, which are each control's own).
std::vector<eq::com::MemberDesc> comparableGets;

void removeFolder() {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// One control through one load; the site outlives the control's use of it.
struct Hosted {
  eq::container::ContainerSite site;
  eq::container::HostedControl hosted = eq::container::createControl(*registry, FUZZ_CONTROL_PROGID);
  Hosted() {
    FUZZ_CHECK(hosted.control->setSite(&site) == eq::com::res::ok, "setSite failed");
  }
  ~Hosted() { hosted.control->setSite(nullptr); }

  eq::com::Result load(PropertyBagFile& bag, eq::com::ErrorInfo* error) { return hosted.control->load(&bag, error); }
  eq::com::Result initNew() { return hosted.control->initNew(); }

  // The result code and value of a property get.
  std::pair<eq::com::Result, eq::com::Variant> get(const eq::com::MemberDesc& member) {
    eq::com::Variant value;
    eq::com::ErrorInfo error;
    eq::com::Result r = hosted.dispatch->invoke(member.id, eq::com::InvokeKind::PropertyGet, {}, &value, &error);
    return {r, value};
  }

  PropertyBagFile save() {
    PropertyBagFile bag;
    eq::com::ErrorInfo error;
    eq::com::Result r = hosted.control->save(&bag, &error);
    FUZZ_CHECK(r == eq::com::res::ok, "save failed (0x%08x): %s", static_cast<unsigned>(r), error.description.c_str());
    return bag;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fs::temp_directory_path() / ("eqcharts-fuzz-control-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::atexit(removeFolder);
  Registry::setLocation(folder / "registry.txt");
  try {
    eq::container::registerLibrary(FUZZ_CONTROL_LIBRARY);
    registry = Registry::open(Registry::location());
    Hosted a, b;
    FUZZ_CHECK(a.initNew() == eq::com::res::ok && b.initNew() == eq::com::res::ok, "initNew failed");
    const eq::com::TypeLibraryDesc* types = nullptr;
    FUZZ_CHECK(a.hosted.dispatch->typeLibrary(&types) == eq::com::res::ok && types, "no type information");
    for (const auto& member : types->defaultInterface.members) {
      if (member.kind != eq::com::InvokeKind::PropertyGet) continue;
      if (a.get(member) == b.get(member)) comparableGets.push_back(member);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot register %s: %s\n", FUZZ_CONTROL_LIBRARY, e.what());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PropertyBagFile bag;
  try {
    bag = PropertyBagFile::parse(std::string_view(reinterpret_cast<const char*>(data), size), "input");
  } catch (const eq::rt::RuntimeError&) {
    return 0;  // not a bag; the bag reader has its own fuzzer
  }

  Hosted first;
  eq::com::ErrorInfo error;
  eq::com::Result r = first.load(bag, &error);
  if (r != eq::com::res::ok) {
    FUZZ_CHECK(r == eq::com::res::exception, "load failed without an error (0x%08x)", static_cast<unsigned>(r));
    FUZZ_CHECK(error.number != 0 && !error.description.empty(), "load failed with an empty error");
    return 0;
  }
  PropertyBagFile saved = first.save();

  Hosted second;
  r = second.load(saved, &error);
  FUZZ_CHECK(r == eq::com::res::ok, "saved bag does not load: %s\n%s", error.description.c_str(), saved.serialize().c_str());
  PropertyBagFile again = second.save();
  FUZZ_CHECK(again.entries().size() == saved.entries().size(), "%zu saved values became %zu\n%s---\n%s", saved.entries().size(),
             again.entries().size(), saved.serialize().c_str(), again.serialize().c_str());
  for (size_t i = 0; i < saved.entries().size(); ++i) {
    const auto& [key, value] = saved.entries()[i];
    FUZZ_CHECK(again.entries()[i].first == key && again.entries()[i].second == value, "%s does not reload to the same value\n%s---\n%s",
               key.c_str(), saved.serialize().c_str(), again.serialize().c_str());
  }
  for (const auto& member : comparableGets) {
    auto before = first.get(member);
    auto after = second.get(member);
    FUZZ_CHECK(before == after, "%s reads %s (0x%08x) after the reload, %s (0x%08x) before\n%s", member.name.c_str(),
               after.second.toString().c_str(), static_cast<unsigned>(after.first), before.second.toString().c_str(),
               static_cast<unsigned>(before.first), saved.serialize().c_str());
  }
  return 0;
}
