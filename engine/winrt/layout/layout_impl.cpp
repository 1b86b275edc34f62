/*
 * Connects the public layout classes with the engine's layout objects by wrapping engine results
 * on the way out and unwrapping arguments on the way in. Documents, packages and deco elements are
 * held through counted pointers, while pages, placeholders and layers go out as plain engine
 * pointers beside a CAnchor naming the document they belong to. Calls that remove such parts,
 * close the document or load a layout run the engine operation first and then bump the document's
 * anchor. Layers handed in are checked against their own anchor before their engine pointer is
 * used. Engine nulls come back as null objects, and many unusable arguments are refused with
 * ErrorInvalidParam before the engine sees them.
 */
#include "engine/winrt/layout/layout_impl.h"

#include <cmath>
#include <utility>

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/layout_page.h"
#include "engine/layout/package.h"
#include "engine/layout/placeholder.h"
#include "engine/layout/providers/provider.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/winrt/content/content_wrap.h"
#include "engine/winrt/content/path_impl.h"
#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/text_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/layout/provider_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "tq/uwp/layout/deco_element.h"
#include "tq/uwp/layout/layer.h"
#include "tq/uwp/layout/package.h"
#include "tq/uwp/layout/page.h"
#include "tq/uwp/layout/placeholder.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::Layout {

namespace {

namespace E = ::TQ::Layout;

// Makes a new wrapper on each call, so two wrappers may stand for one engine page. The null test
// comes first so that a wrapper never starts out with a null page.
Platform::CRuntimePtr<Page> WrapPage(const CAnchor& anchor, E::IPageEx* page) {
  if (!page) return nullptr;
  return Page::FromImpl(std::make_unique<Impl::CPageObject>(anchor, page));
}

// Callers pass the page's own anchor on instead of making a new one, which ties the placeholder to
// the same document and the same moment as the page it came from.
Platform::CRuntimePtr<Placeholder> WrapPlaceholder(const CAnchor& anchor, E::IPlaceholderEx* placeholder) {
  if (!placeholder) return nullptr;
  return Placeholder::FromImpl(std::make_unique<Impl::CPlaceholderObject>(anchor, placeholder));
}

// A layer handed to a part of a document must be one of that document's layers: the document
// forgets only its own layers when they are removed, so a foreign one would stay behind freed.
E::ILayer* LayerOf(const CAnchor& owner, Layer* layer) {
  // Null passes, and stands for no layer in the setters that use this.
  if (!layer) return nullptr;
  const CAnchor& anchor = layer->GetImplementation()->GetAnchor();
  // Comes before the owner test and before the engine pointer is given out, so a stale layer is
  // stopped before the engine gets it.
  anchor.Check();
  if (anchor.GetOwner() != owner.GetOwner()) ThrowEngineError(ErrorInvalidParam);
  return layer->GetImplementation()->GetEngine();
}

// One NaN or infinity in the six values is enough to fail. Nothing else is tested: a matrix of
// zeros counts as finite.
bool IsFiniteMatrix(const Graphics::tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

::TQ::IStream* UsableStream(SequentialStream* stream) {
  // The order matters, as the later tests dereference the stream. The pointer returned is borrowed
  // from the wrapper, so the caller's stream must stay alive during the engine call.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// A document handed in: null stays null; an object that is not one of our documents is refused
// rather than taken for null, which would clear what the caller meant to set.
::TQ::IBaseDocument* DocumentArgument(IBaseDocument* document) {
  if (!document) return nullptr;
  ::TQ::IBaseDocument* engine = UnwrapDocument(document);
  // So null and a foreign document part ways: null reaches the engine as null, the foreign one
  // raises.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

}  // namespace

Platform::CRuntimePtr<Document> WrapLayoutDocument(ISmartPtr<E::IDocument> document) {
  if (!document) return nullptr;
  return Document::FromImpl(std::make_unique<Impl::CLayoutDocumentObject>(std::move(document)));
}

// Takes a counted pointer, so the wrapper keeps the element alive by itself. That is why deco
// elements have no anchor, unlike layers and pages.
Platform::CRuntimePtr<DecoElement> WrapDecoElement(ISmartPtr<E::IDecoElement> element) {
  if (!element) return nullptr;
  return DecoElement::FromImpl(std::make_unique<Impl::CDecoElementObject>(std::move(element)));
}

// The layer stays the document's property; the anchor passed along is what later checks rely on.
// Null, such as the parent of a topmost layer, gives null.
Platform::CRuntimePtr<Layer> WrapLayer(const CAnchor& anchor, E::ILayer* layer) {
  if (!layer) return nullptr;
  return Layer::FromImpl(std::make_unique<Impl::CLayerObject>(anchor, layer));
}

// Null stays null, and the deco setters hand that on to the engine. No anchor check is needed,
// since the wrapper holds a counted reference.
E::IDecoElement* UnwrapDecoElement(DecoElement* element) {
  return element ? element->GetImplementation()->GetEngine() : nullptr;
}

// Checks that the layer is still current, but not whose it is. Where a layer is given to a part of
// a particular document, LayerOf adds the comparison of owners.
E::ILayer* UnwrapLayer(Layer* layer) {
  if (!layer) return nullptr;
  layer->GetImplementation()->GetAnchor().Check();
  return layer->GetImplementation()->GetEngine();
}

namespace Impl {

// --- Document ---

CLayoutDocumentObject::CLayoutDocumentObject(ISmartPtr<E::IDocument> document)
    : TDocumentImpl(std::move(document)) {}

CLayoutDocumentObject::~CLayoutDocumentObject() = default;

void CLayoutDocumentObject::CloseDocument() {
  // Closing comes first and the bump second: if closing raises, the anchors are left as they were.
  // m_document still holds the engine document here, so its address is good for the bump.
  m_base->GetImplementation()->CloseDocument();
  CAnchor::Bump(m_document.Get());
}

Platform::CRuntimePtr<IBaseDocument> CLayoutDocumentObject::GetSource() const {
  return WrapDocument(m_document->GetSource());
}

// Setting null passes null to the engine. DocumentArgument makes sure an unrecognised document
// raises instead of having the same effect.
void CLayoutDocumentObject::PutSource(IBaseDocument* value) { m_document->SetSource(DocumentArgument(value)); }

uint32_t CLayoutDocumentObject::GetPageCount() const { return m_document->GetPageCount(); }

Platform::CRuntimePtr<Page> CLayoutDocumentObject::GetPage(uint32_t index) {
  // The anchor is made at the time of the call, so a page fetched after a bump starts out current.
  return WrapPage(CAnchor(m_document.Get()), m_document->GetPage(index));
}

Platform::CRuntimePtr<Page> CLayoutDocumentObject::AddPage(double width, double height) {
  return WrapPage(CAnchor(m_document.Get()), m_document->AddPage(width, height));
}

Platform::CRuntimePtr<Page> CLayoutDocumentObject::InsertPage(uint32_t index, double width, double height) {
  return WrapPage(CAnchor(m_document.Get()), m_document->InsertPage(index, width, height));
}

void CLayoutDocumentObject::MovePage(uint32_t from, uint32_t to) {
  // Equal indices return before the engine is asked, so they aren't range checked either. No bump
  // follows a move: the pages change places, but none is removed.
  if (from == to) return;
  m_document->MovePage(from, to);
}

void CLayoutDocumentObject::RemovePage(uint32_t index) {
  m_document->RemovePage(index);
  // The bump names the document, not the page, so it concerns wrappers for its other parts too;
  // callers should fetch those again after a removal. It is skipped when the engine call raises.
  CAnchor::Bump(m_document.Get());
}

int32_t CLayoutDocumentObject::IndexOfPage(Page* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  // The wrapper may be older than a removal, so its anchor is checked before its engine pointer is
  // used for the search.
  page->GetImplementation()->GetAnchor().Check();
  return m_document->IndexOfPage(page->GetImplementation()->GetEngine());
}

Platform::CRuntimePtr<DecoElement> CLayoutDocumentObject::CreateDecoElement() {
  // Adopt takes over the reference the engine's create call returns. Wrapping it as an ordinary
  // pointer would add a second one that nobody drops, and the element would never be freed.
  return WrapDecoElement(ISmartPtr<E::IDecoElement>::Adopt(m_document->CreateDecoElement()));
}

Platform::CRuntimePtr<IProvider> CLayoutDocumentObject::CreateProvider(int32_t type) {
  // Reference providers belong to a multi provider, which makes them.
  if (type == E::LayoutProviderRef) ThrowEngineError(ErrorNotImplemented);
  return WrapProvider(ISmartPtr<E::IProvider>::Adopt(m_document->CreateProvider(type)));
}

Platform::CRuntimePtr<Package> CLayoutDocumentObject::CreatePackage() {
  auto package = ISmartPtr<E::IPackage>::Adopt(m_document->CreatePackage());
  if (!package) return nullptr;
  // The package also gets the document: LoadLayout needs it for its bump, and the reference keeps
  // the document alive while the package is in use.
  return Package::FromImpl(std::make_unique<CPackageObject>(std::move(package), m_document));
}

Platform::CRuntimePtr<Layer> CLayoutDocumentObject::GetLayers(int32_t flags) {
  // The public type is signed, the engine's unsigned; the cast keeps the bits, so -1 arrives as
  // 0xFFFFFFFF.
  return WrapLayer(CAnchor(m_document.Get()), m_document->GetLayers(static_cast<uint32_t>(flags)));
}

void CLayoutDocumentObject::ImportNavigation(int32_t flags) {
  // Despite the name of the method, the engine operation run here is a reset of the navigation,
  // governed by the flags.
  m_document->ResetNavigation(static_cast<uint32_t>(flags));
}

// --- Package ---

CPackageObject::CPackageObject(ISmartPtr<E::IPackage> package, ISmartPtr<E::IDocument> document)
    : m_package(std::move(package)), m_document(std::move(document)) {}

CPackageObject::~CPackageObject() = default;

Platform::HString CPackageObject::GetTitle() const { return Helpers::PlatformStringFromStr(m_package->GetTitle()); }

void CPackageObject::PutTitle(const Platform::HString& value) {
  // The engine takes null as no text; the platform's empty string is the null one.
  m_package->SetTitle(value.IsEmpty() ? u"" : value.Data());
}

int32_t CPackageObject::GetProviderType() const { return m_package->GetProviderType(); }

bool CPackageObject::GetHasLayout() const { return m_package->HasLayout(); }

bool CPackageObject::GetHasSource() const { return m_package->HasSource(); }

// The stream is checked before the engine opens it: null, an unusable stream and one without an
// engine stream all raise ErrorInvalidParam. Save applies the same test.
void CPackageObject::Load(SequentialStream* stream) { m_package->Open(UsableStream(stream)); }

void CPackageObject::Save(SequentialStream* stream) { m_package->Save(UsableStream(stream)); }

Platform::CRuntimePtr<IProvider> CPackageObject::LoadProvider() {
  // Type 0 means the package has no provider. The caller gets null, and the engine isn't asked to
  // load one.
  if (m_package->GetProviderType() == 0) return nullptr;
  return WrapProvider(ISmartPtr<E::IProvider>::Adopt(m_package->LoadProvider()));
}

void CPackageObject::SaveProvider(IProvider* provider) {
  // There is no saving of nothing here: null is refused, while LoadProvider can return it.
  if (!provider) ThrowEngineError(ErrorInvalidParam);
  m_package->SaveProvider(UnwrapProvider(provider));
}

void CPackageObject::LoadLayout() {
  m_package->LoadLayout();
  // Loading changes the document the package was made from, so the bump goes to that document.
  // Pages, placeholders and layers fetched before this call should be fetched again.
  CAnchor::Bump(m_document.Get());
}

void CPackageObject::SaveLayout() { m_package->SaveLayout(); }

Platform::CRuntimePtr<IBaseDocument> CPackageObject::LoadSource() { return WrapDocument(m_package->LoadSource()); }

void CPackageObject::SaveSource() { m_package->SaveSource(); }

// --- Page ---

CPageObject::CPageObject(const CAnchor& anchor, E::IPageEx* page) : m_anchor(anchor), m_page(page) {}

CPageObject::~CPageObject() = default;

double CPageObject::GetWidth() const { return m_page->GetWidth(); }

void CPageObject::PutWidth(double value) { m_page->SetWidth(value); }

double CPageObject::GetHeight() const { return m_page->GetHeight(); }

void CPageObject::PutHeight(double value) { m_page->SetHeight(value); }

uint32_t CPageObject::GetPlaceholderCount() const { return m_page->GetPlaceholderCount(); }

Platform::CRuntimePtr<Placeholder> CPageObject::GetPlaceholder(uint32_t index) {
  // Passes on the page's anchor instead of a fresh one, so a placeholder can't look newer than the
  // page it was reached through.
  return WrapPlaceholder(m_anchor, m_page->GetPlaceholder(index));
}

Platform::CRuntimePtr<Placeholder> CPageObject::AddPlaceholder() {
  return WrapPlaceholder(m_anchor, m_page->AddPlaceholder());
}

Platform::CRuntimePtr<Placeholder> CPageObject::AddDocumentPlaceholder(IBaseDocument* document, int32_t pageIndex) {
  ::TQ::IBaseDocument* engine = DocumentArgument(document);
  // DocumentArgument lets null through for callers that clear something. A placeholder that refers
  // to a document needs one, so null is refused here.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return WrapPlaceholder(m_anchor, m_page->AddPlaceholderRef(engine, pageIndex));
}

void CPageObject::MovePlaceholder(uint32_t from, uint32_t to) {
  // As with pages, equal indices do nothing and are not range checked, and a move needs no bump.
  if (from == to) return;
  m_page->MovePlaceholder(from, to);
}

void CPageObject::RemovePlaceholder(uint32_t index) {
  m_page->RemovePlaceholder(index);
  // The page has no pointer to its document, so the owner comes from the anchor. The bump covers
  // the document as a whole, this page's wrapper included.
  CAnchor::Bump(m_anchor.GetOwner());
}

Graphics::tq_matrix CPageObject::GetDrawMatrix(int32_t rotation, uint32_t resolution, double zoom, double x,
                                                double y) {
  // Zoom and offsets are tested because a NaN or infinity would spread into the matrix. Rotation
  // and resolution go to the engine as given.
  if (!std::isfinite(zoom) || !std::isfinite(x) || !std::isfinite(y)) ThrowEngineError(ErrorInvalidParam);
  ::TQ::tq_matrix matrix(0, 0, 0, 0, 0, 0);
  m_page->GetPageMatrix(matrix, rotation, resolution, zoom, x, y);
  return Graphics::FromEngine(matrix);
}

Platform::CRuntimePtr<Graphics::BitmapData> CPageObject::Render(tq_color_i_rgba* background,
                                                                const Graphics::tq_matrix& matrix, int32_t flags,
                                                                int32_t option) {
  // The background has no default: null raises, as does a matrix with a value that isn't finite.
  // Both are tested before the colour is dereferenced and converted.
  if (!background || !IsFiniteMatrix(matrix)) ThrowEngineError(ErrorInvalidParam);
  ColorRecord colour{};
  Helpers::ColorFromRGBA(*background, colour);
  const ::TQ::tq_matrix engineMatrix = Graphics::ToEngine(matrix);
  // Flags and option are signed outside and unsigned in the engine; the casts keep the bits.
  return Graphics::WrapBitmap(m_page->RenderToBitmap(colour, &engineMatrix, static_cast<uint32_t>(flags),
                                                     static_cast<uint32_t>(option)));
}

// The wrapper shares the engine's element, it doesn't copy it: changes made through it show on the
// page. Each read gives a new wrapper.
Platform::CRuntimePtr<DecoElement> CPageObject::GetBackDeco() const { return WrapDecoElement(m_page->GetBack()); }

void CPageObject::PutBackDeco(DecoElement* value) { m_page->SetBack(UnwrapDecoElement(value)); }

Platform::CRuntimePtr<DecoElement> CPageObject::GetOverDeco() const { return WrapDecoElement(m_page->GetOver()); }

void CPageObject::PutOverDeco(DecoElement* value) { m_page->SetOver(UnwrapDecoElement(value)); }

Platform::CRuntimePtr<Viewer::ViewableDocument> CPageObject::CreateDecoViewable(DecoElement* element,
                                                                              int32_t placeholderIndex) {
  // UnwrapDecoElement would turn null into a null engine pointer, so the refusal has to come
  // before it.
  if (!element) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::Viewer::IViewableDocument> view =
      m_page->CreateDecoViewable(UnwrapDecoElement(element), placeholderIndex);
  // The smart pointer keeps the view alive until Wrap has returned; it must not be replaced by a
  // bare pointer taken from a temporary.
  return Viewer::ViewableDocument::Wrap(view.Get());
}

Platform::CRuntimePtr<Layer> CPageObject::GetDecoLayer(bool over) const {
  return WrapLayer(m_anchor, m_page->GetDecoLayer(over));
}

// LayerOf refuses a layer of another document, because that document could free it while this page
// still pointed to it. Null is passed on.
void CPageObject::SetDecoLayer(Layer* layer, bool over) { m_page->SetDecoLayer(LayerOf(m_anchor, layer), over); }

// --- Placeholder ---

CPlaceholderObject::CPlaceholderObject(const CAnchor& anchor, E::IPlaceholderEx* placeholder)
    : m_anchor(anchor), m_placeholder(placeholder) {}

CPlaceholderObject::~CPlaceholderObject() = default;

int32_t CPlaceholderObject::GetPageIndex() const { return m_placeholder->GetPageIndex(); }

void CPlaceholderObject::PutPageIndex(int32_t value) { m_placeholder->SetPageIndex(value); }

Graphics::tq_rect CPlaceholderObject::GetRect() const { return Graphics::FromEngine(m_placeholder->GetRect()); }

void CPlaceholderObject::PutRect(const Graphics::tq_rect& value) { m_placeholder->SetRect(Graphics::ToEngine(value)); }

Graphics::tq_matrix CPlaceholderObject::GetMatrix() const {
  return Graphics::FromEngine(m_placeholder->GetMatrix());
}

void CPlaceholderObject::PutMatrix(const Graphics::tq_matrix& value) {
  // Keeps NaN and infinity out of the stored matrix, so that they don't turn up later in positions
  // computed from it.
  if (!IsFiniteMatrix(value)) ThrowEngineError(ErrorInvalidParam);
  m_placeholder->SetMatrix(Graphics::ToEngine(value));
}

Platform::CRuntimePtr<DecoElement> CPlaceholderObject::GetBackDeco() const {
  return WrapDecoElement(m_placeholder->GetBack());
}

void CPlaceholderObject::PutBackDeco(DecoElement* value) { m_placeholder->SetBack(UnwrapDecoElement(value)); }

Platform::CRuntimePtr<DecoElement> CPlaceholderObject::GetOverDeco() const {
  return WrapDecoElement(m_placeholder->GetOver());
}

void CPlaceholderObject::PutOverDeco(DecoElement* value) { m_placeholder->SetOver(UnwrapDecoElement(value)); }

bool CPlaceholderObject::GetIsReference() const { return m_placeholder->IsReference(); }

Platform::CRuntimePtr<Layer> CPlaceholderObject::GetLayer() const {
  return WrapLayer(m_anchor, m_placeholder->GetLayer());
}

// The same ownership rule as for the deco layers: the layer must belong to the document named by
// this placeholder's anchor.
void CPlaceholderObject::PutLayer(Layer* value) { m_placeholder->SetLayer(LayerOf(m_anchor, value)); }

Platform::CRuntimePtr<Layer> CPlaceholderObject::GetDecoLayer(bool over) const {
  return WrapLayer(m_anchor, m_placeholder->GetDecoLayer(over));
}

void CPlaceholderObject::SetDecoLayer(Layer* layer, bool over) {
  m_placeholder->SetDecoLayer(LayerOf(m_anchor, layer), over);
}

bool CPlaceholderObject::Equals(Placeholder* other) const {
  if (!other) return false;
  // Compares the engine objects, because a wrapper is made for each fetch. Two calls of
  // GetPlaceholder(0) on a page give different wrappers that are equal here.
  return other->GetImplementation()->GetEngine() == m_placeholder;
}

// --- Layer ---

CLayerObject::CLayerObject(const CAnchor& anchor, E::ILayer* layer) : m_anchor(anchor), m_layer(layer) {}

CLayerObject::~CLayerObject() = default;

Platform::HString CLayerObject::GetName() const { return Helpers::PlatformStringFromStr(m_layer->GetName()); }

void CLayerObject::PutName(const Platform::HString& value) { m_layer->SetName(Helpers::TextOrNull(value)); }

bool CLayerObject::GetIsOn() const { return m_layer->IsOn(); }

void CLayerObject::PutIsOn(bool value) { m_layer->SetOn(value); }

// Asked of the engine separately from IsOn. There is no setter for it here; PutIsOn is the one way
// in this class to switch a layer.
bool CLayerObject::GetIsVisible() const { return m_layer->IsVisible(); }

Platform::CRuntimePtr<Layer> CLayerObject::GetParent() const { return WrapLayer(m_anchor, m_layer->GetParent()); }

Platform::CRuntimePtr<Layer> CLayerObject::GetFirstChild() const {
  // Start of a walk over the children: take this one, then pass each result to GetNextChild until
  // it returns null.
  return WrapLayer(m_anchor, m_layer->GetFirstChild());
}

Platform::CRuntimePtr<Layer> CLayerObject::GetNextChild(Layer* after) {
  // LayerOf makes sure the previous layer is current and of the same document, but not that it is
  // a child of this layer. Adding layers during a walk needs no bump; RemoveChild and Clear cause
  // one, after which the walk has to start again.
  return WrapLayer(m_anchor, m_layer->GetNextChild(LayerOf(m_anchor, after)));
}

Platform::CRuntimePtr<Layer> CLayerObject::FindChild(const Platform::HString& name) {
  return WrapLayer(m_anchor, m_layer->FindChild(Helpers::TextOrNull(name)));
}

Platform::CRuntimePtr<Layer> CLayerObject::AddChild(const Platform::HString& name) {
  return WrapLayer(m_anchor, m_layer->AddChild(Helpers::TextOrNull(name)));
}

void CLayerObject::RemoveChild(Layer* child) {
  // The child's pointer is used before the bump, while its wrapper still passes the check in
  // LayerOf. Afterwards the wrapper stands for a removed layer and must not be used again.
  m_layer->RemoveChild(LayerOf(m_anchor, child));
  CAnchor::Bump(m_anchor.GetOwner());
}

void CLayerObject::Clear() {
  m_layer->RemoveAllChildren();
  // Bumped here too, since the wrappers of the removed children, and of layers below them, may
  // still be in the caller's hands.
  CAnchor::Bump(m_anchor.GetOwner());
}

// --- DecoElement ---

CDecoElementObject::CDecoElementObject(ISmartPtr<E::IDecoElement> element) : m_element(std::move(element)) {}

CDecoElementObject::~CDecoElementObject() = default;

::TQ::Content::IRichContentEx* CDecoElementObject::Content() const {
  ::TQ::Content::IRichContentEx* content = m_element->GetContent();
  // Gives the create methods below one common failure, ErrorInvalidUse, when the element has no
  // content. The pointer returned is borrowed from the element.
  if (!content) ThrowEngineError(ErrorInvalidUse);
  return content;
}

bool CDecoElementObject::GetIsLoadSuppressed() const {
  ::TQ::Content::IRichContentEx* content = m_element->GetContent();
  // Asks the element directly instead of through Content(), so an element without content answers
  // false where Content() would raise.
  return content && content->IsDeferred();
}

bool CDecoElementObject::GetIsPlainPage() const { return m_element->IsOwnPage(); }

Graphics::tq_rect CDecoElementObject::GetPageBox() const {
  ::TQ::tq_rect box{};
  // The engine may have written part of the box before it gave up, so a failure resets it and
  // callers see an all-zero rectangle.
  if (!m_element->GetPageBox(box)) box = ::TQ::tq_rect{};
  return Graphics::FromEngine(box);
}

bool CDecoElementObject::GetObjectsBounds(Graphics::tq_rect& bounds) {
  ::TQ::tq_rect box{};
  const bool ok = m_element->GetContentBox(box);
  // Assigned on failure as well, so the result and not the rectangle tells whether there are
  // bounds. GetPageBox has no such result and falls back to zeros.
  bounds = Graphics::FromEngine(box);
  return ok;
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::GetObjects() {
  ::TQ::Content::IRichContentEx* content = Content();
  // The anchor is made from the content, not from a layout document. These objects belong to the
  // content, so a page or layer removed from the layout doesn't concern them. The other create
  // methods below follow the same pattern.
  return Content::MakeRichCollection(CAnchor(content), content->GetRootCollection());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreatePath() {
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::MakePath(CAnchor(content), content->CreatePath());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateDashStyle() {
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::MakeDashStyle(CAnchor(content), content->CreateDashStyle());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateColorStops() {
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::MakeColorStops(CAnchor(content), content->CreateColorStops());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateFont(const Platform::HString& family,
                                                                                int32_t weight, int32_t style,
                                                                                int32_t stretch) {
  // An empty family is the platform's null text, and its Data() must not reach the engine as a
  // name. Being tested first, it is reported even when the element has no content.
  if (family.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Content::IRichContentEx* content = Content();
  // Style shrinks to a yes or no: 0 is upright, and 1 and 2 both ask for the same slanted font.
  return Content::MakeFont(CAnchor(content), content->CreateFont(family.Data(), weight, style != 0, stretch));
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreatePen(double width) {
  // Rejects NaN and infinity only; zero and negative widths go to the engine.
  if (!std::isfinite(width)) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::Impl::WrapPen(CAnchor(content), content->CreatePen(width));
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateBrush(int32_t kind) {
  // The kinds accepted are 1 to 5, so 0 and 6 raise before the engine is called. A new engine kind
  // needs this range widened.
  if (kind < 1 || kind > 5) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::Impl::WrapBrush(CAnchor(content), content->CreateBrush(kind));
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateSolidBrush(tq_color* color) {
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::Impl::WrapBrush(CAnchor(content), content->CreateSolidBrush(Helpers::ColorRecordFromWinRT(color)));
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateTextStyle() {
  ::TQ::Content::IRichContentEx* content = Content();
  return Content::Impl::WrapTextStyle(CAnchor(content), content->CreateDefaultTextStyle());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::CreateContent(double width, double height) {
  // The local smart pointer holds the new page until the wrapper has been made from the bare
  // pointer on the next line.
  ISmartPtr<::TQ::Content::IRichContentEx> page = Content()->CreatePage(width, height);
  return Content::Impl::WrapRichContent(page.Get());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CDecoElementObject::ImportContent(PDF::CompositeImage* form) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  auto* engine = dynamic_cast<IRefObject*>(PDF::EngineImageOf(form));
  // Covers two cases with one test: a form without an engine image, since dynamic_cast of null
  // gives null, and an image that isn't a counted object.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IRefObject> page = Content()->AddPageFrom(engine);
  // The engine returns the page under its general base type, so it is cast across to the content
  // interface. The smart pointer above must still be alive at this point.
  return Content::Impl::WrapRichContent(dynamic_cast<::TQ::Content::IRichContentEx*>(page.Get()));
}

bool CDecoElementObject::Resize(double width, double height, double dx, double dy) {
  // Four values are tested together, so a bad one changes nothing: the box isn't set in part. The
  // result is the engine's own answer, and an element without content raises in Content().
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(dx) || !std::isfinite(dy))
    ThrowEngineError(ErrorInvalidParam);
  return Content()->SetPageBox(width, height, dx, dy);
}

// --- samples ---

namespace {

// Each sample below starts from a new document, so samples share no state, and a layer from one is
// refused by parts of another.
ISmartPtr<E::IDocument> NewEngineDocument() { return MakeRef<E::CLayoutDocument>(); }

}  // namespace

Platform::CRuntimePtr<Document> SampleLayoutDocument() { return WrapLayoutDocument(NewEngineDocument()); }

// The document wrapper is a temporary that ends with this statement; the package stays usable
// because it holds its own reference to the engine document.
Platform::CRuntimePtr<Package> SamplePackage() { return SampleLayoutDocument()->CreatePackage(); }

Platform::CRuntimePtr<Page> SamplePage() { return SampleLayoutDocument()->AddPage(595, 842); }

// Goes through SamplePage, so the placeholder carries the anchor of that page's new document.
Platform::CRuntimePtr<Placeholder> SamplePlaceholder() { return SamplePage()->AddPlaceholder(); }

Platform::CRuntimePtr<Layer> SampleLayer() { return SampleLayoutDocument()->GetLayers(0); }

Platform::CRuntimePtr<DecoElement> SampleDecoElement() { return SampleLayoutDocument()->CreateDecoElement(); }

}  // namespace Impl
}  // namespace TQ::UWP::Layout
