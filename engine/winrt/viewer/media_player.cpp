#include "engine/winrt/viewer/media_player.h"

#include <cmath>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/media/av/media_player.h"
#include "engine/media/av/player.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/media_player.h"
#include "engine/viewer/viewer.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/media/player.h"

namespace TQ::UWP::Media::Impl {

using Platform::CRuntimePtr;

namespace {

double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

}  // namespace

CPlayer::CPlayer(ISmartPtr<TQ::Media::IPlayer> player) noexcept : m_player(std::move(player)) {}
CPlayer::~CPlayer() = default;

int32_t CPlayer::GetState() { return m_player->GetState(); }
double CPlayer::GetPosition() { return m_player->GetPosition(); }
double CPlayer::GetVolume() { return m_player->GetVolume(); }
void CPlayer::PutVolume(double value) { m_player->SetVolume(Finite(value)); }
bool CPlayer::GetMuted() { return m_player->IsMuted(); }
void CPlayer::PutMuted(bool value) { m_player->SetMuted(value); }
bool CPlayer::GetFullWindow() { return m_player->IsFullWindow(); }
void CPlayer::PutFullWindow(bool value) { m_player->SetFullWindow(value); }

bool CPlayer::Play(int32_t interval) {
  if (interval < 0) ThrowEngineError(ErrorInvalidParam);
  return m_player->Play(static_cast<uint32_t>(interval));
}

bool CPlayer::Pause() { return m_player->Pause(); }
bool CPlayer::Stop() { return m_player->Stop(); }

bool CPlayer::Seek(double position) {
  m_player->Seek(Finite(position));
  return true;
}

CRuntimePtr<Player> WrapPlayer(TQ::Media::IPlayer* player) {
  if (!player) return nullptr;
  return Player::FromImpl(std::make_unique<CPlayer>(ISmartPtr<TQ::Media::IPlayer>(player)));
}

CRuntimePtr<Player> SamplePlayer() { return WrapPlayer(MakeRef<TQ::Media::CMediaPlayer>().Get()); }

}  // namespace TQ::UWP::Media::Impl

namespace TQ::UWP::Viewer {

using Platform::CRuntimePtr;
using Platform::Guarded;

CRuntimePtr<MediaPlayer> MediaPlayer::Create(TQ::Viewer::IViewer* viewer) {
  if (!viewer) return nullptr;
  auto* canvas = dynamic_cast<TQ::Viewer::CCanvas*>(viewer->GetCanvas());
  if (!canvas) ThrowEngineError(ErrorInvalidUse);
  return Platform::NewRtObject<MediaPlayer>(viewer, &canvas->GetMediaPlayer());
}

MediaPlayer::MediaPlayer(TQ::Viewer::IViewer* viewer, TQ::Viewer::IMediaPlayer* slot) noexcept
    : m_part(viewer, TQ::Viewer::ViewerPart::Player), m_slot(slot) {}

CRuntimePtr<Media::Player> MediaPlayer::GetPlayer() {
  return Guarded(this, [&] {
    m_part.Check();
    ISmartPtr<TQ::Media::IPlayer> player = m_slot->GetPlayer();
    return Media::Impl::WrapPlayer(player.Get());
  });
}

}  // namespace TQ::UWP::Viewer
