#pragma once
// The engine's HTTP client: time-stamp queries of the signature code, form submission and the
// download of documents from a URL. Every operation runs to its end on the calling thread and
// is bounded in time. Only http and https URLs are served, and TLS servers are always verified.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

namespace OS {

class IHttpClient {
 public:
  // POSTs the query as "application/timestamp-query". True only when the server answered with
  // status 200; `response` then holds exactly the body, and is left untouched otherwise.
  virtual bool PostTimeStampQuery(const tq_array<uint8_t>& request, tq_array<uint8_t>& response,
                                  const char16_t* url, const char16_t* userName, const char16_t* password,
                                  bool secure) = 0;
  // As PostTimeStampQuery, for the signature code: no redirect is followed and an answer whose
  // body exceeds `maxReply` bytes fails.
  virtual bool PostTimeStampQueryBounded(const tq_array<uint8_t>& request, tq_array<uint8_t>& response,
                                         const char16_t* url, const char16_t* userName, const char16_t* password,
                                         bool secure, uint32_t maxReply) = 0;
  // POSTs the stream, or GETs the URL with the stream's text as its query (after "&" when the
  // URL has a query). A new stream with the body of a 200 answer, or none (any failure, another
  // status, an empty body or one past kMaxSubmitReply bytes).
  virtual ISmartPtr<IStream> SubmitRequest(IStream* body, bool post, const char16_t* url,
                                           const char16_t* userName, const char16_t* password,
                                           bool secure) = 0;
  // A form submission, sent as SubmitRequest sends it without credentials, a POST carrying
  // `contentType` (null: none set). The answer's body is read up to kMaxSubmitReply bytes and
  // dropped. Returns the status of the final answer, 0 when none came (a refused connection, a
  // timeout, a server that closed without answering).
  virtual long SubmitForm(IStream* body, bool post, const char16_t* url, const char* contentType) = 0;
  // GETs the URL. True when a successful (2xx) answer's body is in `response` or, with
  // `headersOnly`, when its headers arrived (the body is then not read). `mediaType` receives
  // the answer's media type; `url` becomes the answer's Content-Location when the server gives
  // one of its own origin.
  virtual bool Download(tq_array<uint8_t>& response, WString& mediaType, WString& url,
                        const char16_t* userName, const char16_t* password, bool headersOnly) = 0;
  // GETs the URL for an application: as Download with its limits, a stall of `stallSeconds`
  // (at most kStallSeconds; it also bounds the wait for the connection), and the body capped at
  // `maxBody` bytes (ErrorOutOfMemory past it, the exchange stopped there). Credentials travel
  // only over https unless `basicOverHttp`; over plain http they raise ErrorInvalidUse and
  // nothing is sent. False on any other failure.
  virtual bool DownloadBounded(tq_array<uint8_t>& response, const char16_t* url, const char16_t* userName,
                               const char16_t* password, uint64_t maxBody, bool basicOverHttp,
                               uint32_t stallSeconds) = 0;

 protected:
  ~IHttpClient() = default;
};

// Stateless: the system services hold one for the process.
class HttpClient final : public IHttpClient {
 public:
  bool PostTimeStampQuery(const tq_array<uint8_t>& request, tq_array<uint8_t>& response, const char16_t* url,
                          const char16_t* userName, const char16_t* password, bool secure) override;
  bool PostTimeStampQueryBounded(const tq_array<uint8_t>& request, tq_array<uint8_t>& response, const char16_t* url,
                                 const char16_t* userName, const char16_t* password, bool secure,
                                 uint32_t maxReply) override;
  ISmartPtr<IStream> SubmitRequest(IStream* body, bool post, const char16_t* url, const char16_t* userName,
                                   const char16_t* password, bool secure) override;
  long SubmitForm(IStream* body, bool post, const char16_t* url, const char* contentType) override;
  bool Download(tq_array<uint8_t>& response, WString& mediaType, WString& url, const char16_t* userName,
                const char16_t* password, bool headersOnly) override;
  bool DownloadBounded(tq_array<uint8_t>& response, const char16_t* url, const char16_t* userName,
                       const char16_t* password, uint64_t maxBody, bool basicOverHttp,
                       uint32_t stallSeconds) override;

  // The URL of a time-stamp or form request: used as it is when it starts with "http://" or
  // "https://" (any case), else "https://" (secure) or "http://" is put in front. A text that
  // names another scheme raises ErrorInvalidParam.
  static WString CompleteUrl(const char16_t* url, bool secure);

  // Limits of one request: time-stamp and form requests end within kRequestTimeoutMs; a
  // download gives up on a connection after kConnectTimeoutMs, on a transfer that stalls for
  // kStallSeconds and on any after kDownloadTimeoutMs.
  static constexpr uint32_t kRequestTimeoutMs = 3000;
  static constexpr uint32_t kConnectTimeoutMs = 10000;
  static constexpr uint32_t kStallSeconds = 30;
  static constexpr uint32_t kDownloadTimeoutMs = 600000;
  static constexpr uint32_t kMaxRedirects = 10;
  // The most of a form request's answer that is read.
  static constexpr uint32_t kMaxSubmitReply = 0x100000;

 private:
  // A time-stamp query; `maxReply` 0 sets no limit on the answer.
  bool PostQuery(const tq_array<uint8_t>& request, tq_array<uint8_t>& response, const char16_t* url,
                 const char16_t* userName, const char16_t* password, bool secure, uint32_t maxRedirects,
                 uint32_t maxReply);
};

}  // namespace OS
}  // namespace TQ
