/*
 * Builds the application, dispatcher and virtual clock on the calling thread and drives one viewer
 * control through them. Activate hooks a handler that stores each event's kind in a shared list,
 * and Count and PumpUntilPicture read that list. Queued work runs when a pump method or Release is
 * called, so a test calls Activate, lays the control out and then pumps before it reads the
 * picture through Snapshot. OpenViewable stands apart and turns a file path into a document the
 * control can show.
 */
#include "tests/winrt/support/ui_host.h"

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/image_context/image_context.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/application.h"
#include "platform/xaml/display_information.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP::Testing {

CUiHost::CUiHost(float dpi) {
  m_application = Platform::Xaml::CApplication::Create();
  m_dispatcher = Platform::CCoreDispatcher::GetForCurrentThread();
  m_clock = std::make_unique<OS::CVirtualClock>();
  SetDpi(dpi);
}

// The control goes first, while the dispatcher and clock still exist, because Release runs the
// calls its going leaves queued. The application is closed last.
CUiHost::~CUiHost() {
  Release();
  m_clock.reset();
  m_dispatcher.Reset();
  if (m_application) m_application->Close();
  m_application.Reset();
}

PDFOrvaneControl* CUiHost::Activate() {
  Platform::CRuntimePtr<Platform::IRuntimeObject> made = UWP::ActivateInstance(u"TQ.UWP.PDFOrvaneControl");
  control = Platform::CRuntimePtr<PDFOrvaneControl>(Platform::RtCast<PDFOrvaneControl>(made.Get()));
  // An object of another class ends here as a runtime error, so the caller never gets a null
  // control.
  if (!control) Platform::ThrowRuntimeError(Platform::kFail);
  control->AddViewerEvent([this](Viewer::IViewerEvent* args) {
    const int32_t kind = args->GetKind();
    // The kind is stored before the callbacks run, so a callback that calls Count already sees the
    // event being delivered.
    events.push_back(kind);
    if (onEvent) onEvent(kind);
    if (onArgs) onArgs(args);
  });
  return control.Get();
}

void CUiHost::Layout(double width, double height) {
  if (control) control->Arrange(Platform::Size{static_cast<float>(width), static_cast<float>(height)});
}

void CUiHost::SetDpi(float dpi) { m_application->GetDisplayInformation()->SetLogicalDpi(dpi); }

uint32_t CUiHost::Pump(uint32_t maxCalls) { return m_dispatcher->RunUntilIdle(maxCalls); }

bool CUiHost::PumpUntilPicture(uint32_t maxCalls) {
  // Only a picture finished after this point counts. With two 260 events already stored, the loop
  // waits for the third.
  const size_t before = Count(260);
  for (uint32_t i = 0; i < maxCalls; ++i) {
    if (Count(260) > before) return true;
    if (!m_dispatcher->RunOne()) break;
  }
  // Looks once more, since the last permitted call may have been the one that delivered the event.
  return Count(260) > before;
}

void CUiHost::Advance(uint32_t milliseconds) { m_clock->Advance(milliseconds); }

void CUiHost::Release() {
  // The reference is dropped before pumping, so that calls queued by the control's destruction are
  // run too. From here Surface returns null and Snapshot is empty.
  control.Reset();
  if (m_dispatcher) m_dispatcher->RunUntilIdle();
}

Platform::Xaml::CSurfaceImageSourceNative* CUiHost::Surface() const {
  if (!control || !control->GetViewport()) return nullptr;
  Graphics::CImageContext* surface = control->GetViewport()->GetSurface();
  return surface ? surface->GetImageSource()->Native() : nullptr;
}

Platform::Xaml::CSurfaceSnapshot CUiHost::Snapshot() const {
  Platform::Xaml::CSurfaceImageSourceNative* surface = Surface();
  return surface ? surface->Snapshot() : Platform::Xaml::CSurfaceSnapshot{};
}

size_t CUiHost::Count(int32_t kind) const {
  size_t n = 0;
  for (int32_t k : events) n += k == kind;
  return n;
}

Platform::CRuntimePtr<Viewer::ViewableDocument> OpenViewable(const std::string& path) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // The path is read as UTF-8, so names beyond ASCII reach the engine intact.
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(path.c_str(), -1, OS::CodePageUtf8);
  doc->OpenFile(wide.c_str(), 0);
  ISmartPtr<TQ::Viewer::IViewableDocument> viewable =
      ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  // The local document and viewable pointers end here, and the wrapper is all the caller has to
  // hold.
  return Viewer::ViewableDocument::Wrap(viewable.Get());
}

}  // namespace TQ::UWP::Testing
