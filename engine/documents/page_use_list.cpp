#include "engine/documents/page_use_list.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {

void CPageUseList::RecordUse(uint32_t page) {
  if (m_limit == 0) return;
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it != m_pages.end()) m_pages.erase(it);
  m_pages.push_back(page);
  if (m_pages.size() <= m_limit) return;
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(m_owner->CreateViewable());
  while (m_pages.size() > m_limit) {
    const uint32_t oldest = m_pages.front();
    m_pages.erase(m_pages.begin());
    // A page that cannot be compacted only stays larger than it need be.
    try {
      viewable->CompactPage(oldest);
    } catch (const IException&) {
    }
  }
}

void CPageUseList::SetLimit(uint32_t limit) {
  m_limit = limit;
  if (limit == 0)
    m_pages.clear();
  else if (m_pages.size() > limit)
    m_pages.erase(m_pages.begin(), m_pages.end() - limit);
}

}  // namespace TQ
