// Property-bag text: parse must either give a bag or a BadFileFormat error, and a
// bag it accepts must serialise to text that parses back to the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/container/property_bag_file.h"
#include "platform/runtime/run_time_error.h"

using eq::container::PropertyBagFile;

// Each input is taken as one bag text, and the function returns 0 whatever happens; a broken check
// aborts through FUZZ_CHECK instead.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  PropertyBagFile bag;
  try {
    bag = PropertyBagFile::parse(text, "input");
  } catch (const eq::rt::RuntimeError& e) {
    FUZZ_CHECK(e.number() == eq::rt::ErrorNumber::BadFileFormat, "unexpected error %d: %s", static_cast<int>(e.number()), e.what());
    // The name "input" given to parse must appear with a colon in the message, so a refused text
    // reports where the problem is.
    FUZZ_CHECK(std::string_view(e.what()).find("input:") != std::string_view::npos, "error without its line: %s", e.what());
    return 0;
  }

  std::string saved = bag.serialize();
  PropertyBagFile again;
  try {
    // The serialised text is parsed under the name "saved", so an error here is told apart from
    // one on the input.
    again = PropertyBagFile::parse(saved, "saved");
  } catch (const eq::rt::RuntimeError& e) {
    FUZZ_CHECK(false, "serialised bag does not parse: %s\n%s", e.what(), saved.c_str());
  }
  FUZZ_CHECK(again.progId() == bag.progId(), "ProgID changed: \"%s\" -> \"%s\"", bag.progId().c_str(), again.progId().c_str());
  FUZZ_CHECK(again.entries().size() == bag.entries().size(), "%zu entries became %zu", bag.entries().size(), again.entries().size());
  // Entries are compared index by index, so their order must survive the round trip as well as
  // each key and value.
  for (size_t i = 0; i < bag.entries().size(); ++i) {
    const auto& [key, value] = bag.entries()[i];
    FUZZ_CHECK(again.entries()[i].first == key, "key \"%s\" became \"%s\"", key.c_str(), again.entries()[i].first.c_str());
    FUZZ_CHECK(again.entries()[i].second == value, "value of \"%s\" changed", key.c_str());
  }
  // Serialising the reparsed bag must give the same bytes as the first serialisation.
  FUZZ_CHECK(again.serialize() == saved, "serialisation is not stable:\n%s", saved.c_str());
  return 0;
}
