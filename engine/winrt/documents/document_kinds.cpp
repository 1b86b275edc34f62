#include "engine/winrt/documents/document_kinds.h"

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

namespace {

constexpr uint32_t kDefaultImageDpi = 96;

uint32_t ViewablePageCount(TQ::IBaseDocument* document) {
  auto view = ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(document->CreateViewable());
  if (!view) ThrowEngineError(ErrorInvalidUse);
  return view->GetPageCount();
}

}  // namespace

// --- page drawing through the viewable form ---

template <class Engine>
uint32_t TViewablePageDocument<Engine>::GetPageCount() {
  return Platform::Guarded(this, [&] { return ViewablePageCount(this->m_document.Get()); });
}

template <class Engine>
Platform::CRuntimePtr<Graphics::BitmapData> TViewablePageDocument<Engine>::RenderPages(
    Platform::Color background, uint32_t dpi, int32_t, int32_t, uint32_t firstPage, uint32_t lastPage) {
  return Platform::Guarded(this, [&] {
    return RenderDocumentPages(this->m_document.Get(), background, dpi, firstPage, lastPage);
  });
}

template <class Engine>
Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> TViewablePageDocument<Engine>::RenderPage(
    uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix, int32_t flags,
    Platform::Color background, Platform::CCoreDispatcher* dispatcher) {
  return Platform::Guarded(this, [&] {
    return RenderDocumentPage(this->m_document.Get(), pageIndex, width, height, matrix, flags, background,
                              dispatcher);
  });
}

template class TViewablePageDocument<TQ::IImageDocument>;
template class TViewablePageDocument<TQ::IFragmentDocument>;
template class TViewablePageDocument<TQ::ICompositeDocument>;

// --- ImageDocument ---

Platform::CRuntimePtr<ImageDocument> ImageDocument::Wrap(ISmartPtr<TQ::IImageDocument> document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<ImageDocument>(std::move(document));
}

ImageDocument::ImageDocument(ISmartPtr<TQ::IImageDocument> document)
    : TViewablePageDocument(std::move(document)) {}

ImageDocument::~ImageDocument() = default;

Platform::CRuntimePtr<Graphics::BitmapData> ImageDocument::GetImage() {
  return Platform::Guarded(this, [&] { return Graphics::WrapBitmap(m_document->GetImage()); });
}

void ImageDocument::Load(Graphics::BitmapData* image) {
  Platform::Guarded(this, [&] {
    if (!image) ThrowEngineError(ErrorInvalidParam);
    ::TQ::Graphics::IBitmapDataEx* bitmap = image->GetImplementation()->GetEngineBitmap();
    const double dpi = bitmap->GetResolution();
    const uint32_t resolution =
        dpi >= 16 && dpi <= 65536 ? static_cast<uint32_t>(dpi + 0.5) : kDefaultImageDpi;
    m_document->SetImage(bitmap, resolution);
  });
}

// --- FragmentDocument ---

Platform::CRuntimePtr<FragmentDocument> FragmentDocument::Wrap(ISmartPtr<TQ::IFragmentDocument> document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<FragmentDocument>(std::move(document));
}

FragmentDocument::FragmentDocument(ISmartPtr<TQ::IFragmentDocument> document)
    : TViewablePageDocument(std::move(document)) {}

FragmentDocument::~FragmentDocument() = default;

void FragmentDocument::Open(Platform::IRuntimeObject* source, const Platform::HString& pageRanges) {
  Platform::Guarded(this, [&] {
    if (!source) ThrowEngineError(ErrorInvalidParam);
    // A platform string has no null apart from the empty one: both are no range text.
    m_document->Open(UnwrapDocument(source), pageRanges.IsEmpty() ? nullptr : pageRanges.Data());
  });
}

Platform::CRuntimePtr<IBaseDocument> FragmentDocument::GetSource() {
  return Platform::Guarded(this, [&] { return WrapDocument(m_document->GetSource()); });
}

uint32_t FragmentDocument::GetSourcePage(uint32_t index) {
  return Platform::Guarded(this, [&] { return m_document->GetSourcePage(index); });
}

uint32_t FragmentDocument::FindPage(uint32_t sourcePage) {
  return Platform::Guarded(this, [&] { return m_document->GetFragmentPage(sourcePage); });
}

void FragmentDocument::UnloadPage(uint32_t index) {
  Platform::Guarded(this, [&] { m_document->CompactPage(index); });
}

void FragmentDocument::SetPageLimit(uint32_t count, int32_t) {
  Platform::Guarded(this, [&] { m_document->SetCacheLimit(count); });
}

// --- CompositeDocument ---

Platform::CRuntimePtr<CompositeDocument> CompositeDocument::Wrap(ISmartPtr<TQ::ICompositeDocument> document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<CompositeDocument>(std::move(document));
}

CompositeDocument::CompositeDocument(ISmartPtr<TQ::ICompositeDocument> document)
    : TViewablePageDocument(std::move(document)) {}

CompositeDocument::~CompositeDocument() = default;

uint32_t CompositeDocument::GetCount() {
  return Platform::Guarded(this, [&] { return m_document->GetCount(); });
}

Platform::CRuntimePtr<IBaseDocument> CompositeDocument::GetAt(uint32_t index) {
  return Platform::Guarded(this, [&] { return WrapDocument(m_document->GetAt(index)); });
}

void CompositeDocument::Insert(Platform::IRuntimeObject* document, uint32_t index) {
  Platform::Guarded(this, [&] {
    // A foreign object is refused here; the engine refuses kinds without pages and documents
    // that hold this composite, itself included.
    TQ::IBaseDocument* engine = UnwrapDocument(document);
    if (!engine) ThrowEngineError(ErrorInvalidParam);
    m_document->Insert(engine, index);
  });
}

void CompositeDocument::Move(uint32_t from, uint32_t to) {
  Platform::Guarded(this, [&] { m_document->Move(from, to); });
}

void CompositeDocument::RemoveAt(uint32_t index) {
  Platform::Guarded(this, [&] { m_document->Remove(index); });
}

uint32_t CompositeDocument::GetDocumentOfPage(uint32_t page) {
  return Platform::Guarded(this, [&] { return m_document->GetPartIndex(page); });
}

uint32_t CompositeDocument::GetPageInDocument(uint32_t page) {
  return Platform::Guarded(this, [&] { return m_document->GetPartPage(page); });
}

uint32_t CompositeDocument::GetPageOfDocument(uint32_t document, uint32_t pageInDocument) {
  return Platform::Guarded(this, [&] { return m_document->GetCompositePage(document, pageInDocument); });
}

void CompositeDocument::UnloadPage(uint32_t page) {
  Platform::Guarded(this, [&] { m_document->CompactPage(page); });
}

void CompositeDocument::SetPageLimit(uint32_t count, int32_t) {
  Platform::Guarded(this, [&] { m_document->SetCacheLimit(count); });
}

// --- TextDocument ---

void TextDocument::SetFont(const Platform::HString&, int32_t, int32_t, double, int32_t) {
  Platform::Guarded(this, [&] { ThrowEngineError(ErrorNotImplemented); });
}

void TextDocument::Load(SequentialStream*, const double (&)[6], bool, int32_t) {
  Platform::Guarded(this, [&] { ThrowEngineError(ErrorNotImplemented); });
}

void TextDocument::SetColor(tq_color*) {
  Platform::Guarded(this, [&] { ThrowEngineError(ErrorNotImplemented); });
}

// --- SimpleDocument ---

Platform::CRuntimePtr<SimpleDocument> SimpleDocument::Wrap(ISmartPtr<TQ::Content::ISimpleDocument> document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<SimpleDocument>(std::move(document));
}

SimpleDocument::SimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document)
    : TDocumentWrapper(std::move(document)) {}

SimpleDocument::~SimpleDocument() = default;

uint32_t SimpleDocument::GetPageCount() {
  return Platform::Guarded(this, [&] { return m_document->GetPageCount(); });
}

Platform::CRuntimePtr<OutlineItem> SimpleDocument::GetOutline() {
  return Platform::Guarded(this, [&] { return WrapOutlineItem(m_document->GetOutlineRoot()); });
}

Platform::CRuntimePtr<OutlineItem> SimpleDocument::FindOutlineItem(uint32_t pageIndex, int32_t) {
  return Platform::Guarded(this, [&] { return WrapOutlineItem(m_document->FindOutlineItem(pageIndex)); });
}

int32_t SimpleDocument::UpdateLinks(int32_t, int32_t) {
  return Platform::Guarded(this, [&] {
    m_document->ResolveLinks();
    return int32_t{0};
  });
}

Platform::CRuntimePtr<Graphics::BitmapData> SimpleDocument::RenderPages(Platform::Color background,
                                                                        uint32_t dpi, int32_t, int32_t,
                                                                        uint32_t firstPage,
                                                                        uint32_t lastPage) {
  return Platform::Guarded(this, [&] {
    const ColorRecord colour =
        PDF::ColorFromARGB(uint32_t{background.A} << 24 | uint32_t{background.R} << 16 |
                           uint32_t{background.G} << 8 | background.B);
    return Graphics::WrapBitmap(m_document->RenderPages(colour, dpi, firstPage, lastPage));
  });
}

Platform::HString SimpleDocument::GetText(int32_t, uint32_t firstPage, uint32_t lastPage) {
  return Platform::Guarded(
      this, [&] { return Helpers::PlatformStringFromStr(m_document->GetText(firstPage, lastPage)); });
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> SimpleDocument::RenderPage(
    uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix, int32_t flags,
    Platform::Color background, Platform::CCoreDispatcher* dispatcher) {
  return Platform::Guarded(this, [&] {
    return RenderDocumentPage(m_document.Get(), pageIndex, width, height, matrix, flags, background,
                              dispatcher);
  });
}

}  // namespace TQ::UWP
