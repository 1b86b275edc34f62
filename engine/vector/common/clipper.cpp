#include "engine/vector/common/clipper.h"

#include <cmath>

#include "engine/graphics/geometry/curves.h"
#include "platform/clipper_module_access.h"

namespace TQ::Clipper {

namespace {

// The library's largest coordinate.
constexpr double kHiRange = 4611686018427387903.0;  // 0x3FFFFFFFFFFFFFFF

}  // namespace

void CClipper::Clear() {
  m_contour.clear();
  m_input[0] = {};
  m_input[1] = {};
  m_inputPoints = 0;
  m_failed = false;
  m_solution.clear();
  m_solutionCounts.clear();
  m_solutionStarts.clear();
  m_current = {0, 0};
}

void CClipper::MoveTo(const tq_point& point, uint32_t kind) {
  CloseContour();
  m_kind = kind ? 1 : 0;
  AddPoint(point);
}

void CClipper::AddPoint(const tq_point& p) {
  m_current = p;
  if (m_failed) return;
  const double x = p.x * m_scale, y = p.y * m_scale;
  // The range test comes before the cast: a double beyond int64 converts to nothing defined.
  if (!(std::fabs(x) <= kHiRange) || !(std::fabs(y) <= kHiRange) || ++m_inputPoints > kMaxClippedPoints) {
    m_failed = true;
    return;
  }
  if (m_contour.size() == m_contour.capacity()) m_contour.reserve(m_contour.size() + 2000);
  m_contour.push_back(int64_t(x >= 0 ? x + 0.5 : x - 0.5));
  m_contour.push_back(int64_t(y >= 0 ? y + 0.5 : y - 0.5));
}

void CClipper::CloseContour() {
  if (!m_contour.empty()) {
    SPolygons& set = m_input[m_kind];
    set.xy.insert(set.xy.end(), m_contour.begin(), m_contour.end());
    set.counts.push_back(uint32_t(m_contour.size() / 2));
    m_contour.clear();
  }
  m_current = {0, 0};
}

void CClipper::Flatten(const tq_point& p0, const tq_point& p1, const tq_point& p2, const tq_point& p3,
                       uint32_t depth) {
  tq_point halves[7];
  Graphics::SplitCubicBezier(p0, p1, p2, p3, 0.5, halves);
  const tq_point& m = halves[3];
  const double cx = (p0.x + p3.x) / 2 - m.x, cy = (p0.y + p3.y) / 2 - m.y;
  // Non-finite curves never pass the flatness test: the depth bound ends them.
  if (cx * cx + cy * cy < m_tolerance || depth >= kMaxCurveDepth || m_failed) {
    AddPoint(p3);
    return;
  }
  Flatten(halves[0], halves[1], halves[2], halves[3], depth + 1);
  Flatten(halves[3], halves[4], halves[5], halves[6], depth + 1);
}

void CClipper::CurveTo(const tq_point (&points)[3]) { Flatten(m_current, points[0], points[1], points[2], 0); }

bool CClipper::Execute(int32_t clipType, int32_t subjectFill, int32_t clipFill) {
  CloseContour();
  m_solution.clear();
  m_solutionCounts.clear();
  m_solutionStarts.clear();
  if (clipType < 0 || clipType > 3 || subjectFill < 0 || subjectFill > 3 || clipFill < 0 || clipFill > 3)
    return false;
  if (m_failed) return false;
  const Platform::ClipperModuleFunctions* module = Platform::ClipperModule();
  if (!module) return false;
  const TQClipperPolygons subject{m_input[0].xy.data(), m_input[0].counts.data(),
                                  uint32_t(m_input[0].counts.size())};
  const TQClipperPolygons clip{m_input[1].xy.data(), m_input[1].counts.data(), uint32_t(m_input[1].counts.size())};
  TQClipperResult made{};
  if (!module->execute(clipType, &subject, subjectFill, &clip, clipFill, &made)) return false;
  try {
    m_solution.assign(made.xy, made.xy + 2 * made.pointCount);
    m_solutionCounts.assign(made.counts, made.counts + made.polygonCount);
  } catch (...) {
    module->release(&made);
    throw;
  }
  module->release(&made);
  size_t at = 0;
  for (uint32_t n : m_solutionCounts) {
    m_solutionStarts.push_back(at);
    at += n;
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
    out[i] = {double(xy[2 * i]) / m_scale, double(xy[2 * i + 1]) / m_scale};
}

}  // namespace TQ::Clipper
