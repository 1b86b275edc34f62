/*
 * Binds libcurl's entry points into one table on the first call of Curl() and hands the same
 * pointer to later callers. Cryptography setup, opening the library, binding the symbols and
 * libcurl's global setup run in that order, and a failure after the first step gives null.
 */
#include "platform/net/curl_api.h"

#include "platform/crypto/crypto_api.h"
#include "platform/library_loader.h"

namespace TQ::Platform {

const CurlApi* Curl() {
  // A local static is initialised once even when threads race here. It keeps a null too: after a
  // failed load, later calls answer null without another try.
  static const CurlApi* api = []() -> const CurlApi* {
    // The transfer library brings the cryptography library: ours is set up first, so that its
    // allocator wipes what it frees.
    Crypto();
    void* module = Platform::OpenLibrary("libcurl.so.4");
    if (!module) return nullptr;
    static CurlApi loaded{};
    const bool ok = BindSymbol(module, "curl_global_init", loaded.global_init) &&
                    BindSymbol(module, "curl_easy_init", loaded.easy_init) &&
                    BindSymbol(module, "curl_easy_setopt", loaded.easy_setopt) &&
                    BindSymbol(module, "curl_easy_perform", loaded.easy_perform) &&
                    BindSymbol(module, "curl_easy_getinfo", loaded.easy_getinfo) &&
                    BindSymbol(module, "curl_easy_cleanup", loaded.easy_cleanup) &&
                    BindSymbol(module, "curl_easy_header", loaded.easy_header) &&
                    BindSymbol(module, "curl_easy_escape", loaded.easy_escape) &&
                    BindSymbol(module, "curl_easy_unescape", loaded.easy_unescape) &&
                    BindSymbol(module, "curl_slist_append", loaded.slist_append) &&
                    BindSymbol(module, "curl_slist_free_all", loaded.slist_free_all) &&
                    BindSymbol(module, "curl_url", loaded.url) &&
                    BindSymbol(module, "curl_url_cleanup", loaded.url_cleanup) &&
                    BindSymbol(module, "curl_url_set", loaded.url_set) &&
                    BindSymbol(module, "curl_url_get", loaded.url_get) &&
                    BindSymbol(module, "curl_free", loaded.free);
    // The test of ok comes first because global_init may itself be unbound when a symbol is
    // missing.
    if (!ok || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

}  // namespace TQ::Platform
