/*
 * Runs requests against a scanning process over a socket, one request frame for one answer frame.
 * Exchange starts the process when none runs, sends the request, then reads the reply's header,
 * payload and status. Each of its failures goes through Fail, which kills the process, so a late
 * answer can never be taken for that of the next request. An error of the device itself is no
 * failure here: it returns true, with the status and text in the answer.
 */
#include "platform/devices/scanner/scan_helper_connection.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

extern char** environ;

namespace TQ::Platform::Scanner {
namespace {

constexpr const char* kHelperName = "tq-scan-helper";
// How long a process whose input ended may take to close its device and end.
constexpr std::chrono::milliseconds kEndGrace{1000};

}  // namespace

std::string ScanHelperPath() {
  // Worked out once, on the first call; later calls get the same string, even an empty one, which
  // Exchange reports as a process that could not be started.
  static const std::string path = [] {
    if (access(TQ_SCAN_HELPER_PATH, X_OK) == 0) return std::string(TQ_SCAN_HELPER_PATH);
    // Installed, the program sits beside the engine: the shared library that holds this code, or
    // the program it is linked into.
    std::string binary;
    Dl_info info = {};
    char resolved[PATH_MAX];
    if (dladdr(reinterpret_cast<void*>(&ScanHelperPath), &info) && info.dli_fname &&
        realpath(info.dli_fname, resolved))
      binary = resolved;
    if (binary.empty() && realpath("/proc/self/exe", resolved)) binary = resolved;
    const size_t slash = binary.rfind('/');
    // The slash is kept in the prefix: "/a/b/lib.so" gives "/a/b/" and then the helper's name.
    return slash == std::string::npos ? std::string() : binary.substr(0, slash + 1) + kHelperName;
  }();
  return path;
}

CScanHelperConnection::~CScanHelperConnection() { EndHelperProcess(m_process, kEndGrace); }

bool CScanHelperConnection::IsRunning() { return !HelperProcessEnded(m_process); }

void CScanHelperConnection::Kill() { StopHelperProcess(m_process); }

bool CScanHelperConnection::Fail(std::string& error, const char* why) {
  Kill();
  error = why;
  return false;
}

bool CScanHelperConnection::Exchange(ScanRequest kind, const std::vector<uint8_t>& request,
                                     std::chrono::milliseconds limit, ScanAnswer& answer,
                                     std::string& error) {
  answer = ScanAnswer();
  if (request.size() > kMaxScanFrame) return Fail(error, "The scan request is too long");
  if (!IsRunning()) {
    const std::string path = ScanHelperPath();
    // The scanning process sees this process's environment: SANE's configuration is read from it.
    if (path.empty() || !StartHelperProcess(path.c_str(), environ, m_process))
      return Fail(error, "The scanning process could not be started");
  }
  // One deadline covers the whole answer: with a limit of 30 s and a header that comes after 20 s,
  // the payload has 10 s left. Starting the process does not count against it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const ScanFrameHeader header{static_cast<uint32_t>(request.size()), static_cast<uint32_t>(kind)};
  if (!SendAll(m_process.socket, &header, sizeof header) ||
      !SendAll(m_process.socket, request.data(), request.size()))
    return Fail(error, "The scanning process has ended");
  ScanFrameHeader reply;
  if (!ReceiveAll(m_process.socket, &reply, sizeof reply, deadline))
    return Fail(error, std::chrono::steady_clock::now() >= deadline ? "The scanner did not answer in time"
                                                                    : "The scanning process has ended");
  // The length is looked at before anything is allocated for it.
  if (reply.kind != header.kind || reply.length > kMaxScanFrame || reply.length < sizeof(int32_t))
    return Fail(error, "The scanning process sent a malformed answer");
  std::vector<uint8_t> payload(reply.length);
  if (!ReceiveAll(m_process.socket, payload.data(), payload.size(), deadline))
    return Fail(error, std::chrono::steady_clock::now() >= deadline ? "The scanner did not answer in time"
                                                                    : "The scanning process has ended");
  CScanFrameReader in(payload);
  // The length check above leaves at least four bytes here, so this read cannot fail.
  in.GetInt(answer.status);
  if (!answer.Good() && !in.GetText(answer.text))
    return Fail(error, "The scanning process sent a malformed answer");
  answer.data = in.TakeRest();
  return true;
}

}  // namespace TQ::Platform::Scanner
