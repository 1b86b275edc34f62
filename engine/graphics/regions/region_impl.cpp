/*
 * Answers hit, bounds and overlap questions about a list of quadrilaterals by walking it from the
 * front; hit and overlap walks end at the first match. The overlap helpers look for crossing edges
 * first and then for one shape lying inside the other, the case that is left when no edges cross.
 * Taken in the order 0, 1, 3, 2 the corners follow the outline, so 0-3 and 1-2 are diagonals.
 */
#include "engine/graphics/regions/region_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/geometry/geometry.h"

namespace TQ::Graphics {

namespace {

// Distance on each axis below which two corners count as the same point.
constexpr double kDegenerate = 0.001;

// The perimeter edges of a quadrilateral, as pairs of corner indices.
constexpr int kPerimeter[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};

bool EdgeCrossesPerimeter(const tq_point& from, const tq_point& to, const tq_quad& quad) {
  for (const auto& edge : kPerimeter) {
    if (SegmentsIntersect(from, to, quad.p[edge[0]], quad.p[edge[1]])) return true;
  }
  return false;
}

bool QuadMeetsRect(const tq_quad& quad, const tq_rect& rect) {
  const tq_point corners[5] = {rect.TopLeft(), rect.TopRight(), rect.BottomRight(), rect.BottomLeft(),
                               rect.TopLeft()};
  for (int i = 0; i < 4; ++i) {
    if (EdgeCrossesPerimeter(corners[i], corners[i + 1], quad)) return true;
    if (PointInQuad(quad, corners[i])) return true;
  }
  // No edges cross and no rectangle corner is inside, so the quadrilateral is wholly inside or
  // wholly outside the rectangle and one corner decides.
  return rect.Contains(quad.p[0]);
}

bool QuadMeetsQuad(const tq_quad& own, const tq_quad& given) {
  static constexpr int kSides[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
  for (const auto& side : kSides) {
    if (EdgeCrossesPerimeter(own.p[side[0]], own.p[side[1]], given)) return true;
  }
  for (int i = 0; i < 3; ++i) {
    if (PointInQuad(given, own.p[i])) return true;
  }
  // What remains is the given quadrilateral lying wholly within the region's own one, and a single
  // corner of it shows that.
  return PointInQuad(own, given.p[0]);
}

// Measures just the side from corner 0 to corner 2: with these at (5, 10) and (5, 10.0005) the
// quadrilateral is collapsed, while one with that side long but corners 0 and 1 together is kept.
bool IsCollapsed(const tq_quad& quad) {
  return std::fabs(quad.p[0].x - quad.p[2].x) < kDegenerate &&
         std::fabs(quad.p[0].y - quad.p[2].y) < kDegenerate;
}

}  // namespace

void ReserveQuads(tq_array<tq_quad>& quads, size_t count) {
  if (count <= quads.Capacity()) return;
  if (count > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  // A step the owner set is kept. The array's own steps stop growing at half a million
  // entries; past that it grows by a quarter.
  const size_t quarter = quads.GrowStep() ? 0 : size_t{quads.Capacity()} + quads.Capacity() / 4;
  // With no step set and a capacity of 1,000,000, a request for 1,000,001 reserves at least
  // 1,250,000.
  const size_t grown = std::max<size_t>(quads.NextCapacity(), quarter);
  quads.Resize(static_cast<uint32_t>(std::min<size_t>(UINT32_MAX, std::max(count, grown))), false);
}

void CRegion::GetAt(uint32_t index, tq_quad& quad) const {
  if (index >= m_quads.Count()) ThrowEngineError(ErrorOutOfRange);
  quad = m_quads[index];
}

void CRegion::GetBounds(tq_rect& bounds) const {
  if (m_quads.Count() == 0) {
    bounds.SetEmpty();
    return;
  }
  bounds.SetBounds(m_quads[0]);
  for (uint32_t i = 1; i < m_quads.Count(); ++i) bounds.Extend(m_quads[i].p, 4);
}

int32_t CRegion::HitTest(double x, double y) const {
  const tq_point point(x, y);
  for (uint32_t i = 0; i < m_quads.Count(); ++i) {
    if (PointInQuad(m_quads[i], point)) return static_cast<int32_t>(i);
  }
  return -1;
}

IRegion* CRegion::Clone(const tq_matrix* matrix, bool dropDegenerate) const {
  // The smart pointer releases the half-built copy if an append throws; Detach passes its
  // reference to the caller.
  ISmartPtr<CRegion> copy = MakeRef<CRegion>();
  if (!dropDegenerate) {
    copy->m_quads = m_quads;
  } else {
    copy->m_quads.SetGrowStep(m_quads.GrowStep());
    for (const tq_quad& quad : m_quads) {
      if (!IsCollapsed(quad)) copy->m_quads.Append(quad);
    }
    // Merging comes before the matrix, so the distance factor is judged in the region's own
    // coordinates.
    copy->Merge(0.25);
  }
  if (matrix) matrix->TransformQuadList(copy.Get());
  return copy.Detach();
}

bool CRegion::IntersectsRect(const tq_rect& rect) const {
  for (const tq_quad& quad : m_quads) {
    if (QuadMeetsRect(quad, rect)) return true;
  }
  return false;
}

bool CRegion::IntersectsQuad(const tq_quad& quad) const {
  for (const tq_quad& own : m_quads) {
    if (QuadMeetsQuad(own, quad)) return true;
  }
  return false;
}

void CRegion::AddRegion(IRegion* other) {
  if (!other) ThrowEngineError(ErrorInvalidParam);
  const tq_array<tq_quad>& source = other->GetQuads();
  if (source.Count() == 0) return;
  if (!source.Data()) ThrowEngineError(ErrorInvalidParam);
  if (&source == &m_quads) {
    // Growing the array would move the elements being read: copy them out first.
    const tq_array<tq_quad> own = m_quads;
    m_quads.Append(own.Data(), own.Count());
    return;
  }
  m_quads.Append(source.Data(), source.Count());
}

void CRegion::Merge(double distanceFactor) {
  MergeQuads(RegionMergeParams(false, distanceFactor), m_quads, m_quads);
}

}  // namespace TQ::Graphics
