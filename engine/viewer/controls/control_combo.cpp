#include "engine/viewer/controls/control_combo.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/viewer/controls/control_list.h"
#include "engine/viewer/controls/control_text.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
CControlCombo::CControlCombo(PDF::IWidget* widget) : CControlWidget(widget) {
  if (widget) {
    ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
    m_field = ISmartPtr<PDF::IFieldChoiceEx>(dynamic_cast<PDF::IFieldChoiceEx*>(field.Get()));
  }
  m_editable = m_field && m_field->IsEditable();
  m_list = ISmartPtr<CControlList>::Adopt(new CControlList(widget, true));
  if (m_editable) {
    m_edit = ISmartPtr<CControlText>::Adopt(new CControlText(widget, true, m_field->IsReadOnly()));
    m_edit->SetText(GetFieldText(), true);
  }
}

CControlCombo::~CControlCombo() = default;

WString CControlCombo::GetFieldText() {
  if (!m_field) return WString();
  ISmartPtr<IStr> shown = m_field->GetSelectedText(false);
  return shown ? WString(shown->GetText()) : WString();
}

bool CControlCombo::IsListShown() { return m_list && m_list->IsVisible(); }

IControlList* CControlCombo::GetDropDownList() { return IsListShown() ? m_list.Get() : nullptr; }

IControlTextBox* CControlCombo::GetTextBox() { return m_edit && m_active ? m_edit.Get() : nullptr; }

WString CControlCombo::GetEditText() { return m_edit ? m_edit->Text() : WString(); }

void CControlCombo::GetPartRect(int32_t part, tq_rect& rect) {
  rect = part >= 0 && part < 8 ? m_rects[part] : tq_rect{0, 0, 0, 0};
}

void CControlCombo::GetBounds(tq_rect& rect) {
  rect = m_rects[PartOuter];
  m_appearance.TransformRect(rect);
}

bool CControlCombo::HitTest(double x, double y) {
  if (IsListShown() && m_list->HitTest(x, y)) return true;
  if (!IsVisible()) return false;
  return CControlWidget::HitTest(x, y);
}

void CControlCombo::Layout(IControlRenderer* renderer) {
  CControlWidget::Layout(renderer);
  if (m_edit && !m_edit->IsLoaded()) m_edit->SetText(GetFieldText(), true);
  const tq_rect page = WidgetPageRect(m_widget.Get(), m_view);
  const double border = m_look.borderWidth;
  m_rects[PartOuter] = LayoutRectOf(page, m_view, m_appearance);
  m_rects[PartInner] =
      LayoutRectOf(tq_rect{page.x + border, page.y + border, std::max(0.0, page.width - 2 * border),
                           std::max(0.0, page.height - 2 * border)},
                   m_view, m_appearance);
  const tq_rect& outer = m_rects[PartOuter];
  const tq_rect& inner = m_rects[PartInner];
  const double scale = m_widgetScale;
  const double button = std::max(0.0, std::min({inner.height, 17 * scale, 100.0}));
  m_rects[PartButton] = tq_rect{inner.x + inner.width - button, inner.y, button, inner.height};
  m_rects[PartText] = tq_rect{outer.x, outer.y, std::max(0.0, outer.width - 28 * scale), outer.height};
  const double touch = std::min(outer.width, std::max(28 * m_scale, button));
  m_rects[PartButtonTouch] = tq_rect{outer.x + outer.width - touch, outer.y, touch, outer.height};
  if (IsListShown()) m_list->PlaceAsDropDown(m_scale, this, m_visibleArea, m_view);
  if (m_edit) {
    const double by = scale * m_look.plainBorderWidth;
    const tq_rect box{inner.x + by, inner.y + by, std::max(0.0, inner.width - button - 2 * by),
                      std::max(0.0, inner.height - 2 * by)};
    m_edit->SetGeometry(box, m_appearance, renderer, m_scale, scale, m_active && !IsListShown());
  }
}

void CControlCombo::ShowList(bool show) {
  if (!m_list) return;
  m_list->SetVisible(show);
  m_list->SetActive(show, nullptr);
  if (show) m_list->PlaceAsDropDown(m_scale, this, m_visibleArea, m_view);
}

void CControlCombo::TakeChosenText(const WString& text) {
  if (m_edit) m_edit->SetText(text, true);
}

int32_t CControlCombo::FromList(int32_t answer) {
  if (answer != ControlResultDone) return answer;
  // The list chose an option or was dismissed: it closes and its choice goes to the field,
  // whose setters draw the widgets (the list's commit draws a scroll).
  ShowList(false);
  m_list->Commit(false);
  return ControlResultRedraw;
}

int32_t CControlCombo::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  if (IsListShown()) {
    const int32_t answer = FromList(m_list->OnPointer(x, y, flags));
    if (answer == ControlResultHandled || answer == ControlResultRedraw) return answer;
  }
  if (m_edit) {
    const int32_t answer = m_edit->OnPointer(x, y, flags);
    if (answer == ControlResultHandled || answer == ControlResultRedraw) return answer;
  }
  tq_point point{static_cast<double>(x), static_cast<double>(y)};
  tq_matrix inverse;
  if (m_appearance.GetInverse(inverse)) inverse.TransformPoint(point);
  if ((flags & Viewer::PointerActionMask) != Viewer::PointerPress) return ControlResultNone;
  const bool onButton = HoldsPoint(m_rects[PartButtonTouch], point.x, point.y);
  const bool onText = HoldsPoint(m_rects[PartText], point.x, point.y);
  if (onButton || (onText && !m_editable)) {
    ShowList(!IsListShown());
    return ControlResultRedraw;
  }
  return onText ? ControlResultHandled : ControlResultNone;
}

int32_t CControlCombo::OnKey(uint32_t key, uint32_t flags) {
  if (IsListShown()) {
    const int32_t answer = FromList(m_list->OnKey(key, flags));
    if (answer == ControlResultHandled || answer == ControlResultRedraw) return answer;
  }
  if (key == 40 && (flags & Viewer::KeyDown)) {
    ShowList(!IsListShown());
    return ControlResultRedraw;
  }
  return m_edit ? m_edit->OnKey(key, flags) : ControlResultHandled;
}

void CControlCombo::SetActive(bool active, Viewer::IViewerEvents* sink) {
  CControlWidget::SetActive(active, sink);
  if (m_edit) m_edit->SetActive(active, sink);
  if (!active) ShowList(false);
}

void CControlCombo::Commit(bool) {
  if (!m_editable || !m_field || m_field->IsReadOnly()) return;
  const WString text = GetEditText();
  if (GetFieldText() == text && m_field->GetSelectedText(false)) return;
  const uint32_t count = m_field->GetOptionCount();
  int32_t match = -1;
  for (uint32_t i = 0; i < count && match < 0; ++i) {
    ISmartPtr<IStr> shown = m_field->GetOptionText(i, false);
    if (shown && text == shown->GetText()) match = static_cast<int32_t>(i);
  }
  // The setters draw the field's widgets, this one among them.
  if (match >= 0) {
    m_field->SetOptionSelected(static_cast<uint32_t>(match), true);
  } else {
    m_field->SetEditText(text.c_str());
  }
}

}  // namespace TQ::Controls
