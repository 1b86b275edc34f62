#pragma once
// The runtime faces of a displayed document's page source and of a captured snapshot: each takes
// over one reference to its engine object and forwards to it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IViewableDocument;
class IViewerSnapshot;
}  // namespace TQ::Viewer

namespace TQ::UWP::Viewer {

class ViewableDocument final : public Platform::CRtObject {
 public:
  // Null for a null document.
  static Platform::CRuntimePtr<ViewableDocument> Wrap(TQ::Viewer::IViewableDocument* document);
  explicit ViewableDocument(TQ::Viewer::IViewableDocument* document);
  ~ViewableDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewableDocument"; }

  int32_t GetResolution();
  int32_t GetPageCount();
  // A page not below the page count raises ErrorInvalidParam.
  void GetPageSize(int32_t page, double& width, double& height);

  // The engine document provider (not counted for the caller).
  TQ::Viewer::IViewableDocument* GetProvider() const { return m_document.Get(); }

 private:
  ISmartPtr<TQ::Viewer::IViewableDocument> m_document;
};

class ViewerSnapshot final : public Platform::CRtObject {
 public:
  static Platform::CRuntimePtr<ViewerSnapshot> Wrap(TQ::Viewer::IViewerSnapshot* snapshot);
  explicit ViewerSnapshot(TQ::Viewer::IViewerSnapshot* snapshot);
  ~ViewerSnapshot() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerSnapshot"; }

  // A new wrapper on every call; null when the snapshot has no document.
  Platform::CRuntimePtr<ViewableDocument> GetDocument();

  TQ::Viewer::IViewerSnapshot* GetEngineSnapshot() const { return m_snapshot.Get(); }

 private:
  ISmartPtr<TQ::Viewer::IViewerSnapshot> m_snapshot;
};

}  // namespace TQ::UWP::Viewer
