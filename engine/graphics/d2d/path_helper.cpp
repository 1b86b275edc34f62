/*
 * Builds a Direct2D path geometry from drawing calls and then answers geometric questions about
 * it: hit tests, overlap, containment, bounds and boolean combination. The path calls append to
 * the shared D2DPath state in m_path, and a query goes through GetGeometry, which ends a path
 * still open, so drawing comes first and queries after. Comparisons with quads and rectangles
 * build a temporary probe helper and relate the two geometries. CSimplifiedGeometrySink runs the
 * other way, turning the figures Direct2D produces back into IPathDrawer calls.
 */
#include "engine/graphics/d2d/path_helper.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Graphics {
namespace {

// Largest error, in the units of the geometry, that Direct2D may make when it approximates curves
// with lines; the queries, combinations and area computations here pass it.
constexpr float kTolerance = 0.25f;

D2D1_MATRIX_3X2_F ToD2D(const tq_matrix& m) {
  return {float(m.a), float(m.b), float(m.c), float(m.d), float(m.e), float(m.f)};
}

D2D1_POINT_2F ToPoint(const tq_point& p) { return {float(p.x), float(p.y)}; }

// A null `other` fails the cast as well, so it raises ErrorInvalidParam just as a foreign
// IPathHelper implementation does.
CD2DPathHelper* AsHelper(IPathHelper* other) {
  auto* helper = dynamic_cast<CD2DPathHelper*>(other);
  if (!helper) ThrowEngineError(ErrorInvalidParam);
  return helper;
}

}  // namespace

// The matrix serves only to snap points to device pixels; the geometry itself stays in the
// caller's coordinates. The inverse is computed once here because Snap needs it for each point.
CD2DPathHelper::CD2DPathHelper(ID2D1Factory* factory, const tq_matrix* matrix) : m_factory(factory) {
  if (!factory) ThrowEngineError(ErrorInvalidParam);
  m_path.Init(false);
  m_path.NewGeometry(factory);
  if (matrix) {
    m_matrix = *matrix;
    m_hasMatrix = true;
    m_matrix.GetInverse(m_inverse);
  }
}

// Moves a point to the centre of its device pixel and back into user space. With a plain scale of
// 2, x = 3.3 becomes 6.6 on the device, snaps to 6.5 and returns as 3.25. Under a rotated matrix,
// or without one, the point passes unchanged.
D2D1_POINT_2F CD2DPathHelper::Snap(const tq_point& point) const {
  if (!m_hasMatrix || m_matrix.IsRotated()) return ToPoint(point);
  tq_point device = point;
  m_matrix.TransformPoint(device);
  device.x = std::floor(device.x) + 0.5;
  device.y = std::floor(device.y) + 0.5;
  m_inverse.TransformPoint(device);
  return ToPoint(device);
}

void CD2DPathHelper::MoveTo(const tq_point& point, bool filled) {
  const D2D1_POINT_2F p = Snap(point);
  m_path.MoveTo(p.x, p.y, filled);
}

void CD2DPathHelper::LineTo(const tq_point& point) {
  const D2D1_POINT_2F p = Snap(point);
  m_path.LineTo(p.x, p.y);
}

void CD2DPathHelper::QuarterArcTo(const tq_point& point) {
  const D2D1_POINT_2F p = Snap(point);
  // Radii come from the snapped end point, so the arc fits the point it really ends at: from (10,
  // 10) to (30, 20) they are 20 and 10.
  const D2D1_SIZE_F radii = {std::fabs(p.x - m_path.current.x), std::fabs(p.y - m_path.current.y)};
  m_path.ArcTo(p, radii, 0, true, false);
}

void CD2DPathHelper::Rectangle(const tq_rect& rect, bool filled) {
  const tq_point corners[4] = {{rect.x, rect.y},
                               {rect.x + rect.width, rect.y},
                               {rect.x + rect.width, rect.y + rect.height},
                               {rect.x, rect.y + rect.height}};
  MoveTo(corners[0], filled);
  for (int i = 1; i < 4; ++i) LineTo(corners[i]);
  ClosePath(true);
}

void CD2DPathHelper::ClosePath(bool close) { m_path.Close(close); }

// Unlike MoveTo and LineTo, curve points are not snapped and keep their exact coordinates.
void CD2DPathHelper::CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) {
  m_path.CurveTo(float(control1.x), float(control1.y), float(control2.x), float(control2.y), float(end.x),
                 float(end.y));
}

void CD2DPathHelper::CurveToEnd(const tq_point& control1, const tq_point& end) {
  CurveTo(control1, end, end);
}

void CD2DPathHelper::CurveToStart(const tq_point& control2, const tq_point& end) {
  CurveTo({m_path.current.x, m_path.current.y}, control2, end);
}

void CD2DPathHelper::AddQuads(IRegion* region) {
  if (!region) return;
  tq_array<tq_quad>& quads = region->GetQuads();
  for (uint32_t i = 0; i < quads.Count(); ++i) AddQuad(quads[i]);
}

void CD2DPathHelper::AddQuad(const tq_quad& quad) {
  MoveTo(quad.p[0], true);
  LineTo(quad.p[1]);
  // Quads hold their corners row by row, so corner 3 precedes corner 2 to follow the outline;
  // plain index order would make the figure cross itself.
  LineTo(quad.p[3]);
  LineTo(quad.p[2]);
  ClosePath(true);
}

void CD2DPathHelper::EndPath(bool evenOdd) {
  // Skips a path that has already ended and has no sink open, so a repeated call does not end it
  // twice.
  if (!m_path.pathEnded || m_path.sink) m_path.End(evenOdd, false);
}

ID2D1Geometry* CD2DPathHelper::GetGeometry() {
  // A path that is still open is ended here with the fill rule EndPath(false) would give; call
  // EndPath(true) beforehand when even-odd is wanted.
  if (m_path.sink) m_path.End(false, false);
  if (!m_path.geometry) ThrowEngineError(ErrorLibrary);
  return m_path.geometry.Get();
}

// The relation reads from this geometry's side: IS_CONTAINED means this one lies inside `other`,
// CONTAINS means it encloses `other`.
int32_t CD2DPathHelper::Relate(ID2D1Geometry* other) {
  D2D1_GEOMETRY_RELATION relation = D2D1_GEOMETRY_RELATION_UNKNOWN;
  if (FAILED(GetGeometry()->CompareWithGeometry(other, nullptr, kTolerance, &relation)))
    ThrowEngineError(ErrorLibrary);
  return int32_t(relation);
}

bool CD2DPathHelper::HitTest(const tq_point& point, const double& strokeWidth) {
  ID2D1Geometry* geometry = GetGeometry();
  bool inside = false;
  if (SUCCEEDED(geometry->FillContainsPoint(ToPoint(point), nullptr, kTolerance, &inside)) && inside)
    return true;
  // Written as a negation so that a NaN width also counts as no stroke.
  if (!(strokeWidth > 0)) return false;
  inside = false;
  if (FAILED(geometry->StrokeContainsPoint(ToPoint(point), float(strokeWidth), nullptr, nullptr, kTolerance,
                                           &inside)))
    return false;
  return inside;
}

bool CD2DPathHelper::IntersectsQuad(const tq_quad& quad) {
  ISmartPtr<CD2DPathHelper> probe =
      ISmartPtr<CD2DPathHelper>::Adopt(new CD2DPathHelper(m_factory.Get(), nullptr));
  probe->AddQuad(quad);
  const int32_t relation = Relate(probe->GetGeometry());
  // Relies on the order of the Direct2D enum: unknown (0) and disjoint (1) fall below IS_CONTAINED
  // (2), while contains (3) and overlap (4) lie above it.
  return relation >= D2D1_GEOMETRY_RELATION_IS_CONTAINED;
}

bool CD2DPathHelper::IntersectsQuads(IRegion* region) {
  ISmartPtr<CD2DPathHelper> probe =
      ISmartPtr<CD2DPathHelper>::Adopt(new CD2DPathHelper(m_factory.Get(), nullptr));
  probe->AddQuads(region);
  const int32_t relation = Relate(probe->GetGeometry());
  return relation >= D2D1_GEOMETRY_RELATION_IS_CONTAINED;
}

bool CD2DPathHelper::CompareWith(IPathHelper* other, bool containedOnly) {
  const int32_t relation = Relate(AsHelper(other)->GetGeometry());
  if (containedOnly) return relation == D2D1_GEOMETRY_RELATION_IS_CONTAINED;
  return relation >= D2D1_GEOMETRY_RELATION_IS_CONTAINED;
}

bool CD2DPathHelper::ContainsRect(const tq_rect& rect, const tq_matrix* matrix) {
  ISmartPtr<CD2DPathHelper> probe =
      ISmartPtr<CD2DPathHelper>::Adopt(new CD2DPathHelper(m_factory.Get(), nullptr));
  // Corners go in row order, as AddQuad expects. The matrix is applied to the quad rather than to
  // a rectangle, so a rotated rectangle is tested by its true outline and not by its bounding box.
  tq_quad quad = {{{rect.x, rect.y},
                   {rect.x + rect.width, rect.y},
                   {rect.x, rect.y + rect.height},
                   {rect.x + rect.width, rect.y + rect.height}}};
  if (matrix) matrix->TransformQuad(quad);
  probe->AddQuad(quad);
  return Relate(probe->GetGeometry()) == D2D1_GEOMETRY_RELATION_CONTAINS;
}

void CD2DPathHelper::Transform(const tq_matrix& matrix) {
  // Called for its effects: it ends an open path and raises an error when there is no geometry to
  // transform.
  GetGeometry();
  m_path.Transform(m_factory.Get(), ToD2D(matrix));
}

// Combines this geometry with `other` and maps the result by `matrix`. With a target, the outline
// is sent there and this path keeps its geometry; without one, the result replaces it.
void CD2DPathHelper::Combine(IPathHelper* other, const tq_matrix& matrix, int32_t mode, IPathDrawer* target) {
  ID2D1Geometry* otherGeometry = AsHelper(other)->GetGeometry();
  ID2D1Geometry* geometry = GetGeometry();
  if (mode < PathCombineUnion || mode > PathCombineExclude) ThrowEngineError(ErrorInvalidParam);
  // The cast needs the PathCombine values to match D2D1_COMBINE_MODE number for number.
  const auto combine = D2D1_COMBINE_MODE(mode);
  if (target) {
    // The sink ends the target's path when it goes, also after a refusal.
    TComPtr<CSimplifiedGeometrySink> sink =
        TComPtr<CSimplifiedGeometrySink>::Adopt(new CSimplifiedGeometrySink(target, matrix));
    if (FAILED(geometry->CombineWithGeometry(otherGeometry, combine, nullptr, kTolerance, sink.Get())))
      ThrowEngineError(ErrorLibrary);
    return;
  }
  TComPtr<ID2D1PathGeometry> result;
  if (FAILED(m_factory->CreatePathGeometry(result.ReleaseAndGetAddressOf())) || !result)
    ThrowEngineError(ErrorLibrary);
  TComPtr<ID2D1GeometrySink> sink;
  if (FAILED(result->Open(sink.ReleaseAndGetAddressOf())) || !sink) ThrowEngineError(ErrorLibrary);
  if (FAILED(geometry->CombineWithGeometry(otherGeometry, combine, nullptr, kTolerance, sink.Get())))
    ThrowEngineError(ErrorLibrary);
  sink->Close();
  // Replaced only after the combination has succeeded, since the old geometry is one of its inputs
  // and a failure must leave it in place.
  m_path.geometry = result;
  m_path.shape = D2DPath::ShapeOther;
  Transform(matrix);
}

void CD2DPathHelper::GetBounds(tq_rect& bounds, const double& strokeWidth) {
  // Zeroed first, so a failed query or an empty geometry yields an empty rectangle at the origin.
  bounds = tq_rect{0, 0, 0, 0};
  D2D1_RECT_F box = {};
  const float width = strokeWidth > 0 ? float(strokeWidth) : 0.f;
  if (FAILED(GetGeometry()->GetWidenedBounds(width, nullptr, nullptr, kTolerance, &box))) return;
  // An empty geometry has inverted (infinite) bounds.
  if (!(box.right >= box.left) || !(box.bottom >= box.top) || !std::isfinite(box.left) ||
      !std::isfinite(box.right))
    return;
  bounds = tq_rect{box.left, box.top, double(box.right) - box.left, double(box.bottom) - box.top};
}

// Returns a new helper with one reference for the caller; this one keeps its geometry. The copy
// has no snapping matrix.
IPathHelper* CD2DPathHelper::Transformed(const tq_matrix& matrix) {
  ID2D1Geometry* geometry = GetGeometry();
  auto* copy = new CD2DPathHelper(m_factory.Get(), nullptr);
  ISmartPtr<CD2DPathHelper> hold = ISmartPtr<CD2DPathHelper>::Adopt(copy);
  // The constructor has opened a path on the copy; it must be ended before its geometry is
  // replaced, or GetGeometry would still find a sink.
  copy->m_path.End(false, false);
  const D2D1_MATRIX_3X2_F transform = ToD2D(matrix);
  TComPtr<ID2D1TransformedGeometry> transformed;
  if (FAILED(
          m_factory->CreateTransformedGeometry(geometry, &transform, transformed.ReleaseAndGetAddressOf())) ||
      !transformed)
    ThrowEngineError(ErrorLibrary);
  copy->m_path.geometry = transformed;
  copy->m_path.shape = m_path.shape;
  return hold.Detach();
}

// Area of the intersection divided by the area of this path or of `other`: a shared area of 20
// over a base of 80 gives 0.25.
double CD2DPathHelper::OverlapRatio(IPathHelper* other, bool relativeToThis) {
  CD2DPathHelper* that = AsHelper(other);
  ISmartPtr<CD2DPathHelper> shared =
      ISmartPtr<CD2DPathHelper>::Adopt(new CD2DPathHelper(m_factory.Get(), nullptr));
  shared->m_path.End(false, false);
  shared->m_path.geometry = GetGeometry();
  // Combine runs on the temporary helper, so the result replaces only that helper's geometry and
  // neither operand changes.
  shared->Combine(that, tq_matrix(1, 0, 0, 1, 0, 0), PathCombineIntersect, nullptr);
  float a = 0, b = 0;
  if (FAILED(shared->GetGeometry()->ComputeArea(nullptr, kTolerance, &a))) ThrowEngineError(ErrorLibrary);
  ID2D1Geometry* base = relativeToThis ? GetGeometry() : that->GetGeometry();
  if (FAILED(base->ComputeArea(nullptr, kTolerance, &b))) ThrowEngineError(ErrorLibrary);
  // Areas under 0.001 count as zero to avoid dividing by almost nothing: two such areas give 0,
  // and a tiny base alone gives 1 if the shared area is positive.
  if (std::fabs(a) < 0.001 && std::fabs(b) < 0.001) return 0;
  if (std::fabs(b) < 0.001) return a > 0 ? 1 : 0;
  return double(a) / b;
}

CSimplifiedGeometrySink::~CSimplifiedGeometrySink() {
  // Negated because EndPath takes an even-odd flag while the sink records winding.
  if (m_target) m_target->EndPath(!m_winding);
}

tq_point CSimplifiedGeometrySink::Map(D2D1_POINT_2F point) const {
  tq_point p{point.x, point.y};
  m_matrix.TransformPoint(p);
  return p;
}

void CSimplifiedGeometrySink::BeginFigure(D2D1_POINT_2F point, D2D1_FIGURE_BEGIN begin) {
  m_target->MoveTo(Map(point), begin == D2D1_FIGURE_BEGIN_FILLED);
}

void CSimplifiedGeometrySink::AddLines(const D2D1_POINT_2F* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) m_target->LineTo(Map(points[i]));
}

// Mapping just the control points is enough, because an affine transform of a Bézier curve is the
// curve of its transformed points.
void CSimplifiedGeometrySink::AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    m_target->CurveTo(Map(beziers[i].point1), Map(beziers[i].point2), Map(beziers[i].point3));
}

void CSimplifiedGeometrySink::EndFigure(D2D1_FIGURE_END end) {
  m_target->ClosePath(end == D2D1_FIGURE_END_CLOSED);
}

}  // namespace TQ::Graphics
