#pragma once
// The viewer's slot for the media player that is active: it announces activation and
// deactivation to the host, lets the host refuse an activation, and keeps the player's video
// placed over its page rectangle while the view moves.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Media {
class IPlayer;
}
namespace Viewer {

class IMediaPlayer {
 public:
  // The active player with a reference for the caller, or none.
  virtual ISmartPtr<Media::IPlayer> GetPlayer() = 0;

 protected:
  ~IMediaPlayer() = default;
};

// What the slot needs of the canvas.
class IMediaPlayerOwner {
 public:
  // Page space to the laid-out surface.
  virtual tq_matrix GetPageMatrix(int32_t page) = 0;
  // Where the surface's origin lies in the view.
  virtual tq_point GetViewOrigin() = 0;
  // Sends the cancelable media-player event (state 1 activated, 0 deactivated); true when a
  // receiver canceled it.
  virtual bool SendMediaPlayerEvent(IMediaPlayer* slot, uint32_t state) = 0;
  // Sends the request that shows (or hides) the player's media element.
  virtual void SendMediaPlayerActivate(Media::IPlayer* player, bool activate) = 0;

 protected:
  ~IMediaPlayerOwner() = default;
};

// A member of the canvas; UI thread only.
class CMediaPlayer final : public IMediaPlayer, public CBaseMemObject {
 public:
  explicit CMediaPlayer(IMediaPlayerOwner* owner);
  // Lets go of the player without any event.
  ~CMediaPlayer() override;
  CMediaPlayer(const CMediaPlayer&) = delete;
  CMediaPlayer& operator=(const CMediaPlayer&) = delete;

  ISmartPtr<Media::IPlayer> GetPlayer() override;

  // Deactivates the active player, if another, and activates `player` over `rect` of `page`
  // (without a rectangle, the last place stays). A player without a session raises
  // ErrorInvalidUse, the slot then being empty; a host that cancels the activation leaves it
  // empty too. A clip without a picture plays without a place.
  void SetPlayer(Media::IPlayer* player, int32_t page, const tq_rect* rect);
  // Places the video over its page rectangle in the view; the canvas calls it after every move
  // and zoom.
  void UpdatePosition();

  int32_t GetPage() const { return m_page; }
  const tq_rect& GetRect() const { return m_rect; }

 private:
  void Unplace();

  IMediaPlayerOwner* const m_owner;
  ISmartPtr<Media::IPlayer> m_player;
  int32_t m_page = -1;
  tq_rect m_rect{};
};

}  // namespace Viewer
}  // namespace TQ
