/*
 * Supplies the hashing steps from which Office encryption keys and integrity codes are built.
 * PasswordBytes turns the password into bytes, SpinPasswordHash stretches them with the salt, and
 * FitLength brings a digest to the length a key or vector needs. The HMAC functions share their
 * pad and finish steps and differ in taking the message from memory or from a stream. NewHasher
 * picks the algorithm, and one hasher then serves several digests in turn because each begins with
 * Init.
 */
#include "engine/ooxml/cfb/office_crypto.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/streams/stream.h"
#include "engine/security/crypto/encoder_sha.h"

namespace TQ {
namespace CFB {

uint32_t DigestLength(HashAlgorithm hash) {
  switch (hash) {
    case HashSHA1:
      return 20;
    case HashSHA256:
      return 32;
    case HashSHA384:
      return 48;
    case HashSHA512:
      return 64;
    case HashMD5:
      return 16;
    default:
      // Zero marks an algorithm without a known digest, where NewHasher raises instead.
      return 0;
  }
}

uint32_t HashBlockLength(HashAlgorithm hash) { return hash == HashSHA384 || hash == HashSHA512 ? 128 : 64; }

std::unique_ptr<Encoders::IHasher> NewHasher(HashAlgorithm hash) {
  switch (hash) {
    case HashSHA1:
    case HashSHA256:
    case HashSHA384:
    case HashSHA512:
      return std::make_unique<Encoders::CEncoderSHA>(static_cast<int32_t>(hash));
    case HashMD5:
      return std::make_unique<Encoders::CEncoderMD5>();
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
}

void DigestOf(Encoders::IHasher& hasher, std::initializer_list<BytePiece> pieces, ByteBuffer& out) {
  hasher.Init();
  for (const BytePiece& piece : pieces) hasher.Update(piece.data, piece.size);
  hasher.Final(out);
}

// Hashes salt and password once, then spinCount more times with the round number in front of the
// last digest. A count of 0 leaves the first hash as the result.
void SpinPasswordHash(HashAlgorithm hash, const ByteBuffer& salt, const ByteBuffer& password,
                      uint32_t spinCount, ByteBuffer& out) {
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(hash);
  DigestOf(*hasher, {{salt.Data(), salt.Size()}, {password.Data(), password.Size()}}, out);
  ByteBuffer next;
  for (uint32_t i = 0; i < spinCount; ++i) {
    // The round number is fed as four bytes, low byte first: round 258 gives 02 01 00 00.
    const uint8_t round[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                              static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 24)};
    // The new digest goes to a second buffer because out is still the input of this round.
    DigestOf(*hasher, {{round, 4}, {out.Data(), out.Size()}}, next);
    std::swap(out, next);
  }
}

void FitLength(ByteBuffer& bytes, uint32_t size) {
  const uint32_t had = bytes.Size();
  bytes.Resize(size);
  // A longer digest is cut and a shorter one padded: 20 bytes fitted to 32 gain twelve bytes of
  // 0x36.
  for (uint32_t i = had; i < size; ++i) bytes[i] = 0x36;
}

ByteBuffer PasswordBytes(const char16_t* password) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  ByteBuffer bytes;
  size_t length = 0;
  while (password[length]) ++length;
  // Keeps the doubled length within 32 bits.
  if (length > UINT32_MAX / 2) ThrowEngineError(ErrorInvalidParam);
  bytes.Resize(static_cast<uint32_t>(length * 2));
  for (size_t i = 0; i < length; ++i) {
    // Low byte first on any host and without the terminator, so "A" becomes 41 00 and an empty
    // password an empty buffer.
    bytes[static_cast<uint32_t>(2 * i)] = static_cast<uint8_t>(password[i]);
    bytes[static_cast<uint32_t>(2 * i + 1)] = static_cast<uint8_t>(password[i] >> 8);
  }
  return bytes;
}

namespace {

// Inner and outer pads of the key; a key longer than the block is hashed first.
void HmacPads(Encoders::IHasher& hasher, HashAlgorithm hash, const ByteBuffer& key, ByteBuffer& inner,
              ByteBuffer& outer) {
  const uint32_t block = HashBlockLength(hash);
  ByteBuffer k = key;
  // With SHA-512 the block is 128 bytes, so a 64-byte key is used as it is.
  if (k.Size() > block) DigestOf(hasher, {{key.Data(), key.Size()}}, k);
  k.Resize(block);
  inner.Resize(block);
  outer.Resize(block);
  for (uint32_t i = 0; i < block; ++i) {
    inner[i] = k[i] ^ 0x36;
    outer[i] = k[i] ^ 0x5C;
  }
}

// Expects a hasher already fed the inner pad and the whole message; it takes that digest before
// DigestOf restarts the same hasher for the outer pass.
void HmacFinish(Encoders::IHasher& hasher, const ByteBuffer& outer, ByteBuffer& out) {
  ByteBuffer innerDigest;
  hasher.Final(innerDigest);
  DigestOf(hasher, {{outer.Data(), outer.Size()}, {innerDigest.Data(), innerDigest.Size()}}, out);
}

}  // namespace

void HmacOf(HashAlgorithm hash, const ByteBuffer& key, const void* data, size_t size, ByteBuffer& out) {
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(hash);
  ByteBuffer inner, outer;
  HmacPads(*hasher, hash, key, inner, outer);
  // Init must follow HmacPads, which may have used this hasher to shorten the key.
  hasher->Init();
  hasher->Update(inner.Data(), inner.Size());
  hasher->Update(data, size);
  HmacFinish(*hasher, outer, out);
}

void HmacOfStream(HashAlgorithm hash, const ByteBuffer& key, IStream* stream, ByteBuffer& out) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(hash);
  ByteBuffer inner, outer;
  HmacPads(*hasher, hash, key, inner, outer);
  hasher->Init();
  hasher->Update(inner.Data(), inner.Size());
  std::vector<uint8_t, tq_allocator<uint8_t>> buffer(0x10000);
  // The code covers the stream from its start, wherever the caller left it, and the position is
  // not restored afterwards.
  stream->Rewind();
  while (const uint32_t got = stream->Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
    hasher->Update(buffer.data(), got);
  HmacFinish(*hasher, outer, out);
}

}  // namespace CFB
}  // namespace TQ
