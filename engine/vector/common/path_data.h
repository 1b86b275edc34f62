#pragma once
// Stored path geometry: points with one type byte each, as the EMF+ and SVG importers keep it,
// and the writers that replay it into a path receiver or a polygon receiver.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
struct tq_matrix;
namespace Graphics {
class IPathSaver;
}
}  // namespace TQ

namespace TQ::PDF {

// Type bytes: the low three bits say what the point is, bit 0x80 closes its figure.
enum : uint8_t {
  kPathPointStart = 0,
  kPathPointLine = 1,
  kPathPointBezier = 3,
  kPathPointTypeMask = 7,
  kPathPointClose = 0x80,
};

// Receives figures as moves, lines and cubic curves (the polygon clipper's path builder).
class IPolygonReceiver {
 public:
  virtual void MoveTo(const tq_point& point) = 0;
  virtual void LineTo(const tq_point& point) = 0;
  // A cubic from the current point: two control points and the end.
  virtual void CurveTo(const tq_point (&points)[3]) = 0;

 protected:
  ~IPolygonReceiver() = default;
};

class CPathDataT {
 public:
  CPathDataT() = default;

  uint32_t Count() const { return m_points.Count(); }
  const tq_point* Points() const { return m_points.Data(); }
  tq_point* Points() { return m_points.Data(); }
  const uint8_t* Types() const { return m_types.Data(); }
  uint8_t* Types() { return m_types.Data(); }

  // Both arrays hold `count` elements afterwards, their contents undefined.
  void SetCount(uint32_t count);
  void Clear();
  void Append(const tq_point& point, uint8_t type);
  // Appends a copy of another record.
  void Append(const CPathDataT& other);
  void CopyFrom(const CPathDataT& other);
  void Transform(const tq_matrix& matrix);
  // Sets the close bit on the last point.
  void CloseFigure();

  // Feeds the figures into a polygon receiver: moves, lines and curves (fewer than three curve
  // points left end nothing but that curve); any other type ends the walk.
  static void Replay(const CPathDataT& path, IPolygonReceiver& receiver);
  static void AppendLinePoints(CPathDataT& path, const tq_point* points, uint32_t count);

 private:
  tq_array<tq_point> m_points;
  tq_array<uint8_t> m_types;
};

// Writes stored path data into a path receiver; a closed four-point axis-parallel figure becomes
// one rectangle. The first point always starts a figure.
void DrawPathData(Graphics::IPathSaver& receiver, const tq_point* points, const uint8_t* types,
                  uint32_t count);
inline void DrawPathData(Graphics::IPathSaver& receiver, const CPathDataT& path) {
  DrawPathData(receiver, path.Points(), path.Types(), path.Count());
}

}  // namespace TQ::PDF
