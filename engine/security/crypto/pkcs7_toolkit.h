#pragma once
// PKCS#7 SignedData: made from a digest with a certificate and its key, and read back: signers,
// their attributes, certificates and signature values, and the check of their signatures.
// Reading operations work on the first signer unless they take an index; a missing message,
// signer or element raises ErrorCryptoEngine.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/records/date_record.h"

namespace TQ::Encoders {

// Limits on a message from elsewhere, checked on its structure before it is decoded.
constexpr int kMaxPkcs7Certificates = 1000;
constexpr int kMaxPkcs7Signers = 100;
// Whether a message keeps to the limits: its certificates and signers, with those of SignedData
// nested in its content, counted on the structure (a SignedData that cannot be walked does not).
bool WithinPkcs7Limits(const void* data, size_t size);

// One parsed PKCS#7 message (the library's object is kept out of this header).
class CPkcs7 {
 public:
  CPkcs7() = default;
  ~CPkcs7();
  CPkcs7(const CPkcs7&) = delete;
  CPkcs7& operator=(const CPkcs7&) = delete;

  // Parses DER (or BER) bytes, replacing what was held. Raises ErrorCryptoEngine for bytes that
  // are no PKCS#7 message or that hold more certificates or signers than the limits.
  void LoadDer(const void* data, size_t size);
  void LoadDer(const ByteBuffer& der) { LoadDer(der.Data(), der.Size()); }
  // The DER of the message (after changes such as an added time stamp).
  void ToDer(ByteBuffer& out) const;
  bool IsEmpty() const { return m_p7 == nullptr; }
  bool IsSigned() const;
  // Takes over a library object (PKCS7*).
  void Adopt(void* p7);
  void* GetHandle() const { return m_p7; }

 private:
  void* m_p7 = nullptr;
};

// A SignedData of `data` signed with the certificate's RSA key and the digest of the code (2 to 5;
// MD5 and others raise ErrorInvalidParam). Detached: `data` is the digest itself and becomes the
// messageDigest attribute; otherwise `data` is the encapsulated content and its digest is taken.
// With `cades` the signed attributes are contentType, messageDigest and signingCertificateV2
// only; without it contentType, messageDigest, signingTime and smimeCapabilities. The
// certificate and the chain certificates are included. False when the key does not belong to
// the certificate.
bool Pkcs7SignDigest(ByteBuffer& out, const ByteBuffer& cert, const ByteBuffer& key,
                     const tq_vector<ByteBuffer>& chain, const ByteBuffer& data, int32_t digestCode,
                     bool detached, bool cades);

// The same with a certificate and key parsed once (signing many times).
class CPrivateKey;
class CX509;
bool Pkcs7SignDigest(ByteBuffer& out, const CX509& cert, const CPrivateKey& key,
                     const tq_vector<const CX509*>& chain, const ByteBuffer& data, int32_t digestCode,
                     bool detached, bool cades);

// The DigestCode of the first signer's digest algorithm (SHA-224 and others raise).
int32_t GetSignerDigestCode(const CPkcs7& p7);
// The content of a signed (or unsigned) attribute whose value is a BIT STRING, OCTET STRING,
// SEQUENCE or UTCTime; false when the first signer has none. Other value types raise.
bool GetSignerAttributeBytes(const CPkcs7& p7, ByteBuffer& out, int nid, bool isSigned);
// The DER of the attribute's first value; false when there is none.
bool GetSignerAttributeDer(const CPkcs7& p7, ByteBuffer& out, int nid, bool isSigned);
// The certificate of the signer at `index` (by issuer and serial number among the message's
// certificates); false when there is no such signer or certificate.
bool GetSignerCertificate(const CPkcs7& p7, ByteBuffer& out, int index);
// The first certificate of a signed or signed-and-enveloped message.
bool GetFirstCertificate(const CPkcs7& p7, ByteBuffer& out);
// Every certificate the message carries.
void GetCertificates(const CPkcs7& p7, tq_vector<ByteBuffer>& out);
// The first signer's signature value.
void GetSignatureValue(const CPkcs7& p7, ByteBuffer& out);
// The encapsulated content; false for a detached message.
bool GetContent(const CPkcs7& p7, ByteBuffer& out);
// The first signer's signingTime signed attribute (UTC).
bool GetTokenSigningTime(const CPkcs7& p7, DateRecord& date);

// Whether every signer's signature holds over `data` (hashed here; a message with content uses
// its content when `data` is null). Signer certificates come from the message; no chain is
// checked. MD5 and SHA-224 signers never verify.
bool VerifyPkcs7Signature(const CPkcs7& p7, const void* data, size_t size);
// The same for a digest the caller took of the data with the signers' digest algorithm.
bool VerifyPkcs7SignatureDigest(const CPkcs7& p7, const ByteBuffer& digest);

}  // namespace TQ::Encoders
