/*
 * Edits and draws polygons and polylines over the flat "Vertices" array, where point i takes slots
 * 2i and 2i + 1. The shared template handles points, properties and the drawing set-up: Build
 * reads the points, prepares colours and stroke, and lets DrawShape of the concrete class paint.
 * RebuildAppearance then fits the rectangle to the drawing and stores it, while BuildAppearance
 * only returns the drawing and drops the box.
 */
#include "engine/pdf/annotations/classes/polygon.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_drawing.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

INumeric* Num(IDictionary* annot, double value) {
  return annot->GetObjectFactory()->CreateNumeric(value, true, false);
}

// Needs at least one point, which Build's minimum of two ensures. The path is left open and
// unpainted; closing and painting are up to the caller.
void PlainOutline(AppearanceBuilder& builder, const tq_vector<tq_point>& points) {
  AppearanceMoveTo(builder, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) AppearanceLineTo(builder, points[i].x, points[i].y);
}

// Endings that enclose an area, which the interior colour can fill; DrawShape only strokes the
// others.
bool ClosedEnding(int32_t code) {
  return code == LineEndingSquare || code == LineEndingCircle || code == LineEndingDiamond ||
         code == LineEndingClosedArrow || code == LineEndingRClosedArrow;
}

}  // namespace

template <class T>
void CPolygonAndPolyline<T>::Transform(const tq_matrix& matrix) {
  CAnnot<T>::Transform(matrix);
  IArray* vertices = this->Dict()->GetArray("Vertices");
  if (!vertices || vertices->GetCount() < 2) return;
  tq_vector<tq_point> points;
  ShapeDrawing::ReadPoints(vertices, points, true);
  matrix.TransformPoints(points.data(), static_cast<uint32_t>(points.size()));
  ShapeDrawing::WritePoints(this->Dict()->GetObjectFactory(), vertices, points.data(), points.size());
}

template <class T>
void CPolygonAndPolyline<T>::ConvertToPDFA(CConvert2PDFAContext* context) {
  CAnnot<T>::ConvertToPDFA(context);
  ShapeOps::ConvertInteriorColorToPDFA(this->Dict(), context);
}

template <class T>
uint32_t CPolygonAndPolyline<T>::GetCount() {
  IArray* vertices = this->Dict()->GetArray("Vertices");
  // Integer division drops an unpaired last number: five entries count as two points.
  return vertices ? vertices->GetCount() / 2 : 0;
}

template <class T>
void CPolygonAndPolyline<T>::GetPoint(uint32_t index, tq_point& point) {
  IArray* vertices = this->Dict()->GetArray("Vertices");
  if (!vertices || index >= vertices->GetCount() / 2) ThrowEngineError(ErrorOutOfRange);
  point = {0, 0};
  ShapeDrawing::NumberAt(vertices, 2 * index, point.x);
  ShapeDrawing::NumberAt(vertices, 2 * index + 1, point.y);
}

template <class T>
void CPolygonAndPolyline<T>::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  // No null test is needed: without the array GetCount gives 0 and the range check has already
  // thrown.
  IArray* vertices = this->Dict()->GetArray("Vertices");
  vertices->SetAt(2 * index, Num(this->Dict(), point.x));
  vertices->SetAt(2 * index + 1, Num(this->Dict(), point.y));
}

template <class T>
void CPolygonAndPolyline<T>::InsertPoint(uint32_t index, const tq_point& point) {
  IDictionary* annot = this->Dict();
  IArray* vertices = annot->GetArray("Vertices");
  if (!vertices) {
    vertices = annot->GetObjectFactory()->CreateArray(false);
    annot->Set("Vertices", vertices);
  }
  // Unlike in SetPoint, an index equal to the count passes and adds the point after the last one.
  if (index > vertices->GetCount() / 2) ThrowEngineError(ErrorOutOfRange);
  // x goes in first and y right behind it: inserting (5, 6) at index 1 into [1 2 3 4] gives [1 2 5
  // 3 4] and then [1 2 5 6 3 4].
  vertices->Insert(Num(annot, point.x), 2 * index);
  vertices->Insert(Num(annot, point.y), 2 * index + 1);
}

template <class T>
void CPolygonAndPolyline<T>::RemovePoint(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* vertices = this->Dict()->GetArray("Vertices");
  vertices->RemoveAt(2 * index);
  // The same slot again: removing x has moved y down into it.
  vertices->RemoveAt(2 * index);
}

template <class T>
double CPolygonAndPolyline<T>::GetBorderWidth() {
  return CAnnotDesign(this->Dict()).GetBorderWidth();
}
template <class T>
void CPolygonAndPolyline<T>::SetBorderWidth(double width) {
  CAnnotDesign(this->Dict()).SetBorderWidth(width);
}
template <class T>
int32_t CPolygonAndPolyline<T>::GetBorderStyle() {
  return CAnnotDesign(this->Dict()).GetBorderStyle();
}
template <class T>
void CPolygonAndPolyline<T>::SetBorderStyle(int32_t style) {
  CAnnotDesign(this->Dict()).SetBorderStyle(style);
}

template <class T>
const ColorRecord* CPolygonAndPolyline<T>::GetInteriorColor() {
  // Drawing reads the colour through this method too, so a rebuild also overwrites the record that
  // an earlier caller may still point to.
  return ShapeOps::ReadInteriorColor(this->Dict(), m_interior) ? &m_interior : nullptr;
}

template <class T>
void CPolygonAndPolyline<T>::SetInteriorColor(const ColorRecord& colour) {
  ShapeOps::SetInteriorColor(this->Dict(), colour);
}

template <class T>
ISmartPtr<IStr> CPolygonAndPolyline<T>::GetIntent() {
  return ShapeOps::GetIntent(this->Dict());
}

template <class T>
void CPolygonAndPolyline<T>::SetIntent(const char16_t* text) {
  ShapeOps::SetIntent(this->Dict(), text);
}

template <class T>
ISmartPtr<IMeasure> CPolygonAndPolyline<T>::GetMeasure(bool create, int32_t kind) {
  return ShapeOps::GetMeasure(this->Dict(), this, create, kind);
}

template <class T>
void CPolygonAndPolyline<T>::RebuildAppearance() {
  tq_rect bbox;
  IStreamObject* normal = Build(bbox);
  // Thrown before the rectangle or "AP" is written, so a shape with too few points keeps both.
  if (!normal) ThrowEngineError(ErrorInvalidUse);
  this->SetRect(bbox);
  IDictionary* ap = AnnotOps::StoreNormalAppearance(this->Dict(), this->AppearanceCache(), normal);
  if (this->Dict()->GetDictionary("AP") != ap) this->Dict()->Set("AP", ap);
}

template <class T>
IStreamObject* CPolygonAndPolyline<T>::BuildAppearance() {
  tq_rect bbox;
  return Build(bbox);
}

template <class T>
IStreamObject* CPolygonAndPolyline<T>::Build(tq_rect& bbox) {
  IDictionary* annot = this->Dict();
  tq_vector<tq_point> points;
  ShapeDrawing::ReadPoints(annot->GetArray("Vertices"), points, true);
  // DrawShape relies on this minimum: the polyline reads its second and second to last points
  // unchecked.
  if (points.size() < 2) return nullptr;
  const double w = GetBorderWidth();
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  AppearanceSetOpacity(builder, this->GetOpacity(), 3);
  ColorRecord fill{};
  const bool hasFill = ShapeDrawing::BuilderColour(GetInteriorColor(), fill);
  if (hasFill) AppearanceSetFillColor(builder, fill);
  const bool hasStroke = ShapeDrawing::SetUpStroke(builder, annot, this->GetColor(), w);
  // The box starts from the plain outline widened by half the stroke. DrawShape may change both
  // values, so the box must be computed after that call.
  tq_vector<tq_point> bounds = points;
  double margin = std::max(w, 0.0) / 2;
  DrawShape(builder, points, hasStroke, hasFill, w, bounds, margin);
  if (!ShapeDrawing::Bounds(bounds, margin, bbox)) return nullptr;
  bbox = ShapeDrawing::ClampToFloat(bbox);
  return AppearanceBuilderFinish(builder, bbox, nullptr);
}

int32_t CPolygon::GetBorderEffect() { return ShapeOps::GetBorderEffect(Dict()); }
void CPolygon::SetBorderEffect(int32_t effect) { ShapeOps::SetBorderEffect(Dict(), effect); }
double CPolygon::GetBorderEffectIntensity() { return ShapeOps::GetBorderEffectIntensity(Dict()); }
void CPolygon::SetBorderEffectIntensity(double value) { ShapeOps::SetBorderEffectIntensity(Dict(), value); }

void CPolygon::DrawShape(AppearanceBuilder& builder, const tq_vector<tq_point>& points, bool hasStroke,
                         bool hasFill, double width, tq_vector<tq_point>&, double& margin) {
  // The cloud exists only as a stroke; without one a cloudy polygon is filled along its plain
  // outline further down.
  if (hasStroke && GetBorderEffect() == BorderEffectCloudy) {
    // Width 2 with intensity 1 gives r = 1 + 3.75 = 4.75. The same r becomes the margin, so the
    // box leaves 4.75 around the points instead of 1, as room for the arcs.
    const double r = width / 2 + 3.75 * GetBorderEffectIntensity();
    margin = r;
    // The interior fills the plain outline; the cloud's arcs are pieces of their own, stroked.
    if (hasFill) {
      PlainOutline(builder, points);
      AppearanceClosePath(builder);
      AppearancePaint(builder, PaintFill);
    }
    tq_vector<tq_point> closed = points;
    // The closing edge needs the first point repeated at the end. An outline that already ends on
    // its start is left as it is, since a second copy would add an edge of no length.
    if (closed.back().x != closed.front().x || closed.back().y != closed.front().y)
      closed.push_back(closed.front());
    AppearanceCloud(builder, closed, r);
    AppearancePaint(builder, PaintStroke);
    return;
  }
  // With neither stroke nor fill no path is started; Build still goes on with the outline's box.
  if (!hasStroke && !hasFill) return;
  PlainOutline(builder, points);
  if (hasStroke)
    AppearancePaint(builder, hasFill ? PaintCloseFillStroke : PaintCloseStroke);
  else
    AppearancePaint(builder, PaintFill);
}

int32_t CPolyline::GetStartEnding() { return GetLineEnding(Dict(), 0); }
void CPolyline::SetStartEnding(int32_t code) { SetLineEnding(Dict(), 0, code); }
int32_t CPolyline::GetEndEnding() { return GetLineEnding(Dict(), 1); }
void CPolyline::SetEndEnding(int32_t code) { SetLineEnding(Dict(), 1, code); }

void CPolyline::DrawShape(AppearanceBuilder& builder, const tq_vector<tq_point>& points, bool hasStroke,
                          bool hasFill, double width, tq_vector<tq_point>& bounds, double&) {
  // The interior colour is not used for the line itself; it only fills closed endings below.
  if (hasStroke) {
    PlainOutline(builder, points);
    AppearancePaint(builder, PaintStroke);
  }
  const size_t n = points.size();
  // Both endings point away from the polyline, along its first and its last segment.
  const tq_point& first = points[0];
  const tq_point& second = points[1];
  const tq_point& last = points[n - 1];
  const tq_point& before = points[n - 2];
  struct End {
    int32_t code;
    tq_point at;
    double angle;
  };
  // For a line from (0, 0) to (10, 0) the start direction is taken from (-10, 0) and the end
  // direction from (10, 0).
  const End ends[2] = {
      {GetStartEnding(), first, ShapeDrawing::Direction(first.x - second.x, first.y - second.y)},
      {GetEndEnding(), last, ShapeDrawing::Direction(last.x - before.x, last.y - before.y)}};
  for (const End& end : ends) {
    const bool filled = hasFill && ClosedEnding(end.code);
    // Without a stroke an ending is drawn only if it can be filled, since an open one would have
    // nothing to paint it with.
    if (end.code == LineEndingNone || (!hasStroke && !filled)) continue;
    DrawLineEnding(builder, end.at, end.code, bounds, end.angle, width);
    AppearancePaint(builder, filled ? (hasStroke ? PaintFillStroke : PaintFill) : PaintStroke);
  }
}

// The template bodies live here and the header declares these two as extern, so another shape type
// needs a line in both places.
template class CPolygonAndPolyline<IPolygon>;
template class CPolygonAndPolyline<IPolyline>;

}  // namespace PDF
}  // namespace TQ
