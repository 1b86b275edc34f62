#include "engine/security/handlers/standard_password.h"

#include <cstring>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/encoder_aes.h"
#include "engine/security/crypto/encoder_rc4.h"
#include "engine/security/crypto/encoder_sha.h"

namespace TQ {
namespace PDF {

namespace {

// Compares in time independent of where the bytes differ, so hash checks reveal nothing of the
// expected value through their timing.
int SecureCompare(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const volatile uint8_t*>(a);
  const auto* y = static_cast<const volatile uint8_t*>(b);
  uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference |= x[i] ^ y[i];
  return difference;
}

constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr uint32_t kSaltSize = 8;
constexpr uint32_t kSaltedHashSize = 48;

const uint8_t* Bytes(const AString& text) { return reinterpret_cast<const uint8_t*>(text.data()); }
uint32_t Size32(const AString& text) {
  if (text.size() > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  return static_cast<uint32_t>(text.size());
}

// RC4 with the key XOR i for i in [from, to] (ascending or descending), as the O and U entries of
// revisions 3 and 4 use it.
void RC4Rounds(uint8_t* data, uint32_t size, const ByteBuffer& key, int from, int to) {
  Encoders::CEncoderRC4 rc4;
  ByteBuffer roundKey(key);
  const int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    for (uint32_t k = 0; k < key.Size(); ++k) roundKey[k] = static_cast<uint8_t>(key[k] ^ i);
    rc4.ProcessBytes(data, size, roundKey.Data(), roundKey.Size());
    if (i == to) break;
  }
}

AString RandomBytes(uint32_t count) {
  AString bytes = OS::CSystemTools::Instance()->GetRandomBytes(count);
  if (bytes.size() != count) ThrowEngineError(ErrorSystem);
  return bytes;
}

// The bytes of U that owner hashes take: its first 48.
AString UserData(const AString& userHash) { return userHash.substr(0, kSaltedHashSize); }

// AES-256 in CBC mode with a zero vector and without padding, over 32 bytes.
ByteBuffer WrapKey(bool encrypt, const uint8_t* data, const ByteBuffer& key) {
  ByteBuffer out(data, 32);
  Encoders::CEncoderAES aes(encrypt, Encoders::AesModeCBC);
  aes.ProcessBuffer(out, key);
  return out;
}

}  // namespace

namespace {

AString CutTo(AString bytes, size_t limit) {
  if (bytes.size() > limit) {
    SecureWipe(bytes.data() + limit, bytes.size() - limit);
    bytes.resize(limit);
  }
  return bytes;
}

// The password in code page 1252, or false when that code page cannot carry one of its
// characters (the conversion would put "?" in its place).
bool ToCodePage1252(const char16_t* password, AString& bytes) {
  OS::CSystemTools* tools = OS::CSystemTools::Instance();
  bytes = tools->WideToMultiByte(password, -1, OS::CodePageAnsi);
  WString back = tools->MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), OS::CodePageAnsi);
  const bool exact = std::u16string_view(back) == std::u16string_view(password);
  SecureWipe(back);
  if (!exact) SecureWipe(bytes);
  return exact;
}

}  // namespace

AString CStandardPassword::Prepare(const char16_t* password, int32_t revision) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (!*password) return {};
  if (revision >= 5)
    return CutTo(OS::CSystemTools::Instance()->WideToMultiByte(password, -1, OS::CodePageUtf8), 127);
  AString bytes;
  if (!ToCodePage1252(password, bytes)) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
      LogLine(log) << "TQ: "
                   << "A password of RC4 or AES-128 security holds a character that code page 1252 "
                      "cannot carry; choose AES-256 or another password."
                   << "\n";
    ThrowEngineError(ErrorInvalidParam);
  }
  return CutTo(std::move(bytes), 32);
}

CPasswordForms::CPasswordForms(const char16_t* password, int32_t revision) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  if (!*password) {
    m_count = 1;
    return;
  }
  AString utf8 = OS::CSystemTools::Instance()->WideToMultiByte(password, -1, OS::CodePageUtf8);
  if (revision >= 5) {
    m_forms[m_count++] = CutTo(std::move(utf8), 127);
    return;
  }
  AString bytes;
  if (ToCodePage1252(password, bytes)) m_forms[m_count++] = CutTo(std::move(bytes), 32);
  // Other writers take the UTF-8 bytes of such a password: tried second.
  utf8 = CutTo(std::move(utf8), 32);
  if (m_count == 0 || utf8 != m_forms[0]) m_forms[m_count++] = std::move(utf8);
  SecureWipe(utf8);
}

CPasswordForms::~CPasswordForms() {
  for (AString& form : m_forms) SecureWipe(form);
}

ByteBuffer CStandardPassword::Pad(const AString& password) {
  const uint32_t n = password.size() < 32 ? static_cast<uint32_t>(password.size()) : 32u;
  ByteBuffer padded(password.data(), n);
  padded.Append(kPadding, 32 - n);
  return padded;
}

uint32_t CStandardPassword::KeyBytes(int32_t revision, int32_t keyLengthBits) {
  if (revision == 2) return 5;
  int32_t n = keyLengthBits / 8;
  if (n < 5) n = 5;
  if (n > 16) n = 16;
  return static_cast<uint32_t>(n);
}

ByteBuffer CStandardPassword::ComputeFileKey(const AString& password, const StandardPasswordData& data) {
  if (data.revision > 4) ThrowEngineError(ErrorNotImplemented);
  const uint32_t n = KeyBytes(data.revision, data.keyLength);
  Encoders::CEncoderMD5 md5;
  md5.UpdateBuffer(Pad(password));
  md5.UpdateString(data.ownerHash);
  const uint8_t p[4] = {static_cast<uint8_t>(data.permissions), static_cast<uint8_t>(data.permissions >> 8),
                        static_cast<uint8_t>(data.permissions >> 16),
                        static_cast<uint8_t>(data.permissions >> 24)};
  md5.Update(p, sizeof(p));
  md5.UpdateString(data.documentId);
  if (data.revision >= 4 && !data.encryptMetadata) md5.Update("\xFF\xFF\xFF\xFF", 4);
  ByteBuffer key;
  md5.Final(key);
  if (data.revision >= 3) {
    for (int i = 0; i < 50; ++i) {
      md5.Update(key.Data(), n);
      md5.Final(key);
    }
  }
  key.Resize(n);
  return key;
}

ByteBuffer CStandardPassword::ComputeOwnerKey(const AString& ownerPassword,
                                              const StandardPasswordData& data) {
  Encoders::CEncoderMD5 md5;
  md5.UpdateBuffer(Pad(ownerPassword));
  ByteBuffer key;
  md5.Final(key);
  const uint32_t n = KeyBytes(data.revision, data.keyLength);
  if (data.revision >= 3) {
    // Each round hashes the key's length of the previous digest, as the other PDF tools do:
    // it differs from hashing the whole digest only for keys shorter than 128 bits.
    for (int i = 0; i < 50; ++i) {
      md5.Update(key.Data(), n);
      md5.Final(key);
    }
  }
  key.Resize(n);
  return key;
}

AString CStandardPassword::ComputeOwnerHash(const AString& ownerPassword, const AString& userPassword,
                                            const StandardPasswordData& data) {
  const ByteBuffer key = ComputeOwnerKey(ownerPassword.empty() ? userPassword : ownerPassword, data);
  ByteBuffer hash = Pad(userPassword);
  if (data.revision >= 3)
    RC4Rounds(hash.Data(), hash.Size(), key, 0, 19);
  else
    RC4Rounds(hash.Data(), hash.Size(), key, 0, 0);
  return hash.ToString();
}

AString CStandardPassword::ComputeUserHash(const ByteBuffer& fileKey, const StandardPasswordData& data) {
  if (data.revision == 2) {
    ByteBuffer hash(kPadding, 32);
    RC4Rounds(hash.Data(), hash.Size(), fileKey, 0, 0);
    return hash.ToString();
  }
  Encoders::CEncoderMD5 md5;
  md5.Update(kPadding, 32);
  md5.UpdateString(data.documentId);
  ByteBuffer hash;
  md5.Final(hash);
  RC4Rounds(hash.Data(), hash.Size(), fileKey, 0, 19);
  hash.Append(kPadding, 16);
  return hash.ToString();
}

AString CStandardPassword::RecoverUserPassword(const AString& ownerPassword,
                                               const StandardPasswordData& data) {
  const ByteBuffer key = ComputeOwnerKey(ownerPassword, data);
  ByteBuffer user(data.ownerHash);
  if (data.revision >= 3)
    RC4Rounds(user.Data(), user.Size(), key, 19, 0);
  else
    RC4Rounds(user.Data(), user.Size(), key, 0, 0);
  return user.ToString();
}

bool CStandardPassword::CheckUser(const AString& password, const StandardPasswordData& data,
                                  ByteBuffer* fileKey) {
  ByteBuffer key = ComputeFileKey(password, data);
  const AString hash = ComputeUserHash(key, data);
  bool equal;
  if (data.revision == 2) {
    equal = hash.size() == data.userHash.size() &&
            SecureCompare(hash.data(), data.userHash.data(), hash.size()) == 0;
  } else {
    uint8_t stored[16] = {};
    std::memcpy(stored, data.userHash.data(), data.userHash.size() < 16 ? data.userHash.size() : 16);
    equal = SecureCompare(hash.data(), stored, 16) == 0;
  }
  if (equal && fileKey) *fileKey = std::move(key);
  return equal;
}

bool CStandardPassword::CheckOwner(const AString& password, const StandardPasswordData& data,
                                   ByteBuffer* fileKey) {
  AString user = RecoverUserPassword(password, data);
  CWipeOnExit wipe(user);
  return CheckUser(user, data, fileKey);
}

ByteBuffer CStandardPassword::Hash(const AString& password, const uint8_t* salt, const AString& userData,
                                   int32_t revision) {
  Encoders::CEncoderSHA sha256(256);
  sha256.UpdateString(password);
  sha256.Update(salt, kSaltSize);
  sha256.UpdateString(userData);
  ByteBuffer k;
  sha256.Final(k);
  if (revision < 6) return k;

  Encoders::CEncoderSHA sha384(384), sha512(512);
  ByteBuffer block, e, aesKey;
  for (uint32_t round = 1;; ++round) {
    // One repetition of (password, K, user data), 64 times over.
    block.Assign(password.data(), Size32(password));
    block.Append(k.Data(), k.Size());
    block.Append(userData.data(), Size32(userData));
    e.Resize(0);
    for (int i = 0; i < 64; ++i) e.Append(block.Data(), block.Size());

    // A fresh cipher each round: nothing of an earlier round's chain may leak in.
    Encoders::CEncoderAES aes(true, Encoders::AesModeCBC);
    aes.SetIV(k.Data() + 16, 16);
    aesKey.Assign(k.Data(), 16);
    aes.ProcessBuffer(e, aesKey);

    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) sum += e[i];
    Encoders::CEncoderSHA& next = sum % 3 == 0 ? sha256 : (sum % 3 == 1 ? sha384 : sha512);
    next.Init();
    next.UpdateBuffer(e);
    next.Final(k);
    if (round >= 64 && e[e.Size() - 1] <= round - 32) break;
  }
  k.Resize(32);
  return k;
}

bool CStandardPassword::CheckUserSalted(const AString& password, const StandardPasswordData& data,
                                        ByteBuffer* fileKey) {
  if (data.userHash.size() < kSaltedHashSize || data.userKey.size() != 32) ThrowEngineError(ErrorDocSecurity);
  const uint8_t* u = Bytes(data.userHash);
  const ByteBuffer hash = Hash(password, u + 32, AString(), data.revision);
  if (SecureCompare(hash.Data(), u, 32) != 0) return false;
  if (fileKey)
    *fileKey = WrapKey(false, Bytes(data.userKey), Hash(password, u + 40, AString(), data.revision));
  return true;
}

bool CStandardPassword::CheckOwnerSalted(const AString& password, const StandardPasswordData& data,
                                         ByteBuffer* fileKey) {
  if (data.ownerHash.size() < kSaltedHashSize || data.ownerKey.size() != 32 ||
      data.userHash.size() < kSaltedHashSize)
    ThrowEngineError(ErrorDocSecurity);
  const uint8_t* o = Bytes(data.ownerHash);
  const AString userData = UserData(data.userHash);
  const ByteBuffer hash = Hash(password, o + 32, userData, data.revision);
  if (SecureCompare(hash.Data(), o, 32) != 0) return false;
  if (fileKey)
    *fileKey = WrapKey(false, Bytes(data.ownerKey), Hash(password, o + 40, userData, data.revision));
  return true;
}

void CStandardPassword::MakeSaltedEntries(const AString& password, const AString& userData,
                                          const ByteBuffer& fileKey, int32_t revision, AString& hash,
                                          AString& wrappedKey) {
  if (fileKey.Size() != 32) ThrowEngineError(ErrorInvalidParam);
  const AString salts = RandomBytes(2 * kSaltSize);
  const uint8_t* validationSalt = Bytes(salts);
  const uint8_t* keySalt = validationSalt + kSaltSize;
  const AString data = UserData(userData);
  hash = Hash(password, validationSalt, data, revision).ToString();
  hash += salts;
  wrappedKey = WrapKey(true, fileKey.Data(), Hash(password, keySalt, data, revision)).ToString();
}

AString CStandardPassword::MakePerms(uint32_t permissions, bool encryptMetadata, const ByteBuffer& fileKey) {
  AString perms(16, '\0');
  for (int i = 0; i < 4; ++i) perms[i] = static_cast<char>(permissions >> (8 * i));
  for (int i = 4; i < 8; ++i) perms[i] = '\xFF';
  perms[8] = encryptMetadata ? 'T' : 'F';
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  const AString filler = RandomBytes(4);
  perms.replace(12, 4, filler);
  Encoders::CEncoderAES aes(true, Encoders::AesModeECB);
  aes.ProcessString(perms, fileKey);
  return perms;
}

}  // namespace PDF
}  // namespace TQ
