/*
 * Wraps one parsed certificate of the crypto library and decides whether it, or the signer of a
 * signature, chains to a trusted one. LoadDer fills the handle that the other methods read, and an
 * empty object answers them with false or an empty string. CheckSignerTrust builds on the rest: it
 * first settles which time counts, then runs the chain check at that time, and on failure compares
 * dates and names to find a reason to report. Stores, contexts and stacks live for one call and
 * borrow or share the certificates handed in.
 */
#include "engine/security/crypto/x509.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <climits>
#include <memory>

#include "engine/foundation/hashing/crypto_library.h"
#include "engine/security/crypto/openssl_support.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ {
namespace Encoders {

namespace {

X509* Cert(void* p) { return static_cast<X509*>(p); }

struct StoreFree {
  void operator()(X509_STORE* s) const { Platform::Crypto()->X509_STORE_free(s); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { Platform::Crypto()->X509_STORE_CTX_free(c); }
};

}  // namespace

// Only a loaded library makes certificates.
CX509::~CX509() {
  if (m_cert) Platform::Crypto()->X509_free(Cert(m_cert));
}

// The old certificate is released before the new bytes are looked at, so a failed load leaves the
// object empty and does not keep the earlier one.
bool CX509::LoadDer(const void* data, size_t size) {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  ssl.X509_free(Cert(m_cert));
  m_cert = nullptr;
  // d2i_X509 takes its length as a long, so a larger size is refused before the cast could change
  // it.
  if (!data || size == 0 || size > static_cast<size_t>(LONG_MAX)) return false;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  X509* cert = ssl.d2i_X509(nullptr, &p, static_cast<long>(size));
  // Trailing bytes mean the data is not one certificate.
  if (cert && p != static_cast<const unsigned char*>(data) + size) {
    // The parser moves p past what it consumed. With 900 bytes given and a certificate of 880, p
    // stops 20 short of the end and the parsed object is dropped.
    ssl.X509_free(cert);
    cert = nullptr;
  }
  m_cert = cert;
  return cert != nullptr;
}

bool CX509::Equals(const CX509& other) const {
  if (!m_cert || !other.m_cert) return false;
  return Platform::Crypto()->X509_cmp(Cert(m_cert), Cert(other.m_cert)) == 0;
}

bool CX509::VerifyChain(const tq_vector<const CX509*>& trusted) const {
  if (!m_cert) return false;
  const Platform::CryptoApi& ssl = *Platform::Crypto();
  std::unique_ptr<X509_STORE, StoreFree> store(ssl.X509_STORE_new());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(ssl.X509_STORE_CTX_new());
  if (!store || !ctx) return false;
  for (const CX509* anchor : trusted) {
    // Adding a certificate twice is harmless: the store reports it and keeps one.
    if (anchor && anchor->m_cert) ssl.X509_STORE_add_cert(store.get(), Cert(anchor->m_cert));
  }
  // Every stored certificate is an anchor of its own, root or not.
  ssl.X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  // The null stack means no untrusted helpers: an intermediate that is not in the store cannot be
  // supplied from elsewhere.
  if (ssl.X509_STORE_CTX_init(ctx.get(), store.get(), Cert(m_cert), nullptr) != 1) return false;
  return ssl.X509_verify_cert(ctx.get()) == 1;
}

bool CX509::VerifyChain(const tq_vector<const CX509*>& trusted, const tq_vector<const CX509*>& untrusted,
                        const DateRecord* checkTime) const {
  if (!m_cert) return false;
  const Platform::CryptoApi& ssl = CryptoLibrary();
  Ssl::CErrorScope errors;
  // The certificate must be one that signs.
  ASN1_BIT_STRING* usage =
      static_cast<ASN1_BIT_STRING*>(ssl.X509_get_ext_d2i(Cert(m_cert), NID_key_usage, nullptr, nullptr));
  // Bit 0 is digitalSignature and bit 1 nonRepudiation; either one is enough. A certificate
  // without the extension is not restricted and goes on to the chain check.
  if (usage) {
    const bool signs =
        ssl.ASN1_BIT_STRING_get_bit(usage, 0) == 1 || ssl.ASN1_BIT_STRING_get_bit(usage, 1) == 1;
    ssl.ASN1_STRING_free(usage);
    if (!signs) return false;
  }
  std::unique_ptr<X509_STORE, StoreFree> store(ssl.X509_STORE_new());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(ssl.X509_STORE_CTX_new());
  OPENSSL_STACK* chain = ssl.OPENSSL_sk_new_null();
  // Frees the stack's array and not its elements: the pushed certificates still belong to the
  // CX509 objects in `untrusted`.
  struct StackFree {
    OPENSSL_STACK* s;
    ~StackFree() {
      if (s) Platform::Crypto()->OPENSSL_sk_free(s);
    }
  } chainOwner{chain};
  if (!store || !ctx || !chain) return false;
  for (const CX509* anchor : trusted)
    if (anchor && anchor->m_cert) ssl.X509_STORE_add_cert(store.get(), Cert(anchor->m_cert));
  // These certificates can link the chain but never end it, because they are not put in the store.
  for (const CX509* other : untrusted)
    if (other && other->m_cert && !ssl.OPENSSL_sk_push(chain, other->m_cert)) return false;
  ssl.X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  if (ssl.X509_STORE_CTX_init(ctx.get(), store.get(), Cert(m_cert),
                              reinterpret_cast<STACK_OF(X509)*>(chain)) != 1)
    return false;
  X509_VERIFY_PARAM* param = ssl.X509_STORE_CTX_get0_param(ctx.get());
  ssl.X509_VERIFY_PARAM_set_depth(param, 10);
  // Without an explicit time the library checks validity against the current clock.
  if (checkTime) ssl.X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(DateToTime(*checkTime)));
  return ssl.X509_verify_cert(ctx.get()) == 1;
}

SignerTrust CheckSignerTrust(const CX509& signer, const tq_vector<const CX509*>& trusted,
                             const tq_vector<const CX509*>& untrusted, const CX509* timestampAuthority,
                             const DateRecord* timestampTime) {
  SignerTrust trust;
  // The authority is checked at the very time it vouches for. If it passes, a signer that expired
  // in 2022 but was stamped in 2021 is checked as of 2021; otherwise the stamp's time is ignored.
  if (timestampAuthority && timestampTime && !timestampAuthority->IsEmpty() && !trusted.empty() &&
      !timestampAuthority->Equals(signer))
    trust.timestampTrusted = timestampAuthority->VerifyChain(trusted, untrusted, timestampTime);
  const DateRecord* checkTime = trust.timestampTrusted ? timestampTime : nullptr;
  if (!trusted.empty() && signer.VerifyChain(trusted, untrusted, checkTime)) {
    trust.trusted = true;
    return trust;
  }
  DateRecord from{}, to{};
  const DateRecord now = checkTime ? *checkTime : GetCurrentDate(DateZone::Fixed(0));
  // Both ends of the validity period count as valid. "expired" is also the answer for a
  // certificate whose period has not begun yet.
  if (signer.GetValidity(from, true) && signer.GetValidity(to, false) &&
      (CompareDates(now, from) < 0 || CompareDates(now, to) > 0)) {
    trust.reason = "expired";
    return trust;
  }
  // Well dated: what fails is the issuer or, with a known issuer, the key's use.
  bool known = false;
  // The last carried certificate is taken as the top of the chain, so its issuer is the name to
  // look for among the anchors. This compares names only and affects the reason, not the verdict.
  const AString issuer = untrusted.empty() ? signer.GetIssuerLine() : untrusted.back()->GetIssuerLine();
  // A signer that names itself as issuer skips the search and is reported as "issuer unknown".
  if (signer.GetIssuerLine() != signer.GetSubjectLine()) {
    for (const CX509* anchor : trusted)
      known =
          known || anchor->GetSubjectLine() == issuer || anchor->GetSubjectLine() == signer.GetIssuerLine();
  }
  trust.reason = known ? "key usage" : "issuer unknown";
  return trust;
}

bool CX509::GetValidity(DateRecord& date, bool notBefore) const {
  if (!m_cert) return false;
  const Platform::CryptoApi& ssl = CryptoLibrary();
  return AsnTimeToDate(
      notBefore ? ssl.X509_get0_notBefore(Cert(m_cert)) : ssl.X509_get0_notAfter(Cert(m_cert)), date);
}

namespace {

AString NameLine(const X509_NAME* name) {
  if (!name) return {};
  const Platform::CryptoApi& ssl = CryptoLibrary();
  // With a null buffer the library allocates the text itself, so it is copied and then handed back
  // to the library's own allocator.
  char* text = ssl.X509_NAME_oneline(name, nullptr, 0);
  if (!text) return {};
  AString line(text);
  ssl.CRYPTO_free(text, __FILE__, __LINE__);
  return line;
}

}  // namespace

AString CX509::GetIssuerLine() const {
  return m_cert ? NameLine(CryptoLibrary().X509_get_issuer_name(Cert(m_cert))) : AString();
}

AString CX509::GetSubjectLine() const {
  return m_cert ? NameLine(CryptoLibrary().X509_get_subject_name(Cert(m_cert))) : AString();
}

}  // namespace Encoders
}  // namespace TQ
