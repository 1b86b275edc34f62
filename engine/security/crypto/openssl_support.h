#pragma once
// Owners of the cryptography library's objects and small helpers shared by the certificate,
// signature and time-stamp code. Only the .cpp files of this folder include it: the library's
// headers stay out of the engine's other headers.

#include <climits>
#include <cstdint>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/crypto_library.h"
#include "engine/foundation/memory/byte_buffer.h"

namespace TQ::Encoders::Ssl {

inline const Platform::CryptoApi& Lib() { return CryptoLibrary(); }

#define TQ_SSL_OWNER(Name, Type, freeFunction)    \
  struct Name##Free {                             \
    void operator()(Type* p) const {              \
      if (p) Platform::Crypto()->freeFunction(p); \
    }                                             \
  };                                              \
  using Name = std::unique_ptr<Type, Name##Free>;

TQ_SSL_OWNER(CertPtr, X509, X509_free)
TQ_SSL_OWNER(KeyPtr, EVP_PKEY, EVP_PKEY_free)
TQ_SSL_OWNER(Pkcs7Ptr, PKCS7, PKCS7_free)
TQ_SSL_OWNER(CmsPtr, CMS_ContentInfo, CMS_ContentInfo_free)
TQ_SSL_OWNER(Pkcs12Ptr, PKCS12, PKCS12_free)
TQ_SSL_OWNER(BioPtr, BIO, BIO_free)
TQ_SSL_OWNER(StorePtr, X509_STORE, X509_STORE_free)
TQ_SSL_OWNER(StoreCtxPtr, X509_STORE_CTX, X509_STORE_CTX_free)
TQ_SSL_OWNER(MdCtxPtr, EVP_MD_CTX, EVP_MD_CTX_free)
TQ_SSL_OWNER(KeyCtxPtr, EVP_PKEY_CTX, EVP_PKEY_CTX_free)
TQ_SSL_OWNER(NamePtr, X509_NAME, X509_NAME_free)
TQ_SSL_OWNER(ExtensionPtr, X509_EXTENSION, X509_EXTENSION_free)
TQ_SSL_OWNER(IntegerPtr, ASN1_INTEGER, ASN1_INTEGER_free)
TQ_SSL_OWNER(BignumPtr, BIGNUM, BN_free)
TQ_SSL_OWNER(SigPtr, X509_SIG, X509_SIG_free)
TQ_SSL_OWNER(P8Ptr, PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free)
TQ_SSL_OWNER(TsRespPtr, TS_RESP, TS_RESP_free)
TQ_SSL_OWNER(TstInfoPtr, TS_TST_INFO, TS_TST_INFO_free)
TQ_SSL_OWNER(TsReqPtr, TS_REQ, TS_REQ_free)
TQ_SSL_OWNER(ImprintPtr, TS_MSG_IMPRINT, TS_MSG_IMPRINT_free)
TQ_SSL_OWNER(AlgorPtr, X509_ALGOR, X509_ALGOR_free)
TQ_SSL_OWNER(StringPtr, ASN1_STRING, ASN1_STRING_free)
TQ_SSL_OWNER(EkuPtr, EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free)
TQ_SSL_OWNER(ParamPtr, X509_VERIFY_PARAM, X509_VERIFY_PARAM_free)

#undef TQ_SSL_OWNER

// Raises ErrorCryptoEngine after dropping the library's queued errors, which would otherwise
// surface in an unrelated later call.
[[noreturn]] void Fail(int32_t code = ErrorCryptoEngine);

// Clears the library's error queue when the scope ends, however it ends.
class CErrorScope {
 public:
  CErrorScope() = default;
  ~CErrorScope();
  CErrorScope(const CErrorScope&) = delete;
  CErrorScope& operator=(const CErrorScope&) = delete;
};

// The stack helpers of the library's headers are inline calls into the library; these go
// through the table of entry points instead.
int StackCount(const void* stack);
void* StackAt(const void* stack, int index);
template <class T>
T* StackItem(const void* stack, int index) {
  return static_cast<T*>(StackAt(stack, index));
}

// A read-only memory stream over the bytes (not copied): they must outlive it.
BioPtr ReadBio(const void* data, size_t size);
// The bytes written to a memory stream.
void BioBytes(BIO* bio, ByteBuffer& out);

// DER of a key (PKCS#1 for RSA) or a certificate; the library's scratch copy of a key is wiped
// before it is freed.
bool KeyToDer(EVP_PKEY* key, ByteBuffer& out);
bool CertToDer(X509* cert, ByteBuffer& out);

CertPtr ParseCert(const ByteBuffer& der);
CertPtr ParseCert(const uint8_t* data, size_t size);
// A private key of any kind (PKCS#1, SEC1 or PKCS#8 DER).
KeyPtr ParseKey(const ByteBuffer& der);
Pkcs7Ptr ParsePkcs7(const uint8_t* data, size_t size);

// The digest of a DigestCode: 2 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512; null for MD5, SHA-224
// and anything else, which the signature code refuses.
const EVP_MD* SigningDigest(int32_t code);
// The digest of a library identifier, for reading what others made: the signing digests and
// MD5 (recognised so that it can be refused by name); null otherwise.
const EVP_MD* DigestOfNid(int nid);
bool Digest(const EVP_MD* md, const void* data, size_t size, ByteBuffer& out);

// The certificate in the stack whose issuer and serial number are the signer's.
X509* FindSignerCert(const void* certStack, PKCS7_SIGNER_INFO* signer);

// The private library context that reads the old ciphers (RC2, RC4, DES) of PKCS#12 and PVK
// files made by other programs. Nothing is ever written with it.
OSSL_LIB_CTX* LegacyReader();

}  // namespace TQ::Encoders::Ssl
