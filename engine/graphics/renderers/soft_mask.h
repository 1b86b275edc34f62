#pragma once
// D2DSMask: a soft mask of the graphics state, rendered from its transparency group into an
// alpha bitmap, with the transforms that place it on the device.

#include "engine/foundation/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

class D2DSMask : public CRefCounter<IRefObject> {
 public:
  D2DSMask() = default;

  // The mask: the rendered group (its alpha channel) or an 8-bit alpha bitmap.
  TComPtr<ID2D1Bitmap> bitmap;
  D2D1_MATRIX_3X2_F maskMatrix = D2D1::IdentityMatrix();
  // Translation to the device-space origin of the mask's bounding box.
  D2D1_MATRIX_3X2_F placement = D2D1::IdentityMatrix();

 protected:
  ~D2DSMask() override = default;
};

}  // namespace TQ::Graphics
