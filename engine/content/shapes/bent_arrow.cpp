/*
 * Keeps the bent arrow's proportions consistent and turns them into an outline, handles and hit
 * tests. Head width, head length and shaft width are fractions of half the box width, while the
 * radius is a plain length. The setters that can move other values open a CUndoGroup first, since
 * one change may pull the shaft, the head and the radius along. GetPoints supplies the corners for
 * drawing and for both hit tests, and DragOwnHandle reverses, index by index, what UpdateHandles
 * lays out.
 */
#include "engine/content/shapes/bent_arrow.h"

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

// The least head width and length, and the least by which the head is wider than the shaft. In a
// box 200 wide it comes to 5 units.
constexpr double kMinimum = 0.05;

}  // namespace

ShapeUndoField CShapeBentArrow::FindUndoField(int32_t kind) {
  switch (kind) {
    case kHeadWidthKind:
      return {.number = &m_headWidth};
    case kHeadLengthKind:
      return {.number = &m_headLength};
    case kFlipKind:
      return {.flag = &m_flip};
    case kDoubleHeadedKind:
      return {.flag = &m_doubleHeaded};
    case kShaftWidthKind:
      return {.number = &m_shaftWidth};
    case kRoundedKind:
      return {.flag = &m_rounded};
    case kRadiusKind:
      return {.number = &m_radius};
    default:
      return {};
  }
}

// Keeps a head that is measured by the width within half of a low box: 200 by 100 gives 0.5, so
// the head is at most 0.5 * 100 = 50 units wide. A box of zero width takes the other branch,
// without a division.
double CShapeBentArrow::Limit() const {
  const tq_rect box = GetLocalRect();
  return box.width > box.height ? std::max(kMinimum, box.height / box.width) : 1;
}

void CShapeBentArrow::SetRounded(bool rounded) {
  const CUndoGroup group(this);
  if (rounded == m_rounded) return;
  // The radius goes first, while m_rounded is still true: SetCornerRadius ignores calls on an
  // arrow that is not rounded.
  if (!rounded && m_radius > 0) SetCornerRadius(0);
  ChangeExact(m_rounded, rounded, kRoundedKind);
}

void CShapeBentArrow::SetHeadWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  width = std::min(std::max(width, kMinimum), Limit());
  if (std::fabs(width - m_headWidth) < 0.001) return;
  // The shaft gives way before the head is stored: narrowing the head from 0.9 to 0.4 takes a
  // shaft of 0.4 to 0.35. SetShaftWidth then compares with the old, wider head and does not call
  // back.
  if (m_shaftWidth > width - kMinimum) SetShaftWidth(width - kMinimum);
  ChangeNumber(m_headWidth, width, kHeadWidthKind);
  ReapplyRadius();
}

void CShapeBentArrow::SetHeadLength(double length) {
  if (std::isfinite(length))
    ChangeNumber(m_headLength, std::min(std::max(length, kMinimum), Limit()), kHeadLengthKind);
}

void CShapeBentArrow::SetShaftWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  width = std::min(std::max(width, 0.0), Limit() - kMinimum);
  if (std::fabs(width - m_shaftWidth) < 0.001) return;
  // Stored before the head width follows it, so that the head's own check sees the new shaft.
  const double previous = m_shaftWidth;
  m_shaftWidth = width;
  if (m_headWidth < width + kMinimum) SetHeadWidth(width + kMinimum);
  if (CUndoShape* undo = BeginUndo()) undo->AddItem(kShaftWidthKind, previous, width);
  MarkChanged();
  ReapplyRadius();
}

void CShapeBentArrow::SetCornerRadius(double radius) {
  if (!m_rounded || std::isnan(radius)) return;
  const tq_rect box = GetLocalRect();
  // Half the shorter side less the head's overhang on one side of the arm. A 200 by 200 box with a
  // head of 0.9 and a shaft of 0.4 allows 100 - 0.5 * 50 = 75; a negative limit ends as 0.
  const double limit = std::min(box.width, box.height) / 2 - (m_headWidth - m_shaftWidth) * box.width / 4;
  ChangeExact(m_radius, std::max(std::min(std::max(radius, 0.0), limit), 0.0), kRadiusKind);
}

void CShapeBentArrow::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  // The base takes the size first because Limit reads the box. From 200 by 200 to 200 by 100 a
  // head width of 0.9 drops to 0.5, and enlarging the box again does not restore it.
  CFigureShape::SetSize(size);
  const double m = Limit();
  if (m_headWidth > m) SetHeadWidth(m);
  if (m_headLength > m) SetHeadLength(m);
  if (m_rounded) ReapplyRadius();
}

// Gives nine points for one head and twelve for two. AddOutline relies on p[5] being the outer
// bend and the last point the inner one. In a centred 200 by 200 box the default proportions make
// b 90, c 50, s 40 and e 25, so the arm runs from x = 35 to 75.
uint32_t CShapeBentArrow::GetPoints(tq_point p[12]) const {
  const CShapeBox bx(GetLocalRect());
  const double L = bx.L, T = bx.T, R = bx.R, B = bx.B;
  const double b = std::max(3.0, m_headWidth * bx.W / 2), c = std::max(1.0, m_headLength * bx.W / 2);
  const double s = std::max(1.0, m_shaftWidth * bx.W / 2), e = (b - s) / 2;
  uint32_t n = 0;
  p[n++] = {R - b + e, T + c}, p[n++] = {R - b, T + c}, p[n++] = {R - b / 2, T}, p[n++] = {R, T + c};
  p[n++] = {R - e, T + c};
  if (m_doubleHeaded) {
    p[n++] = {R - e, B - e}, p[n++] = {L + c, B - e}, p[n++] = {L + c, B}, p[n++] = {L, B - b / 2};
    p[n++] = {L + c, B - b}, p[n++] = {L + c, B - b + e}, p[n++] = {R - b + e, B - b + e};
  } else {
    p[n++] = {R - e, B}, p[n++] = {L, B}, p[n++] = {L, B - s}, p[n++] = {R - b + e, B - s};
  }
  if (m_flip)
    for (uint32_t i = 0; i < n; ++i) p[i].x = -p[i].x;
  return n;
}

void CShapeBentArrow::AddOutline(IPath* path) {
  tq_point p[12];
  const uint32_t n = GetPoints(p);
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  const double r = m_radius;
  if (!m_rounded || !(r > 1)) {
    MakePolygonFigure(figure, p, n, true, true);
    return;
  }
  // The turns are those of the unflipped outline: mirrored, each goes the other way.
  const double dx = m_flip ? -1 : 1;
  const bool outerSweep = !m_flip, innerSweep = m_flip;
  const double s = std::max(1.0, m_shaftWidth * GetLocalRect().width / 2);
  figure->SetStartPoint(p[0]);
  figure->SetClosed(true);
  figure->SetFilled(true);
  AppendLines(figure, p + 1, 4, true);
  AppendLine(figure, {p[5].x, p[5].y - r}, true);
  AppendArc(figure, {p[5].x - dx * r, p[5].y}, {r, r}, outerSweep, true);
  // Both arcs share a centre, so the inner radius is smaller by the shaft: 60 with a shaft of 40
  // units leaves 20. Up to the shaft's width plus 1 the inner bend stays a sharp corner.
  if (r > s + 1) {
    const double ri = r - s;
    AppendLines(figure, p + 6, n - 7, true);
    AppendLine(figure, {p[n - 1].x - dx * ri, p[n - 1].y}, true);
    AppendArc(figure, {p[n - 1].x, p[n - 1].y - ri}, {ri, ri}, innerSweep, true);
  } else {
    AppendLines(figure, p + 6, n - 6, true);
  }
}

void CShapeBentArrow::LoadOwn(PDF::IRawProps* props) {
  SetFlip(ReadShapeFlag(props, u"P0"));
  SetDoubleHeaded(ReadShapeFlag(props, u"P1"));
  // The head width is set after the shaft and so wins: in a square box a stored shaft of 0.6 and
  // head of 0.5 load as 0.45 and 0.5.
  SetShaftWidth(ReadShapeNumber(props, u"P2", 0.4));
  SetHeadWidth(ReadShapeNumber(props, u"SW", 0.9));
  SetHeadLength(ReadShapeNumber(props, u"SL", 0.5));
  // The bend is taken as stored; the next change of the proportions applies its limit.
  m_rounded = ReadShapeFlag(props, u"P3");
  m_radius = ReadUnclampedShapeNumber(props, u"P4", 0);
  EnsureOutlineChild();
}

void CShapeBentArrow::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_flip);
  WriteShapeFlag(props, u"P1", m_doubleHeaded);
  WriteShapeNumber(props, u"P2", m_shaftWidth);
  WriteShapeNumber(props, u"SW", m_headWidth);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeFlag(props, u"P3", m_rounded);
  props->SetNumber(u"P4", m_radius);
}

void CShapeBentArrow::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  const double hb = m_headWidth * b.W / 2, hs = m_shaftWidth * b.W / 2, he = (hb - hs) / 2;
  const double fx = m_flip ? -1 : 1;
  // DragOwnHandle knows handles 6 to 9 by their index, so the radius handle stays in the list,
  // inactive, when the bends are not rounded.
  m_handles.assign(
      {{{0, 0}, ShapeHandleBody},
       {{0, b.T - d}, ShapeHandleRotation},
       {{0, b.T}, ShapeHandleTop},
       {{b.R, 0}, ShapeHandleRight},
       {{0, b.B}, ShapeHandleBottom},
       {{b.L, 0}, ShapeHandleLeft},
       {{fx * (b.R - hb / 2), b.T}, ShapeHandleAdjust},
       {{fx * b.R, b.T + m_headLength * b.W / 2}, ShapeHandleAdjust},
       {m_doubleHeaded ? tq_point{0, b.B - hb + he} : tq_point{fx * b.L, b.B - hs}, ShapeHandleAdjust},
       {{fx * (b.R - he - m_radius), b.B}, m_rounded ? ShapeHandleAdjust : ShapeHandleInactive}});
}

bool CShapeBentArrow::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  const double he = (m_headWidth - m_shaftWidth) * b.W / 4;
  switch (index) {
    case 6:
      // Reverses the handle's position: at x = 55 in a box 200 wide, (100 - 55) * 4 / 200 gives
      // back 0.9. With zero width the quotient is not finite and the setter drops it.
      SetHeadWidth((m_flip ? p.x - b.L : b.R - p.x) * 4 / b.W);
      return true;
    case 7:
      SetHeadLength((p.y - b.T) * 2 / b.W);
      return true;
    case 8:
      SetShaftWidth((m_doubleHeaded ? b.B - he - p.y : b.B - p.y) * 2 / b.W);
      return true;
    case 9:
      SetCornerRadius(m_flip ? p.x - he - b.L : b.R - he - p.x);
      return true;
    default:
      return false;
  }
}

// The rounded bends are not taken into account.
bool CShapeBentArrow::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  tq_point p[12];
  return Graphics::PointInPolygon(p, GetPoints(p), point);
}

bool CShapeBentArrow::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  tq_point p[12];
  return Graphics::PolygonIntersectsQuad(p, GetPoints(p), quad);
}

}  // namespace Content
}  // namespace TQ
