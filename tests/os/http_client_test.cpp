// The HTTP client against web servers of its own on 127.0.0.1 (tests/os/http_test_server.py):
// time stamps checked by openssl, forms, downloads, and the requests it must refuse. No other
// address is ever contacted.

#include "engine/os/http_client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"
#include "platform/net/http_transport.h"
#include "tests/common/engine_error.h"
#include "tests/common/loopback_server.h"
#include "tests/common/run_program.h"
#include "tests/common/test_certificates.h"

namespace TQ::OS {
namespace {

using Testing::CLoopbackServer;
using Testing::RunProgram;

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const tq_array<uint8_t>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Count());
}

tq_array<uint8_t> Bytes(const std::string& text) {
  tq_array<uint8_t> bytes;
  bytes.Append(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
  return bytes;
}

std::string ReadAll(IStream* stream) {
  std::string text(stream->GetSize(), '\0');
  stream->Rewind();
  if (!text.empty()) text.resize(stream->Read(text.data(), static_cast<uint32_t>(text.size())));
  return text;
}

// Certificates (a CA, a time-stamp authority and a server certificate for 127.0.0.1, both
// issued by the CA) and two servers over them, plain and TLS, shared by every test.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Requests to 127.0.0.1 never go through a proxy the environment may name.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    s_certs = new Testing::CTestCertificates();
    Testing::CTestCertificates& c = *s_certs;
    c.MakeCa("ca", "/CN=Loopback Test CA");
    c.MakeIssued("tsa", "/CN=Loopback TSA", "ca", 30, "extendedKeyUsage=critical,timeStamping");
    c.MakeIssued("server", "/CN=127.0.0.1", "ca", 30, "subjectAltName=IP:127.0.0.1");
    const std::string dir = c.Folder();
    c.Write("tsaserial", "01\n");
    const std::string config =
        c.Write("tsa.cnf",
                "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = " + dir +
                    "/tsaserial\ncrypto_device = builtin\nsigner_cert = " + c.Pem("tsa") +
                    "\nsigner_key = " + c.Key("tsa") +
                    "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\n"
                    "accuracy = secs:1\nordering = yes\ntsa_name = yes\ness_cert_id_chain = no\n"
                    "ess_cert_id_alg = sha256\n");
    s_plain = new CLoopbackServer(dir + "/plain.log", {"--tsa", config});
    s_tls =
        new CLoopbackServer(dir + "/tls.log", {"--tls", c.Pem("server"), c.Key("server"), "--tsa", config});
  }
  static void TearDownTestSuite() {
    TrustAnchors("");
    delete s_plain;
    delete s_tls;
    delete s_certs;
  }
  void SetUp() override {
    ASSERT_TRUE(s_certs->Ok());
    ASSERT_TRUE(s_plain->Ok());
    ASSERT_TRUE(s_tls->Ok());
    TrustAnchors("");
  }

  static IHttpClient& Client() { return *CSystemTools::Instance()->GetHttpClient(); }

  // The test's own certificate authority, where the build has the hook for it.
  static void TrustAnchors([[maybe_unused]] const std::string& pemFile) {
#ifdef TQ_TESTING_HOOKS
    Platform::SetHttpTrustAnchorsForTesting(pemFile);
#endif
  }

  // A time-stamp query made by openssl over some data.
  static std::string Query() {
    const std::string data = s_certs->Write("data.txt", "document digest input");
    const std::string query = s_certs->Folder() + "/query.tsq";
    EXPECT_EQ(
        RunProgram({"openssl", "ts", "-query", "-data", data, "-sha256", "-cert", "-out", query}).status, 0);
    return ReadFile(query);
  }

  static Testing::CTestCertificates* s_certs;
  static CLoopbackServer* s_plain;
  static CLoopbackServer* s_tls;
};
Testing::CTestCertificates* HttpClientTest::s_certs = nullptr;
CLoopbackServer* HttpClientTest::s_plain = nullptr;
CLoopbackServer* HttpClientTest::s_tls = nullptr;

TEST_F(HttpClientTest, TheSystemServicesHoldOneClient) {
  IHttpClient* client = CSystemTools::Instance()->GetHttpClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client, CSystemTools::Instance()->GetHttpClient());
}

TEST_F(HttpClientTest, ATimeStampAnswerVerifiesWithOpenssl) {
  const tq_array<uint8_t> query = Bytes(Query());
  tq_array<uint8_t> reply;
  ASSERT_TRUE(
      Client().PostTimeStampQuery(query, reply, U(s_plain->Url("/tsa")).c_str(), nullptr, nullptr, false));
  const std::string replyFile = s_certs->Write("reply.tsr", Text(reply));
  const Testing::ProgramResult verified = RunProgram(
      {"openssl", "ts", "-verify", "-in", replyFile, "-queryfile", s_certs->Folder() + "/query.tsq",
       "-CAfile", s_certs->Pem("ca"), "-untrusted", s_certs->Pem("tsa")});
  EXPECT_EQ(verified.status, 0) << verified.output;
  EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
  EXPECT_GE(s_plain->Count("\"path\": \"/tsa\", \"content_type\": \"application/timestamp-query\""), 1);
}

TEST_F(HttpClientTest, ATimeStampFailsWithoutTouchingTheAnswer) {
  const tq_array<uint8_t> query = Bytes(Query());
  struct Case {
    const char* what;
    std::string url;
    int connections;  // that the server sees
  };
  const std::string port = std::to_string(s_plain->Port());
  const Case cases[] = {
      {"a 404 with a page", s_plain->Url("/missing"), 1},
      // The FTP connection to the same server would be a second one.
      {"a redirect to another scheme", s_plain->Url("/redirect?to=ftp://127.0.0.1:" + port + "/tsa"), 1},
      {"a redirect to a file", s_plain->Url("/redirect?to=file:///etc/passwd"), 1},
      {"more redirects than allowed", s_plain->Url("/hops/11"), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = s_plain->Count("\"connect\"");
    tq_array<uint8_t> reply = Bytes("untouched");
    EXPECT_FALSE(Client().PostTimeStampQuery(query, reply, U(c.url).c_str(), nullptr, nullptr, false));
    EXPECT_EQ(Text(reply), "untouched");
    EXPECT_EQ(s_plain->Count("\"connect\"") - before, c.connections);
  }
  // Ten redirects are still followed.
  tq_array<uint8_t> reply;
  EXPECT_TRUE(Client().PostTimeStampQuery(query, reply, U(s_plain->Url("/hops/10")).c_str(), nullptr, nullptr,
                                          false));
  EXPECT_EQ(Text(reply), "arrived");
}

TEST_F(HttpClientTest, ASilentServerIsGivenUpInTime) {
  const tq_array<uint8_t> query = Bytes(Query());
  tq_array<uint8_t> reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      Client().PostTimeStampQuery(query, reply, U(s_plain->Url("/sleep")).c_str(), nullptr, nullptr, false));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 6500);
}

TEST_F(HttpClientTest, HttpsNeedsATrustedServer) {
  const tq_array<uint8_t> query = Bytes(Query());
  tq_array<uint8_t> reply;
  // The address without a scheme is completed to https by the secure flag.
  const std::u16string address = U("127.0.0.1:" + std::to_string(s_tls->Port()) + "/tsa");
  EXPECT_FALSE(Client().PostTimeStampQuery(query, reply, address.c_str(), nullptr, nullptr, true));
#ifndef TQ_TESTING_HOOKS
  GTEST_SKIP() << "release builds have no way to trust the test's own authority";
#endif
  TrustAnchors(s_certs->Pem("ca"));
  EXPECT_TRUE(Client().PostTimeStampQuery(query, reply, address.c_str(), nullptr, nullptr, true));
  EXPECT_GT(reply.Count(), 0u);
  // The name in the URL must still match the certificate.
  const std::u16string otherName = U("https://localhost:" + std::to_string(s_tls->Port()) + "/tsa");
  EXPECT_FALSE(Client().PostTimeStampQuery(query, reply, otherName.c_str(), nullptr, nullptr, false));
}

TEST_F(HttpClientTest, OtherSchemesAreRefusedWithoutAnyAccess) {
  const int connections = s_plain->Count("\"connect\"");
  const std::string port = std::to_string(s_plain->Port());
  const std::string urls[] = {"file:///etc/passwd",
                              "FILE:///etc/passwd",
                              "file:/etc/passwd",
                              "ftp://127.0.0.1:" + port + "/tsa",
                              "dict://127.0.0.1:" + port + "/x",
                              "gopher://127.0.0.1:" + port + "/x",
                              "telnet://127.0.0.1:" + port};
  const tq_array<uint8_t> query = Bytes("query");
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    tq_array<uint8_t> reply;
    EXPECT_FALSE(Client().PostTimeStampQuery(query, reply, U(url).c_str(), nullptr, nullptr, false));
    EXPECT_FALSE(Client().SubmitRequest(nullptr, false, U(url).c_str(), nullptr, nullptr, false));
    WString media, target(U(url).c_str());
    EXPECT_FALSE(Client().Download(reply, media, target, nullptr, nullptr, false));
  }
  EXPECT_EQ(s_plain->Count("\"connect\""), connections);
}

TEST_F(HttpClientTest, BasicCredentialsAreSentExactly) {
  const tq_array<uint8_t> query = Bytes("query");
  tq_array<uint8_t> reply;
  EXPECT_TRUE(Client().PostTimeStampQuery(query, reply, U(s_plain->Url("/echo")).c_str(), u"alice",
                                          u"s3cr:t w\u00f6rd", false));
  EXPECT_EQ(s_plain->Count("\"authorization\": \"Basic YWxpY2U6czNjcjp0IHfDtnJk\""), 1);
  // An empty user name sends none.
  WString media, url(U(s_plain->Url("/echo?none")).c_str());
  EXPECT_TRUE(Client().Download(reply, media, url, u"", u"secret", false));
  EXPECT_NE(s_plain->Log().find("\"path\": \"/echo?none\", \"content_type\": null, \"authorization\": null"),
            std::string::npos);
}

TEST_F(HttpClientTest, FormsReachTheServer) {
  ISmartPtr<CSmartStream> form = CSmartStream::Create();
  form->Write("a=1&b=2", 7);
  ISmartPtr<IStream> answer =
      Client().SubmitRequest(form.Get(), false, U(s_plain->Url("/f")).c_str(), nullptr, nullptr, false);
  ASSERT_TRUE(answer);
  EXPECT_EQ(ReadAll(answer.Get()), "{\"path\": \"/f?a=1&b=2\", \"body\": \"\"}");

  answer = Client().SubmitRequest(form.Get(), true, U(s_plain->Url("/f")).c_str(), nullptr, nullptr, false);
  ASSERT_TRUE(answer);
  EXPECT_EQ(ReadAll(answer.Get()), "{\"path\": \"/f\", \"body\": \"a=1&b=2\"}");

  // An error page is no answer.
  EXPECT_FALSE(
      Client().SubmitRequest(form.Get(), true, U(s_plain->Url("/missing")).c_str(), nullptr, nullptr, false));
}

TEST_F(HttpClientTest, FormSubmissionsSayTheirMediaTypeAndReportTheStatus) {
  ISmartPtr<CSmartStream> form = CSmartStream::Create();
  form->Write("a=1&b=2", 7);
  struct Case {
    std::string path;
    bool post;
    const char* type;
    long status;
    std::string logged;  // the request as the server logged it
  } cases[] = {
      {"/f", true, "application/vnd.fdf", 200,
       R"("path": "/f", "content_type": "application/vnd.fdf", "authorization": null, "body": "a=1&b=2")"},
      {"/status/204", true, "application/pdf", 204,
       R"("path": "/status/204", "content_type": "application/pdf")"},
      {"/status/500", true, "application/vnd.adobe.xfdf", 500,
       R"("path": "/status/500", "content_type": "application/vnd.adobe.xfdf")"},
      {"/missing", true, "application/x-www-form-urlencoded", 404,
       R"("path": "/missing", "content_type": "application/x-www-form-urlencoded")"},
      // A GET has no body to describe.
      {"/f?x=1", false, "application/x-www-form-urlencoded", 200,
       R"("path": "/f?x=1&a=1&b=2", "content_type": null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = s_plain->Count(c.logged);
    EXPECT_EQ(Client().SubmitForm(form.Get(), c.post, U(s_plain->Url(c.path)).c_str(), c.type), c.status);
    EXPECT_EQ(s_plain->Count(c.logged) - before, 1) << s_plain->Log();
  }
  // Nothing listening, and a server that does not answer in time: no status at all.
  const std::string refused = "http://127.0.0.1:" + std::to_string(CLoopbackServer::ClosedPort()) + "/x";
  EXPECT_EQ(Client().SubmitForm(form.Get(), true, U(refused).c_str(), "application/vnd.fdf"), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Client().SubmitForm(form.Get(), true, U(s_plain->Url("/sleep")).c_str(), "application/pdf"), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 6500);
}

TEST_F(HttpClientTest, DownloadsTakeOnlyASuccessfulAnswer) {
  tq_array<uint8_t> body;
  WString media, url(U(s_plain->Url("/doc")).c_str());
  ASSERT_TRUE(Client().Download(body, media, url, nullptr, nullptr, false));
  EXPECT_EQ(Text(body), "%PDF-1.7 document");
  EXPECT_EQ(media, WString(u"application/pdf"));
  EXPECT_EQ(url, WString(U(s_plain->Url("/stored/doc.pdf")).c_str()));

  // Only the headers: the answer is there once they are, though the body is held back (also
  // behind a redirect), and the array stays as it was.
  tq_array<uint8_t> untouched = Bytes("untouched");
  for (const std::string path : {"/held", "/redirect?to=/held"}) {
    SCOPED_TRACE(path);
    media.clear();
    url = U(s_plain->Url(path)).c_str();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Client().Download(untouched, media, url, nullptr, nullptr, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(Text(untouched), "untouched");
    EXPECT_EQ(media, WString(u"application/pdf"));
  }

  // Another origin's Content-Location is not taken.
  url = U(s_plain->Url("/doc-foreign")).c_str();
  ASSERT_TRUE(Client().Download(body, media, url, nullptr, nullptr, false));
  EXPECT_EQ(url, WString(U(s_plain->Url("/doc-foreign")).c_str()));

  // An error page is not the document.
  url = U(s_plain->Url("/missing")).c_str();
  EXPECT_FALSE(Client().Download(untouched, media, url, nullptr, nullptr, false));
  EXPECT_EQ(Text(untouched), "untouched");
}

TEST(HttpClient, UrlsAreCompletedWithTheirScheme) {
  struct Case {
    const char16_t* url;
    bool secure;
    const char16_t* completed;  // none: refused
  };
  const Case cases[] = {
      {u"HTTP://tsa.test/q", false, u"HTTP://tsa.test/q"},
      {u"https://tsa.test/q", false, u"https://tsa.test/q"},
      {u"HTTPS://tsa.test/q", false, u"HTTPS://tsa.test/q"},
      {u"tsa.test/q", true, u"https://tsa.test/q"},
      {u"tsa.test:8080/q", false, u"http://tsa.test:8080/q"},
      {u"http://", false, nullptr},  // no host: read as the scheme "http" alone
      {u"file:///etc/passwd", false, nullptr},
      {u"mailto:a@b.test", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
    if (c.completed) {
      EXPECT_EQ(HttpClient::CompleteUrl(c.url, c.secure), WString(c.completed));
    } else {
      EXPECT_EQ(Testing::ErrorOf([&] { HttpClient::CompleteUrl(c.url, c.secure); }), ErrorInvalidParam);
    }
  }
}

TEST(HttpClient, LoggedUrlsHoldNoCredentialsOrQuery) {
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"https://alice:secret@tsa.test:8443/path/doc.pdf?token=abc#frag",
       "https://tsa.test:8443/path/doc.pdf"},
      {"http://tsa.test/", "http://tsa.test/"},
      {"not a url", "(no URL)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Platform::HttpUrlForLog(c.url), c.logged);
}

}  // namespace
}  // namespace TQ::OS
