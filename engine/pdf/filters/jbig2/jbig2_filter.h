#pragma once
// "JBIG2Decode": the embedded JBIG2 streams of PDF, with the global segments of
// "JBIG2Globals" when the stream has them. Decode only.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CJbig2Filter final : public CBaseFilter {
 public:
  // Writes the first page as rows of whole bytes with black as 0 (1 bit per pixel, device grey).
  // Damaged data gives what the decoder makes of it, or nothing when no page results. The
  // decoder's memory is capped by the decode limit and by room for the largest page the pixel
  // limit allows; passing the cap, or a page (or the image dictionary's "Width" × "Height",
  // when passed) beyond the pixel limit, raises ErrorOutOfMemory. A page whose size differs
  // from the dictionary's is written at its own size. "BitsPerComponent", when passed, must be
  // 1 (ErrorInvalidFormat). A decoder that gives up part-way counts as an incomplete decode
  // (NoteIncompleteDecode).
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
