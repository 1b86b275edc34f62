// The document's security state: which Encrypt dictionaries it recognises, the kinds it reports
// and the security the application chooses for saving.

#include "engine/pdf/objects/dom/doc_security.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/handlers/pki_security.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace PDF {
namespace {

using ::TQ::Testing::ErrorOf;

class DocSecurityTest : public testing::Test {
 protected:
  IObjectFactory* F() { return dom.GetObjectStorage(); }

  // A trailer whose Encrypt dictionary has the given Filter and SubFilter (empty: absent), the
  // entries of 128-bit RC4 password security and a recipient of public-key security.
  IDictionary* Trailer(const char* filter, const char* subFilter) {
    IDictionary* encrypt = F()->CreateDictionary(nullptr, false);
    if (*filter) encrypt->Set("Filter", F()->CreateName(filter, true, false));
    if (*subFilter) encrypt->Set("SubFilter", F()->CreateName(subFilter, true, false));
    encrypt->Set("V", F()->CreateInteger(2));
    encrypt->Set("R", F()->CreateInteger(3));
    encrypt->Set("Length", F()->CreateInteger(128));
    encrypt->Set("P", F()->CreateNumeric(-4, true, false));
    encrypt->Set("O", F()->CreateString(std::string(32, 'o'), true, false));
    encrypt->Set("U", F()->CreateString(std::string(32, 'u'), true, false));
    encrypt->Set("Recipients", F()->CreateString(std::string(40, 'r'), true, false));
    IDictionary* trailer = F()->CreateDictionary(nullptr, false);
    trailer->Set("Encrypt", F()->CreateReference(encrypt));
    return trailer;
  }

  CDom dom;
};

TEST_F(DocSecurityTest, EncryptDictionariesAreRecognisedByFilterFirst) {
  struct Case {
    const char* filter;
    const char* subFilter;
    int32_t error;
    int32_t kind;
  };
  const Case cases[] = {
      {"Standard", "", 0, SecurityPassword},
      {"Standard", "adbe.pkcs7.s4", 0, SecurityPassword},
      {"Adobe.PubSec", "adbe.pkcs7.s4", 0, SecurityPublicKey},
      // Any other security waits for the application's handler.
      {"Adobe.PubSec", "", 0, SecurityCustomPending},
      {"Adobe.PubSec", "adbe.pkcs7.s9", 0, SecurityCustomPending},
      {"Vendor.Secret", "x", 0, SecurityCustomPending},
      {"", "adbe.pkcs7.s4", ErrorDocSecurity, SecurityNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + "/" + c.subFilter);
    CDocSecurity& security = dom.GetSecurity();
    EXPECT_EQ(ErrorOf([&] { security.Detect(Trailer(c.filter, c.subFilter)); }), c.error);
    EXPECT_EQ(security.GetSecurityKind(), c.kind);
    EXPECT_EQ(security.GetReadHandler() != nullptr,
              c.kind == SecurityPassword || c.kind == SecurityPublicKey);
    EXPECT_EQ(security.GetPendingFilter() != nullptr, c.kind == SecurityCustomPending);
    // Saved unchanged, only password security can be written again (here without passwords,
    // not even that).
    if (c.kind != SecurityNone) EXPECT_EQ(ErrorOf([&] { security.GetHandler(true); }), ErrorDocSecurity);
    security.Reset();
  }
}

TEST_F(DocSecurityTest, AnUnencryptedDocumentHasNoHandlerAndNoNames) {
  CDocSecurity& security = dom.GetSecurity();
  security.Detect(F()->CreateDictionary(nullptr, false));
  EXPECT_EQ(security.GetSecurityKind(), SecurityNone);
  EXPECT_FALSE(security.GetFilterName());
  EXPECT_EQ(security.GetHandler(true), nullptr);
  EXPECT_EQ(security.GetStringDecryptor(), nullptr);
  EXPECT_EQ(ErrorOf([&] { security.GetStandardSecurity(); }), ErrorDocSecurity);
  // An Encrypt entry that leads nowhere is no unencrypted file.
  IDictionary* trailer = F()->CreateDictionary(nullptr, false);
  trailer->Set("Encrypt", F()->CreateReferenceByNumber(99, 0));
  EXPECT_EQ(ErrorOf([&] { security.Detect(trailer); }), ErrorDocSecurity);
}

TEST_F(DocSecurityTest, ChoosingSecurityForSaving) {
  CDocSecurity& security = dom.GetSecurity();
  security.Detect(Trailer("Standard", "adbe.pkcs7.s4"));
  ISmartPtr<IStr> name = security.GetFilterName();
  ASSERT_TRUE(name);
  EXPECT_TRUE(WStrEqual(name->GetText(), u"Standard"));
  // Neither password was given: the file's security cannot be written again.
  EXPECT_EQ(ErrorOf([&] { security.GetHandler(true); }), ErrorDocSecurity);
  EXPECT_EQ(security.GetHandler(false), nullptr);

  EXPECT_EQ(ErrorOf([&] { security.SetSecurity(1); }), ErrorInvalidUse);
  EXPECT_EQ(security.GetHandler(false), nullptr);
  security.SetSecurity(SecurityNone);
  EXPECT_EQ(security.GetSecurityKind(), SecurityNone);
  EXPECT_EQ(security.GetDetectedKind(), SecurityPassword);
  EXPECT_EQ(security.GetHandler(true), nullptr);
  // Data read from the file still decrypts with the file's handler.
  EXPECT_NE(security.GetStringDecryptor(), nullptr);
  EXPECT_TRUE(dom.GetSaveOptions().m_modified);

  security.SetSecurity(SecurityPassword);
  EXPECT_NE(security.GetHandler(false), nullptr);
  EXPECT_NE(security.GetStandardSecurity(), nullptr);
  security.SetSecurity(SecurityPublicKey);
  EXPECT_EQ(security.GetSecurityKind(), SecurityPublicKey);
  EXPECT_NE(dynamic_cast<IPKISecurity*>(security.GetStandardSecurity()), nullptr);
}

TEST(WStrEqualTest, BothTextsMustBeGivenAndEqual) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equal;
  };
  const Case cases[] = {
      {u"abc", u"abc", true}, {u"", u"", true},         {u"abc", u"abd", false},
      {u"ab", u"abc", false}, {u"abc", nullptr, false}, {nullptr, u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WStrEqual(c.a, c.b), c.equal);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
