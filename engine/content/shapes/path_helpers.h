#pragma once
// What the shapes build their outlines from: figure builders over the rich content's path model,
// and the point and quadrilateral tests of elliptic sectors. Angles are in degrees from +x toward
// +y (y grows downward); the point of an ellipse at angle a is (cx + cos a·rx, cy + sin a·ry).

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Content {

class IFigure;
class IPath;
class IRichCollectionEx;
class IRichVectorEx;

// Figure builders: segments go after the figure's existing ones.
void AppendLine(IFigure* figure, const tq_point& point, bool stroked);
void AppendLines(IFigure* figure, const tq_point* points, uint32_t count, bool stroked);
// One elliptic arc (rotation 0, the small arc) to the end point.
void AppendArc(IFigure* figure, const tq_point& end, const tq_point& radii, bool sweepFlag, bool stroked);
// The arc of the origin-centred ellipse from `start` over `sweep`, one stroked arc segment per
// quarter it passes (the breaks at multiples of 90 degrees); a sweep beyond one turn is one turn.
void AppendArcByQuarters(IFigure* figure, const tq_point& radii, double start, double sweep, bool largeFlag,
                         bool sweepFlag);
// An open, unfilled figure of one stroked cubic.
void StartCurveFigure(IFigure* figure, const tq_point& start, const tq_point& c1, const tq_point& c2,
                      const tq_point& end);
IFigure* AddLineFigure(IPath* path, const tq_point& p0, const tq_point& p1, bool stroked);
// Open and unfilled, through points[0] to points[n - 1].
void MakePolylineFigure(IFigure* figure, const tq_point* points, uint32_t n);
// Closed, through points[0] to points[n - 1].
void MakePolygonFigure(IFigure* figure, const tq_point* points, uint32_t n, bool stroked, bool filled);
// A closed figure along the ellipse inscribed in `rect` (centred on the origin) from `start` over
// `sweep`; unless `arcOnly`, back to the centre (a pie) with the line stroked by `centreStroked`.
void AddEllipseArcFigure(IFigure* figure, const tq_rect& rect, double start, double sweep, bool arcOnly,
                         bool centreStroked, bool filled);

// The angle of the ellipse point in the direction of `point` (relative to the centre), scaled by
// the radii, in [0, 360); 0 at the centre.
double AngleOnEllipse(const tq_point& point, const tq_point& radii);
bool EllipseContainsPoint(const tq_point& point, const tq_point& centre, const tq_point& radii);
// The quadrilateral meets the ellipse: tested on the unit circle the ellipse becomes, where the
// point of an edge nearest the centre is the one deepest inside.
bool EllipseMeetsQuad(const tq_quad& quad, const tq_point& centre, const tq_point& radii);
// Places the points already in the list evenly on the arc, the last exactly at start + sweep.
void PointsOnArc(tq_vector<tq_point>& points, const tq_point& radii, const tq_point& centre, double start,
                 double sweep);
// `count` points on the ellipse inscribed in `rect`, the i-th at start + i·360 / count.
void RegularPolygonPoints(tq_point* points, uint32_t count, const tq_rect& rect, double start);
// The point lies in the sector of the ellipse inscribed in `rect` (as triangles from the centre to
// points of the arc, or the chord's triangle when `chordFlag` and the sweep passes 181 degrees).
bool PointInSector(const tq_point& point, const tq_rect& rect, double start, double sweep, bool chordFlag,
                   double tolerance);
// The arc points PointInSector walks, kept with the box and angles they came from: a shape tests
// many points against a sector that does not change between them. The values compare by their
// bits, so any change (or a NaN) makes the points again.
class CSectorPoints {
 public:
  // The same answer as PointInSector for these values.
  bool Contains(const tq_point& point, const tq_rect& rect, double start, double sweep, bool chordFlag,
                double tolerance);

 private:
  double m_values[6] = {};
  tq_vector<tq_point> m_points;
  bool m_valid = false;
  bool m_made = false;
};
bool SectorIntersectsQuad(const tq_quad& quad, const tq_rect& rect, double start, double sweep,
                          bool chordFlag);
// The reference size scaled evenly until it covers the target size.
tq_size ScaleToCover(const tq_size& reference, const tq_size& target);
// The vector child at `index`; any other child there is replaced by a new vector object.
IRichVectorEx* GetOrCreateVectorChild(IRichCollectionEx* collection, uint32_t index);

}  // namespace Content
}  // namespace TQ
