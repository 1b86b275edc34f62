#pragma once
// What the save-time writer asks of the signature object attached to a signature dictionary:
// to get ready for the save (the dictionary's writer then reserves the placeholders) and,
// once the file is complete, to sign the byte ranges around the Contents string.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/save/signature_reservation.h"

namespace TQ {
class IStream;
namespace PDF {

class IStreamWriter;

class ISignatureSigner : public ISignatureReservation {
 public:
  // Called when a writer is created for a save that carries this signature.
  virtual void PrepareForSave(IStreamWriter* writer) = 0;
  // Signs [0, contentsPosition) and [contentsEnd, end of stream) of the complete output and
  // puts the signature bytes into `signature` (left empty when nothing could be signed).
  virtual void SignStream(IStream* output, uint64_t contentsPosition, uint64_t contentsEnd,
                          AString& signature) = 0;

 protected:
  ~ISignatureSigner() = default;
};

}  // namespace PDF
}  // namespace TQ
