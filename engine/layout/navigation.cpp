#include "engine/layout/navigation.h"

#include <utility>

#include "engine/foundation/errors.h"

namespace TQ {
namespace Layout {

const WString& CLink::GetURI() const {
  static const WString kEmpty;
  return kEmpty;
}

int32_t CLocalLink::GetTarget(tq_point& point) const {
  point = {m_target.x, m_target.y};
  return m_page;
}

int32_t CLocalNamedLink::GetTarget(tq_point& point) const {
  if (!m_bookmark) {
    point = {0, 0};
    return -1;
  }
  point = {m_bookmark->GetRect().x, m_bookmark->GetRect().y};
  return m_bookmark->GetPage();
}

int32_t COutlineItem::GetTargetPage() const {
  if (!HasLocalLink()) ThrowEngineError(ErrorInvalidUse);
  tq_point point;
  return m_link->GetTarget(point);
}

double COutlineItem::GetTargetX() const {
  if (!HasLocalLink()) ThrowEngineError(ErrorInvalidUse);
  tq_point point;
  m_link->GetTarget(point);
  return point.x;
}

double COutlineItem::GetTargetY() const {
  if (!HasLocalLink()) ThrowEngineError(ErrorInvalidUse);
  tq_point point;
  m_link->GetTarget(point);
  return point.y;
}

const WString& COutlineItem::GetURI() const {
  if (!m_link || m_link->GetKind() != LinkKindExternal) ThrowEngineError(ErrorInvalidUse);
  return m_link->GetURI();
}

ISmartPtr<COutlineItem> COutlineItem::GetNextChild(const COutlineItem* child) const {
  return child ? child->m_next : nullptr;
}

COutlineItem* COutlineItem::AddChild(const char16_t* title, CLink* link) {
  auto item = MakeRef<COutlineItem>(title, link);
  COutlineItem* raw = item.Get();
  if (m_lastChild)
    m_lastChild->m_next = std::move(item);
  else
    m_firstChild = std::move(item);
  m_lastChild = raw;
  return raw;
}

void COutlineItem::TakeChildren(COutlineItem* other) {
  if (!other || other == this || !other->m_firstChild) return;
  COutlineItem* last = other->m_lastChild;
  if (m_lastChild)
    m_lastChild->m_next = std::move(other->m_firstChild);
  else
    m_firstChild = std::move(other->m_firstChild);
  m_lastChild = last;
  other->m_lastChild = nullptr;
}

COutlineItem::~COutlineItem() {
  // Take over every chain whose last holder is this item and release it node by node.
  tq_vector<ISmartPtr<COutlineItem>> pending;
  if (m_firstChild) pending.push_back(std::move(m_firstChild));
  if (m_next) pending.push_back(std::move(m_next));
  while (!pending.empty()) {
    ISmartPtr<COutlineItem> item = std::move(pending.back());
    pending.pop_back();
    // Someone else still holds it: it keeps its own chains.
    if (item->AddRef() > 2) {
      item->Release();
      continue;
    }
    item->Release();
    if (item->m_firstChild) pending.push_back(std::move(item->m_firstChild));
    if (item->m_next) pending.push_back(std::move(item->m_next));
  }
}

}  // namespace Layout
}  // namespace TQ
