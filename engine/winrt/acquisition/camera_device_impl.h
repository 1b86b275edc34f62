#pragma once
// TQ.UWP.CameraDevice: one video capture device of the machine and its photos. The camera makes
// its media capture on first use and keeps it for its life, also when its initialisation failed;
// its resolution and pixel format are only kept here and apply when a photo becomes a page.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/winrt/acquisition/acquisition_devices_impl.h"
#include "platform/com/random_access_stream.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/camera_device.h"
#include "tq/uwp/i_acquisition_device.h"

namespace TQ::UWP::Impl {

class CCameraDevice {
 public:
  CCameraDevice(Platform::HString name, Platform::HString id);
  ~CCameraDevice();

  int32_t GetKind() const { return AcquisitionCamera; }
  Platform::HString GetName() const { return m_name; }
  Platform::HString GetId() const { return m_id; }
  // Dots per inch, kept within 72..4096.
  uint32_t GetResolution() const { return m_resolution.load(); }
  void PutResolution(uint32_t value);
  // Formats with alpha, CMYK and 0 raise ErrorInvalidParam; any other code is kept unchecked.
  int32_t GetPixelFormat() const { return m_pixelFormat.load(); }
  void PutPixelFormat(int32_t value);
  // An operation of a random-access stream holding one photo as a BMP file; null when no photo
  // could be taken.
  Platform::CRuntimePtr<Platform::IRuntimeObject> CapturePhotoAsync();
  // An operation of the camera's media capture, made and initialised on first use for photos at
  // the largest size the camera lists; a first initialisation that fails fails the operation.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetMediaCaptureAsync();

  // The photo of CapturePhotoAsync, waited for on this thread (a pool thread of the acquisition
  // chain), the stream at its start; null when none was taken.
  Platform::CRuntimePtr<Platform::IRandomAccessStream> CapturePhoto() const;

  // The media capture, shared with the operations still running when the device goes.
  struct Capture;

 private:
  Platform::HString m_name;
  Platform::HString m_id;
  // Read by acquisition chains on the pool while the application may set them.
  std::atomic<int32_t> m_pixelFormat{0x438};
  std::atomic<uint32_t> m_resolution{300};
  std::shared_ptr<Capture> m_capture;
};

// The camera behind a public device object, or null when it is none.
CCameraDevice* CameraOf(IAcquisitionDevice* device);

// For the boundary sweep: a camera of an identifier no device list gives.
Platform::CRuntimePtr<CameraDevice> SampleCameraDevice();

}  // namespace TQ::UWP::Impl
