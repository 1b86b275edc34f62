#pragma once
// The text-box tool: drags out the rectangle of a text box on a page, moves and resizes it with a
// tracker and routes typing to the in-page control of the rich-text box the app attaches. The
// tool only reports the rectangle (state 48 for a new box, 49 for a moved or resized one); the
// app makes and stores the box's content.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace XHTML {
class ITextBoxEx;
}
namespace Viewer {

class IRichTextEditorEx;

enum ToolTextBoxState : uint32_t {
  // A press off the frame with no box attached; canceling it ends the press.
  tool_text_box_started = 2,
  // A press off the frame of the attached box: the user clicked away.
  tool_text_box_clicked_away = 3,
  tool_text_box_created = 48,
  tool_text_box_changed = 49,
};

class IToolTextBox : public IToolState {
 public:
  virtual CTracker* GetTracker() = 0;
  virtual bool IsCreateByDrag() = 0;
  virtual void SetCreateByDrag(bool on) = 0;
  virtual bool IsTextEditable() = 0;
  virtual void SetTextEditable(bool editable) = 0;
  virtual bool GetTextWordWrap() = 0;
  virtual void SetTextWordWrap(bool wrap) = 0;
  virtual ISmartPtr<XHTML::ITextBoxEx> GetTextObject() = 0;
  // ErrorInvalidUse without a page; null detaches the box.
  virtual void SetTextObject(XHTML::ITextBoxEx* box) = 0;
  // Null without a control.
  virtual IRichTextEditorEx* GetTextEditor() = 0;
  // Page space.
  virtual tq_rect GetBoxRect() = 0;
  // Kept inside the page box.
  virtual void SetBoxRect(const tq_rect& rect) = 0;
  virtual void Redraw() = 0;

 protected:
  ~IToolTextBox() = default;
};

class CToolTextBox final : public CToolState<IToolTextBox> {
 public:
  CToolTextBox(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;
  void SetFocused(bool active) override;

  // IToolTextBox
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;
  CTracker* GetTracker() override { return &m_tracker; }
  bool IsCreateByDrag() override { return m_createByDrag; }
  void SetCreateByDrag(bool on) override { m_createByDrag = on; }
  bool IsTextEditable() override { return m_textEditable; }
  void SetTextEditable(bool editable) override;
  bool GetTextWordWrap() override { return m_wordWrap; }
  void SetTextWordWrap(bool wrap) override;
  ISmartPtr<XHTML::ITextBoxEx> GetTextObject() override;
  void SetTextObject(XHTML::ITextBoxEx* box) override;
  IRichTextEditorEx* GetTextEditor() override;
  tq_rect GetBoxRect() override { return m_boxRect; }
  void SetBoxRect(const tq_rect& rect) override;
  void Redraw() override;

  Controls::IControlRichTextBox* GetControl() const { return m_control.Get(); }
  bool IsEditing() const { return m_editing; }

 private:
  ~CToolTextBox() override;
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);
  // The control's answer to pointer input as the tool's: handled, or handled and redrawn.
  bool ControlAnswer(int32_t answer);
  void Detach();
  void PrepareTracker();
  tq_matrix PageMatrix() const;

  IViewerDocController* m_controller;
  ISmartPtr<XHTML::ITextBoxEx> m_textObject;
  ISmartPtr<Controls::IControlRichTextBox> m_control;
  CTracker m_tracker;
  tq_rect m_pageBox{0, 0, 0, 0};
  tq_rect m_boxRect{0, 0, 0, 0};
  bool m_createByDrag = true;
  bool m_editing = false;
  tq_point m_start{0, 0};
  tq_point m_current{0, 0};
  bool m_textEditable = true;
  bool m_wordWrap = true;
  double m_tolerance = 3;
};

}  // namespace Viewer
}  // namespace TQ
