/*
 * Appends lines, arcs and curves to path figures, and answers hit tests on ellipses and sectors.
 * Angles are in degrees and become points through one ellipse formula, which the arc builders, the
 * polygon points and the sector tests share. A sector is tested as a fan of triangles from its
 * centre over points on the arc; CSectorPoints keeps those points between calls, while the free
 * functions make them anew. The figure builders set the start point first and then append
 * segments, since a segment begins where the previous one ended.
 */
#include "engine/content/shapes/path_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/geometry/hit_tests.h"

namespace TQ {
namespace Content {
namespace {

constexpr double kDegree = M_PI / 180;
// One point every 15 degrees over a full turn, and both ends.
constexpr uint32_t kMaxSectorPoints = 26;

// The angle is the ellipse's parameter, not the direction seen from the centre; the two agree on
// the axes and on a circle. Where y grows downwards, 90 is the lowest point.
tq_point EllipsePoint(const tq_point& centre, const tq_point& radii, double angle) {
  return {centre.x + std::cos(angle * kDegree) * radii.x, centre.y + std::sin(angle * kDegree) * radii.y};
}

tq_point RectCentre(const tq_rect& rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }

// The arc points a sector test walks, or none for a sweep or start that is not a number.
bool SectorPoints(const tq_rect& rect, double start, double sweep, tq_vector<tq_point>& points) {
  // This has to precede the conversion to an integer below, which is undefined for a NaN.
  if (!std::isfinite(start) || !std::isfinite(sweep)) return false;
  // Points every 15 degrees of the sweep's size, whichever way it turns; past a full turn the
  // arc covers nothing more.
  sweep = std::clamp(sweep, -360.0, 360.0);
  const double size = std::fabs(sweep);
  // A sweep of 90 gives 8 points and a full turn 24 + 2 = 26, the maximum. Even a sweep of 0 gives
  // two, so callers may use the first and last point without a check.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(size) / 15 + 2, kMaxSectorPoints);
  points.assign(n, tq_point{});
  PointsOnArc(points, {rect.width / 2, rect.height / 2}, RectCentre(rect), start, sweep);
  return true;
}

}  // namespace

void AppendLine(IFigure* figure, const tq_point& point, bool stroked) {
  ISegment* segment = figure->InsertSegments(SegmentLine, figure->GetSegmentCount(), 1);
  static_cast<ILine*>(segment)->SetPoints(point);
  segment->SetStroked(stroked);
}

void AppendLines(IFigure* figure, const tq_point* points, uint32_t count, bool stroked) {
  // Reached with a count of 0 when a polyline or polygon has a single point; the figure then has
  // just its start.
  if (count == 0) return;
  ISegment* segment = figure->InsertSegments(SegmentLine, figure->GetSegmentCount(), count);
  for (uint32_t i = 0; i < count && segment; ++i, segment = segment->GetNext()) {
    static_cast<ILine*>(segment)->SetPoints(points[i]);
    segment->SetStroked(stroked);
  }
}

void AppendArc(IFigure* figure, const tq_point& end, const tq_point& radii, bool sweepFlag, bool stroked) {
  ISegment* segment = figure->InsertSegments(SegmentArc, figure->GetSegmentCount(), 1);
  // The large flag is fixed to false, so this draws the shorter arc between the two points. A
  // longer one must be split by the caller, as the moon does with two quarters per ellipse.
  static_cast<IArc*>(segment)->SetPoints(end, radii, 0, false, sweepFlag);
  segment->SetStroked(stroked);
}

// Splits the arc at the multiples of 90 degrees, so that its extreme points become segment ends.
// The sweep flag is not derived from the sign of `sweep`; the caller must keep the two in
// agreement. A start or sweep that is not finite appends nothing.
void AppendArcByQuarters(IFigure* figure, const tq_point& radii, double start, double sweep, bool largeFlag,
                         bool sweepFlag) {
  if (!std::isfinite(start) || !std::isfinite(sweep)) return;
  sweep = std::clamp(sweep, -360.0, 360.0);
  // Whole turns of the start change no point; taken off, the break angles stay exact.
  start = std::fmod(start, 360.0);
  const double end = start + sweep;
  const double s = std::trunc(start);
  double breaks[5];
  uint32_t count = 0;
  if (sweep >= 0) {
    // The first break lies strictly beyond the start: 30 with a sweep of 200 ends at 230 and
    // breaks at 90 and 180, which makes three segments. A full turn from 30 breaks at 90, 180, 270
    // and 360, within the five places.
    for (double b = (std::floor(s / 90) + 1) * 90; b < end && count < 5; b += 90) breaks[count++] = b;
  } else {
    // The same for a falling angle: 30 with a sweep of -100 ends at -70 and breaks at 0 alone.
    for (double b = (std::ceil(s / 90) - 1) * 90; b > end && count < 5; b -= 90) breaks[count++] = b;
  }
  // The end points are taken about the origin, so the figure's start point must lie on an ellipse
  // centred there.
  const tq_point centre{0, 0};
  ISegment* segment = figure->InsertSegments(SegmentArc, figure->GetSegmentCount(), count + 1);
  for (uint32_t i = 0; i <= count && segment; ++i, segment = segment->GetNext()) {
    const double angle = i < count ? breaks[i] : end;
    static_cast<IArc*>(segment)->SetPoints(EllipsePoint(centre, radii, angle), radii, 0, largeFlag,
                                           sweepFlag);
    segment->SetStroked(true);
  }
}

void StartCurveFigure(IFigure* figure, const tq_point& start, const tq_point& c1, const tq_point& c2,
                      const tq_point& end) {
  figure->SetStartPoint(start);
  figure->SetFilled(false);
  figure->SetClosed(false);
  ISegment* segment = figure->InsertSegments(SegmentCubic, figure->GetSegmentCount(), 1);
  static_cast<IBezier*>(segment)->SetPoints(c1, c2, end);
  segment->SetStroked(true);
}

IFigure* AddLineFigure(IPath* path, const tq_point& p0, const tq_point& p1, bool stroked) {
  IFigure* figure = path->InsertFigure(path->GetFigureCount());
  figure->SetStartPoint(p0);
  AppendLine(figure, p1, stroked);
  // The figure is returned so that the caller can append to it or set its closed and filled flags,
  // which are not touched here.
  return figure;
}

void MakePolylineFigure(IFigure* figure, const tq_point* points, uint32_t n) {
  if (n == 0) return;
  figure->SetStartPoint(points[0]);
  AppendLines(figure, points + 1, n - 1, true);
  figure->SetFilled(false);
  figure->SetClosed(false);
}

void MakePolygonFigure(IFigure* figure, const tq_point* points, uint32_t n, bool stroked, bool filled) {
  if (n == 0) return;
  figure->SetStartPoint(points[0]);
  // The n - 1 lines leave out the side from the last point back to the first. That side comes from
  // closing the figure, so `stroked` is not applied to it here.
  AppendLines(figure, points + 1, n - 1, stroked);
  figure->SetClosed(true);
  figure->SetFilled(filled);
}

// Closing the figure joins the arc's ends by a chord when `arcOnly` is set; otherwise a line to
// the centre comes first and the result is a pie slice. The arc's points are taken about the
// origin, so `rect` must be centred there.
void AddEllipseArcFigure(IFigure* figure, const tq_rect& rect, double start, double sweep, bool arcOnly,
                         bool centreStroked, bool filled) {
  const tq_point centre = RectCentre(rect), radii{rect.width / 2, rect.height / 2};
  // A start that is not finite falls back to angle 0 to keep NaN out of the figure; the arc itself
  // is then left out.
  figure->SetStartPoint(EllipsePoint(centre, radii, std::isfinite(start) ? start : 0));
  figure->SetClosed(true);
  figure->SetFilled(filled);
  AppendArcByQuarters(figure, radii, start, sweep, false, true);
  if (!arcOnly) AppendLine(figure, centre, centreStroked);
}

// The inverse of EllipsePoint for a point relative to the centre. With radii 100 and 50 the point
// (100, 50) becomes (5000, 5000) and gives 45, where its plain direction would be about 26.6.
double AngleOnEllipse(const tq_point& point, const tq_point& radii) {
  // atan2 of the point brought onto the unit circle: the quadrant comes with it, and the centre
  // itself gives 0 instead of a quotient of zeros.
  const double y = point.y * radii.x, x = point.x * radii.y;
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  return Graphics::NormalizeAngle360(std::atan2(y, x) / kDegree);
}

bool EllipseContainsPoint(const tq_point& point, const tq_point& centre, const tq_point& radii) {
  const double dx = point.x - centre.x, dy = point.y - centre.y;
  // The edge counts as inside. A zero radius makes the sum infinite or NaN, the comparison fails,
  // and no point is contained.
  return dy * dy / (radii.y * radii.y) + dx * dx / (radii.x * radii.x) <= 1;
}

bool EllipseMeetsQuad(const tq_quad& quad, const tq_point& centre, const tq_point& radii) {
  tq_quad unit = quad;
  // Scaling turns the ellipse into the unit circle and keeps straight sides straight, so the
  // answer carries over. Both radii must be non-zero.
  for (tq_point& p : unit.p) p = {(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
  return Graphics::EllipseHitTestAt({0, 0}, 1, 1, unit);
}

void PointsOnArc(tq_vector<tq_point>& points, const tq_point& radii, const tq_point& centre, double start,
                 double sweep) {
  // The caller sizes the vector beforehand, and its size decides the spacing: 4 points over 90
  // degrees from 0 stand at 0, 30, 60 and 90.
  const size_t n = points.size();
  if (n == 0) return;
  // A single point is put at the arc's end; the general formula would divide by n - 1 = 0.
  if (n == 1) {
    points[0] = EllipsePoint(centre, radii, start + sweep);
    return;
  }
  for (size_t i = 0; i + 1 < n; ++i)
    points[i] =
        EllipsePoint(centre, radii, start + sweep * static_cast<double>(i) / static_cast<double>(n - 1));
  // Computed without the quotient, so that rounding cannot move the last point off start + sweep.
  points[n - 1] = EllipsePoint(centre, radii, start + sweep);
}

void RegularPolygonPoints(tq_point* points, uint32_t count, const tq_rect& rect, double start) {
  const tq_point centre = RectCentre(rect), radii{rect.width / 2, rect.height / 2};
  for (uint32_t i = 0; i < count; ++i) points[i] = EllipsePoint(centre, radii, start + i * 360.0 / count);
}

namespace {

// The sector's triangles from the centre over the arc points, the chord's first when it is drawn.
bool PointInSectorTriangles(const tq_point& point, const tq_rect& rect, double sweep, bool chordFlag,
                            double tolerance, const tq_vector<tq_point>& points) {
  const tq_point centre = RectCentre(rect);
  // With a sweep of 270 the fan leaves open the triangle between the centre and the chord, which
  // belongs to the figure. Up to a half turn the centre is not on the arc's side of the chord, so
  // no triangle is added.
  if (chordFlag && sweep > 181 &&
      Graphics::PointNearTriangle(point, centre, points.front(), points.back(), tolerance))
    return true;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (Graphics::PointNearTriangle(point, centre, points[i], points[i + 1], tolerance)) return true;
  return false;
}

}  // namespace

bool PointInSector(const tq_point& point, const tq_rect& rect, double start, double sweep, bool chordFlag,
                   double tolerance) {
  tq_vector<tq_point> points;
  if (!SectorPoints(rect, start, sweep, points)) return false;
  return PointInSectorTriangles(point, rect, sweep, chordFlag, tolerance, points);
}

bool CSectorPoints::Contains(const tq_point& point, const tq_rect& rect, double start, double sweep,
                             bool chordFlag, double tolerance) {
  // The key holds what the arc points depend on; the chord flag and the tolerance are applied
  // afterwards and may change freely. Comparing bytes lets a repeated NaN match itself, so a
  // failed attempt is remembered too.
  const double values[6] = {rect.x, rect.y, rect.width, rect.height, start, sweep};
  if (!m_valid || std::memcmp(values, m_values, sizeof m_values) != 0) {
    std::memcpy(m_values, values, sizeof m_values);
    m_made = SectorPoints(rect, start, sweep, m_points);
    m_valid = true;
  }
  return m_made && PointInSectorTriangles(point, rect, sweep, chordFlag, tolerance, m_points);
}

bool SectorIntersectsQuad(const tq_quad& quad, const tq_rect& rect, double start, double sweep,
                          bool chordFlag) {
  tq_vector<tq_point> points;
  if (!SectorPoints(rect, start, sweep, points)) return false;
  const tq_point centre = RectCentre(rect);
  if (chordFlag && sweep > 181 &&
      Graphics::TriangleIntersectsQuad(centre, points.front(), points.back(), quad))
    return true;
  // The sector's triangles, not only its spokes: a quadrilateral between two spokes, or inside
  // the sector altogether, meets it too.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (Graphics::TriangleIntersectsQuad(centre, points[i], points[i + 1], quad)) return true;
  return false;
}

tq_size ScaleToCover(const tq_size& reference, const tq_size& target) {
  // The larger ratio wins, so both sides reach the target: 100 by 50 over 200 by 200 scales by 4
  // to 400 by 200. The reference sides must not be zero.
  const double s = std::max(target.width / reference.width, target.height / reference.height);
  return {reference.width * s, reference.height * s};
}

IRichVectorEx* GetOrCreateVectorChild(IRichCollectionEx* collection, uint32_t index) {
  if (index < collection->GetCount()) {
    IRichObject* child = collection->GetAt(index);
    if (child->GetType() == RichObjectVector) return static_cast<IRichVectorEx*>(child);
    // An object of another type is removed and replaced at the same place, so its content is lost.
    collection->RemoveAt(index);
  }
  return static_cast<IRichVectorEx*>(
      collection->CreateObject(std::min(index, collection->GetCount()), RichObjectVector));
}

}  // namespace Content
}  // namespace TQ
