// XPS digital signatures made, saved and verified again in memory: every digest, the signature
// list with its origin part, the lifecycle errors, and certificate relationships whose issuers
// name each other. The peers (openssl, xmllint, unzip) and the tamper table are held by
// orvane_xps_sigs_vs_openssl.py.

#include "engine/xps/signature.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/signature_spot.h"
#include "tests/common/engine_error.h"
#include "tests/xps/package_memory.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;

// Builds the first of January of the given year at midnight, so MakeCert's 2020 and 2090 give a
// validity span wide enough that the run date does not decide a test.
DateRecord Day(uint16_t year) { return DateRecord{year, 1, 0, 1, 0, 0, 0, 0}; }

// The ca flag sets both the CA marking and the key usage: certificate signing for an issuer,
// digital signature otherwise. A null issuer means that no other certificate stands behind this
// one; the loop test passes a real issuer to chain two names.
ISmartPtr<CCryptoCert> MakeCert(const char16_t* subject, CCryptoCert* issuer, bool ca) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->Create(subject, Day(2020), Day(2090),
               ca ? Encoders::KeyUsageKeyCertSign : Encoders::KeyUsageDigitalSignature, ca, issuer);
  return cert;
}

// One certificate is created at the first call and shared by the tests. The static pointer owns
// it, so callers get a plain pointer that they must not release. The Cyrillic common name makes
// signer names pass through non-ASCII text on the way to the file and back.
CCryptoCert* Signer() {
  static ISmartPtr<CCryptoCert> cert =
      MakeCert(u"CN=\u0418\u0432\u0430\u043d\u0430 Signer,O=Orvane", nullptr, false);
  return cert.Get();
}

// A package of one document: a page with markup and an empty one, neither with relationships.
ISmartPtr<CPackage> NewPackage() {
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  document->AppendPage();
  document->AppendPage();
  return package;
}

using Testing::Reopen;

// Turns a null string into visible text, so a missing value shows up as a failed comparison
// instead of a null dereference.
std::string Text(IStr* text) {
  if (!text) return "<null>";
  return OPC::OpcNarrow(text->GetText()).c_str();
}

// The code depends on the last characters alone: "urn:anything-sha1" counts as SHA-1, and a
// signature URI ending in "rsa-sha384" gives the same code as a plain digest. Endings without a
// code, a text too short to hold one, the empty string and null give 0.
TEST(XpsSignatures, MethodCodesComeFromTheUriEnding) {
  const struct {
    const char16_t* uri;
    int32_t code;
  } cases[] = {
      {u"http://www.w3.org/2000/09/xmldsig#sha1", AlgorithmSha1},
      {u"urn:anything-sha1", AlgorithmSha1},
      {u"http://www.w3.org/2001/04/xmlenc#sha256", AlgorithmSha256},
      {u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", AlgorithmSha384},
      {u"http://www.w3.org/2001/04/xmlenc#sha512", AlgorithmSha512},
      {u"http://www.w3.org/2001/04/xmldsig-more#sha224", 0},
      {u"http://www.w3.org/2001/04/xmldsig-more#md5", 0},
      {u"sha", 0},
      {u"", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri ? OPC::OpcNarrow(c.uri).c_str() : "null");
    EXPECT_EQ(AlgorithmCodeOfUri(c.uri), c.code);
  }
}

TEST(XpsSignatures, SignedPackageVerifiesAfterReopeningWithEveryDigest) {
  for (const int32_t code : {AlgorithmSha1, AlgorithmSha256, AlgorithmSha384, AlgorithmSha512}) {
    SCOPED_TRACE(code);
    ISmartPtr<CPackage> package = NewPackage();
    ISmartPtr<CSignature> signature = package->GetSignatures()->AddSignature(u"mine");
    EXPECT_EQ(signature->GetStatus(), SignatureNew);
    // The same code serves as digest method and signature method, so each pass checks that both
    // survive saving.
    signature->Prepare(code, code, SignCoreProperties | SignPrintTickets, nullptr);
    signature->Sign(Signer(), nullptr);
    EXPECT_EQ(signature->GetStatus(), SignatureValid);

    // Sign has already left this signature object valid, so the status worth checking is that of
    // the signature read back from the saved package.
    ISmartPtr<CPackage> reopened = Reopen(package.Get());
    ISmartPtr<CSignature> read = reopened->GetSignatures()->FindSignature(u"mine");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetStatus(), SignatureValid);
    EXPECT_EQ(read->GetDigestMethod(), code);
    EXPECT_EQ(read->GetSignatureMethod(), code);
    // The signer name is the common name alone; the "O=Orvane" part of the subject is left out.
    EXPECT_EQ(Text(read->GetSignerName().Get()), "\u0418\u0432\u0430\u043d\u0430 Signer");
    EXPECT_EQ(Text(read->GetSignatureTimeFormat().Get()), "YYYY-MM-DDThh:mm:ssTZD");
    DateRecord time{};
    EXPECT_TRUE(read->GetSignatureTime(time));
    // The signing time comes from the clock, so only a lower bound on the year can be checked.
    EXPECT_GE(time.year, 2024);
    EXPECT_FALSE(reopened->GetSignatures()->GetNextSignature(read.Get()));
  }
}

TEST(XpsSignatures, AChangedPageAfterSigningMakesTheSignatureInvalid) {
  ISmartPtr<CPackage> package = NewPackage();
  // A null name makes the list choose the Id itself.
  ISmartPtr<CSignature> signature = package->GetSignatures()->AddSignature(nullptr);
  ISmartPtr<IStr> id = signature->GetId();
  // A new Id is "S" and 32 upper-case hexadecimal digits.
  ASSERT_EQ(Text(id.Get()).size(), 33u);
  EXPECT_EQ(Text(id.Get())[0], 'S');
  signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr);
  signature->Sign(Signer(), nullptr);
  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  ISmartPtr<CPage> page = reopened->OpenDocumentSequence()->GetAt(0)->GetPage(0);
  // The first reopening leaves a signed package whose page can be edited without signing again.
  // The second one saves the new width next to the old digest, and verification then finds that
  // they differ.
  page->GetMarkup()->SetAttribute(u"Width", u"600");
  ISmartPtr<CPackage> changed = Reopen(reopened.Get());
  ISmartPtr<CSignature> read = changed->GetSignatures()->GetFirstSignature();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetStatus(), SignatureInvalid);
}

TEST(XpsSignatures, LifecycleAndListErrors) {
  ISmartPtr<CPackage> package = NewPackage();
  CSignatures* list = package->GetSignatures();
  EXPECT_EQ(ErrorOf([&] { list->RemoveSignature(nullptr); }), ErrorInvalidParam);
  ISmartPtr<CSignature> signature = list->AddSignature(u"one");
  EXPECT_EQ(ErrorOf([&] { list->AddSignature(u"one"); }), ErrorInvalidParam);
  // Not prepared: nothing to fill.
  EXPECT_EQ(ErrorOf([&] { signature->Sign(Signer(), nullptr); }), ErrorInvalidUse);
  // 224 is not one of the accepted method codes. The refused call leaves the signature unprepared
  // but usable, as the next Prepare succeeds.
  EXPECT_EQ(ErrorOf([&] { signature->Prepare(AlgorithmSha256, 224, 0, nullptr); }), ErrorInvalidParam);
  signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr);
  EXPECT_EQ(ErrorOf([&] { signature->Sign(nullptr, nullptr); }), ErrorInvalidParam);
  ISmartPtr<CCryptoCert> withoutKey = CCryptoCert::Create();
  ByteBuffer der;
  Signer()->CopyEncoded(der);
  // The DER encoding of a certificate carries the public key only, so the copy made from it cannot
  // sign. This is reported as invalid use, unlike the null certificate above, which is an invalid
  // parameter.
  withoutKey = CCryptoCert::CreateFromDer(der);
  EXPECT_EQ(ErrorOf([&] { signature->Sign(withoutKey.Get(), nullptr); }), ErrorInvalidUse);
  // The two refused Sign calls have not used up the preparation. Once this one succeeds, the
  // signature can be neither prepared nor signed again.
  signature->Sign(Signer(), nullptr);
  EXPECT_EQ(ErrorOf([&] { signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr); }),
            ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { signature->Sign(Signer(), nullptr); }), ErrorInvalidUse);

  // Removing the last signature takes its certificate parts and the origin with it.
  const AString name = signature->GetPart()->GetName();
  // The part name is copied before this call because the check after reopening still needs it.
  list->RemoveSignature(signature.Get());
  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  EXPECT_FALSE(reopened->GetSignatures()->GetFirstSignature());
  OPC::Package* opc = reopened->GetOPCPackage();
  EXPECT_FALSE(opc->HasPart(name.c_str()));
  EXPECT_FALSE(opc->HasPart("package/services/digital-signature/origin.psdsor"));
  // Both numbers are checked, so the result does not hang on whether numbering starts at 0 or 1.
  EXPECT_FALSE(opc->HasPart("package/services/digital-signature/certificate/certX000.cer"));
  EXPECT_FALSE(opc->HasPart("package/services/digital-signature/certificate/certX001.cer"));
}

TEST(XpsSignatures, CertificatesWhoseIssuersLoopEndTheChain) {
  ISmartPtr<CPackage> package = NewPackage();
  ISmartPtr<CSignature> signature = package->GetSignatures()->AddSignature(u"loop");
  signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr);
  signature->Sign(Signer(), nullptr);
  // "Loop A" issued by "Loop B" and "Loop B" issued by "Loop A": no root anywhere.
  ISmartPtr<CCryptoCert> first = MakeCert(u"CN=Loop A", nullptr, true);
  // The loop exists in the names. "Loop B" is issued by the first "Loop A", and a second "Loop A"
  // is then issued by "Loop B". Only the second one goes into the package with "Loop B", so
  // looking up issuers by name leads from each to the other.
  ISmartPtr<CCryptoCert> b = MakeCert(u"CN=Loop B", first.Get(), true);
  ISmartPtr<CCryptoCert> a = MakeCert(u"CN=Loop A", b.Get(), true);
  OPC::Package* opc = package->GetOPCPackage();
  ISmartPtr<OPC::RelsPart> rels = package->GetRelsPart(signature->GetPart()->GetName(), true);
  // Clears the relationships that Sign made, so that the two loop certificates take the place of
  // the signer's.
  rels->ResetDocument();
  for (CCryptoCert* cert : {a.Get(), b.Get()}) {
    ByteBuffer der;
    cert->CopyEncoded(der);
    AString name;
    ASSERT_TRUE(opc->MakeUniquePartName("loop/cert#.cer", name));
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(der.Data(), der.Size());
    // Writing leaves the stream at its end; it goes back to the start so that the part is read
    // from its first byte.
    data->Rewind();
    opc->AddPart(name.c_str(), data.Get(), false);
    // Part names are held without a leading slash here, while the relationship target is absolute,
    // so the slash is added.
    rels->AddRelationship(
        OPC::OpcWide(("/" + name).c_str()).c_str(),
        u"http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/certificate");
  }
  rels->Commit(true);
  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  ISmartPtr<CSignature> read = reopened->GetSignatures()->FindSignature(u"loop");
  ASSERT_TRUE(read);
  // Neither loop certificate belongs to the key that signed, so the signature cannot verify, yet
  // it still has to be listed and give a certificate.
  EXPECT_EQ(read->GetStatus(), SignatureInvalid);
  ISmartPtr<ICryptoCert> cert = read->GetCertificate();
  ASSERT_TRUE(cert);
  int links = 0;
  // The limit of 8 ends the test even if the chain never does. A chain cut at the repeat counts at
  // most 2, one for each certificate; an endless one would reach 8 and fail the check below.
  for (ISmartPtr<ICryptoCert> at = cert; at && links < 8; at = at->GetIssuerCertificate()) ++links;
  EXPECT_LE(links, 2);
}

TEST(XpsSignatures, SignatureSpotsAreKeptWithTheDocumentAndSigned) {
  ISmartPtr<CPackage> package = NewPackage();
  CDocument* document = package->OpenDocumentSequence()->GetAt(0).Get();
  CSignatureSpots* spots = document->GetSignatureSpots();
  EXPECT_FALSE(spots->GetFirstSpot());
  // An empty name gives null without an error, while a duplicate name raises one.
  EXPECT_FALSE(spots->AddSpot(u""));
  ISmartPtr<CSignatureSpot> spot = spots->AddSpot(u"approve");
  EXPECT_EQ(ErrorOf([&] { spots->AddSpot(u"approve"); }), ErrorInvalidParam);
  // Page indexes start at 0 and the document has two pages, so 2 is the first index out of range.
  EXPECT_EQ(ErrorOf([&] { spot->SetLocation(2, tq_point{1, 2}); }), ErrorInvalidParam);
  spot->SetLocation(1, tq_point{72.5, 300});
  spot->SetIntent(u"I approve \u2013 \u00e9t\u00e9");
  spot->SetSigningLocation(u"Z\u00fcrich");
  spot->SetSignBy(DateRecord{2031, 5, 0, 6, 7, 8, 9, 0});
  // This spot gets no properties and stands for the case without a location below. Both spots are
  // added before Sign, so the signature covers them.
  spots->AddSpot(u"witness");
  ISmartPtr<CSignature> signature = package->GetSignatures()->AddSignature(u"spots");
  signature->Prepare(AlgorithmSha256, AlgorithmSha256, 0, nullptr);
  signature->Sign(Signer(), nullptr);

  ISmartPtr<CPackage> reopened = Reopen(package.Get());
  EXPECT_EQ(reopened->GetSignatures()->FindSignature(u"spots")->GetStatus(), SignatureValid);
  CSignatureSpots* read = reopened->OpenDocumentSequence()->GetAt(0)->GetSignatureSpots();
  ISmartPtr<CSignatureSpot> first = read->FindSpot(u"approve");
  ASSERT_TRUE(first);
  // Starts from values that differ from the stored ones, so the checks prove that GetLocation
  // wrote the point.
  tq_point at{-1, -1};
  EXPECT_EQ(first->GetLocation(at), 1);
  EXPECT_DOUBLE_EQ(at.x, 72.5);
  EXPECT_DOUBLE_EQ(at.y, 300);
  EXPECT_EQ(std::u16string(first->GetIntent()->GetText()), u"I approve \u2013 \u00e9t\u00e9");
  EXPECT_EQ(std::u16string(first->GetSigningLocation()->GetText()), u"Z\u00fcrich");
  DateRecord by{};
  ASSERT_TRUE(first->GetSignBy(by));
  EXPECT_EQ(by.year, 2031);
  EXPECT_EQ(by.minute, 8);
  ISmartPtr<CSignatureSpot> second = read->GetNextSpot(first.Get());
  ASSERT_TRUE(second);
  tq_point untouched{5, 6};
  // Without a location the result is -1 and the caller's point keeps its 5.
  EXPECT_EQ(second->GetLocation(untouched), -1);
  EXPECT_DOUBLE_EQ(untouched.x, 5);
  // A location naming no page is no location.
  second->SetLocation(0, tq_point{0, 0});
  // SetLocation just above created this element. The page address is then overwritten in the
  // markup itself, because SetLocation takes a page index and cannot name a missing page.
  XML::XmlFindChildByName(second->GetElement(), u"SpotLocation", false, 0)
      ->SetAttribute(u"PageURI", u"/Nowhere.fpage");
  EXPECT_EQ(second->GetLocation(untouched), -1);

  // A changed spot is a changed signed part.
  first->SetIntent(u"changed");
  ISmartPtr<CPackage> changed = Reopen(reopened.Get());
  EXPECT_EQ(changed->GetSignatures()->FindSignature(u"spots")->GetStatus(), SignatureInvalid);
  CSignatureSpots* last = changed->OpenDocumentSequence()->GetAt(0)->GetSignatureSpots();
  // Removal goes by name. Reopening afterwards shows that the empty list reaches the saved package
  // and is not just the state in memory.
  last->RemoveSpot(u"approve");
  last->RemoveSpot(u"witness");
  EXPECT_FALSE(last->GetFirstSpot());
  ISmartPtr<CPackage> without = Reopen(changed.Get());
  EXPECT_FALSE(without->OpenDocumentSequence()->GetAt(0)->GetSignatureSpots()->GetFirstSpot());
}

}  // namespace
}  // namespace TQ::XPS
