#pragma once
// The eraser tool: the host lists Ink annotations of one PDF page; dragging the pointer then cuts
// away what the eraser passes over of their strokes. While listed, an annotation is left out of
// page drawing and drawn by the tool from its live strokes; on release the changed strokes are
// written back into the ink lists, the appearances rebuilt, and the whole gesture is one undo
// step.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace PDF {
class CDynamicInc;
class IAnnot;
class IDocumentEx;
class IInkEx;
class IPageEx;
}  // namespace PDF
namespace Viewer {

// States the tool reports.
enum ToolEraserState : uint32_t {
  tool_eraser_started = 2,
  tool_eraser_written = 3,
  tool_eraser_unchanged = 4,
};

class IToolEraser : public IToolState {
 public:
  // Not counted: the look of the annotations' frames.
  virtual ITrackerStyle* GetEraserFrameStyle() = 0;
  virtual bool GetShowFrame() = 0;
  virtual void SetShowFrame(bool on) = 0;
  // Annotation units.
  virtual double GetEraserSize() = 0;
  virtual void SetEraserSize(double size) = 0;
  virtual uint32_t GetEraseAnnotCount() = 0;
  // ErrorOutOfRange past the count.
  virtual ISmartPtr<PDF::IAnnot> GetEraseAnnot(uint32_t index) = 0;
  // ErrorInvalidUse during a gesture, without a document or page, or for an annotation that is
  // not on the tool's page. An annotation listed already stays listed once.
  virtual void AddInkAnnotation(PDF::IAnnot* annotation) = 0;
  virtual tq_point GetLastPoint() = 0;

 protected:
  ~IToolEraser() = default;
};

class CToolEraser final : public CToolState<IToolEraser> {
 public:
  CToolEraser(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  // ErrorOutOfRange for a page not below the page count.
  void SetPage(int32_t page) override;
  void Reset() override;

  // IToolEraser
  ITrackerStyle* GetEraserFrameStyle() override { return &m_frameStyle; }
  bool GetShowFrame() override { return m_showFrames; }
  void SetShowFrame(bool on) override { m_showFrames = on; }
  double GetEraserSize() override { return m_eraserSize; }
  void SetEraserSize(double size) override { m_eraserSize = size; }
  uint32_t GetEraseAnnotCount() override { return static_cast<uint32_t>(m_list.size()); }
  ISmartPtr<PDF::IAnnot> GetEraseAnnot(uint32_t index) override;
  void AddInkAnnotation(PDF::IAnnot* annotation) override;
  tq_point GetLastPoint() override { return m_previous; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  bool IsErasing() const { return m_pressed; }
  // The live strokes of listed annotation i (null for an annotation without them).
  PDF::CDynamicInc* GetLiveInk(uint32_t index) const;

 private:
  ~CToolEraser() override;

  struct Entry {
    ISmartPtr<PDF::IAnnot> annotation;
    ISmartPtr<PDF::CDynamicInc> live;
  };

  // Gives every listed annotation back to page drawing and empties the list.
  void ReleaseList();
  // The live strokes made anew from the annotations' ink lists.
  void ReloadLiveInks();
  int32_t PageHit(int32_t x, int32_t y, tq_point& point);
  bool Press(int32_t x, int32_t y);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  void OnRelease();
  // Writes the changed strokes back as one undo step; true when the host refused it and the step
  // was taken back.
  bool WriteBack();
  double PixelsPerUnit();

  double m_eraserSize = 10.0;
  std::vector<Entry> m_list;
  tq_point m_previous{0, 0};
  IViewerDocController* m_controller;
  ISmartPtr<PDF::IDocumentEx> m_document;
  ISmartPtr<PDF::IPageEx> m_pdfPage;
  tq_matrix m_pageMatrix;
  bool m_modified = false;
  bool m_showFrames = false;
  CTracker m_frameStyle;
};

}  // namespace Viewer
}  // namespace TQ
