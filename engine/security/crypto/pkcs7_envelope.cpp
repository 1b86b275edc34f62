#include "engine/security/crypto/pkcs7_envelope.h"

#include <climits>

#include "engine/security/crypto/openssl_support.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ::Encoders {

namespace {

using Ssl::BioPtr;
using Ssl::CertPtr;
using Ssl::CmsPtr;
using Ssl::Lib;

struct CertStackFree {
  void operator()(OPENSSL_STACK* stack) const {
    if (stack) Lib().OPENSSL_sk_free(stack);
  }
};
using CertStackPtr = std::unique_ptr<OPENSSL_STACK, CertStackFree>;

// The envelope parsed in the context that knows the old ciphers, so that the content of other
// programs' envelopes (RC2 above all) can be decrypted; null for bytes that are no envelope.
CmsPtr ParseEnvelope(const ByteBuffer& p7) {
  if (p7.IsEmpty() || p7.Size() > static_cast<uint32_t>(LONG_MAX)) return nullptr;
  const Platform::CryptoApi& ssl = Lib();
  CmsPtr cms(ssl.CMS_ContentInfo_new_ex(Ssl::LegacyReader(), nullptr));
  if (!cms) return nullptr;
  CMS_ContentInfo* target = cms.get();
  const unsigned char* p = p7.Data();
  if (!ssl.d2i_CMS_ContentInfo(&target, &p, static_cast<long>(p7.Size()))) {
    // The library frees the object it was given when parsing fails.
    (void)cms.release();
    return nullptr;
  }
  if (ssl.OBJ_obj2nid(ssl.CMS_get0_type(cms.get())) != NID_pkcs7_enveloped) return nullptr;
  return cms;
}

// Decrypts the content with the key, tried on the recipients that name `cert` (all of them when
// it is null). A key that opens none is reported as such rather than hidden behind a random
// content key: files are opened here, no peer can probe with them.
bool DecryptContent(CMS_ContentInfo* cms, EVP_PKEY* key, X509* cert, ByteBuffer& out) {
  const Platform::CryptoApi& ssl = Lib();
  BioPtr sink(ssl.BIO_new(ssl.BIO_s_mem()));
  if (!sink) Ssl::Fail(ErrorOutOfMemory);
  if (ssl.CMS_decrypt(cms, key, cert, nullptr, sink.get(), CMS_BINARY | CMS_DEBUG_DECRYPT) != 1) return false;
  Ssl::BioBytes(sink.get(), out);
  return !out.IsEmpty();
}

}  // namespace

bool Pkcs7EncryptFor(const ByteBuffer& data, const tq_vector<ByteBuffer>& recipients, ByteBuffer& out) {
  if (data.IsEmpty() || recipients.empty()) return false;
  const Platform::CryptoApi& ssl = Lib();
  Ssl::CErrorScope errors;
  std::vector<CertPtr> certs;
  CertStackPtr stack(ssl.OPENSSL_sk_new_null());
  if (!stack) Ssl::Fail(ErrorOutOfMemory);
  for (const ByteBuffer& der : recipients) {
    CertPtr cert = Ssl::ParseCert(der);
    if (!cert) Ssl::Fail();
    if (ssl.OPENSSL_sk_push(stack.get(), cert.get()) <= 0) Ssl::Fail(ErrorOutOfMemory);
    certs.push_back(std::move(cert));
  }
  BioPtr in = Ssl::ReadBio(data.Data(), data.Size());
  CmsPtr cms(ssl.CMS_encrypt_ex(reinterpret_cast<STACK_OF(X509)*>(stack.get()), in.get(),
                                ssl.EVP_des_ede3_cbc(), CMS_BINARY, nullptr, nullptr));
  if (!cms) Ssl::Fail();
  unsigned char* der = nullptr;
  const int size = ssl.i2d_CMS_ContentInfo(cms.get(), &der);
  if (size <= 0 || !der) Ssl::Fail();
  out.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
  return true;
}

bool Pkcs7DecryptWith(const ByteBuffer& p7, const ByteBuffer& key, ByteBuffer& out) {
  Ssl::CErrorScope errors;
  CmsPtr cms = ParseEnvelope(p7);
  if (!cms) Ssl::Fail(ErrorInvalidUse);
  CPrivateKey parsed;
  if (!parsed.LoadDer(key) ||
      Lib().EVP_PKEY_get_base_id(static_cast<EVP_PKEY*>(parsed.GetHandle())) != EVP_PKEY_RSA)
    Ssl::Fail();
  if (!DecryptContent(cms.get(), static_cast<EVP_PKEY*>(parsed.GetHandle()), nullptr, out)) Ssl::Fail();
  return true;
}

bool Pkcs7DecryptFor(const ByteBuffer& p7, const CX509& recipient, const CPrivateKey& key, ByteBuffer& out,
                     bool* named) {
  out.Clear();
  if (named) *named = false;
  auto* cert = static_cast<X509*>(recipient.GetHandle());
  auto* pkey = static_cast<EVP_PKEY*>(key.GetHandle());
  if (!cert || !pkey) return false;
  Ssl::CErrorScope errors;
  CmsPtr cms = ParseEnvelope(p7);
  if (!cms) return false;
  // The key transport recipients that name the certificate; without one, no key operation runs.
  const Platform::CryptoApi& ssl = Lib();
  const auto* infos = reinterpret_cast<const OPENSSL_STACK*>(ssl.CMS_get0_RecipientInfos(cms.get()));
  bool found = false;
  for (int i = 0; i < Ssl::StackCount(infos) && !found; ++i) {
    auto* info = Ssl::StackItem<CMS_RecipientInfo>(infos, i);
    found = ssl.CMS_RecipientInfo_type(info) == CMS_RECIPINFO_TRANS &&
            ssl.CMS_RecipientInfo_ktri_cert_cmp(info, cert) == 0;
  }
  if (!found) return false;
  if (named) *named = true;
  // With the certificate given, the library decrypts only for the recipients that name it.
  return DecryptContent(cms.get(), pkey, cert, out);
}

}  // namespace TQ::Encoders
