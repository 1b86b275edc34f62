// Paths of the EMF importer: the path record, the path bracket, regions as paths, elliptic arcs,
// and the two steps every drawing record takes first (its clip, and where its shape goes).

#include <cmath>

#include "engine/fonts/programs/elliptical_arc.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// ---- the path record ----

void CGDIImporter::CPathData::MoveTo(const tq_point& p) {
  // points and types run in parallel, one type per point, and each method that adds to one has to
  // add as many to the other.
  points.push_back(p);
  types.push_back(6);
}

void CGDIImporter::CPathData::LineTo(const tq_point* p, uint32_t count) {
  points.insert(points.end(), p, p + count);
  types.insert(types.end(), count, 2);
}

// The count has to be a multiple of three, because WritePath reads curve points in groups of
// three.
void CGDIImporter::CPathData::CurveTo(const tq_point* p, uint32_t count) {
  points.insert(points.end(), p, p + count);
  types.insert(types.end(), count, 4);
}

void CGDIImporter::CPathData::CloseFigure() {
  // Closing is a bit on the last point and not an entry of its own, so on an empty path there is
  // nothing to mark.
  if (!types.empty()) types.back() |= 1;
}

void CGDIImporter::CPathData::AddRect(double x, double y, double w, double h, const tq_matrix* matrix) {
  const size_t first = points.size();
  const tq_point corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  MoveTo(corners[0]);
  LineTo(corners + 1, 3);
  CloseFigure();
  if (matrix) Transform(*matrix, first);
}

void CGDIImporter::CPathData::Transform(const tq_matrix& matrix, size_t first) {
  if (first >= points.size()) return;
  matrix.TransformPoints(points.data() + first, static_cast<uint32_t>(points.size() - first));
}

CGDIImporter::CPathData CGDIImporter::CPathData::FromRect(const GDI::EmfRect& r, const tq_matrix& matrix) {
  CPathData path;
  // The edges are widened to double before subtracting, as the width of a rectangle spanning most
  // of the int32 range would overflow.
  path.AddRect(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top, &matrix);
  return path;
}

namespace {

// Squared distance from p to the segment, not to the endless line: t is clamped to 0..1, so a
// point beyond an end is measured to that end. A segment of zero length measures to a.
double SegmentDistance2(const tq_point& p, const tq_point& a, const tq_point& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double fx = a.x + t * dx - p.x, fy = a.y + t * dy - p.y;
  return fx * fx + fy * fy;
}

// Douglas-Peucker over [first, last], with an explicit stack so that long chains cannot
// exhaust the call stack.
std::vector<tq_point> SimplifyPolyline(const std::vector<tq_point>& chain, double tolerance) {
  if (chain.size() <= 2) return chain;
  std::vector<bool> keep(chain.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<size_t, size_t>> ranges{{0, chain.size() - 1}};
  while (!ranges.empty()) {
    const auto [first, last] = ranges.back();
    ranges.pop_back();
    double best = 0;
    size_t index = 0;
    for (size_t i = first + 1; i < last; ++i) {
      const double d = SegmentDistance2(chain[i], chain[first], chain[last]);
      if (d > best) best = d, index = i;
    }
    // best is a squared distance, so tolerance is squared too; the value 1 used below means one
    // unit. An index of 0 means no point lay off the segment, since the search starts at first +
    // 1.
    if (index && best > tolerance) {
      keep[index] = true;
      ranges.push_back({first, index});
      ranges.push_back({index, last});
    }
  }
  std::vector<tq_point> out;
  for (size_t i = 0; i < chain.size(); ++i)
    if (keep[i]) out.push_back(chain[i]);
  return out;
}

}  // namespace

// Appends a region's rectangles, either one by one or, with merge and no matrix, joined into
// outlines. The count is at byte 8 and the rectangles follow from byte 32, 16 bytes each, so
// rectangle 2 starts at byte 64.
void CGDIImporter::CPathData::AddRegion(const GDI::EmfBytes& region, const tq_matrix* matrix, bool merge) {
  if (!region.data) return;
  const uint32_t count = GDI::ReadU32(region.data + 8);
  if (count == 0) {
    // An empty region still has to leave something in the path. BeginDrawing skips an empty path
    // as no clip at all, while a rectangle without area clips everything away.
    AddRect(0, 0, 0, 0, matrix);
    return;
  }
  auto rectAt = [&](uint32_t i) {
    const uint8_t* p = region.data + 32 + 16 * size_t{i};
    return GDI::EmfRect{GDI::ReadI32(p), GDI::ReadI32(p + 4), GDI::ReadI32(p + 8), GDI::ReadI32(p + 12)};
  };
  if (!merge || matrix) {
    for (uint32_t i = 0; i < count; ++i) {
      const GDI::EmfRect r = rectAt(i);
      AddRect(r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top, matrix);
    }
    return;
  }
  // The left and right edges of a stack of touching rectangles, top to bottom. The first rectangle
  // gives two points per side and each further one adds only its bottom corners, so steps turn
  // into slopes: (0,0,10,5) followed by (2,5,12,9) gives left (0,0), (0,5), (2,9) and right
  // (10,0), (10,5), (12,9).
  std::vector<tq_point> left, right;
  auto emit = [&]() {
    if (left.empty()) return;
    // Two points per side mean a single rectangle, which is kept exact.
    if (left.size() == 2) {
      AddRect(left[0].x, left[0].y, right[0].x - left[0].x, left[1].y - left[0].y, nullptr);
    } else {
      const std::vector<tq_point> l = SimplifyPolyline(left, 1), r = SimplifyPolyline(right, 1);
      MoveTo(l.front());
      LineTo(r.data(), static_cast<uint32_t>(r.size()));
      // Down the right side, then back up the left. Index 0 is left out because the figure began
      // there and closing returns to it.
      for (size_t i = l.size() - 1; i >= 1; --i) LineTo(&l[i], 1);
      CloseFigure();
    }
    left.clear();
    right.clear();
  };
  for (uint32_t i = 0; i < count; ++i) {
    const GDI::EmfRect r = rectAt(i);
    // A rectangle joins the stack if it starts where the last one ended and overlaps it sideways.
    bool continues =
        !left.empty() && r.top == left.back().y && r.left < right.back().x && r.right > left.back().x;
    // The second rectangle decides whether this is an outline at all: both its edges have to lie
    // within 9 units of the first's. Later ones need only the overlap.
    if (continues && left.size() == 2)
      continues =
          std::fabs(double(r.left) - left.back().x) <= 9 && std::fabs(double(r.right) - right.back().x) <= 9;
    if (continues) {
      left.push_back(tq_point(r.left, r.bottom));
      right.push_back(tq_point(r.right, r.bottom));
    } else {
      emit();
      left = {tq_point(r.left, r.top), tq_point(r.left, r.bottom)};
      right = {tq_point(r.right, r.top), tq_point(r.right, r.bottom)};
    }
  }
  emit();
}

// ---- drawing steps ----

bool CGDIImporter::BeginDrawing() {
  // A false result means the record must draw nothing. Callers leave before writing any path.
  if (!CanDraw()) return false;
  if (m_clipPushed) return true;
  bool pushed = false;
  // Clip regions are kept in page space, so they are written under the page transform and not
  // under the current world transform.
  const tq_matrix pageToForm = m_deviceMatrix.Multiplied(m_layoutMatrix);
  for (const CPathData* region : {&m_state.clip.Get(), &m_state.meta.Get()}) {
    if (region->Empty()) continue;
    if (!pushed) {
      m_graphics->SaveState();
      SetTransform(pageToForm);
      pushed = true;
    }
    // Each region ends as a path of its own. PDF intersects successive clips, so drawing is
    // limited to the area inside both.
    WritePath(*region);
    m_graphics->SetEvenOdd(m_state.polyFillMode == 1);
    m_graphics->EndPath(1);
    m_graphics->EndPath(0);
  }
  if (pushed) {
    m_clipPushed = true;
    // The page transform is still set at this point. Marking it dirty makes the following
    // ApplyTransform put the drawing transform back.
    m_transformDirty = true;
  }
  return true;
}

// Tells whether a shape is to be recorded and not drawn. The open path wins over the mask and
// takes page space, the mask form space. On nullptr the matrix is left untouched.
CGDIImporter::CPathData* CGDIImporter::GetPathTarget(tq_matrix& matrix) {
  if (m_pathOpen) {
    matrix = GetWorldPage();
    return &m_path;
  }
  if (MaskActive()) {
    // Shapes between the halves of a transparency idiom shape its mask, in form space.
    matrix = GetTotalTransform();
    return &m_maskPath;
  }
  return nullptr;
}

void CGDIImporter::BeginPath() {
  m_path.Clear();
  m_pathOpen = true;
}

void CGDIImporter::AbortPath() {
  m_path.Clear();
  m_pathOpen = false;
}

// ---- arcs ----

bool CGDIImporter::ArcGeometry(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end,
                               tq_point& centre, tq_point& radii, double& a0, double& a1) const {
  centre = tq_point((double(box.left) + box.right) / 2, (double(box.top) + box.bottom) / 2);
  radii = tq_point((double(box.right) - box.left) / 2, (double(box.bottom) - box.top) / 2);
  // A box without width or height has no ellipse, and the angle code below divides by both radii.
  if (radii.x == 0 || radii.y == 0) return false;
  auto angle = [&](const GDI::EmfPoint& p) {
    // The radial point projected onto the ellipse, then its parametric angle.
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    double x, y;
    if (dx != 0 && dy != 0) {
      // Intersects the ray from the centre with the ellipse. For a box of 200 by 100 and a point
      // 100 right of and 50 below the centre, k is 0.5, x is 70.7 and y 35.4. Divided by the radii
      // 100 and 50 both give 0.707, so the parametric angle is 45 degrees although the ray itself
      // lies at 26.6.
      const double k = dy / dx;
      x = std::copysign(std::sqrt(1 / (1 / (radii.x * radii.x) + k * k / (radii.y * radii.y))), dx);
      y = k * x;
    } else if (dx != 0) {
      x = std::copysign(std::fabs(radii.x), dx);
      y = 0;
    } else {
      x = 0;
      y = dy < 0 ? -radii.y : radii.y;
    }
    const double u = x / radii.x, v = y / radii.y;
    // atan covers only half a turn. The left half gets half a turn added and negative angles a
    // full one, which keeps results between 0 and 2 pi.
    if (u > 0) return std::atan(v / u) + (v < 0 ? 2 * kPi : 0);
    if (u < 0) return std::atan(v / u) + kPi;
    return v > 0 ? kPi / 2 : v < 0 ? 3 * kPi / 2 : 0.0;
  };
  a0 = angle(start);
  a1 = angle(end);
  return true;
}

void CGDIImporter::AppendArc(CPathData& path, const tq_point& centre, const tq_point& radii, double a,
                             double b, bool) const {
  // The sweep is measured in the arc direction and brought to a positive value. For direction 2
  // from 3 pi / 2 to pi / 2 the difference is -pi, and the sweep becomes pi.
  double sweep = m_arcDirection == 2 ? b - a : a - b;
  if (sweep < 0) sweep += 2 * kPi;
  // Radials that meet the ellipse at nearly the same angle mean a full turn, so ArcTo and Chord
  // yield whole ellipses for equal points.
  if (sweep <= 0.01) sweep = 2 * kPi;
  tq_array<tq_point>& curves = ScratchCurves();
  AppendEllipseArc(centre, radii, m_arcDirection == 2, curves, a, sweep);
  path.CurveTo(curves.Data(), curves.Count() / 3 * 3);
}

void CGDIImporter::EllipsePath(CPathData& path, const GDI::EmfRect& box) const {
  const tq_point centre((double(box.left) + box.right) / 2, (double(box.top) + box.bottom) / 2);
  const tq_point radii((double(box.right) - box.left) / 2, (double(box.bottom) - box.top) / 2);
  // The start is the point at angle 0, where the curves appended next begin.
  path.MoveTo(tq_point(box.right, centre.y));
  tq_array<tq_point>& curves = ScratchCurves();
  AppendEllipseArc(centre, radii, false, curves, 0, 2 * kPi);
  path.CurveTo(curves.Data(), curves.Count() / 3 * 3);
  path.CloseFigure();
}

// Where a shape built in logical units goes: into the open path (moved to page space), or drawn.
void CGDIImporter::AddShape(CPathData& figure, int32_t paintMode) {
  tq_matrix matrix;
  if (CPathData* target = GetPathTarget(matrix)) {
    // Transforms the caller's figure in place, so it is no longer in logical units afterwards.
    // Recording ignores paintMode.
    figure.Transform(matrix, 0);
    target->points.insert(target->points.end(), figure.points.begin(), figure.points.end());
    target->types.insert(target->types.end(), figure.types.begin(), figure.types.end());
    return;
  }
  DrawFigure(figure, paintMode);
}

void CGDIImporter::Arc(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) {
  tq_point centre, radii;
  double a0, a1;
  if (!ArcGeometry(box, start, end, centre, radii, a0, a1)) return;
  CPathData& figure = Scratch();
  // Equal radial points take the closed ellipse. Unlike ArcTo, this method leaves m_current alone.
  if (start.x == end.x && start.y == end.y) {
    EllipsePath(figure, box);
  } else {
    figure.MoveTo(EllipsePointAtAngle(centre, radii, a0));
    AppendArc(figure, centre, radii, a0, a1, false);
  }
  AddShape(figure, 3);
}

void CGDIImporter::ArcTo(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) {
  tq_point centre, radii;
  double a0, a1;
  if (!ArcGeometry(box, start, end, centre, radii, a0, a1)) return;
  CPathData& figure = Scratch();
  // A line joins the current position to the start of the arc, and afterwards the arc's end
  // becomes the current position.
  const tq_point from = EllipsePointAtAngle(centre, radii, a0);
  tq_matrix matrix;
  if (GetPathTarget(matrix)) {
    figure.LineTo(&from, 1);
  } else {
    figure.MoveTo(m_current);
    figure.LineTo(&from, 1);
  }
  AppendArc(figure, centre, radii, a0, a1, true);
  m_current = EllipsePointAtAngle(centre, radii, a1);
  AddShape(figure, 3);
}

void CGDIImporter::AngleArc(const GDI::EmfPoint& c, uint32_t radius, float startDegrees, float sweepDegrees) {
  const float a = startDegrees * 0.017453292f, sweep = sweepDegrees * 0.017453292f;
  // Checked after the conversion from degrees to radians. An infinite or NaN angle would spread
  // into every point and into m_current.
  if (!std::isfinite(a) || !std::isfinite(sweep)) return;
  const tq_point centre(c.x, c.y), radii(radius, radius);
  const tq_point from = EllipsePointAtAngle(centre, radii, a);
  CPathData& figure = Scratch();
  tq_matrix matrix;
  if (!GetPathTarget(matrix)) figure.MoveTo(m_current);
  figure.LineTo(&from, 1);
  tq_array<tq_point>& curves = ScratchCurves();
  AppendEllipseArc(centre, radii, false, curves, a, sweep);
  figure.CurveTo(curves.Data(), curves.Count() / 3 * 3);
  m_current = EllipsePointAtAngle(centre, radii, double(a) + sweep);
  AddShape(figure, 3);
}

void CGDIImporter::Chord(const GDI::EmfRect& box, const GDI::EmfPoint& start, const GDI::EmfPoint& end) {
  tq_point centre, radii;
  double a0, a1;
  if (!ArcGeometry(box, start, end, centre, radii, a0, a1)) return;
  CPathData& figure = Scratch();
  figure.MoveTo(EllipsePointAtAngle(centre, radii, a0));
  AppendArc(figure, centre, radii, a0, a1, false);
  figure.CloseFigure();
  AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::Ellipse(const GDI::EmfRect& box) {
  // Only zero extents are refused; a box with its edges swapped still gives an ellipse.
  if (box.right == box.left || box.top == box.bottom) return;
  CPathData& figure = Scratch();
  EllipsePath(figure, box);
  AddShape(figure, ClosedPaintMode());
}

void CGDIImporter::FillPath() {
  // The bracket has to be closed first. The path is not cleared here.
  if (m_path.Empty() || m_pathOpen || !m_state.brush.Paints()) return;
  if (MaskActive()) {
    const size_t first = m_maskPath.points.size();
    m_maskPath.points.insert(m_maskPath.points.end(), m_path.points.begin(), m_path.points.end());
    m_maskPath.types.insert(m_maskPath.types.end(), m_path.types.begin(), m_path.types.end());
    // The recorded path is in page space, so only the page part of the transform is applied to
    // reach the mask's form space.
    m_maskPath.Transform(m_deviceMatrix.Multiplied(m_layoutMatrix), first);
    return;
  }
  ApplyBrush();
  if (!BeginDrawing()) return;
  ApplyTransform();
  // The path already contains the world transform that ApplyTransform has just set. Taking it back
  // to logical units keeps it from being applied twice, and a transform that cannot be inverted
  // draws nothing.
  tq_matrix back = GetWorldPage();
  if (!back.Invert()) return;
  CPathData copy = m_path;
  copy.Transform(back, 0);
  WritePath(copy);
  m_graphics->SetEvenOdd(m_state.polyFillMode == 1);
  m_graphics->EndPath(4);
}

void CGDIImporter::FillRgn(uint32_t brush, const GDI::EmfBytes& region) {
  const uint32_t count = GDI::ReadU32(region.data + 8);
  if (count == 0) return;
  if (MaskActive()) {
    const tq_matrix total = GetTotalTransform();
    m_maskPath.AddRegion(region, &total, false);
    return;
  }
  if (!BeginDrawing()) return;
  ApplyTransform();
  // SelectBrushByIndex replaces the fill behind the back of m_brushDirty. Restoring the state
  // brings back the fill that the flag describes.
  m_graphics->SaveState();
  if (SelectBrushByIndex(brush)) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = region.data + 32 + 16 * size_t{i};
      const double l = GDI::ReadI32(p), t = GDI::ReadI32(p + 4), r = GDI::ReadI32(p + 8),
                   b = GDI::ReadI32(p + 12);
      // All rectangles are gathered into one path and filled once.
      m_graphics->AddRect(tq_rect(l, t, r - l, b - t));
    }
    m_graphics->SetEvenOdd(true);
    m_graphics->EndPath(4);
  }
  m_graphics->RestoreState();
}

void CGDIImporter::FrameRgn(uint32_t brush, int32_t, int32_t, const GDI::EmfBytes& region) {
  if (GDI::ReadU32(region.data + 8) == 0 || !BeginDrawing()) return;
  ApplyTransform();
  m_graphics->SaveState();
  SelectBrushByIndex(brush);
  m_graphics->RestoreState();
}

}  // namespace PDF
}  // namespace TQ
