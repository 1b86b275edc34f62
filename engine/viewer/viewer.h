#pragma once
// The engine viewer behind one viewer control: it attaches a viewable document, lays it out on
// its canvas, draws the visible pages progressively into the host's drawing context, routes
// pointer and key input (app first, then the active tool, then the document controller) and is
// the first receiver of every event the viewer's parts raise.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/tools/auto_scroller.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/viewer/viewer_snapshot.h"

namespace TQ {
namespace Graphics {
class IDrawingContext;
class IBitmapDataEx;
}  // namespace Graphics
namespace Media {
class IPlayer;
}
namespace Viewer {

class ICacheData;
class IViewableDocument;
class IViewerDocController;
class ITool;
class CPagePass;

// The parts of a viewer that runtime objects stand for. Each has a generation that the viewer
// bumps when it drops or replaces the part, so that an object made for an older generation can
// tell its part is gone instead of reaching it. `Viewer` counts the viewer itself: its host bumps
// it when it lets the viewer go.
enum class ViewerPart : uint32_t { Viewer = 0, Document, Tool, Notes, Editor, Player, Count };

class IViewer : public IRefObject {
 public:
  // With a reference for the caller, or null.
  virtual ISmartPtr<IViewableDocument> GetDocument() = 0;
  // Null detaches. A failing attach leaves the viewer empty and raises.
  virtual void AttachDocument(IViewableDocument* document) = 0;
  virtual void RestoreSnapshot(IViewerSnapshot* snapshot) = 0;
  virtual void SwitchDocument(IViewableDocument* document, uint32_t page, bool keepHistory) = 0;
  virtual ISmartPtr<IViewerSnapshot> CreateSnapshot() = 0;
  virtual uint32_t GetViewWidth() = 0;
  virtual uint32_t GetViewHeight() = 0;
  virtual void SetViewSize(uint32_t width, uint32_t height) = 0;
  // One step of drawing; true while pages are still being rendered. Without a target the viewer
  // draws into a bitmap of its own.
  virtual bool Draw(Graphics::IDrawingContext* target, bool restart, const tq_rect* clip) = 0;
  virtual void ShowPage(int32_t page, bool keepPosition) = 0;
  virtual void Refresh(bool clearCache, bool reloadController) = 0;
  // The members, handed out without a reference.
  virtual IViewerCanvasEx* GetCanvas() = 0;
  virtual IViewerConfig* GetConfig() = 0;
  virtual uint32_t GetToolMode() = 0;
  virtual void SetToolMode(uint32_t mode) = 0;
  virtual void SetFocused(bool active) = 0;
  virtual bool OnPointer(int32_t x, int32_t y, uint32_t flags) = 0;
  virtual bool OnKey(uint32_t key, uint32_t flags) = 0;
  virtual bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) = 0;
  virtual bool ActivateMedia(Media::IPlayer* player, int32_t page, const tq_rect* rect) = 0;
  // The page fitted into width × height, neither side above kMaxRenderSide.
  virtual ISmartPtr<Graphics::IBitmapDataEx> RenderPage(uint32_t page, uint32_t width, uint32_t height) = 0;
  // Raises ErrorInvalidUse once the host locked its sink.
  virtual void SetEventSink(IViewerEvents* sink) = 0;
  virtual uint64_t GetPartGeneration(ViewerPart part) const noexcept = 0;
  virtual void BumpPartGeneration(ViewerPart part) noexcept = 0;

 protected:
  ~IViewer() = default;
};

class IViewerEx {
 public:
  // Flags bit 0 locks the sink against SetEventSink.
  virtual void SetHostSink(IViewerEvents* sink, uint32_t flags) = 0;
  virtual void* GetRenderDevice() = 0;
  // The own target's pixels, or null when there is none.
  virtual ICacheData* GetOwnTargetCache() = 0;

 protected:
  ~IViewerEx() = default;
};

// The largest bitmap side the viewer renders.
constexpr uint32_t kMaxRenderSide = 16384;

class CViewer final : public CRefCounter<IViewer>, public IViewerEvents, public IViewerEx {
 public:
  CViewer();

  ISmartPtr<IViewableDocument> GetDocument() override;
  void AttachDocument(IViewableDocument* document) override;
  void RestoreSnapshot(IViewerSnapshot* snapshot) override;
  void SwitchDocument(IViewableDocument* document, uint32_t page, bool keepHistory) override;
  ISmartPtr<IViewerSnapshot> CreateSnapshot() override;
  uint32_t GetViewWidth() override { return m_viewWidth; }
  uint32_t GetViewHeight() override { return m_viewHeight; }
  void SetViewSize(uint32_t width, uint32_t height) override;
  bool Draw(Graphics::IDrawingContext* target, bool restart, const tq_rect* clip) override;
  void ShowPage(int32_t page, bool keepPosition) override;
  void Refresh(bool clearCache, bool reloadController) override;
  IViewerCanvasEx* GetCanvas() override { return &m_canvas; }
  IViewerConfig* GetConfig() override { return &m_settings; }
  uint32_t GetToolMode() override { return m_toolMode; }
  void SetToolMode(uint32_t mode) override;
  void SetFocused(bool active) override;
  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  bool OnKey(uint32_t key, uint32_t flags) override;
  bool OpenPopup(uint32_t page, IRefObject* annotation, bool show) override;
  bool ActivateMedia(Media::IPlayer* player, int32_t page, const tq_rect* rect) override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderPage(uint32_t page, uint32_t width, uint32_t height) override;
  void SetEventSink(IViewerEvents* sink) override;
  uint64_t GetPartGeneration(ViewerPart part) const noexcept override;
  void BumpPartGeneration(ViewerPart part) noexcept override;
  uint32_t GetPageCount() { return m_canvas.GetPageCount(); }

  bool OnEvent(IViewerEvent* event) override;

  void SetHostSink(IViewerEvents* sink, uint32_t flags) override;
  void* GetRenderDevice() override { return nullptr; }
  ICacheData* GetOwnTargetCache() override;

  // The key after the settings' key scheme (0-4); codes above 255 pass unchanged under the
  // schemes that keep codes and become 0 under the two table schemes.
  static uint32_t TranslateKey(uint32_t scheme, uint32_t key);

  IViewerDocController* GetController() { return m_controller.Get(); }
  // The object the viewer registers as the observer of its documents.
  IRefObject* GetObserver() { return m_observer.Get(); }
  CAutoScroller& GetAutoScroller() { return m_scroller; }
  ITool* GetTool() { return m_tool.Get(); }
  // Redraws that moved the page layer's picture and drew only what the move uncovered.
  uint32_t GetMovedRedraws() const { return m_movedRedraws; }

 private:
  ~CViewer() override;

  // Each entry point runs on the thread that made the viewer.
  void CheckThread() const;
  void CheckNotSending() const;
  void AttachStep(IViewableDocument* document);
  void StopAutoScroll() { m_scroller.Stop(); }
  bool ToolActiveFlag();
  void ToolGetsController();
  bool DrawPages(Graphics::IDrawingContext* layer, bool restart, const tq_rect* clip);
  void ApplyRenderOptions(Graphics::IDrawingContext* context);
  // What the page layer's picture depends on besides the view's position.
  struct LayerState {
    double zoom = 0;
    uint32_t rotation = 0;
    uint32_t width = 0, height = 0;
    const void* document = nullptr;
    const void* controller = nullptr;
    uint32_t numbers[14] = {};
    uint8_t colours[4][3] = {};
    bool operator==(const LayerState&) const = default;
  };
  LayerState CurrentLayerState();
  // Moves the layer's finished picture by the view's move since it was drawn and lists the strips
  // the move uncovered; false when the picture is to be drawn whole.
  bool MoveLayer();
  // The next step of the uncovered strips' pass; true while strips remain.
  bool DrawStrips();
  void DrawFinished(Graphics::IDrawingContext* target, Graphics::IDrawingContext* layer);
  void DrawHighlight(Graphics::IDrawingContext* target);
  void DropPass();
  bool Forward(IViewerEvent* event);

  uint32_t m_hostFlags = 0;
  uint32_t m_viewWidth = 0;
  uint32_t m_viewHeight = 0;
  CViewerConfig m_settings;
  CCanvas m_canvas;
  bool m_layerDirty = true;
  ISmartPtr<Graphics::IDrawingContext> m_pageLayer;
  // The layer holds a finished picture of the pages, drawn at m_layerOrigin in m_layerState.
  bool m_layerFinished = false;
  tq_point m_layerOrigin{0, 0};
  LayerState m_layerState;
  // Where the view's top left pixel is kept in the layer: a move without a tool shifts the view
  // over the pixels instead of moving them, and a whole pass starts again from 0, 0.
  int32_t m_layerShiftX = 0;
  int32_t m_layerShiftY = 0;
  // Since the layer's pass began, every invalidation came from a move of the view.
  bool m_layerMoveOnly = false;
  // The last event was a move of the view: the invalidation that follows it is the move's own.
  bool m_viewMoved = false;
  // The strips of the layer a move uncovered, the one being drawn and the bitmap it is drawn in.
  std::vector<tq_rect> m_strips;
  size_t m_stripAt = 0;
  ISmartPtr<Graphics::IDrawingContext> m_stripLayer;
  uint32_t m_movedRedraws = 0;
  ISmartPtr<Graphics::IDrawingContext> m_ownTarget;
  std::unique_ptr<CPagePass> m_pass;
  IViewerEvents* m_hostSink = nullptr;
  uint32_t m_toolMode = 0;
  std::atomic<uint64_t> m_partGenerations[static_cast<size_t>(ViewerPart::Count)] = {};
  ISmartPtr<ITool> m_tool;
  CAutoScroller m_scroller{this};
  ISmartPtr<IViewableDocument> m_document;
  ISmartPtr<IViewerDocController> m_controller;
  // Sends to the host in progress: a handler may call back, but not replace the document.
  uint32_t m_sendDepth = 0;
  // What the viewer registers with the documents it shows: they count it, and counting the
  // viewer itself would keep the viewer and its document alive through each other.
  ISmartPtr<IRefObject> m_observer;
  // Snapshots handed out; their histories are broken when the document goes.
  CSnapshotRegistry m_snapshots;
  std::thread::id m_thread;
};

}  // namespace Viewer
}  // namespace TQ
