#pragma once
// The lens tool: a frame over an area of one page that the host shows magnified. A press on the
// page places the lens, a drag inside the frame moves it and a drag of a corner changes the
// magnification; the host asks for the magnified image when the tool reports a change. The
// document is not touched.

#include <cstdint>
#include <optional>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace Graphics {
class IBitmapDataEx;
}
namespace Viewer {

// States the lens tool reports.
enum ToolLensState : uint32_t {
  tool_lens_pressed = 2,
  tool_lens_moved = 12,
  tool_lens_changed = 13,
};

class IToolLens : public IToolState {
 public:
  // Not counted: the frame's look, which the host sets.
  virtual ITrackerStyle* GetTrackerStyle() = 0;
  virtual double GetZoom() = 0;
  // ErrorInvalidParam below 1.
  virtual void SetZoom(const double& zoom) = 0;
  // Pixels of the lens image; ErrorInvalidParam for a side of 0 or above kMaxRenderSide.
  virtual void SetLensSize(uint32_t width, uint32_t height) = 0;
  // A point of the tool's page; ErrorInvalidUse without a page.
  virtual void SetCentre(const tq_point& centre) = 0;
  // The magnified area, page space of the canvas.
  virtual tq_rect GetRect() = 0;
  // R, G, B of the lens's pixel size; null when no bitmap context could be made.
  virtual ISmartPtr<Graphics::IBitmapDataEx> CreateLensBitmap() = 0;
  // ErrorInvalidParam without a context.
  virtual void RenderLens(Graphics::IDrawingContext* context) = 0;

 protected:
  ~IToolLens() = default;
};

class CToolLens final : public CToolState<IToolLens> {
 public:
  CToolLens(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolLens
  ITrackerStyle* GetTrackerStyle() override { return &m_tracker; }
  double GetZoom() override { return m_zoom; }
  void SetZoom(const double& zoom) override;
  void SetLensSize(uint32_t width, uint32_t height) override;
  void SetCentre(const tq_point& centre) override;
  tq_rect GetRect() override { return m_rect; }
  ISmartPtr<Graphics::IBitmapDataEx> CreateLensBitmap() override;
  void RenderLens(Graphics::IDrawingContext* context) override;

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  const CTracker& GetTrackerFrame() const { return m_tracker; }
  uint32_t GetLensWidth() const { return m_lensWidth; }
  uint32_t GetLensHeight() const { return m_lensHeight; }

 private:
  ~CToolLens() override;

  // Document units per display pixel at zoom 1.
  double UnitsPerPixel();
  // The lens image's sides along the page's x and y: a quarter turn of the view swaps them.
  void LensExtent(double& alongX, double& alongY);
  void ComputeLensRect(int32_t page, std::optional<tq_point> centre);
  void EnsurePage();
  void PageBounds(int32_t page);
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);

  IViewerDocController* m_controller;
  CTracker m_tracker;
  double m_zoom = 2.0;
  tq_rect m_rect{0, 0, 0, 0};
  uint32_t m_lensWidth = 200;
  uint32_t m_lensHeight = 200;
};

}  // namespace Viewer
}  // namespace TQ
