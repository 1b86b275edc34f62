#pragma once
// The in-page control of a text-field widget: a widget control and a text editor at once. It sets
// the editor up from the field's flags, loads the field's value at its first layout after
// activation, places the text inside the widget's border with a scroll indicator and writes the
// edited text back on commit.

#include <cstdint>

#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/control_widget.h"
#include "engine/viewer/controls/text_editor.h"

namespace TQ {
namespace PDF {
class IFieldText;
}
namespace XHTML {
class CXHTMLText;
}
namespace Controls {

class CControlText final : public CControlWidget<IControlTextBox>, public CTextEditor {
 public:
  // Rectangles of GetPartRect.
  enum Part : int32_t {
    PartEditorBox = 0,
    PartWidget = 2,
    PartInner = 3,
    PartScrollThumb = 6,
    PartScrollTrack = 7,
    PartCount = 8,
  };

  explicit CControlText(PDF::IWidget* widget, bool comboEdit = false, bool readOnly = false);

  // Every face counts with the control.
  int32_t GetType() const override { return kControlObjectType; }
  int32_t AddRef() override { return CControlWidget<IControlTextBox>::AddRef(); }
  int32_t Release() override { return CControlWidget<IControlTextBox>::Release(); }

  // IControl
  int32_t GetKind() override { return ControlText; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return CControlWidget<IControlTextBox>::GetAnnot(); }
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override {
    return CTextEditor::OnPointer(x, y, flags);
  }
  int32_t OnKey(uint32_t key, uint32_t flags) override { return CTextEditor::OnKey(key, flags); }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  void Commit(bool flag) override;

  // IControlTextBox
  void GetMatrix(tq_matrix& matrix) override { matrix = m_appearance; }
  void GetBackgroundColor(ColorRecord& colour) override { colour = m_background; }
  ITextLayout* GetTextLayout() override { return CTextEditor::GetLayout(); }
  Viewer::IRichTextEditorEx* GetEditor() override { return this; }
  void GetPartRect(int32_t part, tq_rect& rect) override;
  void SetGeometry(const tq_rect& rect, const tq_matrix& matrix, IControlRenderer* renderer, double scale,
                   double widgetScale, bool active) override;

  // The editor's box is the widget in view space.
  void GetBox(tq_rect& box) override;
  // Both faces name these: the editor's text and the editor's own length.
  ISmartPtr<IStr> GetText() override { return CTextEditor::GetText(); }
  int32_t GetLength() override { return CTextEditor::GetLength(); }

  using CControlWidget<IControlTextBox>::Layout;
  void Layout(IControlRenderer* renderer) override;
  void GetBounds(tq_rect& rect) override { rect = m_rects[PartWidget]; }
  bool HitTest(double x, double y) override;

  bool IsLoaded() const { return m_loaded; }
  PDF::IFieldText* GetField() const { return m_field.Get(); }

 private:
  ~CControlText() override;

  // The field's value into the editor, with its rich text when it has one.
  void LoadValue();
  // A field of the form's XFA description is edited through its pictures: a mask keeps typed
  // text within the edit picture and a formatter turns the value between its display and edit
  // forms.
  void ConfigureXFA();
  // The value a masked editor commits: the text in its display form, or nothing while the input
  // is incomplete.
  WString MaskedValue();

  ISmartPtr<PDF::IFieldText> m_field;
  tq_rect m_rects[PartCount] = {};
  bool m_comboEdit = false;
  bool m_loaded = false;
  // The XFA kind that configured the editor (0 without one) and what its formatting calls need.
  int32_t m_xfaKind = 0;
  WString m_xfaLocaleName;
  // The field shows its raw value: a number it is handed is kept as the text it is given.
  bool m_xfaShowsRaw = false;
  // The field's own rich text while it is edited.
  ISmartPtr<XHTML::CXHTMLText> m_richValue;
};

}  // namespace Controls
}  // namespace TQ
