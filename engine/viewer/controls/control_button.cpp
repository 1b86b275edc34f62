#include "engine/viewer/controls/control_button.h"

#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

constexpr uint32_t kSpace = 32;
constexpr uint32_t kReadOnlyAnnot = 0x40;

}  // namespace

CControlButton::CControlButton(PDF::IWidget* widget, int32_t kind) : CControlWidget(widget), m_kind(kind) {
  if (!widget) return;
  ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
  m_field = ISmartPtr<PDF::IFieldButton>(dynamic_cast<PDF::IFieldButton*>(field.Get()));
  if (!m_field) return;
  PDF::IDictionary* own = WidgetDictionary(widget);
  // A damaged Kids chain cannot hold the walk longer than the field has widgets.
  const uint32_t count = m_field->GetWidgetCount();
  uint32_t index = 0;
  for (ISmartPtr<PDF::IWidget> each = m_field->GetFirstWidget(); each && index <= count;
       each = m_field->GetNextWidget(each.Get()), ++index) {
    if (WidgetDictionary(each.Get()) == own) {
      m_index = index;
      break;
    }
  }
}

CControlButton::~CControlButton() = default;

bool CControlButton::Switch() {
  if (!m_field || m_field->IsReadOnly() || m_index == kNotFound) return false;
  if (m_kind == 2) {
    if (!m_field->IsChecked(m_index)) m_field->SetChecked(m_index, true);
  } else if (m_kind == 3) {
    m_field->SetChecked(m_index, !m_field->IsChecked(m_index));
  }
  return true;
}

void CControlButton::SetActive(bool active, Viewer::IViewerEvents* sink) {
  CControlWidget::SetActive(active, sink);
  if (!active) m_pressed = false;
}

int32_t CControlButton::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  switch (flags & Viewer::PointerActionMask) {
    case Viewer::PointerPress:
      if (!m_pressed && HitTest(x, y)) {
        m_pressed = true;
        m_inside = true;
        return ControlResultRedrawPass;
      }
      break;
    case Viewer::PointerRelease: {
      if (!m_pressed) return ControlResultNone;
      m_pressed = false;
      return m_inside && Switch() ? ControlResultRedrawPass : ControlResultHandled;
    }
    case Viewer::PointerMove: {
      const bool inside = HitTest(x, y);
      if (inside != m_inside) {
        m_inside = inside;
        return ControlResultRedraw;
      }
      break;
    }
    default:
      break;
  }
  return m_pressed ? ControlResultHandled : ControlResultNone;
}

int32_t CControlButton::OnKey(uint32_t key, uint32_t flags) {
  if (key != kSpace) return ControlResultHandled;
  if (flags & Viewer::KeyDown) {
    m_inside = true;
    m_pressed = !(m_info.flags & kReadOnlyAnnot);
    return ControlResultRedraw;
  }
  // A read-only widget was highlighted, never pressed: its release switches nothing.
  const bool pressed = m_pressed;
  m_inside = false;
  m_pressed = false;
  if (pressed) Switch();
  return ControlResultRedraw;
}

IRefObject* CControlButton::GetAppearance(bool refreshText) {
  if (!m_info.dictionary) return nullptr;
  const int32_t mode = !m_inside ? 0 : m_pressed ? 1 : 2;
  ISmartPtr<PDF::IXOForm> form = PDF::AnnotInfoGetAppearance(m_info, false, mode, refreshText);
  if (!form && mode != 0) form = PDF::AnnotInfoGetAppearance(m_info, false, 0, refreshText);
  return form.Detach();
}

}  // namespace TQ::Controls
