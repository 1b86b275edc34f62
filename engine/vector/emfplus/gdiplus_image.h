#pragma once
// EMF+ images: raster bitmaps, compressed image files and embedded metafiles, each turned into a
// PDF image or form XObject of the target document when it is made.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/vector/emfplus/gdiplus_objects.h"

namespace TQ::PDF {

class CGDIPlusImage final : public CGDIPlusObject {
 public:
  CGDIPlusImage() = default;
  ~CGDIPlusImage() override;
  uint32_t GetObjectType() const override { return kGDIPlusImage; }

  // The image or form XObject; null when the data gave none (the image draws nothing).
  IRefObject* XObject() const { return m_xobject; }
  void SetXObject(IRefObject* xobject);
  // The placement rectangle in the XObject's space: the unit square, or a form's BBox.
  tq_rect bounds{0, 0, 1, 1};
  // Pixel origin and size that source rectangles are given in.
  int32_t srcX = 0;
  int32_t srcY = 0;
  int32_t srcWidth = 0;
  int32_t srcHeight = 0;

 private:
  IRefObject* m_xobject = nullptr;  // counted
};

}  // namespace TQ::PDF
