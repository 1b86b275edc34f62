#pragma once
// The page-content tool: edits the content of one page in place as rich content. It asks the
// document controller for the page's rich content, lets that content record its edits on the
// viewer's undo stack, selects objects by click, Ctrl click and rubber band, moves, resizes and
// rotates them through the tracker, drags the ends of straight lines, reports the rectangle,
// line and ellipse gestures to the host, adds polyline and freehand strokes to vector objects,
// and hands text, shape, path and gradient editing to the controls that do them. While a page is
// edited the tool draws it itself, from one cached bitmap of the page's content.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/os/timer.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/tools/tracker.h"

namespace TQ {
namespace Content {
class IObjectTrunkEx;
class IRichContent;
class IRichContentEx;
class IRichObject;
}  // namespace Content
namespace Controls {
class CControlRCText;
}  // namespace Controls
namespace Graphics {
class IDrawingContext;
class IDrawingContextEx;
}  // namespace Graphics
namespace Viewer {

class IDocumentProvider;
class ITextEditorView;
class IUndoTransaction;

// Editing modes.
enum PageContentMode : uint32_t {
  pcm_none = 0,
  pcm_select = 1,
  pcm_rect = 2,
  pcm_tracker_rect = 3,
  pcm_line = 4,
  pcm_ellipse = 5,
  pcm_shape_create = 6,
  pcm_text_edit = 7,
  pcm_path_edit = 8,
  pcm_shape_edit = 9,
  pcm_select_inner = 10,
  pcm_polyline = 11,
  pcm_freehand = 12,
  pcm_linear_gradient = 13,
  pcm_radial_gradient = 14,
};

// Editing options.
enum PageContentOption : uint32_t {
  pco_press_changes_page = 0x01,
  pco_pointer_select = 0x02,
  pco_composite_after_members = 0x04,
  pco_group_after_members = 0x08,
  pco_band_and_drag = 0x10,
  pco_rect_inside = 0x20,
};
constexpr uint32_t kPageContentDefaultOptions = 7;

// States the tool reports.
enum ToolPageContentState : uint32_t {
  pcs_gesture_begins = 2,
  pcs_gesture_done = 3,
  pcs_page_changed = 5,
  pcs_double_tap = 63,
  pcs_selection_changed = 64,
  pcs_objects_changed = 65,
  pcs_text_edit_begins = 66,
  pcs_text_edit_ends = 67,
  pcs_release_outside_text = 68,
  pcs_release_outside_object = 69,
  pcs_new_shape_press = 70,
  pcs_shape_transformed = 71,
  pcs_shape_changed = 72,
  pcs_mode_reset = 73,
  pcs_objects_changing = 74,
};

// Redraw requests of the canvas: the page layer and the overlay, or the overlay alone.
constexpr uint32_t kPageContentRedrawPages = 4;
constexpr uint32_t kPageContentRedrawOverlay = 0x8001;

// A selection entry: an object of the page's content as the object finder located it, with the
// chain out to the page (its total matrix, the transform applied in page space, containment).
using PageContentEntry = Content::IObjectTrunkEx;

// Whether the entry's object may be edited: it is still in its collection and not locked.
bool IsEntryEditable(PageContentEntry* entry);
// A straight line: a vector object whose path is one figure of one line segment.
bool IsStraightLine(Content::IRichObject* object);

class IToolPageContent : public IToolState {
 public:
  // Not counted.
  virtual CTracker* GetTracker() = 0;
  virtual ISmartPtr<Content::IRichContent> GetPageContent() = 0;
  // The text control's editor in text-edit mode, else null.
  virtual ITextEditorView* GetTextEditor() = 0;
  virtual bool IsMultiSelect() = 0;
  virtual void SetMultiSelect(bool on) = 0;
  virtual uint32_t GetMode() = 0;
  // ErrorInvalidUse when the selection does not suit the mode.
  virtual void SetMode(uint32_t mode) = 0;
  virtual uint32_t GetOptions() = 0;
  virtual void SetOptions(uint32_t options) = 0;
  virtual uint32_t GetContentFlags() = 0;
  virtual void SetContentFlags(uint32_t flags) = 0;
  virtual bool IsUndoEnabled() = 0;
  virtual void SetUndoEnabled(bool on) = 0;
  virtual tq_point GetStartPoint() = 0;
  virtual tq_point GetCurrentPoint() = 0;
  virtual tq_rect GetContentBox() = 0;
  // Bit 0x01: the page is drawn again from its content; otherwise only the overlay.
  virtual void Refresh(uint32_t flags) = 0;
  virtual uint32_t GetSelectedCount() = 0;
  virtual int32_t GetLastSelectedIndex() = 0;
  // ErrorOutOfRange past the count.
  virtual ISmartPtr<PageContentEntry> GetSelected(uint32_t index) = 0;
  virtual void SelectObject(PageContentEntry* entry, bool select, bool makeLast) = 0;
  // False when nothing was selected.
  virtual bool ClearSelection(bool keepLast) = 0;

 protected:
  ~IToolPageContent() = default;
};

class CToolPageContent : public CToolState<IToolPageContent>, public OS::ITimer {
 public:
  CToolPageContent(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return 1; }

  // IToolState
  void SetPage(int32_t page) override { SetEditPage(page); }
  void SetAutoScroll(bool on) override;
  void Reset() override;
  uint32_t GetCursor(int32_t x, int32_t y) override;

  // IToolPageContent
  CTracker* GetTracker() override { return &m_tracker; }
  ISmartPtr<Content::IRichContent> GetPageContent() override;
  ITextEditorView* GetTextEditor() override;
  bool IsMultiSelect() override { return m_multiSelect; }
  void SetMultiSelect(bool on) override;
  uint32_t GetMode() override { return m_mode; }
  void SetMode(uint32_t mode) override;
  uint32_t GetOptions() override { return m_options; }
  void SetOptions(uint32_t options) override { m_options = options; }
  uint32_t GetContentFlags() override { return m_contentFlags; }
  void SetContentFlags(uint32_t flags) override { m_contentFlags = flags; }
  bool IsUndoEnabled() override;
  void SetUndoEnabled(bool on) override;
  tq_point GetStartPoint() override { return m_start; }
  tq_point GetCurrentPoint() override { return m_current; }
  tq_rect GetContentBox() override { return m_contentBox; }
  void Refresh(uint32_t flags) override;
  uint32_t GetSelectedCount() override { return static_cast<uint32_t>(m_selection.size()); }
  int32_t GetLastSelectedIndex() override { return static_cast<int32_t>(m_selection.size()) - 1; }
  ISmartPtr<PageContentEntry> GetSelected(uint32_t index) override;
  void SelectObject(PageContentEntry* entry, bool select, bool makeLast) override;
  bool ClearSelection(bool keepLast) override;

  // ITool
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  void DrawOnPages(Graphics::IDrawingContext* layer) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;
  void SetFocused(bool active) override;
  void OnLayoutChanged() override { m_pageBitmap.Reset(); }
  void Attach(IAutoScroller* scroller, IViewer* viewer) override;

  // OS::ITimer: drops a page bitmap of another zoom so the page is drawn again.
  void OnTimer() override;

  // Calls of the rich shape tool on its owner.
  void NotifyShapeDone() { ReportState(pcs_gesture_done); }
  void NotifyShapeChanged() { ReportState(pcs_shape_changed); }

  // Makes `page` the edited page (-1: none); the content comes from the controller.
  void SetEditPage(int32_t page);
  int32_t GetEditPage() const { return m_page; }
  // The page's matrix at 72 dpi: the content's user space to the canvas's page space.
  const tq_matrix& GetPageMatrix() const { return m_pageMatrix; }
  const tq_rect& GetPageBox() const { return m_pageBox; }
  // Whether the page is drawn from the tool's bitmap (false: straight into the view).
  bool HasPageBitmap() const { return m_pageBitmap.Get() != nullptr; }
  bool HasRefreshTimer() const { return m_refreshTimer.Get() != nullptr; }
  const std::vector<std::vector<tq_point>>& GetStrokes() const { return m_strokes; }

  // Whether a page bitmap of this view size fits the cache budget of `cacheMiB`; the product is
  // taken in 64 bits, so that a large page at a high zoom cannot wrap into the budget.
  static bool BitmapFitsBudget(double width, double height, uint32_t cacheMiB);

 protected:
  ~CToolPageContent() override;

 private:
  void Redraw(uint32_t code);
  ISmartPtr<IUndoTransaction> BeginEditStep();
  void DropPageBitmap() { m_pageBitmap.Reset(); }
  void EnterMode();
  void LeaveEditing();
  double ComputeTolerance(uint32_t flags) const;
  int32_t PageAt(int32_t x, int32_t y, tq_point& point);
  tq_matrix PageToView() const;
  tq_point ViewToPagePoint(int32_t x, int32_t y) const;
  bool TrackerInput(int32_t x, int32_t y, uint32_t flags);
  bool Dispatch(int32_t x, int32_t y, uint32_t flags);
  bool OnPress(int32_t x, int32_t y, uint32_t flags);
  bool SelectPress(int32_t x, int32_t y, uint32_t flags, int32_t page);
  bool OnMove(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y, uint32_t flags);
  bool Delegate(int32_t x, int32_t y, uint32_t flags);
  void Commit(int32_t x, int32_t y, uint32_t flags);
  void CommitLine();
  void CommitTracker(const std::vector<PageContentEntry*>& editable);
  void CommitBand(uint32_t flags);
  void SetInnerBox(PageContentEntry* entry, double angle);
  void ClickSelect(bool toggle, bool replace);
  void AddStrokes(PageContentEntry* entry);
  std::vector<PageContentEntry*> EditableSelection() const;
  ISmartPtr<PageContentEntry> FindAt(const tq_point& point);
  std::vector<ISmartPtr<PageContentEntry>> FindIn(const tq_rect& rect);
  uint32_t PickFlags() const;
  uint32_t RectFlags() const;
  int32_t IndexOf(PageContentEntry* entry) const;
  bool BelongsToContent(PageContentEntry* entry) const;
  void DrawSelection(Graphics::IDrawingContextEx* drawing, const tq_matrix& toView);
  void DrawStrokes(Graphics::IDrawingContextEx* drawing, const tq_matrix& toView);
  void RenderPageBitmap(Graphics::IDrawingContext* layer, const tq_rect& view);
  void RenderContent(Graphics::IDrawingContext* context, const tq_rect& view, double dx, double dy);

  IViewerDocController* m_controller = nullptr;
  ISmartPtr<IDocumentProvider> m_provider;
  ISmartPtr<Content::IRichContentEx> m_content;
  tq_rect m_pageBox{0, 0, 0, 0};
  tq_rect m_contentBox{0, 0, 0, 0};
  tq_matrix m_pageMatrix;
  CTracker m_tracker;
  double m_tolerance = 3.0;
  uint32_t m_pressHit = 0;
  bool m_moved = false;
  bool m_drag = false;
  tq_point m_start{0, 0};
  tq_point m_current{0, 0};
  double m_selectionAngle = 0;
  uint32_t m_options = kPageContentDefaultOptions;
  bool m_multiSelect = false;
  std::vector<ISmartPtr<PageContentEntry>> m_selection;
  ISmartPtr<Graphics::IDrawingContext> m_pageBitmap;
  double m_bitmapZoom = 1.0;
  int32_t m_bitmapRotation = 0;
  ISmartPtr<IRefObject> m_refreshTimer;
  uint32_t m_mode = pcm_select;
  // The in-page text control of mode 7 and the shape tool of modes 6, 8, 9, 13 and 14.
  ISmartPtr<Controls::CControlRCText> m_textControl;
  ISmartPtr<ITool> m_shapeTool;
  int32_t m_lineHandle = -1;
  tq_rect m_lineBoxes[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  bool m_lineMode = false;
  bool m_lineBody = false;
  uint32_t m_contentFlags = 0;
  std::vector<std::vector<tq_point>> m_strokes;
};

}  // namespace Viewer
}  // namespace TQ
