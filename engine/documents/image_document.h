#pragma once
// A document that shows the frames of one raster image as pages: a single picture is a
// one-page document, each frame of a multi-frame image (a TIFF of several pages) one page.
// The document holds the first frame; the others follow through its next-frame links.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"

namespace TQ {

namespace Graphics {
class IBitmapDataEx;
}

class IImageDocument : public IBaseDocument {
 public:
  // The first frame with a reference, or null while the document is empty.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetImage() = 0;
  // Takes `image` (a null image raises ErrorInvalidParam) and gives every frame `resolution`
  // dots per inch (16 to 65536, else ErrorInvalidParam); the document keeps its old image when
  // it raises.
  virtual void SetImage(Graphics::IBitmapDataEx* image, uint32_t resolution) = 0;

 protected:
  ~IImageDocument() = default;
};

}  // namespace TQ
