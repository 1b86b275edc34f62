/*
 * Rubs a band with round ends out of ink strokes, splitting a stroke wherever the eraser passes
 * through its middle. For each stroke the segments are tested against the eraser shape: covered
 * points go, cut segments end at the outline, and what lies beyond a cut moves to a new stroke.
 * The work runs on a stroke collection interface; a vector of point arrays reaches it through an
 * adapter that edits the arrays in place. Strokes and segments are both visited last to first, so
 * edits leave the indices still to come valid.
 */
#include "engine/graphics/geometry/ink_eraser.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ::Graphics {

namespace {

// The eraser's area: the band around its segment and the discs at its ends.
class CEraserShape {
 public:
  CEraserShape(double width, const tq_point& a, const tq_point& b)
      : m_band(SegmentToQuad(a, b, width)), m_a(a), m_b(b), m_radius(width / 2) {}

  // The band test stops at the first perimeter edge that has p on its outer side. Side 1 admits
  // points on an edge between its corners; 2 and 4 lie on the edge's extension, hence outside.
  bool Contains(const tq_point& p) const {
    static constexpr int kPerimeter[5] = {0, 1, 3, 2, 0};
    bool inBand = true;
    for (int i = 0; i < 4 && inBand; ++i) {
      const int side = PointSideOfLine(m_band.p[kPerimeter[i]], m_band.p[kPerimeter[i + 1]], p);
      inBand = side == 8 || side == 1;
    }
    return inBand || PointInCircle(m_a, m_radius, p) || PointInCircle(m_b, m_radius, p);
  }

  // Where segment from–to crosses the eraser's outline.
  void Crossings(const tq_point& from, const tq_point& to, tq_array<tq_point>& points) const {
    // The three tests also append points inside the combined shape. For an eraser from (0,0) to
    // (10,0) of width 2 and a segment along y = 0 from x = −5 to 15, the band gives 0 and 10, the
    // discs −1, 1, 9 and 11; picking the nearest to each end leaves the true limits −1 and 11.
    ClipSegmentToQuad(from, to, m_band, points);
    SegmentCircleIntersections(from, to, m_a, m_radius, points);
    SegmentCircleIntersections(from, to, m_b, m_radius, points);
  }

 private:
  tq_quad m_band;
  tq_point m_a;
  tq_point m_b;
  double m_radius;
};

// Needs at least one point; on equal distances the earlier one stays.
tq_point Nearest(const tq_array<tq_point>& points, const tq_point& to) {
  tq_point best = points[0];
  double distance = PointDistance(best, to);
  for (uint32_t i = 1; i < points.Count(); ++i) {
    const double d = PointDistance(points[i], to);
    if (d < distance) {
      distance = d;
      best = points[i];
    }
  }
  return best;
}

tq_point PointAt(IPointsArray& stroke, uint32_t index) {
  tq_point p;
  stroke.GetPoint(index, p);
  return p;
}

void Shorten(IPointsArray& stroke, uint32_t count) {
  while (stroke.GetCount() > count) stroke.RemovePoint(stroke.GetCount() - 1);
}

// Erases along one stroke, from its last segment to its first; cut-off tails become new strokes
// after it. True when it changed.
bool EraseStroke(IInkStrokes& strokes, uint32_t index, const CEraserShape& eraser) {
  IPointsArray* stroke = strokes.GetStroke(index);
  const uint32_t count = stroke->GetCount();
  if (count < 2) return false;
  bool changed = false;
  tq_array<tq_point> crossings;
  // Removals and cuts touch only indices from `later` up, so the points before it keep their
  // places.
  for (uint32_t later = count - 1; later >= 1; --later) {
    const tq_point p = PointAt(*stroke, later - 1);
    const tq_point q = PointAt(*stroke, later);
    const bool pInside = eraser.Contains(p);
    const bool qInside = eraser.Contains(q);
    if (pInside && qInside) {
      stroke->RemovePoint(later);
      changed = true;
      continue;
    }
    // Crossings appends, so the previous segment's points must go first.
    crossings.SetCount(0);
    eraser.Crossings(p, q, crossings);
    if (crossings.Count() == 0) continue;
    const tq_point nearQ = Nearest(crossings, q);
    const tq_point nearP = Nearest(crossings, p);
    changed = true;
    // Once the segment after q has been removed or cut, q is the stroke's last point and moves
    // back to the eraser's edge.
    if (qInside) {
      stroke->SetPoint(stroke->GetCount() - 1, nearP);
      continue;
    }
    // The tail from q on leaves as a stroke of its own, starting where it leaves the eraser.
    IPointsArray* tail = strokes.InsertStroke(index);
    // The insertion can move the stored strokes, so the earlier pointer must be fetched again
    // before use.
    stroke = strokes.GetStroke(index);
    tail->InsertPoint(0, nearQ);
    const uint32_t end = stroke->GetCount();
    for (uint32_t i = later; i < end; ++i) tail->InsertPoint(tail->GetCount(), PointAt(*stroke, i));
    Shorten(*stroke, later);
    // With (0,0)–(10,0) cut by a width 2 eraser from (5,−5) to (5,5), the stroke becomes (0,0),
    // (4,0) and the tail (6,0), (10,0). If p is inside, it stays as the last point for the next
    // step to remove or move.
    if (!pInside) stroke->InsertPoint(later, nearP);
  }
  return changed;
}

// Point arrays seen as a stroke collection.
class CPathStrokes final : public IInkStrokes {
 public:
  explicit CPathStrokes(std::vector<tq_array<tq_point>>& paths) : m_paths(paths) {}

  uint32_t GetStrokeCount() override { return static_cast<uint32_t>(m_paths.size()); }
  IPointsArray* GetStroke(uint32_t index) override {
    // One view object serves every call, so a new call redirects pointers returned before.
    m_stroke.m_points = &m_paths.at(index);
    return &m_stroke;
  }
  IPointsArray* InsertStroke(uint32_t index) override {
    m_paths.insert(m_paths.begin() + index + 1, tq_array<tq_point>());
    // A separate view lets the tail be filled while the stroke is still being read.
    m_tail.m_points = &m_paths[index + 1];
    return &m_tail;
  }
  void RemoveStroke(uint32_t index) override { m_paths.erase(m_paths.begin() + index); }

 private:
  class CPoints final : public IPointsArray {
   public:
    uint32_t GetCount() override { return m_points->Count(); }
    void GetPoint(uint32_t index, tq_point& point) override { point = At(index); }
    void SetPoint(uint32_t index, const tq_point& point) override { At(index) = point; }
    void InsertPoint(uint32_t index, const tq_point& point) override {
      if (index > m_points->Count()) ThrowEngineError(ErrorOutOfRange);
      m_points->Append(point);
      tq_point* data = m_points->Data();
      for (uint32_t i = m_points->Count() - 1; i > index; --i) data[i] = data[i - 1];
      data[index] = point;
    }
    void RemovePoint(uint32_t index) override {
      // Called only for its range check.
      At(index);
      tq_point* data = m_points->Data();
      for (uint32_t i = index + 1; i < m_points->Count(); ++i) data[i - 1] = data[i];
      m_points->SetCount(m_points->Count() - 1);
    }
    tq_array<tq_point>* m_points = nullptr;

   private:
    tq_point& At(uint32_t index) {
      if (index >= m_points->Count()) ThrowEngineError(ErrorOutOfRange);
      return (*m_points)[index];
    }
  };

  std::vector<tq_array<tq_point>>& m_paths;
  CPoints m_stroke;
  CPoints m_tail;
};

}  // namespace

bool EraseInkStrokes(IInkStrokes& strokes, double width, const tq_point& a, const tq_point& b) {
  const CEraserShape eraser(width, a, b);
  bool changed = false;
  // From the last stroke back, so that the tails a cut inserts are not erased again.
  for (uint32_t index = strokes.GetStrokeCount(); index-- > 0;) {
    if (!EraseStroke(strokes, index, eraser)) continue;
    changed = true;
    // A lone remaining point draws no segment, so the stroke goes; its tails move down one place,
    // which the descending index never revisits.
    if (strokes.GetStroke(index)->GetCount() < 2) strokes.RemoveStroke(index);
  }
  return changed;
}

bool EraseInkPaths(std::vector<tq_array<tq_point>>& paths, double width, const tq_point& a,
                   const tq_point& b) {
  CPathStrokes strokes(paths);
  return EraseInkStrokes(strokes, width, a, b);
}

}  // namespace TQ::Graphics
