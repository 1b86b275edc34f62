/*
 * Drives one Direct3D device that draws into a swap chain handed in from outside. A caller sets
 * the swap chain, sizes the targets, then clears, binds a mesh, draws and presents. Resizing makes
 * the views that clearing works on, so it comes before the first Clear, and again after a Reset
 * once a swap chain is set. A missing device, context or swap chain raises E_POINTER, while
 * platform failures in resizing and presenting come back as the HRESULT, except that a missing
 * depth buffer is tolerated.
 */
#include "engine/graphics/d2d/d3d_device.h"

#include <cmath>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/d2d/d2d_helpers.h"

namespace TQ::OS {
namespace {

constexpr double kMaxEdge = DXGI_MAX_SWAP_CHAIN_EDGE;

// A buffer edge from a double: whole pixels, 1 … 16384; 0 when the value gives none.
uint32_t EdgeOf(double size) {
  // Tested before the cast, because converting a double that does not fit is undefined in C++. The
  // fraction is dropped: 800.9 gives 800, and 0.5 gives 0.
  if (!std::isfinite(size) || size < 1 || size > kMaxEdge) return 0;
  return static_cast<uint32_t>(size);
}

}  // namespace

CD3DDevice::CD3DDevice(ID3D11Device* device) : m_device(device) {
  // With a null device the context stays null as well, and Context() raises on first use instead
  // of the constructor.
  if (m_device) m_device->GetImmediateContext(m_context.ReleaseAndGetAddressOf());
}

CD3DDevice::~CD3DDevice() = default;

ID3D11DeviceContext* CD3DDevice::Context() {
  if (!m_context) Graphics::ThrowPlatformError(E_POINTER);
  return m_context.Get();
}

void CD3DDevice::Reset() {
  Context()->ClearState();
  m_renderTarget = nullptr;
  m_swapChain = nullptr;
}

HRESULT CD3DDevice::ResizeTargets(const tq_rect& rect) {
  if (!m_device) Graphics::ThrowPlatformError(E_POINTER);
  ID3D11DeviceContext* context = Context();
  if (!m_swapChain) Graphics::ThrowPlatformError(E_POINTER);
  // Sizes are checked before anything is let go: a NaN, a negative or a huge size would turn
  // into an arbitrary unsigned size.
  const uint32_t width = EdgeOf(rect.width);
  const uint32_t height = EdgeOf(rect.height);
  if (!width || !height || !std::isfinite(rect.x) || !std::isfinite(rect.y)) return E_INVALIDARG;

  m_renderTarget = nullptr;
  DXGI_SWAP_CHAIN_DESC desc{};
  if (HRESULT hr = m_swapChain->GetDesc(&desc); FAILED(hr)) return hr;
  // Buffer count, format and flags are taken from the chain's own description, so that a resize
  // changes nothing but the size.
  if (HRESULT hr =
          m_swapChain->ResizeBuffers(desc.BufferCount, width, height, desc.BufferDesc.Format, desc.Flags);
      FAILED(hr))
    return hr;

  m_depthBuffer = nullptr;
  const D3D11_TEXTURE2D_DESC depth = {width,
                                      height,
                                      1,
                                      1,
                                      DXGI_FORMAT_D24_UNORM_S8_UINT,
                                      {1, 0},
                                      D3D11_USAGE_DEFAULT,
                                      D3D11_BIND_DEPTH_STENCIL,
                                      0,
                                      0};
  m_depthStencil = nullptr;
  // The depth buffer is optional: when the texture or its view fails, the view stays null and the
  // colour target is bound alone further down.
  if (SUCCEEDED(m_device->CreateTexture2D(&depth, nullptr, m_depthBuffer.ReleaseAndGetAddressOf())) &&
      m_depthBuffer) {
    const D3D11_DEPTH_STENCIL_VIEW_DESC view = {
        DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    if (FAILED(m_device->CreateDepthStencilView(m_depthBuffer.Get(), &view,
                                                m_depthStencil.ReleaseAndGetAddressOf())))
      m_depthStencil = nullptr;
  }

  // Without a back buffer or a view on it nothing is bound; the caller hears why.
  TComPtr<ID3D11Texture2D> backBuffer;
  HRESULT hr =
      m_swapChain->GetBuffer(0, ID3D11Texture2D::kIID, reinterpret_cast<void**>(backBuffer.GetAddressOf()));
  // A success code without an object is turned into E_POINTER, so that the caller does not take a
  // missing target for a success.
  if (FAILED(hr) || !backBuffer) return FAILED(hr) ? hr : E_POINTER;
  hr = m_device->CreateRenderTargetView(backBuffer.Get(), nullptr, m_renderTarget.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !m_renderTarget) {
    m_renderTarget = nullptr;
    return FAILED(hr) ? hr : E_POINTER;
  }
  ID3D11RenderTargetView* views[] = {m_renderTarget.Get()};
  context->OMSetRenderTargets(1, views, m_depthStencil.Get());

  // Direct3D counts the viewport's top edge downwards, hence y minus the height: y 600 with height
  // 600 starts at 0.
  const D3D11_VIEWPORT viewport = {static_cast<float>(rect.x),
                                   static_cast<float>(rect.y - rect.height),
                                   static_cast<float>(rect.width),
                                   static_cast<float>(rect.height),
                                   0.0f,
                                   1.0f};
  context->RSSetViewports(1, &viewport);
  return S_OK;
}

void CD3DDevice::Clear(const ColorRecord* colour) {
  ID3D11DeviceContext* context = Context();
  float rgba[4] = {0, 0, 0, 1};
  if (colour) {
    // The conversion works on a copy, so the caller's record keeps its own colour space. A record
    // already in RGBA floats is read as it is.
    ColorRecord value = *colour;
    if (value.tag != ColorTagRGBAFloat) ColorToRGBAFloat(value, colour);
    for (int i = 0; i < 4; ++i) rgba[i] = value.GetFloat(i);
  }
  context->ClearRenderTargetView(m_renderTarget.Get(), rgba);
  context->ClearDepthStencilView(m_depthStencil.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
}

HRESULT CD3DDevice::Present() {
  if (!m_swapChain) Graphics::ThrowPlatformError(E_POINTER);
  // Interval 0 presents at once, without waiting for the vertical blank.
  return m_swapChain->Present(0, 0);
}

void CD3DDevice::SetMesh(I3DMesh* mesh) {
  // Fetched before the mesh is looked at, so a missing device raises even for a null mesh.
  ID3D11DeviceContext* context = Context();
  if (!mesh) return;
  D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
  switch (mesh->GetPrimitiveKind()) {
    case MeshTriangles:
      topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
      break;
    case MeshLines:
      topology = D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
      break;
    case MeshPoints:
      topology = D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
      break;
    // An unknown kind leaves the topology undefined; the buffers are still bound.
    default:
      break;
  }
  const uint32_t count = mesh->GetSubsetCount();
  for (uint32_t i = 0; i < count; ++i) {
    // The cast gives null both for a missing subset and for one without Direct3D buffers, and both
    // are skipped.
    auto* subset = dynamic_cast<I3DMeshSubsetEx*>(mesh->GetSubset(i));
    ID3D11Buffer* vertices = subset ? subset->GetVertexBuffer() : nullptr;
    if (!vertices) continue;
    const uint32_t stride = subset->GetVertexStride();
    const uint32_t offset = 0;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    if (ID3D11Buffer* indices = subset->GetIndexBuffer())
      context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(topology);
  }
}

}  // namespace TQ::OS
