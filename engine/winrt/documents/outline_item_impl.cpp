/*
 * Puts public outline and link objects over engine outline items. Each outline item holds a
 * counted reference to its engine item and a CLinkItem over the same one, which answers the page,
 * point and address queries. Walking the children makes a new wrapper at each step, so identity is
 * decided by the engine item, not by the wrapper.
 */
#include "engine/winrt/documents/outline_item_impl.h"

#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"

namespace TQ::UWP {

Platform::CRuntimePtr<OutlineItem> WrapOutlineItem(ISmartPtr<Content::CRCOutline> item) {
  if (!item) return nullptr;
  return OutlineItem::FromImpl(std::make_unique<Impl::COutlineItem>(std::move(item)));
}

namespace Impl {

CLinkItem::CLinkItem(ISmartPtr<Content::CRCOutline> item) : m_item(std::move(item)) {}

CLinkItem::~CLinkItem() = default;

bool CLinkItem::GetIsPageLink() const { return m_item->IsLocalLink(); }

int32_t CLinkItem::GetPage() const { return m_item->GetTargetPage(); }

double CLinkItem::GetX() const { return m_item->GetTargetX(); }

double CLinkItem::GetY() const { return m_item->GetTargetY(); }

Platform::HString CLinkItem::GetUri() const { return Platform::HString(m_item->GetURI()); }

// The parameter is already moved from when m_link is built, so m_link copies m_item; this relies
// on m_item being declared before m_link in the class.
COutlineItem::COutlineItem(ISmartPtr<Content::CRCOutline> item) : m_item(std::move(item)), m_link(m_item) {}

COutlineItem::~COutlineItem() = default;

Platform::HString COutlineItem::GetTitle() const { return Platform::HString(m_item->GetTitle()); }

Platform::CRuntimePtr<OutlineItem> COutlineItem::GetFirstChild() const {
  return WrapOutlineItem(m_item->GetFirstChild());
}

// A loop can start with null and pass each result back in until null returns.
Platform::CRuntimePtr<OutlineItem> COutlineItem::GetNextChild(OutlineItem* child) {
  return WrapOutlineItem(m_item->GetNextChild(child ? child->GetImplementation()->m_item.Get() : nullptr));
}

// Two wrappers from separate calls count as the same item when they hold the same engine item;
// null never does.
bool COutlineItem::IsSameItem(OutlineItem* other) {
  return other && other->GetImplementation()->m_item.Get() == m_item.Get();
}

namespace {

ISmartPtr<Content::CRCOutline> SampleTree() {
  auto root = MakeRef<Content::CRCOutline>(u"Contents");
  root->SetLocalTarget(0, ::TQ::tq_point{10, 20}, u"start");
  root->AddChild(u"Chapter");
  return root;
}

}  // namespace

Platform::CRuntimePtr<OutlineItem> SampleOutlineItem() { return WrapOutlineItem(SampleTree()); }

Platform::CRuntimePtr<LinkItem> SampleLinkItem() {
  return LinkItem::FromImpl(std::make_unique<CLinkItem>(SampleTree()));
}

}  // namespace Impl
}  // namespace TQ::UWP
