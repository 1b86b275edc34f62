#pragma once
// Inside the graphics-device stand-in: the resources and views a CPU device makes. Colour
// textures rest on the drawing stand-in's pixel stores; depth-stencil textures and buffers keep
// their own memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/pixel_store.h"
#include "platform/d3d/d3d11_device.h"

namespace TQ::Platform::D2D {

class CTexture final : public TComObject<ID3D11Texture2D, IDXGISurface>, public IPixelStoreOwner {
 public:
  CTexture(CPixelStore* store, uint32_t bindFlags, uint32_t miscFlags)
      : m_store(store), m_bindFlags(bindFlags), m_miscFlags(miscFlags) {}

  void GetType(D3D11_RESOURCE_DIMENSION* dimension) override {
    if (dimension) *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
  }
  void GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override;
  HRESULT Map(DXGI_MAPPED_RECT* mapped, uint32_t flags) override;
  HRESULT Unmap() override;
  CPixelStore* PixelStore() override { return m_store.Get(); }
  uint32_t BindFlags() const { return m_bindFlags; }

 protected:
  ~CTexture() override;

 private:
  CPixelStoreRef m_store;
  uint32_t m_bindFlags;
  uint32_t m_miscFlags;
  bool m_mapped = false;
  bool m_mappedForWrite = false;
};

// D24S8 words, depth in the low 24 bits and stencil in the top 8; mapped, the words are the rows.
class CDepthTexture final : public TComObject<ID3D11Texture2D, IDXGISurface> {
 public:
  // Null when the memory is not there.
  static CDepthTexture* Create(uint32_t width, uint32_t height, std::shared_ptr<DeviceState> device);

  void GetType(D3D11_RESOURCE_DIMENSION* dimension) override {
    if (dimension) *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
  }
  void GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override;
  HRESULT Map(DXGI_MAPPED_RECT* mapped, uint32_t flags) override;
  HRESULT Unmap() override;

  std::vector<uint32_t>& Words() { return m_words; }
  const std::shared_ptr<DeviceState>& Device() const { return m_device; }

 private:
  CDepthTexture(uint32_t width, uint32_t height, std::shared_ptr<DeviceState> device)
      : m_width(width), m_height(height), m_device(std::move(device)) {}

  uint32_t m_width;
  uint32_t m_height;
  std::vector<uint32_t> m_words;
  std::shared_ptr<DeviceState> m_device;
  bool m_mapped = false;
};

class CBuffer final : public TComObject<ID3D11Buffer> {
 public:
  // Null when the memory is not there.
  static CBuffer* Create(const D3D11_BUFFER_DESC& desc, const void* initialData);

  void GetType(D3D11_RESOURCE_DIMENSION* dimension) override {
    if (dimension) *dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
  }
  void GetDesc(D3D11_BUFFER_DESC* desc) override {
    if (desc) *desc = m_desc;
  }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  explicit CBuffer(const D3D11_BUFFER_DESC& desc) : m_desc(desc) {}

  D3D11_BUFFER_DESC m_desc;
  std::vector<uint8_t> m_bytes;
};

class CRenderTargetView final : public TComObject<ID3D11RenderTargetView> {
 public:
  explicit CRenderTargetView(CTexture* texture) : m_texture(texture) {}

  void GetResource(ID3D11Resource** resource) override;
  void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) override;
  CTexture* Texture() const { return m_texture.Get(); }

 private:
  TComPtr<CTexture> m_texture;
};

class CDepthStencilView final : public TComObject<ID3D11DepthStencilView> {
 public:
  explicit CDepthStencilView(CDepthTexture* texture) : m_texture(texture) {}

  void GetResource(ID3D11Resource** resource) override;
  void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) override;
  CDepthTexture* Texture() const { return m_texture.Get(); }

 private:
  TComPtr<CDepthTexture> m_texture;
};

// The immediate context of a new device.
ID3D11DeviceContext* NewDeviceContext();

}  // namespace TQ::Platform::D2D
