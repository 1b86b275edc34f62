/*
 * Edits the strokes of an ink annotation in its "InkList" array and turns them into an appearance
 * stream. The methods keep no stroke list of their own: each looks the array up again, so the
 * dictionary is the only state they share. Adding, inserting or removing a stroke does not write
 * "AP" or the rectangle, so RebuildAppearance has to follow before the page shows the change.
 * Build does the drawing both for it and for BuildAppearance.
 */
#include "engine/pdf/annotations/classes/ink.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_drawing.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

// The base class goes first, then each stroke's points are read, transformed and written back into
// the stroke's own array, not a new one. Entries that are no arrays or hold fewer than two numbers
// stay as they are.
void CInk::Transform(const tq_matrix& matrix) {
  CAnnot<IInkEx>::Transform(matrix);
  IArray* ink = Dict()->GetArray("InkList");
  tq_vector<tq_point> points;
  for (uint32_t i = 0; ink && i < ink->GetCount(); ++i) {
    IArray* stroke = ink->GetArrayAt(i);
    if (!stroke || stroke->GetCount() < 2) continue;
    points.clear();
    ShapeDrawing::ReadPoints(stroke, points, true);
    matrix.TransformPoints(points.data(), static_cast<uint32_t>(points.size()));
    ShapeDrawing::WritePoints(Dict()->GetObjectFactory(), stroke, points.data(), points.size());
  }
}

uint32_t CInk::GetStrokeCount() {
  IArray* ink = Dict()->GetArray("InkList");
  return ink ? ink->GetCount() : 0;
}

ISmartPtr<IInkLineSegment> CInk::GetStroke(uint32_t index) {
  IArray* ink = Dict()->GetArray("InkList");
  if (!ink || index >= ink->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* stroke = ink->GetArrayAt(index);
  if (!stroke) ThrowEngineError(ErrorInvalidFormat);
  return ISmartPtr<IInkLineSegment>::Adopt(new CInkLineSegment(stroke, Dict()->GetObjectFactory(), false));
}

// The new stroke is in the list before the caller has put a point in it; Build skips it until it
// holds at least two numbers.
ISmartPtr<IInkLineSegment> CInk::InsertStroke(uint32_t index) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* ink = Dict()->GetArray("InkList");
  if (!ink) {
    ink = factory->CreateArray(false);
    Dict()->Set("InkList", ink);
  }
  if (index > ink->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* stroke = factory->CreateArray(false);
  ink->Insert(stroke, index);
  return ISmartPtr<IInkLineSegment>::Adopt(new CInkLineSegment(stroke, factory, false));
}

void CInk::RemoveStroke(uint32_t index) {
  IArray* ink = Dict()->GetArray("InkList");
  if (!ink || index >= ink->GetCount()) ThrowEngineError(ErrorOutOfRange);
  ink->RemoveAt(index);
}

ISmartPtr<IInkEraser> CInk::CreateEraser() { return ISmartPtr<IInkEraser>::Adopt(new CInkEraser(Dict())); }

double CInk::GetBorderWidth() { return CAnnotDesign(Dict()).GetBorderWidth(); }
void CInk::SetBorderWidth(double width) { CAnnotDesign(Dict()).SetBorderWidth(width); }
int32_t CInk::GetBorderStyle() { return CAnnotDesign(Dict()).GetBorderStyle(); }
void CInk::SetBorderStyle(int32_t style) { CAnnotDesign(Dict()).SetBorderStyle(style); }

void CInk::RebuildAppearance() {
  IDictionary* annot = Dict();
  tq_rect bbox;
  if (IStreamObject* normal = Build(bbox)) {
    IDictionary* ap = AnnotOps::StoreNormalAppearance(annot, AppearanceCache(), normal);
    // "AP" is set only if the dictionary returned is not the one the annotation already holds.
    if (annot->GetDictionary("AP") != ap) annot->Set("AP", ap);
    SetRect(bbox);
    return;
  }
  IObjectFactory* factory = annot->GetObjectFactory();
  annot->Set("AP", factory->CreateDictionary(nullptr, false));
  // The cache has to go together with the old "AP", or it would still refer to an appearance the
  // annotation no longer has.
  AppearanceCache() = nullptr;
  SetRect(tq_rect(0, 0, 1, 1));
}

ISmartPtr<CDynamicInc> CInk::CreateLiveInk() { return MakeRef<CDynamicInc>(Dict()); }

void CInk::AddStroke(const tq_point* points, uint32_t count) {
  // Returns before "InkList" is created, so a call without points leaves the dictionary untouched.
  if (!points || count == 0) return;
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* ink = Dict()->GetArray("InkList");
  if (!ink) {
    ink = factory->CreateArray(false);
    Dict()->Set("InkList", ink);
  }
  IArray* stroke = factory->CreateArray(false);
  ShapeDrawing::WritePoints(factory, stroke, points, count);
  ink->Add(stroke);
}

IStreamObject* CInk::BuildAppearance() {
  // The box is dropped here: this path yields the stream and leaves the rectangle alone.
  tq_rect bbox;
  return Build(bbox);
}

IStreamObject* CInk::Build(tq_rect& bbox) {
  IDictionary* annot = Dict();
  IArray* ink = annot->GetArray("InkList");
  if (!ink || ink->GetCount() == 0) return nullptr;
  const double w = GetBorderWidth();
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  AppearanceSetOpacity(builder, GetOpacity(), 3);
  // Without a usable stroke no path is written, but the points are still collected, so the box
  // comes out the same.
  const bool hasStroke = ShapeDrawing::SetUpStroke(builder, annot, GetColor(), w);
  if (hasStroke) {
    AppearanceSetLineJoin(builder, 1);
    AppearanceSetLineCap(builder, 1);
  }
  tq_vector<tq_point> kept;
  tq_vector<tq_point> points;
  for (uint32_t i = 0; i < ink->GetCount(); ++i) {
    IArray* stroke = ink->GetArrayAt(i);
    // Entries that are no arrays, and strokes without a whole point, draw nothing; a trailing
    // odd number is left out.
    if (!stroke || stroke->GetCount() < 2) continue;
    tq_point first{0, 0};
    ShapeDrawing::NumberAt(stroke, 0, first.x);
    ShapeDrawing::NumberAt(stroke, 1, first.y);
    points.clear();
    // The first point goes in even if a coordinate could not be read, so points[0] exists for the
    // move below. Later pairs that cannot be read are skipped.
    points.push_back(first);
    // Seven numbers give 7 / 2 = 3 pairs; the loop then reads indices 2 to 5 and the seventh
    // number is ignored.
    const uint32_t pairs = stroke->GetCount() / 2;
    for (uint32_t k = 1; k < pairs; ++k) {
      tq_point p;
      if (ShapeDrawing::NumberAt(stroke, 2 * k, p.x) && ShapeDrawing::NumberAt(stroke, 2 * k + 1, p.y))
        points.push_back(p);
    }
    if (hasStroke) {
      AppearanceMoveTo(builder, points[0].x, points[0].y);
      for (size_t k = 1; k < points.size(); ++k) AppearanceLineTo(builder, points[k].x, points[k].y);
    }
    kept.insert(kept.end(), points.begin(), points.end());
  }
  if (kept.empty()) return nullptr;
  // All strokes form one path that is painted once, so with an opacity below 1 the places where
  // strokes cross do not get darker.
  if (hasStroke) AppearancePaint(builder, PaintStroke);
  // The pen reaches half its width to either side of the path, so a width of 4 needs a margin of
  // 2. A negative width counts as 0.
  if (!ShapeDrawing::Bounds(kept, std::max(w, 0.0) / 2, bbox)) return nullptr;
  bbox = ShapeDrawing::ClampToFloat(bbox);
  return AppearanceBuilderFinish(builder, bbox, nullptr);
}

}  // namespace PDF
}  // namespace TQ
