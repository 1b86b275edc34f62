#pragma once
// What a signature dictionary's writer asks of the signature object attached to it: the
// number of signature bytes to reserve inside Contents.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class ISignatureReservation : public IRefObject {
 public:
  virtual uint32_t GetReservedSize() = 0;

 protected:
  ~ISignatureReservation() = default;
};

}  // namespace PDF
}  // namespace TQ
