/*
 * Makes RSA keys and X.509 certificates, imports PEM and PVK private keys, writes and reads
 * PKCS#12 files, signs and verifies RSA digests, and converts between calendar dates and seconds.
 * Keys and certificates come in and go out as DER buffers; in between they are parsed into owning
 * pointers that clean up when an error is raised. Both certificate creators meet in
 * MakeCertificate. Fail raises an error, while a false result stands for an expected outcome such
 * as a wrong password or a signature that does not match. Iteration counts read from PKCS#12 files
 * are held against a limit before the derivation they control.
 */
#include "engine/security/crypto/x509_toolkit.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <vector>

#include "engine/security/crypto/openssl_support.h"
#include "platform/crypto/random.h"

namespace TQ::Encoders {

using namespace Ssl;

namespace {

constexpr int kNewKeyBits = 2048;

// Days since 1970-01-01 of a Gregorian date (any year, no table).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its very end and the month formula
  // needs no leap case. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306, day
  // of era 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // lands in era -1 with year of era 399, keeping yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The caller owns the returned key. Any failing step raises, so the result is never null.
KeyPtr GenerateRsaKey() {
  const Platform::CryptoApi& ssl = Lib();
  KeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || ssl.EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      ssl.EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kNewKeyBits) != 1)
    Fail();
  EVP_PKEY* key = nullptr;
  if (ssl.EVP_PKEY_generate(ctx.get(), &key) != 1) Fail();
  return KeyPtr(key);
}

// 128 bits from the system's cryptographic source, never zero.
IntegerPtr RandomSerial() {
  uint8_t bytes[16];
  if (!Platform::FillRandom(bytes, sizeof bytes)) Fail();
  // Clearing the top bit keeps the DER integer within 16 bytes, with no extra leading byte to mark
  // it positive. Setting the lowest bit is what rules out zero.
  bytes[0] &= 0x7F;
  bytes[15] |= 0x01;
  const Platform::CryptoApi& ssl = Lib();
  BignumPtr number(ssl.BN_bin2bn(bytes, sizeof bytes, nullptr));
  if (!number) Fail();
  IntegerPtr serial(ssl.BN_to_ASN1_INTEGER(number.get(), nullptr));
  if (!serial) Fail();
  return serial;
}

// "CN=A,O=B" as a name: split at ",", then at "="; a part without "=" or with an attribute the
// library does not know is left out.
NamePtr NameOf(const AString& subject) {
  const Platform::CryptoApi& ssl = Lib();
  NamePtr name(ssl.X509_NAME_new());
  if (!name) Fail();
  size_t start = 0;
  // The bound is inclusive, and the step past the last part ends the loop. For "CN=A,O=B" (8
  // characters) the parts start at 0 and 5, then start becomes 9 and the loop stops. An empty
  // subject gives one empty part and so an empty name.
  while (start <= subject.size()) {
    size_t end = subject.find(',', start);
    if (end == AString::npos) end = subject.size();
    const AString part = subject.substr(start, end - start);
    const size_t equals = part.find('=');
    if (equals != AString::npos) {
      const AString field = part.substr(0, equals);
      AString value = part.substr(equals + 1);
      // The value ends at a second "=", so "CN=a=b" yields "a".
      value = value.substr(0, value.find('='));
      // Each entry is appended as a component of its own, in the order of the text. An entry the
      // library refuses is skipped, and its error is cleared so that it does not linger in the
      // error queue.
      if (ssl.X509_NAME_add_entry_by_txt(name.get(), field.c_str(), MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                         0) != 1)
        ssl.ERR_clear_error();
    }
    start = end + 1;
  }
  return name;
}

// The text is in the library's configuration syntax; values such as "hash" and "keyid" are worked
// out from the certificates in ctx. The certificate takes a copy of the extension, so the local
// one is still freed here.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* text) {
  const Platform::CryptoApi& ssl = Lib();
  ExtensionPtr extension(ssl.X509V3_EXT_conf_nid(nullptr, ctx, nid, text));
  if (!extension || ssl.X509_add_ext(cert, extension.get(), -1) != 1) Fail();
}

// With no issuer the new certificate stands in for it throughout: its own name, its own extension
// context and its own key make it self-signed. An issuer certificate and its key therefore have to
// be given together.
void MakeCertificate(X509* issuerCert, EVP_PKEY* issuerKey, ByteBuffer& certOut, ByteBuffer& keyOut,
                     int64_t notBefore, int64_t notAfter, const AString& subject, const AString& usage,
                     bool isCA) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  KeyPtr key = GenerateRsaKey();
  CertPtr cert(ssl.X509_new());
  // The version field counts from zero, so 2 means version 3, the one that may carry extensions.
  if (!cert || ssl.X509_set_version(cert.get(), 2) != 1) Fail();
  IntegerPtr serial = RandomSerial();
  if (ssl.X509_set_serialNumber(cert.get(), serial.get()) != 1) Fail();
  if (!ssl.ASN1_TIME_set(ssl.X509_getm_notBefore(cert.get()), static_cast<time_t>(notBefore)) ||
      !ssl.ASN1_TIME_set(ssl.X509_getm_notAfter(cert.get()), static_cast<time_t>(notAfter)))
    Fail();
  // The public key has to be set before the extensions, because the subject key identifier is a
  // hash of it.
  if (ssl.X509_set_pubkey(cert.get(), key.get()) != 1) Fail();
  NamePtr name = NameOf(subject);
  if (ssl.X509_set_subject_name(cert.get(), name.get()) != 1) Fail();
  X509_NAME* issuerName = issuerCert ? ssl.X509_get_subject_name(issuerCert) : name.get();
  if (ssl.X509_set_issuer_name(cert.get(), issuerName) != 1) Fail();
  X509V3_CTX ctx;
  ssl.X509V3_set_ctx(&ctx, issuerCert ? issuerCert : cert.get(), cert.get(), nullptr, nullptr, 0);
  // The context is an uninitialised stack structure and X509V3_set_ctx does not fill this field,
  // so it is cleared by hand: the extension texts have no configuration database behind them.
  ctx.db = nullptr;
  AddExtension(cert.get(), &ctx, NID_basic_constraints, isCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExtension(cert.get(), &ctx, NID_key_usage, usage.c_str());
  AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
  if (issuerCert) AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid");
  // Signing comes last because the signature covers all the fields and extensions above. The call
  // returns the signature's length, hence the test for a positive value and not for 1.
  if (ssl.X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), ssl.EVP_sha256()) <= 0) Fail();
  // Both encodings are finished before either output is touched, so a failure leaves the caller's
  // buffers as they were.
  ByteBuffer certDer, keyDer;
  if (!CertToDer(cert.get(), certDer) || !KeyToDer(key.get(), keyDer)) Fail();
  certOut = std::move(certDer);
  keyOut = std::move(keyDer);
}

// The rounds of a password-based algorithm (PKCS#12 PBE or PBES2 with PBKDF2); 0 when the
// algorithm is neither.
uint64_t IterationsOf(const X509_ALGOR* algorithm) {
  if (!algorithm) return 0;
  const Platform::CryptoApi& ssl = Lib();
  const ASN1_TYPE* parameter = algorithm->parameter;
  if (!parameter || parameter->type != V_ASN1_SEQUENCE || !parameter->value.sequence) return 0;
  // The d2i calls advance the pointer they are given, so they work on a copy and the structure's
  // own data pointer stays put.
  const unsigned char* p = parameter->value.sequence->data;
  const long size = parameter->value.sequence->length;
  int64_t rounds = 0;
  // PBES2 nests its parameters: the count sits in the key derivation function's parameters, one
  // level deeper than in the older schemes, where it stands beside the salt.
  if (ssl.OBJ_obj2nid(algorithm->algorithm) == NID_pbes2) {
    PBE2PARAM* pbe2 = ssl.d2i_PBE2PARAM(nullptr, &p, size);
    if (!pbe2) Fail();
    const X509_ALGOR* kdf = pbe2->keyfunc;
    if (kdf && kdf->parameter && kdf->parameter->type == V_ASN1_SEQUENCE && kdf->parameter->value.sequence) {
      const unsigned char* q = kdf->parameter->value.sequence->data;
      PBKDF2PARAM* kdfParam = ssl.d2i_PBKDF2PARAM(nullptr, &q, kdf->parameter->value.sequence->length);
      // A count that does not fit 64 bits is marked -1, so it joins encoded negative counts in the
      // failure below and cannot pass as a small number.
      if (kdfParam && ssl.ASN1_INTEGER_get_int64(&rounds, kdfParam->iter) != 1) rounds = -1;
      ssl.PBKDF2PARAM_free(kdfParam);
    }
    ssl.PBE2PARAM_free(pbe2);
  } else {
    PBEPARAM* pbe = ssl.d2i_PBEPARAM(nullptr, &p, size);
    if (pbe && ssl.ASN1_INTEGER_get_int64(&rounds, pbe->iter) != 1) rounds = -1;
    ssl.PBEPARAM_free(pbe);
  }
  if (rounds < 0) Fail();
  return static_cast<uint64_t>(rounds);
}

// Called before a decryption, since the file itself names the count and a huge one would keep the
// key derivation running for as long as it says.
void CheckRounds(const X509_ALGOR* algorithm) {
  if (IterationsOf(algorithm) > kMaxPkcs12Iterations) Fail();
}

// Collects what the bags hold, in file order, across all safes of one file. It owns its entries,
// so they outlive the bags they were read from.
struct Pkcs12Contents {
  std::vector<KeyPtr> keys;
  std::vector<CertPtr> certs;
};

void ReadBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char* pass, int passLength,
              Pkcs12Contents& contents, int depth) {
  const Platform::CryptoApi& ssl = Lib();
  // The caller starts at depth 0, so containers nested three deep are still read and a fourth
  // level raises. This bounds the recursion, whose depth the file would otherwise set.
  if (depth > 3) Fail();
  for (int i = 0; i < StackCount(bags); ++i) {
    const PKCS12_SAFEBAG* bag = StackItem<PKCS12_SAFEBAG>(bags, i);
    switch (ssl.PKCS12_SAFEBAG_get_nid(bag)) {
      case NID_keyBag: {
        // An unencrypted key, borrowed from the bag and converted to a key of its own. One the
        // library cannot load is passed over.
        KeyPtr key(ssl.EVP_PKCS82PKEY_ex(ssl.PKCS12_SAFEBAG_get0_p8inf(bag), LegacyReader(), nullptr));
        if (key) contents.keys.push_back(std::move(key));
        break;
      }
      case NID_pkcs8ShroudedKeyBag: {
        const X509_ALGOR* algorithm = nullptr;
        ssl.X509_SIG_get0(ssl.PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
        CheckRounds(algorithm);
        // A key that does not decrypt raises, unlike one that decrypts but cannot be loaded, which
        // is skipped as in the plain case.
        P8Ptr p8(ssl.PKCS12_decrypt_skey_ex(bag, pass, passLength, LegacyReader(), nullptr));
        if (!p8) Fail();
        KeyPtr key(ssl.EVP_PKCS82PKEY_ex(p8.get(), LegacyReader(), nullptr));
        if (key) contents.keys.push_back(std::move(key));
        break;
      }
      case NID_certBag:
        if (ssl.PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
          // get1 hands over a reference of its own, so the certificate remains valid once the bag
          // is freed.
          CertPtr cert(ssl.PKCS12_SAFEBAG_get1_cert(bag));
          if (cert) contents.certs.push_back(std::move(cert));
        }
        break;
      case NID_safeContentsBag:
        // The inner bags are borrowed from the outer one and freed along with it, so they get no
        // owner here.
        ReadBags(ssl.PKCS12_SAFEBAG_get0_safes(bag), pass, passLength, contents, depth + 1);
        break;
      default:
        break;
    }
  }
}

// Freeing a stack releases its array alone, so the elements go first, one by one.
struct AuthSafesFree {
  void operator()(STACK_OF(PKCS7) * safes) const {
    const Platform::CryptoApi& ssl = *Platform::Crypto();
    for (int i = 0; i < StackCount(safes); ++i) ssl.PKCS7_free(StackItem<PKCS7>(safes, i));
    ssl.OPENSSL_sk_free(reinterpret_cast<OPENSSL_STACK*>(safes));
  }
};
struct BagsFree {
  void operator()(STACK_OF(PKCS12_SAFEBAG) * bags) const {
    const Platform::CryptoApi& ssl = *Platform::Crypto();
    for (int i = 0; i < StackCount(bags); ++i) ssl.PKCS12_SAFEBAG_free(StackItem<PKCS12_SAFEBAG>(bags, i));
    ssl.OPENSSL_sk_free(reinterpret_cast<OPENSSL_STACK*>(bags));
  }
};

// The PVK callback's password: the given text, copied into the library's buffer.
int GivePassword(char* buffer, int size, int, void* user) {
  const AString* password = static_cast<const AString*>(user);
  if (!password) return 0;
  const size_t n =
      password->size() < static_cast<size_t>(size) ? password->size() : static_cast<size_t>(size);
  std::memcpy(buffer, password->data(), n);
  return static_cast<int>(n);
}

// Nobody is asked: an encrypted PEM key fails at once instead of prompting on a terminal.
int NoPassword(char*, int, int, void*) { return -1; }

// Built byte by byte, so neither alignment nor the host's byte order matters: the bytes 1E F1 B5
// B0 give 0xB0B5F11E, the magic tested below.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The header of a PVK file: its magic, sizes within the file, and for a key stored in the clear
// a key size within kMaxRsaKeyBits (an encrypted key is checked once it is read).
void CheckPvkHeader(const ByteBuffer& content) {
  const uint8_t* p = content.Data();
  const uint64_t size = content.Size();
  // The least size is the 24-byte file header, the 8-byte key blob header and the 12 bytes that
  // follow it, 44 in all. Testing it first is what allows the reads at offsets 16 and 20.
  if (size < 24 + 8 + 12 || Le32(p) != 0xB0B5F11Eu) Fail();
  // Held in 64 bits so that the sum of header, salt and key lengths cannot wrap around. A 44-byte
  // file with no salt and a key length of 20 just fits: 24 + 0 + 20.
  const uint64_t saltLength = Le32(p + 16), keyLength = Le32(p + 20);
  if (saltLength > 1024 || keyLength < 8 + 12 || 24 + saltLength + keyLength > size) Fail();
  if (saltLength == 0) {
    const uint8_t* blob = p + 24;
    // Within the blob the bit count follows the 8-byte header and the 4-byte magic, hence offset
    // 12.
    const uint32_t bits = Le32(blob + 12);
    if (bits == 0 || bits > static_cast<uint32_t>(kMaxRsaKeyBits)) Fail();
  }
}

// The PVK file with its key in the clear. The library's own reader takes RC4 from the process's
// default context only, which lacks it; the key is therefore opened here with the private
// context's RC4: SHA-1 of salt and password, the 128-bit key first and then the 40-bit one of
// old files. A wrong password raises ErrorCryptoEngine.
ByteBuffer OpenPvk(const ByteBuffer& content, const AString* password) {
  const Platform::CryptoApi& ssl = Lib();
  const uint8_t* p = content.Data();
  const uint32_t saltLength = Le32(p + 16), keyLength = Le32(p + 20);
  if (saltLength == 0) return content;
  // The order matters for the hash: the salt first, then the password's bytes without a
  // terminator. An absent or empty password leaves the salt alone.
  ByteBuffer seed(p + 24, saltLength);
  if (password && !password->empty()) seed.Append(password->data(), static_cast<uint32_t>(password->size()));
  ByteBuffer hash;
  if (!Digest(ssl.EVP_sha1(), seed.Data(), seed.Size(), hash)) Fail();
  const uint8_t* body = p + 24 + saltLength;
  struct CipherFree {
    void operator()(EVP_CIPHER* c) const { Platform::Crypto()->EVP_CIPHER_free(c); }
  };
  std::unique_ptr<EVP_CIPHER, CipherFree> rc4(ssl.EVP_CIPHER_fetch(LegacyReader(), "RC4", nullptr));
  if (!rc4) Fail();
  for (const bool strong : {true, false}) {
    uint8_t key[16] = {};
    // The weaker form still uses a 16-byte key: 5 bytes of the hash followed by 11 zeros.
    std::memcpy(key, hash.Data(), strong ? 16 : 5);
    // Starts as a copy of the encrypted body because its first 8 bytes, the blob header, are
    // stored in the clear; decryption writes from offset 8 on. Each round takes a fresh copy.
    ByteBuffer plain(body, keyLength);
    struct CtxFree {
      void operator()(EVP_CIPHER_CTX* c) const { Platform::Crypto()->EVP_CIPHER_CTX_free(c); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(ssl.EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    const bool ok = ctx && ssl.EVP_CipherInit_ex(ctx.get(), rc4.get(), nullptr, key, nullptr, 0) == 1 &&
                    ssl.EVP_CipherUpdate(ctx.get(), plain.Data() + 8, &written, body + 8,
                                         static_cast<int>(keyLength - 8)) == 1 &&
                    ssl.EVP_CipherFinal_ex(ctx.get(), plain.Data() + 8 + written, &last) == 1;
    // Wiped before the result is tested, so the key bytes do not stay on the stack when Fail
    // raises.
    SecureWipe(key, sizeof key);
    if (!ok) Fail();
    // The magic of a private key blob doubles as the password test: a wrong key leaves other bytes
    // here and the next key length is tried.
    if (std::memcmp(plain.Data() + 8, "RSA2", 4) != 0) continue;
    // The size check that CheckPvkHeader could not make while these bytes were encrypted.
    const uint32_t bits = Le32(plain.Data() + 12);
    if (bits == 0 || bits > static_cast<uint32_t>(kMaxRsaKeyBits)) Fail();
    // The header is kept except for the two fields at offsets 12 and 16. The key length at 20
    // still holds, since RC4 does not change the length, and the body now follows the header
    // directly.
    ByteBuffer clear(p, 24);
    std::memset(clear.Data() + 12, 0, 8);  // not encrypted, no salt
    clear.Append(plain.Data(), plain.Size());
    return clear;
  }
  Fail();
}

}  // namespace

void RegisterCryptoAlgorithms() {}
void UnregisterCryptoAlgorithms() {}

// Bit n of the flags selects name n, in the order of the KeyUsage extension. Flags 0x21 (bits 0
// and 5) give "critical,digitalSignature,keyCertSign"; bits above 8 are ignored.
AString KeyUsageText(uint32_t flags) {
  static const char* const kNames[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                       "dataEncipherment", "keyAgreement",   "keyCertSign",
                                       "cRLSign",          "encipherOnly",   "decipherOnly"};
  AString text = "critical";
  for (uint32_t bit = 0; bit < 9; ++bit) {
    if (flags & (1u << bit)) {
      text += ",";
      text += kNames[bit];
    }
  }
  return text;
}

// Uses the calendar and clock fields as they stand and applies no zone offset, so the date has to
// be in UTC. 1970-01-02 00:01:00 gives 86460.
int64_t DateToTime(const DateRecord& date) {
  return DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 + date.minute * 60 +
         date.second;
}

DateRecord TimeToDate(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Makes the division round down for times before 1970: -1 splits into day 0 and rest -1, which
  // becomes day -1 and rest 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The inverse of DaysFromCivil.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of era, so that dividing by 365 gives the right year even
  // on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Month 0 is March here, so 0 to 9 map to March to December, and 10 and 11 to January and
  // February, for which the year below is raised by one.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  DateRecord date = MakeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d),
                             static_cast<uint16_t>(rest / 3600), static_cast<uint16_t>(rest / 60 % 60),
                             static_cast<uint16_t>(rest % 60));
  return date;
}

bool AsnTimeToDate(const void* time, DateRecord& date) {
  // The null test has to stay: ASN1_TIME_to_tm reads a null time as the current one and would
  // report success.
  if (!time) return false;
  struct tm utc {};
  CErrorScope errors;
  if (Lib().ASN1_TIME_to_tm(static_cast<const ASN1_TIME*>(time), &utc) != 1) return false;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become January 2024. The date
  // is left untouched when the conversion fails.
  date = MakeDate(static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint16_t>(utc.tm_mon + 1),
                  static_cast<uint16_t>(utc.tm_mday), static_cast<uint16_t>(utc.tm_hour),
                  static_cast<uint16_t>(utc.tm_min), static_cast<uint16_t>(utc.tm_sec));
  return true;
}

// A code not listed falls back to SHA-1. The reverse mapping below does not: it answers 0 for an
// algorithm it does not know, so callers can tell.
int DigestNidOf(int32_t code) {
  switch (code) {
    case DigestMd5:
      return NID_md5;
    case DigestSha256:
      return NID_sha256;
    case DigestSha384:
      return NID_sha384;
    case DigestSha512:
      return NID_sha512;
    default:
      return NID_sha1;
  }
}

int32_t DigestCodeOfNid(int nid) {
  switch (nid) {
    case NID_md5:
      return DigestMd5;
    case NID_sha1:
      return DigestSha1;
    case NID_sha256:
      return DigestSha256;
    case NID_sha384:
      return DigestSha384;
    case NID_sha512:
      return DigestSha512;
    default:
      return 0;
  }
}

bool DigestByNid(const void* data, size_t size, ByteBuffer& out, int nid) {
  CErrorScope errors;
  return Digest(DigestOfNid(nid), data, size, out);
}

void CreateSelfSignedCertificate(const AString& subject, const DateRecord& validFrom,
                                 const DateRecord& validTo, uint32_t keyUsage, bool isCA, ByteBuffer& key,
                                 ByteBuffer& cert) {
  // Mind the order: MakeCertificate takes the certificate buffer before the key buffer, the
  // reverse of this signature, and a swap would still compile.
  MakeCertificate(nullptr, nullptr, cert, key, DateToTime(validFrom), DateToTime(validTo), subject,
                  KeyUsageText(keyUsage), isCA);
}

void CreateIssuedCertificate(const ByteBuffer& issuerCert, const ByteBuffer& issuerKey,
                             const AString& subject, const DateRecord& validFrom, const DateRecord& validTo,
                             uint32_t keyUsage, bool isCA, ByteBuffer& key, ByteBuffer& cert) {
  CErrorScope errors;
  CertPtr issuer = ParseCert(issuerCert);
  KeyPtr signer = ParseKey(issuerKey);
  // The key must belong to the issuer's certificate, otherwise the new certificate would carry a
  // signature that its named issuer cannot confirm.
  if (!issuer || !signer || Lib().X509_check_private_key(issuer.get(), signer.get()) != 1) Fail();
  MakeCertificate(issuer.get(), signer.get(), cert, key, DateToTime(validFrom), DateToTime(validTo), subject,
                  KeyUsageText(keyUsage), isCA);
}

// Mode 0 reads a PEM key without a password, mode 2 a PEM key with one, and any other value takes
// the content as a PVK file. `key` is written only after the parsed key has been encoded again.
void ImportPrivateKey(const ByteBuffer& content, int mode, const AString* password, ByteBuffer& key) {
  if (content.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  BioPtr bio = ReadBio(content.Data(), content.Size());
  KeyPtr parsed;
  if (mode == 0) {
    parsed.reset(ssl.PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, NoPassword, nullptr, nullptr, nullptr));
  } else if (mode == 2) {
    // An encrypted PEM key, with the caller's password (none: the empty one).
    static const AString kEmpty;
    void* given = const_cast<AString*>(password ? password : &kEmpty);
    parsed.reset(ssl.PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, GivePassword, given, nullptr, nullptr));
  } else {
    CheckPvkHeader(content);
    const ByteBuffer clear = OpenPvk(content, password);
    BioPtr clearBio = ReadBio(clear.Data(), clear.Size());
    // The content is already in the clear at this point, so the callback gets no password to give.
    parsed.reset(ssl.b2i_PVK_bio_ex(clearBio.get(), GivePassword, nullptr, LegacyReader(), nullptr));
    if (parsed && ssl.EVP_PKEY_get_bits(parsed.get()) > kMaxRsaKeyBits) Fail();
  }
  if (!parsed) Fail();
  ByteBuffer der;
  if (!KeyToDer(parsed.get(), der)) Fail();
  key = std::move(der);
}

void CreatePkcs12(ByteBuffer& p12, const ByteBuffer& key, const ByteBuffer& cert,
                  const tq_vector<ByteBuffer>& chain, const AString* password, const AString* friendlyName) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  KeyPtr parsedKey = ParseKey(key);
  CertPtr parsedCert = ParseCert(cert);
  if (!parsedKey || !parsedCert || ssl.X509_check_private_key(parsedCert.get(), parsedKey.get()) != 1) Fail();
  // Owns the parsed chain while the stack holds bare pointers to the same certificates, so it must
  // live until PKCS12_create_ex has run.
  std::vector<CertPtr> others;
  OPENSSL_STACK* stack = ssl.OPENSSL_sk_new_null();
  if (!stack) Fail(ErrorOutOfMemory);
  struct StackFree {
    OPENSSL_STACK* s;
    ~StackFree() { Platform::Crypto()->OPENSSL_sk_free(s); }
  } stackOwner{stack};
  for (const ByteBuffer& der : chain) {
    CertPtr other = ParseCert(der);
    if (!other) Fail();
    if (!ssl.OPENSSL_sk_push(stack, other.get())) Fail(ErrorOutOfMemory);
    others.push_back(std::move(other));
  }
  // A missing password is written as the empty one, which ParsePkcs12 accepts when given either.
  const char* pass = password ? password->c_str() : "";
  const char* name = friendlyName && !friendlyName->empty() ? friendlyName->c_str() : nullptr;
  // The MAC is added below with SHA-256 (the library's own default is SHA-1).
  Pkcs12Ptr made(ssl.PKCS12_create_ex(pass, name, parsedKey.get(), parsedCert.get(),
                                      reinterpret_cast<STACK_OF(X509)*>(stack), NID_aes_256_cbc,
                                      NID_aes_256_cbc, kPkcs12Iterations, -1, 0, nullptr, nullptr));
  // The -1 passed above for the MAC iterations tells the library to leave the MAC out, so that it
  // is set just once, below. There the null salt makes the library draw a random one.
  if (!made) Fail();
  if (ssl.PKCS12_set_mac(made.get(), pass, -1, nullptr, 0, kPkcs12Iterations, ssl.EVP_sha256()) != 1) Fail();
  unsigned char* der = nullptr;
  const int size = ssl.i2d_PKCS12(made.get(), &der);
  if (size <= 0 || !der) Fail(ErrorInvalidUse);
  p12.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_clear_free(der, static_cast<size_t>(size), __FILE__, __LINE__);
}

// Raises for a file that cannot be decoded or exceeds a limit. Returns false when the password
// does not fit or no certificate matches the first key, so the caller may ask again.
bool ParsePkcs12(const ByteBuffer& p12, const AString* password, ByteBuffer* key, ByteBuffer* cert,
                 tq_vector<ByteBuffer>* chain) {
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  if (p12.IsEmpty()) Fail();
  const unsigned char* p = p12.Data();
  Pkcs12Ptr file(ssl.d2i_PKCS12(nullptr, &p, static_cast<long>(p12.Size())));
  if (!file) Fail();
  // A null or empty password may have been either no password or the empty one (the library
  // tells the two apart): the one the MAC accepts is used.
  const char* pass = password ? password->c_str() : "";
  int passLength = password ? static_cast<int>(password->size()) : 0;
  if (ssl.PKCS12_mac_present(file.get())) {
    const ASN1_INTEGER* rounds = nullptr;
    ssl.PKCS12_get0_mac(nullptr, nullptr, nullptr, &rounds, file.get());
    // The count may be absent from the file, and the format then defines it as 1.
    int64_t count = 1;
    if (rounds && ssl.ASN1_INTEGER_get_int64(&count, rounds) != 1) Fail();
    // Must come before the MAC is verified, because verifying already runs the derivation that
    // many times.
    if (count < 0 || static_cast<uint64_t>(count) > kMaxPkcs12Iterations) Fail();
    if (passLength == 0) {
      // The two differ in the derivation: an empty password still contributes its two-byte
      // terminator, a missing one contributes nothing. The choice made here is kept in `pass` for
      // all later decryption.
      if (ssl.PKCS12_verify_mac(file.get(), nullptr, 0) == 1)
        pass = nullptr;
      else if (ssl.PKCS12_verify_mac(file.get(), "", 0) != 1)
        return false;
    } else if (ssl.PKCS12_verify_mac(file.get(), pass, passLength) != 1) {
      return false;
    }
  }
  std::unique_ptr<STACK_OF(PKCS7), AuthSafesFree> safes(ssl.PKCS12_unpack_authsafes(file.get()));
  if (!safes) Fail();
  Pkcs12Contents contents;
  for (int i = 0; i < StackCount(safes.get()); ++i) {
    PKCS7* safe = StackItem<PKCS7>(safes.get(), i);
    std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), BagsFree> bags;
    const int nid = ssl.OBJ_obj2nid(safe->type);
    if (nid == NID_pkcs7_data) {
      bags.reset(ssl.PKCS12_unpack_p7data(safe));
    } else if (nid == NID_pkcs7_encrypted && safe->d.encrypted && safe->d.encrypted->enc_data) {
      const PKCS7_ENC_CONTENT* encrypted = safe->d.encrypted->enc_data;
      if (!encrypted->enc_data) Fail();
      CheckRounds(encrypted->algorithm);
      bags.reset(static_cast<STACK_OF(PKCS12_SAFEBAG)*>(ssl.PKCS12_item_decrypt_d2i_ex(
          encrypted->algorithm, ssl.PKCS12_SAFEBAGS_it(), pass, pass ? passLength : 0, encrypted->enc_data, 1,
          LegacyReader(), nullptr)));
      // A file without a MAC has its password checked here.
      if (!bags) return false;
    } else {
      // Safes of another kind, such as those encrypted to a public key, are passed over.
      continue;
    }
    if (!bags) Fail();
    ReadBags(bags.get(), pass, pass ? passLength : 0, contents, 0);
  }
  if (contents.keys.empty() || contents.certs.empty()) return false;
  // The certificate is the one that belongs to the key; the others form the chain.
  EVP_PKEY* privateKey = contents.keys.front().get();
  // The number of certificates serves as "not found", and the loop ends at the first match.
  size_t owner = contents.certs.size();
  for (size_t i = 0; i < contents.certs.size() && owner == contents.certs.size(); ++i)
    if (ssl.X509_check_private_key(contents.certs[i].get(), privateKey) == 1) owner = i;
  // Each certificate that did not match the key has left an error in the queue, though nothing
  // went wrong.
  ssl.ERR_clear_error();
  if (owner == contents.certs.size()) return false;
  ByteBuffer keyDer, certDer;
  if (!KeyToDer(privateKey, keyDer) || !CertToDer(contents.certs[owner].get(), certDer)) Fail();
  tq_vector<ByteBuffer> others;
  for (size_t i = 0; i < contents.certs.size(); ++i) {
    if (i == owner) continue;
    ByteBuffer der;
    if (!CertToDer(contents.certs[i].get(), der)) Fail();
    others.push_back(std::move(der));
  }
  // Outputs are written together at the end, so a false result or a raised error leaves them
  // unchanged. A null pointer means that part is not wanted.
  if (key) *key = std::move(keyDer);
  if (cert) *cert = std::move(certDer);
  if (chain) *chain = std::move(others);
  return true;
}

CPrivateKey::~CPrivateKey() {
  if (m_key) Platform::Crypto()->EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

bool CPrivateKey::LoadDer(const ByteBuffer& der) {
  CErrorScope errors;
  // Ownership passes to the object through release. The old key is freed whether or not the new
  // bytes parse, so a failed load leaves it empty.
  KeyPtr parsed = ParseKey(der);
  if (m_key) Lib().EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
  m_key = parsed.release();
  return m_key != nullptr;
}

void RsaSignDigest(const ByteBuffer& key, const ByteBuffer& digest, ByteBuffer& out, bool wrapInOctetString,
                   int32_t digestCode) {
  CPrivateKey parsed;
  if (!parsed.LoadDer(key)) Fail();
  RsaSignDigest(parsed, digest, out, wrapInOctetString, digestCode);
}

void RsaSignDigest(const CPrivateKey& key, const ByteBuffer& digest, ByteBuffer& out, bool wrapInOctetString,
                   int32_t digestCode) {
  const Platform::CryptoApi& ssl = Lib();
  const EVP_MD* md = SigningDigest(digestCode);
  if (!md) ThrowEngineError(ErrorInvalidParam);
  // The input is an already computed digest, so its length must be that of the algorithm, 32 bytes
  // for SHA-256; other lengths are refused before the key is used.
  if (digest.Size() != static_cast<uint32_t>(ssl.EVP_MD_get_size(md))) ThrowEngineError(ErrorInvalidParam);
  CErrorScope errors;
  EVP_PKEY* parsed = static_cast<EVP_PKEY*>(key.GetHandle());
  if (!parsed || ssl.EVP_PKEY_get_base_id(parsed) != EVP_PKEY_RSA) Fail();
  KeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new(parsed, nullptr));
  if (!ctx || ssl.EVP_PKEY_sign_init(ctx.get()) != 1 ||
      ssl.EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      ssl.EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1)
    Fail();
  // The first call only asks for the largest possible length; the second signs and stores the
  // actual one, to which the buffer is then cut. Naming the digest in the context makes the
  // library wrap it in a DigestInfo before padding.
  size_t length = 0;
  if (ssl.EVP_PKEY_sign(ctx.get(), nullptr, &length, digest.Data(), digest.Size()) != 1) Fail();
  ByteBuffer signature;
  signature.Resize(static_cast<uint32_t>(length));
  if (ssl.EVP_PKEY_sign(ctx.get(), signature.Data(), &length, digest.Data(), digest.Size()) != 1) Fail();
  signature.Resize(static_cast<uint32_t>(length));
  if (!wrapInOctetString) {
    out = std::move(signature);
    return;
  }
  // The wrapped form puts a DER header before the signature: 256 bytes from a 2048-bit key become
  // 260.
  StringPtr octets(ssl.ASN1_OCTET_STRING_new());
  if (!octets ||
      ssl.ASN1_OCTET_STRING_set(octets.get(), signature.Data(), static_cast<int>(signature.Size())) != 1)
    Fail();
  unsigned char* der = nullptr;
  const int size = ssl.i2d_ASN1_OCTET_STRING(octets.get(), &der);
  if (size <= 0) Fail();
  out.Assign(der, static_cast<uint32_t>(size));
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
}

bool RsaVerifyDigest(const ByteBuffer& cert, const ByteBuffer& signature, const ByteBuffer& digest,
                     bool isWrapped, int32_t digestCode) {
  if (signature.IsEmpty() || digest.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  const Platform::CryptoApi& ssl = Lib();
  CErrorScope errors;
  CertPtr parsed = ParseCert(cert);
  if (!parsed) Fail();
  ByteBuffer value;
  if (isWrapped) {
    const unsigned char* p = signature.Data();
    StringPtr octets(ssl.d2i_ASN1_OCTET_STRING(nullptr, &p, static_cast<long>(signature.Size())));
    if (!octets || ssl.ASN1_STRING_length(octets.get()) <= 0) Fail();
    value.Assign(ssl.ASN1_STRING_get0_data(octets.get()),
                 static_cast<uint32_t>(ssl.ASN1_STRING_length(octets.get())));
  } else {
    value = signature;
  }
  EVP_PKEY* publicKey = ssl.X509_get0_pubkey(parsed.get());
  if (!publicKey || ssl.EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_RSA) return false;
  // An RSA signature is exactly as long as the modulus, 256 bytes for 2048 bits. The same size is
  // then enough for the recovered data.
  if (value.Size() != static_cast<uint32_t>(ssl.EVP_PKEY_get_size(publicKey))) return false;
  KeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new(publicKey, nullptr));
  if (!ctx || ssl.EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
      ssl.EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
    Fail();
  // No digest is set in the context, so recovery removes the padding and returns the whole
  // DigestInfo, whose algorithm and hash are compared by the code below.
  ByteBuffer recovered;
  recovered.Resize(value.Size());
  size_t length = recovered.Size();
  if (ssl.EVP_PKEY_verify_recover(ctx.get(), recovered.Data(), &length, value.Data(), value.Size()) != 1)
    return false;
  const unsigned char* p = recovered.Data();
  SigPtr info(ssl.d2i_X509_SIG(nullptr, &p, static_cast<long>(length)));
  // The structure must fill the recovered bytes completely; anything after it makes the signature
  // invalid.
  if (!info || p != recovered.Data() + length) return false;
  const X509_ALGOR* algorithm = nullptr;
  const ASN1_OCTET_STRING* hashed = nullptr;
  ssl.X509_SIG_get0(info.get(), &algorithm, &hashed);
  if (!algorithm || !hashed || ssl.OBJ_obj2nid(algorithm->algorithm) != DigestNidOf(digestCode)) return false;
  // The algorithm's parameters may be absent or NULL, the two forms in use; any other content is
  // rejected.
  if (algorithm->parameter && algorithm->parameter->type != V_ASN1_NULL) return false;
  // Lengths are compared first, so memcmp never reads past the shorter of the two.
  return static_cast<uint32_t>(ssl.ASN1_STRING_length(hashed)) == digest.Size() &&
         std::memcmp(ssl.ASN1_STRING_get0_data(hashed), digest.Data(), digest.Size()) == 0;
}

}  // namespace TQ::Encoders
