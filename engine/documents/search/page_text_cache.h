#pragma once
// The text of the pages a search provider read, kept for its next searches: one read of a long
// document serves every word looked up in it, until the document changes.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {
class ITextRegion;
}

class CPageTextCache {
 public:
  struct Entry {
    ISmartPtr<Content::ITextRegion> region;
    WString text;
    // The text in the case a case-blind search compares, made on first need.
    WString folded;
    bool hasFolded = false;
  };

  // What the pages' regions and texts may take together; pages past it are read each time.
  static constexpr uint64_t kBudgetBytes = uint64_t{64} << 20;

  CPageTextCache();
  ~CPageTextCache();
  CPageTextCache(const CPageTextCache&) = delete;
  CPageTextCache& operator=(const CPageTextCache&) = delete;

  // The page's entry read with `flags` while the document showed `stamp`, or null. Another
  // stamp or other flags drop everything kept.
  Entry* Find(uint32_t page, uint32_t flags, uint64_t stamp);
  // Keeps what was read of the page unless the stamp is unknown or the budget is spent; the
  // kept entry or null. A full cache keeps what it has rather than trading pages, so that a
  // search from start to end still finds the first pages of a document larger than the budget.
  Entry* Keep(uint32_t page, uint32_t flags, uint64_t stamp, ISmartPtr<Content::ITextRegion> region,
              const WString& text);
  void Clear();

 private:
  void Validate(uint32_t flags, uint64_t stamp);

  tq_map<uint32_t, Entry> m_pages;
  uint32_t m_flags = 0;
  uint64_t m_stamp = 0;
  uint64_t m_bytes = 0;
};

}  // namespace TQ
