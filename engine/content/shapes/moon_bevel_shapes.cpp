/*
 * Builds the outlines, handles and hit tests of the moon and the bevel from the local box, whose
 * centre is the origin. Both shapes keep one number relative to the box's width, and loading and
 * dragging pass it through a setter that drops non-finite values and brings the rest into range.
 * The moon draws one figure of arcs around the middle of its right edge. The bevel sorts its faces
 * into three paths, one per vector child, and its limit depends on the box, so a new size can
 * lower the stored width.
 */
#include "engine/content/shapes/moon_bevel_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_vector.h"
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

void AddPolygon(IPath* path, std::initializer_list<tq_point> points) {
  MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points.begin(),
                    static_cast<uint32_t>(points.size()), true, true);
}

}  // namespace

// Moon

void CShapeMoon::SetThickness(double value) {
  if (!std::isfinite(value)) return;
  ChangeNumber(m_thickness, std::clamp(value, 0.05, 1.0), kThicknessKind);
}

void CShapeMoon::LoadOwn(PDF::IRawProps* props) {
  // Loading goes through the setter too, so a stored 3 is cut to 1 and a value that is not finite
  // leaves the member as it was.
  SetThickness(ReadShapeNumber(props, u"P0", 0.25));
  EnsureOutlineChild();
}

void CShapeMoon::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_thickness); }

void CShapeMoon::AddOutline(IPath* path) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  // Both ellipses are centred on the middle of the right edge, so the outer one's horizontal
  // radius is the whole width. The figure runs from the bottom right over the left middle to the
  // top right, then back along the cut-out.
  const tq_point outer{box.width, box.height / 2};
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint({R, B});
  AppendArc(figure, {L, 0}, outer, true, true);
  AppendArc(figure, {R, T}, outer, true, true);
  const double ri = InnerRadius();
  if (ri >= 3) {
    const tq_point inner{ri, box.height / 2};
    // The way back turns the sweep flag round, so that the inner arcs bulge to the left like the
    // outer ones. At width 100 and thickness 0.25 the radius is 75 and the cut-out ends 25 from
    // the left edge.
    AppendArc(figure, {R - ri, 0}, inner, false, true);
    AppendArc(figure, {R, B}, inner, false, true);
  } else {
    // Without a cut-out a straight right edge completes the half ellipse.
    AppendLine(figure, {R, B}, true);
  }
  figure->SetClosed(true);
  figure->SetFilled(true);
}

void CShapeMoon::UpdateHandles(double rotationDistance) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  m_handles = {{{0, 0}, ShapeHandleBody},
               {{0, T - rotationDistance}, ShapeHandleRotation},
               {{0, T}, ShapeHandleTop},
               {{R, 0}, ShapeHandleRight},
               {{0, B}, ShapeHandleBottom},
               {{L, 0}, ShapeHandleLeft},
               {{L + m_thickness * box.width, 0}, ShapeHandleAdjust}};
}

bool CShapeMoon::DragOwnHandle(int32_t, const tq_point& point, uint32_t) {
  const tq_rect box = GetLocalRect();
  // The inverse of the adjust handle's place: 25 from the left edge of a box 100 wide gives 0.25.
  // A zero width makes the quotient non-finite, which the setter ignores.
  SetThickness((point.x - box.x) / box.width);
  return true;
}

bool CShapeMoon::HitTestLocal(const tq_point& point, double) {
  const tq_rect box = GetLocalRect();
  if (!ShapeBoxContains(box, point)) return false;
  const tq_point centre{box.x + box.width, 0};
  if (!EllipseContainsPoint(point, centre, {box.width, box.height / 2})) return false;
  const double ri = InnerRadius();
  // Testing the radius first also keeps a radius of 0, reached at thickness 1, out of the ellipse
  // test's division.
  return ri < 3 || !EllipseContainsPoint(point, centre, {ri, box.height / 2});
}

bool CShapeMoon::HitTestQuadLocal(const tq_quad& quad) {
  const tq_rect box = GetLocalRect();
  if (!Graphics::QuadIntersectsRect(quad, box)) return false;
  const tq_point centre{box.x + box.width, 0}, outer{box.width, box.height / 2};
  const double ri = InnerRadius();
  for (const tq_point& corner : quad.p) {
    // The ellipses reach past the box's right edge, where nothing is drawn.
    if (!box.Contains(corner)) continue;
    const bool inOuter = EllipseContainsPoint(corner, centre, outer);
    const bool inInner = ri >= 3 && EllipseContainsPoint(corner, centre, {ri, box.height / 2});
    // The inner ellipse lies within the outer one, so a corner in both is in the cut-out and a
    // corner in just one is on the moon.
    if (inOuter != inInner) return true;
  }
  // A large quadrilateral can cross the moon with no corner on it, so the outer edge is tested as
  // well.
  return Graphics::ArcIntersectsQuad(centre, outer.x, outer.y, 90, 180, quad);
}

// Bevel

double CShapeBevel::MaximumWidth() const {
  const tq_rect box = GetLocalRect();
  // The faces are width * box.width / 2 deep on all four sides, so a wide box must stop where that
  // reaches half its height: 200 by 100 gives 0.5, a depth of 50.
  return box.width > box.height ? box.height / box.width : 1;
}

void CShapeBevel::SetBevelWidth(double value) {
  if (!std::isfinite(value)) return;
  ChangeNumber(m_bevelWidth, std::min(std::max(value, 0.0), MaximumWidth()), kBevelWidthKind);
}

void CShapeBevel::SetSize(const tq_size& size) {
  const CUndoGroup group(this);
  // The size goes first because MaximumWidth reads the new box. A square at 0.8 stretched to twice
  // its width gets the limit 0.5 and the bevel follows; undoing the stretch by another resize does
  // not bring 0.8 back.
  CFigureShape::SetSize(size);
  if (m_bevelWidth > MaximumWidth()) SetBevelWidth(MaximumWidth());
}

bool CShapeBevel::HitTestQuadLocal(const tq_quad& quad) {
  return Graphics::QuadIntersectsRect(quad, GetLocalRect());
}

void CShapeBevel::SetDefaults() {
  CFigureShape::SetDefaults();
  AppendVectorChild();
  AppendVectorChild();
}

void CShapeBevel::LoadOwn(PDF::IRawProps* props) {
  // The setter's limit comes from the box, so the size has to be in place before this runs.
  SetBevelWidth(ReadShapeNumber(props, u"P0", 0.25));
  EnsureOutlineChild();
  // Child 1 is checked before child 2, so that appending fills the places in order.
  if (!GetShapeVectorChild(m_group, 1)) AppendVectorChild();
  if (!GetShapeVectorChild(m_group, 2)) AppendVectorChild();
}

void CShapeBevel::SaveParams(PDF::IRawProps* props) { WriteShapeNumber(props, u"P0", m_bevelWidth); }

void CShapeBevel::AddFaces(IPath* inner, IPath* leftTop, IPath* rightBottom) const {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  const double W = box.width, H = box.height, p = m_bevelWidth, d = p * W / 2;
  const tq_point TL{L, T}, TR{R, T}, BL{L, B}, BR{R, B}, O{0, 0};
  // Without depth the box is one plain face and the two border paths stay empty.
  if (IsNearShapeParam(p, 0)) {
    inner->AddRect(box, true, true);
    return;
  }
  // The square goes before the ridge cases: its ridge would shrink to a point and leave their
  // four-point faces with two equal corners.
  if (IsNearShapeParam(p, 1) && std::fabs(W - H) < 0.001) {
    AddPolygon(leftTop, {TL, O, BL});
    AddPolygon(leftTop, {TL, O, TR});
    AddPolygon(rightBottom, {TR, O, BR});
    AddPolygon(rightBottom, {BL, O, BR});
    return;
  }
  if (IsNearShapeParam(p, 1)) {
    // A ridge down the middle of a box higher than wide.
    const tq_point top{0, T + d}, bottom{0, B - d};
    AddPolygon(leftTop, {TL, top, TR});
    AddPolygon(leftTop, {TL, top, bottom, BL});
    AddPolygon(rightBottom, {BL, bottom, BR});
    AddPolygon(rightBottom, {TR, top, bottom, BR});
    return;
  }
  const double k = MaximumWidth();
  if (k < 1 && IsNearShapeParam(p, k)) {
    // A ridge across the middle of a box wider than high.
    const tq_point left{L + d, 0}, right{R - d, 0};
    AddPolygon(leftTop, {TL, left, BL});
    AddPolygon(leftTop, {TL, left, right, TR});
    AddPolygon(rightBottom, {TR, right, BR});
    AddPolygon(rightBottom, {BL, left, right, BR});
    return;
  }
  // Between the limits four slanted faces surround a rectangle: a 100 by 100 box at 0.25 has d =
  // 12.5 and an inner rectangle of 75 by 75.
  const tq_point iTL{L + d, T + d}, iTR{R - d, T + d}, iBL{L + d, B - d}, iBR{R - d, B - d};
  AddPolygon(leftTop, {TL, iTL, iBL, BL});
  AddPolygon(leftTop, {TL, iTL, iTR, TR});
  AddPolygon(rightBottom, {TR, iTR, iBR, BR});
  AddPolygon(rightBottom, {BL, iBL, iBR, BR});
  inner->AddRect(tq_rect(L + d, T + d, W - 2 * d, H - 2 * d), true, true);
}

void CShapeBevel::AddOutline(IPath* path) { AddFaces(path, path, path); }

void CShapeBevel::Rebuild() {
  IPath* paths[3] = {BeginOutline(m_group, 0), nullptr, nullptr};
  if (!paths[0]) return;
  // A missing second or third child draws its faces into the first.
  for (uint32_t i = 1; i < 3; ++i)
    paths[i] = GetShapeVectorChild(m_group, i) ? BeginOutline(m_group, i) : paths[0];
  AddFaces(paths[0], paths[1], paths[2]);
  const tq_matrix matrix = GetOutlineMatrix();
  for (uint32_t i = 0; i < 3; ++i) {
    // A path shared with the first child is ended once, with that child.
    if (i > 0 && paths[i] == paths[0]) continue;
    // A ridge leaves the inner path empty and width 0 leaves the border paths empty. Their
    // children then lose their path, so no faces of an earlier width stay behind.
    if (paths[i]->GetFigureCount() > 0)
      EndOutline(paths[i], matrix);
    else
      GetShapeVectorChild(m_group, i)->AttachPath(nullptr);
  }
  ShareOutlineStyle(m_group, 3);
}

void CShapeBevel::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                              Viewer::CTrackerStyle* style, IRichContentEx* content) {
  tq_matrix toContent;
  GetMatrix(toContent, true);
  bool drawn = false;
  // The |= does not short-circuit, so the remaining children are still drawn after the first
  // success.
  for (uint32_t i = 0; i < 3; ++i)
    drawn |= DrawTrackingChild(context, matrix, toContent, style, GetVectorChild(i));
  if (!drawn) CFigureShape::DrawOutline(context, matrix, style, content);
}

void CShapeBevel::UpdateHandles(double rotationDistance) {
  const tq_rect box = GetLocalRect();
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height;
  m_handles = {{{0, 0}, ShapeHandleBody},
               {{0, T - rotationDistance}, ShapeHandleRotation},
               {{0, T}, ShapeHandleTop},
               {{R, T}, ShapeHandleTopRight},
               {{R, 0}, ShapeHandleRight},
               {{R, B}, ShapeHandleBottomRight},
               {{0, B}, ShapeHandleBottom},
               {{L, B}, ShapeHandleBottomLeft},
               {{L, 0}, ShapeHandleLeft},
               {{L, T}, ShapeHandleTopLeft},
               {{L + m_bevelWidth * box.width / 2, T}, ShapeHandleAdjust}};
}

bool CShapeBevel::DragOwnHandle(int32_t, const tq_point& point, uint32_t) {
  // The handle stands at L + width * box.width / 2 with L = -box.width / 2, solved here for the
  // width: x = -37.5 in a box 100 wide gives 0.25. Past the middle the result exceeds 1 and the
  // setter cuts it.
  SetBevelWidth(1 + 2 * point.x / GetLocalRect().width);
  return true;
}

}  // namespace Content
}  // namespace TQ
