#pragma once
// The cropper tool: the user drags out a rectangle on one page and then moves its four sides, with
// the rest of the page shaded; the app reads the rectangle and applies it (a crop box, say). The
// document is not touched. The snapshot tool's interface extends this one.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ::Viewer {

// States the cropper and the snapshot tool report.
enum ToolAreaState : uint32_t {
  tool_area_pressed = 2,
  tool_area_accepted = 3,
  tool_area_refused = 4,
  tool_area_page_set = 5,
  tool_area_taken = 15,
};

class IToolCropper : public IToolState {
 public:
  // Not counted: the frame's look, which the host sets.
  virtual ITrackerStyle* GetTracker() = 0;
  // Page space of the canvas (points, y down).
  virtual tq_rect GetCropRect() = 0;
  // Clipped to the page.
  virtual void SetCropRect(const tq_rect& rect) = 0;

 protected:
  ~IToolCropper() = default;
};

// What the cropper and the snapshot tool share: the page under a view point, the tolerance of the
// frame's grips and a drag's move, which follows the auto-scroller or stays inside the view.
class CAreaToolInput {
 public:
  // The page under the view point and the point there; -1 when no page holds it.
  static int32_t PageAt(IViewerCanvasEx* canvas, int32_t x, int32_t y, tq_point& pagePoint);
  // Touch input and the settings' touch mode widen the grips.
  static double Tolerance(IViewerConfig* settings, uint32_t flags);
  // Page space to view pixels for the page.
  static tq_matrix PageToView(IViewerCanvasEx* canvas, int32_t page);
  // False when the move is consumed before the tracker sees it (outside the view without
  // auto-scroll).
  static bool ScrollOrKeep(IAutoScroller* scroller, IViewer* viewer, bool autoScroll, int32_t page, int32_t x,
                           int32_t y, uint32_t flags);
};

class CToolCropper final : public CToolState<IToolCropper> {
 public:
  static constexpr int32_t kType = 0x2002;

  CToolCropper(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return kType; }

  // IToolState
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolCropper
  ITrackerStyle* GetTracker() override { return &m_tracker; }
  tq_rect GetCropRect() override { return m_crop; }
  void SetCropRect(const tq_rect& rect) override;

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  const CTracker& GetTrackerFrame() const { return m_tracker; }

 private:
  ~CToolCropper() override = default;

  void TakePage(int32_t page);
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);

  CTracker m_tracker;
  tq_rect m_pageBox{0, 0, 0, 0};
  tq_rect m_crop{0, 0, 0, 0};
  tq_point m_start{0, 0};
};

}  // namespace TQ::Viewer
