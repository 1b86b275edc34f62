/*
 * Reaches the player slot inside a viewer's canvas and hands the active player out as a runtime
 * object, checking the viewer part before each use of the slot.
 */
#include "engine/winrt/viewer/media_player.h"

#include "engine/foundation/errors.h"
#include "engine/media/av/player.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/media_player.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/media/player_impl.h"
#include "platform/rt/boundary_guard.h"
#include "tq/uwp/media/player.h"

namespace TQ::UWP::Viewer {

using Platform::CRuntimePtr;
using Platform::Guarded;

CRuntimePtr<MediaPlayer> MediaPlayer::Create(TQ::Viewer::IViewer* viewer) {
  if (!viewer) return nullptr;
  auto* canvas = dynamic_cast<TQ::Viewer::CCanvas*>(viewer->GetCanvas());
  // A viewer without a canvas ends here too, since the cast of a null pointer gives null.
  if (!canvas) ThrowEngineError(ErrorInvalidUse);
  return Platform::NewRtObject<MediaPlayer>(viewer, &canvas->GetMediaPlayer());
}

MediaPlayer::MediaPlayer(TQ::Viewer::IViewer* viewer, TQ::Viewer::IMediaPlayer* slot) noexcept
    : m_part(viewer, TQ::Viewer::ViewerPart::Player), m_slot(slot) {}

CRuntimePtr<Media::Player> MediaPlayer::GetPlayer() {
  return Guarded(this, [&] {
    // The check must come before the slot is touched: m_slot is a plain pointer that holds no
    // reference of its own.
    m_part.Check();
    ISmartPtr<TQ::Media::IPlayer> player = m_slot->GetPlayer();
    return Media::Impl::WrapPlayer(player.Get());
  });
}

}  // namespace TQ::UWP::Viewer
