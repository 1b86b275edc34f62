/*
 * Presents an engine PDF document as the public Document object and forwards loading, saving,
 * revisions, combining and PDF/A conversion to it. Calls that swap the content end in
 * ContentReplaced, which makes part wrappers handed out earlier stale and drops the kept Pages
 * object. During CombineAll and ConvertToPDFA the engine calls back into a bridge, which resolves
 * its weak owner and raises the document's event; the handler's bool travels back the same way and
 * tells the engine whether to go on. The part getters narrow the engine document through EngineDoc
 * before they build a wrapper on it.
 */
#include "engine/winrt/pdf/document_impl.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/portfolio_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/pdf/resources_impl.h"

namespace TQ::UWP::PDF {

Platform::CRuntimePtr<Document> MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx> document) {
  if (!document) return nullptr;
  return Document::FromImpl(std::make_unique<Impl::CDocument>(std::move(document)));
}

namespace Impl {

namespace {

// The engine stream of a stream the app handed in, or `error` when there is none to use now.
IStream* UsableStream(SequentialStream* stream, EngineErrorCode error) {
  // The null test has to stay first, since the other two call through the pointer. The caller
  // picks the code: Load and both saves pass ErrorInvalidUse, LoadLinearized passes
  // ErrorInvalidParam.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(error);
  return stream->GetEngineStream();
}

// Runs a raise with a fresh answer slot: true with no handler, the last handler's otherwise.
template <class Source, class... Args>
bool Decide(Source& source, Args... args) {
  // Without this early return an event nobody listens to would yield the initial false and stop
  // the engine. With two handlers answering false and then true, both write the same slot, so the
  // result is true.
  if (!source.HasHandlers()) return true;
  bool answer = false;
  source.Raise(args..., &answer);
  return answer;
}

}  // namespace

bool CCombineStatusNative::OnProgress(uint32_t index, uint32_t count) {
  // The resolved reference is held until the raise returns, so a handler that releases the
  // Document can't destroy it in the middle of this call.
  Platform::CRuntimePtr<Document> owner = m_owner.Resolve();
  if (!owner) return false;
  return owner->GetImplementation()->RaiseCombineStatus(index, count);
}

bool CStatusPDFA::OnMessage(::TQ::PDF::IMessagePDFA* message) {
  if (!message) return true;
  Platform::CRuntimePtr<Document> owner = m_owner.Resolve();
  if (!owner) return false;
  Platform::CRuntimePtr<MessagePDFA> wrapper =
      MessagePDFA::FromValues(static_cast<uint32_t>(message->GetCode()));
  // The engine message lives only for this call: a handler that keeps the wrapper reads
  // ErrorInvalidUse afterwards, however the raise ended.
  struct Expiry {
    MessagePDFA* message;
    ~Expiry() { message->Expire(); }
  } expiry{wrapper.Get()};
  // The answer is computed before the locals are destroyed. They go in reverse order, so expiry
  // runs while wrapper still holds the object its raw pointer names; declaring them the other way
  // round would break that.
  return owner->GetImplementation()->RaisePDFAStatus(wrapper.Get());
}

// The parts a Document hands out belong to the document the app holds: once the last wrapper
// over it went, they go stale like the parts of replaced content.
CDocument::CDocument(ISmartPtr<::TQ::PDF::IDocumentEx> document) : TDocumentImpl(std::move(document)) {
  // Several Documents may stand over one engine document, so holders are registered per engine
  // document and the destructor takes this one off again. The member is used because the parameter
  // has already been moved from.
  CAnchor::AddHolder(m_document.Get());
}

CDocument::~CDocument() {
  // The bridges go first: nothing may raise into the event sources once they shut down.
  m_combineBridge.reset();
  m_pdfaBridge.reset();
  m_pages.Reset();
  m_combineStatus.Clear();
  m_pdfaStatus.Clear();
  // Still valid here: m_document belongs to the base class, whose destructor runs only after this
  // body.
  CAnchor::RemoveHolder(m_document.Get());
}

// Has to run before CombineAll or ConvertToPDFA, because both resolve m_self to give their bridge
// its owner, and a bridge is built only once.
void CDocument::Attach(Document* self) { m_self = Platform::CWeakRef<Document>(self); }

Platform::HString CDocument::GetFileName() const {
  const char16_t* path = m_document->GetPath();
  return path ? Platform::HString(path) : Platform::HString();
}

bool CDocument::GetCanSaveIncremental() const { return m_document->CanSaveIncrementally(); }

void CDocument::Load(SequentialStream* stream) {
  IStream* source = UsableStream(stream, ErrorInvalidUse);
  source->Rewind();
  m_document->Open(source);
  // Reached only when Open returns normally. If it throws, the anchors stay current and existing
  // part wrappers go on working with the unchanged content.
  ContentReplaced();
}

uint64_t CDocument::LoadLinearized(SequentialStream* stream, int32_t mode) {
  IStream* source = UsableStream(stream, ErrorInvalidParam);
  const uint64_t result = m_document->LoadLinearized(source, mode);
  // The other modes only read values and leave the content in place, so the wrappers already
  // handed out must stay usable.
  if (mode == 0) ContentReplaced();
  return result;
}

void CDocument::OpenFile(const Platform::HString& path) {
  if (path.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // No memory limit: the file is never read in whole but stays open as the source.
  m_document->OpenFile(path.Data(), 0);
  ContentReplaced();
}

uint64_t CDocument::Save(SequentialStream* stream) {
  IStream* output = UsableStream(stream, ErrorInvalidUse);
  output->Rewind();
  return m_document->Save(output);
}

uint64_t CDocument::SaveIncremental(SequentialStream* stream) {
  IStream* output = UsableStream(stream, ErrorInvalidUse);
  // Tested before the rewind, so a refused save leaves the stream's position as it was.
  if (!m_document->CanSaveIncrementally()) ThrowEngineError(ErrorInvalidUse);
  output->Rewind();
  return m_document->SaveIncremental(output);
}

void CDocument::SelectRevision(uint32_t index) {
  // The engine counts revisions in int32: indexes past its range are past every file's count.
  if (index > static_cast<uint32_t>(INT32_MAX)) ThrowEngineError(ErrorOutOfRange);
  ::TQ::PDF::IDocProperties* props = m_document->GetDocProperties();
  // Has to be read before the switch, as afterwards it would equal index. Selecting the revision
  // that is already current then keeps the Pages object and the part wrappers valid.
  const int32_t before = props->GetCurrentRevision();
  m_document->SelectRevision(static_cast<int32_t>(index));
  // Another revision brings another catalog: what was reached through the old one has gone.
  if (static_cast<int32_t>(index) != before) ContentReplaced();
}

// Opens a combine that CombinePage or CombineAll fills and EndCombine finishes; until then the
// document can't be saved.
void CDocument::BeginCombine(IBaseDocument* source, uint32_t flags) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  TQ::IBaseDocument* engine = UnwrapDocument(source);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_document->BeginCombine(engine, flags);
}

void CDocument::CombinePage(uint32_t sourcePage, uint32_t targetIndex, uint32_t annotKinds) {
  m_document->CombinePage(sourcePage, targetIndex, annotKinds);
}

void CDocument::CombineAll(uint32_t targetIndex, uint32_t annotKinds) {
  // A handler may let go of the app's last reference meanwhile: the Document lives to the end.
  Platform::CRuntimePtr<Document> keep = m_self.Resolve();
  if (!m_combineBridge) m_combineBridge = std::make_unique<CCombineStatusNative>(keep.Get());
  m_document->CombineAllPages(targetIndex, annotKinds, m_combineBridge.get());
}

void CDocument::EndCombine() { m_document->EndCombine(); }

void CDocument::ConvertToPDFA(int32_t level, uint32_t options) {
  Platform::CRuntimePtr<Document> keep = m_self.Resolve();
  if (!m_pdfaBridge) m_pdfaBridge = std::make_unique<CStatusPDFA>(keep.Get());
  // The cast only changes the type the engine expects: a set top bit, as in 0x80000000, arrives as
  // a negative number with the same bits.
  m_document->ConvertToPDFA(level, static_cast<int32_t>(options), m_pdfaBridge.get());
}

Platform::CRuntimePtr<Portfolio> CDocument::GetPortfolio(bool create) {
  return MakePortfolio(EngineDoc(), create);
}
void CDocument::RemovePortfolio() { m_document->RemovePortfolio(); }

bool CDocument::RaiseCombineStatus(uint32_t index, uint32_t count) {
  return Decide(m_combineStatus, index, count);
}

bool CDocument::RaisePDFAStatus(MessagePDFA* message) { return Decide(m_pdfaStatus, message); }

Platform::EventRegistrationToken CDocument::AddCombineStatus(CombineHandler handler) {
  // Refused at registration, because an empty std::function would otherwise throw only later, in
  // the middle of a combine. The lambda turns the handler's return value into a write to the
  // answer slot that Decide passes along.
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_combineStatus.Add([handler = std::move(handler)](uint32_t index, uint32_t count, bool* answer) {
    *answer = handler(index, count);
  });
}

void CDocument::RemoveCombineStatus(Platform::EventRegistrationToken token) { m_combineStatus.Remove(token); }

Platform::EventRegistrationToken CDocument::AddPDFAStatus(PDFAHandler handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_pdfaStatus.Add(
      [handler = std::move(handler)](MessagePDFA* message, bool* answer) { *answer = handler(message); });
}

void CDocument::RemovePDFAStatus(Platform::EventRegistrationToken token) { m_pdfaStatus.Remove(token); }

void CDocument::CloseDocument() {
  TDocumentImpl::CloseDocument();
  // Also needed for the kept Pages object, which would otherwise hold on to the closed content's
  // wrapper until the next request.
  ContentReplaced();
}

Platform::CRuntimePtr<Pages> CDocument::GetKeptPages() {
  // Covers content replaced by another route than this object, for instance through a second
  // Document over the same engine document: that bumps the shared anchors but can't clear this
  // m_pages.
  if (m_pages && !m_pagesAnchor.IsCurrent()) {
    m_pages.Reset();
    m_pagesAnchor = CAnchor();
  }
  return m_pages;
}

void CDocument::KeepPages(Platform::CRuntimePtr<Pages> pages) {
  m_pages = std::move(pages);
  // The anchor records the content as it is now, so pages must have been made for the current
  // content. A null argument clears the pair.
  m_pagesAnchor = m_pages ? CAnchor(m_document.Get()) : CAnchor();
}

::TQ::PDF::CDoc* CDocument::EngineDoc() const {
  // A null result means the engine object is some other implementation of the interface; the part
  // wrappers need the concrete class, so the getters raise ErrorInvalidUse in that case.
  auto* doc = dynamic_cast<::TQ::PDF::CDoc*>(m_document.Get());
  if (!doc) ThrowEngineError(ErrorInvalidUse);
  return doc;
}

Platform::CRuntimePtr<DocProperties> CDocument::GetProperties() { return MakeDocProperties(EngineDoc()); }

Platform::CRuntimePtr<Pages> CDocument::GetPages() {
  // Two calls in a row return the same object; after a Load or a change of revision the kept one
  // is gone and a new one is made and stored.
  if (Platform::CRuntimePtr<Pages> kept = GetKeptPages()) return kept;
  Platform::CRuntimePtr<Pages> pages = MakePages(EngineDoc());
  KeepPages(pages);
  return pages;
}

Platform::CRuntimePtr<EmbeddedFiles> CDocument::GetEmbeddedFiles() { return MakeEmbeddedFiles(EngineDoc()); }

Platform::CRuntimePtr<DocResources> CDocument::GetResources() { return MakeDocResources(EngineDoc()); }

Platform::CRuntimePtr<Optimizer> CDocument::GetOptimizer() { return MakeOptimizer(EngineDoc()); }
Platform::CRuntimePtr<OutlineItem> CDocument::GetOutlines() { return MakeOutlines(EngineDoc()); }
Platform::CRuntimePtr<NamedDests> CDocument::GetNamedDests() { return MakeNamedDests(EngineDoc()); }
Platform::CRuntimePtr<Articles> CDocument::GetArticles() { return MakeArticles(EngineDoc()); }

Platform::CRuntimePtr<OutlineItem> CDocument::FindOutlineItem(uint32_t pageIndex) {
  // The full qualification is needed: inside the class the bare name finds this one-argument
  // member and hides the free function.
  return ::TQ::UWP::PDF::FindOutlineItem(EngineDoc(), pageIndex);
}

Platform::CRuntimePtr<FormFields> CDocument::GetFormFields() { return MakeFormFields(EngineDoc()); }

Platform::CRuntimePtr<Layers> CDocument::GetLayers() { return MakeLayers(EngineDoc()); }

void CDocument::ContentReplaced() {
  // Bumping reaches wrappers held by the app and by other Documents over this engine document,
  // while the two resets below only concern this object's own copy.
  CAnchor::Bump(m_document.Get());
  m_pages.Reset();
  m_pagesAnchor = CAnchor();
}

Platform::CRuntimePtr<Document> SampleDocument() {
  return MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx>(::TQ::PDF::CDoc::CreateNew().Get()));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
