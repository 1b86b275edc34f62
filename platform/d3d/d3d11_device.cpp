// CPU Direct3D devices: textures over the shared pixel store, depth textures, buffers and views.

#include "platform/d3d/d3d11_device.h"

#include <cstring>
#include <mutex>

#include "platform/d2d/pixel_store.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/d3d/d3d11_resources.h"

namespace TQ::Platform::D2D {
namespace {

// Creates resources and marks them with its DeviceState, which is how the view methods tell this
// device's textures from another's. The creation methods clear the out-parameter once the pointers
// are checked, then refuse if the device is removed, and only then look at the description.
class CD3DDevice final : public TComObject<ID3D11Device, IDXGIDevice3, ID3D10Multithread> {
 public:
  explicit CD3DDevice(D3D_FEATURE_LEVEL level)
      : m_level(level),
        m_state(std::make_shared<DeviceState>()),
        m_context(TComPtr<ID3D11DeviceContext>::Adopt(NewDeviceContext())) {}

  HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                          ID3D11Texture2D** texture) override {
    if (!desc || !texture) return E_INVALIDARG;
    *texture = nullptr;
    if (m_state->removed) return DXGI_ERROR_DEVICE_REMOVED;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateTexture); FAILED(fault)) return fault;
    // A MipLevels of 0 passes and is treated as one level, as is a sample count of 0.
    if (desc->MipLevels > 1 || desc->ArraySize != 1 || desc->SampleDesc.Count > 1) return E_INVALIDARG;
    if (desc->Width == 0 || desc->Height == 0 || desc->Width > MaximumBitmapSize() ||
        desc->Height > MaximumBitmapSize()) {
      return E_INVALIDARG;
    }
    // Depth textures branch off before the pixel store is made. Past this point a depth-stencil
    // binding means a colour format, which is refused.
    if (desc->Format == DXGI_FORMAT_D24_UNORM_S8_UINT) return CreateDepthTexture(*desc, initialData, texture);
    if (desc->BindFlags & D3D11_BIND_DEPTH_STENCIL) return E_INVALIDARG;
    CPixelStore* store = nullptr;
    if (HRESULT hr = CPixelStore::Create(desc->Width, desc->Height, desc->Format, &store); FAILED(hr))
      return hr;
    // Holds the store for the rest of the method, so the early returns for bad initial data
    // release it.
    CPixelStoreRef held(store, true);
    if (initialData) {
      if (!initialData->pSysMem) return E_INVALIDARG;
      size_t rowBytes = static_cast<size_t>(desc->Width) * store->BytesPerPixel();
      // The source pitch may exceed the row but not fall short of it. A BGRA row of 3 pixels needs
      // 12 bytes: a pitch of 16 is accepted, and 8 is refused because the copy would read past
      // each row.
      if (initialData->SysMemPitch < rowBytes) return E_INVALIDARG;
      uint8_t* data = store->Data();
      const auto* source = static_cast<const uint8_t*>(initialData->pSysMem);
      // Copied row by row because the source pitch and the store's stride are independent; only
      // rowBytes of each row are written.
      for (uint32_t y = 0; y < desc->Height; ++y) {
        std::memcpy(data + static_cast<size_t>(y) * store->Stride(),
                    source + static_cast<size_t>(y) * initialData->SysMemPitch, rowBytes);
      }
      store->MarkDirty();
    }
    // Without this mark CreateRenderTargetView would refuse the texture, as it compares the
    // store's device with its own.
    store->SetDevice(m_state);
    *texture = static_cast<ID3D11Texture2D*>(new CTexture(store, desc->BindFlags, desc->MiscFlags));
    return S_OK;
  }
  HRESULT GetDeviceRemovedReason() override { return m_state->removed ? DXGI_ERROR_DEVICE_REMOVED : S_OK; }
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return m_level; }
  void GetImmediateContext(ID3D11DeviceContext** context) override {
    if (context) m_context.CopyTo(context);
  }

  HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                       ID3D11Buffer** buffer) override {
    if (!desc || !buffer) return E_INVALIDARG;
    *buffer = nullptr;
    if (m_state->removed) return DXGI_ERROR_DEVICE_REMOVED;
    if (desc->ByteWidth == 0 || desc->ByteWidth > kMaxBufferBytes) return E_INVALIDARG;
    if (initialData && !initialData->pSysMem) return E_INVALIDARG;
    // The size is checked above and a description without data passes null, so a null result here
    // is reported as lack of memory.
    CBuffer* made = CBuffer::Create(*desc, initialData ? initialData->pSysMem : nullptr);
    if (!made) return E_OUTOFMEMORY;
    *buffer = made;
    return S_OK;
  }

  HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                 ID3D11RenderTargetView** view) override {
    if (!resource || !view) return E_INVALIDARG;
    *view = nullptr;
    if (m_state->removed) return DXGI_ERROR_DEVICE_REMOVED;
    // Buffers and depth textures are resources too, but fail this cast and are refused with
    // E_INVALIDARG.
    auto* texture = dynamic_cast<CTexture*>(resource);
    // Compares the shared state objects by identity, so a texture from a second device is refused
    // even when both have the same feature level.
    if (!texture || texture->PixelStore()->Device() != m_state ||
        !(texture->BindFlags() & D3D11_BIND_RENDER_TARGET))
      return E_INVALIDARG;
    // A null description means the texture's own format. A given one may leave the format unknown,
    // but must still state the 2D dimension.
    if (desc && ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != texture->PixelStore()->Format()) ||
                 desc->ViewDimension != D3D11_RTV_DIMENSION_TEXTURE2D || desc->Texture2D.MipSlice != 0))
      return E_INVALIDARG;
    *view = new CRenderTargetView(texture);
    return S_OK;
  }

  HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                 ID3D11DepthStencilView** view) override {
    if (!resource || !view) return E_INVALIDARG;
    *view = nullptr;
    if (m_state->removed) return DXGI_ERROR_DEVICE_REMOVED;
    auto* texture = dynamic_cast<CDepthTexture*>(resource);
    // No bind flag test is needed, since CreateDepthTexture accepts depth-stencil binding and
    // nothing else.
    if (!texture || texture->Device() != m_state) return E_INVALIDARG;
    if (desc && ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != DXGI_FORMAT_D24_UNORM_S8_UINT) ||
                 desc->ViewDimension != D3D11_DSV_DIMENSION_TEXTURE2D || desc->Texture2D.MipSlice != 0 ||
                 desc->Flags != 0))
      return E_INVALIDARG;
    *view = new CDepthStencilView(texture);
    return S_OK;
  }

  HRESULT GetAdapter(IDXGIAdapter** adapter) override {
    if (adapter) *adapter = nullptr;
    return E_NOTIMPL;
  }
  void Trim() override {}

  // The mutex is recursive, so a thread may nest Enter calls, each needing its own Leave from the
  // same thread. The lock is taken whatever the protection setting says; that setting is only
  // stored and reported.
  void Enter() override { m_lock.lock(); }
  void Leave() override { m_lock.unlock(); }
  bool SetMultithreadProtected(bool protect) override { return std::exchange(m_protected, protect); }
  bool GetMultithreadProtected() override { return m_protected; }

  const std::shared_ptr<DeviceState>& State() const { return m_state; }

 private:
  static constexpr uint32_t kMaxBufferBytes = 128u << 20;

  // Expects the caller to have checked the size, levels and samples and cleared the out-parameter.
  // The device state goes into the texture so that CreateDepthStencilView can match it later.
  HRESULT CreateDepthTexture(const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* initialData,
                             ID3D11Texture2D** texture) {
    // Depth is written by the pipeline only: never a render target, a shader input or CPU data.
    if (desc.BindFlags != D3D11_BIND_DEPTH_STENCIL || initialData) return E_INVALIDARG;
    CDepthTexture* made = CDepthTexture::Create(desc.Width, desc.Height, m_state);
    if (!made) return E_OUTOFMEMORY;
    *texture = static_cast<ID3D11Texture2D*>(made);
    return S_OK;
  }

  D3D_FEATURE_LEVEL m_level;
  // Shared with the pixel stores and depth textures made here, so the state can outlive the
  // device, and one change of its removed flag is seen by all its holders.
  std::shared_ptr<DeviceState> m_state;
  TComPtr<ID3D11DeviceContext> m_context;
  std::recursive_mutex m_lock;
  bool m_protected = false;
};

}  // namespace

// Wraps an existing store without copying pixels. No device is set here, so the store keeps
// whichever one it already had.
HRESULT CreateSurfaceOver(CPixelStore* store, IDXGISurface** surface) {
  if (!surface) return E_POINTER;
  *surface = static_cast<IDXGISurface*>(
      new CTexture(store, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0));
  return S_OK;
}

// Accepts a pointer to any interface of the device, as dynamic_cast works from the complete
// object. Null or a device of another class gives null, which callers must check.
std::shared_ptr<DeviceState> DeviceStateOf(IUnknown* device) {
  auto* d3d = dynamic_cast<CD3DDevice*>(device);
  return d3d ? d3d->State() : nullptr;
}

}  // namespace TQ::Platform::D2D

#if defined(TQ_FAULT_HOOKS)
namespace TQ::Platform {

// Only flips the shared flag. Existing textures and views stay alive, while later creation calls
// on the device return DXGI_ERROR_DEVICE_REMOVED.
void RemoveD3DDevice(ID3D11Device* device) {
  if (auto state = D2D::DeviceStateOf(device)) state->removed = true;
}

}  // namespace TQ::Platform
#endif

// The two unnamed parameters, the flags and the SDK version, are ignored.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, uint32_t,
                          const D3D_FEATURE_LEVEL* featureLevels, uint32_t featureLevelCount, uint32_t,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** context) {
  using TQ::Platform::StandInCall;
  // Cleared before any check, so a failed call leaves null here. The feature level is written only
  // on success.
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
    // The unknown and null driver types end here, so call always has a value after the switch.
    default:
      return E_INVALIDARG;
  }
  if (HRESULT fault = TQ::Platform::TakeStandInFault(call); FAILED(fault)) return fault;
  // The CPU device offers every level up to 11.1.
  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  if (featureLevels && featureLevelCount > 0) {
    bool found = false;
    // The caller's order decides, not the highest level: 12.0, 11.0, 11.1 yields 11.0, since 12.0
    // is skipped and the search stops at the first match. A list with only 12.x levels fails,
    // while no list at all gives 11.0.
    for (uint32_t i = 0; i < featureLevelCount && !found; ++i) {
      if (featureLevels[i] <= D3D_FEATURE_LEVEL_11_1) {
        level = featureLevels[i];
        found = true;
      }
    }
    if (!found) return E_INVALIDARG;
  }
  if (featureLevel) *featureLevel = level;
  // With a null device pointer nothing is created, so a caller can ask only which level it would
  // get. The new object's first reference passes to the caller.
  if (device) *device = static_cast<ID3D11Device*>(new TQ::Platform::D2D::CD3DDevice(level));
  return S_OK;
}
