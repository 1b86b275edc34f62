/*
 * Keeps a table from target names to their page and position for one fixed document. The names
 * come from the link target lists in the document's page entries; positions arrive later through
 * SetPosition, when a page's CLinks walks its markup. Until then an entry holds unknown
 * coordinates, and GetDestination asks for the page's links to have them filled in. A full
 * addition or removal touches the document's list, the page markup and this table.
 */
#include "engine/xps/named_dests.h"

#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/xps/documents.h"
#include "engine/xps/links.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

namespace {

// Accepts null content and returns the first list found, or null.
XML::Node* LinkTargets(XML::Node* content) {
  for (XML::Node* child = content ? content->GetFirstChild() : nullptr; child;
       child = child->GetNextSibling())
    if (XML::XmlIsNodeNamed(child, u"PageContent.LinkTargets", XML::XmlElement)) return child;
  return nullptr;
}

}  // namespace

CNamedDests::CNamedDests(CDocument* document) : m_document(document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  const uint32_t count = document->GetPageCount();
  for (uint32_t i = 0; i < count; ++i) {
    XML::Node* targets = LinkTargets(document->GetPageContent(i));
    // Pages without a list are passed over before GetPage is called for them.
    if (!targets) continue;
    ISmartPtr<CPage> page = document->GetPage(i);
    for (XML::Node* target = targets->GetFirstChild(); target; target = target->GetNextSibling()) {
      const char16_t* name = XML::XmlIsNodeNamed(target, u"LinkTarget", XML::XmlElement)
                                 ? target->GetAttribute(u"Name")
                                 : nullptr;
      // A name declared twice belongs to the later page.
      if (name) m_entries[WString(name)].page = page;
    }
  }
}

// A null name and an unknown one raise the same error. The reference leads into the table itself,
// so later position changes show through it.
const CNamedDests::Entry& CNamedDests::Find(const char16_t* name) const {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  const auto found = m_entries.find(WString(name));
  if (found == m_entries.end()) ThrowEngineError(ErrorInvalidParam);
  return found->second;
}

// Indexes follow the table's own order, not the pages, and may stand for other names after an
// addition or removal.
ISmartPtr<IStr> CNamedDests::GetName(uint32_t index) const {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  auto it = m_entries.begin();
  std::advance(it, index);
  return CRefString::CreateFromWide(it->first);
}

int32_t CNamedDests::GetPageIndex(const char16_t* name) const {
  const Entry& entry = Find(name);
  return entry.page ? m_document->IndexOfPage(entry.page.Get()) : -1;
}

int32_t CNamedDests::GetDestination(const char16_t* name, tq_point& point) {
  const Entry& entry = Find(name);
  // An x below -1000000 marks a position not yet known. Getting the links can run the walk that
  // calls SetPosition on this same entry, so the point must be read afterwards.
  if (entry.x < -1000000 && entry.page) entry.page->GetLinks();
  point = tq_point{entry.x, entry.y};
  return entry.page ? m_document->IndexOfPage(entry.page.Get()) : -1;
}

void CNamedDests::AddDestination(const char16_t* name, uint32_t pageIndex, const tq_point& point) {
  // All conditions are checked before the first change, so a bad argument or a name already in use
  // leaves everything as it was.
  if (!name || !*name || pageIndex >= m_document->GetPageCount() || Contains(name))
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CPage> page = m_document->GetPage(pageIndex);
  m_document->AddLinkTarget(name, pageIndex);
  // The target is an empty rectangle at the point. Adding it does not report a position, so the
  // next line stores the coordinates itself.
  page->GetLinks()->AddNamedTarget(name, tq_rect(point.x, point.y, 0, 0));
  m_entries[WString(name)] = Entry{page, point.x, point.y};
}

// Unlike in Find, an unknown name is no error here.
void CNamedDests::RemoveDestination(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  const auto found = m_entries.find(WString(name));
  if (found == m_entries.end()) return;
  ISmartPtr<CPage> page = found->second.page;
  const int32_t index = page ? m_document->IndexOfPage(page.Get()) : -1;
  // If the page is no longer in the document, only the table entry goes.
  if (index >= 0) {
    m_document->RemoveLinkTarget(name, static_cast<uint32_t>(index));
    // Getting the links may call SetPosition, which only updates entries and adds none, so `found`
    // can still be erased below.
    page->GetLinks()->RemoveNamedTarget(name);
  }
  m_entries.erase(found);
}

bool CNamedDests::AddUniqueDestination(WString& name, uint32_t pageIndex) {
  if (name.empty() || pageIndex >= m_document->GetPageCount()) ThrowEngineError(ErrorInvalidParam);
  bool changed = false;
  if (Contains(name.c_str())) {
    changed = true;
    for (uint64_t n = 1;; ++n) {
      const std::string digits = std::to_string(n);
      // The number is added to the original name each time: if "a" and "a1" are taken, the result
      // is "a2", written back to the caller.
      WString candidate = name;
      candidate.append(digits.begin(), digits.end());
      if (!Contains(candidate.c_str())) {
        name = std::move(candidate);
        break;
      }
    }
  }
  m_document->AddLinkTarget(name.c_str(), pageIndex);
  // No element is added to the page, so the position stays unknown until a walk reports one of
  // this name.
  m_entries[name] = Entry{m_document->GetPage(pageIndex), kUnknown, kUnknown};
  return changed;
}

// The page walk also passes names of ordinary elements, so those not in the table are skipped.
void CNamedDests::SetPosition(const char16_t* name, const tq_point& point) {
  if (!name) return;
  const auto found = m_entries.find(WString(name));
  if (found == m_entries.end()) return;
  found->second.x = point.x;
  found->second.y = point.y;
}

// Without a list `targets` is left untouched. Positions are returned as they stand, possibly still
// unknown, as no page walk is started here.
void CNamedDests::GetPageTargets(uint32_t pageIndex, tq_vector<PageTarget>& targets) {
  XML::Node* list = LinkTargets(m_document->GetPageContent(pageIndex));
  if (!list) return;
  uint32_t count = 0;
  for (XML::Node* child = list->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement) ++count;
  targets.resize(count);
  uint32_t i = 0;
  for (XML::Node* child = list->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    PageTarget& record = targets[i++];
    const char16_t* name = child->GetAttribute(u"Name");
    // A target without a name still takes up its record, so records match the order of the list's
    // elements.
    if (!name) continue;
    // A listed name missing from the table gets an entry here that has no page, for which
    // GetPageIndex returns -1.
    const Entry& entry = m_entries[WString(name)];
    record = PageTarget{name, entry.x, entry.y};
  }
}

bool CNamedDests::Contains(const char16_t* name) const { return name && m_entries.count(WString(name)) != 0; }

}  // namespace TQ::XPS
