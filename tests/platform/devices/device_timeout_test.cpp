// The scanner list and the opening of a scanner wait for a device only as long as the device
// time-out allows: a backend of the test's own (double/slow_sane_backend.c) takes 2 s to open its
// device and, when asked, to list it, beside SANE's test backend, which answers at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/scanner/image_scanner.h"
#include "tests/common/temp_folder.h"

// SANE's test backend leaks a buffer of its own in some modes: the leak check is not to report it
// as this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace TQ::Platform::Scanner {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(DeviceTimeoutTest, ASlowDeviceIsLeftOutInTime) {
  ::TQ::Testing::CTempFolder config("sane-slow");
  config.Write("dll.conf", "test\ntqslow\n");
  setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
  // SANE's dll backend looks for backends on the library path first.
  const char* path = getenv("LD_LIBRARY_PATH");
  setenv("LD_LIBRARY_PATH", (std::string(TQ_SLOW_SANE_DIR) + (path ? ":" + std::string(path) : "")).c_str(),
         1);
  SetDeviceTimeout(std::chrono::milliseconds(400));

  std::vector<ScannerInfo> scanners;
  ASSERT_TRUE(FindAllScanners(scanners));
  std::vector<std::string> ids;
  for (const ScannerInfo& s : scanners) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"test:0", "test:1", "tqslow:0"}));

  Clock::time_point start = Clock::now();
  EXPECT_FALSE(CImageScanner::FromId("tqslow:0"));
  EXPECT_LT(SecondsSince(start), 1.5) << "the open waited for the device";
  // SANE's own calls are made one at a time: until the slow open has come back, other opens
  // time out as well; then they answer.
  EXPECT_FALSE(CImageScanner::FromId("test:0"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  EXPECT_TRUE(CImageScanner::FromId("test:0"));

  setenv("TQ_SLOW_SANE_LIST", "1", 1);
  start = Clock::now();
  EXPECT_FALSE(FindAllScanners(scanners));
  EXPECT_TRUE(scanners.empty());
  EXPECT_LT(SecondsSince(start), 1.5) << "the list waited for the device";
  // The workers that were left finish before the process ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  SetDeviceTimeout(std::chrono::seconds(30));
}

}  // namespace
}  // namespace TQ::Platform::Scanner
