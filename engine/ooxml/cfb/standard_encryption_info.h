#pragma once
// The binary encryption description (versions 2.2, 3.2 and 4.2): AES in ECB mode under a key
// derived from the password with 50,000 rounds of SHA-1.

#include <cstdint>

#include "engine/ooxml/cfb/encryption_info.h"

namespace TQ {
namespace CFB {

class CStandardEncryptionInfo final : public CRefCounter<IEncryptionInfo> {
 public:
  CStandardEncryptionInfo() = default;

  bool Load(IStream* stream) override;
  bool VerifyPassword(const ByteBuffer& password, ByteBuffer* key) override;
  void DecryptSegment(ByteBuffer& buffer, const ByteBuffer& key, uint32_t index) override;
  bool CheckIntegrity(IStream*, const ByteBuffer&) override { return true; }
  EncryptionSummary Describe() const override;

  // The package key of a password, whether or not it is the right one.
  void DeriveKey(const ByteBuffer& password, ByteBuffer& key) const;

 private:
  ~CStandardEncryptionInfo() override = default;

  uint32_t m_keyLength = 0;
  uint8_t m_salt[16] = {};
  uint8_t m_encryptedVerifier[16] = {};
  uint8_t m_encryptedVerifierHash[32] = {};
};

}  // namespace CFB
}  // namespace TQ
