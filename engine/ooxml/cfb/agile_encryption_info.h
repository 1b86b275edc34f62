#pragma once
// The XML encryption description (version 4.4): the package key is stored encrypted under a key
// derived from the password with a spun hash, and every segment has its own vector. An HMAC over
// the encrypted package guards its integrity.

#include <cstdint>

#include "engine/ooxml/cfb/encryption_info.h"
#include "engine/ooxml/cfb/office_crypto.h"

namespace TQ {
namespace XML {
class Node;
}

namespace CFB {

enum CipherAlgorithm : int32_t { CipherNone = 0, CipherAES = 1, CipherRC4 = 2 };

// The limits a description is held to.
inline constexpr uint32_t kMaxSpinCount = 10000000;
inline constexpr uint32_t kMaxEncryptionInfoSize = 0x100000;

class CAgileEncryptionInfo final : public CRefCounter<IEncryptionInfo> {
 public:
  CAgileEncryptionInfo() = default;

  bool Load(IStream* stream) override;
  bool VerifyPassword(const ByteBuffer& password, ByteBuffer* key) override;
  void DecryptSegment(ByteBuffer& buffer, const ByteBuffer& key, uint32_t index) override;
  bool CheckIntegrity(IStream* package, const ByteBuffer& key) override;
  EncryptionSummary Describe() const override;

  // The derivation for one block key from the spun password hash: hash(spun + block key) fitted
  // to the key length.
  void HashWithBlockKey(const ByteBuffer& spun, const uint8_t blockKey[8], ByteBuffer& key) const;
  // The password check; with `key` the package key too. The password hash is spun once and all
  // three keys come from it.
  bool DeriveKeyAndVerify(const ByteBuffer& password, ByteBuffer* key);

  struct KeyParameters {
    uint32_t saltSize = 0;
    uint32_t blockSize = 0;
    uint32_t keyBits = 0;
    uint32_t hashSize = 0;
    CipherAlgorithm cipher = CipherNone;
    HashAlgorithm hash = HashNone;
    ByteBuffer salt;
  };

 private:
  ~CAgileEncryptionInfo() override = default;

  bool LoadDescription(const XML::Node* root);
  // Decrypts `data` in place with the cipher of `params`; false for a length the cipher cannot
  // take.
  static bool Decrypt(const KeyParameters& params, const ByteBuffer& key, const ByteBuffer& iv,
                      ByteBuffer& data);
  // hash(keyData salt + suffix) fitted to keyData's block size.
  void DataVector(const void* suffix, uint32_t size, ByteBuffer& iv) const;

  KeyParameters m_keyData;
  ByteBuffer m_encryptedHmacKey;
  ByteBuffer m_encryptedHmacValue;
  KeyParameters m_password;
  uint32_t m_spinCount = 0;
  ByteBuffer m_encryptedVerifierHashInput;
  ByteBuffer m_encryptedVerifierHashValue;
  ByteBuffer m_encryptedKeyValue;
  bool m_loaded = false;
};

}  // namespace CFB
}  // namespace TQ
