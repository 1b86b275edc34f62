#pragma once
// How a viewer should present the document: the page layout and, packed into one flag word,
// the page mode, the full-screen mode and the viewer preferences of the catalog.

#include <cstdint>

namespace TQ {
namespace PDF {

// Panels shown beside the pages; at most one is stored.
enum ViewerFlag : uint32_t {
  ViewerOutlines = 0x001,
  ViewerThumbs = 0x002,
  ViewerLayers = 0x004,
  ViewerAttachments = 0x008,
  ViewerDocTitle = 0x010,
  ViewerMenubar = 0x020,
  ViewerToolbar = 0x040,
  ViewerWindowUI = 0x080,
  ViewerFitWindow = 0x100,
  ViewerCenterWindow = 0x200,
  ViewerFullScreen = 0x400,
  // No panel; menu bar, tool bar and window controls shown.
  ViewerDefault = 0x0E0,
};

class IViewerOptions {
 public:
  // 1 SinglePage, 2 OneColumn (also for a missing or unknown layout), 3 TwoPageLeft,
  // 4 TwoColumnLeft, 5 TwoPageRight, 6 TwoColumnRight.
  virtual int32_t GetPageLayout() = 0;
  // Any other code removes the layout.
  virtual void SetPageLayout(int32_t layout) = 0;
  virtual uint32_t GetViewerFlags() = 0;
  virtual void SetViewerFlags(uint32_t flags) = 0;

 protected:
  ~IViewerOptions() = default;
};

}  // namespace PDF
}  // namespace TQ
