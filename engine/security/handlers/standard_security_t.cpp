#include "engine/security/handlers/standard_security_t.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/handlers/crypt_filter_dictionary.h"

namespace TQ {
namespace PDF {

namespace {

constexpr std::string_view kIdentity = "Identity";

int32_t IntEntry(IDictionary* dictionary, std::string_view key) {
  INumeric* number = dictionary->GetNumeric(key);
  return number ? number->GetInt() : 0;
}

// A number taken as a 32-bit pattern: values above 2147483647 wrap to their two's-complement form.
uint32_t BitPattern(INumeric* number) {
  const double value = number ? number->GetReal() : 0.0;
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return 0x80000000u;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// The key length of a crypt filter in bits: a Length of 40 or more is taken as bits, a smaller
// one as bytes; without one (-1), the method says it. AES-128 has 128 bits, AES-256 256, RC4 40 to 128.
int32_t FilterKeyLength(int32_t length, bool lengthInBits, int32_t algorithm, bool aes256) {
  if (algorithm == CryptAES) return aes256 ? 256 : 128;
  int32_t bits = 128;
  if (length >= 0) bits = lengthInBits || length >= 40 ? length : length * 8;
  if (bits < 40) bits = 40;
  if (bits > 128) bits = 128;
  return bits / 8 * 8;
}

void Log3(const char* text, int32_t v, int32_t r, uint32_t permissions, bool metadata) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(3)) return;
  LogLine(log) << "TQ: " << text << v << ", R=" << r << " Permissions=" << static_cast<int32_t>(permissions)
               << " Metadata is " << (metadata ? " encrypted." : " not encrypted") << "\n";
}

}  // namespace

int CompareVersion(const AString& a, const char* b) {
  const AString other(b);
  const int c = a.compare(0, 3, other, 0, 3);
  if (c != 0) return c;
  return a.size() < other.size() ? -1 : (a.size() > other.size() ? 1 : 0);
}

CCryptoFilter* CStandardSecurityBase::FindFilter(std::string_view name) const {
  auto it = m_filters.find(AString(name));
  return it == m_filters.end() ? nullptr : it->second.Get();
}

CCryptoFilter* CStandardSecurityBase::SelectFilter(int32_t kind) const {
  if (kind == CryptDataMetadata)
    return m_encryptMetadata ? SelectFilter(CryptDataStream) : FindFilter(kIdentity);
  if (m_defaultFilter) return m_defaultFilter.Get();
  if (!m_filterDictionary) return FindFilter(kIdentity);
  IName* name = nullptr;
  if (kind == CryptDataString) {
    name = m_filterDictionary->GetName("StrF");
  } else if (kind == CryptDataStream) {
    name = m_filterDictionary->GetName("StmF");
  } else if (kind == CryptDataEmbeddedFile) {
    name = m_filterDictionary->GetName("EFF");
    if (!name) name = m_filterDictionary->GetName("StmF");
  }
  return FindFilter(name ? std::string_view(name->GetValue()) : kIdentity);
}

int32_t CStandardSecurityBase::AlgorithmValue() const {
  if (!IsReadHandler() || m_defaultFilter) return m_algorithm;
  CCryptoFilter* filter = SelectFilter(CryptDataString);
  return filter ? filter->GetAlgorithm() : CryptNone;
}

void CStandardSecurityBase::ChangeAlgorithm(int32_t algorithm) {
  if (IsReadHandler()) ThrowEngineError(ErrorInvalidUse);
  if (algorithm != CryptRC4 && algorithm != CryptAES) ThrowEngineError(ErrorInvalidParam);
  if (algorithm == m_algorithm) return;
  m_algorithm = algorithm;
  // A length the new algorithm cannot have (the AES-256 default after a switch to RC4) becomes
  // the nearest one it can.
  if (algorithm == CryptRC4 && m_keyLength > 128) m_keyLength = 128;
  if (algorithm == CryptAES && m_keyLength < 128) m_keyLength = 128;
  m_unchanged = false;
}

int32_t CStandardSecurityBase::KeyLengthValue() const {
  if (!IsReadHandler() || m_defaultFilter) return m_keyLength;
  CCryptoFilter* filter = SelectFilter(CryptDataString);
  return filter && !filter->IsIdentity() ? static_cast<int32_t>(filter->GetKey().Size() * 8) : 0;
}

void CStandardSecurityBase::ChangeKeyLength(int32_t bits) {
  if (bits != 40 && bits != 128 && bits != 256 && bits != 384 && bits != 512)
    ThrowEngineError(ErrorInvalidParam);
  if (IsReadHandler() || m_algorithm == CryptNone) ThrowEngineError(ErrorInvalidUse);
  if ((bits == 40 && m_algorithm != CryptRC4) || (bits > 128 && m_algorithm != CryptAES))
    ThrowEngineError(ErrorInvalidUse);
  // AES has no keys longer than 256 bits.
  if (bits > 256) bits = 256;
  if (bits != m_keyLength) m_unchanged = false;
  m_keyLength = bits;
}

void CStandardSecurityBase::ChangePermissions(uint32_t permissions) {
  if (IsReadHandler() && !(m_permissions & PermissionFullAccess)) ThrowEngineError(ErrorDocSecurity);
  const uint32_t value = (permissions & PermissionAll) | PermissionFullAccess;
  if (value != m_permissions) m_unchanged = false;
  m_permissions = value;
}

void CStandardSecurityBase::ChangeEncryptMetadata(bool encrypt) {
  if (IsReadHandler()) ThrowEngineError(ErrorInvalidUse);
  if (encrypt != m_encryptMetadata) m_unchanged = false;
  m_encryptMetadata = encrypt;
}

void CStandardSecurityBase::ReadEncryptDictionary(IDictionary* encrypt, bool lengthInBits) {
  if (!encrypt) ThrowEngineError(ErrorInvalidParam);
  m_encrypt = m_filterDictionary = encrypt;
  m_version = IntEntry(encrypt, "V");
  m_revision = IntEntry(encrypt, "R");
  m_pValue = BitPattern(encrypt->GetNumeric("P"));
  m_permissions = m_pValue & ~3u;
  if (IBoolean* metadata = encrypt->GetBoolean("EncryptMetadata")) m_encryptMetadata = metadata->GetValue();
  Log3("Encryption info: V=", m_version, m_revision, m_permissions, m_encryptMetadata);
  ReadCryptFilters(encrypt, lengthInBits, false);
}

void CStandardSecurityBase::ReadCryptFilters(IDictionary* dictionary, bool lengthInBits, bool encrypt) {
  m_filters.clear();
  m_defaultFilter = nullptr;
  const int32_t v = IntEntry(dictionary, "V");
  if (v == 1 || v == 2) {
    INumeric* length = dictionary->GetNumeric("Length");
    int32_t bits = length ? (length->GetInt() & 0xF8) : 0;
    if (bits < 40) bits = 40;
    if (bits > 128) bits = 128;
    m_keyLength = bits;
    m_algorithm = CryptRC4;
    m_defaultFilter = CCryptoFilter::Create(CryptRC4, encrypt);
    m_filters[AString(".")] = m_defaultFilter;
  } else if (v == 4 || v == 5) {
    m_keyLength = 0;
    for (const CryptFilterEntry& entry : ReadCryptFilterDictionary(dictionary)) {
      int32_t algorithm = CryptNone;
      if (entry.method == "V2")
        algorithm = CryptRC4;
      else if (entry.method == "AESV2" || entry.method == "AESV3")
        algorithm = CryptAES;
      else
        continue;  // data given to this filter, or to one without CFM, passes unchanged
      m_filters[entry.name] = CCryptoFilter::Create(algorithm, encrypt);
      if (m_keyLength == 0)
        m_keyLength = FilterKeyLength(entry.length, lengthInBits, algorithm, entry.method == "AESV3");
    }
    // The 256-bit method has keys of exactly 32 bytes.
    if (v == 5) m_keyLength = 256;
  } else {
    ThrowEngineError(ErrorDocSecurity);
  }
  if (!FindFilter(kIdentity)) m_filters[AString(kIdentity)] = CCryptoFilter::CreateIdentity();
}

void CStandardSecurityBase::RaiseVersion(int32_t v, int32_t r, bool aes, AString& version,
                                         int32_t& extensionLevel) {
  if (v == 5) {
    if (CompareVersion(version, "2.0") >= 0) return;
    if (CompareVersion(version, "1.7") < 0) version = "1.7";
    const int32_t level = r >= 6 ? 8 : 3;
    if (extensionLevel < level) extensionLevel = level;
    return;
  }
  const char* required = v == 4 ? (aes ? "1.6" : "1.5") : (v == 2 ? "1.4" : nullptr);
  if (required && CompareVersion(version, required) < 0) version = required;
}

IDictionary* CStandardSecurityBase::WriteEncryptDictionary(IDictionary* trailer, AString& version,
                                                           int32_t& extensionLevel, bool publicKey) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  if (IsReadHandler()) ThrowEngineError(ErrorInvalidUse);
  if (m_algorithm == CryptNone) return nullptr;
  if (m_keyLength == 0) ThrowEngineError(ErrorDocSecurity);

  int32_t v, r;
  int32_t bits = m_keyLength;
  if (m_algorithm == CryptAES) {
    // AES-256 is always written as revision 6; revision 5 is only ever read.
    bits = bits > 128 ? 256 : 128;
    v = bits > 128 ? 5 : 4;
    r = bits > 128 ? 6 : 4;
  } else {
    bits = bits < 40 ? 40 : (bits > 128 ? 128 : bits / 8 * 8);
    if (!m_encryptMetadata) {
      // Clear-text metadata needs crypt filters.
      v = 4;
      r = 4;
    } else {
      v = bits == 40 ? 1 : 2;
      const uint32_t all = PermissionFillForms | PermissionExtract | PermissionAssemble | PermissionPrintHigh;
      r = v == 1 && (m_permissions & all) == all ? 2 : 3;
    }
  }
  RaiseVersion(v, r, m_algorithm == CryptAES, version, extensionLevel);

  m_filters.clear();
  m_filterDictionary = nullptr;
  m_defaultFilter = CCryptoFilter::Create(m_algorithm, true);
  m_hasFileKey = false;
  m_keyLength = bits;
  m_version = v;
  m_revision = r;

  IObjectFactory* factory = trailer->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  IDictionary* encrypt = factory->CreateDictionary(nullptr, false);
  encrypt->Set("Length", factory->CreateInteger(static_cast<uint32_t>(bits)));
  if (!publicKey) encrypt->Set("R", factory->CreateInteger(static_cast<uint32_t>(r)));
  encrypt->Set("V", factory->CreateInteger(static_cast<uint32_t>(v)));
  if (v >= 4) {
    const char* method = m_algorithm == CryptRC4 ? "V2" : (bits > 128 ? "AESV3" : "AESV2");
    IDictionary* filter = factory->CreateDictionary(nullptr, false);
    filter->Set("CFM", factory->CreateName(method, true, false));
    filter->Set("Length", factory->CreateInteger(static_cast<uint32_t>(publicKey ? bits : bits / 8)));
    IDictionary* filters = factory->CreateDictionary(nullptr, false);
    filters->Set(m_filterName, filter);
    encrypt->Set("CF", filters);
    auto filterName = [&](int32_t kind) {
      CCryptoFilter* f = SelectFilter(kind);
      return std::string_view(f && !f->IsIdentity() ? std::string_view(m_filterName) : kIdentity);
    };
    encrypt->Set("StrF", factory->CreateName(filterName(CryptDataString), true, false));
    encrypt->Set("StmF", factory->CreateName(filterName(CryptDataStream), true, false));
    auto identity = [&](int32_t kind) {
      CCryptoFilter* f = SelectFilter(kind);
      return !f || f->IsIdentity();
    };
    if (identity(CryptDataEmbeddedFile) != identity(CryptDataStream))
      encrypt->Set("EFF", factory->CreateName(filterName(CryptDataEmbeddedFile), true, false));
    if (!m_encryptMetadata) encrypt->Set("EncryptMetadata", factory->CreateBoolean(false, true, false));
  }
  if (!publicKey) {
    m_pValue = (m_permissions & ~3u) | 0xFFFFF0C0u;
    encrypt->Set("P",
                 factory->CreateNumeric(static_cast<double>(static_cast<int32_t>(m_pValue)), true, false));
  }
  return encrypt;
}

void CStandardSecurityBase::SetFileKey(const ByteBuffer& key) {
  m_fileKey = key;
  if (m_defaultFilter) {
    m_defaultFilter->SetKey(key);
  } else {
    for (auto& [name, filter] : m_filters)
      if (!filter->IsIdentity()) filter->SetKey(key);
  }
  m_hasFileKey = true;
}

}  // namespace PDF
}  // namespace TQ
