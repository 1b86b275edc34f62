/*
 * Draws and hit-tests an arrow whose curved band runs down from the top left, along the bottom and
 * up to a head at the top right. GetGeometry derives the key points from the box and three
 * fractions, always unflipped. Flipping is applied at the edges: CMirror negates x while figures
 * are built, and the hit tests mirror the incoming point or quad instead. The front part goes to
 * child 0 and the back part to child 1. The width setters call each other to keep the head wider
 * than the band.
 */
#include "engine/content/shapes/curved_arrow_shape.h"

#include <algorithm>
#include <cmath>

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

// Ratios for asin and acos kept within their domain; a ratio over a zero radius counts as 1.
double ClampRatio(double value) { return std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 1; }

// Builds figures unflipped or mirrored: every x negated and every sweep inverted.
class CMirror {
 public:
  CMirror(IFigure* figure, bool flip, const tq_point& radii)
      : m_figure(figure), m_flip(flip), m_radii(radii) {}
  tq_point At(const tq_point& p) const { return m_flip ? tq_point{-p.x, p.y} : p; }
  void Start(const tq_point& p) {
    m_figure->SetStartPoint(At(p));
    m_figure->SetClosed(true);
    m_figure->SetFilled(true);
  }
  void Line(const tq_point& p) { AppendLine(m_figure, At(p), true); }
  // Mirroring reverses the direction of travel, so the sweep flag must flip as well; otherwise the
  // arcs would bulge to the wrong side.
  void Arc(const tq_point& p, bool sweep) { AppendArc(m_figure, At(p), m_radii, sweep != m_flip, true); }

 private:
  IFigure* m_figure;
  bool m_flip;
  tq_point m_radii;
};

}  // namespace

// Two equal ellipses centred on the top edge, c1 and c2, lie t apart, and the band is the strip
// between them. For a 200 by 100 box with head width 0.8, head length 0.5 and band 0.4: b = 80, h
// = 25, t = 40, o = 20, rx = 70, c1.x = -30, c2.x = 10 and the tip is at x = 60. The minimum sizes
// keep a tiny arrow from collapsing.
CShapeCurvedArrow::CGeometry CShapeCurvedArrow::GetGeometry() const {
  const tq_rect box = GetLocalRect();
  const double W = box.width, H = box.height, L = box.x, T = box.y;
  CGeometry g{};
  g.b = std::max(W * m_headWidth / 2, 3.0);
  g.h = H * m_headLength / 2;
  g.t = std::max(W * m_bandWidth / 2, 1.0);
  g.o = (g.b - g.t) / 2;
  g.rx = ((W - g.b) + g.o) / 2;
  g.ry = H;
  g.c1 = {L + g.rx, T};
  g.c2 = {L + g.rx + g.t, T};
  // The x where the inner ellipse c1 passes the head's base, h below the top; 37.8 in the example.
  // The base then runs from 17.8 to xh = 97.8, overhanging the band by o on both sides.
  g.x1 = g.c1.x + g.rx * std::cos(std::asin(ClampRatio(g.h / g.ry)));
  g.xh = g.x1 - g.o + g.b;
  g.tip = {L + W - g.b / 2, T};
  // The lower crossing of the two ellipses, halfway between their centres. Front and back parts
  // meet here.
  g.s = {g.c1.x + g.t / 2, T + g.ry * std::sin(std::acos(ClampRatio(g.t / 2 / g.rx)))};
  return g;
}

void CShapeCurvedArrow::SetHeadWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const double v = std::clamp(value, 0.05, 1.0);
  // Keeps the head at least 0.05 wider than the band: with a band of 0.4, setting the head to 0.3
  // pulls the band down to 0.25. The call back into this setter's partner finds the gap already
  // there, so the recursion ends.
  if (ChangeNumber(m_headWidth, v, kHeadWidthKind) && m_bandWidth > v - 0.05) SetBandWidth(v - 0.05);
}

void CShapeCurvedArrow::SetHeadLength(double value) {
  if (!std::isfinite(value)) return;
  // At the upper limit of 1.8 the head takes 0.9 of the box height. The length does not depend on
  // the two widths.
  ChangeNumber(m_headLength, std::clamp(value, 0.05, 1.8), kHeadLengthKind);
}

void CShapeCurvedArrow::SetBandWidth(double value) {
  if (!std::isfinite(value)) return;
  const CUndoGroup group(this);
  const double v = std::clamp(value, 0.0, 0.95);
  if (ChangeNumber(m_bandWidth, v, kBandWidthKind) && m_headWidth < v + 0.05) SetHeadWidth(v + 0.05);
}

void CShapeCurvedArrow::SetDefaults() {
  CFigureShape::SetDefaults();
  AppendVectorChild();
}

// Loading through the setters applies their limits to stored values. The band comes last and so
// wins a conflict: a stored head of 0.3 with a band of 0.6 loads as a head of 0.65.
void CShapeCurvedArrow::LoadOwn(PDF::IRawProps* props) {
  SetFlip(ReadShapeFlag(props, u"P0"));
  SetHeadWidth(ReadShapeNumber(props, u"SW", 0.8));
  SetHeadLength(ReadShapeNumber(props, u"SL", 0.5));
  SetBandWidth(ReadShapeNumber(props, u"P1", 0.4));
  EnsureOutlineChild();
  if (!GetShapeVectorChild(m_group, 1)) AppendVectorChild();
}

void CShapeCurvedArrow::SaveParams(PDF::IRawProps* props) {
  WriteShapeFlag(props, u"P0", m_flip);
  WriteShapeNumber(props, u"SW", m_headWidth);
  WriteShapeNumber(props, u"SL", m_headLength);
  WriteShapeNumber(props, u"P1", m_bandWidth);
}

// The left half of the band: down the ellipse of c1, across the bottom by t and back up the
// ellipse of c2. Closing the figure adds the top edge.
void CShapeCurvedArrow::AddBack(IPath* path) const {
  const CGeometry g = GetGeometry();
  const tq_rect box = GetLocalRect();
  const double B = box.y + box.height;
  CMirror f(path->InsertFigure(path->GetFigureCount()), m_flip, {g.rx, g.ry});
  f.Start({box.x, box.y});
  f.Arc({g.c1.x, B}, false);
  f.Line({g.c2.x, B});
  f.Arc({box.x + g.t, box.y}, true);
}

// Follows the outer ellipse c2 from the crossing through the bottom up to the head, goes round the
// head, and returns along the inner ellipse c1.
void CShapeCurvedArrow::AddFront(IPath* path) const {
  const CGeometry g = GetGeometry();
  const tq_rect box = GetLocalRect();
  const double B = box.y + box.height, base = box.y + g.h;
  CMirror f(path->InsertFigure(path->GetFigureCount()), m_flip, {g.rx, g.ry});
  f.Start(g.s);
  f.Arc({g.c2.x, B}, false);
  f.Arc({g.xh - g.o, base}, false);
  f.Line({g.xh - g.o, base});
  f.Line({g.xh, base});
  f.Line(g.tip);
  f.Line({g.xh - g.b, base});
  f.Line({g.xh - g.b + g.o, base});
  f.Arc(g.s, true);
}

void CShapeCurvedArrow::AddOutline(IPath* path) {
  AddFront(path);
  AddBack(path);
}

void CShapeCurvedArrow::Rebuild() {
  IPath* front = BeginOutline(m_group, 0);
  if (!front) return;
  // Without a second vector child both parts go into the first.
  IPath* back = GetShapeVectorChild(m_group, 1) ? BeginOutline(m_group, 1) : front;
  AddFront(front);
  AddBack(back);
  const tq_matrix matrix = GetOutlineMatrix();
  EndOutline(front, matrix);
  // When both parts share one path it must be finished only once.
  if (back != front) EndOutline(back, matrix);
  ShareOutlineStyle(m_group, 2);
}

void CShapeCurvedArrow::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                                    Viewer::CTrackerStyle* style, IRichContentEx* content) {
  tq_matrix toContent;
  GetMatrix(toContent, true);
  // If the first child cannot be drawn for tracking, the base class draws the outline instead; the
  // result for the second child is not needed.
  if (!DrawTrackingChild(context, matrix, toContent, style, GetVectorChild(0))) {
    CFigureShape::DrawOutline(context, matrix, style, content);
    return;
  }
  DrawTrackingChild(context, matrix, toContent, style, GetVectorChild(1));
}

// Gives the unflipped x of the head's inner base corner; callers apply the mirror themselves.
double CShapeCurvedArrow::HeadWidthGripX() const {
  // The grips use the parameters as they are, without the minimum sizes.
  const tq_rect box = GetLocalRect();
  const double W = box.width, H = box.height;
  const double b = W * m_headWidth / 2, t = W * m_bandWidth / 2, o = (b - t) / 2;
  const double rx = ((W - b) + o) / 2;
  const double x1 = box.x + rx + rx * std::cos(std::asin(ClampRatio(H * m_headLength / 2 / H)));
  return x1 - o;
}

void CShapeCurvedArrow::UpdateHandles(double rotationDistance) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  const double mirror = m_flip ? -1 : 1;
  // The order is a contract: DragOwnHandle takes 6 as head width, 7 as head length and 8 as band
  // width. Only these three follow the flip, since the other handles sit symmetrically.
  m_handles = {{{0, 0}, ShapeHandleBody},
               {{0, T - rotationDistance}, ShapeHandleRotation},
               {{0, T}, ShapeHandleTop},
               {{R, 0}, ShapeHandleRight},
               {{0, B}, ShapeHandleBottom},
               {{L, 0}, ShapeHandleLeft},
               {{mirror * HeadWidthGripX(), T}, ShapeHandleAdjust},
               {{mirror * R, T + box.height * m_headLength / 2}, ShapeHandleAdjust},
               {{mirror * (L + box.width * m_bandWidth / 2), T}, ShapeHandleAdjust}};
}

bool CShapeCurvedArrow::DragOwnHandle(int32_t index, const tq_point& point, uint32_t) {
  const tq_rect box = GetLocalRect();
  const double W = box.width, H = box.height;
  switch (index) {
    case 6: {
      const double x6 = (m_flip ? -1 : 1) * HeadWidthGripX();
      // Works with the distance dragged, not the absolute position. In a box 200 wide, moving the
      // grip 10 to the left adds 0.1 to the head width, or takes it away when flipped. A zero
      // width gives a non-finite value, which the setter ignores.
      const double step = (x6 - point.x) * 2 / W;
      SetHeadWidth(m_flip ? m_headWidth - step : m_headWidth + step);
      return true;
    }
    case 7:
      // Inverts the grip position from UpdateHandles: with H = 100 a point at y = -25 gives 0.5.
      SetHeadLength(2 * point.y / H + 1);
      return true;
    case 8:
      SetBandWidth(m_flip ? 1 - 2 * point.x / W : 1 + 2 * point.x / W);
      return true;
    default:
      return false;
  }
}

bool CShapeCurvedArrow::HitTestLocal(const tq_point& point, double tolerance) {
  // The ellipses are centred on the top edge and reach above the box, so this test must come first
  // to cut off their upper halves.
  if (!ShapeBoxContains(GetLocalRect(), point)) return false;
  const CGeometry g = GetGeometry();
  const tq_point p = m_flip ? tq_point{-point.x, point.y} : point;
  const tq_point radii{g.rx, g.ry};
  // Being inside exactly one ellipse means being in the strip between them. The triangles below
  // add the area under the crossing and the head.
  if (EllipseContainsPoint(p, g.c1, radii) != EllipseContainsPoint(p, g.c2, radii)) return true;
  const double B = GetLocalRect().y + GetLocalRect().height, base = g.tip.y + g.h;
  return Graphics::PointNearTriangle(p, g.s, {g.c1.x, B}, {g.c2.x, B}, tolerance) ||
         Graphics::PointNearTriangle(p, {g.xh, base}, g.tip, {g.xh - g.b, base}, tolerance);
}

bool CShapeCurvedArrow::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  const CGeometry g = GetGeometry();
  // The quad is copied because the mirroring changes its corners.
  tq_quad q = quad;
  if (m_flip)
    for (tq_point& corner : q.p) corner.x = -corner.x;
  const double B = GetLocalRect().y + GetLocalRect().height, base = g.tip.y + g.h;
  if (Graphics::TriangleIntersectsQuad({g.xh, base}, g.tip, {g.xh - g.b, base}, q)) return true;
  if (Graphics::TriangleIntersectsQuad(g.s, {g.c1.x, B}, {g.c2.x, B}, q)) return true;
  const tq_point radii{g.rx, g.ry};
  for (const tq_point& corner : q.p)
    if (EllipseContainsPoint(corner, g.c1, radii) != EllipseContainsPoint(corner, g.c2, radii)) return true;
  // Catches a quad that crosses the outer curve without having a corner in the band.
  return Graphics::ArcIntersectsQuad(g.c2, g.rx, g.ry, 0, 180, q);
}

}  // namespace Content
}  // namespace TQ
