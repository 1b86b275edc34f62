#pragma once
// The one interface of the engine's ciphers: a byte buffer, a byte string or a whole stream is
// encrypted or decrypted with a key given per call.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class ByteBuffer;
class IStream;

namespace Encoders {

class ICrypter {
 public:
  // AES: the vector for the next buffer operation (`count` must be 16, else ErrorLibrary).
  // RC4: nothing.
  virtual void SetIV(const uint8_t* bytes, uint32_t count) = 0;
  // An empty key or empty data leaves the data unchanged.
  virtual void ProcessBuffer(ByteBuffer& buffer, const ByteBuffer& key) = 0;
  virtual void ProcessString(AString& text, const ByteBuffer& key) = 0;
  // Reads `input` from its position to its end and writes the result to `output`, which is left
  // positioned where the writing began and cut after the last byte written.
  virtual void ProcessStream(IStream* input, IStream* output, const ByteBuffer& key) = 0;
  virtual ~ICrypter() = default;
};

namespace Detail {
// Bytes read per step of a stream operation: 256 per unit of the cache budget, at least 32 KiB.
uint32_t CipherChunkSize();
// Writes all bytes or raises ErrorOutOfSpace.
void WriteAll(IStream* output, const void* bytes, uint32_t count);
// Reads up to `count` bytes, fewer only at the end of the stream.
uint32_t ReadFull(IStream* input, void* bytes, uint32_t count);
}  // namespace Detail

}  // namespace Encoders
}  // namespace TQ
