#pragma once
// The public-key security handler (Filter "Adobe.PubSec"): the file key is made from a random
// seed that travels, with the permissions of each group of recipients, in one PKCS#7 envelope per
// group. Read from a file, it opens with a recipient's certificate and private key; new, it
// collects recipients and writes fresh envelopes with a fresh seed at every save.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/handlers/pki_security.h"
#include "engine/security/handlers/standard_security_t.h"

namespace TQ {
namespace PDF {

class CSecurityPKI final : public CStandardSecurityT<IPKISecurity> {
 public:
  // A new handler: AES-256, no recipients yet.
  static SecurityHandlerPtr<CSecurityPKI> Create();

  // Makes this a handler read from a file with the Encrypt dictionary. ErrorDocSecurity for a
  // file without recipients, or an adbe.pkcs7.s5 file without its DefaultCryptFilter.
  void Read(IDictionary* encrypt);

  // The file key of a seed and the recipients: SHA-1 (keys of up to 128 bits) or SHA-256 over
  // the seed cut or padded to 20 bytes, every recipient in order and, when metadata stays in
  // clear, FF FF FF FF; its first bits / 8 bytes.
  static ByteBuffer MakeFileKey(const ByteBuffer& seed, const tq_vector<AString>& recipients, int32_t bits,
                                bool encryptMetadata);
  // The permission value of an envelope's last four bytes: most significant byte first, unless
  // only the other order has the reserved bits 13 to 32 all set.
  static uint32_t ReadPermissionBytes(const uint8_t* bytes);

  const tq_vector<AString>& GetRecipients() const { return m_recipients; }

  // IPKISecurity
  void AddRecipient(ICryptoCert* certificate, uint32_t permissions) override;
  bool OpenWithCertificate(ICryptoCert* certificate, ICryptoKey* key) override;
  // Also remembers lengths of 384 and 512 bits, which no cipher takes: a save then refuses them.
  void SetKeyLength(int32_t bits) override;

  // IStandardSecurityHandler
  IDictionary* Write(IDictionary* trailer, AString& version, int32_t& extensionLevel, bool adjust) override;

 private:
  CSecurityPKI() : CStandardSecurityT("DefaultCryptFilter") {}
  ~CSecurityPKI() override = default;

  // The DER bytes of every envelope: in file order (read) or as last written.
  tq_vector<AString> m_recipients;
  // New handlers: the certificates of each permission value, in ascending order of the value.
  tq_map<uint32_t, tq_vector<ISmartPtr<CCryptoCert>>> m_groups;
  bool m_unsupportedLength = false;
};

}  // namespace PDF
}  // namespace TQ
