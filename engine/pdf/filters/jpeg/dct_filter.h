#pragma once
// "DCTDecode": JPEG image data.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CDCTFilter final : public CBaseFilter {
 public:
  // Decodes to rows of 8-bit samples (grey, RGB or CMYK as the file says), at the size the
  // file states. "Width" and "Height" are the image dictionary's size when the caller knows it:
  // they count toward the pixel limit. "BitsPerComponent", when passed, must be 8
  // (ErrorInvalidFormat).
  void Decode(IStream* in, IStream* out) override;
  // Writes a baseline JPEG of "Width" × "Height" pixels of "Components" bytes each (3 RGB,
  // 4 CMYK, 1 grey) at "Quality" (75).
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
