/*
 * Answers where a page link leads: to a place in the package or to an outside address, told apart
 * by a colon in the target. Internal targets go through Resolve, which asks the package of the
 * link's page; external ones are handed out as text.
 */
#include "engine/xps/link.h"

#include <string_view>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Only the text is folded to lower case, and only for A to Z, so the prefix has to be given in
// lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

CLink::CLink(CPage* page, const tq_rect& area, WString target)
    : m_page(page), m_area(area), m_target(std::move(target)) {}

// "Intro.fpage#Part" is internal and "mailto:x" is not; an empty target is neither internal nor a
// URI.
bool CLink::IsInternal() const { return !m_target.empty() && m_target.find(u':') == WString::npos; }

// The pointer refers to the link's own string and is valid no longer than the link.
const char16_t* CLink::GetTargetOfKind(bool internal) const {
  if (m_target.empty() || IsInternal() != internal) return nullptr;
  return m_target.c_str();
}

bool IsOfferedUriText(std::u16string_view text) {
  return StartsWithNoCase(text, u"http:") || StartsWithNoCase(text, u"https:") ||
         StartsWithNoCase(text, u"mailto:");
}

bool CLink::IsOfferedUri() const { return !IsInternal() && IsOfferedUriText(m_target); }

CDocument* CLink::Resolve(int32_t& page) const {
  // Set first, so that each early return leaves -1.
  page = -1;
  if (!IsInternal() || !m_page || !m_page->GetDocument()) return nullptr;
  CPackage* package = m_page->GetDocument()->GetPackage();
  if (!package) return nullptr;
  const WString folder = OPC::OpcWide(m_page->GetFolder().c_str());
  WString fragment;
  int32_t index = -1;
  // An unknown target name leads nowhere.
  CDocument* document = package->FindLinkTarget(m_target.c_str(), fragment, index, folder.c_str(), false);
  if (document) page = index;
  return document;
}

int32_t CLink::GetTargetPage() const {
  // Needs no initial value, as Resolve writes it on every path.
  int32_t page;
  return Resolve(page) ? page : -1;
}

ISmartPtr<CDocument> CLink::GetTargetDocument() const {
  int32_t page;
  return ISmartPtr<CDocument>(Resolve(page));
}

ISmartPtr<IStr> CLink::GetTargetName() const {
  if (!IsInternal()) return nullptr;
  const size_t hash = m_target.find(u'#');
  // "#Part" gives Part, while "#12", a lone "#" or no fragment gives null.
  if (hash == WString::npos || hash + 1 >= m_target.size() || IsDigit(m_target[hash + 1])) return nullptr;
  return CRefString::CreateFromWide(m_target.substr(hash + 1));
}

ISmartPtr<IStr> CLink::GetURI() const {
  if (m_target.empty() || IsInternal()) return nullptr;
  return CRefString::CreateFromWide(m_target);
}

bool CLink::GetArea(tq_rect& area) const {
  // Filled in even when the result is false for an area without width or height.
  area = m_area;
  return m_area.width > 0 && m_area.height > 0;
}

}  // namespace TQ::XPS
