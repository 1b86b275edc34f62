/*
 * Gives applications a displayed document's page count, resolution and page sizes, and a captured
 * snapshot's document. Wrap is the entry for both classes: it turns a null engine object into a
 * null face, so the methods use their member without testing it. ViewerSnapshot::GetDocument leads
 * from one class to the other.
 */
#include "engine/winrt/viewer/viewable_document.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/viewer/viewer_snapshot.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Guarded;

Platform::CRuntimePtr<ViewableDocument> ViewableDocument::Wrap(TQ::Viewer::IViewableDocument* document) {
  if (!document) return nullptr;
  return Platform::NewRtObject<ViewableDocument>(document);
}

ViewableDocument::ViewableDocument(TQ::Viewer::IViewableDocument* document) : m_document(document) {}
ViewableDocument::~ViewableDocument() = default;

int32_t ViewableDocument::GetResolution() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_document->GetResolution()); });
}

int32_t ViewableDocument::GetPageCount() {
  return Guarded(this, [&] { return static_cast<int32_t>(m_document->GetPageCount()); });
}

void ViewableDocument::GetPageSize(int32_t page, double& width, double& height) {
  Guarded(this, [&] {
    // The sign is tested before the cast to unsigned. With 3 pages, 0 to 2 pass; with none, every
    // index raises.
    if (page < 0 || static_cast<uint32_t>(page) >= m_document->GetPageCount())
      ThrowEngineError(ErrorInvalidParam);
    // The size is collected locally and copied out last, so an error leaves the caller's width and
    // height untouched.
    double size[2] = {0.0, 0.0};
    m_document->GetPageBox(static_cast<uint32_t>(page), size[0], size[1]);
    width = size[0];
    height = size[1];
  });
}

Platform::CRuntimePtr<ViewerSnapshot> ViewerSnapshot::Wrap(TQ::Viewer::IViewerSnapshot* snapshot) {
  if (!snapshot) return nullptr;
  return Platform::NewRtObject<ViewerSnapshot>(snapshot);
}

ViewerSnapshot::ViewerSnapshot(TQ::Viewer::IViewerSnapshot* snapshot) : m_snapshot(snapshot) {}
ViewerSnapshot::~ViewerSnapshot() = default;

Platform::CRuntimePtr<ViewableDocument> ViewerSnapshot::GetDocument() {
  return Guarded(this, [&] {
    // The local reference keeps the document alive until the wrapper holds its own.
    ISmartPtr<TQ::Viewer::IViewableDocument> document = m_snapshot->GetDocument();
    return ViewableDocument::Wrap(document.Get());
  });
}

}  // namespace TQ::UWP::Viewer
