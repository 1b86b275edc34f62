/*
 * Keeps a certificate as its DER bytes, with an optional private key and a link to its issuer's
 * certificate. An object starts empty and is filled once, by loading, by reading a PFX or by
 * creating a certificate; the back end is set last and marks it as filled. Later calls parse the
 * bytes on demand and raise ErrorInvalidUse on an empty object. The issuer links form a chain that
 * signing and PFX export walk. Work that needs a platform certificate ends in ErrorInvalidUse.
 */
#include "engine/security/crypto/crypto_cert.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/crypto_library.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/certificate_provider.h"
#include "engine/security/crypto/openssl_support.h"
#include "engine/security/crypto/pkcs7_envelope.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ {

namespace {

using Encoders::Ssl::CertPtr;

// Limits both the links built from a PFX and the certificates a chain walk hands out; the leaf
// itself is not counted.
constexpr int kMaxChain = 10;

// The parsed certificate; ErrorInvalidUse when the bytes are not one.
CertPtr Parse(const ByteBuffer& der) {
  // The length goes to OpenSSL as a long, which has only 32 bits on some platforms, so larger
  // sizes are refused before the cast.
  if (der.IsEmpty() || der.Size() > static_cast<uint32_t>(LONG_MAX)) ThrowEngineError(ErrorInvalidUse);
  // d2i_X509 advances the pointer it is given, so it gets a local copy.
  const unsigned char* p = der.Data();
  CertPtr cert(CryptoLibrary().d2i_X509(nullptr, &p, static_cast<long>(der.Size())));
  if (!cert) Encoders::Ssl::Fail(ErrorInvalidUse);
  return cert;
}

// The UTF-16 value of the first attribute of the kind in the name; empty when there is none.
WString AttributeText(const X509_NAME* name, int nid) {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  // Starting at -1 makes the search include the first entry of the name.
  const int index = ssl.X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  const ASN1_STRING* value = ssl.X509_NAME_ENTRY_get_data(ssl.X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  // On success OpenSSL allocates the UTF-8 text and the caller must free it; a negative length
  // means the conversion failed and there is nothing to free.
  const int length = ssl.ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  WString text = OS::CSystemTools::Instance()->MultiByteToWide(utf8, length, OS::CodePageUtf8);
  ssl.CRYPTO_free(utf8, __FILE__, __LINE__);
  return text;
}

// Picks one readable attribute in a fixed order: common name, unit, organization, email. A name
// with only an organization and an email address therefore shows the organization.
ISmartPtr<IStr> DisplayName(const X509_NAME* name) {
  if (!name) ThrowEngineError(ErrorInvalidUse);
  // The attribute values are read whole, so a value holding "/" or a long one stays intact.
  for (const int nid :
       {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    WString text = AttributeText(name, nid);
    // An attribute that is present but empty counts as absent, and the next kind is tried.
    if (!text.empty()) return CRefString::CreateFromWide(text);
  }
  return CRefString::Create(nullptr);
}

// Wipes a password's text however the scope ends.
struct SecretText {
  AString text;
  ~SecretText() { SecureWipe(text); }
};

// Links the certificates into the leaf's issuer chain by name: each next one is the subject the
// previous names as its issuer. Certificates that fit nowhere are dropped.
ISmartPtr<CCryptoCert> ChainOf(const ByteBuffer& leaf, const tq_vector<ByteBuffer>& others) {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  std::vector<CertPtr> parsed;
  // `parsed` keeps the positions of `others`, because the indexes collected in `order` are used on
  // both.
  for (const ByteBuffer& der : others) parsed.push_back(Encoders::Ssl::ParseCert(der));
  CertPtr current = Encoders::Ssl::ParseCert(leaf);
  tq_vector<size_t> order;
  // Marking used certificates keeps each one to a single place, so two certificates that name each
  // other as issuer cannot loop.
  std::vector<bool> used(parsed.size(), false);
  X509* at = current.get();
  while (at && order.size() < static_cast<size_t>(kMaxChain)) {
    // A self-signed certificate ends the chain.
    if (ssl.X509_NAME_cmp(ssl.X509_get_issuer_name(at), ssl.X509_get_subject_name(at)) == 0 &&
        at != current.get())
      break;
    // The value parsed.size() stands for "not found" and also ends the inner search at the first
    // match.
    size_t next = parsed.size();
    for (size_t i = 0; i < parsed.size() && next == parsed.size(); ++i)
      if (!used[i] && parsed[i] &&
          ssl.X509_NAME_cmp(ssl.X509_get_subject_name(parsed[i].get()), ssl.X509_get_issuer_name(at)) == 0)
        next = i;
    if (next == parsed.size()) break;
    used[next] = true;
    order.push_back(next);
    at = parsed[next].get();
  }
  ISmartPtr<CCryptoCert> head, tail;
  // With others = {root, intermediate} and a leaf issued by the intermediate, order becomes {1,
  // 0}: the intermediate is the head and the root is linked as its issuer.
  for (size_t index : order) {
    ISmartPtr<CCryptoCert> link = CCryptoCert::CreateFromDer(others[index]);
    if (!head)
      head = link;
    else
      tail->SetChainCert(link.Get());
    tail = link;
  }
  return head;
}

}  // namespace

CCryptoCert::CCryptoCert() = default;
CCryptoCert::~CCryptoCert() = default;

// Parses on first use and keeps the result. The cache cannot go stale, because RequireEmpty stops
// a filled object from being loaded again; the reference is valid as long as this object lives.
const Encoders::CX509& CCryptoCert::GetParsed() {
  const ByteBuffer& der = SoftwareBytes();
  if (!m_parsed) {
    auto parsed = std::make_unique<Encoders::CX509>();
    if (!parsed->LoadDer(der.Data(), der.Size())) Encoders::Ssl::Fail(ErrorInvalidUse);
    // Stored only after a successful load, so a failed attempt leaves no half-filled cache behind.
    m_parsed = std::move(parsed);
  }
  return *m_parsed;
}

// The pointers belong to the issuer certificates, nearest issuer first. One issuer whose bytes do
// not parse makes the whole call raise an error.
void CCryptoCert::GetParsedChain(tq_vector<const Encoders::CX509*>& chain) {
  chain.clear();
  for (CCryptoCert* at = m_issuer.Get(); at && chain.size() < static_cast<size_t>(kMaxChain);
       at = at->m_issuer.Get())
    if (at->m_backend == CryptoBackendSoftware && at != this) chain.push_back(&at->GetParsed());
}

ISmartPtr<CCryptoCert> CCryptoCert::Create() { return ISmartPtr<CCryptoCert>::Adopt(new CCryptoCert()); }

// The bytes are not checked here; if they are not a certificate, the first method that parses them
// raises ErrorInvalidUse.
ISmartPtr<CCryptoCert> CCryptoCert::CreateFromDer(const ByteBuffer& der) {
  ISmartPtr<CCryptoCert> cert = Create();
  cert->m_encoded = der;
  cert->m_backend = CryptoBackendSoftware;
  return cert;
}

ISmartPtr<CCryptoCert> CCryptoCert::CreateFromStream(IStream* stream) {
  ISmartPtr<CCryptoCert> cert = Create();
  cert->LoadEncoded(stream);
  return cert;
}

// All recipients must share the back end of the first. The list is checked before the data, so a
// bad list raises an error even when the data is empty, while empty data alone returns false.
bool CCryptoCert::EncryptEnvelope(const tq_vector<CCryptoCert*>& recipients, const ByteBuffer& data,
                                  ByteBuffer& out) {
  if (recipients.empty() || !recipients[0] || recipients[0]->m_backend == CryptoBackendNone)
    ThrowEngineError(ErrorInvalidUse);
  const CryptoBackend backend = recipients[0]->m_backend;
  for (const CCryptoCert* recipient : recipients)
    if (!recipient || recipient->m_backend != backend) ThrowEngineError(ErrorInvalidUse);
  // No certificate provider of the operating system exists here.
  if (backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  if (data.IsEmpty()) return false;
  tq_vector<ByteBuffer> certificates;
  certificates.reserve(recipients.size());
  for (const CCryptoCert* recipient : recipients) certificates.push_back(recipient->m_encoded);
  return Encoders::Pkcs7EncryptFor(data, certificates, out);
}

// A null key is a caller's fault and raises an error, but a key object that was never filled just
// returns false.
bool CCryptoCert::DecryptEnvelope(CCryptoKey* key, const ByteBuffer& envelope, ByteBuffer& out) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  if (key->GetBackend() == CryptoBackendNone) return false;
  if (key->GetBackend() != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  return Encoders::Pkcs7DecryptWith(envelope, key->GetEncodedRef(), out);
}

// Every method that fills the object calls this first, which keeps the rule that the back end
// never changes.
void CCryptoCert::RequireEmpty() const {
  if (m_backend != CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
}

const ByteBuffer& CCryptoCert::SoftwareBytes() const {
  // No certificate provider of the operating system exists here, so only software
  // certificates have bytes.
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  return m_encoded;
}

void CCryptoCert::LoadEncoded(IStream* stream) {
  RequireEmpty();
  // Read into a local first: if reading fails, the object stays empty and can still be loaded.
  ByteBuffer bytes = ReadWholeStream(stream);
  m_encoded = std::move(bytes);
  m_backend = CryptoBackendSoftware;
}

// Takes only the first certificate of the message; the others are not linked as a chain. Errors
// while reading the stream pass unchanged, but parse errors become ErrorInvalidParam.
void CCryptoCert::LoadFromPkcs7(IStream* stream) {
  RequireEmpty();
  const ByteBuffer bytes = ReadWholeStream(stream);
  ByteBuffer first;
  try {
    Encoders::CPkcs7 message;
    message.LoadDer(bytes);
    Encoders::GetFirstCertificate(message, first);
  } catch (const IException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  m_encoded = std::move(first);
  m_backend = CryptoBackendSoftware;
}

void CCryptoCert::LoadPfx(IStream* stream, const char16_t* password) {
  RequireEmpty();
  const ByteBuffer bytes = ReadWholeStream(stream);
  SecretText secret{Utf8Of(password)};
  ByteBuffer key, cert;
  tq_vector<ByteBuffer> others;
  bool opened = false;
  try {
    // A false result, an engine error and a file lacking the key or the certificate all end in the
    // same ErrorInvalidParam below.
    opened = Encoders::ParsePkcs12(bytes, &secret.text, &key, &cert, &others);
  } catch (const IException&) {
    opened = false;
  }
  if (!opened || key.IsEmpty() || cert.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Must run before the members are set: it still needs `cert`, which is moved away below, and an
  // error here leaves the object empty.
  ISmartPtr<CCryptoCert> chain = ChainOf(cert, others);
  m_privateKey = CCryptoKey::CreateFromDer(std::move(key));
  // Assigned directly, since SetChainCert ignores the call while the back end is not yet set.
  m_issuer = chain;
  m_encoded = std::move(cert);
  m_backend = CryptoBackendSoftware;
}

// Missing arguments raise ErrorInvalidParam; a certificate without a software key raises
// ErrorInvalidUse, because the file must hold both.
void CCryptoCert::SavePfx(IStream* stream, const char16_t* password) {
  if (!stream || !password) ThrowEngineError(ErrorInvalidParam);
  if (m_backend != CryptoBackendSoftware || !m_privateKey || m_encoded.IsEmpty() ||
      m_privateKey->GetBackend() != CryptoBackendSoftware)
    ThrowEngineError(ErrorInvalidUse);
  SecretText secret{Utf8Of(password)};
  tq_vector<ByteBuffer> chain;
  GetChain(chain);
  ByteBuffer file;
  // The file is built completely before the stream is cut, so an error here leaves the old content
  // of the stream in place.
  Encoders::CreatePkcs12(file, m_privateKey->GetEncodedRef(), m_encoded, chain, &secret.text, nullptr);
  stream->Rewind();
  // Without the cut, a shorter file would leave the tail of the old content behind it.
  stream->SetSize(0);
  if (stream->Write(file.Data(), file.Size()) != file.Size()) ThrowEngineError(ErrorInvalidUse);
}

// Without an issuer the new certificate signs itself and has no issuer link; otherwise the
// issuer's key signs it, so the issuer must hold a software key.
void CCryptoCert::Create(const char16_t* subject, const DateRecord& validFrom, const DateRecord& validTo,
                         uint32_t keyUsage, bool isCA, ICryptoCert* issuer) {
  RequireEmpty();
  if (!subject || keyUsage == 0) ThrowEngineError(ErrorInvalidParam);
  const AString name = Utf8Of(subject);
  ByteBuffer key, cert;
  if (!issuer) {
    Encoders::CreateSelfSignedCertificate(name, validFrom, validTo, keyUsage, isCA, key, cert);
  } else {
    auto* signer = static_cast<CCryptoCert*>(issuer);
    if (signer->m_backend != CryptoBackendSoftware || !signer->m_privateKey ||
        signer->m_privateKey->GetBackend() != CryptoBackendSoftware)
      ThrowEngineError(ErrorInvalidUse);
    Encoders::CreateIssuedCertificate(signer->m_encoded, signer->m_privateKey->GetEncodedRef(), name,
                                      validFrom, validTo, keyUsage, isCA, key, cert);
    // Linked so that GetChain and GetParsedChain can reach the issuer from the new certificate.
    m_issuer = ISmartPtr<CCryptoCert>(signer);
  }
  m_privateKey = CCryptoKey::CreateFromDer(std::move(key));
  m_encoded = std::move(cert);
  m_backend = CryptoBackendSoftware;
}

ISmartPtr<IStr> CCryptoCert::GetSubjectName() {
  const CertPtr cert = Parse(SoftwareBytes());
  // The name points into the parsed certificate, so `cert` must live until the text has been
  // copied out.
  return DisplayName(CryptoLibrary().X509_get_subject_name(cert.get()));
}

ISmartPtr<IStr> CCryptoCert::GetIssuerName() {
  const CertPtr cert = Parse(SoftwareBytes());
  return DisplayName(CryptoLibrary().X509_get_issuer_name(cert.get()));
}

void CCryptoCert::GetValidFrom(DateRecord& date) {
  Encoders::CX509 holder;
  const ByteBuffer& der = SoftwareBytes();
  // The last argument selects the limit: true for the start of validity, false for its end.
  if (!holder.LoadDer(der.Data(), der.Size()) || !holder.GetValidity(date, true))
    ThrowEngineError(ErrorInvalidUse);
}

void CCryptoCert::GetValidTo(DateRecord& date) {
  Encoders::CX509 holder;
  const ByteBuffer& der = SoftwareBytes();
  if (!holder.LoadDer(der.Data(), der.Size()) || !holder.GetValidity(date, false))
    ThrowEngineError(ErrorInvalidUse);
}

bool CCryptoCert::IsValidNow() {
  const CertPtr cert = Parse(SoftwareBytes());
  // Certificate times are UTC and compare with the current UTC time.
  const Platform::CryptoApi& ssl = CryptoLibrary();
  // The comparison gives -1 for a time not after now, 1 for a later one and 0 on error. A current
  // certificate gives -1 and 1; an expired one gives -1 and -1.
  const int notBefore = ssl.X509_cmp_current_time(ssl.X509_get0_notBefore(cert.get()));
  const int notAfter = ssl.X509_cmp_current_time(ssl.X509_get0_notAfter(cert.get()));
  if (notBefore == 0 || notAfter == 0) ThrowEngineError(ErrorInvalidUse);  // unreadable times
  return notBefore < 0 && notAfter > 0;
}

const ByteBuffer& CCryptoCert::GetEncodedRef() { return SoftwareBytes(); }

void CCryptoCert::CopyEncoded(ByteBuffer& encoded) { encoded = SoftwareBytes(); }

// Null means that no issuer is linked, as for a self-signed certificate made by Create; only an
// empty object raises an error.
ISmartPtr<ICryptoCert> CCryptoCert::GetIssuerCertificate() {
  if (m_backend == CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  return ISmartPtr<ICryptoCert>(m_issuer.Get());
}

ISmartPtr<ICryptoKey> CCryptoCert::GetPrivateKey() {
  if (m_backend == CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  // A certificate without a key gives null, which SigningKeyOf relies on for its own error.
  return ISmartPtr<ICryptoKey>(m_privateKey.Get());
}

// Ends in ErrorInvalidUse on every path and leaves the object empty.
void CCryptoCert::AttachPlatformCertificate(uintptr_t handle) {
  RequireEmpty();
  ICertificateProvider* provider = CertificateProvider();
  if (!provider) ThrowEngineError(ErrorInvalidUse);
  const uintptr_t duplicate = provider->DuplicateCertificate(handle);
  // A platform back end is not kept by this object; no provider exists to serve it.
  if (duplicate) provider->ReleaseCertificate(duplicate);
  ThrowEngineError(ErrorInvalidUse);
}

uintptr_t CCryptoCert::DuplicatePlatformHandle() {
  // Only platform certificates have handles, and none can exist without a provider.
  ThrowEngineError(ErrorInvalidUse);
}

// Does nothing on an object that is not a software certificate, so fill the certificate first; the
// link is set without comparing names.
void CCryptoCert::SetChainCert(CCryptoCert* issuer) {
  if (m_backend != CryptoBackendSoftware) return;
  m_issuer = ISmartPtr<CCryptoCert>(issuer);
}

// Ignored without an error unless the certificate is already filled; whether the key belongs to it
// is not checked.
void CCryptoCert::SetPrivateKey(CCryptoKey* key) {
  if (m_backend != CryptoBackendSoftware) return;
  m_privateKey = ISmartPtr<CCryptoKey>(key);
}

// Copies the issuers' bytes, nearest first. This certificate is left out because SavePfx passes it
// separately.
void CCryptoCert::GetChain(tq_vector<ByteBuffer>& chain) {
  chain.clear();
  for (CCryptoCert* at = m_issuer.Get(); at && chain.size() < static_cast<size_t>(kMaxChain);
       at = at->m_issuer.Get())
    if (at->m_backend == CryptoBackendSoftware && at != this) chain.push_back(at->m_encoded);
}

}  // namespace TQ
