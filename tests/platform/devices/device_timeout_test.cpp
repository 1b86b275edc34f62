// The scanner list and the opening of a scanner wait for a device only as long as the device
// time-out allows: a backend of the test's own (double/slow_sane_backend.c) takes 2 s to open its
// device and, when asked, to list it, beside SANE's test backend, which answers at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/devices/scanner/image_scanner.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/devices/test_backends.h"

namespace TQ::Platform::Scanner {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(DeviceTimeoutTest, ASlowDeviceIsLeftOutInTime) {
  ::TQ::Testing::CTempFolder config("sane-slow");
  ::TQ::Testing::UseTestBackends(config);
  // Long enough for a scanning process to start and list the devices, short of the slow device.
  SetDeviceTimeout(std::chrono::milliseconds(1000));

  std::vector<ScannerInfo> scanners;
  ASSERT_TRUE(FindAllScanners(scanners));
  std::vector<std::string> ids;
  for (const ScannerInfo& s : scanners) ids.push_back(s.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"test:0", "test:1", "tqslow:0"}));

  Clock::time_point start = Clock::now();
  EXPECT_FALSE(CImageScanner::FromId("tqslow:0"));
  EXPECT_LT(SecondsSince(start), 1.9) << "the open waited for the device";
  // The slow open's process was killed: another device opens in a new one at once.
  start = Clock::now();
  EXPECT_TRUE(CImageScanner::FromId("test:0"));
  EXPECT_LT(SecondsSince(start), 1.9);

  setenv("TQ_SLOW_SANE_LIST", "1", 1);
  start = Clock::now();
  EXPECT_FALSE(FindAllScanners(scanners));
  EXPECT_TRUE(scanners.empty());
  EXPECT_LT(SecondsSince(start), 1.9) << "the list waited for the device";
  unsetenv("TQ_SLOW_SANE_LIST");
  SetDeviceTimeout(std::chrono::seconds(30));
}

}  // namespace
}  // namespace TQ::Platform::Scanner
