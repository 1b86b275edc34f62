/*
 * Shows the options of a PDF choice field as rows that scroll and can be selected, either in the
 * page or as the drop-down of a combo box. Layout computes the part rectangles in the control's
 * unrotated layout space; drawing queries and hit tests read them, and OnPointer brings view
 * points into that space first. A drop-down gets its outer and inner rectangles from
 * PlaceAsDropDown, which must therefore run before its Layout. Choices go to the field at once, or
 * as text to an editable combo box, while the scroll position stays in m_top until Commit stores
 * it.
 */
#include "engine/viewer/controls/control_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/forms/fields/choice_indexes.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/viewer/controls/control_combo.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Controls {
namespace {

// In layout units and compared with rows already scaled by m_widgetScale, so enlarging shows fewer
// rows: 20 rows of height 20, but 10 at twice the scale.
constexpr double kMaxDropDownHeight = 400;

bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

CControlList::CControlList(PDF::IWidget* widget, bool dropDown)
    : CControlWidget(widget), m_dropDown(dropDown) {
  if (widget) {
    ISmartPtr<PDF::IFormField> field = widget->GetWidgetField();
    // Stays null for a widget whose field is not a choice field; the list then counts no items and
    // ignores choices.
    m_field = ISmartPtr<PDF::IFieldChoiceEx>(dynamic_cast<PDF::IFieldChoiceEx*>(field.Get()));
  }
  if (m_field) {
    const uint32_t top = m_field->GetTopIndex();
    m_top = top > INT32_MAX ? INT32_MAX : static_cast<int32_t>(top);
    m_multiple = m_field->IsMultiSelect();
  }
  m_alignment = m_look.quadding == 1 ? 2 : m_look.quadding == 2 ? 3 : 1;
  // A drop-down has no border of its own, so its inner rectangle equals the outer one.
  if (m_dropDown) m_look.borderWidth = m_look.plainBorderWidth = 0;
}

CControlList::~CControlList() = default;

// A drop-down follows its own flag, which a press outside the list clears.
bool CControlList::IsVisible() { return m_dropDown ? m_visible : CControlWidget::IsVisible(); }

int32_t CControlList::GetItemCount() {
  if (!m_field) return 0;
  const uint32_t count = m_field->GetOptionCount();
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int32_t CControlList::GetTopIndex() { return std::clamp(m_top, 0, std::max(m_largestTop, 0)); }

// The height is measured once without the widget scale, 0 meaning not yet measured, and scaled on
// each call. If measuring fails with a font size of 12, a scale of 2 gives rows of 24. The lower
// limit of 1e-6 keeps the divisions in VisibleCount and OnPointer defined.
double CControlList::GetItemHeight() {
  if (m_itemHeight == 0) {
    const tq_rect page = WidgetPageRect(m_widget.Get(), m_view);
    const tq_size area{page.width, page.height - 4 * m_look.borderWidth};
    double height = 0;
    try {
      height = PDF::ChoiceItemHeight(m_widget.Get(), area);
    } catch (const CException&) {
      height = 0;
    }
    // A font without metrics must not leave rows of no height: drags divide by it.
    m_itemHeight = std::isfinite(height) && height >= 1 ? height : std::max(m_look.fontSize, 1.0);
  }
  const double height = m_itemHeight * m_widgetScale;
  return std::isfinite(height) && height > 1e-6 ? height : 1e-6;
}

double CControlList::GetFontSize() { return m_look.fontSize * m_widgetScale; }

void CControlList::GetFont(WString& family, uint32_t& descriptor) {
  family = m_look.fontFamily;
  descriptor = 0;
}

double CControlList::GetTextOffset() { return 2 * m_widgetScale; }

void CControlList::GetPartRect(int32_t part, tq_rect& rect) {
  // An index outside 0 to 6 gives an empty rectangle, not an error.
  rect = part >= 0 && part < 7 ? m_rects[part] : tq_rect{0, 0, 0, 0};
}

tq_rect DeflatedRect(const tq_rect& rect, double by) {
  return tq_rect{rect.x + by, rect.y + by, std::max(0.0, rect.width - 2 * by),
                 std::max(0.0, rect.height - 2 * by)};
}

bool HoldsPoint(const tq_rect& rect, double x, double y) { return !rect.IsEmpty() && rect.Contains(x, y); }

// Goes from page to view space and back through the appearance matrix, which leaves the rectangle
// unrotated. With a matrix that has no inverse it stays in view space; a non-finite result becomes
// empty.
tq_rect LayoutRectOf(const tq_rect& pageRect, const tq_matrix& view, const tq_matrix& appearance) {
  tq_rect rect = ViewRectOf(pageRect, view);
  tq_matrix inverse;
  if (appearance.GetInverse(inverse)) inverse.TransformRect(rect);
  return Finite(rect) ? rect : tq_rect{0, 0, 0, 0};
}

// Counts whole rows: an inner height of 50 with rows of 12 gives 4, and the cut fifth row does not
// count.
int32_t CControlList::VisibleCount() {
  const double fit = std::floor(m_rects[PartInner].height / GetItemHeight());
  return fit >= INT32_MAX ? INT32_MAX : fit < 0 ? 0 : static_cast<int32_t>(fit);
}

void CControlList::Layout(IControlRenderer* renderer) {
  // A drop-down skips this and keeps the rectangles it was placed with, so it can be laid out
  // again after a scroll without moving.
  if (!m_dropDown) {
    CControlWidget::Layout(renderer);
    const tq_rect page = WidgetPageRect(m_widget.Get(), m_view);
    m_rects[PartOuter] = LayoutRectOf(page, m_view, m_appearance);
    m_rects[PartInner] = LayoutRectOf(DeflatedRect(page, m_look.borderWidth), m_view, m_appearance);
  }
  const tq_rect& outer = m_rects[PartOuter];
  const tq_rect& inner = m_rects[PartInner];
  const int32_t count = GetItemCount();
  const double height = GetItemHeight();
  // When all rows fit, the scroll parts are emptied and the whole outer rectangle takes item
  // presses.
  if (count * height <= inner.height) {
    m_top = 0;
    m_largestTop = 0;
    m_rects[PartItemDrag] = outer;
    m_rects[PartScrollDrag] = m_rects[PartThumb] = m_rects[PartTrack] = tq_rect{0, 0, 0, 0};
    m_rects[PartItems] = inner;
    return;
  }
  const double scale = m_widgetScale;
  const double trackWidth = std::min({inner.width, 10 * scale, 100.0});
  m_rects[PartTrack] = tq_rect{inner.x + inner.width - trackWidth, inner.y, trackWidth, inner.height};
  // The strip that takes scroll drags is wider than the drawn track, 28 against 10 units at most,
  // so the thin bar is easier to grab.
  const double strip = std::min(28 * scale, outer.width);
  m_rects[PartItemDrag] = tq_rect{outer.x, outer.y, outer.width - strip, outer.height};
  m_rects[PartScrollDrag] = tq_rect{outer.x + outer.width - strip, outer.y, strip, outer.height};
  m_rects[PartItems] =
      tq_rect{inner.x, inner.y, std::max(0.0, inner.width - (m_look.borderWidth + 10) * scale), inner.height};
  // The limit has to be known before m_top is clamped, and both before the thumb is placed.
  m_largestTop = std::max(0, count - VisibleCount());
  m_top = std::clamp(m_top, 0, m_largestTop);
  const tq_rect& track = m_rects[PartTrack];
  // The track is divided into one step per possible top row. With 20 rows, 5 of them visible, the
  // largest top is 15 and a track of 160 gives a thumb of 10; at top 15 it covers 150 to 160 and
  // ends exactly with the track.
  const double thumb = track.height / (static_cast<double>(m_largestTop) + 1);
  m_rects[PartThumb] = tq_rect{track.x, track.y + m_top * thumb, track.width, thumb};
}

void CControlList::GetBounds(tq_rect& rect) {
  rect = m_rects[PartOuter];
  m_appearance.TransformRect(rect);
  if (!Finite(rect)) rect = tq_rect{0, 0, 0, 0};
}

void CControlList::PlaceAsDropDown(double scale, CControlCombo* combo, const tq_rect& visibleArea,
                                   const tq_matrix& view) {
  m_combo = combo;
  m_view = view;
  if (!m_view.GetInverse(m_inverse)) m_inverse.SetIdentity();
  m_visibleArea = visibleArea;
  m_scale = scale;
  // The base layout runs on the view just stored, before the widget scale and appearance matrix
  // are used below.
  CControlWidget::Layout(nullptr);
  tq_rect inner{};
  double border = 0;
  if (combo) {
    combo->GetPartRect(4, inner);
    border = combo->GetLook().borderWidth * m_widgetScale;
  }
  const double height = std::min(GetItemCount() * GetItemHeight(), kMaxDropDownHeight);
  const tq_rect box{inner.x + border, 0, std::max(0.0, inner.width - 2 * border), height};
  // Takes a copy, as the transform changes it, and tests the vertical extent in view space; the
  // width is not considered.
  auto fits = [&](tq_rect candidate) {
    m_appearance.TransformRect(candidate);
    return candidate.y >= visibleArea.y &&
           candidate.y + candidate.height <= visibleArea.y + visibleArea.height;
  };
  tq_rect below = box, above = box;
  below.y = inner.y + inner.height + border;
  above.y = inner.y - border - height;
  // Below is preferred and also serves when neither side fits. With the combo's inner part from
  // 680 to 700, a border of 1, a list 200 high and an area ending at 800, below would reach 901,
  // so the list goes above, from 479 to 679.
  const tq_rect placed = fits(below) || !fits(above) ? below : above;
  m_rects[PartOuter] = placed;
  m_rects[PartInner] = DeflatedRect(placed, m_look.borderWidth);
  Layout(nullptr);
}

// Row edges belong to both neighbours and the loop takes the first, so with rows of 10 a point 10
// below the top hits the upper row. A row cut off at the bottom can be hit in its visible part.
int32_t CControlList::ItemAt(double x, double y) {
  const tq_rect& items = m_rects[PartItems];
  if (x < items.x || x > items.x + items.width) return -1;
  const double height = GetItemHeight();
  const int32_t count = GetItemCount();
  const double bottom = items.y + items.height;
  for (int32_t i = GetTopIndex(); i < count; ++i) {
    const double top = items.y + (i - GetTopIndex()) * height;
    if (top > bottom) return -1;
    if (y >= top && y <= top + height && y <= bottom) return i;
    if (y < top) return -1;
  }
  return -1;
}

int32_t CControlList::AreaAt(double x, double y) {
  // Tested first, so a point on the edge shared with the items goes to the scroll bar. An empty
  // strip holds no point.
  if (HoldsPoint(m_rects[PartScrollDrag], x, y)) return AreaScrollBar;
  if (HoldsPoint(m_rects[PartItemDrag], x, y)) return AreaItems;
  return AreaNone;
}

// The pressed row shows as selected before anything is chosen. In a single-selection list the
// field's own selection is hidden meanwhile, so one row appears selected during a press.
bool CControlList::IsSelected(int32_t index) {
  if (index == m_pressed) return true;
  if (!m_field || index < 0) return false;
  return (m_multiple || m_pressed == -1) && m_field->IsOptionSelected(static_cast<uint32_t>(index));
}

void CControlList::GetItem(int32_t index, tq_rect& rect, WString& text, bool& selected, uint8_t& state) {
  const tq_rect& items = m_rects[PartItems];
  const double height = GetItemHeight();
  // Filled in before the range check, so a row outside the range still gets its position: with top
  // 3 and rows of 12, index 5 lies 24 below the start.
  rect = tq_rect{items.x, items.y + (index - GetTopIndex()) * height, items.width, height};
  text.clear();
  selected = false;
  state = 0;
  if (!m_field || index < GetTopIndex() || index >= GetItemCount()) return;
  if (ISmartPtr<IStr> shown = m_field->GetOptionText(static_cast<uint32_t>(index), false))
    text = shown->GetText();
  selected = IsSelected(index);
}

void CControlList::ScrollIntoView(int32_t index) {
  if (index < 0) return;
  // Scrolling up leaves up to four rows above the target, scrolling down puts it last. With 5 rows
  // visible from 10, index 8 gives top 4 and index 17 gives top 13.
  const int32_t visible = std::max(VisibleCount(), 1);
  if (index < m_top) {
    m_top = index < 4 ? 0 : index - 4;
  } else if (index >= m_top + visible) {
    m_top = index - visible + 1;
  }
  m_top = std::clamp(m_top, 0, std::max(m_largestTop, 0));
}

int32_t CControlList::Choose(int32_t index) {
  if (!m_field || index < 0 || index >= GetItemCount()) return ControlResultHandled;
  int32_t answer = ControlResultHandled;
  // An editable combo box takes the option as text; the field's selection is not touched here.
  if (m_combo && m_combo->IsEditable()) {
    ISmartPtr<IStr> shown = m_field->GetOptionText(static_cast<uint32_t>(index), false);
    m_combo->TakeChosenText(shown ? WString(shown->GetText()) : WString());
    answer = ControlResultDone;
  } else {
    const uint32_t option = static_cast<uint32_t>(index);
    const bool was = m_field->IsOptionSelected(option);
    // A multiple-selection list toggles the option, a single-selection list always selects it.
    const bool wanted = !(m_multiple && was);
    // Read before the selection is set, to notice a single-selection field whose first selected
    // option was another one.
    const int32_t before = m_field->GetSelectedIndex();
    m_field->SetOptionSelected(option, wanted);
    const bool changed = was != wanted || (!m_multiple && before != index);
    if (changed) {
      m_changed = true;
      answer = m_dropDown ? ControlResultDone : ControlResultRedraw;
    }
  }
  if (m_multiple) m_anchor = index;
  ScrollIntoView(index);
  return answer;
}

int32_t CControlList::ChooseRange(int32_t index) {
  if (!m_field || index < 0 || index >= GetItemCount()) return ControlResultHandled;
  // Without multiple selection or a valid anchor there is no range, and the row is chosen like a
  // plain click.
  if (!m_multiple || m_anchor < 0 || m_anchor >= GetItemCount() || (m_combo && m_combo->IsEditable()))
    return Choose(index);
  int32_t answer = ControlResultHandled;
  const int32_t step = index >= m_anchor ? 1 : -1;
  // Both ends are included and rows are added, never removed: anchor 2 with index 0 selects 2, 1
  // and 0. The anchor stays, so the next range starts from the same row.
  for (int32_t i = m_anchor;; i += step) {
    const uint32_t option = static_cast<uint32_t>(i);
    if (!m_field->IsOptionSelected(option)) {
      m_field->SetOptionSelected(option, true);
      m_changed = true;
      answer = ControlResultRedraw;
    }
    if (i == index) break;
  }
  ScrollIntoView(index);
  return answer;
}

// The answer is only ever raised, so a redraw already asked for by a hover change survives.
void CControlList::SetTop(int32_t top, int32_t& answer) {
  top = std::clamp(top, 0, std::max(m_largestTop, 0));
  if (top == GetTopIndex()) {
    answer = std::max(answer, static_cast<int32_t>(ControlResultHandled));
    return;
  }
  m_top = top;
  // Tells the release that this press scrolled, so it does not also choose a row.
  m_scrolled = true;
  Layout(nullptr);
  answer = std::max(answer, static_cast<int32_t>(ControlResultRedraw));
}

int32_t CControlList::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  tq_point point{static_cast<double>(x), static_cast<double>(y)};
  tq_matrix inverse;
  if (m_appearance.GetInverse(inverse)) inverse.TransformPoint(point);
  const int32_t area = AreaAt(point.x, point.y);
  const int32_t item = ItemAt(point.x, point.y);
  int32_t answer = ControlResultNone;
  if (item != m_hover) {
    m_hover = item;
    answer = ControlResultRedraw;
  }
  switch (flags & Viewer::PointerActionMask) {
    case Viewer::PointerWheel:
      if (area != AreaNone) {
        // The low 16 bits are a signed number of rows, positive towards the start: from top 10, 3
        // gives 7 and 0xFFFF, which is -1, gives 11. The 64-bit subtraction cannot overflow near
        // INT32_MAX.
        const int32_t delta = static_cast<int16_t>(flags & 0xFFFF);
        SetTop(static_cast<int32_t>(std::clamp<int64_t>(int64_t(GetTopIndex()) - delta, 0, INT32_MAX)),
               answer);
      }
      break;
    case Viewer::PointerPress:
      m_pressArea = area;
      m_pressX = point.x;
      m_pressY = point.y;
      m_topAtPress = GetTopIndex();
      m_scrolled = false;
      if (item != m_pressed) {
        m_pressed = item;
        answer = ControlResultRedraw;
      }
      if (m_dropDown && area == AreaNone) {
        m_visible = false;
        answer = ControlResultRedraw;
      }
      break;
    case Viewer::PointerMove:
      if (m_dropDown) answer = std::max(answer, static_cast<int32_t>(ControlResultHandled));
      if (m_pressArea != AreaNone) {
        answer = std::max(answer, static_cast<int32_t>(ControlResultHandled));
        if (m_largestTop > 0) {
          // The distance counts from the press, in whole rows, so small movements do not drift.
          // Dragging 30 down over rows of 12 makes 2 steps: from top 5 the scroll bar leads to 7,
          // while the items follow the pointer and lead to 3.
          const double steps = std::trunc((point.y - m_pressY) / GetItemHeight());
          const double moved = m_pressArea == AreaScrollBar ? steps : -steps;
          const double top = std::clamp(m_topAtPress + moved, 0.0, static_cast<double>(m_largestTop));
          SetTop(static_cast<int32_t>(top), answer);
        }
      }
      break;
    case Viewer::PointerRelease:
      if (m_pressArea != AreaNone) {
        answer = std::max(answer, static_cast<int32_t>(ControlResultHandled));
        // The row under the release is chosen, not the one pressed, provided the press began in
        // the items and nothing scrolled since.
        if (m_pressArea == AreaItems && !m_scrolled && item >= 0 && m_field && !m_field->IsReadOnly()) {
          const int32_t chosen = (flags & Viewer::PointerShift) ? ChooseRange(item) : Choose(item);
          answer = chosen == ControlResultDone ? chosen : std::max(answer, chosen);
        }
      }
      if (m_pressed != -1) {
        // Ending the press changes what IsSelected answers, so a merely handled event becomes a
        // redraw.
        m_pressed = -1;
        if (answer == ControlResultHandled) answer = ControlResultRedraw;
      }
      m_pressArea = AreaNone;
      break;
    default:
      break;
  }
  return answer;
}

int32_t CControlList::OnKey(uint32_t key, uint32_t flags) {
  const int32_t idle = m_dropDown ? ControlResultNone : ControlResultHandled;
  // Keys work from the hovered row and do nothing until there is one.
  if (!(flags & Viewer::KeyDown) || m_hover < 0) return idle;
  const int32_t count = GetItemCount();
  int32_t hover = m_hover;
  switch (key) {
    case 27:
      return m_dropDown ? ControlResultDone : ControlResultHandled;
    case 32:
      // Left unhandled here, so this key does not replace the text of an editable combo box.
      if (m_dropDown && m_combo && m_combo->IsEditable()) return ControlResultNone;
      return Choose(m_hover);
    case 13:
      return Choose(m_hover);
    case 35:
      // In an empty list this gives -1, which the check after the switch turns away.
      hover = count - 1;
      break;
    case 36:
      hover = 0;
      break;
    case 38:
      hover = std::max(m_hover - 1, 0);
      break;
    case 40:
      hover = std::min(m_hover + 1, count - 1);
      break;
    default:
      return idle;
  }
  if (hover == m_hover || hover < 0) return idle;
  m_hover = hover;
  ScrollIntoView(hover);
  // ScrollIntoView changes m_top alone; the layout moves the thumb to match.
  Layout(nullptr);
  return ControlResultRedraw;
}

void CControlList::SetActive(bool active, Viewer::IViewerEvents* sink) {
  CControlWidget::SetActive(active, sink);
  if (active) {
    // Drops a press whose release never arrived, which would otherwise keep a row shown as
    // selected and turn later moves into drags.
    m_pressed = -1;
    m_pressArea = AreaNone;
  }
}

void CControlList::Commit(bool) {
  if (!m_field) return;
  if (m_field->IsReadOnly()) {
    const uint32_t top = m_field->GetTopIndex();
    // A read-only field keeps its stored top row, and the list scrolls back to it.
    m_top = std::clamp(top > INT32_MAX ? INT32_MAX : static_cast<int32_t>(top), 0, std::max(m_largestTop, 0));
    m_changed = false;
    return;
  }
  if (m_changed || m_field->GetTopIndex() != static_cast<uint32_t>(GetTopIndex())) {
    const int32_t first = m_field->GetSelectedIndex();
    // The first selected option is brought into view before the top row is stored, even if the
    // user had scrolled away from it.
    if (first >= 0 && !(first >= GetTopIndex() && first < GetTopIndex() + VisibleCount()))
      ScrollIntoView(first);
    // Kept to tell afterwards whether the stored scroll position moved, in which case each widget
    // of the field is redrawn.
    const uint32_t top = m_field->GetTopIndex();
    if (GetItemCount() > 0) m_field->SetTopIndex(static_cast<uint32_t>(GetTopIndex()));
    if (m_changed) PDF::WriteSelectedIndexes(m_field.Get());
    // The selection drew the widgets as it was made; only a scroll is left to draw.
    if (m_field->GetTopIndex() != top)
      for (ISmartPtr<PDF::IWidget> each = m_field->GetFirstWidget(); each;
           each = m_field->GetNextWidget(each.Get()))
        each->UpdateAppearance(false);
  }
  m_changed = false;
}

}  // namespace TQ::Controls
