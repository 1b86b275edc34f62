#pragma once
// The in-page control of a list-box widget, and the drop-down list of a combo box: the field's
// options with a scroll bar, hovering and the pressed option, selection on release and on
// Enter, scrolling by wheel and by dragging.

#include <cstdint>

#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/control_widget.h"

namespace TQ {
namespace PDF {
class IFieldChoiceEx;
class IWidget;
}  // namespace PDF
namespace Controls {

class CControlCombo;

// A page rectangle taken into the view and back, through the appearance matrix, into the
// unrotated layout space in which the choice controls place their parts.
tq_rect LayoutRectOf(const tq_rect& pageRect, const tq_matrix& view, const tq_matrix& appearance);
// The rectangle less `by` on every side, never below an empty size.
tq_rect DeflatedRect(const tq_rect& rect, double by);
// Whether a rectangle that is not empty holds the point.
bool HoldsPoint(const tq_rect& rect, double x, double y);

class CControlList final : public CControlWidget<IControlList> {
 public:
  // The rectangles of GetPartRect, in the control's unrotated layout space.
  enum Part : int32_t {
    PartScrollDrag = 0,
    PartItemDrag = 1,
    PartOuter = 2,
    PartInner = 3,
    PartItems = 4,
    PartThumb = 5,
    PartTrack = 6,
  };
  // Where a press went down.
  enum Area : int32_t { AreaScrollBar = 0, AreaItems = 1, AreaNone = 7 };

  // A drop-down list has no border of its own and is placed by its combo box.
  explicit CControlList(PDF::IWidget* widget, bool dropDown = false);

  int32_t GetKind() override { return ControlList; }
  bool IsVisible() override;
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  void Commit(bool flag) override;

  void GetMatrix(tq_matrix& matrix) override { matrix = m_appearance; }
  void GetPartRect(int32_t part, tq_rect& rect) override;
  int32_t GetItemCount() override;
  // Held to [0, largest top index].
  int32_t GetTopIndex() override;
  int32_t GetCurrentIndex() override { return m_hover; }
  double GetFontSize() override;
  void GetFont(WString& family, uint32_t& descriptor) override;
  void GetItem(int32_t index, tq_rect& rect, WString& text, bool& selected, uint8_t& state) override;
  double GetTextOffset() override;
  int32_t GetAlignment() override { return m_alignment; }

  void Layout(IControlRenderer* renderer) override;
  // The outer rectangle taken into the view.
  void GetBounds(tq_rect& rect) override;

  // Stores the combo's view and lays the list out below it (or above it, when only that fits
  // in the visible area), at most 400 view units high.
  void PlaceAsDropDown(double scale, CControlCombo* combo, const tq_rect& visibleArea, const tq_matrix& view);
  // The option under a point of the layout space; -1 for none.
  int32_t ItemAt(double x, double y);
  // The height of one option in the view.
  double GetItemHeight();
  int32_t GetLargestTopIndex() const { return m_largestTop; }
  int32_t GetHoverItem() const { return m_hover; }
  bool HasChanged() const { return m_changed; }

 private:
  ~CControlList() override;
  // Chooses option `index` as a release or Enter does; a control result.
  int32_t Choose(int32_t index);
  // Shift with a release in a multiple-selection list: every option from the last one chosen
  // without Shift to `index` is selected, in that order, beside those selected already.
  int32_t ChooseRange(int32_t index);
  void ScrollIntoView(int32_t index);
  // How many whole options the items area shows.
  int32_t VisibleCount();
  int32_t AreaAt(double x, double y);
  bool IsSelected(int32_t index);
  void SetTop(int32_t top, int32_t& answer);

  ISmartPtr<PDF::IFieldChoiceEx> m_field;
  int32_t m_top = 0;
  int32_t m_topAtPress = 0;
  int32_t m_largestTop = 0;
  tq_rect m_rects[7]{};
  int32_t m_pressArea = AreaNone;
  double m_pressX = 0, m_pressY = 0;
  bool m_scrolled = false;
  bool m_changed = false;
  bool m_dropDown;
  bool m_multiple = false;
  int32_t m_hover = -1;
  int32_t m_pressed = -1;
  // The option a Shift range starts from; -1 until one is chosen.
  int32_t m_anchor = -1;
  int32_t m_alignment = 1;
  CControlCombo* m_combo = nullptr;
  // In page units, at least 1 once computed; 0 until then.
  double m_itemHeight = 0;
};

}  // namespace Controls
}  // namespace TQ
