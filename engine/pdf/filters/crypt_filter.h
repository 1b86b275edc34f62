#pragma once
// "Crypt" in a filter chain. The document applies the crypt filter it names ("Identity" when its
// parameters name none) where it takes the encryption off a stream's data, before the chain
// runs, and again where a save encrypts the data; in the chain the bytes pass unchanged.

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
