#pragma once
// The combiner whose source is an image document: each frame becomes a new page that shows the
// frame as an image at the frame's own resolution, so that a frame of w × h pixels at r dots
// per inch gives a page of 72·w/r × 72·h/r points. Annotation kinds and combine flags have no
// meaning for images.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/combine/combiner.h"

namespace TQ {

class CViewableImage;

namespace Graphics {
class IBitmapData;
}

namespace PDF {

class IDOMService;

class CImageCombiner final : public CRefCounter<ICombiner> {
 public:
  // A resolution that is 0, negative or no number counts as this many dots per inch.
  static constexpr double kDefaultResolution = 72;

  CImageCombiner(CViewableImage* source, IDOMService* target);

  // Every frame from `targetIndex` on; a false answer of `status` ends the loop and keeps the
  // pages added before.
  void CombineAllPages(uint32_t targetIndex, uint32_t annotKinds, ICombineStatus* status) override;
  // Frame `pageIndex` as a new page at `targetIndex`: ErrorOutOfRange past the last frame or
  // above the target's page count; ErrorOutOfMemory for a frame past the pixel budget.
  void CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t annotKinds) override;
  // The pages are complete when they are added: this marks the target changed.
  void Finish() override;

  // The dots per inch the frame is placed at.
  static double PlacedResolution(Graphics::IBitmapData* frame);

 private:
  ~CImageCombiner() override;

  ISmartPtr<CViewableImage> m_source;
  IDOMService* m_target;
};

}  // namespace PDF
}  // namespace TQ
