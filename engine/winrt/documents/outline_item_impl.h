#pragma once
// The outline items of documents of rich-content pages and the links they lead to: a page and a
// point (target kind 1) or an address (kind 2).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/link_item.h"
#include "tq/uwp/outline_item.h"

namespace TQ::Content {
class CRCOutline;
}

namespace TQ::UWP {

// A new public outline item over `item`; null gives null.
Platform::CRuntimePtr<OutlineItem> WrapOutlineItem(ISmartPtr<::TQ::Content::CRCOutline> item);

namespace Impl {

// The link of an outline item.
class CLinkItem {
 public:
  explicit CLinkItem(ISmartPtr<::TQ::Content::CRCOutline> item);
  ~CLinkItem();

  bool GetIsPageLink() const;
  // ErrorInvalidUse for a link that leads to no page.
  int32_t GetPage() const;
  double GetX() const;
  double GetY() const;
  // ErrorInvalidUse for a link that leads to no address.
  Platform::HString GetUri() const;

 private:
  ISmartPtr<::TQ::Content::CRCOutline> m_item;
};

class COutlineItem {
 public:
  explicit COutlineItem(ISmartPtr<::TQ::Content::CRCOutline> item);
  ~COutlineItem();

  bool GetIsPageLink() const { return m_link.GetIsPageLink(); }
  int32_t GetPage() const { return m_link.GetPage(); }
  double GetX() const { return m_link.GetX(); }
  double GetY() const { return m_link.GetY(); }
  Platform::HString GetUri() const { return m_link.GetUri(); }

  Platform::HString GetTitle() const;
  Platform::CRuntimePtr<OutlineItem> GetFirstChild() const;
  // The child after `child` (the first for null); null after the last or for an item that is no
  // child of this one.
  Platform::CRuntimePtr<OutlineItem> GetNextChild(OutlineItem* child);
  bool IsSameItem(OutlineItem* other);

 private:
  ISmartPtr<::TQ::Content::CRCOutline> m_item;
  CLinkItem m_link;
};

// For the boundary sweep: an item with a page link and a child, and the link of one.
Platform::CRuntimePtr<OutlineItem> SampleOutlineItem();
Platform::CRuntimePtr<LinkItem> SampleLinkItem();

}  // namespace Impl
}  // namespace TQ::UWP
