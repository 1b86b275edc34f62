/*
 * Calls on certificates, keys, password verifiers and the trust store are carried to the engine
 * here: arguments are checked and converted, the engine object does the work, and its result is
 * converted or wrapped on the way back. Stream arguments pass through one shared check, which
 * raises the error code its caller chose. The Wrap functions answer null for a null engine object,
 * while the constructors behind them raise ErrorInvalidParam. The Unwrap functions go the other
 * way and lend a plain pointer, so the wrapper must outlive its use.
 */
#include "engine/winrt/identities/signing_identities_impl.h"

#include <cstring>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/app/trusted_identities.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_time.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/handlers/password_verifier.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"

namespace TQ::UWP::Impl {

namespace {

// The date conversions below copy raw bytes between these two types. Equal size is all this
// proves: a change to the field order of one must be matched in the other.
static_assert(sizeof(DateRecord) == sizeof(OS::SystemTime));

// Certificate dates are UTC on both sides.
Platform::DateTime FromUtcRecord(const DateRecord& date) {
  OS::SystemTime time;
  std::memcpy(&time, &date, sizeof time);
  // Offset 0 keeps the fields as UTC. The overload without an offset would apply the local one: at
  // +120 minutes, an expiry of 23:30 UTC would come out as 21:30.
  return Helpers::DateTimeFromSystemTime(time, 0);
}

DateRecord ToUtcRecord(Platform::DateTime time) {
  const OS::SystemTime system = Helpers::SystemTimeFromDateTime(time, 0);
  DateRecord date;
  std::memcpy(&date, &system, sizeof date);
  return date;
}

// The engine stream of a stream argument that can be used now, else `error`.
IStream* UsableStream(SequentialStream* stream, EngineErrorCode error) {
  // The null test must stay first, since the other two call through the pointer. No reference is
  // taken here on the stream that is returned.
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(error);
  return stream->GetEngineStream();
}

}  // namespace

CCryptoCert::CCryptoCert(ISmartPtr<::TQ::ICryptoCert> cert) : m_cert(std::move(cert)) {
  if (!m_cert) ThrowEngineError(ErrorInvalidParam);
}
// Defined here because releasing the engine object needs its full class, which the header only
// declares.
CCryptoCert::~CCryptoCert() = default;

Platform::HString CCryptoCert::GetSubject() const {
  return Helpers::PlatformStringFromStr(m_cert->GetSubjectName());
}

Platform::HString CCryptoCert::GetIssuer() const {
  return Helpers::PlatformStringFromStr(m_cert->GetIssuerName());
}

Platform::DateTime CCryptoCert::GetValidFrom() const {
  // Zeroed first, so the conversion reads a defined record even if the engine writes nothing.
  DateRecord date{};
  m_cert->GetValidFrom(date);
  return FromUtcRecord(date);
}

Platform::DateTime CCryptoCert::GetValidTo() const {
  DateRecord date{};
  m_cert->GetValidTo(date);
  return FromUtcRecord(date);
}

void CCryptoCert::Create(const Platform::HString& subject, Platform::DateTime validFrom,
                         Platform::DateTime validTo, int32_t keyUsage, bool isCA, CryptoCert* issuer) {
  if (subject.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // Both dates are converted before the engine is called, so one outside the calendar raises while
  // the certificate is still unchanged.
  const DateRecord from = ToUtcRecord(validFrom);
  const DateRecord to = ToUtcRecord(validTo);
  // The usage bits pass unchanged through the cast: -1 becomes 0xFFFFFFFF. A null issuer reaches
  // the engine as null.
  m_cert->Create(subject.Data(), from, to, static_cast<uint32_t>(keyUsage), isCA, UnwrapCryptoCert(issuer));
}

void CCryptoCert::LoadCertificate(SequentialStream* stream) {
  IStream* engine = UsableStream(stream, ErrorInvalidUse);
  // A stream that has just been written stands at its end; without the rewind the engine would
  // find nothing to read.
  engine->Rewind();
  m_cert->LoadEncoded(engine);
}

void CCryptoCert::LoadPkcs7(SequentialStream* stream) {
  IStream* engine = UsableStream(stream, ErrorInvalidUse);
  engine->Rewind();
  m_cert->LoadFromPkcs7(engine);
}

void CCryptoCert::LoadPfx(SequentialStream* stream, const Platform::HString& password) {
  IStream* engine = UsableStream(stream, ErrorInvalidUse);
  engine->Rewind();
  // An empty password is passed on to the engine here, whereas SavePfx refuses it.
  m_cert->LoadPfx(engine, password.Data());
}

void CCryptoCert::SavePfx(SequentialStream* stream, const Platform::HString& password) {
  IStream* engine = UsableStream(stream, ErrorInvalidParam);
  if (password.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_cert->SavePfx(engine, password.Data());
}

Platform::CRuntimePtr<CryptoCert> CCryptoCert::GetIssuerCertificate() {
  return WrapCryptoCert(m_cert->GetIssuerCertificate());
}

CCryptoKey::CCryptoKey(ISmartPtr<::TQ::ICryptoKey> key) : m_key(std::move(key)) {
  if (!m_key) ThrowEngineError(ErrorInvalidParam);
}
CCryptoKey::~CCryptoKey() = default;

void CCryptoKey::LoadKey(SequentialStream* stream) { m_key->LoadPem(UsableStream(stream, ErrorInvalidUse)); }

void CCryptoKey::LoadEncryptedKey(SequentialStream* stream, const Platform::HString& password) {
  IStream* engine = UsableStream(stream, ErrorInvalidUse);
  // Keys the factory makes are the engine's own; another implementation has no password form.
  auto* key = dynamic_cast<::TQ::CCryptoKey*>(m_key.Get());
  // The stream was checked first, so a bad stream reports ErrorInvalidUse even when the key is of
  // another class.
  if (!key) ThrowEngineError(ErrorNotImplemented);
  key->LoadPemWithPassword(engine, password.Data());
}

CPasswordVerifier::CPasswordVerifier(ISmartPtr<::TQ::IPasswordVerifier> verifier)
    : m_verifier(std::move(verifier)) {
  if (!m_verifier) ThrowEngineError(ErrorInvalidParam);
}
CPasswordVerifier::~CPasswordVerifier() = default;

bool CPasswordVerifier::CheckPassword(const Platform::HString& password, int32_t kind) {
  // False therefore means either a wrong password or an unknown kind; the caller cannot tell
  // which.
  if (kind != 0 && kind != 1) return false;
  return m_verifier->Verify(password.Data(), kind);
}

namespace {

// The store keeps the cryptography layer's certificates; another implementation of the
// certificate interface is no certificate the store can hold.
::TQ::CCryptoCert* EngineCertOf(CryptoCert* certificate) {
  ::TQ::ICryptoCert* cert = UnwrapCryptoCert(certificate);
  // Null is handed on, leaving the verdict to the store; only a certificate of a foreign class
  // raises here.
  if (!cert) return nullptr;
  auto* engine = dynamic_cast<::TQ::CCryptoCert*>(cert);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

}  // namespace

CTrustedIdentities::CTrustedIdentities(::TQ::ITrustedIdentities* store) : m_store(store) {
  if (!m_store) ThrowEngineError(ErrorInvalidParam);
}

uint32_t CTrustedIdentities::GetCount() const { return static_cast<uint32_t>(m_store->GetCount()); }

Platform::CRuntimePtr<CryptoCert> CTrustedIdentities::GetAt(uint32_t index) {
  // In an empty store even index 0 is refused, as 0 >= 0.
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  ISmartPtr<::TQ::CCryptoCert> cert;
  m_store->GetAt(cert, static_cast<int32_t>(index));
  // The wrapper takes the interface type, so a second counted pointer is made from the concrete
  // one; it keeps the certificate alive after the local one is released.
  return WrapCryptoCert(ISmartPtr<::TQ::ICryptoCert>(cert.Get()));
}

void CTrustedIdentities::Add(CryptoCert* certificate) { m_store->Add(EngineCertOf(certificate)); }

void CTrustedIdentities::Remove(CryptoCert* certificate) { m_store->Remove(EngineCertOf(certificate)); }

bool CTrustedIdentities::IsTrusted(CryptoCert* certificate) {
  return m_store->IsTrusted(EngineCertOf(certificate));
}

void CTrustedIdentities::Load(SequentialStream* stream) {
  m_store->Load(UsableStream(stream, ErrorInvalidUse));
}

void CTrustedIdentities::Save(SequentialStream* stream) {
  IStream* engine = UsableStream(stream, ErrorInvalidUse);
  // The store is written from the start of the stream, unlike SavePfx, which writes at the current
  // position.
  engine->Rewind();
  m_store->Save(engine);
}

Platform::CRuntimePtr<CryptoCert> WrapCryptoCert(ISmartPtr<::TQ::ICryptoCert> cert) {
  // Null is an ordinary answer, for instance when a certificate has no issuer object to give;
  // without this test the constructor would raise.
  if (!cert) return nullptr;
  return CryptoCert::FromImpl(std::make_unique<CCryptoCert>(std::move(cert)));
}

Platform::CRuntimePtr<CryptoKey> WrapCryptoKey(ISmartPtr<::TQ::ICryptoKey> key) {
  if (!key) return nullptr;
  return CryptoKey::FromImpl(std::make_unique<CCryptoKey>(std::move(key)));
}

Platform::CRuntimePtr<PasswordVerifier> WrapPasswordVerifier(ISmartPtr<::TQ::IPasswordVerifier> verifier) {
  if (!verifier) return nullptr;
  return PasswordVerifier::FromImpl(std::make_unique<CPasswordVerifier>(std::move(verifier)));
}

::TQ::ICryptoCert* UnwrapCryptoCert(CryptoCert* cert) noexcept {
  return cert ? cert->GetImplementation()->GetEngine() : nullptr;
}

::TQ::ICryptoKey* UnwrapCryptoKey(CryptoKey* key) noexcept {
  return key ? key->GetImplementation()->GetEngine() : nullptr;
}

Platform::CRuntimePtr<TrustedIdentities> WrapTrustedIdentities(::TQ::ITrustedIdentities* store) {
  if (!store) return nullptr;
  return TrustedIdentities::FromImpl(std::make_unique<CTrustedIdentities>(store));
}

Platform::CRuntimePtr<CryptoCert> SampleCryptoCert() {
  // The temporary from Create lives until the end of the full expression, long enough for the new
  // pointer to take its own reference. Keeping only the raw pointer in a variable would leave it
  // dangling.
  return WrapCryptoCert(ISmartPtr<::TQ::ICryptoCert>(::TQ::CCryptoCert::Create().Get()));
}

Platform::CRuntimePtr<CryptoKey> SampleCryptoKey() {
  return WrapCryptoKey(ISmartPtr<::TQ::ICryptoKey>(::TQ::CCryptoKey::Create().Get()));
}

Platform::CRuntimePtr<PasswordVerifier> SamplePasswordVerifier() {
  return WrapPasswordVerifier(ISmartPtr<::TQ::IPasswordVerifier>(
      ::TQ::PDF::CPasswordVerifier::Create(::TQ::PDF::StandardPasswordData{}).Get()));
}

Platform::CRuntimePtr<TrustedIdentities> SampleTrustedIdentities() {
  // Not a fresh object like the other samples: changes made through it reach the application's own
  // store.
  return WrapTrustedIdentities(::TQ::CApp::Instance()->GetSettings()->GetTrustedIdentities());
}

}  // namespace TQ::UWP::Impl
