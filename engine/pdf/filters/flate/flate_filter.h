#pragma once
// "FlateDecode": zlib data, with the PNG and TIFF predictors undone after inflating.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CFlateFilter final : public CBaseFilter {
 public:
  // Inflates all of `in` from its start. Parameters "Predictor" (1: none), "Columns",
  // "Colors", "BitsPerComponent". Damaged data ends the output without an error.
  void Decode(IStream* in, IStream* out) override;
  // Deflates `in` from its current position at "Level" (-1: the library's default).
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
