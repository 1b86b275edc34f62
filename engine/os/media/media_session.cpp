/*
 * Connects one media source to the media element found inside the app's container and turns the
 * element's events into session states for the callback. SetSource and Attach work together: the
 * element gets its stream in Attach, which needs the source to be set by then. A container taken
 * from a previous session waits in m_inherited until SetSource attaches it. Playback calls go
 * straight to the element, and m_state follows through its events.
 */
#include "engine/os/media/media_session.h"

#include <cmath>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_events_helper.h"
#include "engine/os/media/media_source.h"
#include "engine/os/media/media_source_converter.h"
#include "engine/os/runtime_object_ref.h"
#include "platform/xaml/display_information.h"
#include "platform/xaml/media.h"
#include "platform/xaml/media_element.h"
#include "platform/xaml/visual_tree_helper.h"

namespace TQ::OS {

namespace {

using Platform::Xaml::CMediaElement;
using Platform::Xaml::MediaElementState;

// View pixels to device-independent units, rounded; 0 stays 0.
double PixelsToDips(double pixels) {
  // Scale is the DPI over 96: at 192 DPI it is 2, so 301 pixels become 150.5 and round to 151. A
  // scale that is not positive counts as 1.
  if (pixels == 0) return 0;
  const double scale = Platform::Xaml::CDisplayInformation::LogicalDpiSnapshot() / 96.0;
  return std::round(pixels / (scale > 0 ? scale : 1.0));
}

}  // namespace

CMediaSession::CMediaSession() = default;

// The events helper holds an uncounted pointer to this session, so it must be closed before the
// members go.
CMediaSession::~CMediaSession() { Detach(); }

IMediaSource* CMediaSession::GetSource() {
  if (m_source) m_source->AddRef();
  return m_source.Get();
}

bool CMediaSession::SetSource(IMediaSource* source) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  // A source can be set only while closed; OnMediaFailed and attaching null bring the session back
  // to that state.
  if (m_state != MediaSessionClosed) return false;
  Detach();
  m_source = ISmartPtr<IMediaSource>(source);
  // Comes after m_source is set, since Attach reads it to feed the element.
  if (ISmartPtr<IRefObject> inherited = std::move(m_inherited)) Attach(inherited.Get());
  return true;
}

void CMediaSession::AttachPrevious(IMediaSession* previous) {
  auto* session = dynamic_cast<CMediaSession*>(previous);
  if (!session || session == this) return;
  // If the previous session never attached its own inherited container, that one is passed on, so
  // a chain of sessions without sources does not lose it.
  m_inherited = session->m_object ? session->m_object : session->m_inherited;
  // Placed where the previous one showed it.
  m_rect = session->m_rect;
}

void CMediaSession::Detach() {
  // Handlers come off first, so no event reaches the session while its element and container are
  // being cleared. m_state is left as it was.
  if (m_events) m_events->Close();
  m_events = nullptr;
  m_element = nullptr;
  m_object = nullptr;
}

void CMediaSession::Attach(IRefObject* xamlObject) {
  if (!xamlObject) {
    Detach();
    m_state = MediaSessionClosed;
    return;
  }
  auto* container = dynamic_cast<Platform::Xaml::CDependencyObject*>(CRuntimeObjectRef::Of(xamlObject));
  // An object whose first child is no media element is not kept.
  if (!container || Platform::Xaml::CVisualTreeHelper::GetChildrenCount(container) == 0) return;
  Platform::CRuntimePtr<Platform::Xaml::CDependencyObject> child =
      Platform::Xaml::CVisualTreeHelper::GetChild(container, 0);
  auto element = Platform::CRuntimePtr<CMediaElement>(dynamic_cast<CMediaElement*>(child.Get()));
  if (!element) return;
  // Holds the session until the end of the call, even if releasing the old element and container
  // drops other references to it.
  ISmartPtr<IMediaSession> self(this);
  Detach();
  m_element = element;
  // Must be set before ApplyRect, which finds the container through it.
  m_object = ISmartPtr<IRefObject>(xamlObject);
  // Registered before the stream is handed over, so the events of its opening reach this session.
  m_events = Platform::NewRtObject<MediaEventsHelper>(this, element.Get());
  ApplyRect(m_rect);
  auto* source = dynamic_cast<CMediaSource*>(m_source.Get());
  // Without a source there is nothing to hand the element yet.
  if (!source) return;
  auto converter = Platform::NewRtObject<MediaSourceConverter>(source->GetMediaSource());
  element->SetMediaStreamSource(static_cast<Platform::IRuntimeObject*>(converter.Get()));
}

void CMediaSession::SetRect(const tq_rect& rect) {
  // Kept also while attached: a later session that takes the element over places it here.
  m_rect = rect;
  if (m_element) ApplyRect(rect);
}

void CMediaSession::ApplyRect(const tq_rect& rect) {
  auto* container = dynamic_cast<Platform::Xaml::CFrameworkElement*>(CRuntimeObjectRef::Of(m_object.Get()));
  if (!container) return;
  if (rect.width < 1.0 || rect.height < 1.0) {
    container->SetVisibility(Platform::Xaml::Visibility::Collapsed);
    return;
  }
  using Platform::Xaml::CTranslateTransform;
  Platform::CRuntimePtr<CTranslateTransform> move =
      container->GetObjectAs<CTranslateTransform>(Platform::Xaml::CUIElement::RenderTransformProperty());
  // A transform is created only where none is set. One of another kind is left in place, and then
  // the container is sized but not moved.
  if (!move && !container->GetObject(Platform::Xaml::CUIElement::RenderTransformProperty())) {
    move = Platform::NewRtObject<CTranslateTransform>();
    container->SetObject(Platform::Xaml::CUIElement::RenderTransformProperty(), move.Get());
  }
  if (move) {
    move->SetX(PixelsToDips(rect.x));
    move->SetY(PixelsToDips(rect.y));
  }
  container->SetWidth(PixelsToDips(rect.width));
  container->SetHeight(PixelsToDips(rect.height));
}

double CMediaSession::GetPosition() {
  if (!m_element) return 0.0;
  // The element counts in units of 100 ns, 10000 to the millisecond; the integer division drops
  // the rest, so 12345678 gives 1234.
  return static_cast<double>(m_element->GetPosition().Duration / 10000);
}

double CMediaSession::GetVolume() { return m_element ? m_element->GetVolume() : 0.0; }

void CMediaSession::SetVolume(double volume) {
  if (m_element) m_element->SetVolume(volume);
}

bool CMediaSession::IsMuted() { return m_element && m_element->GetIsMuted(); }

void CMediaSession::SetMuted(bool muted) {
  if (m_element) m_element->SetIsMuted(muted);
}

bool CMediaSession::IsFullWindow() { return m_element && m_element->GetIsFullWindow(); }

void CMediaSession::SetFullWindow(bool fullWindow) {
  if (m_element) m_element->SetIsFullWindow(fullWindow);
}

bool CMediaSession::Play() {
  if (!m_element) return false;
  if (m_state == MediaSessionClosed || m_state == MediaSessionOpening) {
    // Still opening: the opened event starts it.
    m_playPending = true;
    return true;
  }
  m_element->Play();
  return true;
}

bool CMediaSession::Pause() {
  if (!m_element) return false;
  m_element->Pause();
  return true;
}

bool CMediaSession::Stop() {
  if (!m_element) return false;
  m_element->Stop();
  return true;
}

bool CMediaSession::SetPosition(double milliseconds) {
  if (!m_element || !m_element->GetCanSeek()) return false;
  // The fraction is cut before scaling: 1234.9 ms becomes 1234 and then 12340000 units.
  m_element->SetPosition(Platform::TimeSpan{static_cast<int64_t>(milliseconds) * 10000});
  return true;
}

// Answers from the source alone, so it works without an attached element.
bool CMediaSession::HasVideo() {
  if (!m_source) return false;
  const char16_t* format = m_source->GetVideoFormat();
  return format && *format;
}

void CMediaSession::Tell(int32_t state, int32_t flag) {
  if (m_callback) m_callback->OnStatus(state, flag);
}

void CMediaSession::OnCurrentStateChanged() {
  if (!m_element) return;
  // The callback may release the session; this reference keeps it alive until Tell returns.
  ISmartPtr<IMediaSession> self(this);
  switch (m_element->GetCurrentState()) {
    case MediaElementState::Opening:
      m_state = MediaSessionOpening;
      break;
    case MediaElementState::Playing:
      m_state = MediaSessionPlaying;
      break;
    case MediaElementState::Paused:
      m_state = MediaSessionPaused;
      break;
    case MediaElementState::Stopped:
      m_state = MediaSessionStopped;
      break;
    // Other element states keep the last session state, which is still reported again below.
    default:
      break;
  }
  Tell(m_state, 0);
}

void CMediaSession::OnMediaOpened() {
  if (!m_playPending || !m_element) return;
  // Cleared first, so one Play request starts playback once and a later opening does not repeat
  // it.
  m_playPending = false;
  m_element->Play();
}

void CMediaSession::OnMediaEnded() {
  ISmartPtr<IMediaSession> self(this);
  Stop();
  // Flag 1 tells an end of the media from the other reports, which pass 0. m_state itself changes
  // only when the element reports that it stopped.
  Tell(MediaSessionStopped, 1);
}

void CMediaSession::OnMediaFailed() {
  ISmartPtr<IMediaSession> self(this);
  // Set before the callback runs, so the callback can already give the session a new source.
  m_state = MediaSessionClosed;
  Tell(MediaSessionClosed, 0);
}

}  // namespace TQ::OS
