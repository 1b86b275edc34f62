// The stand-in's geometries: path geometries filled through their sink, rectangles, rounded
// rectangles, ellipses, transformed geometries and groups. Every kind reduces to figures of lines
// and cubics; the questions asked of a geometry (bounds, containment, relations, combinations,
// areas, widening) are answered on those figures flattened in the caller's output space.

#include <cmath>
#include <limits>
#include <typeinfo>

#include "platform/d2d/d2d_render_target.h"
#include "platform/d2d/geometry_cairo.h"
#include "platform/d2d/geometry_clipper.h"
#include "platform/d2d/geometry_impl.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {

namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(D2D1_POINT_2F p) { return std::isfinite(p.x) && std::isfinite(p.y); }
GeoPoint Geo(D2D1_POINT_2F p) { return {p.x, p.y}; }

// Looks at control points as well as end points. A path without figures counts as finite.
bool DataIsFinite(const PathData& d) {
  for (const PathFigure& f : d.figures)
    for (const GeoPoint& p : f.points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// What every kind of geometry shares: its figures, once known, and the operations on them.
class CStandInGeometry {
 public:
  virtual ~CStandInGeometry() = default;
  // Null while the figures are not known yet (a path geometry before its sink is closed).
  virtual const PathData* Data() = 0;
};

// Can return null when StrokeShapeOf has no shape for the given style, so callers must test the
// result before they use it. They turn null into E_INVALIDARG.
const StrokeShape* ShapeOrDefault(ID2D1StrokeStyle* style) {
  return style ? StrokeShapeOf(style) : &DefaultStrokeShape();
}

// The output-space matrix of an optional transform; false when it cannot be used.
bool OutputMatrix(const D2D1_MATRIX_3X2_F* transform, GeoMatrix& m) {
  // A missing transform leaves a default GeoMatrix, which is used throughout as the identity.
  m = transform ? ToGeoMatrix(*transform) : GeoMatrix{};
  return m.IsFinite();
}

double ToleranceOf(float tolerance) {
  // Zero, negative, infinite and NaN tolerances all fall back to the default instead of failing
  // the call.
  return std::isfinite(tolerance) && tolerance > 0 ? tolerance : D2D1_DEFAULT_FLATTENING_TOLERANCE;
}

// The matrix is applied while flattening, so the tolerance is measured in output space and a
// magnified curve gets the finer steps it needs.
void FillPolygonsOf(const PathData& d, const GeoMatrix& m, double tolerance, PolygonSet& out) {
  std::vector<Polyline> lines;
  FlattenPath(d, m, tolerance, lines);
  PolylinesToPolygons(lines, out);
}

// The stroke outline in output space: stroked in the geometry's space, then mapped, so that the
// pen is transformed with the figures. False when the outline is too large to be made.
bool StrokeOutlineOf(const PathData& d, const GeoMatrix& m, double width, const StrokeShape& shape,
                     double tolerance, PolygonSet& out) {
  // A matrix that collapses everything to a point gives an empty outline and success. The negated
  // test also catches NaN, and it keeps the divisions below from dividing by zero.
  double scale = m.MaxScale();
  if (!(scale > 0)) return true;
  std::vector<Polyline> lines;
  // Flattening happens before mapping here, so the tolerance is divided by the largest scale. With
  // a tolerance of 0.25 and a scale of 4, curves are flattened to 0.0625, which the mapping
  // enlarges to 0.25 again.
  FlattenPath(d, GeoMatrix{}, tolerance / scale, lines);
  if (!StrokePolylines(lines, shape, width, tolerance / scale, out)) return false;
  if (!m.IsIdentity())
    for (GeoPoint& p : out.points) p = m.Map(p);
  return true;
}

// Stroke pieces that Widen still merges into one outline.
constexpr size_t kMaxMergedPieces = 4096;

// Sends each polygon as a filled, closed figure. The sink is not closed here; that stays with
// whoever supplied it.
void WritePolygons(const PolygonSet& s, ID2D1SimplifiedGeometrySink* sink) {
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  std::vector<D2D1_POINT_2F> points;
  for (size_t i = 0; i < s.Count(); ++i) {
    // A polygon is the half-open range from begin to end. For 3 to 7, point 3 goes to BeginFigure,
    // points 4, 5 and 6 become lines, and closing the figure supplies the last edge.
    uint32_t begin = s.Begin(i), end = s.ends[i];
    points.clear();
    for (uint32_t j = begin + 1; j < end; ++j) points.push_back({float(s.points[j].x), float(s.points[j].y)});
    sink->BeginFigure({float(s.points[begin].x), float(s.points[begin].y)}, D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLines(points.data(), uint32_t(points.size()));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
}

// Answers the geometry questions for every kind from the figures that Data returns, so a derived
// class supplies only its figures and its own getters. A call first runs Prepare or PrepareTwo,
// then flattens the figures to polygons in output space, then asks the polygon functions. Nothing
// computed here is kept between calls.
template <class I>
class TGeometry : public TComObject<I>, public CStandInGeometry {
 public:
  explicit TGeometry(ID2D1Factory* factory) : m_factory(factory) {}

  void GetFactory(ID2D1Factory** factory) override { m_factory.CopyTo(factory); }

  HRESULT GetBounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    if (HRESULT hr = Prepare(world, bounds, d, m); FAILED(hr)) return hr;
    Store(PathBounds(*d, m), bounds);
    return S_OK;
  }

  HRESULT GetWidenedBounds(float width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world,
                           float tolerance, D2D1_RECT_F* bounds) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    const StrokeShape* shape = ShapeOrDefault(style);
    if (HRESULT hr = Prepare(world, bounds, d, m); FAILED(hr)) return hr;
    if (!shape || !Finite(width) || width < 0) return E_INVALIDARG;
    // A pen of no width adds nothing to the extent, so the bounds of the figures themselves are
    // the answer and no outline is built.
    if (width == 0) {
      Store(PathBounds(*d, m), bounds);
      return S_OK;
    }
    PolygonSet outline;
    // The outline is already in output space, so its bounds need no further mapping.
    if (!StrokeOutlineOf(*d, m, width, *shape, ToleranceOf(tolerance), outline)) return E_OUTOFMEMORY;
    Store(PolygonBounds(outline), bounds);
    return S_OK;
  }

  HRESULT StrokeContainsPoint(D2D1_POINT_2F point, float width, ID2D1StrokeStyle* style,
                              const D2D1_MATRIX_3X2_F* world, float tolerance, bool* contains) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    const StrokeShape* shape = ShapeOrDefault(style);
    if (HRESULT hr = Prepare(world, contains, d, m); FAILED(hr)) return hr;
    *contains = false;
    // The answer is already false at this point, so a refused call still leaves a defined value
    // behind.
    if (!shape || !Finite(width) || width < 0 || !Finite(point)) return E_INVALIDARG;
    PolygonSet outline;
    double tol = ToleranceOf(tolerance);
    // The pieces of an outline may overlap, so the test below uses the non-zero rule: under
    // even-odd, a point covered by two pieces would count as outside.
    if (!StrokeOutlineOf(*d, m, width, *shape, tol, outline)) return E_OUTOFMEMORY;
    *contains = PolygonsContain(outline, false, Geo(point), tol);
    return S_OK;
  }

  HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, float tolerance,
                            bool* contains) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    if (HRESULT hr = Prepare(world, contains, d, m); FAILED(hr)) return hr;
    *contains = false;
    if (!Finite(point)) return E_INVALIDARG;
    PolygonSet fill;
    double tol = ToleranceOf(tolerance);
    // The point is taken to be in output space already; only the figures are mapped. The path's
    // own fill rule decides what is inside.
    FillPolygonsOf(*d, m, tol, fill);
    *contains = PolygonsContain(fill, d->evenOdd, Geo(point), tol);
    return S_OK;
  }

  HRESULT CompareWithGeometry(ID2D1Geometry* input, const D2D1_MATRIX_3X2_F* inputTransform, float tolerance,
                              D2D1_GEOMETRY_RELATION* relation) override {
    const PathData* d = nullptr;
    const PathData* other = nullptr;
    GeoMatrix m;
    if (HRESULT hr = PrepareTwo(input, inputTransform, relation, d, other, m); FAILED(hr)) return hr;
    // The result of RelatePolygons is cast straight to the Direct2D enumeration below, so the two
    // must keep the same numbering.
    double tol = ToleranceOf(tolerance);
    PolygonSet a, b;
    // This geometry stays in its own space, hence the identity. Only the input geometry is moved,
    // by the matrix that belongs to it.
    FillPolygonsOf(*d, GeoMatrix{}, tol, a);
    FillPolygonsOf(*other, m, tol, b);
    *relation = D2D1_GEOMETRY_RELATION(RelatePolygons(a, d->evenOdd, b, other->evenOdd, tol));
    return S_OK;
  }

  HRESULT Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION, const D2D1_MATRIX_3X2_F*, float,
                   ID2D1SimplifiedGeometrySink*) override {
    return E_NOTIMPL;
  }

  HRESULT CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode,
                              const D2D1_MATRIX_3X2_F* inputTransform, float tolerance,
                              ID2D1SimplifiedGeometrySink* sink) override {
    const PathData* d = nullptr;
    const PathData* other = nullptr;
    GeoMatrix m;
    if (!sink) return E_POINTER;
    if (HRESULT hr = PrepareTwo(input, inputTransform, sink, d, other, m); FAILED(hr)) return hr;
    // The unsigned cast turns a negative value into a very large one, so a single comparison
    // refuses values on both sides of the range.
    if (uint32_t(mode) > D2D1_COMBINE_MODE_EXCLUDE) return E_INVALIDARG;
    double tol = ToleranceOf(tolerance);
    PolygonSet a, b, result;
    FillPolygonsOf(*d, GeoMatrix{}, tol, a);
    FillPolygonsOf(*other, m, tol, b);
    // The cast relies on CombineKind having the same numbering as D2D1_COMBINE_MODE. Each operand
    // is read under its own fill rule.
    if (!CombinePolygons(a, d->evenOdd, b, other->evenOdd, CombineKind(mode), result)) return E_FAIL;
    // The sink is first touched here, after everything that can fail, so a failed call leaves it
    // unwritten.
    WritePolygons(result, sink);
    return S_OK;
  }

  HRESULT Outline(const D2D1_MATRIX_3X2_F*, float, ID2D1SimplifiedGeometrySink*) override {
    return E_NOTIMPL;
  }

  // The area is that of the mapped figures: a 10 by 10 rectangle under a matrix that doubles both
  // axes gives 400, not 100. Curves count as their flattened polygons, so the tolerance affects
  // the result.
  HRESULT ComputeArea(const D2D1_MATRIX_3X2_F* world, float tolerance, float* area) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    if (HRESULT hr = Prepare(world, area, d, m); FAILED(hr)) return hr;
    PolygonSet fill;
    FillPolygonsOf(*d, m, ToleranceOf(tolerance), fill);
    double covered = 0;
    if (!FillArea(fill, d->evenOdd, covered)) return E_FAIL;
    *area = float(covered);
    return S_OK;
  }

  HRESULT ComputeLength(const D2D1_MATRIX_3X2_F*, float, float*) override { return E_NOTIMPL; }

  HRESULT Widen(float width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, float tolerance,
                ID2D1SimplifiedGeometrySink* sink) override {
    const PathData* d = nullptr;
    GeoMatrix m;
    const StrokeShape* shape = ShapeOrDefault(style);
    if (!sink) return E_POINTER;
    if (HRESULT hr = Prepare(world, sink, d, m); FAILED(hr)) return hr;
    if (!shape || !Finite(width) || width < 0) return E_INVALIDARG;
    // outline holds the raw, possibly overlapping pieces of the stroke; clean receives them
    // merged.
    PolygonSet outline, clean;
    if (!StrokeOutlineOf(*d, m, width, *shape, ToleranceOf(tolerance), outline)) return E_OUTOFMEMORY;
    // Merging takes the clipper time that grows much faster than the pieces: past a few
    // thousand, or past the points the clipper takes, the pieces themselves are handed out,
    // which fill (non-zero) the same area.
    if (outline.Count() > kMaxMergedPieces || outline.points.size() > kMaxClippedPoints) {
      WritePolygons(outline, sink);
      return S_OK;
    }
    // The false selects the non-zero rule, which keeps overlapping pieces solid while they are
    // merged.
    if (!UnionPolygons(outline, false, clean)) return E_FAIL;
    WritePolygons(clean, sink);
    return S_OK;
  }

 protected:
  // The figures and the output matrix of a call, or why the call cannot be answered.
  template <class Out>
  HRESULT Prepare(const D2D1_MATRIX_3X2_F* world, Out* out, const PathData*& d, GeoMatrix& m) {
    // The order of the checks decides which error is reported when several apply: a null result
    // pointer first, then figures that are not known yet, then numbers that are not finite. Out is
    // a template parameter so that result pointers and sinks share this check.
    if (!out) return E_POINTER;
    d = Data();
    if (!d) return D2DERR_WRONG_STATE;
    // The stored points are tested as well as the matrix, because a path's sink accepts points
    // without looking at their values.
    if (!OutputMatrix(world, m) || !DataIsFinite(*d)) return D2DERR_BAD_NUMBER;
    return S_OK;
  }

  template <class Out>
  HRESULT PrepareTwo(ID2D1Geometry* input, const D2D1_MATRIX_3X2_F* inputTransform, Out* out,
                     const PathData*& d, const PathData*& other, GeoMatrix& m) {
    // The matrix belongs to the input geometry, not to this one. It passes through Prepare only to
    // be converted and checked; callers must apply it to other and never to d.
    if (HRESULT hr = Prepare(inputTransform, out, d, m); FAILED(hr)) return hr;
    if (!input) return E_INVALIDARG;
    // ID2D1Geometry and CStandInGeometry are unrelated bases of the same object, so a dynamic cast
    // is needed to cross from one to the other. It gives null for an object of another
    // implementation.
    auto* geometry = dynamic_cast<CStandInGeometry*>(input);
    if (!geometry) return E_INVALIDARG;
    other = geometry->Data();
    if (!other) return D2DERR_WRONG_STATE;
    if (!DataIsFinite(*other)) return D2DERR_BAD_NUMBER;
    return S_OK;
  }

  static void Store(const GeoBounds& b, D2D1_RECT_F* bounds) {
    // Empty bounds are stored inside out, with left and top at plus infinity and right and bottom
    // at minus infinity. Merging them into another rectangle by minimum and maximum then changes
    // nothing: the smaller of infinity and 5 is 5.
    if (b.IsEmpty()) {
      float inf = std::numeric_limits<float>::infinity();
      *bounds = {inf, inf, -inf, -inf};
      return;
    }
    *bounds = {float(b.left), float(b.top), float(b.right), float(b.bottom)};
  }

  TComPtr<ID2D1Factory> m_factory;
};

// The figure is built once in the constructor and does not change afterwards, so Data is never
// null for this kind. The rectangle is kept beside it so that GetRect returns exactly what was
// passed in.
class CRectangleGeometry final : public TGeometry<ID2D1RectangleGeometry> {
 public:
  CRectangleGeometry(ID2D1Factory* factory, const D2D1_RECT_F& r) : TGeometry(factory), m_rect(r) {
    AddRectangleFigure(m_data, r.left, r.top, r.right, r.bottom);
  }
  void GetRect(D2D1_RECT_F* rect) override { *rect = m_rect; }
  const PathData* Data() override { return &m_data; }

 private:
  D2D1_RECT_F m_rect;
  PathData m_data;
};

// Keeps the given rectangle and radii apart from the figure, since the original values could not
// simply be read back from its curves.
class CRoundedRectangleGeometry final : public TGeometry<ID2D1RoundedRectangleGeometry> {
 public:
  CRoundedRectangleGeometry(ID2D1Factory* factory, const D2D1_ROUNDED_RECT& r)
      : TGeometry(factory), m_rect(r) {
    AddRoundedRectangleFigure(m_data, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, r.radiusX,
                              r.radiusY);
  }
  void GetRoundedRect(D2D1_ROUNDED_RECT* rect) override { *rect = m_rect; }
  const PathData* Data() override { return &m_data; }

 private:
  D2D1_ROUNDED_RECT m_rect;
  PathData m_data;
};

// Like the rectangles, its figure is complete from construction; the centre and radii are kept
// only for GetEllipse.
class CEllipseGeometry final : public TGeometry<ID2D1EllipseGeometry> {
 public:
  CEllipseGeometry(ID2D1Factory* factory, const D2D1_ELLIPSE& e) : TGeometry(factory), m_ellipse(e) {
    AddEllipseFigure(m_data, e.point.x, e.point.y, e.radiusX, e.radiusY);
  }
  void GetEllipse(D2D1_ELLIPSE* ellipse) override { *ellipse = m_ellipse; }
  const PathData* Data() override { return &m_data; }

 private:
  D2D1_ELLIPSE m_ellipse;
  PathData m_data;
};

// Holds a reference to its source and maps a copy of the source's figures the first time they are
// asked for. Sources may themselves be transformed geometries or groups, in which case Data works
// its way down through them.
class CTransformedGeometry final : public TGeometry<ID2D1TransformedGeometry> {
 public:
  CTransformedGeometry(ID2D1Factory* factory, ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& m)
      : TGeometry(factory), m_source(source), m_transform(m) {}
  void GetSourceGeometry(ID2D1Geometry** source) override { m_source.CopyTo(source); }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override { *transform = m_transform; }
  ID2D1Geometry* Source() const { return m_source.Get(); }
  const PathData* Data() override {
    if (m_ready) return &m_data;
    const PathData* source = GeometryData(m_source.Get());
    // The failure is not remembered. If the source is a path whose sink is still open, a call made
    // after the sink closes finds the figures.
    if (!source) return nullptr;
    m_data = *source;
    m_data.Transform(ToGeoMatrix(m_transform));
    // The cached copy is never renewed. That holds because figures, once a geometry reports them,
    // no longer change.
    m_ready = true;
    return &m_data;
  }

 private:
  TComPtr<ID2D1Geometry> m_source;
  D2D1_MATRIX_3X2_F m_transform;
  PathData m_data;
  bool m_ready = false;
};

class CGeometryGroup final : public TGeometry<ID2D1GeometryGroup> {
 public:
  CGeometryGroup(ID2D1Factory* factory, D2D1_FILL_MODE mode) : TGeometry(factory), m_mode(mode) {}
  // Filled by CreateGeometryGroup before the group is handed out. It must not change after Data
  // has succeeded, because the combined figures are cached and would no longer match.
  std::vector<TComPtr<ID2D1Geometry>> m_sources;

  D2D1_FILL_MODE GetFillMode() override { return m_mode; }
  uint32_t GetSourceGeometryCount() override { return uint32_t(m_sources.size()); }
  void GetSourceGeometries(ID2D1Geometry** geometries, uint32_t count) override {
    if (!geometries) return;
    // Every requested slot is written, and those past the last source get null: asking for 3 from
    // a group of 2 yields two geometries and a null. Each geometry is handed out with a reference
    // for the caller to release.
    for (uint32_t i = 0; i < count; ++i) {
      geometries[i] = nullptr;
      if (i < m_sources.size()) m_sources[i].CopyTo(&geometries[i]);
    }
  }
  const PathData* Data() override {
    if (m_ready) return &m_data;
    // Collected in a local so that a source without figures halfway through leaves the member
    // untouched. Appending straight to the member would repeat the earlier sources on the next
    // attempt.
    PathData data;
    for (const TComPtr<ID2D1Geometry>& g : m_sources) {
      const PathData* source = GeometryData(g.Get());
      if (!source) return nullptr;
      data.Append(*source);
    }
    // Set after the sources are appended, so the group's mode governs all figures together and the
    // sources' own modes do not count. In alternate mode two overlapping rectangles leave their
    // overlap unfilled.
    data.evenOdd = m_mode == D2D1_FILL_MODE_ALTERNATE;
    m_data = std::move(data);
    m_ready = true;
    return &m_data;
  }

 private:
  D2D1_FILL_MODE m_mode;
  PathData m_data;
  bool m_ready = false;
};

class CPathGeometry;

// The sink of a path geometry. Misuse (a segment outside a figure, a figure begun inside
// another, any call after Close) is remembered; Close reports it and leaves the path unusable.
class CGeometrySink final : public TComObject<ID2D1GeometrySink> {
 public:
  explicit CGeometrySink(CPathGeometry* path);
  ~CGeometrySink() override;

  void SetFillMode(D2D1_FILL_MODE fillMode) override {
    if (!Usable()) return;
    if (uint32_t(fillMode) > D2D1_FILL_MODE_WINDING) {
      Fail(E_INVALIDARG);
      return;
    }
    // One rule covers the whole path, so the last accepted call decides for all of its figures.
    m_data.evenOdd = fillMode == D2D1_FILL_MODE_ALTERNATE;
  }
  void SetSegmentFlags(D2D1_PATH_SEGMENT flags) override {
    // Only the two low bits are kept. The flags apply to segments added from now on and carry over
    // into later figures until they are set again.
    if (Usable()) m_flags = uint8_t(flags & 3);
  }
  void BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
    if (!Usable()) return;
    if (m_inFigure) {
      Fail(D2DERR_WRONG_STATE);
      return;
    }
    PathFigure& f = m_data.figures.emplace_back();
    // The start point is stored as point 0 without a segment of its own, which is why Stream reads
    // segment points from index 1.
    f.points.push_back(Geo(start));
    f.filled = begin == D2D1_FIGURE_BEGIN_FILLED;
    m_inFigure = true;
  }
  void AddLines(const D2D1_POINT_2F* points, uint32_t count) override {
    // A null array is accepted when the count is zero; otherwise it is recorded as an invalid
    // argument.
    if (!Segment(points || count == 0)) return;
    // The D2D:: prefix picks the free function; the sink's own AddLine would hide it.
    for (uint32_t i = 0; i < count; ++i) D2D::AddLine(Figure(), Geo(points[i]), m_flags);
  }
  void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) override {
    if (!Segment(beziers || count == 0)) return;
    for (uint32_t i = 0; i < count; ++i) AddBezier(beziers[i]);
  }
  void EndFigure(D2D1_FIGURE_END end) override {
    // There are no arguments to judge, so this only checks that a figure is open to be ended.
    if (!Segment(true)) return;
    Figure().closed = end == D2D1_FIGURE_END_CLOSED;
    m_inFigure = false;
  }
  HRESULT Close() override;

  void AddLine(D2D1_POINT_2F point) override {
    if (Segment(true)) D2D::AddLine(Figure(), Geo(point), m_flags);
  }
  void AddBezier(const D2D1_BEZIER_SEGMENT& b) override {
    if (Segment(true)) AddCubic(Figure(), Geo(b.point1), Geo(b.point2), Geo(b.point3), m_flags);
  }
  void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT& b) override {
    if (Segment(true)) AddQuadratic(Figure(), Geo(b.point1), Geo(b.point2), m_flags);
  }
  void AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, uint32_t count) override {
    if (!Segment(beziers || count == 0)) return;
    for (uint32_t i = 0; i < count; ++i) AddQuadraticBezier(beziers[i]);
  }
  void AddArc(const D2D1_ARC_SEGMENT& a) override {
    if (!Segment(true)) return;
    D2D::AddArc(Figure(), Geo(a.point), a.size.width, a.size.height, a.rotationAngle,
                a.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE, a.arcSize == D2D1_ARC_SIZE_LARGE,
                m_flags);
  }

 private:
  // Gate for every call on the sink. After the first error the later calls do nothing, and after
  // Close they must not reach m_data, whose contents have been moved into the path.
  bool Usable() {
    if (m_closed) {
      Fail(D2DERR_WRONG_STATE);
      return false;
    }
    return SUCCEEDED(m_error);
  }
  // Gate for calls that need an open figure. Passing it guarantees that at least one figure
  // exists, which Figure depends on. State is judged before arguments, so a null array outside a
  // figure is reported as wrong state.
  bool Segment(bool argumentsOk) {
    if (!Usable()) return false;
    if (!m_inFigure) {
      Fail(D2DERR_WRONG_STATE);
      return false;
    }
    if (!argumentsOk) {
      Fail(E_INVALIDARG);
      return false;
    }
    return true;
  }
  void Fail(HRESULT hr) {
    // The first error is kept, since later ones are often only its consequences.
    if (SUCCEEDED(m_error)) m_error = hr;
  }
  PathFigure& Figure() { return m_data.figures.back(); }

  CPathGeometry* m_path;  // holds a reference
  PathData m_data;
  HRESULT m_error = S_OK;
  uint8_t m_flags = 0;
  bool m_inFigure = false;
  bool m_closed = false;
};

// Moves from Empty to Open when a sink is handed out, then to Closed or Failed when that sink
// closes, and never back. Its figures are visible only in Closed.
class CPathGeometry final : public TGeometry<ID2D1PathGeometry> {
 public:
  using TGeometry::TGeometry;

  HRESULT Open(ID2D1GeometrySink** sink) override {
    if (!sink) return E_POINTER;
    *sink = nullptr;
    // A path can be opened once in its lifetime; not even a failed path can be opened again.
    if (m_state != State::Empty) return D2DERR_WRONG_STATE;
    m_state = State::Open;
    *sink = new CGeometrySink(this);
    return S_OK;
  }
  // Replays the stored figures into another sink. The target sink is not closed here, so a caller
  // can add more to it.
  HRESULT Stream(ID2D1GeometrySink* sink) override {
    if (!sink) return E_POINTER;
    if (m_state != State::Closed) return D2DERR_WRONG_STATE;
    sink->SetFillMode(m_data.evenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
    for (const PathFigure& f : m_data.figures) {
      auto pt = [&](size_t i) { return D2D1_POINT_2F{float(f.points[i].x), float(f.points[i].y)}; };
      sink->BeginFigure(pt(0), f.filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
      // Index of the next unread point: a line uses one and a cubic three. For a line, a cubic and
      // a line, the points read are 1, then 2 to 4, then 5.
      size_t k = 1;
      uint8_t flags = 0;
      for (uint8_t seg : f.segments) {
        // Flags are sent only when they differ from the ones last sent, and the assignment inside
        // the call records the new value.
        if (PathFigure::Flags(seg) != flags)
          sink->SetSegmentFlags(D2D1_PATH_SEGMENT(flags = PathFigure::Flags(seg)));
        if (PathFigure::Kind(seg) == 1) {
          sink->AddLine(pt(k++));
        } else {
          sink->AddBezier({pt(k), pt(k + 1), pt(k + 2)});
          k += 3;
        }
      }
      // Returns the sink to no flags, because the next figure starts by assuming that state.
      // Without it, a plain first segment there would inherit the flags of this figure.
      if (flags) sink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
      sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    return S_OK;
  }
  HRESULT GetSegmentCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    if (m_state != State::Closed) return D2DERR_WRONG_STATE;
    // Counts the stored segments. The start point of a figure and the edge implied by closing it
    // are not segments and add nothing.
    size_t n = 0;
    for (const PathFigure& f : m_data.figures) n += f.segments.size();
    *count = uint32_t(n);
    return S_OK;
  }
  HRESULT GetFigureCount(uint32_t* count) override {
    if (!count) return E_POINTER;
    if (m_state != State::Closed) return D2DERR_WRONG_STATE;
    *count = uint32_t(m_data.figures.size());
    return S_OK;
  }
  // Null for a failed path as well as for one still being filled, so operations on either report
  // D2DERR_WRONG_STATE.
  const PathData* Data() override { return m_state == State::Closed ? &m_data : nullptr; }

  // From the sink's Close: the figures, or the failure that spoiled them.
  void Finish(PathData&& data, bool ok) {
    // The figures are moved over even after a failure; the Failed state is what keeps them from
    // being read.
    m_data = std::move(data);
    m_state = ok ? State::Closed : State::Failed;
  }

 private:
  enum class State { Empty, Open, Closed, Failed };
  PathData m_data;
  State m_state = State::Empty;
};

// Defined down here because the calls on the path need its complete type. The reference keeps the
// path alive until the sink is gone, even if the caller releases the path first.
CGeometrySink::CGeometrySink(CPathGeometry* path) : m_path(path) {
  m_path->AddRef();
  // Alternate fill is the Direct2D default for a path whose fill mode is never set.
  m_data.evenOdd = true;
}

// Does not close the path: a sink released without Close leaves it in the Open state for good,
// with no figures to report.
CGeometrySink::~CGeometrySink() { m_path->Release(); }

HRESULT CGeometrySink::Close() {
  // A second Close returns here, before Finish, so it cannot overwrite the figures of the first
  // with the emptied data.
  if (m_closed) return D2DERR_WRONG_STATE;
  m_closed = true;
  // A figure that was begun but not ended spoils the path. Like the injected fault below, it is
  // reported only if no earlier error is on record.
  if (m_inFigure) Fail(D2DERR_WRONG_STATE);
  HRESULT fault = TakeStandInFault(StandInCall::CloseSink);
  if (FAILED(fault)) Fail(fault);
  m_path->Finish(std::move(m_data), SUCCEEDED(m_error));
  return m_error;
}

// Passes the creation reference to the caller and converts the class to the interface asked for.
// It adds no reference of its own.
template <class I, class T>
HRESULT Made(T* object, I** out) {
  *out = object;
  return S_OK;
}

// Common opening of the create functions: checks and clears the out pointer, then asks the fault
// hook. hr is set on every path, so callers can return it unread when the result is false.
// Arguments are judged afterwards, so an injected fault wins over an invalid argument.
template <class I>
bool StartCreate(I** out, HRESULT& hr) {
  if (!out) {
    hr = E_POINTER;
    return false;
  }
  *out = nullptr;
  hr = TakeStandInFault(StandInCall::CreateGeometry);
  return SUCCEEDED(hr);
}

}  // namespace

namespace {

// The stand-in part of a geometry, null for a foreign object. Text hands over thousands of path
// and transformed geometries a page: those two are recognised by their exact type, which costs
// far less than the general cast.
CStandInGeometry* StandInOf(ID2D1Geometry* geometry) {
  // Must come before typeid, which throws when it is applied to a dereferenced null pointer.
  if (!geometry) return nullptr;
  const std::type_info& type = typeid(*geometry);
  // Both classes are final, so comparing exact types misses no subclass, and a match makes the
  // static cast valid.
  if (type == typeid(CTransformedGeometry)) return static_cast<CTransformedGeometry*>(geometry);
  if (type == typeid(CPathGeometry)) return static_cast<CPathGeometry*>(geometry);
  return dynamic_cast<CStandInGeometry*>(geometry);
}

}  // namespace

// Null has several causes that callers cannot tell apart here: no geometry, a foreign one, or one
// whose figures are not known yet. The pointer belongs to the geometry and must not outlive it.
const PathData* GeometryData(ID2D1Geometry* geometry) {
  CStandInGeometry* g = StandInOf(geometry);
  return g ? g->Data() : nullptr;
}

bool IsStandInPathGeometry(ID2D1Geometry* geometry) {
  return geometry && typeid(*geometry) == typeid(CPathGeometry);
}

// The source is lent without a reference and lives only as long as the transformed geometry holds
// it. Both outputs stay untouched when the result is false.
bool TransformedGeometryParts(ID2D1Geometry* geometry, ID2D1Geometry*& source, D2D1_MATRIX_3X2_F& transform) {
  if (!geometry || typeid(*geometry) != typeid(CTransformedGeometry)) return false;
  auto* transformed = static_cast<CTransformedGeometry*>(geometry);
  source = transformed->Source();
  transformed->GetTransform(&transform);
  return true;
}

// Returns the group's own list, not a copy, so the pointer is valid only while the group is alive.
// fillMode is written only for a group.
const std::vector<TComPtr<ID2D1Geometry>>* GeometryGroupSources(ID2D1Geometry* geometry,
                                                                D2D1_FILL_MODE& fillMode) {
  if (!geometry || typeid(*geometry) != typeid(CGeometryGroup)) return nullptr;
  auto* group = static_cast<CGeometryGroup*>(geometry);
  fillMode = group->GetFillMode();
  return &group->m_sources;
}

bool GeometryIsFinite(ID2D1Geometry* geometry) {
  const PathData* d = GeometryData(geometry);
  // Figures that are not known yet count as not finite, so an open path gives false.
  return d && DataIsFinite(*d);
}

bool IsStandInGeometry(ID2D1Geometry* geometry) { return StandInOf(geometry) != nullptr; }

HRESULT CreateRectangleGeometry(ID2D1Factory* factory, const D2D1_RECT_F& r,
                                ID2D1RectangleGeometry** geometry) {
  HRESULT hr;
  if (!StartCreate(geometry, hr)) return hr;
  // Only non-finite edges are refused; a rectangle whose right lies left of its left edge is
  // accepted as given.
  if (!Finite(r.left) || !Finite(r.top) || !Finite(r.right) || !Finite(r.bottom)) return E_INVALIDARG;
  return Made(new CRectangleGeometry(factory, r), geometry);
}

HRESULT CreateRoundedRectangleGeometry(ID2D1Factory* factory, const D2D1_ROUNDED_RECT& r,
                                       ID2D1RoundedRectangleGeometry** geometry) {
  HRESULT hr;
  if (!StartCreate(geometry, hr)) return hr;
  // Radii of zero are allowed, negative ones are not.
  if (!Finite(r.rect.left) || !Finite(r.rect.top) || !Finite(r.rect.right) || !Finite(r.rect.bottom) ||
      !Finite(r.radiusX) || !Finite(r.radiusY) || r.radiusX < 0 || r.radiusY < 0)
    return E_INVALIDARG;
  return Made(new CRoundedRectangleGeometry(factory, r), geometry);
}

HRESULT CreateEllipseGeometry(ID2D1Factory* factory, const D2D1_ELLIPSE& e, ID2D1EllipseGeometry** geometry) {
  HRESULT hr;
  if (!StartCreate(geometry, hr)) return hr;
  if (!Finite(e.point) || !Finite(e.radiusX) || !Finite(e.radiusY) || e.radiusX < 0 || e.radiusY < 0)
    return E_INVALIDARG;
  return Made(new CEllipseGeometry(factory, e), geometry);
}

HRESULT CreateGeometryGroup(ID2D1Factory* factory, D2D1_FILL_MODE fillMode, ID2D1Geometry* const* geometries,
                            uint32_t count, ID2D1GeometryGroup** group) {
  HRESULT hr;
  if (!StartCreate(group, hr)) return hr;
  // A count of zero with no array is valid and makes an empty group.
  if ((count && !geometries) || uint32_t(fillMode) > D2D1_FILL_MODE_WINDING) return E_INVALIDARG;
  // Every source is checked before anything is allocated. A path that is still open is accepted;
  // the group's figures become available once it is closed.
  for (uint32_t i = 0; i < count; ++i)
    if (!IsStandInGeometry(geometries[i])) return E_INVALIDARG;
  auto* made = new CGeometryGroup(factory, fillMode);
  made->m_sources.assign(geometries, geometries + count);
  return Made(made, group);
}

HRESULT CreateTransformedGeometry(ID2D1Factory* factory, ID2D1Geometry* source,
                                  const D2D1_MATRIX_3X2_F& transform, ID2D1TransformedGeometry** geometry) {
  HRESULT hr;
  if (!StartCreate(geometry, hr)) return hr;
  GeoMatrix m = ToGeoMatrix(transform);
  // A matrix with a zero determinant is refused because it flattens the figures onto a line or
  // point. Scaling by 2 across and 0 down gives 2 * 0 - 0 * 0 = 0.
  if (!IsStandInGeometry(source) || !m.IsFinite() || m.m11 * m.m22 - m.m12 * m.m21 == 0) return E_INVALIDARG;
  return Made(new CTransformedGeometry(factory, source, transform), geometry);
}

HRESULT CreatePathGeometry(ID2D1Factory* factory, ID2D1PathGeometry** geometry) {
  HRESULT hr;
  if (!StartCreate(geometry, hr)) return hr;
  // The new path has no figures yet; questions about it fail with D2DERR_WRONG_STATE until a sink
  // from Open has been closed successfully.
  return Made(new CPathGeometry(factory), geometry);
}

}  // namespace TQ::Platform::D2D
