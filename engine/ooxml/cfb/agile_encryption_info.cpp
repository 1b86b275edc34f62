/*
 * Reads the XML description of a password-encrypted Office package, checks a password against it,
 * decrypts the package and checks its HMAC. Load comes first and fills two separate parameter
 * sets: m_password for testing the password and unwrapping the package key, m_keyData for the
 * package itself. DeriveKeyAndVerify hands out that package key, and the caller passes it back to
 * DecryptSegment and CheckIntegrity, since the object does not keep it. Decryption works in place,
 * so stored values are copied before use.
 */
#include "engine/ooxml/cfb/agile_encryption_info.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/hasher.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/foundation/xml/xml_reader.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/encoder_aes.h"
#include "engine/security/crypto/encoder_rc4.h"

namespace TQ {
namespace CFB {

namespace {

constexpr char16_t kEncryptionNamespace[] = u"http://schemas.microsoft.com/office/2006/encryption";
constexpr char16_t kPasswordEncryptor[] = u"http://schemas.microsoft.com/office/2006/keyEncryptor/password";

// Fixed by the file format and hashed in as suffixes, so that one password hash or salt gives a
// different key or vector for each purpose. The first three go with the password hash, the two
// integrity blocks with the package salt.
constexpr uint8_t kVerifierInputBlock[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kVerifierValueBlock[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kKeyValueBlock[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
constexpr uint8_t kIntegrityKeyBlock[8] = {0x5F, 0xB2, 0xAD, 0x01, 0x0C, 0xB9, 0xE1, 0xF6};
constexpr uint8_t kIntegrityValueBlock[8] = {0xA0, 0x67, 0x7F, 0x02, 0xB2, 0x2C, 0x84, 0x33};

bool Same(const char16_t* a, const char16_t* b) {
  // Null equals nothing, not even null, so a missing attribute fails a comparison.
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A decimal attribute of digits only, at most `limit`.
bool ReadNumber(const XML::Node* node, const char16_t* name, uint64_t limit, uint32_t& value) {
  const char16_t* text = node->GetAttribute(name);
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (; *text; ++text) {
    if (*text < u'0' || *text > u'9') return false;
    // The limit is tested after each digit, so `v` cannot overflow on a long string: with limit
    // 4096, "40960" gets to 4096 and fails at the last digit. Limits must fit 32 bits for the cast
    // below.
    v = v * 10 + static_cast<uint64_t>(*text - u'0');
    if (v > limit) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// A Base64 attribute; absent, non-ASCII or empty after decoding gives false.
bool ReadBase64(const XML::Node* node, const char16_t* name, ByteBuffer& out) {
  const char16_t* text = node->GetAttribute(name);
  if (!text) return false;
  AString narrow;
  for (; *text; ++text) {
    // Refused before narrowing, which would keep just the low byte: U+0141 would pass as the
    // letter A.
    if (*text > 0x7F) return false;
    narrow.push_back(static_cast<char>(*text));
  }
  ISmartPtr<CMemoryStream> decoded = Base64DecodeToMemoryStream(narrow.data(), narrow.size());
  const uint64_t size = decoded->GetSize();
  if (!size || size > kMaxEncryptionInfoSize) return false;
  out.Resize(static_cast<uint32_t>(size));
  decoded->Rewind();
  return decoded->Read(out.Data(), out.Size()) == out.Size();
}

// Case and hyphens count: "SHA-1" is known, "SHA1" and "SHA-256" are not. An unknown or missing
// name gives HashNone, which ReadKeyParameters refuses.
HashAlgorithm HashOfName(const char16_t* name) {
  if (Same(name, u"SHA-1")) return HashSHA1;
  if (Same(name, u"SHA256")) return HashSHA256;
  if (Same(name, u"SHA384")) return HashSHA384;
  if (Same(name, u"SHA512")) return HashSHA512;
  if (Same(name, u"MD5")) return HashMD5;
  return HashNone;
}

const char* NameOfHash(HashAlgorithm hash) {
  switch (hash) {
    case HashSHA1:
      return "SHA-1";
    case HashSHA256:
      return "SHA256";
    case HashSHA384:
      return "SHA384";
    case HashSHA512:
      return "SHA512";
    case HashMD5:
      return "MD5";
    default:
      return "";
  }
}

// The key parameters shared by "keyData" and "encryptedKey". Only what AES and RC4 can use is
// taken: 128, 192 or 256 key bits, 16-byte blocks, a hash size that is the named hash's.
bool ReadKeyParameters(const XML::Node* node, CAgileEncryptionInfo::KeyParameters& p) {
  if (!ReadNumber(node, u"saltSize", 65536, p.saltSize) || p.saltSize < 1) return false;
  if (!ReadNumber(node, u"blockSize", 4096, p.blockSize) || p.blockSize != 16) return false;
  if (!ReadNumber(node, u"keyBits", 4096, p.keyBits) ||
      (p.keyBits != 128 && p.keyBits != 192 && p.keyBits != 256))
    return false;
  if (!ReadNumber(node, u"hashSize", 65536, p.hashSize)) return false;
  const char16_t* cipher = node->GetAttribute(u"cipherAlgorithm");
  if (Same(cipher, u"AES")) {
    if (!Same(node->GetAttribute(u"cipherChaining"), u"ChainingModeCBC")) return false;
    p.cipher = CipherAES;
  } else if (Same(cipher, u"RC4")) {
    p.cipher = CipherRC4;
  } else {
    return false;
  }
  p.hash = HashOfName(node->GetAttribute(u"hashAlgorithm"));
  // For SHA512 the stated size must be 64. CheckIntegrity later cuts its values to hashSize and
  // relies on this match.
  if (p.hash == HashNone || p.hashSize != DigestLength(p.hash)) return false;
  return ReadBase64(node, u"saltValue", p.salt) && p.salt.Size() == p.saltSize;
}

bool BlockMultiple(const CAgileEncryptionInfo::KeyParameters& p, const ByteBuffer& data) {
  return p.cipher != CipherAES || data.Size() % 16 == 0;
}

}  // namespace

bool CAgileEncryptionInfo::Load(IStream* stream) {
  // Cleared first: a failed load may have overwritten some members, and the flag then keeps the
  // decrypting methods from using the mixture.
  m_loaded = false;
  if (!stream) return false;
  uint8_t reserved[4];
  if (stream->Read(reserved, 4) != 4 || reserved[0] != 0x40 || reserved[1] || reserved[2] || reserved[3])
    return false;
  const uint64_t at = stream->GetPosition();
  const uint64_t size = stream->GetSize();
  if (size <= at || size > kMaxEncryptionInfoSize) return false;
  std::vector<uint8_t, tq_allocator<uint8_t>> text(static_cast<size_t>(size - at));
  uint32_t done = 0;
  while (done < text.size()) {
    const uint32_t got = stream->Read(text.data() + done, static_cast<uint32_t>(text.size() - done));
    if (!got) return false;
    done += got;
  }
  // The reader is driven here rather than through a document load, which keeps what it read
  // before a fault: a description must be well-formed to the end.
  XML::Document document;
  XML::IXmlReader* reader = OS::CSystemTools::Instance()->NewXmlReader();
  if (!reader) return false;
  XML::Node* root = document.NewNode(XML::XmlElement);
  XML::Node* prolog = document.NewNode(XML::XmlElement);
  XML::Node* epilog = document.NewNode(XML::XmlElement);
  int32_t parsed = XML::XmlReadMalformed;
  // An exception from the reader is turned into a malformed result so that Destroy below is still
  // reached.
  try {
    reader->Init(root, prolog, epilog, &document);
    // The document type is kept so that it can be refused: a description has none, and an
    // entity of one could stand for anything.
    reader->SetOptions(XML::XmlKeepDocType);
    parsed = reader->Parse(text.data(), done);
  } catch (const IException&) {
    parsed = XML::XmlReadMalformed;
  }
  reader->Destroy();
  if (parsed != XML::XmlReadEnd || !root->GetName()) return false;
  for (const XML::Node* n = prolog->GetFirstChild(); n; n = n->GetNextSibling())
    if (n->GetType() == XML::XmlDocumentType) return false;
  if (!LoadDescription(root)) return false;
  m_loaded = true;
  return true;
}

bool CAgileEncryptionInfo::LoadDescription(const XML::Node* root) {
  if (!root->IsNamed(kEncryptionNamespace, u"encryption")) return false;
  const XML::Node* keyData = XML::XmlFirstChildByLocalName(root, u"keyData", kEncryptionNamespace);
  if (!keyData || !ReadKeyParameters(keyData, m_keyData)) return false;
  const XML::Node* integrity = XML::XmlFirstChildByLocalName(root, u"dataIntegrity", kEncryptionNamespace);
  if (!integrity || !ReadBase64(integrity, u"encryptedHmacKey", m_encryptedHmacKey) ||
      !ReadBase64(integrity, u"encryptedHmacValue", m_encryptedHmacValue))
    return false;
  const XML::Node* encryptors = XML::XmlFirstChildByLocalName(root, u"keyEncryptors", kEncryptionNamespace);
  if (!encryptors) return false;
  // The first usable password encryptor wins; those with another uri are skipped. One whose
  // parameters or values fail is skipped too, but one with no encryptedKey element ends the load.
  for (const XML::Node* n = encryptors->GetFirstChild(); n; n = n->GetNextSibling()) {
    if (n->GetType() != XML::XmlElement || !n->IsNamed(kEncryptionNamespace, u"keyEncryptor")) continue;
    if (!Same(n->GetAttribute(u"uri"), kPasswordEncryptor)) continue;
    const XML::Node* key = XML::XmlFirstChildByLocalName(n, u"encryptedKey", kPasswordEncryptor);
    if (!key) return false;
    // Read into locals and moved to the members after the last check, so a skipped encryptor
    // leaves nothing behind.
    KeyParameters params;
    uint32_t spinCount = 0;
    ByteBuffer input, value, keyValue;
    if (!ReadKeyParameters(key, params) || !ReadNumber(key, u"spinCount", kMaxSpinCount, spinCount) ||
        !ReadBase64(key, u"encryptedVerifierHashInput", input) ||
        !ReadBase64(key, u"encryptedVerifierHashValue", value) ||
        !ReadBase64(key, u"encryptedKeyValue", keyValue) || !BlockMultiple(params, input) ||
        !BlockMultiple(params, value) || !BlockMultiple(params, keyValue))
      continue;
    m_password = std::move(params);
    m_spinCount = spinCount;
    m_encryptedVerifierHashInput = std::move(input);
    m_encryptedVerifierHashValue = std::move(value);
    m_encryptedKeyValue = std::move(keyValue);
    return true;
  }
  return false;
}

bool CAgileEncryptionInfo::Decrypt(const KeyParameters& params, const ByteBuffer& key, const ByteBuffer& iv,
                                   ByteBuffer& data) {
  if (params.cipher == CipherAES) {
    if (data.Size() % 16 || iv.Size() != 16) return false;
    Encoders::CEncoderAES aes(false, Encoders::AesModeCBC);
    aes.SetIV(iv.Data(), iv.Size());
    aes.ProcessBuffer(data, key);
    return true;
  }
  if (params.cipher == CipherRC4) {
    // RC4 takes no vector and starts afresh from the key for every buffer.
    Encoders::CEncoderRC4 rc4;
    rc4.ProcessBuffer(data, key);
    return true;
  }
  return false;
}

void CAgileEncryptionInfo::HashWithBlockKey(const ByteBuffer& spun, const uint8_t blockKey[8],
                                            ByteBuffer& key) const {
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(m_password.hash);
  DigestOf(*hasher, {{spun.Data(), spun.Size()}, {blockKey, 8}}, key);
  // The digest is fitted to the key length: a 64-byte SHA512 digest for 256 key bits becomes 32
  // bytes, a 20-byte SHA-1 one has to grow to 32.
  FitLength(key, m_password.keyBits / 8);
}

bool CAgileEncryptionInfo::DeriveKeyAndVerify(const ByteBuffer& password, ByteBuffer* key) {
  if (!m_loaded) ThrowEngineError(ErrorInvalidUse);
  ByteBuffer spun;
  // The costly step, repeated by spin count, runs once; the three keys below differ only in the
  // block hashed in after it.
  SpinPasswordHash(m_password.hash, m_password.salt, password, m_spinCount, spun);
  ByteBuffer iv = m_password.salt;
  FitLength(iv, m_password.blockSize);

  // Copies, because Decrypt overwrites its buffer and the members are needed for the next
  // password.
  ByteBuffer key1, key2, input = m_encryptedVerifierHashInput, value = m_encryptedVerifierHashValue;
  HashWithBlockKey(spun, kVerifierInputBlock, key1);
  HashWithBlockKey(spun, kVerifierValueBlock, key2);
  if (!Decrypt(m_password, key1, iv, input) || !Decrypt(m_password, key2, iv, value)) return false;
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(m_password.hash);
  ByteBuffer digest;
  DigestOf(*hasher, {{input.Data(), input.Size()}}, digest);
  // The password is right if the hash of the decrypted input equals the decrypted value. The value
  // may carry block padding, so just the digest's length is compared: 20 bytes of 32 for SHA-1.
  if (value.Size() < digest.Size() || std::memcmp(value.Data(), digest.Data(), digest.Size()) != 0)
    return false;
  if (key) {
    ByteBuffer key3, packageKey = m_encryptedKeyValue;
    HashWithBlockKey(spun, kKeyValueBlock, key3);
    if (!Decrypt(m_password, key3, iv, packageKey)) return false;
    // The decrypted value is padded to the block size; the key is its first keyBits / 8 bytes.
    const uint32_t length = m_keyData.keyBits / 8;
    // The password has passed by now, so a key that is too short points to a bad description and
    // throws. The length is the package's, from m_keyData, which may differ from the password
    // set's.
    if (packageKey.Size() < length) ThrowEngineError(ErrorInvalidFormat);
    packageKey.Resize(length);
    *key = std::move(packageKey);
  }
  return true;
}

bool CAgileEncryptionInfo::VerifyPassword(const ByteBuffer& password, ByteBuffer* key) {
  return DeriveKeyAndVerify(password, key);
}

// The vector is the hash of package salt and suffix, fitted to the block size, so it can be
// rebuilt for a segment without the ones before it.
void CAgileEncryptionInfo::DataVector(const void* suffix, uint32_t size, ByteBuffer& iv) const {
  std::unique_ptr<Encoders::IHasher> hasher = NewHasher(m_keyData.hash);
  DigestOf(*hasher, {{m_keyData.salt.Data(), m_keyData.salt.Size()}, {suffix, size}}, iv);
  FitLength(iv, m_keyData.blockSize);
}

void CAgileEncryptionInfo::DecryptSegment(ByteBuffer& buffer, const ByteBuffer& key, uint32_t index) {
  if (!m_loaded) ThrowEngineError(ErrorInvalidUse);
  // The index goes in as four bytes, low byte first: 258 gives 02 01 00 00. A wrong index gives a
  // wrong vector and with AES a garbled first block, without an error.
  const uint8_t segment[4] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                              static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 24)};
  ByteBuffer iv;
  DataVector(segment, 4, iv);
  // With AES the buffer must be a multiple of 16 bytes, the last segment's padding included; that
  // padding is not cut off here.
  if (!Decrypt(m_keyData, key, iv, buffer)) ThrowEngineError(ErrorInvalidFormat);
}

bool CAgileEncryptionInfo::CheckIntegrity(IStream* package, const ByteBuffer& key) {
  // An unloaded object gives false here, where the decrypting methods throw, so false does not by
  // itself mean a changed package.
  if (!m_loaded || !package) return false;
  const uint32_t hashSize = m_keyData.hashSize;
  ByteBuffer keyIv, valueIv, hmacKey = m_encryptedHmacKey, hmacValue = m_encryptedHmacValue;
  DataVector(kIntegrityKeyBlock, 8, keyIv);
  DataVector(kIntegrityValueBlock, 8, valueIv);
  if (!Decrypt(m_keyData, key, keyIv, hmacKey) || !Decrypt(m_keyData, key, valueIv, hmacValue)) return false;
  // Decrypted values come in whole blocks with AES: a 20-byte SHA-1 value comes as 32. The excess
  // has to go before the key is used and the value compared.
  if (hmacKey.Size() < hashSize || hmacValue.Size() < hashSize) return false;
  hmacKey.Resize(hashSize);
  hmacValue.Resize(hashSize);
  ByteBuffer computed;
  HmacOfStream(m_keyData.hash, hmacKey, package, computed);
  return computed == hmacValue;
}

// Cipher, hash and key size are the package's; the spin count is the password's. The values mean
// something after a successful Load.
EncryptionSummary CAgileEncryptionInfo::Describe() const {
  EncryptionSummary summary;
  summary.kind = EncryptionAgile;
  summary.cipher = m_keyData.cipher == CipherAES ? "AES" : "RC4";
  summary.hash = NameOfHash(m_keyData.hash);
  summary.keyBits = m_keyData.keyBits;
  summary.spinCount = m_spinCount;
  return summary;
}

}  // namespace CFB
}  // namespace TQ
