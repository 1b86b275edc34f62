/*
 * Encrypts or decrypts buffers, strings and streams with AES through the cryptography library.
 * Direction and mode are fixed at construction, while the key comes with each call and its size
 * selects the cipher. ProcessBuffer takes its CBC vector from SetIV and wipes it afterwards, so
 * SetIV must precede each such call. Strings and streams in CBC carry the vector as their first 16
 * bytes instead. When encrypting these, the library adds the padding; when decrypting, it is
 * removed here through UnpaddedLength.
 */
#include "engine/security/crypto/encoder_aes.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/crypto_library.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace Encoders {

namespace {

constexpr uint32_t kBlock = 16;

struct CipherCtxFree {
  // Only contexts the loaded library made are freed.
  void operator()(EVP_CIPHER_CTX* ctx) const { Platform::Crypto()->EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

const EVP_CIPHER* CipherOf(uint32_t keySize, int32_t mode) {
  const bool cbc = mode == AesModeCBC;
  const Platform::CryptoApi& ssl = CryptoLibrary();
  switch (keySize) {
    case 16:
      return cbc ? ssl.EVP_aes_128_cbc() : ssl.EVP_aes_128_ecb();
    case 24:
      return cbc ? ssl.EVP_aes_192_cbc() : ssl.EVP_aes_192_ecb();
    case 32:
      return cbc ? ssl.EVP_aes_256_cbc() : ssl.EVP_aes_256_ecb();
    default:
      // AES has no other key sizes.
      ThrowEngineError(ErrorInvalidParam);
  }
}

// A context keyed for one operation; `padding` lets the library add PKCS#5 padding when
// encrypting.
CipherCtx NewContext(const ByteBuffer& key, int32_t mode, bool encrypt, const uint8_t* iv, bool padding) {
  // Chosen before the context is made, so a wrong key size raises ErrorInvalidParam rather than a
  // library error.
  const EVP_CIPHER* cipher = CipherOf(key.Size(), mode);
  const Platform::CryptoApi& ssl = CryptoLibrary();
  CipherCtx ctx(ssl.EVP_CIPHER_CTX_new());
  if (!ctx) ThrowEngineError(ErrorOutOfMemory);
  if (ssl.EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.Data(), mode == AesModeCBC ? iv : nullptr,
                            encrypt ? 1 : 0) != 1 ||
      ssl.EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1)
    ThrowEngineError(ErrorCryptoEngine);
  return ctx;
}

// Returns the bytes written, which can differ from `count`: encrypting 20 bytes with padding on
// yields 16, and the other 4 wait in the context for the next call or Finish.
int Update(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, uint32_t count) {
  int produced = 0;
  if (count && CryptoLibrary().EVP_CipherUpdate(ctx, out, &produced, in, static_cast<int>(count)) != 1)
    ThrowEngineError(ErrorCryptoEngine);
  return produced;
}

int Finish(EVP_CIPHER_CTX* ctx, uint8_t* out) {
  int produced = 0;
  if (CryptoLibrary().EVP_CipherFinal_ex(ctx, out, &produced) != 1) ThrowEngineError(ErrorCryptoEngine);
  return produced;
}

// The next multiple of 16: 17 gives 32, 16 stays 16. The sum is taken in 64 bits so that it can't
// wrap, and the limit leaves room for a caller to add one more block, such as the vector.
uint32_t RoundUp(uint32_t size) {
  const uint64_t rounded = (uint64_t{size} + kBlock - 1) / kBlock * kBlock;
  if (rounded > UINT32_MAX - kBlock) ThrowEngineError(ErrorOutOfMemory);
  return static_cast<uint32_t>(rounded);
}

AString RandomVector() {
  AString iv = OS::CSystemTools::Instance()->GetRandomBytes(kBlock);
  if (iv.size() != kBlock) ThrowEngineError(ErrorSystem);
  return iv;
}

}  // namespace

// Judges by the last byte alone: 32 bytes ending in 5 give 27. A value outside 1 to 16, or above
// the size, is taken as data and the full size is returned; no error is raised.
uint32_t UnpaddedLength(const uint8_t* data, uint32_t size) {
  if (size == 0) return 0;
  const uint8_t pad = data[size - 1];
  return pad >= 1 && pad <= kBlock && pad <= size ? size - pad : size;
}

CEncoderAES::CEncoderAES(bool encrypt, int32_t mode) : m_encrypt(encrypt), m_mode(mode) {
  if (mode != AesModeCBC && mode != AesModeECB) ThrowEngineError(ErrorInvalidParam);
}

CEncoderAES::~CEncoderAES() { ResetIV(); }

void CEncoderAES::ResetIV() { SecureWipe(m_iv, sizeof(m_iv)); }

void CEncoderAES::SetIV(const uint8_t* bytes, uint32_t count) {
  if (count != kBlock || !bytes) ThrowEngineError(ErrorLibrary);
  std::memcpy(m_iv, bytes, kBlock);
}

// Works in place on whole blocks with library padding off, so `count` must be a multiple of 16;
// otherwise Finish fails.
void CEncoderAES::Blocks(uint8_t* data, uint32_t count, const ByteBuffer& key, const uint8_t* iv) {
  CipherCtx ctx = NewContext(key, m_mode, m_encrypt, iv, false);
  const int produced = Update(ctx.get(), data, data, count);
  if (static_cast<uint32_t>(produced) + static_cast<uint32_t>(Finish(ctx.get(), data + produced)) != count)
    ThrowEngineError(ErrorCryptoEngine);
}

void CEncoderAES::ProcessBuffer(ByteBuffer& buffer, const ByteBuffer& key) {
  if (key.IsEmpty() || buffer.IsEmpty()) {
    // The data stays as it is, but the vector is still used up.
    ResetIV();
    return;
  }
  try {
    // Padding is neither marked nor removed here: a 20-byte buffer comes back as 32 bytes in
    // either direction, so the caller must know the real length.
    buffer.Resize(RoundUp(buffer.Size()));
    Blocks(buffer.Data(), buffer.Size(), key, m_iv);
  } catch (...) {
    ResetIV();
    throw;
  }
  ResetIV();
}

void CEncoderAES::ProcessString(AString& text, const ByteBuffer& key) {
  if (key.IsEmpty() || text.empty()) return;
  // Leaves room in 32 bits for the vector and up to a block of padding.
  if (text.size() > UINT32_MAX - 2 * kBlock) ThrowEngineError(ErrorOutOfMemory);
  const auto size = static_cast<uint32_t>(text.size());

  // ECB has no vector and no padding step in either direction; the result keeps the rounded
  // length.
  if (m_mode == AesModeECB) {
    ByteBuffer data(text.data(), size);
    data.Resize(RoundUp(size));
    Blocks(data.Data(), data.Size(), key, nullptr);
    text.assign(reinterpret_cast<const char*>(data.Data()), data.Size());
    return;
  }

  if (m_encrypt) {
    const AString iv = RandomVector();
    const auto* ivBytes = reinterpret_cast<const uint8_t*>(iv.data());
    ByteBuffer out;
    // The extra byte reserves room for padding, which is at least one byte: 16 bytes of text need
    // 16 + 32 = 48, not 32.
    out.Resize(kBlock + RoundUp(size + 1));
    std::memcpy(out.Data(), ivBytes, kBlock);
    CipherCtx ctx = NewContext(key, m_mode, true, ivBytes, true);
    int produced =
        Update(ctx.get(), out.Data() + kBlock, reinterpret_cast<const uint8_t*>(text.data()), size);
    produced += Finish(ctx.get(), out.Data() + kBlock + produced);
    // Wiped before assign, which may move the text to new storage and release the old plaintext.
    SecureWipe(text);
    text.assign(reinterpret_cast<const char*>(out.Data()), kBlock + static_cast<uint32_t>(produced));
    return;
  }

  // Up to 16 bytes can hold a vector at most, with no ciphertext after it.
  if (size <= kBlock) {
    SecureWipe(text);
    return;
  }
  uint8_t iv[kBlock];
  std::memcpy(iv, text.data(), kBlock);
  ByteBuffer data(text.data() + kBlock, size - kBlock);
  // A cut-off last block is extended to full size, since Blocks accepts whole blocks only.
  data.Resize(RoundUp(data.Size()));
  Blocks(data.Data(), data.Size(), key, iv);
  text.assign(reinterpret_cast<const char*>(data.Data()), UnpaddedLength(data.Data(), data.Size()));
}

void CEncoderAES::ProcessStream(IStream* input, IStream* output, const ByteBuffer& key) {
  if (!input || !output) ThrowEngineError(ErrorInvalidParam);
  if (m_mode != AesModeCBC) ThrowEngineError(ErrorInvalidUse);
  const uint64_t start = output->GetPosition();
  const uint64_t position = input->GetPosition();
  const uint64_t size = input->GetSize();
  // A position past the end counts as nothing left instead of wrapping to a huge number.
  const uint64_t remaining = size > position ? size - position : 0;

  if (key.IsEmpty()) {
    // Without a key the input is copied unchanged. The size is set ahead and cut afterwards to
    // what was really copied, in case the input ends early.
    output->SetSize(start + remaining);
    output->Seek(start, SeekFromStart);
    uint64_t copied = 0;
    while (copied < remaining) {
      const uint64_t n = input->CopyTo(output, remaining - copied);
      if (n == 0) break;
      copied += n;
    }
    output->SetSize(start + copied);
    output->Seek(start, SeekFromStart);
    return;
  }

  // A multiple of the block size, and one block of room for the library's held-back block.
  const uint32_t chunk = RoundUp(Detail::CipherChunkSize());
  ByteBuffer in, out;
  in.Resize(chunk);
  out.Resize(chunk + 2 * kBlock);
  uint64_t written = 0;

  if (m_encrypt) {
    // Vector, data and 1 to 16 bytes of padding: 32 bytes of input need 16 + 48 = 64, and empty
    // input still makes 32.
    output->SetSize(start + kBlock + (remaining / kBlock + 1) * kBlock);
    output->Seek(start, SeekFromStart);
    const AString iv = RandomVector();
    const auto* ivBytes = reinterpret_cast<const uint8_t*>(iv.data());
    Detail::WriteAll(output, ivBytes, kBlock);
    written = kBlock;
    CipherCtx ctx = NewContext(key, m_mode, true, ivBytes, true);
    while (uint32_t n = Detail::ReadFull(input, in.Data(), chunk)) {
      const auto produced = static_cast<uint32_t>(Update(ctx.get(), out.Data(), in.Data(), n));
      Detail::WriteAll(output, out.Data(), produced);
      written += produced;
      if (n < chunk) break;
    }
    const auto produced = static_cast<uint32_t>(Finish(ctx.get(), out.Data()));
    Detail::WriteAll(output, out.Data(), produced);
    written += produced;
  } else if (remaining >= 2 * kBlock) {
    // Reached only with a vector and at least one full block; shorter input writes nothing and
    // leaves the output ending at `start`. This size is provisional and is corrected at the end.
    output->SetSize(start + remaining - kBlock);
    output->Seek(start, SeekFromStart);
    uint8_t iv[kBlock];
    if (Detail::ReadFull(input, iv, kBlock) != kBlock) ThrowEngineError(ErrorInvalidFormat);
    // Library padding is off, so odd padding doesn't make Finish fail; UnpaddedLength decides
    // instead.
    CipherCtx ctx = NewContext(key, m_mode, false, iv, false);
    // The last block is held back until the end, where its padding is removed.
    uint8_t tail[kBlock];
    uint32_t tailSize = 0;
    uint64_t consumed = 0;
    auto emit = [&](const uint8_t* data, uint32_t count) {
      // Writes everything but the last block of (tail + data) and keeps that block as the tail.
      const uint32_t total = tailSize + count;
      // With a 16-byte tail and 32 new bytes, total is 48 and keep 16: the old tail and the first
      // 16 new bytes are written, and the last 16 become the tail. With no new bytes the tail
      // stays as it is.
      const uint32_t keep = total < kBlock ? total : kBlock;
      uint32_t flush = total - keep;
      const uint32_t fromTail = flush < tailSize ? flush : tailSize;
      Detail::WriteAll(output, tail, fromTail);
      flush -= fromTail;
      Detail::WriteAll(output, data, flush);
      written += fromTail + flush;
      uint8_t next[kBlock];
      const uint32_t tailLeft = tailSize - fromTail;
      std::memcpy(next, tail + fromTail, tailLeft);
      std::memcpy(next + tailLeft, data + flush, count - flush);
      std::memcpy(tail, next, keep);
      tailSize = keep;
      SecureWipe(next, sizeof(next));
    };
    while (uint32_t n = Detail::ReadFull(input, in.Data(), chunk)) {
      consumed += n;
      emit(out.Data(), static_cast<uint32_t>(Update(ctx.get(), out.Data(), in.Data(), n)));
      if (n < chunk) break;
    }
    // A last partial block is completed with zero bytes.
    if (const uint32_t partial = static_cast<uint32_t>(consumed % kBlock)) {
      // `consumed` leaves out the vector: after 40 bytes, 8 are waiting in the context and 8 zeros
      // complete their block.
      uint8_t zeros[kBlock] = {};
      emit(out.Data(), static_cast<uint32_t>(Update(ctx.get(), out.Data(), zeros, kBlock - partial)));
    }
    emit(out.Data(), static_cast<uint32_t>(Finish(ctx.get(), out.Data())));
    // Padding is at most one block, so the tail holds all of it; a tail ending in 16 is dropped
    // whole.
    const uint32_t last = UnpaddedLength(tail, tailSize);
    Detail::WriteAll(output, tail, last);
    written += last;
    SecureWipe(tail, sizeof(tail));
  }
  // Cuts the output to the bytes really written and leaves it positioned where the result begins.
  output->SetSize(start + written);
  output->Seek(start, SeekFromStart);
}

}  // namespace Encoders
}  // namespace TQ
