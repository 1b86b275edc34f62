// Password-protected Office files: standard and agile descriptions written by the fixture script
// (each decrypted by msoffcrypto-tool to the same package there), password checks, decryption,
// the checks a description is held to, hostile files and the OOXML package's protected path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/cfb/agile_encryption_info.h"
#include "engine/ooxml/cfb/compound_file.h"
#include "engine/ooxml/cfb/office_crypto.h"
#include "engine/ooxml/cfb/protected_file.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/ooxml/office_fixtures.h"

namespace TQ::CFB {
namespace {

using Testing::ErrorOf;
using Testing::OfficeFixture;
using Testing::ReadFileBytes;
using Testing::StreamBytes;
using Testing::StreamOf;

// Mixes Cyrillic, Chinese and Greek with a character beyond 16 bits, which UTF-16 stores as a
// surrogate pair, so the password bytes must be made from every code unit.
constexpr char16_t kUnicodePassword[] = u"Пароль-密码-κλειδί-\U0001F511";

// The stream is a temporary that the caller never sees, so later password checks and decryption
// rest on what the file object kept from Open.
ISmartPtr<COOXMLProtectedFile> OpenProtected(const std::string& name) {
  auto file = MakeRef<COOXMLProtectedFile>();
  file->Open(StreamOf(ReadFileBytes(OfficeFixture(name))).Get());
  return file;
}

struct Fixture {
  const char* name;
  const char16_t* password;
  // A near miss where possible: another letter case, a missing last character, an added space or a
  // lost accent. A check that trimmed or folded passwords would accept some of them.
  const char16_t* wrong;
  // From here on, the values that Describe must report, which it does before any password is
  // given.
  int32_t kind;
  const char* hash;
  uint32_t keyBits;
  uint32_t spinCount;
};

// Each row needs two files: the protected one under `name` and its expected plaintext under
// "package-" + name + ".zip". A new row without the second fails at the comparison.
const Fixture kFixtures[] = {
    {"agile-aes256-sha512.docx", u"Secret-512", u"secret-512", EncryptionAgile, "SHA512", 256, 100000},
    {"agile-aes128-sha1.docx", u"Secret-sha1", u"Secret-sha", EncryptionAgile, "SHA-1", 128, 100000},
    {"standard-aes128.docx", u"Standard-128", u"Standard-192", EncryptionStandard, "SHA-1", 128, 50000},
    {"standard-aes192.docx", u"Standard-192", u"", EncryptionStandard, "SHA-1", 192, 50000},
    {"standard-aes256.docx", u"Standard-256", u"Standard-256 ", EncryptionStandard, "SHA-1", 256, 50000},
    {"agile-cfb4.docx", u"Version-4", u"Version-3", EncryptionAgile, "SHA512", 256, 1000},
    {"agile-unicode.docx", kUnicodePassword, u"Пароль-密码-κλειδι-\U0001F511", EncryptionAgile, "SHA512", 256,
     1000},
    {"standard-unicode.docx", kUnicodePassword, u"Пароль-密码", EncryptionStandard, "SHA-1", 128, 50000},
    {"agile-empty-password.docx", u"", u" ", EncryptionAgile, "SHA512", 256, 10},
    // The integrity code does not match: the file opens all the same.
    {"agile-tampered-hmac.docx", u"Tampered", u"tampered", EncryptionAgile, "SHA512", 256, 10},
    // An invalid password encryptor before the usable one.
    {"agile-second-encryptor.docx", u"Second", u"First", EncryptionAgile, "SHA512", 256, 10},
    // 5000 bytes of plaintext over two whole segments.
    {"agile-5000-over-8192.docx", u"Sized", u"sized", EncryptionAgile, "SHA512", 256, 10},
    // More than 109 FAT sectors, about 7 MB.
    {"agile-difat.docx", u"Difat-pw", u"Difat-PW", EncryptionAgile, "SHA512", 256, 1000},
};

TEST(OfficeEncryption, RightPasswordsDecryptToTheWrappedPackageAndWrongOnesWriteNothing) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    ISmartPtr<COOXMLProtectedFile> file = OpenProtected(f.name);
    const EncryptionSummary summary = file->Describe();
    EXPECT_EQ(summary.kind, f.kind);
    EXPECT_EQ(summary.cipher, "AES");
    EXPECT_EQ(summary.hash, f.hash);
    EXPECT_EQ(summary.keyBits, f.keyBits);
    EXPECT_EQ(summary.spinCount, f.spinCount);

    EXPECT_TRUE(file->CheckPassword(f.password));
    EXPECT_FALSE(file->CheckPassword(f.wrong));
    EXPECT_TRUE(file->Verify(f.password, 0));
    // One password per file: no owner password to test.
    EXPECT_FALSE(file->Verify(f.password, 1));
    // A null password is a caller's error and throws, unlike the empty password, which one of the
    // fixtures really uses.
    EXPECT_EQ(ErrorOf([&] { file->Verify(nullptr, 0); }), ErrorInvalidParam);

    ISmartPtr<CMemoryStream> refused = CMemoryStream::Create();
    // The two calls differ on a wrong password: Decrypt returns false, while DecryptPackage throws
    // ErrorInvalidParam. Both must leave the output stream empty, so the password has to be
    // settled before anything is written.
    EXPECT_FALSE(file->Decrypt(f.wrong, refused.Get()));
    EXPECT_EQ(refused->GetSize(), 0u);
    EXPECT_EQ(ErrorOf([&] { file->DecryptPackage(f.wrong, refused.Get()); }), ErrorInvalidParam);
    EXPECT_EQ(refused->GetSize(), 0u);

    ISmartPtr<CMemoryStream> plain = CMemoryStream::Create();
    ASSERT_TRUE(file->Decrypt(f.password, plain.Get()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both packages, one of them
    // several megabytes long.
    EXPECT_TRUE(StreamBytes(plain.Get()) ==
                ReadFileBytes(OfficeFixture(std::string("package-") + f.name + ".zip")));
    // The password is right here, so the error can only come from the missing output stream.
    EXPECT_EQ(ErrorOf([&] { file->DecryptPackage(f.password, nullptr); }), ErrorInvalidParam);
  }
}

TEST(OfficeEncryption, IntegrityCodeMatchesUnlessTampered) {
  for (const char* name : {"agile-cfb4.docx", "agile-aes128-sha1.docx", "agile-tampered-hmac.docx"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFileBytes(OfficeFixture(name));
    ISmartPtr<COOXMLProtectedFile> file = OpenProtected(name);
    const bool tampered = std::string(name).find("tampered") != std::string::npos;
    ByteBuffer key;
    const char16_t* password = tampered                                 ? u"Tampered"
                               : std::string(name) == "agile-cfb4.docx" ? u"Version-4"
                                                                        : u"Secret-sha1";
    // The tampered file still yields its key, because the password check does not depend on the
    // integrity code.
    ASSERT_TRUE(file->DeriveKey(password, key));
    CCompoundFile compound;
    // The file is opened a second time as a plain compound file, because the integrity code is
    // computed over the encrypted package stream as stored, not over the decrypted package.
    compound.Open(StreamOf(bytes).Get());
    ISmartPtr<IStream> package =
        compound.OpenStream(static_cast<uint32_t>(compound.FindEntry(u"/EncryptedPackage")));
    EXPECT_EQ(file->GetEncryptionInfo()->CheckIntegrity(package.Get(), key), !tampered);
    // Under another key the code cannot match.
    ByteBuffer other = key;
    // A single flipped bit is enough: the key is needed to recover the stored code, so even an
    // untouched package fails the check.
    other[0] ^= 1;
    EXPECT_FALSE(file->GetEncryptionInfo()->CheckIntegrity(package.Get(), other));
  }
}

TEST(OfficeEncryption, OpenRefusesASecondOpenAndFilesWithoutADescription) {
  ISmartPtr<COOXMLProtectedFile> file = OpenProtected("standard-aes128.docx");
  // The second Open is refused for the very same file, so an object serves one file and a new one
  // is needed for the next.
  EXPECT_EQ(
      ErrorOf([&] { file->Open(StreamOf(ReadFileBytes(OfficeFixture("standard-aes128.docx"))).Get()); }),
      ErrorInvalidUse);
  // A compound file without "EncryptionInfo".
  auto plain = MakeRef<COOXMLProtectedFile>();
  EXPECT_EQ(ErrorOf([&] { plain->Open(StreamOf(ReadFileBytes(OfficeFixture("plain-v3.cfb"))).Get()); }),
            ErrorInvalidFormat);
  // The failed Open leaves the object unopened, so a password check is a wrong use of it and not a
  // plain "no".
  EXPECT_EQ(ErrorOf([&] { plain->CheckPassword(u"x"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { MakeRef<COOXMLProtectedFile>()->Open(nullptr); }), ErrorInvalidParam);
}

TEST(OfficeEncryption, SpinsThePasswordHashOnceForAllThreeKeys) {
  // The key of a derivation is hash(spun + block key) fitted to the key length, and the spun
  // hash is the salted password hash spun `count` rounds.
  ByteBuffer salt(reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16);
  const ByteBuffer password = PasswordBytes(u"pw");
  // Two characters make four bytes, because the password is hashed as UTF-16 with the low byte
  // first and without a terminator: 'p', 0, 'w', 0.
  ASSERT_EQ(password.Size(), 4u);
  EXPECT_EQ(password[0], 'p');
  EXPECT_EQ(password[1], 0);
  ByteBuffer once, twice;
  // A count of 0 still hashes the salt and password once; a count of 1 hashes that result once
  // more. The variable names count the hashes, not the rounds.
  SpinPasswordHash(HashSHA1, salt, password, 0, once);
  SpinPasswordHash(HashSHA1, salt, password, 1, twice);
  EXPECT_EQ(once.Size(), 20u);
  EXPECT_FALSE(once == twice);
  ByteBuffer padded = once;
  // Works in place. The 20 bytes of a SHA-1 hash grow to 32, with bytes 20 to 31 set to 0x36; a
  // shorter length, as in the next call, just cuts the end off.
  FitLength(padded, 32);
  EXPECT_EQ(padded[20], 0x36);
  EXPECT_EQ(padded[31], 0x36);
  FitLength(padded, 16);
  // Growing and then cutting must give back the first 16 bytes of the hash unchanged.
  EXPECT_TRUE(padded == ByteBuffer(once.Data(), 16));
  // An empty password is no bytes after the salt.
  EXPECT_EQ(PasswordBytes(u"").Size(), 0u);
}

TEST(OfficeEncryption, HmacMatchesTheKnownVectors) {
  // RFC 4231 test case 2 ("Jefe"), and RFC 2202 for SHA-1.
  const std::string data = "what do ya want for nothing?";
  // The length is given by hand so that the literal's closing null does not become part of the
  // key.
  const ByteBuffer key(reinterpret_cast<const uint8_t*>("Jefe"), 4);
  struct Case {
    HashAlgorithm hash;
    const char* hex;
  } cases[] = {
      {HashSHA1, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {HashSHA256, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {HashSHA512,
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab"
       "1a34d4a6b4b636e070a38bce737"},
  };
  for (const Case& c : cases) {
    ByteBuffer out;
    HmacOf(c.hash, key, data.data(), data.size(), out);
    std::string hex;
    for (uint32_t i = 0; i < out.Size(); ++i) {
      static const char digits[] = "0123456789abcdef";
      // The high half of each byte comes first, in lower case, to match the spelling of the
      // expected strings.
      hex += digits[out[i] >> 4];
      hex += digits[out[i] & 15];
    }
    EXPECT_EQ(hex, c.hex);
  }
}

// A standard description with the given fields; the rest as a valid one has them.
struct StandardFields {
  // The defaults together make a description that loads, so a case that changes one field shows
  // that this field alone causes the refusal.
  uint16_t major = 4, minor = 2;
  // The header size counts eight fields of four bytes and a provider name of four: 32 + 4 = 36.
  // The algorithm id and the key size must agree: 0x660E goes with 128 and 0x6610 with 256.
  uint32_t flags = 0x24, headerFlags = 0x24, headerSize = 32 + 4, sizeExtra = 0, algId = 0x660E,
           algIdHash = 0x8004, keySize = 128, providerType = 24, reserved2 = 0, saltSize = 16,
           verifierHashSize = 20;
  size_t cut = 0;  // bytes taken off the end
};

// Writes the version, flags and header size (12 bytes), the header (36), and the verifier (72),
// 120 bytes in all. The size fields are only written, never used for the layout, so changing one
// makes it disagree with the bytes that follow.
std::string StandardInfo(const StandardFields& f) {
  std::string out;
  // Both helpers write the low byte first, whatever the byte order of the machine.
  auto u16 = [&](uint16_t v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  u16(f.major);
  u16(f.minor);
  u32(f.flags);
  u32(f.headerSize);
  // These eight values are the fixed 32 bytes of the header, in stored order; moving one shifts
  // the meaning of those after it.
  for (uint32_t v :
       {f.headerFlags, f.sizeExtra, f.algId, f.algIdHash, f.keySize, f.providerType, 0u, f.reserved2})
    u32(v);
  out += std::string(4, 'C');  // provider name
  u32(f.saltSize);
  // Holds the 16 bytes of salt and the 16 bytes of the encrypted verifier. Filler is enough, since
  // loading a description tries no password.
  out += std::string(32, 's');
  u32(f.verifierHashSize);
  out += std::string(32, 'h');
  // With `cut` at 1 the last field is one byte short, 119 bytes instead of 120, which must already
  // be refused.
  return out.substr(0, out.size() - f.cut);
}

// Reads the description alone, without a package or a password. A refusal is expected as false; an
// exception would fail the test.
bool Loads(const std::string& bytes) {
  auto verifier = MakeRef<COOXMLPasswordVerifier>();
  return verifier->LoadEncryptionInfo(StreamOf(bytes).Get());
}

TEST(OfficeEncryption, StandardDescriptionsAreHeldToEveryField) {
  // Applies one change to a fresh set of defaults, so no case carries over a field from another.
  auto with = [](auto change) {
    StandardFields f;
    change(f);
    return StandardInfo(f);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"4.2", StandardInfo({}), true},
      {"3.2", with([](StandardFields& f) { f.major = 3; }), true},
      {"2.2 AES-256", with([](StandardFields& f) { f.major = 2, f.algId = 0x6610, f.keySize = 256; }), true},
      {"3.3 extensible", with([](StandardFields& f) { f.major = 3, f.minor = 3; }), false},
      {"4.3 extensible", with([](StandardFields& f) { f.minor = 3; }), false},
      {"5.2", with([](StandardFields& f) { f.major = 5; }), false},
      {"fDocProps", with([](StandardFields& f) { f.flags = f.headerFlags = 0x2C; }), false},
      {"no fAES", with([](StandardFields& f) { f.flags = f.headerFlags = 0x04; }), false},
      {"flags differ", with([](StandardFields& f) { f.headerFlags = 0x34; }), false},
      {"AlgID 0", with([](StandardFields& f) { f.algId = 0; }), false},
      {"key size not the AlgID's", with([](StandardFields& f) { f.keySize = 256; }), false},
      {"hash not SHA-1", with([](StandardFields& f) { f.algIdHash = 0x800C; }), false},
      {"provider", with([](StandardFields& f) { f.providerType = 1; }), false},
      {"size extra", with([](StandardFields& f) { f.sizeExtra = 4; }), false},
      {"reserved", with([](StandardFields& f) { f.reserved2 = 1; }), false},
      {"header size 31", with([](StandardFields& f) { f.headerSize = 31; }), false},
      {"header size past the stream", with([](StandardFields& f) { f.headerSize = 5000; }), false},
      {"salt size", with([](StandardFields& f) { f.saltSize = 8; }), false},
      {"verifier hash size", with([](StandardFields& f) { f.verifierHashSize = 32; }), false},
      {"short", with([](StandardFields& f) { f.cut = 1; }), false},
      {"version only", StandardInfo({}).substr(0, 4), false},
      {"three bytes", StandardInfo({}).substr(0, 3), false},
  };
  // Where a flag bit is tested, both copies of the flags change together; otherwise the case would
  // be refused because they differ. A header size of 31 is one less than its fixed fields, and
  // 5000 reaches past the end. The last two cases stop right after the version and inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Loads(c.bytes), c.loads);
  }
}

// The agile description of a fixture, as stored.
std::string AgileInfo() {
  // The cases that use this text search for values of this one fixture, such as spinCount="1000",
  // so another fixture here would need other search strings.
  CCompoundFile file;
  file.Open(StreamOf(ReadFileBytes(OfficeFixture("agile-cfb4.docx"))).Get());
  return StreamBytes(file.OpenStream(static_cast<uint32_t>(file.FindEntry(u"/EncryptionInfo"))).Get());
}

// Replaces the first `count` matches from left to right. A missing match is recorded as a failure,
// since an unchanged description would not test what its case names.
std::string Replaced(std::string text, const std::string& from, const std::string& to, int count = 1) {
  for (size_t at = 0; count-- > 0;) {
    at = text.find(from, at);
    if (at == std::string::npos) {
      ADD_FAILURE() << from;
      break;
    }
    text.replace(at, from.size(), to);
    // Continues after the inserted text, so a replacement that contains the search string is not
    // replaced again.
    at += to.size();
  }
  return text;
}

TEST(OfficeEncryption, AgileDescriptionsTakeOnlyWhatTheCipherCanUse) {
  const std::string info = AgileInfo();
  // Eight bytes come before the XML: the version and a field holding 0x40. The cases that change
  // them pass a length of 4, because their literals contain null bytes.
  ASSERT_GT(info.size(), 8u);
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"as written", info, true},
      {"spin count at the cap", Replaced(info, "spinCount=\"1000\"", "spinCount=\"10000000\""), true},
      {"spin count past the cap", Replaced(info, "spinCount=\"1000\"", "spinCount=\"10000001\""), false},
      {"spin count not a number", Replaced(info, "spinCount=\"1000\"", "spinCount=\"1e3\""), false},
      {"reserved 0x24", Replaced(info, std::string("\x40\0\0\0", 4), std::string("\x24\0\0\0", 4)), false},
      {"version 4.3", Replaced(info, std::string("\4\0\4\0", 4), std::string("\4\0\3\0", 4)), false},
      {"version 3.4", Replaced(info, std::string("\4\0\4\0", 4), std::string("\3\0\4\0", 4)), false},
      {"key bits 8", Replaced(info, "keyBits=\"256\"", "keyBits=\"8\"", 2), false},
      {"key bits 64", Replaced(info, "keyBits=\"256\"", "keyBits=\"64\"", 2), false},
      {"block size 2", Replaced(info, "blockSize=\"16\"", "blockSize=\"2\"", 2), false},
      {"block size 32", Replaced(info, "blockSize=\"16\"", "blockSize=\"32\"", 2), false},
      {"hash size 20 for SHA-512", Replaced(info, "hashSize=\"64\"", "hashSize=\"20\"", 2), false},
      {"CFB chaining", Replaced(info, "ChainingModeCBC", "ChainingModeCFB"), false},
      {"cipher in lower case", Replaced(info, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"aes\""), false},
      {"unknown hash", Replaced(info, "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"SHA-512\""), false},
      {"no data integrity", Replaced(info, "<dataIntegrity ", "<dataIntegrityX "), false},
      {"root in no namespace",
       Replaced(info, "xmlns=\"http://schemas.microsoft.com/office/2006/encryption\"", ""), false},
      {"salt shorter than its size", Replaced(info, "saltSize=\"16\"", "saltSize=\"17\""), false},
      {"no password encryptor",
       Replaced(info, "keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"",
                "keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\""),
       false},
      {"document type", Replaced(info, "<encryption ", "<!DOCTYPE encryption>\r\n<encryption "), false},
      {"malformed", info.substr(0, info.size() - 20), false},
      {"more than 1 MiB",
       Replaced(info, "</encryption>", "<!--" + std::string(0x100000, ' ') + "--></encryption>"), false},
  };
  // The spin count may reach 10000000 and no more; trying that limit costs nothing here, because
  // loading spins no hash. The oversized case pads an XML comment with 0x100000 spaces, so the
  // text stays well formed and only its length is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Loads(c.bytes), c.loads);
  }
}

TEST(OfficeEncryption, HostileFilesEndInAQuickCleanRefusal) {
  struct Case {
    const char* name;
    bool opens;  // the description loads and decryption fails
  } cases[] = {
      {"minifat-chain-loop.cfb", false},   {"minifat-table-loop.cfb", false},
      {"directory-chain-loop.cfb", false}, {"fat-count-2-30.cfb", false},
      {"directory-link-loop.cfb", false},  {"difat-loop.cfb", false},
      {"stream-4gib.cfb", false},          {"spin-10000001.docx", false},
      {"keybits-8.docx", false},           {"blocksize-2.docx", false},
      {"hashsize-20.docx", false},         {"doctype-entity.docx", false},
      {"doctype-plain.docx", false},       {"package-size-exceeds.docx", true},
      {"package-not-block.docx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadFileBytes(OfficeFixture(c.name));
    // An empty file would be refused as well, and the case would pass without its fixture being
    // read.
    ASSERT_FALSE(bytes.empty());
    ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
    // Zero stands for no error, so decryptError stays 0 when Open already failed and Decrypt is
    // never called.
    int32_t openError = 0, decryptError = 0;
    // The memory measurement encloses the timing, and the file object is created inside both, so
    // all that Open and Decrypt allocate is counted while the input bytes are not.
    const int64_t peak = Testing::HeapPeak::Of([&] {
      const double seconds = Testing::CpuSeconds([&] {
        auto file = MakeRef<COOXMLProtectedFile>();
        openError = ErrorOf([&] { file->Open(StreamOf(bytes).Get()); });
        if (!openError) decryptError = ErrorOf([&] { file->Decrypt(u"pw", output.Get()); });
      });
      // CPU time is measured instead of elapsed time, so a busy machine matters less; the factor
      // widens the limit for sanitizer builds.
      EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
    });
    if (c.opens) {
      EXPECT_EQ(openError, 0);
      // A wrong password would return false and leave this at 0, so the error shows that the
      // package itself was refused.
      EXPECT_EQ(decryptError, ErrorInvalidFormat);
      // The refusal must come before the first write, so that no partial plaintext is left in the
      // output.
      EXPECT_EQ(output->GetSize(), 0u);
    } else {
      EXPECT_EQ(openError, ErrorInvalidFormat);
    }
    // The limit is 64 MiB, or 67108864 bytes, so memory must not be reserved from a size that a
    // file merely claims.
    EXPECT_LT(peak, int64_t{64} << 20);
  }
}

TEST(OfficeEncryption, AnEntityNamingAFileReadsNothingOfIt) {
  const std::string canary = ReadFileBytes(Testing::CanaryPath());
  ASSERT_FALSE(canary.empty());
  const std::string bytes = ReadFileBytes(OfficeFixture("doctype-entity.docx"));
  // Makes sure that the fixture names the very file checked above; with another path the test
  // would show nothing about it.
  ASSERT_NE(bytes.find(Testing::CanaryPath()), std::string::npos);
  auto file = MakeRef<COOXMLProtectedFile>();
  EngineErrorCode code = 0;
  // Starts from code 0, so an Open that throws nothing fails the comparison below.
  try {
    file->Open(StreamOf(bytes).Get());
  } catch (const IException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, ErrorInvalidFormat);
  // Nothing of the refused description may be kept, so no text taken from the entity can be
  // reached through the file object.
  EXPECT_FALSE(file->GetEncryptionInfo());
}

TEST(OfficeEncryption, OoxmlPackageOpensAProtectedFileWithItsPassword) {
  for (const char* name : {"agile-aes256-sha512.docx", "standard-aes256.docx"}) {
    SCOPED_TRACE(name);
    auto package = MakeRef<OOXML::CPackage>();
    ISmartPtr<CMemoryStream> stream = StreamOf(ReadFileBytes(OfficeFixture(name)));
    package->Open(stream.Get());
    // Opening a protected file succeeds without a password, but gives only its kind; there is no
    // package content until the right password is supplied.
    EXPECT_EQ(package->GetKind(), OOXML::PackageProtected);
    EXPECT_FALSE(package->OpenWithPassword(u"not it"));
    // A wrong password leaves the package as it was, so the same object can be tried again, as
    // happens below.
    EXPECT_EQ(package->GetKind(), OOXML::PackageProtected);
    EXPECT_FALSE(package->GetPackageInfo());
    // A result of 0 means that the name begins with "agile"; the passwords are the ones in the
    // fixture table.
    const char16_t* password = std::string(name).find("agile") == 0 ? u"Secret-512" : u"Standard-256";
    EXPECT_TRUE(package->OpenWithPassword(password));
    // The kind now comes from the decrypted package, and its content can be reached as if the file
    // had never been protected.
    EXPECT_EQ(package->GetKind(), OOXML::PackageWordProcessing);
    EXPECT_TRUE(package->GetPackageInfo());
  }
  // A compound file that is no protected package is no package at all.
  auto package = MakeRef<OOXML::CPackage>();
  // The refusal comes from Open itself: a compound file without a protected package must not be
  // reported as PackageProtected and then wait for a password.
  EXPECT_EQ(ErrorOf([&] { package->Open(StreamOf(ReadFileBytes(OfficeFixture("plain-v4.cfb"))).Get()); }),
            ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::CFB
