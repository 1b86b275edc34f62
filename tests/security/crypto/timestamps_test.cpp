// Time stamps from the loopback server (tests/os/http_test_server.py with openssl ts -reply),
// checked by openssl ts -verify, and the server's faults that must leave a signature without a
// time stamp. Also what the runs leave in the log and in freed memory.

#include "engine/security/crypto/timestamps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/foundation/log.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/x509_toolkit.h"
#include "tests/common/logged_at.h"
#include "tests/security/crypto/pki_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <dlfcn.h>
#include <execinfo.h>
#include <sanitizer/allocator_interface.h>
// Set where the compiler reports AddressSanitizer, whose runtime supplies the free hooks and the
// block size query. Elsewhere the last test checks the log alone.
#define TQ_FREE_HOOKS 1
#endif
#endif

namespace TQ {
namespace {

using namespace Testing;
using namespace Encoders;

// Widens byte by byte without decoding UTF-8, so it is right for ASCII text only, such as the
// server's URLs.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Zero-padded and of fixed width, in the same layout as OpensslGenTime, so that two dates can be
// compared as strings.
std::string DateText(const DateRecord& d) {
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day, d.hour, d.minute,
           d.second);
  return text;
}

// The genTime openssl reads from a token, as "YYYY-MM-DD hh:mm:ss".
std::string OpensslGenTime(const std::string& tokenFile) {
  const std::string text =
      RunProgram({"openssl", "ts", "-reply", "-in", tokenFile, "-token_in", "-text"}, false).output;
  // The label is 12 characters long, so parsing starts at the month: "Time stamp: Jun  1 12:00:00
  // 2020 GMT" becomes "2020-06-01 12:00:00". strptime stops before the zone name. A missing label
  // or an unreadable date gives an empty string, which no DateText result equals, so the
  // comparison in the caller fails.
  const size_t at = text.find("Time stamp: ");
  if (at == std::string::npos) return {};
  struct tm parsed {};
  if (!strptime(text.c_str() + at + 12, "%b %d %H:%M:%S %Y", &parsed)) return {};
  char out[32];
  strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &parsed);
  return out;
}

// One server and one folder serve the whole suite, so the server's log grows from test to test. A
// test that reads it must look for its own last entry or compare it with an earlier copy.
class TimestampTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder comes first because the server's log lies in it; the teardown deletes them in the
    // reverse order.
    s_folder = new CTempFolder("tq-tsa");
    s_server = StartTimestampServer(s_folder->File("server.log"));
  }
  static void TearDownTestSuite() {
    delete s_server;
    delete s_folder;
  }
  // A fatal failure here keeps the test body from running, so a server that did not start is
  // reported as such and not as a failed time stamp.
  void SetUp() override { ASSERT_TRUE(s_server->Ok()); }

  // Gives a new detached signature over the digest of data.bin, not yet time-stamped. EXPECT_TRUE
  // is used because the ASSERT macros return without a value and cannot stand in a function that
  // returns one.
  static ByteBuffer Signature() {
    ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
    cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
    ByteBuffer signature;
    EXPECT_TRUE(CCryptoCert::SignPkcs7(OpensslDigest("sha256", Pki("data.bin")), cert.Get(), signature,
                                       SubFilterCadesDetached, DigestSha256));
    return signature;
  }

  static CTempFolder* s_folder;
  static CLoopbackServer* s_server;
};

CTempFolder* TimestampTest::s_folder = nullptr;
CLoopbackServer* TimestampTest::s_server = nullptr;

TEST_F(TimestampTest, DocumentTimeStampsVerifyWithOpensslTs) {
  const ByteBuffer digest = OpensslDigest("sha256", Pki("data.bin"));
  // All three answers must be accepted. The "past" one carries a fixed time, which shows that the
  // date comes from the token and not from the local clock.
  for (const char* fault : {"", "past", "mods"}) {
    SCOPED_TRACE(fault);
    ByteBuffer token;
    DateRecord date{};
    const std::u16string url = U(s_server->Url(std::string("/tsa?fault=") + fault));
    ASSERT_TRUE(CCryptoCert::GetDocumentTimestamp(digest, token, date, url.c_str(), nullptr, nullptr, false,
                                                  DigestSha256));
    const std::string file = s_folder->Write("doc.tst", Text(token));
    // With -data openssl hashes the file itself, so the token is checked against the data and not
    // against the digest handed to the engine. -token_in says that the file is a bare token, not a
    // whole response.
    const ProgramResult verified =
        RunProgram({"openssl", "ts", "-verify", "-data", Pki("data.bin"), "-in", file, "-token_in", "-CAfile",
                    Pki("root.pem"), "-untrusted", Pki("tsa.pem")});
    EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
    EXPECT_EQ(DateText(date), OpensslGenTime(file));
    if (std::string(fault) == "past") EXPECT_EQ(DateText(date), "2020-06-01 12:00:00");
    DateRecord again{};
    const std::string data = ReadBytes(Pki("data.bin"));
    // Takes the data itself where the request took its digest, so the verifier has to compute the
    // imprint on its own.
    EXPECT_EQ(VerifyDocumentTimestamp(token, data.data(), data.size(), again, nullptr), TimestampVerified);
    EXPECT_EQ(DateText(again), DateText(date));
  }
  // The query the server saw: the algorithm, a nonce and certReq.
  const std::string log = s_server->Log();
  // Searches from the end, since the log already holds the earlier requests; the last body is the
  // query of the final round.
  const size_t body = log.rfind("\"body\": \"");
  ASSERT_NE(body, std::string::npos);
  std::string query;
  for (size_t i = body + 9; i < log.size() && log[i] != '"'; ++i) {
    if (log[i] == '\\' && log[i + 1] == 'u') {
      query += static_cast<char>(std::stoi(log.substr(i + 2, 4), nullptr, 16));
      i += 5;
    } else if (log[i] == '\\') {
      // Stepping onto the escaped character keeps an escaped quote from ending the loop. Quotes,
      // backslashes and slashes stand for themselves.
      const char e = log[++i];
      query += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
    } else {
      query += log[i];
    }
  }
  const std::string printed =
      RunProgram({"openssl", "ts", "-query", "-in", s_folder->Write("q.tsq", query), "-text"}).output;
  EXPECT_NE(printed.find("Hash Algorithm: sha256"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Nonce: 0x"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Certificate required: yes"), std::string::npos) << printed;
}

TEST_F(TimestampTest, SignatureTimeStampsAreEmbeddedAndVerifyWithOpensslTs) {
  ByteBuffer signature = Signature();
  DateRecord date{};
  const std::u16string url = U(s_server->Url("/tsa"));
  ASSERT_TRUE(CCryptoCert::AddSignatureTimestamp(signature, date, url.c_str(), nullptr, nullptr, false,
                                                 DigestSha256));
  CPkcs7 p7;
  p7.LoadDer(signature);
  ByteBuffer token, value, tsaCert;
  ASSERT_TRUE(GetSignerAttributeDer(p7, token, 225, false));
  GetSignatureValue(p7, value);
  ByteBuffer imprint;
  // A signature time stamp covers the signature value, not the signed document, so the imprint is
  // computed from that value and handed to openssl as a digest.
  DigestByNid(value.Data(), value.Size(), imprint, 672);
  const std::string file = s_folder->Write("sig.tst", Text(token));
  const ProgramResult verified =
      RunProgram({"openssl", "ts", "-verify", "-digest", Hex(imprint), "-in", file, "-token_in", "-CAfile",
                  Pki("root.pem"), "-untrusted", Pki("tsa.pem")});
  EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
  EXPECT_EQ(DateText(date), OpensslGenTime(file));
  DateRecord again{};
  EXPECT_EQ(VerifySignatureTimestamp(p7, again, &tsaCert), TimestampVerified);
  // The verifier also hands out the authority's certificate, which must match the DER file byte
  // for byte.
  EXPECT_EQ(Text(tsaCert), ReadBytes(Pki("tsa.der")));
  // The signature itself still holds.
  EXPECT_TRUE(VerifyPkcs7SignatureDigest(p7, OpensslDigest("sha256", Pki("data.bin"))));
  CPkcs7 plain;
  plain.LoadDer(Signature());
  // A signature that was never stamped has a result of its own, distinct from TimestampVerified.
  EXPECT_EQ(VerifySignatureTimestamp(plain, again, nullptr), TimestampNone);
}

TEST_F(TimestampTest, ServerFaultsLeaveTheSignatureWithoutATimeStamp) {
  // Signed once before the loop; each fault works on a copy, so any changed byte shows against
  // this one.
  const ByteBuffer original = Signature();
  for (const char* fault : {"500", "reject", "imprint", "nononce", "othernonce", "other", "delay", "huge",
                            "redirect", "garbage"}) {
    SCOPED_TRACE(fault);
    ByteBuffer signature = original;
    // A date no reply would carry, so that the check below can tell an untouched value from one
    // written before the failure.
    DateRecord date = MakeDate(1999, 9, 9, 9, 9, 9);
    const std::u16string url = U(s_server->Url(std::string("/tsa?fault=") + fault));
    const auto start = std::chrono::steady_clock::now();
    // Starts as true so that only a result really returned by the call can satisfy the check.
    bool stamped = true;
    const std::string log = LoggedAt(2, [&] {
      stamped = CCryptoCert::AddSignatureTimestamp(signature, date, url.c_str(), nullptr, nullptr, false,
                                                   DigestSha256);
    });
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_FALSE(stamped);
    // Bounds the whole call, so a slow answer must be given up and not waited for. The steady
    // clock keeps changes of the system time out of the measurement.
    EXPECT_LE(waited.count(), 3500);
    EXPECT_TRUE(signature == original);
    EXPECT_EQ(DateText(date), "1999-09-09 09:09:09");
    EXPECT_NE(log.find("TQ: Timestamp"), std::string::npos) << log;
    ByteBuffer token;
    DateRecord tokenDate{};
    // The same fault through the other entry point, which must leave the token empty too.
    EXPECT_FALSE(CCryptoCert::GetDocumentTimestamp(OpensslDigest("sha256", Pki("data.bin")), token, tokenDate,
                                                   url.c_str(), nullptr, nullptr, false, DigestSha256));
    EXPECT_TRUE(token.IsEmpty());
  }
}

TEST_F(TimestampTest, CredentialsNeverGoOverPlainHttp) {
  // An unchanged log means that no request arrived at all, so the call may not fall back to asking
  // without the credentials either.
  const std::string before = s_server->Log();
  ByteBuffer signature = Signature();
  DateRecord date{};
  const std::u16string url = U(s_server->Url("/tsa"));
  EXPECT_FALSE(CCryptoCert::AddSignatureTimestamp(signature, date, url.c_str(), u"user", u"tsa-secret", false,
                                                  DigestSha256));
  EXPECT_EQ(s_server->Log(), before);
}

#ifdef TQ_FREE_HOOKS
// Counts freed blocks that still hold a secret while a watch is on.
std::atomic<bool> g_watching{false};
// Atomic, since the hook runs on whichever thread frees a block.
std::atomic<int> g_leaks{0};
// Plain pointers into memory the test owns, so that the hook need not allocate. They must stay
// valid while the watch is on; a null entry is skipped.
const char* g_secrets[2] = {nullptr, nullptr};
size_t g_secretSizes[2] = {0, 0};

std::atomic<int> g_libraryLeaks{0};

// Whether the block is given back by the cryptography library itself (its own decoding buffers),
// rather than by the engine: the frames just above the allocator's hook tell.
bool FreedByTheLibrary() {
  // Frame 0 is this function itself, so the search starts at 1.
  void* frames[8];
  const int count = backtrace(frames, 8);
  for (int i = 1; i < count; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) && info.dli_fname && strstr(info.dli_fname, "libcrypto")) return true;
  }
  return false;
}

void IgnoreAllocation(const volatile void*, size_t) {}

// Once installed it runs for every free in the process, hence the early return. The allocated size
// bounds the search to the block, and a block holding both secrets counts twice.
void CheckFreed(const volatile void* block) {
  if (!g_watching.load(std::memory_order_relaxed) || !block) return;
  const size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(block));
  const char* bytes = static_cast<const char*>(const_cast<const void*>(block));
  for (int i = 0; i < 2; ++i)
    if (g_secrets[i] && size >= g_secretSizes[i] && memmem(bytes, size, g_secrets[i], g_secretSizes[i]))
      (FreedByTheLibrary() ? g_libraryLeaks : g_leaks).fetch_add(1, std::memory_order_relaxed);
}
#endif

TEST_F(TimestampTest, SecretsReachNeitherTheLogNorFreedMemory) {
  ISmartPtr<CCryptoCert> cert;
  std::string keyDer;
  const std::string log = LoggedAt(5, [&] {
    cert = CCryptoCert::Create();
    cert->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
    ISmartPtr<CSmartStream> saved = CSmartStream::Create();
    cert->SavePfx(saved.Get(), kPasswordWide);
    ByteBuffer signature;
    CCryptoCert::SignPkcs7(OpensslDigest("sha256", Pki("data.bin")), cert.Get(), signature, 4, 3);
    DateRecord date{};
    const std::u16string url = U(s_server->Url("/tsa"));
    CCryptoCert::AddSignatureTimestamp(signature, date, url.c_str(), u"user", u"tsa-secret", false, 3);
    CCryptoCert::AddSignatureTimestamp(signature, date, url.c_str(), nullptr, nullptr, false, 3);
  });
  keyDer = Text(static_cast<CCryptoKey*>(cert->GetPrivateKey().Get())->GetEncodedRef());
  // Shows that the log was really captured; without it the searches below would also pass on an
  // empty text.
  EXPECT_NE(log.find("TQ: Sign PKCS7-SSL"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  EXPECT_EQ(log.find("tsa-secret"), std::string::npos);
  EXPECT_EQ(log.find(Hex(Buffer(keyDer.substr(0, 16)))), std::string::npos);

#ifdef TQ_FREE_HOOKS
  // The private part of the key (its last bytes belong to the CRT coefficient) and the password
  // must be wiped before their memory is given back.
  static const int installed = __sanitizer_install_malloc_and_free_hooks(IgnoreAllocation, CheckFreed);
  // Zero means the hooks were not installed. The static keeps a repeated run of the test from
  // installing them a second time.
  ASSERT_TRUE(installed);
  const std::string privatePart = keyDer.substr(keyDer.size() - 32);
  g_secrets[0] = privatePart.data();
  g_secretSizes[0] = privatePart.size();
  g_secrets[1] = kPassword;
  g_secretSizes[1] = strlen(kPassword);
  g_leaks = 0;
  g_libraryLeaks = 0;
  // Switched on last, when the secrets, their sizes and the counters are set.
  g_watching = true;
  {
    // The inner block destroys the certificate, stream and signature while the watch is still on,
    // so their own releases are checked as well.
    ISmartPtr<CCryptoCert> loaded = CCryptoCert::Create();
    loaded->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), kPasswordWide);
    ISmartPtr<CSmartStream> saved = CSmartStream::Create();
    loaded->SavePfx(saved.Get(), kPasswordWide);
    ByteBuffer signature;
    CCryptoCert::SignPkcs7(OpensslDigest("sha256", Pki("data.bin")), loaded.Get(), signature, 4, 3);
    // The failing load must wipe its buffers too; the exception is expected and of no further
    // interest.
    ISmartPtr<CCryptoCert> wrong = CCryptoCert::Create();
    try {
      wrong->LoadPfx(StreamOf(ReadBytes(Pki("default.p12"))).Get(), u"not the password");
    } catch (const IException&) {
    }
  }
  g_watching = false;
  EXPECT_EQ(g_leaks.load(), 0);
  // The check itself sees a copy that is freed unwiped.
  g_watching = true;
  // The added text makes the string outgrow its inline buffer, so deleting it frees one heap block
  // with the password in it: a count of exactly 1.
  delete new std::string(std::string(kPassword) + " in a long enough string to be on the heap");
  g_watching = false;
  EXPECT_EQ(g_leaks.exchange(0), 1);
  // Nor does the cryptography library's own decoding: its allocator wipes what it frees.
  EXPECT_EQ(g_libraryLeaks.load(), 0);
#endif
}

}  // namespace
}  // namespace TQ
