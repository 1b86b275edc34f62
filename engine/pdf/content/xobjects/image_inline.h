#pragma once
// The decoded description of an inline image (BI ... ID ... EI): what Operator_BI::DecodeImage
// fills from the operator's parameters and data.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Graphics {
class IBitmapDataEx;
}
namespace PDF {

class IResources;
namespace Content {
class Operator_BI;
}

struct InlineImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerComponent = 0;
  // The full colour-space name (abbreviations expanded); for an indexed space with its palette
  // the base's name, the samples being the palette's colours.
  AString colorSpace;
  // 1 perceptual, 2 relative colorimetric, 3 saturation, 4 absolute colorimetric.
  int32_t intent = 0;
  bool isMask = false;
  tq_array<float> decode;
  // 273 to 280 grey, 1080 RGB, 32840 CMYK, 0 none of these.
  int32_t pixelFormat = 0;
  // The samples after the filters.
  ISmartPtr<IStream> data;
};

// The inline image decoded through the resources into a bitmap at 72 dpi, with `info` filled:
// an image mask as grey coverage (255 paints), a grey image as grey, others as BGRA, the Decode
// array applied. Raises for an image that cannot be decoded or is past the image budget.
ISmartPtr<Graphics::IBitmapDataEx> DecodeInlineBitmap(const Content::Operator_BI& image,
                                                      IResources* resources, InlineImageInfo& info);

// CMYK, G, I and RGB as their full names; other names unchanged.
AString ExpandColorSpaceAbbreviation(const AString& name);

}  // namespace PDF
}  // namespace TQ
