#pragma once
// The runtime face of the viewer's canvas and of its zoom steps: layout and scroll extents, scroll
// positions, rotation, zoom, the page grid, page geometry and coordinate conversion, navigation,
// selection, and the canvas's parts. Each member forwards to the engine canvas of the viewer the
// face was made over; once the viewer has gone, every member raises object-closed.

#include <cstdint>

#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::Viewer {
class IViewer;
class IViewerCanvasEx;
class IZoomScale;
}  // namespace TQ::Viewer

namespace TQ::UWP {
namespace Graphics {
class Region;
}
namespace PDF {
class IAnnot;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Viewer {

class UndoStack;
class ViewerThumbs;

class ZoomScale final : public Platform::CRtObject {
 public:
  explicit ZoomScale(TQ::Viewer::IViewer* viewer);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ZoomScale"; }

  double GetMinZoom();
  double GetMaxZoom();
  int32_t GetStepCount();
  // An index not below the step count raises ErrorOutOfRange.
  double GetStep(int32_t index);
  // A zoom that is not a finite number raises ErrorInvalidParam, as the engine does for one out
  // of its range.
  void AddStep(double zoom);
  void ResetSteps(double minimum, double maximum, double first);

 private:
  TQ::Viewer::IZoomScale* Scale() const;
  CViewerPartRef m_ref;
};

class ViewerCanvas final : public Platform::CRtObject {
 public:
  explicit ViewerCanvas(TQ::Viewer::IViewer* viewer);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerCanvas"; }

  int32_t GetLayoutWidth();
  int32_t GetLayoutHeight();
  int32_t GetScrollY();
  void SetScrollY(int32_t y);
  int32_t GetScrollX();
  void SetScrollX(int32_t x);
  bool IsFirstPageAlone();
  void SetFirstPageAlone(bool alone);
  int32_t GetRotation();
  void SetRotation(int32_t degrees);
  double GetZoom();
  // Clamped to the zoom scale's range; a zoom that is not a finite number raises
  // ErrorInvalidParam.
  void SetZoom(double zoom);
  bool ZoomStep(bool zoomOut);
  int32_t GetZoomMode();
  void SetZoomMode(int32_t mode);
  bool IsVerticalLayout();
  void SetVerticalLayout(bool vertical);
  int32_t GetPagesPerLine();
  void SetPagesPerLine(int32_t pages);
  int32_t GetGridColumns();
  int32_t GetGridRows();
  int32_t GetActivePage();
  int32_t GetVisiblePageCount();
  int32_t GetVisiblePage(int32_t position);
  // Page arguments out of range raise ErrorOutOfRange.
  Graphics::tq_rect GetPageRect(int32_t page);
  Graphics::tq_matrix GetPageMatrix(int32_t page);
  int32_t GetPageColumn(int32_t page);
  int32_t GetPageRow(int32_t page);
  int32_t GetPageAtCell(int32_t row, int32_t column);
  int32_t GetPageAtPoint(int32_t x, int32_t y);
  // Points that are not finite raise ErrorInvalidParam.
  Graphics::tq_point PageToCanvas(int32_t page, const Graphics::tq_point& point);
  Graphics::tq_point CanvasToPage(int32_t page, const Graphics::tq_point& point);
  void ScrollToPagePoint(int32_t page, double x, double y);
  void ScrollToPageRect(int32_t page, const Graphics::tq_rect& rect, int32_t onlyIfHidden, int32_t zoomToIt);
  // A search provider, a text, a destination, an outline item, a link, an XPS link, a page or an
  // annotation; anything else raises ErrorInvalidParam.
  void Navigate(Platform::IRuntimeObject* target);
  bool HistoryStep(int32_t direction, bool perform);
  void ClearHistory();
  // 0 none, 1 a region or other object, 2 a text selection or search result, 6 a form field, 7
  // an annotation, 8 a live note.
  int32_t GetSelectionKind();
  Platform::CRuntimePtr<Graphics::Region> GetSelectionRegion();
  Platform::HString GetSelectedText();
  int32_t GetSelectionPage();
  // A search provider, a region, an annotation or a form field, or null to clear the selection.
  void Select(Platform::IRuntimeObject* target, int32_t page);
  Platform::CRuntimePtr<PDF::IAnnot> GetSelectedAnnot();
  Platform::CRuntimePtr<ZoomScale> GetZoomScale();
  Platform::CRuntimePtr<UndoStack> GetUndoStack();
  // Null outside the thumbnail layout.
  Platform::CRuntimePtr<ViewerThumbs> GetThumbs();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetDynNotes();

 private:
  TQ::Viewer::IViewerCanvasEx* Canvas() const;
  CViewerPartRef m_ref;
};

}  // namespace TQ::UWP::Viewer
