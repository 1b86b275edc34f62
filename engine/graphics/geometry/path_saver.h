#pragma once
// The receiver of path geometry: whoever builds a path (importers, outline builders, the clip
// writer) hands its points to one of these, which writes, collects or clips them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

struct tq_matrix;
struct tq_point;
struct tq_rect;

namespace Graphics {

class IPathSaver : public IRefObject {
 public:
  // The matrix applied to every point that follows.
  virtual void SetTransform(const tq_matrix& matrix) = 0;
  virtual void SetEvenOdd(bool evenOdd) = 0;
  // 0 no paint, 1 clip only, 2 clip and end, 3 stroke, 4 fill, 5 fill and stroke.
  virtual void EndPath(int32_t kind) = 0;
  virtual void MoveTo(const tq_point& point) = 0;
  virtual void ClosePath(bool close) = 0;
  virtual void AddRect(const tq_rect& rect) = 0;
  virtual void LineTo(const tq_point* points, uint32_t count) = 0;
  // Three points per segment: two control points and the end.
  virtual void CurveTo(const tq_point* points, uint32_t count) = 0;
  // Two points per segment: the control point and the end.
  virtual void QuadTo(const tq_point* points, uint32_t count) = 0;
  // Two points per segment: the second control point and the end; the first mirrors the last
  // segment's second control point.
  virtual void SmoothCurveTo(const tq_point* points, uint32_t count) = 0;
  // An elliptical arc from the current point to `end` (radii, rotation in degrees).
  virtual void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc,
                     bool sweep) = 0;

 protected:
  ~IPathSaver() = default;
};

}  // namespace Graphics
}  // namespace TQ
