#pragma once
// The in-page control of a free-text annotation: it lays the annotation's text out in its text
// box, inside the border and turned by the annotation's rotation, edits it with the embedded text
// editor and writes it back on commit, when the annotation rebuilds its appearance.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/text_editor.h"

namespace TQ {
namespace PDF {
class CFreeText;
}
namespace XHTML {
class CXHTMLText;
}
namespace Controls {

class CControlFreeText final : public CControlBase<IControlFreeText> {
 public:
  enum Part : int32_t {
    PartTextHit = 0,
    PartBorderHit = 1,
    PartText = 4,
    PartBorder = 5,
    PartCount = 8,
  };

  explicit CControlFreeText(PDF::CFreeText* annotation);

  // IControl
  int32_t GetKind() override { return ControlFreeText; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  bool KeepsAppearance() override { return true; }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override { return m_editor.OnKey(key, flags); }
  bool HitTest(double x, double y) override { return m_editor.IsPointInText(x, y); }
  void Commit(bool flag) override;

  // IControlFreeText
  void SetRotation(int32_t degrees) override { m_rotation = degrees; }
  ColorRecord GetFillColor() override { return m_fillColour; }
  ColorRecord GetTextColor() override { return m_textColour; }
  ITextLayout* GetTextLayout() override { return m_layout.Get(); }
  Viewer::IRichTextEditorEx* GetEditor() override { return &m_editor; }
  double GetBorderWidth() override { return m_borderWidth * m_viewScale; }
  void GetPartRect(int32_t part, tq_rect& rect) override;
  bool IsModified() override { return m_loaded && m_editor.Text() != m_loadedText; }
  void SetChangeSink(IFreeTextEvents* sink) override { m_changeSink = sink; }
  void GetMatrix(tq_matrix& matrix) override { matrix = m_textMatrix; }
  void Reload(bool dropText) override;
  void ApplyRichText() override;

  using CControlBase<IControlFreeText>::Layout;
  void Layout(IControlRenderer* renderer) override;
  void GetBounds(tq_rect& rect) override { rect = m_parts[PartBorderHit]; }

  CTextEditor& Editor() { return m_editor; }
  bool IsLoaded() const { return m_loaded; }
  bool IsChanged() const { return m_changed; }
  bool IsPressing() const { return m_pressing; }
  const WString& GetLoadedText() const { return m_loadedText; }
  // The text area (part 4), view space; empty before the first layout.
  const tq_rect& GetTextArea() const { return m_parts[PartText]; }
  // Lays the control out at a view matrix and the text's turn and answers the border box, view
  // space (what the holder draws the box pass in).
  tq_rect Place(const tq_matrix& view, int32_t rotation, uint32_t dpi, IControlRenderer* renderer);

 private:
  ~CControlFreeText() override;
  // The text as the annotation holds it, into the editor.
  void LoadText();
  // Rebuilds the annotation's appearance from its contents; a failure keeps the old one.
  void RebuildAppearance();

  CTextEditor m_editor;
  ISmartPtr<PDF::CFreeText> m_annot;
  ISmartPtr<ITextLayout> m_layout;
  ISmartPtr<XHTML::CXHTMLText> m_richText;
  tq_matrix m_textMatrix;
  bool m_loaded = false;
  bool m_pressing = false;
  int32_t m_pressedPart = PartCount;
  double m_pressX = 0, m_pressY = 0;
  tq_rect m_parts[PartCount] = {};
  double m_viewScale = 1.0;
  double m_borderWidth = 1.0;
  ColorRecord m_textColour{};
  ColorRecord m_fillColour{};
  bool m_changed = false;
  WString m_loadedText;
  IFreeTextEvents* m_changeSink = nullptr;
  int32_t m_rotation = 0;
};

}  // namespace Controls
}  // namespace TQ
