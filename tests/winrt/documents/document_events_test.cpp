// Engine document events reaching the app's handlers through a document wrapper: the public event
// object of each kind, the answer the engine gets for each arrangement of handlers, events kept
// past their raise, and wrappers that go while the engine document stays.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/documents/acquisition_document.h"
#include "engine/documents/image_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "tests/winrt/support/result_of.h"

namespace TQ::UWP {
namespace {

using Testing::Boundary;
using Testing::ResultOf;

// One engine event of each kind the table covers, fresh for every raise (the engine raises events
// that live on its stack for one raise).
struct EventKind {
  const char* name;
  // Builds the event on the stack, raises it on the given document and returns what the engine
  // gets as the answer.
  std::function<bool(::TQ::PDF::CDoc*)> raise;
  // The class name that the handlers must see for this kind of event.
  const char16_t* publicClass;
};

std::vector<EventKind> EventKinds() {
  return {
      {"page event 12",
       [](::TQ::PDF::CDoc* doc) {
         CDocPageEvent event(12, doc, 3);
         return doc->OnEvent(&event);
       },
       u"TQ.UWP.DocPageEvent"},
      {"plain event 20",
       [](::TQ::PDF::CDoc* doc) {
         CDocPlainEvent event(20, doc);
         return doc->OnEvent(&event);
       },
       u"TQ.UWP.DocEvent"},
      {"field event",
       [](::TQ::PDF::CDoc* doc) {
         // Unlike the two events above, this one is built without the document, which comes into
         // it only as the object that OnEvent is called on. The font request below is the same.
         CDocFieldEvent event(nullptr, CDocFieldEvent::EventFormat, u"1,5", -1, -1);
         return doc->OnEvent(&event);
       },
       u"TQ.UWP.DocFieldEvent"},
      {"CJK font request",
       [](::TQ::PDF::CDoc* doc) {
         CDocCJKFontEvent event(1, 0, u"\u660e\u671d", nullptr);
         return doc->OnEvent(&event);
       },
       u"TQ.UWP.DocCJKFontEvent"},
  };
}

std::u16string ClassOf(Platform::IRuntimeObject* object) {
  // If the call leaves the name unset, the result is an empty string and not a read through null.
  const char16_t* name = nullptr;
  object->GetRuntimeClassName(&name);
  return name ? name : u"";
}

// The class of an object handed out as one of its interfaces.
template <class Interface>
std::u16string ClassOf(Interface* object) {
  // The cast gives the exact parameter type of the function above. Overload resolution prefers
  // that one to this template, so the call does not recurse.
  return ClassOf(Platform::RtCast<Platform::IRuntimeObject>(object));
}

// EngineOwn stands for whatever the bare document answers to the same event. The test measures it
// for each kind instead of assuming true or false.
enum class Answer { EngineOwn, True, False };

struct Arrangement {
  const char* name;
  // Sets up the wrapper's handlers; may let go of the wrapper.
  std::function<void(Platform::CRuntimePtr<BaseDocument>&, std::vector<std::u16string>& seen)> arrange;
  // The answer the engine must get, followed by the number of entries the handlers must have left
  // in the list.
  Answer answer;
  size_t calls;
};

std::vector<Arrangement> Arrangements() {
  // Makes a handler that notes the class of the event and gives a fixed answer. It refers to the
  // list by reference, so the list has to outlive the wrapper that holds the handler.
  const auto record = [](std::vector<std::u16string>& seen, bool answer) {
    return [&seen, answer](IDocEvent* ev) {
      seen.push_back(ClassOf(ev));
      return answer;
    };
  };
  // The first two rows differ although neither has an app handler at the time of the raise.
  // Without one ever added the engine answers for itself; once one was added and removed, the
  // wrapper is still the sink and answers true.
  return {
      {"no app handler yet", [](auto&, auto&) {}, Answer::EngineOwn, 0},
      {"app handler added and removed",
       [record](auto& doc, auto& seen) { doc->RemoveDocEvents(doc->AddDocEvents(record(seen, false))); },
       Answer::True, 0},
      {"one handler answering true",
       [record](auto& doc, auto& seen) { doc->AddDocEvents(record(seen, true)); }, Answer::True, 1},
      {"two handlers answering true then false",
       [record](auto& doc, auto& seen) {
         // Both handlers run and the answer of the last one counts: true then false gives false.
         // The next row has the reverse order and gives true, so an early false does not stop the
         // handlers after it.
         doc->AddDocEvents(record(seen, true));
         doc->AddDocEvents(record(seen, false));
       },
       Answer::False, 2},
      {"two handlers answering false then true",
       [record](auto& doc, auto& seen) {
         doc->AddDocEvents(record(seen, false));
         doc->AddDocEvents(record(seen, true));
       },
       Answer::True, 2},
      {"a handler that throws",
       [](auto& doc, auto& seen) {
         // The entry is made before the throw, so the call is counted. The exception does not get
         // through to the engine, which receives false.
         doc->AddDocEvents([&seen](IDocEvent*) -> bool {
           seen.push_back(u"threw");
           throw CException(ErrorInvalidUse);
         });
       },
       Answer::False, 1},
      {"the wrapper gone before the event",
       [record](auto& doc, auto& seen) {
         // The handler goes with the wrapper: nothing is recorded and the engine document answers
         // for itself.
         doc->AddDocEvents(record(seen, true));
         doc = nullptr;
       },
       Answer::EngineOwn, 0},
  };
}

TEST(DocumentEvents, EachArrangementOfHandlersGivesTheEngineItsAnswer) {
  for (const EventKind& kind : EventKinds()) {
    // What the document answers by itself: the rows that leave the engine alone must match it.
    const bool own = kind.raise(::TQ::PDF::CDoc::CreateNew().Get());
    for (const Arrangement& row : Arrangements()) {
      SCOPED_TRACE(std::string(kind.name) + " / " + row.name);
      // Each row gets a new engine document, so no sink or handler of an earlier row can affect
      // it.
      ISmartPtr<::TQ::PDF::CDoc> engine = ::TQ::PDF::CDoc::CreateNew();
      // Declared outside the inner block because the handlers write to it; the wrapper that holds
      // them goes at the end of that block.
      std::vector<std::u16string> seen;
      {
        Platform::CRuntimePtr<BaseDocument> doc = WrapBaseDocument(engine.Get());
        // The wrapper is passed by reference, and the last row sets it to null here, before the
        // event is raised.
        row.arrange(doc, seen);
        const bool answer = kind.raise(engine.Get());
        EXPECT_EQ(answer, row.answer == Answer::EngineOwn ? own : row.answer == Answer::True);
        // This stops the test at a wrong count, since the loop below would pass without checking
        // anything if the list were empty.
        ASSERT_EQ(seen.size(), row.calls);
        for (const std::u16string& name : seen) {
          // The throwing handler records this word in place of a class name, so there is no class
          // to compare.
          if (name != u"threw") {
            EXPECT_TRUE(name == kind.publicClass);
          }
        }
      }
      // No sink is left behind: the engine document answers alone again.
      EXPECT_EQ(engine->GetObserver(), nullptr);
      // Raised once more after the wrapper has gone, and the answer has to be the one measured on
      // the bare document.
      EXPECT_EQ(kind.raise(engine.Get()), own);
    }
  }
}

TEST(DocumentEvents, APageEventCarriesItsPageAndAKeptEventReadsItsCopies) {
  ISmartPtr<::TQ::PDF::CDoc> engine = ::TQ::PDF::CDoc::CreateNew();
  Platform::CRuntimePtr<BaseDocument> doc = WrapBaseDocument(engine.Get());
  Platform::CRuntimePtr<IDocEvent> kept;
  int32_t page = -1;
  doc->AddDocEvents([&](IDocEvent* ev) {
    // Holding a pointer past the handler keeps the public event object in being after the raise
    // has ended.
    kept = Platform::CRuntimePtr<IDocEvent>(ev);
    page = Platform::RtCast<DocPageEvent>(ev)->GetPage();
    // Marks the event and then answers false. The engine must still get true, and its own event
    // must show as handled, so the mark is carried back from the public object.
    ev->PutHandled(true);
    return false;
  });
  {
    // The inner block ends the life of the engine event before the kept object is read.
    CDocPageEvent event(12, engine.Get(), 7);
    // The handler's own answer is false, but it marked the event handled.
    EXPECT_TRUE(engine->OnEvent(&event));
    EXPECT_TRUE(event.IsHandled());
  }
  // The engine event is gone; the kept object answers from what it copied.
  ASSERT_TRUE(kept);
  EXPECT_EQ(page, 7);
  EXPECT_EQ(kept->GetKind(), 12);
  EXPECT_TRUE(kept->GetHandled());
  // The mark can still be changed with the engine event gone, so it is held in the public object
  // itself.
  kept->PutHandled(false);
  EXPECT_FALSE(kept->GetHandled());
}

TEST(DocumentEvents, TheDocumentOfAnEventIsANewWrapperOfItsKindOrNull) {
  struct Case {
    const char* name;
    // The table holds a reference to each engine document, which keeps them in being while the
    // wrappers in the loop come and go.
    ISmartPtr<TQ::IBaseDocument> engine;
    std::u16string wrapper;  // empty: null
    Platform::HResult result;
  };
  const std::vector<Case> cases = {
      {"image document", ISmartPtr<TQ::IBaseDocument>(MakeRef<CImageDocument>().Get()),
       u"TQ.UWP.ImageDocument", 0},
      {"acquisition document", ISmartPtr<TQ::IBaseDocument>(MakeRef<CAcquisitionDocument>().Get()),
       u"TQ.UWP.AcquisitionDocument", 0},
      {"PDF document", ISmartPtr<TQ::IBaseDocument>(::TQ::PDF::CDoc::CreateNew().Get()),
       u"TQ.UWP.PDF.Document", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The app holds only the general wrapper here, so the specific class seen in the handler must
    // come from the mapping by kind.
    Platform::CRuntimePtr<BaseDocument> doc = WrapBaseDocument(c.engine.Get());
    Platform::CRuntimePtr<IBaseDocument> seen;
    Platform::HResult result = 0;
    doc->AddDocEvents([&](IDocEvent* ev) {
      // The result is caught inside the handler. An exception leaving it would reach the test only
      // as a false answer, without its code.
      result = ResultOf([&] { seen = ev->GetDocument(); });
      return true;
    });
    CDocPlainEvent event(20, c.engine.Get());
    // The engine's sink is the wrapper's adapter.
    ASSERT_NE(c.engine->GetObserver(), nullptr);
    // The sink is called directly, so the answer is the one of the wrapper and its handler, with
    // no handling by the document around it.
    EXPECT_TRUE(c.engine->GetObserver()->OnDocEvent(&event));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen ? ClassOf(seen.Get()) : u"", c.wrapper);
    if (seen) {
      // The new wrapper must stand for the very document that raised the event, not just for one
      // of the same kind.
      EXPECT_EQ(UnwrapDocument(seen.Get()), c.engine.Get());
      // A wrapper made on the way leaves the app's wrapper the sink.
      EXPECT_TRUE(doc->GetImplementation()->IsEventSink());
    }
  }
}

TEST(DocumentEvents, RaiseDocEventAnswersTheLastHandlerAndRefusesNull) {
  ISmartPtr<CImageDocument> engine = MakeRef<CImageDocument>();
  Platform::CRuntimePtr<BaseDocument> doc = WrapBaseDocument(engine.Get());
  CDocPlainEvent event(20, engine.Get());
  // One public event is raised three times below, with the handlers changed in between, so a
  // different answer comes from the handlers and not from the event.
  Platform::CRuntimePtr<IDocEvent> ev = MakePublicDocEvent(&event);
  // Only the built-in handler: true.
  EXPECT_TRUE(doc->RaiseDocEvent(ev.Get()));
  // The app's handler runs after the built-in one, so its false replaces the built-in true until
  // it is removed by its token.
  const auto token = doc->AddDocEvents([](IDocEvent*) { return false; });
  EXPECT_FALSE(doc->RaiseDocEvent(ev.Get()));
  doc->RemoveDocEvents(token);
  EXPECT_TRUE(doc->RaiseDocEvent(ev.Get()));
  // The two nulls fail differently: a null event is an engine error passed through the boundary,
  // and a null handler is the platform's own invalid pointer result.
  EXPECT_EQ(ResultOf([&] { doc->RaiseDocEvent(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { doc->AddDocEvents(nullptr); }), Platform::kInvalidPointer);
  // The counterpart of MakePublicDocEvent, called while the engine event on this stack frame is
  // still there.
  DetachPublicDocEvent(ev.Get());
}

TEST(DocumentEvents, ALaterWrapperWithHandlersTakesTheSinkAndGivesItBackWhenItGoes) {
  ISmartPtr<CImageDocument> engine = MakeRef<CImageDocument>();
  Platform::CRuntimePtr<BaseDocument> first = WrapBaseDocument(engine.Get());
  int firstCalls = 0, secondCalls = 0;
  // The comma operator counts the call and then gives true as the answer.
  first->AddDocEvents([&](IDocEvent*) { return ++firstCalls, true; });
  {
    // A second wrapper alone does not take over: the first stays the sink until the second one
    // gets a handler.
    Platform::CRuntimePtr<BaseDocument> second = WrapBaseDocument(engine.Get());
    EXPECT_TRUE(first->GetImplementation()->IsEventSink());
    second->AddDocEvents([&](IDocEvent*) { return ++secondCalls, false; });
    EXPECT_TRUE(second->GetImplementation()->IsEventSink());
    CDocPlainEvent event(20, engine.Get());
    // The false comes from the second wrapper's handler. The first one is not asked, as the
    // counters at the end confirm.
    EXPECT_FALSE(engine->GetObserver()->OnDocEvent(&event));
  }
  // When the second wrapper goes, the sink returns to the first one, whose handler is still
  // registered.
  EXPECT_TRUE(first->GetImplementation()->IsEventSink());
  CDocPlainEvent event(20, engine.Get());
  EXPECT_TRUE(engine->GetObserver()->OnDocEvent(&event));
  // Two events were raised and each counter is 1, so each event reached one wrapper and not both.
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  // With no wrapper left there is nothing to return the sink to, and the document ends without an
  // observer.
  first = nullptr;
  EXPECT_EQ(engine->GetObserver(), nullptr);
}

TEST(DocumentEvents, HandlersOnADocumentClassHearItsEngineDocument) {
  ISmartPtr<CImageDocument> engine = MakeRef<CImageDocument>();
  Platform::CRuntimePtr<ImageDocument> doc = WrapImageDocument(engine);
  std::vector<std::u16string> seen;
  // Adding the handler through the document class is enough to put a sink on the engine document.
  const auto token = doc->AddDocEvents([&](IDocEvent* ev) {
    seen.push_back(ClassOf(ev));
    return false;
  });
  ASSERT_NE(engine->GetObserver(), nullptr);
  CDocPageEvent event(12, engine.Get(), 2);
  EXPECT_FALSE(engine->GetObserver()->OnDocEvent(&event));
  EXPECT_EQ(seen, std::vector<std::u16string>{u"TQ.UWP.DocPageEvent"});
  // With the app's handler gone the built-in one answers.
  doc->RemoveDocEvents(token);
  CDocPlainEvent plain(20, engine.Get());
  // The wrapper stays the sink after its app handler is removed. The built-in answer is true, and
  // the list keeps its single entry from before.
  EXPECT_TRUE(engine->GetObserver()->OnDocEvent(&plain));
  EXPECT_EQ(seen.size(), 1u);
  // Dropping the document wrapper also takes the sink off the engine document, which the test
  // still holds.
  doc = nullptr;
  EXPECT_EQ(engine->GetObserver(), nullptr);
}

}  // namespace
}  // namespace TQ::UWP
