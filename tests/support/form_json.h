// A small reader for the form document a control dumps (dumpState): enough to
// walk objects and arrays, read numbers, strings and booleans, and look up
// constituent controls and their drawing.
#ifndef EQCHARTS_TESTS_SUPPORT_FORM_JSON_H
#define EQCHARTS_TESTS_SUPPORT_FORM_JSON_H

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eq::testing {

// One parsed value. `kind` says which field below carries it, and the others keep their defaults,
// so num(), str() or flag() on the wrong kind read 0, an empty string or false instead of failing.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const {
    auto it = members.find(key);
    // A missing key throws with the key's name, so a test fails on the first absent member rather
    // than reading a default value.
    if (it == members.end()) throw std::runtime_error("form document has no member \"" + key + "\"");
    return it->second;
  }
  const Json& operator[](size_t i) const { return items.at(i); }
  // For strings, numbers, booleans and null both containers are empty, so the size is 0.
  size_t size() const { return kind == Kind::Array ? items.size() : members.size(); }
  double num() const { return number; }
  const std::string& str() const { return text; }
  bool flag() const { return boolean; }

  // The whole text must be one value. Whitespace may follow it, but anything else fails: "1 2"
  // stops at offset 2 with "trailing text".
  static Json parse(std::string_view text) {
    size_t pos = 0;
    Json value = parseValue(text, pos);
    skip(text, pos);
    if (pos != text.size()) fail(text, pos, "trailing text");
    return value;
  }

  /// Depth-first search of the form tree for a constituent control named
  /// `name` (array index `index`, -1 for none); the user control itself never matches.
  const Json* findControl(std::string_view name, int index = -1) const {
    // A node matches when its name is equal, it has a "kind" other than "UserControl", and it
    // either has no "index" or its index equals `index`. So
    // {"name":"Bar","index":2,"kind":"Label"} is found by control("Bar", 2) but not by
    // control("Bar").
    if (kind == Kind::Object) {
      auto n = members.find("name");
      auto i = members.find("index");
      if (n != members.end() && n->second.text == name &&
          (i == members.end() || static_cast<int>(i->second.number) == index) && members.count("kind") &&
          members.at("kind").text != "UserControl")
        return this;
      auto c = members.find("children");
      if (c != members.end()) {
        for (const Json& child : c->second.items) {
          if (const Json* hit = child.findControl(name, index)) return hit;
        }
      }
    }
    // The "control" member is searched only after this object's own "children". Arrays are not
    // walked here; they are reached only as the items of "children".
    if (kind == Kind::Object && members.count("control")) return members.at("control").findControl(name, index);
    return nullptr;
  }
  const Json& control(std::string_view name, int index = -1) const {
    const Json* hit = findControl(name, index);
    if (!hit) throw std::runtime_error("form has no control " + std::string(name) + "(" + std::to_string(index) + ")");
    return *hit;
  }

 private:
  // The message quotes at most 20 characters from `pos`. At the very end of the text the quote is
  // empty.
  [[noreturn]] static void fail(std::string_view text, size_t pos, const char* what) {
    throw std::runtime_error(std::string("form document: ") + what + " at offset " + std::to_string(pos) + " near \"" +
                             std::string(text.substr(pos, 20)) + "\"");
  }
  static void skip(std::string_view t, size_t& p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
  }
  // Expects `p` on the opening quote and leaves it just past the closing one.
  static std::string parseString(std::string_view t, size_t& p) {
    std::string out;
    ++p;  // opening quote
    while (p < t.size() && t[p] != '"') {
      char c = t[p++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p >= t.size()) fail(t, p, "unfinished escape");
      char e = t[p++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': out += static_cast<char>(std::strtol(std::string(t.substr(p, 4)).c_str(), nullptr, 16)); p += 4; break;
        default: out += e;
      }
    }
    if (p >= t.size()) fail(t, p, "unfinished string");
    ++p;
    return out;
  }
  static Json parseValue(std::string_view t, size_t& p) {
    skip(t, p);
    if (p >= t.size()) fail(t, p, "unexpected end");
    Json v;
    char c = t[p];
    if (c == '{') {
      v.kind = Kind::Object;
      ++p;
      skip(t, p);
      // An empty object returns here, so the loop below always starts at a key.
      if (p < t.size() && t[p] == '}') return ++p, v;
      for (;;) {
        skip(t, p);
        if (p >= t.size() || t[p] != '"') fail(t, p, "expected a key");
        std::string key = parseString(t, p);
        skip(t, p);
        if (p >= t.size() || t[p] != ':') fail(t, p, "expected ':'");
        ++p;
        // A key repeated in one object keeps its last value.
        v.members[key] = parseValue(t, p);
        skip(t, p);
        if (p < t.size() && t[p] == ',') { ++p; continue; }
        if (p < t.size() && t[p] == '}') { ++p; break; }
        fail(t, p, "expected ',' or '}'");
      }
    } else if (c == '[') {
      v.kind = Kind::Array;
      ++p;
      skip(t, p);
      if (p < t.size() && t[p] == ']') return ++p, v;
      for (;;) {
        v.items.push_back(parseValue(t, p));
        skip(t, p);
        if (p < t.size() && t[p] == ',') { ++p; continue; }
        if (p < t.size() && t[p] == ']') { ++p; break; }
        fail(t, p, "expected ',' or ']'");
      }
    } else if (c == '"') {
      v.kind = Kind::String;
      v.text = parseString(t, p);
    } else if (t.substr(p, 4) == "true" || t.substr(p, 5) == "false") {
      v.kind = Kind::Bool;
      v.boolean = t[p] == 't';
      p += v.boolean ? 4 : 5;
    } else if (t.substr(p, 4) == "null") {
      // The value keeps the default Kind::Null.
      p += 4;
    } else {
      v.kind = Kind::Number;
      // Copies at most 40 characters, because a string_view need not end in NUL for strtod. In
      // "12.5," strtod stops at ',' and `p` advances by 4.
      const std::string rest(t.substr(p, 40));
      char* end = nullptr;
      v.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) fail(t, p, "bad value");
      p += static_cast<size_t>(end - rest.c_str());
    }
    return v;
  }
};

/// Numbers of single-precision values are written in their shortest float form.
inline float asFloat(const Json& v) { return static_cast<float>(v.number); }

}  // namespace eq::testing

#endif
