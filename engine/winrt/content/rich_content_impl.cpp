/*
 * Forwards the public members of a rich content to the engine content, converting geometry,
 * colours and strings on the way in and out. Parts that live inside the content, such as paths,
 * pens and brushes, are wrapped with an anchor on it, while new pages, finders, bitmaps and font
 * streams are handed over without one. Clear bumps the content's anchor state, which is how
 * wrappers made earlier learn that their part is gone. Arguments checked here are refused before
 * the engine is called.
 */
#include "engine/winrt/content/rich_content_impl.h"

#include "engine/content/model/object_finder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/brush.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/path_impl.h"
#include "engine/winrt/content/raster_impl.h"
#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/text_impl.h"
#include "engine/winrt/content/trunk_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/streams/sequential_stream.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Impl::ObjectPtr;
using Platform::CRuntimePtr;

// The null test has to come first, because the CRichContent constructor raises ErrorInvalidParam
// on null. ImportContent relies on it to return null when the engine gives no usable page.
CRuntimePtr<RichContent> MakeRichContent(ISmartPtr<E::IRichContentEx> content) {
  if (!content) return nullptr;
  return RichContent::FromImpl(std::make_unique<Impl::CRichContent>(std::move(content)));
}

// The pointer is borrowed: it stays good only while the wrapper, or another reference, keeps the
// content alive.
E::IRichContentEx* UnwrapRichContent(RichContent* content) {
  return content ? content->GetImplementation()->Engine() : nullptr;
}

::TQ::IStream* UsableStream(SequentialStream* stream) {
  // A stream with no engine stream behind it is refused as well, so callers never get null back.
  // The result is not counted for them.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

ObjectPtr Impl::WrapRichContent(E::IRichContentEx* content) {
  return ObjectPtr(MakeRichContent(ISmartPtr<E::IRichContentEx>(content)).Get());
}

// GetEnginePointer gives an untyped pointer, and the family check is what makes the cast back to
// IRichContentEx valid. There is no anchor check because this wrapper counts its content itself
// and so cannot go stale.
E::IRichContentEx* Impl::UnwrapRichContent(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  IEngineHandle* handle = EngineHandleOf(object, EngineFamily::RichContent);
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  return static_cast<E::IRichContentEx*>(handle->GetEnginePointer());
}

namespace Impl {

CRichContent::CRichContent(ISmartPtr<E::IRichContentEx> content) : m_content(std::move(content)) {
  // The parameter has been moved from by now, so the member is tested. Once this passes, the other
  // methods use m_content without a null check.
  if (!m_content) ThrowEngineError(ErrorInvalidParam);
}

CRichContent::~CRichContent() = default;

void CRichContent::Attach(RichContent* self) { m_autoText.Attach(self); }

// Nothing is stored in the wrapper: the flag is the engine's deferred state, and PutInheritedFlag
// writes that same state.
bool CRichContent::GetInheritedFlag() { return m_content->IsDeferred(); }

void CRichContent::PutInheritedFlag(bool value) { m_content->SetDeferred(value); }

CRuntimePtr<RichCollection> CRichContent::GetObjects() {
  // The anchor is taken at the time of the call, so a collection fetched after Clear is usable
  // although one fetched before it is stale.
  return MakeRichCollection(CAnchor(m_content.Get()), m_content->GetRootCollection());
}

bool CRichContent::GetIsLoadSuppressed() { return m_content->IsModified(); }

bool CRichContent::GetIsPlainPage() {
  E::IRichContentProvider* provider = m_content->GetProvider();
  // A content without a provider answers false here, whereas GetPageBox and ImportContent raise
  // ErrorInvalidUse for it.
  return provider && provider->GetType() == E::ProviderGenerated;
}

CRuntimePtr<RichContent> CRichContent::ImportContent(PDF::CompositeImage* form) {
  if (!form) ThrowEngineError(ErrorInvalidParam);
  IRefObject* engine = PDF::EngineImageOf(form);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  // The form is checked before the provider, so a null form on a content without a provider raises
  // ErrorInvalidParam, not ErrorInvalidUse.
  if (!m_content->GetProvider()) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IRefObject> page = m_content->AddPageFrom(engine);
  // The cast yields null for a null page or one of another type, and the caller then gets null
  // instead of an error. `page` holds its reference until the new pointer has taken its own.
  return MakeRichContent(ISmartPtr<E::IRichContentEx>(dynamic_cast<E::IRichContentEx*>(page.Get())));
}

int32_t CRichContent::GetResolution() { return m_content->GetResolution(); }

Graphics::tq_matrix CRichContent::GetPageMatrix() {
  ::TQ::tq_matrix matrix;
  m_content->GetMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

Graphics::tq_rect CRichContent::GetPageBox() {
  if (!m_content->GetProvider()) ThrowEngineError(ErrorInvalidUse);
  ::TQ::tq_rect box{};
  m_content->GetPageBox(box);
  return Graphics::FromEngine(box);
}

// Unlike GetPageBox this needs no provider: the engine computes the bounds under the given matrix.
Graphics::tq_rect CRichContent::GetTransformedPageBox(const Graphics::tq_matrix& matrix) {
  ::TQ::tq_rect box{};
  m_content->GetBounds(Graphics::ToEngine(matrix), box);
  return Graphics::FromEngine(box);
}

// `bounds` is overwritten even when the result is false, so test the result before using the
// rectangle.
bool CRichContent::GetObjectsBounds(Graphics::tq_rect& bounds) {
  ::TQ::tq_rect box{};
  const bool sized = m_content->GetContentBox(box);
  bounds = Graphics::FromEngine(box);
  return sized;
}

// The bump follows the engine call, so if Clear throws, older wrappers keep their standing. This
// wrapper stays usable, since it holds the content by count and not by anchor.
void CRichContent::Clear() {
  m_content->Clear();
  CAnchor::Bump(m_content.Get());
}

CRuntimePtr<RichClipboard> CRichContent::GetClipboard() {
  E::IRichClipboard* clipboard = m_content->GetClipboard();
  if (!clipboard) return nullptr;
  // The clipboard's objects live in the page the provider keeps for it: its wrapper and theirs
  // are anchored there, so emptying it leaves this content's wrappers alone.
  E::IRichContentProvider* provider = m_content->GetProvider();
  E::IRichContentEx* page = provider ? provider->GetClipboard() : nullptr;
  // Without a provider, or when the provider has no clipboard page, the anchor falls back to this
  // content, and then Clear does make the clipboard wrapper stale.
  return MakeRichClipboard(CAnchor(page ? page : m_content.Get()), clipboard);
}

CRuntimePtr<Path> CRichContent::CreatePath() {
  return MakePath(CAnchor(m_content.Get()), m_content->CreatePath());
}

CRuntimePtr<Pen> CRichContent::CreatePen(double width) {
  return MakePen(CAnchor(m_content.Get()), m_content->CreatePen(width));
}

CRuntimePtr<IBrush> CRichContent::CreateBrush(int32_t kind) {
  // Both ends are inclusive: BrushPattern is accepted and BrushPattern + 1 raises. A kind added
  // outside this range must widen the test.
  if (kind < E::BrushSolid || kind > E::BrushPattern) ThrowEngineError(ErrorInvalidParam);
  return AsBrush(WrapBrush(CAnchor(m_content.Get()), m_content->CreateBrush(kind)));
}

CRuntimePtr<SolidBrush> CRichContent::CreateSolidBrush(tq_color* color) {
  const ColorRecord record = Helpers::ColorRecordFromWinRT(color);
  E::IBrush* brush = m_content->CreateSolidBrush(record);
  // WrapBrush returns a general object, so it is narrowed to SolidBrush here. The temporary lives
  // to the end of the full expression, long enough for the result to take its own reference.
  return CRuntimePtr<SolidBrush>(
      Platform::RtCast<SolidBrush>(WrapBrush(CAnchor(m_content.Get()), brush).Get()));
}

CRuntimePtr<DashStyle> CRichContent::CreateDashStyle() {
  return MakeDashStyle(CAnchor(m_content.Get()), m_content->CreateDashStyle());
}

CRuntimePtr<ColorStops> CRichContent::CreateColorStops() {
  return MakeColorStops(CAnchor(m_content.Get()), m_content->CreateColorStops());
}

// An empty family raises ErrorInvalidParam. The style shrinks to a yes or no, so 1 and 2 ask for
// the same font, while weight and stretch pass through unchecked.
CRuntimePtr<Font> CRichContent::CreateFont(const Platform::HString& family, int32_t weight, int32_t style,
                                           int32_t stretch) {
  if (family.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return MakeFont(CAnchor(m_content.Get()),
                  m_content->CreateFont(family.Data(), weight, style != 0, stretch));
}

CRuntimePtr<TextStyle> CRichContent::CreateTextStyle() {
  return MakeTextStyle(CAnchor(m_content.Get()), m_content->CreateTextStyle(nullptr));
}

// The new page goes out in a wrapper of its own with no anchor on this content, so clearing this
// one does not make it stale.
CRuntimePtr<RichContent> CRichContent::CreateContent(double width, double height) {
  return MakeRichContent(m_content->CreatePage(width, height));
}

CRuntimePtr<ObjectFinder> CRichContent::CreateObjectFinder() {
  ISmartPtr<IRefObject> finder = m_content->CreateObjectFinder();
  // `finder` keeps the object alive while it is cast and counted again under its specific
  // interface.
  return MakeObjectFinder(ISmartPtr<E::IObjectFinder>(dynamic_cast<E::IObjectFinder*>(finder.Get())));
}

CRuntimePtr<Bitmap> CRichContent::CreateBitmap() { return MakeBitmap(m_content->CreateSharedBitmap()); }

CRuntimePtr<FontStream> CRichContent::CreateFontStream() {
  return MakeFontStream(m_content->CreateEmptyFontStream());
}

// Family and style follow the rules of CreateFont: empty raises, and any style other than 0 counts
// as set.
CRuntimePtr<FontStream> CRichContent::CreateFontStreamByName(const Platform::HString& family, int32_t weight,
                                                             int32_t style, int32_t stretch) {
  if (family.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return MakeFontStream(m_content->CreateSystemFontStream(family.Data(), weight, style != 0, stretch));
}

CRuntimePtr<FontStream> CRichContent::CreateFontStreamFromStream(SequentialStream* stream, int32_t weight,
                                                                 int32_t style, int32_t stretch) {
  // UsableStream runs while the arguments are evaluated, so an unusable stream raises before the
  // engine is asked for anything.
  return MakeFontStream(m_content->CreateFontStream(UsableStream(stream), weight, style != 0, stretch));
}

bool CRichContent::UpdateAutoText(int32_t pageNumber) {
  // The bridge comes from the same event object that AddAutoText and RemoveAutoText change.
  return m_content->UpdateAutoText(m_autoText.Bridge(), pageNumber);
}

// The engine's answer is passed on as it is: a refusal shows only as false, and no wrapper goes
// stale through this call.
bool CRichContent::Resize(double width, double height, double dx, double dy) {
  return m_content->SetPageBox(width, height, dx, dy);
}

CRuntimePtr<RichContent> SampleRichContent() { return MakeRichContent(SampleContent()); }

}  // namespace Impl
}  // namespace TQ::UWP::Content
