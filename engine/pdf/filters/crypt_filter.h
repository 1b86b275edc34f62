#pragma once
// "Crypt" in a filter chain. Data encrypted with the document's own handler is decrypted before
// the chain runs; the filter itself passes the bytes through unchanged.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CCryptFilter final : public CBaseFilter {
 public:
  // All of `in` from its start.
  void Decode(IStream* in, IStream* out) override;
  // `in` from its current position.
  void Encode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
