// The container's site: what a hosted control reports, recorded and told as readable lines.
#include "platform/container/site.h"

#include <algorithm>

#include "platform/runtime/ascii_text.h"
#include "platform/runtime/run_time_error.h"

namespace eq::container {

namespace {

// Keeps one record on one line.
std::string escapeControls(std::string_view text) {
  // Writes \n, \r and \t as backslash escapes, other bytes below 0x20 and DEL as \x with two
  // upper-case hex digits (0x1B becomes \x1B), and passes every other byte through unchanged.
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) { out += "\\x"; out += hex[c >> 4]; out += hex[c & 15]; }
    else out += static_cast<char>(c);
  }
  return out;
}

// Answer 1 reads OK, 2 reads Cancel, and any other value is shown as its number.
std::string answerName(int32_t answer) {
  switch (answer) {
    case 1: return "OK";
    case 2: return "Cancel";
    default: return std::to_string(answer);
  }
}

}  // namespace

std::string describeError(std::string_view action, const com::ErrorInfo& error) {
  // The standard text of the number is used as it is, and only a given description is escaped.
  const std::string what = error.description.empty() ? rt::standardText(static_cast<rt::ErrorNumber>(error.number))
                                                     : escapeControls(error.description);
  return escapeControls(action) + ": " + what + " (error " + std::to_string(error.number) + ")";
}

std::string describeMessageBox(std::string_view text, std::string_view title, int32_t style, int32_t answer) {
  // For example, title Warn, text Low, style 48 and answer 1 give "message box [Warn] Low (style
  // 48) -> OK".
  return "message box [" + escapeControls(title) + "] " + escapeControls(text) + " (style " + std::to_string(style) + ") -> " +
         answerName(answer);
}

com::Result ContainerSite::propertyChanged(std::string_view name) {
  // Recorded and reported before returning the notice result, whatever the name is.
  notices_.emplace_back(name);
  report("notify " + escapeControls(name));
  return noticeResult_;
}

int32_t ContainerSite::messageBox(std::string_view text, std::string_view title, int32_t style) {
  // No person is asked: every box is recorded with the answer OK.
  constexpr int32_t ok = 1;
  messageBoxes_.push_back({std::string(text), std::string(title), style, ok});
  report(describeMessageBox(text, title, style, ok));
  return ok;
}

void ContainerSite::handlerFailed(std::string_view handler, const com::ErrorInfo& error) {
  const HandlerFailure failure{std::string(handler), error};
  handlerFailures_.push_back(failure);
  // The failure is always recorded. The error listener takes it when set, otherwise the general
  // listener gets a describeError line; with neither set it is only recorded.
  if (errorListener_) errorListener_(failure);
  else report(describeError(handler, error));
}

// Listeners, user mode and the notice result are kept.
void ContainerSite::clearRecords() {
  notices_.clear();
  messageBoxes_.clear();
  handlerFailures_.clear();
}

com::Ptr<EventSink> EventSink::create(const com::InterfaceDesc* events) {
  // refs_ starts at 1, the one reference that the returned pointer holds.
  auto sink = com::Ptr<EventSink>::adopt(new EventSink());
  if (events) {
    sink->eventDesc_ = *events;
    sink->hasEvents_ = true;
  }
  return sink;
}

com::Result EventSink::queryInterface(const com::Guid& iid, void** out) {
  if (!out) return com::res::nullPointer;
  // The event interface's iid is answered only when a description was given. Every answer is the
  // same Dispatch pointer, with a reference added for the caller.
  if (iid == com::Object::iid || iid == com::Dispatch::iid || (hasEvents_ && iid == eventDesc_.iid)) {
    addRef();
    *out = static_cast<com::Dispatch*>(this);
    return com::res::ok;
  }
  *out = nullptr;
  return com::res::noInterface;
}

uint32_t EventSink::addRef() { return ++refs_; }

uint32_t EventSink::release() {
  uint32_t left = --refs_;
  // The object deletes itself on its last release; with a private constructor and destructor,
  // create() and release() are the only way in and out.
  if (left == 0) delete this;
  return left;
}

// A DISPID missing from the description, or any DISPID when there is none, is named "#" followed
// by its number, for example "#7".
std::string EventSink::nameOf(com::DispId id) const {
  if (hasEvents_)
    for (const auto& m : eventDesc_.members)
      if (m.id == id) return m.name;
  std::string unnamed = "#";  // appended, not "#" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that
  unnamed += std::to_string(id);
  return unnamed;
}

com::Result EventSink::idOfName(std::string_view name, com::DispId* id) {
  if (!id) return com::res::nullPointer;
  if (hasEvents_) {
    for (const auto& m : eventDesc_.members) {
      // The first member whose name matches, ignoring ASCII case, gives the DISPID.
      if (rt::equalIgnoringAsciiCase(m.name, name)) {
        *id = m.id;
        return com::res::ok;
      }
    }
  }
  return com::res::unknownName;
}

com::Result EventSink::invoke(com::DispId id, com::InvokeKind kind, std::span<const com::Variant> args, com::Variant* result,
                              com::ErrorInfo* error) {
  (void)result;
  // A wrong kind or any arguments are refused before recording, so no record is made and the
  // handler does not run.
  if (kind != com::InvokeKind::Method) return com::res::memberNotFound;
  if (!args.empty()) return com::res::badParamCount;
  std::string name = nameOf(id);
  // The record is made and the listener told before the handler runs, so both happen even when the
  // handler throws.
  events_.push_back({id, name});
  if (listener_) listener_("event " + name);
  if (!handler_) return com::res::ok;
  // No exception leaves an interface method: the handler's failure becomes the result.
  try {
    handler_(id, name);
  } catch (const rt::RuntimeError& e) {
    if (error) *error = com::ErrorInfo{e.code(), e.description(), name};
    return com::res::exception;
  } catch (const std::exception& e) {
    if (error) *error = com::ErrorInfo{static_cast<int32_t>(rt::ErrorNumber::InvalidProcedureCall), e.what(), name};
    return com::res::exception;
  }
  return com::res::ok;
}

com::Result EventSink::typeLibrary(const com::TypeLibraryDesc** out) {
  (void)out;
  return com::res::notImplemented;
}

}  // namespace eq::container
