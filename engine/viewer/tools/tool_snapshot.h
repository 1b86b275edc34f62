#pragma once
// The snapshot tool: the user drags a rectangle on one page, and the tool renders that area at the
// view's zoom into a new bitmap or into a drawing context of the app. The document is not touched.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/tools/tool_cropper.h"

namespace TQ {
namespace Graphics {
class IBitmapDataEx;
}
namespace Viewer {

class IToolSnapshot : public IToolCropper {
 public:
  // R, G, B at the view's scale; ErrorInvalidUse without a page or an area, ErrorInvalidParam for
  // a side above kMaxRenderSide pixels; null when no bitmap context could be made.
  virtual ISmartPtr<Graphics::IBitmapDataEx> CreateBitmap() = 0;
  // The area fills the context from its origin.
  virtual void RenderTo(Graphics::IDrawingContext* context) = 0;

 protected:
  ~IToolSnapshot() = default;
};

class CToolSnapshot final : public CToolState<IToolSnapshot> {
 public:
  CToolSnapshot(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolCropper
  ITrackerStyle* GetTracker() override { return &m_tracker; }
  tq_rect GetCropRect() override;
  void SetCropRect(const tq_rect& rect) override;

  // IToolSnapshot
  ISmartPtr<Graphics::IBitmapDataEx> CreateBitmap() override;
  void RenderTo(Graphics::IDrawingContext* context) override;

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  const CTracker& GetTrackerFrame() const { return m_tracker; }

 private:
  ~CToolSnapshot() override;

  // View pixels per page unit of the rendered area.
  double RenderScale();
  // Page space to the context's pixels for an area rendered at `scale`; `size` receives the
  // extent of the turned area.
  tq_matrix AreaMatrix(double scale, tq_point& size);
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);

  IViewerDocController* m_controller;
  CTracker m_tracker;
  tq_rect m_area{0, 0, 0, 0};
  tq_rect m_pageBox{0, 0, 0, 0};
};

}  // namespace Viewer
}  // namespace TQ
