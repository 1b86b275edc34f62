#pragma once
// Boolean operations on outlines made of moves, lines and cubic curves: curves are flattened,
// points scaled onto the polygon clipper's integer grid, one operation run, and the result
// handed back as closed polygons in the input's units.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
namespace Clipper {

class IClipper {
 public:
  virtual ~IClipper() = default;
  virtual void Clear() = 0;
  // Closes the figure before and starts one of `kind` (0 subject, otherwise clip).
  virtual void MoveTo(const tq_point& point, int32_t kind) = 0;
  virtual void LineTo(const tq_point& point) = 0;
  // A cubic from the current point: two control points and the end.
  virtual void CurveTo(const tq_point* points) = 0;
  // clipType 0 intersection, 1 union, 2 difference, 3 xor; fills 0 even-odd, 1 non-zero,
  // 2 positive, 3 negative. False when the operation could not be run (values out of range,
  // coordinates beyond the grid, too many points, no library): the solution is then empty.
  virtual bool Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) = 0;
  virtual uint32_t GetPathCount() const = 0;
  virtual uint32_t GetPointCount(uint32_t index) const = 0;
  // Writes GetPointCount(index) points.
  virtual void GetPath(uint32_t index, tq_point* out) const = 0;
};

class CClipper final : public IClipper {
 public:
  // Points handed to one operation at most, as the drawing stand-in's combine allows.
  static constexpr uint32_t kMaxClippedPoints = 1u << 14;
  // Subdivisions of one curve at most.
  static constexpr uint32_t kMaxCurveDepth = 16;

  // `maxPoints`: the points one operation takes at most (a caller whose result is not combined by
  // the drawing stand-in may allow more).
  CClipper(double scale, double tolerance, uint32_t maxPoints = kMaxClippedPoints);

  void Clear() override;
  void MoveTo(const tq_point& point, int32_t kind) override;
  void LineTo(const tq_point& point) override;
  void CurveTo(const tq_point* points) override;
  bool Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) override;
  uint32_t GetPathCount() const override { return static_cast<uint32_t>(m_solutionCounts.size()); }
  uint32_t GetPointCount(uint32_t index) const override;
  void GetPath(uint32_t index, tq_point* out) const override;

 private:
  struct Polygons {
    std::vector<int64_t> xy;
    std::vector<uint32_t> counts;
  };
  void AddPoint(const tq_point& point);
  void CloseContour();
  void Flatten(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
               uint32_t depth);

  uint32_t m_maxPoints;
  double m_scale;
  double m_tolerance;
  int32_t m_kind = 0;
  tq_point m_current{0, 0};
  bool m_outOfRange = false;
  std::vector<int64_t> m_contour;
  Polygons m_subject;
  Polygons m_clip;
  std::vector<int64_t> m_solution;
  std::vector<uint32_t> m_solutionCounts;
  std::vector<uint64_t> m_solutionStarts;
};

}  // namespace Clipper
}  // namespace TQ
