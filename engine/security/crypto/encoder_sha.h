#pragma once
// SHA-1 and the SHA-2 digests behind the engine's hasher interface.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/hashing/hasher.h"

namespace TQ {
namespace Encoders {

class CEncoderSHA final : public IHasher {
 public:
  // `size` is 1 for SHA-1, or 224, 256, 384, 512; anything else raises ErrorInvalidParam.
  explicit CEncoderSHA(int32_t size);
  ~CEncoderSHA() override;
  CEncoderSHA(const CEncoderSHA&) = delete;
  CEncoderSHA& operator=(const CEncoderSHA&) = delete;

  void Init() override;
  void UpdateString(const AString& text) override;
  void UpdateBuffer(const ByteBuffer& buffer) override;
  void Update(const void* bytes, size_t count) override;
  // The digest (20, 28, 32, 48 or 64 bytes). Unlike MD5 the digest is not restarted: the next
  // message needs Init() first, and feeding data before that raises ErrorInvalidUse.
  void Final(ByteBuffer& buffer) override;

  int32_t GetSize() const { return m_size; }
  // The digest length in bytes.
  uint32_t GetDigestLength() const;

 private:
  int32_t m_size;
  bool m_finished = false;
  void* m_context = nullptr;  // EVP_MD_CTX
};

}  // namespace Encoders
}  // namespace TQ
