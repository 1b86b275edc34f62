/*
 * Stamps a viewer part with two generation numbers at construction and compares both again before
 * handing out the viewer, so a replaced part is noticed even though the pointer is unchanged.
 */
#include "engine/winrt/viewer/viewer_part_ref.h"

#include "platform/runtime_object.h"

namespace TQ::UWP::Viewer {

using TQ::Viewer::ViewerPart;

CViewerPartRef::CViewerPartRef(TQ::Viewer::IViewer* viewer, ViewerPart part) noexcept
    : m_viewer(viewer), m_part(part) {
  // Without a viewer both generations stay 0 and IsCurrent answers false, so Check raises.
  if (!viewer) return;
  m_viewerGeneration = viewer->GetPartGeneration(ViewerPart::Viewer);
  m_partGeneration = viewer->GetPartGeneration(part);
}

bool CViewerPartRef::IsCurrent() const noexcept {
  return m_viewer && m_viewer->GetPartGeneration(ViewerPart::Viewer) == m_viewerGeneration &&
         m_viewer->GetPartGeneration(m_part) == m_partGeneration;
}

TQ::Viewer::IViewer* CViewerPartRef::Check() const {
  if (!IsCurrent()) Platform::ThrowRuntimeError(Platform::kObjectClosed);
  return m_viewer.Get();
}

}  // namespace TQ::UWP::Viewer
