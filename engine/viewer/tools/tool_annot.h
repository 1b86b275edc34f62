#pragma once
// The annotation tool: selects annotations of one PDF page by click or rubber band, one at a time
// or several, puts a tracker frame around the selection and moves or resizes the selected
// annotations with it. Every change of the selection and every move or resize is reported to the
// host as a tool state, which the host may refuse. A move or resize is one undo step.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace PDF {
class IAnnot;
class IDocumentEx;
class IPageEx;
}  // namespace PDF
namespace Viewer {

// The annotation kinds the tool may select: all but Popup and replies.
constexpr uint32_t kToolAnnotKinds = 0x0FFF7FFF;

// Change marks of the selected annotations while a change is built.
enum AnnotChangeMark : int32_t {
  annot_mark_kept = 0,
  annot_mark_added = 1,
  annot_mark_removed = 2,
};

// States the tool reports.
enum ToolAnnotState : uint32_t {
  tool_annot_first_selection = 2,
  tool_annot_applied = 3,
  tool_annot_nothing_selected = 4,
  tool_annot_page_changed = 5,
  tool_annot_selection_changed = 30,
  tool_annot_moving = 31,
  tool_annot_resizing = 32,
};

class IToolAnnot : public IToolState {
 public:
  // Not counted: the frame's look, which the host sets.
  virtual ITrackerStyle* GetTracker() = 0;
  virtual bool GetMultiSelect() = 0;
  // ErrorInvalidUse while a change is being built.
  virtual void SetMultiSelect(bool on) = 0;
  virtual uint32_t GetKindMask() = 0;
  // ErrorInvalidUse while a change is being built; stored AND kToolAnnotKinds.
  virtual void SetKindMask(uint32_t mask) = 0;
  virtual uint32_t GetSelectedCount() = 0;
  // ErrorOutOfRange past the count.
  virtual ISmartPtr<PDF::IAnnot> GetSelected(uint32_t index) = 0;
  // ErrorOutOfRange past the selected count; 0 for an annotation without a mark.
  virtual int32_t GetChangeMark(uint32_t index) = 0;
  // The current annotation's index in a multiple selection, else -1.
  virtual int32_t GetCurrentIndex() = 0;
  // ErrorInvalidUse while suspended, without a document or page, or for an annotation that is
  // not on the tool's page.
  virtual void SelectAnnotation(PDF::IAnnot* annotation) = 0;
  virtual void DeselectAnnotation(PDF::IAnnot* annotation) = 0;
  // The frame in the page's coordinates, corners in rectangle order; zeros without a selection.
  virtual tq_quad GetSelectionQuad() = 0;
  // The drag's transform in the page's coordinates while a move or resize is reported.
  virtual tq_matrix GetPendingTransform() = 0;

 protected:
  ~IToolAnnot() = default;
};

class CToolAnnot : public CToolState<IToolAnnot> {
 public:
  CToolAnnot(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  void SetPage(int32_t page) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolAnnot
  ITrackerStyle* GetTracker() override { return &m_tracker; }
  bool GetMultiSelect() override { return m_multiSelect; }
  void SetMultiSelect(bool on) override;
  uint32_t GetKindMask() override { return m_kindMask; }
  void SetKindMask(uint32_t mask) override;
  uint32_t GetSelectedCount() override { return static_cast<uint32_t>(m_selected.size()); }
  ISmartPtr<PDF::IAnnot> GetSelected(uint32_t index) override;
  int32_t GetChangeMark(uint32_t index) override;
  int32_t GetCurrentIndex() override;
  void SelectAnnotation(PDF::IAnnot* annotation) override;
  void DeselectAnnotation(PDF::IAnnot* annotation) override;
  tq_quad GetSelectionQuad() override;
  tq_matrix GetPendingTransform() override;

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  // Selects an annotation of the candidates (ErrorInvalidParam for any other); with `report`
  // the change is reported and applied.
  virtual void SelectAnnot(PDF::IAnnot* annotation, bool report);

  // The rectangle the tool tracks for an annotation (annotation space), after the NoRotate and
  // NoZoom adjustments for the view.
  tq_rect GetAnnotRect(PDF::IAnnot* annotation);
  const CTracker& GetTrackerFrame() const { return m_tracker; }

 protected:
  ~CToolAnnot() override;

 private:
  int32_t IndexOfSelected(PDF::IAnnot* annotation) const;
  bool IsCandidate(PDF::IAnnot* annotation) const;
  // Applies the marks when there is one per selected annotation (after a cancel, the additions
  // go instead of the removals), then empties them.
  void ApplyMarks(bool canceled);
  // Reports the change the marks describe and applies it.
  void ReportChange(bool wasEmpty);
  void LoadCandidates();
  int32_t PageHit(int32_t x, int32_t y, tq_point& point);
  tq_matrix TrackerMatrix();
  // The annotation of `list` under a point of the page, from the last to the first.
  ISmartPtr<PDF::IAnnot> HitTest(const std::vector<ISmartPtr<PDF::IAnnot>>& list, const tq_point& pagePoint);
  bool Press(int32_t x, int32_t y, uint32_t flags);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  void OnRelease(int32_t x, int32_t y, uint32_t flags);
  void ReleaseBand(uint32_t flags);
  void ReleaseClick(const tq_point& pagePoint, uint32_t flags);
  void ApplyTransform(bool move);
  void Redraw();

  bool m_multiSelect = false;
  uint32_t m_kindMask = kToolAnnotKinds;
  CTracker m_tracker;
  tq_rect m_pageBox{0, 0, 0, 0};
  ISmartPtr<PDF::IDocumentEx> m_document;
  ISmartPtr<PDF::IPageEx> m_pdfPage;
  tq_matrix m_pageMatrix;
  std::vector<ISmartPtr<PDF::IAnnot>> m_selected;
  std::vector<ISmartPtr<PDF::IAnnot>> m_candidates;
  std::vector<int32_t> m_marks;
  bool m_moved = false;
  tq_point m_pressPoint{0, 0};
  IViewerDocController* m_controller = nullptr;
  double m_tolerance = 3.0;
};

}  // namespace Viewer
}  // namespace TQ
