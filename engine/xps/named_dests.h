#pragma once
// The named destinations of a fixed document: the LinkTarget names its PageContent entries
// declare, each with its page and, once the page's links have been collected, the position of
// the element that carries the name.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/xps/page.h"

namespace TQ {
namespace XPS {

class CDocument;
class CPage;

// One LinkTarget of a page as GetPageTargets lists it.
struct PageTarget {
  const char16_t* name = nullptr;
  double x = 0;
  double y = 0;
};

class CNamedDests final {
 public:
  // A position whose x is below this is not known yet.
  static constexpr double kUnknown = -1000001;

  explicit CNamedDests(CDocument* document);
  CNamedDests(const CNamedDests&) = delete;
  CNamedDests& operator=(const CNamedDests&) = delete;

  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  // In name order (UTF-16 code units); ErrorOutOfRange past the end.
  ISmartPtr<IStr> GetName(uint32_t index) const;
  // The page's index in the document (-1 when the page has left it); ErrorInvalidParam for a null
  // or unknown name.
  int32_t GetPageIndex(const char16_t* name) const;
  // The page index and the position, collecting the page's links first when the position is not
  // known; ErrorInvalidParam for a null or unknown name.
  int32_t GetDestination(const char16_t* name, tq_point& point);
  // A new name on a page: its LinkTarget entry and an invisible target at the point.
  void AddDestination(const char16_t* name, uint32_t pageIndex, const tq_point& point);
  void RemoveDestination(const char16_t* name);
  // Adds `name`, or the first of name1, name2, ... that is free; true when it had to change.
  bool AddUniqueDestination(WString& name, uint32_t pageIndex);
  void SetPosition(const char16_t* name, const tq_point& point);
  void GetPageTargets(uint32_t pageIndex, tq_vector<PageTarget>& targets);
  bool Contains(const char16_t* name) const;

 private:
  struct Entry {
    // Counted: a page removed from the document must not leave the entry dangling.
    ISmartPtr<CPage> page;
    double x = kUnknown;
    double y = kUnknown;
  };
  const Entry& Find(const char16_t* name) const;

  CDocument* m_document;
  tq_map<WString, Entry> m_entries;
};

}  // namespace XPS
}  // namespace TQ
