/*
 * Turns a box and a few parameters into the corner list of a closed polygon. GetPoints is the one
 * source of that list: AddOutline draws it and the two hit tests test it, so a change to a
 * figure's points reaches all three. The lists take the local box as centred on the origin, with 0
 * as the middle of both axes. Setters drop non-finite input and clamp the rest, and LoadOwn sends
 * the stored numbers through them before it calls EnsureOutlineChild.
 */
#include "engine/content/shapes/polygon_shapes.h"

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

// Parameters that select a simpler figure are compared with this tolerance.
bool Near(double a, double b) { return std::fabs(a - b) < 0.01; }

bool PointInBox(const tq_point& p, const tq_rect& r) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

struct CBox {
  double L, T, R, B, W, H;
  explicit CBox(const tq_rect& r)
      : L(r.x), T(r.y), R(r.x + r.width), B(r.y + r.height), W(r.width), H(r.height) {}
};

uint32_t BoxPoints(const CBox& b, tq_point* p) {
  p[0] = {b.L, b.T}, p[1] = {b.R, b.T}, p[2] = {b.R, b.B}, p[3] = {b.L, b.B};
  return 4;
}

uint32_t RhombusPoints(const CBox& b, tq_point* p) {
  p[0] = {0, b.T}, p[1] = {b.R, 0}, p[2] = {0, b.B}, p[3] = {b.L, 0};
  return 4;
}

}  // namespace

template <class I>
void CPolygonShape<I>::AddOutline(IPath* path) {
  tq_point points[8];
  const uint32_t n = GetPoints(points);
  if (n == 0)
    path->AddRect(this->GetLocalRect(), true, true);
  else
    MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, n, true, true);
}

template <class I>
bool CPolygonShape<I>::HitTestPolygon(const tq_point& point, bool triangles) {
  const tq_rect box = this->GetLocalRect();
  // This rejects outside points cheaply and is the whole test when GetPoints returns 0. It also
  // keeps the triangle tolerance from reaching past the box.
  if (!PointInBox(point, box)) return false;
  tq_point p[8];
  const uint32_t n = GetPoints(p);
  if (n == 0) return true;
  if (!triangles) return Graphics::PointInPolygon(p, n, point);
  // The split runs along the diagonal from p[0] to p[2], so a four-point list must go round the
  // figure in order. A three-point list ends with this first triangle.
  if (Graphics::PointNearTriangle(point, p[0], p[1], p[2], kTriangleTolerance)) return true;
  return n == 4 && Graphics::PointNearTriangle(point, p[0], p[2], p[3], kTriangleTolerance);
}

template <class I>
bool CPolygonShape<I>::HitTestPolygonQuad(const tq_quad& quad, bool triangles) {
  tq_point p[8];
  const uint32_t n = GetPoints(p);
  if (n == 0) return Graphics::QuadIntersectsRect(quad, this->GetLocalRect());
  if (!triangles) return Graphics::PolygonIntersectsQuad(p, n, quad);
  if (Graphics::TriangleIntersectsQuad(p[0], p[1], p[2], quad)) return true;
  return n == 4 && Graphics::TriangleIntersectsQuad(p[0], p[2], p[3], quad);
}

// Parallelogram

void CShapeParallelogram::SetSlant(double slant) {
  // std::clamp would pass a NaN through, so it is turned away before it can reach the points.
  if (!std::isfinite(slant)) return;
  ChangeNumber(m_slant, std::clamp(slant, -1.0, 1.0), kSlantKind);
}

uint32_t CShapeParallelogram::GetPoints(tq_point p[8]) const {
  const CBox b(GetLocalRect());
  double d = m_slant * b.W / 2;
  // The slant at which the figure fills the box depends on the flip: -1 unflipped, 1 flipped.
  // Flipping alone is therefore no mirror image; the mirror of unflipped -0.5 is flipped 0.5.
  if ((!m_flip && Near(m_slant, -1)) || (m_flip && Near(m_slant, 1))) return 0;
  // The one-unit shift keeps the far end of the slant range from collapsing into a line.
  if (!m_flip) {
    // With a width of 100 and slant 1, d goes from 50 to 49: the bottom edge runs from -50 to -49
    // and the top edge from 49 to 50.
    if (Near(m_slant, 1)) d -= 1;
    p[0] = {-d, b.B}, p[1] = {b.L, b.B}, p[2] = {d, b.T}, p[3] = {b.R, b.T};
  } else {
    if (Near(m_slant, -1)) d += 1;
    p[0] = {b.R, b.B}, p[1] = {-d, b.B}, p[2] = {b.L, b.T}, p[3] = {d, b.T};
  }
  return 4;
}

void CShapeParallelogram::LoadOwn(PDF::IRawProps* props) {
  m_flip = ReadShapeFlag(props, u"P1");
  SetSlant(ReadShapeNumber(props, u"P0", -0.5));
  EnsureOutlineChild();
}

void CShapeParallelogram::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P1", m_flip);
  WriteShapeNumber(props, u"P0", m_slant);
}

// Trapezoid

void CShapeTrapezoid::SetSymmetric(bool symmetric) {
  const CUndoGroup group(this);
  if (symmetric == m_symmetric) return;
  // The right ratio wins: 0.8 right and 0.3 left become 0.8 on both sides. This has to come before
  // the flag changes, because SetTopLeftRatio does nothing on a symmetric figure.
  if (symmetric && std::fabs(m_topRight - m_topLeft) >= 0.001) SetTopLeftRatio(m_topRight);
  ChangeExact(m_symmetric, symmetric, kSymmetricKind);
}

void CShapeTrapezoid::SetTopRightRatio(double ratio) {
  const CUndoGroup group(this);
  if (!std::isfinite(ratio)) return;
  ratio = std::clamp(ratio, 0.0, 1.0);
  ChangeNumber(m_topRight, ratio, kTopRightKind);
  // The two ratios stay equal while the figure is symmetric.
  if (m_symmetric) ChangeNumber(m_topLeft, ratio, kTopLeftKind);
}

void CShapeTrapezoid::SetTopLeftRatio(double ratio) {
  if (m_symmetric || !std::isfinite(ratio)) return;
  ChangeNumber(m_topLeft, std::clamp(ratio, 0.0, 1.0), kTopLeftKind);
}

uint32_t CShapeTrapezoid::GetPoints(tq_point p[8]) const {
  const CBox b(GetLocalRect());
  // Both top corners have reached the box corners. A symmetric figure is judged by its right ratio
  // alone.
  if (Near(m_topRight, 1) && (m_symmetric || Near(m_topLeft, 1))) return 0;
  // The top edge has shrunk to a point, so three corners are listed instead of four with a
  // duplicate. If only one ratio is near 0, the figure keeps four.
  if (Near(m_topRight, 0) && (m_symmetric || Near(m_topLeft, 0))) {
    p[0] = {0, b.T}, p[1] = {b.R, b.B}, p[2] = {b.L, b.B};
    return 3;
  }
  // Each ratio is a share of half the width, measured from the centre: width 100, left 0.5 and
  // right 0.2 put the top edge from -25 to 10.
  p[0] = {b.R, b.B}, p[1] = {b.L, b.B}, p[2] = {-m_topLeft * b.W / 2, b.T},
  p[3] = {m_topRight * b.W / 2, b.T};
  return 4;
}

void CShapeTrapezoid::LoadOwn(PDF::IRawProps* props) {
  // The flag is read first because both setters depend on it: the right one copies its value to
  // the left while it is set, and the left one then refuses any.
  m_symmetric = ReadShapeFlag(props, u"P2");
  SetTopRightRatio(ReadShapeNumber(props, u"P0", 0.5));
  if (!m_symmetric) SetTopLeftRatio(ReadShapeNumber(props, u"P1", 0.5));
  EnsureOutlineChild();
}

void CShapeTrapezoid::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_topRight);
  // While symmetric, the left ratio is not written, and LoadOwn does not read it either.
  if (m_symmetric) {
    props->SetBoolean(u"P2", true);
  } else {
    WriteShapeNumber(props, u"P1", m_topLeft);
    props->Remove(u"P2");
  }
}

// Hexagon

void CShapeHexagon::SetTopEdgeRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_ratio, std::clamp(ratio, 0.0, 1.0), kRatioKind);
}

uint32_t CShapeHexagon::GetPoints(tq_point p[8]) const {
  const CBox b(GetLocalRect());
  // At both limits corners would coincide, so a four-point list replaces the six.
  if (Near(m_ratio, 1)) return BoxPoints(b, p);
  if (Near(m_ratio, 0)) return RhombusPoints(b, p);
  const double a = m_ratio * b.W / 2;
  p[0] = {a, b.T}, p[1] = {b.R, 0}, p[2] = {a, b.B}, p[3] = {-a, b.B}, p[4] = {b.L, 0}, p[5] = {-a, b.T};
  return 6;
}

void CShapeHexagon::LoadOwn(PDF::IRawProps* props) {
  SetTopEdgeRatio(ReadShapeNumber(props, u"P0", 0.5));
  EnsureOutlineChild();
}

void CShapeHexagon::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_ratio); }

// Octagon

double CShapeOctagon::MinimumRatio() const {
  // The corner cuts are equally long on both axes, (1 - ratio)·W/2. In a 200 by 100 box, ratio 0.5
  // cuts 50 from each side, which uses up the height; a lower ratio would make the cuts overlap.
  const tq_rect box = GetLocalRect();
  return box.width > box.height ? 1 - box.height / box.width : 0;
}

void CShapeOctagon::SetTopEdgeRatio(double ratio) {
  if (!std::isfinite(ratio)) return;
  ChangeNumber(m_ratio, std::clamp(ratio, MinimumRatio(), 1.0), kRatioKind);
}

void CShapeOctagon::SetSize(const tq_size& size) {
  // The new size must be in place first, since MinimumRatio reads the box. Going from 100 by 100
  // to 200 by 100 lifts a ratio of 0.2 to 0.5; going back does not lower it again.
  CPolygonShape::SetSize(size);
  const double m = MinimumRatio();
  if (m_ratio < m) SetTopEdgeRatio(m);
}

uint32_t CShapeOctagon::GetPoints(tq_point p[8]) const {
  const CBox b(GetLocalRect());
  if (Near(m_ratio, 1)) return BoxPoints(b, p);
  if (Near(m_ratio, 0) && std::fabs(b.H - b.W) < 1) return RhombusPoints(b, p);
  // At the lowest ratio the two shorter sides shrink to points, leaving six corners. e is half of
  // what remains of a longer side: 30 for a box of 100 by 160.
  if (Near(m_ratio, MinimumRatio())) {
    if (b.W <= b.H) {
      const double e = (b.H - b.W) / 2;
      p[0] = {0, b.T}, p[1] = {b.R, -e}, p[2] = {b.R, e}, p[3] = {0, b.B}, p[4] = {b.L, e}, p[5] = {b.L, -e};
    } else {
      const double e = (b.W - b.H) / 2;
      p[0] = {b.L, 0}, p[1] = {-e, b.T}, p[2] = {e, b.T}, p[3] = {b.R, 0}, p[4] = {e, b.B}, p[5] = {-e, b.B};
    }
    return 6;
  }
  // a is half the top edge and c half of the upright side. A 200 by 100 box with ratio 0.8 gives a
  // = 80 and c = 30, so 20 is cut off on either axis.
  const double a = m_ratio * b.W / 2, c = a + (b.H - b.W) / 2;
  p[0] = {-a, b.T}, p[1] = {a, b.T}, p[2] = {b.R, -c}, p[3] = {b.R, c};
  p[4] = {a, b.B}, p[5] = {-a, b.B}, p[6] = {b.L, c}, p[7] = {b.L, -c};
  return 8;
}

void CShapeOctagon::LoadOwn(PDF::IRawProps* props) {
  // The setter clamps against the current box, so the size has to be known by now.
  SetTopEdgeRatio(ReadShapeNumber(props, u"P0", 0.5));
  EnsureOutlineChild();
}

void CShapeOctagon::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_ratio); }

// Regular pentagon

uint32_t CShapeRegularPentagon::GetPoints(tq_point p[8]) const {
  const CBox b(GetLocalRect());
  // Steps of 72 degrees from the top corner, which is at 270 because y grows downward.
  static constexpr double kAngles[5] = {270, 342, 54, 126, 198};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 5; ++i) {
    const double a = kAngles[i] * M_PI / 180;
    p[i] = {std::cos(a) * b.W / 2, std::sin(a) * b.H / 2};
    // The first point seeds the bounds. On the ellipse the points span only about 0.951 of the
    // width and 0.905 of the height, hence the stretch below.
    minX = i ? std::min(minX, p[i].x) : p[i].x, maxX = i ? std::max(maxX, p[i].x) : p[i].x;
    minY = i ? std::min(minY, p[i].y) : p[i].y, maxY = i ? std::max(maxY, p[i].y) : p[i].y;
  }
  // Centred on the box and stretched to fill it exactly; a box without width or height (a stored
  // one) leaves the points on its centre line.
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  const double sx = maxX > minX ? b.W / (maxX - minX) : 0, sy = maxY > minY ? b.H / (maxY - minY) : 0;
  for (int i = 0; i < 5; ++i) p[i] = {(p[i].x - cx) * sx, (p[i].y - cy) * sy};
  return 5;
}

// Every figure's members of the template, here where they are defined: the figures' inline
// tests in the header reach them from other files.
template class CPolygonShape<IShapeParallelogram>;
template class CPolygonShape<IShapeTrapezoid>;
template class CPolygonShape<IShapeHexagon>;
template class CPolygonShape<IShapeOctagon>;
template class CPolygonShape<IClosedShape>;

}  // namespace Content
}  // namespace TQ
