// The form as a JSON document: constituents, properties and drawn operations.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/forms/user_control.h"

namespace eq::forms {

namespace {

// A small writer for the form document; the layout is described in user_control.h.
class JsonWriter {
 public:
  // The document built so far; dumpJson appends a final newline and returns it.
  std::string text;

  // Writes `"name":` after any pending comma, then clears the pending comma so that the value
  // which follows is not preceded by one.
  void key(const char* name) {
    comma();
    string(name);
    text += ':';
    pendingComma_ = false;
  }
  // Opens an object or array after any pending comma and clears it, so the first member inside
  // gets no comma; each begin must be paired with an end of the matching bracket.
  void begin(char bracket) {
    comma();
    text += bracket;
    pendingComma_ = false;
  }
  // Closes with no comma before the bracket and marks one pending, so the next sibling key or
  // value is separated from this one.
  void end(char bracket) {
    text += bracket;
    pendingComma_ = true;
  }
  void string(std::string_view s) {
    comma();
    text += '"';
    for (unsigned char c : s) {
      switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            text += buffer;
          } else {
            text += char(c);  // UTF-8 is kept as it is
          }
      }
    }
    text += '"';
    pendingComma_ = true;
  }
  // Shortest text that reads back to the same value; null for NaN and infinities.
  template <typename Real>
  void real(Real v) {
    comma();
    // JSON has no NaN or infinity, so those values are written as null.
    if (!std::isfinite(v)) {
      text += "null";
    } else {
      char buffer[64];
      // With no format given, to_chars writes the shortest form that reads back to the same value;
      // result.ptr marks the end of what was written.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
      text.append(buffer, result.ptr);
    }
    pendingComma_ = true;
  }
  void integer(long long v) {
    comma();
    text += std::to_string(v);
    pendingComma_ = true;
  }
  void null() {
    comma();
    text += "null";
    pendingComma_ = true;
  }
  void boolean(bool v) {
    comma();
    text += v ? "true" : "false";
    pendingComma_ = true;
  }
  // Only the low 24 bits are written, as "#RRGGBB" in upper-case hex: 0xC0C0C0 becomes "#C0C0C0".
  // The eight-byte buffer holds the seven characters and the terminator.
  void color(Color c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", unsigned(c & 0xFFFFFF));
    string(buffer);
  }

 private:
  // Each writing method calls this before its output, so a comma appears only between siblings,
  // never after an opening bracket or a key.
  void comma() {
    if (pendingComma_) text += ',';
    pendingComma_ = false;
  }
  bool pendingComma_ = false;
};

void writeFont(JsonWriter& w, const Font& font) {
  w.begin('{');
  w.key("name"), w.string(font.name);
  w.key("size"), w.real(font.size);
  w.key("bold"), w.boolean(font.bold);
  w.end('}');
}

// Gives "?" for a kind value outside the listed enumerators.
const char* kindName(DrawOp::Kind kind) {
  switch (kind) {
    case DrawOp::Kind::Line: return "Line";
    case DrawOp::Kind::Box: return "Box";
    case DrawOp::Kind::Point: return "Point";
  }
  return "?";
}

// Each operation holds its end points both in the surface's scale (x1..y2) and in twips, written
// as the array [tx1, ty1, tx2, ty2].
void writeOps(JsonWriter& w, const std::vector<DrawOp>& ops) {
  w.begin('[');
  for (const DrawOp& op : ops) {
    w.begin('{');
    w.key("kind"), w.string(kindName(op.kind));
    w.key("x1"), w.real(op.x1);
    w.key("y1"), w.real(op.y1);
    w.key("x2"), w.real(op.x2);
    w.key("y2"), w.real(op.y2);
    w.key("twips");
    w.begin('[');
    w.real(op.tx1), w.real(op.ty1), w.real(op.tx2), w.real(op.ty2);
    w.end(']');
    w.key("color"), w.color(op.color);
    w.key("drawWidth"), w.integer(op.drawWidth);
    w.key("drawStyle"), w.integer(op.drawStyle);
    w.key("filled"), w.boolean(op.filled);
    w.key("fillColor"), w.color(op.fillColor);
    w.key("persistent"), w.boolean(op.persistent);
    w.end('}');
  }
  w.end(']');
}

// Declared ahead because writeSurfaceMembers and writeChildren call each other when a picture box
// holds children of its own.
void writeChildren(JsonWriter& w, const Surface& surface, const std::string& name);

// Members of a surface, written into the object that is open.
void writeSurfaceMembers(JsonWriter& w, const Surface& surface, const std::string& name) {
  // Writes keys only, so the caller must already have opened the object that receives them.
  w.key("scale");
  w.begin('{');
  w.key("user"), w.boolean(surface.hasUserScale());
  w.key("left"), w.real(surface.scaleLeft());
  w.key("top"), w.real(surface.scaleTop());
  w.key("width"), w.real(surface.scaleWidth());
  w.key("height"), w.real(surface.scaleHeight());
  w.end('}');
  w.key("innerTwips");
  w.begin('{');
  w.key("width"), w.real(surface.innerWidthTwips());
  w.key("height"), w.real(surface.innerHeightTwips());
  w.end('}');
  w.key("enabled"), w.boolean(surface.enabled());
  w.key("backColor"), w.color(surface.backColor());
  w.key("foreColor"), w.color(surface.foreColor());
  w.key("fillColor"), w.color(surface.fillColor());
  w.key("fillStyle"), w.integer(surface.fillStyle());
  w.key("drawWidth"), w.integer(surface.drawWidth());
  w.key("drawStyle"), w.integer(surface.drawStyle());
  w.key("autoRedraw"), w.boolean(surface.autoRedraw());
  w.key("mousePointer"), w.integer(surface.mousePointer());
  w.key("font"), writeFont(w, surface.font());
  w.key("picture");
  // A picture is written as its pixel size alone; a surface with no picture gets null.
  if (surface.picture()) {
    w.begin('{');
    w.key("width"), w.integer(surface.picture()->width);
    w.key("height"), w.integer(surface.picture()->height);
    w.end('}');
  } else {
    w.null();
  }
  w.key("persistent"), writeOps(w, surface.persistentOps());
  w.key("transient"), writeOps(w, surface.transientOps());
  // Written last; each PictureBox child recurses through writeSurfaceMembers, so the nesting of
  // the JSON follows the nesting of the boxes.
  w.key("children"), writeChildren(w, surface, name);
}

void writeChildren(JsonWriter& w, const Surface& surface, const std::string& name) {
  w.begin('[');
  for (const auto& child : surface.children()) {
    w.begin('{');
    // The kind follows the dynamic type: "Label" when this cast succeeds, "PictureBox" otherwise.
    const auto* label = dynamic_cast<const Label*>(child.get());
    const auto* box = dynamic_cast<const PictureBox*>(child.get());
    w.key("kind"), w.string(label ? "Label" : "PictureBox");
    w.key("name"), w.string(child->name());
    w.key("index"), w.integer(child->index());
    // The name passed down: "UserControl" for top-level children, the box's own name for children
    // of a picture box.
    w.key("parent"), w.string(name);
    w.key("left"), w.real(child->left());
    w.key("top"), w.real(child->top());
    w.key("width"), w.real(child->width());
    w.key("height"), w.real(child->height());
    w.key("twips");
    w.begin('{');
    w.key("left"), w.real(child->leftTwips());
    w.key("top"), w.real(child->topTwips());
    w.key("width"), w.real(child->widthTwips());
    w.key("height"), w.real(child->heightTwips());
    w.end('}');
    w.key("visible"), w.boolean(child->visible());
    // Label members; alignment is written as its integer, 0 left, 1 right, 2 centre.
    if (label != nullptr) {
      w.key("caption"), w.string(label->caption());
      w.key("foreColor"), w.color(label->foreColor());
      w.key("backColor"), w.color(label->backColor());
      w.key("opaque"), w.boolean(label->opaque());
      w.key("font"), writeFont(w, label->font());
      w.key("alignment"), w.integer(static_cast<int>(label->alignment()));
      w.key("autoSize"), w.boolean(label->autoSize());
    } else if (box != nullptr) {
      // A picture box gets every surface member, its own children included, in this same object.
      writeSurfaceMembers(w, *box, box->name());
    }
    w.end('}');
  }
  w.end(']');
}

}  // namespace

// The result has the shape {"format":"eqcharts-form","version":1,"control":{...}} followed by a
// newline.
std::string dumpJson(const UserControl& control) {
  JsonWriter w;
  w.begin('{');
  w.key("format"), w.string("eqcharts-form");
  w.key("version"), w.integer(1);
  w.key("control");
  w.begin('{');
  w.key("kind"), w.string("UserControl");
  w.key("name"), w.string("UserControl");
  writeSurfaceMembers(w, control, "UserControl");
  w.end('}');
  w.end('}');
  w.text += '\n';
  return w.text;
}

}  // namespace eq::forms
