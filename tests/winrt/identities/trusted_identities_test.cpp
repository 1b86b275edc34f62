// The application's store of trusted identities through the public classes, over certificates
// openssl made (a CA, a leaf it signed, a stranger), and PKCS#12 files written by SavePfx read
// back by openssl.

#include "tq/uwp/trusted_identities.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::RunProgram;

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// Fetches the store anew on each call, so the tests also check that separately obtained wrappers
// work on the same list.
CRuntimePtr<TrustedIdentities> Store() {
  return PDFOrvaneSDK::GetApplication()->GetSettings()->GetTrustedIdentities();
}

CRuntimePtr<SequentialStream> FileStream(const std::string& path, bool write = false) {
  return Factory()->GetImplementation()->CreateStreamFromPath(HString::FromUtf8(path), write);
}

// The shell is needed because "command" is built into it and is not a program of its own; it ends
// with status 0 only when the tool is found.
bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

class Identities : public ::testing::Test {
 protected:
  // Runs once for the suite, since making RSA keys is slow. Without openssl it returns early and
  // s_folder stays null, which SetUp takes as the sign to skip each test.
  static void SetUpTestSuite() {
    if (!Have("openssl")) return;
    s_folder = new CTempFolder("tq-rt-identities");
    const std::string ca = s_folder->File("ca"), leaf = s_folder->File("leaf"),
                      stranger = s_folder->File("stranger");
    auto ok = [](const std::vector<std::string>& args) {
      const auto run = RunProgram(args);
      EXPECT_EQ(run.status, 0) << run.output;
    };
    // The name holds an é in UTF-8, and -utf8 makes openssl read it so; the first test compares
    // the subject with it. The two extensions mark the certificate as a CA that may sign others,
    // and -nodes leaves the key without a password.
    ok({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out",
        ca + ".pem", "-subj", "/CN=Trust Root \xc3\xa9", "-utf8", "-days", "3", "-addext",
        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    ok({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", leaf + ".key", "-out", leaf + ".csr",
        "-subj", "/CN=Leaf Signer"});
    // The CA signs the leaf's request, which is the link the trust test relies on. The serial file
    // it needs does not exist yet, so -CAcreateserial makes it.
    ok({"openssl", "x509", "-req", "-in", leaf + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
        "-CAcreateserial", "-out", leaf + ".pem", "-days", "2"});
    // Signed by itself and unrelated to the CA, so trusting the CA must not extend to it.
    ok({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", stranger + ".key", "-out",
        stranger + ".pem", "-subj", "/CN=Stranger", "-days", "2"});
    // Cert loads the .der files, so each PEM certificate is converted here.
    for (const std::string& who : {ca, leaf, stranger})
      ok({"openssl", "x509", "-in", who + ".pem", "-outform", "DER", "-out", who + ".der"});
  }
  // Also runs when openssl was missing; deleting the null pointer then does nothing.
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override {
    if (!s_folder) GTEST_SKIP() << "openssl missing";
  }

  static CRuntimePtr<CryptoCert> Cert(const std::string& who) {
    auto cert = Factory()->CreateCryptoCert();
    cert->LoadCertificate(FileStream(s_folder->File(who + ".der")).Get());
    return cert;
  }

  static CTempFolder* s_folder;
};

CTempFolder* Identities::s_folder = nullptr;

TEST_F(Identities, StoreTrustsItsCertificatesAndThoseTheySigned) {
  auto store = Store();
  // The application's store may already hold entries, so all counts are relative to this one. Add
  // appends, which makes this number the index of the new certificate too.
  const uint32_t before = store->GetCount();
  auto ca = Cert("ca"), leaf = Cert("leaf"), stranger = Cert("stranger");
  // Checked before the CA goes in, so that the later trust in the leaf can come only from the CA.
  EXPECT_FALSE(store->IsTrusted(leaf.Get()));
  store->Add(ca.Get());
  ASSERT_EQ(store->GetCount(), before + 1);
  EXPECT_EQ(store->GetAt(before)->GetSubject().View(), u"Trust Root \u00e9");
  EXPECT_EQ(ResultOf([&] { store->GetAt(store->GetCount()); }), Boundary(ErrorOutOfRange));
  EXPECT_TRUE(store->IsTrusted(ca.Get()));
  EXPECT_TRUE(store->IsTrusted(leaf.Get()));
  EXPECT_FALSE(store->IsTrusted(stranger.Get()));
  // Changes through one wrapper are the one store's; releasing a wrapper leaves it.
  store = nullptr;
  EXPECT_TRUE(Store()->IsTrusted(Cert("leaf").Get()));

  // The stranger was never added, and removing a certificate the store does not hold is an error,
  // not a silent success.
  EXPECT_EQ(ResultOf([&] { Store()->Remove(stranger.Get()); }), Boundary(ErrorInvalidUse));
  // A null or empty certificate is an error, not a fault.
  EXPECT_NE(ResultOf([&] { Store()->Add(nullptr); }), 0);
  EXPECT_NE(ResultOf([&] { Store()->IsTrusted(nullptr); }), 0);
  EXPECT_NE(ResultOf([&] { Store()->Add(Factory()->CreateCryptoCert().Get()); }), 0);
  EXPECT_NE(ResultOf([&] { Store()->Remove(nullptr); }), 0);

  // Saved, emptied, loaded again. Save rewinds its stream first, so a second save replaces the
  // first.
  auto saved = Factory()->CreateStream();
  Store()->Save(saved.Get());
  Store()->Save(saved.Get());
  const uint64_t size = saved->GetSize();
  // Only the CA is removed, yet the leaf loses its trust with it, because the leaf itself was
  // never in the store.
  Store()->Remove(ca.Get());
  EXPECT_EQ(Store()->GetCount(), before);
  EXPECT_FALSE(Store()->IsTrusted(leaf.Get()));
  // Goes back to the start so that Load finds the saved data, and keeps the contents, as the
  // unchanged size below shows.
  saved->Reset();
  Store()->Load(saved.Get());
  EXPECT_EQ(saved->GetSize(), size);
  ASSERT_EQ(Store()->GetCount(), before + 1);
  EXPECT_TRUE(Store()->IsTrusted(leaf.Get()));
  // Removes the loaded copy through the certificate the store itself returns. The store belongs to
  // the application and outlives this test, so it has to end with the count it began with.
  Store()->Remove(Store()->GetAt(before).Get());
  EXPECT_EQ(ResultOf([&] { Store()->Load(nullptr); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { Store()->Save(nullptr); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(Store()->GetCount(), before);
}

// What SavePfx writes opens with openssl and the same password, and not with another; the key
// and certificate round-trip through it.
TEST_F(Identities, SavedPfxOpensWithOpensslAndItsPassword) {
  struct Case {
    const char* what;
    bool created;
  } cases[] = {{"made by Create", true}, {"loaded from openssl's PKCS#12", false}};
  // The é and the space check that the password reaches the file in a form openssl agrees with:
  // openssl is given the UTF-8 bytes, and SavePfx the same text converted to an HString.
  const std::string password = "p\xc3\xa4ss word";
  // The second case loads this file, so there is no point in going on if openssl could not write
  // it.
  ASSERT_EQ(
      RunProgram({"openssl", "pkcs12", "-export", "-inkey", s_folder->File("leaf.key"), "-in",
                  s_folder->File("leaf.pem"), "-out", s_folder->File("leaf.pfx"), "-passout", "pass:pw"})
          .status,
      0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto cert = Factory()->CreateCryptoCert();
    if (c.created) {
      // The two times count 100 ns units, and the 7000000000000000 units between them make about
      // 22 years of validity.
      cert->Create(HString(u"CN=Made Here"), Platform::DateTime{133000000000000000},
                   Platform::DateTime{140000000000000000}, 0x1, false, nullptr);
    } else {
      cert->LoadPfx(FileStream(s_folder->File("leaf.pfx")).Get(), HString(u"pw"));
    }
    const std::string out = s_folder->File(std::string("saved") + (c.created ? "1" : "2") + ".pfx");
    {
      // The inner block releases the stream before openssl and LoadPfx open the same path, so they
      // do not read a file still held for writing.
      auto stream = FileStream(out, true);
      cert->SavePfx(stream.Get(), HString::FromUtf8(password));
    }
    const auto info =
        RunProgram({"openssl", "pkcs12", "-info", "-in", out, "-passin", "pass:" + password, "-nodes"});
    EXPECT_EQ(info.status, 0) << info.output;
    // The subject shows which certificate went into the file, the one made here or the leaf from
    // openssl. The next check makes sure that its private key went with it.
    EXPECT_NE(info.output.find(c.created ? "CN = Made Here" : "CN = Leaf Signer"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("PRIVATE KEY"), std::string::npos);
    // Only the status matters here: a wrong password has to make openssl fail.
    EXPECT_NE(
        RunProgram({"openssl", "pkcs12", "-info", "-in", out, "-passin", "pass:wrong", "-nodes"}).status, 0);
    // And back through the public class.
    auto again = Factory()->CreateCryptoCert();
    again->LoadPfx(FileStream(out).Get(), HString::FromUtf8(password));
    EXPECT_EQ(again->GetSubject(), cert->GetSubject());
  }
}

}  // namespace
}  // namespace TQ::UWP
