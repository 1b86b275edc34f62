/*
 * Exposes links and named destinations of XPS documents as runtime objects. Factories turn an
 * engine object into a wrapper, and the implementations forward each call, converting strings and
 * geometry at the boundary. A link fixes its page and package when it is built, while the
 * destination list is fetched from its document on each call. Names are checked before they reach
 * the engine.
 */
#include "engine/winrt/xps/navigation_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tq/uwp/xps/document.h"

namespace TQ::UWP::XPS {

namespace {

// Returns the string's own buffer, so the pointer is good only while name lives. The callers use
// it within their own call and do not keep it.
const char16_t* RequiredName(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return name.Data();
}

}  // namespace

Platform::CRuntimePtr<Link> WrapLink(ISmartPtr<::TQ::XPS::CLink> link) {
  if (!link) return nullptr;
  return Link::FromImpl(std::make_unique<Impl::CLink>(std::move(link)));
}

Platform::CRuntimePtr<NamedDests> MakeNamedDests(ISmartPtr<::TQ::XPS::CDocument> document) {
  if (!document) return nullptr;
  return NamedDests::FromImpl(std::make_unique<Impl::CNamedDests>(std::move(document)));
}

::TQ::XPS::CLink* EngineLinkOf(Link* link) {
  // Hands out a borrowed pointer; the link wrapper goes on owning the reference.
  return link ? link->GetImplementation()->GetEngineLink() : nullptr;
}

namespace Impl {

// ---- Link ----

CLink::CLink(ISmartPtr<::TQ::XPS::CLink> link) : m_link(std::move(link)) {
  // Read through m_link, as the parameter is empty after the move. The link must not be null,
  // which WrapLink sees to. A link without a page, or a page without a document, leaves the
  // package null and is still accepted.
  m_page = ISmartPtr<::TQ::XPS::CPage>(m_link->GetPage());
  ::TQ::XPS::CDocument* document = m_page ? m_page->GetDocument() : nullptr;
  m_package = ISmartPtr<::TQ::XPS::CPackage>(document ? document->GetPackage() : nullptr);
}
CLink::~CLink() = default;

bool CLink::GetIsInternal() const { return m_link->IsInternal(); }
int32_t CLink::GetTargetPage() const { return m_link->GetTargetPage(); }
Platform::HString CLink::GetTargetName() const {
  return Helpers::PlatformStringFromStr(m_link->GetTargetName());
}
Platform::CRuntimePtr<Document> CLink::GetTargetDocument() const {
  // A null target document comes back as null, because WrapDocument passes null through.
  return WrapDocument(m_link->GetTargetDocument());
}
Platform::HString CLink::GetUri() const { return Helpers::PlatformStringFromStr(m_link->GetURI()); }
Graphics::tq_rect CLink::GetRect() const { return Graphics::FromEngine(m_link->GetRect()); }

// ---- NamedDests ----

CNamedDests::CNamedDests(ISmartPtr<::TQ::XPS::CDocument> document) : m_document(std::move(document)) {
  // Holding the package as well keeps it alive when the caller has kept nothing but this list. The
  // document must not be null, which MakeNamedDests sees to.
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document->GetPackage());
}
CNamedDests::~CNamedDests() = default;

::TQ::XPS::CNamedDests* CNamedDests::List() const { return m_document->GetNamedDests(); }

uint32_t CNamedDests::GetCount() const { return List()->GetCount(); }

Platform::HString CNamedDests::GetName(uint32_t index) {
  return Helpers::PlatformStringFromStr(List()->GetName(index));
}

int32_t CNamedDests::GetPageIndex(const Platform::HString& name) {
  const char16_t* text = RequiredName(name);
  ::TQ::XPS::CNamedDests* list = List();
  // Asking Contains first turns an unknown name into -1. A name that points at the first page
  // gives 0, so test for a negative value, not for zero.
  return list->Contains(text) ? list->GetPageIndex(text) : -1;
}

Graphics::tq_point CNamedDests::GetPosition(const Platform::HString& name) {
  ::TQ::tq_point point{};
  List()->GetDestination(RequiredName(name), point);
  return Graphics::FromEngine(point);
}

void CNamedDests::Add(const Platform::HString& name, uint32_t pageIndex, const Graphics::tq_point& point) {
  // The name is tested before the page, so an empty name with a bad page index raises
  // ErrorInvalidParam, not ErrorOutOfRange.
  const char16_t* text = RequiredName(name);
  // In a document of 3 pages the indexes 0 to 2 pass and 3 is refused, so the page must exist
  // before a destination can point at it.
  if (pageIndex >= m_document->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  List()->AddDestination(text, pageIndex, Graphics::ToEngine(point));
}

void CNamedDests::Remove(const Platform::HString& name) { List()->RemoveDestination(RequiredName(name)); }

Platform::CRuntimePtr<Link> SampleLink() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  ::TQ::XPS::CPage* page = package->OpenDocumentSequence()->AddDocument()->AppendPage();
  ::TQ::XPS::CLinks* links = page->GetLinks();
  links->AddLink(u"https://example.org/", ::TQ::tq_rect(0, 0, 10, 10));
  // The new page has this one link, hence index 0. The local package reference ends here, and the
  // wrapper's own references to page and package take over.
  return WrapLink(links->GetAt(0));
}

Platform::CRuntimePtr<NamedDests> SampleNamedDests() { return SampleDocument()->GetNamedDests(); }

}  // namespace Impl
}  // namespace TQ::UWP::XPS
