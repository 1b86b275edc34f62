// The bridge from the stand-in's geometries to Cairo: fills as device-space paths, strokes through
// cairo_stroke where Cairo draws the style as we do, else through our stroker's outline.

#include "platform/d2d/geometry_cairo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/d2d/coverage_rasterizer.h"
#include "platform/d2d/geometry_impl.h"

namespace TQ::Platform::D2D {

namespace {

// Curves reach Cairo flattened to this many device pixels where we flatten them ourselves.
constexpr double kDeviceTolerance = 0.1;
// The most an outline's tolerance grows when the outline would be too large.
constexpr double kMaxCoarsening = 512;
// A stroke's centre line is flattened finer than its round parts: the chords of a curve all lie
// on its inner side, so the whole stroke shifts inwards by up to the flattening tolerance, where a
// round join or cap errs only at its own few pixels.
constexpr double kCurveShare = 0.35;
// How far, in device pixels, a fill may reach beyond the target's box and still go to Cairo as it
// stands: its scan converter is exact there.
constexpr double kCairoFillReach = 16384;

bool DataIsFinite(const PathData& d) {
  for (const PathFigure& f : d.figures)
    for (const GeoPoint& p : f.points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Whether every control point lands inside the box through `m`: the hull of each curve then does
// too, and the figures can go to Cairo as they are.
bool ControlPointsWithinRect(const PathData& d, const GeoMatrix& m, double left, double top, double right,
                             double bottom) {
  for (const PathFigure& f : d.figures)
    for (const GeoPoint& p : f.points) {
      GeoPoint q = m.Map(p);
      if (!(q.x >= left && q.x <= right && q.y >= top && q.y <= bottom)) return false;
    }
  return true;
}

bool ControlPointsWithin(const PathData& d, const GeoMatrix& m, double limit) {
  return ControlPointsWithinRect(d, m, -limit, -limit, limit, limit);
}

bool HasSegmentFlags(const PathData& d) {
  for (const PathFigure& f : d.figures)
    for (uint8_t seg : f.segments)
      if (PathFigure::Flags(seg)) return true;
  return false;
}

// Adds the figures through `m`, curves kept; `filledOnly` leaves hollow figures out.
bool AddFigures(cairo_t* cr, const PathData& d, const GeoMatrix& m, bool filledOnly) {
  bool any = false;
  for (const PathFigure& f : d.figures) {
    if (f.points.empty() || (filledOnly && !f.filled)) continue;
    GeoPoint p = m.Map(f.points[0]);
    cairo_move_to(cr, p.x, p.y);
    size_t k = 1;
    for (uint8_t seg : f.segments) {
      if (PathFigure::Kind(seg) == 1) {
        p = m.Map(f.points[k++]);
        cairo_line_to(cr, p.x, p.y);
      } else {
        GeoPoint a = m.Map(f.points[k]), b = m.Map(f.points[k + 1]), c = m.Map(f.points[k + 2]);
        k += 3;
        cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
      }
    }
    if (f.closed || filledOnly) cairo_close_path(cr);
    any = true;
  }
  return any;
}

bool AddPolygons(cairo_t* cr, const PolygonSet& s) {
  for (size_t i = 0; i < s.Count(); ++i) {
    uint32_t begin = s.Begin(i);
    cairo_move_to(cr, s.points[begin].x, s.points[begin].y);
    for (uint32_t j = begin + 1; j < s.ends[i]; ++j) cairo_line_to(cr, s.points[j].x, s.points[j].y);
    cairo_close_path(cr);
  }
  return s.Count() > 0;
}

cairo_line_cap_t CairoCap(CapKind cap) {
  switch (cap) {
    case CapKind::Square:
      return CAIRO_LINE_CAP_SQUARE;
    case CapKind::Round:
      return CAIRO_LINE_CAP_ROUND;
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

cairo_line_join_t CairoJoin(JoinKind join) {
  switch (join) {
    case JoinKind::Round:
      return CAIRO_LINE_JOIN_ROUND;
    case JoinKind::Bevel:
      return CAIRO_LINE_JOIN_BEVEL;
    default:
      return CAIRO_LINE_JOIN_MITER;  // miter-or-bevel: Cairo's own miter
  }
}

}  // namespace

bool AppendGeometryPath(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                        cairo_fill_rule_t* fillRule) {
  cairo_new_path(cr);
  const PathData* d = GeometryData(geometry);
  GeoMatrix m = ToGeoMatrix(toDevice);
  if (!d || !DataIsFinite(*d) || !m.IsFinite()) return false;
  if (fillRule) *fillRule = d->evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
  bool any;
  // Cairo's scan conversion goes wrong long before its fixed-point numbers overflow: a fill that
  // reaches far beyond the target is flattened and cut to the target's box in double precision,
  // which leaves the part inside exactly as the whole shape would fill it.
  double left = -kDeviceGuardBand, top = -kDeviceGuardBand, right = kDeviceGuardBand,
         bottom = kDeviceGuardBand;
  cairo_clip_extents(cr, &left, &top, &right, &bottom);
  const bool boxed = std::max({std::abs(left), std::abs(top), std::abs(right), std::abs(bottom)}) <=
                     kDeviceGuardBand - kCairoFillReach;
  if (!boxed) left = top = -kDeviceGuardBand, right = bottom = kDeviceGuardBand;
  if (ControlPointsWithinRect(*d, m, left - kCairoFillReach, top - kCairoFillReach, right + kCairoFillReach,
                              bottom + kCairoFillReach)) {
    any = AddFigures(cr, *d, m, true);
  } else {
    std::vector<Polyline> lines;
    FlattenPath(*d, m, kDeviceTolerance, lines);
    PolygonSet fill;
    PolylinesToPolygons(lines, fill);
    ClipPolygonsToRect(fill, left - 1, top - 1, right + 1, bottom + 1);
    any = AddPolygons(cr, fill);
  }
  if (!any) cairo_new_path(cr);
  return any;
}

bool FillWithinWork(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, double top, double bottom) {
  // Below this many points no fill comes near the limit, and none is flattened to find out.
  constexpr size_t kFewPoints = size_t{1} << 13;
  const PathData* d = GeometryData(geometry);
  if (!d) return true;
  size_t points = 0;
  for (const PathFigure& f : d->figures) points += f.points.size();
  if (points < kFewPoints) return true;
  const GeoMatrix m = ToGeoMatrix(toDevice);
  if (!m.IsFinite()) return true;
  std::vector<Polyline> lines;
  FlattenPath(*d, m, kDeviceTolerance, lines);
  PolygonSet fill;
  PolylinesToPolygons(lines, fill);
  return CoverageRasterizer::Crossings(fill, top, bottom, CoverageRasterizer::kMaxCrossings) <=
         CoverageRasterizer::kMaxCrossings;
}

bool StrokeGeometry(cairo_t* cr, ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice,
                    float strokeWidth, ID2D1StrokeStyle* strokeStyle, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  cairo_new_path(cr);
  const PathData* d = GeometryData(geometry);
  const StrokeShape* shape = strokeStyle ? StrokeShapeOf(strokeStyle) : &DefaultStrokeShape();
  GeoMatrix m = ToGeoMatrix(toDevice);
  if (!d || !shape || !DataIsFinite(*d) || !m.IsFinite() || !std::isfinite(strokeWidth) || strokeWidth < 0)
    return false;
  double scale = m.MaxScale();
  if (!(scale > 0) || d->IsEmpty()) return false;
  // A hairline is one device pixel wide, whatever the transform: it is stroked in device space.
  bool hairline = strokeWidth == 0;
  double width = hairline ? 1 : strokeWidth;
  GeoMatrix strokeSpace = hairline ? m : GeoMatrix{};
  double deviceWidth = hairline ? 1 : strokeWidth * scale;
  double reach = deviceWidth * std::max(2.0, shape->miterLimit);

  // Cairo strokes under the transform itself, which it must be able to invert.
  cairo_matrix_t cm, inverse;
  cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  inverse = cm;
  bool cairoMatrix = hairline || cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
  cairo_save(cr);
  if (cairoMatrix && CairoCanStroke(*shape) && !HasSegmentFlags(*d) &&
      ControlPointsWithin(*d, m, kDeviceGuardBand - reach)) {
    if (!hairline) cairo_set_matrix(cr, &cm);
    AddFigures(cr, *d, strokeSpace, false);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CairoCap(shape->startCap));
    cairo_set_line_join(cr, CairoJoin(shape->join));
    cairo_set_miter_limit(cr, shape->miterLimit);
    if (!shape->dashes.empty()) {
      std::vector<double> dashes(shape->dashes);
      for (double& v : dashes) v *= width;
      cairo_set_dash(cr, dashes.data(), int(dashes.size()), shape->dashOffset * width);
    }
    cairo_stroke(cr);
  } else {
    PolygonSet outline;
    if (!StrokeOutline(geometry, toDevice, strokeWidth, strokeStyle, outline, tooLarge)) {
      cairo_restore(cr);
      return false;
    }
    AddPolygons(cr, outline);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  return true;
}

bool StrokeOutline(ID2D1Geometry* geometry, const D2D1_MATRIX_3X2_F& toDevice, float strokeWidth,
                   ID2D1StrokeStyle* strokeStyle, PolygonSet& outline, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  const PathData* d = GeometryData(geometry);
  const StrokeShape* shape = strokeStyle ? StrokeShapeOf(strokeStyle) : &DefaultStrokeShape();
  GeoMatrix m = ToGeoMatrix(toDevice);
  if (!d || !shape || !DataIsFinite(*d) || !m.IsFinite() || !std::isfinite(strokeWidth) || strokeWidth < 0)
    return false;
  const double scale = m.MaxScale();
  if (!(scale > 0) || d->IsEmpty()) return false;
  // A hairline is one device pixel wide, whatever the transform: it is stroked in device space.
  const bool hairline = strokeWidth == 0;
  const double width = hairline ? 1 : strokeWidth;
  const GeoMatrix strokeSpace = hairline ? m : GeoMatrix{};
  const GeoMatrix toOutput = hairline ? GeoMatrix{} : m;
  // Kept with the thread between strokes (FlattenPath refills it), like the stroker's storage.
  thread_local std::vector<Polyline> lines;
  const size_t first = outline.points.size();
  // A pen far wider than the tolerance, turning many times, would need more outline points than
  // the stroker takes: its round parts are flattened more coarsely, a few times over, before the
  // stroke is given up as too large.
  const bool round = shape->join == JoinKind::Round || shape->startCap == CapKind::Round ||
                     shape->endCap == CapKind::Round || shape->dashCap == CapKind::Round;
  bool stroked = false;
  for (double coarse = 1; !stroked && coarse <= (round ? kMaxCoarsening : 1); coarse *= 8) {
    const double tolerance = (hairline ? kDeviceTolerance : kDeviceTolerance / scale) * coarse;
    FlattenPath(*d, strokeSpace, tolerance * kCurveShare, lines);
    stroked = StrokePolylines(lines, *shape, width, tolerance, outline);
  }
  size_t points = 0;
  for (const Polyline& line : lines) points += line.points.size();
  if (points > (size_t{1} << 14) || lines.size() > 64) std::vector<Polyline>().swap(lines);
  if (!stroked) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  if (!toOutput.IsIdentity())
    for (size_t i = first; i < outline.points.size(); ++i) outline.points[i] = toOutput.Map(outline.points[i]);
  ClipPolygonsToBox(outline, kDeviceGuardBand);
  return true;
}

}  // namespace TQ::Platform::D2D
