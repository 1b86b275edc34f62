#include "platform/net/uri.h"

#include <climits>
#include <memory>

#include "platform/net/curl_api.h"

namespace TQ::Platform {
namespace {

struct UrlCloser {
  void operator()(CURLU* u) const { Curl()->url_cleanup(u); }
};

// Escapes the bytes that may not stand in a URI (controls, blanks, non-ASCII and a few marks);
// the URI's own delimiters and existing escapes stay.
std::string EscapeForUri(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool CanonicalizeUri(const std::string& uri, std::string& canonical) {
  canonical.clear();
  const CurlApi* curl = Curl();
  if (!curl) return false;
  std::unique_ptr<CURLU, UrlCloser> url(curl->url());
  if (!url) return false;
  // Any scheme is accepted; characters outside the URI syntax are escaped first.
  if (curl->url_set(url.get(), CURLUPART_URL, EscapeForUri(uri).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK)
    return false;
  // Host names compare without case; the canonical form writes them in lower case.
  char* host = nullptr;
  if (curl->url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    std::string lower(host);
    curl->free(host);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (curl->url_set(url.get(), CURLUPART_HOST, lower.c_str(), 0) != CURLUE_OK) return false;
  }
  char* text = nullptr;
  if (curl->url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return false;
  canonical = text;
  curl->free(text);
  return true;
}

std::string EscapeUriComponent(const std::string& text) {
  const CurlApi* curl = Curl();
  if (!curl || text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  char* escaped = curl->easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  if (!escaped) return {};
  std::string result(escaped);
  curl->free(escaped);
  return result;
}

std::string UnescapeUriComponent(const std::string& text) {
  const CurlApi* curl = Curl();
  if (!curl || text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  int length = 0;
  char* plain = curl->easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
  if (!plain) return {};
  std::string result(plain, static_cast<size_t>(length));
  curl->free(plain);
  return result;
}

}  // namespace TQ::Platform
