/*
 * Wraps the cryptography library's C calls for the certificate and signature code: DER in and out,
 * memory streams, stacks, digests and error cleanup. Parsers hand back owning pointers that are
 * null on bad input, while the stream helpers raise through Fail. Calls go through the table
 * returned by Lib, but the error cleanup asks Platform::Crypto and tests for null, so that it also
 * works when no library is loaded.
 */
#include "engine/security/crypto/openssl_support.h"

#include <mutex>

namespace TQ::Encoders::Ssl {

void Fail(int32_t code) {
  if (const Platform::CryptoApi* api = Platform::Crypto()) api->ERR_clear_error();
  ThrowEngineError(code);
}

CErrorScope::~CErrorScope() {
  if (const Platform::CryptoApi* api = Platform::Crypto()) api->ERR_clear_error();
}

int StackCount(const void* stack) {
  // An absent optional stack counts as empty, so loops over it run zero times; the library itself
  // returns -1 for a null stack.
  if (!stack) return 0;
  return Lib().OPENSSL_sk_num(static_cast<const OPENSSL_STACK*>(stack));
}

void* StackAt(const void* stack, int index) {
  if (!stack) return nullptr;
  return Lib().OPENSSL_sk_value(static_cast<const OPENSSL_STACK*>(stack), index);
}

BioPtr ReadBio(const void* data, size_t size) {
  // The library takes the length as an int and reads a negative one as a request to measure a C
  // string, so larger sizes are refused. It also rejects a null buffer, hence the empty string for
  // null data.
  if (size > static_cast<size_t>(INT_MAX)) Fail(ErrorInvalidParam);
  BioPtr bio(Lib().BIO_new_mem_buf(data ? data : "", static_cast<int>(size)));
  if (!bio) Fail(ErrorOutOfMemory);
  return bio;
}

void BioBytes(BIO* bio, ByteBuffer& out) {
  char* data = nullptr;
  const long size = Lib().BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
  if (size < 0 || size > static_cast<long>(UINT32_MAX)) Fail();
  out.Assign(data, static_cast<uint32_t>(size));
}

bool KeyToDer(EVP_PKEY* key, ByteBuffer& out) {
  unsigned char* der = nullptr;
  // A null der makes the library allocate the buffer, which must then be freed through the library
  // as well.
  const int size = Lib().i2d_PrivateKey(key, &der);
  if (size <= 0 || !der) return false;
  out.Assign(der, static_cast<uint32_t>(size));
  Lib().CRYPTO_clear_free(der, static_cast<size_t>(size), __FILE__, __LINE__);
  return true;
}

bool CertToDer(X509* cert, ByteBuffer& out) {
  unsigned char* der = nullptr;
  const int size = Lib().i2d_X509(cert, &der);
  if (size <= 0 || !der) return false;
  out.Assign(der, static_cast<uint32_t>(size));
  Lib().CRYPTO_free(der, __FILE__, __LINE__);
  return true;
}

CertPtr ParseCert(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > static_cast<size_t>(LONG_MAX)) return nullptr;
  const unsigned char* p = data;
  CertPtr cert(Lib().d2i_X509(nullptr, &p, static_cast<long>(size)));
  // The parser advances p past what it consumed. Bytes left over after the certificate reject the
  // whole input.
  if (cert && p != data + size) cert.reset();
  return cert;
}

CertPtr ParseCert(const ByteBuffer& der) { return ParseCert(der.Data(), der.Size()); }

KeyPtr ParseKey(const ByteBuffer& der) {
  if (der.IsEmpty()) return nullptr;
  const unsigned char* p = der.Data();
  return KeyPtr(Lib().d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.Size())));
}

Pkcs7Ptr ParsePkcs7(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > static_cast<size_t>(LONG_MAX)) return nullptr;
  const unsigned char* p = data;
  // Just the leading structure is decoded; unlike in ParseCert, bytes after it do not cause a
  // rejection.
  return Pkcs7Ptr(Lib().d2i_PKCS7(nullptr, &p, static_cast<long>(size)));
}

const EVP_MD* SigningDigest(int32_t code) {
  switch (code) {
    case 2:
      return Lib().EVP_sha1();
    case 3:
      return Lib().EVP_sha256();
    case 4:
      return Lib().EVP_sha384();
    case 5:
      return Lib().EVP_sha512();
    default:
      return nullptr;
  }
}

const EVP_MD* DigestOfNid(int nid) {
  switch (nid) {
    case NID_md5:
      return Lib().EVP_md5();
    case NID_sha1:
      return Lib().EVP_sha1();
    case NID_sha256:
      return Lib().EVP_sha256();
    case NID_sha384:
      return Lib().EVP_sha384();
    case NID_sha512:
      return Lib().EVP_sha512();
    default:
      return nullptr;
  }
}

bool Digest(const EVP_MD* md, const void* data, size_t size, ByteBuffer& out) {
  // A null digest is accepted as a failure, so the result of a digest lookup can be passed
  // straight in.
  if (!md) return false;
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (Lib().EVP_Digest(data ? data : "", size, value, &length, md, nullptr) != 1) return false;
  out.Assign(value, length);
  return true;
}

X509* FindSignerCert(const void* certStack, PKCS7_SIGNER_INFO* signer) {
  if (!signer || !signer->issuer_and_serial) return nullptr;
  const PKCS7_ISSUER_AND_SERIAL* id = signer->issuer_and_serial;
  for (int i = 0; i < StackCount(certStack); ++i) {
    X509* cert = StackItem<X509>(certStack, i);
    // A serial number is unique only within its issuer, so both must match. The certificate
    // returned still belongs to the stack and must not be freed by the caller.
    if (Lib().ASN1_INTEGER_cmp(Lib().X509_get0_serialNumber(cert), id->serial) == 0 &&
        Lib().X509_NAME_cmp(Lib().X509_get_issuer_name(cert), id->issuer) == 0)
      return cert;
  }
  return nullptr;
}

OSSL_LIB_CTX* LegacyReader() {
  // The initialiser runs once, even with several threads calling, and its result is kept for the
  // life of the process, null included. The library takes a null context as its default one.
  static OSSL_LIB_CTX* context = []() -> OSSL_LIB_CTX* {
    const Platform::CryptoApi* api = Platform::Crypto();
    if (!api) return nullptr;
    OSSL_LIB_CTX* made = api->OSSL_LIB_CTX_new();
    if (!made) return nullptr;
    // The default provider supplies the key derivations and MACs; the legacy one the ciphers.
    if (!api->OSSL_PROVIDER_load(made, "default") || !api->OSSL_PROVIDER_load(made, "legacy")) {
      api->ERR_clear_error();
      // Without the old ciphers the modern files still open.
      return made;
    }
    return made;
  }();
  return context;
}

}  // namespace TQ::Encoders::Ssl
