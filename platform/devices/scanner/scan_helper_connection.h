#pragma once
// The engine's end of one scanning process (tq-scan-helper): started when first asked, one request
// at a time, each answer awaited only until its time limit. A process that ends, misses its limit
// or answers with a malformed frame is killed and reaped, and the request fails; the next request
// starts a new process, which has no device open.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices/scanner/scan_protocol.h"
#include "platform/helper_process.h"

namespace TQ::Platform::Scanner {

struct ScanAnswer {
  int32_t status = kScanStatusGood;
  std::string text;           // SANE's text for a status that is not good
  std::vector<uint8_t> data;  // what follows the status of a good answer

  bool Good() const { return status == kScanStatusGood; }
};

class CScanHelperConnection {
 public:
  CScanHelperConnection() = default;
  // Lets the process end on its own, for a moment at most.
  ~CScanHelperConnection();
  CScanHelperConnection(const CScanHelperConnection&) = delete;
  CScanHelperConnection& operator=(const CScanHelperConnection&) = delete;

  // Whether a process is running: one that ended since the last request is reaped here.
  bool IsRunning();
  // Sends the request and waits for its answer for at most `limit`, starting the process first
  // when none runs. False with `error` when the process could not be started, ended, did not
  // answer in time or answered with a malformed frame (it is then killed); a device's own failure
  // is a true return with the answer's status.
  bool Exchange(ScanRequest kind, const std::vector<uint8_t>& request, std::chrono::milliseconds limit,
                ScanAnswer& answer, std::string& error);
  // Kills the process, if one runs: a scan in progress in it is not to be finished.
  void Kill();

 private:
  bool Fail(std::string& error, const char* why);
  HelperProcess m_process;
};

// Where the scanning program is: the one this build made, else the one installed beside the
// engine.
std::string ScanHelperPath();

}  // namespace TQ::Platform::Scanner
