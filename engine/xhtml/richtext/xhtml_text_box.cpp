/*
 * Keeps the state of a rich-text box consistent as it is set. GetRichText makes the text on first
 * demand, and SetAutoTextSource goes through it, so binding creates the text, while asking with
 * GetAutoText never does.
 */
#include "engine/xhtml/richtext/xhtml_text_box.h"

#include "engine/foundation/errors.h"
#include "engine/viewer/controls/control.h"
#include "engine/viewer/controls/control_rich_text_box.h"

namespace TQ::XHTML {

ISmartPtr<CXHTMLTextBox> CXHTMLTextBox::Create() { return MakeRef<CXHTMLTextBox>(); }

ISmartPtr<CXHTMLText> CXHTMLTextBox::GetRichText() {
  if (!m_richText) m_richText = CXHTMLText::Create();
  return m_richText;
}

void CXHTMLTextBox::SetFillColor(const ColorRecord& color) {
  m_fill = color.tag == ColorTagNone ? ColorRecord{} : color;
}

void CXHTMLTextBox::SetBorderColor(const ColorRecord& color) {
  if (color.tag == ColorTagNone) {
    m_border = ColorRecord{};
    // The style is cleared with the colour, and giving a colour later does not bring it back.
    m_borderStyle = 0;
  } else {
    m_border = color;
  }
}

void CXHTMLTextBox::SetBorderWidth(const double& width) {
  if (width < 0) ThrowEngineError(ErrorInvalidUse);
  m_borderWidth = width;
  // A width of 0.0005 is stored but clears the style, so a style must be set after the width.
  if (width < 0.001) m_borderStyle = 0;
}

void CXHTMLTextBox::SetInsets(const double& left, const double& top, const double& right,
                              const double& bottom) {
  if (left < 0 || right < 0 || top < 0 || bottom < 0) ThrowEngineError(ErrorInvalidParam);
  m_left = left;
  m_top = top;
  m_right = right;
  m_bottom = bottom;
}

Content::IAutoTextPattern* CXHTMLTextBox::SetAutoTextSource(Content::IAutoText* source) {
  GetRichText()->SetAutoTextSource(source);
  // A null source still reaches the text; only the returned interface is null.
  return source ? static_cast<Content::IAutoTextPattern*>(m_richText.Get()) : nullptr;
}

ISmartPtr<Controls::IControl> CXHTMLTextBox::CreateControl() {
  return ISmartPtr<Controls::IControl>::Adopt(new Controls::CControlRichTextBox(this));
}

bool CXHTMLTextBox::GetAutoText(Content::IAutoText*& source, Content::IAutoTextPattern*& pattern) {
  if (!m_richText || !m_richText->IsAutoText()) return false;
  source = m_richText->GetAutoTextSource();
  // A plain pointer without a reference of its own, valid only while the text lives.
  pattern = m_richText.Get();
  return true;
}

}  // namespace TQ::XHTML
