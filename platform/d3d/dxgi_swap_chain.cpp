// CPU swap chains over pixel stores.

#include "platform/d3d/dxgi_swap_chain.h"

#include <cstring>

#include "platform/d2d/pixel_store.h"

namespace TQ::Platform::D2D {
namespace {

// Holds exactly one back and one front texture, whatever BufferCount says; the count is only
// checked, stored and reported. Drawing goes to the back texture, and Present is what changes the
// pixels of the front one.
class CSwapChain final : public TComObject<ICPUSwapChain> {
 public:
  CSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC& desc) : m_device(device), m_desc(desc) {}

  // Both buffers of the description's size.
  HRESULT MakeBuffers(uint32_t width, uint32_t height) {
    const D3D11_TEXTURE2D_DESC texture = {width,
                                          height,
                                          1,
                                          1,
                                          DXGI_FORMAT_B8G8R8A8_UNORM,
                                          {1, 0},
                                          D3D11_USAGE_DEFAULT,
                                          D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                          0,
                                          0};
    // The new textures are built in locals and moved into the members only when both exist. If the
    // second creation fails, the old pair and the old size in m_desc stay in step.
    TComPtr<ID3D11Texture2D> back;
    TComPtr<ID3D11Texture2D> front;
    if (HRESULT hr = m_device->CreateTexture2D(&texture, nullptr, back.GetAddressOf()); FAILED(hr)) return hr;
    if (HRESULT hr = m_device->CreateTexture2D(&texture, nullptr, front.GetAddressOf()); FAILED(hr))
      return hr;
    m_back = std::move(back);
    m_front = std::move(front);
    m_desc.BufferDesc.Width = width;
    m_desc.BufferDesc.Height = height;
    return S_OK;
  }

  HRESULT Present(uint32_t syncInterval, uint32_t flags) override {
    if (syncInterval > 4) return DXGI_ERROR_INVALID_CALL;
    // The removed-device check comes before the test flag, so a test call also reports a lost
    // device. A test neither copies nor counts.
    if (m_device->GetDeviceRemovedReason() != S_OK) return DXGI_ERROR_DEVICE_REMOVED;
    if (flags & DXGI_PRESENT_TEST) return S_OK;
    CPixelStore* back = PixelStoreOf(m_back.Get());
    CPixelStore* front = PixelStoreOf(m_front.Get());
    const uint8_t* from = back->Data();
    uint8_t* to = front->Data();
    // One block copy is enough because MakeBuffers creates both textures from the same
    // description, so their rows line up. At a stride of 400 and a height of 50 it moves 20000
    // bytes. Giving the two buffers different sizes or formats would break this.
    std::memcpy(to, from, static_cast<size_t>(back->Stride()) * back->Height());
    front->MarkDirty();
    front->Overwritten();
    ++m_presents;
    return S_OK;
  }

  HRESULT GetBuffer(uint32_t index, REFIID iid, void** surface) override {
    if (!surface) return E_INVALIDARG;
    *surface = nullptr;
    if (index != 0) return DXGI_ERROR_INVALID_CALL;
    // QueryInterface picks the interface and adds the caller's reference; an interface the texture
    // doesn't have comes back as its failure code.
    return m_back->QueryInterface(iid, surface);
  }

  HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = m_desc;
    return S_OK;
  }

  // All arguments are checked before anything changes, and the count and flags are stored only
  // after MakeBuffers succeeds, so a refused resize leaves the chain as it was.
  // DXGI_FORMAT_UNKNOWN needs no special handling later, because MakeBuffers makes B8G8R8A8
  // textures in every case.
  HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                        uint32_t flags) override {
    if (count > DXGI_MAX_SWAP_CHAIN_BUFFERS) return E_INVALIDARG;
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
    if (width == 0 || height == 0) return DXGI_ERROR_INVALID_CALL;
    if (width > DXGI_MAX_SWAP_CHAIN_EDGE || height > DXGI_MAX_SWAP_CHAIN_EDGE) return E_INVALIDARG;
    if (HRESULT hr = MakeBuffers(width, height); FAILED(hr)) return hr;
    if (count) m_desc.BufferCount = count;
    m_desc.Flags = flags;
    return S_OK;
  }

  HRESULT GetLastPresentCount(uint32_t* count) override {
    if (!count) return E_INVALIDARG;
    *count = m_presents;
    return S_OK;
  }

  HRESULT GetFrontBuffer(ID3D11Texture2D** texture) override { return m_front.CopyTo(texture); }

 private:
  TComPtr<ID3D11Device> m_device;
  DXGI_SWAP_CHAIN_DESC m_desc;
  TComPtr<ID3D11Texture2D> m_back;
  TComPtr<ID3D11Texture2D> m_front;
  // Resizing doesn't touch this; only a completed Present raises it.
  uint32_t m_presents = 0;
};

}  // namespace
}  // namespace TQ::Platform::D2D

HRESULT CreateCPUSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                           IDXGISwapChain** swapChain) {
  if (!swapChain) return E_INVALIDARG;
  *swapChain = nullptr;
  // A device without a DeviceState behind it is refused, as are null arguments. The output is
  // already null by then, so every later failure leaves it null.
  if (!device || !desc || !TQ::Platform::D2D::DeviceStateOf(device)) return E_INVALIDARG;
  const DXGI_MODE_DESC& mode = desc->BufferDesc;
  if (mode.Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc->BufferCount == 0 ||
      desc->BufferCount > DXGI_MAX_SWAP_CHAIN_BUFFERS || desc->SampleDesc.Count != 1 || mode.Width == 0 ||
      mode.Height == 0 || mode.Width > DXGI_MAX_SWAP_CHAIN_EDGE || mode.Height > DXGI_MAX_SWAP_CHAIN_EDGE)
    return E_INVALIDARG;
  // Adopt takes over the reference the new object starts with. If MakeBuffers fails, leaving the
  // scope frees the chain; on success Detach passes that reference to the caller.
  TComPtr<TQ::Platform::D2D::CSwapChain> chain =
      TComPtr<TQ::Platform::D2D::CSwapChain>::Adopt(new TQ::Platform::D2D::CSwapChain(device, *desc));
  if (HRESULT hr = chain->MakeBuffers(mode.Width, mode.Height); FAILED(hr)) return hr;
  *swapChain = chain.Detach();
  return S_OK;
}
