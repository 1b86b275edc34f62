/*
 * Sends time stamp queries, form submissions and downloads through Platform::HttpPerform. The
 * public methods build a request, add any credentials and pass a sink, which sees the status with
 * each chunk and ends the exchange by returning false. A body that is kept gathers in a local
 * array first and is handed over only after the final status check, so a failed exchange leaves
 * the caller's array unchanged. PostQuery and SubmitRequest turn engine exceptions into false or
 * null, while SubmitForm and the two downloads let them pass.
 */
#include "engine/os/http_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"
#include "platform/net/http_transport.h"

namespace TQ::OS {

namespace {

// Gives null both when there is no log and when the level is off, so callers have one pointer to
// test.
Log::ILog* LogAt(int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(level) ? log : nullptr;
}

void LogText(const char* text) {
  if (Log::ILog* log = LogAt(4))
    LogLine(log) << "TQ: "
                 << "UWP# " << text << "\n";
}

void LogUrl(const char* text, const std::string& url) {
  if (Log::ILog* log = LogAt(4))
    LogLine(log) << "TQ: "
                 << "UWP# " << text << Platform::HttpUrlForLog(url).c_str() << "\n";
}

// The transport's outcome, written after every request-object exchange.
void LogOutcome(int error) {
  if (Log::ILog* log = LogAt(4)) {
    LogLine line(log);
    line << "TQ: "
         << "UWP# "
         << "HttpRequestCallback HRESULT: ";
    // The cast to intptr_t widens the int to pointer size first; a negative code is sign-extended.
    log->WritePointer(reinterpret_cast<const void*>(static_cast<intptr_t>(error)));
    line << "\n";
  }
}

std::string Utf8(const char16_t* text) {
  if (!text || !*text) return {};
  const AString bytes = CSystemTools::Instance()->WideToMultiByte(text, -1, CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

WString Wide(const std::string& text) {
  return CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()),
                                                   CodePageUtf8);
}

// Folds only the ASCII capitals of the text, so the prefix must be given in lower case. A text
// shorter than the prefix fails at its terminating zero, and nothing past it is read.
bool StartsWithNoCase(const char16_t* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char16_t c = *text;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<char16_t>(*prefix)) return false;
  }
  return true;
}

// Whether the text starts with a scheme ("name:") rather than a host with a port
// ("host:443/path"). Such a URL is not completed with "http://" into something else.
bool NamesAScheme(const char16_t* text) {
  size_t i = 0;
  const auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!isAlpha(text[0])) return false;
  while (isAlpha(text[i]) || (text[i] >= u'0' && text[i] <= u'9') || text[i] == u'+' || text[i] == u'-' ||
         text[i] == u'.')
    ++i;
  if (text[i] != u':') return false;
  size_t j = i + 1;
  while (text[j] >= u'0' && text[j] <= u'9') ++j;
  // A port needs at least one digit and then the end of the text or of the authority. "host:80/x"
  // is a port, "host:80x" counts as a scheme, and so does "file:", which has no digits. A text
  // that starts with a digit has already left above as no scheme.
  const bool port = j > i + 1 && (text[j] == 0 || text[j] == u'/' || text[j] == u'?' || text[j] == u'#');
  return !port;
}

// Credentials for the transport: a user name given and not empty sends Basic credentials.
struct Credentials {
  Credentials(const char16_t* userName, const char16_t* password)
      : user(Utf8(userName)), secret(Utf8(password)), given(userName && *userName) {}
  ~Credentials() { std::fill(secret.begin(), secret.end(), '\0'); }
  // The request is given c_str() pointers into this object, so callers keep it in scope until
  // HttpPerform has returned. A password without a user name is not sent.
  void Apply(Platform::HttpRequest& request) const {
    if (!given) return;
    request.userName = user.c_str();
    request.password = secret.c_str();
  }
  std::string user, secret;
  bool given;
};

// The body of a 200 answer, collected into `body`; the exchange stops at any other status.
Platform::HttpBodySink CollectOn200(tq_array<uint8_t>& body) {
  // The sink refers to the caller's array and does not own it: the array must outlive the
  // exchange.
  return [&body](long status, const void* data, size_t size) {
    if (status != 200) return false;
    // Append gets a 32-bit count; a larger size would be cut by the cast below, so it raises
    // instead.
    if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    body.Append(static_cast<const uint8_t*>(data), static_cast<uint32_t>(size));
    return true;
  };
}

// The media type of a Content-Type value, without its parameters.
WString MediaTypeOf(const std::string& contentType) {
  // Without a ";" find gives npos and substr keeps the whole value. "text/html ; charset=utf-8"
  // becomes "text/html " here and loses its blank below.
  std::string type = contentType.substr(0, contentType.find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!type.empty() && blank(type.back())) type.pop_back();
  size_t start = 0;
  while (start < type.size() && blank(type[start])) ++start;
  return Wide(type.substr(start));
}

}  // namespace

WString HttpClient::CompleteUrl(const char16_t* url, bool secure) {
  if (!url) ThrowEngineError(ErrorInvalidParam);
  const size_t length = std::char_traits<char16_t>::length(url);
  if (length >= 8 && (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")))
    return WString(url);
  // "file:", "ftp:" and the like are refused here; completed they would name a host "file".
  if (NamesAScheme(url)) ThrowEngineError(ErrorInvalidParam);
  WString completed(secure ? u"https://" : u"http://");
  completed += url;
  return completed;
}

bool HttpClient::PostTimeStampQuery(const tq_array<uint8_t>& request, tq_array<uint8_t>& response,
                                    const char16_t* url, const char16_t* userName, const char16_t* password,
                                    bool secure) {
  // The last argument, 0, means no limit on the size of the answer.
  return PostQuery(request, response, url, userName, password, secure, kMaxRedirects, 0);
}

bool HttpClient::PostTimeStampQueryBounded(const tq_array<uint8_t>& request, tq_array<uint8_t>& response,
                                           const char16_t* url, const char16_t* userName,
                                           const char16_t* password, bool secure, uint32_t maxReply) {
  // No redirect is allowed here. A maxReply of 0 would lift the limit, since PostQuery applies it
  // only when it is not zero.
  return PostQuery(request, response, url, userName, password, secure, 0, maxReply);
}

// CompleteUrl runs inside the try block, so a null URL or a foreign scheme also comes back as
// false and not as an exception.
bool HttpClient::PostQuery(const tq_array<uint8_t>& request, tq_array<uint8_t>& response, const char16_t* url,
                           const char16_t* userName, const char16_t* password, bool secure, uint32_t maxRedirects,
                           uint32_t maxReply) {
  try {
    Platform::HttpRequest exchange;
    exchange.post = true;
    exchange.url = Utf8(CompleteUrl(url, secure).c_str());
    const Credentials credentials(userName, password);
    credentials.Apply(exchange);
    exchange.headers.push_back("Content-Type: application/timestamp-query");
    uint64_t sent = 0;
    exchange.bodySize = request.Count();
    // The transport pulls the body piece by piece and `sent` keeps the place between calls. A
    // 3000-byte request asked for 2048 bytes at a time gives 2048, then 952, then 0.
    exchange.readBody = [&](void* buffer, size_t count) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count, request.Count() - sent));
      if (n) std::memcpy(buffer, request.Data() + sent, n);
      sent += n;
      return n;
    };
    exchange.timeoutMs = kRequestTimeoutMs;
    exchange.maxRedirects = maxRedirects;
    tq_array<uint8_t> body;
    Platform::HttpResponse answer;
    const Platform::HttpBodySink collect = CollectOn200(body);
    // In the sink, size is compared with maxReply first so that the subtraction cannot wrap. With
    // a limit of 1000 and 900 bytes held, a chunk of 200 is refused because 900 > 800.
    const bool completed = Platform::HttpPerform(
        exchange, answer, [&](long status, const void* data, size_t size) {
          // An oversized answer ends the exchange as soon as it shows.
          if (maxReply && (size > maxReply || body.Count() > maxReply - size)) return false;
          return collect(status, data, size);
        });
    LogOutcome(answer.error);
    // Only a whole 200 answer is a time stamp; anything else leaves the caller's array as it was.
    if (!completed || answer.status != 200) return false;
    response = std::move(body);
    return true;
  } catch (const IException&) {
    // Only engine exceptions end here; a type not derived from IException still reaches the
    // caller.
    return false;
  }
}

namespace {

// The exchange of a form request: a POST of the stream, or a GET with the stream's text as the
// URL's query. True when it completed.
bool PerformSubmit(IStream* body, bool post, const char16_t* url, const char16_t* userName,
                   const char16_t* password, bool secure, const char* contentType,
                   Platform::HttpResponse& answer, const Platform::HttpBodySink& sink) {
  // Raises for a null URL or a foreign scheme before anything is sent. SubmitRequest catches that,
  // SubmitForm passes it on.
  WString target = HttpClient::CompleteUrl(url, secure);
  Platform::HttpRequest exchange;
  exchange.post = post;
  // An empty stream adds nothing, so the URL does not end in a lone "?".
  if (body && !post && body->GetSize() != 0) {
    // The stream holds the query text of a form sent with GET.
    const uint64_t size = body->GetSize();
    // The conversion below takes the length as int32_t, which sets this bound.
    if (size > INT32_MAX) ThrowEngineError(ErrorInvalidParam);
    tq_array<uint8_t> query;
    query.Resize(static_cast<uint32_t>(size), false);
    body->Rewind();
    uint32_t done = 0;
    // A read may give less than asked, so it repeats until the size reported above is reached. A
    // stream that ends earlier raises, and no shortened query is sent.
    while (done < size) {
      const uint32_t n = body->Read(query.Data() + done, static_cast<uint32_t>(size) - done);
      if (n == 0) ThrowEngineError(ErrorLibrary);
      done += n;
    }
    // A URL with a query of its own gets the form's pairs after it.
    target += target.find(u'?') == WString::npos ? u'?' : u'&';
    // The text is appended without any escaping, so the stream must already hold it in query form,
    // such as "a=1&b=2".
    target +=
        CSystemTools::Instance()->MultiByteToWide(query.Data(), static_cast<int32_t>(size), CodePageAnsi);
  }
  exchange.url = Utf8(target.c_str());
  const Credentials credentials(userName, password);
  credentials.Apply(exchange);
  if (post && contentType) exchange.headers.push_back(std::string("Content-Type: ") + contentType);
  if (post && body) {
    // The body is sent from its start wherever the caller left the position.
    body->Rewind();
    exchange.bodySize = body->GetSize();
    // The lambda holds a plain pointer and takes no reference: the caller keeps the stream alive
    // during the exchange. Read takes a 32-bit count, so a larger request is capped and the
    // transport gets fewer bytes than it asked for.
    exchange.readBody = [body](void* buffer, size_t count) -> size_t {
      return body->Read(buffer, static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX)));
    };
  }
  exchange.timeoutMs = HttpClient::kRequestTimeoutMs;
  exchange.maxRedirects = HttpClient::kMaxRedirects;
  const bool completed = Platform::HttpPerform(exchange, answer, sink);
  LogOutcome(answer.error);
  return completed;
}

}  // namespace

// Null stands for each failure alike: a broken transfer, a status other than 200, an empty answer
// or an engine exception. Only the log text tells an exception from the others.
ISmartPtr<IStream> HttpClient::SubmitRequest(IStream* body, bool post, const char16_t* url,
                                             const char16_t* userName, const char16_t* password,
                                             bool secure) {
  try {
    tq_array<uint8_t> answerBody;
    Platform::HttpResponse answer;
    const Platform::HttpBodySink collect = CollectOn200(answerBody);
    const bool completed =
        PerformSubmit(body, post, url, userName, password, secure, nullptr, answer,
                      [&](long status, const void* data, size_t size) {
                        // A form server's answer is bounded: past the limit the exchange ends.
                        if (size > kMaxSubmitReply || answerBody.Count() > kMaxSubmitReply - size)
                          return false;
                        return collect(status, data, size);
                      });
    if (!completed || answer.status != 200 || answerBody.Count() == 0) {
      LogText("Timestamp is empty");
      return nullptr;
    }
    // The answer is copied into a stream of its own, because the local array ends with this call.
    ISmartPtr<ISmartStream> result = CApp::Instance()->GetFactory()->CreateMemoryStream();
    if (result->Write(answerBody.Data(), answerBody.Count()) != answerBody.Count())
      ThrowEngineError(ErrorLibrary);
    // Writing left the position at the end; the caller expects to read from the first byte.
    result->Rewind();
    return result;
  } catch (const IException&) {
    LogText("Timestamp request failed");
    return nullptr;
  }
}

long HttpClient::SubmitForm(IStream* body, bool post, const char16_t* url, const char* contentType) {
  Platform::HttpResponse answer;
  uint64_t read = 0;
  // The returned bool is ignored on purpose: an answer cut off at the limit still carries a
  // status, and the status alone decides the result.
  PerformSubmit(body, post, url, nullptr, nullptr, false, contentType, answer,
                [&read](long, const void*, size_t size) {
                  // What the server says past its status is not used; a long answer ends early.
                  read += size;
                  return read <= kMaxSubmitReply;
                });
  // A status counts once its answer arrived: a transfer that failed before any gives none.
  if (answer.status < 100) return 0;
  return answer.status;
}

// `url` goes in and out: it is requested as given, without CompleteUrl, and may be replaced by the
// content's own location. With headersOnly the media type and the URL are still set, but
// `response` is left alone.
bool HttpClient::Download(tq_array<uint8_t>& response, WString& mediaType, WString& url,
                          const char16_t* userName, const char16_t* password, bool headersOnly) {
  Platform::HttpRequest exchange;
  exchange.url = Utf8(url.c_str());
  LogUrl(headersOnly ? "Http info request: " : "Http request: ", exchange.url);
  const Credentials credentials(userName, password);
  credentials.Apply(exchange);
  exchange.headersOnly = headersOnly;
  exchange.timeoutMs = kDownloadTimeoutMs;
  exchange.connectTimeoutMs = kConnectTimeoutMs;
  exchange.stallSeconds = kStallSeconds;
  exchange.maxRedirects = kMaxRedirects;
  tq_array<uint8_t> body;
  Platform::HttpResponse answer;
  const bool completed =
      Platform::HttpPerform(exchange, answer, [&body](long status, const void* data, size_t size) {
        // An error page is not the document: the exchange stops at once.
        if (status < 200 || status > 299) return false;
        // Guards the 32-bit count of Append for a single chunk.
        if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
        body.Append(static_cast<const uint8_t*>(data), static_cast<uint32_t>(size));
        return true;
      });
  // An answer without a body may give the sink nothing to judge, so the status is tested again
  // here.
  if (!completed || answer.status < 200 || answer.status > 299) {
    LogText("Request failed");
    return false;
  }
  if (!answer.contentLocation.empty()) {
    // A server names where the content lives only for its own origin: another host could
    // otherwise make the document appear to come from anywhere.
    const std::string location = Platform::HttpResolveUrl(answer.url, answer.contentLocation);
    // Both the resolving and the origin test use answer.url, not the URL the caller passed in. A
    // location that fails the test leaves `url` as it was, and the download still succeeds.
    if (!location.empty() && Platform::HttpSameOrigin(location, answer.url)) {
      url = Wide(location);
      LogUrl("Http redirect = ", location);
    }
  }
  mediaType = MediaTypeOf(answer.contentType);
  if (!headersOnly) response = std::move(body);
  return true;
}

// Returns false for a failed transfer or a status outside 200 to 299. It raises for a null URL,
// for credentials that may not be sent and for an answer past the limit, so callers must handle
// both ways.
bool HttpClient::DownloadBounded(tq_array<uint8_t>& response, const char16_t* url, const char16_t* userName,
                                 const char16_t* password, uint64_t maxBody, bool basicOverHttp,
                                 uint32_t stallSeconds) {
  if (!url) ThrowEngineError(ErrorInvalidParam);
  const Credentials credentials(userName, password);
  Platform::HttpRequest exchange;
  exchange.url = Utf8(url);
  if (credentials.given && !basicOverHttp) {
    // Basic credentials are the password in the clear: never over an unencrypted connection.
    std::string scheme = exchange.url.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "https://") {
      LogText("Credentials refused for a plain http request");
      ThrowEngineError(ErrorInvalidUse);
    }
    // The test above covers only the first URL; this flag hands the same demand to the transport.
    exchange.httpsOnly = true;
  }
  LogUrl("Http request: ", exchange.url);
  credentials.Apply(exchange);
  // A value of 0 becomes 1, and one above kStallSeconds is lowered to it. Callers can shorten the
  // patience but not extend it.
  const uint32_t stall = std::clamp<uint32_t>(stallSeconds, 1, kStallSeconds);
  exchange.timeoutMs = kDownloadTimeoutMs;
  // Connecting may not take longer than a stall: with a stall of 1 second the limit is at most
  // 1000 ms.
  exchange.connectTimeoutMs = std::min<uint32_t>(kConnectTimeoutMs, stall * 1000);
  exchange.stallSeconds = stall;
  exchange.maxRedirects = kMaxRedirects;
  tq_array<uint8_t> body;
  // Tells the sink's stop for size apart from a broken transfer, since the first raises and the
  // second returns false.
  bool tooLarge = false;
  Platform::HttpResponse answer;
  const bool completed =
      Platform::HttpPerform(exchange, answer, [&](long status, const void* data, size_t size) {
        if (status < 200 || status > 299) return false;
        // The first test keeps maxBody - size from wrapping. With a limit of 100 and 60 bytes
        // held, a chunk of 40 fits and one of 41 is refused because 60 > 59. The last test keeps
        // the total within the array's 32-bit count when maxBody is larger than that.
        if (size > maxBody || body.Count() > maxBody - size || size > UINT32_MAX - body.Count()) {
          tooLarge = true;
          return false;
        }
        body.Append(static_cast<const uint8_t*>(data), static_cast<uint32_t>(size));
        return true;
      });
  // Must come before the status test, which could otherwise report the stopped exchange as an
  // ordinary failure.
  if (tooLarge) {
    LogText("Answer larger than the download limit");
    ThrowEngineError(ErrorOutOfMemory);
  }
  if (!completed || answer.status < 200 || answer.status > 299) {
    LogText("Request failed");
    return false;
  }
  response = std::move(body);
  return true;
}

}  // namespace TQ::OS
