#pragma once
// An image document combined into an XPS document: its first frame becomes one new FixedPage
// that shows the image at its physical size.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {
namespace Graphics {
class IBitmapDataEx;
}
namespace XPS {

class CDocument;

class CImageToXPSCombiner final : public CRefCounter<PDF::ICombiner> {
 public:
  // Frames without a usable resolution are taken at this.
  static constexpr double kDefaultResolution = 96;

  CImageToXPSCombiner(Graphics::IBitmapDataEx* frame, CDocument* target);

  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, PDF::ICombineStatus* status) override;
  // Only source page 0; ErrorOutOfRange for any other or a target index past the end.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  void Finish() override {}

 private:
  ~CImageToXPSCombiner() override = default;

  ISmartPtr<Graphics::IBitmapDataEx> m_frame;
  ISmartPtr<CDocument> m_target;
};

}  // namespace XPS
}  // namespace TQ
