#pragma once
// The public media player over an engine player. The engine player tells its state to a status
// adapter, which holds its public player weakly and raises the player's StatusChanged; the
// adapter is the engine player's status callback from the moment the public player is made
// until it goes, and it is taken off the engine player before it is deleted, so that a status
// that comes later reaches nothing. A player whose session has no media element to play through
// plays through a headless element of its own.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/media/av/player.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Platform::Xaml {
class CBorder;
class CMediaElement;
}  // namespace TQ::Platform::Xaml

namespace TQ::UWP::Media {

class ClipStream;
class Player;

// The engine player's callback: raises StatusChanged of the public player while it lives; a
// status that comes once the player has gone is dropped.
class CPlayerStatus final : public ::TQ::Media::IPlayerStatus {
 public:
  explicit CPlayerStatus(Player* player) noexcept : m_player(player) {}
  void OnStatus(int32_t state, int32_t flag) override;

 private:
  Platform::CWeakRef<Player> m_player;
};

namespace Impl {

// The app's status handler: (status, parameter), its answer ignored by the engine.
using IPlayerStatus = std::function<int32_t(int32_t status, int32_t parameter)>;

// Behind TQ.UWP.Media.Player.
class CPlayer {
 public:
  explicit CPlayer(ISmartPtr<::TQ::Media::IPlayer> player) noexcept;
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // Made once the public player exists: the adapter holds it weakly.
  void Attach(Player* self);
  // The handlers go, and the engine player stops telling this player.
  void OnClose();

  ::TQ::Media::IPlayer* GetEngine() const noexcept { return m_player.Get(); }

  // A new wrapper over the clip given to Open; null before the first.
  Platform::CRuntimePtr<ClipStream> GetClip();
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
  // A null clip raises ErrorInvalidParam. True when the clip has sound or pictures.
  bool Open(ClipStream* clip);
  // A negative tick interval raises ErrorInvalidParam.
  bool Play(int32_t interval);
  bool Pause();
  bool Stop();
  // Milliseconds; a position that is no finite number raises ErrorInvalidParam. False when the
  // media cannot seek.
  bool Seek(double position);

  // A null handler raises kInvalidPointer.
  Platform::EventRegistrationToken AddStatusChanged(IPlayerStatus handler);
  void RemoveStatusChanged(Platform::EventRegistrationToken token);
  // The handlers in registration order, outside the event's lock; the last one's answer (1 with
  // none of the app's).
  int32_t RaiseStatusChanged(int32_t status, int32_t parameter);

 private:
  // Takes the adapter off the engine player, when it is still the one the engine calls.
  void Disconnect();
  // Gives the session a headless element to play through when nothing else gave it one.
  void AttachOwnElement();
  void CloseOwnElement();

  Platform::CEventSource<int32_t, int32_t, int32_t*> m_status;
  ISmartPtr<::TQ::Media::IPlayer> m_player;
  std::unique_ptr<CPlayerStatus> m_adapter;
  Platform::CRuntimePtr<Platform::Xaml::CBorder> m_container;
  Platform::CRuntimePtr<Platform::Xaml::CMediaElement> m_element;
};

// A new public player over `player` (counted); null gives null.
Platform::CRuntimePtr<Player> WrapPlayer(::TQ::Media::IPlayer* player);
// For the boundary sweep: a player over an engine player without a clip.
Platform::CRuntimePtr<Player> SamplePlayer();

}  // namespace Impl
}  // namespace TQ::UWP::Media
