// Running chart-host's commands: registering libraries and rendering a control.
#include "host/session.h"

#include <algorithm>
#include <cmath>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"
#include "platform/container/value_text.h"
#include "platform/runtime/message_text.h"
#include "platform/runtime/run_time_error.h"
#include "platform/runtime/whole_file.h"

namespace eq::host {

namespace {

using com::InvokeKind;
using com::ValueType;
using com::Variant;

const char* typeWord(ValueType type) {
  switch (type) {
    case ValueType::Int16: return "an Integer (16-bit)";
    case ValueType::Int32: return "a Long (32-bit)";
    case ValueType::Single: return "a Single";
    case ValueType::Double: return "a Double";
    case ValueType::Bool: return "a Boolean (true or false)";
    case ValueType::String: return "a String";
    case ValueType::Void: break;
  }
  return "nothing";
}

/// A host-side failure of one action, printed to the error stream.
struct ActionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RenderSession {
 public:
  // With an output on standard output, the record moves to the error stream so the output stays clean.
  RenderSession(const CommandLine& line, std::ostream& out, std::ostream& err)
      : line_(line),
        data_(out),
        log_(std::any_of(line.actions.begin(), line.actions.end(), writesToStandardOutput) ? err : out),
        err_(err),
        attempted_(line.actions.size(), false) {}

  int run() {
    bool ok = create() && setUp() && show() && applyTheRest();
    if (hosted_.control) {
      if (cookie_) hosted_.events->unadvise(cookie_);
      hosted_.control->setSite(nullptr);
    }
    if (!ok) reportNotRun();
    return ok ? 0 : 1;
  }

 private:
  bool create() {
    try {
      hosted_ = container::createControl(line_.progId);
    } catch (const std::exception& e) {
      err_ << "chart-host: " << e.what() << "\n";
      return false;
    }
    auto print = [this](const std::string& text) { log_ << text << "\n" << std::flush; };
    site_.setListener(print);
    site_.setErrorListener([this](const std::string& text) { err_ << text << "\n" << std::flush; });
    if (com::failed(hosted_.dispatch->typeLibrary(&library_))) library_ = nullptr;
    sink_ = container::EventSink::create(library_ ? &library_->eventInterface : nullptr);
    sink_->setListener(print);
    return checked("connect", [&] { return hosted_.events->advise(sink_.get(), &cookie_); }) &&
           checked("setSite", [&] { return hosted_.control->setSite(&site_); });
  }

  // The setup actions that lead the line, in a container's order: mode, properties, size.
  bool setUp() {
    const Action* properties = nullptr;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < line_.actions.size() && isSetupAction(line_.actions[i].kind); ++i) {
      const Action& a = line_.actions[i];
      if (a.kind == ActionKind::Design || a.kind == ActionKind::Run) {
        attempted_[i] = true;
        site_.setUserMode(a.kind == ActionKind::Run);
      } else if (a.kind == ActionKind::Size) {
        sizes.push_back(i);
      } else {
        properties = &a;
        attempted_[i] = true;
      }
    }
    if (!(properties ? apply(*properties) : step("InitProperties", [&] { return hosted_.control->initNew(); }))) return false;
    // A control the container does not size is laid out once at its design extent.
    if (sizes.empty()) return resizeAtCurrentExtent();
    for (size_t i : sizes) {
      attempted_[i] = true;
      if (!apply(line_.actions[i])) return false;
    }
    return true;
  }

  // Shown once set up and laid out, as a container shows the controls of the form it displays.
  bool show() { return step("Show", [&] { return hosted_.control->showControl(); }); }

  bool applyTheRest() {
    for (size_t i = 0; i < line_.actions.size(); ++i) {
      if (attempted_[i]) continue;
      attempted_[i] = true;
      if (!apply(line_.actions[i])) return false;
    }
    return true;
  }

  void reportNotRun() const {
    std::string left;
    for (size_t i = 0; i < line_.actions.size(); ++i)
      if (!attempted_[i]) left += (left.empty() ? "" : " ") + line_.actions[i].text;
    if (!left.empty()) err_ << "chart-host: not run: " << left << "\n";
  }

  // One action; false (after printing why) when it failed, also when a handler inside it failed.
  bool apply(const Action& action) {
    size_t failuresBefore = site_.handlerFailures().size();
    bool ok = false;
    try {
      ok = perform(action);
    } catch (const std::exception& e) {
      err_ << "chart-host: " << action.text << ": " << e.what() << "\n";
    }
    return ok && site_.handlerFailures().size() == failuresBefore;
  }

  // A control operation that is no action of the line; fails also when a handler inside it failed.
  template <class Call>
  bool step(const std::string& what, Call&& call) {
    size_t failuresBefore = site_.handlerFailures().size();
    return checked(what, std::forward<Call>(call)) && site_.handlerFailures().size() == failuresBefore;
  }

  // Reports a failed result of a control operation; true when it succeeded.
  template <class Call>
  bool checked(const std::string& what, Call&& call, com::ErrorInfo* error = nullptr) {
    size_t failuresBefore = site_.handlerFailures().size();
    com::Result r = call();
    if (com::succeeded(r)) return true;
    // The handler's failure already came through the site with its number and text.
    if (r == com::res::exception && !error && site_.handlerFailures().size() != failuresBefore) return false;
    if (r == com::res::exception && error)
      err_ << container::describeError(error->source.empty() ? what : error->source, *error) << "\n";
    else
      err_ << "error in " << what << ": " << container::resultText(r) << "\n";
    return false;
  }

  bool resizeAtCurrentExtent() {
    float width = 0, height = 0;
    if (!checked("extent", [&] { return hosted_.control->extent(&width, &height); })) return false;
    return step("Resize", [&] { return hosted_.control->setExtent(width, height); });
  }

  void writeOutput(const std::filesystem::path& file, std::string_view bytes) {
    if (file != kStandardOutput) return rt::writeWholeFile(file, bytes);
    data_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    data_.flush();
    if (!data_) throw ActionFailed("cannot write to standard output");
  }

  com::DispId idOf(const std::string& name) {
    com::DispId id = 0;
    if (com::failed(hosted_.dispatch->idOfName(name, &id))) throw ActionFailed("\"" + line_.progId + "\" has no member \"" + name + "\"");
    return id;
  }

  const com::MemberDesc* member(com::DispId id, InvokeKind kind) const {
    return library_ ? library_->defaultInterface.find(id, kind) : nullptr;
  }

  Variant convert(const std::string& name, const std::string& text, ValueType type) {
    auto bad = [&]() -> ActionFailed { return ActionFailed("\"" + text + "\" is not " + typeWord(type) + " (the type of " + name + ")"); };
    switch (type) {
      case ValueType::Double:
        if (auto v = container::parseDouble(text)) return *v;
        throw bad();
      case ValueType::Single:
        if (auto v = container::parseSingle(text)) return *v;
        throw bad();
      case ValueType::Int32:
        if (auto v = container::parseInt32(text)) return *v;
        throw bad();
      case ValueType::Int16:
        if (auto v = container::parseInt16(text)) return *v;
        throw bad();
      case ValueType::Bool:
        if (auto v = container::parseBool(text)) return *v;
        throw bad();
      case ValueType::String:
        return text;
      case ValueType::Void:
        break;
    }
    throw ActionFailed(name + " takes no value");
  }

  bool invoke(const std::string& name, com::DispId id, InvokeKind kind, std::span<const Variant> args, Variant* result) {
    com::ErrorInfo error;
    com::Result r = hosted_.dispatch->invoke(id, kind, args, result, &error);
    if (r == com::res::memberNotFound) {
      const char* what = kind == InvokeKind::PropertyLet ? "cannot be set" : kind == InvokeKind::PropertyGet ? "cannot be read" : "is not a method";
      throw ActionFailed(name + " " + what);
    }
    return checked(name, [r] { return r; }, &error);
  }

  std::string canonicalName(com::DispId id, InvokeKind kind, const std::string& given) const {
    const com::MemberDesc* m = member(id, kind);
    return m ? m->name : given;
  }

  bool perform(const Action& a) {
    com::ErrorInfo error;
    switch (a.kind) {
      case ActionKind::Design: site_.setUserMode(false); return true;
      case ActionKind::Run: site_.setUserMode(true); return true;
      case ActionKind::New: return checked("InitProperties", [&] { return hosted_.control->initNew(); });
      case ActionKind::Size:
      case ActionKind::Resize:
        return checked("Resize", [&] { return hosted_.control->setExtent(a.first, a.second); });
      case ActionKind::Show: return checked("Show", [&] { return hosted_.control->showControl(); });
      case ActionKind::Repaint: return checked("Repaint", [&] { return hosted_.control->repaint(); });
      case ActionKind::Click: return checked("MouseDown", [&] { return hosted_.control->mouseDown(1, 0, a.first, a.second); });
      case ActionKind::Move: return checked("MouseMove", [&] { return hosted_.control->mouseMove(1, 0, a.first, a.second); });
      case ActionKind::Load: {
        container::PropertyBagFile bag = container::PropertyBagFile::load(a.file);
        if (!bag.progId().empty() && !container::sameProgId(bag.progId(), hosted_.progId))
          throw ActionFailed("the bag was saved from " + rt::quoteForMessage(bag.progId()) + ", not from " + rt::quoteForMessage(hosted_.progId));
        if (!checked("ReadProperties", [&] { return hosted_.control->load(&bag, &error); }, &error)) return false;
        // A key no member asked for is most likely misspelt, and a later save would drop it.
        // One write for all of them: the error stream is unbuffered.
        std::string warnings;
        for (const std::string& key : bag.unreadKeys()) warnings += "chart-host: warning: " + key + " was not read by " + hosted_.progId + "\n";
        err_ << warnings << std::flush;
        return true;
      }
      case ActionKind::Save: {
        container::PropertyBagFile bag;
        bag.setProgId(hosted_.progId);
        // A failed save leaves the file as it was rather than writing half a bag.
        if (!checked("WriteProperties", [&] { return hosted_.control->save(&bag, &error); }, &error)) return false;
        bag.save(a.file);
        return true;
      }
      case ActionKind::Dump: {
        std::string json;
        if (!checked("dumpState", [&] { return hosted_.control->dumpState(&json); })) return false;
        writeOutput(a.file, json);
        return true;
      }
      case ActionKind::Png: {
        std::vector<uint8_t> png;
        if (!checked("renderPng", [&] { return hosted_.control->renderPng(&png); })) return false;
        writeOutput(a.file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        return true;
      }
      case ActionKind::Set: {
        com::DispId id = idOf(a.name);
        const com::MemberDesc* let = member(id, InvokeKind::PropertyLet);
        if (library_ && !let) throw ActionFailed(canonicalName(id, InvokeKind::PropertyGet, a.name) + " cannot be set");
        // Without type information the text goes as it is and the control converts it.
        Variant value = let ? convert(let->name, a.value, let->type) : Variant(a.value);
        return invoke(let ? let->name : a.name, id, InvokeKind::PropertyLet, std::span(&value, 1), nullptr);
      }
      case ActionKind::Get: {
        com::DispId id = idOf(a.name);
        std::string name = canonicalName(id, InvokeKind::PropertyGet, a.name);
        if (library_ && !member(id, InvokeKind::PropertyGet)) throw ActionFailed(name + " cannot be read");
        Variant result;
        if (!invoke(name, id, InvokeKind::PropertyGet, {}, &result)) return false;
        log_ << name << " = " << container::formatValue(result) << "\n";
        return true;
      }
      case ActionKind::Call: {
        com::DispId id = idOf(a.name);
        std::string name = canonicalName(id, InvokeKind::Method, a.name);
        if (library_ && !member(id, InvokeKind::Method)) throw ActionFailed(name + " is not a method");
        Variant result;
        if (!invoke(name, id, InvokeKind::Method, {}, &result)) return false;
        log_ << name << " -> " << container::formatValue(result) << "\n";
        return true;
      }
    }
    return false;
  }

  const CommandLine& line_;
  std::ostream& data_;  ///< standard output, for an output file "-"
  std::ostream& log_;   ///< the record of the run
  std::ostream& err_;
  std::vector<bool> attempted_;  ///< per action: run, or begun and failed
  container::HostedControl hosted_;
  uint32_t cookie_ = 0;
  container::ContainerSite site_;
  com::Ptr<container::EventSink> sink_;
  const com::TypeLibraryDesc* library_ = nullptr;
};

int registerLibraries(const CommandLine& line, std::ostream& out, std::ostream& err) {
  bool allOk = true;
  for (const auto& library : line.libraries) {
    try {
      if (line.command == Command::Register) {
        container::registerLibrary(library);
        out << "registered " << library.string() << "\n";
      } else {
        container::unregisterLibrary(library);
        out << "unregistered " << library.string() << "\n";
      }
    } catch (const std::exception& e) {
      err << "chart-host: " << e.what() << "\n";
      allOk = false;
    }
  }
  return allOk ? 0 : 1;
}

}  // namespace

int run(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.command == Command::Help) {
    out << usageText();
    return 0;
  }
  try {
    if (line.registry) com::Registry::setLocation(std::filesystem::absolute(*line.registry));
    if (!line.libraryPath.empty()) container::setLibrarySearchPath(line.libraryPath);
    // Name the registry now: a missing HOME is a clear error, not a surprise later.
    (void)com::Registry::location();
  } catch (const std::exception& e) {
    err << "chart-host: " << e.what() << "\n";
    return 1;
  }
  switch (line.command) {
    case Command::Help: break;
    case Command::Register:
    case Command::Unregister: return registerLibraries(line, out, err);
    case Command::Render: return RenderSession(line, out, err).run();
  }
  return 1;
}

}  // namespace eq::host
