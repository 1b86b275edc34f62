#include "engine/foundation/encoder_md5.h"

#include <openssl/evp.h>

#include "engine/foundation/byte_buffer.h"
#include "engine/foundation/crypto_library.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Encoders {

namespace {
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
}  // namespace

CEncoderMD5::CEncoderMD5() {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  EVP_MD_CTX* ctx = ssl.EVP_MD_CTX_new();
  if (!ctx) ThrowEngineError(ErrorOutOfMemory);
  if (ssl.EVP_DigestInit_ex(ctx, ssl.EVP_md5(), nullptr) != 1) {
    ssl.EVP_MD_CTX_free(ctx);
    ThrowEngineError(ErrorCryptoEngine);
  }
  m_context = ctx;
}

// A constructed encoder has loaded the library.
CEncoderMD5::~CEncoderMD5() { Platform::Crypto()->EVP_MD_CTX_free(Ctx(m_context)); }

void CEncoderMD5::Init() {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  if (ssl.EVP_DigestInit_ex(Ctx(m_context), ssl.EVP_md5(), nullptr) != 1) ThrowEngineError(ErrorCryptoEngine);
}

void CEncoderMD5::Update(const void* data, size_t count) {
  if (count == 0) return;
  if (!data) ThrowEngineError(ErrorInvalidParam);
  if (CryptoLibrary().EVP_DigestUpdate(Ctx(m_context), data, count) != 1) ThrowEngineError(ErrorCryptoEngine);
}

void CEncoderMD5::UpdateString(const AString& text) { Update(text.data(), text.size()); }

void CEncoderMD5::UpdateBuffer(const ByteBuffer& buffer) { Update(buffer.Data(), buffer.Size()); }

void CEncoderMD5::UpdateBuffer(const tq_array<uint8_t>& bytes) {
  if (bytes.Count()) Update(bytes.Data(), bytes.Count());
}

void CEncoderMD5::FinishInto(uint8_t* digest) {
  unsigned int length = 0;
  if (CryptoLibrary().EVP_DigestFinal_ex(Ctx(m_context), digest, &length) != 1 || length != 16)
    ThrowEngineError(ErrorCryptoEngine);
  Init();
}

void CEncoderMD5::Final(ByteBuffer& buffer) {
  uint8_t md[EVP_MAX_MD_SIZE];
  FinishInto(md);
  buffer.Assign(md, 16);
  SecureWipe(md, sizeof(md));
}

void CEncoderMD5::Finish(AString& digest) {
  uint8_t md[EVP_MAX_MD_SIZE];
  FinishInto(md);
  digest.assign(reinterpret_cast<const char*>(md), 16);
  SecureWipe(md, sizeof(md));
}

AString CEncoderMD5::Digest(const void* data, size_t count) {
  CEncoderMD5 md5;
  md5.Update(data, count);
  AString digest;
  md5.Finish(digest);
  return digest;
}

}  // namespace Encoders
}  // namespace TQ
