/*
 * Hands a finished PDF either to a caller's function or to a CUPS queue, behind one interface.
 * Both spoolers clear their error line at the start of a submission and fill it on failure, so
 * GetError speaks of the latest Submit alone. The CUPS path loads the client library through
 * Cups(), connects, creates a job, streams the bytes as one document and closes the connection, in
 * that order. Neither class takes a lock, so one spooler serves one submission at a time.
 */
#include "platform/devices/print/spooler.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/library_loader.h"
#include "platform/rt/hstring.h"

namespace TQ::Platform::Print {
namespace {

// The print library is loaded on first use: it brings some thirty libraries along (TLS,
// Kerberos, service discovery, the system bus), which every run of a program that never prints
// would otherwise load and relocate at start.
struct CupsApi {
  // Each pointer takes its type from the CUPS header's own declaration, so a call through the
  // table is checked like a direct one.
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) setTimeout;
  decltype(&::httpClose) close;
  decltype(&::cupsLastErrorString) lastError;
  decltype(&::cupsAddOption) addOption;
  decltype(&::cupsFreeOptions) freeOptions;
  decltype(&::cupsCreateJob) createJob;
  decltype(&::cupsStartDocument) startDocument;
  decltype(&::cupsWriteRequestData) writeRequestData;
  decltype(&::cupsFinishDocument) finishDocument;
};

// Null when the library or one of its entry points cannot be found.
const CupsApi* Cups() {
  // The static is set once, on the first call, and the result is kept, null included: a failed
  // load is not tried again in this process.
  static const CupsApi* api =
      OpenLibraryTable<CupsApi>(TQ_CUPS_SONAME, nullptr, [](void* module, CupsApi& bound) {
        return BindSymbol(module, "cupsServer", bound.server) && BindSymbol(module, "ippPort", bound.port) &&
               BindSymbol(module, "httpConnect2", bound.connect) &&
               BindSymbol(module, "httpSetTimeout", bound.setTimeout) &&
               BindSymbol(module, "httpClose", bound.close) &&
               BindSymbol(module, "cupsLastErrorString", bound.lastError) &&
               BindSymbol(module, "cupsAddOption", bound.addOption) &&
               BindSymbol(module, "cupsFreeOptions", bound.freeOptions) &&
               BindSymbol(module, "cupsCreateJob", bound.createJob) &&
               BindSymbol(module, "cupsStartDocument", bound.startDocument) &&
               BindSymbol(module, "cupsWriteRequestData", bound.writeRequestData) &&
               BindSymbol(module, "cupsFinishDocument", bound.finishDocument);
      });
  return api;
}

// How long connecting to the server and each of its answers may take.
constexpr int kCupsTimeoutMs = 30000;

class CWriterSpooler final : public ISpooler {
 public:
  explicit CWriterSpooler(PrintWriter writer) : m_writer(std::move(writer)) {}

  bool Submit(const uint8_t* pdf, size_t size, const std::u16string&, uint32_t) override {
    m_error.clear();
    bool written = false;
    // An empty writer, one that answers false and one that throws all end as the same failure; no
    // exception of the writer's leaves Submit.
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
    const CupsApi* cups = Cups();
    if (!cups) return Fail("The print library " TQ_CUPS_SONAME " cannot be loaded");
    std::string host = m_queue.server.empty() ? cups->server() : m_queue.server;
    int port = cups->port();
    // "host:port"; a socket path and a bracketed address keep their colons.
    if (!host.empty() && host[0] != '/') {
      // The last colon splits off the port unless a bracket closes after it: "printhost:8631"
      // gives host "printhost" and port 8631. A name that ends in a colon is left as it is, with
      // the default port.
      const size_t colon = host.rfind(':');
      if (colon != std::string::npos && host.find(']', colon) == std::string::npos &&
          colon + 1 < host.size()) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
      }
    }
    http_t* http = cups->connect(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                kCupsTimeoutMs, nullptr);
    if (!http) return Fail("Cannot reach the print server " + host + ": " + cups->lastError());
    // This call takes seconds, so 30000 ms is passed as 30.0.
    cups->setTimeout(http, kCupsTimeoutMs / 1000.0, nullptr, nullptr);
    const std::string title = HString(jobName.c_str()).ToUtf8();
    cups_option_t* options = nullptr;
    // addOption allocates the array and returns its new length; zero copies are sent as 1.
    int count = cups->addOption("copies", std::to_string(copies == 0 ? 1 : copies).c_str(), 0, &options);
    const int job = cups->createJob(http, m_queue.queue.c_str(), title.c_str(), count, options);
    cups->freeOptions(count, options);
    bool sent = false;
    // The failures from here on set the error without returning, so that each path reaches the
    // close below.
    if (job == 0) {
      Fail("The print queue " + m_queue.queue + " refused the job: " + cups->lastError());
    } else if (cups->startDocument(http, m_queue.queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
               HTTP_STATUS_CONTINUE) {
      Fail("The print queue " + m_queue.queue + " refused the document: " + cups->lastError());
    } else {
      bool written = true;
      // Blocks of at most 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. The first
      // refused block ends the loop.
      for (size_t at = 0; at < size && written;) {
        const size_t chunk = std::min<size_t>(size - at, 1 << 16);
        written = cups->writeRequestData(http, reinterpret_cast<const char*>(pdf + at), chunk) ==
                  HTTP_STATUS_CONTINUE;
        at += chunk;
      }
      // Called after a refused block too, since it ends the document request and reads the
      // server's answer. Statuses up to IPP_STATUS_OK_CONFLICTING are the successful ones.
      const ipp_status_t finished = cups->finishDocument(http, m_queue.queue.c_str());
      if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
        Fail("The print job did not reach the queue " + m_queue.queue + ": " + cups->lastError());
      } else {
        sent = true;
      }
    }
    cups->close(http);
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
