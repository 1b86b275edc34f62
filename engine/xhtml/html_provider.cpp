#include "engine/xhtml/html_provider.h"

#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {

CBaseHTMLProvider::CBaseHTMLProvider(IStyle* rootStyle) : m_rootStyle(rootStyle) {}

void CBaseHTMLProvider::ApplyStyles(CSS::INodeStyler* styler, bool defaultSheetOnly) {
  if (defaultSheetOnly) {
    if (m_defaultManager) m_defaultManager->StyleNode(styler, nullptr);
    return;
  }
  const AString style = styler->GetAttribute(u"style");
  StyleNode(styler, style.empty() ? nullptr : style.c_str());
}

void CBaseHTMLProvider::AddStyleText(std::string_view text) { CManager::AddStyleText(AString(text).c_str()); }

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

IStyle* CBaseHTMLProvider::SiblingParentStyle() {
  ISmartPtr<CEntity> parent;
  FindParent(parent, nullptr);
  return parent ? parent->GetStyle() : m_rootStyle.Get();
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

CHtmlNode* CGumboProvider::NextFlattened(CHtmlNode* node) {
  CHtmlNode* next = node->NextSibling();
  while (!next && !m_flattened.empty()) {
    next = m_flattened.back()->NextSibling();
    m_flattened.pop_back();
  }
  return next;
}

void CGumboProvider::NextNode(ISmartPtr<CEntity>& out) {
  while (m_current) {
    CHtmlNode* node = m_current->GetHtmlNode();
    if (m_current->IsOpenContainer()) {
      if (CHtmlNode* child = node->FirstChild()) {
        if (m_stack.size() < kMaxOpenEntities) {
          m_stack.push_back(m_current);
          m_current = CEntity::Create(child, this, m_current->GetStyle());
        } else {
          // Past the cap the container comes out empty and its content follows it.
          m_current->Close();
          m_descend = true;
        }
      } else {
        m_current->Close();
      }
    } else {
      CHtmlNode* next = nullptr;
      if (std::exchange(m_descend, false)) {
        m_flattened.push_back(node);
        next = node->FirstChild();
      } else {
        next = NextFlattened(node);
      }
      m_current = next ? CEntity::Create(next, this, SiblingParentStyle()) : nullptr;
    }
    if (!m_current) {
      ISmartPtr<CEntity> parent;
      FindParent(parent, nullptr);
      if (!parent) break;
      m_current = parent;
      m_current->Close();
      // The stack's top is the open container just found: nothing but containers is pushed.
      m_stack.pop_back();
    }
    if (m_current->GetKind() != KindUnknown) break;
  }
  out = m_current;
}

}  // namespace TQ::XHTML
