#include "engine/content/shapes/arc_shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/content/paths/path.h"
#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kMinSweep = 15, kMaxSweep = 345;

double Normalise(double degrees) {
  double normal = std::fmod(degrees, 360.0);
  if (normal < 0) normal += 360.0;
  return normal >= 360.0 ? 0 : normal;
}

}  // namespace

// Arc

void CShapeArc::SetStartAngle(double degrees) {
  if (!std::isfinite(degrees)) return;
  ChangeNumber(m_start, Normalise(degrees), kStartKind);
}

void CShapeArc::SetSweepAngle(double degrees) {
  if (!std::isfinite(degrees)) return;
  ChangeNumber(m_sweep, std::clamp(degrees, kMinSweep, kMaxSweep), kSweepKind);
}

void CShapeArc::AddOutline(IPath* path) {
  const double rx = std::fabs(m_keys.size.width) / 2, ry = std::fabs(m_keys.size.height) / 2;
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  const double a0 = m_start * M_PI / 180;
  figure->SetStartPoint({std::cos(a0) * rx, std::sin(a0) * ry});
  AppendArcByQuarters(figure, {rx, ry}, m_start, m_sweep, false, true);
  figure->SetFilled(false);
  figure->SetClosed(false);
}

void CShapeArc::LoadOwn(PDF::IRawProps* props) {
  m_start = Normalise(ReadShapeNumber(props, u"P0", 0));
  m_sweep = std::clamp(Normalise(ReadShapeNumber(props, u"P1", 0)), kMinSweep, kMaxSweep);
  EnsureOutlineChild();
}

void CShapeArc::SaveParams(PDF::IRawProps* props) {
  WriteShapeNumber(props, u"P0", m_start);
  WriteShapeNumber(props, u"P1", m_sweep);
}

bool CShapeArc::HitTestLocal(const tq_point& point, double tolerance) {
  const double rx = std::fabs(m_keys.size.width) / 2, ry = std::fabs(m_keys.size.height) / 2;
  return Graphics::PointNearArc(point, {0, 0}, rx, ry, m_start, m_sweep, tolerance);
}

bool CShapeArc::HitTestQuadLocal(const tq_quad& quad) {
  const double rx = std::fabs(m_keys.size.width) / 2, ry = std::fabs(m_keys.size.height) / 2;
  return Graphics::ArcIntersectsQuad({0, 0}, rx, ry, m_start, m_sweep, quad);
}

// Curve

void CShapeCurve::ResetControlPoints() {
  m_control1 = {m_keys.size.width / 2, 0};
  m_control2 = {m_keys.size.width / 2, m_keys.size.height};
}

void CShapeCurve::SetDefaults() {
  m_keys.size = {100, 100};
  ResetControlPoints();
  AppendVectorChild();
}

void CShapeCurve::SetSize(const tq_size& size) {
  if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
  tq_size v{LimitShapeCoordinate(size.width), LimitShapeCoordinate(size.height)};
  if (std::fabs(v.width) < 6 && std::fabs(v.height) < 6) v.width = v.width <= 0 ? -6 : 6;
  if (std::fabs(v.width - m_keys.size.width) < 0.001 && std::fabs(v.height - m_keys.size.height) < 0.001)
    return;
  ChangeSize(v);
}

void CShapeCurve::SetControlPoint1(const tq_point& point) {
  ChangePoint(m_control1, LimitShapePoint(point), kControl1Kind);
}
void CShapeCurve::SetControlPoint2(const tq_point& point) {
  ChangePoint(m_control2, LimitShapePoint(point), kControl2Kind);
}

tq_matrix CShapeCurve::GetOutlineMatrix() const {
  return tq_matrix::MakeTranslate(m_keys.position.x, m_keys.position.y);
}

void CShapeCurve::AddOutline(IPath* path) {
  StartCurveFigure(path->InsertFigure(path->GetFigureCount()), {0, 0}, m_control1, m_control2,
                   {m_keys.size.width, m_keys.size.height});
}

void CShapeCurve::LoadOwn(PDF::IRawProps* props) {
  ResetControlPoints();
  ReadShapePoint(props, u"P0", m_control1);
  ReadShapePoint(props, u"P1", m_control2);
  EnsureVectorChildren(m_group, 1, false);
}

void CShapeCurve::SaveParams(PDF::IRawProps* props) {
  WriteShapePoint(props, u"P0", m_control1);
  WriteShapePoint(props, u"P1", m_control2);
}

bool CShapeCurve::HitTestLocal(const tq_point& point, double tolerance) {
  const tq_point end{m_keys.size.width, m_keys.size.height};
  return Graphics::PointNearCubic(point, {0, 0}, m_control1, m_control2, end, tolerance);
}

bool CShapeCurve::HitTestQuadLocal(const tq_quad& quad) {
  const tq_point end{m_keys.size.width, m_keys.size.height};
  return Graphics::CubicIntersectsQuad({0, 0}, m_control1, m_control2, end, quad);
}

}  // namespace Content
}  // namespace TQ
