/*
 * Checks that ContainerSite keeps property notices, message boxes and handler failures in call
 * order and passes each to its listener as one line. It also checks that an error listener
 * receives the failures in place of that line, and that describeError turns an action and an
 * ErrorInfo into a single report line. The EventSink tests drive the sink through invoke. The sink
 * records each event under its name, or "#id" when the interface lacks it, and runs the handler
 * after recording. A thrown run-time error becomes an exception result, and a dispatch error
 * leaves the caller's out arguments untouched.
 */
#include "platform/container/site.h"

#include <gtest/gtest.h>

#include "platform/runtime/run_time_error.h"

namespace eq::container {
namespace {

// One site takes three kinds of call, and each list keeps its own entries while the listener sees
// a single interleaved stream in call order.
TEST(ContainerSite, RecordsNoticesBoxesAndFailuresInOrderAndReportsEachLine) {
  ContainerSite site;
  std::vector<std::string> lines;
  // The listener receives the already formatted line, built as each call is recorded.
  site.setListener([&](const std::string& line) { lines.push_back(line); });

  // Run mode unless told otherwise; design mode as the controls see it is tested with them.
  EXPECT_TRUE(static_cast<com::ControlSite&>(site).userMode());

  // Names that match no member are accepted like any other.
  for (const char* name : {"Temperature", "Reaction", "ReactionOld", "Temperature"})
    EXPECT_EQ(site.propertyChanged(name), com::res::ok);
  // No user answers here, so the site returns 1 and its line shows that answer as OK; the embedded
  // newline must reach the record unchanged.
  EXPECT_EQ(site.messageBox("Η προσαρμογή απέτυχε\ndeuxième ligne", "Vitrane", 48), 1);
  // The failure line is built as "handler: description (error number)", and the error's own source
  // field does not appear in it.
  site.handlerFailed("Resize", com::ErrorInfo{6, "Overflow: axisOriginX 40000", "Resize"});

  // Duplicates and names matching no member are kept in order, not merged.
  EXPECT_EQ(site.notices(), (std::vector<std::string>{"Temperature", "Reaction", "ReactionOld", "Temperature"}));
  ASSERT_EQ(site.messageBoxes().size(), 1u);
  EXPECT_EQ(site.messageBoxes()[0].text, "Η προσαρμογή απέτυχε\ndeuxième ligne");
  EXPECT_EQ(site.messageBoxes()[0].title, "Vitrane");
  EXPECT_EQ(site.messageBoxes()[0].style, 48);
  EXPECT_EQ(site.messageBoxes()[0].answer, 1);
  ASSERT_EQ(site.handlerFailures().size(), 1u);
  EXPECT_EQ(site.handlerFailures()[0].handler, "Resize");
  EXPECT_EQ(site.handlerFailures()[0].error.number, 6);

  // The message-box line escapes the real newline as a backslash and n, so one call still yields
  // exactly one line.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "notify Temperature",
                       "notify Reaction",
                       "notify ReactionOld",
                       "notify Temperature",
                       "message box [Vitrane] Η προσαρμογή απέτυχε\\ndeuxième ligne (style 48) -> OK",
                       "Resize: Overflow: axisOriginX 40000 (error 6)",
                   }));

  // clearRecords empties all three lists at once; the earlier listener lines stay in the test's
  // own vector.
  site.clearRecords();
  EXPECT_TRUE(site.notices().empty());
  EXPECT_TRUE(site.messageBoxes().empty());
  EXPECT_TRUE(site.handlerFailures().empty());
}

// Once an error listener is set, a failure goes to it and not to the record listener, but it is
// still kept in handlerFailures.
TEST(ContainerSite, AnErrorListenerTakesTheFailedHandlersApartFromTheRecord) {
  ContainerSite site;
  std::vector<std::string> record, errors;
  site.setListener([&](const std::string& line) { record.push_back(line); });
  // The container names what it was doing; the handler and its error come whole.
  site.setErrorListener([&](const ContainerSite::HandlerFailure& failure) {
    // describeError builds "action: description (error n)", and the handler name is added here by
    // the test.
    errors.push_back(describeError("--show", failure.error) + " in " + failure.handler);
  });
  site.propertyChanged("Temperature");
  site.handlerFailed("Show", com::ErrorInfo{6, "Overflow: LabelGraf.Top", "Show"});
  site.messageBox("text", "title", 48);
  // The failure raised between the notice and the message box has no line here.
  EXPECT_EQ(record, (std::vector<std::string>{"notify Temperature", "message box [title] text (style 48) -> OK"}));
  EXPECT_EQ(errors, std::vector<std::string>{"--show: Overflow: LabelGraf.Top (error 6) in Show"});
  EXPECT_EQ(site.handlerFailures().size(), 1u);
}

// Each case pairs an action and an error with the exact line describeError must produce.
TEST(DescribeError, OneLineOfTheActionTheTextAndTheNumber) {
  struct Case {
    const char* action;
    com::ErrorInfo error;
    const char* line;
  };
  // The second and third cases have an empty description, so the number's standard text is used.
  // The last case escapes newline, tab and carriage return in both the action and the text.
  const Case cases[] = {
      {"--size 40000x9000", {6, "Overflow: 4 * 8500 = 34000 does not fit a 16-bit integer", "Resize"},
       "--size 40000x9000: Overflow: 4 * 8500 = 34000 does not fit a 16-bit integer (error 6)"},
      // Without a text the number's standard text says what happened.
      {"--call GetData", {11, "", "GetData"}, "--call GetData: Division by zero (error 11)"},
      {"render Foo.Bar", {429, "", ""}, "render Foo.Bar: Cannot create object (error 429)"},
      // Whatever a control or a file put in the text, the report stays one line.
      {"--load a\nb.bag", {1004, "line 2:\tbad\r\n", ""}, "--load a\\nb.bag: line 2:\\tbad\\r\\n (error 1004)"},
  };
  // The source field never appears in the line, whether it is set or empty.
  for (const Case& c : cases) EXPECT_EQ(describeError(c.action, c.error), c.line);
}

// A notice refused through setNoticeResult still lands in the record and the listener, even though
// propertyChanged returns the failure.
TEST(ContainerSite, ARefusedNoticeIsStillRecordedAndReported) {
  ContainerSite site;
  std::vector<std::string> lines;
  site.setListener([&](const std::string& line) { lines.push_back(line); });
  // Every later propertyChanged on this site returns this result in place of ok.
  site.setNoticeResult(com::res::fail);
  (void)site.propertyChanged("Feed");
  EXPECT_EQ(site.notices(), std::vector<std::string>{"Feed"});
  EXPECT_EQ(lines, std::vector<std::string>{"notify Feed"});
  // What a control makes of the refusal: CreateControl.ARefusedNoticeFailsTheLetThatMadeIt.
}

// The fixture builds an event interface with two methods, DataReady at 1 and TemperatureOut at 2,
// and creates a sink bound to that description.
class EventSinkTest : public ::testing::Test {
 protected:
  EventSinkTest() {
    events_.name = "__Vitrane";
    // The same iid is what queryInterface must accept when the tests ask for the event interface.
    events_.iid = com::makeGuid(0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8});
    events_.members = {{"DataReady", 1, com::InvokeKind::Method, com::ValueType::Void, "", ""},
                       {"TemperatureOut", 2, com::InvokeKind::Method, com::ValueType::Void, "", ""}};
    // events_ is a member, so the description outlives the sink built from it.
    sink_ = EventSink::create(&events_);
  }
  // Fires an event the way a connection point would: a method call with no arguments and no result
  // slot.
  com::Result raise(com::DispId id, com::ErrorInfo* error = nullptr) {
    return sink_->invoke(id, com::InvokeKind::Method, {}, nullptr, error);
  }
  com::InterfaceDesc events_;
  com::Ptr<EventSink> sink_;
};

// Event 1 triggers event 2 from inside its handler, and then an id absent from the interface is
// raised.
TEST_F(EventSinkTest, RecordsEventsByNameAndRunsTheHandlerInsideThem) {
  std::vector<std::string> lines, handled;
  sink_->setListener([&](const std::string& line) { lines.push_back(line); });
  // The handler receives the name the sink resolved, or "#id" when the id is unknown.
  sink_->setHandler([&](com::DispId id, const std::string& name) {
    handled.push_back(name);
    if (id == 1) {
      // The nested event must be recorded and handled completely before the outer handler returns.
      EXPECT_EQ(raise(2), com::res::ok);  // a handler may call back in: nested events work
    }
  });
  EXPECT_EQ(raise(1), com::res::ok);
  // An unknown id is still accepted with ok and named by its number.
  EXPECT_EQ(raise(77), com::res::ok);

  // DataReady comes before TemperatureOut, so an event is recorded before its handler runs, not
  // after.
  ASSERT_EQ(sink_->events().size(), 3u);
  EXPECT_EQ(sink_->events()[0].name, "DataReady");
  EXPECT_EQ(sink_->events()[1].name, "TemperatureOut");
  EXPECT_EQ(sink_->events()[2].id, 77);
  EXPECT_EQ(lines, (std::vector<std::string>{"event DataReady", "event TemperatureOut", "event #77"}));
  EXPECT_EQ(handled, (std::vector<std::string>{"DataReady", "TemperatureOut", "#77"}));
}

// The handler throws a run-time overflow, and the sink must catch it rather than let it leave
// invoke.
TEST_F(EventSinkTest, AThrowingHandlerBecomesAFailedResultWithItsError) {
  sink_->setHandler([](com::DispId, const std::string&) { rt::raise(rt::ErrorNumber::Overflow, "in the handler"); });
  com::ErrorInfo error;
  EXPECT_EQ(raise(1, &error), com::res::exception);
  // An Overflow raise arrives as error number 6, and the source is filled with the event's name.
  EXPECT_EQ(error.number, 6);
  EXPECT_EQ(error.source, "DataReady");
  EXPECT_NE(error.description.find("in the handler"), std::string::npos);
  EXPECT_EQ(raise(1), com::res::exception);  // no error slot: still no exception escapes
}

TEST_F(EventSinkTest, DispatchAnswersLeaveOutArgumentsAloneOnFailure) {
  com::Variant sentinel(5.5);
  const com::Variant arg(1.0);
  // The sink only takes method calls, so a property get on a known id is reported as a missing
  // member.
  EXPECT_EQ(sink_->invoke(1, com::InvokeKind::PropertyGet, {}, &sentinel, nullptr), com::res::memberNotFound);
  // Events here take no arguments, so passing one is refused as a wrong count.
  EXPECT_EQ(sink_->invoke(1, com::InvokeKind::Method, std::span(&arg, 1), &sentinel, nullptr), com::res::badParamCount);
  EXPECT_EQ(sentinel.toDouble(), 5.5);
  EXPECT_TRUE(sink_->events().empty());

  com::DispId id = -99;
  // Name lookup ignores case, so a lower-case name still finds id 2.
  EXPECT_EQ(sink_->idOfName("temperatureout", &id), com::res::ok);
  EXPECT_EQ(id, 2);
  id = -99;
  // An unknown name returns unknownName and leaves the id at its sentinel value.
  EXPECT_EQ(sink_->idOfName("GetData", &id), com::res::unknownName);
  EXPECT_EQ(id, -99);

  // A non-null sentinel pointer shows whether typeLibrary writes its out parameter on failure; it
  // must not.
  const com::TypeLibraryDesc* lib = reinterpret_cast<const com::TypeLibraryDesc*>(0x1);
  EXPECT_EQ(sink_->typeLibrary(&lib), com::res::notImplemented);
  EXPECT_EQ(lib, reinterpret_cast<const com::TypeLibraryDesc*>(0x1));
}

// queryInterface for the event iid returns the sink as Dispatch and adds a reference. Any other
// interface clears the out pointer.
TEST_F(EventSinkTest, AnswersItsInterfacesAndCountsReferences) {
  void* out = reinterpret_cast<void*>(0x1);
  ASSERT_EQ(sink_->queryInterface(events_.iid, &out), com::res::ok);
  EXPECT_EQ(out, static_cast<com::Dispatch*>(sink_.get()));
  // adopt takes over the reference that queryInterface added without adding another, so two
  // references are held after this.
  auto adopted = com::Ptr<com::Dispatch>::adopt(static_cast<com::Dispatch*>(out));
  EXPECT_TRUE(sink_.query<com::Dispatch>());
  // On failure, unlike invoke, the out pointer is reset to null rather than left at its old value.
  EXPECT_EQ(sink_->queryInterface(com::ConnectionPoint::iid, &out), com::res::noInterface);
  EXPECT_EQ(out, nullptr);
  // addRef returns the new count: the fixture's pointer, the adopted one and this call make 3.
  EXPECT_EQ(sink_->addRef(), 3u);  // sink_, adopted, this one
  EXPECT_EQ(sink_->release(), 2u);
}

// A sink created without an interface description names every event by number and knows no names
// at all.
TEST(EventSinkWithoutNames, NamesEventsByNumber) {
  auto sink = EventSink::create();
  EXPECT_EQ(sink->invoke(1, com::InvokeKind::Method, {}, nullptr, nullptr), com::res::ok);
  EXPECT_EQ(sink->events().at(0).name, "#1");
  com::DispId id = 0;
  EXPECT_EQ(sink->idOfName("DataReady", &id), com::res::unknownName);
}

}  // namespace
}  // namespace eq::container
