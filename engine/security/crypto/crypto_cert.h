#pragma once
// The engine's certificate object. It is made empty by the application's factory and filled from
// the DER bytes of an X.509 certificate, a PKCS#7 message, a PKCS#12 file, or by making a new key
// pair and certificate. It may hold the private key that belongs to it and the certificate that
// issued it (the chain, one issuer after another). Text crosses as UTF-16 and is handed to the
// toolkit as UTF-8; dates are UTC.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/security/crypto/crypto_backend.h"
#include "engine/security/crypto/crypto_key.h"

namespace TQ {

class IStream;
namespace Encoders {
class CX509;
}

class ICryptoCert : public IRefObject {
 public:
  // The subject's display name: the value of the first of CN, OU, O and emailAddress that is
  // present and not empty, else the empty text. ErrorInvalidUse when the object holds no
  // certificate or its bytes do not parse.
  virtual ISmartPtr<IStr> GetSubjectName() = 0;
  // The issuer's display name, chosen the same way.
  virtual ISmartPtr<IStr> GetIssuerName() = 0;
  // notBefore and notAfter (UTC).
  virtual void GetValidFrom(DateRecord& date) = 0;
  virtual void GetValidTo(DateRecord& date) = 0;
  // A new RSA-2048 key pair and certificate for "CN=...,O=..." valid between the dates (UTC),
  // self-signed or issued by `issuer` (which must hold a software key). ErrorInvalidUse on a
  // filled object, ErrorInvalidParam for no subject or no key usage. The object is unchanged
  // when it fails.
  virtual void Create(const char16_t* subject, const DateRecord& validFrom, const DateRecord& validTo,
                      uint32_t keyUsage, bool isCA, ICryptoCert* issuer) = 0;
  // The whole stream (read from its start) becomes the certificate's DER bytes, unparsed.
  // ErrorInvalidUse when the object is already filled; ErrorInvalidParam for no stream, an empty
  // stream or a short read.
  virtual void LoadEncoded(IStream* stream) = 0;
  // The first certificate of a DER PKCS#7 signed (or signed-and-enveloped) message.
  virtual void LoadFromPkcs7(IStream* stream) = 0;
  // A PKCS#12 file opened with the password (null: the empty one): its certificate, its key and
  // the other certificates as the issuer chain. A wrong password or a file without key and
  // certificate raise ErrorInvalidParam; the object is unchanged when it fails.
  virtual void LoadPfx(IStream* stream, const char16_t* password) = 0;
  // Writes the certificate, its key and its chain as a PKCS#12 file over the stream's content.
  virtual void SavePfx(IStream* stream, const char16_t* password) = 0;
  // The attached issuer certificate, or null.
  virtual ISmartPtr<ICryptoCert> GetIssuerCertificate() = 0;
  // The private key, or null.
  virtual ISmartPtr<ICryptoKey> GetPrivateKey() = 0;
  // Entries of the operating system's certificate store: this platform's system services offer
  // no certificate provider, so these raise ErrorInvalidUse.
  virtual void AttachPlatformCertificate(uintptr_t handle) = 0;
  virtual uintptr_t DuplicatePlatformHandle() = 0;

 protected:
  ~ICryptoCert() = default;
};

class CCryptoCert final : public CRefCounter<ICryptoCert> {
 public:
  // An empty certificate with one reference.
  static ISmartPtr<CCryptoCert> Create();
  // A software certificate holding a copy of the bytes (not parsed).
  static ISmartPtr<CCryptoCert> CreateFromDer(const ByteBuffer& der);
  // A certificate filled from the stream with LoadEncoded.
  static ISmartPtr<CCryptoCert> CreateFromStream(IStream* stream);

  int32_t GetType() const override { return 5; }
  ISmartPtr<IStr> GetSubjectName() override;
  ISmartPtr<IStr> GetIssuerName() override;
  void GetValidFrom(DateRecord& date) override;
  void GetValidTo(DateRecord& date) override;
  void Create(const char16_t* subject, const DateRecord& validFrom, const DateRecord& validTo,
              uint32_t keyUsage, bool isCA, ICryptoCert* issuer) override;
  void LoadEncoded(IStream* stream) override;
  void LoadFromPkcs7(IStream* stream) override;
  void LoadPfx(IStream* stream, const char16_t* password) override;
  void SavePfx(IStream* stream, const char16_t* password) override;
  ISmartPtr<ICryptoCert> GetIssuerCertificate() override;
  ISmartPtr<ICryptoKey> GetPrivateKey() override;
  void AttachPlatformCertificate(uintptr_t handle) override;
  uintptr_t DuplicatePlatformHandle() override;

  CryptoBackend GetBackend() const { return m_backend; }
  // Whether now (UTC) lies within the certificate's notBefore and notAfter. ErrorInvalidUse when
  // the object is empty or its bytes do not parse.
  bool IsValidNow();
  // The held DER bytes; ErrorInvalidUse unless the software back end holds them.
  const ByteBuffer& GetEncodedRef();
  // A copy of the DER bytes from any back end; ErrorInvalidUse when empty.
  void CopyEncoded(ByteBuffer& encoded);
  // Replace the issuer (chain) certificate or the private key; software certificates only.
  void SetChainCert(CCryptoCert* issuer);
  void SetPrivateKey(CCryptoKey* key);
  // The DER bytes of the issuer chain, nearest issuer first (at most ten).
  void GetChain(tq_vector<ByteBuffer>& chain);
  // The certificate parsed once (ErrorInvalidUse when its bytes are no certificate), and the
  // chain's, nearest issuer first.
  const Encoders::CX509& GetParsed();
  void GetParsedChain(tq_vector<const Encoders::CX509*>& chain);

  // The envelopes of public-key security. EncryptEnvelope: one PKCS#7 EnvelopedData of `data`
  // for every recipient (Triple-DES CBC, the bytes carried unchanged); false for empty data;
  // ErrorInvalidUse for no recipients, an empty or null one, or recipients of mixed back ends;
  // ErrorCryptoEngine for a certificate that does not parse. DecryptEnvelope: the content opened
  // with the key; ErrorInvalidParam for no key, false for an empty one; ErrorInvalidUse for bytes
  // that are no envelope; ErrorCryptoEngine for a key that does not parse or opens nothing.
  static bool EncryptEnvelope(const tq_vector<CCryptoCert*>& recipients, const ByteBuffer& data,
                              ByteBuffer& out);
  static bool DecryptEnvelope(CCryptoKey* key, const ByteBuffer& envelope, ByteBuffer& out);

  // Signing with the certificate's key. `data` is the digest of the signed ranges for sub-filters
  // 3 and 4 and the SHA-1 digest that becomes the content for 2. ErrorInvalidParam for empty
  // data, no certificate, sub-filters other than 2 to 4 or MD5; ErrorInvalidUse for an empty
  // certificate or one without a software key. True when signature bytes were made.
  static bool SignPkcs7(const ByteBuffer& data, CCryptoCert* cert, ByteBuffer& out, int32_t subFilter,
                        int32_t digest);
  // The PKCS#1 SHA-1 signature of a 20-byte digest, wrapped in an OCTET STRING.
  static bool SignPkcs1(const ByteBuffer& digest, CCryptoCert* cert, ByteBuffer& out);
  // The room a signature of this certificate needs: a trial signature with the same key, chain
  // and digest, plus 1 KiB, at least 4096 bytes.
  static uint32_t EstimateSignatureSize(CCryptoCert* cert, int32_t subFilter = 4, int32_t digest = 5);
  // Whether the signer needs the signed bytes rather than their digest (platform keys only).
  static bool NeedsRangeBytes(CCryptoCert* cert, int32_t subFilter);

  // A document time stamp over `digest` (taken with tsDigest's algorithm) from the server. The
  // token counts only when it passes every check of the toolkit (granted, our imprint and nonce,
  // a valid signature by a time-stamping certificate); `date` is its genTime. False, logged, and
  // nothing written otherwise; nothing is thrown.
  static bool GetDocumentTimestamp(const ByteBuffer& digest, ByteBuffer& token, DateRecord& date,
                                   const char16_t* server, const char16_t* userName, const char16_t* password,
                                   bool useHttps, int32_t tsDigest);
  // A time stamp of a PKCS#7 signature's value, embedded as its timeStampToken. `signature` is
  // changed only on success.
  static bool AddSignatureTimestamp(ByteBuffer& signature, DateRecord& date, const char16_t* server,
                                    const char16_t* userName, const char16_t* password, bool useHttps,
                                    int32_t tsDigest);

 private:
  CCryptoCert();
  ~CCryptoCert() override;
  void RequireEmpty() const;
  const ByteBuffer& SoftwareBytes() const;

  CryptoBackend m_backend = CryptoBackendNone;
  ByteBuffer m_encoded;  // software back end: the certificate's DER bytes
  ISmartPtr<CCryptoKey> m_privateKey;
  ISmartPtr<CCryptoCert> m_issuer;
  std::unique_ptr<Encoders::CX509> m_parsed;
};

}  // namespace TQ
