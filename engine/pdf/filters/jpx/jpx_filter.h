#pragma once
// "JPXDecode": JPEG 2000 image data, as a JP2 file or a raw codestream.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CJPXFilter final : public CBaseFilter {
 public:
  // Decodes to interleaved samples at the image's own precision (see Jpeg2000Codec::Decode).
  // "Width" and "Height", when the caller passes the image dictionary's, count toward the pixel
  // limit; "Indexed" 1 (the dictionary's colour space is indexed) keeps a palette's indices.
  void Decode(IStream* in, IStream* out) override;
  // Encodes "Width" × "Height" pixels of "Components" bytes as a JP2 file: grey with "Gray",
  // else RGB; "Quality" 100 is lossless.
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
