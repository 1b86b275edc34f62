/*
 * Computes the outlines, grips and hit tests of the pentagon, chevron, notched and striped arrows.
 * GetPoints is the centre of it: it turns the current parameters and the local box into polygon
 * points in the caller's buffer and returns their count, and both drawing and hit testing start
 * from it. Loading and grip drags go through the setters, which clamp before they store, so
 * GetPoints can rely on parameters in range. Coordinates are local, with the origin in the middle
 * of the box and y growing downward.
 */
#include "engine/content/shapes/arrow_shapes.h"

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

// Inserting at the current figure count appends, so figures already in the path keep their
// positions.
void AddPolygon(IPath* path, const tq_point* points, uint32_t n) {
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, n, true, true);
}

}  // namespace

// Pentagon arrow and chevron

template <class I>
void CTipBaseArrow<I>::SetTipBase(double value) {
  // std::clamp would let NaN through. The check also absorbs a grip drag on a box of zero width,
  // where the division gives no finite number, and the old value stays.
  if (!std::isfinite(value)) return;
  this->ChangeNumber(m_tipBase, std::clamp(value, -1.0, 1.0), kTipBaseKind);
}

template <class I>
void CTipBaseArrow<I>::LoadTipBase(PDF::IRawProps* props, double fallback) {
  // The fallback comes from the caller, so each shape can start with its own value; a stored
  // number out of range is clamped by the setter.
  SetTipBase(ReadShapeNumber(props, u"P0", fallback));
  this->EnsureOutlineChild();
}

template <class I>
void CTipBaseArrow<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_tipBase);
}

template <class I>
void CTipBaseArrow<I>::AddOutline(IPath* path) {
  tq_point points[6];
  // Zero points mean that the shape has become its full box, which is drawn as a rectangle; the
  // hit tests below read the count the same way.
  const uint32_t n = GetPoints(points);
  if (n == 0)
    path->AddRect(this->GetLocalRect(), true, true);
  else
    AddPolygon(path, points, n);
}

template <class I>
void CTipBaseArrow<I>::UpdateHandles(double rotationDistance) {
  const CShapeBox b(this->GetLocalRect());
  // The adjustment grip sits on the top edge at the x where the slant begins. Its formula is the
  // inverse of the one in DragOwnHandle, so both have to change together.
  this->m_handles = {{{0, 0}, ShapeHandleBody},        {{0, b.T - rotationDistance}, ShapeHandleRotation},
                     {{0, b.T}, ShapeHandleTop},       {{b.R, 0}, ShapeHandleRight},
                     {{0, b.B}, ShapeHandleBottom},    {{b.L, b.B}, ShapeHandleBottomLeft},
                     {{b.L, b.T}, ShapeHandleTopLeft}, {{m_tipBase * b.W / 2, b.T}, ShapeHandleAdjust}};
}

template <class I>
bool CTipBaseArrow<I>::DragOwnHandle(int32_t, const tq_point& point, uint32_t) {
  // The parameter counts half widths from the centre: at width 200, a drag to x = 50 gives 0.5,
  // and the grip is then placed at 0.5 * 200 / 2 = 50 again.
  SetTipBase(2 * point.x / this->GetLocalRect().width);
  return true;
}

template <class I>
bool CTipBaseArrow<I>::HitTestPointInside(const tq_point& point) {
  // The cheap box test comes first; it is also the whole answer when GetPoints returns 0.
  if (!ShapeBoxContains(this->GetLocalRect(), point)) return false;
  tq_point p[6];
  const uint32_t n = GetPoints(p);
  return n == 0 || Graphics::PointInPolygon(p, n, point);
}

template <class I>
bool CTipBaseArrow<I>::HitTestQuadInside(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, this->GetLocalRect())) return false;
  tq_point p[6];
  const uint32_t n = GetPoints(p);
  return n == 0 || Graphics::PolygonIntersectsQuad(p, n, quad);
}

uint32_t CShapePentagon::GetPoints(tq_point p[6]) const {
  const CShapeBox b(GetLocalRect());
  if (IsNearShapeParam(m_tipBase, 1)) return 0;
  // At -1 the slant starts at the left edge, where the shoulders would coincide with the left
  // corners, so a triangle of three points remains.
  if (IsNearShapeParam(m_tipBase, -1)) {
    p[0] = {b.L, b.B}, p[1] = {b.L, b.T}, p[2] = {b.R, 0};
    return 3;
  }
  // The shoulder x: at width 200 a value of 0.5 puts it at 50, leaving 50 units for the tip.
  const double c = m_tipBase * b.W / 2;
  p[0] = {b.L, b.B}, p[1] = {b.L, b.T}, p[2] = {c, b.T}, p[3] = {b.R, 0}, p[4] = {c, b.B};
  return 5;
}

// Returns the x of the two shoulders; the notch itself lies at the mirrored position, -NotchX().
// The distance from notch to point is therefore w / 2 + b. At width 100 and value -1 that would be
// 0, so the result becomes 1 - 50 = -49, with the notch at 49 and the point at 50.
double CShapeChevron::NotchX() const {
  const double w = GetLocalRect().width;
  const double b = m_tipBase * w / 2;
  // The band between the notch and the point stays at least one unit wide.
  return w / 2 + b < 1 ? 1 - w / 2 : b;
}

uint32_t CShapeChevron::GetPoints(tq_point p[6]) const {
  const CShapeBox box(GetLocalRect());
  if (IsNearShapeParam(m_tipBase, 1)) return 0;
  const double b = NotchX();
  p[0] = {box.L, box.T}, p[1] = {b, box.T}, p[2] = {box.R, 0}, p[3] = {b, box.B}, p[4] = {box.L, box.B};
  // The mirrored x makes the notch as deep as the tip is long, so the slanted edges at both ends
  // run parallel.
  p[5] = {-b, 0};
  return 6;
}

bool CShapeChevron::HitTestLocal(const tq_point& point, double tolerance) {
  // The tolerance matters only for the narrowest band; wider chevrons are tested by their area
  // alone.
  if (!IsNearShapeParam(m_tipBase, -1)) return HitTestPointInside(point);
  // The band is one unit wide: only its two slanted edges can be hit.
  const CShapeBox box(GetLocalRect());
  const double b = NotchX();
  return Graphics::PointNearSegment(point, {b, box.T}, {box.R, 0}, tolerance) ||
         Graphics::PointNearSegment(point, {b, box.B}, {box.R, 0}, tolerance);
}

bool CShapeChevron::HitTestQuadLocal(const tq_quad& quad) {
  if (!IsNearShapeParam(m_tipBase, -1)) return HitTestQuadInside(quad);
  const CShapeBox box(GetLocalRect());
  const double b = NotchX();
  return Graphics::SegmentIntersectsQuad({b, box.T}, {box.R, 0}, quad) ||
         Graphics::SegmentIntersectsQuad({b, box.B}, {box.R, 0}, quad);
}

// Notched and striped arrows

template <class I>
void CShaftArrow<I>::SetHeadLength(double value) {
  if (!std::isfinite(value)) return;
  // Head length is measured in half widths: 0.5 at width 200 is 50 units, and 2 would span the
  // whole box. The upper bound comes from MaxHeadLength().
  this->ChangeNumber(m_headLength, std::clamp(value, 0.0, MaxHeadLength()), kHeadLengthKind);
}

template <class I>
void CShaftArrow<I>::SetShaftWidth(double value) {
  if (!std::isfinite(value)) return;
  // Shaft width is a fraction of the box height, from MinShaftWidth() up to the full height.
  this->ChangeNumber(m_shaftWidth, std::clamp(value, MinShaftWidth(), 1.0), kShaftWidthKind);
}

template <class I>
void CShaftArrow<I>::LoadOwn(PDF::IRawProps* props) {
  SetHeadLength(ReadShapeNumber(props, u"SL", 0.5));
  SetShaftWidth(ReadShapeNumber(props, u"P0", 0.3));
  this->EnsureOutlineChild();
}

template <class I>
void CShaftArrow<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P0", m_shaftWidth);
}

template <class I>
void CShaftArrow<I>::UpdateHandles(double rotationDistance) {
  const CShapeBox b(this->GetLocalRect());
  // DragOwnHandle tells the two adjustment grips apart by their positions in this list, 6 for the
  // head and 7 for the shaft, so entries must not be moved or inserted before them without
  // changing it.
  this->m_handles = {{{0, 0}, ShapeHandleBody},
                     {{0, b.T - rotationDistance}, ShapeHandleRotation},
                     {{0, b.T}, ShapeHandleTop},
                     {{b.R, 0}, ShapeHandleRight},
                     {{0, b.B}, ShapeHandleBottom},
                     {{b.L, 0}, ShapeHandleLeft},
                     {{(1 - m_headLength) * b.W / 2, b.T}, ShapeHandleAdjust},
                     {{b.L, m_shaftWidth * b.H / 2}, ShapeHandleAdjust}};
}

template <class I>
bool CShaftArrow<I>::DragOwnHandle(int32_t index, const tq_point& point, uint32_t) {
  const CShapeBox b(this->GetLocalRect());
  // Inverts the grip position: at width 200, a drag to x = 0 gives (100 - 0) * 2 / 200 = 1. For
  // the shaft grip, a point on or above the centre line asks for 0, which the setter raises to its
  // minimum.
  if (index == 6)
    SetHeadLength((b.R - point.x) * 2 / b.W);
  else if (index == 7)
    SetShaftWidth(point.y > 0 ? 2 * point.y / b.H : 0);
  return true;
}

template <class I>
bool CShaftArrow<I>::HitTestLocal(const tq_point& point, double) {
  if (!ShapeBoxContains(this->GetLocalRect(), point)) return false;
  tq_point p[8];
  const uint32_t n = GetPoints(p);
  return Graphics::PointInPolygon(p, n, point);
}

template <class I>
bool CShaftArrow<I>::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, this->GetLocalRect())) return false;
  tq_point p[8];
  const uint32_t n = GetPoints(p);
  return Graphics::PolygonIntersectsQuad(p, n, quad);
}

uint32_t CShapeNotchedArrow::GetPoints(tq_point p[8]) const {
  const CShapeBox b(GetLocalRect());
  const double s = m_headLength, sw = m_shaftWidth;
  if (IsNearShapeParam(s, 2)) {
    // The head fills the box.
    p[0] = {b.L, b.T}, p[1] = {b.R, 0}, p[2] = {b.L, b.B};
    // Without a shaft the plain triangle is complete; otherwise the three points below cut a notch
    // into its back edge.
    if (IsNearShapeParam(sw, 0)) return 3;
    double u = sw * b.H / 2;
    // Leaves at least one unit of back edge above and below the notch: at height 100 and shaft
    // width 1, u drops from 50 to 49.
    if (b.H / 2 - u < 1) u = b.H / 2 - 1;
    p[3] = {b.L, u}, p[4] = {b.L + sw * b.W, 0}, p[5] = {b.L, -u};
    return 6;
  }
  // The head keeps at least one unit of length, so a head length of 0 does not collapse its points
  // onto one x.
  const double c = std::max(s * b.W / 2, 1.0);
  p[0] = {b.R - c, b.T}, p[1] = {b.R, 0}, p[2] = {b.R - c, b.B};
  if (IsNearShapeParam(sw, 0)) {
    // No shaft: the tail's notch is as deep as the head is long.
    p[3] = {b.L, b.B}, p[4] = {b.L + c, 0}, p[5] = {b.L, b.T};
    return 6;
  }
  // Half the shaft's height, at least one unit. The tail notch goes in by the same fraction of the
  // width: at 200 by 100 and shaft width 0.3, g is 15 and the notch reaches x = -100 + 60 = -40.
  const double g = std::max(sw * b.H / 2, 1.0);
  p[3] = {b.R - c, g}, p[4] = {b.L, g}, p[5] = {b.L + sw * b.W, 0}, p[6] = {b.L, -g}, p[7] = {b.R - c, -g};
  return 8;
}

void CShapeNotchedArrow::AddOutline(IPath* path) {
  tq_point points[8];
  AddPolygon(path, points, GetPoints(points));
}

uint32_t CShapeStripedArrow::GetPoints(tq_point p[8]) const {
  const CShapeBox b(GetLocalRect());
  // Here e is the zone at the left end kept free for the stripes: 20 units for a box of 200 by
  // 100.
  const double c = std::max(m_headLength * b.W / 2, 1.0), e = 0.2 * std::min(b.W, b.H);
  // A shaft as high as the box has no step at the head, so the two points on each side of that
  // step merge and five remain.
  if (IsNearShapeParam(m_shaftWidth, 1)) {
    p[0] = {b.R - c, b.T}, p[1] = {b.R, 0}, p[2] = {b.R - c, b.B}, p[3] = {b.L + e, b.B},
    p[4] = {b.L + e, b.T};
    return 5;
  }
  const double g = std::max(m_shaftWidth * b.H / 2, 1.0);
  p[0] = {b.R - c, -g}, p[1] = {b.R - c, b.T}, p[2] = {b.R, 0}, p[3] = {b.R - c, b.B}, p[4] = {b.R - c, g};
  p[5] = {b.L + e, g}, p[6] = {b.L + e, -g};
  return 7;
}

void CShapeStripedArrow::AddOutline(IPath* path) {
  tq_point points[8];
  AddPolygon(path, points, GetPoints(points));
  // Stripe u, gap u, stripe 2u, gap u fill the zone before the shaft.
  const CShapeBox b(GetLocalRect());
  // The five units must add up to the zone that GetPoints leaves free, so the factor 0.2 has to
  // match there. At 200 by 100, u is 4: stripes cover 0 to 4 and 8 to 16 from the left edge, and
  // the shaft starts at 20.
  const double u = std::min(b.W, b.H) * 0.2 / 5, k = m_shaftWidth * b.H / 2;
  path->AddRect(tq_rect(b.L, -k, u, 2 * k), true, true);
  path->AddRect(tq_rect(b.L + 2 * u, -k, 2 * u, 2 * k), true, true);
}

// The template bodies live in this source file, so other translation units link against these
// instantiations. They stand after all the definitions because only members defined by then are
// instantiated; a further interface needs its own line here.
template class CTipBaseArrow<IShapePentagonArrow>;
template class CTipBaseArrow<IShapeChevronArrow>;
template class CShaftArrow<IShapeNotchedArrow>;
template class CShaftArrow<IShapeStripedArrow>;

}  // namespace Content
}  // namespace TQ
