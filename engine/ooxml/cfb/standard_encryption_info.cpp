#include "engine/ooxml/cfb/standard_encryption_info.h"

#include <cstring>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/cfb/office_crypto.h"
#include "engine/security/crypto/encoder_aes.h"
#include "engine/security/crypto/encoder_sha.h"

namespace TQ {
namespace CFB {

namespace {

constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagDocProps = 0x08;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kSpinCount = 50000;

bool ReadExactly(IStream* stream, void* out, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t got = stream->Read(bytes + done, count - done);
    if (!got) return false;
    done += got;
  }
  return true;
}

bool ReadU32(IStream* stream, uint32_t& value) {
  uint8_t b[4];
  if (!ReadExactly(stream, b, 4)) return false;
  value = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return true;
}

}  // namespace

bool CStandardEncryptionInfo::Load(IStream* stream) {
  if (!stream) return false;
  uint32_t flags = 0, headerSize = 0;
  if (!ReadU32(stream, flags) || !ReadU32(stream, headerSize) || headerSize < 32) return false;
  const uint64_t headerStart = stream->GetPosition();
  uint32_t h[8];
  for (uint32_t& field : h)
    if (!ReadU32(stream, field)) return false;
  const uint32_t headerFlags = h[0], sizeExtra = h[1], algId = h[2], algIdHash = h[3], keySize = h[4],
                 providerType = h[5], reserved2 = h[7];
  if (headerFlags != flags || !(flags & kFlagCryptoApi) || !(flags & kFlagAes) || (flags & kFlagDocProps))
    return false;
  if (sizeExtra != 0 || algIdHash != 0x8004 || providerType != 24 || reserved2 != 0) return false;
  const uint32_t expectedKeySize = algId == 0x660E ? 128 : algId == 0x660F ? 192 : algId == 0x6610 ? 256 : 0;
  if (!expectedKeySize || keySize != expectedKeySize) return false;
  // The provider name after the fixed fields is skipped.
  const uint64_t verifierAt = headerStart + headerSize;
  if (verifierAt > stream->GetSize()) return false;
  stream->Seek(verifierAt, SeekFromStart);
  uint32_t saltSize = 0, verifierHashSize = 0;
  if (!ReadU32(stream, saltSize) || saltSize != 16 || !ReadExactly(stream, m_salt, 16) ||
      !ReadExactly(stream, m_encryptedVerifier, 16) || !ReadU32(stream, verifierHashSize) ||
      verifierHashSize != 20 || !ReadExactly(stream, m_encryptedVerifierHash, 32))
    return false;
  m_keyLength = keySize / 8;
  return true;
}

void CStandardEncryptionInfo::DeriveKey(const ByteBuffer& password, ByteBuffer& key) const {
  ByteBuffer h;
  SpinPasswordHash(HashSHA1, ByteBuffer(m_salt, 16), password, kSpinCount, h);
  Encoders::CEncoderSHA sha(1);
  const uint8_t block[4] = {0, 0, 0, 0};
  DigestOf(sha, {{h.Data(), h.Size()}, {block, 4}}, h);
  uint8_t pad[64];
  ByteBuffer x1, x2;
  std::memset(pad, 0x36, sizeof pad);
  for (uint32_t i = 0; i < h.Size(); ++i) pad[i] ^= h[i];
  DigestOf(sha, {{pad, sizeof pad}}, x1);
  std::memset(pad, 0x5C, sizeof pad);
  for (uint32_t i = 0; i < h.Size(); ++i) pad[i] ^= h[i];
  DigestOf(sha, {{pad, sizeof pad}}, x2);
  x1.Append(x2.Data(), x2.Size());
  key.Assign(x1.Data(), m_keyLength);
}

bool CStandardEncryptionInfo::VerifyPassword(const ByteBuffer& password, ByteBuffer* key) {
  if (!m_keyLength) ThrowEngineError(ErrorInvalidUse);
  ByteBuffer derived;
  DeriveKey(password, derived);
  Encoders::CEncoderAES aes(false, Encoders::AesModeECB);
  ByteBuffer verifier(m_encryptedVerifier, 16);
  ByteBuffer verifierHash(m_encryptedVerifierHash, 32);
  aes.ProcessBuffer(verifier, derived);
  aes.ProcessBuffer(verifierHash, derived);
  Encoders::CEncoderSHA sha(1);
  ByteBuffer digest;
  DigestOf(sha, {{verifier.Data(), verifier.Size()}}, digest);
  if (std::memcmp(digest.Data(), verifierHash.Data(), 20) != 0) return false;
  if (key) *key = derived;
  return true;
}

void CStandardEncryptionInfo::DecryptSegment(ByteBuffer& buffer, const ByteBuffer& key, uint32_t) {
  if (buffer.Size() % 16) ThrowEngineError(ErrorInvalidFormat);
  Encoders::CEncoderAES aes(false, Encoders::AesModeECB);
  aes.ProcessBuffer(buffer, key);
}

EncryptionSummary CStandardEncryptionInfo::Describe() const {
  EncryptionSummary summary;
  summary.kind = EncryptionStandard;
  summary.cipher = "AES";
  summary.hash = "SHA-1";
  summary.keyBits = m_keyLength * 8;
  summary.spinCount = kSpinCount;
  return summary;
}

}  // namespace CFB
}  // namespace TQ
