/*
 * Passes the public calls on free text, line, square and circle, polygon, polyline, ink, redaction
 * and watermark annotations to the engine interfaces that hold the data. A call asks As for its
 * engine interface, converts values with ToEngine, FromEngine or the Helpers functions, and raises
 * through ThrowEngineError before it writes a refused argument. The helpers at the top hold the
 * shared rules for colours, fonts, sizes, intents and point indexes. Polygon vertices, ink strokes
 * and eraser paths go through the same four point helpers. No setter here asks for a new
 * appearance: callers change what they need and then call UpdateAppearance.
 */
#include "engine/winrt/pdf/annot_shapes_impl.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/live_ink.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "engine/pdf/annotations/classes/square_circle.h"
#include "engine/pdf/annotations/classes/watermark.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/images_impl.h"
#include "engine/winrt/pdf/measures_impl.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/i_measure.h"
#include "tq/uwp/pdf/ink_eraser.h"
#include "tq/uwp/pdf/ink_line_segment.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF::Impl {

namespace Engine = ::TQ::PDF;

namespace {

// A missing point reads as (0, 0), so the caller cannot tell it from a point that really lies at
// the origin.
Graphics::tq_point PointOr0(bool found, const ::TQ::tq_point& p) {
  return found ? Graphics::FromEngine(p) : Graphics::tq_point{0, 0};
}

// A colour for an entry that takes 1, 3 or 4 numbers: null and tq_color_n give no colour (the
// entry goes), RGBA keeps its RGB.
ColorRecord EntryColour(tq_color* value) {
  ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  // Only the tag changes and the components stay where they are: (0.2, 0.4, 0.6, 0.5) goes on as
  // the RGB colour (0.2, 0.4, 0.6), and the alpha is no longer counted.
  if (colour.tag == ColorTagRGBAFloat) colour.tag = ColorTagRGBFloat;
  return colour;
}

// A colour that must be one: null and tq_color_n raise ErrorInvalidParam.
ColorRecord RequiredColour(tq_color* value) {
  // Goes through EntryColour first, so an RGBA colour is accepted here as RGB. What remains to be
  // refused are the two tags that stand for no colour.
  ColorRecord colour = EntryColour(value);
  if (colour.tag == ColorTagNone || colour.tag == ColorTagN) ThrowEngineError(ErrorInvalidParam);
  return colour;
}

// Gives null both for a null wrapper and for a font whose engine object is not a CFont. The
// callers treat the two alike and raise ErrorInvalidParam.
Engine::CFont* EngineFont(Font* value) {
  return value ? dynamic_cast<Engine::CFont*>(value->GetImplementation()->GetEngineFont()) : nullptr;
}

// Sizes of the appearance string are whole points; a size below 2 is refused before it is cut.
uint32_t FontSizeOf(double value) {
  // Written as !(value >= 2) so that NaN, which fails every comparison, is refused as well. The
  // upper bound keeps the cast below defined and lets the redaction code cast the result on to
  // int32_t without overflow.
  if (!(value >= 2) || !std::isfinite(value) || value > std::numeric_limits<int32_t>::max())
    ThrowEngineError(ErrorInvalidParam);
  // The cast cuts towards zero: 11.9 becomes 11. A size of 1.99 never gets here, so no result is
  // below 2.
  return static_cast<uint32_t>(value);
}

// A name-valued entry given as text: null or empty is refused; an equal name changes nothing.
template <class T>
void PutIntentOf(T* annot, const Platform::HString& value) {
  // Works for any engine interface with GetIntent and SetIntent, which is how free text, lines and
  // polygon shapes share it. An intent cannot be removed this way, since empty text is refused.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStr> old = annot->GetIntent();
  // With no intent stored, old is null and the comparison is skipped, so a first intent is
  // written.
  if (old && Helpers::PlatformStringFromStr(old) == value) return;
  annot->SetIntent(value.Data());
}

Graphics::tq_point ReadPoint(::TQ::Graphics::IPointsArray* points, uint32_t index) {
  // Valid indexes run from 0 to count - 1: with three points, 2 is the last one and 3 raises
  // ErrorOutOfRange. The index is unsigned, so no check below zero is needed.
  if (index >= points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ::TQ::tq_point p{};
  points->GetPoint(index, p);
  return Graphics::FromEngine(p);
}

// Replaces a point that exists and cannot lengthen the list; an index equal to the count raises.
// Use InsertPointAt to append.
void WritePoint(::TQ::Graphics::IPointsArray* points, uint32_t index, const Graphics::tq_point& p) {
  if (index >= points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  points->SetPoint(index, Graphics::ToEngine(p));
}

void InsertPointAt(::TQ::Graphics::IPointsArray* points, uint32_t index, const Graphics::tq_point& p) {
  // Unlike the other point helpers this one lets the index equal the count, which appends. With
  // three points, 3 adds a fourth at the end and 4 raises; on an empty list only 0 is valid.
  if (index > points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  points->InsertPoint(index, Graphics::ToEngine(p));
}

void RemovePointAt(::TQ::Graphics::IPointsArray* points, uint32_t index) {
  // On an empty list every index raises, because the count is 0.
  if (index >= points->GetCount()) ThrowEngineError(ErrorOutOfRange);
  points->RemovePoint(index);
}

}  // namespace

// Free text

Graphics::tq_point CFreeTextObject::GetCalloutEnd() {
  ::TQ::tq_point p{};
  const bool found = As<Engine::IFreeTextEx>()->GetCalloutEnd(p);
  return PointOr0(found, p);
}
void CFreeTextObject::PutCalloutEnd(const Graphics::tq_point& value) {
  As<Engine::IFreeTextEx>()->SetCalloutEnd(Graphics::ToEngine(value));
}
void CFreeTextObject::RemoveCallout() { As<Engine::IFreeTextEx>()->RemoveCallout(); }
Graphics::tq_point CFreeTextObject::GetCalloutKnee() {
  ::TQ::tq_point p{};
  // A callout line may run straight from its start to its end without a knee, so (0, 0) here can
  // mean that there is none.
  const bool found = As<Engine::IFreeTextEx>()->GetCalloutKnee(p);
  return PointOr0(found, p);
}
void CFreeTextObject::PutCalloutKnee(const Graphics::tq_point& value) {
  As<Engine::IFreeTextEx>()->SetCalloutKnee(Graphics::ToEngine(value));
}
void CFreeTextObject::RemoveCalloutKnee() { As<Engine::IFreeTextEx>()->RemoveCalloutKnee(); }
Graphics::tq_point CFreeTextObject::GetCalloutStart() {
  ::TQ::tq_point p{};
  const bool found = As<Engine::IFreeTextEx>()->GetCalloutStart(p);
  return PointOr0(found, p);
}
void CFreeTextObject::PutCalloutStart(const Graphics::tq_point& value) {
  As<Engine::IFreeTextEx>()->SetCalloutStart(Graphics::ToEngine(value));
}
int32_t CFreeTextObject::GetCalloutEnding() { return As<Engine::IFreeTextEx>()->GetLineEnding(); }
void CFreeTextObject::PutCalloutEnding(int32_t value) {
  Engine::IFreeTextEx* text = As<Engine::IFreeTextEx>();
  // The engine is written only when the value differs, so assigning the current ending leaves the
  // annotation untouched. The other setters that read before they write follow the same rule.
  if (text->GetLineEnding() != value) text->SetLineEnding(value);
}
double CFreeTextObject::GetBorderWidth() { return As<Engine::IFreeTextEx>()->GetBorderWidth(); }
void CFreeTextObject::PutBorderWidth(double value) { As<Engine::IFreeTextEx>()->SetBorderWidth(value); }
int32_t CFreeTextObject::GetBorderStyle() { return As<Engine::IFreeTextEx>()->GetBorderStyle(); }
void CFreeTextObject::PutBorderStyle(int32_t value) {
  Engine::IFreeTextEx* text = As<Engine::IFreeTextEx>();
  if (text->GetBorderStyle() != value) text->SetBorderStyle(value);
}
int32_t CFreeTextObject::GetBorderEffect() { return As<Engine::IFreeTextEx>()->GetBorderEffect(); }
void CFreeTextObject::PutBorderEffect(int32_t value) {
  Engine::IFreeTextEx* text = As<Engine::IFreeTextEx>();
  // The comparison treats every value but 1 as 0. With the effect at 0, putting 0 or 5 writes
  // nothing; with the effect at 1, the value is handed to the engine as it came.
  if (text->GetBorderEffect() != (value == 1 ? 1 : 0)) text->SetBorderEffect(value);
}
double CFreeTextObject::GetBorderIntensity() { return As<Engine::IFreeTextEx>()->GetBorderEffectIntensity(); }
void CFreeTextObject::PutBorderIntensity(double value) {
  As<Engine::IFreeTextEx>()->SetBorderEffectIntensity(value);
}
Platform::CRuntimePtr<Font> CFreeTextObject::GetFont() {
  ISmartPtr<Engine::CFont> font = As<Engine::IFreeTextEx>()->GetFont();
  // MakeFont takes the IFont interface, so a second smart pointer is built from the CFont one. The
  // local pointer holds its own reference until the call is done.
  return MakeFont(ISmartPtr<Engine::IFont>(font.Get()), GetDoc());
}
void CFreeTextObject::PutFont(Font* value) {
  Engine::CFont* font = EngineFont(value);
  // Null is an error here, not a way to remove the font.
  if (!font) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IFreeTextEx>()->SetFont(font);
}
double CFreeTextObject::GetFontSize() { return As<Engine::IFreeTextEx>()->GetFontSize(); }
// The engine takes whole points, so 10.7 is set as 10; FontSizeOf raises before the engine is
// called.
void CFreeTextObject::PutFontSize(double value) { As<Engine::IFreeTextEx>()->SetFontSize(FontSizeOf(value)); }
Platform::CRuntimePtr<tq_color> CFreeTextObject::GetTextColor() {
  const ColorRecord* colour = As<Engine::IFreeTextEx>()->GetTextColor();
  // Both a null pointer and a record tagged as none count as no stored colour, and then the text
  // colour reads as black: one grey component at level 0. A caller therefore gets a colour even
  // when the annotation has none.
  if (colour && colour->tag != ColorTagNone) return ColorOrNone(colour);
  ColorRecord black{};
  black.tag = ColorTagGrayFloat;
  black.SetFloat(0, 0);
  return ColorOrNone(&black);
}
void CFreeTextObject::PutTextColor(tq_color* value) {
  // Text needs a colour, so null is refused here, whereas the interior colour setters take null as
  // removing the entry.
  As<Engine::IFreeTextEx>()->SetTextColor(RequiredColour(value));
}
int32_t CFreeTextObject::GetJustification() {
  return static_cast<int32_t>(As<Engine::IFreeTextEx>()->GetQuadding());
}
void CFreeTextObject::PutJustification(int32_t value) {
  Engine::IFreeTextEx* text = As<Engine::IFreeTextEx>();
  // The engine value is unsigned. Without this check -1 would be cast to 4294967295 and passed on
  // as a justification.
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  if (text->GetQuadding() != static_cast<uint32_t>(value)) text->SetQuadding(static_cast<uint32_t>(value));
}
Platform::HString CFreeTextObject::GetIntent() {
  return Helpers::PlatformStringFromStr(As<Engine::IFreeTextEx>()->GetIntent());
}
void CFreeTextObject::PutIntent(const Platform::HString& value) {
  PutIntentOf(As<Engine::IFreeTextEx>(), value);
}
Graphics::tq_rect CFreeTextObject::GetTextRect() {
  ::TQ::tq_rect rect{};
  // With no text rectangle to give, the result is a value-initialized rectangle, not an error.
  if (!As<Engine::IFreeTextEx>()->GetTextRect(rect)) return {};
  return Graphics::FromEngine(rect);
}
void CFreeTextObject::PutTextRect(const Graphics::tq_rect& value) {
  As<Engine::IFreeTextEx>()->SetTextRect(Graphics::ToEngine(value));
}
void CFreeTextObject::SetCallout(const Graphics::tq_rect& bounds, const Graphics::tq_rect& textBox,
                                 const Graphics::tq_point& end, const Graphics::tq_point& knee,
                                 const Graphics::tq_point& start) {
  // Bounds, text box and the three points reach the engine in one call, so it can work on them as
  // a set, which separate Put calls do not allow. The points go in the order end, knee, start.
  As<Engine::IFreeTextEx>()->SetCallout(Graphics::ToEngine(bounds), Graphics::ToEngine(textBox),
                                        Graphics::ToEngine(end), Graphics::ToEngine(knee),
                                        Graphics::ToEngine(start));
}
void CFreeTextObject::UpdateAppearance() { As<Engine::IFreeTextEx>()->RebuildAppearance(); }
int32_t CFreeTextObject::GetRotation() { return As<Engine::IFreeTextEx>()->GetRotate(); }
void CFreeTextObject::PutRotation(int32_t value) {
  Engine::IFreeTextEx* text = As<Engine::IFreeTextEx>();
  if (text->GetRotate() != value) text->SetRotate(value);
}

// Lines

Graphics::tq_point CLineObject::GetLineStart() {
  try {
    // The line getters learn of unusable data by exception, not by a bool as the callout getters
    // do.
    return Graphics::FromEngine(As<Engine::ILine>()->GetStartPoint());
  } catch (const ::TQ::IException& e) {
    // Only ErrorInvalidFormat is turned into the origin. Any other error is rethrown unchanged, so
    // a real failure is not mistaken for a line that starts at (0, 0).
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return {0, 0};
  }
}
void CLineObject::PutLineStart(const Graphics::tq_point& value) {
  As<Engine::ILine>()->SetStartPoint(Graphics::ToEngine(value));
}
int32_t CLineObject::GetStartEnding() { return As<Engine::ILine>()->GetStartEnding(); }
void CLineObject::PutStartEnding(int32_t value) { As<Engine::ILine>()->SetStartEnding(value); }
Graphics::tq_point CLineObject::GetLineEnd() {
  try {
    return Graphics::FromEngine(As<Engine::ILine>()->GetEndPoint());
  } catch (const ::TQ::IException& e) {
    // Each end is caught on its own, with the same rule as the start point: one unreadable end
    // does not stop the other from being asked for.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    return {0, 0};
  }
}
void CLineObject::PutLineEnd(const Graphics::tq_point& value) {
  As<Engine::ILine>()->SetEndPoint(Graphics::ToEngine(value));
}
int32_t CLineObject::GetEndEnding() { return As<Engine::ILine>()->GetEndEnding(); }
void CLineObject::PutEndEnding(int32_t value) { As<Engine::ILine>()->SetEndEnding(value); }
double CLineObject::GetBorderWidth() { return As<Engine::ILine>()->GetBorderWidth(); }
void CLineObject::PutBorderWidth(double value) { As<Engine::ILine>()->SetBorderWidth(value); }
int32_t CLineObject::GetBorderStyle() { return As<Engine::ILine>()->GetBorderStyle(); }
void CLineObject::PutBorderStyle(int32_t value) {
  Engine::ILine* line = As<Engine::ILine>();
  if (line->GetBorderStyle() != value) line->SetBorderStyle(value);
}
Platform::CRuntimePtr<tq_color> CLineObject::GetInteriorColor() {
  return ColorOrNone(As<Engine::ILine>()->GetInteriorColor());
}
void CLineObject::PutInteriorColor(tq_color* value) {
  // The interior colour is optional, so EntryColour is used: null or tq_color_n goes on as no
  // colour and takes the fill away.
  As<Engine::ILine>()->SetInteriorColor(EntryColour(value));
}
double CLineObject::GetLeaderLength() { return As<Engine::ILine>()->GetLeaderLength(); }
void CLineObject::PutLeaderLength(double value) {
  Engine::ILine* line = As<Engine::ILine>();
  // The sign is kept, because a negative leader length draws the leader lines on the other side of
  // the line. The offset below is handled differently.
  if (line->GetLeaderLength() != value) line->SetLeaderLength(value);
}
double CLineObject::GetLeaderExtension() { return As<Engine::ILine>()->GetLeaderExtension(); }
void CLineObject::PutLeaderExtension(double value) {
  Engine::ILine* line = As<Engine::ILine>();
  if (line->GetLeaderExtension() != value) line->SetLeaderExtension(value);
}
double CLineObject::GetLeaderOffset() { return As<Engine::ILine>()->GetLeaderOffset(); }
void CLineObject::PutLeaderOffset(double value) {
  Engine::ILine* line = As<Engine::ILine>();
  // The offset is a distance, so its sign is dropped before both the comparison and the write.
  // Putting -4 on a line whose offset is 4 compares 4 with 4 and writes nothing.
  if (line->GetLeaderOffset() != std::fabs(value)) line->SetLeaderOffset(std::fabs(value));
}
int32_t CLineObject::GetCaption() { return As<Engine::ILine>()->GetCaption(); }
void CLineObject::PutCaption(int32_t value) {
  Engine::ILine* line = As<Engine::ILine>();
  // 0 and 2 are kept and everything else becomes 1, so 7 and -3 both mean mode 1. The folded mode
  // is what gets compared and written, so an out-of-range number never reaches the engine.
  const int32_t mode = value == 0 ? 0 : value == 2 ? 2 : 1;
  if (line->GetCaption() != mode) line->SetCaption(mode);
}
Graphics::tq_point CLineObject::GetCaptionOffset() {
  return Graphics::FromEngine(As<Engine::ILine>()->GetCaptionOffset());
}
void CLineObject::PutCaptionOffset(const Graphics::tq_point& value) {
  As<Engine::ILine>()->SetCaptionOffset(Graphics::ToEngine(value));
}
Platform::HString CLineObject::GetIntent() {
  return Helpers::PlatformStringFromStr(As<Engine::ILine>()->GetIntent());
}
void CLineObject::PutIntent(const Platform::HString& value) { PutIntentOf(As<Engine::ILine>(), value); }
void CLineObject::UpdateAppearance() { As<Engine::ILine>()->RebuildAppearance(); }
Platform::CRuntimePtr<IMeasure> CLineObject::GetMeasure(bool create, int32_t kind) {
  // The wrapper is given the annotation as well as the document, whereas a font wrapper gets the
  // document alone.
  return WrapMeasure(As<Engine::ILine>()->GetMeasure(create, kind), GetDoc(), GetAnnot());
}

// Squares and circles

double CSquareObject::GetBorderWidth() { return As<Engine::ISquareOrCircle>()->GetBorderWidth(); }
void CSquareObject::PutBorderWidth(double value) { As<Engine::ISquareOrCircle>()->SetBorderWidth(value); }
int32_t CSquareObject::GetBorderStyle() { return As<Engine::ISquareOrCircle>()->GetBorderStyle(); }
void CSquareObject::PutBorderStyle(int32_t value) {
  Engine::ISquareOrCircle* shape = As<Engine::ISquareOrCircle>();
  if (shape->GetBorderStyle() != value) shape->SetBorderStyle(value);
}
int32_t CSquareObject::GetBorderEffect() { return As<Engine::ISquareOrCircle>()->GetBorderEffect(); }
void CSquareObject::PutBorderEffect(int32_t value) {
  Engine::ISquareOrCircle* shape = As<Engine::ISquareOrCircle>();
  // Folds like the free text setter: on a shape with no effect, any value but 1 compares as 0 and
  // writes nothing.
  if (shape->GetBorderEffect() != (value == 1 ? 1 : 0)) shape->SetBorderEffect(value);
}
double CSquareObject::GetBorderIntensity() {
  return As<Engine::ISquareOrCircle>()->GetBorderEffectIntensity();
}
void CSquareObject::PutBorderIntensity(double value) {
  As<Engine::ISquareOrCircle>()->SetBorderEffectIntensity(value);
}
Platform::CRuntimePtr<tq_color> CSquareObject::GetInteriorColor() {
  return ColorOrNone(As<Engine::ISquareOrCircle>()->GetInteriorColor());
}
void CSquareObject::PutInteriorColor(tq_color* value) {
  As<Engine::ISquareOrCircle>()->SetInteriorColor(EntryColour(value));
}
Platform::ReceiveArray<double> CSquareObject::GetRectDifferences() {
  // The engine takes and gives the margins in the order of the public value.
  Platform::ReceiveArray<double> values(4);
  // The engine fills the four elements through references, so the array must have its full size
  // before this call.
  As<Engine::ISquareOrCircle>()->GetRD(values[0], values[1], values[2], values[3]);
  return values;
}
void CSquareObject::PutRectDifferences(Platform::PassArray<double> value) {
  // Exactly four margins are required, and the loop below checks all of them before the write. {1,
  // 2, -0.5, 3} raises at the third value and leaves the stored margins as they were; NaN fails
  // the same test, and zeros pass.
  if (value.size() != 4) ThrowEngineError(ErrorInvalidParam);
  for (double v : value)
    if (!(v >= 0) || !std::isfinite(v)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::ISquareOrCircle>()->SetRD(value[0], value[1], value[2], value[3]);
}
void CSquareObject::UpdateAppearance() { As<Engine::ISquareOrCircle>()->RebuildAppearance(); }

// Polygons and polylines

::TQ::Graphics::IPointsArray* CPolyShapeObject::Points() const { return As<::TQ::Graphics::IPointsArray>(); }
// Points asks the annotation itself for its points array, so the vertex calls here work on the
// annotation's own list and not on a copy.
uint32_t CPolyShapeObject::GetCount() { return Points()->GetCount(); }
Graphics::tq_point CPolyShapeObject::GetPoint(uint32_t index) { return ReadPoint(Points(), index); }
void CPolyShapeObject::SetPoint(uint32_t index, const Graphics::tq_point& p) {
  WritePoint(Points(), index, p);
}
void CPolyShapeObject::InsertPoint(uint32_t index, const Graphics::tq_point& p) {
  // An index equal to GetCount adds a vertex after the last one.
  InsertPointAt(Points(), index, p);
}
void CPolyShapeObject::RemovePoint(uint32_t index) { RemovePointAt(Points(), index); }
double CPolyShapeObject::GetBorderWidth() { return As<Engine::IPolyShape>()->GetBorderWidth(); }
void CPolyShapeObject::PutBorderWidth(double value) { As<Engine::IPolyShape>()->SetBorderWidth(value); }
int32_t CPolyShapeObject::GetBorderStyle() { return As<Engine::IPolyShape>()->GetBorderStyle(); }
void CPolyShapeObject::PutBorderStyle(int32_t value) {
  Engine::IPolyShape* shape = As<Engine::IPolyShape>();
  if (shape->GetBorderStyle() != value) shape->SetBorderStyle(value);
}
Platform::CRuntimePtr<tq_color> CPolyShapeObject::GetInteriorColor() {
  return ColorOrNone(As<Engine::IPolyShape>()->GetInteriorColor());
}
void CPolyShapeObject::PutInteriorColor(tq_color* value) {
  As<Engine::IPolyShape>()->SetInteriorColor(EntryColour(value));
}
Platform::HString CPolyShapeObject::GetIntent() {
  return Helpers::PlatformStringFromStr(As<Engine::IPolyShape>()->GetIntent());
}
void CPolyShapeObject::PutIntent(const Platform::HString& value) {
  PutIntentOf(As<Engine::IPolyShape>(), value);
}
void CPolyShapeObject::UpdateAppearance() { As<Engine::IPolyShape>()->RebuildAppearance(); }
Platform::CRuntimePtr<IMeasure> CPolyShapeObject::GetMeasure(bool create, int32_t kind) {
  // As with lines, create and kind go to the engine unchanged, and the wrapper is tied to both the
  // document and this annotation.
  return WrapMeasure(As<Engine::IPolyShape>()->GetMeasure(create, kind), GetDoc(), GetAnnot());
}

// The border effect is offered for the closed polygon only. The open polyline has line endings in
// its place, and what the two have in common is handled by CPolyShapeObject.
int32_t CPolygonObject::GetBorderEffect() { return As<Engine::IPolygon>()->GetBorderEffect(); }
void CPolygonObject::PutBorderEffect(int32_t value) {
  Engine::IPolygon* shape = As<Engine::IPolygon>();
  if (shape->GetBorderEffect() != (value == 1 ? 1 : 0)) shape->SetBorderEffect(value);
}
double CPolygonObject::GetBorderIntensity() { return As<Engine::IPolygon>()->GetBorderEffectIntensity(); }
void CPolygonObject::PutBorderIntensity(double value) {
  As<Engine::IPolygon>()->SetBorderEffectIntensity(value);
}

int32_t CPolylineObject::GetStartEnding() { return As<Engine::IPolyline>()->GetStartEnding(); }
void CPolylineObject::PutStartEnding(int32_t value) { As<Engine::IPolyline>()->SetStartEnding(value); }
int32_t CPolylineObject::GetEndEnding() { return As<Engine::IPolyline>()->GetEndEnding(); }
void CPolylineObject::PutEndEnding(int32_t value) { As<Engine::IPolyline>()->SetEndEnding(value); }

// Ink

int32_t CInkObject::GetSegmentCount() { return static_cast<int32_t>(As<Engine::IInkEx>()->GetStrokeCount()); }

Platform::CRuntimePtr<InkLineSegment> CInkObject::GetSegment(int32_t index) {
  Engine::IInkEx* ink = As<Engine::IInkEx>();
  // The signed public index goes through EngineIndex for the check and again for the call, so the
  // index that was tested is the one used.
  if (Helpers::EngineIndex(index) >= ink->GetStrokeCount()) ThrowEngineError(ErrorOutOfRange);
  return InkLineSegment::FromImpl(
      std::make_unique<CInkSegment>(ink->GetStroke(Helpers::EngineIndex(index)), GetDoc()));
}

Platform::CRuntimePtr<InkLineSegment> CInkObject::InsertSegment(int32_t index) {
  Engine::IInkEx* ink = As<Engine::IInkEx>();
  // The count itself is allowed and adds the stroke at the end: with two strokes, 2 is valid and 3
  // raises. No points are passed in; the caller adds them through the returned segment.
  if (Helpers::EngineIndex(index) > ink->GetStrokeCount()) ThrowEngineError(ErrorOutOfRange);
  return InkLineSegment::FromImpl(
      std::make_unique<CInkSegment>(ink->InsertStroke(Helpers::EngineIndex(index)), GetDoc()));
}

void CInkObject::RemoveSegment(int32_t index) {
  Engine::IInkEx* ink = As<Engine::IInkEx>();
  // Here the index must name an existing stroke, so the count itself is refused, unlike in
  // InsertSegment.
  if (Helpers::EngineIndex(index) >= ink->GetStrokeCount()) ThrowEngineError(ErrorOutOfRange);
  ink->RemoveStroke(Helpers::EngineIndex(index));
}

// The caller builds a path of points in the returned eraser and then calls Erase with a width;
// creating the eraser passes no path or width.
Platform::CRuntimePtr<InkEraser> CInkObject::CreateEraser() {
  return InkEraser::FromImpl(
      std::make_unique<CInkEraserObject>(As<Engine::IInkEx>()->CreateEraser(), GetDoc()));
}

double CInkObject::GetBorderWidth() { return As<Engine::IInkEx>()->GetBorderWidth(); }
void CInkObject::PutBorderWidth(double value) { As<Engine::IInkEx>()->SetBorderWidth(value); }
int32_t CInkObject::GetBorderStyle() { return As<Engine::IInkEx>()->GetBorderStyle(); }
void CInkObject::PutBorderStyle(int32_t value) {
  Engine::IInkEx* ink = As<Engine::IInkEx>();
  if (ink->GetBorderStyle() != value) ink->SetBorderStyle(value);
}
void CInkObject::UpdateAppearance() { As<Engine::IInkEx>()->RebuildAppearance(); }

CInkSegment::CInkSegment(ISmartPtr<Engine::IInkLineSegment> stroke, Engine::CDoc* doc)
    : m_anchor(doc), m_stroke(std::move(stroke)) {
  // Tests the member and not the parameter, because the parameter has already been moved from.
  // Once the constructor succeeds m_stroke is not null, so the methods below use it without a
  // check.
  if (!m_stroke) ThrowEngineError(ErrorInvalidParam);
}
// Defined here, where the engine's stroke type is complete, as releasing the smart pointer needs.
CInkSegment::~CInkSegment() = default;
uint32_t CInkSegment::GetCount() { return m_stroke->GetCount(); }
// A stroke is itself a points array, so it follows the same index rules as polygon vertices.
Graphics::tq_point CInkSegment::GetPoint(uint32_t index) { return ReadPoint(m_stroke.Get(), index); }
void CInkSegment::SetPoint(uint32_t index, const Graphics::tq_point& p) {
  WritePoint(m_stroke.Get(), index, p);
}
void CInkSegment::InsertPoint(uint32_t index, const Graphics::tq_point& p) {
  InsertPointAt(m_stroke.Get(), index, p);
}
void CInkSegment::RemovePoint(uint32_t index) { RemovePointAt(m_stroke.Get(), index); }

CInkEraserObject::CInkEraserObject(ISmartPtr<Engine::IInkEraser> eraser, Engine::CDoc* doc)
    : m_anchor(doc), m_eraser(std::move(eraser)) {
  // Same rule as for segments: after the move only the member can be tested, and a constructed
  // eraser has an engine object behind it.
  if (!m_eraser) ThrowEngineError(ErrorInvalidParam);
}
CInkEraserObject::~CInkEraserObject() = default;
// Erase does not call this itself, so a caller starting a new path with the same eraser should
// clear the old one first.
void CInkEraserObject::ClearPath() { m_eraser->Clear(); }
bool CInkEraserObject::Erase(double width) {
  // A width of 0 is accepted; negative, NaN and infinite widths raise before the engine is asked
  // to erase.
  if (!(width >= 0) || !std::isfinite(width)) ThrowEngineError(ErrorInvalidParam);
  return m_eraser->Erase(width);
}
uint32_t CInkEraserObject::GetCount() { return m_eraser->GetCount(); }
// These points belong to the eraser's path, not to the ink. Editing them changes no stroke until
// Erase is called.
Graphics::tq_point CInkEraserObject::GetPoint(uint32_t index) { return ReadPoint(m_eraser.Get(), index); }
void CInkEraserObject::SetPoint(uint32_t index, const Graphics::tq_point& p) {
  WritePoint(m_eraser.Get(), index, p);
}
void CInkEraserObject::InsertPoint(uint32_t index, const Graphics::tq_point& p) {
  InsertPointAt(m_eraser.Get(), index, p);
}
void CInkEraserObject::RemovePoint(uint32_t index) { RemovePointAt(m_eraser.Get(), index); }

// Redactions

Platform::CRuntimePtr<Graphics::Region> CRedactObject::GetQuadPoints() {
  ISmartPtr<::TQ::Graphics::IRegion> region = As<Engine::IRedact>()->GetQuadPoints();
  // Null means that the redaction has no quad points, so callers must test the result. The move
  // hands the reference over to the wrapper.
  return region ? Graphics::WrapRegion(std::move(region)) : nullptr;
}
void CRedactObject::PutQuadPoints(Graphics::Region* value) {
  ::TQ::Graphics::IRegion* region = Graphics::EngineRegionOf(value);
  // A null value is a valid request to clear, but a region object without an engine region behind
  // it is an error. The two look alike once only the engine pointer is left, so value is tested
  // too.
  if (value && !region) ThrowEngineError(ErrorInvalidParam);
  // An empty region is passed as null, so putting a region of 0 quads has the same effect as
  // putting null.
  As<Engine::IRedact>()->SetQuadPoints(region && region->GetCount() ? region : nullptr);
}
Platform::CRuntimePtr<tq_color> CRedactObject::GetAfterColor() {
  // The public after colour is the engine's mark fill colour, which is separate from the interior
  // colour handled further down.
  return ColorOrNone(As<Engine::IRedact>()->GetMarkFillColor());
}
void CRedactObject::PutAfterColor(tq_color* value) {
  As<Engine::IRedact>()->SetMarkFillColor(EntryColour(value));
}
Platform::CRuntimePtr<tq_color> CRedactObject::GetOutlineColor() {
  return ColorOrNone(As<Engine::IRedact>()->GetMarkOutlineColor());
}
void CRedactObject::PutOutlineColor(tq_color* value) {
  As<Engine::IRedact>()->SetMarkOutlineColor(EntryColour(value));
}
Platform::CRuntimePtr<tq_color> CRedactObject::GetInteriorColor() {
  return ColorOrNone(As<Engine::IRedact>()->GetInteriorColor());
}
void CRedactObject::PutInteriorColor(tq_color* value) {
  As<Engine::IRedact>()->SetInteriorColor(EntryColour(value));
}
Platform::CRuntimePtr<CompositeImage> CRedactObject::GetOverlay() {
  ISmartPtr<Engine::IXOForm> form = As<Engine::IRedact>()->GetOverlayAppearance();
  // A redaction without an overlay gives null, and no image wrapper is made.
  if (!form) return nullptr;
  return MakeCompositeImage(ISmartPtr<Engine::ICompositeImage>(form.Get()), GetDoc());
}
void CRedactObject::PutOverlay(CompositeImage* value) {
  Engine::IXOForm* form = nullptr;
  if (value) {
    // Of the composite images only a form can serve as the overlay. Null skips this block and goes
    // to the engine as a null form, which clears the overlay.
    form = dynamic_cast<Engine::IXOForm*>(EngineImageOf(value));
    if (!form) ThrowEngineError(ErrorInvalidParam);
  }
  As<Engine::IRedact>()->SetOverlayAppearance(form);
}
Platform::HString CRedactObject::GetOverlayText() {
  return Helpers::PlatformStringFromStr(As<Engine::IRedact>()->GetOverlayText());
}
void CRedactObject::PutOverlayText(const Platform::HString& value) {
  As<Engine::IRedact>()->SetOverlayText(Helpers::TextOrNull(value));
}
bool CRedactObject::GetRepeat() { return As<Engine::IRedact>()->GetRepeat(); }
void CRedactObject::PutRepeat(bool value) {
  Engine::IRedact* redact = As<Engine::IRedact>();
  if (redact->GetRepeat() != value) redact->SetRepeat(value);
}
Platform::CRuntimePtr<Font> CRedactObject::GetFont() {
  ISmartPtr<Engine::CFont> font = As<Engine::IRedact>()->GetOverlayFont();
  return MakeFont(ISmartPtr<Engine::IFont>(font.Get()), GetDoc());
}
void CRedactObject::PutFont(Font* value) {
  Engine::CFont* font = EngineFont(value);
  // As with free text, null or a font of another kind raises, so the overlay font can be replaced
  // but not removed here.
  if (!font) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IRedact>()->SetOverlayFont(font);
}
double CRedactObject::GetFontSize() { return As<Engine::IRedact>()->GetOverlayFontSize(); }
void CRedactObject::PutFontSize(double value) {
  // The engine takes a signed size here; FontSizeOf has already capped the value at the int32_t
  // maximum, so the second cast cannot overflow.
  As<Engine::IRedact>()->SetOverlayFontSize(static_cast<int32_t>(FontSizeOf(value)));
}
int32_t CRedactObject::GetJustification() { return As<Engine::IRedact>()->GetQuadding(); }
void CRedactObject::PutJustification(int32_t value) {
  Engine::IRedact* redact = As<Engine::IRedact>();
  // The engine value is signed for redactions, so the value goes on without the negative check
  // that free text needs for its unsigned one.
  if (redact->GetQuadding() != value) redact->SetQuadding(value);
}
Platform::CRuntimePtr<tq_color> CRedactObject::GetTextColor() {
  // The colour comes back by value, so there is no null to test; only the tag tells whether one is
  // stored. Without one the result is black, as for free text.
  const ColorRecord colour = As<Engine::IRedact>()->GetOverlayTextColor();
  if (colour.tag != ColorTagNone) return ColorOrNone(&colour);
  ColorRecord black{};
  black.tag = ColorTagGrayFloat;
  black.SetFloat(0, 0);
  return ColorOrNone(&black);
}
void CRedactObject::PutTextColor(tq_color* value) {
  As<Engine::IRedact>()->SetOverlayTextColor(RequiredColour(value));
}
void CRedactObject::UpdateAppearance() { As<Engine::IRedact>()->UpdateAppearance(); }

// Watermarks

bool CWatermarkObject::GetFixedPrint() { return As<Engine::IWatermark>()->IsFixedPrint(); }
void CWatermarkObject::PutFixedPrint(bool value) { As<Engine::IWatermark>()->SetFixedPrint(value); }
double CWatermarkObject::GetHorizontalOffset() { return As<Engine::IWatermark>()->GetHorizontalOffset(); }
void CWatermarkObject::PutHorizontalOffset(double value) {
  // Only NaN is refused here. Zero and negative offsets go through.
  if (std::isnan(value)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IWatermark>()->SetHorizontalOffset(value);
}
double CWatermarkObject::GetVerticalOffset() { return As<Engine::IWatermark>()->GetVerticalOffset(); }
void CWatermarkObject::PutVerticalOffset(double value) {
  if (std::isnan(value)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IWatermark>()->SetVerticalOffset(value);
}
Graphics::tq_matrix CWatermarkObject::GetMatrix() {
  ::TQ::tq_matrix matrix{};
  // The public matrix is the one the engine keeps for fixed print; PutMatrix writes the same one.
  As<Engine::IWatermark>()->GetFixedPrintMatrix(matrix);
  return Graphics::FromEngine(matrix);
}
void CWatermarkObject::PutMatrix(const Graphics::tq_matrix& value) {
  As<Engine::IWatermark>()->SetFixedPrintMatrix(Graphics::ToEngine(value));
}

// Samples

namespace {

// The document goes back through the parameter so that the caller holds a reference to it while
// working with the ink annotation, which lives inside it.
ISmartPtr<Engine::IInkEx> SampleInk(ISmartPtr<Engine::CDoc>& doc) {
  doc = Engine::CDoc::CreateNew();
  ISmartPtr<Engine::IPageEx> page = doc->GetPages()->AddNewPage();
  // Adopt takes over the reference that GetAnnots returns instead of adding another, which would
  // never be released.
  auto annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  ISmartPtr<Engine::IAnnot> annot = annots->CreateAnnot(Engine::AnnotKindInk, nullptr);
  // The cast pointer is wrapped in a new smart pointer with a reference of its own, so the result
  // outlives the local annot.
  return ISmartPtr<Engine::IInkEx>(dynamic_cast<Engine::IInkEx*>(annot.Get()));
}

}  // namespace

Platform::CRuntimePtr<InkLineSegment> SampleInkLineSegment() {
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IInkEx> ink = SampleInk(doc);
  // A new annotation has no strokes, so 0 is the one valid place to insert. doc is declared before
  // ink and so is released after it; the segment is given the document because both locals end
  // with this function.
  return InkLineSegment::FromImpl(std::make_unique<CInkSegment>(ink->InsertStroke(0), doc.Get()));
}

Platform::CRuntimePtr<InkEraser> SampleInkEraser() {
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IInkEx> ink = SampleInk(doc);
  // The eraser starts from an annotation without strokes and, like the segment sample, is given
  // the document because the local reference ends here.
  return InkEraser::FromImpl(std::make_unique<CInkEraserObject>(ink->CreateEraser(), doc.Get()));
}

}  // namespace TQ::UWP::PDF::Impl
