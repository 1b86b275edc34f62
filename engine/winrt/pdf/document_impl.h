#pragma once
// TQ.UWP.PDF.Document: one PDF document for the app. Loading, saving, revisions, combining pages
// of other documents and PDF/A conversion go to the engine document; the two progress bridges
// turn the engine's callbacks into the document's CombineStatus and PDFAStatus events.
//
// The parts of the document that wrappers reach without counting (resources, optimiser,
// annotation lists …) are anchored on the engine document: whenever its content is replaced
// (a load, a close, another revision) its anchors are bumped, so such wrappers raise
// ErrorInvalidUse instead of reaching parts that have gone.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/pdf/articles.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_resources.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/message_pdfa.h"
#include "tq/uwp/pdf/named_dests.h"
#include "tq/uwp/pdf/optimizer.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/pages.h"

namespace TQ::PDF {
class IDocumentEx;
}

namespace TQ::UWP::PDF {

// A new Document over the engine document, taking over the reference; null for null. Every
// hand-out of a PDF document (the factory, the document wrapping, part documents, events) goes
// through it.
Platform::CRuntimePtr<Document> MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx> document);

namespace Impl {

// The engine's combine progress on its way to a Document's CombineStatus event. Holds the
// Document weakly: once it has gone, the answer is false and the combine stops.
class CCombineStatusNative final : public ::TQ::PDF::ICombineStatus {
 public:
  explicit CCombineStatusNative(Document* owner) : m_owner(owner) {}
  bool OnProgress(uint32_t index, uint32_t count) override;

 private:
  Platform::CWeakRef<Document> m_owner;
};

// The engine's PDF/A messages on their way to a Document's PDFAStatus event, each as a new
// MessagePDFA that holds a copy of the code and expires when the raise returns. A null message
// answers true; once the Document has gone the answer is false and the conversion stops.
class CStatusPDFA final : public ::TQ::PDF::IStatusPDFA {
 public:
  explicit CStatusPDFA(Document* owner) : m_owner(owner) {}
  bool OnMessage(::TQ::PDF::IMessagePDFA* message) override;

 private:
  Platform::CWeakRef<Document> m_owner;
};

class CDocument final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::PDF::IDocumentEx> {
 public:
  using CombineHandler = std::function<bool(uint32_t index, uint32_t count)>;
  using PDFAHandler = std::function<bool(MessagePDFA* message)>;

  explicit CDocument(ISmartPtr<::TQ::PDF::IDocumentEx> document);
  ~CDocument();

  // The bridges and the calls that raise events hold the public object weakly.
  void Attach(Document* self);

  // The path of the last successful OpenFile; empty after the other loads, a full save and Close.
  Platform::HString GetFileName() const;
  bool GetCanSaveIncremental() const;

  // A null or busy stream raises ErrorInvalidUse; the stream is rewound and becomes the
  // document's source. A failed load leaves the content as it was.
  void Load(SequentialStream* stream);
  // Mode 0 loads the first page's part, modes 1 and 2 only read "E" and "L". A null or busy
  // stream raises ErrorInvalidParam; the stream is read from where it stands.
  uint64_t LoadLinearized(SequentialStream* stream, int32_t mode);
  // The file stays open as the source; a null path raises ErrorInvalidParam.
  void OpenFile(const Platform::HString& path);
  // Each returns the stream's size afterwards; a null or busy stream raises ErrorInvalidUse,
  // and so does a document without a catalog or with a combine pending.
  uint64_t Save(SequentialStream* stream);
  uint64_t SaveIncremental(SequentialStream* stream);
  // ErrorOutOfRange at or past the number of revisions (0xFFFFFFFF among them).
  void SelectRevision(uint32_t index);

  // A null source, or an object that stands for no document, raises ErrorInvalidParam.
  void BeginCombine(IBaseDocument* source, uint32_t flags);
  void CombinePage(uint32_t sourcePage, uint32_t targetIndex, uint32_t annotKinds);
  // Raises CombineStatus before each source page and stops at the first false answer.
  void CombineAll(uint32_t targetIndex, uint32_t annotKinds);
  void EndCombine();
  // Raises PDFAStatus for every message; a false answer ends it with ErrorBreakProcessing.
  void ConvertToPDFA(int32_t level, uint32_t options);
  // The catalog's "Collection"; null without one unless asked to create it.
  Platform::CRuntimePtr<Portfolio> GetPortfolio(bool create);
  void RemovePortfolio();

  // With no app handler the answer is true (go on); otherwise the last handler's answer, so an
  // app handler always decides. A handler's failure goes to the caller.
  bool RaiseCombineStatus(uint32_t index, uint32_t count);
  bool RaisePDFAStatus(MessagePDFA* message);

  Platform::EventRegistrationToken AddCombineStatus(CombineHandler handler);
  void RemoveCombineStatus(Platform::EventRegistrationToken token);
  Platform::EventRegistrationToken AddPDFAStatus(PDFAHandler handler);
  void RemovePDFAStatus(Platform::EventRegistrationToken token);

  // The engine close through the BaseDocument (which bumps the anchors); the wrapper stays
  // usable and holds an empty document afterwards.
  void CloseDocument();
  void Close() { CloseDocument(); }

  // The parts of the document: a new wrapper on every call, but the one Pages object, which is
  // kept until the content is replaced.
  Platform::CRuntimePtr<DocProperties> GetProperties();
  Platform::CRuntimePtr<Pages> GetPages();
  Platform::CRuntimePtr<EmbeddedFiles> GetEmbeddedFiles();
  Platform::CRuntimePtr<DocResources> GetResources();
  Platform::CRuntimePtr<Optimizer> GetOptimizer();
  Platform::CRuntimePtr<OutlineItem> GetOutlines();
  Platform::CRuntimePtr<NamedDests> GetNamedDests();
  Platform::CRuntimePtr<Articles> GetArticles();
  // The item leading to the page, else the first one met leading to the nearest earlier page;
  // ErrorInvalidParam at or past the page count.
  Platform::CRuntimePtr<OutlineItem> FindOutlineItem(uint32_t pageIndex);
  Platform::CRuntimePtr<FormFields> GetFormFields();
  Platform::CRuntimePtr<Layers> GetLayers();

  ::TQ::PDF::IDocumentEx* GetEngine() const noexcept { return m_document.Get(); }
  // The Pages wrapper kept from an earlier request, null once the content it was made for has
  // been replaced (by any route: the kept wrapper's anchor went stale).
  Platform::CRuntimePtr<Pages> GetKeptPages();
  void KeepPages(Platform::CRuntimePtr<Pages> pages);

 private:
  // Every anchor on the engine document goes stale and the kept parts are dropped.
  void ContentReplaced();
  // The engine document the part wrappers are anchored on.
  ::TQ::PDF::CDoc* EngineDoc() const;

  Platform::CWeakRef<Document> m_self;
  Platform::CEventSource<uint32_t, uint32_t, bool*> m_combineStatus;
  Platform::CEventSource<MessagePDFA*, bool*> m_pdfaStatus;
  // Made at the first CombineAll and ConvertToPDFA, kept while the Document lives.
  std::unique_ptr<CCombineStatusNative> m_combineBridge;
  std::unique_ptr<CStatusPDFA> m_pdfaBridge;
  Platform::CRuntimePtr<Pages> m_pages;
  CAnchor m_pagesAnchor;
};

// For the boundary sweep: a Document over a new empty engine document.
Platform::CRuntimePtr<Document> SampleDocument();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
