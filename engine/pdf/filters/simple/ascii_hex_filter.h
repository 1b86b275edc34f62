#pragma once
// "ASCIIHexDecode": pairs of hexadecimal digits to bytes. Decode only.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CASCIIHexFilter final : public CBaseFilter {
 public:
  // Skips white space; any byte that is neither white space nor a digit ('>' included) ends the
  // data. An odd last digit is the high half of a last byte. Null streams raise ErrorInvalidParam;
  // output past the decode limit raises ErrorOutOfMemory.
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
