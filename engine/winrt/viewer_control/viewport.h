#pragma once
// The bridge between one viewer control and its engine viewer: it makes the viewer, is its only
// event sink, owns the drawing context and the on-screen surface, keeps the control's overlay in
// step with the viewer and redraws the surface on the control's thread.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/viewer_event.h"
#include "platform/rt/rt_object.h"

namespace TQ {
namespace Graphics {
class ID2DContext;
}
namespace OS {
class CDispatcher;
}
namespace Viewer {
class IViewer;
}
namespace Platform::Xaml {
class CKeyEventArgs;
class CSurfaceImageSource;
}  // namespace Platform::Xaml
namespace UWP {
class PDFOrvaneControl;
namespace Graphics {
class CImageContext;
}

namespace Viewer {

class CRedrawCall;
class PDFOrvaneControlEvents;

class CViewport final : public TQ::Viewer::IViewerEvents,
                        public TQ::Viewer::ITextEditCallback,
                        public CBaseMemObject {
 public:
  // Makes the engine viewer and the drawing context; a failure leaves the member that failed and
  // those after it empty.
  CViewport();
  // Voids and revokes every queued redraw, then lets go of the drawing context, the viewer, the
  // surface and the control, in this order.
  ~CViewport();
  CViewport(const CViewport&) = delete;
  CViewport& operator=(const CViewport&) = delete;

  // Held weakly: every operation does nothing further once the control has gone.
  void SetControl(PDFOrvaneControl* control);
  // A new surface of that pixel size over the canvas's device. A size the surface cannot have
  // keeps the old surface.
  void SetViewport(int32_t width, int32_t height);
  void SetView(int32_t width, int32_t height);
  Platform::Xaml::CSurfaceImageSource* GetImageSource() const;

  // Always true: failures of the reactions and of the application's handlers are dropped.
  bool OnEvent(TQ::Viewer::IViewerEvent* event) override;
  void UpdateIndicators();
  void UpdateNavigationButtons();

  // Queues Redraw(request) on the control's dispatcher: request 0 is a new picture (coalesced
  // while one is pending), others continue the picture of that number at idle priority.
  void AsyncRedraw(uint32_t request, bool showProgress, bool high);
  void Redraw(uint32_t request);

  TQ::Viewer::IViewer* GetViewer() const { return m_viewer.Get(); }
  // The control's typed events, made on the first call. From then on the engine's events reach the
  // application through them instead of the control's untyped event. Closed when the viewport goes.
  PDFOrvaneControlEvents* GetTypedEvents();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTypedEventsObject();
  bool HasTypedEvents() const { return static_cast<bool>(m_typedEvents); }
  Graphics::CImageContext* GetSurface() const { return m_surface.Get(); }
  int32_t GetSurfaceWidth() const;
  int32_t GetSurfaceHeight() const;
  bool GetSuspended() const { return m_suspended; }
  void SetSuspended(bool suspended) { m_suspended = suspended; }
  uint32_t GetRequestCounter() const { return m_request; }
  bool IsPending() const { return m_pending; }
  // Redraw calls queued and not yet run.
  size_t GetQueuedCount() const;

  // In-page text editor bridge: the control's text box follows the active engine editor, and
  // what is typed into the box goes to the editor. Each swallows its failures.
  // The editor's caret, selection or box changed: the text box moves, turns and selects with it.
  void OnTextEditCallback(uint32_t reason);
  // The text box's whole text after a change: what was typed at its caret goes to the editor.
  void OnTextInput(const std::u16string& text);
  // A key of the window while the editor is on; true when the engine took it.
  bool OnEditorKeyDown(Platform::Xaml::CKeyEventArgs* args);
  // The active editor (not counted), or null.
  TQ::Viewer::IRichTextEditorEx* GetActiveEditor() const { return m_editor; }
  void OnCaretChanged(TQ::Viewer::ITextEditorView* editor, bool userInput) override;

 private:
  friend class CRedrawCall;

  Platform::CRuntimePtr<PDFOrvaneControl> Control() const;
  void Unlink(CRedrawCall* call);
  // Hands the event to the application as its argument object.
  void Deliver(PDFOrvaneControl* control, TQ::Viewer::IViewerEvent* event);
  void SynchroniseDocument(PDFOrvaneControl* control);
  void UpdateScrollRanges(PDFOrvaneControl* control);
  void UpdateScrollPositions(PDFOrvaneControl* control);
  void SetPageIndicator(PDFOrvaneControl* control, uint32_t page, uint32_t count);
  // Event 32770: an editor became active (or none is).
  void OnEditorActivate(PDFOrvaneControl* control, TQ::Viewer::IViewerEvent* event);

  Platform::CWeakRef<PDFOrvaneControl> m_control;
  Platform::CRuntimePtr<Graphics::CImageContext> m_surface;
  ISmartPtr<TQ::Viewer::IViewer> m_viewer;
  ISmartPtr<TQ::Graphics::ID2DContext> m_context;
  ISmartPtr<OS::CDispatcher> m_dispatcher;
  uint32_t m_request = 1;
  bool m_suspended = false;
  bool m_pending = false;
  // Queued redraws; each one knows the viewport only through this list, which the destructor
  // empties after revoking them, so that none can run against a viewport that has gone.
  CRedrawCall* m_queued = nullptr;
  // In-page text editor bridge.
  TQ::Viewer::IRichTextEditorEx* m_editor = nullptr;
  // While the bridge itself sets the text box's text, its change is not typing.
  bool m_settingEditorText = false;
  Platform::CRuntimePtr<PDFOrvaneControlEvents> m_typedEvents;
};

}  // namespace Viewer
}  // namespace UWP
}  // namespace TQ
