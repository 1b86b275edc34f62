#include "engine/layout/deco_element.h"

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/layout/layout_ids.h"

namespace TQ {
namespace Layout {

CDecoElement::CDecoElement(Content::IRichContentEx* content, Content::CRCHolder* store)
    : m_content(content), m_store(store) {}

CDecoElement::~CDecoElement() = default;

Content::IRichCollectionEx* CDecoElement::GetRootCollection() {
  return m_content ? m_content->GetRootCollection() : nullptr;
}

bool CDecoElement::IsOwnPage() {
  Content::IRichContentProvider* provider = m_content ? m_content->GetProvider() : nullptr;
  return provider && provider->GetType() == Content::ProviderGenerated;
}

bool CDecoElement::GetContentBox(tq_rect& box) { return m_content && m_content->GetContentBox(box); }

bool CDecoElement::GetPageBox(tq_rect& box) { return m_content && m_content->GetPageBox(box); }

ISmartPtr<IStr> CDecoElement::GetName() {
  if (m_name.empty()) m_name = NewLayoutId();
  return CRefString::CreateFromWide(m_name);
}

void CDecoElement::GetFitMatrix(tq_rect& rect, tq_matrix& matrix) {
  rect = {0, 0, 0, 0};
  GetContentBox(rect);
  matrix = tq_matrix();
  if (!IsOwnPage()) {
    // Content taken over from a PDF form runs bottom-up: mirror it about the box's middle.
    const double cy = rect.y + rect.height * 0.5;
    matrix = tq_matrix(1, 0, 0, -1, 0, 2 * cy);
  }
}

}  // namespace Layout
}  // namespace TQ
