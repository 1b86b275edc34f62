// Takes the input as the data of an answer from the scanning process: byte 0 picks the answer to
// Options (even) or to List (odd), the rest is its data. Reading fails or succeeds; a crash,
// sanitizer report or memory out of proportion to the input is not an answer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/devices/scanner/scan_protocol.h"

using namespace TQ::Platform::Scanner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kMaxScanFrame) return 0;
  CScanFrameReader in(data + 1, size - 1);
  if (data[0] & 1) {
    std::vector<ScanDeviceEntry> devices;
    GetDeviceList(in, devices);
  } else {
    std::vector<ScanOptionInfo> options;
    GetOptionList(in, options);
  }
  return 0;
}
