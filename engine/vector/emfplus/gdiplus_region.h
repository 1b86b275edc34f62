#pragma once
// EMF+ regions as trees: rectangle, path, empty and infinite leaves, and nodes that combine two
// children. A tree is turned into one outline of closed polygons (for the even-odd rule) when it
// is drawn or clipped to; combining nodes run the polygon clipper.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/vector/emfplus/gdiplus_objects.h"

namespace TQ::PDF {

// Combine modes of region nodes and clip records.
enum : uint32_t {
  kCombineReplace = 0,
  kCombineIntersect = 1,
  kCombineUnion = 2,
  kCombineXor = 3,
  kCombineExclude = 4,
  kCombineComplement = 5,
};

class CGDIPlusRegion : public CGDIPlusObject {
 public:
  // Deeper trees are refused when read and collapsed into a path node when combined.
  static constexpr uint32_t kMaxDepth = 64;

  uint32_t GetObjectType() const override { return kGDIPlusRegion; }
  virtual bool IsEmpty() const = 0;
  virtual bool IsInfinite() const = 0;
  // Writes the outline, transformed by `matrix` (when given) and then by the node's own matrix;
  // `bounds` stands for the infinite region.
  virtual void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const = 0;
  virtual ISmartPtr<CGDIPlusRegion> Clone() const = 0;
  // 1 for a leaf.
  virtual uint32_t Depth() const { return 1; }

  const tq_matrix& Matrix() const { return m_matrix; }
  void SetMatrix(const tq_matrix& m) { m_matrix = m; }

 protected:
  explicit CGDIPlusRegion(const tq_matrix* m) {
    if (m) m_matrix = *m;
  }
  // The matrix a leaf's points go through.
  tq_matrix NodeTransform(const tq_matrix* matrix) const {
    return matrix ? matrix->Multiplied(m_matrix) : m_matrix;
  }

  tq_matrix m_matrix;
};

// Appends the closed rectangle (x, y) (x + w, y) (x + w, y + h) (x, y + h), mapped by m.
void AddRectToPath(CPathDataT& out, const tq_rect& rect, const tq_matrix* m);

class CRectRegion final : public CGDIPlusRegion {
 public:
  CRectRegion(const tq_rect& rect, const tq_matrix* m) : CGDIPlusRegion(m), m_rect(rect) {}
  bool IsEmpty() const override { return m_rect.width == 0.0 && m_rect.height == 0.0; }
  bool IsInfinite() const override { return false; }
  void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const override;
  ISmartPtr<CGDIPlusRegion> Clone() const override;

 private:
  tq_rect m_rect;
};

class CPathRegion final : public CGDIPlusRegion {
 public:
  CPathRegion(CGDIPlusPath* path, const tq_matrix* m) : CGDIPlusRegion(m), m_path(path) {}
  bool IsEmpty() const override { return !m_path || m_path->Count() == 0; }
  bool IsInfinite() const override { return false; }
  void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const override;
  ISmartPtr<CGDIPlusRegion> Clone() const override;

 private:
  ISmartPtr<CGDIPlusPath> m_path;
};

class CEmptyRegion final : public CGDIPlusRegion {
 public:
  CEmptyRegion() : CGDIPlusRegion(nullptr) {}
  bool IsEmpty() const override { return true; }
  bool IsInfinite() const override { return false; }
  void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const override;
  ISmartPtr<CGDIPlusRegion> Clone() const override;
};

class CInfiniteRegion final : public CGDIPlusRegion {
 public:
  CInfiniteRegion() : CGDIPlusRegion(nullptr) {}
  bool IsEmpty() const override { return false; }
  bool IsInfinite() const override { return true; }
  void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const override;
  ISmartPtr<CGDIPlusRegion> Clone() const override;
};

// Emptiness and infinity follow from the children once, when the node is made: nodes are never
// changed after that but for their matrix, and neither depends on it.
class CCombineRegion final : public CGDIPlusRegion {
 public:
  CCombineRegion(uint32_t mode, CGDIPlusRegion* left, CGDIPlusRegion* right, const tq_matrix* m);
  bool IsEmpty() const override { return m_empty; }
  bool IsInfinite() const override { return m_infinite; }
  void GetPath(CPathDataT& out, const tq_rect& bounds, const tq_matrix* matrix) const override;
  ISmartPtr<CGDIPlusRegion> Clone() const override;
  uint32_t Depth() const override { return m_depth; }
  uint32_t Mode() const { return m_mode; }

 private:
  uint32_t m_mode;
  ISmartPtr<CGDIPlusRegion> m_left;
  ISmartPtr<CGDIPlusRegion> m_right;
  uint32_t m_depth;
  bool m_empty;
  bool m_infinite;
};

// The polygon operation of a combine node: subject and clip outlines (the bounds rectangle where
// one has no points) combined under the even-odd rule into closed polygons; a degenerate
// rectangle at the origin when nothing is left.
void CombineOutlines(const CPathDataT& subject, const CPathDataT& clip, uint32_t mode, const tq_rect& bounds,
                     CPathDataT& out);

}  // namespace TQ::PDF
