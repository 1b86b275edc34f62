/*
 * Puts a public player over an engine player: commands go straight down, and statuses come back up
 * as events. A status travels from the engine player to the CPlayerStatus adapter, which resolves
 * its weak reference and has CPlayer raise the registered handlers. Attach sets up that path and
 * must run before a status can arrive; OnClose and the destructor both cut it. Open also provides
 * a media element when the session has none.
 */
#include "engine/winrt/media/player_impl.h"

#include <cmath>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media_player.h"
#include "engine/os/media/media_session.h"
#include "engine/os/runtime_object_ref.h"
#include "engine/winrt/media/media_impl.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media_element.h"
#include "tq/uwp/media/clip_stream.h"
#include "tq/uwp/media/player.h"

namespace TQ::UWP::Media {

using Platform::CRuntimePtr;

void CPlayerStatus::OnStatus(int32_t state, int32_t flag) {
  // The strong reference lasts for the whole call, so the public player cannot go away while its
  // handlers run. A closed player may still resolve, hence the second test.
  CRuntimePtr<Player> player = m_player.Resolve();
  if (!player || player->IsClosed()) return;
  try {
    player->GetImplementation()->RaiseStatusChanged(state, flag);
  } catch (...) {
    // The engine player goes on whatever a handler did: what handlers answer is not its concern.
  }
}

namespace Impl {

namespace {

double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

}  // namespace

// This handler is registered first and its token is dropped, so RemoveStatusChanged cannot take it
// away; handlers added later overwrite its answer.
CPlayer::CPlayer(ISmartPtr<::TQ::Media::IPlayer> player) noexcept : m_player(std::move(player)) {
  // With no handler of the app's the event answers 1.
  m_status.Add([](int32_t, int32_t, int32_t* answer) { *answer = 1; });
}

CPlayer::~CPlayer() {
  // The engine player may outlive this object (the viewer keeps its own): it must not call the
  // adapter once that is gone.
  Disconnect();
  // Released only after Disconnect, which needs both the engine player and the adapter to compare
  // and clear the callback.
  m_player = nullptr;
  CloseOwnElement();
  m_adapter.reset();
}

// The engine player gets a plain pointer, so m_adapter is what keeps the adapter alive and must
// outlast the registration.
void CPlayer::Attach(Player* self) {
  m_adapter = std::make_unique<CPlayerStatus>(self);
  m_player->SetStatusCallback(m_adapter.get());
}

// Cuts the engine off before the handlers are cleared. Playback is not stopped, and the engine
// player and adapter stay until the destructor, which runs Disconnect again.
void CPlayer::OnClose() {
  Disconnect();
  m_status.Clear();
}

void CPlayer::Disconnect() {
  if (!m_player || !m_adapter) return;
  // With wrappers A and B over one engine player, B attached last, the end of A finds B's adapter
  // in place and leaves it there.
  if (auto* engine = dynamic_cast<::TQ::Media::CMediaPlayer*>(m_player.Get())) {
    // A later wrapper of the same engine player may have put its own adapter in place.
    if (engine->GetStatusCallback() == m_adapter.get()) engine->SetStatusCallback(nullptr);
  } else {
    m_player->SetStatusCallback(nullptr);
  }
}

void CPlayer::AttachOwnElement() {
  auto session = ISmartPtr<OS::IMediaSession>::Adopt(m_player->GetSession());
  auto* ours = dynamic_cast<OS::CMediaSession*>(session.Get());
  // An element already present is kept, whoever gave it; after a first Open this is also how the
  // player's own element stays in use.
  if (!ours || ours->GetElement()) return;
  // Made once and kept, so a later session without an element gets the same pair.
  if (!m_container) {
    m_container = Platform::NewRtObject<Platform::Xaml::CBorder>();
    m_element = Platform::NewRtObject<Platform::Xaml::CMediaElement>();
    if (!m_container || !m_element) ThrowEngineError(ErrorOutOfMemory);
    m_container->SetChild(m_element.Get());
  }
  ours->Attach(OS::CRuntimeObjectRef::Create(m_container.Get()).Get());
}

void CPlayer::CloseOwnElement() {
  // The session that plays through the element holds it as long as it needs it.
  m_element = nullptr;
  m_container = nullptr;
}

CRuntimePtr<ClipStream> CPlayer::GetClip() {
  return WrapClipStream(ISmartPtr<::TQ::Media::IClipStream>::Adopt(m_player->GetClip()));
}

int32_t CPlayer::GetState() { return m_player->GetState(); }
double CPlayer::GetPosition() { return m_player->GetPosition(); }
double CPlayer::GetVolume() { return m_player->GetVolume(); }
// Finite stops only NaN and infinities; a volume such as -1 or 2 goes to the engine as given.
void CPlayer::PutVolume(double value) { m_player->SetVolume(Finite(value)); }
bool CPlayer::GetMuted() { return m_player->IsMuted(); }
void CPlayer::PutMuted(bool value) { m_player->SetMuted(value); }
bool CPlayer::GetFullWindow() { return m_player->IsFullWindow(); }
void CPlayer::PutFullWindow(bool value) { m_player->SetFullWindow(value); }

bool CPlayer::Open(ClipStream* clip) {
  if (!clip) ThrowEngineError(ErrorInvalidParam);
  const bool opened = m_player->Open(clip->GetImplementation()->GetEngine());
  // Runs whatever Open answered; only an exception from the engine skips it.
  AttachOwnElement();
  return opened;
}

bool CPlayer::Play(int32_t interval) {
  // Must come before the cast, which would turn -1 into 4294967295. Zero is let through.
  if (interval < 0) ThrowEngineError(ErrorInvalidParam);
  return m_player->Play(static_cast<uint32_t>(interval));
}

bool CPlayer::Pause() { return m_player->Pause(); }
bool CPlayer::Stop() { return m_player->Stop(); }

bool CPlayer::Seek(double position) {
  Finite(position);
  if (auto* engine = dynamic_cast<::TQ::Media::CMediaPlayer*>(m_player.Get()))
    return engine->SeekTo(position);
  // This call gives no answer, so true here says only that the request was passed on.
  m_player->Seek(position);
  return true;
}

Platform::EventRegistrationToken CPlayer::AddStatusChanged(IPlayerStatus handler) {
  // Refused at registration, since calling an empty std::function would throw later, in the middle
  // of a status.
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_status.Add([handler = std::move(handler)](int32_t status, int32_t parameter, int32_t* answer) {
    *answer = handler(status, parameter);
  });
}

void CPlayer::RemoveStatusChanged(Platform::EventRegistrationToken token) { m_status.Remove(token); }

int32_t CPlayer::RaiseStatusChanged(int32_t status, int32_t parameter) {
  // The handlers write to this one slot in turn: answers 1, 3 and 7 give 7. Zero remains only once
  // OnClose has cleared the handlers, the built-in one included.
  int32_t answer = 0;
  m_status.Raise(status, parameter, &answer);
  return answer;
}

CRuntimePtr<Player> WrapPlayer(::TQ::Media::IPlayer* player) {
  if (!player) return nullptr;
  return Player::FromImpl(std::make_unique<CPlayer>(ISmartPtr<::TQ::Media::IPlayer>(player)));
}

CRuntimePtr<Player> SamplePlayer() { return WrapPlayer(MakeRef<::TQ::Media::CMediaPlayer>().Get()); }

}  // namespace Impl
}  // namespace TQ::UWP::Media
