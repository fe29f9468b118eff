// Running chart-host's commands: registering libraries and rendering a control.
#include "host/session.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "host/standard_output.h"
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

// With an output on standard output, the record goes to the error stream so the output stays clean.
bool recordOnErrorStream(const CommandLine& line) {
  return line.command == Command::Render && std::any_of(line.actions.begin(), line.actions.end(), writesToStandardOutput);
}

/// A host-side failure of one action, with the run-time number it is shown with.
struct ActionFailed : std::runtime_error {
  ActionFailed(rt::ErrorNumber number, const std::string& what) : std::runtime_error(what), number(number) {}
  rt::ErrorNumber number;
};

// What went wrong, numbered as the run time numbers it.
com::ErrorInfo errorOf(const std::exception& e) {
  if (const auto* failed = dynamic_cast<const ActionFailed*>(&e)) return {static_cast<int32_t>(failed->number), e.what(), {}};
  if (const auto* error = dynamic_cast<const rt::RuntimeError*>(&e)) return {error->code(), error->description(), {}};
  if (const auto* error = dynamic_cast<const container::ContainerError*>(&e)) return {error->number(), e.what(), {}};
  return {static_cast<int32_t>(rt::ErrorNumber::InvalidProcedureCall), e.what(), {}};
}

// A failed result that came without a run-time error's detail.
com::ErrorInfo errorOf(com::Result r) {
  rt::ErrorNumber number = rt::ErrorNumber::InvalidProcedureCall;
  if (r == com::res::wrongThread) number = rt::ErrorNumber::WrongThread;
  else if (r == com::res::typeMismatch) number = rt::ErrorNumber::TypeMismatch;
  else if (r == com::res::memberNotFound || r == com::res::unknownName) number = rt::ErrorNumber::ObjectDoesNotSupport;
  return {static_cast<int32_t>(number), container::resultText(r), {}};
}

/// Every error line: "chart-host: <action as typed>: <what happened> (error N)".
/// A failure without a run-time number (an unexpected exception) counts as 5.
void printError(std::ostream& err, std::string_view action, com::ErrorInfo error) {
  if (error.number == 0) error.number = static_cast<int32_t>(rt::ErrorNumber::InvalidProcedureCall);
  err << "chart-host: " << container::describeError(action, error) << "\n" << std::flush;
}

class RenderSession {
 public:
  RenderSession(const CommandLine& line, std::ostream& out, std::ostream& err)
      : line_(line),
        data_(out),
        log_(recordOnErrorStream(line) ? err : out),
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
    doing_ = "render " + line_.progId;
    try {
      hosted_ = container::createControl(line_.progId);
    } catch (const std::exception& e) {
      fail(errorOf(e));
      return false;
    }
    auto print = [this](const std::string& text) { log_ << text << "\n" << std::flush; };
    site_.setListener(print);
    // A handler fails inside what the container is doing; the line names that.
    site_.setErrorListener([this](const container::ContainerSite::HandlerFailure& failure) { fail(failure.error); });
    if (com::failed(hosted_.dispatch->typeLibrary(&library_))) library_ = nullptr;
    sink_ = container::EventSink::create(library_ ? &library_->eventInterface : nullptr);
    sink_->setListener(print);
    return checked([&] { return hosted_.events->advise(sink_.get(), &cookie_); }) &&
           checked([&] { return hosted_.control->setSite(&site_); });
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
    if (!(properties ? apply(*properties) : step("set up as a new control", [&] { return hosted_.control->initNew(); })))
      return false;
    // A control the container does not size is laid out once at its design extent.
    if (sizes.empty()) return resizeAtCurrentExtent();
    for (size_t i : sizes) {
      attempted_[i] = true;
      if (!apply(line_.actions[i])) return false;
    }
    return true;
  }

  // Shown once set up and laid out, as a container shows the controls of the form it displays.
  bool show() { return step("show", [&] { return hosted_.control->showControl(); }); }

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
    doing_ = action.text;
    size_t failuresBefore = site_.handlerFailures().size();
    bool ok = false;
    try {
      ok = perform(action);
    } catch (const std::exception& e) {
      fail(errorOf(e));
    }
    return ok && site_.handlerFailures().size() == failuresBefore;
  }

  // A control operation the container does of its own accord, named for the
  // error line; fails also when a handler inside it failed.
  template <class Call>
  bool step(std::string what, Call&& call) {
    doing_ = std::move(what);
    size_t failuresBefore = site_.handlerFailures().size();
    return checked(std::forward<Call>(call)) && site_.handlerFailures().size() == failuresBefore;
  }

  // Reports a failed result of a control operation; true when it succeeded.
  template <class Call>
  bool checked(Call&& call, com::ErrorInfo* error = nullptr) {
    size_t failuresBefore = site_.handlerFailures().size();
    com::Result r = call();
    if (com::succeeded(r)) return true;
    // The handler's failure already came through the site with its number and text.
    if (r == com::res::exception && !error && site_.handlerFailures().size() != failuresBefore) return false;
    fail(r == com::res::exception && error ? *error : errorOf(r));
    return false;
  }

  // The record so far comes first, so the two streams read in order on one terminal.
  void fail(const com::ErrorInfo& error) {
    log_.flush();
    printError(err_, doing_, error);
  }

  bool resizeAtCurrentExtent() {
    float width = 0, height = 0;
    doing_ = "layout";
    if (!checked([&] { return hosted_.control->extent(&width, &height); })) return false;
    return step("layout at " + container::formatValue(width) + "x" + container::formatValue(height),
                [&] { return hosted_.control->setExtent(width, height); });
  }

  void writeOutput(const std::filesystem::path& file, std::string_view bytes) {
    if (file != kStandardOutput) return rt::writeWholeFile(file, bytes);
    data_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (auto err = flushFailure(data_))
      throw ActionFailed(rt::fileErrorNumber(*err), "cannot write to standard output: " + std::system_category().message(*err));
  }

  com::DispId idOf(const std::string& name) {
    com::DispId id = 0;
    if (com::failed(hosted_.dispatch->idOfName(name, &id)))
      throw ActionFailed(rt::ErrorNumber::ObjectDoesNotSupport, "\"" + line_.progId + "\" has no member \"" + name + "\"");
    return id;
  }

  const com::MemberDesc* member(com::DispId id, InvokeKind kind) const {
    return library_ ? library_->defaultInterface.find(id, kind) : nullptr;
  }

  Variant convert(const std::string& name, const std::string& text, ValueType type) {
    auto bad = [&]() -> ActionFailed {
      return ActionFailed(rt::ErrorNumber::TypeMismatch, "\"" + text + "\" is not " + typeWord(type) + " (the type of " + name + ")");
    };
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
    throw ActionFailed(rt::ErrorNumber::TypeMismatch, name + " takes no value");
  }

  bool invoke(const std::string& name, com::DispId id, InvokeKind kind, std::span<const Variant> args, Variant* result) {
    com::ErrorInfo error;
    com::Result r = hosted_.dispatch->invoke(id, kind, args, result, &error);
    if (r == com::res::memberNotFound) {
      const char* what = kind == InvokeKind::PropertyLet ? "cannot be set" : kind == InvokeKind::PropertyGet ? "cannot be read" : "is not a method";
      throw ActionFailed(rt::ErrorNumber::ObjectDoesNotSupport, name + " " + what);
    }
    return checked([r] { return r; }, &error);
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
      case ActionKind::New: return checked([&] { return hosted_.control->initNew(); });
      case ActionKind::Size:
      case ActionKind::Resize: return checked([&] { return hosted_.control->setExtent(a.first, a.second); });
      case ActionKind::Show: return checked([&] { return hosted_.control->showControl(); });
      case ActionKind::Repaint: return checked([&] { return hosted_.control->repaint(); });
      case ActionKind::Click: return checked([&] { return hosted_.control->mouseDown(1, 0, a.first, a.second); });
      case ActionKind::Move: return checked([&] { return hosted_.control->mouseMove(1, 0, a.first, a.second); });
      case ActionKind::Load: {
        container::PropertyBagFile bag = container::PropertyBagFile::load(a.file);
        if (!bag.progId().empty() && !container::sameProgId(bag.progId(), hosted_.progId))
          throw ActionFailed(rt::ErrorNumber::TypeMismatch, "the bag was saved from " + rt::quoteForMessage(bag.progId()) +
                                                                ", not from " + rt::quoteForMessage(hosted_.progId));
        if (!checked([&] { return hosted_.control->load(&bag, &error); }, &error)) return false;
        // A key no member asked for is most likely misspelt, and a later save would drop it.
        // One write for all of them: the error stream is unbuffered.
        std::string warnings;
        for (const std::string& key : bag.unreadKeys()) warnings += "chart-host: warning: " + key + " was not read by " + hosted_.progId + "\n";
        log_.flush();
        err_ << warnings << std::flush;
        return true;
      }
      case ActionKind::Save: {
        container::PropertyBagFile bag;
        bag.setProgId(hosted_.progId);
        // A failed save leaves the file as it was rather than writing half a bag.
        if (!checked([&] { return hosted_.control->save(&bag, &error); }, &error)) return false;
        bag.save(a.file);
        return true;
      }
      case ActionKind::Dump: {
        std::string json;
        if (!checked([&] { return hosted_.control->dumpState(&json); })) return false;
        writeOutput(a.file, json);
        return true;
      }
      case ActionKind::Png: {
        std::vector<uint8_t> png;
        if (!checked([&] { return hosted_.control->renderPng(&png); })) return false;
        writeOutput(a.file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        return true;
      }
      case ActionKind::Set: {
        com::DispId id = idOf(a.name);
        const com::MemberDesc* let = member(id, InvokeKind::PropertyLet);
        if (library_ && !let)
          throw ActionFailed(rt::ErrorNumber::ObjectDoesNotSupport, canonicalName(id, InvokeKind::PropertyGet, a.name) + " cannot be set");
        // Without type information the text goes as it is and the control converts it.
        Variant value = let ? convert(let->name, a.value, let->type) : Variant(a.value);
        return invoke(let ? let->name : a.name, id, InvokeKind::PropertyLet, std::span(&value, 1), nullptr);
      }
      case ActionKind::Get: {
        com::DispId id = idOf(a.name);
        std::string name = canonicalName(id, InvokeKind::PropertyGet, a.name);
        if (library_ && !member(id, InvokeKind::PropertyGet)) throw ActionFailed(rt::ErrorNumber::ObjectDoesNotSupport, name + " cannot be read");
        Variant result;
        if (!invoke(name, id, InvokeKind::PropertyGet, {}, &result)) return false;
        log_ << name << " = " << container::formatValue(result) << "\n";
        return true;
      }
      case ActionKind::Call: {
        com::DispId id = idOf(a.name);
        std::string name = canonicalName(id, InvokeKind::Method, a.name);
        if (library_ && !member(id, InvokeKind::Method)) throw ActionFailed(rt::ErrorNumber::ObjectDoesNotSupport, name + " is not a method");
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
  std::string doing_;            ///< what the container is doing, as the error lines name it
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
      printError(err, (line.command == Command::Register ? "register " : "unregister ") + library.string(), errorOf(e));
      allOk = false;
    }
  }
  return allOk ? 0 : 1;
}

// The record (or the help) is what the user asked for: one that did not reach
// standard output fails the run, whatever else went right.
int checkRecord(const CommandLine& line, std::ostream& out, std::ostream& err, int status) {
  // An output on "-" reported its own failure as its action's.
  if (recordOnErrorStream(line)) return status;
  const auto failure = flushFailure(out);
  if (!failure) return status;
  err << "chart-host: cannot write the " << (line.command == Command::Help ? "help" : "record")
      << " to standard output: " << std::system_category().message(*failure) << "\n";
  return 1;
}

}  // namespace

int run(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.command == Command::Help) {
    out << usageText();
    return checkRecord(line, out, err, 0);
  }
  try {
    if (line.registry) com::Registry::setLocation(std::filesystem::absolute(*line.registry));
    // Name the registry now: a missing HOME is a clear error, not a surprise later.
    (void)com::Registry::location();
  } catch (const std::exception& e) {
    printError(err, line.registry ? "--registry " + line.registry->string() : "registry", errorOf(e));
    return 1;
  }
  try {
    if (!line.libraryPath.empty()) container::setLibrarySearchPath(line.libraryPath);
  } catch (const std::exception& e) {
    printError(err, "--library-path", errorOf(e));
    return 1;
  }
  switch (line.command) {
    case Command::Help: break;
    case Command::Register:
    case Command::Unregister: return checkRecord(line, out, err, registerLibraries(line, out, err));
    case Command::Render: return checkRecord(line, out, err, RenderSession(line, out, err).run());
  }
  return 1;
}

}  // namespace eq::host
