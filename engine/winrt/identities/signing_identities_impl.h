#pragma once
// TQ.UWP.CryptoCert, CryptoKey and PasswordVerifier: each holds one counted engine object (a
// certificate, a private key, a password verifier) and forwards to it; the engine does the
// cryptography. TrustedIdentities stands for the store of the application's settings, which lives
// as long as the application. Streams are checked and, where the class says so, rewound before
// the engine reads them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/password_verifier.h"
#include "tq/uwp/trusted_identities.h"

namespace TQ {
class ICryptoCert;
class ICryptoKey;
class IPasswordVerifier;
class ITrustedIdentities;
}  // namespace TQ

namespace TQ::UWP {

class SequentialStream;

namespace Impl {

class CCryptoCert {
 public:
  // Takes over a non-null engine certificate.
  explicit CCryptoCert(ISmartPtr<::TQ::ICryptoCert> cert);
  ~CCryptoCert();

  Platform::HString GetSubject() const;
  Platform::HString GetIssuer() const;
  // UTC.
  Platform::DateTime GetValidFrom() const;
  Platform::DateTime GetValidTo() const;
  // A new key pair and certificate in this object; a null (or empty) subject raises
  // ErrorInvalidParam before the engine is asked.
  void Create(const Platform::HString& subject, Platform::DateTime validFrom, Platform::DateTime validTo,
              int32_t keyUsage, bool isCA, CryptoCert* issuer);
  // Each rewinds the stream first; a null or busy stream raises ErrorInvalidUse.
  void LoadCertificate(SequentialStream* stream);
  void LoadPkcs7(SequentialStream* stream);
  void LoadPfx(SequentialStream* stream, const Platform::HString& password);
  // From the stream's position on; a null or busy stream, or no password, raises
  // ErrorInvalidParam.
  void SavePfx(SequentialStream* stream, const Platform::HString& password);
  Platform::CRuntimePtr<CryptoCert> GetIssuerCertificate();

  ::TQ::ICryptoCert* GetEngine() const noexcept { return m_cert.Get(); }

 private:
  ISmartPtr<::TQ::ICryptoCert> m_cert;
};

class CCryptoKey {
 public:
  explicit CCryptoKey(ISmartPtr<::TQ::ICryptoKey> key);
  ~CCryptoKey();

  // Neither rewinds; a null or busy stream raises ErrorInvalidUse.
  void LoadKey(SequentialStream* stream);
  void LoadEncryptedKey(SequentialStream* stream, const Platform::HString& password);

  ::TQ::ICryptoKey* GetEngine() const noexcept { return m_key.Get(); }

 private:
  ISmartPtr<::TQ::ICryptoKey> m_key;
};

class CPasswordVerifier {
 public:
  explicit CPasswordVerifier(ISmartPtr<::TQ::IPasswordVerifier> verifier);
  ~CPasswordVerifier();

  // Kind 0 tests the user password, 1 the owner password, any other kind answers false. The
  // platform cannot tell an empty password from none: both are tested as the empty password.
  bool CheckPassword(const Platform::HString& password, int32_t kind);

 private:
  ISmartPtr<::TQ::IPasswordVerifier> m_verifier;
};

class CTrustedIdentities {
 public:
  // The store is not counted: it belongs to the engine settings.
  explicit CTrustedIdentities(::TQ::ITrustedIdentities* store);

  uint32_t GetCount() const;
  // An index not below the count raises ErrorOutOfRange.
  Platform::CRuntimePtr<CryptoCert> GetAt(uint32_t index);
  // A null or empty certificate is refused by the store with its own error.
  void Add(CryptoCert* certificate);
  // A certificate that is not in the store raises ErrorInvalidUse.
  void Remove(CryptoCert* certificate);
  bool IsTrusted(CryptoCert* certificate);
  // Load reads from the stream's position; Save rewinds first. A null or busy stream raises
  // ErrorInvalidUse.
  void Load(SequentialStream* stream);
  void Save(SequentialStream* stream);

 private:
  ::TQ::ITrustedIdentities* m_store;
};

// New wrappers taking over the engine objects; null for null.
Platform::CRuntimePtr<CryptoCert> WrapCryptoCert(ISmartPtr<::TQ::ICryptoCert> cert);
Platform::CRuntimePtr<CryptoKey> WrapCryptoKey(ISmartPtr<::TQ::ICryptoKey> key);
Platform::CRuntimePtr<PasswordVerifier> WrapPasswordVerifier(ISmartPtr<::TQ::IPasswordVerifier> verifier);
// The engine objects behind wrappers; null for null.
::TQ::ICryptoCert* UnwrapCryptoCert(CryptoCert* cert) noexcept;
::TQ::ICryptoKey* UnwrapCryptoKey(CryptoKey* key) noexcept;
// A new wrapper of the store; null for null.
Platform::CRuntimePtr<TrustedIdentities> WrapTrustedIdentities(::TQ::ITrustedIdentities* store);

// For the boundary sweep: empty objects, and a verifier of a file without passwords.
Platform::CRuntimePtr<CryptoCert> SampleCryptoCert();
Platform::CRuntimePtr<CryptoKey> SampleCryptoKey();
Platform::CRuntimePtr<PasswordVerifier> SamplePasswordVerifier();
// The application's store.
Platform::CRuntimePtr<TrustedIdentities> SampleTrustedIdentities();

}  // namespace Impl
}  // namespace TQ::UWP
