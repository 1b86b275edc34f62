#pragma once
// The rich shape tool: the page-content tool's delegate for shapes, paths and gradients. It drags
// out new drawing shapes, edits a selected shape through the shape's own handles, moves the points
// and edges of a simple path figure (a line, an open polyline, a polygon), transforms other vector
// objects through the tracker and moves the control points of a linear or radial gradient fill.
// Changes go into the rich objects, which record them on the content's undo stack; each gesture is
// one step, taken back when the host refuses its report.

#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/tool.h"

namespace TQ {
namespace Content {
class IBrush;
class IFigure;
class IObjectTrunkEx;
class IPath;
class IRichContentEx;
class IRichGroupEx;
class IRichObject;
class IRichVectorEx;
class IShapeEx;
class IShapeObject;
}  // namespace Content
namespace Graphics {
class IDrawingContextEx;
}
namespace Viewer {

class CTracker;

// The page-content modes the tool works in.
enum RichShapeMode : uint32_t {
  rich_shape_create = 6,
  rich_shape_path_edit = 8,
  rich_shape_edit = 9,
  rich_shape_linear_gradient = 13,
  rich_shape_radial_gradient = 14,
};

// Tool state codes the tool raises.
constexpr uint32_t kRichShapeApplied = 71;

// What the tool needs of the page-content tool that owns it.
class IRichShapeToolOwner {
 public:
  virtual uint32_t GetMode() = 0;
  // 0: the overlay changed; 1: the page content changed.
  virtual void Refresh(uint32_t flags) = 0;
  // Tool state 3 and 72; each answers true when the host refused the report.
  virtual bool NotifyShapeDone() = 0;
  virtual bool NotifyShapeChanged() = 0;
  // A tool state report of the owner; true when the host refused it.
  virtual bool ReportToolState(uint32_t code) = 0;

  virtual ~IRichShapeToolOwner() = default;
};

// The owner calls of a tool that has GetMode, Refresh and the tool state report (true when the
// host refused it): shape done is its state 3, shape changed its state 72.
template <class Owner>
class CRichShapeOwnerOf final : public IRichShapeToolOwner {
 public:
  explicit CRichShapeOwnerOf(Owner* owner) : m_owner(owner) {}
  uint32_t GetMode() override { return m_owner->GetMode(); }
  void Refresh(uint32_t flags) override { m_owner->Refresh(flags); }
  bool NotifyShapeDone() override { return m_owner->ReportState(3); }
  bool NotifyShapeChanged() override { return m_owner->ReportState(72); }
  bool ReportToolState(uint32_t code) override { return m_owner->ReportState(code); }

 private:
  Owner* m_owner;
};

class CRichShapeTool final : public CRefCounter<ITool> {
 public:
  // `entry` (may be null) gives the edited object; `pageMatrix` places the content's page in the
  // canvas's page space. The tracker and the owner outlive the tool.
  CRichShapeTool(Content::IObjectTrunkEx* entry, CTracker* tracker, IRichShapeToolOwner* owner,
                 IViewerCanvasEx* canvas, int32_t page, const tq_matrix& pageMatrix, bool createMode);
  // As above, the tool keeping the owner's calls.
  CRichShapeTool(Content::IObjectTrunkEx* entry, CTracker* tracker,
                 std::unique_ptr<IRichShapeToolOwner> owner, IViewerCanvasEx* canvas, int32_t page,
                 const tq_matrix& pageMatrix, bool createMode);

  int32_t GetType() const override { return 1; }

  // ITool: the owner's pointer input is OnShapePointer's.
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override { return OnShapePointer(x, y, flags); }
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void Attach(IAutoScroller* scroller, IViewer* viewer) override;

  bool OnShapePointer(int32_t x, int32_t y, uint32_t flags);
  // A new selection in the shape modes.
  void SetEntry(Content::IObjectTrunkEx* entry);
  int32_t GetCursorAt(int32_t x, int32_t y);
  bool IsOutside(int32_t x, int32_t y);
  // The object's rectangle before its turn (page space of the content) and that turn in degrees.
  void GetTrackerFrame(Content::IObjectTrunkEx* entry, tq_rect& rect, double& angle);
  static bool IsSingleLine(Content::IRichVectorEx* vector);
  // Which simple figure a path figure draws (FigureShape codes).
  static int32_t GetFigureKind(Content::IFigure* figure);

  int32_t GetFigureKind() const { return m_figureKind; }
  // Inert: the entry's object is nothing the tool edits.
  bool IsInert() const { return m_inert; }
  const tq_vector<tq_point>& GetEditPoints() const { return m_points; }
  bool IsDragging() const { return m_dragging || m_hit >= 0; }

 private:
  ~CRichShapeTool() override;

  class CStep;

  void HoldEntry(Content::IObjectTrunkEx* entry);
  void HoldShape(Content::IObjectTrunkEx* entry);
  Content::IRichContentEx* EditedContent() const;
  Content::IRichObject* Object() const;
  double Tolerance() const;
  // The canvas's page space (where objects' total matrices end) to the view.
  tq_matrix PageToView() const;
  tq_matrix ObjectToView() const;
  tq_matrix ObjectTotal() const;
  tq_point ToObject(int32_t x, int32_t y) const;
  tq_point ToPage(int32_t x, int32_t y) const;
  bool OutsideView(int32_t x, int32_t y) const;

  // Shape modes.
  bool OnShapeInput(int32_t x, int32_t y, uint32_t flags);
  // A shape gesture's step, which generates the shape's drawing again when it is undone or redone.
  void BeginShapeStep();
  void EndShapeStep();
  tq_matrix ShapeView() const;
  // Path and gradient modes.
  bool OnPathInput(int32_t x, int32_t y, uint32_t flags);
  void ReadEditPoints();
  int32_t PointUnder(int32_t x, int32_t y) const;
  int32_t SegmentUnder(int32_t x, int32_t y) const;
  tq_point Snapped(const tq_point& point) const;
  void ApplyPoints();
  void ApplyGradient();
  void ApplyTrackerDrag();
  // Ends the step of a gesture: refused reports take it back.
  void FinishStep(bool refused);

  // Gradient points: in object space, through the brush matrix.
  Content::IBrush* GradientBrush() const;
  tq_matrix BrushToObject() const;

  void DrawPoints(Graphics::IDrawingContextEx* context);
  void DrawTrackerFrame(Graphics::IDrawingContextEx* context);
  void DrawGradient(Graphics::IDrawingContextEx* context);
  tq_point ShownPoint(uint32_t index) const;

  ISmartPtr<Content::IRichContentEx> m_scratch;
  ISmartPtr<Content::IObjectTrunkEx> m_entry;
  double m_tolerance = 3;
  Content::IFigure* m_figure = nullptr;
  Content::IPath* m_path = nullptr;
  IRichShapeToolOwner* m_owner;
  CTracker* m_tracker;
  int32_t m_figureKind = 0;
  int32_t m_page;
  IViewerCanvasEx* m_canvas;
  tq_rect m_pageBox{0, 0, 0, 0};
  tq_point m_current{0, 0};
  tq_point m_press{0, 0};
  int32_t m_hit = -1;
  bool m_segmentHit = false;
  tq_vector<tq_rect> m_grips;
  tq_vector<tq_point> m_points;
  // The edited polygon's figure ends on its start point: the edit leaves that segment out.
  bool m_closed = false;
  bool m_dropLast = false;
  bool m_savedModifiers = true;
  Content::IShapeEx* m_shape = nullptr;
  Content::IShapeObject* m_shapeObject = nullptr;
  Content::IRichGroupEx* m_group = nullptr;
  IAutoScroller* m_scroller = nullptr;
  IViewer* m_viewer = nullptr;
  bool m_create;
  bool m_created = false;
  bool m_dragging = false;
  int32_t m_hover = -1;
  int32_t m_active = -1;
  int32_t m_lastInside[2] = {0, 0};
  bool m_radiusFlag = false;
  bool m_inert = false;
  bool m_trackerDrag = false;
  // The tracker frame of the edited object as the last draw before a drag took it.
  tq_rect m_frame{0, 0, 0, 0};
  double m_frameAngle = 0;
  std::unique_ptr<CStep> m_step;
  std::unique_ptr<IRichShapeToolOwner> m_ownedOwner;
};

}  // namespace Viewer
}  // namespace TQ
