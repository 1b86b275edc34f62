#pragma once
// A media player: plays one clip through a media session and tells up to two status callbacks
// about its state, ticking them while it plays.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace OS {
class IMediaSession;
}
namespace Media {

class IClipStream;

// Told about state changes: (state, 0), and (stopped, 1) when the media ended.
class IPlayerStatus {
 public:
  virtual void OnStatus(int32_t state, int32_t flag) = 0;

 protected:
  ~IPlayerStatus() = default;
};

// The kind GetType answers.
constexpr int32_t kPlayerKind = 43;

// Without a session the getters answer 0 or false and the setters do nothing.
class IPlayer : public IRefObject {
 public:
  // With a reference for the caller; null when none.
  virtual IClipStream* GetClip() = 0;
  // The session's state; 0 without a session.
  virtual int32_t GetState() = 0;
  // Milliseconds.
  virtual double GetPosition() = 0;
  virtual double GetVolume() = 0;
  virtual void SetVolume(double volume) = 0;
  virtual bool IsMuted() = 0;
  virtual void SetMuted(bool muted) = 0;
  virtual bool IsFullWindow() = 0;
  virtual void SetFullWindow(bool fullWindow) = 0;
  // A clip, or null to close.
  virtual bool Open(IClipStream* clip) = 0;
  // The callbacks are ticked every `tickMs` while it plays; 0 for no ticks.
  virtual bool Play(uint32_t tickMs) = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual void Seek(double milliseconds) = 0;
  virtual void SetStatusCallback(IPlayerStatus* callback) = 0;
  // With a reference for the caller; null when the player has no session.
  virtual OS::IMediaSession* GetSession() = 0;
  virtual void SetExtraStatusCallback(IPlayerStatus* callback) = 0;

 protected:
  ~IPlayer() = default;
};

}  // namespace Media
}  // namespace TQ
