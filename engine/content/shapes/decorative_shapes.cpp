/*
 * Computes the outlines, grips and hit areas of a sheet with a folded corner, a scroll, a wave and
 * a ribbon. AddOutline draws the main figures; for all but the wave, Rebuild also fills a second
 * vector child from AddParts. Both take their points from the local rect and the stored ratios, so
 * the pieces meet along shared edges. UpdateHandles places the adjust grips by the same formulas
 * and DragOwnHandle inverts them, so drawing, grips and hit tests must change together. Mirroring
 * negates coordinates and 0 stands for the middle, which relies on a local rect centred on the
 * origin.
 */
#include "engine/content/shapes/decorative_shapes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_outline.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

// The fold turns the flap's tip inwards by 31 degrees.
constexpr double kFoldAngle = 0.5410520681182421;
// In local units; points this close to a cut-out triangle still count as outside the shape. The
// ribbon's notches use it too.
constexpr double kFoldTolerance = 0.1;

// Edges count as inside. A rectangle with negative width or height contains no point, which
// matters for sizes computed from unclamped ratios.
bool InRect(const tq_point& p, const tq_rect& r) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// A value read from the block as stored, without the setter's clamp; only a number that no box
// could draw falls back.
double ReadUnclamped(PDF::IRawProps* props, const char16_t* key, double fallback) {
  const double value = ReadShapeNumber(props, key, fallback);
  // Written as "within the limit" so that NaN, for which the comparison is false, takes the
  // fallback as well.
  return std::fabs(value) <= kMaxShapeCoordinate ? value : fallback;
}

void CloseFigure(IFigure* figure) {
  figure->SetClosed(true);
  figure->SetFilled(true);
}

// Builds figures of the scroll, mirrored about the vertical axis when flipped.
struct CMirror {
  bool flip;
  // Negating x maps the box onto itself only while it is centred on x = 0.
  tq_point P(double x, double y) const { return {flip ? -x : x, y}; }
  IFigure* Start(IPath* path, double x, double y) const {
    IFigure* figure = path->InsertFigure(path->GetFigureCount());
    figure->SetStartPoint(P(x, y));
    return figure;
  }
  void Arc(IFigure* figure, double x, double y, double r, bool sweep) const {
    // A mirror image runs round the other way, so the sweep flag is inverted with the flip;
    // otherwise the arcs would bulge to the wrong side.
    AppendArc(figure, P(x, y), {r, r}, sweep != flip, true);
  }
  void Line(IFigure* figure, double x, double y) const { AppendLine(figure, P(x, y), true); }
};

}  // namespace

// Two-child sheets

template <class I>
void CSheetShape<I>::SetDefaults() {
  // The base defaults come first: Rebuild expects the child appended here at index 1, after the
  // main one.
  CFigureShape<I>::SetDefaults();
  this->AppendVectorChild();
}

// Without child 0 nothing is rebuilt, not even the base part. Without a path for child 1 the base
// part stands alone. The parts are added in local coordinates before EndOutline receives the
// outline matrix.
template <class I>
void CSheetShape<I>::Rebuild() {
  if (!GetShapeVectorChild(this->m_group, 0)) return;
  CFigureShape<I>::Rebuild();
  if (IPath* parts = BeginOutline(this->m_group, 1)) {
    AddParts(parts);
    EndOutline(parts, this->GetOutlineMatrix());
    ShareOutlinePen(this->m_group, 1);
  }
}

// The template bodies live in this source file, so each interface used with CSheetShape needs its
// instantiation here.
template class CSheetShape<IFoldedCorner>;
template class CSheetShape<IScroll>;
template class CSheetShape<IRibbon>;

// Folded corner

void CFoldedCorner::SetFoldRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_ratio, std::clamp(ratio, 0.0, 1.0), kRatioKind);
}

// Gives the two ends of the fold line, p1 on the bottom edge and p2 on the right edge, and the
// flap's tip. A ratio of 1 cuts off half the shorter side: in a 200 by 100 box, ratio 0.25 gives k
// = 0.25 * 100 / 2 = 12.5.
void CFoldedCorner::GetFold(tq_point& p1, tq_point& p2, tq_point& tip) const {
  const tq_rect box = GetLocalRect();
  const double R = box.x + box.width, B = box.y + box.height;
  const double k = m_ratio * std::min(box.width, box.height) / 2;
  p1 = {R - k, B};
  p2 = {R, B - k};
  static const double slope = std::tan(kFoldAngle);
  // The tip starts from the middle of the fold line, k / 2 from both edges, and moves on by k / 2
  // * tan(31 degrees). With k = 12.5 it ends about 10 from the right and bottom edges, short of
  // the 12.5 that a flat mirror image of the corner would reach.
  const double inwards = k / 2 * slope;
  tip = {(p1.x + p2.x) / 2 - inwards, (p1.y + p2.y) / 2 - inwards};
}

void CFoldedCorner::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  // The same threshold stands in AddParts and both hit tests, so a plain rectangle has neither a
  // flap nor a cut-off corner.
  if (std::fabs(m_ratio) < 0.001) {
    path->AddRect(box, true, true);
    return;
  }
  tq_point p1, p2, tip;
  GetFold(p1, p2, tip);
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  // Runs from p1 round the three whole corners to p2; closing the polygon draws the fold line.
  const tq_point sheet[5] = {p1, {L, B}, {L, T}, {R, T}, p2};
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), sheet, 5, true, true);
}

void CFoldedCorner::AddParts(IPath* path) {
  if (std::fabs(m_ratio) < 0.001) return;
  tq_point flap[3];
  // The tip goes into the middle slot, so the flap runs p1, tip, p2 and shares its closing edge
  // with the sheet.
  GetFold(flap[0], flap[2], flap[1]);
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), flap, 3, true, true);
}

// The stored ratio passes through the setter here, so it is clamped to 0..1, unlike the ratios of
// the other shapes, which are kept as read.
void CFoldedCorner::LoadOwn(PDF::IRawProps* props) {
  SetFoldRatio(ReadShapeNumber(props, u"P0", 0.25));
  EnsureOutlineChild();
}

void CFoldedCorner::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_ratio); }

void CFoldedCorner::UpdateHandles(double rotationDistance) {
  const tq_rect r = GetLocalRect();
  const double L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
  const double k = m_ratio * std::min(r.width, r.height) / 2;
  // No grip at the turned-over corner.
  const ShapeHandle handles[10] = {
      {{0, 0}, ShapeHandleBody},     {{0, T - rotationDistance}, ShapeHandleRotation},
      {{L, T}, ShapeHandleTopLeft},  {{0, T}, ShapeHandleTop},
      {{R, T}, ShapeHandleTopRight}, {{R, 0}, ShapeHandleRight},
      {{0, B}, ShapeHandleBottom},   {{L, B}, ShapeHandleBottomLeft},
      {{L, 0}, ShapeHandleLeft},     {{R - k, B}, ShapeHandleAdjust}};
  // The adjust grip is the last entry and sits on p1, the lower end of the fold line.
  m_handles.assign(handles, handles + 10);
}

// Inverts k = ratio * shorter side / 2 from the grip's distance to the right edge: 12.5 in a 200
// by 100 box gives 12.5 / 50 = 0.25. A box without width or height yields a non-finite ratio,
// which the setter ignores.
bool CFoldedCorner::DragOwnHandle(int32_t, const tq_point& p, uint32_t) {
  const tq_rect r = GetLocalRect();
  SetFoldRatio((r.x + r.width - p.x) / (std::min(r.width, r.height) / 2));
  return true;
}

bool CFoldedCorner::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  if (!InRect(point, box)) return false;
  if (std::fabs(m_ratio) < 0.001) return true;
  // The cut-off corner lies within k (and the tolerance) of the bottom-right corner.
  const double k = m_ratio * std::min(box.width, box.height) / 2 + kFoldTolerance;
  // Quick accept: left of or above the corner square the sheet is whole, so the triangle test is
  // needed only inside it.
  if (point.x < box.x + box.width - k || point.y < box.y + box.height - k) return true;
  tq_point p1, p2, tip;
  GetFold(p1, p2, tip);
  const tq_point corner{box.x + box.width, box.y + box.height};
  return !Graphics::PointNearTriangle(point, p1, corner, p2, kFoldTolerance);
}

// The cut-off triangle is convex, so a quad with all four corners in it lies wholly within it and
// misses the sheet. One corner outside is enough for a hit.
bool CFoldedCorner::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  if (!Graphics::QuadIntersectsRect(quad, box)) return false;
  if (std::fabs(m_ratio) < 0.001) return true;
  tq_point p1, p2, tip;
  GetFold(p1, p2, tip);
  const tq_point corner{box.x + box.width, box.y + box.height};
  for (const tq_point& p : quad.p)
    if (!Graphics::PointNearTriangle(p, p1, corner, p2, kFoldTolerance)) return true;
  return false;
}

// Scroll

void CShapeScroll::SetScrollRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_ratio, std::clamp(ratio, 0.0, 0.5), kRatioKind);
}

// The outer radius of a roll; its inner curl has half of it. A 200 by 100 box at ratio 0.25 gives
// 100 * 0.25 / 4 = 6.25, so a roll is 12.5 across.
double CShapeScroll::RollSize() const {
  const tq_rect box = GetLocalRect();
  return LimitShapeCoordinate(std::min(box.width, box.height) * m_ratio / 4);
}

void CShapeScroll::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  if (std::fabs(m_ratio) < 0.001) {
    path->AddRect(box, true, true);
    return;
  }
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  const double s = RollSize(), h = s / 2;
  // C and K are the centres of the lower-left and upper-right rolls, one radius from the edges. A
  // and D lie 3 * s in so that the sheet's sides, at A.x - s and D.x + s, fall at L + 2 * s and R
  // - 2 * s, just inside the rolls.
  const tq_point A{L + 3 * s, T + s}, K{R - s, T + s}, C{L + s, B - s}, D{R - 3 * s, B - s};
  const CMirror m{m_flip};
  // The inside of the lower roll.
  IFigure* f = m.Start(path, C.x, C.y - s);
  // The end points are s apart and the radius is s / 2, so this arc is an exact half circle. The
  // arcs of radius s are quarter circles.
  m.Arc(f, C.x, C.y, h, true);
  m.Line(f, C.x + s, C.y);
  m.Line(f, C.x + s, C.y - s);
  CloseFigure(f);
  // The upper roll.
  f = m.Start(path, A.x, A.y + s);
  m.Arc(f, A.x + s, A.y, s, false);
  m.Arc(f, A.x, A.y - s, s, false);
  m.Line(f, K.x, K.y - s);
  m.Arc(f, K.x + s, K.y, s, true);
  m.Arc(f, K.x, K.y + s, s, true);
  CloseFigure(f);
  // The sheet.
  f = m.Start(path, A.x, A.y);
  // The curl under the upper roll: a half circle from A down to the roll's lower edge, which the
  // next line follows to the right.
  m.Arc(f, A.x, A.y + s, h, false);
  m.Line(f, K.x - s, K.y + s);
  m.Line(f, D.x + s, D.y);
  m.Arc(f, D.x, D.y + s, s, true);
  m.Line(f, C.x, C.y + s);
  m.Arc(f, C.x + s, C.y, s, false);
  m.Line(f, A.x - s, A.y);
  m.Arc(f, A.x, A.y - s, s, true);
  m.Arc(f, A.x + s, A.y, s, true);
  CloseFigure(f);
}

// Uses the same A, C and s as AddOutline, so these pieces lie exactly on the rolls drawn there. A
// ratio near zero adds nothing, matching the plain rectangle.
void CShapeScroll::AddParts(IPath* path) {
  if (std::fabs(m_ratio) < 0.001) return;
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, B = box.y + box.height;
  const double s = RollSize(), h = s / 2;
  const tq_point A{L + 3 * s, T + s}, C{L + s, B - s};
  const CMirror m{m_flip};
  // The lower roll, then the upper roll's end.
  IFigure* f = m.Start(path, C.x + s, C.y);
  // Three quarter circles lead from the right through the bottom and left to the top of the roll;
  // the half circle then curls in to its centre, and closing returns to the right.
  m.Arc(f, C.x, C.y + s, s, true);
  m.Arc(f, C.x - s, C.y, s, true);
  m.Arc(f, C.x, C.y - s, s, true);
  m.Arc(f, C.x, C.y, h, true);
  CloseFigure(f);
  f = m.Start(path, A.x + s, A.y);
  m.Arc(f, A.x, A.y + s, s, true);
  m.Arc(f, A.x, A.y, h, true);
  CloseFigure(f);
}

void CShapeScroll::LoadOwn(PDF::IRawProps* props) {
  m_flip = ReadShapeFlag(props, u"P0");
  // Kept as stored, so the ratio may be above 0.5 or negative until the grip or setter changes it.
  // That is why the threshold tests take its absolute value.
  m_ratio = ReadUnclamped(props, u"P1", 0.25);
  EnsureOutlineChild();
}

void CShapeScroll::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_flip);
  WriteShapeNumber(props, u"P1", m_ratio);
}

void CShapeScroll::UpdateHandles(double rotationDistance) {
  const tq_rect r = GetLocalRect();
  PlaceEdgeHandles(m_handles, r, rotationDistance);
  if (m_handles.size() < 7) m_handles.resize(7);
  // Index 6 follows the edge handles. The grip sits one roll diameter below the top, on the left
  // or, when flipped, on the right side.
  m_handles[6] = {{m_flip ? r.x + r.width : r.x, r.y + 2 * RollSize()}, ShapeHandleAdjust};
}

bool CShapeScroll::DragOwnHandle(int32_t, const tq_point& p, uint32_t) {
  const tq_rect r = GetLocalRect();
  // The grip's distance from the top is 2 * RollSize(), which is ratio * shorter side / 2, so
  // dividing by half the shorter side restores the ratio.
  SetScrollRatio((p.y - r.y) / (std::min(r.width, r.height) / 2));
  return true;
}

// Approximates the scroll by the full-height sheet between the rolls and a square round each roll,
// lower left and upper right, or the other way round when flipped. Returns how many entries are
// filled: 1 for the plain box, otherwise 3. With s = 6.25 and width 200 the squares are 12.5 wide
// and the sheet 175.
uint32_t CShapeScroll::GetHitRects(tq_rect rects[3]) const {
  const tq_rect box = GetLocalRect();
  rects[0] = box;
  if (std::fabs(m_ratio) < 0.001) return 1;
  const double m = 2 * RollSize();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  rects[0] = tq_rect(L + m, T, box.width - 2 * m, box.height);
  rects[1] = m_flip ? tq_rect(L, T, m, m) : tq_rect(L, B - m, m, m);
  rects[2] = m_flip ? tq_rect(R - m, B - m, m, m) : tq_rect(R - m, T, m, m);
  return 3;
}

bool CShapeScroll::HitTestLocal(const tq_point& point, double) {
  if (!InRect(point, GetLocalRect())) return false;
  tq_rect rects[3];
  const uint32_t n = GetHitRects(rects);
  for (uint32_t i = 0; i < n; ++i)
    if (InRect(point, rects[i])) return true;
  return false;
}

bool CShapeScroll::HitTestQuadLocal(const tq_quad& quad) {
  tq_rect rects[3];
  const uint32_t n = GetHitRects(rects);
  for (uint32_t i = 0; i < n; ++i)
    if (rects[i].width >= 0 && rects[i].height >= 0 && Graphics::QuadIntersectsRect(quad, rects[i]))
      return true;
  return false;
}

// Wave

void CShapeWave::SetWaveCount(uint32_t count) { ChangeExact(m_count, std::clamp(count, 1u, 3u), kCountKind); }

void CShapeWave::SetWaveHeight(double height) {
  if (!std::isfinite(height)) return;
  ChangeNumber(m_height, std::clamp(height, 0.0, 1.0), kHeightKind);
}

// Each wave spans 4 * c and consists of two arcs, a crest and a trough, each 2 * c wide. The edges
// start d / 2 inside the box to leave room for them.
void CShapeWave::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  if (std::fabs(m_height) < 0.001) {
    path->AddRect(box, true, true);
    return;
  }
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  const double d = LimitShapeCoordinate(m_height * box.height), e = d / 2;
  const double c = box.width / (4 * m_count);
  // An arc 2 * c wide on these radii bulges by about 0.51 * d, so a crest reaches roughly the box
  // edge. For box height 100 and wave height 0.25, d is 25, the edge starts 12.5 down and the
  // bulge is about 12.7.
  const tq_point radii{1.5 * c, std::fabs(2 * d)};
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint({L, T + e});
  for (uint32_t i = 0; i < m_count; ++i) {
    const double x = L + 4 * c * i;
    AppendArc(figure, {x + 2 * c, T + e}, radii, true, true);
    // The last arc ends on R itself, not on a sum that may be rounded, so the side below it is
    // exactly vertical.
    AppendArc(figure, {i + 1 == m_count ? R : x + 4 * c, T + e}, radii, false, true);
  }
  AppendLine(figure, {R, B - e}, true);
  // Going back from right to left, the same sweep flags bend the bottom edge down where the top
  // edge dips, so the two edges run parallel.
  for (uint32_t i = 0; i < m_count; ++i) {
    const double x = R - 4 * c * i;
    AppendArc(figure, {x - 2 * c, B - e}, radii, true, true);
    AppendArc(figure, {i + 1 == m_count ? L : x - 4 * c, B - e}, radii, false, true);
  }
  CloseFigure(figure);
}

void CShapeWave::LoadOwn(PDF::IRawProps* props) {
  // Truncated and clamped while still a double, so a negative or huge stored count is brought into
  // range before the cast to unsigned: 2.9 loads as 2, 0 as 1.
  m_count = static_cast<uint32_t>(std::clamp(std::trunc(ReadShapeNumber(props, u"P0", 2)), 1.0, 3.0));
  m_height = ReadUnclamped(props, u"P1", 0.25);
  EnsureOutlineChild();
}

void CShapeWave::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_count);
  WriteShapeNumber(props, u"P1", m_height);
}

void CShapeWave::UpdateHandles(double rotationDistance) {
  const tq_rect r = GetLocalRect();
  PlaceEdgeHandles(m_handles, r, rotationDistance);
  if (m_handles.size() < 7) m_handles.resize(7);
  // The grip is the outline's start point, half the wave height d below the top, hence the factor
  // 2 when a drag is turned back into a height.
  m_handles[6] = {{r.x, r.y + LimitShapeCoordinate(m_height * r.height) / 2}, ShapeHandleAdjust};
}

bool CShapeWave::DragOwnHandle(int32_t, const tq_point& p, uint32_t) {
  const tq_rect r = GetLocalRect();
  SetWaveHeight(2 * (p.y - r.y) / r.height);
  return true;
}

// The whole box counts as the wave, including the gaps above troughs and below crests.
bool CShapeWave::HitTestLocal(const tq_point& point, double) { return InRect(point, GetLocalRect()); }

bool CShapeWave::HitTestQuadLocal(const tq_quad& quad) {
  return Graphics::QuadIntersectsRect(quad, GetLocalRect());
}

// Ribbon

namespace {

// Builds the ribbon's figures: `mirror` turns a left piece into its right image (x negated),
// `flip` the ribbon upside down (y negated); each inverts the sweep flags.
struct CRibbonPen {
  bool flip;
  bool mirror = false;
  tq_point P(double x, double y) const { return {mirror ? -x : x, flip ? -y : y}; }
  IFigure* Start(IPath* path, double x, double y) const {
    IFigure* figure = path->InsertFigure(path->GetFigureCount());
    figure->SetStartPoint(P(x, y));
    return figure;
  }
  void Arc(IFigure* figure, double x, double y, const tq_point& radii, bool sweep) const {
    // Mirror and flip together make a half turn, which keeps the direction of arcs, so only one of
    // the two on its own inverts the sweep.
    AppendArc(figure, P(x, y), radii, sweep != (mirror != flip), true);
  }
  void Line(IFigure* figure, double x, double y) const { AppendLine(figure, P(x, y), true); }
  void Polygon(IPath* path, std::initializer_list<tq_point> points) const {
    // Holds at most eight points, which is the limit for callers; the longest list used here has
    // six.
    tq_point mapped[8];
    uint32_t n = 0;
    for (const tq_point& p : points) mapped[n++] = P(p.x, p.y);
    MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), mapped, n, true, true);
  }
};

// The bent band's ellipses for the drop f of a box W by H with top T.
struct CRibbonBend {
  // The order of declaration matters: members are initialised in it, and ry, D, Yt and Ym use
  // earlier ones. D equals H - f, the height of the band. Yt centres the ellipse of the ends'
  // upper edges, Ym that of the middle's. For T = -60, H = 120 and f = 60: g = 20, ry = 80, D =
  // 60, Yt = -110 and Ym = -80. The ellipse needs g > 0, which IsBent guarantees.
  double g, rx, ry, D, Yt, Ym;
  CRibbonBend(double T, double W, double H, double f)
      : g(f - H / 3), rx(0.642 * W), ry(4 * g), D(2 * H / 3 - g), Yt(T - 2.5 * g), Ym(Yt + D / 2) {}
  // How far below its centre the lower half of the ellipse passes at abscissa x.
  double e(double x) const {
    // The clamp keeps the square root real beyond the ellipse's ends, where the result is 0. The
    // function is even, so e(cw) also serves for -cw.
    const double c = std::clamp(x / rx, -1.0, 1.0);
    return ry * std::sqrt(1 - c * c);
  }
};

}  // namespace

ShapeUndoField CShapeRibbon::FindUndoField(int32_t kind) {
  switch (kind) {
    case kFlipKind:
      return {.flag = &m_flip};
    case kCurvedKind:
      return {.flag = &m_curved};
    case kCenterWidthKind:
      return {.number = &m_centerWidth};
    case kFoldHeightKind:
      return {.number = &m_foldHeight};
    default:
      return {};
  }
}

void CShapeRibbon::SetCenterWidth(double width) {
  if (!std::isfinite(width)) return;
  ChangeNumber(m_centerWidth, std::clamp(width, 0.25, 0.75), kCenterWidthKind);
}

void CShapeRibbon::SetFoldHeight(double height) {
  if (!std::isfinite(height)) return;
  // The limit depends on m_curved at the time of the call. The drop is half of this value times
  // the box height, so a flat ribbon drops by at most half the box and a curved one by the whole.
  ChangeNumber(m_foldHeight, std::clamp(height, 0.0, m_curved ? 2.0 : 1.0), kFoldHeightKind);
}

// The band bends only when its drop exceeds a third of the box height, that is, at a fold height
// above 2/3. Below that a curved ribbon is drawn with straight edges and plain triangular folds.
bool CShapeRibbon::IsBent() const {
  const tq_rect box = GetLocalRect();
  return m_curved && LimitShapeCoordinate(m_foldHeight * box.height / 2) > box.height / 3;
}

void CShapeRibbon::AddOutline(IPath* path) { Build(path, nullptr); }
void CShapeRibbon::AddParts(IPath* path) { Build(nullptr, path); }

// One routine draws both children so that they share every coordinate; either path may be null and
// its figures are then left out. cw is half the middle's width and f the drop from the ends to the
// middle. For a 320 by 100 box at ratios 0.5 and 0.25, cw is 80 and f is 12.5.
void CShapeRibbon::Build(IPath* outline, IPath* folds) const {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, B = box.y + box.height, W = box.width, H = box.height;
  const double cw = LimitShapeCoordinate(m_centerWidth * W / 2),
               f = LimitShapeCoordinate(m_foldHeight * H / 2);
  const bool folded = std::fabs(m_foldHeight) >= 0.001;
  CRibbonPen pen{m_flip};
  if (!m_curved) {
    const tq_point r{W / 32, f / 4};
    // The left piece is described once and its mirror image drawn in the second pass. Each end
    // reaches W / 8 past the middle's side, where the fold joins them.
    for (bool mirror : {false, true}) {
      pen.mirror = mirror;
      if (folds && folded) {
        IFigure* fold = pen.Start(folds, -cw + W / 8, T + f / 4);
        pen.Arc(fold, -cw + W / 8 - W / 32, T + f / 2, r, true);
        pen.Line(fold, -cw + W / 32, T + f / 2);
        pen.Arc(fold, -cw, T + 3 * f / 4, r, false);
        pen.Arc(fold, -cw + W / 32, T + f, r, false);
        pen.Line(fold, -cw + W / 8, T + f);
        CloseFigure(fold);
      }
      if (outline) {
        IFigure* end = pen.Start(outline, L, T);
        // The notch of the ribbon's end: W / 8 inwards, at half the end's height H - f.
        pen.Line(end, L + W / 8, T + (H - f) / 2);
        pen.Line(end, L, B - f);
        pen.Line(end, -cw, B - f);
        pen.Line(end, -cw, T + 3 * f / 4);
        pen.Arc(end, -cw + W / 32, T + f / 2, r, true);
        pen.Line(end, -cw + W / 8 - W / 32, T + f / 2);
        pen.Arc(end, -cw + W / 8, T + f / 4, r, false);
        pen.Arc(end, -cw + W / 8 - W / 32, T, r, false);
        CloseFigure(end);
      }
    }
    if (!outline) return;
    // The loop leaves the pen mirrored, so it must be reset before the middle is drawn.
    pen.mirror = false;
    IFigure* middle = pen.Start(outline, -cw, T + 3 * f / 4);
    pen.Arc(middle, -cw + W / 32, T + f, r, false);
    pen.Line(middle, cw - W / 32, T + f);
    pen.Arc(middle, cw, T + 3 * f / 4, r, false);
    pen.Line(middle, cw, B - f / 4);
    pen.Arc(middle, cw - W / 32, B, r, true);
    pen.Line(middle, -cw + W / 32, B);
    pen.Arc(middle, -cw, B - f / 4, r, true);
    CloseFigure(middle);
    return;
  }
  if (!IsBent()) {
    for (bool mirror : {false, true}) {
      pen.mirror = mirror;
      if (folds && folded) pen.Polygon(folds, {{-cw + W / 8, T}, {-cw, T + f}, {-cw + W / 8, T + f}});
    }
    if (!outline) return;
    for (bool mirror : {false, true}) {
      pen.mirror = mirror;
      pen.Polygon(outline, {{L, T},
                            {L + W / 8, T + (H - f) / 2},
                            {L, T + H - f},
                            {-cw, T + H - f},
                            {-cw, T + f},
                            {-cw + W / 8, T}});
    }
    // The rectangle bypasses the pen, so the flip is written out: the gap of height f lies at the
    // bottom instead of the top.
    outline->AddRect(m_flip ? tq_rect(-cw, T, 2 * cw, H - f) : tq_rect(-cw, T + f, 2 * cw, H - f), true,
                     true);
    return;
  }
  const CRibbonBend bend(T, W, H, f);
  const double g = bend.g, D = bend.D, Yt = bend.Yt, Ym = bend.Ym;
  const tq_point r{bend.rx, bend.ry};
  auto e = [&](double x) { return bend.e(x); };
  if (outline) {
    // The upper edge follows the ellipse centred at Ym and the lower one that at B - 4 * g, which
    // equals Ym + D. The lower edge's deepest point is therefore exactly B.
    IFigure* band = pen.Start(outline, -cw, Ym + e(cw));
    pen.Arc(band, cw, Ym + e(cw), r, false);
    pen.Line(band, cw, B - 4 * g + e(cw));
    pen.Arc(band, -cw, B - 4 * g + e(cw), r, true);
    CloseFigure(band);
    for (bool mirror : {false, true}) {
      pen.mirror = mirror;
      IFigure* end = pen.Start(outline, L, T);
      // Starts at the box corner because Yt lies 2.5 * g above T and the ellipse is about 2.5 * g
      // deep at L. The lower edge is the same curve moved down by D.
      pen.Arc(end, -cw + W / 8, Yt + e(-cw + W / 8), r, false);
      pen.Line(end, -cw, Ym + e(cw));
      pen.Line(end, -cw, Yt + D + e(cw));
      pen.Arc(end, L, T + D, r, true);
      // L + W / 8 is 3 * W / 8 from the middle, hence the argument of e. Ym lies D / 2 below Yt,
      // which puts the notch halfway between the end's two edges.
      pen.Line(end, L + W / 8, Ym + e(3 * W / 8));
      CloseFigure(end);
    }
  }
  if (!folds) return;
  for (bool mirror : {false, true}) {
    pen.mirror = mirror;
    // The fold fills the gap between the end's slanted inner edge and the continuation of the
    // middle's upper curve.
    IFigure* fold = pen.Start(folds, -cw + W / 8, Yt + e(-cw + W / 8));
    pen.Line(fold, -cw, Ym + e(cw));
    pen.Arc(fold, -cw + W / 8, Ym + e(-cw + W / 8), r, false);
    CloseFigure(fold);
  }
}

void CShapeRibbon::LoadOwn(PDF::IRawProps* props) {
  m_flip = ReadShapeFlag(props, u"P0");
  m_curved = ReadShapeFlag(props, u"P1");
  m_centerWidth = ReadUnclamped(props, u"P2", 0.5);
  // Stored directly, so the limit tied to m_curved does not apply to loaded values.
  m_foldHeight = ReadUnclamped(props, u"P3", 0.25);
  EnsureOutlineChild();
}

void CShapeRibbon::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_flip);
  WriteShapeFlag(props, u"P1", m_curved);
  WriteShapeNumber(props, u"P2", m_centerWidth);
  WriteShapeNumber(props, u"P3", m_foldHeight);
}

void CShapeRibbon::UpdateHandles(double rotationDistance) {
  const tq_rect r = GetLocalRect();
  PlaceEdgeHandles(m_handles, r, rotationDistance);
  if (m_handles.size() < 8) m_handles.resize(8);
  const double T = r.y, B = r.y + r.height;
  const double cw = LimitShapeCoordinate(m_centerWidth * r.width / 2);
  const double f = LimitShapeCoordinate(m_foldHeight * r.height / 2);
  m_handles[6] = {{-cw, m_flip ? B : T}, ShapeHandleAdjust};
  // T + f is the middle's upper edge at x = 0. It also holds for the bent band, whose deepest
  // point Ym + 4 * g equals T + f.
  m_handles[7] = {{0, m_flip ? B - f : T + f}, ShapeHandleAdjust};
}

// Index 6 is the width grip at x = -cw, so the ratio is -2 * x / width: x = -80 in a 320 wide box
// gives 0.5. Any other index sets the fold height from the distance to the edge the ends lie on,
// the bottom one when flipped.
bool CShapeRibbon::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const tq_rect r = GetLocalRect();
  if (index == 6) {
    SetCenterWidth(-2 * p.x / r.width);
  } else {
    const double drop = m_flip ? r.y + r.height - p.y : p.y - r.y;
    SetFoldHeight(2 * drop / r.height);
  }
  return true;
}

// Turns the bent ribbon into three polygons for the hit tests: left end, right end and middle.
// Valid only while IsBent() holds, since the ellipse has no height otherwise.
void CShapeRibbon::GetBentPolygons(tq_vector<tq_point> polygons[3]) const {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, W = box.width, H = box.height;
  const double cw = LimitShapeCoordinate(m_centerWidth * W / 2),
               f = LimitShapeCoordinate(m_foldHeight * H / 2);
  const CRibbonBend bend(T, W, H, f);
  const double rx = bend.rx, ry = bend.ry, D = bend.D, Yt = bend.Yt, Ym = bend.Ym;
  const tq_point radii{rx, ry};
  auto e = [&](double x) { return bend.e(x); };
  // Points of the ellipse centred at (0, yc) every 15 degrees from the angle of one point to that
  // of another, the last exactly at the end; then the same moved down by D, back again.
  auto band = [&](tq_vector<tq_point>& out, double yc, double x0, double x1, const tq_point* middle) {
    // Both points lie on the lower half of the ellipse, so the angles differ by less than a full
    // turn and the sign of the sweep gives the direction.
    const double start = AngleOnEllipse({x0, e(x0)}, radii), end = AngleOnEllipse({x1, e(x1)}, radii);
    const double sweep = end - start;
    // The small deduction keeps rounding noise on an exact multiple of 15 from adding a step, and
    // the minimum of 1 keeps both end points. A middle of half the box width sweeps about 45.8
    // degrees and takes 4 steps.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 15 - 1e-9)));
    tq_vector<tq_point> arc;
    for (int i = 0; i <= steps; ++i) {
      const double a =
          (i == steps ? end : start + std::copysign(15.0 * i, sweep)) * 3.14159265358979323846 / 180;
      arc.push_back({rx * std::cos(a), yc + ry * std::sin(a)});
    }
    out.assign(arc.begin(), arc.end());
    if (middle) out.push_back(*middle);
    // Going back along the lower edge keeps the polygon a simple ring; the optional notch point
    // comes just before, between the two outer corners.
    for (size_t i = arc.size(); i-- > 0;) out.push_back({arc[i].x, arc[i].y + D});
  };
  const tq_point notch{L + W / 8, Ym + e(3 * W / 8)};
  // Runs from the inner end outwards to L, so that the notch follows the outer upper corner.
  band(polygons[0], Yt, -cw + W / 8, L, &notch);
  polygons[1] = polygons[0];
  for (tq_point& p : polygons[1]) p.x = -p.x;
  band(polygons[2], Ym, cw, -cw, nullptr);
  // The flip comes last, after the right end has been copied from the left, so it is applied once
  // to each polygon.
  if (m_flip)
    for (int k = 0; k < 3; ++k)
      for (tq_point& p : polygons[k]) p.y = -p.y;
}

bool CShapeRibbon::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  if (!InRect(point, box)) return false;
  if (IsBent()) {
    tq_vector<tq_point> polygons[3];
    GetBentPolygons(polygons);
    for (const tq_vector<tq_point>& polygon : polygons)
      if (Graphics::PointInPolygon(polygon.data(), static_cast<uint32_t>(polygon.size()), point)) return true;
    return false;
  }
  const double L = box.x, T = box.y, W = box.width, H = box.height;
  const double cw = LimitShapeCoordinate(m_centerWidth * W / 2),
               f = LimitShapeCoordinate(m_foldHeight * H / 2);
  // Straight ribbons are tested as plain rectangles with notched ends; the rounding at the folds
  // is ignored.
  const tq_rect middle = m_flip ? tq_rect(-cw, T, 2 * cw, H - f) : tq_rect(-cw, T + f, 2 * cw, H - f);
  if (InRect(point, middle)) return true;
  // The ends keep to the top of the box, or start f lower when flipped. Their width ew includes
  // the W / 8 hidden behind the middle: for W = 320 and cw = 80 it is 160 - 80 + 40 = 120.
  const double Te = m_flip ? T + f : T, ew = W / 2 - cw + W / 8, eh = H - f;
  for (int side : {1, -1}) {
    const double x0 = side > 0 ? L : cw - W / 8;
    if (!InRect(point, tq_rect(x0, Te, ew, eh))) continue;
    // The notch: the two outer corners and the point W / 8 inwards at half height.
    const double outer = side > 0 ? L : L + W;
    const tq_point a{outer, Te}, b{outer, Te + eh}, c{outer + side * W / 8, Te + eh / 2};
    // A point in the notch is no hit for this end, but the loop goes on to the other one.
    if (!Graphics::PointNearTriangle(point, a, b, c, kFoldTolerance)) return true;
  }
  return false;
}

bool CShapeRibbon::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  if (!Graphics::QuadIntersectsRect(quad, box)) return false;
  if (IsBent()) {
    tq_vector<tq_point> polygons[3];
    GetBentPolygons(polygons);
    for (const tq_vector<tq_point>& polygon : polygons)
      if (Graphics::PolygonIntersectsQuad(polygon.data(), static_cast<uint32_t>(polygon.size()), quad))
        return true;
    return false;
  }
  const double L = box.x, T = box.y, W = box.width, H = box.height;
  const double cw = LimitShapeCoordinate(m_centerWidth * W / 2),
               f = LimitShapeCoordinate(m_foldHeight * H / 2);
  const tq_rect middle = m_flip ? tq_rect(-cw, T, 2 * cw, H - f) : tq_rect(-cw, T + f, 2 * cw, H - f);
  if (Graphics::QuadIntersectsRect(quad, middle)) return true;
  const double Te = m_flip ? T + f : T, ew = W / 2 - cw + W / 8, eh = H - f;
  for (double side : {1.0, -1.0}) {
    // Top-left of the end, the notch, bottom-left, bottom-right and top-right, mirrored for the right.
    const tq_point pentagon[5] = {{side * L, Te},
                                  {side * (L + W / 8), Te + eh / 2},
                                  {side * L, Te + eh},
                                  {side * (L + ew), Te + eh},
                                  {side * (L + ew), Te}};
    if (Graphics::PolygonIntersectsQuad(pentagon, 5, quad)) return true;
  }
  return false;
}

}  // namespace Content
}  // namespace TQ
