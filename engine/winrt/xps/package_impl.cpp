/*
 * Implements the public package, its document sequence and its documents over their engine
 * counterparts. Arguments are checked here first, then the engine does the work and its results
 * are wrapped again. Documents are reached through the sequence, which is opened on demand.
 * Combining is the one operation with state between calls: BeginCombine stores a combiner and its
 * source, the combine calls use them, and EndCombine finishes and clears them. Progress travels
 * from the engine through a bridge with a weak link to the Document and ends in its event, whose
 * answer can stop the run.
 */
#include "engine/winrt/xps/package_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/documents/page_render.h"
#include "engine/winrt/pdf/xps_page_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xps/annots_impl.h"
#include "engine/winrt/xps/navigation_impl.h"
#include "engine/winrt/xps/resources_impl.h"
#include "engine/winrt/xps/signatures_impl.h"
#include "engine/winrt/xps/structure_impl.h"
#include "engine/xps/convert/page_clonner.h"
#include "engine/xps/core_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/thumbnail.h"
#include "engine/xps/xps_image.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/annots.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/image.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/resources.h"
#include "tq/uwp/xps/signature_spots.h"
#include "tq/uwp/xps/signatures.h"

namespace TQ::UWP::XPS {

namespace {

// The engine stream of a stream argument that can be used now, else ErrorInvalidUse.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidUse);
  return stream->GetEngineStream();
}

// Copies the four channels into the plain colour value that the page renderer takes.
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
  // Tested before the cast, since -1 would otherwise become 4294967295 dots per inch.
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
  // The pointer is borrowed from the wrapper, which keeps the reference.
  return document ? document->GetImplementation()->GetEngineXpsDocument() : nullptr;
}

namespace Impl {

// ---- Package ----

CPackage::CPackage(ISmartPtr<::TQ::XPS::CPackage> package) : TDocumentImpl(std::move(package)) {}
CPackage::~CPackage() = default;

Platform::HString CPackage::GetPath() const { return Platform::HString(m_document->GetFileName()); }
bool CPackage::GetIsModified() const { return m_document->IsModified(); }

Platform::CRuntimePtr<CoreProperties> CPackage::GetCoreProperties() const {
  // A package without core properties answers null; CreateCoreProperties is the call that makes
  // them.
  if (!m_document->GetCoreProps()) return nullptr;
  return MakeCoreProperties(m_document);
}

Platform::CRuntimePtr<Documents> CPackage::GetDocuments() const {
  // Opened for its effect, with the result left aside: the wrapper made next asks the package for
  // the sequence again whenever it needs it.
  m_document->OpenDocumentSequence();
  return Documents::FromImpl(std::make_unique<CDocuments>(m_document));
}

Platform::CRuntimePtr<Resources> CPackage::GetResources() const { return MakeResources(m_document); }

Platform::CRuntimePtr<Image> CPackage::GetThumbnail() const {
  return WrapImage(m_document, ::TQ::XPS::GetThumbnail(m_document.Get()));
}

void CPackage::CreateThumbnail(uint32_t width, uint32_t height) {
  ::TQ::XPS::SetThumbnail(m_document.Get(), width, height);
}

Platform::CRuntimePtr<Signatures> CPackage::GetSignatures() const { return MakeSignatures(m_document); }

Platform::CRuntimePtr<Annots> CPackage::GetAnnots() const { return MakeAnnots(m_document); }

void CPackage::Open(SequentialStream* source) {
  IStream* stream = UsableStream(source);
  // The package is read from the start of the stream, wherever the caller left the position.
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
  // The stream was cut to zero before the save, so its size now is the size of the package alone.
  return static_cast<int64_t>(stream->GetSize());
}

uint32_t CPackage::GetPageIndex(Document* document, uint32_t pageIndex) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  // Translates a page's place in one document into its place in the whole package, the numbering
  // that RenderDocuments also works in.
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
  // UINT32_MAX stands for the last document. With no documents it stays as it is and the range
  // check below raises, whereas RenderPages on an empty document returns null.
  if (lastDocument == UINT32_MAX && count > 0) lastDocument = count - 1;
  // Besides refusing bad ranges, this keeps lastDocument below count, so the loop with <= further
  // down comes to an end.
  if (firstDocument >= count || lastDocument >= count || firstDocument > lastDocument)
    ThrowEngineError(ErrorInvalidParam);
  // The renderer wants page numbers that run through the whole package. With documents of 3, 2 and
  // 4 pages and the range 1 to 2, firstPage becomes 3 and pages becomes 6, so pages 3 to 8 are
  // rendered.
  uint32_t firstPage = 0;
  for (uint32_t i = 0; i < firstDocument; ++i) firstPage += documents->GetAt(i)->GetPageCount();
  uint32_t pages = 0;
  for (uint32_t i = firstDocument; i <= lastDocument; ++i) pages += documents->GetAt(i)->GetPageCount();
  // Documents may have no pages at all. Without this return, the subtraction below would give a
  // last page before the first, or wrap around when firstPage is 0.
  if (pages == 0) return nullptr;
  return RenderDocumentPages(m_document.Get(), colour, dpi, firstPage, firstPage + pages - 1);
}

bool CPackage::GetIsEmpty() const { return m_document->IsEmpty(); }

void CPackage::CreateCoreProperties() {
  // A package without documents gets no properties, and the call returns quietly instead of
  // raising.
  if (m_document->OpenDocumentSequence()->GetCount() == 0) return;
  // Properties that exist are kept, so calling this twice does not wipe what was set in between.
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
  // With 3 documents both indexes must be 0 to 2. Moving a document onto its own place counts as
  // an error too, so a package with a single document has no valid move.
  if (from >= sequence->GetCount() || to >= sequence->GetCount() || from == to)
    ThrowEngineError(ErrorInvalidParam);
  sequence->MoveDocument(from, to);
}

void CDocuments::Remove(uint32_t index) {
  ::TQ::XPS::CDocuments* sequence = Sequence();
  // Raises ErrorInvalidParam for a bad index, while removing a page from a document raises
  // ErrorOutOfRange.
  if (index >= sequence->GetCount()) ThrowEngineError(ErrorInvalidParam);
  sequence->RemoveDocument(index);
}

// ---- Document ----

// The engine's combine progress on its way to a Document's CombineStatus event. Holds the
// Document weakly: once it has gone, the answer is false and the combine stops.
class CCombineStatusNative final : public ::TQ::PDF::ICombineStatus {
 public:
  explicit CCombineStatusNative(Document* owner) : m_owner(owner) {}
  bool OnProgress(uint32_t page, uint32_t count) override {
    // The strong reference lasts for this call, so the Document cannot vanish while its handlers
    // run.
    Platform::CRuntimePtr<Document> owner = m_owner.Resolve();
    if (!owner) return false;
    return owner->GetImplementation()->RaiseCombineStatus(page, count);
  }

 private:
  Platform::CWeakRef<Document> m_owner;
};

CDocument::CDocument(ISmartPtr<::TQ::XPS::CDocument> document) : TDocumentImpl(std::move(document)) {
  // The package is held too, so a caller who kept just the document can go on using it.
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document->GetPackage());
}

CDocument::~CDocument() {
  // The bridge goes first: nothing may raise into the event source once it shuts down.
  m_combineBridge.reset();
  // The combiner goes while m_sourcePackage and m_sourceContent are still held; those two are
  // released with the other members after this body.
  m_combiner.Reset();
  m_sourceDocument.Reset();
  m_combineStatus.Clear();
}

// Gives the implementation a way back to its own public object. The reference is weak because the
// Document owns this implementation, and a strong one would keep both alive forever. CombineAll
// depends on it.
void CDocument::Attach(Document* self) { m_self = Platform::CWeakRef<Document>(self); }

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
  // An index equal to the page count is allowed and puts the new page at the end: with 3 pages, 0
  // to 3 are valid.
  if (index > m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return MakePage(ISmartPtr<::TQ::XPS::CPage>(m_document->InsertPage(index)), nullptr, nullptr);
}

void CDocument::MovePage(uint32_t from, uint32_t to) {
  const uint32_t count = m_document->GetPageCount();
  // The same rule as for documents: both places must exist and differ. A bad index raises
  // ErrorInvalidParam here, not the ErrorOutOfRange of the neighbouring methods.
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

Platform::CRuntimePtr<Page> CDocument::CopyPage(Page* page, uint32_t index) {
  ::TQ::XPS::CPage* source = EnginePageOf(page);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (index > m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::XPS::CDocument* from = source->GetDocument();
  // The source must still belong to a document in a package and have a part, since the copy is
  // made from them.
  if (!from || !from->GetPackage() || !source->GetPart()) ThrowEngineError(ErrorInvalidParam);
  // Named elements become link targets of this document (renamed on a clash) and hyperlinks
  // into the copy follow them; parts of another package are copied once, under free names.
  const uint32_t options = ::TQ::XPS::CloneLinks;
  std::unique_ptr<::TQ::XPS::CPageClonner> clonner;
  // Within one package the copy can share the parts it refers to, so the plain cloner will do. A
  // page from another package needs the cloner that brings those parts along.
  if (from->GetPackage() == m_document->GetPackage())
    clonner = std::make_unique<::TQ::XPS::CPageClonner>(options);
  else
    clonner = std::make_unique<::TQ::XPS::CResourcePageClonner>(options);
  // Keeps the source page alive to the end of the copy, even if the engine lets go of it while the
  // target document changes.
  ISmartPtr<::TQ::XPS::CPage> hold(source);
  // The order is fixed: the part has to exist before a page entry can name it, and the entry
  // supplies the page that ClonePage fills.
  const AString part = m_document->CreatePagePart(source);
  ISmartPtr<::TQ::XPS::CPage> copy(m_document->InsertPageEntry(part.c_str(), index));
  clonner->ClonePage(source, copy.Get(), index);
  // Comes after the cloning, when the final names of the copied link targets are known.
  clonner->RewriteLinks();
  return MakePage(std::move(copy), nullptr, nullptr);
}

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
  // An empty document yields null, but the colour and resolution have been checked by now and
  // raise even then.
  if (count == 0) return nullptr;
  // UINT32_MAX means up to the last page: in a document of 5 pages, 2 to UINT32_MAX becomes 2 to
  // 4.
  if (lastPage == UINT32_MAX) lastPage = count - 1;
  if (firstPage >= count || lastPage >= count || firstPage > lastPage) ThrowEngineError(ErrorOutOfRange);
  return RenderDocumentPages(m_document.Get(), colour, dpi, firstPage, lastPage);
}

Platform::CRuntimePtr<DocStructure> CDocument::GetDocStructure() const {
  return MakeDocStructure(m_document);
}

void CDocument::UnloadPages() { m_document->UnloadAllPages(); }
void CDocument::SetPageCacheLimit(uint32_t count) { m_document->SetLoadedPageLimit(count); }

void CDocument::BeginCombine(IBaseDocument* source, int32_t flags) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  ::TQ::IBaseDocument* engine = UnwrapDocument(source);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  // One combine at a time: a second begin is refused until EndCombine has run.
  if (m_combiner) ThrowEngineError(ErrorInvalidUse);
  // Pages of this package copied into it would read parts while they are being written.
  auto* document = dynamic_cast<::TQ::XPS::CDocument*>(engine);
  // The source may be a single XPS document, a whole XPS package or some other kind. At most one
  // of the two pointers is used below, and for other kinds both are null.
  auto* package = dynamic_cast<::TQ::XPS::CPackage*>(engine);
  if ((document && document->GetPackage() == m_document->GetPackage()) ||
      (package && package == m_document->GetPackage()))
    ThrowEngineError(ErrorInvalidUse);
  // The create calls return a reference that is already counted; Adopt takes it over without
  // adding another, which would leak.
  auto viewable = ISmartPtr<::TQ::Viewer::IViewableDocument>::Adopt(engine->CreateViewable());
  if (!viewable) ThrowEngineError(ErrorInvalidParam);
  auto made = ISmartPtr<IRefObject>::Adopt(viewable->CreateXpsConverter(m_document.Get(), static_cast<uint32_t>(flags)));
  auto* combiner = dynamic_cast<::TQ::PDF::ICombiner*>(made.Get());
  if (!combiner) ThrowEngineError(ErrorInvalidParam);
  // Nothing is stored before this point, so a failure above leaves no combine open and
  // BeginCombine can be called again. The combiner gets its own reference here, as made gives up
  // its one on return.
  m_combiner = ISmartPtr<::TQ::PDF::ICombiner>(combiner);
  m_sourceDocument = ISmartPtr<::TQ::XPS::CDocument>(document);
  m_sourcePackage = ISmartPtr<::TQ::XPS::CPackage>(document ? document->GetPackage() : package);
  // Remembers which content the source package had at the start. Holding the object, and not just
  // its address, means a later one cannot reuse that address and pass for it in IsSourceGone.
  m_sourceContent = m_sourcePackage ? ISmartPtr<::TQ::XPS::CPackageResources>(m_sourcePackage->GetResources())
                                    : ISmartPtr<::TQ::XPS::CPackageResources>();
}

// The source is gone when its document has left its package or when the package now has different
// content from what BeginCombine saw. Sources that are not XPS leave both members null, so for
// them the answer is false.
bool CDocument::IsSourceGone() const {
  if (m_sourceDocument && !m_sourceDocument->GetPackage()) return true;
  return m_sourcePackage && m_sourcePackage->GetResources() != m_sourceContent.Get();
}

::TQ::PDF::ICombiner* CDocument::OpenCombiner(uint32_t targetIndex) const {
  // Both combine calls pass through here, so the source is checked again before each one.
  if (!m_combiner || IsSourceGone()) ThrowEngineError(ErrorInvalidUse);
  // A target equal to the page count is valid and means after the last page.
  if (targetIndex > m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  return m_combiner.Get();
}

void CDocument::CombinePage(uint32_t sourcePage, uint32_t targetIndex, int32_t flags) {
  OpenCombiner(targetIndex)->CombinePage(sourcePage, targetIndex, static_cast<uint32_t>(flags));
}

void CDocument::CombineAll(uint32_t targetIndex, int32_t flags) {
  ::TQ::PDF::ICombiner* combiner = OpenCombiner(targetIndex);
  // A handler may let go of the app's last reference meanwhile: the Document lives to the end.
  Platform::CRuntimePtr<Document> keep = m_self.Resolve();
  // A progress handler may call EndCombine, which empties m_combiner; this reference keeps the
  // combiner alive until the run returns.
  ISmartPtr<::TQ::PDF::ICombiner> hold(combiner);
  // Made on first use and kept for later runs. The bridge holds the Document weakly, so storing it
  // here creates no cycle.
  if (!m_combineBridge) m_combineBridge = std::make_unique<CCombineStatusNative>(keep.Get());
  combiner->CombineAllPages(targetIndex, static_cast<uint32_t>(flags), m_combineBridge.get());
}

void CDocument::EndCombine() {
  if (!m_combiner) ThrowEngineError(ErrorInvalidUse);
  // Taken out of the member first, so the combine counts as closed whatever happens next and a new
  // BeginCombine is possible even after an error.
  ISmartPtr<::TQ::PDF::ICombiner> combiner = std::move(m_combiner);
  m_combiner.Reset();
  // Must be read before the resets: with the source members empty, IsSourceGone would answer
  // false.
  const bool gone = IsSourceGone();
  m_sourceDocument.Reset();
  m_sourcePackage.Reset();
  m_sourceContent.Reset();
  // With the source gone the combiner is released without Finish. The error is raised after the
  // state has been cleared, so the caller need not end the combine again.
  if (gone) ThrowEngineError(ErrorInvalidUse);
  combiner->Finish();
}

bool CDocument::RaiseCombineStatus(uint32_t page, uint32_t count) {
  // With nobody listening the combine goes on. Once there are handlers the answer starts as false,
  // so one of them has to return true for the run to continue.
  if (!m_combineStatus.HasHandlers()) return true;
  bool answer = false;
  m_combineStatus.Raise(page, count, &answer);
  return answer;
}

Platform::EventRegistrationToken CDocument::AddCombineStatus(CombineHandler handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // The event passes its answer through a pointer, while a handler returns it; this adapter joins
  // the two. Each handler overwrites the same answer, so with several the last to run decides.
  return m_combineStatus.Add([handler = std::move(handler)](uint32_t page, uint32_t count, bool* answer) {
    *answer = handler(page, count);
  });
}

void CDocument::RemoveCombineStatus(Platform::EventRegistrationToken token) { m_combineStatus.Remove(token); }

// ---- sweep samples ----

Platform::CRuntimePtr<Package> SamplePackage() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  // Moves the sole reference into the wrapper, which owns the sample from then on.
  return WrapPackage(std::move(package));
}

Platform::CRuntimePtr<Documents> SampleDocuments() { return SamplePackage()->GetDocuments(); }

// The wrappers in between are temporary. The document survives them because its implementation
// holds both the engine document and the package.
Platform::CRuntimePtr<Document> SampleDocument() { return SampleDocuments()->GetAt(0); }

}  // namespace Impl
}  // namespace TQ::UWP::XPS
