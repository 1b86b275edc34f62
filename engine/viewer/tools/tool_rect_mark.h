#pragma once
// The rectangle-mark tool: the user drags out rectangles on one page, selects one by pressing on it
// and moves or resizes it with a tracker. Each mark shows an optional image stretched into it. The
// document is not touched; the app reads the marks when the tool reports and decides what they mean.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace Graphics {
class IBitmapData;
}
namespace Viewer {

// States the tool reports.
enum ToolRectMarkState : uint32_t {
  tool_rect_mark_press = 2,
  tool_rect_mark_nothing = 4,
  tool_rect_mark_cleared = 5,
  tool_rect_mark_selection = 53,
  tool_rect_mark_added = 54,
  tool_rect_mark_changed = 55,
};

class IToolRectMark : public IToolState {
 public:
  // Not counted.
  virtual ITrackerStyle* GetTrackerStyle() = 0;
  virtual bool GetAllowCreate() = 0;
  virtual void SetAllowCreate(bool on) = 0;
  // Drawn into every mark; null shows none.
  virtual void SetImage(Graphics::IBitmapData* image) = 0;
  virtual uint32_t GetCount() = 0;
  // Page space (points, y down); ErrorOutOfRange for an index at or past the count.
  virtual tq_rect GetRect(uint32_t index) = 0;
  // -1 when none is selected.
  virtual int32_t GetSelected() = 0;
  // An index at or past the count selects none.
  virtual void SetSelected(int32_t index) = 0;
  virtual void AddRect(const tq_rect& rect) = 0;
  // ErrorOutOfRange for an index at or past the count.
  virtual void RemoveRect(uint32_t index) = 0;
  // As Reset.
  virtual void ClearMarks() = 0;

 protected:
  ~IToolRectMark() = default;
};

class CToolRectMark final : public CToolState<IToolRectMark> {
 public:
  CToolRectMark(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  // ErrorOutOfRange for a page not below the page count; the marks are cleared.
  void SetPage(int32_t page) override;
  void Reset() override { Clear(); }
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolRectMark
  ITrackerStyle* GetTrackerStyle() override { return &m_tracker; }
  bool GetAllowCreate() override { return m_allowCreate; }
  void SetAllowCreate(bool on) override { m_allowCreate = on; }
  void SetImage(Graphics::IBitmapData* image) override;
  uint32_t GetCount() override { return static_cast<uint32_t>(m_marks.size()); }
  tq_rect GetRect(uint32_t index) override;
  int32_t GetSelected() override { return m_selected; }
  void SetSelected(int32_t index) override;
  void AddRect(const tq_rect& rect) override;
  void RemoveRect(uint32_t index) override;
  void ClearMarks() override { Clear(); }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  void SetController(IViewerDocController* controller) override;
  void OnActivePageChanged() override;

  void Clear();
  CTracker& GetTracker() { return m_tracker; }

 private:
  ~CToolRectMark() override;

  void RedrawOnce();
  tq_matrix GetViewMatrix() const;
  void PrepareTracker();
  int32_t TrackerInput(int32_t x, int32_t y, uint32_t flags);
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease();
  void DrawImage(Graphics::IDrawingContextEx* context, const tq_rect& rect, const tq_matrix& view,
                 double opacity);

  IViewerDocController* m_controller;
  tq_vector<tq_rect> m_marks;
  CTracker m_tracker;
  tq_point m_press{0, 0};
  tq_point m_current{0, 0};
  int32_t m_selected = -1;
  bool m_allowCreate = false;
  bool m_redrawPending = false;
  bool m_settingPage = false;
  ISmartPtr<Graphics::IBitmapData> m_image;
};

}  // namespace Viewer
}  // namespace TQ
