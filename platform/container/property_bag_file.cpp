// Reading and writing property-bag files, and the bag a control saves into and loads from.
#include "platform/container/property_bag_file.h"

#include <algorithm>
#include <sstream>

#include "platform/container/value_text.h"
#include "platform/runtime/ascii_text.h"
#include "platform/runtime/quoted_text.h"
#include "platform/runtime/run_time_error.h"
#include "platform/runtime/whole_file.h"

namespace eq::container {

namespace {

using com::VarType;
using com::Variant;
using rt::ErrorNumber;

constexpr std::string_view kHeader = "# eqcharts property bag";

// A key is written bare when it cannot be mistaken for anything else on its line.
bool isBareKey(std::string_view key) {
  if (key.empty()) return false;
  if (key.front() == '#' || key.front() == ';' || key.front() == '[' || key.front() == '"') return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f && c != '=' && c != '"'; });
}

struct TypeName {
  VarType type;
  std::string_view name;
};
constexpr TypeName kTypes[] = {
    {VarType::Empty, "Empty"},   {VarType::Int16, "Integer"}, {VarType::Int32, "Long"},     {VarType::Single, "Single"},
    {VarType::Double, "Double"}, {VarType::Bool, "Boolean"},  {VarType::String, "String"},
};

std::string_view typeName(VarType type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  return "Empty";
}

std::string valueText(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {};
    default: return formatValue(v);  // numbers exactly, booleans true/false, text quoted
  }
}

}  // namespace

PropertyBagFile PropertyBagFile::load(const std::filesystem::path& file) {
  auto text = rt::readWholeFile(file);
  if (!text) rt::raise(ErrorNumber::FileNotFound, "property bag " + file.string() + " does not exist");
  return parse(*text, file.string());
}

PropertyBagFile PropertyBagFile::parse(std::string_view text, const std::string& origin) {
  PropertyBagFile bag;
  size_t lineNumber = 0;
  auto fail = [&](const std::string& what) { rt::raise(ErrorNumber::BadFileFormat, origin + ":" + std::to_string(lineNumber) + ": " + what); };
  std::istringstream in{std::string(text)};
  std::string raw;
  bool sawEntry = false;
  while (std::getline(in, raw)) {
    ++lineNumber;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (rt::trimBlanks(line) != kHeader) fail("not a property bag (the first line must be \"" + std::string(kHeader) + "\")");
      continue;
    }
    line = rt::trimBlanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) fail("expected [ProgID]");
      if (sawEntry || !bag.progId_.empty()) fail("[ProgID] must come once, before the first property");
      bag.progId_ = std::string(line.substr(1, line.size() - 2));
      continue;
    }

    // Key
    std::string key;
    size_t pos = 0;
    if (line.front() == '"') {
      std::string what;
      auto quoted = rt::unquoteText(line, pos, &what);
      if (!quoted) fail("key: " + what);
      key = std::move(*quoted);
    } else {
      pos = line.find('=');
      if (pos == std::string_view::npos) fail("expected Key = Type:value");
      key = std::string(rt::trimBlanks(line.substr(0, pos)));
    }
    if (key.empty()) fail("empty key");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') fail("expected '=' after the key \"" + key + "\"");
    std::string_view rest = rt::trimBlanks(line.substr(pos + 1));

    // Type
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) fail("expected Type:value for \"" + key + "\"");
    std::string_view type = rt::trimBlanks(rest.substr(0, colon));
    std::string_view value = rt::trimBlanks(rest.substr(colon + 1));
    auto known = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& t) { return t.name == type; });
    if (known == std::end(kTypes))
      fail("unknown type \"" + std::string(type) + "\" for \"" + key + "\" (Integer, Long, Single, Double, Boolean, String or Empty)");

    auto badValue = [&](const char* expected) { fail("\"" + std::string(value) + "\" is not " + expected + " (key \"" + key + "\")"); };
    Variant parsed;
    switch (known->type) {
      case VarType::Empty:
        if (!value.empty()) badValue("empty");
        break;
      case VarType::Int16:
        if (auto v = parseInt16(value)) parsed = *v; else badValue("a 16-bit Integer");
        break;
      case VarType::Int32:
        if (auto v = parseInt32(value)) parsed = *v; else badValue("a 32-bit Long");
        break;
      case VarType::Single:
        if (auto v = parseSingle(value)) parsed = *v; else badValue("a Single");
        break;
      case VarType::Double:
        if (auto v = parseDouble(value)) parsed = *v; else badValue("a Double");
        break;
      case VarType::Bool:
        if (value == "true") parsed = true;
        else if (value == "false") parsed = false;
        else badValue("a Boolean (true or false)");
        break;
      case VarType::String: {
        size_t at = 0;
        std::string what;
        auto text = rt::unquoteText(value, at, &what);
        if (!text) fail("String value of \"" + key + "\": " + what);
        if (at != value.size()) fail("unexpected text after the String value of \"" + key + "\"");
        parsed = std::move(*text);
        break;
      }
    }
    if (std::any_of(bag.entries_.begin(), bag.entries_.end(), [&](const auto& e) { return rt::equalIgnoringAsciiCase(e.first, key); }))
      fail("key \"" + key + "\" appears twice");
    bag.entries_.emplace_back(std::move(key), std::move(parsed));
    sawEntry = true;
  }
  return bag;
}

std::string PropertyBagFile::serialize() const {
  std::string out = std::string(kHeader) + "\n";
  if (!progId_.empty()) out += "[" + progId_ + "]\n";
  for (const auto& [key, value] : entries_) {
    out += isBareKey(key) ? key : rt::quoteText(key);
    out += " = ";
    out += typeName(value.type());
    out += ":";
    out += valueText(value);
    out += "\n";
  }
  return out;
}

void PropertyBagFile::save(const std::filesystem::path& file) const { rt::writeWholeFile(file, serialize()); }

com::Result PropertyBagFile::read(std::string_view key, Variant* value, com::ErrorInfo* error) {
  (void)error;
  if (!value) return com::res::nullPointer;
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return rt::equalIgnoringAsciiCase(e.first, key); });
  if (found == entries_.end()) return com::res::falseOk;
  *value = found->second;
  return com::res::ok;
}

com::Result PropertyBagFile::write(std::string_view key, const Variant& value, com::ErrorInfo* error) {
  if (key.empty()) {
    if (error) *error = com::ErrorInfo{static_cast<int32_t>(ErrorNumber::InvalidProcedureCall), std::string(rt::standardText(ErrorNumber::InvalidProcedureCall)) + ": empty property key", "PropertyBag"};
    return com::res::invalidArgument;
  }
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return rt::equalIgnoringAsciiCase(e.first, key); });
  if (found != entries_.end())
    found->second = value;
  else
    entries_.emplace_back(std::string(key), value);
  return com::res::ok;
}

}  // namespace eq::container
