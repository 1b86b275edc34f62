#pragma once
// A media session: plays a media source inside the app's media element, places that element and
// reports its state changes to one status callback.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/runtime_object.h"

namespace TQ {
namespace Media {
class IPlayerStatus;
}
namespace Platform::Xaml {
class CMediaElement;
}
namespace OS {

class IMediaSource;
class MediaEventsHelper;

// Session states.
enum MediaSessionState : int32_t {
  MediaSessionClosed = 0,
  MediaSessionOpening = 1,
  MediaSessionStopped = 2,
  MediaSessionPaused = 3,
  MediaSessionPlaying = 4,
};

// GetType answers 1. Getters answer 0 or false and setters do nothing while no media element is
// attached.
class IMediaSession : public IRefObject {
 public:
  // With a reference for the caller; null when none is set.
  virtual IMediaSource* GetSource() = 0;
  // Milliseconds.
  virtual double GetPosition() = 0;
  virtual double GetVolume() = 0;
  virtual void SetVolume(double volume) = 0;
  virtual bool IsMuted() = 0;
  virtual void SetMuted(bool muted) = 0;
  virtual bool IsFullWindow() = 0;
  virtual void SetFullWindow(bool fullWindow) = 0;
  virtual int32_t GetState() = 0;
  // Null raises ErrorInvalidParam; true when the source has audio or video.
  virtual bool SetSource(IMediaSource* source) = 0;
  // False without a media element; asked while opening, play starts once the media is open.
  virtual bool Play() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  // Only where the element can seek.
  virtual bool SetPosition(double milliseconds) = 0;
  // Whether the media has a picture to place.
  virtual bool HasVideo() = 0;
  // Where the element is shown, in view pixels.
  virtual void SetRect(const tq_rect& rect) = 0;
  // Finds the media element inside the app's object.
  virtual void Attach(IRefObject* xamlObject) = 0;
  virtual void AttachPrevious(IMediaSession* previous) = 0;
  // Not counted: the player that sets itself outlives its session's use of it.
  virtual void SetStatusCallback(Media::IPlayerStatus* callback) = 0;
  // The refresh request after the element was placed; nothing is needed on this platform.
  virtual void Reserved() = 0;

 protected:
  ~IMediaSession() = default;
};

// The session over the app's media element: Attach takes the app's container (a XAML object in
// a CRuntimeObjectRef) whose first child is the element. Element operations answer 0 or false
// while no element is attached; the element's events move the state and reach the status
// callback.
class CMediaSession final : public CRefCounter<IMediaSession> {
 public:
  CMediaSession();
  ~CMediaSession();

  IMediaSource* GetSource() override;
  double GetPosition() override;
  double GetVolume() override;
  void SetVolume(double volume) override;
  bool IsMuted() override;
  void SetMuted(bool muted) override;
  bool IsFullWindow() override;
  void SetFullWindow(bool fullWindow) override;
  int32_t GetState() override { return m_state; }
  bool SetSource(IMediaSource* source) override;
  bool Play() override;
  bool Pause() override;
  bool Stop() override;
  bool SetPosition(double milliseconds) override;
  // False for a source without a video stream, whose format name is empty.
  bool HasVideo() override;
  void SetRect(const tq_rect& rect) override;
  void Attach(IRefObject* xamlObject) override;
  // The previous session's element plays this session's source once it is set.
  void AttachPrevious(IMediaSession* previous) override;
  void SetStatusCallback(Media::IPlayerStatus* callback) override { m_callback = callback; }
  void Reserved() override {}

  // The callback the element's events go to; none once its player has gone.
  Media::IPlayerStatus* GetStatusCallback() const { return m_callback; }
  // The last rectangle placed, kept for the next attached element.
  const tq_rect& GetStoredRect() const { return m_rect; }
  // The attached element, or null.
  Platform::Xaml::CMediaElement* GetElement() const { return m_element.Get(); }

  // The element's events, through the events helper.
  void OnCurrentStateChanged();
  void OnMediaOpened();
  void OnMediaEnded();
  void OnMediaFailed();

 private:
  void Detach();
  void ApplyRect(const tq_rect& rect);
  void Tell(int32_t state, int32_t flag);

  ISmartPtr<IMediaSource> m_source;
  int32_t m_state = MediaSessionClosed;
  Media::IPlayerStatus* m_callback = nullptr;
  Platform::CRuntimePtr<Platform::Xaml::CMediaElement> m_element;
  ISmartPtr<IRefObject> m_object;
  // The container taken over from the previous session, attached when the source is set.
  ISmartPtr<IRefObject> m_inherited;
  tq_rect m_rect{};
  Platform::CRuntimePtr<MediaEventsHelper> m_events;
  bool m_playPending = false;
};

}  // namespace OS
}  // namespace TQ
