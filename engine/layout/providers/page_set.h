#pragma once
// Which source pages a page provider takes, and in which order: all of them, every other one,
// the pages of a range text or all but those, or one page; read front to back or back to front.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace Layout {

enum PageSetKind : int32_t {
  PageSetAll = 1,
  PageSetAllButFirst = 2,
  PageSetOdd = 3,
  PageSetOddAfterFirst = 4,
  PageSetEven = 5,
  PageSetEvenAfterFirst = 6,
  PageSetRange = 7,
  PageSetAllButRange = 8,
  PageSetOnePage = 9,
};

inline bool IsPageSetKind(int32_t kind) { return kind >= PageSetAll && kind <= PageSetOnePage; }

// A provider's page set. Reversed sets count positions from the last page, so the first page
// that kinds 2, 4 and 6 leave out is still the document's first page.
class CPageSet {
 public:
  int32_t GetKind() const { return m_kind; }
  // Empty unless the kind is 7 or 8.
  const WString& GetRange() const { return m_range; }
  int32_t GetPageIndex() const { return m_pageIndex; }
  bool IsReversed() const { return m_reversed; }

  // A kind outside 1 to 9 changes nothing and gives false. Kinds 7 and 8 keep the range text
  // (null empties it), kind 9 the page index; every other kind empties the range text.
  bool Set(int32_t kind, const char16_t* range, int32_t pageIndex, bool reversed);

  // The 0-based source pages of a source of `pageCount` pages, in the order they are laid out.
  tq_vector<uint32_t> PageList(uint32_t pageCount) const;

 private:
  int32_t m_kind = PageSetAll;
  WString m_range;
  int32_t m_pageIndex = 0;
  bool m_reversed = false;
};

}  // namespace Layout
}  // namespace TQ
