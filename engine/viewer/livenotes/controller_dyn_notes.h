#pragma once
// The live-note overlay of the canvas: the viewer's own notes drawn over the pages. Until the
// notes themselves arrive it holds none, so the canvas hands it out only when forced.

#include <cstdint>

namespace TQ::Viewer {

class IViewerCanvasEx;
class IViewerConfig;

// Every live-note kind, one bit each.
constexpr uint32_t kAllLiveNoteKinds = 1023;

class CControllerDynNotes final {
 public:
  // Neither is counted: the canvas owns the overlay.
  CControllerDynNotes(IViewerCanvasEx* owner, IViewerConfig* settings)
      : m_owner(owner), m_settings(settings) {}
  CControllerDynNotes(const CControllerDynNotes&) = delete;
  CControllerDynNotes& operator=(const CControllerDynNotes&) = delete;

  uint32_t GetCount() const { return 0; }
  uint32_t GetVisibleKinds() const { return m_shownKinds; }

 private:
  [[maybe_unused]] IViewerCanvasEx* m_owner;
  [[maybe_unused]] IViewerConfig* m_settings;
  uint32_t m_shownKinds = kAllLiveNoteKinds;
};

}  // namespace TQ::Viewer
