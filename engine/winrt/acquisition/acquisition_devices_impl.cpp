/*
 * Lists the machine's scanners and cameras once into a vector of runtime objects, and drives a
 * scanner through its flatbed and feeder sources. Resolution, colour mode and scan region are read
 * from the selected source but written to each source the scanner has, so they still hold when the
 * preference changes. A preview runs on the pool with its own share of the scanner and ends with a
 * stream in memory, while ScanFiles blocks its caller and leaves files on disk. ScannerOf leads
 * from a public object back to the implementation, which is how an acquisition reaches the
 * scanner.
 */
#include "engine/winrt/acquisition/acquisition_devices_impl.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/os/random_access_stream_over_engine_stream.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/acquisition/camera_device_impl.h"
#include "platform/async_operation.h"
#include "platform/media/capture_devices.h"
#include "platform/media/media_log.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {
namespace Impl {

using Platform::Scanner::ColorMode;
using Platform::Scanner::ScanSource;

namespace {

// GetPixelFormat and PutPixelFormat have to map the same three values in opposite directions, so
// that a format read from one scanner can be written to another.
constexpr int32_t kFormatColor = 0x438;
constexpr int32_t kFormatGray = 0x118;
constexpr int32_t kFormatLineArt = 0x211;

// The level test comes before the line is put together, but callers build their text beforehand
// whether or not a log takes it.
void LogScan(const std::string& text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << "TQ: "
       << "UWP# " << text.c_str() << "\n";
}

// Takes a complete object's address, so GetNext compares plain addresses and not interface
// pointers.
const void* Identity(const void* object) { return object; }

using PreviewStream = Platform::CRuntimePtr<Platform::IRandomAccessStream>;

// The video capture devices, listed on the pool within the device time-out.
std::vector<Platform::CaptureDevice> ListCameras() {
  using Cameras = std::vector<Platform::CaptureDevice>;
  // The media libraries are loaded on this thread, before the worker lists the devices: loading
  // touches no device, and one of them (the SRT library) keeps an object of its start-up for the
  // thread that loaded it, which a pool thread would lose when it ends. A machine without video
  // devices loads none of them.
  if (Platform::CaptureListNeedsLibrary(true)) Platform::InitMediaLog();
  // The work captures nothing and fills a vector of its own, so a listing that outlasts the wait
  // below touches nothing of this frame.
  auto operation = Platform::CRuntimePtr<Platform::CAsyncOperation<Cameras>>::Adopt(
      Platform::CAsyncOperation<Cameras>::Start([] {
        Cameras cameras;
        Platform::EnumerateCaptureDevices(true, cameras);
        return cameras;
      }));
  // An operation that could not start, timed out or failed gives an empty list; results are read
  // only after completion.
  if (!operation ||
      operation->Wait(Platform::Scanner::GetDeviceTimeout()) != Platform::AsyncStatus::Completed)
    return {};
  return operation->GetResults();
}

}  // namespace

// The path is converted to UTF-8 because the scan files are opened and deleted through
// narrow-character calls such as fopen and unlink.
std::string ScanFolder() {
  const WString folder = OS::CSystemTools::Instance()->GetTemporaryFolder();
  return Utf16ToUtf8<std::string>(std::u16string_view(folder.c_str()));
}

// Scanner.

void CScannerDevice::CheckScanner() const {
  // The scanner members defined here call this before they reach through m_scanner, which is null
  // for the sample device.
  if (!m_scanner) ThrowEngineError(ErrorInvalidUse);
}

// The sources are asked for once, so both flags stay fixed for the life of the object. Without a
// scanner they remain false, and the name and id still work.
CScannerDevice::CScannerDevice(Platform::HString name, Platform::HString id,
                               std::shared_ptr<Platform::Scanner::CImageScanner> scanner)
    : m_name(std::move(name)), m_id(std::move(id)), m_scanner(std::move(scanner)) {
  if (!m_scanner) return;
  m_flatbed = m_scanner->IsScanSourceSupported(ScanSource::Flatbed);
  m_feeder = m_scanner->IsScanSourceSupported(ScanSource::Feeder);
}

CScannerDevice::~CScannerDevice() = default;

// The preference is a wish, not a demand: a scanner with only a feeder gives Feeder even when the
// flatbed is preferred. With neither flag set the result is still one of the two, so it does not
// prove that the source exists.
ScanSource CScannerDevice::SelectedSource() const {
  if (m_preferFlatbed) return m_flatbed ? ScanSource::Flatbed : ScanSource::Feeder;
  return m_feeder ? ScanSource::Feeder : ScanSource::Flatbed;
}

// The order matters to PutPixelFormat: the flatbed is changed first and keeps the new mode if the
// feeder then refuses it.
std::vector<ScanSource> CScannerDevice::Sources() const {
  std::vector<ScanSource> sources;
  if (m_flatbed) sources.push_back(ScanSource::Flatbed);
  if (m_feeder) sources.push_back(ScanSource::Feeder);
  return sources;
}

uint32_t CScannerDevice::GetResolution() const {
  CheckScanner();
  // Only the horizontal value is reported, and the cast drops the fraction: 299.9 becomes 299.
  return static_cast<uint32_t>(m_scanner->GetActualResolution(SelectedSource()).dpiX);
}

void CScannerDevice::PutResolution(uint32_t value) {
  CheckScanner();
  for (ScanSource source : Sources()) {
    // Each axis is limited on its own. With bounds of 100 to 600 across and 100 to 1200 down, a
    // value of 1200 becomes 600 by 1200, and a value of 50 becomes 100 by 100.
    const auto low = m_scanner->GetMinResolution(source), high = m_scanner->GetMaxResolution(source);
    const float v = static_cast<float>(value);
    // The upper bound first, then the lower.
    const float x = std::max(std::min(v, high.dpiX), low.dpiX),
                y = std::max(std::min(v, high.dpiY), low.dpiY);
    m_scanner->SetDesiredResolution(source, {x, y});
  }
}

int32_t CScannerDevice::GetPixelFormat() const {
  CheckScanner();
  switch (m_scanner->GetColorMode(SelectedSource())) {
    case ColorMode::Color:
      return kFormatColor;
    case ColorMode::Grayscale:
      return kFormatGray;
    case ColorMode::Monochrome:
      return kFormatLineArt;
    default:
      // PutPixelFormat does not accept this value, so it cannot be written back.
      return 0;
  }
}

void CScannerDevice::PutPixelFormat(int32_t value) {
  CheckScanner();
  // The mode is settled before any source is touched, so an unknown value leaves the scanner as it
  // was.
  ColorMode mode;
  if (value == kFormatColor) {
    mode = ColorMode::Color;
  } else if (value == kFormatGray) {
    mode = ColorMode::Grayscale;
  } else if (value == kFormatLineArt) {
    mode = ColorMode::Monochrome;
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
  for (ScanSource source : Sources()) {
    if (!m_scanner->IsColorModeSupported(source, mode)) ThrowEngineError(ErrorSystem);
    m_scanner->SetColorMode(source, mode);
  }
}

Graphics::tq_rect CScannerDevice::GetScanRegion() const {
  CheckScanner();
  const auto region = m_scanner->GetSelectedScanRegion(SelectedSource());
  Graphics::tq_rect rect{};
  // The scanner counts in inches and the public interface in points, 72 to the inch: a region 8.5
  // wide and 11 high is returned as 612 by 792.
  rect.x = region.x * 72.0;
  rect.y = region.y * 72.0;
  rect.width = region.width * 72.0;
  rect.height = region.height * 72.0;
  return rect;
}

void CScannerDevice::PutScanRegion(Graphics::tq_rect value) {
  CheckScanner();
  const Platform::Scanner::ScanRegion region{
      static_cast<float>(value.x / 72), static_cast<float>(value.y / 72),
      static_cast<float>(value.width / 72), static_cast<float>(value.height / 72)};
  // The negated comparisons also turn away NaN, which a plain test for less than zero would let
  // through. Zero sizes and negative offsets pass. The test stands before the loop so that a bad
  // value changes no source.
  if (!(region.width >= 0) || !(region.height >= 0) || !std::isfinite(region.x) || !std::isfinite(region.y) ||
      !std::isfinite(region.width) || !std::isfinite(region.height))
    Platform::ThrowRuntimeError(Platform::kInvalidArgument);
  for (ScanSource source : Sources()) m_scanner->SetSelectedScanRegion(source, region);
}

Platform::CRuntimePtr<Platform::IRuntimeObject> CScannerDevice::GetPreviewAsync() {
  CheckScanner();
  // The source is fixed here on the calling thread, so a later PutPreferFlatbed does not affect a
  // preview already under way.
  const ScanSource source = SelectedSource();
  LogScan(std::string("SCAN. GetPreviewAsync. Source = ") +
          (source == ScanSource::Flatbed ? "Flatbed" : "Feeder"));
  const bool supported = m_scanner->IsPreviewSupported(source);
  LogScan(std::string("SCAN. IsPreviewSupported = ") + (supported ? "true" : "false"));
  // The operation holds the scanner, not this wrapper: the device may go before it ends.
  auto scanner = m_scanner;
  const std::vector<ScanSource> sources = Sources();
  auto work = [scanner, source, sources, supported]() -> PreviewStream {
    std::vector<uint8_t> bmp;
    std::string error;
    if (supported) {
      if (!scanner->ScanPreviewToStream(source, bmp, error)) {
        LogScan("SCAN. ScanPreviewToStream FAILED");
        return nullptr;
      }
    } else {
      // One page at the lowest resolution, each source's own resolution restored afterwards.
      std::vector<Platform::Scanner::ScanResolution> kept;
      // The saved values follow the order of the sources, so kept[i] belongs to sources[i] when
      // they are put back.
      for (ScanSource s : sources) {
        kept.push_back(scanner->GetDesiredResolution(s));
        scanner->SetDesiredResolution(s, scanner->GetMinResolution(source));
      }
      // The limit of one page keeps a feeder from drawing in its whole stack for a preview. The
      // old limit and resolutions return before the files are looked at, so the early return for
      // an empty list leaves the settings restored.
      const uint32_t pages = scanner->GetMaxNumberOfPages();
      scanner->SetMaxNumberOfPages(1);
      std::vector<std::string> files;
      const bool scanned = scanner->ScanFilesToFolder(source, ScanFolder(), files, error);
      scanner->SetMaxNumberOfPages(pages);
      for (size_t i = 0; i < sources.size(); ++i) scanner->SetDesiredResolution(sources[i], kept[i]);
      // A failed scan is only logged here: if it still delivered a file, that file serves as the
      // preview.
      if (!scanned) LogScan("SCAN. ScanAsync. " + error);
      if (files.empty()) return nullptr;
      LogScan("SCAN. Preview unsupported. Scan returned " + std::to_string(files.size()) + "  files");
      // The preview is read into memory: no scanned file stays behind.
      std::FILE* file = std::fopen(files[0].c_str(), "rb");
      if (file) {
        uint8_t buffer[1 << 16];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
          bmp.insert(bmp.end(), buffer, buffer + n);
        std::fclose(file);
      }
      // All the files go, even when the first could not be opened; in that case the empty buffer
      // below gives null.
      for (const std::string& name : files) unlink(name.c_str());
      if (bmp.empty()) return nullptr;
    }
    ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
    memory->Write(bmp.data(), static_cast<uint32_t>(bmp.size()));
    // Writing leaves the position at the end, so without this a reader would start past the data.
    memory->Rewind();
    return PreviewStream::Adopt(RandomAccessStreamOverEngineStream::Create(memory.Get()));
  };
  // Nothing thrown by the work leaves the operation as an error: the application sees a completed
  // operation with a null stream.
  auto operation = Platform::CRuntimePtr<Platform::CAsyncOperation<PreviewStream>>::Adopt(
      Platform::CAsyncOperation<PreviewStream>::Start([work]() -> PreviewStream {
        try {
          return work();
        } catch (...) {
          LogScan("SCAN. GetPreviewAsync. Unknown error");
          return nullptr;
        }
      }));
  if (!operation) ThrowEngineError(ErrorSystem);
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      static_cast<Platform::IRuntimeObject*>(operation.Get()));
}

bool CScannerDevice::ScanFiles(bool singlePage, const std::string& folder, std::vector<std::string>& files) {
  CheckScanner();
  const ScanSource source = SelectedSource();
  // Zero lifts the page limit. The limit is written on each feeder scan, so a single-page scan
  // does not restrict the next one; a flatbed scan leaves it alone.
  if (source == ScanSource::Feeder) m_scanner->SetMaxNumberOfPages(singlePage ? 1 : 0);
  std::string error;
  if (m_scanner->ScanFilesToFolder(source, folder, files, error)) return true;
  LogScan("SCAN. ScanAsync. " + error);
  return false;
}

// List.

CAcquisitionDevices::CAcquisitionDevices() {
  // Scanners are added before cameras, and this order is the one GetNext walks and FindByName
  // searches.
  std::vector<Platform::Scanner::ScannerInfo> scanners;
  // A failed scanner list still leaves the cameras.
  if (!Platform::Scanner::FindAllScanners(scanners)) scanners.clear();
  for (const auto& info : scanners) {
    auto scanner = Platform::Scanner::CImageScanner::FromId(info.id);
    // A scanner that cannot be opened (or not in time) is left out.
    if (!scanner) continue;
    const std::u16string name(info.name.begin(), info.name.end()), id(info.id.begin(), info.id.end());
    try {
      auto device = ScannerDevice::FromImpl(std::make_unique<CScannerDevice>(
          Platform::HString(name), Platform::HString(id), std::move(scanner)));
      m_devices.emplace_back(static_cast<Platform::IRuntimeObject*>(device.Get()));
    } catch (...) {
      // As a scanner that cannot be opened.
    }
  }
  for (const Platform::CaptureDevice& info : ListCameras()) {
    try {
      auto device = CameraDevice::FromImpl(
          std::make_unique<CCameraDevice>(Platform::HString(info.name), Platform::HString(info.id)));
      m_devices.emplace_back(static_cast<Platform::IRuntimeObject*>(device.Get()));
    } catch (...) {
      // Left out, as a scanner that cannot be made.
    }
  }
}

// Takes the devices as given and asks no hardware.
CAcquisitionDevices::CAcquisitionDevices(std::vector<Platform::CRuntimePtr<Platform::IRuntimeObject>> devices)
    : m_devices(std::move(devices)) {}

CAcquisitionDevices::~CAcquisitionDevices() = default;

Platform::CRuntimePtr<IAcquisitionDevice> CAcquisitionDevices::GetNext(IAcquisitionDevice* current) const {
  size_t next = 0;
  if (current) {
    // The cast to void gives the address of the whole object, so pointers to different interfaces
    // of one device compare equal.
    const void* wanted = dynamic_cast<const void*>(current);
    // Starting from the size makes an unknown device end in null. With three devices, the second
    // is found at i = 1 and gives next = 2, the third device; the third gives next = 3, which is
    // past the end.
    next = m_devices.size();
    for (size_t i = 0; i < m_devices.size(); ++i)
      if (Identity(dynamic_cast<const void*>(m_devices[i].Get())) == wanted) next = i + 1;
  }
  if (next >= m_devices.size()) return nullptr;
  return Platform::CRuntimePtr<IAcquisitionDevice>(
      Platform::RtCast<IAcquisitionDevice>(m_devices[next].Get()));
}

Platform::CRuntimePtr<IAcquisitionDevice> CAcquisitionDevices::FindByName(
    const Platform::HString& name) const {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  for (const auto& object : m_devices) {
    IAcquisitionDevice* device = Platform::RtCast<IAcquisitionDevice>(object.Get());
    // Devices may share a name: the first listed wins, and the others are reached through GetNext.
    if (device && device->GetName() == name) return Platform::CRuntimePtr<IAcquisitionDevice>(device);
  }
  return nullptr;
}

// The result is borrowed: the public object took its implementation as a unique_ptr, so the caller
// must keep the device alive while using it.
CScannerDevice* ScannerOf(IAcquisitionDevice* device) {
  ScannerDevice* scanner = device ? dynamic_cast<ScannerDevice*>(device) : nullptr;
  return scanner ? scanner->GetImplementation() : nullptr;
}

Platform::CRuntimePtr<ScannerDevice> SampleScannerDevice() {
  return ScannerDevice::FromImpl(
      std::make_unique<CScannerDevice>(Platform::HString(u"sample"), Platform::HString(u"sample"), nullptr));
}

// The constructor taking a vector is chosen because the default one would enumerate the machine's
// devices.
Platform::CRuntimePtr<AcquisitionDevices> SampleAcquisitionDevices() {
  return AcquisitionDevices::FromImpl(
      std::make_unique<CAcquisitionDevices>(std::vector<Platform::CRuntimePtr<Platform::IRuntimeObject>>{}));
}

}  // namespace Impl
}  // namespace TQ::UWP
