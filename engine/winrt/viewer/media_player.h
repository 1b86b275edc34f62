#pragma once
// The runtime face of the viewer's media player slot. The slot belongs to the viewer's canvas: the
// face holds the viewer (counted) and the player generation of the time it was made, so that once
// the viewer replaces or lets go of its player every member raises object-closed.

#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IViewer;
class IMediaPlayer;
}  // namespace TQ::Viewer
namespace TQ::UWP::Media {
class Player;
}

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
