#pragma once
// The runtime face of the viewer's media player slot, and the implementation of the public media
// player over an engine player. The slot belongs to the viewer's canvas: the face holds the viewer
// (counted) and the player generation of the time it was made, so that once the viewer replaces
// or lets go of its player every member raises object-closed. The public player holds a counted
// engine player and forwards every member to it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/rt_object.h"

namespace TQ::Media {
class IPlayer;
}
namespace TQ::Viewer {
class IViewer;
class IMediaPlayer;
}  // namespace TQ::Viewer
namespace TQ::UWP::Media {
class Player;
}

namespace TQ::UWP::Media::Impl {

// Behind TQ.UWP.Media.Player.
class CPlayer {
 public:
  explicit CPlayer(ISmartPtr<TQ::Media::IPlayer> player) noexcept;
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  TQ::Media::IPlayer* GetEngine() const noexcept { return m_player.Get(); }

  int32_t GetState();
  // Milliseconds.
  double GetPosition();
  double GetVolume();
  // A volume that is no finite number raises ErrorInvalidParam.
  void PutVolume(double value);
  bool GetMuted();
  void PutMuted(bool value);
  bool GetFullWindow();
  void PutFullWindow(bool value);
  // A negative tick interval raises ErrorInvalidParam.
  bool Play(int32_t interval);
  bool Pause();
  bool Stop();
  // Milliseconds; a position that is no finite number raises ErrorInvalidParam.
  bool Seek(double position);

 private:
  ISmartPtr<TQ::Media::IPlayer> m_player;
};

// A new public player over `player` (counted); null gives null.
Platform::CRuntimePtr<Player> WrapPlayer(TQ::Media::IPlayer* player);
// For the boundary sweep: a player over an engine player without a clip.
Platform::CRuntimePtr<Player> SamplePlayer();

}  // namespace TQ::UWP::Media::Impl

namespace TQ::UWP::Viewer {

class MediaPlayer final : public Platform::CRtObject {
 public:
  // A new face over the viewer's media player slot; null without a viewer.
  static Platform::CRuntimePtr<MediaPlayer> Create(TQ::Viewer::IViewer* viewer);
  MediaPlayer(TQ::Viewer::IViewer* viewer, TQ::Viewer::IMediaPlayer* slot) noexcept;
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.MediaPlayer"; }

  // A new public player over the viewer's active player; null when it has none.
  Platform::CRuntimePtr<Media::Player> GetPlayer();

 private:
  CViewerPartRef m_part;
  TQ::Viewer::IMediaPlayer* m_slot;
};

}  // namespace TQ::UWP::Viewer
