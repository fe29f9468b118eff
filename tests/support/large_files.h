// Registry and bag texts of many keys, as the programs write them, for the
// tests that read large files and for the benchmark that times the readers.
#ifndef EQCHARTS_TESTS_SUPPORT_LARGE_FILES_H
#define EQCHARTS_TESTS_SUPPORT_LARGE_FILES_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace eq::testing {

/// A bag of `keys` keys for Testlab.Gauge: bare and quoted keys and three
/// types in turn ("Key0 = Double:0.5", "\"Key 1\" = Long:1", "KEY_2 = String:\"v2\"", ...).
inline std::string largeBagText(size_t keys) {
  std::string text = "# eqcharts property bag\n[Testlab.Gauge]\n";
  for (size_t i = 0; i < keys; ++i) {
    const std::string n = std::to_string(i);
    text += i % 3 == 0 ? "Key" + n + " = Double:" + n + ".5\n" : i % 3 == 1 ? "\"Key " + n + "\" = Long:" + n + "\n" : "KEY_" + n + " = String:\"v" + n + "\"\n";
  }
  return text;
}

/// The 8-digit upper-case hexadecimal id of class `i` in largeRegistryText().
inline std::string largeRegistryId(size_t i) {
  char text[24];
  std::snprintf(text, sizeof text, "%08zX", i);
  return text;
}

/// A registry as register writes it for `classes` classes, in the file's order:
/// "CLSID\{<id>}" (@ and Flags), "CLSID\{<id>}\InprocServer32" (@ and
/// ThreadingModel), then "ProgID\Test.C<id>\CLSID" (@) for each; 11 lines a class.
inline std::string largeRegistryText(size_t classes) {
  std::string text = "# eqcharts registry\n";
  for (size_t i = 0; i < classes; ++i) {
    const std::string id = largeRegistryId(i), n = std::to_string(i);
    text += "\n[CLSID\\{" + id + "}]\n@ = \"Class " + n + "\"\n\"Flags\" = \"" + std::to_string(i % 7) + "\"\n";
    text += "\n[CLSID\\{" + id + "}\\InprocServer32]\n@ = \"/opt/lib/C" + n + ".ocx\"\n\"ThreadingModel\" = \"Apartment\"\n";
  }
  for (size_t i = 0; i < classes; ++i) text += "\n[ProgID\\Test.C" + largeRegistryId(i) + "\\CLSID]\n@ = \"{" + largeRegistryId(i) + "}\"\n";
  return text;
}

}  // namespace eq::testing

#endif
