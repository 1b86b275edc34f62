/*
 * Connects the public page list, page, label range and transition objects to their engine
 * counterparts. The usual path of a call is to check and unwrap the public arguments, convert
 * rectangles, matrices and colours to engine form, call the engine, and wrap what comes back. The
 * document anchor travels from the list to its pages and from both to the label ranges and
 * transitions they hand out, so wrappers made later still know their document. Pages made by a
 * list also hold that list, through which they share one graphics device for drawing. References
 * the engine hands over are adopted, while borrowed pointers get a smart pointer of their own.
 * Makers at the end build small one-page documents as samples.
 */
#include "engine/winrt/pdf/pages_impl.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/text_region.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/measure/measure_viewport.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_lists.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/content/auto_text_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/image_context/page_image_source.h"
#include "engine/winrt/ogc/map_frames_impl.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annot_text_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/measures_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/pdf/xps_page_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "engine/xps/page.h"
#include "platform/d2d/d2d1.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/surface_image_source.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/measure_viewport.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/text_region.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::PDF {

namespace {

// Copies by explicit length, so the text needs no terminator. A null engine string becomes an
// empty HString, which is why getters such as GetLabel, GetText and GetMetadata need no null test
// of their own.
Platform::HString FromStr(const ISmartPtr<IStr>& text) {
  if (!text) return {};
  const std::u16string_view view = text->GetView();
  return Platform::HString(view.data(), view.size());
}

using Helpers::TextOrNull;

// Builds the engine colour that the render calls take as background. The tag tells the engine how
// to read the data, so it has to match the byte order written here: red, green, blue, alpha.
// Opaque red, for example, gives 255, 0, 0, 255.
ColorRecord RecordOf(tq_color_i_rgba* colour) {
  if (!colour) ThrowEngineError(ErrorInvalidParam);
  ColorRecord record{};
  record.tag = ColorTagRGBA8;
  record.data[0] = colour->GetR();
  record.data[1] = colour->GetG();
  record.data[2] = colour->GetB();
  record.data[3] = colour->GetA();
  return record;
}

// A page argument: its engine page, ErrorInvalidParam for null.
::TQ::PDF::IPageEx* PageArgument(Page* page) {
  ::TQ::PDF::IPageEx* engine = EnginePageOf(page);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

// An image or form argument's engine object: ErrorInvalidParam for null and for an object the
// app made itself, ErrorInvalidUse once its document replaced its content.
::TQ::PDF::IImageObject* ImageArgument(IImageObject* image) {
  // The anchor is checked before the engine object is fetched, so a stale wrapper is stopped
  // before its content is touched. A null image fails both casts, which keeps GetImplementation
  // from being called on it, and ends at the null test below.
  if (auto* raster = dynamic_cast<RasterImage*>(image))
    raster->GetImplementation()->GetAnchor().Check();
  else if (auto* form = dynamic_cast<CompositeImage*>(image))
    form->GetImplementation()->GetAnchor().Check();
  ::TQ::PDF::IImageObject* engine = EngineImageOf(image);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

::TQ::PDF::IPageLabels* RangeArgument(PageLabels* range) {
  // Label ranges are unwrapped here for the calls that need an existing one, NextLabelRange and
  // RemoveLabelRange, so both refuse null in the same way.
  if (!range) ThrowEngineError(ErrorInvalidParam);
  return range->GetImplementation()->GetEngineRange();
}

// Stores the document as its IRefObject base. DocOf reverses exactly this cast without a runtime
// check, so it may be used only on anchors whose owner really is a CDoc.
CAnchor AnchorOf(::TQ::PDF::CDoc* doc) { return CAnchor(static_cast<IRefObject*>(doc)); }

// The engine document of an anchor made by AnchorOf.
::TQ::PDF::CDoc* DocOf(const CAnchor& anchor) { return static_cast<::TQ::PDF::CDoc*>(anchor.GetOwner()); }

// A new engine form of the page (one reference) as a CompositeImage of the document it was made in.
Platform::CRuntimePtr<CompositeImage> WrapForm(::TQ::PDF::IXOFormEx* form, ::TQ::PDF::CDoc* doc) {
  // Takes over the caller's reference at once, so the form is released on every way out, including
  // the one where the cast below fails.
  ISmartPtr<::TQ::PDF::IXOFormEx> held = ISmartPtr<::TQ::PDF::IXOFormEx>::Adopt(form);
  // Casting a null form also yields null, so an engine call that made no form comes out as a null
  // wrapper and not as an error.
  auto* composite = dynamic_cast<::TQ::PDF::ICompositeImage*>(form);
  if (!composite) return nullptr;
  // The new smart pointer holds its own reference, because the one in held is dropped when the
  // function returns.
  return MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage>(composite), doc);
}

// An image object of the engine (one reference) as a RasterImage; null when it is no image.
Platform::CRuntimePtr<RasterImage> WrapRaster(::TQ::PDF::IImageObject* object, ::TQ::PDF::CDoc* doc) {
  // Same ownership pattern as WrapForm: the incoming reference is adopted first, then the image
  // interface gets a second one for the wrapper.
  ISmartPtr<::TQ::PDF::IImageObject> held = ISmartPtr<::TQ::PDF::IImageObject>::Adopt(object);
  auto* image = dynamic_cast<::TQ::PDF::IRasterImage*>(object);
  if (!image) return nullptr;
  return MakeRasterImage(ISmartPtr<::TQ::PDF::IRasterImage>(image), doc);
}

// Internal makers over an anchor the caller holds already.
Platform::CRuntimePtr<Page> WrapPage(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageEx> page,
                                     Pages* owner) {
  // Null from the engine stays null for the caller. CPages::Wrap relies on this, since it passes
  // engine results on without looking at them.
  if (!page) return nullptr;
  // The page keeps a counted pointer to its list, so the list and its shared device live at least
  // as long as the page. The owner may be null.
  return Page::FromImpl(
      std::make_unique<Impl::CPage>(anchor, std::move(page), Platform::CRuntimePtr<Pages>(owner)));
}

Platform::CRuntimePtr<PageLabels> WrapLabels(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageLabels> range) {
  // A null range becomes a null wrapper, which is how walking the ranges with FirstLabelRange and
  // NextLabelRange can come to an end.
  if (!range) return nullptr;
  return PageLabels::FromImpl(std::make_unique<Impl::CPageLabels>(anchor, std::move(range)));
}

Platform::CRuntimePtr<PageTransition> WrapTransition(const CAnchor& anchor,
                                                     ISmartPtr<::TQ::PDF::IPageTransition> transition) {
  // A page without a transition object gives null here, so callers of GetTransition must test the
  // result.
  if (!transition) return nullptr;
  return PageTransition::FromImpl(std::make_unique<Impl::CPageTransition>(anchor, std::move(transition)));
}

}  // namespace

// GetPages lends its pointer, so it is wrapped with the plain constructor and not with Adopt.
// Adopting it would release a reference that was never handed over.
Platform::CRuntimePtr<Pages> MakePages(::TQ::PDF::CDoc* doc) {
  if (!doc) return nullptr;
  ::TQ::PDF::IPagesEx* pages = doc->GetPages();
  if (!pages) return nullptr;
  return Pages::FromImpl(
      std::make_unique<Impl::CPages>(AnchorOf(doc), ISmartPtr<::TQ::PDF::IPagesEx>(pages)));
}

// For callers that hold a document and not an anchor. With a null owner the page still works, but
// RenderToImageSource then has no shared device to pass on.
Platform::CRuntimePtr<Page> MakePage(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IPageEx> page, Pages* owner) {
  if (!doc) return nullptr;
  return WrapPage(AnchorOf(doc), std::move(page), owner);
}

Platform::CRuntimePtr<PageLabels> MakePageLabels(::TQ::PDF::CDoc* doc,
                                                 ISmartPtr<::TQ::PDF::IPageLabels> range) {
  if (!doc) return nullptr;
  return WrapLabels(AnchorOf(doc), std::move(range));
}

Platform::CRuntimePtr<PageTransition> MakePageTransition(::TQ::PDF::CDoc* doc,
                                                         ISmartPtr<::TQ::PDF::IPageTransition> transition) {
  if (!doc) return nullptr;
  return WrapTransition(AnchorOf(doc), std::move(transition));
}

::TQ::PDF::IPageEx* EnginePageOf(Page* page) {
  // Null in gives null out; callers that need a page go through PageArgument, which turns that
  // null into ErrorInvalidParam.
  return page ? page->GetImplementation()->GetEnginePage() : nullptr;
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// The page list

CPages::CPages(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPagesEx> pages)
    : m_anchor(anchor), m_pages(std::move(pages)), m_device(MakeRef<Graphics::CSharedDevice>()) {}

CPages::~CPages() = default;

// The device holder is created with the list, and pages reach it through their owner, so pages of
// one list draw with the same device.
IDXGIDevice* CPages::SharedDevice() { return m_device->Get(); }

// Turns a public index into an engine index or throws ErrorOutOfRange. With end set, the position
// just past the last page is allowed, as insertions need. In a list of 3 pages, 0 to 2 pass
// without end and 0 to 3 pass with it.
uint32_t CPages::CheckIndex(int32_t index, bool end) const {
  const uint32_t count = m_pages->GetCount();
  // The sign is tested first, so the casts that follow see only values that fit. In an empty list
  // 0 equals the count and is refused unless end is set.
  if (index < 0 || static_cast<uint32_t>(index) > count || (!end && static_cast<uint32_t>(index) == count))
    ThrowEngineError(ErrorOutOfRange);
  return static_cast<uint32_t>(index);
}

Platform::CRuntimePtr<Page> CPages::Wrap(ISmartPtr<::TQ::PDF::IPageEx> page) {
  // The public list object is looked up again for each new page. If it no longer resolves, the
  // page is made without an owner and so without the shared device.
  Platform::CRuntimePtr<::TQ::UWP::PDF::Pages> self = m_self.Resolve();
  return WrapPage(m_anchor, std::move(page), self.Get());
}

int32_t CPages::GetCount() const { return static_cast<int32_t>(m_pages->GetCount()); }

Platform::CRuntimePtr<Page> CPages::GetPage(int32_t index) {
  // The index is checked before the engine sees it, so a bad one surfaces as ErrorOutOfRange.
  return Wrap(m_pages->GetPage(CheckIndex(index, false)));
}

Platform::CRuntimePtr<Page> CPages::AddPage() { return Wrap(m_pages->AddNewPage()); }

Platform::CRuntimePtr<Page> CPages::InsertPage(int32_t index) {
  // An index equal to the page count is accepted and names the position after the last page; in an
  // empty list that is 0.
  return Wrap(m_pages->InsertNewPage(CheckIndex(index, true)));
}

Platform::CRuntimePtr<Page> CPages::InsertPageCopy(Page* page, int32_t index) {
  ::TQ::PDF::IPageEx* source = PageArgument(page);
  // The source page was unwrapped first, so a null page is reported as ErrorInvalidParam even when
  // the index is wrong too.
  return Wrap(m_pages->InsertPageCopy(source, CheckIndex(index, true)));
}

Platform::CRuntimePtr<Page> CPages::InsertXPSPage(::TQ::UWP::XPS::Page* page, int32_t index) {
  ::TQ::XPS::CPage* source = ::TQ::UWP::XPS::EnginePageOf(page);
  // Tested before the index, as with InsertPageCopy, so a missing source page takes precedence
  // over a bad position.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  return Wrap(m_pages->InsertXPSPage(source, CheckIndex(index, true)));
}

void CPages::MovePage(int32_t from, int32_t to) {
  // The two ends have different ranges: the source must be an existing page, while the target may
  // also be the position past the last one. With 3 pages, from goes up to 2 and to goes up to 3.
  const uint32_t source = CheckIndex(from, false);
  const uint32_t target = CheckIndex(to, true);
  // Moving a page onto its own index returns without calling the engine.
  if (source == target) return;
  m_pages->MovePage(source, target);
}

void CPages::DeletePage(int32_t index) {
  // The order matters: the index is checked, the parts handed out over the page are expired, and
  // only then is the page deleted. After the deletion the same index would name the following
  // page, or none at all.
  const uint32_t at = CheckIndex(index, false);
  // The reply lists and rich texts handed out over the page go stale with it.
  ExpirePagePart(m_pages->GetPage(at).Get());
  m_pages->DeletePage(at);
}

int32_t CPages::IndexOf(Page* page) { return m_pages->IndexOf(PageArgument(page)); }

Platform::CRuntimePtr<Graphics::BitmapData> CPages::RenderPages(tq_color_i_rgba* background, int32_t dpi,
                                                                int32_t flags, int32_t annotMask,
                                                                int32_t first, int32_t last) {
  // Conversion comes first, so a null background throws before any rendering starts.
  const ColorRecord colour = RecordOf(background);
  // A negative first page is past every page; the engine refuses the range.
  return Graphics::WrapBitmap(m_pages->RenderPages(colour, dpi, static_cast<uint32_t>(flags),
                                                   static_cast<uint32_t>(annotMask),
                                                   static_cast<uint32_t>(first), last));
}

Platform::CRuntimePtr<PageLabels> CPages::FirstLabelRange() {
  return WrapLabels(m_anchor, m_pages->GetFirstLabelRange());
}

Platform::CRuntimePtr<PageLabels> CPages::NextLabelRange(PageLabels* range) {
  // To walk the ranges, start with FirstLabelRange and pass each result back in until null is
  // returned. Passing null here does not restart the walk but throws ErrorInvalidParam.
  return WrapLabels(m_anchor, m_pages->GetNextLabelRange(RangeArgument(range)));
}

Platform::CRuntimePtr<PageLabels> CPages::GetLabelRange(Page* page) {
  return WrapLabels(m_anchor, m_pages->GetLabelRange(PageArgument(page)));
}

Platform::CRuntimePtr<PageLabels> CPages::AddLabelRange(Page* page) {
  return WrapLabels(m_anchor, m_pages->AddLabelRange(PageArgument(page)));
}

void CPages::RemoveLabelRange(PageLabels* range) { m_pages->RemoveLabelRange(RangeArgument(range)); }

bool CPages::IsLabelRangeStart(Page* page) { return m_pages->IsLabelRangeStart(PageArgument(page)); }

// The flags act as a plain switch: 1 and 4 both give true, and 0 gives false. The second parameter
// is not used. The engine hands over a reference, hence Adopt.
Platform::CRuntimePtr<Images> CPages::GetImages(int32_t flags, int32_t) {
  return MakeImages(ISmartPtr<IRefObject>::Adopt(m_pages->GetImages(nullptr, flags != 0)), DocOf(m_anchor));
}

// Treats flags as a switch in the same way as GetImages, so separate bits have no separate effect.
Platform::CRuntimePtr<Fonts> CPages::GetFonts(int32_t flags) {
  return MakeFonts(ISmartPtr<IRefObject>::Adopt(m_pages->GetFonts(flags != 0)), DocOf(m_anchor));
}

void CPages::CompactPages(int32_t flags) { m_pages->Compact(static_cast<uint32_t>(flags)); }

void CPages::SetPageCacheLimit(int32_t flags, uint32_t maxPages) {
  m_pages->SetPageCacheLimits(static_cast<uint32_t>(flags), maxPages);
}

// ---------------------------------------------------------------------------------------------
// One page

CPage::CPage(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageEx> page,
             Platform::CRuntimePtr<::TQ::UWP::PDF::Pages> owner)
    : m_anchor(anchor), m_page(std::move(page)), m_owner(std::move(owner)) {}

// The handlers are dropped in the body, which runs before any member is destroyed, so they are
// released while the page's other members still exist.
CPage::~CPage() { m_autoText.Clear(); }

double CPage::GetWidth() const { return m_page->GetWidth(); }
double CPage::GetHeight() const { return m_page->GetHeight(); }
int32_t CPage::GetRotation() const { return m_page->GetRotate(); }
void CPage::PutRotation(int32_t value) { m_page->SetRotate(value); }
double CPage::GetUserUnit() const { return m_page->GetUserUnit(); }

void CPage::PutUserUnit(double value) { m_page->SetUserUnit(value); }

int32_t CPage::GetStructParents() const { return m_page->GetStructParents(); }
void CPage::PutStructParents(int32_t value) { m_page->SetStructParents(value); }
Platform::HString CPage::GetLabel() const { return FromStr(m_page->GetLabel()); }

Platform::CRuntimePtr<Annots> CPage::GetAnnots() const {
  // The anchor is checked before its owner is used, so a stale page is stopped here and not inside
  // MakeAnnots.
  m_anchor.Check();
  auto* doc = dynamic_cast<::TQ::PDF::CDoc*>(m_anchor.GetOwner());
  if (!doc) ThrowEngineError(ErrorInvalidUse);
  return MakeAnnots(doc, m_page.Get());
}

Platform::CRuntimePtr<PageTransition> CPage::GetTransition() const {
  // GetTransition hands over a reference, which Adopt takes without adding another.
  return WrapTransition(m_anchor, ISmartPtr<::TQ::PDF::IPageTransition>::Adopt(m_page->GetTransition()));
}

// The engine fills a box in its own rectangle type, which starts zeroed and is converted on the
// way out. GetCropBox works the same way.
Graphics::tq_rect CPage::GetMediaBox() const {
  ::TQ::tq_rect box{};
  m_page->GetMediaBox(box);
  return Graphics::FromEngine(box);
}

void CPage::PutMediaBox(const Graphics::tq_rect& value) { m_page->SetMediaBox(Graphics::ToEngine(value)); }

Graphics::tq_rect CPage::GetCropBox() const {
  ::TQ::tq_rect box{};
  m_page->GetCropBox(box);
  return Graphics::FromEngine(box);
}

void CPage::PutCropBox(const Graphics::tq_rect& value) { m_page->SetCropBox(Graphics::ToEngine(value)); }

bool CPage::GetContentBBox(Graphics::tq_rect& box, int32_t flags) {
  ::TQ::tq_rect measured{};
  const bool found = m_page->GetContentBBox(measured, static_cast<uint32_t>(flags));
  // The box is written even when nothing was found, so callers must go by the return value and not
  // by the rectangle.
  box = Graphics::FromEngine(measured);
  return found;
}

Graphics::tq_matrix CPage::GetMatrix(int32_t rotation, uint32_t dpi, double zoom, double offsetX,
                                     double offsetY) {
  ::TQ::tq_matrix matrix;
  m_page->GetPageMatrix(matrix, rotation, dpi, zoom, offsetX, offsetY);
  return Graphics::FromEngine(matrix);
}

Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> CPage::RenderToImageSource(
    double width, double height, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask,
    const Platform::Color& background, Platform::CCoreDispatcher* dispatcher) {
  // Pages from the same list pass the same device. A page made without an owner passes null,
  // leaving the choice of device to the image source code.
  IDXGIDevice* device = m_owner ? m_owner->GetImplementation()->SharedDevice() : nullptr;
  // The drawing callback captures the arguments by reference, so it is valid only while this
  // method is running and must not be kept for a later redraw. The result of Draw is handed back
  // through it.
  return Graphics::RenderPageImageSource(
      width, height, device, background, dispatcher, [&](::TQ::Graphics::ID2DContext* context) {
        return m_page->Draw(context, Graphics::ToEngine(matrix), static_cast<uint32_t>(flags),
                            static_cast<uint32_t>(annotMask));
      });
}

void CPage::Compact(int32_t flags) { m_page->Compact(static_cast<uint32_t>(flags)); }

Platform::CRuntimePtr<Graphics::BitmapData> CPage::RenderToBitmap(const Graphics::tq_matrix& matrix,
                                                                  int32_t flags, int32_t annotMask) {
  // The engine takes a pointer to the matrix, so the converted value needs a named local that
  // lives until the call returns.
  const ::TQ::tq_matrix m = Graphics::ToEngine(matrix);
  return Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_page->RenderToBitmapWhite(&m, static_cast<uint32_t>(flags), static_cast<uint32_t>(annotMask))));
}

Platform::CRuntimePtr<Graphics::BitmapData> CPage::RenderToBitmapWithBackground(
    tq_color_i_rgba* background, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask) {
  // A null background throws here. RenderToBitmap is the variant for callers that have no colour
  // to give.
  const ColorRecord colour = RecordOf(background);
  const ::TQ::tq_matrix m = Graphics::ToEngine(matrix);
  return Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>::Adopt(
      m_page->RenderToBitmap(colour, &m, static_cast<uint32_t>(flags), static_cast<uint32_t>(annotMask))));
}

bool CPage::RemoveContent(int32_t kinds) {
  // An empty selection is refused as ErrorInvalidUse before the page content is processed.
  if (kinds == 0) ThrowEngineError(ErrorInvalidUse);
  ::TQ::PDF::Content::CContentProcessState state;
  // The state object belongs to this one call, so nothing is carried over from an earlier removal.
  return m_page->ProcessContent(&state, static_cast<uint32_t>(kinds));
}

Platform::HString CPage::GetText(int32_t flags) {
  ::TQ::PDF::TextOptions options;
  options.flags = static_cast<uint32_t>(flags);
  // A null result from the engine reaches the caller as an empty string.
  return FromStr(m_page->ExtractText(options));
}

Platform::CRuntimePtr<TextRegion> CPage::GetTextRegion(int32_t flags) {
  ::TQ::PDF::TextOptions options;
  options.flags = static_cast<uint32_t>(flags);
  // This reference keeps the region object alive during the cast. The smart pointer passed on
  // below takes its own, so the wrapper outlives this local. If the object is no text region, null
  // is passed on.
  ISmartPtr<IRefObject> regions = ISmartPtr<IRefObject>::Adopt(m_page->GetTextRegions(options));
  auto* region = dynamic_cast<::TQ::Content::ITextRegionEx*>(regions.Get());
  return WrapTextRegion(ISmartPtr<::TQ::Content::ITextRegionEx>(region));
}

void CPage::ScaleContent(double scaleX, double scaleY) { m_page->ScaleContent(false, scaleX, scaleY); }

// Only the lowest bit of flags counts: 1 and 3 give true, 2 gives false.
void CPage::RotateContent(int32_t angle, int32_t flags) { m_page->RotateContent(angle, (flags & 1) != 0); }

void CPage::CreateThumbnail(uint32_t maxWidth, uint32_t maxHeight) {
  m_page->CreateThumbnail(maxWidth, maxHeight);
}

Platform::CRuntimePtr<PDFActions> CPage::GetActions(int32_t events) {
  // The actions object is handed over with one reference, and the wrapper also receives the page's
  // document.
  return MakeActions(
      ISmartPtr<::TQ::PDF::IPDFActions>::Adopt(m_page->CreateActions(static_cast<uint32_t>(events))), Doc());
}

Platform::HString CPage::GetMetadata() const { return FromStr(m_page->GetMetadata()); }

void CPage::PutMetadata(const Platform::HString& value) { m_page->SetMetadata(TextOrNull(value)); }

int32_t CPage::GetLastRenderFlags() const { return m_page->GetLastRenderStatus(); }

::TQ::PDF::CDoc* CPage::Doc() const { return DocOf(m_anchor); }

Platform::CRuntimePtr<RasterImage> CPage::GetThumbnail() const {
  // A missing thumbnail, or an object that is no raster image, comes back as null.
  return WrapRaster(m_page->GetThumbnail(), Doc());
}

namespace {

// The engine document of a form target: the page's own for null, ErrorInvalidParam for a
// document that is no PDF document.
::TQ::PDF::CDoc* FormTarget(Document* target, ::TQ::PDF::CDoc* own) {
  // Callers always get a document to anchor the new form to, even when the app named none.
  if (!target) return own;
  auto* doc =
      dynamic_cast<::TQ::PDF::CDoc*>(UnwrapEngine<::TQ::IBaseDocument>(target, EngineFamily::Document));
  // Reached when the unwrapped document is not a CDoc, since the cast then yields null.
  if (!doc) ThrowEngineError(ErrorInvalidParam);
  return doc;
}

}  // namespace

Platform::CRuntimePtr<CompositeImage> CPage::CreateFormXObject(Document* target) {
  ::TQ::PDF::CDoc* doc = FormTarget(target, Doc());
  // Two different values are needed here. The engine gets null when no target was named, while the
  // wrapper needs the real document, which in that case is the page's own.
  return WrapForm(m_page->ToFormXObject(target ? doc : nullptr), doc);
}

Platform::CRuntimePtr<CompositeImage> CPage::CreateFormWithAnnots(int32_t annotMask, Document* target) {
  ::TQ::PDF::CDoc* doc = FormTarget(target, Doc());
  // Follows CreateFormXObject in how the target is passed; the mask goes to the engine as an
  // unsigned bit set.
  return WrapForm(m_page->ToFormXObjectWithAnnots(static_cast<uint32_t>(annotMask), target ? doc : nullptr),
                  doc);
}

// Finds the image by the identity of its stream dictionary, since the public object carries no
// resource name. The search covers the page's own XObject resources and does not descend into
// forms.
bool CPage::RemoveImage(IImageObject* image) {
  ::TQ::PDF::IImageObject* engine = EngineImageOf(image);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  auto* object = dynamic_cast<::TQ::PDF::IDocObject*>(engine);
  ::TQ::PDF::IDictionary* stream = object ? object->GetDictionary() : nullptr;
  ::TQ::PDF::IResources* resources = m_page->GetResources(false, false);
  ::TQ::PDF::IDictionary* dictionary = resources ? resources->GetDictionary() : nullptr;
  ::TQ::PDF::IDictionary* xobjects = dictionary ? dictionary->GetDictionary("XObject") : nullptr;
  // An image without a dictionary, or a page without XObject resources, cannot match, so the
  // answer is false and not an error.
  if (!stream || !xobjects) return false;
  // The engine removes by resource name: the name under which the page's resources hold it.
  for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
    const ::TQ::PDF::DictEntry* entry = xobjects->GetEntryAt(i);
    // Pointers are compared, not contents, so an equal copy of the image does not match. If Im0
    // holds stream A and Im1 holds stream B, an image over B skips the first entry and stops at
    // Im1.
    if (!entry || static_cast<::TQ::PDF::IDictionary*>(xobjects->GetStream(entry->first)) != stream) continue;
    // Returning at once matters, because the removal may change the dictionary being walked. An
    // image held under two names is therefore passed on under the first one found. The converted
    // name is a temporary that lasts until the call ends.
    return m_page->RemoveImage(::TQ::PDF::Utf8ToWide(entry->first).c_str());
  }
  return false;
}

Platform::CRuntimePtr<AssociatedFiles> CPage::GetAssociatedFiles() const {
  return MakeAssociatedFiles(m_page->GetAssociatedFiles(), m_page.Get(), Doc());
}

void CPage::PlaceImage(IImageObject* image, const Graphics::tq_rect& rect, bool keepAsForm) {
  // ImageArgument throws for null and stale images before anything is placed on the page.
  m_page->PlaceXObjectInRect(ImageArgument(image), Graphics::ToEngine(rect), keepAsForm);
}

// Chooses which text becomes outlines, either by font class through mode or by one given font. The
// two do not combine: a font overrides the mode.
void CPage::VectorizeText(int32_t mode, Font* font, int32_t flags, bool includeAnnots) {
  // Every availability class: with no kind bit, each font falls under one of them.
  constexpr uint32_t kEveryFont = ::TQ::PDF::Content::OutlineEmbedded |
                                  ::TQ::PDF::Content::OutlineNotAvailable |
                                  ::TQ::PDF::Content::OutlineSystemFont;
  ::TQ::PDF::CFont* chosen = nullptr;
  if (font) {
    // The font wrapper must still be current before its engine font is read.
    font->GetImplementation()->GetAnchor().Check();
    chosen = dynamic_cast<::TQ::PDF::CFont*>(font->GetImplementation()->GetEngineFont());
    auto* page = dynamic_cast<::TQ::PDF::IDocObject*>(m_page.Get());
    // The font must belong to the same document object model as the page. A font from another
    // document is refused with ErrorInvalidParam, as is one whose engine object is no CFont.
    if (!chosen || !page || chosen->GetDictionary()->GetDOM() != page->GetDictionary()->GetDOM())
      ThrowEngineError(ErrorInvalidParam);
  }
  // Only the low 16 bits of mode select fonts. A mode of 0x10000 leaves 0, which counts as no
  // selection and is widened to every font on the next line.
  uint32_t selection = static_cast<uint32_t>(mode) & 0xFFFF;
  if (!chosen && selection == 0) selection = kEveryFont;
  // With a font, nothing else is selected: only its text changes.
  if (chosen) selection = 0;
  // Of the flags only the nested bit is let through, so other bits cannot leak into the font
  // selection it is combined with. It also applies when a single font is given.
  const uint32_t nested = static_cast<uint32_t>(flags) & ::TQ::PDF::Content::kOutlineNested;
  m_page->ConvertTextToOutlines(selection | nested, includeAnnots, chosen);
}

Platform::CRuntimePtr<RasterImage> CPage::GetSingleImage() {
  return WrapRaster(m_page->GetSingleImage(), Doc());
}

Platform::CRuntimePtr<Images> CPage::GetImages(int32_t flags, int32_t) {
  return MakeImages(ISmartPtr<IRefObject>::Adopt(m_page->GetImages(nullptr, flags != 0)), Doc());
}

Platform::CRuntimePtr<Pictures> CPage::GetPictures(int32_t flags) {
  ::TQ::PDF::PictureOptions options;
  // Any nonzero flags value includes forms.
  options.includeForms = flags != 0;
  return MakePictures(ISmartPtr<IRefObject>::Adopt(m_page->GetPictures(options)), Doc());
}

Platform::CRuntimePtr<Fonts> CPage::GetFonts(int32_t flags) {
  return MakeFonts(ISmartPtr<IRefObject>::Adopt(m_page->GetFonts(flags != 0)), Doc());
}

void CPage::UpdateAutoText() {
  // The bridge is made on the first update and reused afterwards. It needs the public page object,
  // so a page that no longer resolves is refused with ErrorInvalidUse.
  if (!m_autoTextBridge) {
    Platform::CRuntimePtr<Page> self = m_self.Resolve();
    if (!self) ThrowEngineError(ErrorInvalidUse);
    m_autoTextBridge = std::make_unique<Content::TAutoText<Page>>(self.Get());
  }
  m_page->UpdateAutoText(m_autoTextBridge.get());
}

Platform::CRuntimePtr<Content::RichContent> CPage::GetRichContent(int32_t flags) {
  // Rich content is read through the concrete engine page class, so a page of another kind is
  // refused.
  auto* page = dynamic_cast<::TQ::PDF::CPage*>(m_page.Get());
  if (!page) ThrowEngineError(ErrorInvalidUse);
  ::TQ::Content::IRichContent* content =
      flags ? page->GetRichContentWith(static_cast<uint32_t>(flags)) : page->GetRichContent();
  // The content comes with one reference, which Adopt takes. The static cast is not checked at run
  // time, so both engine getters must return objects that implement IRichContentEx.
  return Content::MakeRichContent(
      ISmartPtr<::TQ::Content::IRichContentEx>::Adopt(static_cast<::TQ::Content::IRichContentEx*>(content)));
}

Platform::CRuntimePtr<RawProps> CPage::GetPieceInfo(const Platform::HString& name, bool create) {
  // An empty name is refused up front, whether or not create is set.
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::PDF::IRawProps> view =
      ISmartPtr<::TQ::PDF::IRawProps>::Adopt(m_page->GetPieceInfo(name.Data(), create));
  return MakeRawProps(std::move(view), Doc());
}

bool CPage::FlattenAnnots(int32_t annotMask, int32_t flags, IAnnot* annot) {
  ::TQ::PDF::IAnnot* engine = UnwrapAnnot(annot);
  return m_page->FlattenAnnotations(static_cast<uint32_t>(annotMask), static_cast<uint32_t>(flags), engine);
}

// Only the layer has an effect; the two numbers are ignored. Without a layer the engine receives
// null.
bool CPage::FlattenLayers(int32_t, int32_t, ILayer* layer) {
  return m_page->FlattenLayers(layer ? UnwrapLayer(layer) : nullptr);
}

// The first parameter is ignored. The redaction is passed as a plain annotation because the
// unwrapping works on IAnnot.
bool CPage::ApplyRedactions(int32_t, Redact* annot) {
  ::TQ::PDF::IAnnot* engine = UnwrapAnnot(static_cast<IAnnot*>(annot));
  return m_page->ApplyRedaction(engine);
}

Platform::CRuntimePtr<DocPart> CPage::GetDocPart() const {
  return MakeDocPart(Doc(), ISmartPtr<::TQ::PDF::CDocPart>::Adopt(m_page->GetDocPart()));
}

namespace {

::TQ::PDF::CPage& PageWithViewports(::TQ::PDF::IPageEx* page) {
  // Viewport calls need the concrete engine page. Returning a reference spares the callers a null
  // test, as failure always throws.
  auto* engine = dynamic_cast<::TQ::PDF::CPage*>(page);
  if (!engine) ThrowEngineError(ErrorInvalidUse);
  return *engine;
}

// The engine viewport behind a public one; one of no engine viewport is unknown to every page.
::TQ::PDF::CMeasureViewport* EngineViewport(MeasureViewport* viewport) {
  // Null is passed through and not refused, so GetNextViewport can be called without a previous
  // viewport.
  if (!viewport) return nullptr;
  auto* engine = dynamic_cast<::TQ::PDF::CMeasureViewport*>(viewport->GetImplementation()->GetViewport());
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

}  // namespace

Platform::CRuntimePtr<MeasureViewport> CPage::GetNextViewport(MeasureViewport* previous) {
  // The previous viewport is unwrapped to its engine object, and the engine decides what follows
  // it. The local smart pointer keeps the result alive until the interface pointer made below has
  // its own reference.
  ISmartPtr<::TQ::PDF::CMeasureViewport> next =
      PageWithViewports(m_page.Get()).GetNextViewport(EngineViewport(previous));
  return MakeMeasureViewport(ISmartPtr<::TQ::PDF::IMeasureViewport>(next.Get()), Doc(), m_page.Get());
}

Platform::CRuntimePtr<MeasureViewport> CPage::AddViewport() {
  ISmartPtr<::TQ::PDF::CMeasureViewport> added = PageWithViewports(m_page.Get()).AddViewport();
  return MakeMeasureViewport(ISmartPtr<::TQ::PDF::IMeasureViewport>(added.Get()), Doc(), m_page.Get());
}

void CPage::RemoveViewport(MeasureViewport* viewport) { m_page->RemoveViewport(EngineViewport(viewport)); }

Platform::CRuntimePtr<OGC::MapFrames> CPage::GetMapFrames() {
  return OGC::MakeMapFrames(m_page.Get(), Doc());
}

Platform::EventRegistrationToken CPage::AddAutoText(std::function<int32_t(Content::AutoTextMacro*)> handler) {
  // An empty handler is refused at registration. Otherwise the failure would only show up later,
  // when the event is raised and the empty function is called.
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // Adapts a handler that returns its answer to an event that delivers answers through a pointer.
  // The returned token is what RemoveAutoText needs to take the handler off again.
  return m_autoText.Add(
      [h = std::move(handler)](Content::AutoTextMacro* macro, int32_t* answer) { *answer = h(macro); });
}

void CPage::RemoveAutoText(Platform::EventRegistrationToken token) { m_autoText.Remove(token); }

int32_t CPage::RaiseAutoText(Content::AutoTextMacro* macro) {
  // Zero is the answer when no handler is registered. Each handler that runs overwrites the value,
  // so the last one decides: answers of 5 and then 7 give 7.
  int32_t answer = 0;
  m_autoText.Raise(macro, &answer);
  return answer;
}

// ---------------------------------------------------------------------------------------------
// Label ranges and transitions

CPageLabels::CPageLabels(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageLabels> range)
    : m_anchor(anchor), m_range(std::move(range)) {}
CPageLabels::~CPageLabels() = default;

int32_t CPageLabels::GetStartNumber() const { return static_cast<int32_t>(m_range->GetStart()); }

void CPageLabels::PutStartNumber(int32_t value) { m_range->SetStart(value); }
int32_t CPageLabels::GetStyle() const { return m_range->GetStyle(); }
void CPageLabels::PutStyle(int32_t value) { m_range->SetStyle(value); }
Platform::HString CPageLabels::GetPrefix() const { return FromStr(m_range->GetPrefix()); }
void CPageLabels::PutPrefix(const Platform::HString& value) {
  // An empty prefix is sent as an empty literal, so the engine gets a valid pointer whatever Data
  // returns for an empty string.
  m_range->SetPrefix(value.IsEmpty() ? u"" : value.Data());
}

// Compares the engine ranges, not the wrappers, because each lookup such as GetLabelRange makes a
// new wrapper. Null never equals anything, so two nulls give false.
bool CPageLabels::IsSameLabel(PageLabels* a, PageLabels* b) {
  return a && b && a->GetImplementation()->GetEngineRange() == b->GetImplementation()->GetEngineRange();
}

CPageTransition::CPageTransition(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageTransition> transition)
    : m_anchor(anchor), m_transition(std::move(transition)) {}
CPageTransition::~CPageTransition() = default;

// The engine counts in unsigned values while the public type is signed, so the getters and setters
// for both durations convert in opposite directions and must stay in step.
int32_t CPageTransition::GetDisplayDuration() const {
  return static_cast<int32_t>(m_transition->GetDisplayDuration());
}
void CPageTransition::PutDisplayDuration(int32_t value) {
  m_transition->SetDisplayDuration(static_cast<uint32_t>(value));
}
int32_t CPageTransition::GetDuration() const { return static_cast<int32_t>(m_transition->GetDuration()); }
void CPageTransition::PutDuration(int32_t value) { m_transition->SetDuration(static_cast<uint32_t>(value)); }
int32_t CPageTransition::GetStyle() const { return m_transition->GetStyle(); }
void CPageTransition::PutStyle(int32_t value) { m_transition->SetStyle(value); }
// The public options are the engine's direction value under another name; getter and setter must
// keep using the same engine property.
int32_t CPageTransition::GetOptions() const { return static_cast<int32_t>(m_transition->GetDirection()); }
void CPageTransition::PutOptions(int32_t value) { m_transition->SetDirection(static_cast<uint32_t>(value)); }

// ---------------------------------------------------------------------------------------------
// Samples of the boundary sweep

namespace {

ISmartPtr<::TQ::PDF::CDoc> SampleDocument() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // The one page added here is what lets SamplePage and SamplePageLabels ask for index 0 without a
  // range error.
  doc->GetPages()->AddNewPage();
  return doc;
}

}  // namespace

// The temporary document pointer lasts until the end of the statement. After that the document
// lives on only through the references the new list has taken.
Platform::CRuntimePtr<Pages> SamplePages() { return MakePages(SampleDocument().Get()); }

// The list is a temporary too, but the returned page holds it as its owner.
Platform::CRuntimePtr<Page> SamplePage() { return SamplePages()->GetPage(0); }

Platform::CRuntimePtr<PageLabels> SamplePageLabels() {
  Platform::CRuntimePtr<Pages> pages = SamplePages();
  // The range is added explicitly, so the sample does not depend on a new document already having
  // one.
  return pages->AddLabelRange(pages->GetPage(0).Get());
}

// Gives null if the engine has no transition for a freshly added page.
Platform::CRuntimePtr<PageTransition> SamplePageTransition() { return SamplePage()->GetTransition(); }

}  // namespace Impl
}  // namespace TQ::UWP::PDF
