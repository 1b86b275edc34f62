/*
 * Draws and hit-tests a rectangle and an ellipse with a hole of the same kind in the middle.
 * GetHole is the shared centre: it turns the hole parameter into a rectangle, or reports that
 * there is none, and both the outlines and the hit tests go by its answer. The local frame has its
 * origin at the box's centre, which lets the ellipse tests work from half sizes alone. The
 * rectangle also has a corner radius, which its setter accepts only while the rounded flag is on,
 * so the order of changes matters there.
 */
#include "engine/content/shapes/hollow_shapes.h"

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

// Testing the corners is enough because a rectangle is convex: with all four inside, the whole
// quad is.
bool QuadInside(const tq_quad& quad, const tq_rect& rect) {
  for (const tq_point& corner : quad.p)
    if (!ShapeRectHolds(corner, rect)) return false;
  return true;
}

// Clockwise from the middle of the right edge, every corner a convex quarter circle.
void AddRoundedRect(IPath* path, const tq_rect& rect, double r) {
  // Expects r to be at most half the shorter side; beyond that the straight edges would run
  // backwards.
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const tq_point radii{r, r};
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint({x + w, y + r});
  figure->SetClosed(true);
  figure->SetFilled(true);
  AppendLine(figure, {x + w, y + h - r}, true);
  AppendArc(figure, {x + w - r, y + h}, radii, true, true);
  AppendLine(figure, {x + r, y + h}, true);
  AppendArc(figure, {x, y + h - r}, radii, true, true);
  AppendLine(figure, {x, y + r}, true);
  AppendArc(figure, {x + r, y}, radii, true, true);
  AppendLine(figure, {x + w - r, y}, true);
  AppendArc(figure, {x + w, y + r}, radii, true, true);
}

}  // namespace

template <class I>
void CHollowShape<I>::SetHoleSize(double size) {
  // A size of 0 means no hole, since GetHole asks for a value strictly above its threshold.
  if (std::isfinite(size)) this->ChangeExact(m_hole, std::clamp(size, 0.0, 1.0), HoleKind());
}

template <class I>
bool CHollowShape<I>::GetHole(tq_rect& hole) const {
  const tq_rect box = this->GetLocalRect();
  // A wide box runs out of height before width. At 200 by 100 the threshold is 0.49, just under
  // the 0.5 at which the hole's height reaches 0; the size check at the end settles the values
  // between.
  const double threshold = box.width > box.height ? std::max(0.99 - box.height / box.width, 0.0) : 0;
  if (!(m_hole > threshold)) return false;
  // The inset is measured against the width on all four sides, so the frame is equally thick.
  const double k = IsNearShapeParam(m_hole, 1) ? 1 : (1 - m_hole) * box.width / 2;
  // For 200 by 100 and a hole of 0.75, k is 25 and the hole 150 by 50. A hole of 1 would leave no
  // frame, so k is held at 1 there. The rectangle may be written even when the result is false, so
  // callers use it only on true.
  hole = {box.x + k, box.y + k, box.width - 2 * k, box.height - 2 * k};
  return hole.width > 0 && hole.height > 0;
}

template <class I>
bool CHollowShape<I>::DragHole(const tq_point& p) {
  if (!(p.x <= 0)) return false;
  // The grip sits at -hole * W / 2, so a drag to -75 in a box 200 wide gives 0.75.
  SetHoleSize(p.x / (-this->GetLocalRect().width / 2));
  return true;
}

// Hollow rectangle

ShapeUndoField CShapeHollowRect::FindUndoField(int32_t kind) {
  // A kind must name the same field here as in the setter that passes it to ChangeExact.
  switch (kind) {
    case kRoundedKind:
      return {.flag = &m_rounded};
    case kRadiusKind:
      return {.number = &m_radius};
    case kHoleKind:
      return {.number = &m_hole};
    default:
      return {};
  }
}

void CShapeHollowRect::SetRounded(bool rounded) {
  const CUndoGroup group(this);
  if (rounded == m_rounded) return;
  // The radius goes to 0 before the flag is cleared, because SetCornerRadius does nothing once the
  // flag is off. Turning the flag on leaves the radius as it is.
  if (!rounded && m_radius > 0) SetCornerRadius(0);
  ChangeExact(m_rounded, rounded, kRoundedKind);
}

void CShapeHollowRect::SetCornerRadius(double radius) {
  // Only NaN is refused; an infinite radius is clamped to the limit, which is 50 for a 200 by 100
  // box.
  if (!m_rounded || std::isnan(radius)) return;
  const tq_rect box = GetLocalRect();
  ChangeExact(m_radius, std::clamp(radius, 0.0, std::min(box.width, box.height) / 2), kRadiusKind);
}

void CShapeHollowRect::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  // The new size comes first, as the limit is taken from the resulting box. Shrinking from 200 by
  // 100 to 200 by 60 cuts a radius of 50 to 30.
  CHollowShape::SetSize(size);
  const tq_rect box = GetLocalRect();
  const double limit = std::min(box.width, box.height) / 2;
  if (m_rounded && m_radius > limit) SetCornerRadius(limit);
}

void CShapeHollowRect::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  tq_rect hole;
  const bool hasHole = GetHole(hole);
  // A radius of up to one unit is drawn as a square corner.
  if (!(m_rounded && m_radius > 1)) {
    path->AddRect(box, true, true);
    if (hasHole) path->AddRect(hole, true, true);
    return;
  }
  // The box and a rounded hole are traced in the same direction, so a nonzero winding rule would
  // fill the hole in.
  AddRoundedRect(path, box, m_radius);
  if (!hasHole) return;
  // The hole's corners follow the outer ones about the same centres; a radius the inset uses
  // up leaves them square.
  const double k = hole.x - box.x, inner = std::max(m_radius - k, 0.0);
  if (inner <= 1)
    path->AddRect(hole, true, true);
  else
    AddRoundedRect(path, hole, inner);
}

void CShapeHollowRect::LoadOwn(PDF::IRawProps* props) {
  m_rounded = ReadShapeFlag(props, u"P0");
  // Assigned directly, so a stored radius is kept even with the flag off, where SetCornerRadius
  // would ignore it. The radius is a length in local units, not a fraction like the hole.
  m_radius = std::max(ReadUnclampedShapeNumber(props, u"P1", 0), 0.0);
  m_hole = std::clamp(ReadShapeNumber(props, u"P2", 0.5), 0.0, 1.0);
  EnsureOutlineChild();
}

void CShapeHollowRect::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_rounded);
  WriteShapeNumber(props, u"P1", m_radius);
  WriteShapeNumber(props, u"P2", m_hole);
}

void CShapeHollowRect::UpdateHandles(double d) {
  CHollowShape::UpdateHandles(d);
  const tq_rect box = GetLocalRect();
  // Fixes the count at 8 so that the hole grip is always 6 and the radius grip 7, the indexes
  // DragOwnHandle expects. The radius grip stays in the list as inactive when the corners are
  // square.
  m_handles.resize(8);
  m_handles[6] = {{-m_hole * box.width / 2, 0}, ShapeHandleAdjust};
  m_handles[7] = {{box.x + box.width - m_radius, box.y}, m_rounded ? ShapeHandleAdjust : ShapeHandleInactive};
}

bool CShapeHollowRect::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  if (index == 6) return DragHole(p);
  const double right = GetLocalRect().x + GetLocalRect().width;
  if (index != 7 || !(p.x <= right)) return false;
  // The grip's distance from the right edge is the radius: with the edge at 100, a drag to 70 asks
  // for 30, which the setter then limits.
  SetCornerRadius(right - p.x);
  return true;
}

// The rounded corners are not left out: the box's corners hit.
bool CShapeHollowRect::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  tq_rect hole;
  return !GetHole(hole) || !ShapeRectHolds(point, hole);
}

bool CShapeHollowRect::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  tq_rect hole;
  // A quad misses only when it lies wholly in the hole; one that spans the hole and touches the
  // frame hits.
  return !GetHole(hole) || !QuadInside(quad, hole);
}

// Hollow circle

void CShapeHollowCircle::AddOutline(IPath* path) {
  path->AddEllipse(GetLocalRect(), true, true);
  tq_rect hole;
  // Both ellipses fill their rectangles, so a 200 by 100 box with a hole of 0.75 has half axes 100
  // and 50 outside, 75 and 25 inside.
  if (GetHole(hole)) path->AddEllipse(hole, true, true);
}

void CShapeHollowCircle::LoadOwn(PDF::IRawProps* props) {
  // The hole is stored under P0 here but under P2 for the rectangle, so the keys cannot be shared.
  m_hole = std::clamp(ReadShapeNumber(props, u"P0", 0.5), 0.0, 1.0);
  EnsureOutlineChild();
}

void CShapeHollowCircle::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_hole); }

void CShapeHollowCircle::UpdateHandles(double d) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, T - d}, ShapeHandleRotation},
                    {{L, 0}, ShapeHandleLeft},
                    {{0, T}, ShapeHandleTop},
                    {{R, 0}, ShapeHandleRight},
                    {{0, B}, ShapeHandleBottom},
                    {{-m_hole * box.width / 2, 0}, ShapeHandleAdjust}});
}

bool CShapeHollowCircle::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  // Index 6 is the hole grip, the last one UpdateHandles adds.
  return index == 6 && DragHole(p);
}

bool CShapeHollowCircle::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  if (!ShapeRectHolds(point, box) || !Graphics::PointInEllipse(box.width / 2, box.height / 2, point))
    return false;
  tq_rect hole;
  return !GetHole(hole) || !Graphics::PointInEllipse(hole.width / 2, hole.height / 2, point);
}

bool CShapeHollowCircle::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  if (!Graphics::EllipseHitTest(box.width / 2, box.height / 2, quad)) return false;
  tq_rect hole;
  if (!GetHole(hole)) return true;
  // An ellipse is convex, so a quad with all corners in the hole lies wholly in it; a single
  // corner outside means the ring is touched.
  for (const tq_point& corner : quad.p)
    if (!Graphics::PointInEllipse(hole.width / 2, hole.height / 2, corner)) return true;
  return false;
}

// The CHollowShape members are defined in this source file, so another hollow figure needs its
// interface instantiated here too.
template class CHollowShape<IShapeHollowRect>;
template class CHollowShape<IShapeHollowCircle>;

}  // namespace Content
}  // namespace TQ
