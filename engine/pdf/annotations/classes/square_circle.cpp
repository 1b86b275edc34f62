/*
 * Keeps the border, interior colour and margins of square and circle annotations and draws their
 * appearance from them. The template does the work for both kinds, and DrawOutline supplies the
 * one part that differs, the path. Property calls go to CAnnotDesign or ShapeOps on the
 * annotation's dictionary. SetRect and SetRD both guard one rule, that the margins leave some of
 * the rectangle over, so when both change, the order of the two calls matters. BuildAppearance
 * reads everything back from the dictionary, derives the inner shape and paints fill and stroke as
 * far as colours and width allow.
 */
#include "engine/pdf/annotations/classes/square_circle.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// A missing RD, an array too short and an entry that is no number all count as a margin of 0.
double Entry(IArray* rd, uint32_t index) {
  INumeric* number = rd && rd->GetCount() > index ? rd->GetNumericAt(index) : nullptr;
  return number ? number->GetReal() : 0;
}

// Strictly less, so something is left to draw: margins 10 and 10 do not fit a width of 20. A
// rectangle of zero width or height fails even without margins, and so does a NaN.
bool MarginsFit(double left, double bottom, double right, double top, const tq_rect& rect) {
  return left + right < rect.width && bottom + top < rect.height;
}

// A packed colour as the builder takes it; false for no colour.
bool Components(const ColorRecord* colour, ColorRecord& out) {
  if (!colour || colour->tag == ColorTagNone) return false;
  ColorToComponentsFloat(out, colour);
  // A colour that does not convert to one, three or four components is treated like no colour, and
  // that paint is left out.
  return out.count == 1 || out.count == 3 || out.count == 4;
}

}  // namespace

template <class T>
void CSquareAndCircle<T>::SetRect(const tq_rect& rect) {
  // The stored margins are tested against the new rectangle before it is set, so a refused call
  // changes nothing. To shrink the rectangle below its margins, reduce them with SetRD first.
  double left, bottom, right, top;
  GetRD(left, bottom, right, top);
  if (!MarginsFit(left, bottom, right, top, rect)) ThrowEngineError(ErrorInvalidParam);
  CAnnot<T>::SetRect(rect);
}

template <class T>
void CSquareAndCircle<T>::Transform(const tq_matrix& matrix) {
  // The base class goes first because SetRD tests the new margins against the rectangle that
  // GetRect returns at that moment.
  CAnnot<T>::Transform(matrix);
  double left, bottom, right, top;
  GetRD(left, bottom, right, top);
  tq_point l{left, 0}, u{0, bottom}, r{right, 0}, d{0, top};
  matrix.TransformVector(l);
  matrix.TransformVector(u);
  matrix.TransformVector(r);
  matrix.TransformVector(d);
  SetRD(l.x, u.y, r.x, d.y);
}

template <class T>
void CSquareAndCircle<T>::ConvertToPDFA(CConvert2PDFAContext* context) {
  CAnnot<T>::ConvertToPDFA(context);
  ShapeOps::ConvertInteriorColorToPDFA(this->Dict(), context);
}

template <class T>
double CSquareAndCircle<T>::GetBorderWidth() {
  return CAnnotDesign(this->Dict()).GetBorderWidth();
}

template <class T>
void CSquareAndCircle<T>::SetBorderWidth(double width) {
  CAnnotDesign(this->Dict()).SetBorderWidth(width);
}

template <class T>
int32_t CSquareAndCircle<T>::GetBorderStyle() {
  return CAnnotDesign(this->Dict()).GetBorderStyle();
}

template <class T>
void CSquareAndCircle<T>::SetBorderStyle(int32_t style) {
  CAnnotDesign(this->Dict()).SetBorderStyle(style);
}

template <class T>
int32_t CSquareAndCircle<T>::GetBorderEffect() {
  return ShapeOps::GetBorderEffect(this->Dict());
}

template <class T>
void CSquareAndCircle<T>::SetBorderEffect(int32_t effect) {
  ShapeOps::SetBorderEffect(this->Dict(), effect);
}

template <class T>
double CSquareAndCircle<T>::GetBorderEffectIntensity() {
  return ShapeOps::GetBorderEffectIntensity(this->Dict());
}

template <class T>
void CSquareAndCircle<T>::SetBorderEffectIntensity(double value) {
  ShapeOps::SetBorderEffectIntensity(this->Dict(), value);
}

template <class T>
const ColorRecord* CSquareAndCircle<T>::GetInteriorColor() {
  // The record is read into a member so that the returned pointer outlives the call; the next call
  // overwrites it.
  return ShapeOps::ReadInteriorColor(this->Dict(), m_interior) ? &m_interior : nullptr;
}

template <class T>
void CSquareAndCircle<T>::SetInteriorColor(const ColorRecord& colour) {
  ShapeOps::SetInteriorColor(this->Dict(), colour);
}

template <class T>
void CSquareAndCircle<T>::GetRD(double& left, double& bottom, double& right, double& top) {
  IArray* rd = this->Dict()->GetArray("RD");
  // The array order differs from the parameter order: entry 1 is the top and entry 3 the bottom.
  // SetRD writes the same order, and the two must change together.
  left = Entry(rd, 0);
  top = Entry(rd, 1);
  right = Entry(rd, 2);
  bottom = Entry(rd, 3);
}

template <class T>
void CSquareAndCircle<T>::SetRD(double left, double bottom, double right, double top) {
  tq_rect rect(0, 0, 0, 0);
  this->GetRect(rect);
  // The comparisons are written as a negated "all at least 0" so that a NaN is refused too; the
  // sum then catches an infinite margin. All tests come before RD is touched, so a throw keeps the
  // old margins.
  if (!(left >= 0 && bottom >= 0 && right >= 0 && top >= 0) || !std::isfinite(left + bottom + right + top) ||
      !MarginsFit(left, bottom, right, top, rect))
    ThrowEngineError(ErrorInvalidParam);
  IDictionary* annot = this->Dict();
  IObjectFactory* factory = annot->GetObjectFactory();
  IArray* rd = annot->GetArray("RD");
  if (!rd) {
    rd = factory->CreateArray(false);
    annot->Set("RD", rd);
  }
  // An existing array is emptied and refilled, which also drops surplus entries or ones that are
  // no numbers.
  rd->Clear();
  for (double value : {left, top, right, bottom})
    rd->Insert(factory->CreateNumeric(value, true, false), 0xFFFFFFFFu);
}

template <class T>
void CSquareAndCircle<T>::RebuildAppearance() {
  IDictionary* ap = this->GetAppearanceDict(true);
  if (!ap) ThrowEngineError(ErrorInvalidUse);
  // AP is written only when it is not already this dictionary.
  if (this->Dict()->GetDictionary("AP") != ap) this->Dict()->Set("AP", ap);
}

template <class T>
ISmartPtr<IMeasure> CSquareAndCircle<T>::GetMeasure(bool create, int32_t kind) {
  return ShapeOps::GetMeasure(this->Dict(), this, create, kind);
}

template <class T>
IStreamObject* CSquareAndCircle<T>::BuildAppearance() {
  tq_rect rect;
  if (!this->GetRect(rect)) return nullptr;
  tq_rect bbox = rect;
  CAnnotDesign design(this->Dict());
  const double w = design.GetBorderWidth();
  // GetRD gives the margins as (left, bottom, right, top): "RD" keeps the top second and the
  // bottom last. A stored margin wider than half the rectangle is drawn as half of it, so the
  // shape never leaves its rectangle.
  double left, bottom, right, top;
  GetRD(left, bottom, right, top);
  // Negative sizes count as 0 here. For a width of 100 with margins 80 and 10, the left one is cut
  // to 50 and the right one stays 10.
  const double halfWidth = std::max(rect.width, 0.0) / 2, halfHeight = std::max(rect.height, 0.0) / 2;
  left = std::min(left, halfWidth);
  right = std::min(right, halfWidth);
  bottom = std::min(bottom, halfHeight);
  top = std::min(top, halfHeight);
  // Half the line width is taken off every side because a stroke lies on both sides of its path. A
  // 100 by 50 rectangle at the origin with no margins and width 4 gives a path from (2, 2) sized
  // 96 by 46, and the stroke's outer edge meets the rectangle.
  const tq_rect inner(rect.x + left + w / 2, rect.y + bottom + w / 2, rect.width - left - right - w,
                      rect.height - top - bottom - w);
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, this->Dict()->GetDOM());
  AppearanceSetOpacity(builder, this->GetOpacity(), 3);
  ColorRecord fill{}, stroke{};
  // An inner shape under one unit in either direction is not drawn, but the form is still
  // finished, with an empty drawing.
  const bool usable = inner.width >= 1 && inner.height >= 1;
  // Nothing is stroked without a colour or a width, nothing filled without an interior colour,
  // and no paint operator is written without a path.
  const bool hasFill = usable && Components(GetInteriorColor(), fill);
  const bool hasStroke = usable && w > 0 && Components(this->GetColor(), stroke);
  if (hasFill) AppearanceSetFillColor(builder, fill);
  if (hasStroke) {
    AppearanceSetStrokeColor(builder, stroke);
    AppearanceSetLineWidth(builder, w);
    if (design.GetBorderStyle() == BorderDashed) AppearanceSetDash(builder, design.GetDashPattern(), 0);
  }
  // A cloud consists of stroked arcs, so without a stroke the plain outline is used. Having
  // checked the effect here also means that GetBorderEffectIntensity below does not throw.
  const bool cloudy = hasStroke && GetBorderEffect() == BorderEffectCloudy;
  if (!cloudy) {
    if (hasFill || hasStroke) {
      DrawOutline(builder, inner, false, 0);
      AppearancePaint(builder, hasFill && hasStroke ? PaintFillStroke : hasFill ? PaintFill : PaintStroke);
    }
  } else {
    // Width 2 and intensity 2 give 1 + 7.5 = 8.5. The form's box grows by that on every side,
    // since the arcs reach past the inner outline; the annotation's own rectangle is not changed.
    const double r = w / 2 + 3.75 * GetBorderEffectIntensity();
    bbox = tq_rect(rect.x - r, rect.y - r, rect.width + 2 * r, rect.height + 2 * r);
    // The interior fills the plain outline; the cloud's arcs are pieces of their own, stroked.
    if (hasFill) {
      DrawOutline(builder, inner, false, 0);
      AppearancePaint(builder, PaintFill);
    }
    DrawOutline(builder, inner, true, r);
    AppearancePaint(builder, PaintStroke);
  }
  return AppearanceBuilderFinish(builder, bbox, nullptr);
}

void CSquare::DrawOutline(AppearanceBuilder& builder, const tq_rect& inner, bool cloudy, double r) {
  if (!cloudy) {
    AppearanceRect(builder, inner);
    return;
  }
  // The corners run from the upper left to the right, down and back, with the first repeated at
  // the end so that the list includes the left side. `r` matters only for the cloud.
  const tq_vector<tq_point> points = {{inner.x, inner.y + inner.height},
                                      {inner.x + inner.width, inner.y + inner.height},
                                      {inner.x + inner.width, inner.y},
                                      {inner.x, inner.y},
                                      {inner.x, inner.y + inner.height}};
  AppearanceCloud(builder, points, r);
}

void CCircle::DrawOutline(AppearanceBuilder& builder, const tq_rect& inner, bool cloudy, double r) {
  if (cloudy)
    AppearanceCloudEllipse(builder, inner, r);
  else
    AppearanceEllipse(builder, inner);
}

// The template's members are defined in this source file and the header declares these two
// instances extern. Another annotation type needs a line in both places, or it will not link.
template class CSquareAndCircle<ISquare>;
template class CSquareAndCircle<ICircle>;

}  // namespace PDF
}  // namespace TQ
