#pragma once
// A small MD5 digest object. The full hash family lives with the security code; text and
// stream helpers only need MD5, so it is kept here over the crypto library.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/allocator.h"
#include "engine/foundation/tq_array.h"

namespace TQ {
namespace Encoders {

class CEncoderMD5 {
 public:
  // Starts a digest; ErrorCryptoEngine when the crypto library cannot provide MD5.
  CEncoderMD5();
  ~CEncoderMD5();
  CEncoderMD5(const CEncoderMD5&) = delete;
  CEncoderMD5& operator=(const CEncoderMD5&) = delete;

  void Update(const void* data, size_t count);
  // Nothing is digested for an empty array.
  void UpdateBuffer(const tq_array<uint8_t>& bytes);
  // Ends the digest: `digest` is resized to 16 bytes and receives the raw digest. The object
  // starts a fresh digest afterwards.
  void Finish(AString& digest);

  // The 16-byte digest of a byte buffer.
  static AString Digest(const void* data, size_t count);

 private:
  void* m_context = nullptr;  // EVP_MD_CTX, kept out of the header
};

}  // namespace Encoders
}  // namespace TQ
