#pragma once
// The cryptography library, loaded on first use: with its thousands of relocations it is a large
// part of a program's start-up, and most runs (rendering, reading unencrypted files) never hash,
// encrypt or check a certificate.

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace TQ::Platform {

// Every entry point the engine calls.
#define TQ_CRYPTO_FUNCTIONS(X)  \
  X(ASN1_STRING_to_UTF8)        \
  X(CRYPTO_free)                \
  X(EVP_CIPHER_CTX_free)        \
  X(EVP_CIPHER_CTX_new)         \
  X(EVP_CIPHER_CTX_set_padding) \
  X(EVP_CipherFinal_ex)         \
  X(EVP_CipherInit_ex)          \
  X(EVP_CipherUpdate)           \
  X(EVP_DigestFinal_ex)         \
  X(EVP_DigestInit_ex)          \
  X(EVP_DigestUpdate)           \
  X(EVP_MD_CTX_free)            \
  X(EVP_MD_CTX_new)             \
  X(EVP_aes_128_cbc)            \
  X(EVP_aes_128_ecb)            \
  X(EVP_aes_192_cbc)            \
  X(EVP_aes_192_ecb)            \
  X(EVP_aes_256_cbc)            \
  X(EVP_aes_256_ecb)            \
  X(EVP_md5)                    \
  X(EVP_sha1)                   \
  X(EVP_sha224)                 \
  X(EVP_sha256)                 \
  X(EVP_sha384)                 \
  X(EVP_sha512)                 \
  X(X509_NAME_ENTRY_get_data)   \
  X(X509_NAME_get_entry)        \
  X(X509_NAME_get_index_by_NID) \
  X(X509_STORE_CTX_free)        \
  X(X509_STORE_CTX_init)        \
  X(X509_STORE_CTX_new)         \
  X(X509_STORE_add_cert)        \
  X(X509_STORE_free)            \
  X(X509_STORE_new)             \
  X(X509_STORE_set_flags)       \
  X(X509_cmp)                   \
  X(X509_cmp_current_time)      \
  X(X509_free)                  \
  X(X509_get0_notAfter)         \
  X(X509_get0_notBefore)        \
  X(X509_get_subject_name)      \
  X(X509_verify_cert)           \
  X(d2i_X509)

struct CryptoApi {
#define TQ_CRYPTO_POINTER(name) decltype(&::name) name;
  TQ_CRYPTO_FUNCTIONS(TQ_CRYPTO_POINTER)
#undef TQ_CRYPTO_POINTER
};

// The library's entry points, loaded once (thread-safe); null when the library or one of its
// entry points cannot be found.
const CryptoApi* Crypto();

}  // namespace TQ::Platform
