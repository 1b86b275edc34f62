#include "engine/winrt/viewer_control/viewport.h"

#include <algorithm>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/drawing_context.h"
#include "engine/os/dispatcher.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/image_context/image_context.h"
#include "engine/winrt/viewer/pdf_orvane_control_events.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/d2d/d2d1.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"
#include "tq/uwp/viewer/pdf_orvane_control_events.h"

namespace TQ::UWP::Viewer {

using EngineEvent = TQ::Viewer::IViewerEvent;

namespace {

// An application handler's failure that this side ends goes to the application's
// unhandled-exception event first.
template <class Raise>
void RaiseReported(Raise&& raise) {
  try {
    raise();
  } catch (...) {
    Platform::ReportUnhandledException(Platform::CurrentExceptionResult());
    throw;
  }
}

}  // namespace

// One queued redraw. It reaches the viewport only through `viewport`, which the viewport's
// destructor voids before it revokes the call and frees it.
class CRedrawCall final : public CBaseMemObject {
 public:
  CRedrawCall(CViewport* owner, uint32_t request) : viewport(owner), request(request) {}

  static void Run(void* context) {
    auto* call = static_cast<CRedrawCall*>(context);
    CViewport* owner = call->viewport;
    const uint32_t request = call->request;
    if (owner) owner->Unlink(call);
    delete call;
    if (owner) owner->Redraw(request);
  }

  CViewport* viewport;
  const uint32_t request;
  CRedrawCall* next = nullptr;
};

CViewport::CViewport() {
  try {
    m_dispatcher = OS::CDispatcher::GetForCurrentThread();
    m_viewer = CApp::Instance()->GetFactory()->CreateViewer();
    auto* host = dynamic_cast<TQ::Viewer::IViewerEx*>(m_viewer.Get());
    if (!host) ThrowEngineError(ErrorInvalidUse);
    host->SetHostSink(this, 1);
    TQ::Viewer::IViewerConfig* config = m_viewer->GetConfig();
    // The viewer always draws through its own buffer of the view's size, with 32 MiB of pages.
    config->SetPageLayer(true);
    config->SetCacheSize(32);
    m_context = CApp::Instance()->GetFactory()->CreateDrawingContext(1);
  } catch (...) {
    // The viewport lacks what was not made; the control's operations fail on it.
  }
}

CViewport::~CViewport() {
  // The typed events are the control's: with it they go out of use, and let go of the
  // application's handlers.
  if (m_typedEvents) m_typedEvents->Close();
  while (CRedrawCall* call = m_queued) {
    m_queued = call->next;
    call->viewport = nullptr;
    if (m_dispatcher) m_dispatcher->Revoke(call);
    delete call;
  }
  m_context.Reset();
  // The editor calls nobody back once the viewport has gone.
  if (m_editor) {
    m_editor->SetCaretCallback(nullptr);
    m_editor = nullptr;
  }
  if (m_viewer) {
    if (auto* host = dynamic_cast<TQ::Viewer::IViewerEx*>(m_viewer.Get())) host->SetHostSink(nullptr, 1);
  }
  m_viewer.Reset();
  m_surface.Reset();
  m_control = {};
}

void CViewport::Unlink(CRedrawCall* call) {
  for (CRedrawCall** at = &m_queued; *at; at = &(*at)->next) {
    if (*at == call) {
      *at = call->next;
      return;
    }
  }
}

size_t CViewport::GetQueuedCount() const {
  size_t n = 0;
  for (CRedrawCall* c = m_queued; c; c = c->next) ++n;
  return n;
}

void CViewport::SetControl(PDFOrvaneControl* control) {
  m_control = Platform::CWeakRef<PDFOrvaneControl>(control);
}

Platform::CRuntimePtr<PDFOrvaneControl> CViewport::Control() const { return m_control.Resolve(); }

int32_t CViewport::GetSurfaceWidth() const { return m_surface ? m_surface->GetWidth() : 0; }
int32_t CViewport::GetSurfaceHeight() const { return m_surface ? m_surface->GetHeight() : 0; }

void CViewport::SetViewport(int32_t width, int32_t height) {
  try {
    ControlLog(5, "Viewport: ", width, " x ", height);
    if (!m_viewer) return;
    TComPtr<ID3D11Device> device = m_viewer->GetCanvas()->GetDevice();
    if (!device) {
      m_surface.Reset();
      return;
    }
    Platform::CRuntimePtr<Graphics::CImageContext> made =
        Graphics::CImageContext::Create(width, height, device.Get());
    // A size no surface can have keeps the surface there is, as a failed build does.
    if (made) m_surface = made;
  } catch (...) {
  }
}

void CViewport::SetView(int32_t width, int32_t height) {
  try {
    ControlLog(5, "View: ", width, " x ", height, ", img is ", static_cast<bool>(m_surface));
    if (m_surface) m_surface->SetUpdateSize(width, height);
    if (m_viewer) {
      m_viewer->SetViewSize(static_cast<uint32_t>(std::max(width, 0)),
                            static_cast<uint32_t>(std::max(height, 0)));
    }
  } catch (...) {
  }
}

Platform::Xaml::CSurfaceImageSource* CViewport::GetImageSource() const {
  return m_surface ? m_surface->GetImageSource() : nullptr;
}

bool CViewport::OnEvent(EngineEvent* event) {
  try {
    const uint32_t kind = event->GetType();
    Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
    switch (kind) {
      case TQ::Viewer::viewer_event_doc_attach:
        if (control) SynchroniseDocument(control.Get());
        break;
      case TQ::Viewer::viewer_event_invalidate:
        ControlLog(5, "viewer_event_invalidate");
        AsyncRedraw(0, false, true);
        break;
      case TQ::Viewer::viewer_event_active_page:
        UpdateIndicators();
        break;
      case TQ::Viewer::viewer_event_layout:
        if (control) UpdateScrollRanges(control.Get());
        UpdateIndicators();
        UpdateNavigationButtons();
        break;
      case TQ::Viewer::viewer_event_view:
        if (control) UpdateScrollPositions(control.Get());
        break;
      case TQ::Viewer::viewer_event_media_activate:
        // The player's video shows in the control's media host while the player is active.
        if (auto* media = dynamic_cast<TQ::Viewer::IViewerEvent_MediaPlayerActivate*>(event);
            control && media && media->GetPlayer()) {
          control->ShowMediaHost(media->IsActivate());
        }
        break;
      case TQ::Viewer::viewer_event_text_editor_activate:
        // Followed also while the control goes, so that no ended editor is kept.
        OnEditorActivate(control.Get(), event);
        break;
      default:
        break;
    }
    if (control) Deliver(control.Get(), event);
  } catch (...) {
    // A failing reaction or application handler costs the rest of this event only.
  }
  return true;
}

PDFOrvaneControlEvents* CViewport::GetTypedEvents() {
  if (!m_typedEvents) m_typedEvents = PDFOrvaneControlEvents::Create();
  return m_typedEvents.Get();
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CViewport::GetTypedEventsObject() {
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(GetTypedEvents());
}

void CViewport::Deliver(PDFOrvaneControl* control, EngineEvent* event) {
  // Without a handler to call no argument object is made.
  if (m_typedEvents ? !m_typedEvents->GetImplementation()->HasHandlers() : !control->HasViewerEventHandlers())
    return;
  // A popup event names no document: its annotation belongs to the one the viewer shows.
  ISmartPtr<TQ::IBaseDocument> shown;
  if (event->GetType() == TQ::Viewer::viewer_event_popup && m_viewer) {
    if (ISmartPtr<TQ::Viewer::IViewableDocument> viewable = m_viewer->GetDocument())
      shown = ISmartPtr<TQ::IBaseDocument>::Adopt(viewable->GetDocument());
  }
  Platform::CRuntimePtr<UWP::Viewer::IViewerEvent> args = CreateViewerEventArgs(event, shown.Get(), m_viewer.Get());
  // The engine event goes when this call returns: the argument object goes out of use with it.
  CViewerEventDelivery delivery(args.Get());
  // A failing handler ends this event's delivery only (OnEvent drops the failure): the engine
  // still reads the answer the handlers before it gave, and later events are raised as before.
  if (m_typedEvents) {
    Platform::CRuntimePtr<PDFOrvaneControlEvents> typed = m_typedEvents;
    RaiseReported([&] { DispatchViewerEvent(typed.Get(), args.Get()); });
  } else {
    RaiseReported([&] { control->RaiseViewerEvents(args.Get()); });
  }
}

void CViewport::SynchroniseDocument(PDFOrvaneControl* control) {
  control->ShowDrawProgress(true);
  ISmartPtr<TQ::Viewer::IViewableDocument> shown = m_viewer ? m_viewer->GetDocument() : nullptr;
  if (shown.Get() != control->GetDocumentProvider()) control->SetDocumentFromViewer(shown.Get());
}

void CViewport::UpdateScrollRanges(PDFOrvaneControl* control) {
  if (!m_viewer) return;
  if (!control->enableBarScroll) {
    control->SetIndicatorVisibility(true, false);
    control->SetIndicatorVisibility(false, false);
  } else {
    TQ::Viewer::IViewerCanvasEx* canvas = m_viewer->GetCanvas();
    const uint32_t scrollStep = m_viewer->GetConfig()->GetScrollStep();
    for (const bool vertical : {true, false}) {
      const double content = vertical ? canvas->GetContentHeight() : canvas->GetContentWidth();
      const double view =
          control->DipsToPixels(vertical ? control->GetActualHeight() : control->GetActualWidth());
      control->SetScrollBarRange(vertical, content, view, scrollStep);
    }
  }
  control->UpdateHistoryButtons();
}

void CViewport::UpdateScrollPositions(PDFOrvaneControl* control) {
  if (!m_viewer) return;
  TQ::Viewer::IViewerCanvasEx* canvas = m_viewer->GetCanvas();
  control->SetScrollBarValue(true, canvas->GetScrollY());
  control->SetScrollBarValue(false, canvas->GetScrollX());
  UpdateNavigationButtons();
  control->UpdateHistoryButtons();
}

void CViewport::UpdateIndicators() {
  try {
    Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
    if (!control || !m_viewer) return;
    ISmartPtr<TQ::Viewer::IViewableDocument> document = m_viewer->GetDocument();
    TQ::Viewer::IViewerCanvasEx* canvas = m_viewer->GetCanvas();
    if (control->enablePageIndicator) {
      if (document) {
        const int32_t current = canvas->GetCurrentPage();
        SetPageIndicator(control.Get(), current < 0 ? 0 : static_cast<uint32_t>(current) + 1,
                         document->GetPageCount());
      } else {
        SetPageIndicator(control.Get(), 0, 0);
      }
    }
    if (control->enableZoomButtons && document) {
      const double percent = canvas->GetZoom() * 100.0;
      const uint32_t whole = percent >= 0 && percent < 4294967295.0 ? static_cast<uint32_t>(percent) : 0;
      control->SetZoomText(std::to_string(whole) + "%");
    }
  } catch (...) {
  }
}

void CViewport::SetPageIndicator(PDFOrvaneControl* control, uint32_t page, uint32_t count) {
  control->SetPageIndicatorText(std::to_string(page), std::to_string(count));
}

void CViewport::UpdateNavigationButtons() {
  try {
    Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
    if (!control || !m_viewer) return;
    ISmartPtr<TQ::Viewer::IViewableDocument> document = m_viewer->GetDocument();
    if (!document) return;
    TQ::Viewer::IViewerCanvasEx* canvas = m_viewer->GetCanvas();
    const uint32_t count = document->GetPageCount();
    const int32_t currentSigned = canvas->GetCurrentPage();
    const uint32_t current = currentSigned < 0 ? 0 : static_cast<uint32_t>(currentSigned);
    const uint32_t last = count == 0 ? 0 : count - 1;
    bool previous = false, next = false;
    if (control->enableNavigationButtons) {
      if (control->enableOffshoreButtons) {
        previous = next = true;
      } else if (control->snapToPageNavigationButtons) {
        previous = current != 0;
        next = current != last;
      } else {
        const uint32_t mode = m_viewer->GetConfig()->GetViewMode();
        if (mode == 3 || mode == 4) {
          previous = current != 0;
          next = current < last;
        }
        const bool vertical = canvas->GetVertical();
        const double position = vertical ? canvas->GetScrollY() : canvas->GetScrollX();
        const double content = vertical ? canvas->GetContentHeight() : canvas->GetContentWidth();
        const double view =
            control->DipsToPixels(vertical ? control->GetActualHeight() : control->GetActualWidth());
        if (position != 0) previous = true;
        if (position < content - view) next = true;
      }
    } else if (control->enableOffshoreButtons) {
      previous = current == 0;
      next = current == last;
    }
    control->SetNavigationButtons(previous, next);
  } catch (...) {
  }
}

void CViewport::AsyncRedraw(uint32_t request, bool showProgress, bool high) {
  ControlLog(6, "Async Redraw: ", request, ", p: ", m_pending, ", s: ", m_suspended, ", h: ", high);
  if (m_suspended) return;
  Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
  if (!control) return;
  if (request == 0) {
    if (m_pending) return;
    m_pending = true;
  }
  try {
    if (showProgress) control->ShowDrawProgress(true);
    if (!m_dispatcher) ThrowEngineError(ErrorInvalidUse);
    auto* call = new CRedrawCall(this, request);
    try {
      m_dispatcher->Post(high ? OS::DispatchPriority::High : OS::DispatchPriority::Idle, &CRedrawCall::Run,
                         call);
    } catch (...) {
      delete call;
      throw;
    }
    call->next = m_queued;
    m_queued = call;
  } catch (...) {
    ControlLog(4, "Async Redraw failed");
  }
}

void CViewport::Redraw(uint32_t request) {
  ControlLog(6, "Redraw num:", request, ", img is ", static_cast<bool>(m_surface));
  if (request == 0) m_pending = false;
  // The control stays alive until this redraw ends, whatever its handlers do.
  Platform::CRuntimePtr<PDFOrvaneControl> control = Control();
  if (!control || m_suspended || !m_surface || !m_viewer || !m_context) return;
  if (request == 0) {
    m_request = m_request >= 65535 ? 1 : m_request + 1;
  } else if (request != m_request) {
    return;
  }
  ID2D1DeviceContext* target = nullptr;
  try {
    target = m_surface->BeginDraw();
    if (!target) {
      const int32_t width = m_surface->GetWidth();
      const int32_t height = m_surface->GetHeight();
      control->RebuildSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      control->ApplyViewSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      if (m_surface) target = m_surface->BeginDraw();
      if (!target) {
        control->ShowDrawProgress(false);
        return;
      }
    }
  } catch (...) {
    return;
  }
  // From here the surface is open: it is closed whatever the drawing does.
  Platform::CRuntimePtr<Graphics::CImageContext> surface = m_surface;
  try {
    RaiseReported([&] { control->RaiseControlEvent(259); });
    m_context->SetD2DTarget(target);
    const bool unfinished = m_viewer->Draw(m_context.Get(), request == 0, nullptr);
    if (unfinished) {
      AsyncRedraw(m_request, true, false);
    } else {
      control->ShowDrawProgress(false);
      RaiseReported([&] { control->RaiseControlEvent(260); });
    }
  } catch (...) {
  }
  try {
    m_context->SetD2DTarget(nullptr);
  } catch (...) {
  }
  surface->EndDraw(false);
}

}  // namespace TQ::UWP::Viewer
