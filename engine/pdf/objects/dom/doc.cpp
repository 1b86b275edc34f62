#include "engine/pdf/objects/dom/doc.h"

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/combine/pdf_combiner.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/viewable_pdf.h"
#include "engine/pdf/objects/save/file_save.h"

namespace TQ {
namespace PDF {

namespace {

// Files from this size on are never read into memory whole.
constexpr uint64_t kLargeFile = uint64_t{1} << 32;

IStream* AsStream(ISequentialStream* stream, EngineErrorCode error) {
  auto* full = dynamic_cast<IStream*>(stream);
  if (!full) ThrowEngineError(error);
  return full;
}

const char16_t* CheckedPath(const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  return path;
}

// A copy of the whole of `file` in `target`, positioned at its start.
void CopyWhole(IStream* file, IStream* target) {
  const uint64_t size = file->GetSize();
  file->Rewind();
  if (file->CopyTo(target, size) != size) ThrowEngineError(ErrorSystem);
  target->Rewind();
}

ISmartPtr<IStream> MemoryCopyOf(IStream* file) {
  ISmartPtr<IStream> copy(CSmartStream::Create());
  CopyWhole(file, copy.Get());
  return copy;
}

}  // namespace

ISmartPtr<CDoc> CDoc::CreateNew() { return ISmartPtr<CDoc>::Adopt(new CDoc()); }

CDoc::CDoc() : m_dom(NewDom()) {}

CDoc::~CDoc() {
  // The event carries no document: a reference a handler took on it now would destroy it twice.
  if (m_observer) {
    CDocPlainEvent event(EventDestroyed, nullptr);
    RaiseEvent(event);
  }
  m_path.clear();
  m_combiner.Reset();
  m_dom.reset();
}

std::unique_ptr<CDom> CDoc::NewDom() { return std::make_unique<CDom>(m_observer ? this : nullptr); }

CDocProps* CDoc::GetDocProps() { return m_dom->GetDocProps(); }

// The viewable form and its search; print arrives with the printing layer.
Viewer::IViewableDocument* CDoc::CreateViewable() {
  ISmartPtr<CViewablePDF> viewable = MakeRef<CViewablePDF>(this);
  viewable->AddRef();
  return viewable.Get();
}
CSearchProvider* CDoc::CreateSearchProvider() { return CSearchProvider::CreateFor(this); }
CPrintProvider* CDoc::CreatePrintProvider() { return CPrintProvider::CreateFor(this, this); }

void CDoc::SetObserver(IDocEvents* observer) {
  m_observer = observer;
  m_dom->SetEventSink(observer ? this : nullptr);
}

void CDoc::Close() {
  FireCodeEvent(EventClosed);
  m_combiner.Reset();
  m_path.clear();
  std::unique_ptr<CDom> empty = NewDom();
  m_dom = std::move(empty);
}

IDocProperties* CDoc::GetDocProperties() { return GetDocProps(); }
IPagesEx* CDoc::GetPages() { return GetDocProps()->GetPages(); }
// The outline root is handed out with a reference once outlines exist; today the catalog
// object reports them not built.
COutlineItem* CDoc::GetOutlines() { return GetDocProps()->GetOutlines(); }
CNamedDests* CDoc::GetNamedDests() { return GetDocProps()->GetNamedDests(); }
CFormFields* CDoc::GetFormFields() { return GetDocProps()->GetFormFields(); }
CLayers* CDoc::GetLayers() { return GetDocProps()->GetLayers(); }
CEmbeddedFiles* CDoc::GetEmbeddedFiles() { return GetDocProps()->GetEmbeddedFiles(); }
IDocCollections* CDoc::GetDocCollections() { return GetDocProps(); }
CArticles* CDoc::GetArticles() { return GetDocProps()->GetArticles(); }
COptimizer* CDoc::GetOptimizer() { return GetDocProps()->GetOptimizer(); }

void CDoc::Open(ISequentialStream* stream) {
  ISmartPtr<IStream> source(AsStream(stream, ErrorInvalidParam));
  OpenStream(source);
}

void CDoc::OpenStream(ISmartPtr<IStream> source) {
  FireCodeEvent(EventBeforeOpen);
  // The new model replaces the old one only once it loaded: a failure leaves the document as
  // it was.
  std::unique_ptr<CDom> dom = NewDom();
  dom->Load(source);
  m_dom = std::move(dom);
  FireCodeEvent(EventAfterOpen);
  m_path.clear();
}

void CDoc::OpenFile(const char16_t* path, uint64_t memoryLimit) {
  ISmartPtr<IStream> file(
      OS::CFileSystem::Instance().Open(CheckedPath(path), OS::OpenExisting, OS::AccessRead));
  const uint64_t size = file->GetSize();
  OpenStream(size < kLargeFile && size <= memoryLimit ? MemoryCopyOf(file.Get()) : file);
  m_path = path;
}

void CDoc::OpenFileCopy(const char16_t* path, uint64_t memoryLimit) {
  ISmartPtr<IStream> copy;
  {
    ISmartPtr<IStream> file(
        OS::CFileSystem::Instance().Open(CheckedPath(path), OS::OpenExisting, OS::AccessRead));
    const uint64_t size = file->GetSize();
    if (size >= kLargeFile || size > memoryLimit) {
      try {
        copy = ISmartPtr<IStream>(
            OS::CFileSystem::Instance().Open(nullptr, OS::CreateTemporary, OS::AccessRead | OS::AccessWrite));
      } catch (const IException&) {
        ThrowEngineError(ErrorInvalidUse);
      }
      if (!copy) ThrowEngineError(ErrorInvalidUse);
      CopyWhole(file.Get(), copy.Get());
    } else {
      copy = MemoryCopyOf(file.Get());
    }
  }
  OpenStream(copy);
  m_path = path;
}

uint64_t CDoc::LoadLinearized(ISequentialStream* stream, int32_t mode) {
  ISmartPtr<IStream> source(AsStream(stream, ErrorInvalidParam));
  if (mode == CDom::LoadFirstPage) FireCodeEvent(EventBeforeOpen);
  std::unique_ptr<CDom> dom = NewDom();
  const uint64_t result = dom->LoadLinearizedPart(source, mode);
  if (mode != CDom::LoadFirstPage) return result;
  m_dom = std::move(dom);
  m_path.clear();
  FireCodeEvent(EventAfterOpen);
  return result;
}

void CDoc::SelectRevision(int32_t index) { m_dom->SelectRevision(index); }

uint32_t CDoc::PageCount() {
  // Asked without creating a page tree: a refused save must not modify an empty document.
  IDictionary* trailer = m_dom->GetTrailer();
  IDictionary* catalog = trailer ? trailer->GetDictionary("Root") : nullptr;
  if (!catalog || !catalog->GetDictionary("Pages")) return 0;
  return GetDocProps()->GetPages()->GetCount();
}

void CDoc::CheckSavable() {
  // A page tree without pages is a valid document and saves, and an opened file whose catalog
  // has no page tree saves with an empty one; a document without a catalog (new or closed) is
  // refused before anything in it changes.
  IDictionary* trailer = m_dom->GetTrailer();
  IDictionary* catalog = trailer ? trailer->GetDictionary("Root") : nullptr;
  if (m_combiner || !catalog) ThrowEngineError(ErrorInvalidUse);
}

uint64_t CDoc::Save(ISequentialStream* stream) {
  CheckSavable();
  ISmartPtr<IStream> output(AsStream(stream, ErrorInvalidUse));
  FireCodeEvent(EventBeforeSave);
  m_dom->Save(output, false);
  FireCodeEvent(EventAfterSave);
  m_path.clear();
  return output->GetSize();
}

void CDoc::SaveFile(const char16_t* path) {
  CheckSavable();
  CheckedPath(path);
  FireCodeEvent(EventBeforeSave);
  // Through a new file renamed over the old one: the file may be the document's own source,
  // still open and read while the new file is written.
  SaveDomFile(*m_dom, path, false);
  FireCodeEvent(EventAfterSave);
  m_path = path;
}

bool CDoc::CanSaveIncrementally() {
  ISmartPtr<IStream>* source = m_dom->GetSourceStreamHolder();
  return !m_dom->IsRepaired() && source && *source;
}

uint64_t CDoc::SaveIncremental(ISequentialStream* stream) {
  CheckSavable();
  CheckNewestRevision();
  ISmartPtr<IStream> output(AsStream(stream, ErrorInvalidUse));
  FireCodeEvent(EventBeforeSave);
  m_dom->SaveIncremental(output);
  FireCodeEvent(EventAfterSave);
  return output->GetSize();
}

void CDoc::CheckNewestRevision() {
  // An update is appended after the newest revision: made over an older one, its unchanged
  // objects would come from the newer revisions in between.
  IDocProperties* props = GetDocProps();
  if (props->GetRevisionCount() != props->GetCurrentRevision() + 1) ThrowEngineError(ErrorInvalidUse);
}

void CDoc::SaveIncrementalFile(const char16_t* path) {
  CheckSavable();
  CheckedPath(path);
  CheckNewestRevision();
  if (!CanSaveIncrementally()) ThrowEngineError(ErrorInvalidUse);
  FireCodeEvent(EventBeforeSave);
  // Appended in place when the file is the source; otherwise a copy with the new revision
  // replaces the file. The source is never truncated.
  SaveDomFileIncremental(*m_dom, path);
  FireCodeEvent(EventAfterSave);
}

void CDoc::BeginCombine(IBaseDocument* source, uint32_t flags) {
  if (!source || source == static_cast<IBaseDocument*>(this)) ThrowEngineError(ErrorInvalidParam);
  // A dynamic XFA form (state 2) cannot take pages.
  if (m_combiner || GetDocProps()->IsPortfolio() || GetDocProps()->GetXFAState() == 2)
    ThrowEngineError(ErrorInvalidUse);
  // The source's viewable form makes the combiner that suits its kind.
  auto* pdf = dynamic_cast<IDocumentEx*>(source);
  if (pdf && pdf->GetDOMService() == GetDOMService()) ThrowEngineError(ErrorInvalidParam);
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
  if (!viewable) ThrowEngineError(ErrorInvalidParam);
  auto combiner = ISmartPtr<ICombiner>::Adopt(viewable->CreatePDFCombiner(this, flags));
  if (!combiner) ThrowEngineError(ErrorInvalidParam);
  m_combiner = std::move(combiner);
}

void CDoc::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) {
  if (!m_combiner) ThrowEngineError(ErrorInvalidUse);
  m_combiner->CombinePage(pageIndex, targetIndex, annotKinds);
}

void CDoc::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) {
  if (!m_combiner) ThrowEngineError(ErrorInvalidUse);
  m_combiner->CombineAllPages(targetIndex, annotKinds, status);
}

void CDoc::EndCombine() {
  if (!m_combiner) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<ICombiner> combiner = std::move(m_combiner);
  combiner->Finish();
}

void CDoc::ConvertToPDFA(int32_t level, int32_t reserved, IStatusPDFA* status) {
  switch (level) {
    case 0x1A:
    case 0x1B:
    case 0x2A:
    case 0x2B:
    case 0x2C:
    case 0x3A:
    case 0x3B:
    case 0x3C:
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  ConvertToPDFAUnchecked(level, reserved, status);
}

void CDoc::ConvertToPDFAUnchecked(int32_t level, int32_t reserved, IStatusPDFA* status) {
  GetDocProps()->ConvertToPDFA(level, reserved, status);
}

CPortfolio* CDoc::GetPortfolio(bool create) { return GetDocProps()->GetPortfolio(create); }
void CDoc::RemovePortfolio() { GetDocProps()->RemovePortfolio(); }

COutlineItem* CDoc::GetOutlineItemForPage(uint32_t pageIndex) {
  if (pageIndex >= PageCount()) ThrowEngineError(ErrorInvalidParam);
  CDocProps* props = GetDocProps();
  return FindOutlineItemForPage(props->GetOutlines(), props->GetPageTree(), props->GetNamedDests(),
                                pageIndex);
}

IDOMService* CDoc::GetDOMService() { return m_dom.get(); }

IRefObject* CDoc::ImportEMF(IStream* stream, double resolution, uint32_t flags) {
  if (!stream) return nullptr;
  stream->Rewind();
  return GetDocProps()->ImportEMF(stream, resolution, flags);
}

IRefObject* CDoc::ForwardToDocProps(IStream* stream, uint32_t options, const tq_rect* viewport) {
  return GetDocProps()->ImportSVG(stream, options, viewport);
}

void CDoc::RefreshDocInfo() { GetDocProps()->UpdateMetadata(); }

bool CDoc::OnEvent(IDocEvent* event) { return DeliverEvent(event); }

bool CDoc::FireCodeEvent(int32_t code) {
  CDocPlainEvent event(code, static_cast<IDocumentEx*>(this));
  return RaiseEvent(event);
}

bool CDoc::FireEvent(int32_t code, int32_t value) {
  CDocPageEvent event(code, static_cast<IDocumentEx*>(this), value);
  return RaiseEvent(event);
}

bool CDoc::FireTextEvent(int32_t code, int32_t value1, int32_t value2, const char16_t* text) {
  if (code != CDocCJKFontEvent::kKind) return FireCodeEvent(code);
  CDocCJKFontEvent event(static_cast<uint8_t>(value1), static_cast<uint8_t>(value2), text, nullptr);
  event.SetData(static_cast<IDocumentEx*>(this));
  return RaiseEvent(event);
}

void CDoc::OnCJKFont(bool hasCJKPackage, bool available, const char16_t* ordering, IRefObject* font) {
  CDocCJKFontEvent event(hasCJKPackage ? 1 : 0, available ? 1 : 0, ordering, font);
  event.SetData(static_cast<IDocumentEx*>(this));
  RaiseEvent(event);
}

}  // namespace PDF
}  // namespace TQ
