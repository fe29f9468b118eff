#include "host/session.h"

#include <cmath>

#include "platform/com/registry.h"
#include "platform/container/create.h"
#include "platform/container/property_bag_file.h"
#include "platform/container/site.h"
#include "platform/container/value_text.h"
#include "platform/runtime/run_time_error.h"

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

/// A host-side failure of one action: printed to err, the run goes on.
struct ActionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RenderSession {
 public:
  RenderSession(const CommandLine& line, std::ostream& out, std::ostream& err) : line_(line), out_(out), err_(err) {}

  int run() {
    try {
      hosted_ = container::createControl(line_.progId);
    } catch (const std::exception& e) {
      err_ << "chart-host: " << e.what() << "\n";
      return 1;
    }
    auto print = [this](const std::string& text) { out_ << text << "\n" << std::flush; };
    site_.setListener(print);
    if (com::failed(hosted_.dispatch->typeLibrary(&library_))) library_ = nullptr;
    sink_ = container::EventSink::create(library_ ? &library_->eventInterface : nullptr);
    sink_->setListener(print);

    bool allOk = true;
    uint32_t cookie = 0;
    allOk &= checked("connect", [&] { return hosted_.events->advise(sink_.get(), &cookie); });
    allOk &= checked("setSite", [&] { return hosted_.control->setSite(&site_); });

    bool setUp = false;
    for (const Action& action : line_.actions) {
      size_t failuresBefore = site_.handlerFailures().size();
      bool ok = true;
      bool reachesControl = action.kind != ActionKind::Design && action.kind != ActionKind::Run;
      // A control is laid out once when it is created, at its design extent,
      // unless the first thing the container does is to size it.
      bool creationResize = false;
      if (!setUp && reachesControl) {
        setUp = true;
        bool loads = action.kind == ActionKind::Load || action.kind == ActionKind::New;
        if (!loads) ok &= initNew();
        bool sizes = action.kind == ActionKind::Size || action.kind == ActionKind::Resize;
        if (!sizes && !loads) ok &= resizeAtCurrentExtent();
        creationResize = loads;
      }
      try {
        ok &= perform(action);
        if (creationResize) ok &= resizeAtCurrentExtent();
      } catch (const ActionFailed& e) {
        err_ << "chart-host: " << action.text << ": " << e.what() << "\n";
        ok = false;
      } catch (const std::exception& e) {
        err_ << "chart-host: " << action.text << ": " << e.what() << "\n";
        ok = false;
      }
      // A failed handler inside the action fails the action.
      if (site_.handlerFailures().size() != failuresBefore) ok = false;
      allOk &= ok;
    }
    if (!setUp) allOk &= initNew();

    if (cookie) hosted_.events->unadvise(cookie);
    hosted_.control->setSite(nullptr);
    return allOk ? 0 : 1;
  }

 private:
  // Reports a failed result of a control operation; true when it succeeded.
  template <class Call>
  bool checked(const std::string& what, Call&& call, com::ErrorInfo* error = nullptr) {
    size_t failuresBefore = site_.handlerFailures().size();
    com::Result r = call();
    if (com::succeeded(r)) return true;
    // The handler's failure already came through the site with its number and text.
    if (r == com::res::exception && !error && site_.handlerFailures().size() != failuresBefore) return false;
    if (r == com::res::exception && error)
      out_ << container::describeError(error->source.empty() ? what : error->source, *error) << "\n";
    else
      out_ << "error in " << what << ": " << container::resultText(r) << "\n";
    return false;
  }

  bool resizeAtCurrentExtent() {
    float width = 0, height = 0;
    if (!checked("extent", [&] { return hosted_.control->extent(&width, &height); })) return false;
    return checked("Resize", [&] { return hosted_.control->setExtent(width, height); });
  }

  bool initNew() {
    size_t before = site_.handlerFailures().size();
    return checked("InitProperties", [&] { return hosted_.control->initNew(); }) && site_.handlerFailures().size() == before;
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
      case ActionKind::New: return initNew();
      case ActionKind::Size:
      case ActionKind::Resize:
        return checked("Resize", [&] { return hosted_.control->setExtent(a.first, a.second); });
      case ActionKind::Show: return checked("Show", [&] { return hosted_.control->showControl(); });
      case ActionKind::Repaint: return checked("Repaint", [&] { return hosted_.control->repaint(); });
      case ActionKind::Click: return checked("MouseDown", [&] { return hosted_.control->mouseDown(1, 0, a.first, a.second); });
      case ActionKind::Move: return checked("MouseMove", [&] { return hosted_.control->mouseMove(1, 0, a.first, a.second); });
      case ActionKind::Load: {
        container::PropertyBagFile bag = container::PropertyBagFile::load(a.file);
        if (!bag.progId().empty() && bag.progId() != line_.progId)
          throw ActionFailed("the bag was saved from \"" + bag.progId() + "\", not from \"" + line_.progId + "\"");
        return checked("ReadProperties", [&] { return hosted_.control->load(&bag, &error); }, &error);
      }
      case ActionKind::Save: {
        container::PropertyBagFile bag;
        bag.setProgId(line_.progId);
        // A failed save leaves the file as it was rather than writing half a bag.
        if (!checked("WriteProperties", [&] { return hosted_.control->save(&bag, &error); }, &error)) return false;
        bag.save(a.file);
        return true;
      }
      case ActionKind::Dump: {
        std::string json;
        if (!checked("dumpState", [&] { return hosted_.control->dumpState(&json); })) return false;
        com::textfile::writeAtomically(a.file, json);
        return true;
      }
      case ActionKind::Png: {
        std::vector<uint8_t> png;
        if (!checked("renderPng", [&] { return hosted_.control->renderPng(&png); })) return false;
        com::textfile::writeAtomically(a.file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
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
        out_ << name << " = " << container::formatValue(result) << "\n";
        return true;
      }
      case ActionKind::Call: {
        com::DispId id = idOf(a.name);
        std::string name = canonicalName(id, InvokeKind::Method, a.name);
        if (library_ && !member(id, InvokeKind::Method)) throw ActionFailed(name + " is not a method");
        Variant result;
        if (!invoke(name, id, InvokeKind::Method, {}, &result)) return false;
        out_ << name << " -> " << container::formatValue(result) << "\n";
        return true;
      }
    }
    return false;
  }

  const CommandLine& line_;
  std::ostream& out_;
  std::ostream& err_;
  container::HostedControl hosted_;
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
