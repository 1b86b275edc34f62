// Document security through the public classes: files qpdf encrypted opened with their
// passwords, files saved with each password setting read back by qpdf and pdftotext, a file saved
// for a recipient made by openssl opened with that key and not another, custom security with and
// without app handlers, and the lifetime of handlers, events and the bridge (under ASan).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/pdf/security_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/file_bytes.h"
#include "tests/common/log_capture.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/password_verifier.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::CLogCapture;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::RunProgram;

const std::string kText = "Sealed page 42";

std::string Fixture(const std::string& name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

ISmartPtr<::TQ::PDF::CDoc> Open(const std::string& path) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->OpenFile(Wide(path).c_str(), 1u << 30);
  return doc;
}

void SaveTo(::TQ::PDF::CDoc* doc, const std::string& path) { doc->SaveFile(Wide(path).c_str()); }

// What an engine call gives at the boundary: 0, or the result code of its failure.
Platform::HResult EngineResult(const std::function<void()>& call) {
  return ResultOf([&] { Platform::Guarded(nullptr, call); });
}

// What `qpdf --show-encryption` says of a file opened with the password.
std::string Encryption(const std::string& path, const std::string& password) {
  return RunProgram({"qpdf", "--password=" + password, "--show-encryption", path}).output;
}

std::string TextOf(const std::string& path, const std::string& option = "",
                   const std::string& password = "") {
  std::vector<std::string> args = {"pdftotext"};
  if (!option.empty()) args.insert(args.end(), {option, password});
  args.insert(args.end(), {path, "-"});
  return RunProgram(args, false).output;
}

// The P entry qpdf reports, as the permission bits that matter.
uint32_t PermissionsOf(const std::string& encryption) {
  const size_t at = encryption.find("P = ");
  if (at == std::string::npos) return 0xFFFFFFFF;
  return static_cast<uint32_t>(std::stol(encryption.substr(at + 4))) & 0xF3C;
}

CRuntimePtr<PasswordSecurity> PasswordHandlerOf(DocSecurity* security) {
  CRuntimePtr<StandardSecurity> handler = security->GetHandler();
  return CRuntimePtr<PasswordSecurity>(dynamic_cast<PasswordSecurity*>(handler.Get()));
}

CRuntimePtr<PKISecurity> PKIHandlerOf(DocSecurity* security) {
  CRuntimePtr<StandardSecurity> handler = security->GetHandler();
  return CRuntimePtr<PKISecurity>(dynamic_cast<PKISecurity*>(handler.Get()));
}

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

CRuntimePtr<SequentialStream> FileStream(const std::string& path, bool write = false) {
  return Factory()->GetImplementation()->CreateStreamFromPath(HString::FromUtf8(path), write);
}

class Security : public ::testing::Test {
 protected:
  void SetUp() override { m_live = Platform::GetLiveObjectCount(); }
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live);
    EXPECT_TRUE(DllCanUnloadNow());
  }

  CTempFolder m_folder{"tq-rt-security"};
  uint64_t m_live = 0;
};

// Each file qpdf encrypted: the user password opens it, a wrong one does not, the owner password
// gives the access that removing the security needs; the file saved in clear reads as the source.
TEST_F(Security, OpensWhatQpdfEncryptedWithEachMethodAndPassword) {
  struct Case {
    const char* file;
    int32_t algorithm;
    int32_t bits;
    const char* owner;  // qpdf makes the user password the owner's when none is given, but R6
  } cases[] = {
      {"security_rc4_128_owner.pdf", 1, 128, "owner-pw"}, {"security_rc4_128_noowner.pdf", 1, 128, "user-pw"},
      {"security_aes_128_owner.pdf", 2, 128, "owner-pw"}, {"security_aes_128_noowner.pdf", 2, 128, "user-pw"},
      {"security_aes_256_owner.pdf", 2, 256, "owner-pw"}, {"security_aes_256_noowner.pdf", 2, 256, ""},
  };
  const bool peers = Have("pdftotext") && Have("qpdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture(c.file));
    auto security = Impl::MakeDocSecurity(doc.Get());
    EXPECT_EQ(security->GetKind(), 2);
    EXPECT_EQ(security->GetFilter().View(), u"Standard");
    EXPECT_TRUE(security->GetSubFilter().IsEmpty());
    auto handler = PasswordHandlerOf(security.Get());
    ASSERT_TRUE(handler);
    EXPECT_FALSE(handler->SetUserPassword(HString(u"not-it")));
    EXPECT_FALSE(handler->IsPasswordAccepted(true));
    EXPECT_TRUE(handler->SetUserPassword(HString(u"user-pw")));
    EXPECT_TRUE(handler->IsPasswordAccepted(true));
    // Accepted once: the same password again answers false.
    EXPECT_FALSE(handler->SetUserPassword(HString(u"user-pw")));
    EXPECT_EQ(handler->GetAlgorithm(), c.algorithm);
    EXPECT_EQ(handler->GetKeyLength(), c.bits);
    EXPECT_EQ(handler->GetPermissions(), 0xF3Cu);
    EXPECT_EQ(ResultOf([&] { handler->PutAlgorithm(1); }), Boundary(ErrorInvalidUse));
    auto verifier = handler->GetPasswordVerifier();
    ASSERT_TRUE(verifier);
    // User, owner, wrong, and a kind that tests nothing.
    EXPECT_TRUE(verifier->CheckPassword(HString(u"user-pw"), 0));
    EXPECT_TRUE(verifier->CheckPassword(HString(Wide(c.owner)), 1));
    EXPECT_FALSE(verifier->CheckPassword(HString(u"not-it"), 0));
    EXPECT_FALSE(verifier->CheckPassword(HString(u"not-it"), 1));
    EXPECT_FALSE(verifier->CheckPassword(HString(u"user-pw"), 2));
    EXPECT_FALSE(verifier->CheckPassword(HString(Wide(c.owner)), -1));
    // Removing the security needs the owner's access.
    security->PutKind(0);
    EXPECT_EQ(EngineResult([&] { SaveTo(doc.Get(), m_folder.File("refused.pdf")); }),
              Boundary(ErrorDocSecurity));
    // A new handler made from the file's; the next kind change drops it, the file's stays.
    security->PutKind(2);
    auto renewed = PasswordHandlerOf(security.Get());
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->GetAlgorithm(), c.algorithm);
    security->PutKind(0);
    EXPECT_FALSE(security->GetHandler());
    EXPECT_EQ(ResultOf([&] { renewed->GetAlgorithm(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(handler->GetAlgorithm(), c.algorithm);
    doc = Open(Fixture(c.file));
    security = Impl::MakeDocSecurity(doc.Get());
    handler = PasswordHandlerOf(security.Get());
    EXPECT_TRUE(handler->SetOwnerPassword(HString(Wide(c.owner))));
    EXPECT_TRUE(handler->IsPasswordAccepted(false));
    security->PutKind(0);
    const std::string clear = m_folder.File(std::string("clear_") + c.file);
    SaveTo(doc.Get(), clear);
    if (!peers) continue;
    EXPECT_NE(Encryption(clear, "").find("File is not encrypted"), std::string::npos);
    EXPECT_NE(TextOf(clear).find(kText), std::string::npos);
  }
  if (!peers) GTEST_SKIP() << "qpdf or pdftotext missing";
}

// Documents saved through PasswordSecurity open in qpdf and pdftotext with each password and
// carry the permissions set.
TEST_F(Security, SavesEachPasswordSettingThatThePeersOpen) {
  if (!Have("qpdf") || !Have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  struct Case {
    int32_t algorithm;
    int32_t bits;
    const char16_t* user;
    const char16_t* owner;
    uint32_t permissions;
    const char* method;  // qpdf's name of the string method
  } cases[] = {
      {1, 40, u"u40", u"o40", 0x4 | 0x10, "RC4"},
      {1, 128, u"u-rc4", u"o-rc4", 0x4 | 0x8 | 0x800, "RC4"},
      {2, 128, u"u-aes", u"o-aes", 0x200 | 0x400, "AESv2"},
      {2, 256, u"u-\u00e4s256", u"o-\u00e4s256", 0xF3C, "AESv3"},
      {2, 256, u"", u"owner only", 0x4, "AESv3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.bits) + "/" +
                 std::to_string(c.permissions));
    ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_plain.pdf"));
    auto security = Impl::MakeDocSecurity(doc.Get());
    EXPECT_TRUE(security->GetFilter().IsEmpty());
    EXPECT_FALSE(security->GetHandler());
    security->ChangeSecurity(2);
    auto handler = PasswordHandlerOf(security.Get());
    ASSERT_TRUE(handler);
    EXPECT_FALSE(handler->GetPasswordVerifier());
    EXPECT_TRUE(handler->SetUserPassword(HString(c.user)));
    EXPECT_TRUE(handler->SetOwnerPassword(HString(c.owner)));
    handler->PutAlgorithm(c.algorithm);
    handler->PutKeyLength(c.bits);
    handler->PutPermissions(c.permissions);
    EXPECT_EQ(handler->GetPermissions(), c.permissions);
    EXPECT_TRUE(handler->GetPermissionsChangeable());
    const std::string out =
        m_folder.File("saved_" + std::to_string(c.bits) + "_" + std::to_string(c.permissions) + ".pdf");
    SaveTo(doc.Get(), out);

    // qpdf and pdftotext take UTF-8 passwords.
    const std::string userUtf8 = HString(c.user).ToUtf8();
    const std::string ownerUtf8 = HString(c.owner).ToUtf8();
    const std::string asUser = Encryption(out, userUtf8);
    EXPECT_NE(asUser.find("Supplied password is user password"), std::string::npos) << asUser;
    // qpdf names the methods of crypt filters; RC4 files of the older revisions have none.
    if (c.algorithm == 2) {
      EXPECT_NE(asUser.find(std::string("string encryption method: ") + c.method), std::string::npos)
          << asUser;
    } else {
      EXPECT_EQ(asUser.find("AESv"), std::string::npos) << asUser;
    }
    EXPECT_EQ(PermissionsOf(asUser), c.permissions) << asUser;
    EXPECT_NE(Encryption(out, ownerUtf8).find("Supplied password is owner password"), std::string::npos);
    EXPECT_EQ(Encryption(out, "wrong").find("Supplied password"), std::string::npos);
    EXPECT_NE(TextOf(out, "-upw", userUtf8).find(kText), std::string::npos);
    EXPECT_NE(TextOf(out, "-opw", ownerUtf8).find(kText), std::string::npos);
    EXPECT_EQ(RunProgram({"qpdf", "--password=" + ownerUtf8, "--check", out}).status, 0);
  }
}

TEST_F(Security, RefusesKindsAndSettingsOutsideTheirRanges) {
  ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_plain.pdf"));
  auto security = Impl::MakeDocSecurity(doc.Get());
  EXPECT_EQ(security->GetKind(), 0);
  for (int32_t kind : {1, 4, 5, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ResultOf([&] { security->PutKind(kind); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(security->GetKind(), 0);
  }
  security->PutKind(2);
  auto handler = PasswordHandlerOf(security.Get());
  EXPECT_EQ(ResultOf([&] { handler->PutAlgorithm(3); }), Boundary(ErrorInvalidParam));
  handler->PutAlgorithm(1);
  EXPECT_EQ(ResultOf([&] { handler->PutKeyLength(256); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { handler->PutKeyLength(100); }), Boundary(ErrorInvalidParam));
  handler->PutPermissions(0xFFFFFFFF);
  EXPECT_EQ(handler->GetPermissions(), 0xF3Cu);
  EXPECT_TRUE(handler->GetPermissionsChangeable());
  // A public-key handler made on an unencrypted document cannot authenticate, a file's cannot
  // take recipients, and null arguments are refused first.
  security->PutKind(3);
  auto pki = PKIHandlerOf(security.Get());
  ASSERT_TRUE(pki);
  auto cert = Factory()->CreateCryptoCert();
  auto key = Factory()->CreateCryptoKey();
  EXPECT_EQ(ResultOf([&] { pki->AddRecipient(nullptr, 4); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { pki->Authenticate(cert.Get(), nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { pki->Authenticate(cert.Get(), key.Get()); }), Boundary(ErrorDocSecurity));
  // The handler of the model an open replaced, and every class after the document's anchor moved.
  doc->OpenFile(Wide(Fixture("security_plain.pdf")).c_str(), 1u << 30);
  EXPECT_EQ(ResultOf([&] { pki->GetAlgorithm(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(security->GetKind(), 0);
  CAnchor::Bump(doc.Get());
  EXPECT_EQ(ResultOf([&] { security->GetKind(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { handler->GetPermissions(); }), Boundary(ErrorInvalidUse));
}

// A wrong password answers false, and neither it nor the right one reaches the log.
TEST_F(Security, KeepsPasswordsOutOfTheLog) {
  CLogCapture log("tq-rt-security-log", 5);
  if (!log.Ok()) GTEST_SKIP() << "no log file";
  ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_aes_256_owner.pdf"));
  auto security = Impl::MakeDocSecurity(doc.Get());
  auto handler = PasswordHandlerOf(security.Get());
  EXPECT_FALSE(handler->SetUserPassword(HString(u"Wr0ng-S3cret")));
  EXPECT_FALSE(handler->SetOwnerPassword(HString(u"0wner-Gu3ss")));
  EXPECT_TRUE(handler->SetUserPassword(HString(u"user-pw")));
  const std::string lines = log.Lines();
  EXPECT_NE(lines.find("User password is not valid."), std::string::npos) << lines;
  EXPECT_NE(lines.find("Owner password is not valid."), std::string::npos) << lines;
  EXPECT_NE(lines.find("User password is valid."), std::string::npos) << lines;
  for (const char* secret : {"Wr0ng", "S3cret", "Gu3ss", "user-pw"})
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret;
}

// A file saved for a recipient whose key and certificate openssl made opens with that key, and
// not with another recipient's.
TEST_F(Security, OpensAFileSavedForARecipientOnlyWithItsKey) {
  if (!Have("openssl")) GTEST_SKIP() << "openssl missing";
  for (const char* who : {"recipient", "stranger"}) {
    const std::string key = m_folder.File(std::string(who) + ".key"),
                      cert = m_folder.File(std::string(who) + ".pem");
    ASSERT_EQ(RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                          cert, "-subj", std::string("/CN=") + who + " \xc3\xa9", "-utf8", "-days", "2"})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out",
                          m_folder.File(std::string(who) + ".pfx"), "-passout", "pass:pfx p\xc3\xa4ss"})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"openssl", "pkcs8", "-topk8", "-in", key, "-out",
                          m_folder.File(std::string(who) + ".enc"), "-passout", "pass:key-pw"})
                  .status,
              0);
  }
  ASSERT_EQ(RunProgram({"openssl", "x509", "-in", m_folder.File("recipient.pem"), "-outform", "DER", "-out",
                        m_folder.File("recipient.der")})
                .status,
            0);
  // The same certificate from a PKCS#7 bag.
  if (RunProgram({"openssl", "crl2pkcs7", "-nocrl", "-certfile", m_folder.File("recipient.pem"), "-outform",
                  "DER", "-out", m_folder.File("recipient.p7b")})
          .status == 0) {
    auto bagged = Factory()->CreateCryptoCert();
    bagged->LoadPkcs7(FileStream(m_folder.File("recipient.p7b")).Get());
    EXPECT_EQ(bagged->GetSubject().View(), u"recipient \u00e9");
    EXPECT_EQ(ResultOf([&] { bagged->LoadPkcs7(FileStream(m_folder.File("recipient.p7b")).Get()); }),
              Boundary(ErrorInvalidUse));
  }
  // Saved twice for the recipient: with full access (0x2) and with printing and copying only.
  auto saveFor = [&](const std::string& path, uint32_t permissions) {
    auto cert = Factory()->CreateCryptoCert();
    cert->LoadCertificate(FileStream(m_folder.File("recipient.der")).Get());
    EXPECT_EQ(cert->GetSubject().View(), u"recipient \u00e9");
    EXPECT_LT(cert->GetValidFrom().UniversalTime, cert->GetValidTo().UniversalTime);
    ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_plain.pdf"));
    auto security = Impl::MakeDocSecurity(doc.Get());
    security->PutKind(3);
    auto pki = PKIHandlerOf(security.Get());
    pki->PutAlgorithm(2);
    pki->PutKeyLength(256);
    EXPECT_TRUE(pki->AddRecipient(cert.Get(), permissions));
    EXPECT_EQ(EngineResult([&] { SaveTo(doc.Get(), path); }), 0);
  };
  const std::string full = m_folder.File("for_recipient_full.pdf"),
                    some = m_folder.File("for_recipient_some.pdf");
  saveFor(full, 0x2 | 0xF3C);
  saveFor(some, 0x4 | 0x10);
  // The sample host walks them with the recipient's PKCS#12 file, and not with another's.
  for (const std::string* file : {&full, &some}) {
    SCOPED_TRACE(*file);
    const auto walked = RunProgram({TQ_ORVANE, "walk", *file, "--pfx", m_folder.File("recipient.pfx"),
                                    "--pfx-password", "pfx p\xc3\xa4ss"});
    EXPECT_EQ(walked.status, 0) << walked.output;
    // Every stream decoded: the content stream too, which only the right key decrypts.
    EXPECT_NE(walked.output.find("\"decoded\": 3, \"failed\": 0"), std::string::npos) << walked.output;
    const auto refused = RunProgram({TQ_ORVANE, "walk", *file, "--pfx", m_folder.File("stranger.pfx"),
                                     "--pfx-password", "pfx p\xc3\xa4ss"});
    EXPECT_NE(refused.status, 0) << refused.output;
  }
  struct Case {
    const char* who;
    bool encryptedKey;
    const std::string& file;
    bool opens;
    uint32_t permissions;  // and only full access may save the file in clear
  } cases[] = {{"recipient", false, full, true, 0xF3C},
               {"recipient", true, some, true, 0x14},
               {"stranger", false, full, false, 0},
               {"stranger", true, some, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + (c.encryptedKey ? " (encrypted key) " : " ") + c.file);
    auto cert = Factory()->CreateCryptoCert();
    cert->LoadPfx(FileStream(m_folder.File(std::string(c.who) + ".pfx")).Get(), HString(u"pfx p\u00e4ss"));
    auto key = Factory()->CreateCryptoKey();
    if (c.encryptedKey) {
      EXPECT_EQ(ResultOf([&] {
                  Factory()->CreateCryptoKey()->LoadEncryptedKey(
                      FileStream(m_folder.File(std::string(c.who) + ".enc")).Get(), HString(u"wrong"));
                }),
                Boundary(ErrorCryptoEngine));
      key->LoadEncryptedKey(FileStream(m_folder.File(std::string(c.who) + ".enc")).Get(), HString(u"key-pw"));
    } else {
      key->LoadKey(FileStream(m_folder.File(std::string(c.who) + ".key")).Get());
    }
    ISmartPtr<::TQ::PDF::CDoc> doc;
    ASSERT_EQ(EngineResult([&] { doc = Open(c.file); }), 0);
    auto security = Impl::MakeDocSecurity(doc.Get());
    EXPECT_EQ(security->GetKind(), 3);
    EXPECT_EQ(security->GetSubFilter().View(), u"adbe.pkcs7.s5");
    auto pki = PKIHandlerOf(security.Get());
    ASSERT_TRUE(pki);
    EXPECT_EQ(ResultOf([&] { pki->AddRecipient(cert.Get(), 4); }), Boundary(ErrorDocSecurity));
    EXPECT_EQ(pki->Authenticate(cert.Get(), key.Get()), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(pki->GetPermissions(), c.permissions);
    EXPECT_EQ(pki->GetPermissionsChangeable(), c.permissions == 0xF3C);
    security->PutKind(0);
    const std::string clear = m_folder.File("recipient_clear.pdf");
    if (c.permissions != 0xF3C) {
      EXPECT_EQ(ResultOf([&] { pki->PutPermissions(0xF3C); }), Boundary(ErrorDocSecurity));
      EXPECT_EQ(EngineResult([&] { SaveTo(doc.Get(), clear); }), Boundary(ErrorDocSecurity));
      continue;
    }
    ASSERT_EQ(EngineResult([&] { SaveTo(doc.Get(), clear); }), 0);
    if (Have("pdftotext")) {
      EXPECT_NE(TextOf(clear).find(kText), std::string::npos);
    }
  }
}

TEST_F(Security, FillsCertificatesAndKeysAsTheirStreamsSay) {
  auto made = Factory()->CreateCryptoCert();
  const Platform::DateTime from{133000000000000000}, to{134000000000000000};
  EXPECT_EQ(ResultOf([&] { made->Create(HString(), from, to, 1, false, nullptr); }),
            Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { made->Create(HString(u"Signer"), from, to, 0, false, nullptr); }),
            Boundary(ErrorInvalidParam));
  made->Create(HString(u"CN=Signer \u00fc,O=Orvane"), from, to, 0x1 | 0x2, false, nullptr);
  EXPECT_EQ(made->GetSubject().View(), u"Signer \u00fc");
  EXPECT_EQ(made->GetIssuer().View(), u"Signer \u00fc");
  // Whole seconds survive the certificate's time form.
  EXPECT_EQ(made->GetValidFrom().UniversalTime, from.UniversalTime);
  EXPECT_EQ(made->GetValidTo().UniversalTime, to.UniversalTime);
  EXPECT_FALSE(made->GetIssuerCertificate());
  EXPECT_EQ(ResultOf([&] { made->Create(HString(u"Again"), from, to, 1, false, nullptr); }),
            Boundary(ErrorInvalidUse));
  auto pfx = Factory()->CreateStream();
  EXPECT_EQ(ResultOf([&] { made->SavePfx(pfx.Get(), HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { made->SavePfx(nullptr, HString(u"pw")); }), Boundary(ErrorInvalidParam));
  made->SavePfx(pfx.Get(), HString(u"pw"));
  // Loading rewinds: two objects filled from one stream get the same certificate.
  for (int i = 0; i < 2; ++i) {
    auto loaded = Factory()->CreateCryptoCert();
    loaded->LoadPfx(pfx.Get(), HString(u"pw"));
    EXPECT_EQ(loaded->GetSubject().View(), u"Signer \u00fc");
  }
  EXPECT_EQ(ResultOf([&] { Factory()->CreateCryptoCert()->LoadCertificate(nullptr); }),
            Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { Factory()->CreateCryptoKey()->LoadKey(nullptr); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { Factory()->CreateCryptoCert()->GetSubject(); }), Boundary(ErrorInvalidUse));
}

// The custom-security fixture: every string and stream XOR 0x5A.
struct XorHandler {
  std::vector<int32_t> operations;
  std::vector<CRuntimePtr<CryptoEvent>> kept;
  bool acceptOpen = true;

  bool operator()(CryptoEvent* e) {
    operations.push_back(e->GetOperation());
    kept.emplace_back(e);
    if (e->GetOperation() == 2) {
      EXPECT_FALSE(e->GetInput());
      EXPECT_EQ(e->GetObjectNumber(), 0);
      return acceptOpen;
    }
    if (e->GetOperation() < 3) return true;
    auto input = e->GetInput();
    auto output = e->GetOutput();
    EXPECT_GT(e->GetObjectNumber(), 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(input->GetSize()));
    input->Read(Platform::FillArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
    for (uint8_t& b : bytes) b ^= 0x5A;
    output->Write(Platform::PassArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return true;
  }
};

TEST_F(Security, CustomSecurityNeedsAnAppHandlerThatAccepts) {
  const std::string clear = m_folder.File("custom_clear.pdf");
  ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_custom.pdf"));
  auto security = Impl::MakeDocSecurity(doc.Get());
  EXPECT_EQ(security->GetKind(), 1);
  EXPECT_EQ(security->GetFilter().View(), u"TQXor");
  EXPECT_EQ(ResultOf([&] { security->GetHandler(); }), Boundary(ErrorDocSecurity));
  // No handler: refused before anything is handed to the engine.
  EXPECT_EQ(ResultOf([&] { security->EnableCustomSecurity(); }), Boundary(ErrorDocSecurity));
  EXPECT_EQ(security->GetKind(), 1);
  // A handler that does not say true: still refused, still pending.
  auto refusing = std::make_shared<XorHandler>();
  refusing->acceptOpen = false;
  auto token = security->AddCustomSecurity([refusing](CryptoEvent* e) { return (*refusing)(e); });
  EXPECT_EQ(ResultOf([&] { security->EnableCustomSecurity(); }), Boundary(ErrorDocSecurity));
  EXPECT_EQ(refusing->operations, std::vector<int32_t>{2});
  EXPECT_EQ(security->GetKind(), 1);
  security->RemoveCustomSecurity(token);
  // A failing handler: its failure, and the document still waits for a handler.
  token = security->AddCustomSecurity(
      [](CryptoEvent*) -> bool { Platform::ThrowRuntimeError(Platform::kAccessDenied); });
  EXPECT_EQ(ResultOf([&] { security->EnableCustomSecurity(); }), Platform::kAccessDenied);
  security->RemoveCustomSecurity(token);
  token = security->AddCustomSecurity([](CryptoEvent*) -> bool { throw std::runtime_error("handler bug"); });
  EXPECT_EQ(ResultOf([&] { security->EnableCustomSecurity(); }), Platform::kFail);
  EXPECT_EQ(security->GetKind(), 1);
  security = nullptr;
  // The app's handler decrypts: the document opens and saves in clear.
  security = Impl::MakeDocSecurity(doc.Get());
  auto accepting = std::make_shared<XorHandler>();
  security->AddCustomSecurity([accepting](CryptoEvent* e) { return (*accepting)(e); });
  security->EnableCustomSecurity();
  EXPECT_EQ(security->GetKind(), 4);
  EXPECT_FALSE(security->GetHandler());
  security->PutKind(0);
  SaveTo(doc.Get(), clear);
  ASSERT_FALSE(accepting->operations.empty());
  EXPECT_EQ(accepting->operations.front(), 2);
  EXPECT_NE(std::find(accepting->operations.begin(), accepting->operations.end(), 4),
            accepting->operations.end());
  // Events kept past their raise: every member refuses.
  for (auto& e : accepting->kept) {
    EXPECT_EQ(ResultOf([&] { e->GetOperation(); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { e->GetInput(); }), Boundary(ErrorInvalidUse));
  }
  if (!Have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  EXPECT_NE(TextOf(clear).find(kText), std::string::npos);
  const auto info = RunProgram({"pdfinfo", clear}).output;
  EXPECT_NE(info.find("Custom fixture"), std::string::npos) << info;
}

// Requests that come after the DocSecurity went, or while its handlers are gone, are refused
// cleanly; a custom save whose handler writes no Filter is refused; the document stays usable.
TEST_F(Security, CustomRequestsWithoutTheirOwnerFailClosed) {
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_plain.pdf"));
    auto security = Impl::MakeDocSecurity(doc.Get());
    std::vector<int32_t> seen;
    security->AddCustomSecurity([&seen](CryptoEvent* e) {
      seen.push_back(e->GetOperation());
      return true;
    });
    security->EnableCustomSecurity();
    EXPECT_EQ(security->GetKind(), 4);
    // Answered true, but nothing wrote a Filter into the dictionary.
    EXPECT_EQ(EngineResult([&] { SaveTo(doc.Get(), m_folder.File("no_filter.pdf")); }),
              Boundary(ErrorDocSecurity));
    EXPECT_EQ(seen, std::vector<int32_t>{1});
    security = nullptr;
    seen.clear();
    EXPECT_EQ(EngineResult([&] { SaveTo(doc.Get(), m_folder.File("no_owner.pdf")); }),
              Boundary(ErrorDocSecurity));
    EXPECT_TRUE(seen.empty());
    // Still usable: saved in clear once the security is chosen anew.
    Impl::MakeDocSecurity(doc.Get())->PutKind(0);
    SaveTo(doc.Get(), m_folder.File("after.pdf"));
  }
  {
    ISmartPtr<::TQ::PDF::CDoc> doc = Open(Fixture("security_custom.pdf"));
    auto security = Impl::MakeDocSecurity(doc.Get());
    auto handler = std::make_shared<XorHandler>();
    security->AddCustomSecurity([handler](CryptoEvent* e) { return (*handler)(e); });
    security->EnableCustomSecurity();
    const size_t asked = handler->operations.size();
    // Closed, then released: reading the pages now asks nobody and fails cleanly.
    security->Close();
    security = nullptr;
    auto again = Impl::MakeDocSecurity(doc.Get());
    again->PutKind(0);
    const Platform::HResult saved = EngineResult([&] { SaveTo(doc.Get(), m_folder.File("orphan.pdf")); });
    EXPECT_TRUE(saved == 0 || saved == Boundary(ErrorDocSecurity)) << std::hex << saved;
    EXPECT_EQ(handler->operations.size(), asked);
  }
}

}  // namespace
}  // namespace TQ::UWP::PDF
