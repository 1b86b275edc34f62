#pragma once
// The process-wide maker of Direct3D devices: a device shared by the drawing contexts (made again
// when it stops working) and fresh ones on request.

#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/d2d/d3d_device.h"
#include "engine/graphics/d2d/loader_base.h"
#include "platform/d3d/d3d11_device.h"

namespace TQ {
namespace OS {

class ID3DLibrary {
 public:
  // The shared device, or with `fresh` a new one that is not kept; null when none can be made.
  virtual TComPtr<ID3D11Device> GetDevice(bool fresh) = 0;
  // A 3D device over a fresh Direct3D device (not the shared one); null when none can be made.
  virtual ISmartPtr<CD3DDevice> CreateD3DDevice() = 0;

 protected:
  ~ID3DLibrary() = default;
};

}  // namespace OS

namespace Graphics {

using D3DCreateDeviceEntry = HRESULT (*)(IDXGIAdapter*, D3D_DRIVER_TYPE, void*, uint32_t,
                                         const D3D_FEATURE_LEVEL*, uint32_t, uint32_t, ID3D11Device**,
                                         D3D_FEATURE_LEVEL*, ID3D11DeviceContext**);

class CD3DLibrary final : public OS::ID3DLibrary, public OS::CLibT<D3DCreateDeviceEntry> {
 public:
  CD3DLibrary();
  // For tests: a loader over another entry function (none: no entry found).
  explicit CD3DLibrary(D3DCreateDeviceEntry entry);
  ~CD3DLibrary();

  TComPtr<ID3D11Device> GetDevice(bool fresh) override;
  ISmartPtr<OS::CD3DDevice> CreateD3DDevice() override;

 private:
  std::mutex m_lock;
  TComPtr<ID3D11Device> m_device;
};

}  // namespace Graphics
}  // namespace TQ
