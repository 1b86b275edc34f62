// The viewer's events as the application receives them: the argument class of every engine kind
// with its members' values, the classes a real engine viewer's events arrive as, cancel and
// handled reaching the engine viewer, argument objects refusing use once their delivery has
// ended, the control's own events, and application handlers that fail or have gone.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer/viewer_tools.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/application.h"
#include "platform/xaml/controls.h"
#include "tests/common/make_pdf.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/pdf_event.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/viewer/tool_state.h"
#include "tq/uwp/viewer/tool_text_select.h"

namespace TQ::UWP::Testing {
namespace {

namespace E = TQ::Viewer;
using Platform::CRuntimePtr;
using Platform::Test::RaisedBy;
using namespace UWP::Viewer;

constexpr uint32_t kPageDown = 0x22;

// Gives the runtime class name without its namespace, so "TQ.UWP.Viewer.ViewerEvent_Doc" becomes
// "ViewerEvent_Doc". The prefix is cut by length and not compared. An object that is no runtime
// object, or that cannot name its class, gives "?", which matches no expected name.
std::u16string ClassOf(IViewerEvent* args) {
  const char16_t* name = nullptr;
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(args);
  if (!object || object->GetRuntimeClassName(&name) != Platform::kOk) return u"?";
  return std::u16string(name).substr(std::u16string_view(u"TQ.UWP.Viewer.").size());
}

// Cuts each UTF-16 unit down to one char, which is exact only for ASCII. That is enough for class
// names and gives failure messages that can be read.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Casts to the expected class and records a test failure if the object is of another one; the null
// is still returned. The result is a borrowed pointer that adds no reference, so the caller must
// keep the argument object alive while using it.
template <class T>
T* As(IViewerEvent* args) {
  T* typed = dynamic_cast<T*>(args);
  EXPECT_NE(typed, nullptr);
  return typed;
}

// A document event of kind 1 as a document raises it.
class CPlainDocEvent final : public TQ::IDocEvent {
 public:
  int32_t GetKind() override { return 1; }
  bool IsHandled() override { return m_handled; }
  void SetHandled(uint8_t handled) override { m_handled = handled != 0; }
  ISmartPtr<IRefObject> GetData() override { return nullptr; }
  // Public so that the test can see whether a write made through the public wrapper arrived in the
  // engine's own event.
  bool m_handled = false;
};

// A PDF event that is neither a page nor an annotation event. It drives the choice of argument
// class to the general ViewerEvent_PDF.
class CPlainPDFEvent final : public E::CEvent_PDF<E::IViewerEvent_PDF> {
 public:
  explicit CPlainPDFEvent(TQ::PDF::IPDFEvent* script) : CEvent_PDF(E::TriggerFocus, script) {}
};

TEST(ViewerEventArgsTest, EveryEngineKindGivesItsClassAndMembers) {
  using Raise = std::function<void(E::IViewerEvent*)>;
  struct Case {
    const char* what;
    // The engine event lives on the stack of this function, so it exists only while the callback
    // runs. All checks on the argument object therefore happen inside the callback and not after
    // it returns.
    std::function<void(const Raise&)> make;  // builds the engine event as its raiser does
    std::u16string className;
    std::function<void(IViewerEvent*)> check;
  };
  // Builds an event that carries nothing but its code, so the class chosen for it can depend on
  // the code alone: 0x1001 gives ViewerCancelableEvent, 0x1003 gives ViewerEvent_ScrollCanvas, and
  // 0x1009 gives the plain ViewerEvent.
  auto generic = [](uint32_t code) {
    return [code](const Raise& raise) {
      E::CViewerGenericEvent e(code);
      raise(&e);
    };
  };
  auto none = [](IViewerEvent*) {};
  // These three are captured by reference in the table, so they must be declared before it and
  // outlive the loop.
  CPlainDocEvent docEvent;
  TQ::PDF::CPDFEvent script(nullptr, E::TriggerPageOpen);
  E::CNoToolState measure(10);
  const Case cases[] = {
      {"attach",
       [](const Raise& r) {
         E::CEvent_ViewerDoc e(1, nullptr, nullptr);
         r(&e);
       },
       u"ViewerEvent_Doc",
       [](IViewerEvent* a) {
         EXPECT_FALSE(As<ViewerEvent_Doc>(a)->GetDocument());
         EXPECT_FALSE(As<ViewerEvent_Doc>(a)->GetViewableDocument());
       }},
      {"detach",
       [](const Raise& r) {
         E::CEvent_ViewerDoc e(2, nullptr, nullptr);
         r(&e);
       },
       u"ViewerEvent_Doc", [](IViewerEvent* a) { EXPECT_EQ(a->GetKind(), 2); }},
      {"doc activity",
       [&](const Raise& r) {
         E::CEvent_ViewerDocActivity e(nullptr, nullptr, &docEvent);
         r(&e);
       },
       u"ViewerEvent_DocActivity",
       [&](IViewerEvent* a) {
         CRuntimePtr<IDocEvent> inner = As<ViewerEvent_DocActivity>(a)->GetDocEvent();
         ASSERT_TRUE(inner);
         EXPECT_EQ(inner->GetKind(), 1);
         // The write goes through the wrapper into the engine's document event, which is read
         // directly on the next line.
         inner->PutHandled(true);
         EXPECT_TRUE(docEvent.m_handled);
       }},
      {"invalidate", generic(4), u"ViewerEvent", none},
      {"layout", generic(7), u"ViewerEvent", none},
      {"view", generic(8), u"ViewerEvent", none},
      {"config", generic(9), u"ViewerEvent", none},
      {"focus", generic(10), u"ViewerEvent", none},
      {"thumbs", generic(11), u"ViewerEvent", none},
      {"redraw request", generic(0x8001), u"ViewerEvent", none},
      {"other cancelable kind", generic(0x1009), u"ViewerEvent", none},
      {"active page",
       [](const Raise& r) {
         // The engine event takes the new page before the old one: (5, 2, 1) must read back as old
         // page 1 and new page 2. Different numbers make a swap visible.
         E::CEvent_ViewerPage e(5, 2, 1);
         r(&e);
       },
       u"ViewerEvent_Page",
       [](IViewerEvent* a) {
         auto* p = As<ViewerEvent_Page>(a);
         EXPECT_EQ(p->GetOldPage(), 1);
         EXPECT_EQ(p->GetNewPage(), 2);
         EXPECT_TRUE(p->GetPageFlag());
       }},
      {"page visibility",
       [](const Raise& r) {
         // An old page of -1 must pass through unchanged, not become 0 or an error.
         E::CEvent_ViewerPage e(6, 3, -1);
         r(&e);
       },
       u"ViewerEvent_Page",
       [](IViewerEvent* a) {
         auto* p = As<ViewerEvent_Page>(a);
         EXPECT_EQ(p->GetOldPage(), -1);
         EXPECT_EQ(p->GetNewPage(), 3);
         EXPECT_FALSE(p->GetPageFlag());
       }},
      {"pdf page",
       [&](const Raise& r) {
         E::CEvent_PDF_Page e(E::TriggerPageOpen, &script, 2);
         r(&e);
       },
       u"ViewerEvent_PDF_Page",
       [](IViewerEvent* a) {
         auto* p = As<ViewerEvent_PDF_Page>(a);
         EXPECT_EQ(p->GetPageNumber(), 2);
         EXPECT_EQ(p->GetEventCode(), E::TriggerPageOpen);
         EXPECT_FALSE(p->GetDocument());
         ASSERT_TRUE(p->GetSourceEvent());
         EXPECT_EQ(p->GetSourceEvent()->GetEventType(), E::TriggerPageOpen);
       }},
      {"pdf annot",
       [&](const Raise& r) {
         // The code given here differs from the script's own, which is TriggerPageOpen.
         // GetEventCode can thus give the expected value only by reading the viewer's event and
         // not the script inside it.
         E::CEvent_PDF_Annot e(E::TriggerMouseUp, &script, nullptr);
         r(&e);
       },
       u"ViewerEvent_PDF_Annot",
       [](IViewerEvent* a) {
         EXPECT_FALSE(As<ViewerEvent_PDF_Annot>(a)->GetAnnot());
         EXPECT_EQ(As<ViewerEvent_PDF_Annot>(a)->GetEventCode(), E::TriggerMouseUp);
       }},
      {"pdf of neither",
       [](const Raise& r) {
         // There is no script behind this event, so the source event must come back empty while
         // the event code still reads.
         CPlainPDFEvent e(nullptr);
         r(&e);
       },
       u"ViewerEvent_PDF",
       [](IViewerEvent* a) {
         EXPECT_EQ(As<ViewerEvent_PDF>(a)->GetEventCode(), E::TriggerFocus);
         EXPECT_FALSE(As<ViewerEvent_PDF>(a)->GetSourceEvent());
       }},
      {"xps link",
       [](const Raise& r) {
         E::CEvent_XPS_Link e(nullptr, 4);
         r(&e);
       },
       u"ViewerEvent_XPS_Link",
       [](IViewerEvent* a) {
         EXPECT_EQ(As<ViewerEvent_XPS_Link>(a)->GetActivity(), 4);
         EXPECT_FALSE(As<ViewerEvent_XPS_Link>(a)->GetLink());
       }},
      {"popup",
       [](const Raise& r) {
         // The two flags after the rectangle are active (1) and open (0), in that order; being
         // unequal they would show a swap. The fractions in 1.5 and 40.25 show that the rectangle
         // is not rounded on its way.
         E::CEvent_PopupActivity e(1, E::PopupRect{1.5, 2, 30, 40.25}, 1, 0, nullptr, nullptr);
         r(&e);
       },
       u"ViewerEvent_PopupActivity",
       [](IViewerEvent* a) {
         auto* p = As<ViewerEvent_PopupActivity>(a);
         EXPECT_EQ(p->GetActivity(), 1);
         EXPECT_FALSE(p->GetIsOpen());
         EXPECT_TRUE(p->GetIsActive());
         EXPECT_FALSE(p->GetPopup());
         EXPECT_FALSE(p->GetDynPopup());
         EXPECT_FALSE(p->GetEditor());
         EXPECT_EQ(p->GetRect(), (Graphics::tq_rect{1.5, 2, 30, 40.25}));
       }},
      {"link",
       [](const Raise& r) {
         E::CViewerEvent_Link e(nullptr, 8);
         r(&e);
       },
       u"ViewerEvent_Link",
       [](IViewerEvent* a) {
         EXPECT_EQ(As<ViewerEvent_Link>(a)->GetActivity(), 8);
         EXPECT_FALSE(As<ViewerEvent_Link>(a)->GetLink());
       }},
      {"undo",
       [](const Raise& r) {
         E::CViewerEvent_Undo e(2);
         r(&e);
       },
       u"ViewerEvent_Undo", [](IViewerEvent* a) { EXPECT_EQ(As<ViewerEvent_Undo>(a)->GetOperation(), 2); }},
      {"4097", generic(0x1001), u"ViewerCancelableEvent", none},
      {"set active page",
       [](const Raise& r) {
         E::CEvent_SetActivePage e(7);
         r(&e);
       },
       u"ViewerEvent_SetActivePage",
       [](IViewerEvent* a) { EXPECT_EQ(As<ViewerEvent_SetActivePage>(a)->GetPageIndex(), 7); }},
      {"scroll canvas", generic(0x1003), u"ViewerEvent_ScrollCanvas",
       [](IViewerEvent* a) {
         // The engine event here is a bare generic one with no scroll fields, so both values read
         // 0 rather than raising an error.
         EXPECT_EQ(As<ViewerEvent_ScrollCanvas>(a)->GetScrollValue1(), 0);
         EXPECT_EQ(As<ViewerEvent_ScrollCanvas>(a)->GetScrollValue2(), 0);
       }},
      {"mouse",
       [](const Raise& r) {
         // One word carries everything besides the position. The wheel delta sits in the low 16
         // bits as a signed number: 0xFF88 is 65416, and 65416 - 65536 = -120. Action, modifiers
         // and pointer device occupy separate higher bits, and each getter must return its own
         // part with the others masked off.
         E::CEvent_MouseActivity e(-5, 9,
                                   E::PointerWheel | 0xFF88u | E::PointerControl | E::PointerDeviceTouch);
         r(&e);
       },
       u"ViewerEvent_MouseActivity",
       [](IViewerEvent* a) {
         auto* m = As<ViewerEvent_MouseActivity>(a);
         EXPECT_EQ(m->GetAction(), 0x70000);
         EXPECT_EQ(m->GetPositionX(), -5);
         EXPECT_EQ(m->GetPositionY(), 9);
         EXPECT_EQ(m->GetWheelDelta(), -120);
         EXPECT_TRUE(m->GetIsControl());
         EXPECT_FALSE(m->GetIsShift());
         EXPECT_EQ(m->GetModifiers(), 0x100000);
         EXPECT_EQ(m->GetPointerBits(), 0x20000000);
       }},
      {"keyboard",
       [](const Raise& r) {
         // The low bits hold the repeat count, here 3, beneath the flags. KeyFlag20 alone accounts
         // for both GetIsControl and GetIsMouseControlFlag, while KeyShift sets only the ordinary
         // shift and leaves the mouse one off.
         E::CEvent_KeyboardActivity e(kPageDown, E::KeyDown | E::KeyShift | E::KeyFlag20 | 3);
         r(&e);
       },
       u"ViewerEvent_KeyboardActivity",
       [](IViewerEvent* a) {
         auto* k = As<ViewerEvent_KeyboardActivity>(a);
         EXPECT_EQ(k->GetKey(), kPageDown);
         EXPECT_TRUE(k->GetIsKeyDown());
         EXPECT_EQ(k->GetRepeatCount(), 3);
         EXPECT_TRUE(k->GetIsControl());  // bit 20 counts as Control
         EXPECT_TRUE(k->GetIsShift());
         EXPECT_FALSE(k->GetIsAltFlag());
         EXPECT_TRUE(k->GetIsMouseControlFlag());
         EXPECT_FALSE(k->GetIsMouseShiftFlag());
       }},
      {"tool in measure mode",
       [&](const Raise& r) {
         E::CEvent_ToolActivity e(&measure);
         r(&e);
       },
       u"ViewerEvent_ToolActivity",
       [](IViewerEvent* a) {
         // A mode without a tool class of its own gives the plain tool state, which reports it.
         CRuntimePtr<IToolState> tool = As<ViewerEvent_ToolActivity>(a)->GetActiveTool();
         ASSERT_TRUE(tool);
         EXPECT_TRUE(dynamic_cast<ToolState*>(tool.Get()));
         EXPECT_EQ(tool->GetMode(), 10);
       }},
      {"text editor",
       [](const Raise& r) {
         // The editor is null but the text is not: the text travels in the event itself and can be
         // read without an editor.
         E::CEvent_TextEditor e(3, nullptr, u"typed");
         r(&e);
       },
       u"ViewerEvent_TextEditor",
       [](IViewerEvent* a) {
         auto* t = As<ViewerEvent_TextEditor>(a);
         EXPECT_EQ(t->GetActivity(), 3);
         EXPECT_FALSE(t->GetEditor());
         EXPECT_EQ(t->GetText().ToUtf8(), "typed");
       }},
      {"media player",
       [](const Raise& r) {
         E::CViewerEvent_MediaPlayer e(1, nullptr);
         r(&e);
       },
       u"ViewerEvent_MediaPlayer",
       [](IViewerEvent* a) {
         EXPECT_EQ(As<ViewerEvent_MediaPlayer>(a)->GetActivity(), 1);
         EXPECT_FALSE(As<ViewerEvent_MediaPlayer>(a)->GetPlayer());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make([&](E::IViewerEvent* event) {
      CRuntimePtr<IViewerEvent> args = CreateViewerEventArgs(event);
      // Inside a lambda a failed assertion leaves only the lambda, so the loop goes on with the
      // next kind.
      ASSERT_TRUE(args);
      // Declared after the argument object and therefore destroyed before it, while the engine
      // event still exists in the frame of the function that made it.
      CViewerEventDelivery delivery(args.Get());
      EXPECT_EQ(Narrow(ClassOf(args.Get())), Narrow(c.className));
      EXPECT_EQ(static_cast<uint32_t>(args->GetKind()), event->GetType());
      EXPECT_FALSE(args->GetHandled());
      c.check(args.Get());
    });
  }
  EXPECT_FALSE(CreateViewerEventArgs(nullptr));
  // Every wrapper made in the loop, including the inner events, tools and documents the checks
  // asked for, must have been released by now.
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// Handled and canceled are separate states in the engine event, but not independent: canceling
// also marks the event handled, while marking it handled does not cancel it. The steps run on one
// event, so each starts from the state the step before left.
TEST(ViewerEventArgsTest, CancelAndHandledWriteTheEngineFlagWord) {
  {
    E::CEvent_MouseActivity event(1, 1, E::PointerMove);
    CRuntimePtr<IViewerEvent> args = CreateViewerEventArgs(&event);
    CViewerEventDelivery delivery(args.Get());
    auto* cancelable = As<IViewerCancelableEvent>(args.Get());
    args->PutHandled(true);
    EXPECT_TRUE(event.IsHandled());
    EXPECT_FALSE(event.IsCanceled());
    args->PutHandled(false);
    cancelable->Cancel();
    EXPECT_TRUE(event.IsCanceled());
    EXPECT_TRUE(event.IsHandled());
    EXPECT_TRUE(cancelable->GetIsCanceled());
    // Clearing handled leaves the event canceled.
    args->PutHandled(false);
    EXPECT_FALSE(event.IsHandled());
    EXPECT_TRUE(cancelable->GetIsCanceled());
    // The flag bits stay out of the kind.
    EXPECT_EQ(args->GetKind(), 4100);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

TEST(ViewerEventArgsTest, ArgumentsRefuseUseOnceTheDeliveryHasEnded) {
  {
    // Declared outside the inner block so that the argument object outlives the engine event,
    // which is destroyed at the end of that block. From then on each member has to refuse before
    // it touches the engine event.
    CRuntimePtr<IViewerEvent> kept;
    {
      E::CEvent_MouseActivity event(3, 4, E::PointerPress);
      kept = CreateViewerEventArgs(&event);
      EXPECT_EQ(As<ViewerEvent_MouseActivity>(kept.Get())->GetPositionX(), 3);
      // Has to run while the engine event still exists, since this call is what cuts the argument
      // object off from it.
      EndViewerEventDelivery(kept.Get());
    }
    // The cast still succeeds after the delivery has ended: the object keeps its class, and only
    // its members refuse.
    auto* mouse = As<ViewerEvent_MouseActivity>(kept.Get());
    EXPECT_EQ(RaisedBy([&] { kept->GetKind(); }), Platform::kObjectClosed);
    EXPECT_EQ(RaisedBy([&] { kept->PutHandled(true); }), Platform::kObjectClosed);
    EXPECT_EQ(RaisedBy([&] { mouse->Cancel(); }), Platform::kObjectClosed);
    EXPECT_EQ(RaisedBy([&] { mouse->GetPositionY(); }), Platform::kObjectClosed);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

// Applications receive these objects from events and cannot make them by name. The list takes in
// the base class, the button event and two of the more specific classes.
TEST(ViewerEventArgsTest, ClassesAreHandedOutOnly) {
  for (const char16_t* name : {u"TQ.UWP.Viewer.ViewerEvent", u"TQ.UWP.Viewer.ViewerEvent_MouseActivity",
                               u"TQ.UWP.Viewer.ViewerButtonEvent", u"TQ.UWP.Viewer.ViewerEvent_PDF_Annot"}) {
    EXPECT_EQ(RaisedBy([&] { ActivateInstance(name); }), Platform::kNotImplemented);
  }
}

// The control over the three pages of rects.pdf in a view of 600 × 500, every delivered argument
// object handed to `handler`.
class ControlEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control = host.Activate();
    // The host keeps this one callback for the whole test, and a test switches its own handler on
    // and off behind it. With no handler set, events pass by unseen, as they do while this setup
    // attaches the document.
    host.onArgs = [this](IViewerEvent* args) {
      if (handler) handler(args);
    };
    document = OpenViewable(std::string(TQ_CONTROL_FIXTURE_DIR) + "/rects.pdf");
    control->SetDocument(document.Get());
    host.Layout(600, 500);
    host.Pump();
  }
  // The handler is cleared first because it refers to locals of the test body, which has already
  // ended, and detaching the document raises events that would still call it.
  void TearDown() override {
    handler = nullptr;
    control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  E::IViewer* Engine() { return control->GetEngineViewer(); }
  uint32_t ScrollY() { return Engine()->GetCanvas()->GetScrollY(); }

  // Held by pointer so that TearDown can destroy the host before it counts live objects. The
  // reference below is bound to it, so this member must be declared first, and the reference must
  // not be used after the reset.
  std::unique_ptr<CUiHost> ui = std::make_unique<CUiHost>();
  CUiHost& host = *ui;
  PDFOrvaneControl* control = nullptr;
  CRuntimePtr<ViewableDocument> document;
  std::function<void(IViewerEvent*)> handler;
};

TEST_F(ControlEventsTest, RealViewerEventsArriveAsTheirClasses) {
  std::map<int32_t, std::u16string> seen;
  std::vector<std::string> pdf;
  std::vector<int32_t> mouse;
  int32_t key = -1;
  bool documentIsPdf = false;
  handler = [&](IViewerEvent* args) {
    const int32_t kind = args->GetKind();
    seen[kind] = ClassOf(args);
    // Only the attach event is examined for its document. A detach event (kind 2) has the same
    // class but fails this condition, and then matches none of the casts that follow.
    if (auto* doc = dynamic_cast<ViewerEvent_Doc*>(args); doc && kind == 1) {
      // The document is asked for twice to show that both answers lead to the same engine
      // document, even where the objects handed out differ.
      CRuntimePtr<IBaseDocument> first = doc->GetDocument(), second = doc->GetDocument();
      documentIsPdf = dynamic_cast<PDF::Document*>(first.Get()) != nullptr &&
                      UnwrapDocument(first.Get()) == UnwrapDocument(second.Get());
      EXPECT_EQ(doc->GetViewableDocument()->GetPageCount(), 3);
    } else if (auto* page = dynamic_cast<ViewerEvent_PDF_Page*>(args)) {
      EXPECT_TRUE(page->GetDocument());
      EXPECT_EQ(page->GetSourceEvent()->GetEventType(), page->GetEventCode());
      // Written as code@page, so that opening the first page gives "64@0".
      pdf.push_back(std::to_string(page->GetEventCode()) + "@" + std::to_string(page->GetPageNumber()));
    } else if (auto* m = dynamic_cast<ViewerEvent_MouseActivity*>(args)) {
      mouse = {m->GetAction(), m->GetPositionX(), m->GetPositionY(), m->GetIsShift()};
    } else if (auto* k = dynamic_cast<ViewerEvent_KeyboardActivity*>(args)) {
      key = k->GetKey();
    } else if (auto* t = dynamic_cast<ViewerEvent_ToolActivity*>(args)) {
      EXPECT_TRUE(dynamic_cast<ToolTextSelect*>(t->GetActiveTool().Get()));
    }
  };
  // Attach again so that the handler sees the document's first events.
  control->SetDocument(nullptr);
  control->SetDocument(document.Get());
  host.Pump();
  Engine()->OnPointer(40, 50, E::PointerMove | E::PointerShift);
  Engine()->OnKey(kPageDown, E::KeyDown | 1);
  Engine()->SetToolMode(5);
  Engine()->GetCanvas()->SetScrollY(ScrollY() + 30);
  host.Pump();

  // The kinds that must have arrived at least once. Kinds not listed here are tolerated, because
  // the loop walks this map and not the one that was recorded.
  const std::map<int32_t, std::u16string> expected = {
      {1, u"ViewerEvent_Doc"},
      {2, u"ViewerEvent_Doc"},
      {4, u"ViewerEvent"},
      {6, u"ViewerEvent_Page"},
      {7, u"ViewerEvent"},
      {12, u"ViewerEvent_PDF_Page"},
      {259, u"ViewerEvent"},
      {260, u"ViewerEvent"},
      {4099, u"ViewerEvent_ScrollCanvas"},
      {4100, u"ViewerEvent_MouseActivity"},
      {4101, u"ViewerEvent_KeyboardActivity"},
      {4102, u"ViewerEvent_ToolActivity"},
  };
  for (const auto& [kind, name] : expected) {
    SCOPED_TRACE(kind);
    // Checked before the lookup, since operator[] on the map would quietly insert an empty name
    // for an absent kind.
    ASSERT_TRUE(seen.count(kind));
    EXPECT_EQ(Narrow(seen[kind]), Narrow(name));
  }
  EXPECT_TRUE(documentIsPdf);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdf.front(), "64@0");  // the first page opens
  EXPECT_EQ(mouse, (std::vector<int32_t>{0x90000, 40, 50, 1}));
  EXPECT_EQ(key, static_cast<int32_t>(kPageDown));
}

TEST_F(ControlEventsTest, CanceledOrHandledEventsAreNotCarriedOut) {
  enum class Answer { None, Cancel, Handled };
  auto* navigation = dynamic_cast<E::INavigationCanvas*>(Engine()->GetCanvas());
  ASSERT_NE(navigation, nullptr);
  // Each action gives the engine viewer's answer and whether the view changed.
  struct Case {
    // The answer has opposite senses by kind. For pointer and key, true means that the event was
    // taken, so a cancel gives true; for a page change, true means that it was carried out, so a
    // cancel gives false.
    const char* what;
    int32_t kind;
    Answer answer;
    bool engineAnswer;  // what the engine viewer answered
    bool changed;       // the view scrolled or changed its page
  };
  const Case cases[] = {
      // Neither a pointer move over a plain page nor PageDown is an action of the engine viewer's
      // own: it answers false unless the application took the event.
      {"pointer", 4100, Answer::None, false, false},
      {"pointer canceled", 4100, Answer::Cancel, true, false},
      {"pointer handled", 4100, Answer::Handled, true, false},
      {"key", 4101, Answer::None, false, false},
      {"key canceled", 4101, Answer::Cancel, true, false},
      {"key handled", 4101, Answer::Handled, true, false},
      {"scroll", 4099, Answer::None, true, true},
      {"scroll canceled", 4099, Answer::Cancel, true, false},
      {"page", 4098, Answer::None, true, true},
      {"page handled", 4098, Answer::Handled, false, false},
      {"page canceled", 4098, Answer::Cancel, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the view back to the top of page 0 before each row. The handler is still empty here, so
    // the events of this reset are neither answered nor counted as seen.
    Engine()->GetCanvas()->SetScrollY(0);
    navigation->SetCurrentPage(0, true);
    bool seen = false;
    handler = [&](IViewerEvent* args) {
      // One action can raise events of several kinds. Only the kind under test is answered, so a
      // refused result can be traced to that event.
      if (args->GetKind() != c.kind) return;
      seen = true;
      if (c.answer == Answer::Cancel) As<IViewerCancelableEvent>(args)->Cancel();
      if (c.answer == Answer::Handled) args->PutHandled(true);
    };
    const uint32_t scroll = ScrollY();
    // Stays true for the scroll rows, because SetScrollY gives no answer. Their expected answer is
    // therefore always true, and only the changed column tells whether the scroll went through.
    bool answered = true;
    switch (c.kind) {
      case 4100:
        answered = Engine()->OnPointer(30, 30, E::PointerMove);
        break;
      case 4101:
        answered = Engine()->OnKey(kPageDown, E::KeyDown | 1);
        break;
      case 4099:
        Engine()->GetCanvas()->SetScrollY(scroll + 40);
        break;
      case 4098:
        answered = navigation->SetCurrentPage(2, false);
        break;
    }
    // The handler refers to locals of this loop pass, so it is removed before they go.
    handler = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_EQ(answered, c.engineAnswer);
    // A page change may or may not move the scroll position, so either sign counts. The page is
    // compared with 0 because each row starts there.
    EXPECT_EQ(ScrollY() != scroll || Engine()->GetCanvas()->GetCurrentPage() != 0, c.changed);
  }
}

TEST_F(ControlEventsTest, ArgumentsKeptPastTheirDeliveryRaiseObjectClosed) {
  CRuntimePtr<IViewerEvent> kept;
  handler = [&](IViewerEvent* args) {
    // Takes a reference of its own, which keeps the argument object alive after the control has
    // dropped its own. Here the control ends the delivery itself, unlike the earlier test that
    // ends it by hand.
    if (args->GetKind() == 4100) kept = CRuntimePtr<IViewerEvent>(args);
  };
  Engine()->OnPointer(10, 20, E::PointerMove);
  handler = nullptr;
  ASSERT_TRUE(kept);
  EXPECT_EQ(RaisedBy([&] { kept->GetKind(); }), Platform::kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { As<ViewerEvent_MouseActivity>(kept.Get())->GetPositionX(); }),
            Platform::kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { As<IViewerCancelableEvent>(kept.Get())->GetIsCanceled(); }),
            Platform::kObjectClosed);
}

TEST_F(ControlEventsTest, ControlEventsCarryTheirClassCancelAndButton) {
  CRuntimePtr<Platform::Xaml::CButton> button = Platform::NewRtObject<Platform::Xaml::CButton>();
  std::vector<std::string> classes;
  bool sameButton = false;
  handler = [&](IViewerEvent* args) {
    classes.push_back(Narrow(ClassOf(args)));
    if (auto* b = dynamic_cast<ViewerButtonEvent*>(args)) {
      // The button must be the very object that was passed in, on repeated calls as well.
      // Annotations are different: they come in a new wrapper each time.
      sameButton = b->GetButton().Get() == button.Get() && b->GetButton().Get() == b->GetButton().Get();
    }
    // Kinds 4353 and 4355 arrive as the same class, and only 4355 is canceled, so the two calls
    // below differ in their answer because of the cancel alone.
    if (auto* c = dynamic_cast<IViewerCancelableEvent*>(args); c && args->GetKind() == 4355) c->Cancel();
  };
  // True goes on; false is a cancelled action.
  EXPECT_TRUE(control->RaiseControlEvent(257));
  EXPECT_TRUE(control->RaiseControlEvent(4353));
  EXPECT_FALSE(control->RaiseControlEvent(4355));
  EXPECT_TRUE(control->RaiseControlEvent(4354, button.Get()));
  EXPECT_EQ(classes, (std::vector<std::string>{"ViewerEvent", "ViewerCancelableEvent",
                                               "ViewerCancelableEvent", "ViewerButtonEvent"}));
  EXPECT_TRUE(sameButton);
  handler = nullptr;
  // A sender that is no framework element is refused.
  E::CViewerGenericEvent event(4357);
  // The document is a live runtime object, so it is refused for its type and not for being empty.
  EXPECT_EQ(RaisedBy([&] { CreateControlEventArgs(&event, document.Get()); }),
            static_cast<Platform::HResult>(0x80004002u));
}

TEST_F(ControlEventsTest, HandlersThatHaveGoneAreDroppedAndFailingOnesReported) {
  const uint32_t gone[] = {0x800706BAu, 0x80010108u, 0x89020001u};
  std::vector<int> calls(3, 0);
  std::vector<Platform::EventRegistrationToken> tokens;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the loop variable changes and then ends, while the
    // handlers run later. Each handler counts its call before it raises its own code.
    tokens.push_back(control->AddViewerEvent([&calls, &gone, i](IViewerEvent*) {
      ++calls[i];
      Platform::ThrowRuntimeError(static_cast<Platform::HResult>(gone[i]));
    }));
  }
  size_t after = 0;
  // Registered after the three failing handlers and called for both pointer moves. A handler
  // reported as gone is dropped without keeping the event from those behind it.
  tokens.push_back(control->AddViewerEvent([&](IViewerEvent*) { ++after; }));
  Engine()->OnPointer(5, 5, E::PointerMove);
  Engine()->OnPointer(6, 6, E::PointerMove);
  // Two events were raised, yet each handler ran once: the first failure with one of these codes
  // removed it.
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(after, 2u);

  // A handler that fails in every event: the handlers after it miss that event, the failure goes
  // to the application, and the control runs on.
  const uint32_t unhandledBefore = Platform::Xaml::CApplication::Current()->GetUnhandledCount();
  size_t failing = 0;
  // Runs through the host's callback, which was registered during setup and so comes before the
  // handler that counts in after. Its exception is not one of the codes for a handler that has
  // gone, so it stays registered and is called for every event.
  handler = [&](IViewerEvent*) {
    ++failing;
    throw std::runtime_error("application handler failed");
  };
  after = 0;
  const uint32_t scroll = ScrollY();
  for (int i = 0; i < 3; ++i) Engine()->GetCanvas()->SetScrollY(ScrollY() + 20);
  Engine()->OnPointer(7, 7, E::PointerMove);
  host.Pump();
  // Three scrolls and one pointer move alone would give four events. More than four shows that the
  // failing handler was also called for the events that accompany them.
  EXPECT_GT(failing, 4u);
  EXPECT_EQ(after, 0u);
  EXPECT_EQ(Platform::Xaml::CApplication::Current()->GetUnhandledCount() - unhandledBefore, failing);
  // Three steps of 20 add up to 60: failures in the handler neither cancel nor repeat the
  // scrolling.
  EXPECT_EQ(ScrollY(), scroll + 60);
  handler = nullptr;
  Engine()->OnPointer(8, 8, E::PointerMove);
  // With the failing handler out of the way, the one behind it is called again. Its registration
  // outlasted the failures in front of it.
  EXPECT_EQ(after, 1u);
  // These handlers refer to locals of this test, and the detach in TearDown raises events, so they
  // have to be removed here.
  for (const auto& token : tokens) control->RemoveViewerEvent(token);
}

// A page of 200 × 300 pt with a Text note (PDF 20..60 × 200..240) whose popup the file keeps open.
std::string NotePdf() {
  // The bodies are numbered from 1 in the order listed, and the references depend on it: the note
  // is object 4 and names 5 as its popup, and the popup names 4 as its parent. Inserting a body
  // means renumbering them.
  return TQ::Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [4 0 R 5 0 R] >>",
      "<< /Type /Annot /Subtype /Text /Rect [20 200 60 240] /F 4 /Contents (note) /Popup 5 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [80 150 190 280] /Parent 4 0 R /Open true >>",
  });
}

TEST(ControlAnnotEventsTest, AnnotationAndPopupEventsCarryTheirPublicAnnotations) {
  {
    // The process id keeps the folders of test runs going on at the same time apart.
    TQ::Testing::CTempFolder folder("event-args-" + std::to_string(getpid()));
    ASSERT_TRUE(folder.Ok());
    CUiHost host;
    PDFOrvaneControl* control = host.Activate();
    E::IViewer* engine = control->GetEngineViewer();
    // Set before the document is attached, so the document is shown in this mode from the start.
    engine->GetConfig()->GetPDFConfig()->SetEditMode(3);
    CRuntimePtr<ViewableDocument> document = OpenViewable(folder.Write("note.pdf", NotePdf()));
    control->SetDocument(document.Get());
    host.Layout(600, 500);
    host.Pump();
    std::vector<std::string> annots, popups;
    host.onArgs = [&](IViewerEvent* args) {
      if (auto* a = dynamic_cast<ViewerEvent_PDF_Annot*>(args)) {
        CRuntimePtr<PDF::IAnnot> first = a->GetAnnot(), second = a->GetAnnot();
        ASSERT_TRUE(first);
        const char16_t* name = nullptr;
        dynamic_cast<Platform::IRuntimeObject*>(first.Get())->GetRuntimeClassName(&name);
        // A new wrapper on each call, over the same engine annotation.
        EXPECT_NE(first.Get(), second.Get());
        EXPECT_EQ(PDF::UnwrapAnnot(first.Get()), PDF::UnwrapAnnot(second.Get()));
        // Keeps the full runtime class name, unlike ClassOf, followed by the event code.
        annots.push_back(Narrow(name) + " " + std::to_string(a->GetEventCode()));
      } else if (auto* p = dynamic_cast<ViewerEvent_PopupActivity*>(args)) {
        CRuntimePtr<PDF::Popup> popup = p->GetPopup();
        // The popup is one of the shown document's annotations: its parent is the note.
        CRuntimePtr<PDF::IMarkupAnnot> parent = popup ? popup->GetParent() : nullptr;
        // Packs three facts into one string: whether there is a popup, whether its parent was
        // found, and whether it is open. The note in this file should give "popup of note open".
        popups.push_back(std::string(popup ? "popup" : "none") + (parent ? " of note" : "") +
                         (popup && popup->GetIsOpen() ? " open" : ""));
        // The rectangle comes with the event and must have a real width, in whichever way the
        // popup itself was resolved.
        EXPECT_GT(p->GetRect().width, 0);
      }
    };
    tq_rect page{};
    ASSERT_TRUE(engine->GetCanvas()->GetPageRect(0, page));
    const tq_point origin = engine->GetCanvas()->GetViewOrigin();
    const double scale = page.width / 200;
    // The page is 200 points wide, so the scale is view units per point. The point 40 across and
    // 80 down lies at PDF (40, 220), as 300 - 80 = 220, which is the centre of the note's
    // rectangle.
    const int32_t x = int32_t(page.x + origin.x + 40 * scale), y = int32_t(page.y + origin.y + 80 * scale);
    engine->OnPointer(x, y, E::PointerPress);
    engine->OnPointer(x, y, E::PointerRelease);
    // Cleared before the document is detached below, so the lists hold only the events up to the
    // end of the click.
    host.onArgs = nullptr;
    ASSERT_FALSE(annots.empty());
    // The press must come first, and as a sticky note: the annotation's own public class and not a
    // general one.
    EXPECT_EQ(annots.front(), "TQ.UWP.PDF.StickyNote " + std::to_string(E::TriggerMouseDown));
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.front(), "popup of note open");
    control->SetDocument(nullptr);
  }
  EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
}

}  // namespace
}  // namespace TQ::UWP::Testing
