/*
 * Turns moves, lines and curves into scaled 64-bit integer contours, runs one boolean operation on
 * them through the platform's clipper module, and scales the result back. Points gather in one
 * open contour, which joins the subject or clip set when the next figure starts or the operation
 * runs. Execute leaves that input in place, so another operation can follow on the same outlines
 * until Clear.
 */
#include "engine/vector/common/clipper.h"

#include <cmath>

#include "platform/clipper_binding.h"

namespace TQ {
namespace Clipper {

namespace {
// The largest coordinate the library takes.
constexpr double kHiRange = 4611686018427387903.0;  // 0x3FFFFFFFFFFFFFFF
}  // namespace

CClipper::CClipper(double scale, double tolerance, uint32_t maxPoints)
    : m_maxPoints(maxPoints), m_scale(scale), m_tolerance(tolerance) {}

void CClipper::Clear() {
  m_contour.clear();
  m_subject = {};
  m_clip = {};
  m_solution.clear();
  m_solutionCounts.clear();
  m_solutionStarts.clear();
  m_outOfRange = false;
  m_current = tq_point(0, 0);
}

// The current point stays unscaled and is set even for a refused point, since curves are flattened
// in input units. The out-of-range mark lasts until Clear.
void CClipper::AddPoint(const tq_point& point) {
  m_current = point;
  const double x = point.x * m_scale, y = point.y * m_scale;
  // A coordinate off the grid (or not finite) makes the whole operation fail: the conversion
  // to integers would be undefined and the library would refuse it anyway.
  if (!(std::fabs(x) <= kHiRange) || !(std::fabs(y) <= kHiRange)) {
    m_outOfRange = true;
    return;
  }
  if (m_contour.size() == m_contour.capacity()) m_contour.reserve(m_contour.size() + 2000);
  // The cast truncates toward zero, so the added half rounds to nearest: 123.6 becomes 124 and
  // -123.6 becomes -124.
  m_contour.push_back(static_cast<int64_t>(x >= 0 ? x + 0.5 : x - 0.5));
  m_contour.push_back(static_cast<int64_t>(y >= 0 ? y + 0.5 : y - 0.5));
}

void CClipper::CloseContour() {
  if (!m_contour.empty()) {
    Polygons& target = m_kind == 0 ? m_subject : m_clip;
    target.xy.insert(target.xy.end(), m_contour.begin(), m_contour.end());
    target.counts.push_back(static_cast<uint32_t>(m_contour.size() / 2));
    m_contour.clear();
  }
  m_current = tq_point(0, 0);
}

void CClipper::MoveTo(const tq_point& point, int32_t kind) {
  // Must come before m_kind changes, because the open contour is filed under the old kind.
  CloseContour();
  m_kind = kind == 0 ? 0 : 1;
  AddPoint(point);
}

void CClipper::LineTo(const tq_point& point) { AddPoint(point); }

// Splits the cubic at its middle and compares the squared distance from there to the chord's
// midpoint with m_tolerance, which is thus a squared length in input units. For (0,0), (0,4),
// (4,4), (4,0) the midpoints are (2,3) and (2,0), giving 9. Only p3 is added, as p0 is already in
// the contour.
void CClipper::Flatten(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                       uint32_t depth) {
  const tq_point a = (p0 + p1) * 0.5, b = (p1 + p2) * 0.5, c = (p2 + p3) * 0.5;
  const tq_point ab = (a + b) * 0.5, bc = (b + c) * 0.5;
  const tq_point m = (ab + bc) * 0.5;
  const tq_point chord = (p0 + p3) * 0.5;
  const double dx = chord.x - m.x, dy = chord.y - m.y;
  if (dx * dx + dy * dy < m_tolerance || depth >= kMaxCurveDepth || !std::isfinite(dx + dy)) {
    AddPoint(p3);
    return;
  }
  // In the outermost call p0 refers to m_current, which AddPoint overwrites, so p0 must not be
  // read after this call.
  Flatten(p0, a, ab, m, depth + 1);
  Flatten(m, bc, c, p3, depth + 1);
}

void CClipper::CurveTo(const tq_point* points) { Flatten(m_current, points[0], points[1], points[2], 0); }

bool CClipper::Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) {
  CloseContour();
  m_solution.clear();
  m_solutionCounts.clear();
  m_solutionStarts.clear();
  if (clipType < 0 || clipType > 3 || subjectFill < 0 || subjectFill > 3 || clipFill < 0 || clipFill > 3)
    return false;
  if (m_outOfRange) return false;
  // The arrays hold two values per point, and flattened curve points count too.
  if ((m_subject.xy.size() + m_clip.xy.size()) / 2 > m_maxPoints) return false;
  const Platform::ClipperModule* module = Platform::GetClipperModule();
  if (!module) return false;
  const TQClipperPolygons subject{m_subject.xy.data(), m_subject.counts.data(),
                                  static_cast<uint32_t>(m_subject.counts.size())};
  const TQClipperPolygons clip{m_clip.xy.data(), m_clip.counts.data(),
                               static_cast<uint32_t>(m_clip.counts.size())};
  TQClipperResult made{};
  if (!module->execute(clipType, &subject, subjectFill, m_clip.counts.empty() ? nullptr : &clip, clipFill,
                       &made))
    return false;
  // The copy can throw, and the module's result has to be released on that path as well.
  try {
    m_solution.assign(made.xy, made.xy + 2 * made.pointCount);
    m_solutionCounts.assign(made.counts, made.counts + made.polygonCount);
  } catch (...) {
    module->release(&made);
    throw;
  }
  module->release(&made);
  uint64_t start = 0;
  // Running sums give each polygon's first point: counts 4, 3, 5 give starts 0, 4, 7.
  for (uint32_t count : m_solutionCounts) {
    m_solutionStarts.push_back(start);
    start += count;
  }
  return true;
}

uint32_t CClipper::GetPointCount(uint32_t index) const {
  return index < m_solutionCounts.size() ? m_solutionCounts[index] : 0;
}

void CClipper::GetPath(uint32_t index, tq_point* out) const {
  if (index >= m_solutionCounts.size()) return;
  const int64_t* xy = m_solution.data() + 2 * m_solutionStarts[index];
  for (uint32_t i = 0; i < m_solutionCounts[index]; ++i)
    out[i] = tq_point(double(xy[2 * i]) / m_scale, double(xy[2 * i + 1]) / m_scale);
}

}  // namespace Clipper
}  // namespace TQ
