#pragma once
// The LZ77 compression of e-book text records: literal runs, back references of 3 to 10 bytes
// up to 2047 bytes back, and space-letter pairs packed into one byte. Decoding only.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CLZ77Filter final : public CBaseFilter {
 public:
  // Decodes all of `in` from its start and appends the result to `out` with one write;
  // malformed data raises ErrorInvalidFormat and writes nothing.
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
