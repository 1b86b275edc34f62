/*
 * Turns the one or two parameters of four box-based figures into outlines, hit tests, handles and
 * saved properties. Coordinates are local: the box is centred on the origin, y grows downwards,
 * and an inner value of 1 or -1 lies on an edge of the box. AddOutline and the hit tests work from
 * the same parameters, so a change to a figure's geometry has to reach both. UpdateHandles puts
 * the adjust handles at fixed indexes, and DragOwnHandle turns a dragged position back into a
 * parameter. Dragging and loading both go through the setters, which apply the limits.
 */
#include "engine/content/shapes/frame_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kTriangleTolerance = 0.1;

// The new figure goes after those already in the path.
void AddPolygon(IPath* path, const tq_point* points, uint32_t n) {
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, n, true, true);
}

}  // namespace

template <class I>
void CFrameShape<I>::SaveParams(PDF::IRawProps* props) {
  // Both frames read these keys back in their own LoadOwn, the L-figure with 0 and the half frame
  // with -0.5 as the fallback.
  WriteShapeNumber(props, u"P0", m_innerX);
  WriteShapeNumber(props, u"P1", m_innerY);
}

// L-figure

void CShapeLFigure::SetInnerX(double x) {
  // The test drops NaN, which clamp would pass through, and also infinities, which it would turn
  // into 1 or -1.
  if (std::isfinite(x)) ChangeNumber(m_innerX, std::clamp(x, -1.0, 1.0), kInnerXKind);
}

void CShapeLFigure::SetInnerY(double y) {
  if (std::isfinite(y)) ChangeNumber(m_innerY, std::clamp(y, -1.0, 1.0), kInnerYKind);
}

uint32_t CShapeLFigure::GetPoints(tq_point p[6]) const {
  const CShapeBox b(GetLocalRect());
  // Inner x at the right edge or inner y at the top edge leaves no empty corner. Callers take 0 as
  // the plain box and must not read p, which is not filled then.
  if (IsNearShapeParam(m_innerX, 1) || IsNearShapeParam(m_innerY, -1)) return 0;
  // The one-unit shift keeps each bar at least one unit wide.
  const double c = m_innerX * b.W / 2 + (IsNearShapeParam(m_innerX, -1) ? 1 : 0);
  const double e = m_innerY * b.H / 2 - (IsNearShapeParam(m_innerY, 1) ? 1 : 0);
  // In a 200 by 100 box with both parameters 0, c and e are 0: the left bar spans x from -100 to 0
  // and the bottom bar y from 0 to 50. UpdateHandles reads c from p[3] and e from p[4], so the
  // order matters beyond the outline.
  p[0] = {b.R, b.B}, p[1] = {b.L, b.B}, p[2] = {b.L, b.T}, p[3] = {c, b.T}, p[4] = {c, e}, p[5] = {b.R, e};
  return 6;
}

void CShapeLFigure::AddOutline(IPath* path) {
  tq_point p[6];
  if (const uint32_t n = GetPoints(p))
    AddPolygon(path, p, n);
  else
    path->AddRect(GetLocalRect(), true, true);
}

bool CShapeLFigure::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  tq_point p[6];
  const uint32_t n = GetPoints(p);
  // With no corner list the outline is the box, and the point is already known to lie in it.
  return n == 0 || Graphics::PointInPolygon(p, n, point);
}

bool CShapeLFigure::HitTestQuadLocal(const tq_quad& quad) {
  tq_point p[6];
  const uint32_t n = GetPoints(p);
  return n == 0 ? Graphics::QuadIntersectsRect(quad, GetLocalRect())
                : Graphics::PolygonIntersectsQuad(p, n, quad);
}

void CShapeLFigure::LoadOwn(PDF::IRawProps* props) {
  SetInnerX(ReadShapeNumber(props, u"P0", 0));
  SetInnerY(ReadShapeNumber(props, u"P1", 0));
  EnsureOutlineChild();
}

// The rotation grip hangs below the L, and the grips of its empty top-right corner are left out.
void CShapeLFigure::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  tq_point p[6];
  const bool box = GetPoints(p) == 0;
  // Without a corner list the grips are placed from the raw parameters; otherwise they follow the
  // corners, one-unit shift included.
  const double c = box ? m_innerX * b.W / 2 : p[3].x, e = box ? m_innerY * b.H / 2 : p[4].y;
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, b.B + d}, ShapeHandleRotation},
                    {{b.R, b.B}, ShapeHandleBottomRight},
                    {{0, b.B}, ShapeHandleBottom},
                    {{b.L, b.B}, ShapeHandleBottomLeft},
                    {{b.L, 0}, ShapeHandleLeft},
                    {{b.L, b.T}, ShapeHandleTopLeft},
                    {{c, b.T}, ShapeHandleAdjust},
                    {{b.R, e}, ShapeHandleAdjust}});
}

bool CShapeLFigure::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  // Index 8 is the inner y grip, the last entry in UpdateHandles. The formula undoes e = y * H /
  // 2: in a box 100 high, a drag to y 25 gives 0.5. A zero height yields an infinity or NaN, which
  // the setter ignores.
  if (index == 8)
    SetInnerY(2 * p.y / b.H);
  else
    SetInnerX(2 * p.x / b.W);
  return true;
}

void CShapeLFigure::GetRotationAnchor(tq_point& anchor) {
  // The middle of the bottom edge, to match the rotation grip that UpdateHandles hangs below it.
  anchor = {0, GetLocalRect().y + GetLocalRect().height};
}

// Half frame

void CShapeHalfFrame::SetInnerX(double x) {
  // One group spans both changes, since a new inner x can force inner y down. With inner y at 0.4,
  // setting inner x to 0.2 also moves inner y to -0.2.
  const CUndoGroup group(this);
  if (!std::isfinite(x)) return;
  ChangeNumber(m_innerX, std::clamp(x, -1.0, 1.0), kInnerXKind);
  // The pair keeps inner x + inner y <= 0.
  if (m_innerY > -m_innerX) SetInnerY(-m_innerX);
}

void CShapeHalfFrame::SetInnerY(double y) {
  // The upper limit depends on inner x. As inner x is at most 1, -m_innerX is never below -1, so
  // clamp gets a valid range.
  if (std::isfinite(y)) ChangeNumber(m_innerY, std::clamp(y, -1.0, -m_innerX), kInnerYKind);
}

// With the default -0.5 for both in a 200 by 100 box, the inner points are (50, -25), (-50, -25)
// and (-50, 25): a top bar 25 high and a left bar 50 wide, both with slanted ends. When the two
// values sum to 0 the three inner points coincide on the diagonal and the frame closes up into a
// triangle.
uint32_t CShapeHalfFrame::GetPoints(tq_point p[6]) const {
  const CShapeBox b(GetLocalRect());
  const double x = m_innerX, y = m_innerY;
  p[0] = {b.L, b.B}, p[1] = {b.L, b.T}, p[2] = {b.R, b.T};
  if (x + y >= 0.01) return 3;
  // The fourth point lies on the diagonal from the top-right corner to the centre, the sixth on
  // the one from the bottom-left corner.
  p[3] = {-y * b.W / 2, y * b.H / 2}, p[4] = {x * b.W / 2, y * b.H / 2}, p[5] = {x * b.W / 2, -x * b.H / 2};
  return 6;
}

void CShapeHalfFrame::AddOutline(IPath* path) {
  tq_point p[6];
  // GetPoints fills p while the arguments are evaluated, so the corners are in place before
  // AddPolygon reads them.
  AddPolygon(path, p, GetPoints(p));
}

bool CShapeHalfFrame::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  tq_point p[6];
  if (GetPoints(p) == 6) return Graphics::PointInPolygon(p, 6, point);
  return Graphics::PointNearTriangle(point, p[2], p[1], p[0], kTriangleTolerance);
}

bool CShapeHalfFrame::HitTestQuadLocal(const tq_quad& quad) {
  tq_point p[6];
  if (GetPoints(p) == 6) return Graphics::PolygonIntersectsQuad(p, 6, quad);
  return Graphics::TriangleIntersectsQuad(p[0], p[1], p[2], quad);
}

void CShapeHalfFrame::LoadOwn(PDF::IRawProps* props) {
  // Inner x has to come first, because inner y is clamped against it. Stored values of 0.5 and 0
  // load as 0.5 and -0.5.
  SetInnerX(ReadShapeNumber(props, u"P0", -0.5));
  SetInnerY(ReadShapeNumber(props, u"P1", -0.5));
  EnsureOutlineChild();
}

void CShapeHalfFrame::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, b.T - d}, ShapeHandleRotation},
                    {{b.L, b.B}, ShapeHandleBottomLeft},
                    {{b.L, b.T}, ShapeHandleTopLeft},
                    {{b.R, b.T}, ShapeHandleTopRight},
                    {{m_innerX * b.W / 2, b.T}, ShapeHandleAdjust},
                    {{b.L, m_innerY * b.H / 2}, ShapeHandleAdjust}});
}

bool CShapeHalfFrame::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  // Index 6 is the grip on the left edge, which carries inner y; the one on the top edge carries
  // inner x.
  if (index == 6)
    SetInnerY(2 * p.y / b.H);
  else
    SetInnerX(2 * p.x / b.W);
  return true;
}

// Cross and plaque

template <class I>
double CCornerCutShape<I>::MinimumRatio() const {
  // In a 200 by 100 box the bound is 0.5: the cut is then 0.5 * 200 / 2 = 50, half the height, so
  // the upper and lower cuts meet. In a box no wider than it is high the cuts meet across the
  // width first, at ratio 0.
  const tq_rect box = this->GetLocalRect();
  return box.width > box.height ? 1 - box.height / box.width : 0;
}

template <class I>
void CCornerCutShape<I>::SetTopEdgeRatio(double ratio) {
  if (std::isfinite(ratio)) this->ChangeNumber(m_ratio, std::clamp(ratio, MinimumRatio(), 1.0), kRatioKind);
}

template <class I>
void CCornerCutShape<I>::SetSize(const tq_size& size) {
  const typename CFigureShape<I>::CUndoGroup group(this);
  // The size has to change first, since MinimumRatio reads the new box. Going from 100 by 100 to
  // 200 by 100 lifts a ratio of 0.3 to 0.5; a later return to the square does not bring 0.3 back.
  CFigureShape<I>::SetSize(size);
  const double m = MinimumRatio();
  if (m_ratio < m) SetTopEdgeRatio(m);
}

template <class I>
void CCornerCutShape<I>::LoadOwn(PDF::IRawProps* props) {
  // The setter clamps against the current box, so the size must be in place before this runs.
  SetTopEdgeRatio(ReadShapeNumber(props, u"P0", 0.5));
  this->EnsureOutlineChild();
}

template <class I>
void CCornerCutShape<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_ratio);
}

template <class I>
void CCornerCutShape<I>::UpdateHandles(double d) {
  const CShapeBox b(this->GetLocalRect());
  this->m_handles.assign({{{0, 0}, ShapeHandleBody},
                          {{0, b.T - d}, ShapeHandleRotation},
                          {{0, b.T}, ShapeHandleTop},
                          {{b.R, 0}, ShapeHandleRight},
                          {{0, b.B}, ShapeHandleBottom},
                          {{b.L, 0}, ShapeHandleLeft},
                          {{-m_ratio * b.W / 2, b.T}, ShapeHandleAdjust}});
}

// Only the left half of the top edge moves the ratio.
template <class I>
bool CCornerCutShape<I>::DragOwnHandle(int32_t, const tq_point& p, uint32_t) {
  // Written as a negation so that a NaN position is refused too.
  if (!(p.x <= 0)) return false;
  // Undoes the handle's x = -ratio * W / 2: at width 200, a drag to -75 gives 0.75. The absolute
  // value keeps the divisor's sign the same whichever sign the stored width has.
  SetTopEdgeRatio(p.x / (-std::fabs(this->m_keys.size.width) / 2));
  return true;
}

void CShapeCross::AddOutline(IPath* path) {
  const CShapeBox b(GetLocalRect());
  if (IsNearShapeParam(m_ratio, 1)) {
    path->AddRect(GetLocalRect(), true, true);
    return;
  }
  // The same cut serves both axes, so the notches are square. A 200 by 100 box at ratio 0.75 gets
  // a = 25, a vertical bar 150 wide and a horizontal bar 50 high.
  const double a = (1 - m_ratio) * b.W / 2;
  const tq_point p[12] = {{b.L + a, b.T},     {b.R - a, b.T},     {b.R - a, b.T + a}, {b.R, b.T + a},
                          {b.R, b.B - a},     {b.R - a, b.B - a}, {b.R - a, b.B},     {b.L + a, b.B},
                          {b.L + a, b.B - a}, {b.L, b.B - a},     {b.L, b.T + a},     {b.L + a, b.T + a}};
  AddPolygon(path, p, 12);
}

void CShapeCross::GetBars(tq_rect& vertical, tq_rect& horizontal) const {
  const CShapeBox b(GetLocalRect());
  const double a = (1 - m_ratio) * b.W / 2;
  vertical = {b.L + a, b.T, b.W - 2 * a, b.H};
  horizontal = {b.L, b.T + a, b.W, b.H - 2 * a};
  // At the lowest ratio one bar has no thickness. A strip from -1 to 1 about the centre line takes
  // its place, so that arm can still be hit.
  if (vertical.width < 2) vertical = {-1, b.T, 2, b.H};
  if (horizontal.height < 2) horizontal = {b.L, -1, b.W, 2};
}

bool CShapeCross::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  if (IsNearShapeParam(m_ratio, 1)) return true;
  tq_rect vertical, horizontal;
  GetBars(vertical, horizontal);
  return ShapeRectHolds(point, vertical) || ShapeRectHolds(point, horizontal);
}

bool CShapeCross::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  if (IsNearShapeParam(m_ratio, 1)) return true;
  tq_rect vertical, horizontal;
  GetBars(vertical, horizontal);
  // The bars are tested one by one, so a quad that lies wholly within a corner notch misses.
  return Graphics::QuadIntersectsRect(quad, vertical) || Graphics::QuadIntersectsRect(quad, horizontal);
}

void CShapePlaque::AddOutline(IPath* path) {
  const CShapeBox b(GetLocalRect());
  if (IsNearShapeParam(m_ratio, 1)) {
    path->AddRect(GetLocalRect(), true, true);
    return;
  }
  const double r = (1 - m_ratio) * b.W / 2;
  // A straight edge is drawn only where at least one unit is left between two corners. In a 200 by
  // 100 box at ratio 0.5, r is 50: the top keeps 100 units, but the sides keep none and their arcs
  // meet at y 0.
  const bool wide = b.W - 2 * r >= 1, tall = b.H - 2 * r >= 1;
  const tq_point radii{r, r};
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  // The last arc must end on this same point to complete the outline, so both use the same choice.
  figure->SetStartPoint(wide ? tq_point{b.L + r, b.T} : tq_point{0, b.T});
  figure->SetClosed(true);
  figure->SetFilled(true);
  // Sweep flag 0: every corner turns against the outline, so the corners are concave.
  if (wide) AppendLine(figure, {b.R - r, b.T}, true);
  if (tall) {
    AppendArc(figure, {b.R, b.T + r}, radii, false, true);
    AppendLine(figure, {b.R, b.B - r}, true);
  } else {
    AppendArc(figure, {b.R, 0}, radii, false, true);
  }
  if (wide) {
    AppendArc(figure, {b.R - r, b.B}, radii, false, true);
    AppendLine(figure, {b.L + r, b.B}, true);
  } else {
    AppendArc(figure, {0, b.B}, radii, false, true);
  }
  if (tall) {
    AppendArc(figure, {b.L, b.B - r}, radii, false, true);
    AppendLine(figure, {b.L, b.T + r}, true);
  } else {
    AppendArc(figure, {b.L, 0}, radii, false, true);
  }
  AppendArc(figure, wide ? tq_point{b.L + r, b.T} : tq_point{0, b.T}, radii, false, true);
}

// Gives 4 to 8 points, clockwise from the top. A chord lies nearer the box corner than its arc, so
// the sliver between them counts as a hit although the outline leaves it out; for r 50 it is about
// 15 deep.
uint32_t CShapePlaque::GetChordPoints(tq_point p[8]) const {
  const CShapeBox b(GetLocalRect());
  const double r = (1 - m_ratio) * b.W / 2;
  // These tests must match those in AddOutline, or the hit polygon and the drawn edges part ways.
  const bool wide = b.W - 2 * r >= 1, tall = b.H - 2 * r >= 1;
  uint32_t n = 0;
  if (wide)
    p[n++] = {b.L + r, b.T}, p[n++] = {b.R - r, b.T};
  else
    p[n++] = {0, b.T};
  if (tall)
    p[n++] = {b.R, b.T + r}, p[n++] = {b.R, b.B - r};
  else
    p[n++] = {b.R, 0};
  if (wide)
    p[n++] = {b.R - r, b.B}, p[n++] = {b.L + r, b.B};
  else
    p[n++] = {0, b.B};
  if (tall)
    p[n++] = {b.L, b.B - r}, p[n++] = {b.L, b.T + r};
  else
    p[n++] = {b.L, 0};
  return n;
}

bool CShapePlaque::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  if (IsNearShapeParam(m_ratio, 1)) return true;
  tq_point p[8];
  return Graphics::PointInPolygon(p, GetChordPoints(p), point);
}

bool CShapePlaque::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  if (IsNearShapeParam(m_ratio, 1)) return true;
  tq_point p[8];
  return Graphics::PolygonIntersectsQuad(p, GetChordPoints(p), quad);
}

// The template members are defined in this source file, so each interface they serve needs its
// instantiation here for other sources to link against.
template class CFrameShape<IShapeLFigure>;
template class CFrameShape<IShapeHalfFrame>;
template class CCornerCutShape<IShapeCross>;
template class CCornerCutShape<IShapePlaque>;

}  // namespace Content
}  // namespace TQ
