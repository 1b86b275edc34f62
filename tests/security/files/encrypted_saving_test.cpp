// Saving documents with encryption: files written with each method, decrypted saves, saves
// that keep the file's security, incremental saves of encrypted files, and what the peers
// (qpdf, pdftotext, mutool) make of the results.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string_view>

#include "engine/foundation/log.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/handlers/security_password.h"
#include "tests/common/engine_error.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// The list is static, so the returned reference stays valid for the whole run. An unknown name
// records a failure without stopping the test and returns an empty entry, because a reference must
// refer to something.
const EncryptedFile& Fixture(const std::string& name) {
  static const std::vector<EncryptedFile> files = LoadEncryptedFiles();
  for (const EncryptedFile& file : files)
    if (file.name == name) return file;
  static const EncryptedFile none;
  ADD_FAILURE() << "no fixture " << name;
  return none;
}

std::string PlainPath() { return EncryptedFixtureDir() + "/plain.pdf"; }

std::string ToUtf8Text(const char16_t* text) {
  const AString bytes = OS::CSystemTools::Instance()->WideToMultiByte(text, -1, OS::CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

void Save(CDom& dom, const std::string& path) {
  const WString wide = Utf16(path);
  SaveDomFile(dom, wide.c_str(), false);
}

void SaveIncremental(CDom& dom, const std::string& path) {
  const WString wide = Utf16(path);
  SaveDomFileIncremental(dom, wide.c_str());
}

using ::TQ::Testing::ErrorOf;

// The decoded content stream of the first page.
std::string ContentOf(CDom& dom) {
  // Takes the first entry of Kids as a page and Contents as one stream, so a document used here
  // needs a flat page tree and no array of contents.
  IDictionary* page =
      dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
  ISmartPtr<IStream> data;
  page->GetStream("Contents")->GetDecodedData(data, false);
  return ReadAll(data.Get());
}

// Whether the engine reads the content stream's text back from the file with `password`.
bool ContentReadsBack(const std::string& path, const char16_t* password) {
  // The password is used as the user password only, and is ignored for a file without encryption.
  // False covers a refused password, an engine error while decoding and a missing text; an error
  // while opening the file is not caught and reaches the caller.
  std::unique_ptr<CDom> dom = OpenEncrypted(path);
  if (dom->GetSecurity().GetSecurityKind() == SecurityPassword &&
      !PasswordOf(*dom)->SetUserPassword(password))
    return false;
  try {
    return ContentOf(*dom).find("Hello encrypted world") != std::string::npos;
  } catch (const IException&) {
    return false;
  }
}

// One way to encrypt, with the revision qpdf must report for it. The name also makes the output
// file's name and goes unquoted into shell commands, so it may hold no spaces.
struct Method {
  const char* name;
  int32_t algorithm;
  int32_t bits;
  uint32_t permissions;
  // Expected, not passed to the engine, which chooses it. Denied form filling needs revision 3
  // even with 40 bits, as revision 2 has no bit of its own for it; denied printing fits in
  // revision 2.
  int32_t r;
};

// Every method, with printing denied for some: R follows the permissions only for 40 bits.
const Method kMethods[] = {
    {"rc4-40", CryptRC4, 40, PermissionAll, 2},
    {"rc4-40-noprint", CryptRC4, 40, PermissionAll & ~PermissionPrint, 2},
    {"rc4-40-noforms", CryptRC4, 40, PermissionAll & ~PermissionFillForms, 3},
    {"rc4-128", CryptRC4, 128, PermissionAll & ~(PermissionPrint | PermissionCopy), 3},
    {"aes-128", CryptAES, 128, PermissionAll, 4},
    {"aes-256", CryptAES, 256, PermissionAll & ~PermissionModify, 6},
};

// Encrypts the plain document in each way and reads the result with three other tools as well as
// the engine, so an error that the engine's writer and reader share would still show.
TEST(EncryptedSaving, FilesWrittenWithEachMethodPassThePeers) {
  CScratchFolder folder;
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    const std::string out = folder.File(std::string(method.name) + ".pdf");
    {
      std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
      // Comes before PasswordOf, which throws while the document has no password security to
      // configure.
      dom->GetSecurity().SetSecurity(SecurityPassword);
      IPasswordSecurity* security = PasswordOf(*dom);
      security->SetAlgorithm(method.algorithm);
      security->SetKeyLength(method.bits);
      security->SetUserPassword(u"u");
      security->SetOwnerPassword(u"o");
      security->SetPermissions(method.permissions);
      Save(*dom, out);
    }
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check --password=u " + out, output), 0) << output;
    // Asked with the owner password, so that the output can name it as such. The next three
    // searches read this output, which the next RunPeer replaces.
    ASSERT_EQ(RunPeer("qpdf --show-encryption --password=o " + out, output), 0) << output;
    // The P entry as the file stores it: the two lowest bits cleared, the reserved bits 6, 7 and
    // 12 to 31 (counted from 0) set. The top bit makes it negative: no permission at all would
    // give 0xFFFFF0C0, which is -3904.
    const int32_t p = static_cast<int32_t>((method.permissions & ~3u) | 0xFFFFF0C0u);
    EXPECT_NE(output.find("R = " + std::to_string(method.r) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("P = " + std::to_string(p) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("owner password"), std::string::npos) << output;
    EXPECT_EQ(RunPeer("pdftotext -upw u " + out + " -", output), 0) << output;
    EXPECT_NE(output.find("Hello encrypted world"), std::string::npos) << output;
    EXPECT_EQ(RunPeer("mutool draw -q -F txt -p u " + out, output), 0) << output;
    EXPECT_NE(output.find("Hello encrypted world"), std::string::npos) << output;
    // No password, no text.
    EXPECT_NE(RunPeer("pdftotext " + out + " -", output), 0);
    EXPECT_TRUE(ContentReadsBack(out, u"u"));
    if (method.r == 6) {
      // AES-256 says what it needs: version 1.7 with the ADBE extension level 8, as the peer
      // reads the catalog too.
      EXPECT_EQ(ReadFileBytes(out).compare(0, 8, "%PDF-1.7"), 0);
      ASSERT_EQ(RunPeer("qpdf --show-object=trailer --password=u " + out, output), 0) << output;
      std::smatch root;
      ASSERT_TRUE(std::regex_search(output, root, std::regex(R"(/Root (\d+) 0 R)"))) << output;
      // root refers into output. Its number, "1" for "/Root 1 0 R", is copied into the command
      // before RunPeer clears output, and root must not be used after this call.
      ASSERT_EQ(RunPeer("qpdf --show-object=" + root[1].str() + " --password=u " + out, output), 0) << output;
      EXPECT_TRUE(std::regex_search(output, std::regex(R"(/ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >>)")))
          << output;
      std::unique_ptr<CDom> dom = OpenEncrypted(out);
      ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(u"u"));
      EXPECT_EQ(CDocSecurity::GetAdbeExtensionLevel(dom->GetTrailer()->GetDictionary("Root")), 8);
    }
  }
}

// Leaves only the metadata in clear and checks both halves: the XMP packet decodes before any
// password is set, while the page content stays closed.
TEST(EncryptedSaving, ClearTextMetadataIsWrittenAsAsked) {
  CScratchFolder folder;
  const std::string out = folder.File("clear.pdf");
  {
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    dom->GetSecurity().SetSecurity(SecurityPassword);
    IPasswordSecurity* security = PasswordOf(*dom);
    security->SetAlgorithm(CryptAES);
    security->SetKeyLength(128);
    security->SetUserPassword(u"u");
    security->SetOwnerPassword(u"o");
    security->SetEncryptMetadata(false);
    Save(*dom, out);
  }
  std::string output;
  EXPECT_EQ(RunPeer("qpdf --check --password=u " + out, output), 0) << output;
  // The XMP packet reads without any password; the content does not.
  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  IDictionary* catalog = dom->GetTrailer()->GetDictionary("Root");
  ISmartPtr<IStream> data;
  catalog->GetStream("Metadata")->GetDecodedData(data, false);
  EXPECT_NE(ReadAll(data.Get()).find("x:xmpmeta"), std::string::npos);
  EXPECT_FALSE(PasswordOf(*dom)->GetEncryptMetadata());
  EXPECT_FALSE(ContentReadsBack(out, u"wrong"));
}

// Removes the encryption as the owner, which the save demands, and checks that the page text and
// the attachment are still there.
TEST(EncryptedSaving, ADecryptedSaveIsNotEncrypted) {
  CScratchFolder folder;
  for (const char* name : {"aes_256", "rc4_40"}) {
    SCOPED_TRACE(name);
    const EncryptedFile& file = Fixture(name);
    const std::string out = folder.File(std::string(name) + ".pdf");
    {
      std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
      ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str()));
      dom->GetSecurity().SetSecurity(SecurityNone);
      EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityNone);
      // The chosen kind rules the next save; the detected one goes on describing the file that was
      // read.
      EXPECT_EQ(dom->GetSecurity().GetDetectedKind(), SecurityPassword);
      Save(*dom, out);
    }
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --show-encryption " + out, output), 0) << output;
    EXPECT_NE(output.find("File is not encrypted"), std::string::npos) << output;
    EXPECT_EQ(RunPeer("qpdf --check " + out, output), 0) << output;
    EXPECT_EQ(RunPeer("qpdf --show-attachment=att.txt " + out, output), 0);
    // An exact comparison: RunPeer merges the error output, so even a warning from qpdf would fail
    // it.
    EXPECT_EQ(output, ReadFileBytes(EncryptedFixtureDir() + "/" + file.name + ".attachment"));
    EXPECT_TRUE(ContentReadsBack(out, u""));
  }
}

// Opens with one password and saves without touching the security. The engine has not been given
// the other password, yet both must still work in the new file, with the same R and P.
TEST(EncryptedSaving, AnUnchangedSaveKeepsTheSecurityWithEitherPassword) {
  CScratchFolder folder;
  for (const char* name : {"aes_256", "rc4_128", "aes_128_clear", "aes_256_objstm", "aes_128_utf8"}) {
    for (const bool owner : {false, true}) {
      const EncryptedFile& file = Fixture(name);
      SCOPED_TRACE(std::string(name) + (owner ? " opened by the owner" : " opened by the user"));
      const std::string out = folder.File(std::string(name) + ".pdf");
      std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
      IPasswordSecurity* security = PasswordOf(*dom);
      ASSERT_TRUE(owner ? security->SetOwnerPassword(Utf16(file.owner).c_str())
                        : security->SetUserPassword(Utf16(file.user).c_str()));
      Save(*dom, out);
      // A stream never decoded before the save, renumbered by it, still decrypts with the
      // numbers it had in the file it was read from.
      EXPECT_TRUE(dom->GetSecurity().HasStreamKeyMap());
      EXPECT_NE(ContentOf(*dom).find("Hello encrypted world"), std::string::npos);
      std::string output;
      // The password goes into the shell command unquoted, so the fixtures named here need
      // passwords without spaces or shell characters.
      EXPECT_EQ(RunPeer("qpdf --check --password=" + file.user + " " + out, output), 0) << output;
      ASSERT_EQ(RunPeer("qpdf --show-encryption --password=" + file.owner + " " + out, output), 0);
      EXPECT_NE(output.find("R = " + std::to_string(file.r) + "\n"), std::string::npos) << output;
      EXPECT_NE(output.find("P = " + std::to_string(file.p) + "\n"), std::string::npos) << output;
      // The owner password still is the owner's.
      EXPECT_NE(output.find("Supplied password is owner password"), std::string::npos) << output;
      EXPECT_EQ(RunPeer("qpdf --show-attachment=att.txt --password=" + file.user + " " + out, output), 0);
      EXPECT_EQ(output, ReadFileBytes(EncryptedFixtureDir() + "/" + file.name + ".attachment"));
      EXPECT_TRUE(ContentReadsBack(out, Utf16(file.user).c_str()));
    }
  }
}

// Gives the document another ID after opening it, so the save has to encrypt again under another
// key while passwords and permissions stay.
TEST(EncryptedSaving, ANewDocumentIdKeepsTheSecurityUnderANewKey) {
  // RC4 and AES-128 keys depend on the document ID; O does not, and stays.
  CScratchFolder folder;
  const EncryptedFile& file = Fixture("rc4_128_noprint");
  for (const bool owner : {false, true}) {
    SCOPED_TRACE(owner ? "owner" : "user");
    const std::string out = folder.File(owner ? "owner.pdf" : "user.pdf");
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ASSERT_TRUE(owner ? PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str())
                      : PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    dom->GetDocProps()->SetPermanentID(u"00112233445566778899AABBCCDDEEFF");
    Save(*dom, out);
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check --password=" + file.user + " " + out, output), 0) << output;
    ASSERT_EQ(
        RunPeer("qpdf --show-encryption --show-encryption-key --password=" + file.owner + " " + out, output),
        0);
    // When the user opens the file, the engine is never given the owner password; it still works
    // because the O entry is kept.
    EXPECT_NE(output.find("Supplied password is owner password"), std::string::npos) << output;
    EXPECT_NE(output.find("P = " + std::to_string(file.p) + "\n"), std::string::npos) << output;
    // The one search that must find nothing: the fixture's old key would mean that the new ID had
    // no effect on the key.
    EXPECT_EQ(output.find("Encryption key = " + file.key + "\n"), std::string::npos) << output;
    EXPECT_TRUE(ContentReadsBack(out, Utf16(file.user).c_str()));
  }
}

// Applies the changes to fresh documents: opened by the user, the save is refused; opened by the
// owner, it goes through where the engine knows enough to write it.
TEST(EncryptedSaving, RemovingOrChangingTheSecurityNeedsTheOwner) {
  CScratchFolder folder;
  struct Case {
    const char* name;
    std::function<void(CDom&)> change;
  };
  // Each change chooses a security first; what it leaves unset, such as the passwords in the last
  // two, has to come from the opened file.
  const Case cases[] = {
      {"decrypted", [](CDom& dom) { dom.GetSecurity().SetSecurity(SecurityNone); }},
      {"new passwords",
       [](CDom& dom) {
         dom.GetSecurity().SetSecurity(SecurityPassword);
         PasswordOf(dom)->SetUserPassword(u"other");
         PasswordOf(dom)->SetOwnerPassword(u"other-owner");
       }},
      {"other permissions",
       [](CDom& dom) {
         dom.GetSecurity().SetSecurity(SecurityPassword);
         PasswordOf(dom)->SetPermissions(PermissionAll & ~PermissionModify);
       }},
      {"other method",
       [](CDom& dom) {
         dom.GetSecurity().SetSecurity(SecurityPassword);
         PasswordOf(dom)->SetAlgorithm(CryptAES);
         PasswordOf(dom)->SetKeyLength(128);
       }},
  };
  for (const char* name : {"rc4_128_noprint", "aes_256"}) {
    const EncryptedFile& file = Fixture(name);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.name);
      const std::string out = folder.File(std::string(name) + "-" + c.name + ".pdf");
      std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
      ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
      c.change(*dom);
      // The change itself is accepted; the refusal comes from the save.
      EXPECT_EQ(ErrorOf([&] { Save(*dom, out); }), ErrorDocSecurity);
      std::unique_ptr<CDom> owned = OpenEncrypted(file.Path());
      ASSERT_TRUE(PasswordOf(*owned)->SetOwnerPassword(Utf16(file.owner).c_str()));
      // From revision 4 down, the owner password also yields the user password, so all four
      // changes can be written. For the revision 6 file it does not, so only the case that sets
      // both passwords runs here; ADecryptedSaveIsNotEncrypted covers removing its encryption.
      if (std::string(c.name) == "new passwords" || file.r <= 4) {
        c.change(*owned);
        EXPECT_EQ(ErrorOf([&] { Save(*owned, out); }), 0);
      }
    }
    // Choosing the file's own security again changes nothing: the user may save it.
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    dom->GetSecurity().SetSecurity(SecurityPassword);
    Save(*dom, folder.File(std::string(name) + "-same.pdf"));
    EXPECT_TRUE(ContentReadsBack(folder.File(std::string(name) + "-same.pdf"), Utf16(file.user).c_str()));
  }
}

// Configures AES-128, then asks for a kind of security the engine refuses. The earlier choice must
// survive with its settings, which the save proves.
TEST(EncryptedSaving, AFailedChangeLeavesTheChosenSecurityInForce) {
  CScratchFolder folder;
  for (const int32_t refused : {1, static_cast<int32_t>(SecurityCustom)}) {
    SCOPED_TRACE(refused);
    const std::string out = folder.File("out-" + std::to_string(refused) + ".pdf");
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    CDocSecurity& security = dom->GetSecurity();
    security.SetSecurity(SecurityPassword);
    PasswordOf(*dom)->SetAlgorithm(CryptAES);
    PasswordOf(*dom)->SetKeyLength(128);
    PasswordOf(*dom)->SetUserPassword(u"u");
    PasswordOf(*dom)->SetOwnerPassword(u"o");
    // Compared by address after the refusal, to show that the handler was not replaced by a new
    // one with default settings.
    IStandardSecurity* chosen = security.GetStandardSecurity();
    EXPECT_NE(ErrorOf([&] { security.SetSecurity(refused); }), 0);
    EXPECT_EQ(security.GetSecurityKind(), SecurityPassword);
    EXPECT_EQ(security.GetStandardSecurity(), chosen);
    Save(*dom, out);
    std::string output;
    ASSERT_EQ(RunPeer("qpdf --show-encryption --password=o " + out, output), 0) << output;
    EXPECT_NE(output.find("R = 4\n"), std::string::npos) << output;
    EXPECT_TRUE(ContentReadsBack(out, u"u"));
    // Shows that the file really is encrypted: a plain one would read back with any password.
    EXPECT_FALSE(ContentReadsBack(out, u""));
  }
}

// A full save can make the entries afresh only if it knows both passwords; an incremental save
// must keep them. The test compares U, O and Perms before and after, and checks the revision qpdf
// reports.
TEST(EncryptedSaving, AWholeFileSaveRenewsAes256EntriesWhenBothPasswordsAreKnown) {
  CScratchFolder folder;
  struct Case {
    const char* fixture;
    bool user, owner, incremental;
    int32_t r;  // written
    bool renewed;
  };
  // First row: a revision 5 file opened with both passwords and saved whole comes out as revision
  // 6 with three new entries. Third row: the same file saved incrementally stays at revision 5
  // with the old entries.
  const Case cases[] = {
      {"aes_256_r5", true, true, false, 6, true},
      {"aes_256", true, true, false, 6, true},
      {"aes_256_r5", true, true, true, 5, false},
      {"aes_256", true, true, true, 6, false},
      // One password unknown: the entries that hold it can only be kept.
      {"aes_256_r5", true, false, false, 5, false},
      {"aes_256", false, true, false, 6, false},
  };
  auto entry = [](CDom& dom, const char* key) {
    IString* value = dom.GetTrailer()->GetDictionary("Encrypt")->GetString(key);
    return value ? std::string(value->GetValue()) : std::string();
  };
  for (const Case& c : cases) {
    const EncryptedFile& file = Fixture(c.fixture);
    SCOPED_TRACE(std::string(c.fixture) + (c.user ? " user" : "") + (c.owner ? " owner" : "") +
                 (c.incremental ? " incremental" : ""));
    const std::string out = folder.File("out.pdf");
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    if (c.user) {
      ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    }
    if (c.owner) {
      ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str()));
    }
    const std::string u = entry(*dom, "U"), o = entry(*dom, "O"), perms = entry(*dom, "Perms");
    if (c.incremental) {
      dom->GetDocProps()->SetInfoText(u"Title", u"Changed title");
      SaveIncremental(*dom, out);
    } else {
      Save(*dom, out);
    }
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check --password=" + file.user + " " + out, output), 0) << output;
    ASSERT_EQ(RunPeer("qpdf --show-encryption --password=" + file.owner + " " + out, output), 0);
    EXPECT_NE(output.find("R = " + std::to_string(c.r) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("P = " + std::to_string(file.p) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Supplied password is owner password"), std::string::npos) << output;
    std::unique_ptr<CDom> again = OpenEncrypted(out);
    ASSERT_TRUE(PasswordOf(*again)->SetUserPassword(Utf16(file.user).c_str()));
    // Both sides are truth values: the entry differs exactly when it should be renewed. New
    // entries differ even for the same passwords, because those of AES-256 include random bytes.
    EXPECT_EQ(entry(*again, "U") != u, c.renewed);
    EXPECT_EQ(entry(*again, "O") != o, c.renewed);
    EXPECT_EQ(entry(*again, "Perms") != perms, c.renewed);
    EXPECT_NE(ContentOf(*again).find("Hello encrypted world"), std::string::npos);
  }
}

// RC4 and AES-128 passwords are turned into single bytes, so a character outside the code page
// cannot be stored; AES-256 takes UTF-8. The Cyrillic word is therefore refused as user password
// with RC4 and as owner password with AES-128, but accepted with AES-256, while é passes with
// AES-128.
TEST(EncryptedSaving, PasswordsOfRc4AndAes128MustFitCodePage1252) {
  CScratchFolder folder;
  struct Case {
    const char* name;
    int32_t algorithm;
    int32_t bits;
    const char16_t* user;
    const char16_t* owner;
    int32_t error;
  };
  const Case cases[] = {
      {"rc4-128 cyrillic user", CryptRC4, 128, u"\u043f\u0430\u0440\u043e\u043b\u044c", u"o",
       ErrorInvalidParam},
      {"aes-128 cyrillic owner", CryptAES, 128, u"u", u"\u043f\u0430\u0440\u043e\u043b\u044c",
       ErrorInvalidParam},
      {"aes-128 latin", CryptAES, 128, u"caf\u00e9", u"own\u00e9r", 0},
      {"aes-256 cyrillic", CryptAES, 256, u"\u043f\u0430\u0440\u043e\u043b\u044c", u"o", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File("out.pdf");
    // The cases share this path. Without the removal, a save that wrote nothing could pass on the
    // file of an earlier case.
    std::remove(out.c_str());
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    dom->GetSecurity().SetSecurity(SecurityPassword);
    IPasswordSecurity* security = PasswordOf(*dom);
    security->SetAlgorithm(c.algorithm);
    security->SetKeyLength(c.bits);
    security->SetUserPassword(c.user);
    security->SetOwnerPassword(c.owner);
    auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
    ASSERT_NE(log, nullptr);
    // Kept, because the log is shared by the whole process. Level and error output are put back
    // before the next assertion that can leave the test, so a failure does not affect later tests.
    const int32_t level = log->GetLevel();
    log->SetLevel(1);
    log->CreateLineLock();
    testing::internal::CaptureStderr();
    const int32_t error = ErrorOf([&] { Save(*dom, out); });
    const std::string logged = testing::internal::GetCapturedStderr();
    log->SetLevel(level);
    ASSERT_EQ(error, c.error);
    // The refusal says why; the password itself is never logged.
    EXPECT_EQ(logged.find("code page 1252") != std::string::npos, c.error != 0) << logged;
    for (const char16_t* password : {c.user, c.owner}) {
      // One-letter passwords such as "o" would turn up in ordinary log words, so they are not
      // searched for.
      if (std::u16string_view(password).size() > 2) {
        EXPECT_EQ(logged.find(ToUtf8Text(password)), std::string::npos) << logged;
      }
    }
    if (c.error) continue;
    // The peer opens the file with the password as typed.
    const std::string user = ToUtf8Text(c.user);
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check '--password=" + user + "' " + out, output), 0) << output;
    EXPECT_TRUE(ContentReadsBack(out, c.user));
  }
}

// The save that fails is tried again on the same document: it stays usable, and one more password
// makes the save go through.
TEST(EncryptedSaving, NewEntriesForAnUnknownUserPasswordAreRefused) {
  // Revision 6 hides the user password from its owner: changed security needs it again.
  CScratchFolder folder;
  const EncryptedFile& file = Fixture("aes_256");
  std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
  ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str()));
  dom->GetSecurity().SetSecurity(SecurityPassword);
  // Changed permissions call for new entries, and those need both passwords; the engine has the
  // owner's alone.
  PasswordOf(*dom)->SetPermissions(PermissionAll & ~PermissionPrint);
  EXPECT_EQ(ErrorOf([&] { Save(*dom, folder.File("out.pdf")); }), ErrorDocSecurity);
  PasswordOf(*dom)->SetUserPassword(u"again");
  Save(*dom, folder.File("out.pdf"));
  EXPECT_TRUE(ContentReadsBack(folder.File("out.pdf"), u"again"));
}

// Adds a revision with a new title, then reads the file both as it is now and as it was before the
// save.
TEST(EncryptedSaving, IncrementalSavesKeepTheKeyAndTheOlderRevisionsReadable) {
  CScratchFolder folder;
  for (const char* name : {"aes_256", "rc4_128_noprint"}) {
    SCOPED_TRACE(name);
    const EncryptedFile& file = Fixture(name);
    const std::string out = folder.File(std::string(name) + ".pdf");
    {
      std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
      ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str()));
      dom->GetDocProps()->SetInfoText(u"Title", u"Changed title");
      SaveIncremental(*dom, out);
    }
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check --password=" + file.user + " " + out, output), 0) << output;
    ASSERT_EQ(
        RunPeer("qpdf --show-encryption --show-encryption-key --password=" + file.owner + " " + out, output),
        0);
    EXPECT_NE(output.find("P = " + std::to_string(file.p) + "\n"), std::string::npos) << output;
    // The older revision stays as it was written, encrypted under the old key, so the new one must
    // use that key too.
    EXPECT_NE(output.find("Encryption key = " + file.key + "\n"), std::string::npos) << output;

    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    EXPECT_TRUE(dom->GetTrailer()->GetDictionary("Info")->GetString("Title")->EqualsText(u"Changed title"));
    EXPECT_EQ(PasswordOf(*dom)->GetPermissions(), static_cast<uint32_t>(file.p) & PermissionAll);
    // The revision before the save decrypts with the same password.
    ASSERT_EQ(dom->GetSaveOptions().m_revisionCount, 2);
    // Revision 0 is the file as it was before the save. Choosing it asks for the password again,
    // although the document had accepted it.
    dom->SelectRevision(0);
    ASSERT_TRUE(PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str()));
    EXPECT_TRUE(dom->GetTrailer()->GetDictionary("Info")->GetString("Title")->EqualsText(u"Café – ünïcødé"));
  }
}

// Opens each file as its owner, so the refusal cannot come from a lack of rights; hence
// ErrorInvalidUse and not the ErrorDocSecurity of full saves.
TEST(EncryptedSaving, AnIncrementalSaveCannotChangeTheSecurity) {
  CScratchFolder folder;
  struct Case {
    const char* name;
    const char* fixture;
    std::function<void(CDom&)> change;
  };
  const Case cases[] = {
      {"decrypted", "aes_256", [](CDom& dom) { dom.GetSecurity().SetSecurity(SecurityNone); }},
      {"new password", "aes_256",
       [](CDom& dom) {
         dom.GetSecurity().SetSecurity(SecurityPassword);
         PasswordOf(dom)->SetUserPassword(u"other");
       }},
      // The same passwords make the same key for RC4 and AES-128: the method still differs, and
      // the older revisions would no longer decrypt.
      {"same key, other method", "rc4_128",
       [](CDom& dom) {
         dom.GetSecurity().SetSecurity(SecurityPassword);
         PasswordOf(dom)->SetAlgorithm(CryptAES);
         PasswordOf(dom)->SetKeyLength(128);
         PasswordOf(dom)->SetUserPassword(u"u");
         PasswordOf(dom)->SetOwnerPassword(u"o");
         dom.GetDocProps()->SetInfoText(u"Title", u"Changed title");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EncryptedFile& file = Fixture(c.fixture);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str()));
    c.change(*dom);
    EXPECT_EQ(ErrorOf([&] { SaveIncremental(*dom, folder.File("out.pdf")); }), ErrorInvalidUse);
  }
}

// Runs a full and then an incremental save on the same document. The second must follow the
// security that the first wrote, not that of the file opened at the start: in the last row AES-256
// was read and AES-128 written, so the new revision must use AES-128.
TEST(EncryptedSaving, AnIncrementalSaveAfterAFullSaveKeepsTheSecurityThatSaveWrote) {
  CScratchFolder folder;
  struct Case {
    const char* name;
    const char* fixture;
    int32_t algorithm;  // 0: the file's security unchanged (opened with the owner password)
    int32_t bits;
  };
  const Case cases[] = {
      {"plain to aes-256", "plain", CryptAES, 256},     {"plain to rc4-128", "plain", CryptRC4, 128},
      {"rc4-128 kept, new ID", "rc4_128", 0, 0},        {"aes-256 kept", "aes_256", 0, 0},
      {"aes-256 to aes-128", "aes_256", CryptAES, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string full = folder.File(std::string(c.fixture) + "-full.pdf");
    const std::string out = folder.File(std::string(c.fixture) + "-inc.pdf");
    std::unique_ptr<CDom> dom = OpenEncrypted(EncryptedFixtureDir() + "/" + c.fixture + ".pdf");
    if (dom->GetSecurity().GetDetectedKind() == SecurityPassword) {
      // Opened as the owner, because the last row changes the method, which a user may not do.
      ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(u"o"));
    }
    if (c.algorithm) {
      dom->GetSecurity().SetSecurity(SecurityPassword);
      PasswordOf(*dom)->SetAlgorithm(c.algorithm);
      PasswordOf(*dom)->SetKeyLength(c.bits);
      PasswordOf(*dom)->SetUserPassword(u"u");
      PasswordOf(*dom)->SetOwnerPassword(u"o");
    }
    SaveDomFile(*dom, Utf16(full).c_str(), true);
    dom->GetDocProps()->SetInfoText(u"Title", u"Changed title");
    // The revision goes after the file the full save wrote, under the security it wrote.
    ASSERT_EQ(ErrorOf([&] { SaveIncremental(*dom, out); }), 0);
    std::string output;
    EXPECT_EQ(RunPeer("qpdf --check --password=u " + out, output), 0) << output;
    std::unique_ptr<CDom> again = OpenEncrypted(out);
    // "u" is valid in each row: it was set above, or it already is the user password of the kept
    // fixtures.
    ASSERT_TRUE(PasswordOf(*again)->SetUserPassword(u"u"));
    EXPECT_TRUE(again->GetTrailer()->GetDictionary("Info")->GetString("Title")->EqualsText(u"Changed title"));
    EXPECT_NE(ContentOf(*again).find("Hello encrypted world"), std::string::npos);
  }
  // A file written in clear takes no encrypted revision.
  std::unique_ptr<CDom> dom = OpenEncrypted(Fixture("aes_256").Path());
  ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(u"o"));
  // The order matters: the document is written in clear first and only then given a password
  // again, so the security chosen no longer matches the file the revision would follow.
  dom->GetSecurity().SetSecurity(SecurityNone);
  SaveDomFile(*dom, Utf16(folder.File("clear.pdf")).c_str(), true);
  dom->GetSecurity().SetSecurity(SecurityPassword);
  PasswordOf(*dom)->SetUserPassword(u"u");
  PasswordOf(*dom)->SetOwnerPassword(u"o");
  EXPECT_EQ(ErrorOf([&] { SaveIncremental(*dom, folder.File("clear-inc.pdf")); }), ErrorInvalidUse);
}

// Opens, reads and saves with known secrets while the error output is captured, then searches the
// log for them.
TEST(EncryptedSaving, NoLogLineCarriesAPasswordOrAKey) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  const int32_t level = log->GetLevel();
  log->SetLevel(6);
  log->CreateLineLock();
  CScratchFolder folder;
  std::vector<std::string> secrets;
  // No fatal assertion stands between here and the end of the capture, since leaving the test
  // early would skip restoring the error output and the level.
  testing::internal::CaptureStderr();
  for (const char* name : {"aes_256_long", "rc4_128_long", "aes_128_non_ascii"}) {
    const EncryptedFile& file = Fixture(name);
    std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
    PasswordOf(*dom)->SetUserPassword(Utf16(file.user).c_str());
    PasswordOf(*dom)->SetOwnerPassword(Utf16(file.owner).c_str());
    ContentReadsBack(file.Path(), Utf16(file.user).c_str());
    dom->GetSecurity().SetSecurity(SecurityPassword);
    PasswordOf(*dom)->SetUserPassword(u"new-secret-user");
    Save(*dom, folder.File(std::string(name) + ".pdf"));
    // Beginnings only, so a shortened secret is found too. Lengths count bytes, which may cut a
    // non-ASCII character, but the search works on bytes as well.
    secrets.push_back(file.user.substr(0, 6));
    secrets.push_back(file.owner.substr(0, 6));
    secrets.push_back(file.key.substr(0, 12));
  }
  const std::string output = testing::internal::GetCapturedStderr();
  log->SetLevel(level);
  // Proves that the capture holds log lines; in an empty text no secret could be found and the
  // test would pass for nothing.
  EXPECT_NE(output.find("Document has password security."), std::string::npos) << output;
  secrets.push_back("new-secret");
  for (const std::string& secret : secrets) EXPECT_EQ(output.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
