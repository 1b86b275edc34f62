#pragma once
// The in-page control of a combo-box widget: a drop button, a text area, the drop-down list
// that opens below (or above) it and, for an editable combo box, a text field as its edit box.

#include <cstdint>

#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/control_widget.h"

namespace TQ {
namespace PDF {
class IFieldChoiceEx;
class IWidget;
}  // namespace PDF
namespace Controls {

class CControlList;
class CControlText;

class CControlCombo final : public CControlWidget<IControlCombo> {
 public:
  // The rectangles of GetPartRect, in the control's unrotated layout space (5 to 7 stay empty).
  enum Part : int32_t { PartButtonTouch = 0, PartText = 1, PartButton = 2, PartOuter = 3, PartInner = 4 };

  explicit CControlCombo(PDF::IWidget* widget);

  int32_t GetKind() override { return ControlCombo; }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  // An editable combo box writes its text to the field.
  void Commit(bool flag) override;
  bool HitTest(double x, double y) override;

  void GetMatrix(tq_matrix& matrix) override { matrix = m_appearance; }
  void GetPartRect(int32_t part, tq_rect& rect) override;
  // The open list, else null; not counted for the caller.
  IControlList* GetDropDownList() override;
  // The edit box while the combo box is editable and active; not counted for the caller.
  IControlTextBox* GetTextBox() override;

  void Layout(IControlRenderer* renderer) override;
  // The combo box taken into the view.
  void GetBounds(tq_rect& rect) override;

  bool IsEditable() const { return m_editable; }
  bool IsListShown();
  // The display text of the option the drop-down chose, for the edit box.
  void TakeChosenText(const WString& text);
  // The text an editable combo box commits: its edit box's.
  WString GetEditText();
  // The field's current text: the selected option's display text, else its edit text.
  WString GetFieldText();
  CControlList* GetList() const { return m_list.Get(); }
  // Null unless the combo box is editable.
  CControlText* GetEditBox() const { return m_edit.Get(); }

 private:
  ~CControlCombo() override;
  void ShowList(bool show);
  // The list's answer as the combo box's: a finished list closes.
  int32_t FromList(int32_t answer);

  ISmartPtr<PDF::IFieldChoiceEx> m_field;
  bool m_editable = false;
  tq_rect m_rects[8]{};
  ISmartPtr<CControlList> m_list;
  ISmartPtr<CControlText> m_edit;
};

}  // namespace Controls
}  // namespace TQ
