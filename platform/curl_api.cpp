/*
 * Loads libcurl at run time and hands out one shared table of its functions, or null where the
 * library cannot be used.
 */
#include "platform/curl_api.h"

#include <dlfcn.h>

namespace TQ::Platform {
namespace {

// F is deduced from the table field, so the field's declared type must match the real signature of
// the symbol.
template <class F>
bool Bind(void* module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(module, name));
  return fn != nullptr;
}

}  // namespace

const CurlApi* Curl() {
  // The initialiser runs once, even when threads make the first call together; a null result is
  // kept too, so later calls do not retry.
  static const CurlApi* api = []() -> const CurlApi* {
    void* module = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    static CurlApi loaded{};
    // The chain stops at the first missing symbol: a libcurl without curl_easy_header, say, yields
    // no table at all, never a partly filled one.
    const bool ok = Bind(module, "curl_global_init", loaded.global_init) &&
                    Bind(module, "curl_easy_init", loaded.easy_init) &&
                    Bind(module, "curl_easy_setopt", loaded.easy_setopt) &&
                    Bind(module, "curl_easy_perform", loaded.easy_perform) &&
                    Bind(module, "curl_easy_getinfo", loaded.easy_getinfo) &&
                    Bind(module, "curl_easy_cleanup", loaded.easy_cleanup) &&
                    Bind(module, "curl_easy_header", loaded.easy_header) &&
                    Bind(module, "curl_easy_escape", loaded.easy_escape) &&
                    Bind(module, "curl_easy_unescape", loaded.easy_unescape) &&
                    Bind(module, "curl_slist_append", loaded.slist_append) &&
                    Bind(module, "curl_slist_free_all", loaded.slist_free_all) &&
                    Bind(module, "curl_url", loaded.url) && Bind(module, "curl_url_cleanup", loaded.url_cleanup) &&
                    Bind(module, "curl_url_set", loaded.url_set) && Bind(module, "curl_url_get", loaded.url_get) &&
                    Bind(module, "curl_free", loaded.free);
    // Global initialisation runs before any caller can see the table.
    if (!ok || loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

}  // namespace TQ::Platform
