#pragma once
// A small MD5 digest object. The full hash family lives with the security code; text and
// stream helpers only need MD5, so it is kept here over the small hashing library.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/hashing/hasher.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Encoders {

class CEncoderMD5 : public IHasher {
 public:
  // Starts a digest; ErrorCryptoEngine when the hashing library cannot be loaded.
  CEncoderMD5();
  ~CEncoderMD5() override;
  CEncoderMD5(const CEncoderMD5&) = delete;
  CEncoderMD5& operator=(const CEncoderMD5&) = delete;

  void Init() override;
  void UpdateString(const AString& text) override;
  void UpdateBuffer(const ByteBuffer& buffer) override;
  void Update(const void* data, size_t count) override;
  // The 16-byte digest; the object starts a fresh digest afterwards.
  void Final(ByteBuffer& buffer) override;
  void FinalString(AString& digest) { Finish(digest); }

  // Nothing is digested for an empty array.
  void UpdateBuffer(const tq_array<uint8_t>& bytes);
  // Ends the digest: `digest` is resized to 16 bytes and receives the raw digest. The object
  // starts a fresh digest afterwards.
  void Finish(AString& digest);

  // The 16-byte digest of a byte buffer.
  static AString Digest(const void* data, size_t count);

 private:
  // Ends the digest into 16 bytes and starts the next one.
  void FinishInto(uint8_t* digest);

  void* m_context = nullptr;  // the library's digest state, kept out of the header
};

}  // namespace Encoders
}  // namespace TQ
