#pragma once
// HTTP and HTTPS requests over the URL library, run to the end on the calling thread. Only the
// http and https schemes are spoken, also when following redirects, and TLS peers are always
// verified against the system's certificate authorities. Texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TQ::Platform {

struct HttpRequest {
  bool post = false;  // POST, else GET
  std::string url;
  // Basic credentials, sent with the request when a user name is given (none: no header).
  const char* userName = nullptr;
  const char* password = nullptr;
  std::vector<std::string> headers;  // "Name: value"
  // The body of a POST: `bodySize` bytes pulled through `readBody`, which fills up to the given
  // count and returns how many it gave (0 ends the body early).
  uint64_t bodySize = 0;
  std::function<size_t(void* buffer, size_t count)> readBody;
  // Limits: the whole exchange, the connection, and a stall (no byte for that long). 0: none.
  uint32_t timeoutMs = 0;
  uint32_t connectTimeoutMs = 0;
  uint32_t stallSeconds = 0;
  uint32_t maxRedirects = 5;
  // Ends the exchange as soon as the final response's headers are in; its body is not read.
  bool headersOnly = false;
  // Neither asks for nor follows anything but https (requests that carry credentials).
  bool httpsOnly = false;
};

struct HttpResponse {
  long status = 0;          // of the final response; 0 when none arrived
  int error = 0;            // the transport's code; 0 when the exchange completed
  std::string contentType;  // the final response's Content-Type, as sent
  std::string contentLocation;
  std::string url;  // where the final response came from, after redirects
};

// Receives the final response's body piece by piece with its status; false stops the exchange
// (it then counts as failed, unless only the headers were asked for).
using HttpBodySink = std::function<bool(long status, const void* data, size_t size)>;

// Performs the exchange; true when it completed (with any status). An exception thrown by the
// request's reader or the sink ends the exchange and is thrown again from here.
bool HttpPerform(const HttpRequest& request, HttpResponse& response, const HttpBodySink& sink);

// The URL for a log line: without user name, password, query and fragment; a text that is no
// URL gives "(no URL)".
std::string HttpUrlForLog(const std::string& url);

// Same scheme, host and port; false when either is no absolute http or https URL.
bool HttpSameOrigin(const std::string& first, const std::string& second);

// The absolute form of `reference` (absolute or relative) against `base`; empty when either
// does not parse.
std::string HttpResolveUrl(const std::string& base, const std::string& reference);

#ifdef TQ_TESTING_HOOKS
// Tests only, and absent from release builds: the certificate authorities of this PEM file are
// trusted in place of the system's (verification stays on); an empty path returns to the
// system's.
void SetHttpTrustAnchorsForTesting(const std::string& pemFile);
#endif

}  // namespace TQ::Platform
