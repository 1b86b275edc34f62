#pragma once
// The layer between the base templates and the figure classes: setters of family parameters by
// the common rules (finite input only, same value within 0.001 changes nothing, else one
// recorded change), the rebuild of the outline child from the local figure, and the limits that
// keep every generated coordinate finite and bounded whatever a file or a caller gives.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/shapes/base_shape.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_outline.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ {
namespace Content {

class IPath;

// Where undo puts the value of a family's kind: one of the pointers is set.
struct ShapeUndoField {
  double* number = nullptr;
  uint32_t* count = nullptr;
  bool* flag = nullptr;
  tq_point* point = nullptr;
};

// A figure's local box by the edges its formulas name.
struct CShapeBox {
  double L, T, R, B, W, H;
  explicit CShapeBox(const tq_rect& r)
      : L(r.x), T(r.y), R(r.x + r.width), B(r.y + r.height), W(r.width), H(r.height) {}
};
// Parameters that select a simpler figure count as equal within this tolerance.
inline bool IsNearShapeParam(double a, double b) { return std::fabs(a - b) < 0.01; }
// The point lies in the rectangle or on its edges, without tolerance.
inline bool ShapeRectHolds(const tq_point& p, const tq_rect& r) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// As tq_rect::Contains: within the rectangle's tolerance of it, the rectangle's sides taken in
// either order (fmin and fmax, a NaN side giving way to the other). Inline for the hit tests,
// which ask it for every point.
inline bool ShapeBoxContains(const tq_rect& r, const tq_point& p) {
  const auto holds = [](double v, double a, double b) {
    const double lo = (b < a || a != a) ? b : a;
    const double hi = (b > a || a != a) ? b : a;
    return v > lo - tq_rect::kTolerance && v < hi + tq_rect::kTolerance;
  };
  return holds(p.x, r.x, r.x + r.width) && holds(p.y, r.y, r.y + r.height);
}
// The point through the matrix, as the matrix's own TransformPoint computes it.
inline void ShapeTransformPoint(const tq_matrix& m, tq_point& p) {
  p.Transform(m.a, m.b, m.c, m.d, m.e, m.f);
}

// The last matrix a hit test inverted, kept with the values it came from: the tool tests many
// points under one view against a shape that does not move between them. The values compare by
// their bits, so a changed value (or a NaN) always makes the inverse again.
template <int N>
class CShapeInverseMemo {
 public:
  // The inverse for these values, made by `make` (the matrix to invert) when they changed; null
  // when that matrix has no inverse.
  template <class Make>
  const tq_matrix* Get(const double (&values)[N], Make make) {
    if (!m_valid || std::memcmp(values, m_values, sizeof m_values) != 0) {
      std::memcpy(m_values, values, sizeof m_values);
      m_invertible = make().GetInverse(m_inverse);
      m_maxScale = m_invertible ? m_inverse.GetMaxScale() : 0;
      m_valid = true;
    }
    return m_invertible ? &m_inverse : nullptr;
  }
  // The kept inverse's maximum scale, as it scales a length.
  double GetMaxScale() const { return m_maxScale; }

 private:
  double m_values[N] = {};
  tq_matrix m_inverse;
  double m_maxScale = 0;
  bool m_valid = false;
  bool m_invertible = false;
};

template <class Base>
class CShapeParams : public Base, public IShapeHitTest {
 public:
  using Base::Base;

  // Local frame to group coordinates.
  virtual tq_matrix GetOutlineMatrix() const = 0;
  // Its inverse, null when it has none. Kept while the matrix stays the same; a family whose
  // matrix follows from fewer values keys the kept inverse on those.
  virtual const tq_matrix* GetOutlineInverse() {
    const tq_matrix matrix = GetOutlineMatrix();
    const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
    return m_outlineInverse.Get(values, [&] { return matrix; });
  }

  bool HitTestPoint(const tq_point& point, double tolerance) override {
    const tq_matrix* inverse = GetOutlineInverse();
    if (!inverse) return false;
    tq_point local = point;
    ShapeTransformPoint(*inverse, local);
    if (!HitTestsWiden()) return HitTestLocal(local, 0);
    return HitTestLocal(local, std::max(0.0, tolerance) + GetShapeOutlineWidth(this->m_group));
  }
  bool HitTestQuadrilateral(const tq_quad& quad) override {
    const tq_matrix* inverse = GetOutlineInverse();
    if (!inverse) return false;
    tq_quad local = quad;
    inverse->TransformPoints(local.p, 4);
    return HitTestQuadLocal(local);
  }
  // The tool's tests: a device point or quadrilateral under the view (content to device), the
  // tolerance in device units.
  bool HitTest(const tq_matrix& view, const tq_point& point, double tolerance) override {
    const tq_matrix* inverse = GetViewInverse(view);
    if (!inverse) return false;
    tq_point content = point;
    ShapeTransformPoint(*inverse, content);
    const double reach = tolerance * m_viewInverse.GetMaxScale();
    return HitTestPoint(content, std::isfinite(reach) ? reach : 0);
  }
  bool HitTestQuad(const tq_matrix& view, const tq_quad& quad) override {
    const tq_matrix* inverse = GetViewInverse(view);
    if (!inverse) return false;
    tq_quad content = quad;
    inverse->TransformPoints(content.p, 4);
    return HitTestQuadrilateral(content);
  }
  // The same tests with the point or quadrilateral already in the local frame.
  virtual bool HitTestLocal(const tq_point& point, double tolerance) = 0;
  // False for a family whose point test reads no tolerance: the outline's width is then not
  // looked up for each point.
  virtual bool HitTestsWiden() const { return true; }
  virtual bool HitTestQuadLocal(const tq_quad& quad) = 0;

 protected:
  ~CShapeParams() = default;

  // The outline in the local frame, into the emptied path of the first child.
  virtual void AddOutline(IPath* path) = 0;
  // Reads the family keys; the common keys are already in place.
  virtual void LoadOwn(PDF::IRawProps* props) = 0;

  void Rebuild() override {
    IPath* path = BeginOutline(this->m_group, 0);
    if (!path) return;
    AddOutline(path);
    EndOutline(path, GetOutlineMatrix());
  }

  // The common keys came within the coordinate limit as they were read.
  void LoadParams(PDF::IRawProps* props) override { LoadOwn(props); }

  // A family parameter by the common rules, recorded as an undo item of its kind; true when it
  // changed.
  bool ChangeNumber(double& field, double value, int32_t kind) {
    if (!std::isfinite(value) || std::fabs(value - field) < 0.001) return false;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(kind, field, value);
    field = value;
    this->MarkChanged();
    return true;
  }
  // Flags and counts (bool, uint32_t), compared exactly.
  template <class T>
  bool ChangeExact(T& field, T value, int32_t kind) {
    if (value == field) return false;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(kind, field, value);
    field = value;
    this->MarkChanged();
    return true;
  }
  bool ChangePoint(tq_point& field, const tq_point& value, int32_t kind) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) return false;
    if (std::fabs(value.x - field.x) < 0.001 && std::fabs(value.y - field.y) < 0.001) return false;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(kind, field, value);
    field = value;
    this->MarkChanged();
    return true;
  }
  // The size as a family sets it past its own minimum, recorded as the common size item.
  void ChangeSize(const tq_size& size) {
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(ShapeUndoSize, this->m_keys.size, size);
    this->m_keys.size = size;
    this->MarkChanged();
  }

  // The field a family kind restores; a family lists its kinds here.
  virtual ShapeUndoField FindUndoField(int32_t) { return {}; }

 private:
  const tq_matrix* GetViewInverse(const tq_matrix& view) {
    const double values[6] = {view.a, view.b, view.c, view.d, view.e, view.f};
    return m_viewInverse.Get(values, [&] { return view; });
  }

  CShapeInverseMemo<6> m_viewInverse;
  CShapeInverseMemo<6> m_outlineInverse;

 public:
  // The common kinds first, then the family's own: the value stored as it was recorded.
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override {
    if (Base::ApplyUndoItem(item, undo)) return true;
    if (!item) return false;
    const ShapeUndoField field = FindUndoField(item->GetKind());
    const bool applied = (field.number && GetShapeUndoValue(item, undo, *field.number)) ||
                         (field.count && GetShapeUndoValue(item, undo, *field.count)) ||
                         (field.flag && GetShapeUndoValue(item, undo, *field.flag)) ||
                         (field.point && GetShapeUndoValue(item, undo, *field.point));
    if (applied) this->MarkChanged();
    return applied;
  }
};

// Box-based figures with one outline child in the centred local frame.
template <class I>
class CFigureShape : public CShapeParams<CShape2D<I>> {
 public:
  using CShapeParams<CShape2D<I>>::CShapeParams;

  // Final: the kept inverse below is keyed on what the box's matrix reads.
  tq_matrix GetOutlineMatrix() const final {
    tq_matrix matrix;
    this->GetMatrix(matrix, true);
    return matrix;
  }
  // The matrix follows from the position, the size and the angle alone.
  const tq_matrix* GetOutlineInverse() override {
    const CShapeCommonKeys& keys = this->m_keys;
    const double values[6] = {keys.position.x,  keys.position.y, keys.size.width,
                              keys.size.height, keys.angle,      0};
    return m_figureInverse.Get(values, [this] { return GetOutlineMatrix(); });
  }

 protected:
  ~CFigureShape() = default;

  // The step every closed figure ends its loading with: a group whose first child is not a
  // vector object gets one new outline child in place of its children.
  void EnsureOutlineChild() { EnsureVectorChildren(this->m_group, 1, false); }

 private:
  CShapeInverseMemo<6> m_figureInverse;
};

// A number read from the shape block: the fallback when the key is missing, holds no number, or
// holds one that is not finite.
double ReadShapeNumber(PDF::IRawProps* props, const char16_t* key, double fallback);
// A number a family keeps as stored, without its setter's limit: the fallback also when its
// magnitude is above the coordinate limit, so no geometry from a file reaches infinity.
double ReadUnclampedShapeNumber(PDF::IRawProps* props, const char16_t* key, double fallback);
// Writes the number unless the block already holds one within 0.001 of it.
inline void WriteShapeNumber(PDF::IRawProps* props, const char16_t* key, double value) {
  SetNumberIfChanged(props, key, value);
}
// A flag stored as true, removed when false.
void WriteShapeFlag(PDF::IRawProps* props, const char16_t* key, bool value);
bool ReadShapeFlag(PDF::IRawProps* props, const char16_t* key);

// A point stored as a sub-dictionary with numbers "x" and "y": false (and `point` untouched)
// unless both are finite numbers; the point read is brought within the coordinate limit.
bool ReadShapePoint(PDF::IRawProps* props, const char16_t* key, tq_point& point);
// Fetches or creates the sub-dictionary and sets both numbers.
void WriteShapePoint(PDF::IRawProps* props, const char16_t* key, const tq_point& point);
inline tq_point LimitShapePoint(const tq_point& p) {
  return {LimitShapeCoordinate(p.x), LimitShapeCoordinate(p.y)};
}

// The six handles of figures that resize by their edges: body, rotation grip, then the middles
// of the left, top, right and bottom edges; handles after these are kept.
void PlaceEdgeHandles(tq_vector<ShapeHandle>& handles, const tq_rect& rect, double rotationDistance);

}  // namespace Content
}  // namespace TQ
