#pragma once
// The ink tool: each drag of the pointer on the page collects one freehand stroke, shows it while
// it is drawn and on release adds it to the ink list of the Ink annotation the host chose as the
// target, whose appearance is then rebuilt. With a pen the stroke can widen with the pressure.
// Each added stroke is one undo step.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ {
namespace PDF {
class IAnnot;
class IDocumentEx;
class IInkEx;
class IPageEx;
}  // namespace PDF
namespace Viewer {

// States the tool reports.
enum ToolInkState : uint32_t {
  tool_ink_started = 2,
  tool_ink_done = 3,
  tool_ink_finished = 4,
  tool_ink_added = 75,
};

class IToolInk : public IToolState {
 public:
  // Not counted.
  virtual ITrackerStyle* GetFrameStyle() = 0;
  virtual bool GetShowFrame() = 0;
  virtual void SetShowFrame(bool on) = 0;
  // The average of the last pen pressures (at most ten), 0 without samples.
  virtual double GetAveragePressure() = 0;
  virtual uint32_t GetPressureWidth() = 0;
  // The stroke width at full pressure, 0 … 100 (larger values store 100).
  virtual void SetPressureWidth(uint32_t width) = 0;
  // The target with a reference, or null.
  virtual ISmartPtr<PDF::IAnnot> GetInkAnnot() = 0;
  // ErrorInvalidUse without a document or page, while a stroke is drawn, or for an annotation
  // that is not on the tool's page; ErrorInvalidParam for one that is no Ink annotation.
  virtual void SetInkAnnot(PDF::IAnnot* annotation) = 0;
  virtual tq_point GetLastPoint() = 0;

 protected:
  ~IToolInk() = default;
};

class CToolInk final : public CToolState<IToolInk> {
 public:
  // Samples in the pressure average.
  static constexpr uint32_t kPressureSamples = 10;

  CToolInk(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  // ErrorOutOfRange for a page not below the page count.
  void SetPage(int32_t page) override;
  void Reset() override;

  // IToolInk
  ITrackerStyle* GetFrameStyle() override { return &m_frameStyle; }
  bool GetShowFrame() override { return m_showFrame; }
  void SetShowFrame(bool on) override { m_showFrame = on; }
  double GetAveragePressure() override;
  uint32_t GetPressureWidth() override { return m_pressureWidth; }
  void SetPressureWidth(uint32_t width) override { m_pressureWidth = width >= 100 ? 100 : width; }
  ISmartPtr<PDF::IAnnot> GetInkAnnot() override;
  void SetInkAnnot(PDF::IAnnot* annotation) override;
  tq_point GetLastPoint() override { return m_lastPoint; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  // The width the stroke is drawn with, annotation units: the pressure's when the pressure width
  // gives at least 1, else the target's border width.
  double GetStrokeWidth();
  bool IsDrawingStroke() const { return m_drawing; }
  const tq_array<tq_point>& GetStrokePoints() const { return m_points; }

 private:
  ~CToolInk() override;

  int32_t PageHit(int32_t x, int32_t y, tq_point& point);
  void AddPressureSample(uint32_t flags);
  bool Press(int32_t x, int32_t y, uint32_t flags);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease();
  // Adds the stroke to the target as one undo step and reports it; false when the host refused
  // it and the step was taken back.
  bool AddStroke();
  void EndStroke();
  double PixelsPerUnit();

  ISmartPtr<PDF::IDocumentEx> m_document;
  ISmartPtr<PDF::IInkEx> m_target;
  ISmartPtr<PDF::IPageEx> m_pdfPage;
  double m_width = 10.0;
  ColorRecord m_colour;
  tq_array<tq_point> m_points;
  IViewerDocController* m_controller;
  tq_point m_lastPoint{0, 0};
  double m_userUnit = 1.0;
  bool m_showFrame = false;
  bool m_drawing = false;
  double m_pressureSum = 0;
  uint32_t m_pressureCount = 0;
  uint32_t m_pressureWidth = 0;
  CTrackerStyle m_frameStyle;
};

}  // namespace Viewer
}  // namespace TQ
