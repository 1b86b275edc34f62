/*
 * Holds page texts for one pair of flags and stamp at a time: lookup and insertion both pass
 * through Validate, which empties the map when either differs. The byte count only grows until
 * Clear drops all entries together.
 */
#include "engine/documents/search/page_text_cache.h"

#include "engine/content/text/text_region.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {

namespace {

// A region holds one quadrilateral per code unit; the entry holds the text and its folded copy.
uint64_t EntryBytes(uint64_t length) { return length * (sizeof(tq_quad) + 3 * sizeof(char16_t)) + 256; }

}  // namespace

CPageTextCache::CPageTextCache() = default;
CPageTextCache::~CPageTextCache() = default;

void CPageTextCache::Validate(uint32_t flags, uint64_t stamp) {
  if (flags == m_flags && stamp == m_stamp) return;
  Clear();
  // Set after Clear, which resets the stamp to unknown; in the reverse order the next call would
  // mismatch and empty the cache again.
  m_flags = flags;
  m_stamp = stamp;
}

CPageTextCache::Entry* CPageTextCache::Find(uint32_t page, uint32_t flags, uint64_t stamp) {
  if (stamp == Viewer::IViewableDocument::kUnknownTextStamp) return nullptr;
  Validate(flags, stamp);
  const auto found = m_pages.find(page);
  return found == m_pages.end() ? nullptr : &found->second;
}

CPageTextCache::Entry* CPageTextCache::Keep(uint32_t page, uint32_t flags, uint64_t stamp,
                                            ISmartPtr<Content::ITextRegion> region, const WString& text) {
  if (stamp == Viewer::IViewableDocument::kUnknownTextStamp) return nullptr;
  Validate(flags, stamp);
  // An empty page still counts 256 bytes, so textless pages use up the budget too.
  const uint64_t bytes = EntryBytes(text.size());
  // A page already held is refused, not overwritten, so its bytes count once.
  if (m_pages.count(page) || m_bytes + bytes > kBudgetBytes) return nullptr;
  m_bytes += bytes;
  Entry& entry = m_pages[page];
  entry.region = std::move(region);
  entry.text = text;
  return &entry;
}

// Pointers handed out by Find and Keep dangle after this.
void CPageTextCache::Clear() {
  m_pages.clear();
  m_bytes = 0;
  m_stamp = Viewer::IViewableDocument::kUnknownTextStamp;
}

}  // namespace TQ
