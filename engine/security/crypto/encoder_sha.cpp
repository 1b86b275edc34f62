/*
 * Computes SHA-1 and SHA-2 digests by driving one library digest context through Init, any number
 * of Update calls and Final. The context is allocated once in the constructor and reused by each
 * later Init. The m_finished flag guards the order: Final sets it, Init clears it, and Update and
 * Final raise while it is set.
 */
#include "engine/security/crypto/encoder_sha.h"

#include <openssl/evp.h>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/crypto_library.h"
#include "engine/foundation/memory/byte_buffer.h"

namespace TQ {
namespace Encoders {

namespace {

EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }

bool IsDigestSize(int32_t size) {
  return size == 1 || size == 224 || size == 256 || size == 384 || size == 512;
}

const EVP_MD* DigestOf(int32_t size) {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  switch (size) {
    case 1:
      return ssl.EVP_sha1();
    case 224:
      return ssl.EVP_sha224();
    case 256:
      return ssl.EVP_sha256();
    case 384:
      return ssl.EVP_sha384();
    case 512:
      return ssl.EVP_sha512();
    default:
      return nullptr;
  }
}

}  // namespace

CEncoderSHA::CEncoderSHA(int32_t size) : m_size(size) {
  // Refused before the context is allocated; the test also keeps DigestOf from returning null in
  // Init.
  if (!IsDigestSize(size)) ThrowEngineError(ErrorInvalidParam);
  EVP_MD_CTX* ctx = CryptoLibrary().EVP_MD_CTX_new();
  if (!ctx) ThrowEngineError(ErrorOutOfMemory);
  m_context = ctx;
  Init();
}

// A constructed encoder has loaded the library.
CEncoderSHA::~CEncoderSHA() { Platform::Crypto()->EVP_MD_CTX_free(Ctx(m_context)); }

uint32_t CEncoderSHA::GetDigestLength() const {
  // SHA-1 goes by the code 1, so its 20 bytes are given outright; the other sizes are bit counts,
  // such as 224 / 8 = 28.
  return m_size == 1 ? 20u : static_cast<uint32_t>(m_size) / 8;
}

void CEncoderSHA::Init() {
  if (CryptoLibrary().EVP_DigestInit_ex(Ctx(m_context), DigestOf(m_size), nullptr) != 1)
    ThrowEngineError(ErrorCryptoEngine);
  m_finished = false;
}

void CEncoderSHA::Update(const void* bytes, size_t count) {
  // Tested before the zero count, so even an empty update after Final raises.
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  if (count == 0) return;
  if (!bytes) ThrowEngineError(ErrorInvalidParam);
  if (CryptoLibrary().EVP_DigestUpdate(Ctx(m_context), bytes, count) != 1)
    ThrowEngineError(ErrorCryptoEngine);
}

void CEncoderSHA::UpdateString(const AString& text) { Update(text.data(), text.size()); }

void CEncoderSHA::UpdateBuffer(const ByteBuffer& buffer) { Update(buffer.Data(), buffer.Size()); }

void CEncoderSHA::Final(ByteBuffer& buffer) {
  if (m_finished) ThrowEngineError(ErrorInvalidUse);
  uint8_t md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (CryptoLibrary().EVP_DigestFinal_ex(Ctx(m_context), md, &length) != 1 || length != GetDigestLength())
    ThrowEngineError(ErrorCryptoEngine);
  m_finished = true;
  buffer.Assign(md, length);
  SecureWipe(md, sizeof(md));
}

}  // namespace Encoders
}  // namespace TQ
