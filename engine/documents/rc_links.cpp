#include "engine/documents/rc_links.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace Content {

namespace {

const tq_rect kEmptyRect(0, 0, 0, 0);

}  // namespace

const tq_rect* GetRCLinkRect(Viewer::IHotSpot* link) {
  if (auto* ext = dynamic_cast<CRCExtLink*>(link)) return &ext->GetRect();
  if (auto* local = dynamic_cast<CRCLocalLink*>(link)) return &local->GetRect();
  return nullptr;
}

CRCLocalLink* CRCOutline::LocalLink() const { return dynamic_cast<CRCLocalLink*>(m_link.Get()); }

int32_t CRCOutline::GetTargetPage() const {
  if (!IsLocalLink()) ThrowEngineError(ErrorInvalidUse);
  return LocalLink()->GetPage();
}

double CRCOutline::GetTargetX() const {
  if (!IsLocalLink()) ThrowEngineError(ErrorInvalidUse);
  return LocalLink()->GetPoint().x;
}

double CRCOutline::GetTargetY() const {
  if (!IsLocalLink()) ThrowEngineError(ErrorInvalidUse);
  return LocalLink()->GetPoint().y;
}

const char16_t* CRCOutline::GetURI() const {
  auto* ext = dynamic_cast<CRCExtLink*>(m_link.Get());
  if (!ext) ThrowEngineError(ErrorInvalidUse);
  return ext->GetURI();
}

ISmartPtr<CRCOutline> CRCOutline::GetNextChild(CRCOutline* child) const {
  if (!child) return GetFirstChild();
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].Get() == child) return GetChild(static_cast<uint32_t>(i + 1));
  }
  return nullptr;
}

CRCOutline* CRCOutline::AddChild(const char16_t* title) {
  m_children.push_back(MakeRef<CRCOutline>(title));
  return m_children.back().Get();
}

void CRCOutline::SetLocalTarget(int32_t page, const tq_point& point, const char16_t* name) {
  m_link = MakeRef<CRCLocalLink>(kEmptyRect, name, page, point);
}

void CRCOutline::SetURI(const char16_t* text) { m_link = MakeRef<CRCExtLink>(kEmptyRect, text); }

ISmartPtr<CRCOutline> CRCOutline::GetChild(uint32_t index) const {
  return index < m_children.size() ? m_children[index] : nullptr;
}

void CRCOutline::RemoveChild(uint32_t index) {
  if (index < m_children.size()) m_children.erase(m_children.begin() + index);
}

}  // namespace Content
}  // namespace TQ
