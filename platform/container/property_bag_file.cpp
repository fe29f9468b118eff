// Reading and writing property-bag files, and the bag a control saves into and loads from.
#include "platform/container/property_bag_file.h"

#include <algorithm>
#include <cassert>

#include "platform/container/value_text.h"
#include "platform/runtime/ascii_text.h"
#include "platform/runtime/message_text.h"
#include "platform/runtime/quoted_text.h"
#include "platform/runtime/run_time_error.h"
#include "platform/runtime/whole_file.h"

namespace eq::container {

namespace {

using com::VarType;
using com::Variant;
using rt::ErrorNumber;
using rt::quoteForMessage;

// The exact first line that parse requires (after trimming blanks) and serialize always writes
// first.
constexpr std::string_view kHeader = "# eqcharts property bag";

// A key is written bare when it cannot be mistaken for anything else on its line.
bool isBareKey(std::string_view key) {
  if (key.empty()) return false;
  if (key.front() == '#' || key.front() == ';' || key.front() == '[' || key.front() == '"') return false;
  // Every byte must be above space, not DEL, not '=' and not '"', so parse's split at the first
  // '=' and its trimming give back exactly this key: "Caption" stays bare, while " Caption" or
  // "a=b" is written quoted.
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f && c != '=' && c != '"'; });
}

struct TypeName {
  VarType type;
  std::string_view name;
};
// One table serves both directions: serialize looks up a type's name, and parse matches names
// against it exactly, so "double" is an unknown type.
constexpr TypeName kTypes[] = {
    {VarType::Empty, "Empty"},   {VarType::Int16, "Integer"}, {VarType::Int32, "Long"},     {VarType::Single, "Single"},
    {VarType::Double, "Double"}, {VarType::Bool, "Boolean"},  {VarType::String, "String"},
};

std::string_view typeName(VarType type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  // A type outside the table falls back to the name Empty.
  return "Empty";
}

std::string valueText(const Variant& v) {
  switch (v.type()) {
    // Empty writes nothing after the colon, which is the only form parse accepts for Empty ("X =
    // Empty:").
    case VarType::Empty: return {};
    default: return formatValue(v);  // numbers exactly, booleans true/false, text quoted
  }
}

// A key as a message shows it: bare as the file writes it when that is safe
// to show whole, else quoted and shortened.
std::string keyForMessage(std::string_view key) {
  std::string quoted = quoteForMessage(key);
  // The key is shown bare only when quoteForMessage changed nothing but adding two quotes:
  // "Caption" quotes to 9 characters, 7 + 2, with an unchanged middle, so it is shown as Caption.
  // A key that was escaped or shortened keeps its quotes.
  if (isBareKey(key) && quoted.size() == key.size() + 2 && quoted.compare(1, key.size(), key) == 0) return std::string(key);
  return quoted;
}

}  // namespace

PropertyBagFile PropertyBagFile::load(const std::filesystem::path& file) {
  auto text = rt::readWholeFile(file);
  // An empty result from readWholeFile is reported as FileNotFound, naming the path.
  if (!text) rt::raise(ErrorNumber::FileNotFound, "property bag " + file.string() + " does not exist");
  return parse(*text, file.string());
}

PropertyBagFile PropertyBagFile::parse(std::string_view text, const std::string& origin) {
  PropertyBagFile bag;
  bag.origin_ = origin;
  size_t lineNumber = 0;
  // lineNumber is captured by reference, so each message names the line being parsed when fail is
  // called.
  auto fail = [&](const std::string& what) { rt::raise(ErrorNumber::BadFileFormat, origin + ":" + std::to_string(lineNumber) + ": " + what); };
  if (text.empty()) {
    lineNumber = 1;
    fail("empty (a bag starts with \"" + std::string(kHeader) + "\")");
  }
  size_t next = 0;
  std::string_view line;
  bool sawEntry = false;
  while (rt::nextLine(text, next, line)) {
    ++lineNumber;
    // Only the first line is checked against the header. A file holding just the header parses to
    // a bag with no entries.
    if (lineNumber == 1) {
      if (rt::trimBlanks(line) != kHeader) fail("not a property bag (the first line must be \"" + std::string(kHeader) + "\")");
      continue;
    }
    line = rt::trimBlanks(line);
    // Trimming comes first, so indented blank, '#' and ';' lines are skipped as comments too.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '[') {
      // "[]" is rejected because it is shorter than 3 characters, and "[X]" gives the ProgID X.
      if (line.back() != ']' || line.size() < 3) fail("expected [ProgID]");
      // A second section fails because progId_ is already set, and a section after a property
      // fails through sawEntry.
      if (sawEntry || !bag.progId_.empty()) fail("[ProgID] must come once, before the first property");
      bag.progId_ = std::string(line.substr(1, line.size() - 2));
      continue;
    }

    // Key
    std::string key;
    size_t pos = 0;
    // For a quoted key, unquoteText leaves pos just past the closing quote, and the check below
    // then expects '=' after optional blanks. For a bare key, pos lands on the '=' itself, so that
    // check passes.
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
    // Catches "= Long:1" as well as a quoted empty key ("" = ...).
    if (key.empty()) fail("empty key");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') fail("expected '=' after the key " + quoteForMessage(key));
    std::string_view rest = rt::trimBlanks(line.substr(pos + 1));

    // Type
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) fail("expected Type:value for " + quoteForMessage(key));
    std::string_view type = rt::trimBlanks(rest.substr(0, colon));
    std::string_view value = rt::trimBlanks(rest.substr(colon + 1));
    auto known = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const TypeName& t) { return t.name == type; });
    if (known == std::end(kTypes))
      fail("unknown type " + quoteForMessage(type) + " for " + quoteForMessage(key) + " (Integer, Long, Single, Double, Boolean, String or Empty)");

    // Reports the offending value and its key, both quoted for the message.
    auto badValue = [&](const char* expected) { fail(quoteForMessage(value) + " is not " + expected + " (key " + quoteForMessage(key) + ")"); };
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
        // Only the exact lower-case words true and false are accepted.
        if (value == "true") parsed = true;
        else if (value == "false") parsed = false;
        else badValue("a Boolean (true or false)");
        break;
      case VarType::String: {
        size_t at = 0;
        std::string what;
        // The value must be one quoted text that fills it entirely: at must reach the end, so "a"
        // x fails.
        auto text = rt::unquoteText(value, at, &what);
        if (!text) fail("String value of " + quoteForMessage(key) + ": " + what);
        if (at != value.size()) fail("unexpected text after the String value of " + quoteForMessage(key));
        parsed = std::move(*text);
        break;
      }
    }
    // Duplicates compare without regard to ASCII case: Temp and TEMP on two lines fail, reported
    // at the second line.
    if (bag.find(key) != bag.entries_.size()) fail("key " + quoteForMessage(key) + " appears twice");
    // The line number is kept for where() and unreadKeys().
    bag.append(std::move(key), std::move(parsed), lineNumber);
    sawEntry = true;
  }
  return bag;
}

std::string PropertyBagFile::serialize() const {
  // Writes the header, then [ProgID] only when one is set, then the entries in the order they were
  // first written; the output parses back to the same entries.
  std::string out = std::string(kHeader) + "\n";
  if (!progId_.empty()) out += "[" + progId_ + "]\n";
  for (const auto& [key, value] : entries_) {
    // Non-bare keys go through quoteText, which unquoteText reads back in parse.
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

// progId_ and origin_ are left as they were.
void PropertyBagFile::clear() {
  entries_.clear();
  lines_.clear();
  read_.clear();
  index_.clear();
}

size_t PropertyBagFile::find(std::string_view key) const {
  // An empty table means nothing was appended yet, and it also keeps the mask below from wrapping
  // around on size 0.
  if (index_.empty()) return entries_.size();
  const uint32_t hash = rt::hashIgnoringAsciiCase(key);
  // The table size is a power of two, so & mask wraps the probe. Linear probing stops at the first
  // empty slot (entry 0), which always exists because the table is at most half full. Comparing
  // the stored hash first skips most case-insensitive key comparisons.
  const size_t mask = index_.size() - 1;
  for (size_t i = hash & mask; index_[i].entry != 0; i = (i + 1) & mask)
    if (index_[i].hash == hash && rt::equalIgnoringAsciiCase(entries_[index_[i].entry - 1].first, key)) return index_[i].entry - 1;
  return entries_.size();
}

void PropertyBagFile::append(std::string key, Variant value, size_t line) {
  assert(entries_.size() < UINT32_MAX - 1 && "a bag indexes its entries with 32 bits");
  auto place = [this](Slot slot) {
    const size_t mask = index_.size() - 1;
    size_t i = slot.hash & mask;
    while (index_[i].entry != 0) i = (i + 1) & mask;
    index_[i] = slot;
  };
  // Grows before the (n+1)th entry whenever 2(n+1) exceeds the slot count, doubling it (at least
  // 16) and re-placing every slot. For example, 8 entries in 16 slots: adding the 9th gives 18 >
  // 16, so the table becomes 32 slots. The swap leaves the old table in old and an all-empty
  // larger one in index_.
  if (2 * (entries_.size() + 1) > index_.size()) {
    std::vector<Slot> old(std::max<size_t>(16, 2 * index_.size()));
    old.swap(index_);
    for (const Slot& slot : old)
      if (slot.entry != 0) place(slot);
  }
  // Placed before emplace_back, so entries_.size() + 1 is the new entry's index plus one; the plus
  // one keeps 0 free to mark an empty slot.
  place(Slot{rt::hashIgnoringAsciiCase(key), static_cast<uint32_t>(entries_.size() + 1)});
  entries_.emplace_back(std::move(key), std::move(value));
  // lines_ and read_ stay parallel to entries_, one element per entry.
  lines_.push_back(line);
  read_.push_back(false);
}

com::Result PropertyBagFile::read(std::string_view key, Variant* value, com::ErrorInfo* error) {
  (void)error;
  if (!value) return com::res::nullPointer;
  const size_t found = find(key);
  // An absent key gives falseOk with *value untouched and marks nothing read.
  if (found == entries_.size()) return com::res::falseOk;
  *value = entries_[found].second;
  // Marking the entry read is what keeps it out of unreadKeys().
  read_[found] = true;
  return com::res::ok;
}

com::Result PropertyBagFile::write(std::string_view key, const Variant& value, com::ErrorInfo* error) {
  if (key.empty()) {
    if (error) *error = com::ErrorInfo{static_cast<int32_t>(ErrorNumber::InvalidProcedureCall), std::string(rt::standardText(ErrorNumber::InvalidProcedureCall)) + ": empty property key", "PropertyBag"};
    return com::res::invalidArgument;
  }
  const size_t found = find(key);
  // An existing key, matched in any case, keeps its position and its first spelling; its read flag
  // is unchanged.
  if (found != entries_.size()) {
    entries_[found].second = value;
    lines_[found] = 0;  // no longer what the text said
  } else {
    // A new key goes last, with no line of text.
    append(std::string(key), value, 0);
  }
  return com::res::ok;
}

std::string PropertyBagFile::place(size_t entry) const {
  return lines_[entry] ? origin_ + ":" + std::to_string(lines_[entry]) + ": " : std::string();
}

std::string PropertyBagFile::where(std::string_view key) {
  const size_t found = find(key);
  if (found == entries_.size()) return {};
  const Variant& value = entries_[found].second;
  // String values go through quoteForMessage (escaped and shortened), and other values appear as
  // serialize writes them, for example "bag.txt:3: Temperature = Double:800".
  std::string text = value.type() == VarType::String ? quoteForMessage(value.toString()) : valueText(value);
  return place(found) + keyForMessage(entries_[found].first) + " = " + std::string(typeName(value.type())) + ":" + text;
}

std::vector<std::string> PropertyBagFile::unreadKeys() const {
  std::vector<std::string> unread;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!read_[i]) unread.push_back(place(i) + keyForMessage(entries_[i].first));
  return unread;
}

}  // namespace eq::container
