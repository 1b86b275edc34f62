/*
 * Computes MD5 digests over a context of the hashing library, which the object owns from
 * constructor to destructor. The string and buffer forms feed their bytes to Update, and Final and
 * Finish both end the digest through FinishInto before copying it out. Digest runs the whole
 * sequence on a temporary object.
 */
#include "engine/foundation/hashing/encoder_md5.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "platform/crypto/hash_api.h"

namespace TQ {
namespace Encoders {

namespace {

const Platform::HashApi& HashLibrary() {
  const Platform::HashApi* api = Platform::Hashes();
  if (!api) ThrowEngineError(ErrorCryptoEngine);
  return *api;
}

md5_ctx* Ctx(void* p) { return static_cast<md5_ctx*>(p); }

}  // namespace

CEncoderMD5::CEncoderMD5() {
  // Fetched before the allocation, so that an error raised for a missing library leaks no context.
  const Platform::HashApi& hashes = HashLibrary();
  auto* ctx = new md5_ctx;
  hashes.md5_init(ctx);
  m_context = ctx;
}

// The digest's state can hold key material: it is wiped before it goes.
CEncoderMD5::~CEncoderMD5() {
  SecureWipe(m_context, sizeof(md5_ctx));
  delete Ctx(m_context);
}

void CEncoderMD5::Init() { HashLibrary().md5_init(Ctx(m_context)); }

void CEncoderMD5::Update(const void* data, size_t count) {
  // The count is tested before the pointer, so a null pointer with no bytes is accepted, and only
  // null with a count is an error.
  if (count == 0) return;
  if (!data) ThrowEngineError(ErrorInvalidParam);
  HashLibrary().md5_update(Ctx(m_context), count, static_cast<const uint8_t*>(data));
}

void CEncoderMD5::UpdateString(const AString& text) { Update(text.data(), text.size()); }

void CEncoderMD5::UpdateBuffer(const ByteBuffer& buffer) { Update(buffer.Data(), buffer.Size()); }

void CEncoderMD5::UpdateBuffer(const tq_array<uint8_t>& bytes) {
  if (bytes.Count()) Update(bytes.Data(), bytes.Count());
}

// The library starts the next digest itself once it has given one.
void CEncoderMD5::FinishInto(uint8_t* digest) { HashLibrary().md5_digest(Ctx(m_context), MD5_DIGEST_SIZE, digest); }

void CEncoderMD5::Final(ByteBuffer& buffer) {
  uint8_t md[MD5_DIGEST_SIZE];
  FinishInto(md);
  buffer.Assign(md, MD5_DIGEST_SIZE);
  SecureWipe(md, sizeof(md));
}

void CEncoderMD5::Finish(AString& digest) {
  uint8_t md[MD5_DIGEST_SIZE];
  FinishInto(md);
  // The length is passed explicitly because a raw digest may contain zero bytes.
  digest.assign(reinterpret_cast<const char*>(md), MD5_DIGEST_SIZE);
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
