/*
 * Builds and searches one revision's subsections; they stay in the order they were added, and
 * lookup relies on that order.
 */
#include "engine/pdf/objects/xref/xref_section.h"

#include <algorithm>

namespace TQ {
namespace PDF {

CXRefSubsection::CXRefSubsection(uint32_t first, uint32_t count) : m_first(first), m_slots(count) {}

CXRefSubsection& CXRefGroup::AddSubsection(uint32_t first, uint32_t count) {
  // Appending may move the stored subsections, so a reference from an earlier call must not be
  // used after the next one.
  m_subsections.emplace_back(first, count);
  return m_subsections.back();
}

void CXRefGroup::RemoveSubsections(uint32_t from) {
  if (from < m_subsections.size()) m_subsections.erase(m_subsections.begin() + from, m_subsections.end());
}

CXRefSlot* CXRefGroup::Find(uint32_t objNum) {
  CXRefSlot* found = nullptr;
  for (CXRefSubsection& subsection : m_subsections) {
    CXRefSlot* slot = subsection.Find(objNum);
    if (!slot) continue;
    if (!slot->entry.IsFree()) return slot;
    // Only the first free slot is remembered, as the fallback.
    if (!found) found = slot;
  }
  return found;
}

uint64_t CXRefGroup::GetEnd() const {
  uint64_t end = 0;
  for (const CXRefSubsection& subsection : m_subsections) end = std::max(end, subsection.GetEnd());
  return end;
}

}  // namespace PDF
}  // namespace TQ
