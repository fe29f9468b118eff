// A minimal JSON reader for the form documents the controls dump: enough to
// walk objects and arrays and read numbers, strings and booleans.
#ifndef EQCHARTS_TESTS_CONTROLS_BAR_JSON_MINI_H
#define EQCHARTS_TESTS_CONTROLS_BAR_JSON_MINI_H

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace eq::testing {

// A tagged value: only the member matching kind carries meaning, and the others keep their
// defaults. Object fields live in a std::map, so keys come back sorted, and for a repeated key the
// last value written wins.
struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  // A missing key throws instead of yielding a Null value, so a test fails loudly on a wrong path.
  const Json& operator[](const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::runtime_error("json: no key " + key);
    return it->second;
  }
  // at() throws std::out_of_range for an index past the end.
  const Json& operator[](size_t i) const { return items.at(i); }

  // Reads one value and ignores any text that follows it.
  static Json parse(std::string_view s) {
    size_t pos = 0;
    Json v = value(s, pos);
    return v;
  }

 private:
  // Only space, newline, carriage return and tab count as whitespace.
  static void skip(std::string_view s, size_t& p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  // The first non-blank character picks the kind: '{', '[' or '"', then the three literals, and
  // anything else is read as a number.
  static Json value(std::string_view s, size_t& p) {
    skip(s, p);
    if (p >= s.size()) throw std::runtime_error("json: unexpected end");
    Json v;
    char c = s[p];
    if (c == '{') {
      v.kind = Kind::Object;
      ++p;
      skip(s, p);
      // An empty object returns right after its closing brace is consumed.
      if (s[p] == '}') return ++p, v;
      for (;;) {
        skip(s, p);
        std::string key = string(s, p);
        skip(s, p);
        if (s[p++] != ':') throw std::runtime_error("json: expected ':'");
        // Values are parsed recursively, so nesting depth is limited only by the stack.
        v.fields[key] = value(s, p);
        skip(s, p);
        if (s[p] == ',') { ++p; continue; }
        // The character is consumed before the test, so on the error path p has already moved past
        // it.
        if (s[p++] == '}') return v;
        throw std::runtime_error("json: expected '}'");
      }
    }
    if (c == '[') {
      v.kind = Kind::Array;
      ++p;
      skip(s, p);
      if (s[p] == ']') return ++p, v;
      for (;;) {
        v.items.push_back(value(s, p));
        skip(s, p);
        if (s[p] == ',') { ++p; continue; }
        if (s[p++] == ']') return v;
        throw std::runtime_error("json: expected ']'");
      }
    }
    if (c == '"') {
      v.kind = Kind::String;
      v.text = string(s, p);
      return v;
    }
    // Literals are matched by their leading four or five characters. The comma expression sets the
    // kind and returns v; "false" leaves boolean at its default, and "null" leaves kind as Null.
    if (s.substr(p, 4) == "true") return p += 4, v.kind = Kind::Bool, v.boolean = true, v;
    if (s.substr(p, 5) == "false") return p += 5, v.kind = Kind::Bool, v;
    if (s.substr(p, 4) == "null") return p += 4, v;
    // Collects every character from the numeric set, and strtod reads the longest valid prefix of
    // them. For example, "1.5e3" gives 1500, while "1-2" gives 1 because the rest is dropped.
    v.kind = Kind::Number;
    std::string digits;
    while (p < s.size() && std::string_view("+-0123456789.eE").find(s[p]) != std::string_view::npos) digits += s[p++];
    if (digits.empty()) throw std::runtime_error("json: bad value at " + std::to_string(p));
    v.number = std::strtod(digits.c_str(), nullptr);
    return v;
  }
  static std::string string(std::string_view s, size_t& p) {
    if (s[p++] != '"') throw std::runtime_error("json: expected string");
    std::string out;
    while (s[p] != '"') {
      if (s[p] == '\\') {
        ++p;
        char e = s[p++];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'r') out += '\r';
        else if (e == 'u') { out += char(std::strtol(std::string(s.substr(p, 4)).c_str(), nullptr, 16)); p += 4; }
        else out += e;
      } else {
        out += s[p++];
      }
    }
    // Steps past the closing quote so the caller continues after the string.
    ++p;
    return out;
  }
};

/// The child named `name` (array index `index`, -1 for none) of a surface node, searched depth-first.
inline const Json* findChild(const Json& node, const std::string& name, int index = -1) {
  // A node without "children" has nothing to search and yields null.
  auto it = node.fields.find("children");
  if (it == node.fields.end()) return nullptr;
  for (const Json& child : it->second.items) {
    // A match needs both the name and the index; the default -1 matches children whose "index" is
    // -1. A child lacking either field makes operator[] throw. Each child is tested before its own
    // descendants, and those descendants are searched before the next sibling.
    if (child["name"].text == name && static_cast<int>(child["index"].number) == index) return &child;
    if (const Json* found = findChild(child, name, index)) return found;
  }
  return nullptr;
}

/// Numbers of single-precision values are written in their shortest float form.
inline float asFloat(const Json& v) { return static_cast<float>(v.number); }

}  // namespace eq::testing

#endif
