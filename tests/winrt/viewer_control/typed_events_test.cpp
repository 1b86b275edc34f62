// The typed events of the viewer control: which one event each engine event raises, with which
// argument class; handlers added and removed by token; the viewport switching from the control's
// untyped event to the typed ones when Events is read; handlers that throw in every event; and the
// events object refusing use once its control has gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/viewer/pdf_orvane_control_events.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/application.h"
#include "tests/common/cpu_time.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/viewer/pdf_orvane_control_events.h"

namespace TQ::UWP::Testing {
namespace {

namespace E = TQ::Viewer;
using Platform::CRuntimePtr;
using Platform::EventRegistrationToken;
using Platform::Test::RaisedBy;
using namespace UWP::Viewer;

// Feeds engine events through the argument factory and the dispatcher and compares a log of which
// typed event was raised with which class. The first two tests use an events object activated on
// its own and build the engine events by hand. The control tests take the events object from a
// control with a document and let its engine viewer raise the events. The recorder is the shared
// log: it has one handler on every typed event and can run an extra action after recording, which
// the throwing test uses. This constant is the result expected when the arguments are of the wrong
// class for their kind.
constexpr Platform::HResult kInvalidCast = static_cast<Platform::HResult>(0x80004002u);

// Cuts the 14 characters of the namespace prefix, so TQ.UWP.Viewer.ViewerEvent_Doc becomes
// ViewerEvent_Doc. Needs a name at least as long as that prefix. Null or a failed name call gives
// "?", which matches no expected entry. Each character is narrowed one by one, which is exact for
// ASCII names.
std::string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  if (!object || object->GetRuntimeClassName(&name) != Platform::kOk) return "?";
  const std::u16string full(name);
  return std::string(full.begin() + std::u16string_view(u"TQ.UWP.Viewer.").size(), full.end());
}

// Every typed event of `events` with one handler that records "event class"; `also` runs inside
// each handler after the record.
class CRecorder {
 public:
  // Entries in the order of the raises, so comparing the whole vector also catches extra or
  // repeated ones.
  std::vector<std::string> seen;
  // May be empty, and may throw: the entry is already in `seen` by then.
  std::function<void(IViewerEvent*)> also;

  // The handlers keep a bare pointer to this recorder, so it has to outlive the last raise of the
  // events object. Nothing here removes them; the tokens are kept and not used for that.
  void Subscribe(PDFOrvaneControlEvents* e) {
    // Makes a handler for one event name. The generic parameter lets the same lambda serve every
    // argument class. The name may be kept as a pointer because it is a string literal.
    auto plain = [this](const char* name) { return [this, name](auto* args) { Record(name, args); }; };
    auto tool = [this](const char* name) {
      // Per-tool events pass a second object besides the arguments; the recorder ignores it.
      return [this, name](ViewerEvent_ToolActivity* args, Platform::IRuntimeObject*) { Record(name, args); };
    };
// One name gives both the Add method and the label, so the two cannot drift apart: TQ_SUB(EMouse)
// calls AddEMouse and records as "EMouse".
#define TQ_SUB(name) tokens.push_back({#name, e->Add##name(plain(#name))})
#define TQ_SUB_TOOL(name) tokens.push_back({#name, e->Add##name(tool(#name))})
    // The list holds 24 plain events and 14 per-tool ones, the 38 that the first test requires.
    TQ_SUB(EAttachDoc);
    TQ_SUB(EDetachDoc);
    TQ_SUB(EDocActivity);
    TQ_SUB(EInvalidate);
    TQ_SUB(EChangedActPage);
    TQ_SUB(EChangedPageVisibility);
    TQ_SUB(EChangedLayout);
    TQ_SUB(EScrolledCanvas);
    TQ_SUB(EChangedConfig);
    TQ_SUB(EChangedMarking);
    TQ_SUB(EChangedThumbMarking);
    TQ_SUB(EPDFEvent);
    TQ_SUB(EPDFAnnotEvent);
    TQ_SUB(EXPSLinkEvent);
    TQ_SUB(EPopupEvent);
    TQ_SUB(ELinkEvent);
    TQ_SUB(EUndoEvent);
    TQ_SUB(EChangeActPage);
    TQ_SUB(EScrollCanvas);
    TQ_SUB(EMouse);
    TQ_SUB(EKeyboard);
    TQ_SUB(ETool);
    TQ_SUB(ETextEditorEvent);
    TQ_SUB(EMediaPlayerEvent);
    TQ_SUB_TOOL(EToolTracker);
    TQ_SUB_TOOL(EToolCropper);
    TQ_SUB_TOOL(EToolRectMark);
    TQ_SUB_TOOL(EToolSelectText);
    TQ_SUB_TOOL(EToolSnapshot);
    TQ_SUB_TOOL(EToolLens);
    TQ_SUB_TOOL(EToolTextBox);
    TQ_SUB_TOOL(EToolStylus);
    TQ_SUB_TOOL(EToolPageContent);
    TQ_SUB_TOOL(EToolAnnot);
    TQ_SUB_TOOL(EToolFreeText);
    TQ_SUB_TOOL(EToolInk);
    TQ_SUB_TOOL(EToolEraser);
    TQ_SUB_TOOL(EToolShape);
#undef TQ_SUB
#undef TQ_SUB_TOOL
  }

  std::vector<std::pair<std::string, EventRegistrationToken>> tokens;

 private:
  template <class A>
  void Record(const char* name, A* args) {
    // The argument classes differ, so the pointer first goes up to the shared IViewerEvent; from
    // there dynamic_cast crosses over to the runtime object that knows the class name.
    auto* object = dynamic_cast<Platform::IRuntimeObject*>(static_cast<IViewerEvent*>(args));
    // Recorded before the extra action, so a handler that throws is still counted.
    seen.push_back(std::string(name) + " " + ClassOf(object));
    if (also) also(args);
  }
};

// The cast gives a pointer without a reference of its own, so the result takes one before `made`
// lets go at the end of the function.
CRuntimePtr<PDFOrvaneControlEvents> Activated() {
  CRuntimePtr<Platform::IRuntimeObject> made = ActivateInstance(u"TQ.UWP.Viewer.PDFOrvaneControlEvents");
  return CRuntimePtr<PDFOrvaneControlEvents>(Platform::RtCast<PDFOrvaneControlEvents>(made.Get()));
}

// The argument object of `event` goes to DispatchViewerEvent and its delivery ends.
void Dispatch(PDFOrvaneControlEvents* events, E::IViewerEvent* event) {
  CRuntimePtr<IViewerEvent> args = CreateViewerEventArgs(event);
  // Ends the delivery when the scope is left, also when the dispatch below throws, and goes before
  // `args` does.
  CViewerEventDelivery delivery(args.Get());
  DispatchViewerEvent(events, args.Get());
}

// A table of events, each built on the stack, dispatched and compared with the exact log it should
// leave.
TEST(TypedEventsTest, EachEngineEventRaisesItsOneTypedEvent) {
  {
    CRuntimePtr<PDFOrvaneControlEvents> events = Activated();
    ASSERT_TRUE(events);
    // Off by default, so tool activities first come as the one ETool event.
    EXPECT_FALSE(events->GetTypedToolEvents());
    CRecorder recorder;
    recorder.Subscribe(events.Get());
    // Confirms that every handler was registered; a missing one would look like an event that is
    // not raised.
    ASSERT_EQ(recorder.tokens.size(), 38u);

    using Raise = std::function<void(E::IViewerEvent*)>;
    // For kinds told apart by their code alone, which need no event class of their own.
    auto generic = [](uint32_t code) {
      return [code](const Raise& r) {
        E::CViewerGenericEvent e(code);
        r(&e);
      };
    };
    // Shared by the PDF rows and declared before them, because their events carry its address.
    TQ::PDF::CPDFEvent script(nullptr, E::TriggerPageOpen);
    auto pdfAnnot = [&](int32_t code) {
      // `code` is copied because the parameter is gone when the returned lambda runs; `script`
      // lives for the whole test.
      return [&, code](const Raise& r) {
        E::CEvent_PDF_Annot e(code, &script, nullptr);
        r(&e);
      };
    };
    // `make` hands its event to a callback instead of returning it: the engine event is a local
    // object, valid only while the callback runs.
    struct Case {
      std::string what;
      std::function<void(const Raise&)> make;
      bool perTool;
      std::string raised;  // "event class", or empty for none
    };
    // For the annotation rows the argument class stays the same and only the event changes. 0x1000
    // is bit 12 alone and raises EPDFAnnotEvent; 0x3000 is bits 12 and 13 together and falls back
    // to EPDFEvent, as does 0x400000, which is bit 22.
    std::vector<Case> cases = {
        {"attach",
         [](const Raise& r) {
           E::CEvent_ViewerDoc e(1, nullptr, nullptr);
           r(&e);
         },
         false, "EAttachDoc ViewerEvent_Doc"},
        {"detach",
         [](const Raise& r) {
           E::CEvent_ViewerDoc e(2, nullptr, nullptr);
           r(&e);
         },
         false, "EDetachDoc ViewerEvent_Doc"},
        {"doc activity",
         [](const Raise& r) {
           E::CEvent_ViewerDocActivity e(nullptr, nullptr, nullptr);
           r(&e);
         },
         false, "EDocActivity ViewerEvent_DocActivity"},
        {"invalidate", generic(4), false, "EInvalidate ViewerEvent"},
        {"active page",
         [](const Raise& r) {
           E::CEvent_ViewerPage e(5, 2, 1);
           r(&e);
         },
         false, "EChangedActPage ViewerEvent_Page"},
        {"page visibility",
         [](const Raise& r) {
           E::CEvent_ViewerPage e(6, 3, -1);
           r(&e);
         },
         false, "EChangedPageVisibility ViewerEvent_Page"},
        {"layout", generic(7), false, "EChangedLayout ViewerEvent"},
        {"scrolled", generic(8), false, "EScrolledCanvas ViewerEvent"},
        {"config", generic(9), false, "EChangedConfig ViewerEvent"},
        {"marking", generic(10), false, "EChangedMarking ViewerEvent"},
        {"thumb marking", generic(11), false, "EChangedThumbMarking ViewerEvent"},
        {"pdf page open",
         [&](const Raise& r) {
           E::CEvent_PDF_Page e(E::TriggerPageOpen, &script, 2);
           r(&e);
         },
         false, "EPDFEvent ViewerEvent_PDF_Page"},
        // The annotation codes are the single bits 12 to 21; bit 22 and mixed bits are not.
        {"pdf annot bit 12", pdfAnnot(0x1000), false, "EPDFAnnotEvent ViewerEvent_PDF_Annot"},
        {"pdf annot bit 14", pdfAnnot(0x4000), false, "EPDFAnnotEvent ViewerEvent_PDF_Annot"},
        {"pdf annot bit 21", pdfAnnot(0x200000), false, "EPDFAnnotEvent ViewerEvent_PDF_Annot"},
        {"pdf annot bit 22", pdfAnnot(0x400000), false, "EPDFEvent ViewerEvent_PDF_Annot"},
        {"pdf annot two bits", pdfAnnot(0x3000), false, "EPDFEvent ViewerEvent_PDF_Annot"},
        {"pdf annot code 0x10", pdfAnnot(0x10), false, "EPDFEvent ViewerEvent_PDF_Annot"},
        {"xps link",
         [](const Raise& r) {
           E::CEvent_XPS_Link e(nullptr, 4);
           r(&e);
         },
         false, "EXPSLinkEvent ViewerEvent_XPS_Link"},
        {"popup",
         [](const Raise& r) {
           E::CEvent_PopupActivity e(1, E::PopupRect{1, 2, 3, 4}, 1, 0, nullptr, nullptr);
           r(&e);
         },
         false, "EPopupEvent ViewerEvent_PopupActivity"},
        {"link",
         [](const Raise& r) {
           E::CViewerEvent_Link e(nullptr, 8);
           r(&e);
         },
         false, "ELinkEvent ViewerEvent_Link"},
        {"undo",
         [](const Raise& r) {
           E::CViewerEvent_Undo e(2);
           r(&e);
         },
         false, "EUndoEvent ViewerEvent_Undo"},
        {"set active page",
         [](const Raise& r) {
           E::CEvent_SetActivePage e(7);
           r(&e);
         },
         false, "EChangeActPage ViewerEvent_SetActivePage"},
        {"scroll canvas", generic(0x1003), false, "EScrollCanvas ViewerEvent_ScrollCanvas"},
        {"mouse",
         [](const Raise& r) {
           E::CEvent_MouseActivity e(1, 2, E::PointerMove);
           r(&e);
         },
         false, "EMouse ViewerEvent_MouseActivity"},
        {"keyboard",
         [](const Raise& r) {
           E::CEvent_KeyboardActivity e(0x22, E::KeyDown | 1);
           r(&e);
         },
         false, "EKeyboard ViewerEvent_KeyboardActivity"},
        {"text editor",
         [](const Raise& r) {
           E::CEvent_TextEditor e(3, nullptr, u"typed");
           r(&e);
         },
         false, "ETextEditorEvent ViewerEvent_TextEditor"},
        {"media player",
         [](const Raise& r) {
           E::CViewerEvent_MediaPlayer e(1, nullptr);
           r(&e);
         },
         false, "EMediaPlayerEvent ViewerEvent_MediaPlayer"},
        // Kinds without a typed event.
        {"cancelable 4097", generic(0x1001), false, ""},
        {"redraw request", generic(0x8001), false, ""},
        {"editor activation", generic(0x8002), false, ""},
        {"control's own kind", generic(257), false, ""},
        {"kind 0", generic(0), false, ""},
        {"kind 17", generic(17), false, ""},
    };
    // Tool activities, with per-tool events off and on.
    const std::map<uint32_t, const char*> toolEvents = {
        {2, "EToolTracker"},      {3, "EToolCropper"}, {4, "EToolRectMark"},  {5, "EToolSelectText"},
        {6, "EToolSnapshot"},     {7, "EToolLens"},    {8, "EToolTextBox"},   {9, "EToolStylus"},
        {11, "EToolPageContent"}, {64, "EToolAnnot"},  {65, "EToolFreeText"}, {66, "EToolInk"},
        {67, "EToolEraser"},      {68, "EToolShape"}};
    // Outlives the loop, since the cases keep bare pointers to the states and run later. The
    // unique_ptr keeps each state at its address while the vector grows.
    std::vector<std::unique_ptr<E::CNoToolState>> states;
    for (uint32_t mode :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 64u, 65u, 66u, 67u, 68u, 69u}) {
      states.push_back(std::make_unique<E::CNoToolState>(mode));
      E::CNoToolState* state = states.back().get();
      // Captures the pointer by value; the loop's own variable is gone when the case runs.
      auto make = [state](const Raise& r) {
        E::CEvent_ToolActivity e(state);
        r(&e);
      };
      const std::string what = "tool mode " + std::to_string(mode);
      // Each mode gives two rows, one for either setting. Mode 66 raises ETool with per-tool
      // events off and EToolInk with them on; mode 10 raises ETool and then nothing.
      cases.push_back({what, make, false, "ETool ViewerEvent_ToolActivity"});
      // Modes without an event of their own (none, custom, measure, unknown) raise nothing.
      const auto found = toolEvents.find(mode);
      cases.push_back(
          {what + ", per tool", make, true,
           found == toolEvents.end() ? "" : std::string(found->second) + " ViewerEvent_ToolActivity"});
    }

    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Set for every case, as the events object keeps the setting of the case before.
      events->PutTypedToolEvents(c.perTool);
      recorder.seen.clear();
      c.make([&](E::IViewerEvent* event) { Dispatch(events.Get(), event); });
      // Comparing whole vectors shows both that the right event was raised and that no other one
      // was.
      const std::vector<std::string> expected =
          c.raised.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.raised};
      EXPECT_EQ(recorder.seen, expected);
    }

    // Arguments of another class than the kind calls for: the invalid-cast error, nothing raised.
    recorder.seen.clear();
    {
      // Kind 1 is the attach event, but this object carries only the code and is no
      // CEvent_ViewerDoc.
      E::CViewerGenericEvent attach(1);
      EXPECT_EQ(RaisedBy([&] { Dispatch(events.Get(), &attach); }), kInvalidCast);
      // A plain PDF event with an annotation code carries no annotation.
      struct CPlainPDFEvent final : E::CEvent_PDF<E::IViewerEvent_PDF> {
        CPlainPDFEvent() : CEvent_PDF(E::TriggerFocus, nullptr) {}
      } focus;
      EXPECT_EQ(RaisedBy([&] { Dispatch(events.Get(), &focus); }), kInvalidCast);
    }
    EXPECT_TRUE(recorder.seen.empty());
    // Null events and arguments raise nothing.
    DispatchViewerEvent(events.Get(), nullptr);
    // A null events object is accepted in the same way.
    DispatchViewerEvent(nullptr, nullptr);
  }
  // Counted outside the block, after the events object and the recorder have gone.
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// Checks removal by counting calls per handler, first between raises and then during one.
TEST(TypedEventsTest, HandlersRemovedByTheirTokenAreNotCalled) {
  {
    CRuntimePtr<PDFOrvaneControlEvents> events = Activated();
    std::vector<int> calls(3, 0);
    std::vector<EventRegistrationToken> tokens;
    // Three handlers on one event, each with its own counter, so that removing the middle one
    // shows that its neighbours stay.
    for (int i = 0; i < 3; ++i)
      tokens.push_back(events->AddEMouse([&calls, i](ViewerEvent_MouseActivity*) { ++calls[i]; }));
    int inkCalls = 0;
    const EventRegistrationToken ink =
        events->AddEToolInk([&](ViewerEvent_ToolActivity*, Platform::IRuntimeObject*) { ++inkCalls; });
    E::CEvent_MouseActivity mouse(1, 2, E::PointerMove);
    Dispatch(events.Get(), &mouse);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
    events->RemoveEMouse(tokens[1]);
    // A token of another event or one already removed changes nothing.
    events->RemoveEMouse(ink);
    // This token belongs to EMouse, so removing it from EKeyboard leaves the first mouse handler
    // in place.
    events->RemoveEKeyboard(tokens[0]);
    events->RemoveEMouse(tokens[1]);
    Dispatch(events.Get(), &mouse);
    // Only the second counter stands still: 1, 1, 1 becomes 2, 1, 2.
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 2}));
    events->RemoveEToolInk(ink);
    // Needed for the check below: with the setting off, mode 66 would raise ETool, and a count of
    // 0 would say nothing about the removed ink handler.
    events->PutTypedToolEvents(true);
    E::CNoToolState inkState(66);
    E::CEvent_ToolActivity activity(&inkState);
    Dispatch(events.Get(), &activity);
    EXPECT_EQ(inkCalls, 0);
    // A null handler is refused.
    EXPECT_EQ(RaisedBy([&] { events->AddEMouse(nullptr); }), Platform::kInvalidPointer);
    // A handler that removes the others during a raise: they are still called in that raise,
    // not in the next.
    events->RemoveEMouse(tokens[0]);
    events->RemoveEMouse(tokens[2]);
    int first = 0, second = 0;
    // Declared before the first handler, which captures it by reference and reads the value
    // assigned after both are added.
    EventRegistrationToken secondToken{};
    events->AddEMouse([&](ViewerEvent_MouseActivity*) {
      ++first;
      events->RemoveEMouse(secondToken);
    });
    secondToken = events->AddEMouse([&](ViewerEvent_MouseActivity*) { ++second; });
    Dispatch(events.Get(), &mouse);
    Dispatch(events.Get(), &mouse);
    // First raise: both run, though the first has just removed the second. Second raise: only the
    // first runs, and removing the same token again does nothing. That leaves 2 and 1.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// The control over the three pages of rects.pdf in a view of 600 × 500.
class ControlTypedEventsTest : public ::testing::Test {
 protected:
  // The control gets its document before its size; the pump then runs what both have queued.
  // Events heard so far stay in the host's list, so a test that counts clears it first.
  void SetUp() override {
    control = host.Activate();
    document = OpenViewable(std::string(TQ_CONTROL_FIXTURE_DIR) + "/rects.pdf");
    control->SetDocument(document.Get());
    host.Layout(600, 500);
    host.Pump();
  }
  // The document is detached while the control is alive and the host goes before the count.
  // `control` may already be null, when a test has released the control itself.
  void TearDown() override {
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  E::IViewer* Engine() { return control->GetEngineViewer(); }
  // Not a plain getter: the control's first read of its events object is what moves the engine's
  // events from the untyped event to the typed ones.
  CRuntimePtr<PDFOrvaneControlEvents> Events() {
    CRuntimePtr<Platform::IRuntimeObject> object = control->GetEvents();
    return CRuntimePtr<PDFOrvaneControlEvents>(Platform::RtCast<PDFOrvaneControlEvents>(object.Get()));
  }

  // Has to stay above `host`, which is a reference to *ui.
  std::unique_ptr<CUiHost> ui = std::make_unique<CUiHost>();
  CUiHost& host = *ui;
  PDFOrvaneControl* control = nullptr;
  CRuntimePtr<ViewableDocument> document;
  // Lives until the control has gone: its handlers hear the events of the teardown too.
  CRecorder recorder;
};

TEST_F(ControlTypedEventsTest, ReadingEventsSwitchesTheEngineEventsToTheTypedOnes) {
  host.ClearEvents();
  Engine()->OnPointer(10, 10, E::PointerMove);
  // Before Events is read, the pointer move comes to the control's untyped event as kind 4100.
  EXPECT_EQ(host.Count(4100), 1u);

  CRuntimePtr<PDFOrvaneControlEvents> events = Events();
  ASSERT_TRUE(events);
  recorder.Subscribe(events.Get());
  // Starts the untyped count again, so that the zeros below speak only of what follows the switch.
  host.ClearEvents();
  Engine()->OnPointer(12, 12, E::PointerMove);
  // Per-tool events are still off, so this change shows as ETool and EToolInk stays at 0. After
  // the setting goes on, mode 5 shows as EToolSelectText.
  Engine()->SetToolMode(66);
  events->PutTypedToolEvents(true);
  Engine()->SetToolMode(5);
  Engine()->GetCanvas()->SetScrollY(Engine()->GetCanvas()->GetScrollY() + 30);
  // Draws the scrolled view, which gives the one 260 counted below.
  host.PumpUntilPicture();

  // The engine's events reach the typed events only; the control's own still go to its event.
  EXPECT_EQ(host.Count(4100), 0u);
  EXPECT_EQ(host.Count(4102), 0u);
  EXPECT_EQ(host.Count(4), 0u);
  EXPECT_EQ(host.Count(260), 1u);
  // Counts exact entries, event and class together, so an event with the wrong class is not
  // counted.
  auto count = [&](const std::string& entry) {
    return std::count(recorder.seen.begin(), recorder.seen.end(), entry);
  };
  // Exactly one: the first pointer move came before the recorder was subscribed.
  EXPECT_EQ(count("EMouse ViewerEvent_MouseActivity"), 1);
  // A lower bound here and below, because one action may raise the event more than once.
  EXPECT_GE(count("ETool ViewerEvent_ToolActivity"), 1);
  EXPECT_GE(count("EToolSelectText ViewerEvent_ToolActivity"), 1);
  EXPECT_EQ(count("EToolInk ViewerEvent_ToolActivity"), 0);
  EXPECT_GE(count("EScrollCanvas ViewerEvent_ScrollCanvas"), 1);
  EXPECT_GE(count("EScrolledCanvas ViewerEvent"), 1);
  EXPECT_GE(count("EInvalidate ViewerEvent"), 1);
  // The same object on every read.
  EXPECT_EQ(Events().Get(), events.Get());
}

// A failing handler must neither stop the engine nor lose the cancellation it made, and each
// failure has to be reported once.
TEST_F(ControlTypedEventsTest, HandlersThatThrowInEveryEventLeaveTheEngineItsAnswers) {
  CRuntimePtr<PDFOrvaneControlEvents> events = Events();
  // Each of the 38 handlers cancels what can be cancelled, then throws.
  recorder.also = [](IViewerEvent* args) {
    // Cancels before throwing, so the engine's answers below show that the cancellation outlives
    // the exception.
    if (auto* cancelable = dynamic_cast<IViewerCancelableEvent*>(args)) cancelable->Cancel();
    throw std::runtime_error("application handler failed");
  };
  recorder.Subscribe(events.Get());
  // SetCurrentPage is reached through the navigation interface, so the canvas is asked for that
  // one.
  auto* navigation = dynamic_cast<E::INavigationCanvas*>(Engine()->GetCanvas());
  ASSERT_NE(navigation, nullptr);
  // The count belongs to the application, not to this test, so only the difference is compared.
  const uint32_t unhandledBefore = Platform::Xaml::CApplication::Current()->GetUnhandledCount();
  const uint32_t scroll = Engine()->GetCanvas()->GetScrollY();
  // Measures both rounds together, so that reporting so many exceptions stays within a bound of
  // processor time.
  const double seconds = TQ::Testing::CpuSeconds([&] {
    for (const bool perTool : {false, true}) {
      events->PutTypedToolEvents(perTool);
      // Canceled by the handler that threw: the pointer is taken, no scroll, no page change.
      EXPECT_TRUE(Engine()->OnPointer(30, 30, E::PointerMove));
      // A canceled key counts as taken, just like the pointer.
      EXPECT_TRUE(Engine()->OnKey(0x22, E::KeyDown | 1));
      // The request is canceled, so the position compared after the loop is still `scroll`.
      Engine()->GetCanvas()->SetScrollY(scroll + 40);
      EXPECT_FALSE(navigation->SetCurrentPage(2, false));
      // The list ends with 0, so in the second round the step to 2 is a change of mode again.
      for (const uint32_t mode : {2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u, 64u, 65u, 66u, 67u, 68u, 0u})
        Engine()->SetToolMode(mode);
      host.Pump();
    }
  });
  EXPECT_LT(seconds, TQ::Testing::CpuLimit(2));
  EXPECT_EQ(Engine()->GetCanvas()->GetScrollY(), scroll);
  EXPECT_EQ(Engine()->GetCanvas()->GetCurrentPage(), 0);
  // Every event kept arriving, each failure went to the application's unhandled-exception event.
  std::map<std::string, int> byEvent;
  // The key is the text before the space: "EMouse ViewerEvent_MouseActivity" counts for EMouse.
  for (const std::string& entry : recorder.seen) ++byEvent[entry.substr(0, entry.find(' '))];
  for (const char* name : {"EMouse", "EKeyboard", "EScrollCanvas", "EChangeActPage", "ETool", "EToolTracker",
                           "EToolInk", "EToolShape", "EToolSelectText"}) {
    SCOPED_TRACE(name);
    // operator[] adds a missing name with 0, so an event that did not arrive fails here.
    EXPECT_GE(byEvent[name], 1);
  }
  // One pointer move in each of the two rounds, so the first failure did not remove the handler.
  EXPECT_GE(byEvent["EMouse"], 2);
  // Each entry was recorded just before its handler threw, so the two numbers have to agree: no
  // failure lost, none reported twice.
  EXPECT_EQ(Platform::Xaml::CApplication::Current()->GetUnhandledCount() - unhandledBefore,
            recorder.seen.size());
}

TEST_F(ControlTypedEventsTest, TheEventsObjectRefusesUseOnceTheControlHasGone) {
  // This reference keeps the events object alive after its control, which is the state under test.
  CRuntimePtr<PDFOrvaneControlEvents> events = Events();
  int calls = 0;
  events->AddEMouse([&](ViewerEvent_MouseActivity*) { ++calls; });
  control->SetDocument(nullptr);
  // Cleared before the host releases the control, so that TearDown does not call through a
  // dangling pointer.
  control = nullptr;
  host.Release();
  const Platform::HResult closed = Platform::kObjectClosed;
  EXPECT_EQ(RaisedBy([&] { events->GetTypedToolEvents(); }), closed);
  EXPECT_EQ(RaisedBy([&] { events->PutTypedToolEvents(true); }), closed);
  EXPECT_EQ(RaisedBy([&] { events->AddEMouse([](ViewerEvent_MouseActivity*) {}); }), closed);
  // The token was not handed out by any Add; the answer is the closed error all the same.
  EXPECT_EQ(RaisedBy([&] { events->RemoveEToolShape(EventRegistrationToken{1}); }), closed);
  // Its handlers are gone with it: a dispatch calls nobody.
  E::CEvent_MouseActivity mouse(1, 2, E::PointerMove);
  // Dispatching to a closed events object does not raise; only its members refuse.
  Dispatch(events.Get(), &mouse);
  EXPECT_EQ(calls, 0);
  events.Reset();
  // An events object the application made itself stays usable.
  CRuntimePtr<PDFOrvaneControlEvents> own = Activated();
  // This object was activated on its own and has no control whose end could close it.
  own->PutTypedToolEvents(true);
  EXPECT_TRUE(own->GetTypedToolEvents());
}

}  // namespace
}  // namespace TQ::UWP::Testing
