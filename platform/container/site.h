// The container's side of a hosted control: ambient mode, notices, message boxes, event sinks.
#ifndef EQCHARTS_PLATFORM_CONTAINER_SITE_H
#define EQCHARTS_PLATFORM_CONTAINER_SITE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/dispatch.h"

namespace eq::container {

/// Receives one readable line for each thing the container sees, as it happens.
using Listener = std::function<void(const std::string& line)>;

/// The container's side of one hosted control: ambient user mode, and a record
/// of the notices, message boxes and failed handlers the control reports.
/// Message boxes are answered OK (1) at once, so a run never waits for a person.
class ContainerSite final : public com::ControlSite {
 public:
  struct MessageBoxRecord {
    std::string text;
    std::string title;
    int32_t style = 0;
    int32_t answer = 0;
  };
  struct HandlerFailure {
    std::string handler;
    com::ErrorInfo error;
  };

  ContainerSite() = default;
  virtual ~ContainerSite() = default;

  /// true: run mode (the default); false: design mode.
  void setUserMode(bool runMode) { userMode_ = runMode; }
  void setListener(Listener listener) { listener_ = std::move(listener); }
  /// Receives the failed handlers apart from the other records, so a container
  /// can keep its errors out of its log and say what it was doing when each
  /// came; without one they go to the listener as describeError(handler, error).
  using ErrorListener = std::function<void(const HandlerFailure& failure)>;
  void setErrorListener(ErrorListener listener) { errorListener_ = std::move(listener); }
  /// What propertyChanged returns from now on (ok by default); a failing
  /// result lets a test see how a control treats a refused notice. The notice is recorded either way.
  void setNoticeResult(com::Result result) { noticeResult_ = result; }

  // ControlSite
  bool userMode() override { return userMode_; }
  /// Records the name (any name, also one that matches no member); returns the notice result.
  com::Result propertyChanged(std::string_view name) override;
  /// Records the box and answers OK (1).
  int32_t messageBox(std::string_view text, std::string_view title, int32_t style) override;
  void handlerFailed(std::string_view handler, const com::ErrorInfo& error) override;

  const std::vector<std::string>& notices() const { return notices_; }
  const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
  const std::vector<HandlerFailure>& handlerFailures() const { return handlerFailures_; }
  void clearRecords();

 private:
  void report(const std::string& line) const {
    if (listener_) listener_(line);
  }

  bool userMode_ = true;
  com::Result noticeResult_ = com::res::ok;
  Listener listener_;
  ErrorListener errorListener_;
  std::vector<std::string> notices_;
  std::vector<MessageBoxRecord> messageBoxes_;
  std::vector<HandlerFailure> handlerFailures_;
};

/// The container's event sink: a dispatch object that records each event the
/// control raises and runs an optional handler inside the event, as a
/// container's own event code would run (for instance calling the control back).
class EventSink final : public com::Dispatch {
 public:
  struct Record {
    com::DispId id = 0;
    std::string name;
  };
  /// Runs inside the event. A RuntimeError it throws becomes the sink's failed result.
  using Handler = std::function<void(com::DispId id, const std::string& name)>;

  /// A new sink (one reference). `events` names the DISPIDs (copied); may be null.
  static com::Ptr<EventSink> create(const com::InterfaceDesc* events = nullptr);

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  void setListener(Listener listener) { listener_ = std::move(listener); }
  const std::vector<Record>& events() const { return events_; }
  void clearRecords() { events_.clear(); }

  // Object: answers Object, Dispatch and the event interface's iid.
  com::Result queryInterface(const com::Guid& iid, void** out) override;
  uint32_t addRef() override;
  uint32_t release() override;

  // Dispatch
  /// ok and the event's DISPID; unknownName otherwise.
  com::Result idOfName(std::string_view name, com::DispId* id) override;
  /// An event: Method kind without arguments. ok after recording and running
  /// the handler (*result stays Empty); memberNotFound for another kind;
  /// badParamCount with arguments; exception with *error when the handler threw.
  com::Result invoke(com::DispId id, com::InvokeKind kind, std::span<const com::Variant> args, com::Variant* result,
                     com::ErrorInfo* error) override;
  /// notImplemented: a sink carries no type library of its own.
  com::Result typeLibrary(const com::TypeLibraryDesc** out) override;

 private:
  EventSink() = default;
  ~EventSink() = default;
  std::string nameOf(com::DispId id) const;

  std::atomic<uint32_t> refs_{1};
  com::InterfaceDesc eventDesc_;
  bool hasEvents_ = false;
  Handler handler_;
  Listener listener_;
  std::vector<Record> events_;
};

/// "<action>: <description> (error <number>)", the one shape of an error line
/// (chart-host puts its name in front); the standard text of the number
/// stands in for an empty description; control characters escaped.
std::string describeError(std::string_view action, const com::ErrorInfo& error);
/// "message box [title] text (style 48) -> OK"; control characters escaped.
std::string describeMessageBox(std::string_view text, std::string_view title, int32_t style, int32_t answer);

}  // namespace eq::container

#endif
