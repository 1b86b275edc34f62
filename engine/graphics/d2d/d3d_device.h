#pragma once
// OS::CD3DDevice: one Direct3D device that draws 3D geometry into a swap chain. It keeps the
// device's immediate context, a render-target view on the swap chain's back buffer and a depth
// buffer of the same size, and it resizes, clears and presents them and binds the buffers of a
// mesh. The swap chain comes from whoever shows the frames (SetSwapChain).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/d3d/dxgi_swap_chain.h"

namespace TQ {
struct ColorRecord;
struct tq_rect;

namespace OS {

// A part of a mesh. The subsets that carry Direct3D buffers offer I3DMeshSubsetEx.
class I3DMeshSubset : public IRefObject {
 protected:
  ~I3DMeshSubset() = default;
};

class I3DMeshSubsetEx : public I3DMeshSubset {
 public:
  // Borrowed; null when the subset has none.
  virtual ID3D11Buffer* GetVertexBuffer() = 0;
  virtual uint32_t GetVertexStride() = 0;
  // 16-bit indices; borrowed, null when the subset has none.
  virtual ID3D11Buffer* GetIndexBuffer() = 0;

 protected:
  ~I3DMeshSubsetEx() = default;
};

enum MeshPrimitive : int32_t {
  MeshTriangles = 0,
  MeshLines = 1,
  MeshPoints = 2,
};

class I3DMesh : public IRefObject {
 public:
  virtual int32_t GetPrimitiveKind() = 0;
  virtual uint32_t GetSubsetCount() = 0;
  // Borrowed; null past the count.
  virtual I3DMeshSubset* GetSubset(uint32_t index) = 0;

 protected:
  ~I3DMesh() = default;
};

class ID3DDevice : public IRefObject {
 public:
  // Clears the context's state and lets go of the render-target view and the swap chain.
  virtual void Reset() = 0;
  // Sizes the targets to the rectangle (x, y = the bottom-left corner in a y-up space): the swap
  // chain's buffers, a depth buffer and the viewport. E_INVALIDARG, with nothing changed, for a
  // size that is not finite or not 1 … 16384 pixels, or an origin that is not finite.
  virtual HRESULT ResizeTargets(const tq_rect& rect) = 0;
  // The render target to the colour (null: opaque black), the depth buffer to 1.
  virtual void Clear(const ColorRecord* colour) = 0;
  virtual HRESULT Present() = 0;
  // The mesh's vertex and index buffers and its topology to the input assembler; drawing is
  // left to the caller.
  virtual void SetMesh(I3DMesh* mesh) = 0;
  // Kept for the 3D renderer; answer 0 here.
  virtual int32_t Reserved1() = 0;
  virtual int32_t Reserved2() = 0;
  // The swap chain that receives the frames (null: none), replacing the one held; the targets
  // are made on it by the next ResizeTargets.
  virtual void SetSwapChain(IDXGISwapChain* swapChain) = 0;

 protected:
  ~ID3DDevice() = default;
};

class CD3DDevice final : public CRefCounter<ID3DDevice> {
 public:
  // Over the device (null: every operation that needs it raises E_POINTER).
  explicit CD3DDevice(ID3D11Device* device);

  void Reset() override;
  HRESULT ResizeTargets(const tq_rect& rect) override;
  void Clear(const ColorRecord* colour) override;
  HRESULT Present() override;
  void SetMesh(I3DMesh* mesh) override;
  int32_t Reserved1() override { return 0; }
  int32_t Reserved2() override { return 0; }
  void SetSwapChain(IDXGISwapChain* swapChain) override { m_swapChain = swapChain; }

  ID3D11Device* GetDevice() const { return m_device.Get(); }
  ID3D11DeviceContext* GetContext() const { return m_context.Get(); }
  IDXGISwapChain* GetSwapChain() const { return m_swapChain.Get(); }
  ID3D11RenderTargetView* GetRenderTargetView() const { return m_renderTarget.Get(); }
  ID3D11Texture2D* GetDepthBuffer() const { return m_depthBuffer.Get(); }
  ID3D11DepthStencilView* GetDepthStencilView() const { return m_depthStencil.Get(); }

 private:
  ~CD3DDevice() override;

  ID3D11DeviceContext* Context();

  // Destroyed backwards: the depth view and buffer, the target view, the swap chain, the context,
  // then the device.
  TComPtr<ID3D11Device> m_device;
  TComPtr<ID3D11DeviceContext> m_context;
  TComPtr<IDXGISwapChain> m_swapChain;
  TComPtr<ID3D11RenderTargetView> m_renderTarget;
  TComPtr<ID3D11Texture2D> m_depthBuffer;
  TComPtr<ID3D11DepthStencilView> m_depthStencil;
};

}  // namespace OS
}  // namespace TQ
