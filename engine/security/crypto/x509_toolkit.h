#pragma once
// The certificate and key toolkit over the cryptography library: certificates and RSA key pairs
// made, PKCS#12 files written and read, private keys read from PEM and PVK files, PKCS#1
// signatures of digests, and the dates and codes these share. Callers hold certificates and keys
// as DER bytes; every call parses what it needs and frees the library's objects before it
// returns. Failures raise ErrorCryptoEngine unless a call says otherwise.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/records/date_record.h"

namespace TQ::Encoders {

// The digest of a signature or time stamp.
enum DigestCode : int32_t {
  DigestMd5 = 1,
  DigestSha1 = 2,
  DigestSha256 = 3,
  DigestSha384 = 4,
  DigestSha512 = 5,
};

// Whether a signature's digest (or the lack of one) no longer resists collisions: MD5, SHA-1 and
// anything not known.
inline bool IsWeakDigest(int32_t code) { return code <= DigestSha1 || code > DigestSha512; }

// The kind of a PDF signature's bytes.
enum SubFilterCode : int32_t {
  SubFilterX509RsaSha1 = 1,
  SubFilterPkcs7Sha1 = 2,
  SubFilterPkcs7Detached = 3,
  SubFilterCadesDetached = 4,
  SubFilterRfc3161 = 5,
};

enum KeyUsageFlags : uint32_t {
  KeyUsageDigitalSignature = 0x1,
  KeyUsageNonRepudiation = 0x2,
  KeyUsageKeyEncipherment = 0x4,
  KeyUsageDataEncipherment = 0x8,
  KeyUsageKeyAgreement = 0x10,
  KeyUsageKeyCertSign = 0x20,
  KeyUsageCrlSign = 0x40,
  KeyUsageEncipherOnly = 0x80,
  KeyUsageDecipherOnly = 0x100,
};

// Limits on what files from elsewhere may ask for: key derivation rounds of a PKCS#12 file and
// the size of an RSA key.
constexpr uint64_t kMaxPkcs12Iterations = 10000000;
constexpr int kMaxRsaKeyBits = 16384;
// What a PKCS#12 file written here uses.
constexpr int kPkcs12Iterations = 10000;

// A private key parsed once from its DER bytes, for keys that sign more than once: parsing and
// first use cost the library more than a signature. The library clears the key's numbers when
// it is freed.
class CPrivateKey {
 public:
  CPrivateKey() = default;
  ~CPrivateKey();
  CPrivateKey(const CPrivateKey&) = delete;
  CPrivateKey& operator=(const CPrivateKey&) = delete;

  // Parses DER of any kind (PKCS#1, SEC1, PKCS#8); false, and nothing held, when it does not parse.
  bool LoadDer(const ByteBuffer& der);
  // The library's EVP_PKEY, or null.
  void* GetHandle() const { return m_key; }

 private:
  void* m_key = nullptr;
};

// The library of this release has its algorithms registered from the start: these only keep
// the calls of the application's start and end.
void RegisterCryptoAlgorithms();
void UnregisterCryptoAlgorithms();

// The extension text of the key usage bits: "critical" and the name of each bit set, in bit order.
AString KeyUsageText(uint32_t flags);
// Seconds since 1970 of a date record read as UTC (weekday and milliseconds ignored).
int64_t DateToTime(const DateRecord& date);
// The UTC date of seconds since 1970.
DateRecord TimeToDate(int64_t seconds);
// The UTC date of an ASN.1 UTCTime or GeneralizedTime (the library's ASN1_TIME), its offset from
// UTC applied; false for a time that does not parse.
bool AsnTimeToDate(const void* time, DateRecord& date);
// The library identifier of a digest code; unknown codes give SHA-1.
int DigestNidOf(int32_t code);
// The digest code of a library identifier; 0 when it is none of the five.
int32_t DigestCodeOfNid(int nid);
// The digest of the bytes with the algorithm of a library identifier; false for identifiers
// other than MD5 and the SHA family.
bool DigestByNid(const void* data, size_t size, ByteBuffer& out, int nid);

// A new RSA-2048 key and a self-signed (no issuer) or issued X.509 v3 certificate, signed with
// SHA-256. `subject` is "CN=...,O=...": parts without "=" are skipped. Dates are UTC.
void CreateSelfSignedCertificate(const AString& subject, const DateRecord& validFrom,
                                 const DateRecord& validTo, uint32_t keyUsage, bool isCA, ByteBuffer& key,
                                 ByteBuffer& cert);
void CreateIssuedCertificate(const ByteBuffer& issuerCert, const ByteBuffer& issuerKey,
                             const AString& subject, const DateRecord& validFrom, const DateRecord& validTo,
                             uint32_t keyUsage, bool isCA, ByteBuffer& key, ByteBuffer& cert);

// Reads a private key: mode 0 an unencrypted PEM key (an encrypted one fails at once, nobody is
// asked for its password), mode 1 a PVK file opened with the password (empty when null), mode 2
// a PEM key encrypted with the password (empty when null). The key
// is given as DER; a wrong password or damaged data raise ErrorCryptoEngine.
void ImportPrivateKey(const ByteBuffer& content, int mode, const AString* password, ByteBuffer& key);

// A PKCS#12 file of the key, its certificate and the chain certificates: AES-256-CBC with
// PBKDF2-HMAC-SHA-256 for both bags, a SHA-256 MAC, kPkcs12Iterations rounds each. The key must
// match the certificate.
void CreatePkcs12(ByteBuffer& p12, const ByteBuffer& key, const ByteBuffer& cert,
                  const tq_vector<ByteBuffer>& chain, const AString* password, const AString* friendlyName);
// Opens a PKCS#12 file (old ciphers included); false for a wrong password or a file without both
// a key and a certificate. `chain` receives the other certificates. Raises ErrorCryptoEngine for
// a file that does not parse or that asks for more rounds than kMaxPkcs12Iterations.
bool ParsePkcs12(const ByteBuffer& p12, const AString* password, ByteBuffer* key, ByteBuffer* cert,
                 tq_vector<ByteBuffer>* chain);

// PKCS#1 v1.5 signature of a digest with an RSA key (DigestInfo of the code's algorithm), as
// the raw value or wrapped in a DER OCTET STRING. MD5 and unknown codes: ErrorInvalidParam.
void RsaSignDigest(const ByteBuffer& key, const ByteBuffer& digest, ByteBuffer& out, bool wrapInOctetString,
                   int32_t digestCode);
void RsaSignDigest(const CPrivateKey& key, const ByteBuffer& digest, ByteBuffer& out, bool wrapInOctetString,
                   int32_t digestCode);
// Whether the PKCS#1 v1.5 signature (optionally wrapped in an OCTET STRING) of the certificate's
// RSA key carries exactly a DigestInfo of the digest in the code's algorithm (SHA-1 unless told):
// that algorithm, parameters NULL or absent, no bytes after it.
bool RsaVerifyDigest(const ByteBuffer& cert, const ByteBuffer& signature, const ByteBuffer& digest,
                     bool isWrapped, int32_t digestCode = DigestSha1);

}  // namespace TQ::Encoders
