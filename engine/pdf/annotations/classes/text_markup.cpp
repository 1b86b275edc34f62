/*
 * Draws text markup over quadrilaterals and the caret at one end of them, and keeps "Rect",
 * "QuadPoints" and "AP" in step. For markup, SetQuadPoints checks the corners, caches the region,
 * writes the entries and asks for a new appearance, which BuildAppearance draws as filled bands or
 * as lines; Transform takes the same path with a moved copy. The caret keeps no quadrilaterals:
 * SetCaret derives "Rect" and a rotation from one of those it is given. Drawing reads these values
 * back, so they must be stored before the appearance is requested.
 */
#include "engine/pdf/annotations/classes/text_markup.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_drawing.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

using ShapeDrawing::NumberAt;

ISmartPtr<Graphics::IRegion> NewRegion() {
  // Detach gives up the reference of the factory's pointer and Adopt takes it over, so the count
  // stays balanced.
  return ISmartPtr<Graphics::IRegion>::Adopt(CApp::Instance()->GetFactory()->CreateRegion().Detach());
}

tq_vector<tq_point> Corners(const tq_array<tq_quad>& quads) {
  tq_vector<tq_point> points;
  points.reserve(4 * quads.Count());
  for (uint32_t i = 0; i < quads.Count(); ++i) points.insert(points.end(), quads[i].p, quads[i].p + 4);
  return points;
}

// The curve that rounds one end of a highlight band from a to b: its control points bulge
// outward by 15 % of the distance.
void BandEnd(AppearanceBuilder& builder, const tq_point& a, const tq_point& b, tq_vector<tq_point>& kept) {
  // From (10, 20) down to (10, 10), d is (0, -1.5) and n is (1.5, 0), so the control points are
  // (11.5, 18.5) and (11.5, 11.5), right of the edge. n is d turned a quarter turn
  // counterclockwise, so the bulge points outward only while the outline runs clockwise.
  const tq_point d{(b.x - a.x) * 0.15, (b.y - a.y) * 0.15};
  const tq_point n{-d.y, d.x};
  const tq_point c1{a.x + d.x + n.x, a.y + d.y + n.y};
  const tq_point c2{b.x - d.x + n.x, b.y - d.y + n.y};
  AppearanceCurveTo(builder, c1.x, c1.y, c2.x, c2.y, b.x, b.y);
  // A curve stays within the hull of its end and control points, so bounds taken over all of them
  // also hold the bulge.
  kept.push_back(c1);
  kept.push_back(c2);
}

bool FiniteQuad(const tq_quad& q) {
  for (const tq_point& p : q.p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

}  // namespace

void CTextMarkup::SetRect(const tq_rect& rect) {
  // The rectangle follows the quadrilaterals while there are any.
  if (Dict()->GetArray("QuadPoints")) return;
  CAnnot<ITextMarkup>::SetRect(rect);
}

void CTextMarkup::Transform(const tq_matrix& matrix) {
  ISmartPtr<Graphics::IRegion> quads = GetQuadPoints();
  // Without quadrilaterals nothing moves, "Rect" included.
  if (!quads || quads->GetCount() == 0) return;
  // The move is made on a copy, since GetQuadPoints hands out the cached region, which other
  // callers may hold too.
  ISmartPtr<Graphics::IRegion> moved = ISmartPtr<Graphics::IRegion>::Adopt(quads->Clone(&matrix, false));
  SetQuadPoints(moved.Get());
}

ISmartPtr<Graphics::IRegion> CTextMarkup::GetQuadPoints() {
  // The cached region is returned without a look at the dictionary. "QuadPoints" should therefore
  // be changed through SetQuadPoints, which replaces both.
  if (m_quads) return m_quads;
  IArray* stored = Dict()->GetArray("QuadPoints");
  if (!stored) return nullptr;
  ISmartPtr<Graphics::IRegion> region = NewRegion();
  tq_array<tq_quad>& quads = region->GetQuads();
  // Eight numbers make one quadrilateral: an array of 20 gives 2, and the last 4 numbers are
  // ignored.
  const uint32_t count = stored->GetCount() / 8;
  Graphics::ReserveQuads(quads, count);
  for (uint32_t i = 0; i < count; ++i) {
    tq_quad quad;
    for (uint32_t k = 0; k < 4; ++k) {
      // Starting from zero gives the corner a defined value even if the array has no number at
      // that place.
      quad.p[k] = {0, 0};
      NumberAt(stored, 8 * i + 2 * k, quad.p[k].x);
      NumberAt(stored, 8 * i + 2 * k + 1, quad.p[k].y);
    }
    quads.Append(quad);
  }
  m_quads = region;
  return m_quads;
}

void CTextMarkup::SetQuadPoints(Graphics::IRegion* quads) {
  if (!quads || quads->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  // Corners that are no numbers would spoil Rect and QuadPoints alike.
  for (uint32_t i = 0; i < quads->GetQuads().Count(); ++i) {
    if (!FiniteQuad(quads->GetQuads()[i])) ThrowEngineError(ErrorInvalidParam);
  }
  // Set before the appearance is requested, because BuildAppearance gets its region from
  // GetQuadPoints. This is the caller's object and not a copy, so later changes to it show here.
  m_quads = ISmartPtr<Graphics::IRegion>(quads);
  IDictionary* annot = Dict();
  tq_rect bounds;
  quads->GetBounds(bounds);
  // The base method is called directly, because the override in this class ignores a rectangle
  // while "QuadPoints" exists.
  CAnnot<ITextMarkup>::SetRect(bounds);
  IObjectFactory* factory = annot->GetObjectFactory();
  IArray* stored = factory->CreateArray(false);
  const tq_array<tq_quad>& list = quads->GetQuads();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    for (const tq_point& p : list[i].p) {
      stored->Add(factory->CreateNumeric(p.x, true, false));
      stored->Add(factory->CreateNumeric(p.y, true, false));
    }
  }
  annot->Set("QuadPoints", stored);
  if (IDictionary* ap = GetAppearanceDict(true)) {
    // The result may be the dictionary that is stored already; only a different one is written.
    if (annot->GetDictionary("AP") != ap) annot->Set("AP", ap);
  }
}

IStreamObject* CTextMarkup::BuildAppearance() {
  ColorRecord colour{};
  if (!ShapeDrawing::BuilderColour(GetColor(), colour)) return nullptr;
  ISmartPtr<Graphics::IRegion> region = GetQuadPoints();
  if (!region || region->GetCount() == 0) return nullptr;
  const tq_array<tq_quad>& quads = region->GetQuads();
  for (uint32_t i = 0; i < quads.Count(); ++i) {
    // SetQuadPoints refuses such corners, but a region that was read from the file, or changed by
    // someone holding it, has not passed that check.
    if (!FiniteQuad(quads[i])) return nullptr;
  }
  return GetSubtype() == AnnotKindHighlight ? BuildBand(quads, colour) : BuildLines(quads, colour);
}

IStreamObject* CTextMarkup::BuildBand(const tq_array<tq_quad>& quads, const ColorRecord& colour) {
  IDictionary* annot = Dict();
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  // Multiplied onto the page, the band tints the text under it and leaves it dark.
  IObjectFactory* factory = annot->GetObjectFactory();
  IDictionary* state = factory->CreateDictionary(nullptr, false);
  state->Set("AIS", factory->CreateBoolean(false, true, false));
  state->Set("BM", factory->CreateName("Multiply", true, false));
  state->Set("Type", factory->CreateName("ExtGState", true, false));
  int32_t counter = 1;
  // The resource dictionary decides the name, so the content must use the one returned here.
  const AString name = AppearanceGetResources(builder)->AddResource(ResourceExtGState, state, counter);
  AppearanceSetExtGState(builder, std::string_view(name.data(), name.size()));
  AppearanceSetFillColor(builder, colour);
  tq_vector<tq_point> kept = Corners(quads);
  for (uint32_t i = 0; i < quads.Count(); ++i) {
    // The corners are stored upper left, upper right, lower left, lower right. The outline
    // therefore visits 0, 1, 3, 2; in index order its sides would cross, and the ends would not
    // bulge outward.
    const tq_point* p = quads[i].p;
    AppearanceMoveTo(builder, p[0].x, p[0].y);
    AppearanceLineTo(builder, p[1].x, p[1].y);
    BandEnd(builder, p[1], p[3], kept);
    AppearanceLineTo(builder, p[2].x, p[2].y);
    BandEnd(builder, p[2], p[0], kept);
    AppearancePaint(builder, PaintFill);
  }
  tq_rect rect;
  if (!ShapeDrawing::Bounds(kept, 0, rect)) return nullptr;
  rect = ShapeDrawing::ClampToFloat(rect);
  IStreamObject* stream = AppearanceBuilderFinish(builder, rect, nullptr);
  // Replaces the plain bounds that SetQuadPoints wrote, since the rounded ends reach beyond the
  // corners. Without a stream the old rectangle stays.
  if (stream) annot->Set("Rect", RectToArray(factory, rect));
  return stream;
}

IStreamObject* CTextMarkup::BuildLines(const tq_array<tq_quad>& quads, const ColorRecord& colour) {
  IDictionary* annot = Dict();
  const tq_vector<tq_point> corners = Corners(quads);
  tq_rect rect;
  if (!ShapeDrawing::Bounds(corners, 0, rect)) return nullptr;
  rect = ShapeDrawing::ClampToFloat(rect);
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  // The box is taken from the corners alone, so the clip keeps line thickness and zigzag peaks
  // from reaching outside it.
  AppearanceClipRect(builder, rect);
  AppearanceSetStrokeColor(builder, colour);
  const uint32_t kind = GetSubtype();
  // The distance of the line below the middle, as a share of half the height. For a quadrilateral
  // from y 20 down to y 10 the middle is 15 and the half height 5: strike-out lies at 14.275,
  // squiggly at 10.4 and underline at 10.9.
  const double e = kind == AnnotKindStrikeOut ? 0.145 : kind == AnnotKindSquiggly ? 0.92 : 0.82;
  for (uint32_t i = 0; i < quads.Count(); ++i) {
    const tq_point* p = quads[i].p;
    // m and n are the middles of the left and right edges. Moving along each edge, rather than
    // along y, makes the line follow text that is turned or slanted.
    const tq_point m{(p[0].x + p[2].x) / 2, (p[0].y + p[2].y) / 2};
    const tq_point n{(p[1].x + p[3].x) / 2, (p[1].y + p[3].y) / 2};
    const tq_point left{m.x + (m.x - p[0].x) * e, m.y + (m.y - p[0].y) * e};
    const tq_point right{n.x + (n.x - p[1].x) * e, n.y + (n.y - p[1].y) * e};
    // A sixteenth of the longer of the two side edges: an edge of length 10 gives 0.625.
    const double width =
        std::max(std::hypot(p[2].x - p[0].x, p[2].y - p[0].y), std::hypot(p[3].x - p[1].x, p[3].y - p[1].y)) /
        16;
    if (kind == AnnotKindSquiggly) {
      // Saved and restored so that whatever the zigzag sets does not carry over to the next
      // quadrilateral.
      AppearanceSave(builder);
      AppearanceZigzag(builder, left, right, width);
      AppearancePaint(builder, PaintStroke);
      AppearanceRestore(builder);
    } else {
      AppearanceSetLineWidth(builder, width);
      AppearanceMoveTo(builder, left.x, left.y);
      AppearanceLineTo(builder, right.x, right.y);
      AppearancePaint(builder, PaintStroke);
    }
  }
  IStreamObject* stream = AppearanceBuilderFinish(builder, rect, nullptr);
  if (stream) annot->Set("Rect", RectToArray(annot->GetObjectFactory(), rect));
  return stream;
}

// The caret

namespace {

double RDEntry(IArray* rd, uint32_t index) {
  double value = 0;
  NumberAt(rd, index, value);
  return value;
}

}  // namespace

void CCaret::SetRect(const tq_rect& rect) {
  double left, top, right, bottom;
  GetRD(left, top, right, bottom);
  // The margins must leave some area: 5 and 5 in a width of 10 are refused. The negated test also
  // refuses sizes that are not numbers.
  if (!(left + right < rect.width && top + bottom < rect.height)) ThrowEngineError(ErrorInvalidParam);
  CAnnot<ICaret>::SetRect(rect);
}

void CCaret::SetQuadPoints(Graphics::IRegion*) { ThrowEngineError(ErrorInvalidUse); }

void CCaret::GetRD(double& left, double& top, double& right, double& bottom) {
  IArray* rd = Dict()->GetArray("RD");
  left = RDEntry(rd, 0);
  top = RDEntry(rd, 1);
  right = RDEntry(rd, 2);
  bottom = RDEntry(rd, 3);
}

void CCaret::SetRD(double left, double top, double right, double bottom) {
  // Starts empty, so that without a stored rectangle even zero margins are refused, 0 < 0 being
  // false.
  tq_rect rect(0, 0, 0, 0);
  GetRect(rect);
  // One infinite or undefined margin makes the sum non-finite, so a single test covers all four.
  if (!(left >= 0 && top >= 0 && right >= 0 && bottom >= 0) || !std::isfinite(left + top + right + bottom) ||
      !(left + right < rect.width && top + bottom < rect.height))
    ThrowEngineError(ErrorInvalidParam);
  IDictionary* annot = Dict();
  IObjectFactory* factory = annot->GetObjectFactory();
  IArray* rd = annot->GetArray("RD");
  if (!rd) {
    rd = factory->CreateArray(false);
    annot->Set("RD", rd);
  }
  // An existing array is reused, and clearing it first leaves exactly four numbers whatever it
  // held before.
  rd->Clear();
  for (double value : {left, top, right, bottom}) rd->Add(factory->CreateNumeric(value, true, false));
}

int32_t CCaret::GetSymbol() {
  IName* symbol = Dict()->GetName("Sy");
  return symbol && !symbol->GetValue().empty() && symbol->GetValue()[0] == 'P' ? CaretSymbolParagraph
                                                                               : CaretSymbolNone;
}

void CCaret::SetCaret(Graphics::IRegion* quads, int32_t symbol, bool atStart) {
  if (!quads || quads->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  const tq_array<tq_quad>& list = quads->GetQuads();
  // The start is the left edge of the first quadrilateral, the end the right edge of the last.
  const tq_quad& quad = atStart ? list[0] : list[list.Count() - 1];
  // Geometry that is no number places nothing.
  if (!FiniteQuad(quad)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* annot = Dict();
  const bool paragraph = symbol != CaretSymbolNone;
  // No symbol is stored as the absence of "Sy", and the entry is touched only when the state
  // changes.
  if (paragraph != (GetSymbol() != CaretSymbolNone)) {
    if (paragraph)
      annot->Set("Sy", annot->GetObjectFactory()->CreateName("P", true, false));
    else
      annot->Remove("Sy");
  }
  const tq_point* p = quad.p;
  // The box is a square of this height, centred on the chosen edge. A left edge at x 10 from y 20
  // to y 10 gives a box from (5, 10) to (15, 20).
  const double h = std::fabs(p[2].y - p[0].y);
  const tq_point centre = atStart ? tq_point{(p[0].x + p[2].x) / 2, (p[0].y + p[2].y) / 2}
                                  : tq_point{(p[1].x + p[3].x) / 2, (p[1].y + p[3].y) / 2};
  const tq_rect rect = ShapeDrawing::ClampToFloat(tq_rect(centre.x - h / 2, centre.y - h / 2, h, h));
  annot->Set("Rect", RectToArray(annot->GetObjectFactory(), rect));
  // The turn of the text's base line, in whole quarter turns.
  const double dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
  const double angle = ShapeDrawing::Direction(dx, dy);
  const int32_t degrees = static_cast<int32_t>(std::min(angle, 359.0)) % 360;
  // Whole-number division drops to the quarter turn below: 100 degrees become 90. This and "Rect"
  // are stored before the appearance is requested, because BuildAppearance reads both.
  CAnnotDesign(annot).SetRotation(degrees / 90 * 90);
  if (IDictionary* ap = GetAppearanceDict(true)) {
    if (annot->GetDictionary("AP") != ap) annot->Set("AP", ap);
  }
}

IStreamObject* CCaret::BuildAppearance() {
  ColorRecord colour{};
  if (!ShapeDrawing::BuilderColour(GetColor(), colour)) return nullptr;
  tq_rect rect;
  if (!GetRect(rect)) return nullptr;
  double left, top, right, bottom;
  GetRD(left, top, right, bottom);
  // The form has its origin at the lower left corner of the rectangle, so the bottom margin is the
  // y. A 20 by 20 rectangle with margins of 2 gives x 2, y 2, w 16 and h 16.
  const double x = left, y = bottom, w = rect.width - left - right, h = rect.height - top - bottom;
  const double cx = x + w / 2, cy = y + h / 2;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, Dict()->GetDOM());
  AppearanceSetOpacity(builder, GetOpacity(), 3);
  AppearanceSetFillColor(builder, colour);
  AppearanceMoveTo(builder, x, y);
  // Two curves meet in a tip at the top middle. With the numbers above they run from (2, 2) to
  // (10, 18) and down to (18, 2), and control points on the centre line make the tip slender.
  AppearanceCurveTo(builder, cx, y, cx, cy, cx, y + h);
  AppearanceCurveTo(builder, cx, cy, cx, y, x + w, y);
  AppearanceClosePath(builder);
  AppearancePaint(builder, PaintFill);
  const int32_t rotation = CAnnotDesign(Dict()).GetRotation();
  const tq_rect box = ShapeDrawing::ClampToFloat(tq_rect(x, y, w, h));
  if (rotation == 0) return AppearanceBuilderFinish(builder, box, nullptr);
  tq_matrix turn;
  // Turned about its own centre, so that the caret stays where it was placed.
  turn.RotateAround(rotation, {cx, cy}, true);
  return AppearanceBuilderFinish(builder, box, &turn);
}

}  // namespace PDF
}  // namespace TQ
