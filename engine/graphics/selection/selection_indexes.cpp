#include "engine/graphics/selection/selection_indexes.h"

#include <cmath>
#include <limits>

#include "engine/content/text/text_region.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/log.h"
#include "engine/graphics/regions/region.h"

namespace TQ::Graphics {

namespace {

void Log4(const char* text, const uint32_t* count = nullptr) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << "TQ: " << text;
  if (count) line << *count;
}

bool ContainsPoint(const tq_rect& box, const tq_point& p) {
  return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height;
}

}  // namespace

void CSelectionIndexes::Clear() {
  m_boxes.clear();
  m_boxes.shrink_to_fit();
  m_region.Reset();
  m_start = m_end = -1;
}

void CSelectionIndexes::Extract(Content::ITextRegion* page, const tq_matrix* matrix) {
  Log4("CSelectionIndexes: Extract bounds");
  m_boxes.clear();
  if (!page) return;
  Log4("CSelectionIndexes: Extract start");
  if (matrix) {
    m_region = page->GetSubRegion(0, page->GetLength());
    if (m_region) matrix->TransformQuadList(m_region.Get());
  } else {
    m_region = ISmartPtr<IRegion>(page->GetRegion());
  }
  const uint32_t count = m_region ? m_region->GetCount() : 0;
  Log4("CSelectionIndexes: quads =", &count);
  if (count == 0) return;
  const tq_array<tq_quad>& quads = m_region->GetQuads();
  m_boxes.reserve(count);
  for (const tq_quad& q : quads) m_boxes.push_back(q.GetBounds());
}

int32_t CSelectionIndexes::FindStart(const tq_point& s, bool handleMode) const {
  const int32_t n = static_cast<int32_t>(m_boxes.size());
  for (int32_t i = 0; i < n; ++i) {
    tq_rect box = m_boxes[size_t(i)];
    if (box.IsEmpty()) continue;
    if (!handleMode) {
      box.x -= kReach;
      box.width += kReach;
    }
    if (ContainsPoint(box, s)) return i;
  }
  // Past every box on the line: the nearest line below the position.
  int32_t best = -1;
  double bestGap = std::numeric_limits<double>::infinity();
  for (int32_t i = 0; i < n; ++i) {
    const tq_rect& box = m_boxes[size_t(i)];
    if (box.IsEmpty()) continue;
    const double middle = box.y + box.height / 2;
    if (middle > s.y && middle - s.y < bestGap) {
      bestGap = middle - s.y;
      best = i;
    }
  }
  return best;
}

int32_t CSelectionIndexes::FindEnd(const tq_point& e, bool handleMode) const {
  const int32_t n = static_cast<int32_t>(m_boxes.size());
  for (int32_t i = n - 1; i >= 0; --i) {
    tq_rect box = m_boxes[size_t(i)];
    if (box.IsEmpty()) continue;
    if (!handleMode) box.width += kReach;
    if (ContainsPoint(box, e)) return i;
  }
  // The last line above the position, and on it the character nearest to it.
  int32_t from = n - 1;
  while (from >= 0 &&
         (m_boxes[size_t(from)].IsEmpty() || !(m_boxes[size_t(from)].y + m_boxes[size_t(from)].height < e.y)))
    --from;
  int32_t best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int32_t i = from; i >= 0; --i) {
    const tq_rect& box = m_boxes[size_t(i)];
    if (box.IsEmpty()) continue;
    const double d = std::hypot(box.x + box.width / 2 - e.x, box.y + box.height - e.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

bool CSelectionIndexes::Select(const tq_point& a, const tq_point& b, bool handleMode, int32_t handle) {
  const tq_point& s = a.y <= b.y ? a : b;
  const tq_point& e = a.y <= b.y ? b : a;
  const int32_t first = FindStart(s, handleMode);
  const int32_t last = FindEnd(e, handleMode);
  int32_t start = -1, end = -1;
  if (first >= 0 && last >= 0) {
    start = first < last ? first : last;
    end = (first < last ? last : first) + 1;
  }
  bool changed = false;
  if (start != m_start && (!handleMode || handle == -1 || handle == 1)) {
    m_start = start;
    changed = true;
  }
  if (end != m_end && (!handleMode || handle == -1 || handle == 2)) {
    m_end = end;
    changed = true;
  }
  return changed;
}

void CSelectionIndexes::CopyRange(IRegion* target, bool append) const {
  if (!target) return;
  tq_array<tq_quad>& quads = target->GetQuads();
  const bool valid =
      m_region && m_start >= 0 && m_start < m_end && static_cast<uint32_t>(m_end) <= m_region->GetCount();
  if (!valid) {
    if (!append && quads.Count() != 0) quads.SetCount(0);
    return;
  }
  const uint32_t kept = append ? quads.Count() : 0;
  const uint32_t count = static_cast<uint32_t>(m_end - m_start);
  const tq_array<tq_quad>& source = m_region->GetQuads();
  quads.SetCount(kept);
  quads.Append(source.Data() + m_start, count);
}

}  // namespace TQ::Graphics
