#pragma once
// "CCITTFaxDecode": bi-level images in fax coding. Decodes one-dimensional, mixed and pure
// two-dimensional data; encodes pure two-dimensional data.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CCCITTFaxFilter final : public CBaseFilter {
 public:
  // Reads "K" (0), "EndOfLine" (false), "EncodedByteAlign" (false), "Columns" (1728), "Rows" (0),
  // "EndOfBlock" (true) and "BlackIs1" (false), and the image's "Height" where the caller set it:
  // no more rows than that are written. Damaged data gives the rows as far as they decode, without
  // an error. Null streams raise ErrorInvalidParam; output past the decode limit raises
  // ErrorOutOfMemory after the bytes up to the limit were written.
  void Decode(IStream* in, IStream* out) override;
  // Reads "Columns" (0) and "Rows" (0); see FaxEncoder::Encode.
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
