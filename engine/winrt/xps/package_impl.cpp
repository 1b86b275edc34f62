#include "engine/winrt/xps/package_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/documents/page_render.h"
#include "engine/winrt/pdf/xps_page_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xps/annots_impl.h"
#include "engine/winrt/xps/navigation_impl.h"
#include "engine/winrt/xps/signatures_impl.h"
#include "engine/winrt/xps/structure_impl.h"
#include "engine/xps/core_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/annots.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/signature_spots.h"
#include "tq/uwp/xps/signatures.h"

namespace TQ::UWP::XPS {

namespace {

// The engine stream of a stream argument that can be used now, else ErrorInvalidUse.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidUse);
  return stream->GetEngineStream();
}

Platform::Color BackgroundOf(tq_color_i_rgba* background) {
  if (!background) ThrowEngineError(ErrorInvalidParam);
  Platform::Color colour;
  colour.R = background->GetR();
  colour.G = background->GetG();
  colour.B = background->GetB();
  colour.A = background->GetA();
  return colour;
}

uint32_t ResolutionOf(int32_t resolution) {
  if (resolution <= 0) ThrowEngineError(ErrorInvalidParam);
  return static_cast<uint32_t>(resolution);
}

}  // namespace

Platform::CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::XPS::CPackage> package) {
  if (!package) return nullptr;
  return Package::FromImpl(std::make_unique<Impl::CPackage>(std::move(package)));
}

Platform::CRuntimePtr<Document> WrapDocument(ISmartPtr<::TQ::XPS::CDocument> document) {
  if (!document) return nullptr;
  return Document::FromImpl(std::make_unique<Impl::CDocument>(std::move(document)));
}

::TQ::XPS::CDocument* EngineDocumentOf(Document* document) {
  return document ? document->GetImplementation()->GetEngineXpsDocument() : nullptr;
}

namespace Impl {

// ---- Package ----

CPackage::CPackage(ISmartPtr<::TQ::XPS::CPackage> package) : TDocumentImpl(std::move(package)) {}
CPackage::~CPackage() = default;

Platform::HString CPackage::GetPath() const { return Platform::HString(m_document->GetFileName()); }
bool CPackage::GetIsModified() const { return m_document->IsModified(); }

Platform::CRuntimePtr<CoreProperties> CPackage::GetCoreProperties() const {
  if (!m_document->GetCoreProps()) return nullptr;
  return MakeCoreProperties(m_document);
}

Platform::CRuntimePtr<Documents> CPackage::GetDocuments() const {
  m_document->OpenDocumentSequence();
  return Documents::FromImpl(std::make_unique<CDocuments>(m_document));
}

Platform::CRuntimePtr<Resources> CPackage::GetResources() const { ThrowEngineError(ErrorNotImplemented); }
Platform::CRuntimePtr<Image> CPackage::GetThumbnail() const { ThrowEngineError(ErrorNotImplemented); }
void CPackage::CreateThumbnail(uint32_t, uint32_t) { ThrowEngineError(ErrorNotImplemented); }

Platform::CRuntimePtr<Signatures> CPackage::GetSignatures() const { return MakeSignatures(m_document); }

Platform::CRuntimePtr<Annots> CPackage::GetAnnots() const { return MakeAnnots(m_document); }

void CPackage::Open(SequentialStream* source) {
  IStream* stream = UsableStream(source);
  stream->Rewind();
  m_document->OpenStream(stream);
}

int64_t CPackage::Save(SequentialStream* target) {
  IStream* stream = UsableStream(target);
  // A package written over a longer earlier content would keep that content's tail behind its
  // own end, where readers look for the archive's directory.
  stream->Rewind();
  stream->SetSize(0);
  m_document->SaveStream(stream);
  return static_cast<int64_t>(stream->GetSize());
}

uint32_t CPackage::GetPageIndex(Document* document, uint32_t pageIndex) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  return m_document->GetGlobalPageIndex(EngineDocumentOf(document), pageIndex);
}

Platform::CRuntimePtr<Graphics::BitmapData> CPackage::RenderDocuments(tq_color_i_rgba* background,
                                                                      int32_t resolution, int32_t,
                                                                      uint32_t firstDocument,
                                                                      uint32_t lastDocument) {
  const Platform::Color colour = BackgroundOf(background);
  const uint32_t dpi = ResolutionOf(resolution);
  ::TQ::XPS::CDocuments* documents = m_document->OpenDocumentSequence();
  const uint32_t count = documents->GetCount();
  if (lastDocument == UINT32_MAX && count > 0) lastDocument = count - 1;
  if (firstDocument >= count || lastDocument >= count || firstDocument > lastDocument)
    ThrowEngineError(ErrorInvalidParam);
  uint32_t firstPage = 0;
  for (uint32_t i = 0; i < firstDocument; ++i) firstPage += documents->GetAt(i)->GetPageCount();
  uint32_t pages = 0;
  for (uint32_t i = firstDocument; i <= lastDocument; ++i) pages += documents->GetAt(i)->GetPageCount();
  if (pages == 0) return nullptr;
  return RenderDocumentPages(m_document.Get(), colour, dpi, firstPage, firstPage + pages - 1);
}

bool CPackage::GetIsEmpty() const { return m_document->IsEmpty(); }

void CPackage::CreateCoreProperties() {
  if (m_document->OpenDocumentSequence()->GetCount() == 0) return;
  if (m_document->GetCoreProps()) return;
  m_document->ResetCoreProps(false);
}

int32_t CPackage::GetFormat() const {
  // The format of an opened package is that of the sequence relationship it is read through.
  if (!m_document->IsEmpty()) m_document->OpenDocumentSequence();
  return m_document->GetFormat();
}

void CPackage::PutFormat(int32_t value) {
  if (value != 1 && value != 2) ThrowEngineError(ErrorInvalidParam);
  m_document->SetFormat(value);
}

// ---- Documents ----

CDocuments::CDocuments(ISmartPtr<::TQ::XPS::CPackage> package) : m_package(std::move(package)) {}
CDocuments::~CDocuments() = default;

::TQ::XPS::CDocuments* CDocuments::Sequence() const { return m_package->OpenDocumentSequence(); }

uint32_t CDocuments::GetCount() const { return Sequence()->GetCount(); }

Platform::CRuntimePtr<Document> CDocuments::GetAt(uint32_t index) {
  return WrapDocument(Sequence()->GetAt(index));
}

Platform::CRuntimePtr<Document> CDocuments::Add() {
  return WrapDocument(ISmartPtr<::TQ::XPS::CDocument>(Sequence()->AddDocument()));
}

void CDocuments::Move(uint32_t from, uint32_t to) {
  ::TQ::XPS::CDocuments* sequence = Sequence();
  if (from >= sequence->GetCount() || to >= sequence->GetCount() || from == to)
    ThrowEngineError(ErrorInvalidParam);
  sequence->MoveDocument(from, to);
}

void CDocuments::Remove(uint32_t index) {
  ::TQ::XPS::CDocuments* sequence = Sequence();
  if (index >= sequence->GetCount()) ThrowEngineError(ErrorInvalidParam);
  sequence->RemoveDocument(index);
}

// ---- Document ----

CDocument::CDocument(ISmartPtr<::TQ::XPS::CDocument> document) : TDocumentImpl(std::move(document)) {
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document->GetPackage());
}
CDocument::~CDocument() = default;

Platform::CRuntimePtr<NamedDests> CDocument::GetNamedDests() const { return MakeNamedDests(m_document); }

Platform::CRuntimePtr<SignatureSpots> CDocument::GetSignatureSpots() const {
  return MakeSignatureSpots(m_document);
}

uint32_t CDocument::GetPageCount() const { return m_document->GetPageCount(); }

Platform::CRuntimePtr<Page> CDocument::GetPage(uint32_t index) {
  if (index >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return MakePage(m_document->GetPage(index), nullptr, nullptr);
}

Platform::CRuntimePtr<Page> CDocument::AddPage() {
  return MakePage(ISmartPtr<::TQ::XPS::CPage>(m_document->AppendPage()), nullptr, nullptr);
}

Platform::CRuntimePtr<Page> CDocument::InsertPage(uint32_t index) {
  if (index > m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return MakePage(ISmartPtr<::TQ::XPS::CPage>(m_document->InsertPage(index)), nullptr, nullptr);
}

void CDocument::MovePage(uint32_t from, uint32_t to) {
  const uint32_t count = m_document->GetPageCount();
  if (from >= count || to >= count || from == to) ThrowEngineError(ErrorInvalidParam);
  m_document->MovePage(from, to);
}

void CDocument::RemovePage(uint32_t index) {
  if (index >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  m_document->RemovePage(index);
}

int32_t CDocument::IndexOfPage(Page* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  return m_document->IndexOfPage(EnginePageOf(page));
}

Platform::CRuntimePtr<Page> CDocument::CopyPage(Page*, uint32_t) { ThrowEngineError(ErrorNotImplemented); }

Platform::CRuntimePtr<Page> CDocument::CopyPdfPage(PDF::Page* page, uint32_t) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  ThrowEngineError(ErrorNotImplemented);
}

Platform::CRuntimePtr<Graphics::BitmapData> CDocument::RenderPages(tq_color_i_rgba* background,
                                                                   int32_t resolution, int32_t,
                                                                   uint32_t firstPage, uint32_t lastPage) {
  const Platform::Color colour = BackgroundOf(background);
  const uint32_t dpi = ResolutionOf(resolution);
  const uint32_t count = m_document->GetPageCount();
  if (count == 0) return nullptr;
  if (lastPage == UINT32_MAX) lastPage = count - 1;
  if (firstPage >= count || lastPage >= count || firstPage > lastPage) ThrowEngineError(ErrorOutOfRange);
  return RenderDocumentPages(m_document.Get(), colour, dpi, firstPage, lastPage);
}

Platform::CRuntimePtr<DocStructure> CDocument::GetDocStructure() const {
  return MakeDocStructure(m_document);
}

void CDocument::UnloadPages() { m_document->UnloadAllPages(); }
void CDocument::SetPageCacheLimit(uint32_t count) { m_document->SetLoadedPageLimit(count); }

void CDocument::BeginCombine(IBaseDocument*, int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CDocument::CombinePage(uint32_t, uint32_t, int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CDocument::CombineAll(uint32_t, int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CDocument::EndCombine() { ThrowEngineError(ErrorNotImplemented); }

// ---- sweep samples ----

Platform::CRuntimePtr<Package> SamplePackage() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  return WrapPackage(std::move(package));
}

Platform::CRuntimePtr<Documents> SampleDocuments() { return SamplePackage()->GetDocuments(); }

Platform::CRuntimePtr<Document> SampleDocument() { return SampleDocuments()->GetAt(0); }

}  // namespace Impl
}  // namespace TQ::UWP::XPS
