#pragma once
// The matrix service: every operation on the engine's 2D affine matrices. It keeps no state; each
// call works on the matrix and values passed to it. A point (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f); the product A × B applies A first, then B. The building
// operations take an append flag: set, the operand applies after the matrix (m = m × M); clear,
// before it (m = M × m).

#include <cstdint>

namespace TQ {

struct tq_matrix;
struct tq_point;
struct tq_point_f;
struct tq_rect;
struct tq_quad;

namespace Graphics {

class IRegion;

class IMatrix {
 public:
  // Each coefficient within 1e-5 (exclusive) of the identity's.
  virtual bool IsIdentity(const tq_matrix& m) const = 0;
  virtual void SetIdentity(tq_matrix& m) const = 0;
  virtual void Translate(tq_matrix& m, bool append, double tx, double ty) const = 0;
  virtual void Scale(tq_matrix& m, bool append, double fx, double fy) const = 0;
  // Positive angles turn the x axis towards the y axis.
  virtual void Rotate(tq_matrix& m, bool append, double degrees) const = 0;
  // other may be m itself.
  virtual void Multiply(tq_matrix& m, const tq_matrix& other, bool append) const = 0;
  // False, with m unchanged, when m is singular (|a·d − b·c| below 1e-20).
  virtual bool Invert(tq_matrix& m) const = 0;
  virtual void TransformPoint(const tq_matrix& m, tq_point& point) const = 0;
  // Becomes the bounding box of its four mapped corners.
  virtual void TransformRect(const tq_matrix& m, tq_rect& rect) const = 0;
  virtual void TransformQuad(const tq_matrix& m, tq_quad& quad) const = 0;
  // Maps every quadrilateral of the region; a null region raises ErrorInvalidParam.
  virtual void TransformQuadList(const tq_matrix& m, IRegion* region) const = 0;
  // A count of 0 does nothing; a null array with points to map raises ErrorInvalidParam.
  virtual void TransformPoints(const tq_matrix& m, tq_point* points, uint32_t count) const = 0;
  // As TransformPoints without the translation; a null array always raises ErrorInvalidParam.
  virtual void TransformVectors(const tq_matrix& m, tq_point* points, uint32_t count) const = 0;

 protected:
  ~IMatrix() = default;
};

class IMatrixEx : public IMatrix {
 public:
  virtual void TransformPointF(const tq_matrix& m, tq_point_f& point) const = 0;
  // |a·d − b·c| above 1e-20.
  virtual bool IsInvertible(const tq_matrix& m) const = 0;

 protected:
  ~IMatrixEx() = default;
};

}  // namespace Graphics
}  // namespace TQ
