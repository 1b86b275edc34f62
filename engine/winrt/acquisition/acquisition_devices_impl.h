#pragma once
// TQ.UWP.AcquisitionDevices and TQ.UWP.ScannerDevice: the machine's scanners and cameras as a
// snapshot list made when the list is, and one scanner's settings, preview and scans. Every
// scanner setting lives in the scanner's source configurations, so wrappers of one device share
// them. The cameras are in camera_device_impl.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/scanner/image_scanner.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/acquisition_devices.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/i_acquisition_device.h"
#include "tq/uwp/scanner_device.h"

namespace TQ::UWP {

enum AcquisitionDeviceKind : int32_t { AcquisitionScanner = 0, AcquisitionCamera = 1 };

namespace Impl {

class CScannerDevice {
 public:
  // A null scanner makes a device whose scanner members raise ErrorInvalidUse (the sweep's).
  CScannerDevice(Platform::HString name, Platform::HString id,
                 std::shared_ptr<Platform::Scanner::CImageScanner> scanner);
  ~CScannerDevice();

  int32_t GetKind() const { return AcquisitionScanner; }
  Platform::HString GetName() const { return m_name; }
  Platform::HString GetId() const { return m_id; }
  // The selected source's actual resolution, whole dots per inch.
  uint32_t GetResolution() const;
  // Every source gets the value within its own bounds.
  void PutResolution(uint32_t value);
  // 0x438 colour, 0x118 grey, 0x211 line art, 0 otherwise.
  int32_t GetPixelFormat() const;
  // Another format raises ErrorInvalidParam, a mode a source lacks ErrorSystem (the sources
  // before it keep the new mode).
  void PutPixelFormat(int32_t value);
  // Points.
  Graphics::tq_rect GetScanRegion() const;
  // A negative width or height raises invalid-argument and changes nothing.
  void PutScanRegion(Graphics::tq_rect value);
  // An operation of a random-access stream holding a BMP: the device's preview, or without one
  // the first page of a scan at the lowest resolution (each source's resolution restored); null
  // when none could be made.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetPreviewAsync();
  bool GetPreferFlatbed() const { return m_preferFlatbed; }
  void PutPreferFlatbed(bool value) { m_preferFlatbed = value; }

  // The source scans and settings use: the preferred one when the scanner has it, else the other.
  Platform::Scanner::ScanSource SelectedSource() const;
  // Scans the selected source into BMP files of `folder` (blocking; one page when `singlePage`,
  // else all the feeder holds). False with a log line when the scan failed.
  bool ScanFiles(bool singlePage, const std::string& folder, std::vector<std::string>& files);
  Platform::Scanner::CImageScanner& GetScanner() const { return *m_scanner; }

 private:
  std::vector<Platform::Scanner::ScanSource> Sources() const;
  // ErrorInvalidUse for the sweep's device over no scanner.
  void CheckScanner() const;

  bool m_preferFlatbed = false;
  Platform::HString m_name;
  Platform::HString m_id;
  bool m_flatbed = false;
  bool m_feeder = false;
  std::shared_ptr<Platform::Scanner::CImageScanner> m_scanner;
};

class CAcquisitionDevices {
 public:
  // Enumerates now: every scanner that answers within the device time-out, then every camera
  // (none when their list does not come within it).
  CAcquisitionDevices();
  explicit CAcquisitionDevices(std::vector<Platform::CRuntimePtr<Platform::IRuntimeObject>> devices);
  ~CAcquisitionDevices();

  // The first device for null; the one after `current` (by identity), null past the last or
  // for a device of another list.
  Platform::CRuntimePtr<IAcquisitionDevice> GetNext(IAcquisitionDevice* current) const;
  // The first device of that exact name, or null; a null or empty name raises ErrorInvalidParam.
  Platform::CRuntimePtr<IAcquisitionDevice> FindByName(const Platform::HString& name) const;

 private:
  std::vector<Platform::CRuntimePtr<Platform::IRuntimeObject>> m_devices;
};

// The folder scans write their files into: the private temporary folder (UTF-8).
std::string ScanFolder();

// The device behind a public device object, or null when it is none of ours.
CScannerDevice* ScannerOf(IAcquisitionDevice* device);

// For the boundary sweep: a device over no scanner, and an empty list.
Platform::CRuntimePtr<ScannerDevice> SampleScannerDevice();
Platform::CRuntimePtr<AcquisitionDevices> SampleAcquisitionDevices();

}  // namespace Impl
}  // namespace TQ::UWP
