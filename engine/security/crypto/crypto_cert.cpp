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

namespace TQ {

namespace {

struct CertFree {
  void operator()(X509* x) const { Platform::Crypto()->X509_free(x); }
};

// The parsed certificate; ErrorInvalidUse when the bytes are not one.
std::unique_ptr<X509, CertFree> Parse(const ByteBuffer& der) {
  if (der.IsEmpty() || der.Size() > static_cast<uint32_t>(LONG_MAX)) ThrowEngineError(ErrorInvalidUse);
  const unsigned char* p = der.Data();
  std::unique_ptr<X509, CertFree> cert(CryptoLibrary().d2i_X509(nullptr, &p, static_cast<long>(der.Size())));
  if (!cert) ThrowEngineError(ErrorInvalidUse);
  return cert;
}

// The UTF-16 value of the first attribute of the kind in the name; empty when there is none.
WString AttributeText(const X509_NAME* name, int nid) {
  const Platform::CryptoApi& ssl = CryptoLibrary();
  const int index = ssl.X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  const ASN1_STRING* value = ssl.X509_NAME_ENTRY_get_data(ssl.X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int length = ssl.ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  WString text = OS::CSystemTools::Instance()->MultiByteToWide(utf8, length, OS::CodePageUtf8);
  ssl.CRYPTO_free(utf8, __FILE__, __LINE__);
  return text;
}

}  // namespace

ISmartPtr<CCryptoCert> CCryptoCert::Create() { return ISmartPtr<CCryptoCert>::Adopt(new CCryptoCert()); }

void CCryptoCert::LoadEncoded(IStream* stream) {
  if (m_backend != CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  if (size == 0 || size > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  ByteBuffer bytes;
  bytes.Resize(static_cast<uint32_t>(size));
  uint32_t done = 0;
  while (done < bytes.Size()) {
    const uint32_t n = stream->Read(bytes.Data() + done, bytes.Size() - done);
    if (n == 0) ThrowEngineError(ErrorInvalidParam);
    done += n;
  }
  m_encoded = std::move(bytes);
  m_backend = CryptoBackendSoftware;
}

ISmartPtr<IStr> CCryptoCert::GetSubjectName() {
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  const std::unique_ptr<X509, CertFree> cert = Parse(m_encoded);
  const X509_NAME* subject = CryptoLibrary().X509_get_subject_name(cert.get());
  if (!subject) ThrowEngineError(ErrorInvalidUse);
  // The attribute values are read whole, so a value holding "/" or a long one stays intact.
  for (const int nid :
       {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    WString text = AttributeText(subject, nid);
    if (!text.empty()) return CRefString::CreateFromWide(text);
  }
  return CRefString::Create(nullptr);
}

bool CCryptoCert::IsValidNow() {
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  const std::unique_ptr<X509, CertFree> cert = Parse(m_encoded);
  // Certificate times are UTC and compare with the current UTC time.
  const Platform::CryptoApi& ssl = CryptoLibrary();
  const int notBefore = ssl.X509_cmp_current_time(ssl.X509_get0_notBefore(cert.get()));
  const int notAfter = ssl.X509_cmp_current_time(ssl.X509_get0_notAfter(cert.get()));
  if (notBefore == 0 || notAfter == 0) ThrowEngineError(ErrorInvalidUse);  // unreadable times
  return notBefore < 0 && notAfter > 0;
}

const ByteBuffer& CCryptoCert::GetEncodedRef() {
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  return m_encoded;
}

void CCryptoCert::CopyEncoded(ByteBuffer& encoded) {
  // No certificate provider of the operating system exists here, so only software
  // certificates have bytes to give.
  if (m_backend != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
  encoded = m_encoded;
}

}  // namespace TQ
