/*
 * Exercises the password security handler in both directions: dictionaries built in memory are
 * read for key lengths, permissions and crypt filters, and configured handlers are written to see
 * which version, revision and entries they choose. The fixture creates the objects through the
 * factory of one CTestDom, and its helpers fill a dictionary before Read passes it to a new
 * handler. Tests that change a dictionary read it again instead of reusing the earlier handler. A
 * final test covers the comparison of version texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/security/handlers/security_password.h"
#include "tests/security/security_fixtures.h"

namespace TQ {
namespace PDF {
namespace {

using Test::BuildTrailer;
using Test::CTestDom;
using Test::Name;
using Test::Number;
using Test::String;
using TQ::Test::AStr;
using TQ::Test::ErrorOf;

class StandardSecurityTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.Factory(); }

  // A minimal Encrypt dictionary of V and R, with an O and U of 32 bytes.
  IDictionary* Encrypt(int32_t v, int32_t r) {
    IDictionary* d = F()->CreateDictionary(nullptr, true);
    d->Set("Filter", Name(F(), "Standard"));
    d->Set("V", Number(F(), v));
    d->Set("R", Number(F(), r));
    d->Set("P", Number(F(), -4));
    // Filler bytes that stand for no password. Read accepts them because it takes in the entries
    // without unlocking the document.
    d->Set("O", String(F(), std::string(32, 'o')));
    d->Set("U", String(F(), std::string(32, 'u')));
    return d;
  }
  // Makes CF on the first call and adds to it afterwards, so several filters can share one
  // dictionary. It does not select the filter: the caller still has to set StrF, StmF or EFF. A
  // negative length leaves Length out.
  IDictionary* CryptFilter(IDictionary* encrypt, const char* name, const char* method, int32_t length) {
    IDictionary* cf = encrypt->GetDictionary("CF");
    if (!cf) {
      cf = F()->CreateDictionary(nullptr, true);
      encrypt->Set("CF", cf);
    }
    IDictionary* filter = F()->CreateDictionary(nullptr, true);
    filter->Set("CFM", Name(F(), method));
    if (length >= 0) filter->Set("Length", Number(F(), length));
    cf->Set(name, filter);
    return filter;
  }
  SecurityHandlerPtr<CSecurityPassword> Read(IDictionary* encrypt) {
    SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
    handler->Read(encrypt, nullptr);
    return handler;
  }

  // gtest builds a new fixture for each test, so no object passes from one test to another.
  CTestDom dom;
};

TEST_F(StandardSecurityTest, KeyLengthsFromTheFileAreReadAndKeptInRange) {
  // Without crypt filters the length is in bits, cut to a multiple of 8 and held between 40 and
  // 128: 44 gives 40, 0x1F8 (504) gives 128, and 16 is raised to 40. For V2 filters a small value
  // counts as bytes, so 16 gives 128 and 5 gives 40, while 128 is taken as bits. AESV2 and AESV3
  // ignore the entry and use 128 and 256.
  struct Case {
    const char* name;
    int32_t v, r;
    const char* method;  // null: no CF (V 1 and 2)
    int32_t length;      // -1: absent
    int32_t expected;
  } cases[] = {
      {"V2 128", 2, 3, nullptr, 128, 128},     {"V2 44", 2, 3, nullptr, 44, 40},
      {"V2 absent", 2, 3, nullptr, -1, 40},    {"V2 too long", 2, 3, nullptr, 0x1F8, 128},
      {"V2 bytes", 2, 3, nullptr, 16, 40},     {"RC4 bytes", 4, 4, "V2", 16, 128},
      {"RC4 bits", 4, 4, "V2", 128, 128},      {"RC4 absent", 4, 4, "V2", -1, 128},
      {"RC4 5 bytes", 4, 4, "V2", 5, 40},      {"RC4 too long", 4, 4, "V2", 32, 128},
      {"AESV2 odd", 4, 4, "AESV2", 5, 128},    {"AESV2 absent", 4, 4, "AESV2", -1, 128},
      {"AESV3 bits", 5, 6, "AESV3", 256, 256}, {"AESV3 short", 5, 6, "AESV3", 16, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* encrypt = Encrypt(c.v, c.r);
    // The length goes into the filter when there is one, otherwise into the Encrypt dictionary
    // itself, and -1 writes neither.
    if (c.method) {
      CryptFilter(encrypt, "StdCF", c.method, c.length);
      encrypt->Set("StrF", Name(F(), "StdCF"));
      encrypt->Set("StmF", Name(F(), "StdCF"));
    } else if (c.length >= 0) {
      encrypt->Set("Length", Number(F(), c.length));
    }
    SecurityHandlerPtr<CSecurityPassword> handler = Read(encrypt);
    EXPECT_EQ(handler->GetFileKeyLength(), c.expected);
    // Read handlers with crypt filters report the key their string filter holds: none yet.
    EXPECT_EQ(handler->GetKeyLength(), c.method ? 0 : c.expected);
  }
}

TEST_F(StandardSecurityTest, UnsupportedVersionRevisionPairsAreRefused) {
  // Several pairs join halves that are accepted elsewhere: V 4 works with R 4 and R 3 works with V
  // 2, yet 4/3 must fail. The check therefore has to look at the pair, not at each number alone.
  const int32_t pairs[][2] = {{0, 0}, {1, 4}, {3, 3}, {4, 3}, {4, 5}, {5, 4}, {6, 6}, {2, 7}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + "/" + std::to_string(p[1]));
    EXPECT_EQ(ErrorOf([&] { Read(Encrypt(p[0], p[1])); }), ErrorDocSecurity);
  }
}

TEST_F(StandardSecurityTest, PermissionsReadTheSameSignedOrUnsigned) {
  // Each negative value is paired with its unsigned 32-bit twin: -4 and 4294967292 are both
  // 0xFFFFFFFC, and -3904 and 4294963392 are both 0xFFFFF0C0. Masked with 0xF3C, the first pair
  // gives 0xF3C and the second gives 0.
  for (double p : {-4.0, 4294967292.0, -3904.0, 4294963392.0}) {
    SCOPED_TRACE(p);
    IDictionary* encrypt = Encrypt(2, 3);
    encrypt->Set("P", Number(F(), p));
    SecurityHandlerPtr<CSecurityPassword> handler = Read(encrypt);
    EXPECT_EQ(handler->GetPermissions(), p == -4.0 || p == 4294967292.0 ? 0xF3Cu : 0u);
    // Even with each permission bit granted there is no full access, because no password has been
    // given.
    EXPECT_FALSE(handler->HasFullAccess());
  }
}

TEST_F(StandardSecurityTest, CryptFiltersAreChosenByStrfStmfAndEff) {
  IDictionary* encrypt = Encrypt(4, 4);
  CryptFilter(encrypt, "StdCF", "AESV2", 16);
  CryptFilter(encrypt, "Other", "V2", 16);
  CryptFilter(encrypt, "Unknown", "FancyCrypt", 16);
  encrypt->Set("StrF", Name(F(), "Identity"));
  encrypt->Set("StmF", Name(F(), "StdCF"));
  SecurityHandlerPtr<CSecurityPassword> handler = Read(encrypt);

  ASSERT_NE(handler->GetCryptFilter(CryptDataString), nullptr);
  EXPECT_TRUE(handler->GetCryptFilter(CryptDataString)->IsIdentity());
  // The handler's algorithm follows the string filter. It is CryptNone here although streams use
  // AESV2.
  EXPECT_EQ(handler->GetAlgorithm(), CryptNone);
  EXPECT_EQ(handler->GetKeyLength(), 0);
  EXPECT_EQ(handler->GetCryptFilter(CryptDataStream), handler->GetCryptFilterByName("StdCF"));
  // Metadata follows the stream filter as long as EncryptMetadata is not false; further down,
  // false turns it into an identity filter.
  EXPECT_EQ(handler->GetCryptFilter(CryptDataMetadata), handler->GetCryptFilterByName("StdCF"));
  // Without EFF, embedded files follow StmF; with it, they follow EFF.
  EXPECT_EQ(handler->GetCryptFilter(CryptDataEmbeddedFile), handler->GetCryptFilterByName("StdCF"));
  // An unknown method does not fail the read. The filter is dropped, and looking it up by name
  // gives null.
  EXPECT_EQ(handler->GetCryptFilterByName("Unknown"), nullptr);

  encrypt->Set("EFF", Name(F(), "Other"));
  encrypt->Set("EncryptMetadata", F()->CreateBoolean(false, true, false));
  handler = Read(encrypt);
  EXPECT_EQ(handler->GetCryptFilter(CryptDataEmbeddedFile), handler->GetCryptFilterByName("Other"));
  EXPECT_TRUE(handler->GetCryptFilter(CryptDataMetadata)->IsIdentity());
  // A name that CF lacks means no filter: the data is not encrypted.
  encrypt->Set("StmF", Name(F(), "Missing"));
  handler = Read(encrypt);
  // Null here differs from the name Identity, which gives a filter object whose IsIdentity is
  // true. Callers have to handle both forms of unencrypted data.
  EXPECT_EQ(handler->GetCryptFilter(CryptDataStream), nullptr);
}

TEST_F(StandardSecurityTest, ConfigurationIsCheckedAgainstTheHandlerAndAlgorithm) {
  SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
  EXPECT_EQ(handler->GetAlgorithm(), CryptAES);
  EXPECT_EQ(handler->GetKeyLength(), 256);
  EXPECT_TRUE(handler->HasFullAccess());
  EXPECT_EQ(handler->GetPermissions(), 0xF3Cu);
  // 64 is not a key length at all, hence a bad parameter. 40 is a real length that the current AES
  // setting cannot use, hence a wrong use.
  EXPECT_EQ(ErrorOf([&] { handler->SetKeyLength(64); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { handler->SetKeyLength(40); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { handler->SetAlgorithm(3); }), ErrorInvalidParam);
  handler->SetAlgorithm(CryptRC4);
  EXPECT_EQ(handler->GetKeyLength(), 128);  // the AES-256 default does not fit RC4
  EXPECT_EQ(ErrorOf([&] { handler->SetKeyLength(256); }), ErrorInvalidUse);
  handler->SetKeyLength(40);
  // Changing the algorithm repairs a length that no longer fits: 40 is too short for AES and
  // becomes 128, not the initial 256.
  handler->SetAlgorithm(CryptAES);
  EXPECT_EQ(handler->GetKeyLength(), 128);
  // Too large a length is lowered to 256 instead of being refused as 64 was.
  handler->SetKeyLength(512);
  EXPECT_EQ(handler->GetKeyLength(), 256);
  // Bits outside 0xF3C are dropped without an error.
  handler->SetPermissions(0xFFFFFFFF);
  EXPECT_EQ(handler->GetPermissions(), 0xF3Cu);

  // A handler filled from a dictionary can no longer be configured or written. SetPermissions
  // reports ErrorDocSecurity, unlike the other calls, on this handler that lacks full access.
  SecurityHandlerPtr<CSecurityPassword> read = Read(Encrypt(2, 3));
  EXPECT_EQ(ErrorOf([&] { read->SetAlgorithm(CryptRC4); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { read->SetKeyLength(128); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { read->SetEncryptMetadata(false); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { read->SetPermissions(0); }), ErrorDocSecurity);
  AString version = AStr("1.7");
  int32_t level = 0;
  EXPECT_EQ(ErrorOf([&] { read->Write(BuildTrailer(F(), "id"), version, level, false); }), ErrorInvalidUse);
}

TEST_F(StandardSecurityTest, WritingChoosesVersionRevisionAndRaisesTheFileVersion) {
  // P is the permissions with the bits of 0xFFFFF0C0 added, read as signed: 0xE3C becomes
  // 0xFFFFFEFC, which is -260. Clearing 0x4 keeps revision 2, while clearing 0x100 needs revision
  // 3. The file version is raised when the encryption needs it and is otherwise kept, so 2.0 stays
  // at 2.0 with level 0 while 1.4 with AES-256 becomes 1.7 level 8.
  struct Case {
    const char* name;
    int32_t algorithm, bits;
    uint32_t permissions;
    bool metadata;
    const char* version;
    int32_t level;
    int32_t v, r;
    const char* method;  // CFM, or null without crypt filters
    int32_t p;
    const char* newVersion;
    int32_t newLevel;
  } cases[] = {
      {"rc4-40 all", CryptRC4, 40, 0xF3C, true, "1.3", 0, 1, 2, nullptr, -4, "1.3", 0},
      {"rc4-40 no print", CryptRC4, 40, 0xF38, true, "1.3", 0, 1, 2, nullptr, -8, "1.3", 0},
      {"rc4-40 no fill", CryptRC4, 40, 0xE3C, true, "1.4", 0, 1, 3, nullptr, -260, "1.4", 0},
      {"rc4-128", CryptRC4, 128, 0xF3C, true, "1.3", 0, 2, 3, nullptr, -4, "1.4", 0},
      {"rc4-128 clear metadata", CryptRC4, 128, 0xF3C, false, "1.4", 0, 4, 4, "V2", -4, "1.5", 0},
      {"aes-128", CryptAES, 128, 0xF3C, true, "1.4", 0, 4, 4, "AESV2", -4, "1.6", 0},
      {"aes-256 on 1.7", CryptAES, 256, 0xF3C, true, "1.7", 0, 5, 6, "AESV3", -4, "1.7", 8},
      {"aes-256 on 1.7 level 3", CryptAES, 256, 0xF3C, true, "1.7", 3, 5, 6, "AESV3", -4, "1.7", 8},
      {"aes-256 on 1.4", CryptAES, 256, 0x4, true, "1.4", 0, 5, 6, "AESV3", -3900, "1.7", 8},
      {"aes-256 on 2.0", CryptAES, 256, 0xF3C, false, "2.0", 0, 5, 6, "AESV3", -4, "2.0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
    // The algorithm must come before the key length: a new handler starts with AES and would
    // refuse the 40 bits of the first rows.
    handler->SetAlgorithm(c.algorithm);
    handler->SetKeyLength(c.bits);
    handler->SetPermissions(c.permissions);
    handler->SetEncryptMetadata(c.metadata);
    handler->SetUserPassword(u"u");
    handler->SetOwnerPassword(u"o");
    // Write changes version and level in place, so it gets copies and the table keeps its starting
    // values.
    AString version = AStr(c.version);
    int32_t level = c.level;
    IDictionary* encrypt = handler->Write(BuildTrailer(F(), "0123456789abcdef"), version, level, false);
    ASSERT_NE(encrypt, nullptr);
    EXPECT_EQ(encrypt->GetNumeric("V")->GetInt(), c.v);
    EXPECT_EQ(encrypt->GetNumeric("R")->GetInt(), c.r);
    EXPECT_EQ(encrypt->GetNumeric("P")->GetInt(), c.p);
    EXPECT_EQ(encrypt->GetNumeric("Length")->GetInt(), c.bits);
    EXPECT_EQ(encrypt->GetName("Filter")->GetValue(), AStr("Standard"));
    EXPECT_EQ(version, AStr(c.newVersion));
    EXPECT_EQ(level, c.newLevel);
    EXPECT_TRUE(handler->HasFileKey());
    IDictionary* filters = encrypt->GetDictionary("CF");
    if (c.method) {
      ASSERT_NE(filters, nullptr);
      IDictionary* std = filters->GetDictionary("StdCF");
      ASSERT_NE(std, nullptr);
      EXPECT_EQ(std->GetName("CFM")->GetValue(), AStr(c.method));
      // The same key length appears in two units: bits in the Encrypt dictionary, bytes in the
      // filter, such as 256 and 32.
      EXPECT_EQ(std->GetNumeric("Length")->GetInt(), c.bits / 8);
      EXPECT_EQ(encrypt->GetName("StrF")->GetValue(), AStr("StdCF"));
      EXPECT_EQ(encrypt->GetName("StmF")->GetValue(), AStr("StdCF"));
      // Without EFF, embedded files follow StmF and so are encrypted like other streams.
      EXPECT_EQ(encrypt->GetName("EFF"), nullptr);
      IBoolean* metadata = encrypt->GetBoolean("EncryptMetadata");
      // The entry is written just when metadata stays clear, since its absence means true. The
      // writing handler then has no metadata filter at all, whereas a reading handler reports an
      // identity filter.
      EXPECT_EQ(metadata != nullptr, !c.metadata);
      EXPECT_EQ(handler->GetCryptFilter(CryptDataMetadata) == nullptr, !c.metadata);
    } else {
      EXPECT_EQ(filters, nullptr);
    }
    EXPECT_EQ(encrypt->GetString("OE") != nullptr, c.r == 6);
    // Revision 6 stores a 32-byte hash followed by two 8-byte salts, 48 bytes in all.
    EXPECT_EQ(encrypt->GetString("U")->GetValue().size(), c.r == 6 ? 48u : 32u);
  }
}

TEST_F(StandardSecurityTest, VersionTextsCompareByTheirFirstThreeCharactersThenLength) {
  EXPECT_LT(CompareVersion(AStr("1.4"), "1.6"), 0);
  EXPECT_EQ(CompareVersion(AStr("1.7"), "1.7"), 0);
  EXPECT_GT(CompareVersion(AStr("2.0"), "1.7"), 0);
  EXPECT_LT(CompareVersion(AStr(""), "1.4"), 0);
  // The first three characters are equal, so the longer text counts as the greater one.
  EXPECT_GT(CompareVersion(AStr("1.7x"), "1.7"), 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
