#include "engine/security/handlers/security_pki.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/encoder_sha.h"
#include "engine/security/crypto/pkcs7_envelope.h"
#include "engine/security/handlers/standard_password.h"

namespace TQ {
namespace PDF {

namespace {

constexpr uint32_t kSeedSize = 20;
constexpr uint32_t kEnvelopeContentSize = 24;
// The bits 13 to 32 of a permission value, reserved and always set.
constexpr uint32_t kReservedBits = 0xFFFFF000u;
constexpr uint32_t kGroupBits = 0xFFFFF0C0u;
// A file names a certificate in one envelope per permission group it belongs to, rarely more
// than a few: the private-key operations an open may cost stop here, so that a file of
// thousands of envelopes naming the certificate cannot hold the reader for minutes.
constexpr int kMaxKeyAttempts = 64;  // failed ones

AString NameEntry(IDictionary* dictionary, std::string_view key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  return name ? name->GetValue() : AString();
}

// One string, or the string elements of an array (others are skipped).
void CollectRecipients(IObject* value, tq_vector<AString>& recipients) {
  recipients.clear();
  if (!value) return;
  if (value->GetType() == ObjectString) {
    recipients.push_back(static_cast<IString*>(value)->GetValue());
    return;
  }
  if (value->GetType() != ObjectArray) return;
  auto* list = static_cast<IArray*>(value);
  const uint32_t count = list->GetCount();
  recipients.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (IString* text = list->GetStringAt(i)) recipients.push_back(text->GetValue());
}

CCryptoCert* EngineCertificate(ICryptoCert* certificate) {
  auto* cert = dynamic_cast<CCryptoCert*>(certificate);
  if (!cert) ThrowEngineError(ErrorInvalidParam);
  return cert;
}

}  // namespace

SecurityHandlerPtr<CSecurityPKI> CSecurityPKI::Create() {
  return SecurityHandlerPtr<CSecurityPKI>(new CSecurityPKI());
}

void CSecurityPKI::Read(IDictionary* encrypt) {
  ReadEncryptDictionary(encrypt, true);
  // Nothing is granted before a certificate opens the file.
  m_permissions = 0;
  const AString subFilter = NameEntry(encrypt, "SubFilter");
  IObject* recipients = nullptr;
  if (subFilter == "adbe.pkcs7.s3" || subFilter == "adbe.pkcs7.s4") {
    recipients = encrypt->GetResolved("Recipients");
  } else {
    IDictionary* filters = encrypt->GetDictionary("CF");
    IDictionary* filter = filters ? filters->GetDictionary("DefaultCryptFilter") : nullptr;
    if (!filter) ThrowEngineError(ErrorDocSecurity);
    recipients = filter->GetResolved("Recipients");
  }
  CollectRecipients(recipients, m_recipients);
  if (m_recipients.empty()) ThrowEngineError(ErrorDocSecurity);
}

ByteBuffer CSecurityPKI::MakeFileKey(const ByteBuffer& seed, const tq_vector<AString>& recipients,
                                     int32_t bits, bool encryptMetadata) {
  ByteBuffer padded(seed.Data(), seed.Size() < kSeedSize ? seed.Size() : kSeedSize);
  padded.Resize(kSeedSize);
  Encoders::CEncoderSHA sha(bits <= 128 ? 1 : 256);
  sha.UpdateBuffer(padded);
  for (const AString& recipient : recipients)
    sha.Update(recipient.data(), static_cast<uint32_t>(recipient.size()));
  if (!encryptMetadata) {
    static const uint8_t kClearMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    sha.Update(kClearMetadata, 4);
  }
  ByteBuffer digest;
  sha.Final(digest);
  const uint32_t length = static_cast<uint32_t>(bits < 40 ? 40 : bits) / 8;
  digest.Resize(length < digest.Size() ? length : digest.Size());
  return digest;
}

uint32_t CSecurityPKI::ReadPermissionBytes(const uint8_t* bytes) {
  const uint32_t msbFirst = (static_cast<uint32_t>(bytes[0]) << 24) |
                            (static_cast<uint32_t>(bytes[1]) << 16) | (static_cast<uint32_t>(bytes[2]) << 8) |
                            bytes[3];
  const uint32_t lsbFirst = (static_cast<uint32_t>(bytes[3]) << 24) |
                            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[1]) << 8) |
                            bytes[0];
  // Most significant first is what the files of other programs carry; the other order only
  // where it alone reads as a well-formed value.
  if ((msbFirst & kReservedBits) != kReservedBits && (lsbFirst & kReservedBits) == kReservedBits)
    return lsbFirst;
  return msbFirst;
}

void CSecurityPKI::AddRecipient(ICryptoCert* certificate, uint32_t permissions) {
  if (IsReadHandler()) ThrowEngineError(ErrorDocSecurity);
  if (!certificate) ThrowEngineError(ErrorInvalidParam);
  CCryptoCert* cert = EngineCertificate(certificate);
  m_groups[(permissions & ~1u) | kGroupBits].push_back(ISmartPtr<CCryptoCert>(cert));
}

bool CSecurityPKI::OpenWithCertificate(ICryptoCert* certificate, ICryptoKey* key) {
  if (!IsReadHandler()) ThrowEngineError(ErrorDocSecurity);
  if (!certificate) ThrowEngineError(ErrorInvalidParam);
  CCryptoCert* cert = EngineCertificate(certificate);
  ISmartPtr<ICryptoKey> own;
  if (!key) {
    own = cert->GetPrivateKey();
    key = own.Get();
  }
  auto* engineKey = dynamic_cast<CCryptoKey*>(key);
  if (!engineKey || engineKey->GetBackend() == CryptoBackendNone) return false;
  const Encoders::CX509& parsedCert = cert->GetParsed();
  const Encoders::CPrivateKey& parsedKey = engineKey->GetParsed();

  // Every envelope that names the certificate is tried in turn: one that does not open (another
  // key under the same name, damage) or that holds anything but a seed and permissions leaves
  // the others their chance.
  ByteBuffer content;
  int failures = 0;
  for (const AString& recipient : m_recipients) {
    const ByteBuffer envelope(recipient);
    bool named = false;
    const bool opened = Encoders::Pkcs7DecryptFor(envelope, parsedCert, parsedKey, content, &named);
    if (!opened || content.Size() != kEnvelopeContentSize) {
      if (named && ++failures >= kMaxKeyAttempts) break;
      continue;
    }
    const ByteBuffer seed(content.Data(), kSeedSize);
    const uint32_t value = ReadPermissionBytes(content.Data() + kSeedSize);
    content.Clear();
    SetFileKey(MakeFileKey(seed, m_recipients, m_keyLength, m_encryptMetadata));
    m_pValue = value;
    m_permissions = value & (PermissionAll | PermissionFullAccess);
    return true;
  }
  return false;
}

void CSecurityPKI::SetKeyLength(int32_t bits) {
  ChangeKeyLength(bits);
  m_unsupportedLength = bits == 384 || bits == 512;
}

IDictionary* CSecurityPKI::Write(IDictionary* trailer, AString& version, int32_t& extensionLevel, bool) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  if (IsReadHandler()) ThrowEngineError(ErrorInvalidUse);
  // No cipher takes keys of 384 or 512 bits: refused before anything is made.
  if (m_unsupportedLength) ThrowEngineError(ErrorInvalidParam);
  if (m_groups.empty()) ThrowEngineError(ErrorDocSecurity);
  for (const auto& [value, certificates] : m_groups)
    if (certificates.empty()) ThrowEngineError(ErrorDocSecurity);
  IDictionary* encrypt = WriteEncryptDictionary(trailer, version, extensionLevel, true);
  if (!encrypt) return nullptr;

  AString random = OS::CSystemTools::Instance()->GetRandomBytes(kSeedSize);
  CWipeOnExit wipeRandom(random);
  if (random.size() != kSeedSize) ThrowEngineError(ErrorSystem);
  const ByteBuffer seed(random);

  tq_vector<AString> recipients;
  ByteBuffer content;
  for (const auto& [value, certificates] : m_groups) {
    content = seed;
    // Most significant byte first, as every reader of such files takes it.
    const uint8_t permission[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    content.Append(permission, 4);
    tq_vector<CCryptoCert*> group;
    for (const ISmartPtr<CCryptoCert>& cert : certificates) group.push_back(cert.Get());
    ByteBuffer envelope;
    try {
      if (!CCryptoCert::EncryptEnvelope(group, content, envelope)) ThrowEngineError(ErrorDocSecurity);
    } catch (const IException& e) {
      if (e.GetCode() == ErrorDocSecurity) throw;
      ThrowEngineError(ErrorDocSecurity);
    }
    recipients.push_back(envelope.ToString());
  }
  content.Clear();

  IObjectFactory* factory = trailer->GetObjectFactory();
  IArray* list = factory->CreateArray(false);
  for (const AString& recipient : recipients) list->Add(factory->CreateString(recipient, true, false));
  encrypt->Set("Filter", factory->CreateName("Adobe.PubSec", true, false));
  if (m_version >= 4) {
    encrypt->Set("SubFilter", factory->CreateName("adbe.pkcs7.s5", true, false));
    IDictionary* filters = encrypt->GetDictionary("CF");
    IDictionary* filter = filters ? filters->GetDictionary("DefaultCryptFilter") : nullptr;
    if (!filter) ThrowEngineError(ErrorDocSecurity);
    filter->Set("Recipients", list);
  } else {
    encrypt->Set("SubFilter", factory->CreateName("adbe.pkcs7.s4", true, false));
    encrypt->Set("Recipients", list);
  }
  SetFileKey(MakeFileKey(seed, recipients, m_keyLength, m_encryptMetadata));
  m_recipients = std::move(recipients);
  // Every save sends a fresh seed to recipients added anew.
  m_groups.clear();
  return encrypt;
}

}  // namespace PDF
}  // namespace TQ
