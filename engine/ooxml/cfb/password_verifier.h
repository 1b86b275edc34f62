#pragma once
// The password check of a password-protected Office file over its encryption description. An
// Office file has one password: it is the one `Verify` tests with `which` 0.

#include <cstdint>

#include "engine/ooxml/cfb/encryption_info.h"
#include "engine/security/handlers/password_verifier.h"

namespace TQ {
namespace CFB {

class COOXMLPasswordVerifier : public CRefCounter<IPasswordVerifier> {
 public:
  COOXMLPasswordVerifier() = default;

  // `which` other than 0 answers false; a null password raises ErrorInvalidParam.
  bool Verify(const char16_t* password, int32_t which) override;
  // Whether the password opens the file; ErrorInvalidUse without a loaded description.
  virtual bool CheckPassword(const char16_t* password);
  // Reads "EncryptionInfo": the version, then the standard or agile description. False for a
  // version this reader refuses or a description that does not load.
  virtual bool LoadEncryptionInfo(IStream* stream);
  // Like CheckPassword; on success `key` receives the package key.
  bool DeriveKey(const char16_t* password, ByteBuffer& key);

  // The loaded description, or null.
  IEncryptionInfo* GetEncryptionInfo() const { return m_info.Get(); }

 protected:
  ~COOXMLPasswordVerifier() override = default;

  ISmartPtr<IEncryptionInfo> m_info;
};

}  // namespace CFB
}  // namespace TQ
