#pragma once
// The public face of an XPS page's links and of a document's link targets (named destinations).
// A link wrapper holds its engine link with its page and package; the target list holds its document and asks
// it for the list on every call.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/xps/link.h"
#include "tq/uwp/xps/named_dests.h"

namespace TQ::XPS {
class CDocument;
class CLink;
class CNamedDests;
class CPackage;
class CPage;
}  // namespace TQ::XPS

namespace TQ::UWP::XPS {

class Document;

// New wrappers; null for null.
Platform::CRuntimePtr<Link> WrapLink(ISmartPtr<::TQ::XPS::CLink> link);
Platform::CRuntimePtr<NamedDests> MakeNamedDests(ISmartPtr<::TQ::XPS::CDocument> document);
::TQ::XPS::CLink* EngineLinkOf(Link* link);

namespace Impl {

class CLink final {
 public:
  explicit CLink(ISmartPtr<::TQ::XPS::CLink> link);
  ~CLink();

  ::TQ::XPS::CLink* GetEngineLink() const noexcept { return m_link.Get(); }

  // Internal: a target without a scheme (no ":"); its page and its named target.
  bool GetIsInternal() const;
  int32_t GetTargetPage() const;
  Platform::HString GetTargetName() const;
  Platform::CRuntimePtr<Document> GetTargetDocument() const;
  // The address of an external link; null for an internal one.
  Platform::HString GetUri() const;
  Graphics::tq_rect GetRect() const;

 private:
  ISmartPtr<::TQ::XPS::CLink> m_link;
  // The link's page and package, kept for as long as the wrapper lives.
  ISmartPtr<::TQ::XPS::CPage> m_page;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CNamedDests final {
 public:
  explicit CNamedDests(ISmartPtr<::TQ::XPS::CDocument> document);
  ~CNamedDests();

  uint32_t GetCount() const;
  // Names in name order; ErrorOutOfRange at or past Count.
  Platform::HString GetName(uint32_t index);
  // -1 for an unknown name; a null name raises ErrorInvalidParam (as for every member here).
  int32_t GetPageIndex(const Platform::HString& name);
  Graphics::tq_point GetPosition(const Platform::HString& name);
  // ErrorOutOfRange for a page index at or past the page count.
  void Add(const Platform::HString& name, uint32_t pageIndex, const Graphics::tq_point& point);
  void Remove(const Platform::HString& name);

 private:
  ::TQ::XPS::CNamedDests* List() const;
  ISmartPtr<::TQ::XPS::CDocument> m_document;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

// For the boundary sweep: a link and the target list of a one-page package.
Platform::CRuntimePtr<Link> SampleLink();
Platform::CRuntimePtr<NamedDests> SampleNamedDests();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
