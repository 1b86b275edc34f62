/*
 * Implements the wrappers for brushes, colour stops, pens and dash styles, mostly by converting a
 * value and passing it to the engine object. Engine pointers become public objects through the
 * Make functions and WrapBrush, which give null for null. Public objects become engine pointers
 * through EngineBrushOf, UnwrapBrush and UnwrapPen. The wrapper constructors downcast without
 * checking, so the choice of class by brush kind in WrapBrush is what keeps those casts valid. The
 * samples at the end each build a fresh content and wrap one resource made in it.
 */
#include "engine/winrt/content/resource_impl.h"

#include "engine/content/model/rich_content.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/brush.h"
#include "engine/content/paths/pen.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/content/raster_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Helpers::EngineIndex;
using Impl::ObjectPtr;
using Platform::CRuntimePtr;

namespace {

// W names the public class and W::Implementation the wrapper behind it. The temporary returned by
// FromImpl lives to the end of the full expression, so ObjectPtr is built while the object still
// exists.
template <class W>
ObjectPtr WrapAs(const CAnchor& anchor, E::IBrush* brush) {
  return ObjectPtr(W::FromImpl(std::make_unique<typename W::Implementation>(anchor, brush)).Get());
}

}  // namespace

CRuntimePtr<IBrush> AsBrush(const ObjectPtr& brush) {
  return CRuntimePtr<IBrush>(Platform::RtCast<IBrush>(brush.Get()));
}

// The null test in this and the next two Make functions has to come first, because the CResource
// constructor throws on null. With it, an absent resource reads as null and is no error.
CRuntimePtr<ColorStops> MakeColorStops(const CAnchor& anchor, E::IColorStops* stops) {
  if (!stops) return nullptr;
  return ColorStops::FromImpl(std::make_unique<Impl::CColorStops>(anchor, stops));
}

CRuntimePtr<Pen> MakePen(const CAnchor& anchor, E::IPen* pen) {
  if (!pen) return nullptr;
  return Pen::FromImpl(std::make_unique<Impl::CPen>(anchor, pen));
}

CRuntimePtr<DashStyle> MakeDashStyle(const CAnchor& anchor, E::IDashStyle* style) {
  if (!style) return nullptr;
  return DashStyle::FromImpl(std::make_unique<Impl::CDashStyle>(anchor, style));
}

E::IBrush* EngineBrushOf(IBrush* brush) {
  if (!brush) return nullptr;
  // A cross-cast: IBrush alone doesn't lead to the runtime object, and an app could implement the
  // interface itself. Such an object is refused here, before UnwrapBrush looks for an engine
  // brush.
  auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(brush);
  if (!runtime) ThrowEngineError(ErrorInvalidParam);
  return Impl::UnwrapBrush(runtime);
}

ObjectPtr Impl::WrapBrush(const CAnchor& anchor, E::IBrush* brush) {
  if (!brush) return nullptr;
  // The kind must select the class whose constructor casts to the matching engine interface. For
  // example, BrushLinear gives LinearGradientBrush, whose wrapper casts to ILinearGradientBrushEx.
  // A wrong pairing would compile and then call through an invalid pointer.
  switch (brush->GetKind()) {
    case E::BrushSolid:
      return WrapAs<SolidBrush>(anchor, brush);
    case E::BrushLinear:
      return WrapAs<LinearGradientBrush>(anchor, brush);
    case E::BrushRadial:
      return WrapAs<RadialGradientBrush>(anchor, brush);
    case E::BrushImage:
      return WrapAs<ImageBrush>(anchor, brush);
    case E::BrushPattern:
      return WrapAs<PatternBrush>(anchor, brush);
    default:
      // A brush of a kind without a public class looks to the caller just like no brush.
      return nullptr;
  }
}

E::IBrush* Impl::UnwrapBrush(Platform::IRuntimeObject* object) {
  // Looks the object up by engine family and not by class, since CBrush reports
  // EngineFamily::Brush for all the brush kinds.
  return Impl::UnwrapAnchored<Impl::CBrush>(object, EngineFamily::Brush);
}

// MakePen gives an empty pointer for a null pen, so the ObjectPtr is then built from null.
ObjectPtr Impl::WrapPen(const CAnchor& anchor, E::IPen* pen) { return ObjectPtr(MakePen(anchor, pen).Get()); }

E::IPen* Impl::UnwrapPen(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  // Pens have a single public class, so a cast to Pen is enough and no family lookup is needed.
  auto* pen = Platform::RtCast<Pen>(object);
  if (!pen) ThrowEngineError(ErrorInvalidParam);
  return Impl::EnginePartOf(pen);
}

namespace Impl {

// Runs before the initialisers of the derived wrappers. A null resource therefore throws before a
// derived class stores or downcasts its own pointer.
CResource::CResource(const CAnchor& anchor, E::IResource* resource)
    : CContentPart(anchor), m_resource(resource) {
  if (!resource) ThrowEngineError(ErrorInvalidParam);
}

// Asks the resource itself for its content and doesn't go through the anchor.
CRuntimePtr<RichContent> CResource::GetContent() { return MakeRichContent(m_resource->GetContent()); }

// Brushes

CBrush::CBrush(const CAnchor& anchor, E::IBrush* brush) : CResource(anchor, brush), m_brush(brush) {}

int32_t CBrush::GetKind() { return m_brush->GetKind(); }
double CBrush::GetOpacity() { return m_brush->GetOpacity(); }
void CBrush::PutOpacity(double value) { m_brush->SetOpacity(value); }

// The result is a converted copy. Changing it has no effect on the brush until it is passed to
// PutMatrix.
Graphics::tq_matrix CBrush::GetMatrix() {
  ::TQ::tq_matrix matrix;
  m_brush->GetMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

void CBrush::PutMatrix(const Graphics::tq_matrix& value) { m_brush->SetMatrix(Graphics::ToEngine(value)); }

// The caller has to pass a brush of the solid kind, as the static_cast doesn't check. The same
// holds for the other derived brush constructors and their kinds.
CSolidBrush::CSolidBrush(const CAnchor& anchor, E::IBrush* brush)
    : CBrush(anchor, brush), m_solid(static_cast<E::ISolidBrush*>(brush)) {}

CRuntimePtr<tq_color> CSolidBrush::GetColor() { return Helpers::ColorToWinRT(m_solid->GetColor()); }

void CSolidBrush::PutColor(tq_color* value) { m_solid->SetColor(Helpers::ColorRecordFromWinRT(value)); }

CGradientBrush::CGradientBrush(const CAnchor& anchor, E::IBrush* brush)
    : CBrush(anchor, brush), m_gradient(static_cast<E::IGradientBrushEx*>(brush)) {}

// Builds a new wrapper on each call and gives it the brush's anchor, because the stops live in the
// same content. Two results should not be compared by wrapper to tell whether the lists are the
// same.
CRuntimePtr<ColorStops> CGradientBrush::GetStops() {
  return MakeColorStops(m_anchor, m_gradient->GetColorStops());
}

void CGradientBrush::PutStops(ColorStops* value) { m_gradient->SetColorStops(EnginePartOf(value)); }

// The public extend mode is the engine's spread mode under another name, and the number passes
// through unchanged both ways.
int32_t CGradientBrush::GetExtendMode() { return m_gradient->GetSpreadMode(); }

void CGradientBrush::PutExtendMode(int32_t value) { m_gradient->SetSpreadMode(value); }

CLinearGradientBrush::CLinearGradientBrush(const CAnchor& anchor, E::IBrush* brush)
    : CGradientBrush(anchor, brush), m_linear(static_cast<E::ILinearGradientBrushEx*>(brush)) {}

// The engine fills the point through a reference. It is value-initialised first, so it never holds
// indeterminate data. The end point and the rectangle getters work the same way.
Graphics::tq_point CLinearGradientBrush::GetStartPoint() {
  ::TQ::tq_point point{};
  m_linear->GetStartPoint(point);
  return Graphics::FromEngine(point);
}

void CLinearGradientBrush::PutStartPoint(const Graphics::tq_point& value) {
  m_linear->SetStartPoint(Graphics::ToEngine(value));
}

Graphics::tq_point CLinearGradientBrush::GetEndPoint() {
  ::TQ::tq_point point{};
  m_linear->GetEndPoint(point);
  return Graphics::FromEngine(point);
}

void CLinearGradientBrush::PutEndPoint(const Graphics::tq_point& value) {
  m_linear->SetEndPoint(Graphics::ToEngine(value));
}

CRadialGradientBrush::CRadialGradientBrush(const CAnchor& anchor, E::IBrush* brush)
    : CGradientBrush(anchor, brush), m_radial(static_cast<E::IRadialGradientBrushEx*>(brush)) {}

// Gives the centre as the result and the radius through the reference. The radius is zeroed first,
// so the caller's old value can't be mistaken for an answer.
Graphics::tq_point CRadialGradientBrush::GetStartCircle(double& radius) {
  ::TQ::tq_point centre{};
  radius = 0;
  m_radial->GetStartCircle(centre, radius);
  return Graphics::FromEngine(centre);
}

// Centre and radius are set together. To change only one, read both with GetStartCircle and pass
// the other back.
void CRadialGradientBrush::SetStartCircle(const Graphics::tq_point& centre, double radius) {
  m_radial->SetStartCircle(Graphics::ToEngine(centre), radius);
}

Graphics::tq_point CRadialGradientBrush::GetEndCircle(double& radius) {
  ::TQ::tq_point centre{};
  radius = 0;
  m_radial->GetEndCircle(centre, radius);
  return Graphics::FromEngine(centre);
}

void CRadialGradientBrush::SetEndCircle(const Graphics::tq_point& centre, double radius) {
  m_radial->SetEndCircle(Graphics::ToEngine(centre), radius);
}

CImageBrush::CImageBrush(const CAnchor& anchor, E::IBrush* brush)
    : CBrush(anchor, brush), m_image(static_cast<E::IImageBrushEx*>(brush)) {}

// The engine returns the image only as a counted IRefObject, so its type has to be tested. The
// local pointer holds the image until WrapBitmap has been given a smart pointer of its own. No
// image, or one of another type, gives null.
CRuntimePtr<Graphics::BitmapData> CImageBrush::GetBitmapData() {
  ISmartPtr<IRefObject> image = m_image->GetImage();
  auto* bitmap = dynamic_cast<::TQ::Graphics::IBitmapDataEx*>(image.Get());
  return bitmap ? Graphics::WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx>(bitmap)) : nullptr;
}

void CImageBrush::PutBitmapData(Graphics::BitmapData* value) {
  // Null is passed on to the engine, whereas CRichRaster::PutBitmapData throws for it.
  m_image->SetImageSource(value ? value->GetImplementation()->GetEngineBitmap() : nullptr);
}

CRuntimePtr<Bitmap> CImageBrush::GetBitmap() {
  ISmartPtr<IRefObject> bitmap = m_image->GetSharedBitmap();
  // If the cast fails or there is no shared bitmap, the smart pointer is empty and MakeBitmap
  // turns it into null.
  return MakeBitmap(ISmartPtr<E::ISharedBitmap>(dynamic_cast<E::ISharedBitmap*>(bitmap.Get())));
}

void CImageBrush::PutBitmap(Bitmap* value) {
  m_image->SetSharedBitmap(value ? value->GetImplementation()->Engine() : nullptr);
}

int32_t CImageBrush::GetTileMode() { return m_image->GetTileMode(); }
void CImageBrush::PutTileMode(int32_t value) { m_image->SetTileMode(value); }

// The source rectangle is the engine's viewbox and the tile rectangle its viewport. Both have the
// same type, so mixing up the two pairs would compile.
Graphics::tq_rect CImageBrush::GetSourceRect() {
  ::TQ::tq_rect rect{};
  m_image->GetViewbox(rect);
  return Graphics::FromEngine(rect);
}

void CImageBrush::PutSourceRect(const Graphics::tq_rect& value) {
  m_image->SetViewbox(Graphics::ToEngine(value));
}

Graphics::tq_rect CImageBrush::GetTileRect() {
  ::TQ::tq_rect rect{};
  m_image->GetViewport(rect);
  return Graphics::FromEngine(rect);
}

void CImageBrush::PutTileRect(const Graphics::tq_rect& value) {
  m_image->SetViewport(Graphics::ToEngine(value));
}

CPatternBrush::CPatternBrush(const CAnchor& anchor, E::IBrush* brush)
    : CBrush(anchor, brush), m_pattern(static_cast<E::IPatternBrushEx*>(brush)) {}

// The repeat mode is kept in the engine's unsigned writer word. The casts preserve the bits: -1 is
// stored as 0xFFFFFFFF and reads back as -1.
int32_t CPatternBrush::GetRepeatMode() { return static_cast<int32_t>(m_pattern->GetWriterWord()); }
void CPatternBrush::PutRepeatMode(int32_t value) { m_pattern->SetWriterWord(static_cast<uint32_t>(value)); }

// Hides CResource::GetContent, which isn't virtual. A call through a CResource pointer or
// reference therefore still gives the content that owns the brush, not the pattern.
CRuntimePtr<RichContent> CPatternBrush::GetContent() {
  return MakeRichContent(m_pattern->GetPatternContent());
}

void CPatternBrush::PutContent(RichContent* value) { m_pattern->SetPatternContent(UnwrapRichContent(value)); }

// The tile size is the engine's step, the horizontal and vertical values carried in one point.
Graphics::tq_point CPatternBrush::GetTileSize() {
  ::TQ::tq_point step{};
  m_pattern->GetStep(step);
  return Graphics::FromEngine(step);
}

void CPatternBrush::PutTileSize(const Graphics::tq_point& value) {
  m_pattern->SetStep(Graphics::ToEngine(value));
}

// Colour stops, pens and dash styles

CColorStops::CColorStops(const CAnchor& anchor, E::IColorStops* stops)
    : CResource(anchor, stops), m_stops(stops) {}

int32_t CColorStops::GetCount() { return static_cast<int32_t>(m_stops->GetCount()); }

CRuntimePtr<tq_color> CColorStops::GetColor(int32_t index) {
  // The index must be below the count: with two stops, 0 and 1 pass and 2 throws ErrorOutOfRange.
  // Checking first keeps an index past the end from reaching the engine.
  if (EngineIndex(index) >= m_stops->GetCount()) ThrowEngineError(ErrorOutOfRange);
  const ColorRecord* color = m_stops->GetStopColor(EngineIndex(index));
  return color ? Helpers::ColorToWinRT(*color) : nullptr;
}

double CColorStops::GetOffset(int32_t index) {
  if (EngineIndex(index) >= m_stops->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return m_stops->GetStopOffset(EngineIndex(index));
}

// The limit itself is allowed: an offset of 1 is added, while 1.25 returns without an error and
// leaves the count as it was. The engine call takes the offset first, the reverse of the order
// here.
void CColorStops::Add(tq_color* color, double offset) {
  // A stop past the end of the gradient adds nothing (the engine would refuse it).
  if (offset > 1) return;
  m_stops->AddStop(offset, Helpers::ColorRecordFromWinRT(color));
}

void CColorStops::Clear() { m_stops->Clear(); }

CPen::CPen(const CAnchor& anchor, E::IPen* pen) : CResource(anchor, pen), m_pen(pen) {}

double CPen::GetWidth() { return m_pen->GetWidth(); }
void CPen::PutWidth(double value) { m_pen->SetWidth(value); }
int32_t CPen::GetLineCap() { return m_pen->GetLineCap(); }
void CPen::PutLineCap(int32_t value) { m_pen->SetLineCap(value); }
int32_t CPen::GetLineJoin() { return m_pen->GetLineJoin(); }
void CPen::PutLineJoin(int32_t value) { m_pen->SetLineJoin(value); }
double CPen::GetMiterLimit() { return m_pen->GetMiterLimit(); }
void CPen::PutMiterLimit(double value) { m_pen->SetMiterLimit(value); }
// Reads a style with no lengths as null, which matches PutDashStyle, where null may store just
// such an empty style.
CRuntimePtr<DashStyle> CPen::GetDashStyle() {
  E::IDashStyle* style = m_pen->GetDashStyle();
  // A style without lengths draws a solid line: the pen has no dashes.
  return style && style->GetCount() ? MakeDashStyle(m_anchor, style) : nullptr;
}

// Null means a solid line. On a pen with a style, null installs a new empty one, and GetDashStyle
// then sees a count of 0 and returns null again.
void CPen::PutDashStyle(DashStyle* value) {
  E::IDashStyle* style = EnginePartOf(value);
  // The engine pen always holds a style; a solid line is one without lengths.
  if (!style) {
    // A pen without a style is already solid, so there is nothing to replace and no style is
    // created.
    if (!m_pen->GetDashStyle()) return;
    // The new style is created in the content that owns the pen, as resources live in their
    // content. The old style isn't cleared, only replaced on this pen.
    style = OwnerContent()->CreateDashStyle();
  }
  m_pen->SetDashStyle(style);
}

CDashStyle::CDashStyle(const CAnchor& anchor, E::IDashStyle* style)
    : CResource(anchor, style), m_style(style) {}

int32_t CDashStyle::GetCount() { return static_cast<int32_t>(m_style->GetCount()); }
double CDashStyle::GetPhase() { return m_style->GetPhase(); }
void CDashStyle::PutPhase(double value) { m_style->SetPhase(value); }

// Follows the same range rule as the colour stops. In a style without lengths, index 0 already
// throws.
double CDashStyle::GetAt(int32_t index) {
  if (EngineIndex(index) >= m_style->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return m_style->GetDash(EngineIndex(index));
}

void CDashStyle::Add(double length) { m_style->AddDash(length); }
void CDashStyle::Clear() { m_style->ClearDashes(); }

// Samples

namespace {

// W and kind have to agree, because the wrapper constructor downcasts by W alone. Plain Brush is
// the exception: CBrush does no downcast.
template <class W>
CRuntimePtr<W> SampleBrushOf(int32_t kind) {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return W::FromImpl(
      std::make_unique<typename W::Implementation>(CAnchor(content.Get()), content->CreateBrush(kind)));
}

}  // namespace

CRuntimePtr<Resource> SampleResource() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // Resource is only the shared base, so the sample needs some concrete engine resource behind it,
  // and a pen serves.
  return Resource::FromImpl(std::make_unique<CResource>(CAnchor(content.Get()), content->CreatePen(1)));
}

CRuntimePtr<Brush> SampleBrush() { return SampleBrushOf<Brush>(E::BrushSolid); }
CRuntimePtr<SolidBrush> SampleSolidBrush() { return SampleBrushOf<SolidBrush>(E::BrushSolid); }
CRuntimePtr<LinearGradientBrush> SampleLinearGradientBrush() {
  return SampleBrushOf<LinearGradientBrush>(E::BrushLinear);
}
CRuntimePtr<RadialGradientBrush> SampleRadialGradientBrush() {
  return SampleBrushOf<RadialGradientBrush>(E::BrushRadial);
}
CRuntimePtr<ImageBrush> SampleImageBrush() { return SampleBrushOf<ImageBrush>(E::BrushImage); }
CRuntimePtr<PatternBrush> SamplePatternBrush() { return SampleBrushOf<PatternBrush>(E::BrushPattern); }

CRuntimePtr<ColorStops> SampleColorStops() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // The anchor is made from the same content that creates the stops. An anchor on another content
  // would tie the wrapper to the wrong one.
  return MakeColorStops(CAnchor(content.Get()), content->CreateColorStops());
}

CRuntimePtr<Pen> SamplePen() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakePen(CAnchor(content.Get()), content->CreatePen(1));
}

CRuntimePtr<DashStyle> SampleDashStyle() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakeDashStyle(CAnchor(content.Get()), content->CreateDashStyle());
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
