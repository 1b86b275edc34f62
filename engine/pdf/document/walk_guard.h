#pragma once
// The guard of every walk over linked structures read from a file (outline chains, number and
// name trees, bead rings, action chains): a walk enters each node at most once and never more
// than kMaxDepth levels deep, so that a chain that loops, a node shared by two parents or a
// tree nested without end cannot hang it or exhaust the stack.
//
// The visited set belongs to one walk and goes with the guard; nested walks of other
// structures have guards of their own and do not see each other's nodes. Depth is taken by
// CLevel, which gives its level back on every exit, exceptions included.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {

class IObject;

class CWalkGuard {
 public:
  static constexpr uint32_t kMaxDepth = 256;

  CWalkGuard() = default;
  CWalkGuard(const CWalkGuard&) = delete;
  CWalkGuard& operator=(const CWalkGuard&) = delete;

  // Marks `node` (a reference counts as its target) as visited: false when this walk visited
  // it before, or for null.
  bool Visit(IObject* node);
  bool WasVisited(IObject* node) const;
  uint32_t GetDepth() const { return m_depth; }
  // The number of nodes visited so far.
  uint32_t GetVisitedCount() const { return static_cast<uint32_t>(m_visited.size()); }

  // One level of a recursive walk: entered when `node` was not visited before and the walk is
  // not yet kMaxDepth deep. The level is given back when the object ends.
  class CLevel {
   public:
    CLevel(CWalkGuard& guard, IObject* node);
    ~CLevel() {
      if (m_entered) --m_guard.m_depth;
    }
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    bool Entered() const { return m_entered; }
    explicit operator bool() const { return m_entered; }

   private:
    CWalkGuard& m_guard;
    bool m_entered = false;
  };

 private:
  tq_set<const IObject*> m_visited;
  uint32_t m_depth = 0;
};

// Reals that callers hand in for storing in the document: NaN and the infinities have no PDF
// syntax and raise ErrorInvalidParam.
void RequireFinite(double value);
void RequireFinite(const double* values, uint32_t count);

}  // namespace PDF
}  // namespace TQ
