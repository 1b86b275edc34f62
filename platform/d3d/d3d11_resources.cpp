// Textures, buffers and views of the CPU devices.

#include "platform/d3d/d3d11_resources.h"

#include <cstring>
#include <new>

#include "platform/d2d/stand_in_hooks.h"

namespace TQ::Platform::D2D {

// A null pointer is simply ignored here, while the surface overload below reports it, because only
// that one has a result to return. Size and format come from the pixel store, so they can't drift
// from the pixels.
void CTexture::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
  if (!desc) return;
  *desc = {m_store->Width(), m_store->Height(),   1,           1, m_store->Format(),
           {1, 0},           D3D11_USAGE_DEFAULT, m_bindFlags, 0, m_miscFlags};
}

HRESULT CTexture::GetDesc(DXGI_SURFACE_DESC* desc) {
  if (!desc) return E_INVALIDARG;
  *desc = {m_store->Width(), m_store->Height(), m_store->Format(), {1, 0}};
  return S_OK;
}

HRESULT CTexture::Map(DXGI_MAPPED_RECT* mapped, uint32_t flags) {
  if (!mapped) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::MapBitmap); FAILED(fault)) return fault;
  if (m_mapped) return DXGI_ERROR_INVALID_CALL;
  // The access mode is kept in m_mappedForWrite because the store must later be unlocked in the
  // same mode it was locked in. A second Map before Unmap is refused, so one flag is enough.
  bool write = (flags & DXGI_MAP_WRITE) != 0;
  if (!m_store->TryLock(write)) return DXGI_ERROR_INVALID_CALL;
  m_mapped = true;
  m_mappedForWrite = write;
  mapped->Pitch = static_cast<int32_t>(m_store->Stride());
  mapped->pBits = m_store->Data();
  return S_OK;
}

HRESULT CTexture::Unmap() {
  if (!m_mapped) return DXGI_ERROR_INVALID_CALL;
  // Only a write mapping marks the store dirty, and it does so while the lock is still held.
  if (m_mappedForWrite) m_store->MarkDirty();
  m_store->Unlock(m_mappedForWrite);
  m_mapped = false;
  return S_OK;
}

CTexture::~CTexture() {
  // A texture released while mapped gives its lock back, since the store is held by reference and
  // may have other holders.
  if (m_mapped) m_store->Unlock(m_mappedForWrite);
}

CDepthTexture* CDepthTexture::Create(uint32_t width, uint32_t height, std::shared_ptr<DeviceState> device) {
  auto* texture = new (std::nothrow) CDepthTexture(width, height, std::move(device));
  if (!texture) return nullptr;
  try {
    // The cast comes before the multiplication so the product is taken in size_t: 65536 by 65536
    // would wrap to 0 in 32 bits.
    texture->m_words.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    // The object is reference counted, so a half-made texture goes through Release rather than
    // delete.
    texture->Release();
    return nullptr;
  }
  return texture;
}

void CDepthTexture::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
  if (!desc) return;
  *desc = {m_width,
           m_height,
           1,
           1,
           DXGI_FORMAT_D24_UNORM_S8_UINT,
           {1, 0},
           D3D11_USAGE_DEFAULT,
           D3D11_BIND_DEPTH_STENCIL,
           0,
           0};
}

HRESULT CDepthTexture::GetDesc(DXGI_SURFACE_DESC* desc) {
  if (!desc) return E_INVALIDARG;
  *desc = {m_width, m_height, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}};
  return S_OK;
}

// The flags are ignored: there is no store to lock, and the caller gets the words themselves. Rows
// are tightly packed, so a width of 100 gives a pitch of 400 bytes.
HRESULT CDepthTexture::Map(DXGI_MAPPED_RECT* mapped, uint32_t) {
  if (!mapped) return E_INVALIDARG;
  if (m_mapped) return DXGI_ERROR_INVALID_CALL;
  m_mapped = true;
  mapped->Pitch = static_cast<int32_t>(m_width * 4);
  mapped->pBits = reinterpret_cast<uint8_t*>(m_words.data());
  return S_OK;
}

HRESULT CDepthTexture::Unmap() {
  if (!m_mapped) return DXGI_ERROR_INVALID_CALL;
  m_mapped = false;
  return S_OK;
}

CBuffer* CBuffer::Create(const D3D11_BUFFER_DESC& desc, const void* initialData) {
  auto* buffer = new (std::nothrow) CBuffer(desc);
  if (!buffer) return nullptr;
  try {
    buffer->m_bytes.assign(desc.ByteWidth, 0);
  } catch (const std::bad_alloc&) {
    buffer->Release();
    return nullptr;
  }
  // The caller's data must hold at least ByteWidth bytes; without it the buffer stays zeroed.
  if (initialData) std::memcpy(buffer->m_bytes.data(), initialData, desc.ByteWidth);
  return buffer;
}

// The caller receives a reference of its own and must release it; the view keeps the one it holds.
void CRenderTargetView::GetResource(ID3D11Resource** resource) {
  if (!resource) return;
  *resource = m_texture.Get();
  (*resource)->AddRef();
}

void CRenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) {
  if (!desc) return;
  *desc = {m_texture->PixelStore()->Format(), D3D11_RTV_DIMENSION_TEXTURE2D, {0}};
}

void CDepthStencilView::GetResource(ID3D11Resource** resource) {
  if (!resource) return;
  *resource = m_texture.Get();
  (*resource)->AddRef();
}

void CDepthStencilView::GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) {
  if (!desc) return;
  *desc = {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
}

}  // namespace TQ::Platform::D2D
