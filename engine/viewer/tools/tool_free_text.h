#pragma once
// The free-text tool: creates free-text annotations on a page, moves and resizes their text box
// with a tracker, drags the points of a callout line and routes typing to the annotation's
// in-page control. Like the shape tool it makes no annotation itself: a new box reports state 42
// and the host attaches the annotation it made, to which the tool gives its rectangle, text box,
// callout line and rotation.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace PDF {
class IAnnot;
class IDocumentEx;
class IFreeTextEx;
}  // namespace PDF
namespace Controls {
class CControlFreeText;
}
namespace Viewer {

class IRichTextEditorEx;
class ITrackerStyle;

enum ToolFreeTextState : uint32_t {
  tool_free_text_started = 2,
  tool_free_text_created = 3,
  tool_free_text_moved = 40,
  tool_free_text_changing = 41,
  tool_free_text_needs_annot = 42,
};

// The cursor shown while a callout point is dragged.
constexpr uint32_t kCursorCalloutPoint = 13;

class IToolFreeText : public IToolState {
 public:
  virtual bool GetAllowCreate() = 0;
  virtual void SetAllowCreate(bool allow) = 0;
  virtual bool GetCalloutMode() = 0;
  // Clears a pending callout.
  virtual void SetCalloutMode(bool on) = 0;
  virtual ITrackerStyle* GetTrackerStyle() = 0;
  virtual ISmartPtr<PDF::IAnnot> GetAnnot() = 0;
  // ErrorInvalidUse without a page or for an annotation of another page; null ends the editing.
  virtual void SetAnnot(PDF::IAnnot* annotation) = 0;
  // Null without a control.
  virtual IRichTextEditorEx* GetEditor() = 0;
  virtual tq_point GetPressPoint() = 0;

 protected:
  ~IToolFreeText() = default;
};

class CToolFreeText final : public CToolState<IToolFreeText>, public Controls::IFreeTextEvents {
 public:
  static constexpr int32_t kType = 0x2041;

  CToolFreeText(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return kType; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  void SetController(IViewerDocController* controller) override;
  void SetFocused(bool active) override;
  // The text as last committed.
  ISmartPtr<IStr> GetText();
  bool IsCreating() const { return m_creating; }

  // IToolFreeText
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;
  bool GetAllowCreate() override { return m_allowCreate; }
  void SetAllowCreate(bool allow) override { m_allowCreate = allow; }
  bool GetCalloutMode() override { return m_calloutMode; }
  void SetCalloutMode(bool on) override {
    m_calloutMode = on;
    m_calloutPending = false;
  }
  ITrackerStyle* GetTrackerStyle() override;
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  void SetAnnot(PDF::IAnnot* annotation) override;
  IRichTextEditorEx* GetEditor() override;
  tq_point GetPressPoint() override { return m_press; }

  // Controls::IFreeTextEvents: true when the host canceled the change.
  bool OnBeforeChange(bool flag) override;

  Controls::CControlFreeText* GetControl() const { return m_control.Get(); }
  bool IsCallout() const { return m_isCallout; }
  bool IsCalloutPending() const { return m_calloutPending; }
  tq_matrix GetViewMatrix();

 private:
  ~CToolFreeText() override;

  PDF::IFreeTextEx* FreeText() const;
  double BorderWidth() const;
  double Tolerance(uint32_t flags) const;
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);
  bool StartCreate(int32_t x, int32_t y);
  // 2 the end grip, 1 the knee grip, 0 neither.
  int32_t HitCallout(int32_t x, int32_t y) const;
  bool ReadCallout();
  // The arrow tip, knee and attachment point (user space) as the gesture under way leaves them.
  void GetCalloutPoints(tq_point& tip, tq_point& knee, tq_point& attach) const;
  // Rect of a callout: around the tip, the box, the knee and the attachment point.
  tq_rect CalloutRect(const tq_rect& box, const tq_point& tip, const tq_point& knee, const tq_point& attach,
                      double w) const;
  bool ReleaseDrag();
  bool ReleaseCreate();
  bool ReleasePendingCallout();
  // Writes Rect, text box and callout line (user space) in one edit; false when they do not fit.
  bool WriteGeometry(const tq_rect& rect, const tq_rect& textBox, bool callout, const tq_point& tip,
                     const tq_point& knee, const tq_point& attach);
  void SetRotation();
  // The view's turn plus the page's, 0 to 359.
  int32_t Turn(int32_t base) const;
  void RefreshControl();
  void SyncText();
  void EndEdit();
  int32_t ControlInput(int32_t x, int32_t y, uint32_t flags);
  void PrepareTracker();

  ISmartPtr<PDF::IDocumentEx> m_document;
  ISmartPtr<PDF::IAnnot> m_annot;
  ISmartPtr<Controls::CControlFreeText> m_control;
  IViewerDocController* m_controller;
  tq_point m_press{0, 0};
  tq_point m_pending{0, 0};
  tq_point m_current{0, 0};
  AnnotToolPage m_place;
  tq_rect m_userBox{0, 0, 0, 0};
  CTracker m_tracker;
  double m_tolerance = 3;
  bool m_inControl = false;
  bool m_isCallout = false;
  tq_rect m_endGrip{0, 0, 0, 0};
  tq_rect m_kneeGrip{0, 0, 0, 0};
  int32_t m_calloutDrag = 0;
  tq_point m_dragged{0, 0};
  WString m_text;
  bool m_creating = false;
  bool m_allowCreate = true;
  bool m_calloutMode = false;
  bool m_calloutPending = false;
};

}  // namespace Viewer
}  // namespace TQ
