// A scan that fails once its page has started ends with an error in time and leaves no file
// behind, whether SANE's test backend fails its reads (an I/O error, a jammed feeder) or the
// scanning process does (a read that never comes back, a process that ends, an answer of 4 GB
// announced); the process of that scan is killed and reaped, and the same device's next scan
// works in a new one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/devices/scanner/image_scanner.h"
#include "tests/common/child_processes.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/devices/test_backends.h"

namespace TQ::Platform::Scanner {
namespace {

using Clock = std::chrono::steady_clock;

size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(ScanFailureTest, AScanThatFailsMidPageEndsAndTheDeviceScansAgain) {
  struct Case {
    const char* name;
    const char* device;
    const char* readStatus;  // the test backend's, while the scan fails
    const char* fault;       // the test's own backend's
    const char* error;       // part of the error text
  };
  const Case cases[] = {
      {"I/O error", "test:0", "SANE_STATUS_IO_ERROR", nullptr, "Error during device I/O"},
      {"jammed feeder", "test:0", "SANE_STATUS_JAMMED", nullptr, "jammed"},
      {"read that never comes back", "tqslow:0", "Default", "hang", "did not answer in time"},
      {"process that ends", "tqslow:0", "Default", "exit", "has ended"},
      {"answer of 4 GB", "tqslow:0", "Default", "garbage", "malformed"},
  };
  SetReadTimeout(std::chrono::milliseconds(1500));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::CTempFolder config("sane-fail"), pages("scan-fail");
    Testing::UseTestBackends(config, c.readStatus);
    setenv("TQ_SLOW_SANE_FAULT", c.fault ? c.fault : "none", 1);
    const size_t helpers = Testing::ChildrenNamed("tq-scan-helper", true).size();
    std::shared_ptr<CImageScanner> scanner = CImageScanner::FromId(c.device);
    ASSERT_TRUE(scanner);

    std::vector<std::string> files;
    std::string error;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(scanner->ScanFilesToFolder(ScanSource::Flatbed, pages.Path(), files, error));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(FilesIn(pages.Path()), 0u);
    // The failed scan's process was killed and reaped.
    EXPECT_EQ(Testing::ChildrenNamed("tq-scan-helper", true).size(), helpers);

    Testing::UseTestBackends(config);
    setenv("TQ_SLOW_SANE_FAULT", "none", 1);
    ASSERT_TRUE(scanner->ScanFilesToFolder(ScanSource::Flatbed, pages.Path(), files, error)) << error;
    ASSERT_EQ(files.size(), 1u);
    const std::string bmp = Testing::ReadFileBytes(files[0]);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    if (std::string(c.device) == "tqslow:0") {
      // 8 x 4 grey, its rows bottom up: the top row is the ramp's start.
      ASSERT_EQ(Le32(bmp, 18), 8u);
      ASSERT_EQ(Le32(bmp, 22), 4u);
      const size_t top = Le32(bmp, 10) + 3 * 8;
      ASSERT_EQ(bmp.size(), top + 8);
      for (size_t x = 0; x < 8; ++x) EXPECT_EQ(static_cast<uint8_t>(bmp[top + x]), x * 8) << x;
    }
    std::filesystem::remove(files[0]);
    scanner.reset();
    EXPECT_EQ(Testing::ChildrenNamed("tq-scan-helper", true).size(), helpers);
  }
  unsetenv("TQ_SLOW_SANE_FAULT");
  SetReadTimeout(std::chrono::seconds(60));
}

}  // namespace
}  // namespace TQ::Platform::Scanner
