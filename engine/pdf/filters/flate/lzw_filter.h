#pragma once
// "LZWDecode": variable-length LZW codes of 9 to 12 bits, optionally followed by a predictor.
// Decode only.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CLZWFilter final : public CBaseFilter {
 public:
  // Reads "EarlyChange" (1), "Predictor" (1) and, for a predictor, "BitsPerComponent" (8),
  // "Colors" (1) and "Columns" (1). Malformed data (a code beyond the table, the input ending
  // without an end code) ends the output without an error. Null streams raise ErrorInvalidParam;
  // output past the decode limit raises ErrorOutOfMemory; predictor parameters out of range raise
  // ErrorInvalidFormat.
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
