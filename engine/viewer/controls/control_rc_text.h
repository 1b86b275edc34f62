#pragma once
// The in-page control that edits a text object of page content in place: the text editor works
// on the object through its own line layout, every edit goes straight into the object (which
// records its undo steps), and a press in the move area drags the whole object.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/controls/text_editor.h"

namespace TQ {
namespace Controls {

class CControlRCText final : public CControlBase<IControlRCText> {
 public:
  // The grown margin of GetBounds around the text box, view pixels.
  static constexpr double kBoundsMargin = 5;

  // `entry` holds the edited text object (counted). The page-content tool makes the control with
  // the entry of the text object it edits, sets the tracker and the move area, lays it out with
  // SetView and activates it.
  explicit CControlRCText(Content::IObjectTrunk* entry);

  // IControl
  int32_t GetKind() override { return ControlRCText; }
  bool KeepsAppearance() override { return false; }
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  bool HitTest(double x, double y) override { return IsVisible() && m_textBox.Contains(x, y); }

  // IControlRCText
  RichTextHolder* GetHolder() override;
  Viewer::IRichTextEditorEx* GetEditor() override { return &m_editor; }
  Graphics::CD2DRCTextLayout* GetTextLayout() override;
  void GetTextMatrix(tq_matrix& matrix) override;
  Viewer::CTracker* GetTracker() override { return m_tracker; }
  void SetGripRect(const tq_rect& rect) override { m_gripRect = rect; }
  void GetMoveFrame(tq_rect& rect) override { rect = m_moveFrame; }
  Content::IObjectTrunk* GetEntry() override { return m_entry.Get(); }
  void GetObjectMatrix(tq_matrix& matrix) override;
  void SetTracker(Viewer::CTracker* tracker) override { m_tracker = tracker; }
  void GetTextRect(tq_rect& rect) override { rect = m_textRect; }
  void SetMoveArea(const tq_rect& area) override {
    if (!m_moving) m_moveArea = area;
  }
  tq_point GetDragOffset() override;

  using CControlBase<IControlRCText>::Layout;
  void Layout(IControlRenderer* renderer) override;
  void GetBounds(tq_rect& rect) override;

  CTextEditor& Editor() { return m_editor; }
  const tq_rect& GetTextBox() const { return m_textBox; }
  const tq_rect& GetGripRect() const { return m_gripRect; }
  bool IsMoving() const { return m_moving; }
  bool IsPressing() const { return m_pressing; }

 private:
  ~CControlRCText() override;
  // The text object's box in its own coordinates; empty when the object is gone.
  tq_rect ReadTextRect();

  ISmartPtr<Content::IObjectTrunk> m_entry;
  ISmartPtr<ITextLayout> m_layout;
  CTextEditor m_editor;
  bool m_pressing = false;
  tq_rect m_textBox{0, 0, 0, 0};
  tq_rect m_textRect{0, 0, 0, 0};
  Viewer::CTracker* m_tracker = nullptr;
  tq_point m_dragStart{0, 0};
  tq_point m_dragCurrent{0, 0};
  bool m_moving = false;
  tq_rect m_moveArea{0, 0, 0, 0};
  tq_rect m_moveFrame{0, 0, 0, 0};
  tq_rect m_gripRect{0, 0, 0, 0};
  RichTextHolder m_holder;
};

}  // namespace Controls
}  // namespace TQ
