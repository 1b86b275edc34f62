/*
 * Forwards the calls on a public XPS page and its link list to the engine page, converting
 * strings, matrices, colours and bitmaps on the way. MakePage hands out the page wrapper, which in
 * turn hands out the link list over the same engine page. Each wrapper finds the package through
 * the page's document while it is being built and keeps a counted reference to it beside the page.
 * Results the engine hands over already counted are adopted, whereas borrowed pointers get a
 * reference of their own. The link list is asked of the page on each call, so no copy of it can go
 * out of date here.
 */
#include "engine/winrt/pdf/xps_page_impl.h"

#include <utility>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/image_context/page_image_source.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/xps/navigation_impl.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "platform/rt/core_dispatcher.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/text_region.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/link.h"

namespace TQ::UWP::XPS {

namespace {

// The length is passed along, so the conversion does not depend on a terminator.
Platform::HString ToPlatform(const WString& text) { return Platform::HString(text.data(), text.size()); }

// The package a page is part of, with a reference; null for a page outside any.
ISmartPtr<::TQ::XPS::CPackage> PackageOf(::TQ::XPS::CPage* page) {
  ::TQ::XPS::CDocument* document = page ? page->GetDocument() : nullptr;
  return ISmartPtr<::TQ::XPS::CPackage>(document ? document->GetPackage() : nullptr);
}

}  // namespace

Platform::CRuntimePtr<Page> MakePage(ISmartPtr<::TQ::XPS::CPage> page, Platform::IRuntimeObject* owner,
                                     Graphics::CSharedDevice* device) {
  // The null test belongs here because the wrapper's methods use the engine page without testing
  // it again.
  if (!page) return nullptr;
  return Page::FromImpl(std::make_unique<Impl::CPage>(std::move(page),
                                                      Platform::CRuntimePtr<Platform::IRuntimeObject>(owner),
                                                      ISmartPtr<Graphics::CSharedDevice>(device)));
}

::TQ::XPS::CPage* EnginePageOf(Page* page) {
  // The pointer is borrowed: a caller that needs it beyond the life of the wrapper must take its
  // own reference.
  return page ? page->GetImplementation()->GetEnginePage() : nullptr;
}

namespace Impl {

CPage::CPage(ISmartPtr<::TQ::XPS::CPage> page, Platform::CRuntimePtr<Platform::IRuntimeObject> owner,
             ISmartPtr<Graphics::CSharedDevice> device)
    : m_page(std::move(page)), m_owner(std::move(owner)), m_device(std::move(device)) {
  // Reads the member because the parameter was moved from in the initialiser list and is empty by
  // now.
  m_package = PackageOf(m_page.Get());
}

// Defined here, where the engine types are complete; the header only declares them, and releasing
// the counted pointers needs the full types.
CPage::~CPage() = default;

double CPage::GetWidth() { return m_page->GetWidth(); }
void CPage::PutWidth(double value) { m_page->SetWidth(value); }
double CPage::GetHeight() { return m_page->GetHeight(); }
void CPage::PutHeight(double value) { m_page->SetHeight(value); }
Platform::HString CPage::GetLanguage() { return ToPlatform(m_page->GetLanguage()); }
void CPage::PutLanguage(const Platform::HString& value) { m_page->SetLanguage(Helpers::TextOrNull(value)); }

// The list gets its own counted reference to the page, so it outlives this wrapper. It does not
// hold the owner or the device.
Platform::CRuntimePtr<Links> CPage::GetLinks() { return Links::FromImpl(std::make_unique<CLinks>(m_page)); }

// The engine fills a matrix of its own type, which is then converted. With 192 dpi and a zoom of
// 1.5 the scale is 192 / 96 x 1.5 = 3.
Graphics::tq_matrix CPage::GetMatrix(int32_t rotation, uint32_t dpi, double zoom, double offsetX,
                                     double offsetY) {
  ::TQ::tq_matrix matrix;
  m_page->GetPageMatrix(matrix, rotation, dpi, zoom, offsetX, offsetY);
  return Graphics::FromEngine(matrix);
}

void CPage::WrapContent(const Graphics::tq_matrix& matrix, bool resize, const Platform::HString& name) {
  m_page->WrapContent(Graphics::ToEngine(matrix), resize, Helpers::TextOrNull(name));
}

Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> CPage::RenderToImageSource(
    double width, double height, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask,
    const Platform::Color& background, Platform::CCoreDispatcher* dispatcher) {
  IDXGIDevice* device = m_device ? m_device->Get() : nullptr;
  const ::TQ::tq_matrix engineMatrix = Graphics::ToEngine(matrix);
  // The callback refers to the local matrix and to this object, so it may run only while this call
  // is in progress.
  return Graphics::RenderPageImageSource(
      width, height, device, background, dispatcher, [&](::TQ::Graphics::ID2DContext* context) {
        return m_page->DrawPage(context, engineMatrix, static_cast<uint32_t>(flags),
                                static_cast<uint32_t>(annotMask));
      });
}

Platform::CRuntimePtr<Graphics::BitmapData> CPage::RenderToBitmap(const Graphics::tq_matrix& matrix,
                                                                  int32_t flags, int32_t annotMask) {
  // The engine returns the bitmap with a reference for the caller. Adopt takes that one over;
  // constructing the pointer plainly would add a second and leak the bitmap.
  return Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_page->RenderToBitmap(::TQ::PDF::OpaqueWhite(), Graphics::ToEngine(matrix), static_cast<uint32_t>(flags),
                             static_cast<uint32_t>(annotMask))));
}

Platform::CRuntimePtr<Graphics::BitmapData> CPage::RenderToBitmapWithBackground(
    tq_color_i_rgba* background, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask) {
  // Tested before the colour is dereferenced for the conversion below.
  if (!background) ThrowEngineError(ErrorInvalidParam);
  ColorRecord colour{};
  Helpers::ColorFromRGBA(*background, colour);
  return Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_page->RenderToBitmap(colour, Graphics::ToEngine(matrix), static_cast<uint32_t>(flags),
                             static_cast<uint32_t>(annotMask))));
}

void CPage::Compact(int32_t) { m_page->Unload(); }

Platform::HString CPage::GetText(int32_t flags) {
  return ToPlatform(m_page->GetText(static_cast<uint32_t>(flags)));
}

Platform::CRuntimePtr<TextRegion> CPage::GetTextRegion(int32_t flags) {
  ISmartPtr<IRefObject> made =
      ISmartPtr<IRefObject>::Adopt(m_page->CreateTextRegion(static_cast<uint32_t>(flags)));
  // The cast gives null for an object without this interface. The pointer built from the result
  // adds its own reference, so the region survives when `made` lets go at the end of the call.
  auto* region = dynamic_cast<::TQ::Content::ITextRegionEx*>(made.Get());
  return WrapTextRegion(ISmartPtr<::TQ::Content::ITextRegionEx>(region));
}

Platform::CRuntimePtr<Content::RichContent> CPage::GetRichContent(int32_t) {
  // The page makes its content once and keeps it; its markup is rebuilt from the content's edits
  // when the package is saved or the page drawn.
  return Content::MakeRichContent(m_page->GetRichContent());
}

Platform::CRuntimePtr<Graphics::BitmapData> CPage::RenderBitmap() {
  return Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_page->RenderToBitmap(::TQ::PDF::OpaqueWhite(), ::TQ::tq_matrix(), 0)));
}

// The package is looked up again from the page, so the list does not rely on the page wrapper
// staying alive.
CLinks::CLinks(ISmartPtr<::TQ::XPS::CPage> page) : m_page(std::move(page)) {
  m_package = PackageOf(m_page.Get());
}
CLinks::~CLinks() = default;

::TQ::XPS::CLinks* CLinks::GetEngineLinks() const { return m_page->GetLinks(); }

uint32_t CLinks::GetCount() const { return GetEngineLinks()->GetCount(); }

Platform::CRuntimePtr<Link> CLinks::GetAt(uint32_t index) { return WrapLink(GetEngineLinks()->GetAt(index)); }

// To step through overlapping links, pass null first and then the link returned by the previous
// call.
Platform::CRuntimePtr<Link> CLinks::FindAt(const Graphics::tq_point& point, Link* after) {
  return WrapLink(GetEngineLinks()->FindAt(Graphics::ToEngine(point), EngineLinkOf(after)));
}

// An empty name is refused before the engine is called, so the list stays unchanged.
void CLinks::AddNamedLink(const Platform::HString& name, Document* target, const Graphics::tq_rect& rect) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  GetEngineLinks()->AddLinkToPage(name.Data(), Graphics::ToEngine(rect), EngineDocumentOf(target));
}

void CLinks::AddPageLink(int32_t pageNumber, const Graphics::tq_rect& rect) {
  ::TQ::XPS::CDocument* document = m_page->GetDocument();
  // A page outside a document has no sibling pages to link to.
  if (!document) ThrowEngineError(ErrorInvalidUse);
  // Page numbers count from zero within this page's own document: with three pages, 0 to 2 pass,
  // while 3 and -1 raise the error. The sign is tested first so that only non-negative numbers are
  // converted to unsigned.
  if (pageNumber < 0 || static_cast<uint32_t>(pageNumber) >= document->GetPageCount())
    ThrowEngineError(ErrorOutOfRange);
  GetEngineLinks()->AddLinkToPageIndex(static_cast<uint32_t>(pageNumber), document, Graphics::ToEngine(rect));
}

void CLinks::AddUriLink(const Platform::HString& uri, const Graphics::tq_rect& rect) {
  if (uri.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  GetEngineLinks()->AddLink(uri.Data(), Graphics::ToEngine(rect));
}

void CLinks::Remove(uint32_t index) { GetEngineLinks()->RemoveAt(index); }

// The document and page pointers are borrowed from the package, so the local reference must last
// until the wrapper's constructor has taken its own. Without a device, the page draws on one of
// its own.
Platform::CRuntimePtr<Page> SamplePage() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  ::TQ::XPS::CDocument* document = package->OpenDocumentSequence()->AddDocument();
  // The wrapper holds the package from here on.
  return MakePage(ISmartPtr<::TQ::XPS::CPage>(document->AppendPage()), nullptr, nullptr);
}

// The temporary page wrapper goes away at the end of this statement; the list lives on through its
// own references to the page and the package.
Platform::CRuntimePtr<Links> SampleLinks() { return SamplePage()->GetLinks(); }

}  // namespace Impl
}  // namespace TQ::UWP::XPS
