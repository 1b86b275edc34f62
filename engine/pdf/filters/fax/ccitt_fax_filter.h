#pragma once
// "CCITTFaxDecode": bi-level images in fax coding. Decodes one-dimensional, mixed and pure
// two-dimensional data; encodes pure two-dimensional data.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CCCITTFaxFilter final : public CBaseFilter {
 public:
  // Reads "K" (0), "EndOfLine" (false), "EncodedByteAlign" (false), "Columns" (1728), "Rows" (0),
  // "EndOfBlock" (true) and "BlackIs1" (false), and the image dictionary's "Width", "Height" and
  // "BitsPerComponent" where the caller set them: no more rows than "Height" are written, and
  // "BitsPerComponent" must be 1 (ErrorInvalidFormat). Damaged data gives the rows as far as they
  // decode, without an error. Null streams raise ErrorInvalidParam; an image beyond the pixel
  // limit (Columns × the dictionary's size up front, Columns × rows written as they come) or
  // output past the decode limit raises ErrorOutOfMemory, after the bytes up to the limit.
  void Decode(IStream* in, IStream* out) override;
  // Reads "Columns" (0) and "Rows" (0); see FaxEncoder::Encode.
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
