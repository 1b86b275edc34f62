#pragma once
// The viewer's model of the view: the pages laid out on one large surface, the scroll position,
// zoom, rotation, the active page and the visible pages, the conversions between page space and
// the surface, and the one channel through which the viewer's parts send their events.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/anchor.h"
#include "engine/viewer/canvas_page_cache.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/media_player.h"
#include "engine/viewer/navigation_canvas.h"
#include "engine/viewer/navigation_history.h"
#include "engine/viewer/undo/undo_stack.h"
#include "engine/viewer/viewer_thumbs.h"
#include "platform/com/com_base.h"

struct ID3D11Device;

namespace TQ::Viewer {

class IViewableDocument;
class IViewer;
class IViewerConfig;
class IViewerEvent;
class IViewerEvents;

// The zoom steps the host walks through.
class IZoomScale {
 public:
  virtual double GetMinZoom() = 0;
  virtual double GetMaxZoom() = 0;
  virtual uint32_t GetStepCount() = 0;
  virtual double GetStep(uint32_t index) = 0;
  virtual void AddStep(double zoom) = 0;
  virtual void ResetSteps(double minimum, double maximum, double first) = 0;

 protected:
  ~IZoomScale() = default;
};

// Page arguments are 0-based; pages out of range raise ErrorOutOfRange where noted.
class IViewerCanvas {
 public:
  // In the one-line view modes: the current line's size.
  virtual uint32_t GetContentWidth() = 0;
  virtual uint32_t GetContentHeight() = 0;
  virtual uint32_t GetScrollY() = 0;
  virtual void SetScrollY(uint32_t y) = 0;
  virtual uint32_t GetScrollX() = 0;
  virtual void SetScrollX(uint32_t x) = 0;
  virtual bool GetCoverPage() = 0;
  virtual void SetCoverPage(bool on) = 0;
  virtual uint32_t GetRotation() = 0;
  // Any angle: reduced into 0-359 and down to a multiple of 90.
  virtual void SetRotation(int32_t degrees) = 0;
  virtual double GetZoom() = 0;
  virtual void SetZoom(double zoom) = 0;
  virtual bool ZoomStepAtCenter(bool out) = 0;
  // 0 none, 1 page, 2 width, 3 height.
  virtual uint32_t GetFitMode() = 0;
  virtual void SetFitMode(uint32_t mode) = 0;
  virtual bool GetVertical() = 0;
  virtual void SetVertical(bool on) = 0;
  virtual uint32_t GetColumns() = 0;
  virtual void SetColumns(uint32_t columns) = 0;
  virtual uint32_t GetColumnCount() = 0;
  virtual uint32_t GetRowCount() = 0;
  virtual int32_t GetCurrentPage() = 0;
  virtual uint32_t GetVisiblePageCount() = 0;
  virtual int32_t GetVisiblePage(uint32_t index) = 0;
  // On the surface (less the line offset in the one-line modes); false when the page is not on
  // the current page's line.
  virtual bool GetPageRect(int32_t page, tq_rect& rect) = 0;
  // Page space (points, y down) to the surface.
  virtual bool GetPageMatrix(int32_t page, tq_matrix& matrix) = 0;
  virtual uint32_t GetPageColumn(int32_t page) = 0;
  virtual uint32_t GetPageRow(int32_t page) = 0;
  virtual int32_t GetPageAt(uint32_t row, uint32_t column) = 0;
  // A point of the surface; -1 when no page holds it.
  virtual int32_t PageAtPoint(uint32_t x, uint32_t y) = 0;
  virtual void ViewToPage(int32_t page, const tq_point& in, tq_point& out) = 0;
  virtual void PageToView(int32_t page, const tq_point& in, tq_point& out) = 0;
  virtual void ScrollToPagePoint(int32_t page, const tq_point& point) = 0;
  // A rectangle of a page (page space): fitted with zoomToIt, otherwise brought into view.
  virtual void ShowRect(int32_t page, const tq_rect& rect, bool onlyIfHidden, bool zoomToIt) = 0;
  // Whether a step back (or forward) in the history is possible; with doIt it is taken.
  virtual bool HistoryStep(bool back, bool doIt) = 0;
  virtual void ClearHistory() = 0;
  // A page with a zoom (0 keeps it) or a fit mode, and a rectangle in page space; keepX and keepY
  // leave that scroll coordinate as it is.
  virtual void GoToDestination(int32_t page, double zoom, const tq_rect& rect, int32_t fitMode, bool fitRect,
                               bool keepX, bool keepY) = 0;

 protected:
  ~IViewerCanvas() = default;
};

class IViewerCanvas2 : public IViewerCanvas {
 public:
  virtual IRefObject* GetCurrentObject() = 0;
  virtual int32_t GetCurrentObjectPage() = 0;
  virtual void SetCurrentObject(IRefObject* object, int32_t page) = 0;
  virtual void ReplaceCurrentObject(IRefObject* object, int32_t page) = 0;
  virtual IZoomScale* GetZoomScale() = 0;
  virtual IUndoStackEx* GetUndoStack() = 0;
  virtual bool ZoomStep(bool out, int32_t x, int32_t y) = 0;
  virtual bool ZoomAt(double zoom, int32_t x, int32_t y) = 0;
  // Sends a generic cancelable event; true when it came back canceled.
  virtual bool SendCode(uint32_t code) = 0;
  // True when the event came back handled.
  virtual bool SendEvent(IViewerEvent* event) = 0;
  virtual IViewerEvents* GetEventSink() = 0;

 protected:
  ~IViewerCanvas2() = default;
};

class IViewerCanvasEx : public IViewerCanvas2 {
 public:
  // Where the surface starts in the view.
  virtual tq_point GetViewOrigin() = 0;
  virtual const std::vector<int32_t>& GetVisiblePages() = 0;
  virtual void SetScrollPos(uint32_t x, uint32_t y) = 0;
  // Points.
  virtual void GetPageSize(int32_t page, double& width, double& height) = 0;
  virtual uint32_t GetPageCount() = 0;
  // Null while caching is off.
  virtual IPageCache* GetPageCache() = 0;
  // With destroy there is no cache until the next layout; otherwise it is emptied.
  virtual void ClearPageCache(bool destroy) = 0;
  // The graphics device the host's surfaces draw with (a reference for the caller): made anew
  // when there is none or the last one reports that it was removed; null when none can be made.
  virtual TComPtr<ID3D11Device> GetDevice() = 0;

 protected:
  ~IViewerCanvasEx() = default;
};

// The largest surface side in pixels: positions on it stay within a signed 32-bit value.
constexpr int64_t kMaxSurfaceSide = INT32_MAX;

class CCanvas final : public IViewerCanvasEx,
                      public IZoomScale,
                      public IUndoStackOwner,
                      public INavigationCanvas,
                      public ICanvasPageCacheEvents,
                      public IMediaPlayerOwner,
                      public IViewerThumbsOwner {
 public:
  explicit CCanvas(IViewerConfig* settings);
  ~CCanvas();
  CCanvas(const CCanvas&) = delete;
  CCanvas& operator=(const CCanvas&) = delete;

  void SetEventSink(IViewerEvents* sink) { m_sink = sink; }
  // The media operation: makes the player the viewer's active one; none deactivates it.
  void ActivateMedia(Media::IPlayer* player, int32_t page, const tq_rect* rect) {
    m_media.SetPlayer(player, page, rect);
  }
  CMediaPlayer& GetMediaPlayer() { return m_media; }
  // The live-note overlay: always when forced, otherwise only while it shows notes.
  CControllerDynNotes* GetLiveNotes(bool force) {
    return force || (m_liveNotes.GetVisibleKinds() != 0 && m_liveNotes.GetCount() != 0) ? &m_liveNotes
                                                                                        : nullptr;
  }
  // In the thumbnail view the page selection, made on first use; otherwise null.
  CViewerThumbs* GetThumbs();
  // The viewer that restores snapshots (not counted).
  void SetViewer(IViewer* viewer) { m_viewer = viewer; }

  // IViewerCanvas
  uint32_t GetContentWidth() override;
  uint32_t GetContentHeight() override;
  uint32_t GetScrollY() override { return m_scrollY; }
  void SetScrollY(uint32_t y) override;
  uint32_t GetScrollX() override { return m_scrollX; }
  void SetScrollX(uint32_t x) override;
  bool GetCoverPage() override { return m_cover; }
  void SetCoverPage(bool on) override;
  uint32_t GetRotation() override { return m_rotation; }
  void SetRotation(int32_t degrees) override;
  double GetZoom() override { return m_zoom; }
  void SetZoom(double zoom) override;
  bool ZoomStepAtCenter(bool out) override;
  uint32_t GetFitMode() override { return m_fitMode; }
  void SetFitMode(uint32_t mode) override;
  bool GetVertical() override { return m_vertical; }
  void SetVertical(bool on) override;
  uint32_t GetColumns() override { return m_columns; }
  void SetColumns(uint32_t columns) override;
  uint32_t GetColumnCount() override;
  uint32_t GetRowCount() override;
  int32_t GetCurrentPage() override { return m_currentPage; }
  uint32_t GetVisiblePageCount() override { return static_cast<uint32_t>(m_visible.size()); }
  int32_t GetVisiblePage(uint32_t index) override;
  bool GetPageRect(int32_t page, tq_rect& rect) override;
  bool GetPageMatrix(int32_t page, tq_matrix& matrix) override;
  uint32_t GetPageColumn(int32_t page) override;
  uint32_t GetPageRow(int32_t page) override;
  int32_t GetPageAt(uint32_t row, uint32_t column) override;
  int32_t PageAtPoint(uint32_t x, uint32_t y) override;
  void ViewToPage(int32_t page, const tq_point& in, tq_point& out) override;
  void PageToView(int32_t page, const tq_point& in, tq_point& out) override;
  void ScrollToPagePoint(int32_t page, const tq_point& point) override;
  void ShowRect(int32_t page, const tq_rect& rect, bool onlyIfHidden, bool zoomToIt) override;
  bool HistoryStep(bool back, bool doIt) override;
  void ClearHistory() override;
  void GoToDestination(int32_t page, double zoom, const tq_rect& rect, int32_t fitMode, bool fitRect,
                       bool keepX, bool keepY) override;

  // IViewerCanvas2
  IRefObject* GetCurrentObject() override { return m_currentObject.Get(); }
  int32_t GetCurrentObjectPage() override { return m_currentObjectPage; }
  void SetCurrentObject(IRefObject* object, int32_t page) override;
  void ReplaceCurrentObject(IRefObject* object, int32_t page) override;
  IZoomScale* GetZoomScale() override { return this; }
  IUndoStackEx* GetUndoStack() override { return &m_undo; }
  bool ZoomStep(bool out, int32_t x, int32_t y) override;
  bool ZoomAt(double zoom, int32_t x, int32_t y) override;
  bool SendCode(uint32_t code) override;
  bool SendEvent(IViewerEvent* event) override;
  IViewerEvents* GetEventSink() override { return m_sink; }

  // IViewerCanvasEx
  tq_point GetViewOrigin() override;
  const std::vector<int32_t>& GetVisiblePages() override { return m_visible; }
  void SetScrollPos(uint32_t x, uint32_t y) override;
  void GetPageSize(int32_t page, double& width, double& height) override;
  uint32_t GetPageCount() override { return m_pageCount; }
  IPageCache* GetPageCache() override { return m_cache.Get(); }
  void ClearPageCache(bool destroy) override { m_cache.Clear(destroy); }
  TComPtr<ID3D11Device> GetDevice() override;

  // INavigationCanvas
  tq_rect GetPageRect(int32_t page) override;
  tq_matrix GetPageMatrix(int32_t page) override;
  ViewSetup GetViewSetup() override;
  CAnchor* GetAnchor() override { return m_anchor.Get(); }
  bool IsNavigating() override { return m_navigating; }
  void SetNavigating(bool navigating) override { m_navigating = navigating; }
  void SetAnchor(CAnchor* anchor) override { m_anchor = ISmartPtr<CAnchor>(anchor); }
  void PositionByAnchor() override;
  void ApplyViewSetup(const ViewSetup& setup) override;
  void RestoreSnapshot(CViewerSnapshot* snapshot) override;
  uint32_t GetHistoryLimit() override;
  void GetViewSize(uint32_t& width, uint32_t& height) override;
  tq_point GetScrollPos() override { return {double(m_scrollX), double(m_scrollY)}; }
  void ScrollTo(int64_t x, int64_t y) override;
  void GetMargins(double& horizontal, double& vertical, double& pageGap) override;
  void GetZoomLimits(double& minimum, double& maximum) override;
  double GetPageScale() override;
  double GetFitZoom(int32_t fitMode) override { return ComputeFitZoom(static_cast<uint32_t>(fitMode)); }
  bool IsContinuous() override { return Continuous(); }
  void SetNavigationZoom(double zoom) override;

  // ICanvasPageCacheEvents
  void OnSecondaryCacheDropped() override;

  // IMediaPlayerOwner
  bool SendMediaPlayerEvent(IMediaPlayer* slot, uint32_t state) override;
  void SendMediaPlayerActivate(Media::IPlayer* player, bool activate) override;

  // IViewerThumbsOwner
  void OnThumbsSelectionChanged() override;

  CNavigationHistory& GetHistory() { return m_history; }

  // IZoomScale
  double GetMinZoom() override { return m_minZoom; }
  double GetMaxZoom() override { return m_maxZoom; }
  uint32_t GetStepCount() override { return static_cast<uint32_t>(m_steps.size()); }
  double GetStep(uint32_t index) override;
  void AddStep(double zoom) override;
  void ResetSteps(double minimum, double maximum, double first) override;

  // IUndoStackOwner
  void OnUndoEvent(uint32_t action) override;

  // The engine viewer's calls.
  void SetViewSize(uint32_t width, uint32_t height);
  void ShowDocument(IViewableDocument* document, int32_t page, bool keepPosition);
  void UpdateLayout(bool clearCache);
  bool SetCurrentPage(int32_t page, bool force) override;
  uint32_t GetViewWidth() const { return m_viewWidth; }
  uint32_t GetViewHeight() const { return m_viewHeight; }
  // The fit zoom of the fit mode (the zoom itself with mode 0 or no pages).
  double ComputeFitZoom(uint32_t mode);

 private:
  struct PageEntry {
    int32_t x, y;
    uint32_t width, height;
    double pageWidth, pageHeight;
  };
  enum ScrollReason { ReasonLayout = 7, ReasonScroll = 8 };

  bool Continuous() const;
  uint32_t ViewMode() const;
  bool HasPages() const { return !m_layout.empty(); }
  void CheckPage(int32_t page) const;
  // Lays the pages out at the zoom; false when the surface would pass the largest side.
  bool LayOut(double zoom, int64_t& widest);
  void ComputeLineExtents();
  void PositionView(uint32_t x, uint32_t y, ScrollReason reason);
  void UpdateVisiblePages(bool keepCurrent);
  void MakeAnchor(double viewX, double viewY, bool keepPage);
  void AnchorScroll(uint32_t& x, uint32_t& y);
  void ClearAnchorKeepPage() {
    if (m_anchor) m_anchor->SetKeepPage(false);
  }
  void DropAnchor() { m_anchor.Reset(); }
  void RenewCache();
  int64_t StackingOffset(const PageEntry& e) const { return m_vertical ? e.y : e.x; }
  void ScrollWithEvent(uint32_t x, uint32_t y);

  uint32_t m_rotation = 0;
  bool m_cover = false;
  bool m_continuous = true;
  bool m_vertical = true;
  uint32_t m_contentWidth = 0;
  uint32_t m_contentHeight = 0;
  uint32_t m_viewWidth = 0;
  uint32_t m_viewHeight = 0;
  uint32_t m_scrollY = 0;
  uint32_t m_scrollX = 0;
  uint32_t m_columns = 1;
  uint32_t m_lineOffset = 0;
  uint32_t m_lineWidth = 0;
  uint32_t m_lineHeight = 0;
  uint32_t m_effectiveColumns = 1;
  double m_zoom = 1.0;
  double m_largestWidth = 0;
  double m_largestHeight = 0;
  uint32_t m_fitMode = 0;
  int32_t m_currentPage = -1;
  double m_resolution = 72.0;
  uint32_t m_pageCount = 0;
  // Per line, its size in px (view mode 4).
  std::vector<tq_point> m_lineSizes;
  std::vector<PageEntry> m_layout;
  // Per page, the index of its line.
  std::vector<uint32_t> m_pageLine;
  std::vector<int32_t> m_visible;
  bool m_navigating = false;
  ISmartPtr<CAnchor> m_anchor;
  CNavigationHistory m_history;
  CCanvasPageCache m_cache;
  std::unique_ptr<CViewerThumbs> m_thumbs;
  CMediaPlayer m_media;
  IViewer* m_viewer = nullptr;
  IViewerConfig* m_settings;
  IViewerEvents* m_sink = nullptr;
  ISmartPtr<IRefObject> m_currentObject;
  int32_t m_currentObjectPage = -1;
  CUndoStack m_undo;
  CControllerDynNotes m_liveNotes;
  double m_minZoom = 0.1;
  double m_maxZoom = 10.0;
  std::vector<double> m_steps;
  TComPtr<ID3D11Device> m_device;
};

}  // namespace TQ::Viewer
