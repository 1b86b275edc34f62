// The store of trusted certificates: what it trusts, what it refuses, and its saved form.

#include "engine/foundation/app/trusted_identities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/crypto/crypto_cert.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/test_certificates.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

using Testing::ErrorOf;

// Write leaves the position after the last byte, so the stream is rewound here; otherwise a reader
// that starts at the current position would find nothing. The length is cast to 32 bits, which the
// largest input of these tests, 32 MB, fits.
ISmartPtr<CSmartStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Bytes that are no certificate pass through here without an error: RefusesWhatItCannotKeep builds
// its garbage certificate outside ErrorOf and expects the refusal only from the store's Add.
ISmartPtr<CCryptoCert> CertOf(const std::string& der) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadEncoded(StreamOf(der).Get());
  return cert;
}

// Returns a copy, so the result stays valid after the certificate that owns the buffer is
// released, as happens on each turn of the loop in Contents.
std::string DerOf(CCryptoCert* cert) {
  const ByteBuffer& der = cert->GetEncodedRef();
  return std::string(reinterpret_cast<const char*>(der.Data()), der.Size());
}

// Lists the encoded certificates in index order, so one comparison with a vector checks the
// number, the bytes and the order together. An empty store gives an empty vector.
std::vector<std::string> Contents(CTrustedIdentities& store) {
  std::vector<std::string> ders;
  for (int32_t i = 0; i < store.GetCount(); ++i) {
    ISmartPtr<CCryptoCert> cert;
    store.GetAt(cert, i);
    ders.push_back(DerOf(cert.Get()));
  }
  return ders;
}

// The password the store itself saves and loads with. Tests that open a saved store as a storage,
// or build a storage for Load, have to use the same one.
const char16_t* StoragePassword() { return CApp::Instance()->GetSettings()->GetStoragePassword(); }

// One set of certificates for every test: a CA, a leaf it issued (its subject holds "/"), an
// unrelated self-signed certificate, an expired one issued by the CA and a second CA whose
// name is long and holds "/" too.
class TrustedIdentitiesTest : public ::testing::Test {
 protected:
  // The encoded form is kept as plain strings, so each test makes its own certificate objects with
  // CertOf and shares none with another test.
  struct Set {
    Testing::CTestCertificates certs;
    std::string ca, leaf, unrelated, expired, longCa;
  };

  // Runs once before the first test of the suite. The CA has to be made before the leaf and the
  // expired certificate, since both name it as their issuer. In the subjects, the C++ text "\\/"
  // yields a backslash and a slash; the backslash keeps the slash inside the common name instead
  // of starting a new field. The long name has 30 + 1 + 30 = 61 characters, within the 64 that
  // X.509 allows a common name.
  static void SetUpTestSuite() {
    s_set = new Set();
    Testing::CTestCertificates& c = s_set->certs;
    c.MakeCa("ca", "/CN=Test Root CA");
    c.MakeIssued("leaf", "/O=Example/CN=Signer\\/Sales", "ca");
    c.MakeCa("unrelated", "/CN=Unrelated");
    c.MakeIssued("expired", "/CN=Expired", "ca", -1);
    c.MakeCa("long", "/CN=" + std::string(30, 'x') + "\\/" + std::string(30, 'y'));
    s_set->ca = c.Der("ca");
    s_set->leaf = c.Der("leaf");
    s_set->unrelated = c.Der("unrelated");
    s_set->expired = c.Der("expired");
    s_set->longCa = c.Der("long");
  }
  static void TearDownTestSuite() {
    delete s_set;
    s_set = nullptr;
  }
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so if the certificates
  // could not be made, each test stops here instead of failing later on empty strings.
  void SetUp() override { ASSERT_TRUE(s_set->certs.Ok()); }

  // Held by pointer so that the certificates are made in SetUpTestSuite and released in
  // TearDownTestSuite, not during static initialisation and program exit.
  static Set* s_set;
};
TrustedIdentitiesTest::Set* TrustedIdentitiesTest::s_set = nullptr;

TEST_F(TrustedIdentitiesTest, TrustsStoredCertificatesAndWhatTheyIssue) {
  CTrustedIdentities store;
  ISmartPtr<CCryptoCert> ca = CertOf(s_set->ca), leaf = CertOf(s_set->leaf);
  ISmartPtr<CCryptoCert> unrelated = CertOf(s_set->unrelated), expired = CertOf(s_set->expired);
  EXPECT_FALSE(store.IsTrusted(ca.Get()));
  EXPECT_FALSE(store.IsTrusted(leaf.Get()));

  store.Add(ca.Get());
  EXPECT_TRUE(store.IsTrusted(ca.Get()));
  EXPECT_TRUE(store.IsTrusted(leaf.Get()));
  EXPECT_FALSE(store.IsTrusted(unrelated.Get()));
  // The CA that issued this one is in the store, so the refusal comes from the expiry alone.
  EXPECT_FALSE(store.IsTrusted(expired.Get()));

  // A stored leaf is trusted by itself, without its CA.
  store.Remove(ca.Get());
  store.Add(leaf.Get());
  // A newly decoded object is asked about, not the one added: the match is by content, not by
  // pointer.
  EXPECT_TRUE(store.IsTrusted(CertOf(s_set->leaf).Get()));
  // Trust runs from an issuer down to what it issued, never up: storing the leaf says nothing for
  // its CA.
  EXPECT_FALSE(store.IsTrusted(ca.Get()));
}

TEST_F(TrustedIdentitiesTest, RefusesWhatItCannotKeep) {
  CTrustedIdentities store;
  ISmartPtr<CCryptoCert> ca = CertOf(s_set->ca);
  store.Add(ca.Get());
  // Created but never loaded, so it holds no encoded data. The store answers it with different
  // codes: ErrorInvalidParam from Add, ErrorInvalidUse from IsTrusted.
  ISmartPtr<CCryptoCert> empty = CCryptoCert::Create();
  ISmartPtr<CCryptoCert> garbage = CertOf("not a certificate");
  struct Case {
    const char* what;
    std::function<void()> action;
    EngineErrorCode error;
  };
  const Case cases[] = {
      {"the same certificate again", [&] { store.Add(CertOf(s_set->ca).Get()); }, ErrorInvalidParam},
      {"an expired certificate", [&] { store.Add(CertOf(s_set->expired).Get()); }, ErrorInvalidParam},
      {"no certificate", [&] { store.Add(nullptr); }, ErrorInvalidParam},
      {"an empty certificate", [&] { store.Add(empty.Get()); }, ErrorInvalidParam},
      {"bytes that are no certificate", [&] { store.Add(garbage.Get()); }, ErrorInvalidUse},
      {"removing one not stored", [&] { store.Remove(CertOf(s_set->leaf).Get()); }, ErrorInvalidUse},
      {"trusting an empty certificate", [&] { store.IsTrusted(empty.Get()); }, ErrorInvalidUse},
      {"an index past the end",
       [&] {
         // With one certificate stored, the valid index is 0, so 1 is the first index out of
         // range.
         ISmartPtr<CCryptoCert> out;
         store.GetAt(out, 1);
       },
       ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.action), c.error);
    // The cases share one store holding only the CA. The count must still be 1 after each, since a
    // refused call may leave nothing behind and the next case depends on that state.
    EXPECT_EQ(store.GetCount(), 1);
  }
}

TEST_F(TrustedIdentitiesTest, SaveThenLoadKeepsCertificatesAndOrder) {
  CTrustedIdentities store;
  // The leaf comes before the CA that issued it, so an order rebuilt from issuers or sorted by
  // name would not match this one.
  const std::vector<std::string> added = {s_set->leaf, s_set->longCa, s_set->ca, s_set->unrelated};
  // Each certificate object is a temporary that the test lets go after Add, so the store has to
  // keep what it needs by itself.
  for (const std::string& der : added) store.Add(CertOf(der).Get());
  ISmartPtr<CSmartStream> saved = CSmartStream::Create();
  store.Save(saved.Get());

  // One flat entry per certificate: the subjects' "/" do not make folders, and a long subject
  // is kept whole.
  saved->Rewind();
  ISmartPtr<PDF::IStorage> storage =
      PDF::CStorage::Create(ISmartPtr<IStream>(saved.Get()), StoragePassword());
  ASSERT_TRUE(storage);
  tq_vector<WString> names;
  storage->List(u"", names);
  std::vector<std::u16string> listed;
  for (const WString& name : names) {
    EXPECT_FALSE(storage->IsFolder(name.c_str()));
    listed.emplace_back(name.begin(), name.end());
  }
  // The order in which List returns names is not part of the check. The number at the start of
  // each name carries the order of the certificates, so sorting the names restores it.
  std::sort(listed.begin(), listed.end());
  // Entry names are built as a two-digit position, a dot, the common name with "/" written as %2F,
  // and ".cer". The long certificate was added second, hence "02.". The organisation in the leaf's
  // subject does not appear in its entry name.
  const std::u16string longName =
      u"02." + std::u16string(30, u'x') + u"%2F" + std::u16string(30, u'y') + u".cer";
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"01.Signer%2FSales.cer", longName, u"03.Test Root CA.cer",
                                                 u"04.Unrelated.cer"}));

  CTrustedIdentities loaded;
  // Opening the storage above moved the position of this stream, so it goes back to the start
  // before the store reads it.
  saved->Rewind();
  loaded.Load(saved.Get());
  EXPECT_EQ(Contents(loaded), added);
  ISmartPtr<CCryptoCert> first;
  loaded.GetAt(first, 0);
  // The subject is read from the certificate, not from the entry name, so the slash comes back as
  // "/" and not as %2F.
  EXPECT_EQ(GetRefStringText(first->GetSubjectName().Get()), WString(u"Signer/Sales"));

  // Loading the same certificates again would list them twice: refused, nothing added.
  saved->Rewind();
  EXPECT_EQ(ErrorOf([&] { loaded.Load(saved.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(Contents(loaded), added);

  // An empty store saves an empty storage, which loads nothing.
  CTrustedIdentities empty;
  ISmartPtr<CSmartStream> nothing = CSmartStream::Create();
  empty.Save(nothing.Get());
  nothing->Rewind();
  empty.Load(nothing.Get());
  EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(TrustedIdentitiesTest, LoadsAllOrNothing) {
  // Storages written entry by entry, as older or damaged stores may be.
  const auto storageOf = [](const std::vector<std::pair<std::u16string, std::string>>& entries) {
    // Without a source stream, Create gives a new, empty storage to write into. A "/" in a path
    // makes folders here, which is how the nested case gets its layout.
    ISmartPtr<PDF::IStorage> storage = PDF::CStorage::Create(nullptr, StoragePassword());
    for (const auto& [path, bytes] : entries) storage->WriteStream(path.c_str(), StreamOf(bytes).Get());
    ISmartPtr<CSmartStream> file = CSmartStream::Create();
    storage->Save(file.Get());
    file->Rewind();
    return file;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::string>> entries;
    EngineErrorCode error;
    std::vector<std::string> loaded;
  };
  // An error anywhere must leave the store empty, even when a good certificate was read first.
  // Code 0 means Load succeeded: an expired entry is passed over and does not count as an error.
  // The case with trailing bytes shows that duplicates are found by certificate, not by comparing
  // the raw entry bytes.
  const Case cases[] = {
      {"an entry that is no certificate",
       {{u"01.Test Root CA.cer", s_set->ca}, {u"02.Damaged.cer", "\x30\x82\x01"}},
       ErrorInvalidUse,
       {}},
      {"the same certificate twice",
       {{u"01.Test Root CA.cer", s_set->ca}, {u"02.Test Root CA.cer", s_set->ca}},
       ErrorInvalidParam,
       {}},
      {"an expired certificate, skipped",
       {{u"01.Expired.cer", s_set->expired}, {u"02.Test Root CA.cer", s_set->ca}},
       0,
       {s_set->ca}},
      {"a subject saved as nested folders",
       {{u"01.Signer/Sales.cer", s_set->leaf}, {u"02.Test Root CA.cer", s_set->ca}},
       0,
       {s_set->leaf, s_set->ca}},
      {"the same certificate with bytes after it",
       {{u"01.Test Root CA.cer", s_set->ca},
        {u"02.Test Root CA.cer", s_set->ca + std::string("\0\0junk", 6)}},
       ErrorInvalidParam,
       {}},
      // Stored in 32 KB, it is inflated no further than 64 KB.
      {"an entry that inflates to 32 MB",
       {{u"01.Test Root CA.cer", s_set->ca}, {u"02.Bomb.cer", std::string(32u << 20, '\0')}},
       ErrorInvalidFormat,
       {}},
      {"an entry stored in more than 64 KB",
       {{u"01.Test Root CA.cer", s_set->ca},
        {u"02.Large.cer",
         [] {
           // 96 KB of noise hardly shrinks when compressed, so the entry stays above 64 KB in the
           // file, unlike the zeros of the case before it.
           std::string noise(96 * 1024, '\0');
           uint32_t x = 12345;
           // A linear congruential generator with a fixed start gives the same bytes on every run.
           // The top byte is taken because the low bits of such a generator repeat after short
           // periods; the unsigned product wraps by definition.
           for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
           return noise;
         }()}},
       ErrorInvalidFormat,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTrustedIdentities store;
    ISmartPtr<CSmartStream> file = storageOf(c.entries);
    EngineErrorCode code = 0;
    // Only Load is measured. The file was built before, so the memory spent on writing a 32 MB
    // entry does not count.
    const int64_t peak = Testing::HeapPeak::Of([&] { code = ErrorOf([&] { store.Load(file.Get()); }); });
    EXPECT_EQ(code, c.error);
    EXPECT_EQ(Contents(store), c.loaded);
    // The limit is 16 MB, half of what the inflated entry would take: a Load that expanded it
    // whole and then refused it would return the right code but fail here.
    EXPECT_LT(peak, int64_t{16} << 20);
  }

  CTrustedIdentities store;
  EXPECT_EQ(ErrorOf([&] { store.Load(StreamOf("%PDF-1.7 torn").Get()); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { store.Load(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(store.GetCount(), 0);
}

// Each level of the store names the next folder twice: 2^26 paths lead to the one certificate,
// and each folder is read once.
TEST_F(TrustedIdentitiesTest, AFolderNamedTwiceIsReadOnce) {
  constexpr int kLevels = 26;
  ISmartPtr<PDF::IStorage> made = PDF::CStorage::Create(nullptr, StoragePassword());
  auto& storage = static_cast<PDF::CStorage&>(*made);
  std::u16string path;
  for (int i = 0; i < kLevels; ++i) path += u"a/";
  // Writing to this path creates the 26 nested folders, each named "a", with the certificate in
  // the innermost one.
  storage.WriteStream((path + u"01.Test Root CA.cer").c_str(), StreamOf(s_set->ca).Get());
  std::u16string level;
  for (int i = 0; i < kLevels; ++i) {
    auto* folder = const_cast<PDF::IDictionary*>(storage.GetFolder(level.c_str()));
    PDF::IObject* next = folder->GetResolved("a");
    ASSERT_NE(next, nullptr);
    // "b" becomes a reference to the very object "a" leads to, not a copy, so the file stays small
    // while each level doubles the paths: 2 after one level, 4 after two, 67,108,864 after 26.
    folder->Set("b", folder->GetObjectFactory()->CreateReference(next));
    level += u"a/";
  }
  ISmartPtr<CSmartStream> file = CSmartStream::Create();
  storage.Save(file.Get());
  file->Rewind();

  CTrustedIdentities store;
  // Starts at a value that is not success, so the check for 0 passes only if the measured call ran
  // and set it.
  EngineErrorCode code = -1;
  const double seconds = Testing::CpuSeconds([&] { code = ErrorOf([&] { store.Load(file.Get()); }); });
  EXPECT_EQ(code, 0);
  // Reaching the certificate by a second path would also count as a duplicate, which Load refuses
  // with ErrorInvalidParam.
  EXPECT_EQ(Contents(store), std::vector<std::string>{s_set->ca});
  // CPU time is compared rather than elapsed time, so a busy machine does not fail the test; the
  // factor leaves room for slower sanitizer builds.
  EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
}

TEST(TrustedIdentities, TheSettingsHoldTheStore) {
  ITrustedIdentities* store = CApp::Instance()->GetSettings()->GetTrustedIdentities();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store, CApp::Instance()->GetSettings()->GetTrustedIdentities());
  // Holds only while no test in this process adds to the application's own store; the tests above
  // use local stores.
  EXPECT_EQ(store->GetCount(), 0);
}

}  // namespace
}  // namespace TQ::AppTest
