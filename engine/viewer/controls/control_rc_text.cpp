/*
 * Feeds pointer and key input to the embedded text editor, or turns a drag begun in the move area
 * into one translation of the edited object. Layout reads the object's bounds and maps them
 * through its matrix, the view and any running drag to get the text box. OnPointer tests against
 * the box of the last Layout, so a layout has to come before pointer input. While a drag runs only
 * its two points change; the object is transformed once, on release.
 */
#include "engine/viewer/controls/control_rc_text.h"

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/text/rich_text.h"
#include "engine/graphics/renderers/controls/rc_text_layout.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

tq_rect Through(tq_rect rect, const tq_matrix& matrix) {
  matrix.TransformRect(rect);
  return rect;
}

bool Finite(const tq_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

CControlRCText::CControlRCText(Content::IObjectTrunk* entry) : m_entry(entry), m_editor(false, entry, false) {
  m_editor.SetMultiline(true);
  m_textRect = ReadTextRect();
  Content::CRichText* text = entry ? Content::AsRichText(entry->GetObject()) : nullptr;
  ISmartPtr<IStr> chars = text ? text->GetText() : nullptr;
  WString plain = chars ? GetRefStringText(chars.Get()) : WString();
  if (plain.size() > static_cast<size_t>(CTextEditor::kMaxTextLength))
    plain.resize(CTextEditor::kMaxTextLength);
  m_editor.SetText(plain, false);
}

CControlRCText::~CControlRCText() = default;

// Layout calls this each time because edits go straight into the object and can change its bounds.
tq_rect CControlRCText::ReadTextRect() {
  Content::CRichText* text = m_entry ? Content::AsRichText(m_entry->GetObject()) : nullptr;
  tq_rect box{0, 0, 0, 0};
  if (text) text->GetTextBounds(box);
  return box;
}

// Refills the one holder the control owns, so the pointer lasts as long as the control but the
// next call overwrites what it shows. Both fields are null without a text object.
RichTextHolder* CControlRCText::GetHolder() {
  Content::CRichText* text = m_entry ? Content::AsRichText(m_entry->GetObject()) : nullptr;
  m_holder.text = text;
  m_holder.page = text ? dynamic_cast<Content::CRichContent*>(text->GetContent()) : nullptr;
  return &m_holder;
}

Graphics::CD2DRCTextLayout* CControlRCText::GetTextLayout() {
  return static_cast<Graphics::CD2DRCTextLayout*>(m_layout.Get());
}

void CControlRCText::GetObjectMatrix(tq_matrix& matrix) {
  matrix = tq_matrix();
  // An object removed from its page (its creation undone) has no place: the view's alone.
  if (m_entry && m_entry->GetObject()) m_entry->GetTotalMatrix(matrix);
  matrix.Multiply(m_view, true);
}

// A press at (100, 50) with the pointer now at (130, 45) gives (30, -5). The points of a finished
// drag stay stored, which is why m_moving decides.
tq_point CControlRCText::GetDragOffset() {
  if (!m_moving) return tq_point{0, 0};
  return tq_point{m_dragCurrent.x - m_dragStart.x, m_dragCurrent.y - m_dragStart.y};
}

void CControlRCText::GetTextMatrix(tq_matrix& matrix) {
  GetObjectMatrix(matrix);
  const tq_point offset = GetDragOffset();
  // The offset is in view pixels and so goes after the view; applied before it, a view of scale 2
  // would double the drag.
  if (Finite(offset)) matrix.Translate(offset.x, offset.y, true);
}

void CControlRCText::GetBounds(tq_rect& rect) {
  rect = m_textBox;
  rect.Inflate(kBoundsMargin, kBoundsMargin);
}

void CControlRCText::SetActive(bool active, Viewer::IViewerEvents* sink) {
  m_active = active;
  m_editor.Activate(active, sink);
}

int32_t CControlRCText::OnKey(uint32_t key, uint32_t flags) {
  if (!m_active) return ControlResultNone;
  m_editor.SetAutoScroll(false);
  return m_editor.OnKey(key, flags);
}

void CControlRCText::Layout(IControlRenderer* renderer) {
  // Created once, by the first Layout that has a renderer. Without one the rest still runs and a
  // later call tries again.
  if (!m_layout && renderer) {
    m_layout = ISmartPtr<ITextLayout>::Adopt(renderer->CreateRichTextLayout(m_entry.Get()));
    if (m_layout) m_editor.SetLayout(m_layout.Get(), nullptr);
  }
  tq_matrix matrix;
  GetTextMatrix(matrix);
  if (m_layout) m_layout->SetMatrix(matrix);
  m_textRect = ReadTextRect();
  m_textBox = Through(m_textRect, matrix);
  // The box is already in view pixels and the line layout holds the full matrix, so the editor
  // gets scale 1 and an identity matrix; otherwise the view would count twice.
  m_editor.Layout(renderer, m_textBox, 0, 1, m_active, tq_matrix());
}

int32_t CControlRCText::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  const tq_point point{double(x), double(y)};
  const bool inside = m_textBox.Contains(point);
  const uint32_t action = flags & Viewer::PointerActionMask;
  int32_t result = ControlResultNone;
  switch (action) {
    case Viewer::PointerPress:
      // Tested before the text box, so a move area outside the text still starts a drag, and one
      // overlapping it wins over the editor.
      if (!m_pressing && m_editor.GetCustomFlag() && m_moveArea.Contains(point)) {
        m_moving = true;
        m_dragStart = m_dragCurrent = point;
        m_moveFrame = m_textBox;
        return ControlResultRedraw;
      }
      if (!inside) return ControlResultNone;
      result = m_editor.OnPointer(x, y, flags);
      // From here the editor gets moves and the release even when the pointer leaves the box, so a
      // selection can run past its edge.
      m_pressing = true;
      break;
    case Viewer::PointerRelease:
      if (m_moving) {
        // Taken before m_moving is cleared, since the offset reads as zero afterwards. At a view
        // scale of 2, a drag of (30, -10) moves the object by (15, -5).
        tq_point offset = GetDragOffset();
        // The drag is in view pixels; the object moves by it in page space.
        GetInverseViewMatrix().TransformVector(offset);
        m_moving = false;
        m_pressing = false;
        // The object may have left its page during the drag; the drag then ends without a change.
        if (m_entry && m_entry->GetObject() && Finite(offset))
          m_entry->Transform(tq_matrix::MakeTranslate(offset.x, offset.y));
        m_moveFrame = tq_rect{0, 0, 0, 0};
        return ControlResultRedraw;
      }
      if (m_pressing) result = m_editor.OnPointer(x, y, flags);
      m_pressing = false;
      break;
    case Viewer::PointerDoubleTap:
      if (inside) result = m_editor.OnPointer(x, y, flags);
      break;
    case Viewer::PointerWheel:
      return inside ? ControlResultHandled : ControlResultNone;
    case Viewer::PointerMove:
      if (m_moving) {
        m_dragCurrent = point;
        const tq_point offset = GetDragOffset();
        m_moveFrame = m_textBox;
        if (Finite(offset)) m_moveFrame.Offset(offset.x, offset.y);
        result = ControlResultRedraw;
      } else if (IsHovered() != inside) {
        SetHovered(inside);
        result = ControlResultRedraw;
      }
      if (m_pressing) result = m_editor.OnPointer(x, y, flags);
      break;
    default:
      break;
  }
  // Input over the box that neither the editor nor a drag answered still counts as handled;
  // outside the box it stays unanswered.
  if (result == ControlResultNone && inside && action >= Viewer::PointerPress && action <= 0x60000)
    return ControlResultHandled;
  return result;
}

}  // namespace TQ::Controls
