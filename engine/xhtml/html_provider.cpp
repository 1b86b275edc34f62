#include "engine/xhtml/html_provider.h"

#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/provider_walk.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

CBaseHTMLProvider::CBaseHTMLProvider(IStyle* rootStyle) : m_rootStyle(rootStyle) {}

// Until the document's stylesheets are read, entities keep the styles their attributes give.
void CBaseHTMLProvider::ApplyStyles(CSS::INodeStyler*, bool) {}

void CBaseHTMLProvider::AddStyleText(std::string_view) {}

// Fonts are resolved by the layouter's font finder, which this walk does not have yet.
void CBaseHTMLProvider::FindFont(IStyle*) {}

void CBaseHTMLProvider::FindParent(ISmartPtr<CEntity>& out, CEntity* entity) {
  out = nullptr;
  size_t top = m_stack.size();
  if (entity)
    for (size_t i = m_stack.size(); i-- > 0;)
      if (m_stack[i].Get() == entity) {
        top = i;
        break;
      }
  for (size_t i = top; i-- > 0;)
    if (m_stack[i]->IsOpenContainer()) {
      out = m_stack[i];
      return;
    }
}

void CBaseHTMLProvider::NextEntity(ISmartPtr<CEntity>& out) {
  if (m_pending) {
    out = std::exchange(m_pending, nullptr);
    return;
  }
  for (;;) {
    NextNode(out);
    if (!out) return;
    if (m_hidden) {
      if (out.Get() == m_hidden.Get() && out->IsClosed()) m_hidden = nullptr;
      continue;
    }
    IStyle* style = out->GetStyle();
    if (style && style->GetDisplay() == 0) {
      if (out->IsOpenContainer()) m_hidden = out;
      continue;
    }
    FindFont(style);
    if (out->IsOpenContainer()) {
      if (CEntity* before = out->GetGenerated(1)) {
        FindFont(before->GetStyle());
        m_pending = ISmartPtr<CEntity>(before);
      }
    } else if (out->IsClosedContainer()) {
      if (CEntity* after = out->GetGenerated(2)) {
        FindFont(after->GetStyle());
        m_pending = out;
        out = ISmartPtr<CEntity>(after);
      }
    }
    return;
  }
}

CGumboProvider::CGumboProvider(CHtmlNode* root, IStyle* rootStyle) : CBaseHTMLProvider(rootStyle) {
  if (!root) return;
  m_current = CEntity::Create(root, this, m_rootStyle.Get());
  if (m_current->GetKind() == KindUnknown) m_current = nullptr;
}

int32_t CGumboProvider::LookupElementKind(const WString& tag, bool& authorStyles) {
  return LookupHtmlElementKind(tag, authorStyles);
}

namespace {

struct HtmlNodes {
  static CHtmlNode* FirstChild(CHtmlNode* node) { return node->FirstChild(); }
  static CHtmlNode* NextSibling(CHtmlNode* node) { return node->NextSibling(); }
  static CHtmlNode* Of(CEntity* entity) { return entity->GetHtmlNode(); }
};

}  // namespace

void CGumboProvider::NextNode(ISmartPtr<CEntity>& out) {
  WalkNextNode<CHtmlNode, HtmlNodes>(*this, m_current, m_stack, m_flattened, m_descend, out);
}

}  // namespace TQ::XHTML
