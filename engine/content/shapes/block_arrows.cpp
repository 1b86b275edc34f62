/*
 * Computes the polygons, handles and parameter ranges of the block, left-right-up and quad arrows.
 * An arrow's GetPoints feeds the outline and both hit tests in CPolygonArrow, so what is drawn and
 * what is hit follow the same corners. Proportions are fractions of half the box width, except the
 * block arrow's shaft, which is a fraction of the height. In the other two arrows the setters
 * correct one another to keep heads and shaft from colliding, and the order of storing and
 * correcting is what ends those calls. Loading goes through the same setters.
 */
#include "engine/content/shapes/block_arrows.h"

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

// The smallest head width and length, and the step between a head and its shaft.
constexpr double kMinimum = 0.05;

}  // namespace

// The polygon

template <class I>
void CPolygonArrow<I>::AddOutline(IPath* path) {
  // GetPoints fills the array while the arguments are evaluated, before the called function reads
  // it. kMaxPoints has to cover the longest outline, the quad arrow's 24 points.
  tq_point points[kMaxPoints];
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, GetPoints(points), true, true);
}

template <class I>
bool CPolygonArrow<I>::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, this->GetLocalRect())) return false;
  tq_point points[kMaxPoints];
  return Graphics::PointInPolygon(points, GetPoints(points), point);
}

template <class I>
bool CPolygonArrow<I>::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, this->GetLocalRect())) return false;
  tq_point points[kMaxPoints];
  return Graphics::PolygonIntersectsQuad(points, GetPoints(points), quad);
}

template <class I>
void CPolygonArrow<I>::PlaceHandles(double d, uint32_t adjust) {
  const CShapeBox b(this->GetLocalRect());
  this->m_handles.assign({{{0, 0}, ShapeHandleBody},
                          {{0, b.T - d}, ShapeHandleRotation},
                          {{0, b.T}, ShapeHandleTop},
                          {{b.R, 0}, ShapeHandleRight},
                          {{0, b.B}, ShapeHandleBottom},
                          {{b.L, 0}, ShapeHandleLeft}});
  // The adjust handles start at the origin from index 6 on. UpdateHandles must set their points
  // after this call, and DragOwnHandle goes by the same indices.
  this->m_handles.resize(6 + adjust, ShapeHandle{{0, 0}, ShapeHandleAdjust});
}

// Block arrow

ShapeUndoField CShapeBlockArrow::FindUndoField(int32_t kind) {
  switch (kind) {
    case kDoubleHeadedKind:
      return {.flag = &m_doubleHeaded};
    case kHeadLengthKind:
      return {.number = &m_headLength};
    case kShaftWidthKind:
      return {.number = &m_shaftWidth};
    default:
      return {};
  }
}

// In a box 200 wide two heads of 1.4 would take 140 units each, so the length drops to 0.5, or 50
// units; a length of 0.8 is kept. Going back to one head does not restore the old length.
void CShapeBlockArrow::SetDoubleHeaded(bool doubleHeaded) {
  const CUndoGroup group(this);
  if (doubleHeaded == m_doubleHeaded) return;
  // Two heads share the width: each gets half of it at most.
  if (doubleHeaded && m_headLength > 1) SetHeadLength(0.5);
  ChangeExact(m_doubleHeaded, doubleHeaded, kDoubleHeadedKind);
}

void CShapeBlockArrow::SetHeadLength(double length) {
  if (std::isfinite(length))
    ChangeNumber(m_headLength, std::clamp(length, 0.0, m_doubleHeaded ? 1.0 : 2.0), kHeadLengthKind);
}

void CShapeBlockArrow::SetShaftWidth(double width) {
  if (std::isfinite(width)) ChangeNumber(m_shaftWidth, std::clamp(width, 0.0, 1.0), kShaftWidthKind);
}

uint32_t CShapeBlockArrow::GetPoints(tq_point p[kMaxPoints]) const {
  const CShapeBox b(GetLocalRect());
  const double a = m_headLength, w = m_shaftWidth;
  const double k = std::max(1.0, a * b.W / 2), s = std::max(1.0, w * b.H / 2);
  uint32_t n = 0;
  if (IsNearShapeParam(a, 2)) {
    p[0] = {b.L, b.T}, p[1] = {b.R, 0}, p[2] = {b.L, b.B};
    return 3;
  }
  if (m_doubleHeaded && IsNearShapeParam(a, 1)) {
    p[0] = {0, b.T}, p[1] = {b.R, 0}, p[2] = {0, b.B}, p[3] = {b.L, 0};
    return 4;
  }
  // The general form has seven points, or ten with two heads. In a 200 by 100 box a length of 0.7
  // and a shaft of 0.5 make k 70 and s 25: the head starts at x = 30 and the shaft runs from y =
  // -25 to 25.
  if (!IsNearShapeParam(w, 1)) {
    p[n++] = {b.R - k, -s}, p[n++] = {b.R - k, b.T}, p[n++] = {b.R, 0}, p[n++] = {b.R - k, b.B};
    p[n++] = {b.R - k, s};
    if (m_doubleHeaded) {
      p[n++] = {b.L + k, s}, p[n++] = {b.L + k, b.B}, p[n++] = {b.L, 0}, p[n++] = {b.L + k, b.T};
      p[n++] = {b.L + k, -s};
    } else {
      p[n++] = {b.L, s}, p[n++] = {b.L, -s};
    }
    return n;
  }
  // A shaft as high as the box has no shoulders, and their points would fall on the head's
  // corners, so they are left out. Without a head either, the plain rectangle below remains.
  if (!IsNearShapeParam(a, 0)) {
    p[n++] = {b.R - k, b.T}, p[n++] = {b.R, 0}, p[n++] = {b.R - k, b.B};
    if (m_doubleHeaded)
      p[n++] = {b.L + k, b.B}, p[n++] = {b.L, 0}, p[n++] = {b.L + k, b.T};
    else
      p[n++] = {b.L, b.B}, p[n++] = {b.L, b.T};
    return n;
  }
  p[0] = {b.L, b.T}, p[1] = {b.R, b.T}, p[2] = {b.R, b.B}, p[3] = {b.L, b.B};
  return 4;
}

void CShapeBlockArrow::LoadOwn(PDF::IRawProps* props) {
  // The flag goes first because it sets the upper bound of the length: with two heads a stored 1.5
  // loads as 1.
  SetDoubleHeaded(ReadShapeFlag(props, u"P0"));
  SetHeadLength(ReadShapeNumber(props, u"SL", 0.7));
  SetShaftWidth(ReadShapeNumber(props, u"P1", 0.5));
  EnsureOutlineChild();
}

void CShapeBlockArrow::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_doubleHeaded);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P1", m_shaftWidth);
}

void CShapeBlockArrow::UpdateHandles(double d) {
  PlaceHandles(d, 2);
  const CShapeBox b(GetLocalRect());
  // This is the foot of the head, R - k: 0.7 in a box 200 wide gives x = 30, from which
  // DragOwnHandle gets back 2 * (100 - 30) / 200 = 0.7.
  m_handles[6].point = {(1 - m_headLength) * b.W / 2, b.T};
  m_handles[7].point = {m_doubleHeaded ? 0 : b.L, m_shaftWidth * b.H / 2};
}

bool CShapeBlockArrow::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  if (index == 6)
    SetHeadLength(2 * (b.R - p.x) / b.W);
  else
    SetShaftWidth(p.y > 0 ? 2 * p.y / b.H : 0);
  return true;
}

// What the left-right-up and the quad arrow share

template <class I>
ShapeUndoField CHeadedArrow<I>::FindUndoField(int32_t kind) {
  switch (kind) {
    case kHeadWidthKind:
      return {.number = &m_headWidth};
    case kHeadLengthKind:
      return {.number = &m_headLength};
    case kShaftWidthKind:
      return {.number = &m_shaftWidth};
    default:
      return {};
  }
}

// Through the setters, so that stored values come into the ranges of the stored box.
template <class I>
void CHeadedArrow<I>::LoadHeads(PDF::IRawProps* props, double headWidth, double headLength,
                                double shaftWidth) {
  // The shaft comes last and can widen the head: in a square box, if the head length leaves room,
  // a stored head of 0.3 and shaft of 0.5 load as 0.55 and 0.5.
  this->SetHeadWidth(ReadShapeNumber(props, u"SW", headWidth));
  this->SetHeadLength(ReadShapeNumber(props, u"SL", headLength));
  this->SetShaftWidth(ReadShapeNumber(props, u"P0", shaftWidth));
  this->EnsureOutlineChild();
}

template <class I>
void CHeadedArrow<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"SW", m_headWidth);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P0", m_shaftWidth);
}

// Left-right-up arrow

double CShapeLeftRightUpArrow::Limit() const {
  const tq_rect box = GetLocalRect();
  return box.width > box.height ? box.height / box.width : 1;
}

void CShapeLeftRightUpArrow::SetHeadWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  width = std::min(std::max(width, kMinimum), Limit());
  if (IsSameShapeValue(width, m_headWidth)) return;
  // The shaft moves first, measured against the old, wider head, so the two setters do not call
  // each other in a circle. A head going from 0.6 to 0.3 takes a shaft of 0.4 to 0.25.
  if (m_shaftWidth > width - kMinimum) SetShaftWidth(width - kMinimum);
  ChangeNumber(m_headWidth, width, kHeadWidthKind);
}

void CShapeLeftRightUpArrow::SetHeadLength(double length) {
  const CUndoGroup group(this);
  if (!std::isfinite(length)) return;
  // In a flat box the upper bound can fall below the minimum, a case std::clamp leaves undefined;
  // here the upper bound is applied last and wins. A box of 800 by 64 gives 0.08 - 0.05 = 0.03.
  length = std::min(std::max(length, kMinimum), Limit() - kMinimum);
  if (IsSameShapeValue(length, m_headLength)) return;
  // The arm's head and the bar's heads must leave room for the bar.
  if (m_shaftWidth > (0.99 - length) * 2) SetShaftWidth((0.99 - length) * 2);
  ChangeNumber(m_headLength, length, kHeadLengthKind);
}

void CShapeLeftRightUpArrow::SetShaftWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  // A bar head and half the arm share each half of the width, so the length plus half the shaft
  // stays within 0.99. A length of 0.7 allows a shaft of 0.58, which is 70 + 29 of 100 units in a
  // box 200 wide.
  width = std::min(std::max(width, 0.0), std::min((0.99 - m_headLength) * 2, Limit() - kMinimum));
  if (IsSameShapeValue(width, m_shaftWidth)) return;
  if (m_headWidth < width + kMinimum) SetHeadWidth(width + kMinimum);
  ChangeNumber(m_shaftWidth, width, kShaftWidthKind);
}

void CShapeLeftRightUpArrow::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  CHeadedArrow::SetSize(size);
  const double m = Limit();
  if (m_headWidth > m) SetHeadWidth(m);
  if (m_headLength > m) SetHeadLength(m);
}

uint32_t CShapeLeftRightUpArrow::GetPoints(tq_point p[kMaxPoints]) const {
  const CShapeBox bx(GetLocalRect());
  const double L = bx.L, T = bx.T, R = bx.R, B = bx.B;
  const double b = std::max(3.0, m_headWidth * bx.W / 2), c = std::max(1.0, m_headLength * bx.W / 2);
  // Here n is a distance, the head's overhang on one side of the shaft, not a point count. With
  // 0.6, 0.3 and 0.2 in a 200 by 200 box b is 60, s 20 and n 20, so the bar lies between y = 60
  // and 80.
  const double s = std::max(1.0, m_shaftWidth * bx.W / 2), n = (b - s) / 2;
  const tq_point points[17] = {{n - b / 2, B - b + n},
                               {n - b / 2, T + c},
                               {-b / 2, T + c},
                               {0, T},
                               {b / 2, T + c},
                               {b / 2 - n, T + c},
                               {b / 2 - n, B - b + n},
                               {R - c, B - b + n},
                               {R - c, B - b},
                               {R, B - b / 2},
                               {R - c, B},
                               {R - c, B - n},
                               {L + c, B - n},
                               {L + c, B},
                               {L, B - b / 2},
                               {L + c, B - b},
                               {L + c, B - b + n}};
  std::copy(points, points + 17, p);
  return 17;
}

void CShapeLeftRightUpArrow::UpdateHandles(double d) {
  PlaceHandles(d, 3);
  const CShapeBox b(GetLocalRect());
  m_handles[6].point = {b.R, b.B - m_headWidth * b.W / 4};
  m_handles[7].point = {b.R - m_headLength * b.W / 2, b.B};
  m_handles[8].point = {0, b.B - (m_headWidth - m_shaftWidth) * b.W / 4};
}

bool CShapeLeftRightUpArrow::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  switch (index) {
    case 6:
      SetHeadWidth(4 * (b.B - p.y) / b.W);
      return true;
    case 7:
      SetHeadLength(2 * (b.R - p.x) / b.W);
      return true;
    case 8: {
      // The pointer counts relative to the handle's present place on the bar's lower edge: 10
      // units below it in a box 200 wide add 0.1.
      const double y8 = b.B - (m_headWidth - m_shaftWidth) * b.W / 4;
      SetShaftWidth(m_shaftWidth + 2 * (p.y - y8) / b.W);
      return true;
    }
    default:
      return false;
  }
}

// Quad arrow

double CShapeQuadArrow::Limit() const {
  const tq_rect box = GetLocalRect();
  // The floor of 0.1 is twice kMinimum, so the bound m - kMinimum in the setters does not drop
  // below kMinimum itself.
  return box.width > box.height ? std::max(0.1, box.height / box.width) : 1;
}

void CShapeQuadArrow::SetHeadWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  const double m = Limit();
  // A value the arrow already holds corrects nothing: the corrections of a box at its limits
  // would otherwise call one another without end.
  if (!ChangeNumber(m_headWidth, std::min(std::max(width, kMinimum), m - kMinimum), kHeadWidthKind)) return;
  // Head width and length together must stay within the limit, or neighbouring heads would
  // overlap. With a limit of 1 a width of 0.7 cuts a length of 0.5 to 0.3.
  if (m_headLength > m - m_headWidth) SetHeadLength(m - m_headWidth);
  if (m_shaftWidth > m_headWidth - kMinimum) SetShaftWidth(m_headWidth - kMinimum);
}

void CShapeQuadArrow::SetHeadLength(double length) {
  const CUndoGroup group(this);
  if (!std::isfinite(length)) return;
  const double m = Limit();
  if (!ChangeNumber(m_headLength, std::min(std::max(length, kMinimum), m - kMinimum), kHeadLengthKind))
    return;
  // The shaft needs no check here, as SetHeadWidth pulls it down with the head.
  if (m_headWidth > m - m_headLength) SetHeadWidth(m - m_headLength);
}

void CShapeQuadArrow::SetShaftWidth(double width) {
  const CUndoGroup group(this);
  if (!std::isfinite(width)) return;
  if (!ChangeNumber(m_shaftWidth, std::min(std::max(width, 0.0), Limit() - kMinimum), kShaftWidthKind))
    return;
  // This can set off a chain: in a square box a shaft of 0.5 raises a head of 0.3 to 0.55, which
  // in turn cuts a head length of 0.5 to 0.45.
  if (m_headWidth < m_shaftWidth + kMinimum) SetHeadWidth(m_shaftWidth + kMinimum);
}

void CShapeQuadArrow::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  CHeadedArrow::SetSize(size);
  const double m = Limit();
  if (m_headWidth > m - kMinimum) SetHeadWidth(m - kMinimum);
  // Needed even when the head width already fits: 0.3 for both under a new limit of 0.5 leaves 0.2
  // for the length.
  if (m_headLength > m - m_headWidth) SetHeadLength(m - m_headWidth);
}

uint32_t CShapeQuadArrow::GetPoints(tq_point p[kMaxPoints]) const {
  const CShapeBox bx(GetLocalRect());
  const double L = bx.L, T = bx.T, R = bx.R, B = bx.B;
  const double b = std::max(3.0, m_headWidth * bx.W / 2), c = std::max(1.0, m_headLength * bx.W / 2);
  // Both b and s reach from the axis to one side, so a fraction gives a head twice as wide as in
  // the left-right-up arrow. With 0.3, 0.3 and 0.1 in a box 200 wide, b and c are 30 and s is 10.
  const double s = std::max(1.0, m_shaftWidth * bx.W / 2);
  const tq_point points[24] = {{-s, -s}, {-s, T + c}, {-b, T + c}, {0, T}, {b, T + c},  {s, T + c},
                               {s, -s},  {R - c, -s}, {R - c, -b}, {R, 0}, {R - c, b},  {R - c, s},
                               {s, s},   {s, B - c},  {b, B - c},  {0, B}, {-b, B - c}, {-s, B - c},
                               {-s, s},  {L + c, s},  {L + c, b},  {L, 0}, {L + c, -b}, {L + c, -s}};
  std::copy(points, points + 24, p);
  return 24;
}

void CShapeQuadArrow::UpdateHandles(double d) {
  PlaceHandles(d, 3);
  const CShapeBox b(GetLocalRect());
  m_handles[6].point = {b.R, m_headWidth * b.W / 2};
  m_handles[7].point = {b.R - m_headLength * b.W / 2, b.T};
  // Midway along the right arm's lower edge: with a length of 0.3 and a shaft of 0.1 in a box 200
  // wide the edge runs from x = 10 to 70, and the handle sits at 40.
  m_handles[8].point = {(1 - m_headLength + m_shaftWidth) * b.W / 4, m_shaftWidth * b.W / 2};
}

bool CShapeQuadArrow::DragOwnHandle(int32_t index, const tq_point& p, uint32_t) {
  const CShapeBox b(GetLocalRect());
  switch (index) {
    case 6:
      SetHeadWidth(2 * p.y / b.W);
      return true;
    case 7:
      SetHeadLength(2 * (b.R - p.x) / b.W);
      return true;
    case 8:
      SetShaftWidth(2 * p.y / b.W);
      return true;
    default:
      return false;
  }
}

// The template members are defined in a source file, so each interface they serve is instantiated
// here; an arrow on a new interface fails to link without its own line.
template class CPolygonArrow<IShapeBlockArrow>;
template class CPolygonArrow<IShapeLRUArrow>;
template class CPolygonArrow<IShapeQuadArrow>;
template class CHeadedArrow<IShapeLRUArrow>;
template class CHeadedArrow<IShapeQuadArrow>;

}  // namespace Content
}  // namespace TQ
