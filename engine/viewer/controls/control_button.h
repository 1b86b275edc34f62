#pragma once
// The in-page control of push buttons, check boxes and radio buttons: it follows the pointer and
// the Space key, answers the appearance of the state it is in, and switches the widget on a
// completed click.

#include <cstdint>

#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/control_widget.h"

namespace TQ {
namespace PDF {
class IFieldButton;
class IWidget;
}  // namespace PDF
namespace Controls {

class CControlButton final : public CControlWidget<IControlWidget> {
 public:
  // `kind` is the button kind: 1 push button, 2 radio button, 3 check box.
  CControlButton(PDF::IWidget* widget, int32_t kind);

  int32_t GetKind() override { return ControlButton; }
  bool KeepsAppearance() override { return false; }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  // Down while pressed inside, rollover while inside, else normal; the normal appearance stands
  // in for a state the widget has none of.
  IRefObject* GetAppearance(bool refreshText) override;

  bool IsPressed() const { return m_pressed; }
  bool IsInside() const { return m_inside; }
  // The widget's position among its field's widgets; kNotFound when it is not one of them.
  uint32_t GetWidgetIndex() const { return m_index; }
  static constexpr uint32_t kNotFound = 1000;

 private:
  ~CControlButton() override;
  // Turns a radio button on and a check box over; false for a read-only field or a widget that
  // is not the field's.
  bool Switch();

  ISmartPtr<PDF::IFieldButton> m_field;
  uint32_t m_index = kNotFound;
  int32_t m_kind;
  bool m_pressed = false;
  bool m_inside = false;
};

}  // namespace Controls
}  // namespace TQ
