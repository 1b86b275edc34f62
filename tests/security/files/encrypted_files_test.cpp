// Encrypted files written by qpdf and mutool in every method, opened through the document:
// passwords, file keys, decrypted strings and streams, attachments and permissions agree with
// what qpdf reports.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/security/handlers/password_verifier.h"
#include "engine/security/handlers/security_password.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// Read once and shared by the tests of this file. They loop over the list, so an empty one would
// let them pass without testing anything; TheFixturesAreThere guards against that.
const std::vector<EncryptedFile>& Files() {
  static const std::vector<EncryptedFile> files = LoadEncryptedFiles();
  return files;
}

// Stream object number -> the data qpdf decoded.
std::map<uint32_t, std::string> ExpectedStreams(const EncryptedFile& file) {
  std::map<uint32_t, std::string> streams;
  for (const auto& entry :
       std::filesystem::directory_iterator(EncryptedFixtureDir() + "/" + file.name + ".streams")) {
    // The stem of "12.bin" is "12", so it holds object 12. A name that does not start with a
    // number makes stoul throw, as a missing folder does for directory_iterator, so a broken
    // fixture cannot go unnoticed.
    const auto number = static_cast<uint32_t>(std::stoul(entry.path().stem().string()));
    streams[number] = ReadFileBytes(entry.path().string());
  }
  return streams;
}

std::string FileKeyOf(CDom& dom) {
  auto* handler = dynamic_cast<CSecurityPassword*>(dom.GetSecurity().GetReadHandler());
  // Another kind of handler gives an empty text, so the comparison of keys fails instead of using
  // a null pointer.
  if (!handler) return {};
  const ByteBuffer& key = handler->GetFileKey();
  return ToHexText(key.Data(), key.Size());
}

TEST(EncryptedFiles, TheFixturesAreThere) { ASSERT_GE(Files().size(), 19u) << EncryptedFixtureDir(); }

// Tries a wrong password in both roles, then reads each stream qpdf listed: a read must either
// fail with the engine's security error or turn out to be a stream stored in clear.
TEST(EncryptedFiles, AWrongPasswordOpensNothingAndReadsFailWithDocSecurity) {
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ASSERT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityPassword);
    IPasswordSecurity* security = PasswordOf(*dom);
    EXPECT_FALSE(security->SetUserPassword(u"wrong"));
    EXPECT_FALSE(security->SetOwnerPassword(u"wrong"));
    EXPECT_FALSE(dom->GetSecurity().GetReadHandler()->HasFileKey());
    EXPECT_FALSE(dom->GetSecurity().CanDecrypt());
    for (const auto& [number, expected] : ExpectedStreams(file)) {
      int32_t error = 0;
      const std::string data = DecodedObject(*dom, number, &error);
      // Cross-reference streams are stored in clear; everything else stays unreadable.
      if (error == 0) {
        // An error of 0 alone proves nothing, as the bytes could be undecrypted data passed off as
        // decoded; the stream's Type must explain why it was readable. A stream without a Type
        // counts as encrypted.
        IObject* object = Sample::ResolveObject(*dom, {number, 0});
        IName* type = static_cast<IDictionary*>(object)->GetName("Type");
        // Clear metadata is accepted just for fixtures with "clear" in their name, so a new
        // fixture with readable metadata has to follow that naming.
        const bool clear =
            type && (type->GetValue() == "XRef" ||
                     (type->GetValue() == "Metadata" && file.name.find("clear") != std::string::npos));
        EXPECT_TRUE(clear) << number;
      } else {
        EXPECT_EQ(error, ErrorDocSecurity) << number;
      }
    }
  }
}

// Compares what the user password opens with qpdf's results: file key, permissions, each listed
// stream, the attachment and the title.
TEST(EncryptedFiles, TheUserPasswordDecryptsEverythingWithoutFullAccess) {
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    IPasswordSecurity* security = PasswordOf(*dom);
    ASSERT_TRUE(security->SetUserPassword(Utf16(file.user).c_str()));
    // Each password is accepted once.
    EXPECT_FALSE(security->SetUserPassword(Utf16(file.user).c_str()));
    EXPECT_FALSE(security->HasFullAccess());
    EXPECT_EQ(FileKeyOf(*dom), file.key);
    // P is signed in the file. The cast keeps its bits, so -4 becomes 0xFFFFFFFC, and the mask
    // drops the bits that are no permissions of the engine.
    EXPECT_EQ(security->GetPermissions(), static_cast<uint32_t>(file.p) & PermissionAll);
    EXPECT_EQ((security->GetPermissions() & PermissionPrint) != 0, file.printLow);
    EXPECT_EQ((security->GetPermissions() & PermissionModify) != 0, file.modify);

    for (const auto& [number, expected] : ExpectedStreams(file)) {
      EXPECT_EQ(DecodedObject(*dom, number), expected) << "object " << number;
    }
    // The attachment's bytes, reached through the embedded-file stream.
    const std::string attachment = ReadFileBytes(EncryptedFixtureDir() + "/" + file.name + ".attachment");
    // Without this flag a document whose embedded file is not found would pass, as the loop would
    // compare nothing.
    bool found = false;
    for (const Sample::ObjectId& id : Sample::ListObjects(*dom)) {
      IObject* object = Sample::ResolveObject(*dom, id);
      if (!object || object->GetType() != ObjectStream) continue;
      IName* type = static_cast<IDictionary*>(object)->GetName("Type");
      if (!type || type->GetValue() != "EmbeddedFile") continue;
      found = true;
      EXPECT_EQ(DecodedObject(*dom, id.number), attachment);
    }
    EXPECT_TRUE(found);
    // Strings are decrypted as they are parsed.
    IDictionary* info = dom->GetTrailer()->GetDictionary("Info");
    ASSERT_NE(info, nullptr);
    IString* title = info->GetString("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->EqualsText(u"Café – ünïcødé"));
  }
}

// The owner's way to the file key differs from the user's, but must end at the same key. Equal
// keys make one stream, the lowest-numbered, enough as a sample.
TEST(EncryptedFiles, TheOwnerPasswordGivesFullAccessAndTheSameKey) {
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    IPasswordSecurity* security = PasswordOf(*dom);
    ASSERT_TRUE(security->SetOwnerPassword(Utf16(file.owner).c_str()));
    EXPECT_TRUE(security->HasFullAccess());
    EXPECT_EQ(FileKeyOf(*dom), file.key);
    const auto streams = ExpectedStreams(file);
    // Checked first because begin() of an empty map must not be dereferenced.
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(DecodedObject(*dom, streams.begin()->first), streams.begin()->second);
  }
}

TEST(EncryptedFiles, ACopiedStreamCarriesItsDecryptedData) {
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    // The copy lands in a document in clear, which reads it without any key.
    CDom target;
    for (const auto& [number, expected] : ExpectedStreams(file)) {
      SCOPED_TRACE(number);
      IObject* object = Sample::ResolveObject(*dom, {number, 0});
      ASSERT_TRUE(object && object->GetType() == ObjectStream);
      auto* copy = static_cast<IStreamObject*>(object->Clone(target.GetObjectStorage(), nullptr));
      ASSERT_NE(copy, nullptr);
      // The target was given no password, so a copy still marked as encrypted could not be read
      // there.
      EXPECT_EQ(copy->GetFlags() & FlagEncrypted, 0);
      ISmartPtr<IStream> data;
      copy->GetDecodedData(data, false);
      EXPECT_EQ(data ? ReadAll(data.Get()) : std::string(), expected);
    }
  }
}

// The verifier is asked without unlocking the document; 0 asks for the user password, 1 for the
// owner's, and another value such as 2 is refused even with a right password.
TEST(EncryptedFiles, TheVerifierAnswersAsTheHandlerDoes) {
  for (const EncryptedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ISmartPtr<IPasswordVerifier> verifier = PasswordOf(*dom)->CreatePasswordVerifier();
    ASSERT_TRUE(verifier);
    // Held in variables because the table below keeps raw pointers into these strings.
    const WString user = Utf16(file.user), owner = Utf16(file.owner);
    struct Ask {
      const char16_t* password;
      int32_t which;
      bool expected;
    };
    const Ask asks[] = {
        {user.c_str(), 0, true},
        {owner.c_str(), 1, true},
        {u"wrong", 0, false},
        {u"wrong", 1, false},
        {user.c_str(), 2, false},
        // The user password is no owner password (the owner's opens as user for R2 to R4 only).
        {user.c_str(), 1, false},
    };
    for (const Ask& ask : asks) {
      EXPECT_EQ(verifier->Verify(ask.password, ask.which), ask.expected) << ask.which;
    }
    // A handler fresh from the file answers the same.
    std::unique_ptr<CDom> other = OpenEncrypted(file.Path());
    EXPECT_TRUE(PasswordOf(*other)->SetUserPassword(user.c_str()));
    // A third document, since the second has already accepted a password and could answer
    // differently.
    std::unique_ptr<CDom> third = OpenEncrypted(file.Path());
    EXPECT_FALSE(PasswordOf(*third)->SetOwnerPassword(user.c_str()));
  }
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
