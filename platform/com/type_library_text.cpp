// The type-library text form: what TypeLibraryDesc::serialize writes and
// TypeLibraryDesc::parse reads back, one record per line.
#include "platform/com/dispatch.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/runtime/quoted_text.h"
#include "platform/runtime/run_time_error.h"

namespace eq::com {

namespace {

// One record per line, tokens separated by blanks; a token that is empty or has
// blanks, quotes, backslashes, line ends or '#' is written quoted. Control bytes
// travel as they are, as this text has always carried them.

constexpr std::string_view kMagic = "eqcharts-typelib";
// parse compares the version token as text against this number written in decimal, so a token such
// as "01" is rejected even though it is numerically equal.
constexpr int kFormatVersion = 1;

// Decides whether a value can be written bare or must be quoted. For example, Chart stays bare,
// while My Chart and "#x" are quoted. An empty value is quoted too, because split drops blanks, so
// an empty bare token would vanish and shift every later position on the line.
std::string token(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '#') plain = false;
  }
  return plain ? std::string(text) : rt::quoteText(text, rt::ControlBytes::Raw);
}

// The "?" fallback is only reached for a value outside the enum; parseMember rejects "?" as an
// unknown kind, so such a member does not read back.
const char* kindName(InvokeKind kind) {
  switch (kind) {
    case InvokeKind::Method: return "method";
    case InvokeKind::PropertyGet: return "get";
    case InvokeKind::PropertyLet: return "let";
  }
  return "?";
}

// parseMember matches the type token against these same strings, so renaming one changes the text
// format and stops older text from loading.
const char* valueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Void: return "Void";
    case ValueType::Int16: return "Int16";
    case ValueType::Int32: return "Int32";
    case ValueType::Single: return "Single";
    case ValueType::Double: return "Double";
    case ValueType::Bool: return "Bool";
    case ValueType::String: return "String";
  }
  return "?";
}

// Fixed eight uppercase hex digits. For example, id 5 is written as 0x00000005. The id travels as
// its 32-bit unsigned pattern, which parseMember reads with parseUnsigned and casts back to
// DispId.
std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Writes one interface block: the role on the "interface" line, then name, iid and flags records,
// one "member" record per member in order, and a closing "end", which is the shape parseInterface
// requires. The leading blank line only separates blocks, since the reader skips empty lines.
void writeInterface(std::string& out, const char* role, const InterfaceDesc& itf) {
  out += "\ninterface ";
  out += role;
  out += "\nname " + token(itf.name) + "\n";
  out += "iid " + itf.iid.toString() + "\n";
  out += "flags";
  if (itf.dual) out += " dual";
  if (itf.hidden) out += " hidden";
  if (itf.nonExtensible) out += " nonextensible";
  if (itf.automation) out += " automation";
  if (itf.dispatchable) out += " dispatchable";
  out += "\n";
  for (const MemberDesc& m : itf.members) {
    out += "member ";
    out += kindName(m.kind);
    // One append per piece: GCC 12 at -O3 warns (wrongly, -Wrestrict) on the chained form.
    out += ' ';
    out += hex32(static_cast<uint32_t>(m.id));
    out += ' ';
    out += valueTypeName(m.type);
    out += ' ';
    out += token(m.name);
    // Optional attributes are written only when not empty, so an empty one reads back as absent,
    // which leaves the field empty.
    if (!m.letArgumentName.empty()) out += " arg " + token(m.letArgumentName);
    if (!m.helpString.empty()) out += " help " + token(m.helpString);
    out += "\n";
  }
  out += "end\n";
}

// Splits the text into lines and each line into tokens, and counts lines so that every parse error
// can name the line it arose on.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  /// The next line with content as tokens; false at the end of the text.
  bool next(std::vector<std::string>& tokens) {
    // Lines that yield no tokens, whether blank, all blanks or comment lines, are skipped here, so
    // callers only ever see a non-empty token vector and may read tokens[0] without checking.
    while (pos_ < text_.size()) {
      size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(pos_, end - pos_);
      // On the last line without a newline this puts pos_ one past the end, which ends the loop at
      // the next call.
      pos_ = end + 1;
      ++line_;
      // Tolerates CRLF line ends by dropping a single trailing carriage return.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      tokens = split(line);
      if (!tokens.empty()) return true;
    }
    return false;
  }

  [[noreturn]] void fail(const std::string& what) const {
    rt::raise(rt::ErrorNumber::BadFileFormat, "type library text, line " + std::to_string(line_ > 0 ? line_ : 1) + ": " + what);
  }

  int line() const { return line_; }

 private:
  // A '#' starts a comment only as the first token of a line; later on, inside an unquoted token,
  // it is an ordinary character. A bare token runs up to the next blank or tab, so a quote in its
  // middle stays part of it.
  std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == '#' && tokens.empty()) break;  // comment line
      std::string t;
      if (c == '"') {
        std::string what;
        std::optional<std::string> quoted = rt::unquoteText(line, i, &what, rt::ControlBytes::Raw);
        // A broken quoted token, such as a missing closing quote, fails the whole parse with
        // unquoteText's explanation and the current line number.
        if (!quoted) fail(what);
        t = std::move(*quoted);
      } else {
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') t += line[i++];
      }
      tokens.push_back(std::move(t));
    }
    return tokens;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 0;
};

// Wraps Guid::parse so that a malformed identifier becomes a format error carrying the line
// number.
Guid parseGuid(Reader& r, const std::string& text) {
  auto g = Guid::parse(text);
  if (!g) r.fail("malformed identifier \"" + text + "\"");
  return *g;
}

// Reads decimal, or hex after a 0x/0X prefix, and the whole token must be consumed. For example,
// "0x1F" gives 31. "0x" alone is too short for the prefix test, so it is read as decimal, stops
// after the 0 and fails. A sign or a value above 32 bits makes from_chars report an error, which
// also fails.
uint32_t parseUnsigned(Reader& r, const std::string& text, const char* what) {
  uint32_t v = 0;
  std::string_view s = text;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
    r.fail(std::string("malformed ") + what + " \"" + text + "\"");
  }
  return v;
}

// The count includes the key itself: n == 2 means the key plus one value.
void expectCount(Reader& r, const std::vector<std::string>& t, size_t n) {
  if (t.size() != n) {
    r.fail("\"" + t[0] + "\" takes " + std::to_string(n - 1) + " value(s), found " + std::to_string(t.size() - 1));
  }
}

// Positions 1 to 4 are kind, id, type and name; after them come key–value pairs. If "arg" or
// "help" appears twice, the later value wins.
MemberDesc parseMember(Reader& r, const std::vector<std::string>& t) {
  if (t.size() < 5) r.fail("member needs kind, DISPID, type and name");
  MemberDesc m;
  if (t[1] == "method") m.kind = InvokeKind::Method;
  else if (t[1] == "get") m.kind = InvokeKind::PropertyGet;
  else if (t[1] == "let") m.kind = InvokeKind::PropertyLet;
  else r.fail("unknown member kind \"" + t[1] + "\"");
  m.id = static_cast<DispId>(parseUnsigned(r, t[2], "DISPID"));
  static constexpr ValueType types[] = {ValueType::Void,   ValueType::Int16, ValueType::Int32, ValueType::Single,
                                        ValueType::Double, ValueType::Bool,  ValueType::String};
  bool known = false;
  // Matches the token against every known type name.
  for (ValueType vt : types) {
    if (t[3] == valueTypeName(vt)) {
      m.type = vt;
      known = true;
    }
  }
  // An unknown type name fails here.
  if (!known) r.fail("unknown value type \"" + t[3] + "\"");
  m.name = t[4];
  if (m.name.empty()) r.fail("member with an empty name");
  // Steps over attribute pairs; a trailing key without its value fails.
  for (size_t i = 5; i < t.size(); i += 2) {
    if (i + 1 >= t.size()) r.fail("\"" + t[i] + "\" without a value");
    if (t[i] == "arg") m.letArgumentName = t[i + 1];
    else if (t[i] == "help") m.helpString = t[i + 1];
    else r.fail("unknown member attribute \"" + t[i] + "\"");
  }
  return m;
}

// Reads records into itf until "end". A repeated name or iid record overwrites the earlier one.
// Flags are only ever set to true, so several flags lines accumulate. Members are appended in file
// order.
void parseInterface(Reader& r, InterfaceDesc& itf) {
  std::vector<std::string> t;
  bool haveName = false, haveIid = false;
  while (r.next(t)) {
    const std::string& key = t[0];
    if (key == "end") {
      expectCount(r, t, 1);
      if (!haveName) r.fail("interface without a name");
      if (!haveIid) r.fail("interface " + itf.name + " without an iid");
      return;
    }
    if (key == "name") {
      expectCount(r, t, 2);
      itf.name = t[1];
      haveName = true;
    } else if (key == "iid") {
      expectCount(r, t, 2);
      itf.iid = parseGuid(r, t[1]);
      haveIid = true;
    } else if (key == "flags") {
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == "dual") itf.dual = true;
        else if (t[i] == "hidden") itf.hidden = true;
        else if (t[i] == "nonextensible") itf.nonExtensible = true;
        else if (t[i] == "automation") itf.automation = true;
        else if (t[i] == "dispatchable") itf.dispatchable = true;
        else r.fail("unknown interface flag \"" + t[i] + "\"");
      }
    } else if (key == "member") {
      // Members are appended in the order they appear.
      itf.members.push_back(parseMember(r, t));
    } else {
      r.fail("unexpected \"" + key + "\" inside an interface");
    }
  }
  // Reached when the text runs out before "end".
  r.fail("interface " + itf.name + " has no \"end\"");
}

// Like parseInterface, but a class has only name, clsid and flags records, and no members.
void parseClass(Reader& r, ClassDesc& cls) {
  std::vector<std::string> t;
  bool haveName = false, haveClsid = false;
  while (r.next(t)) {
    const std::string& key = t[0];
    if (key == "end") {
      expectCount(r, t, 1);
      if (!haveName) r.fail("class without a name");
      if (!haveClsid) r.fail("class " + cls.name + " without a clsid");
      return;
    }
    if (key == "name") {
      expectCount(r, t, 2);
      cls.name = t[1];
      haveName = true;
    } else if (key == "clsid") {
      expectCount(r, t, 2);
      cls.clsid = parseGuid(r, t[1]);
      haveClsid = true;
    } else if (key == "flags") {
      // A flags line replaces both flags outright, so a listed set is exact. Without any flags
      // line, the values cls already held are kept.
      cls.control = false;
      cls.creatable = false;
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == "control") cls.control = true;
        else if (t[i] == "creatable") cls.creatable = true;
        else r.fail("unknown class flag \"" + t[i] + "\"");
      }
    } else {
      r.fail("unexpected \"" + key + "\" inside the class");
    }
  }
  r.fail("class " + cls.name + " has no \"end\"");
}

}  // namespace

// Writes the records in a fixed order, always including every record. An empty import is written
// as a quoted empty token, which parse reads back as an empty string.
std::string TypeLibraryDesc::serialize() const {
  std::string out;
  out += std::string(kMagic) + " " + std::to_string(kFormatVersion) + "\n";
  out += "library " + token(name) + "\n";
  out += "libid " + libid.toString() + "\n";
  out += "version " + std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "\n";
  out += "locale " + std::to_string(locale) + "\n";
  out += std::string("control ") + (controlLibrary ? "yes" : "no") + "\n";
  out += "import " + token(importedLibrary) + "\n";
  writeInterface(out, "default", defaultInterface);
  out += "\nclass\nname " + token(coClass.name) + "\n";
  out += "clsid " + coClass.clsid.toString() + "\n";
  out += "flags";
  if (coClass.control) out += " control";
  if (coClass.creatable) out += " creatable";
  out += "\nend\n";
  writeInterface(out, "event", eventInterface);
  return out;
}

// The first line with tokens must be the magic word followed by the version. After that, top-level
// records may come in any order. Scalar records may repeat, with the last one winning, but each
// interface role and the class may appear only once. Version, locale, control and import are
// optional, and when absent lib keeps its default values for them.
TypeLibraryDesc TypeLibraryDesc::parse(std::string_view text) {
  Reader r(text);
  TypeLibraryDesc lib;
  std::vector<std::string> t;
  // When next returns false the || stops the expression before t[0] is read, so empty text still
  // fails cleanly.
  if (!r.next(t) || t[0] != kMagic) r.fail(std::string("the text does not start with \"") + std::string(kMagic) + "\"");
  expectCount(r, t, 2);
  if (t[1] != std::to_string(kFormatVersion)) r.fail("unsupported format version \"" + t[1] + "\"");
  bool haveName = false, haveLibid = false, haveDefault = false, haveClass = false, haveEvent = false;
  while (r.next(t)) {
    const std::string& key = t[0];
    if (key == "library") {
      expectCount(r, t, 2);
      lib.name = t[1];
      haveName = true;
    } else if (key == "libid") {
      expectCount(r, t, 2);
      lib.libid = parseGuid(r, t[1]);
      haveLibid = true;
    } else if (key == "version") {
      expectCount(r, t, 2);
      // The version is split at the first dot. For example, "1.2" gives 1 and 2. "1.2.3" leaves
      // "2.3" as the minor part, which parseUnsigned rejects, and "1." leaves an empty minor part,
      // which is rejected too.
      size_t dot = t[1].find('.');
      if (dot == std::string::npos) r.fail("malformed version \"" + t[1] + "\"");
      uint32_t major = parseUnsigned(r, t[1].substr(0, dot), "version");
      uint32_t minor = parseUnsigned(r, t[1].substr(dot + 1), "version");
      // Both parts must fit the 16-bit fields; for example, 70000.0 fails here rather than being
      // truncated.
      if (major > 0xFFFF || minor > 0xFFFF) r.fail("version out of range \"" + t[1] + "\"");
      lib.majorVersion = static_cast<uint16_t>(major);
      lib.minorVersion = static_cast<uint16_t>(minor);
    } else if (key == "locale") {
      expectCount(r, t, 2);
      lib.locale = parseUnsigned(r, t[1], "locale");
    } else if (key == "control") {
      expectCount(r, t, 2);
      if (t[1] == "yes") lib.controlLibrary = true;
      else if (t[1] == "no") lib.controlLibrary = false;
      else r.fail("\"control\" takes yes or no, found \"" + t[1] + "\"");
    } else if (key == "import") {
      expectCount(r, t, 2);
      lib.importedLibrary = t[1];
    } else if (key == "interface") {
      expectCount(r, t, 2);
      if (t[1] == "default") {
        if (haveDefault) r.fail("a second default interface");
        parseInterface(r, lib.defaultInterface);
        haveDefault = true;
      } else if (t[1] == "event") {
        if (haveEvent) r.fail("a second event interface");
        parseInterface(r, lib.eventInterface);
        haveEvent = true;
      } else {
        r.fail("unknown interface role \"" + t[1] + "\"");
      }
    } else if (key == "class") {
      expectCount(r, t, 1);
      if (haveClass) r.fail("a second class");
      parseClass(r, lib.coClass);
      haveClass = true;
    } else {
      r.fail("unknown record \"" + key + "\"");
    }
  }
  // These checks run only after the whole text has been read, so a missing record is reported at
  // the last line counted.
  if (!haveName) r.fail("no \"library\" record");
  if (!haveLibid) r.fail("no \"libid\" record");
  if (!haveDefault) r.fail("no default interface");
  if (!haveClass) r.fail("no class");
  if (!haveEvent) r.fail("no event interface");
  return lib;
}

}  // namespace eq::com
