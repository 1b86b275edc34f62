#pragma once
// A media session: plays a media source inside the app's media element, places that element and
// reports its state changes to one status callback.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Media {
class IPlayerStatus;
}
namespace OS {

class IMediaSource;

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

}  // namespace OS
}  // namespace TQ
