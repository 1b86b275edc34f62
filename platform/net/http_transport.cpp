#include "platform/net/http_transport.h"

#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/net/curl_api.h"

namespace TQ::Platform {
namespace {

struct EasyCloser {
  void operator()(CURL* easy) const { Curl()->easy_cleanup(easy); }
};
struct ListCloser {
  void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};
struct UrlCloser {
  void operator()(CURLU* url) const { Curl()->url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlCloser>;

std::mutex& AnchorLock() {
  static std::mutex lock;
  return lock;
}
std::string& AnchorFile() {
  static std::string file;
  return file;
}

// What the callbacks of one exchange share.
struct Exchange {
  const CurlApi* curl;
  CURL* easy;
  const HttpRequest* request;
  const HttpBodySink* sink;
  bool stoppedAtHeaders = false;
  std::exception_ptr thrown;
  // The last time bytes moved either way, and how many had moved by then.
  std::chrono::steady_clock::time_point moved = std::chrono::steady_clock::now();
  curl_off_t bytes = 0;
};

// The transfer's own low-speed check averages over a window of several seconds, so a server
// that holds its body back would keep a short stall limit waiting for most of that window. This
// ends the exchange once nothing has moved for the stall limit, measured from the last byte.
int OnProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* exchange = static_cast<Exchange*>(context);
  const auto now = std::chrono::steady_clock::now();
  if (received + sent != exchange->bytes) {
    exchange->bytes = received + sent;
    exchange->moved = now;
    return 0;
  }
  return now - exchange->moved >= std::chrono::seconds(exchange->request->stallSeconds) ? 1 : 0;
}

// With headers only, the exchange ends at the blank line that closes the final response's
// headers: a server may send its body late, or never.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* exchange = static_cast<Exchange*>(context);
  const size_t bytes = size * count;
  if (!exchange->request->headersOnly) return bytes;
  const bool blank = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
  if (!blank) return bytes;
  long status = 0;
  exchange->curl->easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &status);
  // Interim answers and redirects the library follows are not the final response.
  if (status >= 100 && status < 200) return bytes;
  curl_header* location = nullptr;
  if (status >= 300 && status < 400 &&
      exchange->curl->easy_header(exchange->easy, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK)
    return bytes;
  exchange->stoppedAtHeaders = true;
  return 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* exchange = static_cast<Exchange*>(context);
  if (exchange->request->headersOnly) {
    exchange->stoppedAtHeaders = true;
    return 0;
  }
  long status = 0;
  exchange->curl->easy_getinfo(exchange->easy, CURLINFO_RESPONSE_CODE, &status);
  const size_t bytes = size * count;
  try {
    if (!(*exchange->sink)(status, data, bytes)) return 0;
  } catch (...) {
    exchange->thrown = std::current_exception();
    return 0;
  }
  return bytes;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* context) {
  auto* exchange = static_cast<Exchange*>(context);
  try {
    return exchange->request->readBody(buffer, size * count);
  } catch (...) {
    exchange->thrown = std::current_exception();
    return CURL_READFUNC_ABORT;
  }
}

UrlHandle Parse(const std::string& text) {
  const CurlApi* curl = Curl();
  if (!curl) return nullptr;
  UrlHandle url(curl->url());
  if (!url || curl->url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return nullptr;
  return url;
}

std::string Part(const CurlApi* curl, const CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl->url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string result(text);
  curl->free(text);
  return result;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool HttpPerform(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink) {
  response = HttpResponse();
  const CurlApi* curl = Curl();
  if (!curl) {
    response.error = CURLE_FAILED_INIT;
    return false;
  }
  std::unique_ptr<CURL, EasyCloser> easy(curl->easy_init());
  if (!easy) {
    response.error = CURLE_FAILED_INIT;
    return false;
  }
  CURL* e = easy.get();
  Exchange exchange{curl, e, &request, &sink, false, nullptr};
  const auto set = curl->easy_setopt;
  // Only web requests: no file, FTP, mail or other scheme, neither asked for nor redirected to;
  // and servers are always verified (tests name their own authority instead of switching it
  // off). A library that refuses one of these settings is not used.
  const char* protocols = request.httpsOnly ? "https" : "http,https";
  const bool guarded = set(e, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
                       set(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK &&
                       set(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                       set(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!guarded) {
    response.error = CURLE_NOT_BUILT_IN;
    return false;
  }
  set(e, CURLOPT_URL, request.url.c_str());
  set(e, CURLOPT_NOSIGNAL, 1L);
  set(e, CURLOPT_FOLLOWLOCATION, 1L);
  set(e, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  std::string anchors;
  {
    std::lock_guard<std::mutex> lock(AnchorLock());
    anchors = AnchorFile();
  }
  if (!anchors.empty()) {
    set(e, CURLOPT_CAINFO, anchors.c_str());
    set(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (request.timeoutMs) set(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
  if (request.connectTimeoutMs)
    set(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
  if (request.stallSeconds) {
    set(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallSeconds));
    set(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(e, CURLOPT_XFERINFODATA, &exchange);
    set(e, CURLOPT_NOPROGRESS, 0L);
  }
  if (request.userName) {
    set(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    set(e, CURLOPT_USERNAME, request.userName);
    set(e, CURLOPT_PASSWORD, request.password ? request.password : "");
  }
  std::unique_ptr<curl_slist, ListCloser> headers;
  const auto append = [&](const char* line) {
    curl_slist* grown = curl->slist_append(headers.get(), line);
    if (!grown) return false;
    (void)headers.release();  // the head stays the same once there is one
    headers.reset(grown);
    return true;
  };
  bool listed = true;
  for (const std::string& header : request.headers) listed = listed && append(header.c_str());
  // No "Expect: 100-continue" round trip: a body follows the headers at once.
  if (request.post) listed = listed && append("Expect:");
  if (!listed) {
    response.error = CURLE_OUT_OF_MEMORY;
    return false;
  }
  if (request.post) {
    set(e, CURLOPT_POST, 1L);
    if (request.readBody && request.bodySize) {
      set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySize));
      set(e, CURLOPT_READFUNCTION, &OnRead);
      set(e, CURLOPT_READDATA, &exchange);
    } else {
      set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      set(e, CURLOPT_POSTFIELDS, "");
    }
  }
  if (headers) set(e, CURLOPT_HTTPHEADER, headers.get());
  set(e, CURLOPT_WRITEFUNCTION, &OnBody);
  set(e, CURLOPT_WRITEDATA, &exchange);
  set(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  set(e, CURLOPT_HEADERDATA, &exchange);

  CURLcode code = curl->easy_perform(e);
  if (exchange.thrown) std::rethrow_exception(exchange.thrown);
  if (code == CURLE_WRITE_ERROR && exchange.stoppedAtHeaders) code = CURLE_OK;
  response.error = code;
  curl->easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
  char* text = nullptr;
  if (curl->easy_getinfo(e, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text) response.contentType = text;
  text = nullptr;
  if (curl->easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) response.url = text;
  curl_header* location = nullptr;
  if (response.status &&
      curl->easy_header(e, "Content-Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK && location &&
      location->value)
    response.contentLocation = location->value;
  return code == CURLE_OK;
}

std::string HttpUrlForLog(const std::string& text) {
  UrlHandle url = Parse(text);
  if (!url) return "(no URL)";
  const CurlApi* curl = Curl();
  // Credentials and query values (tokens, form data) stay out of log files.
  for (const CURLUPart part :
       {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT})
    curl->url_set(url.get(), part, nullptr, 0);
  const std::string cleaned = Part(curl, url.get(), CURLUPART_URL);
  return cleaned.empty() ? "(no URL)" : cleaned;
}

bool HttpSameOrigin(const std::string& first, const std::string& second) {
  UrlHandle a = Parse(first), b = Parse(second);
  if (!a || !b) return false;
  const CurlApi* curl = Curl();
  const std::string scheme = Lower(Part(curl, a.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return false;
  return scheme == Lower(Part(curl, b.get(), CURLUPART_SCHEME)) &&
         Lower(Part(curl, a.get(), CURLUPART_HOST)) == Lower(Part(curl, b.get(), CURLUPART_HOST)) &&
         Part(curl, a.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT) ==
             Part(curl, b.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string HttpResolveUrl(const std::string& base, const std::string& reference) {
  UrlHandle url = Parse(base);
  if (!url) return {};
  const CurlApi* curl = Curl();
  if (curl->url_set(url.get(), CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  return Part(curl, url.get(), CURLUPART_URL);
}

#ifdef TQ_TESTING_HOOKS
void SetHttpTrustAnchorsForTesting(const std::string& pemFile) {
  std::lock_guard<std::mutex> lock(AnchorLock());
  AnchorFile() = pemFile;
}
#endif

}  // namespace TQ::Platform
