#pragma once
// Boolean operations on outlines for the importers: figures of moves, lines and cubic curves in
// floating point are flattened, put on the clipping library's integer grid, combined, and given
// back as closed polygons.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ::Clipper {

// The library's own values.
enum : int32_t { kClipIntersection = 0, kClipUnion = 1, kClipDifference = 2, kClipXor = 3 };
enum : int32_t { kFillEvenOdd = 0, kFillNonZero = 1, kFillPositive = 2, kFillNegative = 3 };

class IClipper {
 public:
  virtual void Clear() = 0;
  // Starts a figure; kind 0 subject, any other clip. Figures are always closed.
  virtual void MoveTo(const tq_point& point, uint32_t kind) = 0;
  virtual void LineTo(const tq_point& point) = 0;
  // A cubic from the current point: two control points and the end.
  virtual void CurveTo(const tq_point (&points)[3]) = 0;
  // False when the operation could not run: values out of range, an input beyond the point
  // budget, or the library refusing. The solution is then empty.
  virtual bool Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) = 0;
  virtual uint32_t GetPathCount() const = 0;
  virtual uint32_t GetPointCount(uint32_t index) const = 0;
  virtual void GetPath(uint32_t index, tq_point* out) const = 0;

 protected:
  ~IClipper() = default;
};

class CClipper final : public IClipper {
 public:
  // The inputs of one operation hold at most this many points after flattening.
  static constexpr size_t kMaxClippedPoints = size_t{1} << 14;
  // Curves split at most this deep (2^16 segments).
  static constexpr uint32_t kMaxCurveDepth = 16;

  CClipper(double scale, double tolerance) : m_scale(scale), m_tolerance(tolerance) {}

  void Clear() override;
  void MoveTo(const tq_point& point, uint32_t kind) override;
  void LineTo(const tq_point& point) override { AddPoint(point); }
  void CurveTo(const tq_point (&points)[3]) override;
  bool Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) override;
  uint32_t GetPathCount() const override { return uint32_t(m_solutionCounts.size()); }
  uint32_t GetPointCount(uint32_t index) const override;
  void GetPath(uint32_t index, tq_point* out) const override;

  void AddPoint(const tq_point& point);
  void CloseContour();

 private:
  struct SPolygons {
    std::vector<int64_t> xy;
    std::vector<uint32_t> counts;
  };
  void Flatten(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3, uint32_t depth);

  double m_scale;
  double m_tolerance;
  uint32_t m_kind = 0;
  tq_point m_current{0, 0};
  std::vector<int64_t> m_contour;  // x, y pairs of the figure being built
  SPolygons m_input[2];           // subject, clip
  size_t m_inputPoints = 0;
  bool m_failed = false;  // a value the grid cannot hold, or too many points
  std::vector<int64_t> m_solution;
  std::vector<uint32_t> m_solutionCounts;
  std::vector<size_t> m_solutionStarts;
};

}  // namespace TQ::Clipper
