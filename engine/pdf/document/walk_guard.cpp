/*
 * Keeps walks finite by remembering the resolved target of each node and counting the open levels,
 * and rejects numbers that are not finite.
 */
#include "engine/pdf/document/walk_guard.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

const IObject* Target(IObject* node) { return node ? ResolveObject(node) : nullptr; }

}  // namespace

bool CWalkGuard::Visit(IObject* node) {
  const IObject* target = Target(node);
  return target && m_visited.insert(target).second;
}

bool CWalkGuard::WasVisited(IObject* node) const {
  const IObject* target = Target(node);
  return target && m_visited.count(target) != 0;
}

CWalkGuard::CLevel::CLevel(CWalkGuard& guard, IObject* node) : m_guard(guard) {
  // Depth is tested first, so a node refused for depth is not marked and can still be entered by a
  // shorter path.
  if (m_guard.m_depth >= kMaxDepth || !m_guard.Visit(node)) return;
  ++m_guard.m_depth;
  m_entered = true;
}

void RequireFinite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
}

void RequireFinite(const double* values, uint32_t count) {
  // A null array is accepted when the count is zero.
  if (count != 0 && !values) ThrowEngineError(ErrorInvalidParam);
  for (uint32_t i = 0; i < count; ++i) RequireFinite(values[i]);
}

}  // namespace PDF
}  // namespace TQ
