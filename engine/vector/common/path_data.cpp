/*
 * Keeps points and type bytes in two arrays that grow and shrink together, so that index i in one
 * belongs to index i in the other. Two walkers read them back: Replay feeds a polygon receiver and
 * gives up at an unknown type, while DrawPathData feeds a path saver, skips unknown types and
 * turns suitable figures into rectangles. Both take a curve as three consecutive points and stop
 * when fewer are left.
 */
#include "engine/vector/common/path_data.h"

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/path_saver.h"

namespace TQ::PDF {

void CPathDataT::SetCount(uint32_t count) {
  m_points.Clear();
  m_types.Clear();
  if (count == 0) return;
  m_points.Resize(count, false);
  m_points.SetCount(count);
  m_types.Resize(count, true);
  m_types.SetCount(count);
}

void CPathDataT::Clear() {
  m_points.SetCount(0);
  m_types.SetCount(0);
}

void CPathDataT::Append(const tq_point& point, uint8_t type) {
  m_points.Append(point);
  m_types.Append(type);
}

void CPathDataT::Append(const CPathDataT& other) {
  m_points.Append(other.m_points.Data(), other.Count());
  m_types.Append(other.m_types.Data(), other.Count());
}

void CPathDataT::CopyFrom(const CPathDataT& other) {
  // Clear would empty the source before it is copied if both were the same object.
  if (&other == this) return;
  Clear();
  Append(other);
}

void CPathDataT::Transform(const tq_matrix& matrix) {
  if (Count()) matrix.TransformPoints(m_points.Data(), Count());
}

void CPathDataT::CloseFigure() {
  if (Count()) m_types[Count() - 1] |= kPathPointClose;
}

void CPathDataT::Replay(const CPathDataT& path, IPolygonReceiver& receiver) {
  const uint32_t n = path.Count();
  const tq_point* p = path.Points();
  const uint8_t* t = path.Types();
  for (uint32_t i = 0; i < n;) {
    // The mask drops the close bit, so 0x81 is handled as a line.
    switch (t[i] & kPathPointTypeMask) {
      case kPathPointStart:
        receiver.MoveTo(p[i]);
        ++i;
        break;
      case kPathPointLine:
        receiver.LineTo(p[i]);
        ++i;
        break;
      case kPathPointBezier:
        if (n - i < 3) return;
        receiver.CurveTo({p[i], p[i + 1], p[i + 2]});
        i += 3;
        break;
      default:
        return;
    }
  }
}

void CPathDataT::AppendLinePoints(CPathDataT& path, const tq_point* points, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) path.Append(points[i], kPathPointLine);
}

namespace {

// Needs four readable points and a horizontal first edge: (0, 0), (10, 0), (10, 5), (0, 5) matches
// and becomes a rectangle at 0, 0 of width 10 and height 5. The same corners begun along the
// vertical edge are written as lines. t[0] is left to the caller.
bool IsRectangleFigure(const tq_point* p, const uint8_t* t) {
  return t[1] == kPathPointLine && t[2] == kPathPointLine && t[3] == (kPathPointLine | kPathPointClose) &&
         p[0].x == p[3].x && p[1].x == p[2].x && p[0].y == p[1].y && p[2].y == p[3].y;
}

}  // namespace

void DrawPathData(Graphics::IPathSaver& receiver, const tq_point* points, const uint8_t* types,
                  uint32_t count) {
  for (uint32_t i = 0; i < count;) {
    const uint8_t type = i == 0 ? kPathPointStart : types[i];
    switch (type & kPathPointTypeMask) {
      case kPathPointStart:
        if (type & kPathPointClose) receiver.ClosePath(true);
        if (count - i >= 4 && IsRectangleFigure(points + i, types + i)) {
          receiver.AddRect(tq_rect(points[i].x, points[i].y, points[i + 1].x - points[i].x,
                                   points[i + 2].y - points[i].y));
          i += 4;
        } else {
          receiver.MoveTo(points[i]);
          ++i;
        }
        break;
      case kPathPointLine:
        receiver.LineTo(points + i, 1);
        if (type & kPathPointClose) receiver.ClosePath(true);
        ++i;
        break;
      case kPathPointBezier:
        if (count - i < 3) return;
        receiver.CurveTo(points + i, 3);
        // Only the third point can end the figure, so the close bits of the two control points are
        // not looked at.
        if (types[i + 2] & kPathPointClose) receiver.ClosePath(true);
        i += 3;
        break;
      default:
        ++i;
        break;
    }
  }
}

}  // namespace TQ::PDF
