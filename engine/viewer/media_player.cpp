/*
 * Holds one active player and leads each change through the owner: the old player is announced as
 * gone, then the new one is offered, placed and shown. Handlers run in the middle of SetPlayer and
 * may change the slot, so its state is checked again after the activation event.
 */
#include "engine/viewer/media_player.h"

#include "engine/foundation/errors.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_session.h"

namespace TQ::Viewer {

CMediaPlayer::CMediaPlayer(IMediaPlayerOwner* owner) : m_owner(owner) {}

CMediaPlayer::~CMediaPlayer() = default;

ISmartPtr<Media::IPlayer> CMediaPlayer::GetPlayer() { return m_player; }

void CMediaPlayer::Unplace() {
  m_page = -1;
  m_rect = tq_rect{};
}

void CMediaPlayer::SetPlayer(Media::IPlayer* player, int32_t page, const tq_rect* rect) {
  // The same player returns at once, even with another page or rectangle.
  if (player == m_player.Get()) return;
  if (m_player) {
    // Emptied first: a handler that asks for the player meanwhile finds none.
    ISmartPtr<Media::IPlayer> old = std::move(m_player);
    m_owner->SendMediaPlayerEvent(this, 0);
    m_owner->SendMediaPlayerActivate(old.Get(), false);
  }
  if (!player) return;
  auto session = ISmartPtr<OS::IMediaSession>::Adopt(player->GetSession());
  if (!session) ThrowEngineError(ErrorInvalidUse);
  m_player = ISmartPtr<Media::IPlayer>(player);
  if (rect) {
    m_page = page;
    m_rect = *rect;
  }
  if (m_owner->SendMediaPlayerEvent(this, 1)) {
    Unplace();
    m_player.Reset();
    return;
  }
  // The handler may have put another player in the slot.
  if (m_player.Get() != player) return;
  UpdatePosition();
  m_owner->SendMediaPlayerActivate(player, true);
  // Without a place, later UpdatePosition calls return early for a sound-only clip.
  if (!session->HasVideo()) Unplace();
}

void CMediaPlayer::UpdatePosition() {
  if (!m_player || m_rect.IsEmpty() || m_page < 0) return;
  auto session = ISmartPtr<OS::IMediaSession>::Adopt(m_player->GetSession());
  if (!session) return;
  tq_matrix m = m_owner->GetPageMatrix(m_page);
  const tq_point origin = m_owner->GetViewOrigin();
  m.Translate(origin.x, origin.y, true);
  // A copy is transformed, so m_rect stays in page space and repeated calls do not add up.
  tq_rect placed = m_rect;
  m.TransformRect(placed);
  session->SetRect(placed);
  session->Reserved();  // the refresh request
}

}  // namespace TQ::Viewer
