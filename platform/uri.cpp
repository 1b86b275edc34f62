#include "platform/uri.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <climits>
#include <memory>

namespace TQ::Platform {
namespace {

// libcurl (with its TLS, Kerberos and LDAP dependencies) is loaded on the first URI operation,
// so that programs that never need it do not pay for it at start-up.
struct CurlApi {
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
  char* (*easy_escape)(CURL*, const char*, int);
  char* (*easy_unescape)(CURL*, const char*, int, int*);
};

template <class F>
bool Bind(void* module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(module, name));
  return fn != nullptr;
}

const CurlApi* Curl() {
  static const CurlApi* api = []() -> const CurlApi* {
    void* module = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    static CurlApi loaded{};
    const bool ok = Bind(module, "curl_url", loaded.url) && Bind(module, "curl_url_cleanup", loaded.url_cleanup) &&
                    Bind(module, "curl_url_set", loaded.url_set) && Bind(module, "curl_url_get", loaded.url_get) &&
                    Bind(module, "curl_free", loaded.free) && Bind(module, "curl_easy_escape", loaded.easy_escape) &&
                    Bind(module, "curl_easy_unescape", loaded.easy_unescape);
    return ok ? &loaded : nullptr;
  }();
  return api;
}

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
