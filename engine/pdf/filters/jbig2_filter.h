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
  // decoder's memory is capped by the decode limit (and by the image dictionary's "Width" and
  // "Height" when the caller passes them); passing the cap raises ErrorOutOfMemory, and a page
  // larger than the dictionary's image ErrorInvalidFormat.
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
