/*
 * Builds, draws and hit-tests two solids whose look hangs on one number, the depth. The shared
 * template keeps one vector child per face: a rebuild empties the children's paths, lets the
 * concrete class fill them through AddFaces, then transforms the ones that got a figure. Depth
 * runs from -1, where the front or body fills the box, up to 1 or a smaller limit set by a narrow
 * cube. Drawing and hit tests derive the faces from the same depth and box, so a change to one
 * must be made in the other.
 */
#include "engine/content/shapes/solid_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_vector.h"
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
// Sizes the path arrays in Rebuild and AddOutline. GetFaceCount must not go past it, since Rebuild
// writes that many entries without a check.
constexpr uint32_t kMaxFaces = 3;

void AddFace(IPath* path, const tq_point* points) {
  if (path) MakePolygonFigure(path->InsertFigure(path->GetFigureCount()), points, 4, true, true);
}

// A face as its two triangles (points 0, 1, 2 and 0, 2, 3), forgiving a tenth of a unit.
bool PointOnFace(const tq_point& p, const tq_point* f) {
  return Graphics::PointNearTriangle(p, f[0], f[1], f[2], kTriangleTolerance) ||
         Graphics::PointNearTriangle(p, f[0], f[2], f[3], kTriangleTolerance);
}

bool QuadMeetsFace(const tq_quad& quad, const tq_point* f) {
  // The two triangles share the diagonal from point 0 to point 2, so the four points must run
  // round the face in order; swapping two of them would leave part of it untested.
  return Graphics::TriangleIntersectsQuad(f[0], f[1], f[2], quad) ||
         Graphics::TriangleIntersectsQuad(f[0], f[2], f[3], quad);
}

}  // namespace

// What the solids share

template <class I>
void CSolidShape<I>::SetDefaults() {
  CFigureShape<I>::SetDefaults();
  EnsureVectorChildren(this->m_group, GetFaceCount(), false);
}

template <class I>
void CSolidShape<I>::LoadOwn(PDF::IRawProps* props) {
  // Goes through the virtual setter, so a stored depth gets the limits of the concrete class. The
  // cube's limit depends on its box.
  this->SetDepth(ReadShapeNumber(props, u"P0", -0.25));
  // A group that lost a face child gets it back; the next rebuild fills it.
  EnsureVectorChildren(this->m_group, GetFaceCount(), false);
}

template <class I>
void CSolidShape<I>::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_depth);
}

template <class I>
void CSolidShape<I>::Rebuild() {
  const uint32_t count = GetFaceCount();
  // Unused entries stay null. The faces are added in the shape's own coordinates and transformed
  // afterwards, one path at a time.
  IPath* paths[kMaxFaces] = {};
  for (uint32_t i = 0; i < count; ++i) paths[i] = BeginOutline(this->m_group, i);
  AddFaces(paths);
  const tq_matrix matrix = this->GetOutlineMatrix();
  for (uint32_t i = 0; i < count; ++i) {
    // A face the depth leaves out keeps its emptied path.
    if (!paths[i] || paths[i]->GetFigureCount() == 0) continue;
    EndOutline(paths[i], matrix);
    if (i > 0) SharePenAndStroke(this->m_group, 0, i);
  }
}

template <class I>
void CSolidShape<I>::AddOutline(IPath* path) {
  // Here the faces share one path: the same pointer stands in for each child, and the figures are
  // appended one after another.
  IPath* paths[kMaxFaces] = {path, path, path};
  AddFaces(paths);
}

template <class I>
void CSolidShape<I>::DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                                 Viewer::CTrackerStyle* style, IRichContentEx*) {
  tq_matrix toContent;
  this->GetMatrix(toContent, true);
  // The call stands before the || in the loop so that a face is still drawn after an earlier one
  // succeeded; the other way round would stop at the first.
  bool drawn = false;
  for (uint32_t i = 0; i < GetFaceCount(); ++i)
    drawn = DrawTrackingChild(context, matrix, toContent, style, this->GetVectorChild(i)) || drawn;
  if (!drawn) DrawTrackingRect(context, matrix, style, this->GetLocalRect());
}

template <class I>
bool CSolidShape<I>::DragOwnHandle(int32_t, const tq_point& p, uint32_t) {
  // Reverses the handle's position. In a box 100 high the handle of depth -0.25 lies at y = -12.5,
  // and -12.5 / 50 gives -0.25 back. A box of zero height yields an infinity or NaN, which
  // SetDepth ignores.
  this->SetDepth(p.y / (this->GetLocalRect().height / 2));
  return true;
}

// Cube

double CShapeCube::MaximumDepth() const {
  const tq_rect box = GetLocalRect();
  // Solves Recess for a recess as wide as the box. For a box 50 by 100 the limit is 2 * 50 / 100 -
  // 1 = 0, and Recess at depth 0 is 50, the whole width.
  return box.width < box.height ? 2 * box.width / box.height - 1 : 1;
}

// Maps depth -1 to 0 and depth 1 to the full height. At the default -0.25 a box 100 high recedes
// by 0.375 * 100 = 37.5, both across and down.
double CShapeCube::Recess() const { return (0.5 + m_depth / 2) * GetLocalRect().height; }

int CShapeCube::OnlyFace() const {
  // The test for 1 must precede the one for MaximumDepth: in a box at least as wide as high both
  // values are 1, and the top is the face that remains.
  if (IsNearShapeParam(m_depth, -1)) return 1;
  if (IsNearShapeParam(m_depth, 1)) return 2;
  if (IsNearShapeParam(m_depth, MaximumDepth())) return 3;
  return 0;
}

void CShapeCube::SetDepth(double depth) {
  if (std::isfinite(depth)) ChangeNumber(m_depth, std::clamp(depth, -1.0, MaximumDepth()), kDepthKind);
}

void CShapeCube::SetSize(const tq_size& size) {
  // Groups the new size with the depth it may force. Narrowing a 100 by 100 cube of depth 0.5 to
  // 50 by 100 lowers the limit to 0, so the depth follows.
  const CUndoGroup group(this);
  CSolidShape::SetSize(size);
  const double u = MaximumDepth();
  if (m_depth > u) SetDepth(u);
}

void CShapeCube::GetTopFace(tq_point p[4]) const {
  const CShapeBox b(GetLocalRect());
  const double a = Recess();
  p[0] = {b.L + a, b.T}, p[1] = {b.R, b.T}, p[2] = {b.R - a, b.T + a}, p[3] = {b.L, b.T + a};
}

void CShapeCube::GetSideFace(tq_point p[4]) const {
  const CShapeBox b(GetLocalRect());
  const double a = Recess();
  p[0] = {b.R - a, b.T + a}, p[1] = {b.R, b.T}, p[2] = {b.R, b.B - a}, p[3] = {b.R - a, b.B};
}

tq_rect CShapeCube::GetFrontRect() const {
  const CShapeBox b(GetLocalRect());
  const double a = Recess();
  return {b.L, b.T + a, b.W - a, b.H - a};
}

// Children 0, 1 and 2 hold the side, front and top faces, painted in that order.
void CShapeCube::AddFaces(IPath** paths) {
  tq_point top[4], side[4];
  GetTopFace(top);
  GetSideFace(side);
  switch (OnlyFace()) {
    case 1:
      if (paths[1]) paths[1]->AddRect(GetLocalRect(), true, true);
      return;
    case 2:
      AddFace(paths[2], top);
      return;
    case 3:
      AddFace(paths[0], side);
      return;
    default:
      AddFace(paths[0], side);
      if (paths[1]) paths[1]->AddRect(GetFrontRect(), true, true);
      AddFace(paths[2], top);
  }
}

tq_point CShapeCube::GetDepthHandle() const { return {GetLocalRect().x, GetLocalRect().y + Recess()}; }

void CShapeCube::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  // The top left and bottom right corners of the box get no handle, since the receding faces cut
  // them off.
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, b.T - d}, ShapeHandleRotation},
                    {{0, b.T}, ShapeHandleTop},
                    {{b.R, b.T}, ShapeHandleTopRight},
                    {{b.R, 0}, ShapeHandleRight},
                    {{0, b.B}, ShapeHandleBottom},
                    {{b.L, b.B}, ShapeHandleBottomLeft},
                    {{b.L, 0}, ShapeHandleLeft},
                    {GetDepthHandle(), ShapeHandleAdjust}});
}

bool CShapeCube::HitTestLocal(const tq_point& point, double) {
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  // The front, the top and the side in turn, each face made only when the point gets that far.
  const int only = OnlyFace();
  if (only == 1) return true;
  if (only == 0 && ShapeRectHolds(point, GetFrontRect())) return true;
  tq_point face[4];
  if (only != 3) {
    GetTopFace(face);
    if (PointOnFace(point, face)) return true;
    if (only == 2) return false;
  }
  GetSideFace(face);
  return PointOnFace(point, face);
}

bool CShapeCube::HitTestQuadLocal(const tq_quad& quad) {
  if (!Graphics::QuadIntersectsRect(quad, GetLocalRect())) return false;
  tq_point top[4], side[4];
  GetTopFace(top);
  GetSideFace(side);
  switch (OnlyFace()) {
    case 1:
      return true;
    case 2:
      return QuadMeetsFace(quad, top);
    case 3:
      return QuadMeetsFace(quad, side);
    default:
      return Graphics::QuadIntersectsRect(quad, GetFrontRect()) || QuadMeetsFace(quad, top) ||
             QuadMeetsFace(quad, side);
  }
}

// Cylinder

double CShapeCylinder::EndRadius() const { return (0.5 + m_depth / 2) * GetLocalRect().height / 2; }

void CShapeCylinder::SetDepth(double depth) {
  if (std::isfinite(depth)) ChangeNumber(m_depth, std::clamp(depth, -1.0, 1.0), kDepthKind);
}

// Child 0 holds the body, child 1 the cap painted over it. The depth is compared exactly: a
// cylinder just above -1 keeps a thin cap.
void CShapeCylinder::AddFaces(IPath** paths) {
  const CShapeBox b(GetLocalRect());
  if (m_depth == -1) {
    if (paths[0]) paths[0]->AddRect(GetLocalRect(), true, true);
    return;
  }
  if (m_depth == 1) {
    if (paths[1]) paths[1]->AddEllipse(GetLocalRect(), true, true);
    return;
  }
  const double ry = EndRadius();
  if (paths[0]) {
    IFigure* body = paths[0]->InsertFigure(paths[0]->GetFigureCount());
    body->SetStartPoint({b.L, b.T + ry});
    body->SetClosed(true);
    body->SetFilled(true);
    AppendArc(body, {b.R, b.T + ry}, {b.W / 2, ry}, true, true);
    AppendLine(body, {b.R, b.B - ry}, true);
    AppendArc(body, {b.L, b.B - ry}, {b.W / 2, ry}, true, true);
    AppendLine(body, {b.L, b.T + ry}, true);
  }
  if (paths[1]) paths[1]->AddEllipse({b.L, b.T, b.W, 2 * ry}, true, true);
}

tq_point CShapeCylinder::GetDepthHandle() const { return {0, GetLocalRect().y + 2 * EndRadius()}; }

void CShapeCylinder::UpdateHandles(double d) {
  const CShapeBox b(GetLocalRect());
  m_handles.assign({{{0, 0}, ShapeHandleBody},
                    {{0, b.T - d}, ShapeHandleRotation},
                    {{0, b.T}, ShapeHandleTop},
                    {{b.R, 0}, ShapeHandleRight},
                    {{0, b.B}, ShapeHandleBottom},
                    {{b.L, 0}, ShapeHandleLeft},
                    {GetDepthHandle(), ShapeHandleAdjust}});
}

bool CShapeCylinder::HitTestLocal(const tq_point& point, double) {
  const CShapeBox b(GetLocalRect());
  if (!ShapeRectHolds(point, GetLocalRect())) return false;
  if (m_depth == -1) return true;
  if (m_depth == 1) return Graphics::PointInEllipse(b.W / 2, b.H / 2, point);
  const double ry = EndRadius();
  // Between the two end ellipses the body is a plain rectangle; points above or below it are
  // tested against the ellipses centred on its upper and lower edges.
  if (ShapeRectHolds(point, {b.L, b.T + ry, b.W, b.H - 2 * ry})) return true;
  if (!(ry > 0)) return false;
  return EllipseContainsPoint(point, {0, b.T + ry}, {b.W / 2, ry}) ||
         EllipseContainsPoint(point, {0, b.B - ry}, {b.W / 2, ry});
}

bool CShapeCylinder::HitTestQuadLocal(const tq_quad& quad) {
  const CShapeBox b(GetLocalRect());
  if (m_depth == -1) return Graphics::QuadIntersectsRect(quad, GetLocalRect());
  if (m_depth == 1) return Graphics::EllipseHitTest(b.W / 2, b.H / 2, quad);
  const double ry = EndRadius();
  if (Graphics::QuadIntersectsRect(quad, {b.L, b.T + ry, b.W, b.H - 2 * ry})) return true;
  if (!(ry > 0)) return false;
  return Graphics::EllipseHitTestAt({0, b.T + ry}, b.W / 2, ry, quad) ||
         Graphics::EllipseHitTestAt({0, b.B - ry}, b.W / 2, ry, quad);
}

// The member bodies stand in this source file, so each interface used with the template needs its
// instantiation here for other files to link.
template class CSolidShape<IShapeCube>;
template class CSolidShape<IShapeCylinder>;

}  // namespace Content
}  // namespace TQ
