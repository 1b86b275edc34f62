#include "engine/winrt/acquisition/camera_device_impl.h"

#include <mutex>
#include <string>
#include <utility>

#include "engine/foundation/errors.h"
#include "platform/async_operation.h"
#include "platform/com/com_object_stream.h"
#include "platform/devices/scanner/image_scanner.h"
#include "platform/media/media_capture.h"
#include "platform/rt/platform_streams.h"

namespace TQ::UWP::Impl {

using Platform::CMediaCapture;
using Platform::CRuntimePtr;

struct CCameraDevice::Capture {
  std::u16string id;
  // Held while the first use makes and initialises the capture: later uses wait for it.
  std::mutex lock;
  CRuntimePtr<CMediaCapture> capture;
};

namespace {

constexpr uint32_t kLeastResolution = 72;
constexpr uint32_t kMostResolution = 4096;

using PhotoStream = CRuntimePtr<Platform::IRandomAccessStream>;
using CaptureResult = CRuntimePtr<CMediaCapture>;

// A step of the capture, waited for as long as a device may take to answer.
bool Finished(Platform::CaptureOperation* started) {
  auto operation = CRuntimePtr<Platform::CaptureOperation>::Adopt(started);
  return operation &&
         operation->Wait(Platform::Scanner::GetDeviceTimeout()) == Platform::AsyncStatus::Completed;
}

// Opens the camera for video and takes photos at the largest size it lists: the widest, among
// equal widths the tallest, the first of equals. Without a usable size the pictures come at the
// size the camera runs at.
bool Initialise(CMediaCapture& capture, const std::u16string& id) {
  Platform::MediaCaptureSettings settings;
  settings.videoDeviceId = id;
  settings.mode = Platform::StreamingCaptureMode::Video;
  if (!Finished(capture.InitializeAsync(settings))) return false;
  CMediaCapture::PhotoSize best;
  for (const CMediaCapture::PhotoSize& size : capture.GetAvailablePhotoSizes()) {
    if (size.width == 0 || size.height == 0) continue;
    if (size.width > best.width || (size.width == best.width && size.height > best.height)) best = size;
  }
  return best.width == 0 || Finished(capture.SetPhotoSizeAsync(best));
}

// The camera's capture; null with the reason in `error` when a first initialisation failed.
CaptureResult Obtain(CCameraDevice::Capture& state, Platform::HResult& error) {
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.capture) return state.capture;
  state.capture = CaptureResult::Adopt(CMediaCapture::Create());
  if (!state.capture) {
    error = Platform::kOutOfMemory;
    return nullptr;
  }
  bool ready = false;
  try {
    ready = Initialise(*state.capture.Get(), state.id);
  } catch (const Platform::CRuntimeException& e) {
    error = e.GetResult();
    return nullptr;
  }
  if (!ready) {
    error = Platform::kFail;
    return nullptr;
  }
  return state.capture;
}

PhotoStream TakePhoto(CCameraDevice::Capture& state) {
  Platform::HResult error = 0;
  CaptureResult capture = Obtain(state, error);
  if (!capture) return nullptr;
  CRuntimePtr<Platform::CByteStream> stream = Platform::CByteStream::CreateInMemory();
  if (!stream || !Finished(capture->CapturePhotoToStreamAsync(stream.Get()))) return nullptr;
  stream->Seek(0);
  return PhotoStream(stream.Get());
}

template <class T>
CRuntimePtr<Platform::IRuntimeObject> Started(Platform::CAsyncOperation<T>* started) {
  auto operation = CRuntimePtr<Platform::CAsyncOperation<T>>::Adopt(started);
  if (!operation) ThrowEngineError(ErrorSystem);
  return CRuntimePtr<Platform::IRuntimeObject>(static_cast<Platform::IRuntimeObject*>(operation.Get()));
}

}  // namespace

CCameraDevice::CCameraDevice(Platform::HString name, Platform::HString id)
    : m_name(std::move(name)), m_id(std::move(id)), m_capture(std::make_shared<Capture>()) {
  m_capture->id = std::u16string(m_id.View());
}

CCameraDevice::~CCameraDevice() = default;

void CCameraDevice::PutResolution(uint32_t value) {
  m_resolution.store(value < kLeastResolution  ? kLeastResolution
                     : value > kMostResolution ? kMostResolution
                                               : value);
}

void CCameraDevice::PutPixelFormat(int32_t value) {
  if (value == 0 || value == 0x448 || value == 0x848 || value == 0x8048) ThrowEngineError(ErrorInvalidParam);
  m_pixelFormat.store(value);
}

CRuntimePtr<Platform::IRuntimeObject> CCameraDevice::CapturePhotoAsync() {
  // The operation holds the capture, not this wrapper: the device may go before it ends.
  std::shared_ptr<Capture> state = m_capture;
  return Started(Platform::CAsyncOperation<PhotoStream>::Start([state]() -> PhotoStream {
    try {
      return TakePhoto(*state);
    } catch (...) {
      return nullptr;
    }
  }));
}

CRuntimePtr<Platform::IRuntimeObject> CCameraDevice::GetMediaCaptureAsync() {
  std::shared_ptr<Capture> state = m_capture;
  return Started(Platform::CAsyncOperation<CaptureResult>::Start([state]() -> CaptureResult {
    Platform::HResult error = Platform::kFail;
    CaptureResult capture = Obtain(*state, error);
    if (!capture) Platform::ThrowRuntimeError(error);
    return capture;
  }));
}

PhotoStream CCameraDevice::CapturePhoto() const { return TakePhoto(*m_capture); }

CCameraDevice* CameraOf(IAcquisitionDevice* device) {
  CameraDevice* camera = device ? dynamic_cast<CameraDevice*>(device) : nullptr;
  return camera ? camera->GetImplementation() : nullptr;
}

CRuntimePtr<CameraDevice> SampleCameraDevice() {
  return CameraDevice::FromImpl(
      std::make_unique<CCameraDevice>(Platform::HString(u"sample"), Platform::HString(u"sample")));
}

}  // namespace TQ::UWP::Impl
