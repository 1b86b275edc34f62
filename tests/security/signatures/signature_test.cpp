// Signature objects on real documents: their entries and references, the signer's choices
// and their errors, saves that cannot complete, and hostile signatures.

#include "engine/security/signatures/signature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_field_access.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/crypto/crypto_cert.h"
#include "tests/security/crypto/pki_support.h"

namespace TQ::PDF {
namespace {

using Testing::Pki;
using Testing::ReadBytes;

// Widens byte by byte, which is right for ASCII alone; the tests use it for paths and field names.
std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }

// Gives 0 when nothing is thrown, so expecting 0 means expecting success. Exceptions that are not
// an IException pass through and fail the test.
int32_t CodeOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

class SignatureTest : public ::testing::Test {
 protected:
  // Builds a one-page document with the mutool program, which must be installed for these tests to
  // run. Both page.txt and in.pdf stay in the folder, and a later test counts them.
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    m_input = m_folder.File("in.pdf");
    const std::string page = m_folder.Write("page.txt", "%%MediaBox 0 0 200 200\nBT ET\n");
    ASSERT_EQ(Testing::RunProgram({"mutool", "create", "-o", m_input, page}).status, 0);
  }

  ISmartPtr<CDoc> Open(const std::string& path) {
    ISmartPtr<CDoc> doc = CDoc::CreateNew();
    doc->OpenFile(Wide(path).c_str(), 0);
    return doc;
  }

  // The field is new and has no value, so GetSignature(true) has to make the signature that it
  // returns. Field names must differ within a document for the tests to tell the fields apart.
  static ISmartPtr<CSignature> NewSignature(CDoc* doc, const char16_t* name) {
    CFormFields* form = doc->GetDom().GetDocProps()->GetFormFields();
    ISmartPtr<IFormField> field = form->CreateSignatureField(name);
    return dynamic_cast<IFieldSignature*>(field.Get())->GetSignature(true);
  }

  // Loads the certificate and its key from a PKCS#12 file. The trust test relies on root.der being
  // the issuer that completes its chain.
  static ISmartPtr<CCryptoCert> Signer() {
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->LoadPfx(Testing::StreamOf(ReadBytes(Pki("default.p12"))).Get(), Testing::kPasswordWide);
    return cert;
  }

  Testing::CTempFolder m_folder{"orvane-signature"};
  std::string m_input;
};

TEST_F(SignatureTest, EntriesAndReferencesOfAnUnsignedDictionary) {
  ISmartPtr<CDoc> doc = Open(m_input);
  ISmartPtr<CSignature> signature = NewSignature(doc.Get(), u"S");
  EXPECT_EQ(signature->GetStatus(), SignatureUnsigned);
  DateRecord date{};
  EXPECT_FALSE(signature->GetSigningTime(date));
  signature->SetReason(u"Approved \u00fcber");
  EXPECT_EQ(std::u16string(signature->GetReason()->GetText()), u"Approved \u00fcber");
  // An empty text removes the reason: the getter then returns null, not an empty string.
  signature->SetReason(u"");
  EXPECT_FALSE(signature->GetReason());

  IDictionary* dictionary = signature->GetDictionary();
  IObjectFactory* factory = dictionary->GetObjectFactory();
  // The table is out of numeric order on purpose of coverage only; each name maps to its own code,
  // and a name outside the known five gives 0.
  const struct {
    const char* name;
    int32_t code;
  } kSubFilters[] = {{"adbe.pkcs7.s5", 2},       {"adbe.x509.rsa_sha1", 1}, {"ETSI.CAdES.detached", 4},
                     {"adbe.pkcs7.detached", 3}, {"ETSI.RFC3161", 5},       {"other", 0}};
  for (const auto& c : kSubFilters) {
    dictionary->Set("SubFilter", factory->CreateName(c.name, false, false));
    EXPECT_EQ(signature->GetSubFilterCode(), c.code) << c.name;
  }
  // Takes the last value, "other", away again so that the reference checks below run on a
  // dictionary without a SubFilter.
  dictionary->Remove("SubFilter");

  ISmartPtr<CSignatureReference> reference = signature->GetReference(u"DocMDP", true, false);
  ASSERT_TRUE(reference);
  // Asking again with creation allowed returns the same object, and the Reference array still
  // holds one entry. A second entry here would mean that lookup by transform name had failed.
  EXPECT_EQ(signature->GetReference(u"DocMDP", true, false).Get(), reference.Get());
  EXPECT_EQ(dictionary->GetArray("Reference")->GetCount(), 1u);
  EXPECT_EQ(std::u16string(reference->GetDigestMethod()->GetText()), u"MD5");
  EXPECT_EQ(std::u16string(reference->GetTransformMethod()->GetText()), u"DocMDP");
  EXPECT_TRUE(reference->GetDictionary()->Get("Data"));
  // With creation switched off, a missing reference gives null. A null name is an error even then.
  EXPECT_FALSE(signature->GetReference(u"FieldMDP", false, false));
  EXPECT_EQ(CodeOf([&] { signature->GetReference(nullptr, false, false); }), ErrorInvalidParam);
}

TEST_F(SignatureTest, SignerChoicesOutsideTheirDomainsAreRefused) {
  ISmartPtr<CDoc> doc = Open(m_input);
  ISmartPtr<CSignature> signature = NewSignature(doc.Get(), u"S");
  ISmartPtr<CCryptoCert> cert = Signer();
  // No signer is set yet, so the call fails as a wrong use before its values matter. Once
  // SetSigner has succeeded below, bad values are reported as ErrorInvalidParam instead.
  EXPECT_EQ(
      CodeOf([&] { signature->SetTimestampServer(u"https://127.0.0.1/tsa", nullptr, nullptr, false, 3); }),
      ErrorInvalidUse);
  // For this signer the third argument is refused at 1 and at 5, while 4 is accepted further down.
  // A null certificate is refused even with 4.
  EXPECT_EQ(CodeOf([&] { signature->SetSigner(cert.Get(), nullptr, 1, DigestSHA256, false, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { signature->SetSigner(cert.Get(), nullptr, 5, DigestSHA256, false, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { signature->SetSigner(nullptr, nullptr, 4, DigestSHA256, false, nullptr); }),
            ErrorInvalidParam);
  signature->SetSigner(cert.Get(), nullptr, 4, DigestSHA256, false, nullptr);
  EXPECT_EQ(
      CodeOf([&] { signature->SetTimestampServer(u"https://127.0.0.1/tsa", nullptr, nullptr, false, 4); }),
      ErrorInvalidParam);
  // A password is never sent over a plain connection.
  EXPECT_EQ(CodeOf([&] { signature->SetTimestampServer(u"http://127.0.0.1/tsa", u"u", u"p", true, 3); }),
            ErrorInvalidParam);
  // Without a scheme in the address, the bool decides whether a password may be sent: false is
  // refused here and true is accepted below. A scheme in the address outweighs it, since http
  // fails with true and https passes with false.
  EXPECT_EQ(CodeOf([&] { signature->SetTimestampServer(u"127.0.0.1/tsa", u"u", u"p", false, 3); }),
            ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { signature->SetTimestampServer(u"https://127.0.0.1/tsa", u"u", u"p", false, 3); }),
            0);
  EXPECT_EQ(CodeOf([&] { signature->SetTimestampServer(u"127.0.0.1/tsa", u"u", u"p", true, 3); }), 0);
  // The refused calls left nothing behind: the one successful SetSigner accounts for the one
  // pending signature.
  EXPECT_EQ(doc->GetDom().GetDocProps()->GetFormFields()->GetPendingSignatures().size(), 1u);
}

// Both ways of saving must fail cleanly when the signature is larger than the room reserved for
// it: the source keeps its bytes, no output appears and no temporary file is left.
TEST_F(SignatureTest, AValueThatDoesNotFitFailsTheSaveAndKeepsTheSource) {
  // Signed once, then a second signature whose room is too small.
  const std::string signedPath = m_folder.File("signed.pdf");
  {
    ISmartPtr<CDoc> doc = Open(m_input);
    // The pointer from NewSignature is gone after this statement, yet the save still signs. The
    // document therefore has to keep the pending signature by itself.
    NewSignature(doc.Get(), u"A")->SetSigner(Signer().Get(), nullptr, 4, DigestSHA256, false, nullptr);
    doc->SaveFile(Wide(signedPath).c_str());
  }
  // Read after the scope above has released the document, so the comparison below starts from the
  // finished file.
  const std::string before = ReadBytes(signedPath);
  {
    ISmartPtr<CDoc> doc = Open(signedPath);
    NewSignature(doc.Get(), u"B")->SetSigner(Signer().Get(), nullptr, 4, DigestSHA256, false, nullptr);
    // The override is static and so reaches beyond this document. It must go back to 0 before the
    // scope ends, or later signatures in the same process would fail too; the checks in between
    // are EXPECT, which do not return early.
    CSignature::SetReservedSizeOverride(64);
    // The incremental save targets the very file the document was opened from, which is the harder
    // case: a partial write would damage the only copy. The full save goes to a new path.
    EXPECT_EQ(CodeOf([&] { doc->SaveIncrementalFile(Wide(signedPath).c_str()); }), ErrorOutOfRange);
    EXPECT_EQ(CodeOf([&] { doc->SaveFile(Wide(m_folder.File("full.pdf")).c_str()); }), ErrorOutOfRange);
    CSignature::SetReservedSizeOverride(0);
  }
  EXPECT_EQ(ReadBytes(signedPath), before);
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("full.pdf")));
  // Adds 1 for each regular file, so a temporary file that a failed save forgot would raise the
  // count to 4.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 3u);  // page.txt, in.pdf, signed.pdf

  // A signed direct value is kept, and refuses a signer.
  ISmartPtr<CDoc> doc = Open(signedPath);
  CFormFields* form = doc->GetDom().GetDocProps()->GetFormFields();
  ISmartPtr<IFormField> field = form->GetFirstSignatureField();
  ASSERT_TRUE(field);
  auto* signatureField = dynamic_cast<IFieldSignature*>(field.Get());
  // Creation is allowed here, but the field already has a value, so the existing signature comes
  // back and its status is Valid.
  ISmartPtr<CSignature> signature = signatureField->GetSignature(true);
  EXPECT_EQ(signature->GetStatus(), SignatureValid);
  EXPECT_EQ(CodeOf([&] { signature->SetSigner(Signer().Get(), nullptr, 4, DigestSHA256, false, nullptr); }),
            ErrorInvalidUse);
  // A certification comes before every other signature.
  CDocProps* props = doc->GetDom().GetDocProps();
  // The document already carries signature A, so a DocMDP signature can no longer be made.
  EXPECT_EQ(CodeOf([&] { props->CreatePermsSignature(u"DocMDP"); }), ErrorInvalidUse);
}

TEST_F(SignatureTest, TrustComesFromTheApplicationsTrustedIdentities) {
  const std::string signedPath = m_folder.File("signed.pdf");
  {
    ISmartPtr<CDoc> doc = Open(m_input);
    NewSignature(doc.Get(), u"A")->SetSigner(Signer().Get(), nullptr, 4, DigestSHA256, false, nullptr);
    doc->SaveFile(Wide(signedPath).c_str());
  }
  ISmartPtr<CDoc> doc = Open(signedPath);
  ISmartPtr<IFormField> field = doc->GetDom().GetDocProps()->GetFormFields()->GetFirstSignatureField();
  ASSERT_TRUE(field);
  ISmartPtr<CSignature> signature = dynamic_cast<IFieldSignature*>(field.Get())->GetSignature(false);
  // The status is Valid while the trusted store is still empty. It speaks for the signature
  // itself, and whether the signer is trusted is a separate question for VerifyTrust.
  ASSERT_EQ(signature->GetStatus(), SignatureValid);
  ITrustedIdentities* store = CApp::Instance()->GetSettings()->GetTrustedIdentities();
  // The store belongs to the application, not to the document, so entries left by another test
  // would spoil the first result. For the same reason the root is removed again at the end.
  ASSERT_EQ(store->GetCount(), 0);
  const std::string der = ReadBytes(Pki("root.der"));
  ISmartPtr<CCryptoCert> root = CCryptoCert::CreateFromDer(ByteBuffer(der.data(), static_cast<uint32_t>(der.size())));
  AString reason;
  EXPECT_FALSE(signature->VerifyTrust(reason));
  EXPECT_EQ(reason, "issuer unknown");
  // The caller's certificates count beside the store's.
  EXPECT_TRUE(signature->VerifyTrust({root.Get()}, reason));
  // The same signature object is asked before and after each change to the store, so an answer
  // remembered from an earlier call would fail here. Success also empties the reason left by the
  // failed call.
  store->Add(root.Get());
  EXPECT_TRUE(signature->VerifyTrust(reason));
  EXPECT_TRUE(reason.empty());
  store->Remove(root.Get());
  EXPECT_FALSE(signature->VerifyTrust(reason));
  EXPECT_EQ(reason, "issuer unknown");
}

TEST_F(SignatureTest, PermsSignaturesAreMadeAndFoundByName) {
  ISmartPtr<CDoc> doc = Open(m_input);
  CDocProps* props = doc->GetDom().GetDocProps();
  // A name with no signature gives null, whereas a null or empty name is an error.
  EXPECT_FALSE(props->GetPermsSignature(u"DocMDP"));
  EXPECT_EQ(CodeOf([&] { props->GetPermsSignature(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { props->CreatePermsSignature(u""); }), ErrorInvalidParam);
  // The calls on props return raw pointers, and Adopt puts each result under a smart pointer.
  auto made = ISmartPtr<CSignature>::Adopt(props->CreatePermsSignature(u"DocMDP"));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetStatus(), SignatureUnsigned);
  EXPECT_EQ(made->GetDictionary()->GetName("Type")->GetValue(), "Sig");
  auto found = ISmartPtr<CSignature>::Adopt(props->GetPermsSignature(u"DocMDP"));
  // Lookup returns the very object made above, not a second wrapper around the same dictionary.
  EXPECT_EQ(found.Get(), made.Get());
  // An unsigned entry is replaced by a new one.
  auto again = ISmartPtr<CSignature>::Adopt(props->CreatePermsSignature(u"DocMDP"));
  // Comparing addresses is sound because made still holds the first object, so its memory cannot
  // have been reused for the new one.
  EXPECT_NE(again.Get(), made.Get());
}

TEST_F(SignatureTest, HostileSignaturesAreInvalidAndNeverBlockTheForm) {
  // Many fields sharing one signature dictionary with a huge ByteRange and a large Contents.
  ISmartPtr<CDoc> doc = Open(m_input);
  CFormFields* form = doc->GetDom().GetDocProps()->GetFormFields();
  ISmartPtr<CSignature> first = NewSignature(doc.Get(), u"F0");
  IDictionary* value = first->GetDictionary();
  IObjectFactory* factory = value->GetObjectFactory();
  IArray* range = factory->CreateArray(false);
  // A million numbers where a signature normally has two offset and length pairs, so code that
  // handles the array once per field would take very long with 1000 fields.
  for (int i = 0; i < 1000000; ++i) range->Add(factory->CreateInteger(static_cast<uint32_t>(i)));
  value->Set("ByteRange", range);
  value->Set("SubFilter", factory->CreateName("ETSI.CAdES.detached", false, false));
  // 50u << 20 is 52,428,800 bytes of one repeated value.
  value->Set("Contents", factory->CreateString(std::string(50u << 20, '\x30'), false, false));
  // Starts at 1 because NewSignature already made F0; F1 to F999 bring the form to the 1000 fields
  // expected after reopening.
  for (int i = 1; i < 1000; ++i) {
    ISmartPtr<IFormField> field = form->CreateSignatureField(Wide("F" + std::to_string(i)).c_str());
    // Each field refers to the one dictionary instead of getting a copy, so the large arrays are
    // stored once and shared.
    FieldDictionaryOf(field.Get())->Set("V", factory->CreateReference(value));
  }
  const std::string path = m_folder.File("hostile.pdf");
  doc->SaveFile(Wide(path).c_str());

  ISmartPtr<CDoc> hostile = Open(path);
  CFormFields* opened = hostile->GetDom().GetDocProps()->GetFormFields();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetFieldCount(), 1000u);
  ISmartPtr<IFormField> field = opened->GetFirstSignatureField();
  // Creation is off, so the signature examined is the one read from the file. It must report
  // Invalid as a status and not throw.
  ISmartPtr<CSignature> signature = dynamic_cast<IFieldSignature*>(field.Get())->GetSignature(false);
  EXPECT_EQ(signature->GetStatus(), SignatureInvalid);
}

}  // namespace
}  // namespace TQ::PDF
