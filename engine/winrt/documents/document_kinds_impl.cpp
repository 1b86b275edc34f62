/*
 * Puts the engine's image, fragment, composite and rich-content documents behind public runtime
 * objects. A Wrap function builds the implementation object that holds the engine document and
 * hands it to the public class, whose calls then end in the short forwarding methods here. Runtime
 * objects passed in are unwrapped to engine documents first, and engine results are wrapped again
 * on the way out. Image, fragment and composite documents share one template for counting and
 * drawing pages, while rich-content documents ask their engine document directly for all but
 * single-page drawing.
 */
#include "engine/winrt/documents/document_kinds_impl.h"

#include "engine/documents/composite_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/documents/outline_item_impl.h"
#include "engine/winrt/documents/page_render.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/rt/boundary_guard.h"
#include "platform/xaml/media.h"

namespace TQ::UWP {

Platform::CRuntimePtr<ImageDocument> WrapImageDocument(ISmartPtr<TQ::IImageDocument> document) {
  // Tested before anything is built, because the implementation methods use m_document without a
  // null test of their own.
  if (!document) return nullptr;
  // The reference is moved, not copied, so the caller's hold on the engine document passes to the
  // implementation object.
  return ImageDocument::FromImpl(std::make_unique<Impl::CImageDocument>(std::move(document)));
}

Platform::CRuntimePtr<FragmentDocument> WrapFragmentDocument(ISmartPtr<TQ::IFragmentDocument> document) {
  if (!document) return nullptr;
  return FragmentDocument::FromImpl(std::make_unique<Impl::CFragmentDocument>(std::move(document)));
}

Platform::CRuntimePtr<CompositeDocument> WrapCompositeDocument(ISmartPtr<TQ::ICompositeDocument> document) {
  if (!document) return nullptr;
  return CompositeDocument::FromImpl(std::make_unique<Impl::CCompositeDocument>(std::move(document)));
}

Platform::CRuntimePtr<SimpleDocument> WrapSimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document) {
  if (!document) return nullptr;
  return SimpleDocument::FromImpl(std::make_unique<Impl::CSimpleDocument>(std::move(document)));
}

namespace Impl {

namespace {

constexpr uint32_t kDefaultImageDpi = 96;

// Calls CreateViewable for every count, so a caller looping over pages does better to keep the
// result. Adopt takes over the reference that call returns and releases it on leaving, also when
// GetPageCount throws. A document without a viewable form raises ErrorInvalidUse instead of
// counting as empty.
uint32_t ViewablePageCount(TQ::IBaseDocument* document) {
  auto view = ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  if (!view) ThrowEngineError(ErrorInvalidUse);
  return view->GetPageCount();
}

}  // namespace

// --- page drawing through the viewable form ---

template <class Engine>
uint32_t TViewablePageDocument<Engine>::GetPageCount() const {
  // The this-> is required: m_document lives in a base class that depends on Engine, where plain
  // name lookup does not search.
  return ViewablePageCount(this->m_document.Get());
}

template <class Engine>
Platform::CRuntimePtr<Graphics::BitmapData> TViewablePageDocument<Engine>::RenderPages(
    const Platform::Color& background, uint32_t dpi, int32_t, int32_t, uint32_t firstPage,
    uint32_t lastPage) {
  // The two unnamed integers stop here; only the colour, the resolution and the page range go
  // further.
  return RenderDocumentPages(this->m_document.Get(), background, dpi, firstPage, lastPage);
}

template <class Engine>
Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> TViewablePageDocument<Engine>::RenderPage(
    uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
    const Platform::Color& background, Platform::CCoreDispatcher* dispatcher) {
  return RenderDocumentPage(this->m_document.Get(), pageIndex, width, height, matrix, flags, background,
                            dispatcher);
}

// The member bodies are in this source file, so other files can link only against the kinds
// instantiated here. A new kind drawn this way needs its own line, placed after the definitions
// above.
template class TViewablePageDocument<TQ::IImageDocument>;
template class TViewablePageDocument<TQ::IFragmentDocument>;
template class TViewablePageDocument<TQ::ICompositeDocument>;

// --- ImageDocument ---

CImageDocument::CImageDocument(ISmartPtr<TQ::IImageDocument> document)
    : TViewablePageDocument(std::move(document)) {}

// Defined here, where the engine interface is a complete type; the header only forward-declares
// it.
CImageDocument::~CImageDocument() = default;

Platform::CRuntimePtr<Graphics::BitmapData> CImageDocument::GetImage() const {
  return Graphics::WrapBitmap(m_document->GetImage());
}

void CImageDocument::Load(Graphics::BitmapData* image) {
  if (!image) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Graphics::IBitmapDataEx* bitmap = image->GetImplementation()->GetEngineBitmap();
  const double dpi = bitmap->GetResolution();
  // The range is tested before rounding, so 299.6 becomes 300 but 15.9 becomes 96, not 16. Zero,
  // negative values and NaN fail the comparison too, which keeps the cast within what uint32_t can
  // hold.
  const uint32_t resolution = dpi >= 16 && dpi <= 65536 ? static_cast<uint32_t>(dpi + 0.5) : kDefaultImageDpi;
  m_document->SetImage(bitmap, resolution);
}

// --- FragmentDocument ---

CFragmentDocument::CFragmentDocument(ISmartPtr<TQ::IFragmentDocument> document)
    : TViewablePageDocument(std::move(document)) {}

CFragmentDocument::~CFragmentDocument() = default;

void CFragmentDocument::Open(Platform::IRuntimeObject* source, const Platform::HString& pageRanges) {
  // Null has to be caught before unwrapping: a foreign object also unwraps to null, but that null
  // goes on to the engine and closes the fragment instead of raising an error.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  // A platform string has no null apart from the empty one: both are no range text.
  m_document->Open(UnwrapDocument(source), pageRanges.IsEmpty() ? nullptr : pageRanges.Data());
}

Platform::CRuntimePtr<IBaseDocument> CFragmentDocument::GetSource() const {
  return WrapDocument(m_document->GetSource());
}

// More than a read: the use it records can change which pages stay loaded under SetPageLimit.
uint32_t CFragmentDocument::GetSourcePage(uint32_t index) { return m_document->GetSourcePage(index); }

// The reverse of GetSourcePage: if index 1 shows source page 7, and no other index does, then 7
// gives 1.
uint32_t CFragmentDocument::FindPage(uint32_t sourcePage) { return m_document->GetFragmentPage(sourcePage); }

void CFragmentDocument::UnloadPage(uint32_t index) { m_document->CompactPage(index); }

// The options value is ignored; only the count reaches the engine.
void CFragmentDocument::SetPageLimit(uint32_t count, int32_t) { m_document->SetCacheLimit(count); }

// --- CompositeDocument ---

CCompositeDocument::CCompositeDocument(ISmartPtr<TQ::ICompositeDocument> document)
    : TViewablePageDocument(std::move(document)) {}

CCompositeDocument::~CCompositeDocument() = default;

uint32_t CCompositeDocument::GetCount() const { return m_document->GetCount(); }

Platform::CRuntimePtr<IBaseDocument> CCompositeDocument::GetAt(uint32_t index) {
  return WrapDocument(m_document->GetAt(index));
}

void CCompositeDocument::Insert(Platform::IRuntimeObject* document, uint32_t index) {
  // A foreign object is refused here; the engine refuses kinds without pages and documents
  // that hold this composite, itself included.
  TQ::IBaseDocument* engine = UnwrapDocument(document);
  // Unlike in Open, null has no earlier test, so this one covers both a null argument and a
  // foreign object.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  // An index equal to the count appends: with three documents, 3 is accepted and 4 raises
  // ErrorOutOfRange.
  m_document->Insert(engine, index);
}

void CCompositeDocument::Move(uint32_t from, uint32_t to) { m_document->Move(from, to); }

void CCompositeDocument::RemoveAt(uint32_t index) { m_document->Remove(index); }

// Together with GetPageInDocument this splits a composite page number, and GetPageOfDocument joins
// it again. Counting from zero, with parts of 3 and 5 pages, page 4 is page 1 of document 1.
// Insert, Move and RemoveAt can shift these numbers, so look them up again afterwards.
uint32_t CCompositeDocument::GetDocumentOfPage(uint32_t page) { return m_document->GetPartIndex(page); }

uint32_t CCompositeDocument::GetPageInDocument(uint32_t page) { return m_document->GetPartPage(page); }

uint32_t CCompositeDocument::GetPageOfDocument(uint32_t document, uint32_t pageInDocument) {
  return m_document->GetCompositePage(document, pageInDocument);
}

void CCompositeDocument::UnloadPage(uint32_t page) { m_document->CompactPage(page); }

void CCompositeDocument::SetPageLimit(uint32_t count, int32_t) { m_document->SetCacheLimit(count); }

// --- SimpleDocument ---

CSimpleDocument::CSimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document)
    : TDocumentImpl(std::move(document)) {}

CSimpleDocument::~CSimpleDocument() = default;

// Asks the engine document itself, so no viewable form is created for the count.
uint32_t CSimpleDocument::GetPageCount() const { return m_document->GetPageCount(); }

Platform::CRuntimePtr<OutlineItem> CSimpleDocument::GetOutline() const {
  return WrapOutlineItem(m_document->GetOutlineRoot());
}

Platform::CRuntimePtr<OutlineItem> CSimpleDocument::FindOutlineItem(uint32_t pageIndex, int32_t) {
  return WrapOutlineItem(m_document->FindOutlineItem(pageIndex));
}

int32_t CSimpleDocument::UpdateLinks(int32_t, int32_t) {
  m_document->ResolveLinks();
  // A fixed value, which tells nothing about how many links were resolved. Both arguments are
  // ignored.
  return 0;
}

Platform::CRuntimePtr<Graphics::BitmapData> CSimpleDocument::RenderPages(const Platform::Color& background,
                                                                         uint32_t dpi, int32_t, int32_t,
                                                                         uint32_t firstPage,
                                                                         uint32_t lastPage) {
  // Each channel is widened before its shift, since a byte would be promoted to signed int and an
  // alpha of 128 or more would reach the sign bit at 24. A 255, R 16, G 32, B 48 packs to
  // 0xFF102030.
  const ColorRecord colour =
      ::TQ::PDF::ColorFromARGB(uint32_t{background.A} << 24 | uint32_t{background.R} << 16 |
                               uint32_t{background.G} << 8 | background.B);
  return Graphics::WrapBitmap(m_document->RenderPages(colour, dpi, firstPage, lastPage));
}

Platform::HString CSimpleDocument::GetText(int32_t, uint32_t firstPage, uint32_t lastPage) {
  return Helpers::PlatformStringFromStr(m_document->GetText(firstPage, lastPage));
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> CSimpleDocument::RenderPage(
    uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
    const Platform::Color& background, Platform::CCoreDispatcher* dispatcher) {
  // Single pages take the same helper as the other kinds, although RenderPages above goes straight
  // to the engine document.
  return RenderDocumentPage(m_document.Get(), pageIndex, width, height, matrix, flags, background,
                            dispatcher);
}

// --- samples for the boundary sweep ---

Platform::CRuntimePtr<ImageDocument> SampleImageDocument() {
  // The new engine document has nothing loaded, and its only reference moves into the wrapper, so
  // it lives as long as the sample does.
  return WrapImageDocument(MakeRef<::TQ::CImageDocument>());
}

Platform::CRuntimePtr<FragmentDocument> SampleFragmentDocument() {
  return WrapFragmentDocument(MakeRef<::TQ::CFragmentDocument>());
}

Platform::CRuntimePtr<CompositeDocument> SampleCompositeDocument() {
  return WrapCompositeDocument(MakeRef<::TQ::CCompositeDocument>());
}

}  // namespace Impl
}  // namespace TQ::UWP
