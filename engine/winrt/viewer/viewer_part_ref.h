#pragma once
// What a runtime object of the viewer holds of its part: a counted reference to the engine
// viewer, so the viewer cannot go under it, and the generations of the viewer and of the part at
// the time the object was made. Once the host lets the viewer go, or the viewer drops or replaces
// the part, every call through the object raises object-closed instead of reaching the part.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/viewer.h"

namespace TQ::UWP::Viewer {

class CViewerPartRef {
 public:
  CViewerPartRef() noexcept = default;
  CViewerPartRef(TQ::Viewer::IViewer* viewer, TQ::Viewer::ViewerPart part) noexcept;

  // The viewer while the part is the one this reference was made for; else raises
  // object-closed (0x80000013).
  TQ::Viewer::IViewer* Check() const;
  bool IsCurrent() const noexcept;
  TQ::Viewer::ViewerPart GetPart() const noexcept { return m_part; }
  // The viewer, current or not, for identity only.
  TQ::Viewer::IViewer* GetViewerUnchecked() const noexcept { return m_viewer.Get(); }

 private:
  ISmartPtr<TQ::Viewer::IViewer> m_viewer;
  TQ::Viewer::ViewerPart m_part = TQ::Viewer::ViewerPart::Viewer;
  uint64_t m_viewerGeneration = 0;
  uint64_t m_partGeneration = 0;
};

}  // namespace TQ::UWP::Viewer
