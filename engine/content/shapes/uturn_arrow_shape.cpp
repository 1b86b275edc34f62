/*
 * Draws and edits an arrow that runs down the left side of its box, along the bottom and up the
 * right side to a head. Head width, head length, tip offset and shaft width are fractions of half
 * the box width, while the corner radius is in box units. The setters call one another so that
 * head, tip and shaft keep fitting the box, and a resize runs the same limits again. GetPoints
 * turns the fractions into eleven corners for both the outline and the hit tests. UpdateHandles
 * and DragOwnHandle must agree on the handle order.
 */
#include "engine/content/shapes/uturn_arrow_shape.h"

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

// A value the shape takes from a file as stored: one that is not finite or beyond 1e6 in
// magnitude reads as the key's default, so no stored value sends the outline to infinity.
double ReadStoredValue(PDF::IRawProps* props, const char16_t* key) {
  const double value = ReadShapeNumber(props, key, 0);
  return std::fabs(value) > 1e6 ? 0 : value;
}

}  // namespace

// Twice this value is the box height in the setters' unit, half the width: a 100 by 50 box gives
// 0.5, so 1.0 is available from top to bottom.
double CShapeUTurnArrow::Proportion() const {
  const tq_rect box = GetLocalRect();
  return std::max(box.height / box.width, 0.05);
}

void CShapeUTurnArrow::SetHeadWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  if (!ChangeNumber(m_headWidth, std::clamp(value, 0.05, 1.0), kHeadWidthKind)) return;
  // The head stays at least 0.05 wider than the shaft: a head of 0.4 over a shaft of 0.5 pulls the
  // shaft to 0.35. Either branch leads on to the radius, whose limit depends on both widths.
  if (m_headWidth - 0.05 < m_shaftWidth)
    SetShaftWidth(m_headWidth - 0.05);
  else
    ReapplyRadius();
}

void CShapeUTurnArrow::SetHeadLength(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  // Tip offset, head length, a gap of 0.05 and the shaft share the height. In a square box with
  // shaft 0.5 and no tip offset the head may reach 1.45; it never gets less than 0.05.
  const double limit = std::max(2 * Proportion() - m_shaftWidth - 0.05 - m_tipOffset, 0.05);
  if (!ChangeNumber(m_headLength, std::min(std::max(value, 0.05), limit), kHeadLengthKind)) return;
  ReapplyRadius();
}

void CShapeUTurnArrow::SetTipOffset(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const double v = value < 0 ? 0 : std::min(value, 2 * Proportion() - m_shaftWidth - 0.05 - m_headLength);
  if (!ChangeNumber(m_tipOffset, v, kTipOffsetKind)) return;
  ReapplyRadius();
}

void CShapeUTurnArrow::FitHeadToShaft() {
  const double Y = 2 * Proportion() - 0.05 - m_shaftWidth;
  if (m_headLength + m_tipOffset <= Y) {
    ReapplyRadius();
    return;
  }
  // The head gives way first, down to 0.05, and then the tip offset. With Y 0.8, tip 0.2 and head
  // 0.7, the head becomes 0.6; with Y 0.6 and tip 0.58, the head becomes 0.05 and the tip 0.55.
  // The head must shrink first, since SetTipOffset limits the tip by the current head length.
  if (m_tipOffset + 0.05 > Y) {
    SetHeadLength(0.05);
    SetTipOffset(Y - 0.05);
  } else {
    SetHeadLength(Y - m_tipOffset);
  }
}

void CShapeUTurnArrow::SetShaftWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  // The upper limit leaves room for the 0.05 gap and the shortest head, and 0.95 lets the head
  // stay wider within its maximum of 1.
  const double v = value < 0 ? 0 : std::min(value, std::min(0.95, 2 * Proportion() - 0.05 - 0.05));
  if (!ChangeNumber(m_shaftWidth, v, kShaftWidthKind)) return;
  if (m_headWidth < m_shaftWidth + 0.05) SetHeadWidth(m_shaftWidth + 0.05);
  FitHeadToShaft();
}

void CShapeUTurnArrow::SetRounded(bool rounded) {
  const CUndoGroup group(this);
  if (rounded == m_rounded) return;
  // The radius goes back to 0 while the corners are still rounded, so undo finds it again.
  if (!rounded && m_radius > 0) SetCornerRadius(0);
  ChangeExact(m_rounded, rounded, kRoundedKind);
}

void CShapeUTurnArrow::SetCornerRadius(double radius) {
  // The radius cannot change while the corners are square, which is why SetRounded clears it
  // before dropping the flag.
  if (!m_rounded || !std::isfinite(radius)) return;
  const double W = GetLocalRect().width;
  // The first term lets two radii fit along the bottom edge, the second keeps the outer arc 0.05
  // below the head. For a square box 100 wide with head 0.9 by 0.5, shaft 0.5 and no tip offset,
  // the smaller term is 0.8 and the limit 40.
  const double limit =
      W / 2 *
      std::min(1 - (m_headWidth - m_shaftWidth) / 2, 2 * Proportion() - 0.05 - m_headLength - m_tipOffset);
  const double v = radius < 0 ? 0 : std::min(radius, limit);
  // The radius is compared exactly.
  if (v == m_radius) return;
  if (CUndoShape* undo = BeginUndo()) undo->AddItem(kRadiusKind, m_radius, v);
  m_radius = v;
  MarkChanged();
}

void CShapeUTurnArrow::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  // The new box must be in place first, as every limit below reads its proportion.
  CFigureShape::SetSize(size);
  // The shaft shrinks before the head. Going from 100 by 100 to 100 by 20 with shaft and head
  // length 0.5 and no tip offset, the limit is -0.15, so the shaft becomes 0 and the head then
  // shrinks to 0.35.
  const double limit = std::min(0.95, 2 * Proportion() - 0.05 - m_headLength - m_tipOffset);
  if (m_shaftWidth > limit) SetShaftWidth(limit);
  const double Y = 2 * Proportion() - 0.05 - m_shaftWidth;
  if (m_headLength + m_tipOffset > Y) {
    if (m_tipOffset + 0.05 > Y) {
      SetHeadLength(0.05);
      SetTipOffset(Y - 0.05);
    } else {
      SetHeadLength(Y - m_tipOffset);
    }
  }
  if (m_rounded) ReapplyRadius();
}

void CShapeUTurnArrow::LoadOwn(PDF::IRawProps* props) {
  m_flip = ReadShapeFlag(props, u"P1");
  m_rounded = ReadShapeFlag(props, u"P2");
  m_radius = ReadStoredValue(props, u"P3");
  m_tipOffset = ReadStoredValue(props, u"P5");
  // The tip offset is already set because the head length's limit uses it. Head width comes last
  // and so wins over the shaft: in a tall enough box, P4 0.8 with SW 0.6 ends with a shaft of
  // 0.55.
  SetHeadLength(ReadShapeNumber(props, u"SL", 0.5));
  SetShaftWidth(ReadShapeNumber(props, u"P4", 0.5));
  SetHeadWidth(ReadShapeNumber(props, u"SW", 0.9));
  EnsureOutlineChild();
}

void CShapeUTurnArrow::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P1", m_flip);
  WriteShapeFlag(props, u"P2", m_rounded);
  WriteShapeNumber(props, u"P3", m_radius);
  WriteShapeNumber(props, u"SW", m_headWidth);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P4", m_shaftWidth);
  WriteShapeNumber(props, u"P5", m_tipOffset);
}

void CShapeUTurnArrow::GetPoints(tq_point p[11]) const {
  const tq_rect box = GetLocalRect();
  const double W = box.width, L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  // The minimums keep a tiny arrow from collapsing. b and c are the head's width and length, d the
  // tip's distance from the top, e the shaft's thickness, and f the head's overhang on each side
  // of it. A width of 100 with head width 0.9 and shaft 0.5 gives b 45, e 25 and f 10.
  const double b = std::max(W * m_headWidth / 2, 3.0), c = std::max(W * m_headLength / 2, 1.0);
  // A tip offset taken from a file as stored stays within the coordinate limit.
  const double d = LimitShapeCoordinate(std::max(W * m_tipOffset / 2, 1.0));
  const double e = std::max(W * m_shaftWidth / 2, 1.0), f = (b - e) / 2;
  p[0] = {R - b + f, T + c + d}, p[1] = {R - b, T + c + d}, p[2] = {R - b / 2, T + d};
  p[3] = {R, T + c + d}, p[4] = {R - f, T + c + d}, p[5] = {R - f, B}, p[6] = {L, B}, p[7] = {L, T};
  p[8] = {L + e, T}, p[9] = {L + e, B - e}, p[10] = {R - b + f, B - e};
  // Mirrors about x 0, the middle of the box, and keeps the order of the points.
  if (m_flip)
    for (int i = 0; i < 11; ++i) p[i].x = -p[i].x;
}

void CShapeUTurnArrow::AddOutline(IPath* path) {
  tq_point p[11];
  GetPoints(p);
  const double r = LimitShapeCoordinate(m_radius);
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  if (!m_rounded || r <= 1) {
    MakePolygonFigure(figure, p, 11, true, true);
    return;
  }
  // Built unflipped in the mirrored frame's terms: x offsets change sign, sweeps invert.
  const double m = m_flip ? -1 : 1, s = GetLocalRect().width * m_shaftWidth / 2;
  figure->SetStartPoint(p[0]);
  AppendLines(figure, p + 1, 4, true);
  AppendLine(figure, {p[5].x, p[5].y - r}, true);
  AppendArc(figure, {p[5].x - m * r, p[5].y}, {r, r}, !m_flip, true);
  AppendLine(figure, {p[6].x + m * r, p[6].y}, true);
  AppendArc(figure, {p[6].x, p[6].y - r}, {r, r}, !m_flip, true);
  // The inner corners share the outer arcs' centres, so their radius is smaller by the shaft: 40
  // less 25 gives 15. When no more than 1 would remain, they stay sharp while the outer ones are
  // round.
  if (r > s + 1) {
    const double ri = r - s;
    AppendLines(figure, p + 7, 2, true);
    AppendLine(figure, {p[9].x, p[9].y - ri}, true);
    AppendArc(figure, {p[9].x + m * ri, p[9].y}, {ri, ri}, m_flip, true);
    AppendLine(figure, {p[10].x - m * ri, p[10].y}, true);
    AppendArc(figure, {p[10].x, p[10].y - ri}, {ri, ri}, m_flip, true);
  } else {
    AppendLines(figure, p + 7, 4, true);
  }
  figure->SetClosed(true);
  figure->SetFilled(true);
}

void CShapeUTurnArrow::UpdateHandles(double rotationDistance) {
  const tq_rect box = GetLocalRect();
  const double W = box.width, L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  const double m = m_flip ? -1 : 1;
  // Handles 6 to 10 are matched by index in DragOwnHandle. The radius handle turns inactive
  // instead of being left out, so the list keeps its length.
  m_handles = {
      {{0, 0}, ShapeHandleBody},
      {{0, T - rotationDistance}, ShapeHandleRotation},
      {{0, T}, ShapeHandleTop},
      {{R, 0}, ShapeHandleRight},
      {{0, B}, ShapeHandleBottom},
      {{L, 0}, ShapeHandleLeft},
      {{m * (R - m_headWidth * W / 2), T}, ShapeHandleAdjust},
      {{m * R, T + (m_headLength + m_tipOffset) * W / 2}, ShapeHandleAdjust},
      {{m * (R - m_headWidth * W / 4), T + m_tipOffset * W / 2}, ShapeHandleAdjust},
      {{0, B - m_shaftWidth * W / 2}, ShapeHandleAdjust},
      {{m * R, B - LimitShapeCoordinate(m_radius)}, m_rounded ? ShapeHandleAdjust : ShapeHandleInactive}};
}

bool CShapeUTurnArrow::DragOwnHandle(int32_t index, const tq_point& point, uint32_t) {
  const tq_rect box = GetLocalRect();
  const double W = box.width, L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  // Each case inverts the position UpdateHandles gave the handle, and the setter then limits the
  // result. With the right edge at 50 and a width of 100, dragging handle 6 to x 5 gives 0.9.
  // Handle 7 sits at the head's base, so the tip offset is subtracted.
  switch (index) {
    case 6:
      SetHeadWidth(m_flip ? (point.x - L) * 2 / W : (R - point.x) * 2 / W);
      return true;
    case 7:
      SetHeadLength((point.y - T) * 2 / W - m_tipOffset);
      return true;
    case 8:
      SetTipOffset((point.y - T) * 2 / W);
      return true;
    case 9:
      SetShaftWidth((B - point.y) * 2 / W);
      return true;
    case 10:
      SetCornerRadius(B - point.y);
      return true;
    default:
      return false;
  }
}

bool CShapeUTurnArrow::HitTestLocal(const tq_point& point, double) {
  // The rounding is not part of the hit area.
  if (!ShapeBoxContains(GetLocalRect(), point)) return false;
  tq_point p[11];
  GetPoints(p);
  return Graphics::PointInPolygon(p, 11, point);
}

bool CShapeUTurnArrow::HitTestQuadLocal(const tq_quad& quad) {
  // The box test rejects distant quads before the corners are computed; as for a point, the
  // sharp-cornered polygon decides.
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  tq_point p[11];
  GetPoints(p);
  return Graphics::PolygonIntersectsQuad(p, 11, quad);
}

}  // namespace Content
}  // namespace TQ
