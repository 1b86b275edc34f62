#pragma once
// The pieces of the cross-reference data of one file revision: subsections (a run of entries
// for consecutive object numbers) and the section group (everything read at one offset of the
// Prev chain, with the trailer of that revision).

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/xref/xref_entry.h"

namespace TQ {
namespace PDF {

class IDictionary;

class CXRefSubsection {
 public:
  // `count` zero-filled slots (free entries of generation 0) for first .. first + count - 1.
  CXRefSubsection(uint32_t first, uint32_t count);
  CXRefSubsection(const CXRefSubsection&) = delete;
  CXRefSubsection& operator=(const CXRefSubsection&) = delete;
  CXRefSubsection(CXRefSubsection&&) noexcept = default;
  CXRefSubsection& operator=(CXRefSubsection&&) noexcept = default;

  uint32_t GetFirst() const { return m_first; }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_slots.size()); }
  // first + count, computed without wrapping.
  uint64_t GetEnd() const { return uint64_t{m_first} + GetCount(); }
  bool Holds(uint32_t objNum) const { return objNum >= m_first && objNum - m_first < GetCount(); }
  CXRefSlot& GetSlot(uint32_t i) { return m_slots[i]; }
  const CXRefSlot& GetSlot(uint32_t i) const { return m_slots[i]; }
  // The slot of object number `objNum`, or null when it lies outside the range.
  CXRefSlot* Find(uint32_t objNum) { return Holds(objNum) ? &m_slots[objNum - m_first] : nullptr; }
  // Moves the range to start at `first` (the entries stay as they are).
  void SetFirst(uint32_t first) { m_first = first; }

 private:
  uint32_t m_first;
  tq_vector<CXRefSlot> m_slots;
};

class CXRefGroup {
 public:
  CXRefGroup() = default;
  CXRefGroup(const CXRefGroup&) = delete;
  CXRefGroup& operator=(const CXRefGroup&) = delete;
  CXRefGroup(CXRefGroup&&) noexcept = default;
  CXRefGroup& operator=(CXRefGroup&&) noexcept = default;

  // The trailer dictionary of this revision; for a cross-reference stream, the stream itself.
  IDictionary* GetTrailer() const { return m_trailer; }
  void SetTrailer(IDictionary* trailer) { m_trailer = trailer; }
  // Where the revision's section starts (counted like every file offset); 0 when not read from
  // the file.
  uint64_t GetOffset() const { return m_offset; }
  void SetOffset(uint64_t offset) { m_offset = offset; }

  uint32_t GetSubsectionCount() const { return static_cast<uint32_t>(m_subsections.size()); }
  CXRefSubsection& GetSubsection(uint32_t i) { return m_subsections[i]; }
  const CXRefSubsection& GetSubsection(uint32_t i) const { return m_subsections[i]; }
  CXRefSubsection& AddSubsection(uint32_t first, uint32_t count);
  void RemoveSubsections(uint32_t from);

  // The slot this revision gives for `objNum`, or null when the revision says nothing about
  // it. Subsections go in reading order and the first that holds the number decides, except
  // that in a hybrid revision a later subsection (of the XRefStm stream) overrides a free
  // entry of the classic part: writers list compressed objects there as free for readers that
  // know no object streams.
  CXRefSlot* Find(uint32_t objNum);

  // The largest first + count over the subsections (0 when there are none).
  uint64_t GetEnd() const;

 private:
  IDictionary* m_trailer = nullptr;
  uint64_t m_offset = 0;
  tq_vector<CXRefSubsection> m_subsections;
};

}  // namespace PDF
}  // namespace TQ
