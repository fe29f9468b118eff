// The control object: dispatch through bound members, events, persistence and form events.
#include "platform/control/control_object.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "platform/com/interface_table.h"
#include "platform/control/largest_extent.h"
#include "platform/control/module_counts.h"
#include "platform/runtime/message_text.h"
#include "platform/runtime/run_time_error.h"

namespace eq::control {

using com::ErrorInfo;
using com::InvokeKind;
using com::Result;
using com::ValueType;
namespace res = com::res;

namespace {

// Eight upper-case hex digits after "0x", taken from the result's unsigned bits: a result of 1
// prints "0x00000001"; the ten characters and the terminator fit the buffer.
std::string hexResult(Result r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(r));
  return buf;
}

// Keeps the run time's error number and text; the source is the handler or member name the caller
// passes.
ErrorInfo errorFrom(const rt::RuntimeError& e, std::string_view source) {
  return ErrorInfo{e.code(), e.description(), std::string(source)};
}

// Exceptions that are not the run time's errors carry no number.
ErrorInfo errorFrom(const std::exception& e, std::string_view source) {
  return ErrorInfo{0, std::string("internal error: ") + e.what(), std::string(source)};
}

// Converts to a member's described type with the Variant's own conversions, which throw
// RuntimeError when the value does not fit (type mismatch or overflow); Void gives an empty
// Variant whatever the input.
Variant convertTo(const Variant& v, ValueType type) {
  switch (type) {
    case ValueType::Void: return Variant();
    case ValueType::Int16: return Variant(v.toInt16());
    case ValueType::Int32: return Variant(v.toInt32());
    case ValueType::Single: return Variant(v.toSingle());
    case ValueType::Double: return Variant(v.toDouble());
    case ValueType::Bool: return Variant(v.toBool());
    case ValueType::String: return Variant(v.toString());
  }
  return v;
}

}  // namespace

// --- StoredValue ------------------------------------------------------------------

// The handler converts what the bag stored; a failure there is the bag's
// content, so it names the key and the place rather than only the value.
template <class Convert>
auto StoredValue::converted(Convert convert, com::VarType target) const {
  // Without a bag the value is a default and its error passes through unchanged; with one, the
  // error is raised again with the same number but with text naming the value's key or place.
  if (!bag_) return convert(value_);
  try {
    return convert(value_);
  } catch (const rt::RuntimeError& e) {
    const std::string targetName = Variant::typeName(target);
    std::string where = bag_->where(key_);
    std::string detail = e.what();
    // The error's text begins with the standard text for its number; that prefix and a following
    // ": " are cut, leaving only the specific detail to append.
    if (std::string_view prefix = rt::standardText(e.number()); detail.starts_with(prefix)) detail.erase(0, prefix.size());
    if (detail.starts_with(": ")) detail.erase(0, 2);
    if (where.empty()) rt::raise(e.number(), "property " + rt::quoteForMessage(key_) + ": " + detail);
    // Messages read "<place> is not a Double"; the article becomes "an" only when the type's name
    // begins with 'I'.
    if (e.number() == rt::ErrorNumber::TypeMismatch)
      rt::raise(e.number(), where + " is not " + (targetName.front() == 'I' ? "an " : "a ") + targetName);
    if (e.number() == rt::ErrorNumber::Overflow) rt::raise(e.number(), where + " is outside the range of " + targetName);
    rt::raise(e.number(), where + ": " + detail);
  }
}

// Each conversion is one lambda over the Variant's own; the target type is used only for the
// message.
double StoredValue::toDouble() const { return converted([](const Variant& v) { return v.toDouble(); }, com::VarType::Double); }
float StoredValue::toSingle() const { return converted([](const Variant& v) { return v.toSingle(); }, com::VarType::Single); }
int32_t StoredValue::toInt32() const { return converted([](const Variant& v) { return v.toInt32(); }, com::VarType::Int32); }
int16_t StoredValue::toInt16() const { return converted([](const Variant& v) { return v.toInt16(); }, com::VarType::Int16); }
bool StoredValue::toBool() const { return converted([](const Variant& v) { return v.toBool(); }, com::VarType::Bool); }

// --- PropertyBagAccess ----------------------------------------------------------

StoredValue PropertyBagAccess::readProperty(std::string_view key, const Variant& defaultValue) {
  Variant value;
  ErrorInfo error;
  Result r = bag_.read(key, &value, &error);
  // falseOk means the key is absent: the default comes back with no bag attached, so an error
  // converting it names no place.
  if (r == res::falseOk) return StoredValue(defaultValue, key, nullptr);
  if (com::failed(r)) {
    // A bag failure without its own number is raised as InvalidProcedureCall, with the result in
    // hex and the bag's description when it gave one.
    auto number = error.number != 0 ? static_cast<rt::ErrorNumber>(error.number) : rt::ErrorNumber::InvalidProcedureCall;
    rt::raise(number, "reading property \"" + std::string(key) + "\" from the bag failed (" + hexResult(r) +
                          (error.description.empty() ? ")" : "): " + error.description));
  }
  return StoredValue(std::move(value), key, &bag_);
}

void PropertyBagAccess::writeProperty(std::string_view key, const Variant& value, const Variant& defaultValue) {
  // A value equal to its default is never written, so the saved bag has no key for it and
  // readProperty returns the default again.
  if (value.sameValue(defaultValue)) return;
  ErrorInfo error;
  Result r = bag_.write(key, value, &error);
  if (com::failed(r)) {
    auto number = error.number != 0 ? static_cast<rt::ErrorNumber>(error.number) : rt::ErrorNumber::InvalidProcedureCall;
    rt::raise(number, "writing property \"" + std::string(key) + "\" to the bag failed (" + hexResult(r) +
                          (error.description.empty() ? ")" : "): " + error.description));
  }
}

// --- ControlObject: object ----------------------------------------------------------

ControlObject::ControlObject(const ClassInfo& info) : info_(info), owner_(std::this_thread::get_id()) {
  // The design extent is in place before any handler is connected: no Resize for it.
  userControl_.setExtent(info.designWidthTwips, info.designHeightTwips);
  userControl_.setEvents(this);
  // A form handler that throws comes back here instead of propagating: the flag makes the current
  // deliver return exception, and an overflowing Resize also gets the largest-extent note.
  userControl_.setErrorReporter([this](std::string_view handler, const rt::RuntimeError& e) {
    handlerFailed_ = true;
    ErrorInfo info = errorFrom(e, handler);
    if (handler == "Resize" && e.number() == rt::ErrorNumber::Overflow) info.description += largestExtentNote();
    reportHandlerFailure(handler, info);
  });
  counts::objectCreated(info_);
}

ControlObject::~ControlObject() { counts::objectDestroyed(info_); }

long ControlObject::liveObjects() { return counts::liveObjects(); }

com::Result ControlObject::queryInterface(const com::Guid& iid, void** out) {
  // Lookup only reads a constant table, so any thread may ask.
  static constexpr com::InterfaceEntry table[] = {
      com::interfaceEntry<ControlObject, com::Object, com::Control>(),
      com::interfaceEntry<ControlObject, com::Control>(),
      com::interfaceEntry<ControlObject, com::Dispatch>(),
      com::interfaceEntry<ControlObject, com::ConnectionPoint>(),
  };
  return com::queryFromTable(this, table, iid, out);
}

uint32_t ControlObject::addRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The object deletes itself when the last reference goes; callers must not touch it after a
// release that returns 0.
uint32_t ControlObject::release() {
  uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- failures -------------------------------------------------------------------------

void ControlObject::reportHandlerFailure(std::string_view handler, const ErrorInfo& error) {
  // With a site, only the site hears of the failure; stderr is used only without one.
  if (site_) {
    site_->handlerFailed(handler, error);
    return;
  }
  // No container to tell: say it on stderr rather than lose it.
  std::fprintf(stderr, "%s: handler %.*s failed: error %d: %s\n", info_.className.c_str(),
               static_cast<int>(handler.size()), handler.data(), error.number, error.description.c_str());
}

namespace {

// The site of an object that only tries sizes: run mode, so every resize lays
// out; notices accepted, boxes answered, failures kept quiet.
class ProbeSite final : public com::ControlSite {
 public:
  // Always run mode, so each size a probe is given is laid out as at run time.
  bool userMode() override { return true; }
  Result propertyChanged(std::string_view) override { return res::ok; }
  int32_t messageBox(std::string_view, std::string_view, int32_t) override { return 1; }
  void handlerFailed(std::string_view, const ErrorInfo&) override {}
};

}  // namespace

std::string ControlObject::largestExtentNote() const {
  // Without a maker no probe object can be made, so there is no note.
  if (!make_) return {};
  // The note only adds to an error already on its way: a probe that cannot be made leaves it out.
  try {
    // The site is declared before the probe, so the probe is released while the site it points to
    // still exists.
    ProbeSite site;
    auto release = [](ControlObject* object) { object->release(); };
    // A fresh object of the same class whose failures the probe site swallows; the unique_ptr
    // drops its one reference on every exit, including a throw. A null result gives no note.
    std::unique_ptr<ControlObject, decltype(release)> probe(make_(), release);
    if (!probe) return {};
    probe->setSite(&site);
    std::optional<LargestExtent> largest = findLargestExtent(
        [&probe](float width, float height) { return com::succeeded(probe->setExtent(width, height)); });
    const auto width = static_cast<float>(userControl_.innerWidthTwips());
    const auto height = static_cast<float>(userControl_.innerHeightTwips());
    // The note is added only when beyond reports the current inner size past the largest size the
    // probe laid out.
    if (!largest || !beyond(*largest, width, height)) return {};
    return "; " + describeLargestExtent(info_.progId, *largest);
  } catch (const std::exception&) {
    return {};
  }
}

template <class F>
Result ControlObject::deliver(const char* operation, F&& f) {
  // Every delivery runs on the owner thread only. The exchange saves an enclosing delivery's flag
  // and clears it, so only failures during f count; the final OR hands them on to that enclosing
  // delivery.
  if (!onOwnerThread()) return res::wrongThread;
  bool outer = std::exchange(handlerFailed_, false);
  Result r = res::ok;
  try {
    f();
    // Form handler failures were already reported by the error reporter; here the flag only
    // becomes the result.
    if (handlerFailed_) r = res::exception;
  } catch (const rt::RuntimeError& e) {
    reportHandlerFailure(operation, errorFrom(e, operation));
    r = res::exception;
  } catch (const std::bad_alloc&) {
    r = res::outOfMemory;
  } catch (const std::exception& e) {
    reportHandlerFailure(operation, errorFrom(e, operation));
    r = res::fail;
  }
  handlerFailed_ = outer || handlerFailed_;
  return r;
}

template <class F>
Result ControlObject::runHandler(const char* handler, ErrorInfo* error, F&& f) {
  ErrorInfo info;
  Result r = res::ok;
  // The handler's own exceptions are caught inside the delivery, so they reach *error when the
  // caller passes one instead of the site; bad_alloc is rethrown for deliver to turn into
  // outOfMemory.
  Result delivered = deliver(handler, [&] {
    try {
      f();
    } catch (const rt::RuntimeError& e) {
      info = errorFrom(e, handler);
      r = res::exception;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      info = errorFrom(e, handler);
      r = res::fail;
    }
  });
  // The handler's failure outranks deliver's result; otherwise deliver's result returns, such as
  // exception after a form handler failed, or wrongThread, in which case f never ran.
  if (com::failed(r)) {
    if (error) *error = info;
    else reportHandlerFailure(handler, info);
    return r;
  }
  return delivered;
}

// --- Control --------------------------------------------------------------------------

Result ControlObject::setSite(com::ControlSite* site) {
  if (!onOwnerThread()) return res::wrongThread;
  site_ = site;
  return res::ok;
}

Result ControlObject::initNew() {
  // No ErrorInfo is passed, so a failure goes to the site's handlerFailed, or to stderr without a
  // site.
  return runHandler("InitProperties", nullptr, [&] { initProperties(); });
}

Result ControlObject::load(com::PropertyBag* bag, ErrorInfo* error) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!bag) return res::nullPointer;
  return runHandler("ReadProperties", error, [&] {
    PropertyBagAccess access(*bag);
    readProperties(access);
  });
}

Result ControlObject::save(com::PropertyBag* bag, ErrorInfo* error) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!bag) return res::nullPointer;
  return runHandler("WriteProperties", error, [&] {
    PropertyBagAccess access(*bag);
    writeProperties(access);
  });
}

Result ControlObject::setExtent(float widthTwips, float heightTwips) {
  // Through deliver, a failing Resize handler becomes exception; the probe in largestExtentNote
  // reads success from this result.
  return deliver("Resize", [&] { userControl_.setExtent(widthTwips, heightTwips); });
}

Result ControlObject::extent(float* widthTwips, float* heightTwips) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!widthTwips || !heightTwips) return res::nullPointer;
  *widthTwips = static_cast<float>(userControl_.innerWidthTwips());
  *heightTwips = static_cast<float>(userControl_.innerHeightTwips());
  return res::ok;
}

Result ControlObject::showControl() {
  return deliver("Show", [&] { userControl_.raiseShow(); });
}

Result ControlObject::mouseDown(int16_t button, int16_t shift, float xPixels, float yPixels) {
  return deliver("MouseDown", [&] {
    // Pixels become twips at 15 per pixel, computed in double: xPixels 10 gives 150 twips.
    userControl_.mouseDown(button, shift, static_cast<double>(xPixels) * 15.0, static_cast<double>(yPixels) * 15.0);
  });
}

Result ControlObject::mouseMove(int16_t button, int16_t shift, float xPixels, float yPixels) {
  return deliver("MouseMove", [&] {
    userControl_.mouseMove(button, shift, static_cast<double>(xPixels) * 15.0, static_cast<double>(yPixels) * 15.0);
  });
}

Result ControlObject::repaint() {
  return deliver("Repaint", [&] { userControl_.repaintAll(); });
}

Result ControlObject::miscStatus(uint32_t* flags) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!flags) return res::nullPointer;
  *flags = info_.miscStatus;
  return res::ok;
}

Result ControlObject::renderPng(std::vector<uint8_t>* png) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!png) return res::nullPointer;
  std::vector<uint8_t> image;
  // Rendered into a local first, so *png is untouched when the delivery fails.
  Result r = deliver("RenderPng", [&] { image = forms::renderPng(userControl_); });
  if (com::succeeded(r)) *png = std::move(image);
  return r;
}

Result ControlObject::dumpState(std::string* json) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!json) return res::nullPointer;
  std::string text;
  Result r = deliver("DumpState", [&] { text = forms::dumpJson(userControl_); });
  if (com::succeeded(r)) *json = std::move(text);
  return r;
}

// --- Dispatch ---------------------------------------------------------------------------

Result ControlObject::idOfName(std::string_view name, DispId* id) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!id) return res::nullPointer;
  // Names resolve only in the default interface; event members have no id here.
  const com::MemberDesc* m = info_.typeLibrary.defaultInterface.findName(name);
  if (!m) return res::unknownName;
  *id = m->id;
  return res::ok;
}

Result ControlObject::invoke(DispId id, InvokeKind kind, std::span<const Variant> args, Variant* result,
                             ErrorInfo* error) {
  if (!onOwnerThread()) return res::wrongThread;
  const com::MemberDesc* m = info_.typeLibrary.defaultInterface.find(id, kind);
  if (!m) return res::memberNotFound;
  // A let takes exactly one argument, a get or method none; one argument to a get gives
  // badParamCount.
  if (args.size() != (kind == InvokeKind::PropertyLet ? 1u : 0u)) return res::badParamCount;

  ErrorInfo info;
  Result r = res::ok;
  Variant value;
  // Saved and restored as in deliver, so an enclosing delivery still sees form failures from
  // inside a handler; invoke's own result does not use the flag.
  bool outer = std::exchange(handlerFailed_, false);
  try {
    if (kind == InvokeKind::PropertyLet) {
      auto it = letters_.find(id);
      // A member described but never bound gives notImplemented.
      if (it == letters_.end()) {
        r = res::notImplemented;
      } else {
        Variant argument;
        bool converted = true;
        try {
          // The argument is converted to the described type before the let runs; when that fails
          // the let is not called, and the error names the argument ("value" when unnamed), the
          // member and the given type.
          argument = convertTo(args[0], m->type);
        } catch (const rt::RuntimeError& e) {
          // A bad argument fails the call with the run time's own number (13 or 6).
          info = ErrorInfo{e.code(),
                           e.description() + " (argument " +
                               (m->letArgumentName.empty() ? std::string("value") : m->letArgumentName) + " of " +
                               m->name + ", given a " + Variant::typeName(args[0].type()) + ")",
                           m->name};
          r = res::exception;
          converted = false;
        }
        if (converted) it->second(argument);
      }
    } else {
      auto& table = kind == InvokeKind::PropertyGet ? getters_ : methods_;
      auto it = table.find(id);
      // The bound value is also converted to the described type, so a getter returning a Double
      // for an Int16 member can fail with overflow.
      if (it == table.end()) r = res::notImplemented;
      else value = convertTo(it->second(), m->type);
    }
  } catch (const rt::RuntimeError& e) {
    info = errorFrom(e, m->name);
    r = res::exception;
  } catch (const std::bad_alloc&) {
    r = res::outOfMemory;
  } catch (const std::exception& e) {
    info = errorFrom(e, m->name);
    r = res::fail;
  }
  handlerFailed_ = outer || handlerFailed_;
  if (com::failed(r)) {
    // *error is filled only for exception and fail, not for outOfMemory or notImplemented.
    if (error && (r == res::exception || r == res::fail)) *error = std::move(info);
    // A method that ran and failed hands back 0 in its own type, never what the caller left there.
    if (result && kind == InvokeKind::Method && r != res::notImplemented) {
      *result = convertTo(Variant(int32_t{0}), m->type);
    }
    return r;
  }
  // For a let the value stays empty, so *result gets an empty Variant.
  if (result) *result = std::move(value);
  return res::ok;
}

// The pointer is into info_, so it stays valid as long as the ClassInfo does.
Result ControlObject::typeLibrary(const com::TypeLibraryDesc** out) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!out) return res::nullPointer;
  *out = &info_.typeLibrary;
  return res::ok;
}

// --- ConnectionPoint ------------------------------------------------------------------------

Result ControlObject::advise(com::Dispatch* sink, uint32_t* cookie) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!sink || !cookie) return res::nullPointer;
  // Slots are never reused, so a stale cookie cannot reach a newer sink.
  if (sinks_.size() >= 0xFFFFFFFEu) return res::adviseLimit;
  // Refused at 0xFFFFFFFE slots, so each cookie is a slot index plus one between 1 and 0xFFFFFFFE:
  // the first sink gets 1, and 0 never names a sink.
  sinks_.push_back(com::Ptr<com::Dispatch>::retain(sink));
  *cookie = static_cast<uint32_t>(sinks_.size());
  return res::ok;
}

Result ControlObject::unadvise(uint32_t cookie) {
  if (!onOwnerThread()) return res::wrongThread;
  // Rejects 0, cookies past the last slot and slots already emptied, so a second unadvise of one
  // cookie gives noConnection.
  if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return res::noConnection;
  com::Ptr<com::Dispatch> gone = std::move(sinks_[cookie - 1]);  // released after the slot is empty
  sinks_[cookie - 1] = nullptr;
  return res::ok;
}

Result ControlObject::eventInterface(com::Guid* iid) {
  if (!onOwnerThread()) return res::wrongThread;
  if (!iid) return res::nullPointer;
  *iid = info_.typeLibrary.eventInterface.iid;
  return res::ok;
}

// --- services for the control code ------------------------------------------------------------

bool ControlObject::ambientUserMode() const { return site_ ? site_->userMode() : true; }

// A refused notice becomes a RuntimeError, which ends the control code that raised it.
void ControlObject::propertyChanged(std::string_view name) {
  if (!site_) return;
  Result r = site_->propertyChanged(name);
  if (com::failed(r)) {
    rt::raise(rt::ErrorNumber::InvalidProcedureCall,
              "the container refused the property-change notice \"" + std::string(name) + "\" (" + hexResult(r) + ")");
  }
}

void ControlObject::raiseEvent(DispId event) {
  const com::MemberDesc* desc = info_.typeLibrary.eventInterface.find(event, InvokeKind::Method);
  // An event the event interface does not describe is named by its number, e.g. "event 3".
  std::string name = desc ? desc->name : "event " + std::to_string(event);
  // A handler may advise or unadvise; sinks added while raising wait for the next event.
  const size_t count = sinks_.size();
  // Both bounds hold: count stops at sinks advised before the event, and the current size guards
  // the index.
  for (size_t i = 0; i < count && i < sinks_.size(); ++i) {
    // Copied, not referenced: a push_back by a handler may move the vector, and a handler that
    // unadvises this sink keeps it alive until its invoke returns.
    com::Ptr<com::Dispatch> sink = sinks_[i];
    if (!sink) continue;
    ErrorInfo info;
    Variant ignored;
    Result r;
    try {
      r = sink->invoke(event, InvokeKind::Method, {}, &ignored, &info);
    } catch (const std::exception& e) {
      // A sink in this process broke the no-exception rule; still report it.
      info = ErrorInfo{0, std::string("handler threw: ") + e.what(), {}};
      r = res::fail;
    }
    if (com::failed(r)) {
      // Only fills what the sink left empty, so its own text and source win.
      if (info.description.empty()) info.description = "event handler failed with result " + hexResult(r);
      if (info.source.empty()) info.source = name;
      reportHandlerFailure(name, info);
    }
  }
}

int32_t ControlObject::messageBox(std::string_view text, std::string_view title, int32_t style) {
  return site_ ? site_->messageBox(text, title, style) : 1;
}

void ControlObject::bindGet(DispId id, std::function<Variant()> get) { getters_[id] = std::move(get); }
void ControlObject::bindLet(DispId id, std::function<void(const Variant&)> let) { letters_[id] = std::move(let); }
void ControlObject::bindMethod(DispId id, std::function<Variant()> call) { methods_[id] = std::move(call); }

}  // namespace eq::control
