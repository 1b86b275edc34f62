/*
 * Places a box's border and text from its source's widths and insets, and passes input on the text
 * to the embedded editor. Layout works in page units from the box rectangle and then maps each
 * part into the view, so a new box rectangle takes effect at the next Layout. Painting and pointer
 * tests share those parts. A press on the text ties the pointer to the editor until the release.
 */
#include "engine/viewer/controls/control_rich_text_box.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/viewer/viewer_event.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"

namespace TQ::Controls {
namespace {

tq_rect Through(tq_rect rect, const tq_matrix& matrix) {
  matrix.TransformRect(rect);
  return rect;
}

// The length of the mapped vector is the scale along that axis, even under rotation: scale 2
// turned by 90 degrees maps (1, 0) to a vector of length 2.
double UnitLength(const tq_matrix& matrix, tq_point v) {
  matrix.TransformVector(v);
  return std::hypot(v.x, v.y);
}

double Finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

CControlRichTextBox::CControlRichTextBox(XHTML::ITextBoxEx* source)
    : m_source(source), m_editor(false, nullptr, false) {
  m_editor.SetMultiline(true);
  if (!source) return;
  m_richText = source->GetRichText();
  ISmartPtr<IStr> text = m_richText ? m_richText->GetText() : nullptr;
  if (text) {
    // The length limit applies after EditorText, because its result is the string the editor
    // holds.
    WString plain = EditorText(GetRefStringText(text.Get()));
    if (plain.size() > static_cast<size_t>(CTextEditor::kMaxTextLength))
      plain.resize(CTextEditor::kMaxTextLength);
    m_editor.SetText(plain, false);
  }
}

CControlRichTextBox::~CControlRichTextBox() = default;

// A style of 0 means no border whatever the width says; a negative or non-finite width also counts
// as 0.
double CControlRichTextBox::SourceBorder() const {
  if (!m_source || m_source->GetBorderStyle() == 0) return 0;
  const double width = Finite(m_source->GetBorderWidth());
  return std::max(width, 0.0);
}

// Rebuilt from the source on each call, so the returned reference shows new values after the next
// one. A colour the source lacks keeps the default, and only the low four bits of the edge value
// are kept.
const BoxStyle& CControlRichTextBox::GetBoxStyle() {
  m_style = BoxStyle{};
  if (m_source) {
    if (const ColorRecord* fill = m_source->GetFillColor()) m_style.background = *fill;
    if (const ColorRecord* border = m_source->GetBorderColor()) m_style.border = *border;
    m_style.borderStyle = m_source->GetBorderStyle();
    m_style.borderSides = static_cast<uint32_t>(m_source->GetEdgeValue()) & 0xF;
  }
  return m_style;
}

// Uses the scale found by the last Layout, which is 1 before the first.
double CControlRichTextBox::GetBorderWidth() { return SourceBorder() * m_viewScale; }

void CControlRichTextBox::GetPartRect(int32_t part, tq_rect& rect) {
  if (part < 0 || part >= PartCount) ThrowEngineError(ErrorOutOfRange);
  rect = m_parts[part];
}

void CControlRichTextBox::SetActive(bool active, Viewer::IViewerEvents* sink) {
  m_active = active;
  m_editor.Activate(active, sink);
}

int32_t CControlRichTextBox::OnKey(uint32_t key, uint32_t flags) {
  if (!m_active) return ControlResultNone;
  m_editor.SetAutoScroll(false);
  return m_editor.OnKey(key, flags);
}

void CControlRichTextBox::Layout(IControlRenderer* renderer) {
  const double sx = UnitLength(m_view, {1, 0}), sy = UnitLength(m_view, {0, 1});
  // A view scaling by 2 and 3 gives 3; a degenerate or non-finite one gives 1, so the editor never
  // gets a zero scale.
  m_viewScale = std::isfinite(sx) && std::isfinite(sy) && std::max(sx, sy) > 0 ? std::max(sx, sy) : 1;

  tq_rect box = m_boxRect;
  box.Normalize();
  const double w = SourceBorder();
  // The border part is the middle line of the stroke, half a width inside the box. A 100 by 40 box
  // at the origin with width 2 gives (1, 1) and 98 by 38.
  tq_rect border = box;
  border.x += w / 2;
  border.y += w / 2;
  border.width = std::max(border.width - w, 0.0);
  border.height = std::max(border.height - w, 0.0);
  const double left = m_source ? Finite(m_source->GetLeftInset()) : 0;
  const double top = m_source ? Finite(m_source->GetTopInset()) : 0;
  const double right = m_source ? Finite(m_source->GetRightInset()) : 0;
  const double bottom = m_source ? Finite(m_source->GetBottomInset()) : 0;
  // The text clears the full border and the insets: with the same box and insets of 3 it starts at
  // (5, 5) and measures 90 by 30. Insets larger than the box leave a size of 0, not a negative
  // one.
  tq_rect text{box.x + w + left, box.y + w + top, std::max(box.width - 2 * w - left - right, 0.0),
               std::max(box.height - 2 * w - top - bottom, 0.0)};

  m_parts[PartOuter] = Through(box, m_view);
  m_parts[PartBorder] = Through(border, m_view);
  m_parts[PartText] = Through(text, m_view);
  m_parts[3] = m_parts[4] = tq_rect{0, 0, 0, 0};

  if (!m_layout && renderer) {
    m_layout = ISmartPtr<ITextLayout>::Adopt(renderer->CreateTextLayout(true, 1));
    // The rich text goes in together with the new line layout, so the editor works on both from
    // then on.
    if (m_layout) m_editor.SetLayout(m_layout.Get(), m_richText.Get());
  }
  if (m_source) m_editor.SetVerticalAlign(m_source->GetVerticalAlignment());
  // The editor's answer replaces the text part, so later pointer tests use the rectangle it
  // returned.
  m_parts[PartText] = m_editor.Layout(renderer, m_parts[PartText], 0, m_viewScale, m_active, tq_matrix());
}

int32_t CControlRichTextBox::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  int32_t part = PartCount;
  // The parts nest and the search runs from the inside out, so a point on the text is found as
  // text although the border and outer parts contain it too.
  for (int32_t i = 0; i < PartCount; ++i) {
    if (m_parts[i].Contains(double(x), double(y))) {
      part = i;
      break;
    }
  }
  const bool inside = part < PartCount;
  const uint32_t action = flags & Viewer::PointerActionMask;
  int32_t result = ControlResultNone;
  switch (action) {
    case Viewer::PointerPress:
      m_pressedPart = part;
      // Only a press on the text reaches the editor; one on the border is just recorded as the
      // pressed part.
      if (!m_pressing && part == PartText) {
        result = m_editor.OnPointer(x, y, flags);
        m_pressing = true;
      }
      break;
    case Viewer::PointerRelease:
      // The release follows the press, not the pointer's place, so a selection dragged out of the
      // box still ends.
      if (m_pressing) result = m_editor.OnPointer(x, y, flags);
      m_pressing = false;
      m_pressedPart = PartCount;
      break;
    case Viewer::PointerDoubleTap:
      if (part == PartText) result = m_editor.OnPointer(x, y, flags);
      break;
    case Viewer::PointerWheel:
      return inside ? ControlResultHandled : ControlResultNone;
    case Viewer::PointerMove:
      SetHovered(inside);
      // Without a press on the text a move only updates the hover state and counts as handled,
      // even outside the box.
      result = m_pressing ? m_editor.OnPointer(x, y, flags) : ControlResultHandled;
      break;
    default:
      break;
  }
  if (result == ControlResultNone && inside && action >= Viewer::PointerPress && action <= 0x60000)
    return ControlResultHandled;
  return result;
}

}  // namespace TQ::Controls
