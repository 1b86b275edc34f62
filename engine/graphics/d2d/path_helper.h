#pragma once
// Graphics::IPathHelper: a path geometry built through IPathDrawer calls, then asked geometric
// questions (hit tests, relations to quadrilaterals and other paths, bounds, overlap) and
// combined with other paths. CD2DPathHelper is the one implementation, over Direct2D path
// geometries; CSimplifiedGeometrySink replays a geometry as IPathDrawer calls.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/d2d/path_drawer.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "platform/com/com_base.h"
#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

// Combine modes: 0 union, 1 intersect, 2 exclusive or, 3 exclude.
enum PathCombine : int32_t {
  PathCombineUnion = 0,
  PathCombineIntersect = 1,
  PathCombineXor = 2,
  PathCombineExclude = 3,
};

class IPathHelper : public IPathDrawer, public IRefObject {
 public:
  // In the filled geometry, or else (width above 0) in its stroke of that width.
  virtual bool HitTest(const tq_point& point, const double& strokeWidth) = 0;
  // Whether the quadrilateral(s) and this geometry share any area.
  virtual bool IntersectsQuad(const tq_quad& quad) = 0;
  virtual bool IntersectsQuads(IRegion* region) = 0;
  // This geometry against the other's: overlapping in any way, or (containedOnly) lying wholly
  // inside it.
  virtual bool CompareWith(IPathHelper* other, bool containedOnly) = 0;
  // Whether this geometry contains the rectangle (mapped by the matrix when one is given).
  virtual bool ContainsRect(const tq_rect& rect, const tq_matrix* matrix) = 0;
  virtual void Transform(const tq_matrix& matrix) = 0;
  // This geometry combined with the other's: streamed to the target (points mapped by the
  // matrix; this helper unchanged), or without a target replacing this geometry, then
  // transformed by the matrix. Raises ErrorLibrary when the geometry library refuses.
  virtual void Combine(IPathHelper* other, const tq_matrix& matrix, int32_t mode, IPathDrawer* target) = 0;
  // The bounds widened by a stroke of that width (x, y = left, top); zeros when empty.
  virtual void GetBounds(tq_rect& bounds, const double& strokeWidth) = 0;
  // A new helper (one reference) whose geometry is this one under the matrix.
  virtual IPathHelper* Transformed(const tq_matrix& matrix) = 0;
  // The area shared with the other, relative to this area (relativeToThis) or the other's.
  virtual double OverlapRatio(IPathHelper* other, bool relativeToThis) = 0;
  virtual bool IsRectangle() = 0;

 protected:
  ~IPathHelper() = default;
};

class CD2DPathHelper final : public CRefCounter<IPathHelper> {
 public:
  // An empty, open path on the factory; with a device matrix, the points of moves, lines, arcs
  // and rectangles are snapped to device pixel centres while it is not rotated.
  CD2DPathHelper(ID2D1Factory* factory, const tq_matrix* matrix);

  void MoveTo(const tq_point& point, bool filled) override;
  void LineTo(const tq_point& point) override;
  void QuarterArcTo(const tq_point& point) override;
  void Rectangle(const tq_rect& rect, bool filled) override;
  void ClosePath(bool close) override;
  void CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) override;
  void CurveToEnd(const tq_point& control1, const tq_point& end) override;
  void CurveToStart(const tq_point& control2, const tq_point& end) override;
  void AddQuads(IRegion* region) override;
  void AddQuad(const tq_quad& quad) override;
  void EndPath(bool evenOdd) override;

  bool HitTest(const tq_point& point, const double& strokeWidth) override;
  bool IntersectsQuad(const tq_quad& quad) override;
  bool IntersectsQuads(IRegion* region) override;
  bool CompareWith(IPathHelper* other, bool containedOnly) override;
  bool ContainsRect(const tq_rect& rect, const tq_matrix* matrix) override;
  void Transform(const tq_matrix& matrix) override;
  void Combine(IPathHelper* other, const tq_matrix& matrix, int32_t mode, IPathDrawer* target) override;
  void GetBounds(tq_rect& bounds, const double& strokeWidth) override;
  IPathHelper* Transformed(const tq_matrix& matrix) override;
  double OverlapRatio(IPathHelper* other, bool relativeToThis) override;
  bool IsRectangle() override { return m_path.IsRectangle(); }

  // The finished geometry (the path is ended first, winding, when calls left it open).
  ID2D1Geometry* GetGeometry();

 private:
  ~CD2DPathHelper() override = default;

  D2D1_POINT_2F Snap(const tq_point& point) const;
  // The relation of this geometry to `other` (Direct2D's: 1 disjoint, 2 is contained, 3
  // contains, 4 overlap).
  int32_t Relate(ID2D1Geometry* other);

  D2DPath m_path;
  tq_matrix m_matrix;
  tq_matrix m_inverse;
  bool m_hasMatrix = false;
  TComPtr<ID2D1Factory> m_factory;
};

// Receives a simplified geometry and replays it into a drawer, every point mapped by the
// matrix; the drawer's path is ended (with the fill mode received) when the sink is released.
class CSimplifiedGeometrySink final : public Platform::TComObject<ID2D1SimplifiedGeometrySink> {
 public:
  CSimplifiedGeometrySink(IPathDrawer* target, const tq_matrix& matrix)
      : m_target(target), m_matrix(matrix) {}

  void SetFillMode(D2D1_FILL_MODE mode) override { m_winding = mode == D2D1_FILL_MODE_WINDING; }
  void SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void BeginFigure(D2D1_POINT_2F point, D2D1_FIGURE_BEGIN begin) override;
  void AddLines(const D2D1_POINT_2F* points, uint32_t count) override;
  void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, uint32_t count) override;
  void EndFigure(D2D1_FIGURE_END end) override;
  HRESULT Close() override { return S_OK; }
  bool IsWinding() const { return m_winding; }

 private:
  ~CSimplifiedGeometrySink() override;
  tq_point Map(D2D1_POINT_2F point) const;

  IPathDrawer* m_target;
  tq_matrix m_matrix;
  bool m_winding = false;
};

}  // namespace TQ::Graphics
