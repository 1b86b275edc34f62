#pragma once
// The player that apps and the viewer get: one clip through one media session, with its state
// told to two status callbacks and ticked to them while it plays.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/media/av/player.h"
#include "engine/os/timer.h"

namespace TQ::Media {

class CMediaPlayer final : public CRefCounter<IPlayer>, public IPlayerStatus, public OS::ITimer {
 public:
  CMediaPlayer();
  ~CMediaPlayer() override;

  int32_t GetType() const override { return kPlayerKind; }
  IClipStream* GetClip() override;
  int32_t GetState() override;
  double GetPosition() override;
  double GetVolume() override;
  void SetVolume(double volume) override;
  bool IsMuted() override;
  void SetMuted(bool muted) override;
  bool IsFullWindow() override;
  void SetFullWindow(bool fullWindow) override;
  // Refused with ErrorInvalidUse while opening, paused or playing; a clip that is not open with
  // ErrorInvalidParam.
  bool Open(IClipStream* clip) override;
  bool Play(uint32_t tickMs) override;
  bool Pause() override;
  bool Stop() override;
  // Clamped to the clip: 0 below its start, its duration past its end.
  void Seek(double milliseconds) override { SeekTo(milliseconds); }
  // The same; false when the media cannot seek.
  bool SeekTo(double milliseconds);
  void SetStatusCallback(IPlayerStatus* callback) override { m_status = callback; }
  IPlayerStatus* GetStatusCallback() const { return m_status; }
  OS::IMediaSession* GetSession() override;
  void SetExtraStatusCallback(IPlayerStatus* callback) override { m_extraStatus = callback; }

  // The extra callback hears first; any state but playing ends the ticks.
  void OnStatus(int32_t state, int32_t flag) override;
  void OnTimer() override { OnStatus(4, 0); }

 private:
  // ErrorInvalidUse without a clip, ErrorNotImplemented without a session.
  OS::IMediaSession* Session() const;
  // The session stops telling this player once it is no longer the player's.
  void ReleaseSession();

  ISmartPtr<IClipStream> m_clip;
  ISmartPtr<OS::IMediaSession> m_session;
  IPlayerStatus* m_status = nullptr;
  IPlayerStatus* m_extraStatus = nullptr;
  uint32_t m_tickMs = 0;
  ISmartPtr<IRefObject> m_timer;
};

}  // namespace TQ::Media
