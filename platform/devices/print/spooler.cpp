#include "platform/devices/print/spooler.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/rt/hstring.h"

namespace TQ::Platform::Print {
namespace {

// How long connecting to the server and each of its answers may take.
constexpr int kCupsTimeoutMs = 30000;

class CWriterSpooler final : public ISpooler {
 public:
  explicit CWriterSpooler(PrintWriter writer) : m_writer(std::move(writer)) {}

  bool Submit(const uint8_t* pdf, size_t size, const std::u16string&, uint32_t) override {
    m_error.clear();
    bool written = false;
    try {
      written = m_writer && m_writer(pdf, size);
    } catch (...) {
      written = false;
    }
    if (!written) m_error = "The print job could not be written";
    return written;
  }
  const std::string& GetError() const override { return m_error; }

 private:
  PrintWriter m_writer;
  std::string m_error;
};

class CCupsSpooler final : public ISpooler {
 public:
  explicit CCupsSpooler(CupsQueue queue) : m_queue(std::move(queue)) {}

  bool Submit(const uint8_t* pdf, size_t size, const std::u16string& jobName, uint32_t copies) override {
    m_error.clear();
    if (m_queue.queue.empty()) return Fail("No print queue is named");
    std::string host = m_queue.server.empty() ? cupsServer() : m_queue.server;
    int port = ippPort();
    // "host:port"; a socket path and a bracketed address keep their colons.
    if (!host.empty() && host[0] != '/') {
      const size_t colon = host.rfind(':');
      if (colon != std::string::npos && host.find(']', colon) == std::string::npos &&
          colon + 1 < host.size()) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
      }
    }
    http_t* http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                kCupsTimeoutMs, nullptr);
    if (!http) return Fail("Cannot reach the print server " + host + ": " + cupsLastErrorString());
    httpSetTimeout(http, kCupsTimeoutMs / 1000.0, nullptr, nullptr);
    const std::string title = HString(jobName.c_str()).ToUtf8();
    cups_option_t* options = nullptr;
    int count = cupsAddOption("copies", std::to_string(copies == 0 ? 1 : copies).c_str(), 0, &options);
    const int job = cupsCreateJob(http, m_queue.queue.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    bool sent = false;
    if (job == 0) {
      Fail("The print queue " + m_queue.queue + " refused the job: " + cupsLastErrorString());
    } else if (cupsStartDocument(http, m_queue.queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
               HTTP_STATUS_CONTINUE) {
      Fail("The print queue " + m_queue.queue + " refused the document: " + cupsLastErrorString());
    } else {
      bool written = true;
      for (size_t at = 0; at < size && written;) {
        const size_t chunk = std::min<size_t>(size - at, 1 << 16);
        written = cupsWriteRequestData(http, reinterpret_cast<const char*>(pdf + at), chunk) ==
                  HTTP_STATUS_CONTINUE;
        at += chunk;
      }
      const ipp_status_t finished = cupsFinishDocument(http, m_queue.queue.c_str());
      if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        Fail("The print job did not reach the queue " + m_queue.queue + ": " + cupsLastErrorString());
      } else {
        sent = true;
      }
    }
    httpClose(http);
    return sent;
  }
  const std::string& GetError() const override { return m_error; }

 private:
  bool Fail(std::string line) {
    m_error = std::move(line);
    return false;
  }

  CupsQueue m_queue;
  std::string m_error;
};

}  // namespace

std::unique_ptr<ISpooler> CreateWriterSpooler(PrintWriter writer) {
  return std::make_unique<CWriterSpooler>(std::move(writer));
}

std::unique_ptr<ISpooler> CreateCupsSpooler(CupsQueue queue) {
  return std::make_unique<CCupsSpooler>(std::move(queue));
}

}  // namespace TQ::Platform::Print
