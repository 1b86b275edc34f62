// The certificate and key objects: filling a certificate from its bytes, its display name, its
// validity, and the X.509 holder that compares certificates and verifies chains.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/smart_stream.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/x509.h"
#include "tests/common/engine_error.h"
#include "tests/common/test_certificates.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

// The stream is not rewound after writing; the "no certificate" case below shows that LoadEncoded
// still takes all the bytes. An empty string gives a stream nothing was written to.
ISmartPtr<CSmartStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stream;
}

// Succeeds for any bytes but none at all, since LoadEncoded does not parse them; a bad encoding
// shows only when the name or validity is read.
ISmartPtr<CCryptoCert> CertOf(const std::string& der) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadEncoded(StreamOf(der).Get());
  return cert;
}

// First means first in preference, not in position: CN wins although it stands last in the
// subject, then OU, then O. The e-mail address is tried only beside a country, and a subject with
// none of these gives an empty name.
TEST(CryptoCert, TheDisplayNameIsTheFirstNamingAttribute) {
  Testing::CTestCertificates certs;
  struct Case {
    const char* subject;
    std::u16string name;
  };
  // In the last row the bytes C3 9F are UTF-8 for one character, U+00DF. The literal is split
  // there because the following "e" would otherwise be read as a further hex digit, and the
  // escaped slash belongs to the name instead of starting a new attribute.
  const Case cases[] = {
      {"/O=Example Org/OU=Signing Unit/CN=Jane Roe", u"Jane Roe"},
      {"/O=Example Org/OU=Signing Unit", u"Signing Unit"},
      {"/C=DE/O=Example Org", u"Example Org"},
      {"/C=DE/emailAddress=signer@example.test", u"signer@example.test"},
      {"/C=DE/L=Berlin", u""},
      {"/CN=Stra\xc3\x9f" "e\\/Gasse", u"Stra\u00dfe/Gasse"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    const std::string name = "cert" + std::to_string(n++);
    certs.MakeCa(name, c.subject);
    ASSERT_TRUE(certs.Ok());
    ISmartPtr<CCryptoCert> cert = CertOf(certs.Der(name));
    EXPECT_EQ(GetRefStringText(cert->GetSubjectName().Get()), WString(c.name.c_str()));
    EXPECT_TRUE(cert->IsValidNow());
  }
}

TEST(CryptoCert, FillingAndReadingFollowTheBackEnd) {
  ISmartPtr<CCryptoCert> empty = CCryptoCert::Create();
  EXPECT_EQ(empty->GetType(), 5);
  EXPECT_EQ(empty->GetBackend(), CryptoBackendNone);
  ByteBuffer copy;
  // Reading an unfilled object is an invalid use, while filling it from a null or empty stream is
  // an invalid parameter.
  EXPECT_EQ(ErrorOf([&] { empty->IsValidNow(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { empty->GetEncodedRef(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { empty->CopyEncoded(copy); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { empty->GetSubjectName(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { empty->LoadEncoded(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { empty->LoadEncoded(StreamOf("").Get()); }), ErrorInvalidParam);
  // The refused loads have left the object unfilled.
  EXPECT_EQ(empty->GetBackend(), CryptoBackendNone);

  // Any bytes are taken; they fail where they are parsed.
  ISmartPtr<CCryptoCert> garbage = CertOf("no certificate");
  EXPECT_EQ(garbage->GetBackend(), CryptoBackendSoftware);
  garbage->CopyEncoded(copy);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Data()), copy.Size()), "no certificate");
  // The same error as for an unfilled object, so only GetBackend tells the two apart.
  EXPECT_EQ(ErrorOf([&] { garbage->GetSubjectName(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { garbage->IsValidNow(); }), ErrorInvalidUse);
  // An object is filled once, even if what it holds cannot be parsed.
  EXPECT_EQ(ErrorOf([&] { garbage->LoadEncoded(StreamOf("again").Get()); }), ErrorInvalidUse);

  EXPECT_EQ(CCryptoKey::Create()->GetType(), 4);
  EXPECT_EQ(CCryptoKey::Create()->GetBackend(), CryptoBackendNone);
}

TEST(X509, ComparesCertificatesAndVerifiesChains) {
  Testing::CTestCertificates certs;
  certs.MakeCa("root", "/CN=Root");
  // An issuer in a chain must be marked as a CA, or the leaf would not verify through it.
  certs.MakeIssued("intermediate", "/CN=Intermediate", "root", 30, "basicConstraints=critical,CA:TRUE");
  certs.MakeIssued("leaf", "/CN=Leaf", "intermediate");
  certs.MakeCa("other", "/CN=Other");
  ASSERT_TRUE(certs.Ok());
  // The bytes end with the lambda, so a holder may not refer to them after LoadDer.
  const auto load = [&](Encoders::CX509& holder, const std::string& name) {
    const std::string der = certs.Der(name);
    return holder.LoadDer(der.data(), der.size());
  };
  // leafAgain is parsed separately from the same bytes, so Equals has to compare certificates and
  // not objects.
  Encoders::CX509 root, intermediate, leaf, other, leafAgain, broken;
  ASSERT_TRUE(load(root, "root") && load(intermediate, "intermediate") && load(leaf, "leaf") &&
              load(other, "other") && load(leafAgain, "leaf"));
  EXPECT_TRUE(leaf.Equals(leafAgain));
  EXPECT_FALSE(leaf.Equals(root));
  // Trailing bytes or a torn encoding are no certificate.
  const std::string der = certs.Der("leaf");
  EXPECT_FALSE(broken.LoadDer((der + "x").data(), der.size() + 1));
  EXPECT_FALSE(broken.LoadDer(der.data(), der.size() - 1));
  // A holder whose loads failed equals nothing, not even itself.
  EXPECT_FALSE(broken.Equals(broken));

  struct Case {
    const char* what;
    tq_vector<const Encoders::CX509*> trusted;
    bool verified;
  };
  // The trusted list is the only source of issuers. With the root alone the leaf's issuer cannot
  // be found, while the intermediate alone suffices as an anchor, without a path up to a
  // self-signed root.
  const Case cases[] = {
      {"nothing trusted", {}, false},
      {"the whole chain", {&root, &intermediate}, true},
      {"the intermediate as anchor", {&intermediate}, true},
      {"the root without the intermediate", {&root}, false},
      {"an unrelated root", {&other}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(leaf.VerifyChain(c.trusted), c.verified);
  }
  // With no certificate loaded the result is false, whatever is trusted.
  EXPECT_FALSE(broken.VerifyChain({&root}));
}

}  // namespace
}  // namespace TQ
