#pragma once
// The in-page control that edits the rich text of a rich-text box: the text is laid out inside the
// box's border and inner margins and edited with the embedded text editor, each edit going
// straight into the box's rich text. The text-box tool holds it and routes input to it.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/text_editor.h"

namespace TQ {
namespace XHTML {
class CXHTMLText;
}
namespace Controls {

class CControlRichTextBox final : public CControlBase<IControlRichTextBox> {
 public:
  enum Part : int32_t {
    PartText = 0,
    PartBorder = 1,
    PartOuter = 2,
    PartCount = 5,
  };

  // Made by the box's CreateControl; takes the box's rich text, whose text the editor starts with.
  explicit CControlRichTextBox(XHTML::ITextBoxEx* source);

  // IControl
  int32_t GetKind() override { return ControlRichTextBox; }
  bool KeepsAppearance() override { return true; }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  bool HitTest(double x, double y) override { return m_editor.IsPointInText(x, y); }

  // IControlRichTextBox
  const BoxStyle& GetBoxStyle() override;
  double GetBorderWidth() override;
  void GetPartRect(int32_t part, tq_rect& rect) override;
  Viewer::IRichTextEditorEx* GetEditor() override { return &m_editor; }
  ITextLayout* GetTextLayout() override { return m_layout.Get(); }
  XHTML::ITextBoxEx* GetSource() override { return m_source.Get(); }
  void SetBoxRect(const tq_rect& rect) override { m_boxRect = rect; }
  void SetReadOnly(bool readOnly) override { m_editor.SetReadOnly(readOnly); }
  void SetWordWrap(bool wrap) override { m_editor.SetWordWrap(wrap); }

  using CControlBase<IControlRichTextBox>::Layout;
  void Layout(IControlRenderer* renderer) override;
  void GetBounds(tq_rect& rect) override { rect = m_parts[PartOuter]; }

  CTextEditor& Editor() { return m_editor; }
  const tq_rect& GetBoxRect() const { return m_boxRect; }
  bool IsPressing() const { return m_pressing; }
  int32_t GetPressedPart() const { return m_pressedPart; }

 private:
  ~CControlRichTextBox() override;
  // The source's border width in page units; 0 when it has no border.
  double SourceBorder() const;

  ISmartPtr<XHTML::ITextBoxEx> m_source;
  tq_rect m_boxRect{0, 0, 0, 0};
  CTextEditor m_editor;
  tq_rect m_parts[PartCount] = {};
  ISmartPtr<ITextLayout> m_layout;
  ISmartPtr<XHTML::CXHTMLText> m_richText;
  double m_viewScale = 1.0;
  bool m_pressing = false;
  int32_t m_pressedPart = PartCount;
  BoxStyle m_style;
};

}  // namespace Controls
}  // namespace TQ
