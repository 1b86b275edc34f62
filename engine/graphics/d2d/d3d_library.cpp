/*
 * Makes Direct3D 11 devices, trying the hardware driver before the software ones, and keeps one
 * device for sharing. GetDevice hands out the kept device or a fresh one, and CreateD3DDevice
 * wraps a fresh one.
 */
#include "engine/graphics/d2d/d3d_library.h"

#include <cstdio>
#include <iterator>

#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/d2d_log.h"

namespace TQ::Graphics {

CD3DLibrary::CD3DLibrary() : CD3DLibrary(&D3D11CreateDevice) {}

CD3DLibrary::CD3DLibrary(D3DCreateDeviceEntry entry) : CLibT(u"d3d11.dll", "D3D11CreateDevice", entry) {}

CD3DLibrary::~CD3DLibrary() = default;

TComPtr<ID3D11Device> CD3DLibrary::GetDevice(bool fresh) {
  // Held through the whole creation, so that two threads cannot both make a shared device.
  std::lock_guard<std::mutex> hold(m_lock);
  // A removed device does not recover, so it is replaced by a new one here; contexts still on the
  // old one must be made again by their owners.
  if (!fresh && m_device && m_device->GetDeviceRemovedReason() == S_OK) return m_device;
  if (!m_entry) {
    LogD2D(1, "D3D entry point not found");
    return nullptr;
  }
  LogD2D(5, "Create D3D device");
  // Highest first, as the runtime takes the first level in the list that it can give.
  static constexpr D3D_FEATURE_LEVEL kLevels[] = {
      D3D_FEATURE_LEVEL_12_1, D3D_FEATURE_LEVEL_12_0, D3D_FEATURE_LEVEL_11_1,
      D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
      D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1,
  };
  static constexpr D3D_DRIVER_TYPE kDrivers[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP,
                                                 D3D_DRIVER_TYPE_SOFTWARE};
  TComPtr<ID3D11Device> device;
  D3D_FEATURE_LEVEL level{};
  for (int32_t attempt = 0; attempt < 3; ++attempt) {
    // Direct2D can only work on a device made with BGRA support.
    const HRESULT hr = m_entry(nullptr, kDrivers[attempt], nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels,
                               static_cast<uint32_t>(std::size(kLevels)), D3D11_SDK_VERSION,
                               device.ReleaseAndGetAddressOf(), &level, nullptr);
    if (SUCCEEDED(hr) && device) break;
    device.Reset();
    char text[40];
    std::snprintf(text, sizeof text, "D3D device #%d, error: ", attempt);
    LogD2DCode(1, text, hr);
  }
  if (!device) return nullptr;
  LogD2DNumber(5, "D3D version: ", static_cast<int64_t>(device->GetFeatureLevel()));
  if (!fresh) m_device = device;
  TComPtr<ID3D10Multithread> multithread;
  // The immediate context is not free-threaded by itself; this makes its calls take a lock.
  if (SUCCEEDED(device.As(&multithread))) multithread->SetMultithreadProtected(true);
  return device;
}

ISmartPtr<OS::CD3DDevice> CD3DLibrary::CreateD3DDevice() {
  TComPtr<ID3D11Device> device = GetDevice(true);
  if (!device) return nullptr;
  return MakeRef<OS::CD3DDevice>(device.Get());
}

}  // namespace TQ::Graphics
