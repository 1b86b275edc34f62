#pragma once
// The stylus tool: pen strokes drawn on one page go into an ink image of the tool's own, their
// width following the pen's pressure, and the pen can erase ink along its path. The document is
// not touched; the app takes the ink image and stores it as it wishes. Each stroke and each erasing
// drag is one undo step while the viewer records.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace Graphics {
class IInkImageEx;
}
namespace Viewer {

// States the tool reports.
enum ToolStylusState : uint32_t {
  tool_stylus_page_set = 2,
  tool_stylus_outside_ink = 3,
  tool_stylus_outside_empty = 4,
  tool_stylus_stroke_started = 60,
  tool_stylus_stroke_added = 61,
  tool_stylus_erased = 80,
};

class IToolStylus : public IToolState {
 public:
  // With a reference; null before a page is set.
  virtual ISmartPtr<Graphics::IInkImageEx> GetInkImage() = 0;
  // Not counted.
  virtual CTracker* GetTracker() = 0;
  // Page space; ErrorInvalidUse without an ink image.
  virtual tq_rect GetInkBounds() = 0;
  // ErrorInvalidUse without an ink image or a page.
  virtual void SetInkBounds(const tq_rect& bounds) = 0;
  // Ink units at full pressure; 0 leaves stroke widths alone.
  virtual uint32_t GetBaseWidth() = 0;
  virtual void SetBaseWidth(uint32_t width) = 0;
  virtual bool IsEraser() = 0;
  virtual void SetEraser(bool on) = 0;
  // Page units, kept within 10 … 1000.
  virtual double GetEraserSize() = 0;
  virtual void SetEraserSize(double size) = 0;
  virtual tq_point GetLastPoint() = 0;

 protected:
  ~IToolStylus() = default;
};

class CToolStylus final : public CToolState<IToolStylus> {
 public:
  static constexpr uint32_t kPressureSamples = 10;
  static constexpr double kMinEraserSize = 10;
  static constexpr double kMaxEraserSize = 1000;

  CToolStylus(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  // The first page set makes the ink image; later calls change nothing until Reset.
  // ErrorInvalidParam for a page not below the page count.
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t, int32_t) override { return 0; }

  // IToolStylus
  ISmartPtr<Graphics::IInkImageEx> GetInkImage() override;
  CTracker* GetTracker() override { return &m_tracker; }
  tq_rect GetInkBounds() override;
  void SetInkBounds(const tq_rect& bounds) override;
  uint32_t GetBaseWidth() override { return m_baseWidth; }
  void SetBaseWidth(uint32_t width) override { m_baseWidth = width; }
  bool IsEraser() override { return m_eraser; }
  void SetEraser(bool on) override;
  double GetEraserSize() override { return m_eraserSize; }
  void SetEraserSize(double size) override;
  tq_point GetLastPoint() override { return m_lastPoint; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  // The average of the last pen pressures (at most ten weigh fully), 0 without samples.
  double GetAveragePressure() const;
  bool IsDragging() const { return m_dragging; }

 private:
  ~CToolStylus() override;

  int32_t PageUnder(int32_t x, int32_t y);
  tq_point ToPage(int32_t x, int32_t y) const;
  bool OutsideView(int32_t x, int32_t y) const;
  void AddPressureSample(uint32_t flags);
  bool Press(int32_t x, int32_t y, uint32_t flags);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  bool EndDrag();
  // Takes back the stroke or the erasing of the drag under way, as the host refused it.
  void TakeBackDrag();
  bool HasInk() const;
  tq_matrix PageToView() const;

  ISmartPtr<Graphics::IInkImageEx> m_ink;
  IViewerDocController* m_controller;
  tq_point m_lastPoint{0, 0};
  uint32_t m_baseWidth = 0;
  bool m_eraser = false;
  double m_eraserSize = 30.0;
  uint32_t m_pressureCount = 0;
  double m_pressureSum = 0;
  tq_matrix m_inkMatrix;
  CTracker m_tracker;
  bool m_dragging = false;
  // The strokes as the erasing drag found them, for its undo step; empty outside one.
  ISmartPtr<IRefObject> m_eraseBefore;
  bool m_erased = false;
};

}  // namespace Viewer
}  // namespace TQ
