#pragma once
// Document scanners over SANE, seen as the platform shows scanners: a device list, and per
// device its sources (flatbed, feeder), each with its own configuration (colour mode, desired
// resolution, scan region, page limit) that is applied to the device when a scan starts. Scans
// write one BMP file a page (mode 0600) into a folder, or a preview into memory.
//
// SANE and its backends run in a scanning process of ours (tq-scan-helper, see
// scan_helper_connection.h): one for the device list, one for each open device. Each device makes
// its requests one at a time; the list and the opening of a device wait only as long as the
// device time-out allows, and a scan waits for each piece of page data only as long as the read
// time-out does. A device that does not answer in time is left out as a failing one is; a process
// that fails, misses its time or sends what does not read as an answer is killed, the scan in it
// fails, and the device's next request starts a new one.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TQ::Platform::Scanner {

enum class ScanSource : int32_t { Default = 0, Flatbed = 1, Feeder = 2 };
enum class ColorMode : int32_t { Monochrome = 0, Grayscale = 1, Color = 2, AutoColor = 3 };

struct ScanResolution {
  float dpiX = 0;
  float dpiY = 0;
};

// Inches from the top-left corner of the scan area.
struct ScanRegion {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct ScannerInfo {
  std::string id;    // the SANE device name
  std::string name;  // vendor and model
};

// How long the list and the opening of a device may take (default 30 s).
std::chrono::milliseconds GetDeviceTimeout();
void SetDeviceTimeout(std::chrono::milliseconds timeout);
// How long a scan may wait for its start and for each piece of page data (default 60 s).
std::chrono::milliseconds GetReadTimeout();
void SetReadTimeout(std::chrono::milliseconds timeout);
// The most pixels a scanned page may have (default 2^28); a page past it is refused.
uint64_t GetScanPixelBudget();
void SetScanPixelBudget(uint64_t pixels);

// The scanners SANE finds; false (and none) when the list failed or did not come in time.
bool FindAllScanners(std::vector<ScannerInfo>& scanners);

class CImageScanner {
 public:
  // The opened device, or null when it cannot be opened in time. A device open already is the
  // same object: its configuration is shared by all its holders.
  static std::shared_ptr<CImageScanner> FromId(const std::string& id);
  ~CImageScanner();
  CImageScanner(const CImageScanner&) = delete;
  CImageScanner& operator=(const CImageScanner&) = delete;

  const std::string& GetId() const { return m_id; }
  bool IsScanSourceSupported(ScanSource source) const;
  // Whether the device has its own preview (a "preview" option).
  bool IsPreviewSupported(ScanSource source) const;
  bool IsColorModeSupported(ScanSource source, ColorMode mode) const;

  // Configuration of one source; a source the device lacks answers defaults and ignores puts.
  ColorMode GetColorMode(ScanSource source) const;
  void SetColorMode(ScanSource source, ColorMode mode);
  ScanResolution GetMinResolution(ScanSource source) const;
  ScanResolution GetMaxResolution(ScanSource source) const;
  ScanResolution GetDesiredResolution(ScanSource source) const;
  void SetDesiredResolution(ScanSource source, ScanResolution resolution);
  // The resolution the device scans at for the desired one.
  ScanResolution GetActualResolution(ScanSource source) const;
  ScanRegion GetSelectedScanRegion(ScanSource source) const;
  void SetSelectedScanRegion(ScanSource source, ScanRegion region);
  // Feeder: the most pages a scan takes, 0 for all the feeder holds.
  uint32_t GetMaxNumberOfPages() const;
  void SetMaxNumberOfPages(uint32_t pages);

  // Scans the source's pages into new BMP files of `folder`, in order; on a failure the files of
  // this scan are removed, `files` is empty and `error` says why.
  bool ScanFilesToFolder(ScanSource source, const std::string& folder, std::vector<std::string>& files,
                         std::string& error);
  // The device's preview of the source as a BMP file in memory.
  bool ScanPreviewToStream(ScanSource source, std::vector<uint8_t>& bmp, std::string& error);

 private:
  struct Source;
  struct Device;
  CImageScanner(std::string id, std::unique_ptr<Device> device);
  const Source* Find(ScanSource source) const;
  Source* Find(ScanSource source);
  bool ApplySettings(const Source& source, bool preview, std::string& error);
  // `opening` is the device's count of openings when the scan's settings were applied.
  bool ReadPage(uint64_t opening, std::vector<uint8_t>& bmp, bool& noDocuments, std::string& error);

  std::string m_id;
  mutable std::mutex m_lock;  // one request at a time on this device
  std::unique_ptr<Device> m_device;
  std::vector<Source> m_sources;
  uint32_t m_maxPages = 0;
};

}  // namespace TQ::Platform::Scanner
