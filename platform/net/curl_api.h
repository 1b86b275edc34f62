#pragma once
// libcurl, loaded on first use (with its TLS, Kerberos and LDAP dependencies), so that programs
// that never parse a URI or talk to a server do not pay for it at start-up. The URI helpers and
// the HTTP transport share the one loaded library.

#include <curl/curl.h>

namespace TQ::Platform {

struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  CURLHcode (*easy_header)(CURL*, const char*, size_t, unsigned int, int, curl_header**);
  char* (*easy_escape)(CURL*, const char*, int);
  char* (*easy_unescape)(CURL*, const char*, int, int*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
};

// The library's entry points, initialised once; null when libcurl cannot be loaded.
const CurlApi* Curl();

}  // namespace TQ::Platform
