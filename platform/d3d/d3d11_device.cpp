// CPU Direct3D devices and their textures over the shared pixel store.

#include "platform/d3d/d3d11_device.h"

#include <cstring>
#include <mutex>

#include "platform/d2d/pixel_store.h"
#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {
namespace {

class CTexture final : public TComObject<ID3D11Texture2D, IDXGISurface>, public IPixelStoreOwner {
 public:
  CTexture(CPixelStore* store, uint32_t bindFlags, uint32_t miscFlags)
      : m_store(store), m_bindFlags(bindFlags), m_miscFlags(miscFlags) {}

  void GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (!desc) return;
    *desc = {m_store->Width(), m_store->Height(),   1,           1, m_store->Format(),
             {1, 0},           D3D11_USAGE_DEFAULT, m_bindFlags, 0, m_miscFlags};
  }
  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = {m_store->Width(), m_store->Height(), m_store->Format(), {1, 0}};
    return S_OK;
  }
  HRESULT Map(DXGI_MAPPED_RECT* mapped, uint32_t flags) override {
    if (!mapped) return E_INVALIDARG;
    if (HRESULT fault = TakeStandInFault(StandInCall::MapBitmap); FAILED(fault)) return fault;
    if (m_mapped) return DXGI_ERROR_INVALID_CALL;
    bool write = (flags & DXGI_MAP_WRITE) != 0;
    if (!m_store->TryLock(write)) return DXGI_ERROR_INVALID_CALL;
    m_mapped = true;
    m_mappedForWrite = write;
    mapped->Pitch = static_cast<int32_t>(m_store->Stride());
    mapped->pBits = m_store->Data();
    return S_OK;
  }
  HRESULT Unmap() override {
    if (!m_mapped) return DXGI_ERROR_INVALID_CALL;
    if (m_mappedForWrite) m_store->MarkDirty();
    m_store->Unlock(m_mappedForWrite);
    m_mapped = false;
    return S_OK;
  }
  CPixelStore* PixelStore() override { return m_store.Get(); }

 protected:
  ~CTexture() override {
    if (m_mapped) m_store->Unlock(m_mappedForWrite);
  }

 private:
  CPixelStoreRef m_store;
  uint32_t m_bindFlags;
  uint32_t m_miscFlags;
  bool m_mapped = false;
  bool m_mappedForWrite = false;
};

class CD3DDevice final : public TComObject<ID3D11Device, IDXGIDevice3, ID3D10Multithread> {
 public:
  explicit CD3DDevice(D3D_FEATURE_LEVEL level) : m_level(level), m_state(std::make_shared<DeviceState>()) {}

  HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                          ID3D11Texture2D** texture) override {
    if (!desc || !texture) return E_INVALIDARG;
    *texture = nullptr;
    if (m_state->removed) return DXGI_ERROR_DEVICE_REMOVED;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateTexture); FAILED(fault)) return fault;
    if (desc->MipLevels > 1 || desc->ArraySize != 1 || desc->SampleDesc.Count > 1) return E_INVALIDARG;
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > MaximumBitmapSize() ||
        desc->Height > MaximumBitmapSize()) {
      return E_INVALIDARG;
    }
    CPixelStore* store = nullptr;
    if (HRESULT hr = CPixelStore::Create(desc->Width, desc->Height, desc->Format, &store); FAILED(hr))
      return hr;
    CPixelStoreRef held(store, true);
    if (initialData) {
      if (!initialData->pSysMem) return E_INVALIDARG;
      size_t rowBytes = static_cast<size_t>(desc->Width) * store->BytesPerPixel();
      if (initialData->SysMemPitch < rowBytes) return E_INVALIDARG;
      uint8_t* data = store->Data();
      const auto* source = static_cast<const uint8_t*>(initialData->pSysMem);
      for (uint32_t y = 0; y < desc->Height; ++y) {
        std::memcpy(data + static_cast<size_t>(y) * store->Stride(),
                    source + static_cast<size_t>(y) * initialData->SysMemPitch, rowBytes);
      }
      store->MarkDirty();
    }
    store->SetDevice(m_state);
    *texture = static_cast<ID3D11Texture2D*>(new CTexture(store, desc->BindFlags, desc->MiscFlags));
    return S_OK;
  }
  HRESULT GetDeviceRemovedReason() override { return m_state->removed ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return m_level; }
  void GetImmediateContext(ID3D11DeviceContext** context) override {
    if (context) *context = nullptr;
  }

  HRESULT GetAdapter(IDXGIAdapter** adapter) override {
    if (adapter) *adapter = nullptr;
    return E_NOTIMPL;
  }
  void Trim() override {}

  void Enter() override { m_lock.lock(); }
  void Leave() override { m_lock.unlock(); }
  bool SetMultithreadProtected(bool protect) override { return std::exchange(m_protected, protect); }
  bool GetMultithreadProtected() override { return m_protected; }

  const std::shared_ptr<DeviceState>& State() const { return m_state; }

 private:
  D3D_FEATURE_LEVEL m_level;
  std::shared_ptr<DeviceState> m_state;
  std::recursive_mutex m_lock;
  bool m_protected = false;
};

}  // namespace

HRESULT CreateSurfaceOver(CPixelStore* store, IDXGISurface** surface) {
  if (!surface) return E_POINTER;
  *surface = static_cast<IDXGISurface*>(
      new CTexture(store, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0));
  return S_OK;
}

std::shared_ptr<DeviceState> DeviceStateOf(IUnknown* device) {
  auto* d3d = dynamic_cast<CD3DDevice*>(device);
  return d3d ? d3d->State() : nullptr;
}

}  // namespace TQ::Platform::D2D

#if defined(TQ_FAULT_HOOKS)
namespace TQ::Platform {

void RemoveD3DDevice(ID3D11Device* device) {
  if (auto state = D2D::DeviceStateOf(device)) state->removed = true;
}

}  // namespace TQ::Platform
#endif

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, uint32_t,
                          const D3D_FEATURE_LEVEL* featureLevels, uint32_t featureLevelCount, uint32_t,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context) {
  using TQ::Platform::StandInCall;
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (adapter || software) return E_INVALIDARG;
  StandInCall call;
  switch (driverType) {
    case D3D_DRIVER_TYPE_HARDWARE:
      call = StandInCall::CreateD3DHardware;
      break;
    case D3D_DRIVER_TYPE_WARP:
      call = StandInCall::CreateD3DWarp;
      break;
    case D3D_DRIVER_TYPE_SOFTWARE:
      call = StandInCall::CreateD3DSoftware;
      break;
    case D3D_DRIVER_TYPE_REFERENCE:
      call = StandInCall::CreateD3DReference;
      break;
    default:
      return E_INVALIDARG;
  }
  if (HRESULT fault = TQ::Platform::TakeStandInFault(call); FAILED(fault)) return fault;
  // The CPU device offers every level up to 11.1.
  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  if (featureLevels && featureLevelCount > 0) {
    bool found = false;
    for (uint32_t i = 0; i < featureLevelCount && !found; ++i) {
      if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_1) {
        level = featureLevels[i];
        found = true;
      }
    }
    if (!found) return E_INVALIDARG;
  }
  if (featureLevel) *featureLevel = level;
  if (device) *device = static_cast<ID3D11Device*>(new TQ::Platform::D2D::CD3DDevice(level));
  return S_OK;
}
