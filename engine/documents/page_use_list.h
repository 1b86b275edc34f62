#pragma once
// The pages of a document that were used last. When more pages than the limit are in use, the
// oldest is handed to the document's CompactPage (through a new viewable form), so that what
// the document keeps for its pages stays bounded.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class IBaseDocument;

class CPageUseList {
 public:
  // `owner` is not counted: the list lives inside it.
  explicit CPageUseList(IBaseDocument* owner) : m_owner(owner) {}

  // Makes `page` the newest; with a limit, compacts the oldest pages beyond it.
  void RecordUse(uint32_t page);
  // 0 stops tracking and forgets the pages; another limit drops the oldest pages beyond it
  // without compacting them.
  void SetLimit(uint32_t limit);
  uint32_t GetLimit() const { return m_limit; }
  // Oldest first.
  const tq_vector<uint32_t>& GetPages() const { return m_pages; }

 private:
  tq_vector<uint32_t> m_pages;
  IBaseDocument* m_owner;
  uint32_t m_limit = 0;
};

}  // namespace TQ
