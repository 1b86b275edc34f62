// Signatures through the public classes: a form signed with an RSA key and certificate from
// openssl req, with and without a time stamp from the loopback server, checked by pdfsig and read
// back; a byte changed inside the signed range breaks it for both; and the time-stamp server's
// credentials never go out over plain http.

#include <gtest/gtest.h>

#include <string>

#include "tests/common/loopback_server.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/security/crypto/pki_support.h"
#include "tests/winrt/pdf/forms_support.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/field_signature.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/signature.h"
#include "tq/uwp/pdf/signatures.h"

namespace TQ::UWP::PDF {
namespace {

using namespace FormsTesting;  // NOLINT(google-build-using-namespace): the test helpers
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;

class SignTest : public FormsTest {
 protected:
  static void SetUpTestSuite() {
    s_folder = new Testing::CTempFolder("tq-sign");
    s_server = Testing::StartTimestampServer(s_folder->File("server.log"));
  }
  static void TearDownTestSuite() {
    delete s_server;
    delete s_folder;
  }
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_TRUE(s_server->Ok());
    if (!Have("pdfsig")) GTEST_SKIP() << "pdfsig missing";
  }

  // The fixture form with a new signature field, prepared with the self-signed RSA identity;
  // with `timeStamp`, from the loopback authority. The saved bytes.
  static std::string SignedBytes(bool timeStamp) {
    CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
    CRuntimePtr<Signatures> signatures = doc->GetProperties()->GetSignatures();
    EXPECT_EQ(signatures->GetFirst().Get(), nullptr);
    CRuntimePtr<IFormField> field = signatures->CreateSignatureField(HString(u"Sig\u00e9"));
    CRuntimePtr<Signature> signature = RtAs<FieldSignature>(field)->GetSignature(true);
    EXPECT_EQ(signature->GetStatus(), 1);
    // Before Sign there is nothing to time-stamp.
    EXPECT_EQ(RaisedBy([&] {
                signature->SetTimeStampServer(HString::FromUtf8(s_server->Url("/tsa")), {}, {}, false, 3);
              }),
              kInvalidUse);
    CRuntimePtr<CryptoCert> cert = Factory()->CreateCryptoCert();
    cert->LoadCertificate(FileStream(PkiFile("selfsigned.der")).Get());
    CRuntimePtr<CryptoKey> key = Factory()->CreateCryptoKey();
    key->LoadKey(FileStream(PkiFile("selfsigned.key")).Get());
    EXPECT_EQ(RaisedBy([&] { signature->Sign(cert.Get(), key.Get(), 1, 3, false, {}); }), kInvalidParam);
    signature->Sign(cert.Get(), key.Get(), 3, 3, false, {});
    signature->PutReason(
        HString::FromUtf8("Gepr\xc3\xbc"
                          "ft"));
    if (timeStamp) signature->SetTimeStampServer(HString::FromUtf8(s_server->Url("/tsa")), {}, {}, false, 3);
    EXPECT_TRUE(FormFields::IsSameField(signatures->GetFirst().Get(), field.Get()));
    return SavedBytes(doc.Get());
  }

  // The signature of the first signature field of a saved file, read back.
  static CRuntimePtr<Signature> ReadBack(const std::string& path, CRuntimePtr<Document>& doc) {
    doc = OpenDocument(path);
    CRuntimePtr<IFormField> field = doc->GetProperties()->GetSignatures()->GetFirst();
    if (!field) return nullptr;
    return RtAs<FieldSignature>(field)->GetSignature(false);
  }

  static Testing::CTempFolder* s_folder;
  static Testing::CLoopbackServer* s_server;
};

Testing::CTempFolder* SignTest::s_folder = nullptr;
Testing::CLoopbackServer* SignTest::s_server = nullptr;

TEST_F(SignTest, SignaturesWithAndWithoutATimeStampAreValidAndCoverTheFile) {
  for (bool timeStamp : {false, true}) {
    SCOPED_TRACE(timeStamp ? "time-stamped" : "plain");
    const std::string path = s_folder->File(timeStamp ? "stamped.pdf" : "signed.pdf");
    WriteFile(path, SignedBytes(timeStamp));
    const Testing::ProgramResult peer = Testing::RunProgram({"pdfsig", path});
    EXPECT_NE(peer.output.find("Signature is Valid"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("Total document signed"), std::string::npos) << peer.output;
    EXPECT_NE(peer.output.find("adbe.pkcs7.detached"), std::string::npos) << peer.output;

    CRuntimePtr<Document> doc;
    CRuntimePtr<Signature> signature = ReadBack(path, doc);
    ASSERT_NE(signature.Get(), nullptr);
    EXPECT_EQ(signature->GetStatus(), 4);
    EXPECT_EQ(signature->GetSubFilter(), 3);
    EXPECT_EQ(signature->GetDigest(), 3);
    EXPECT_EQ(signature->GetSignerName().ToUtf8(), "Unlisted Self-Signed");
    EXPECT_EQ(signature->GetReason().ToUtf8(),
              "Gepr\xc3\xbc"
              "ft");
    ASSERT_NE(signature->GetSignerCertificate().Get(), nullptr);
    EXPECT_NE(signature->GetSignerCertificate()->GetSubject().ToUtf8().find("Unlisted Self-Signed"),
              std::string::npos);
    if (timeStamp) {
      EXPECT_EQ(signature->GetTimeStampStatus(), 3);
      EXPECT_NE(signature->GetTimeStampCertificate().Get(), nullptr);
    } else {
      EXPECT_EQ(signature->GetTimeStampCertificate().Get(), nullptr);
    }
    // A signed signature is no longer prepared again.
    EXPECT_EQ(RaisedBy([&] { signature->Sign(nullptr, nullptr, 5, 3, false, {}); }), kInvalidUse);
    CRuntimePtr<Signature> again =
        RtAs<FieldSignature>(doc->GetProperties()->GetSignatures()->GetFirst())->GetSignature(false);
    EXPECT_TRUE(signature->IsSame(again.Get()));
    EXPECT_EQ(RaisedBy([&] { signature->IsSame(nullptr); }), kInvalidParam);
  }
}

TEST_F(SignTest, AByteChangedInsideTheSignedRangeBreaksTheSignature) {
  std::string bytes = SignedBytes(false);
  // A font name of the first page, well inside the first signed range.
  const size_t at = bytes.find("/Helvetica");
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(at, bytes.find("/ByteRange"));
  bytes[at + 9] = 'e';
  const std::string path = s_folder->File("broken.pdf");
  WriteFile(path, bytes);
  const Testing::ProgramResult peer = Testing::RunProgram({"pdfsig", path});
  EXPECT_EQ(peer.output.find("Signature is Valid"), std::string::npos) << peer.output;
  CRuntimePtr<Document> doc;
  CRuntimePtr<Signature> signature = ReadBack(path, doc);
  ASSERT_NE(signature.Get(), nullptr);
  EXPECT_EQ(signature->GetStatus(), 2);
}

TEST_F(SignTest, CredentialsNeverGoToATimeStampServerOverPlainHttp) {
  CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
  CRuntimePtr<Signature> signature =
      RtAs<FieldSignature>(doc->GetProperties()->GetSignatures()->CreateSignatureField(HString(u"S")))
          ->GetSignature(true);
  CRuntimePtr<CryptoCert> cert = Factory()->CreateCryptoCert();
  cert->LoadCertificate(FileStream(PkiFile("selfsigned.der")).Get());
  CRuntimePtr<CryptoKey> key = Factory()->CreateCryptoKey();
  key->LoadKey(FileStream(PkiFile("selfsigned.key")).Get());
  signature->Sign(cert.Get(), key.Get(), 3, 3, false, {});
  const std::string before = s_server->Log();
  const HString url = HString::FromUtf8(s_server->Url("/tsa"));
  EXPECT_EQ(
      RaisedBy([&] { signature->SetTimeStampServer(url, HString(u"user"), HString(u"secret"), false, 3); }),
      kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { signature->SetTimeStampServer(url, {}, {}, false, 4); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { signature->SetTimeStampServer({}, {}, {}, false, 3); }), kInvalidParam);
  // Without credentials plain http stays allowed.
  signature->SetTimeStampServer(url, {}, {}, false, 3);
  EXPECT_EQ(s_server->Log(), before);
  // The permissions dictionary of this file has no signature.
  EXPECT_EQ(doc->GetProperties()->GetPermSignature(HString(u"DocMDP")).Get(), nullptr);
  EXPECT_EQ(RaisedBy([&] { doc->GetProperties()->GetPermSignature({}); }), kInvalidParam);
}

}  // namespace
}  // namespace TQ::UWP::PDF
