/*
 * Opens encrypted sample files with their passwords, writes new security and reads it back, and
 * has qpdf judge complete files. For reading, a sample becomes an Encrypt dictionary, the handler
 * reads it with the file's ID, and an accepted password yields the file key that the crypt filters
 * need. For writing, the settings and passwords come first, then Write makes the key and the
 * dictionary, and after that the filters encrypt. The tests share the cached samples, which they
 * copy before altering, and two of them share the table of write cases.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/security/handlers/password_verifier.h"
#include "engine/security/handlers/security_password.h"
#include "tests/security/security_fixtures.h"

namespace TQ {
namespace PDF {
namespace {

using Test::BuildEncrypt;
using Test::BuildTrailer;
using Test::CTestDom;
using Test::EncryptedFile;
using Test::FindFile;
using Test::Wide;
using TQ::Test::AStr;
using TQ::Test::ErrorOf;
using TQ::Test::ToHex;

// Loaded at the first call and kept until the process ends, so references into the vector stay
// valid in later tests. It is const: a test that needs a damaged file changes its own copy.
const std::vector<EncryptedFile>& Files() {
  static const std::vector<EncryptedFile> files = Test::LoadEncryptedFiles();
  return files;
}

// Runs raw bytes through a filter from one memory stream to another. The object number has to be
// the one the data was encrypted under, as RC4 and 128-bit AES mix it into the key; the generation
// is taken as 0.
std::string Decrypt(ICryptoFilter* filter, const std::string& raw, uint32_t object) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create(), out = CMemoryStream::Create();
  in->Write(raw.data(), static_cast<uint32_t>(raw.size()));
  // Writing moved the position to the end, and the filter has to read from the start.
  in->Rewind();
  filter->ProcessStream(in.Get(), out.Get(), object, 0);
  std::string bytes(static_cast<size_t>(out->GetSize()), '\0');
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

class PasswordSecurityTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.Factory(); }
  // Gives a handler that has read the file's Encrypt dictionary and ID but has been offered no
  // password, so it has no file key yet. Tests call it again whenever an earlier accepted password
  // would spoil the next check.
  SecurityHandlerPtr<CSecurityPassword> Open(const EncryptedFile& file) {
    SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
    const AString id = AStr(file.id);
    handler->Read(BuildEncrypt(F(), file), &id);
    return handler;
  }

  // A new fixture is built for each test, so dictionaries made by this factory are not shared
  // between tests.
  CTestDom dom;
};

TEST_F(PasswordSecurityTest, FilesOfAPeerOpenWithTheirPasswordsOnly) {
  // Keeps the loop below from passing merely because too few samples were loaded.
  ASSERT_GE(Files().size(), 13u);
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    const WString user = Wide(file.user), owner = Wide(file.owner);

    SecurityHandlerPtr<CSecurityPassword> wrong = Open(file);
    EXPECT_FALSE(wrong->SetUserPassword(u"wrong"));
    EXPECT_FALSE(wrong->SetOwnerPassword(u"wrong"));
    EXPECT_FALSE(wrong->HasFileKey());
    // Without a file key the attempt has to end in an error, not in wrongly decrypted bytes.
    EXPECT_EQ(ErrorOf([&] { Decrypt(wrong->GetCryptFilter(CryptDataStream), file.raw, file.object); }),
              ErrorDocSecurity);

    SecurityHandlerPtr<CSecurityPassword> byUser = Open(file);
    ASSERT_TRUE(byUser->SetUserPassword(user.c_str()));
    EXPECT_FALSE(byUser->HasFullAccess());
    EXPECT_EQ(ToHex(byUser->GetFileKey()), file.key);
    EXPECT_EQ(Decrypt(byUser->GetCryptFilter(CryptDataStream), file.raw, file.object), file.plain);
    // Each password is accepted once.
    EXPECT_FALSE(byUser->SetUserPassword(user.c_str()));
    // Null offers no password but asks whether that one is already known: true for the user's,
    // which was just accepted, and false for the owner's, which was not given.
    EXPECT_TRUE(byUser->SetUserPassword(nullptr));
    EXPECT_FALSE(byUser->SetOwnerPassword(nullptr));

    SecurityHandlerPtr<CSecurityPassword> byOwner = Open(file);
    ASSERT_TRUE(byOwner->SetOwnerPassword(owner.c_str()));
    EXPECT_TRUE(byOwner->HasFullAccess());
    EXPECT_EQ(ToHex(byOwner->GetFileKey()), file.key);
    EXPECT_EQ(Decrypt(byOwner->GetCryptFilter(CryptDataStream), file.raw, file.object), file.plain);

    // P may be stored as a negative number, so it is parsed wide and then cut to 32 bits: -4
    // becomes 0xFFFFFFFC, and the mask leaves 0xF3C. The mask drops the reserved bits, which
    // GetPermissions does not report.
    const uint32_t p = static_cast<uint32_t>(std::stoll(file.numbers.at("P")));
    EXPECT_EQ(byOwner->GetPermissions(), p & 0xF3C);
    // The sample holds the entry as text, and whatever is not "false" counts as true, so a file
    // without the entry has its metadata encrypted. Clear metadata shows up as an identity filter.
    EXPECT_EQ(byOwner->GetEncryptMetadata(), file.encryptMetadata != "false");
    EXPECT_EQ(byOwner->GetCryptFilter(CryptDataMetadata)->IsIdentity(), file.encryptMetadata == "false");

    // The verifier answers as the handler does, and changes nothing.
    ISmartPtr<IPasswordVerifier> verifier = wrong->CreatePasswordVerifier();
    // The verifier comes from the handler that accepted no password, so its answers can't lean on
    // a known key. The second argument of Verify is 0 for the user password and 1 for the owner
    // password; another value such as 2 gives false even for a right password.
    ASSERT_TRUE(verifier);
    EXPECT_TRUE(verifier->Verify(user.c_str(), 0));
    EXPECT_TRUE(verifier->Verify(owner.c_str(), 1));
    EXPECT_FALSE(verifier->Verify(u"wrong", 0));
    EXPECT_FALSE(verifier->Verify(u"wrong", 1));
    EXPECT_FALSE(verifier->Verify(user.c_str(), 1));
    EXPECT_FALSE(verifier->Verify(owner.c_str(), 0));
    EXPECT_FALSE(verifier->Verify(owner.c_str(), 2));
    EXPECT_FALSE(wrong->HasFileKey());
  }
}

TEST_F(PasswordSecurityTest, LongPasswordsCountTheirFirst32BytesOnlyBeforeRevision5) {
  const EncryptedFile& r3 = FindFile(Files(), "r3_long");
  const EncryptedFile& r6 = FindFile(Files(), "r6_long");
  // For the older revision the first 32 bytes followed by other text must still open the file. For
  // revision 6 those 32 bytes alone must fail, because the rest of the password counts too.
  const WString cut3 = Wide(r3.user.substr(0, 32)) + u"anything", cut6 = Wide(r6.user.substr(0, 32));
  EXPECT_TRUE(Open(r3)->SetUserPassword(cut3.c_str()));
  EXPECT_FALSE(Open(r6)->SetUserPassword(cut6.c_str()));
  EXPECT_TRUE(Open(r6)->SetUserPassword(Wide(r6.user).c_str()));
}

TEST_F(PasswordSecurityTest, NonAsciiPasswordsUseCodePage1252OrUtf8ByRevision) {
  // The last letter is the single byte e9 in code page 1252 but the pair c3 a9 in UTF-8; revision
  // 4 takes the first form and revision 6 the second.
  EXPECT_EQ(ToHex(CStandardPassword::Prepare(u"café", 4)), "636166e9");
  EXPECT_EQ(ToHex(CStandardPassword::Prepare(u"café", 6)), "636166c3a9");
  EXPECT_EQ(CStandardPassword::Prepare(u"\u20ac", 3), AStr("\x80"));  // the euro sign of 1252
}

TEST_F(PasswordSecurityTest, SaltedEntriesOfTheWrongSizeAreRefused) {
  const EncryptedFile& file = FindFile(Files(), "r6_aes256");
  struct Case {
    const char* key;
    size_t size;
    bool owner;
  } cases[] = {{"U", 47, false}, {"UE", 31, false}, {"O", 40, true}, {"OE", 33, true}};
  // U and O need at least 48 bytes, a 32-byte hash and two 8-byte salts, so 47 and 40 are too
  // short. UE and OE hold a 32-byte encrypted key, so 31 and 33 are both wrong. Each case spoils
  // one entry and tries the password that depends on it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EncryptedFile broken = file;
    broken.strings[c.key].resize(c.size);
    SecurityHandlerPtr<CSecurityPassword> handler = Open(broken);
    // Open above has to succeed with the broken entry; the error comes when a password is tried.
    // The passwords are the right ones, so a plain false would hide the damage.
    EXPECT_EQ(ErrorOf([&] { c.owner ? handler->SetOwnerPassword(u"o") : handler->SetUserPassword(u"u"); }),
              ErrorDocSecurity);
    ISmartPtr<IPasswordVerifier> verifier = handler->CreatePasswordVerifier();
    EXPECT_EQ(ErrorOf([&] { verifier->Verify(c.owner ? u"o" : u"u", c.owner ? 1 : 0); }), ErrorDocSecurity);
  }
  // Unlike the handler's setters, Verify takes null as a bad parameter and not as a question.
  EXPECT_EQ(ErrorOf([&] { Open(file)->CreatePasswordVerifier()->Verify(nullptr, 0); }), ErrorInvalidParam);
  // A handler that has read no dictionary has nothing to verify against, so it returns an empty
  // pointer.
  EXPECT_FALSE(CSecurityPassword::Create()->CreatePasswordVerifier());
}

TEST_F(PasswordSecurityTest, SaltedEntriesPaddedTo127BytesStillOpen) {
  // Some writers pad U and O of revision 6 to 127 bytes; the owner's hash takes only the first
  // 48 bytes of U.
  EncryptedFile padded = FindFile(Files(), "r6_aes256");
  // Zeros follow the 48 bytes in use. A check for exactly 48 would refuse this file, so U and O
  // have a lower limit, while the sizes of UE and OE are exact.
  padded.strings["U"].resize(127, '\0');
  padded.strings["O"].resize(127, '\0');
  SecurityHandlerPtr<CSecurityPassword> owner = Open(padded);
  ASSERT_TRUE(owner->SetOwnerPassword(u"o"));
  EXPECT_EQ(ToHex(owner->GetFileKey()), padded.key);
  SecurityHandlerPtr<CSecurityPassword> user = Open(padded);
  ASSERT_TRUE(user->SetUserPassword(u"u"));
  EXPECT_EQ(ToHex(user->GetFileKey()), padded.key);
  ISmartPtr<IPasswordVerifier> verifier = user->CreatePasswordVerifier();
  EXPECT_TRUE(verifier->Verify(u"o", 1));
  EXPECT_TRUE(verifier->Verify(u"u", 0));
}

struct WriteCase {
  const char* name;
  int32_t algorithm, bits;
  const char16_t* user;
  const char16_t* owner;
  // Stays within 0xF3C, because the reader has to report the same value back. For example, 0xF38
  // is 0xF3C without the print bit 0x4.
  uint32_t permissions;
  bool metadata;
};

const WriteCase kWrites[] = {
    {"rc4-40 no print", CryptRC4, 40, u"u", u"o", 0xF38, true},
    {"rc4-128", CryptRC4, 128, u"u", u"o", 0xF3C, true},
    {"rc4-128 clear metadata", CryptRC4, 128, u"u", u"o", 0xF3C, false},
    {"aes-128", CryptAES, 128, u"u", u"o", 0x3C, true},
    {"aes-128 clear metadata", CryptAES, 128, u"u", u"o", 0xF3C, false},
    {"aes-256", CryptAES, 256, u"u", u"o", 0x4, true},
    {"aes-256 clear metadata", CryptAES, 256, u"u", u"o", 0xF3C, false},
    {"aes-256 non-ascii", CryptAES, 256, u"café", u"ownér", 0xF3C, true},
    {"rc4-128 non-ascii", CryptRC4, 128, u"café", u"ownér", 0xF3C, true},
    {"aes-256 empty user", CryptAES, 256, u"", u"o", 0xF3C, true},
    {"rc4-128 empty owner", CryptRC4, 128, u"u", u"", 0xF3C, true},
    {"aes-256 empty owner", CryptAES, 256, u"u", u"", 0xF3C, true},
};

// No dictionary is read first, so the passwords are not tested here but kept as the choice for
// Write. There is no file key until Write has run.
SecurityHandlerPtr<CSecurityPassword> NewHandler(const WriteCase& c) {
  SecurityHandlerPtr<CSecurityPassword> handler = CSecurityPassword::Create();
  handler->SetAlgorithm(c.algorithm);
  handler->SetKeyLength(c.bits);
  handler->SetPermissions(c.permissions);
  handler->SetEncryptMetadata(c.metadata);
  handler->SetUserPassword(c.user);
  handler->SetOwnerPassword(c.owner);
  return handler;
}

TEST_F(PasswordSecurityTest, WrittenSecurityOpensAgainWithTheChosenPasswords) {
  const AString id = AStr("0123456789abcdef");
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    SecurityHandlerPtr<CSecurityPassword> writer = NewHandler(c);
    AString version = AStr("1.7");
    int32_t level = 0;
    // Has to come before the filters and GetFileKey are used, since it makes the key. The version
    // and level are passed by reference and may come back changed.
    IDictionary* encrypt = writer->Write(BuildTrailer(F(), id), version, level, false);
    ASSERT_NE(encrypt, nullptr);
    AString text = AStr("a secret string");
    // Encrypts text in place as part of object 8, generation 0. The reader below must give the
    // same two numbers, or the methods with a key for each object would not restore it.
    writer->GetCryptFilter(CryptDataString)->ProcessString(text, 8, 0);

    const bool emptyOwner = !*c.owner;
    SecurityHandlerPtr<CSecurityPassword> reader = CSecurityPassword::Create();
    reader->Read(encrypt, &id);
    EXPECT_FALSE(reader->SetUserPassword(u"wrong"));
    ASSERT_TRUE(reader->SetUserPassword(c.user));
    // Access follows from the method that took the password, not from its text: in the cases with
    // an empty owner the same password also opens the file as owner, yet here it grants user
    // access.
    EXPECT_FALSE(reader->HasFullAccess());
    EXPECT_TRUE(reader->GetFileKey() == writer->GetFileKey());
    reader->GetCryptFilter(CryptDataString)->ProcessString(text, 8, 0);
    EXPECT_EQ(text, AStr("a secret string"));
    EXPECT_EQ(reader->GetPermissions(), c.permissions);

    // A fresh reader is needed for each attempt, as the previous one already holds a key and an
    // accepted password.
    reader = CSecurityPassword::Create();
    reader->Read(encrypt, &id);
    // An empty owner password is replaced by the user password: the empty password never opens
    // the file as its owner while a user password is set.
    if (*c.user) {
      EXPECT_FALSE(reader->SetOwnerPassword(u""));
    }
    reader = CSecurityPassword::Create();
    reader->Read(encrypt, &id);
    // With an empty owner password the user's stands in, so for "rc4-128 empty owner" it is "u"
    // that opens the file as owner.
    ASSERT_TRUE(reader->SetOwnerPassword(emptyOwner ? c.user : c.owner));
    EXPECT_TRUE(reader->HasFullAccess());
    EXPECT_TRUE(reader->GetFileKey() == writer->GetFileKey());
  }
}

TEST_F(PasswordSecurityTest, Revision6PermsHoldPAndTheMetadataFlag) {
  for (bool metadata : {true, false}) {
    SCOPED_TRACE(metadata);
    SecurityHandlerPtr<CSecurityPassword> writer = CSecurityPassword::Create();
    writer->SetPermissions(0x4);
    writer->SetEncryptMetadata(metadata);
    AString version = AStr("2.0");
    int32_t level = 0;
    // No algorithm or password was set, and the dictionary still has a Perms entry, so the
    // handler's defaults lead to revision 6.
    IDictionary* encrypt = writer->Write(BuildTrailer(F(), "id"), version, level, false);
    AString perms = encrypt->GetString("Perms")->GetValue();
    ASSERT_EQ(perms.size(), 16u);
    // Perms is a single 16-byte block encrypted with the file key in ECB mode, so it decrypts
    // without a vector or padding.
    Encoders::CEncoderAES aes(false, Encoders::AesModeECB);
    aes.ProcessString(perms, writer->GetFileKey());
    // Permission 0x4 with the reserved bits is 0xFFFFF0C4, stored low byte first as c4 f0 ff ff,
    // then four ff bytes, T (54) or F (46), and "adb". The last four bytes are random and are left
    // out.
    EXPECT_EQ(ToHex(perms.substr(0, 12)),
              std::string("c4f0ffffffffffff") + (metadata ? "54" : "46") + "616462");
  }
}

TEST_F(PasswordSecurityTest, CopyForSavingKeepsSecurityKeyAndDictionaryUntilChanged) {
  for (const char* name : {"r2_rc4_40", "r4_aes128_cleartext", "r5_aes256", "r6_aes256"}) {
    SCOPED_TRACE(name);
    const EncryptedFile& file = FindFile(Files(), name);
    SecurityHandlerPtr<CSecurityPassword> read = Open(file);
    // Both passwords are given so that the copy knows both; the two null calls below check that it
    // does.
    ASSERT_TRUE(read->SetUserPassword(Wide(file.user).c_str()));
    ASSERT_TRUE(read->SetOwnerPassword(Wide(file.owner).c_str()));

    SecurityHandlerPtr<CSecurityPassword> copy = read->CopyForSaving();
    EXPECT_TRUE(copy->SetOwnerPassword(nullptr));
    EXPECT_TRUE(copy->SetUserPassword(nullptr));
    EXPECT_EQ(copy->GetPermissions(), read->GetPermissions());
    EXPECT_EQ(copy->GetEncryptMetadata(), read->GetEncryptMetadata());

    IDictionary* trailer = BuildTrailer(F(), file.id);
    // The second round shows that saving does not itself count as a change: the key and the
    // strings must come out the same again.
    for (int save = 0; save < 2; ++save) {
      AString version = AStr("1.7");
      int32_t level = 0;
      IDictionary* encrypt = copy->Write(trailer, version, level, false);
      EXPECT_EQ(ToHex(copy->GetFileKey()), file.key);
      for (const auto& [key, value] : file.strings)
        EXPECT_EQ(encrypt->GetString(key)->GetValue(), AStr(value));
      EXPECT_EQ(encrypt->GetNumeric("P")->GetInt(), std::stoi(file.numbers.at("P")));
      EXPECT_EQ(encrypt->GetNumeric("R")->GetInt(), std::stoi(file.numbers.at("R")));
      // The older revisions' streams decrypt with the writer's key, so an appended revision
      // and the old ones share one Encrypt dictionary.
      SecurityHandlerPtr<CSecurityPassword> again = CSecurityPassword::Create();
      const AString id = AStr(file.id);
      again->Read(encrypt, &id);
      ASSERT_TRUE(again->SetUserPassword(Wide(file.user).c_str()));
      EXPECT_EQ(Decrypt(again->GetCryptFilter(CryptDataStream), file.raw, file.object), file.plain);
    }

    // A change of security makes a new key.
    copy->SetPermissions(PermissionPrint);
    AString version = AStr("1.7");
    int32_t level = 0;
    IDictionary* encrypt = copy->Write(trailer, version, level, false);
    // A kept key would not do here: up to revision 4 the permissions are hashed into the key, so
    // the old key would not match the new P.
    EXPECT_NE(ToHex(copy->GetFileKey()), file.key);
    // P also carries reserved bits, so it is masked before it is compared.
    EXPECT_EQ(encrypt->GetNumeric("P")->GetInt() & 0xF3C, static_cast<int32_t>(PermissionPrint));
    // Revision 5 is never written anew.
    EXPECT_NE(encrypt->GetNumeric("R")->GetInt(), 5);
  }
}

TEST_F(PasswordSecurityTest, CopyForSavingWithoutKeyOrWithANewIdComputesAnew) {
  const EncryptedFile& file = FindFile(Files(), "r3_rc4_128");
  SecurityHandlerPtr<CSecurityPassword> read = Open(file);
  ASSERT_TRUE(read->SetUserPassword(u"u"));
  ASSERT_TRUE(read->SetOwnerPassword(u"o"));
  SecurityHandlerPtr<CSecurityPassword> copy = read->CopyForSaving();
  AString version = AStr("1.7");
  int32_t level = 0;
  const AString newId = AStr("another document");
  // Revision 3 hashes the document ID into the key. Keeping the old key under the new ID would
  // give a file that its passwords can't open, so both the key and the entries are computed again.
  IDictionary* encrypt = copy->Write(BuildTrailer(F(), newId), version, level, false);
  EXPECT_NE(ToHex(copy->GetFileKey()), file.key);
  SecurityHandlerPtr<CSecurityPassword> again = CSecurityPassword::Create();
  again->Read(encrypt, &newId);
  // The copy was given no password by this test, so the owner's must have come over from the
  // handler it was made from.
  EXPECT_TRUE(again->SetOwnerPassword(u"o"));
  EXPECT_EQ(again->GetPermissions(), read->GetPermissions());

  // A read handler whose strings pass unencrypted copies its stream method.
  EncryptedFile identityStrings = FindFile(Files(), "r4_aes128");
  identityStrings.names["StrF"] = "Identity";
  SecurityHandlerPtr<CSecurityPassword> mixed = Open(identityStrings);
  // GetAlgorithm follows the strings, which are not encrypted here. Had the copy taken that
  // answer, saving would have dropped the encryption of the streams too. No password is needed for
  // this.
  EXPECT_EQ(mixed->GetAlgorithm(), CryptNone);
  EXPECT_EQ(mixed->CopyForSaving()->GetAlgorithm(), CryptAES);
}

// The peer tool, when installed, checks files made with the written security.
class PeerCheck {
 public:
  static bool Available() { return std::system("qpdf --version > /dev/null 2>&1") == 0; }

  // Output and exit status of a command.
  static int Run(const std::string& command, std::string& output) {
    // Standard error is merged into the output, so a caller that compares the whole output also
    // notices warnings. The result is -1 when the pipe can't be opened or the command did not exit
    // normally.
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Waits for the command to end, so it comes after the pipe has been read empty; a command
    // blocked on a full pipe would not finish.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Appends an object in PDF syntax, calling itself for dictionary values. The text goes to a
// parameter because FAIL needs a function that returns void. Nothing is encrypted here, as the
// strings of an Encrypt dictionary have to stay readable without the key.
void WriteObject(std::string& out, IObject* object) {
  switch (object->GetType()) {
    case ObjectName:
      out += "/" + std::string(static_cast<IName*>(object)->GetValue());
      break;
    case ObjectNumeric:
      // Written as an integer, which suits the numbers of an Encrypt dictionary; a fraction would
      // be lost.
      out += std::to_string(static_cast<INumeric*>(object)->GetInt());
      break;
    case ObjectBoolean:
      out += static_cast<IBoolean*>(object)->GetValue() ? "true" : "false";
      break;
    case ObjectString:
      // Hexadecimal form needs no escapes, although U and O hold arbitrary bytes such as
      // parentheses or backslashes.
      out += "<" + ToHex(static_cast<IString*>(object)->GetValue()) + ">";
      break;
    case ObjectDictionary: {
      auto* d = static_cast<IDictionary*>(object);
      out += "<<";
      for (uint32_t i = 0; i < d->GetCount(); ++i) {
        out += " /" + std::string(d->GetEntryAt(i)->first) + " ";
        WriteObject(out, d->GetEntryAt(i)->second);
      }
      out += " >>";
      break;
    }
    default:
      FAIL() << "unexpected type";
  }
}

// A one-page file whose content stream, title and XMP metadata are encrypted by `handler`.
std::string MakeFile(CSecurityPassword* handler, IObjectFactory* factory, const std::string& id,
                     const std::string& content, AString& version, int32_t& level) {
  // Goes first, because the filters need its key, the header needs the version and the catalog
  // needs the level.
  IDictionary* encrypt = handler->Write(BuildTrailer(factory, AStr(id)), version, level, false);
  auto crypt = [&](int32_t kind, const std::string& data, uint32_t object) {
    ICryptoFilter* filter = handler->GetCryptFilter(kind);
    // Where the handler has no filter for this kind of data, it goes into the file as it is.
    if (!filter) return data;
    AString text = AStr(data);
    filter->ProcessString(text, object, 0);
    return std::string(text.data(), text.size());
  };
  // The numbers 4, 7 and 6 given to crypt must match the places in the objects array below: a
  // reader derives the key from the number it finds in the file.
  const std::string stream = crypt(CryptDataStream, content, 4);
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const std::string metadata = crypt(CryptDataMetadata, xmp, 7);
  std::string extensions;
  // Level 0 means that the version alone describes the encryption, so the catalog gets no
  // extension entry.
  if (level)
    extensions =
        " /Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel " + std::to_string(level) + " >> >>";
  std::string encryptText;
  WriteObject(encryptText, encrypt);
  // The entry at index i becomes object i + 1, and the references in the text rely on that order.
  // Lengths are taken after encryption, since AES adds a vector and padding to the data.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R" + extensions + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      ">> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title <" + ToHex(AStr(crypt(CryptDataString, "Encrypted title", 6))) + "> >>",
      "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(metadata.size()) + " >>\nstream\n" +
          metadata + "\nendstream",
      encryptText,
  };
  // The comment of four bytes above 127 tells programs that the file is binary.
  std::string out = "%PDF-" + std::string(version) + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    // Taken before the object is appended, so it is the byte position of its "n 0 obj" line, which
    // the cross-reference table needs.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // Nine entries: the free object 0 and the eight above. Adding an object means changing this
  // count and the Size in the trailer.
  out += "xref\n0 9\n0000000000 65535 f \n";
  char line[32];
  for (size_t o : offsets) {
    // Each entry must be exactly 20 bytes, 10 + 1 + 5 + 1 + 1 plus a space and a newline, so the
    // space before the newline is needed.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  // The ID has to be the one given to Write, as the older revisions hash it into the key. It is
  // not encrypted, since it is needed before there is a key.
  out += "trailer\n<< /Size 9 /Root 1 0 R /Info 6 0 R /Encrypt 8 0 R /ID [<" + ToHex(AStr(id)) + "> <" +
         ToHex(AStr(id)) + ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

TEST_F(PasswordSecurityTest, FilesWrittenWithEachMethodPassThePeersChecks) {
  if (!PeerCheck::Available()) GTEST_SKIP() << "qpdf is not installed";
  // mkdtemp replaces the six X characters in place, so this has to be a writable array.
  char folder[] = "/tmp/tq-security-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello encrypted world) Tj ET";
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    SecurityHandlerPtr<CSecurityPassword> writer = NewHandler(c);
    AString version = AStr("1.3");
    int32_t level = 0;
    const std::string path = std::string(folder) + "/out.pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // qpdf opens it. Binary mode keeps the offsets true.
    std::ofstream(path, std::ios::binary)
        << MakeFile(writer.get(), F(), "0123456789abcdef", content, version, level);

    // Passwords go to qpdf as UTF-8 whatever the method, so the RC4 cases don't use the code page
    // bytes here. The quotes keep the shell from changing the argument; the passwords in the table
    // contain no single quote.
    auto arg = [](const char16_t* password) {
      return "'--password=" + std::string(CStandardPassword::Prepare(password, 6)) + "'";
    };
    const std::string user = arg(c.user), owner = arg(*c.owner ? c.owner : c.user);
    std::string output;
    EXPECT_EQ(PeerCheck::Run("qpdf --check " + user + " " + path, output), 0) << output;
    ASSERT_EQ(PeerCheck::Run("qpdf --show-encryption " + owner + " " + path, output), 0) << output;
    const int32_t r = writer->GetRevision();
    EXPECT_NE(output.find("R = " + std::to_string(r) + "\n"), std::string::npos) << output;
    // The two lowest bits are cleared and the reserved ones set, and the result is printed as
    // signed: 0xF38 gives 0xFFFFFFF8, which is -8.
    const int32_t p = static_cast<int32_t>((c.permissions & ~3u) | 0xFFFFF0C0u);
    EXPECT_NE(output.find("P = " + std::to_string(p) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Supplied password is owner password"), std::string::npos) << output;
    ASSERT_EQ(PeerCheck::Run("qpdf " + user + " --show-object=4 --filtered-stream-data " + path, output), 0);
    // An exact match also means that qpdf printed no warning, as Run would have mixed it into the
    // output.
    EXPECT_EQ(output, content);
    ASSERT_EQ(PeerCheck::Run("qpdf " + user + " --show-object=6 " + path, output), 0);
    EXPECT_NE(output.find("Encrypted title"), std::string::npos) << output;
    if (r == 6) {
      EXPECT_EQ(level, 8);
    }
    // rmdir below works only on an empty folder.
    std::remove(path.c_str());
  }
  rmdir(folder);
}

TEST_F(PasswordSecurityTest, NoLogLineCarriesAPasswordOrKey) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  // The log is shared by the whole process, so its level is put back after the capture.
  const int32_t level = log->GetLevel();
  log->SetLevel(6);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  std::string keys;
  for (const char* name : {"r3_long", "r6_long", "r4_non_ascii"}) {
    const EncryptedFile& file = FindFile(Files(), name);
    SecurityHandlerPtr<CSecurityPassword> handler = Open(file);
    handler->SetUserPassword(Wide(file.user).c_str());
    handler->SetOwnerPassword(Wide(file.owner).c_str());
    // Keys are collected as hexadecimal, each followed by a space; the loop at the end relies on
    // that space after the last one too.
    keys += file.key + " ";
    SecurityHandlerPtr<CSecurityPassword> copy = handler->CopyForSaving();
    // Changing the permissions forces a new key, so the writing path has a fresh secret to keep
    // out of the log as well.
    copy->SetPermissions(0);
    AString version = AStr("1.7");
    int32_t extension = 0;
    copy->Write(BuildTrailer(F(), "id"), version, extension, false);
    keys += ToHex(copy->GetFileKey()) + " ";
  }
  const std::string output = testing::internal::GetCapturedStderr();
  log->SetLevel(level);
  // These two lines must be present: with an empty log the searches for secrets below would pass
  // without proving anything.
  EXPECT_NE(output.find("User password is valid."), std::string::npos) << output;
  EXPECT_NE(output.find("TQ::PDF::CSecurityPassword::TestOwnerPassword"), std::string::npos);
  // Parts of passwords are enough to give one away, and plain ASCII beginnings are found whatever
  // the encoding of the rest. The search minds case, so the method name with "Owner" does not
  // match "own".
  for (const char* secret : {"0123456789", "owner-", "caf", "own"})
    EXPECT_EQ(output.find(secret), std::string::npos) << secret;
  std::string hex;
  // Turns the whole log into hexadecimal, so that a key written as raw bytes is found by the same
  // text as one written in digits.
  for (char ch : output) hex += ToHex(&ch, 1);
  size_t start = 0;
  while (start < keys.size()) {
    const size_t end = keys.find(' ', start);
    const std::string key = keys.substr(start, end - start);
    // The first 16 digits, or 8 bytes, are compared, so a shortened key is caught too. The first
    // search finds raw bytes and the second printed digits.
    EXPECT_EQ(hex.find(key.substr(0, 16)), std::string::npos);
    EXPECT_EQ(output.find(key.substr(0, 16)), std::string::npos);
    start = end + 1;
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
