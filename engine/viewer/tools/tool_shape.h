#pragma once
// The shape tool: draws and edits the line, square, circle, polygon and polyline annotations of
// one page. It creates no annotation itself: a gesture that starts a shape reports state 51 and
// the host attaches the annotation it made; the tool writes the geometry drawn into it and
// regenerates its appearance. Squares and circles are drawn and resized with a tracker, the
// other kinds with vertex grips.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/annot_tool_page.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace PDF {
class IAnnot;
class IDocumentEx;
}  // namespace PDF
namespace Viewer {

class ITrackerStyle;

// States the shape tool reports beyond the base's.
enum ToolShapeState : uint32_t {
  tool_shape_started = 2,
  tool_shape_finished = 3,
  tool_shape_edited = 50,
  tool_shape_needs_annot = 51,
  tool_shape_abandoned = 52,
};

class IToolShape : public IToolState {
 public:
  virtual ITrackerStyle* GetTrackerStyle() = 0;
  virtual ISmartPtr<PDF::IAnnot> GetAnnot() = 0;
  // ErrorInvalidUse without a document, without a page, for a kind that is no shape or for an
  // annotation of another page; null resets the tool.
  virtual void SetAnnot(PDF::IAnnot* annotation) = 0;
  // Applies the shape and reports state 3; false (and the tool reset) when nothing could be
  // applied or the report was canceled.
  virtual bool FinishShape() = 0;
  virtual tq_point GetCurrentPoint() = 0;

 protected:
  ~IToolShape() = default;
};

class CToolShape final : public CToolState<IToolShape> {
 public:
  static constexpr int32_t kType = 0x2044;

  CToolShape(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return kType; }

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  void SetController(IViewerDocController* controller) override;
  bool IsCreating() const { return m_creating; }

  // IToolShape
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;
  ITrackerStyle* GetTrackerStyle() override;
  ISmartPtr<PDF::IAnnot> GetAnnot() override { return m_annot; }
  void SetAnnot(PDF::IAnnot* annotation) override;
  bool FinishShape() override;
  tq_point GetCurrentPoint() override { return m_current; }

  // The vertices in user space, and the matrix from user space to the view.
  const std::vector<tq_point>& GetVertices() const { return m_vertices; }
  tq_matrix GetViewMatrix();
  const CTracker& GetTracker() const { return m_tracker; }

 private:
  ~CToolShape() override;

  uint32_t Kind() const;
  double Tolerance(uint32_t flags) const;
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);
  // The view point in the tool's page, snapped with Control and clamped into the page box.
  tq_point PagePoint(int32_t x, int32_t y, uint32_t flags, bool clamp);
  tq_point SnapTo45(const tq_point& pagePoint) const;
  void LoadPoints();
  void AddPoint(const tq_point& pagePoint);
  void MoveHitPoint(std::vector<tq_point>& vertices) const;
  bool Apply();
  // Runs Apply as one undo step and reports `state`; a canceled report takes the step back.
  // False when nothing was applied or the report was canceled.
  bool ApplyAndReport(uint32_t state);
  void EndCreating();
  int32_t TrackerInput(int32_t x, int32_t y, uint32_t flags);
  void PrepareTracker();

  double m_tolerance;
  ISmartPtr<PDF::IAnnot> m_annot;
  std::vector<tq_point> m_vertices;
  std::vector<tq_rect> m_vertexGrips;
  IViewerDocController* m_controller;
  CTracker m_tracker;
  AnnotToolPage m_place;
  // The page's visible box in user space, the tracker's bounds.
  tq_rect m_userBox{0, 0, 0, 0};
  tq_point m_current{0, 0};
  tq_point m_press{0, 0};
  int32_t m_hitVertex = -1;
  int32_t m_hitSegment = -1;
  bool m_hit = false;
  double m_scale = 1.0;
  bool m_creating = false;
  ISmartPtr<PDF::IDocumentEx> m_document;
};

}  // namespace Viewer
}  // namespace TQ
