#pragma once
// The small cryptographic steps both encryption descriptions share: digests of a few pieces,
// the password hash spun over a salt, fitting a digest to a key or vector length, and the HMAC
// of the data-integrity check, all over the engine's hashers.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/memory/byte_buffer.h"

namespace TQ {
class IStream;
namespace Encoders {
class IHasher;
}

namespace CFB {

enum HashAlgorithm : int32_t {
  HashNone = 0,
  HashSHA1 = 1,
  HashSHA256 = 256,
  HashSHA384 = 384,
  HashSHA512 = 512,
  HashMD5 = 5
};

// Digest length in bytes (0 for HashNone).
uint32_t DigestLength(HashAlgorithm hash);
// The block length the HMAC pads its key to.
uint32_t HashBlockLength(HashAlgorithm hash);
std::unique_ptr<Encoders::IHasher> NewHasher(HashAlgorithm hash);

struct BytePiece {
  const void* data;
  size_t size;
};

// The digest of the pieces one after another; the hasher is restarted first.
void DigestOf(Encoders::IHasher& hasher, std::initializer_list<BytePiece> pieces, ByteBuffer& out);

// H0 = hash(salt + password), then `spinCount` rounds of H = hash(round as 4 bytes LE + H).
void SpinPasswordHash(HashAlgorithm hash, const ByteBuffer& salt, const ByteBuffer& password,
                      uint32_t spinCount, ByteBuffer& out);

// Cuts `bytes` to `size`, or pads it with 0x36 bytes up to it.
void FitLength(ByteBuffer& bytes, uint32_t size);

// The little-endian UTF-16 code units of a zero-terminated text, without the terminator.
ByteBuffer PasswordBytes(const char16_t* password);

// HMAC of the bytes of `stream` from its start to its end.
void HmacOfStream(HashAlgorithm hash, const ByteBuffer& key, IStream* stream, ByteBuffer& out);
void HmacOf(HashAlgorithm hash, const ByteBuffer& key, const void* data, size_t size, ByteBuffer& out);

}  // namespace CFB
}  // namespace TQ
