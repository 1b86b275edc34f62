// The event part every document kind shares: a ready-made event gets the document as its source,
// reaches the user's handler, and a value commit that is not final yet comes back to the handler
// as a validate event, whichever kind of document raises it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/einvoice/zugferd_document.h"
#include "engine/pdf/objects/dom/doc.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

// Notes the trigger of every field event and answers as told for the first and later deliveries.
class CFieldObserver final : public IDocEvents {
 public:
  bool OnDocEvent(IDocEvent* event) override {
    auto* field = dynamic_cast<IDocFieldEventEx*>(event);
    if (!field) return false;
    triggers.push_back(field->GetTrigger()->GetCode());
    sources.push_back(event->GetData().Get());
    return triggers.size() == 1 ? handleFirst : handleLater;
  }

  bool handleFirst = false;
  bool handleLater = false;
  std::vector<int32_t> triggers;
  std::vector<IRefObject*> sources;
};

struct Document {
  const char* name;
  std::function<ISmartPtr<IBaseDocument>()> make;
  // The kind's delivery of a ready-made event.
  std::function<bool(IBaseDocument*, IDocEvent*)> deliver;
};

std::vector<Document> Documents() {
  return {
      {"PDF", [] { return ISmartPtr<IBaseDocument>(PDF::CDoc::CreateNew().Get()); },
       [](IBaseDocument* d, IDocEvent* e) { return static_cast<PDF::CDoc*>(d)->OnEvent(e); }},
      {"ZUGFeRD invoice", [] { return ISmartPtr<IBaseDocument>(MakeRef<ZUGFeRD::CInvoiceDocument>().Get()); },
       [](IBaseDocument* d, IDocEvent* e) { return static_cast<ZUGFeRD::CInvoiceDocument*>(d)->OnEvent(e); }},
      {"e-invoice", [] { return ISmartPtr<IBaseDocument>(MakeRef<EInvoice::CInvoiceDocument>().Get()); },
       [](IBaseDocument* d, IDocEvent* e) {
         return static_cast<EInvoice::CInvoiceDocument*>(d)->OnEvent(e);
       }},
  };
}

TEST(DocumentEvents, AnUnfinishedCommitComesBackAsValidateInEveryKind) {
  constexpr int32_t kKeystroke = PDF::CPDFEvent::TriggerKeystroke;
  constexpr int32_t kValidate = PDF::CPDFEvent::TriggerValidate;
  struct Case {
    const char* name;
    bool final;
    bool handleFirst;
    bool handleLater;
    std::vector<int32_t> triggers;
    bool result;
  };
  const Case cases[] = {
      {"unhandled twice", false, false, false, {kKeystroke, kValidate}, false},
      {"handled by the validation", false, false, true, {kKeystroke, kValidate}, true},
      // The first answer is not taken back by the second delivery.
      {"handled first only", false, true, false, {kKeystroke, kValidate}, true},
      {"final: once", true, false, true, {kKeystroke}, false},
  };
  for (const Document& kind : Documents()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
      // The handler outlives the document, which tells it when it goes.
      CFieldObserver observer;
      ISmartPtr<IBaseDocument> document = kind.make();
      observer.handleFirst = c.handleFirst;
      observer.handleLater = c.handleLater;
      document->SetObserver(&observer);
      CDocFieldEvent event(nullptr, CDocFieldEvent::EventValueCommit, u"1", -1, -1);
      if (c.final) event.MarkFinal();
      EXPECT_EQ(kind.deliver(document.Get(), &event), c.result);
      EXPECT_EQ(observer.triggers, c.triggers);
      for (IRefObject* source : observer.sources) EXPECT_EQ(source, static_cast<IRefObject*>(document.Get()));
    }
  }
}

TEST(DocumentEvents, WithoutAHandlerEventsStayUnhandledAndANullEventIsRefused) {
  for (const Document& kind : Documents()) {
    SCOPED_TRACE(kind.name);
    ISmartPtr<IBaseDocument> document = kind.make();
    CDocFieldEvent event(nullptr, CDocFieldEvent::EventValueCommit, u"1", -1, -1);
    EXPECT_FALSE(kind.deliver(document.Get(), &event));
    EXPECT_EQ(event.GetTrigger()->GetCode(), PDF::CPDFEvent::TriggerKeystroke);
    EXPECT_EQ(ErrorOf([&] { kind.deliver(document.Get(), nullptr); }), ErrorInvalidParam);
    // A document with pages prints; one without has nothing to print. Invoices do not print yet.
    if (std::string(kind.name).find("invoice") != std::string::npos) {
      EXPECT_EQ(ErrorOf([&] { document->CreatePrintProvider(); }), ErrorNotImplemented);
      continue;
    }
    CPrintProvider* provider = nullptr;
    const EngineErrorCode error = ErrorOf([&] { provider = document->CreatePrintProvider(); });
    if (provider) {
      EXPECT_EQ(error, 0);
      EXPECT_GT(provider->GetSheetCount(), 0u);
      provider->Release();
    } else {
      EXPECT_EQ(error, ErrorInvalidUse);
    }
  }
}

}  // namespace
}  // namespace TQ
