#pragma once
// D2DSMask: a soft mask of the graphics state, rendered from its transparency group into an
// alpha bitmap, with the transforms that place it on the device.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

struct IWICBitmap;

namespace TQ {
namespace PDF {
class CPDFFunction;
class IDictionary;
class IResources;
}  // namespace PDF

namespace Graphics {

class CD2DRendererPDF;

class D2DSMask : public CRefCounter<IRefObject> {
 public:
  D2DSMask() = default;

  // The mask of an SMask dictionary, rendered under the device's current transform: its group
  // (G, a form) is drawn by a nested renderer of `renderer` over the part of its box inside
  // `deviceClip` (device DIPs), at device resolution up to kMaxMaskSize pixels a side, on the
  // backdrop BC for a luminosity mask. Null when the group is being drawn already (a mask that
  // reaches itself). ErrorInvalidFormat for a mask that is not a dictionary or whose G is not a
  // form; ErrorLibrary when no offscreen target can be made.
  static ISmartPtr<D2DSMask> Create(ID2D1RenderTarget* deviceContext, PDF::IDictionary* mask,
                                    PDF::IResources* resources, CD2DRendererPDF* renderer, const tq_rect& deviceClip);

  // The mask: the rendered group (its alpha channel) or an 8-bit alpha bitmap.
  TComPtr<ID2D1Bitmap> bitmap;
  D2D1_MATRIX_3X2_F maskMatrix = D2D1::IdentityMatrix();
  // Translation to the device-space origin of the mask's bounding box.
  D2D1_MATRIX_3X2_F placement = D2D1::IdentityMatrix();
  // The mask lets nothing through anywhere: what is painted under it is masked away entirely.
  bool empty = false;

 protected:
  ~D2DSMask() override = default;
};

constexpr uint32_t kMaxMaskSize = 2000;

// The backdrop of a luminosity mask: BC in the group's colour space (its Group's CS, else the
// device space of that many components), opaque black without one.
D2D1_COLOR_F SoftMaskBackdrop(PDF::IDictionary* mask, PDF::IDictionary* group, PDF::IResources* resources);

// The mask bitmap of a rendered group whose outermost pixels hold the backdrop outside the group:
// its own alpha channel (an alpha mask without a transfer function) or an 8-bit alpha bitmap of
// ComputeMaskAlpha at the DPI. `empty` (when given) tells that the 8-bit bitmap is 0 throughout.
TComPtr<ID2D1Bitmap> MakeMaskBitmap(IWICBitmap* rendered, PDF::CPDFFunction* transfer, bool luminosity,
                                    float dpiX, float dpiY, ID2D1RenderTarget* deviceContext,
                                    bool* empty = nullptr);
// One alpha byte a pixel, rows packed: the luminosity (0.299 R + 0.587 G + 0.114 B) or the
// alpha of each premultiplied BGRA pixel, through the transfer function when there is one (with
// `border`, not for the outermost pixels, which hold the backdrop outside the group).
void ComputeMaskAlpha(IWICBitmap* rendered, PDF::CPDFFunction* transfer, bool luminosity, bool border,
                      tq_vector<uint8_t>& alpha);

}  // namespace Graphics
}  // namespace TQ
