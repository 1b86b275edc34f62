// What a render target creates: bitmaps over its own or shared pixels, stop collections,
// compatible targets, layers, effects and gradient meshes.

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d2d/render_target.h"
#include "platform/d3d/d3d11_device.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ::Platform::D2D {
namespace {

// Two formats pass, each with premultiplied alpha or one other mode: BGRA may ignore its alpha,
// and an A8 mask may be straight. UNKNOWN in either field is refused, so callers fill in their
// defaults before asking.
bool ValidPixelFormat(DXGI_FORMAT format, D2D1_ALPHA_MODE alpha) {
  if (format == DXGI_FORMAT_B8G8R8A8_UNORM) {
    return alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_IGNORE;
  }
  if (format == DXGI_FORMAT_A8_UNORM) {
    return alpha == D2D1_ALPHA_MODE_PREMULTIPLIED || alpha == D2D1_ALPHA_MODE_STRAIGHT;
  }
  return false;
}

}  // namespace

// Gives the bitmap a new pixel store and copies the data into it, so the caller's memory may
// change or go away once this returns. With null data nothing is copied and the pitch isn't looked
// at.
HRESULT CRenderTarget::MakeBitmap(D2D1_SIZE_U size, const void* data, uint32_t pitch,
                                  const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap) {
  // The result is cleared before any other check, so a caller finds null after every error return
  // but E_POINTER. The other Create methods here keep the same rule.
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  D2D1_PIXEL_FORMAT format = properties.pixelFormat;
  // Unknown fields take the target's own format and premultiplied alpha. This has to come before
  // the check, which refuses UNKNOWN.
  if (format.format == DXGI_FORMAT_UNKNOWN) format.format = GetPixelFormat().format;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (!ValidPixelFormat(format.format, format.alphaMode)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  float dpiX = properties.dpiX, dpiY = properties.dpiY;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY) || dpiX < 0 || dpiY < 0) return E_INVALIDARG;
  // Zero for both axes means the target's DPI, and zero for just one is an error. On a 144 DPI
  // target, 0 and 0 give 144 and 144, while 96 and 0 fail.
  if (dpiX == 0 && dpiY == 0) {
    dpiX = m_dpiX;
    dpiY = m_dpiY;
  } else if (dpiX == 0 || dpiY == 0) {
    return E_INVALIDARG;
  }
  if (size.width > MaximumBitmapSize() || size.height > MaximumBitmapSize())
    return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  CPixelStore* store = nullptr;
  if (HRESULT hr = CPixelStore::Create(size.width, size.height, format.format, &store); FAILED(hr)) return hr;
  // The holder keeps this function's hold on the store, so the early return for a short pitch
  // needs no release by hand.
  CPixelStoreRef held(store, true);
  if (data) {
    size_t rowBytes = static_cast<size_t>(size.width) * store->BytesPerPixel();
    // A pitch wider than the row is fine, a narrower one would make rows overlap. A BGRA bitmap 10
    // pixels wide has rows of 40 bytes: a pitch of 39 fails, and one of 64 skips 24 bytes after
    // each row.
    if (pitch < rowBytes) return E_INVALIDARG;
    uint8_t* to = store->Data();
    // Rows are copied one at a time because the source pitch and the store's stride may differ.
    // The offsets are widened to size_t before multiplying, so a large bitmap can't wrap them at
    // 32 bits where size_t is 64.
    for (uint32_t y = 0; y < size.height; ++y) {
      std::memcpy(to + static_cast<size_t>(y) * store->Stride(),
                  static_cast<const uint8_t*>(data) + size_t{y} * pitch, rowBytes);
    }
    store->MarkDirty();
  }
  // The new store joins the device of the target's own pixels. A target without a pixel store
  // leaves the new store's device as it was created.
  if (CPixelStore* own = Store()) store->SetDevice(own->Device());
  *bitmap = new CBitmap(Factory(), store, dpiX, dpiY, format.alphaMode, properties.bitmapOptions);
  return S_OK;
}

// Works only for sources that PixelStoreOf can find a store for, and any other gets E_INVALIDARG.
// The pixels are then copied by MakeBitmap, so later changes to the source don't show in the
// bitmap.
HRESULT CRenderTarget::CreateBitmapFromWicBitmap(IWICBitmapSource* source,
                                                 const D2D1_BITMAP_PROPERTIES* properties,
                                                 ID2D1Bitmap** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  CPixelStore* from = PixelStoreOf(source);
  if (!from) return E_INVALIDARG;
  D2D1_BITMAP_PROPERTIES1 p1 = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(from->Format(), D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (properties) {
    p1.pixelFormat = properties->pixelFormat;
    p1.dpiX = properties->dpiX;
    p1.dpiY = properties->dpiY;
    // UNKNOWN must become the source's format here. Left alone, it would fail the comparison
    // below.
    if (p1.pixelFormat.format == DXGI_FORMAT_UNKNOWN) p1.pixelFormat.format = from->Format();
  } else {
    // Without properties the DPI is the source's own, or 96 if it isn't an IWICBitmap. Properties
    // with a DPI of 0 and 0 go on to MakeBitmap, which uses the target's DPI instead.
    double dpiX = 96, dpiY = 96;
    if (auto* wic = dynamic_cast<IWICBitmap*>(source)) wic->GetResolution(&dpiX, &dpiY);
    p1.dpiX = static_cast<float>(dpiX);
    p1.dpiY = static_cast<float>(dpiY);
  }
  // The rows are copied byte for byte with no conversion, so the two formats have to match.
  if (p1.pixelFormat.format != from->Format()) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // The cast relies on ID2D1Bitmap being at the very start of ID2D1Bitmap1, so that one pointer
  // value serves for both.
  return MakeBitmap({from->Width(), from->Height()}, from->Data(), from->Stride(), p1,
                    reinterpret_cast<ID2D1Bitmap1**>(bitmap));
}

// Copies nothing: the new bitmap is built on the very store behind data, so what is drawn through
// one shows in the other.
HRESULT CRenderTarget::CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                          ID2D1Bitmap** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  if (!data) return E_INVALIDARG;
  // The id is only checked against this list. The store is found from data itself, which must
  // point to a COM interface because it is cast straight to IUnknown.
  if (!(riid == ID2D1Bitmap::kIID || riid == ID2D1Bitmap1::kIID || riid == IDXGISurface::kIID ||
        riid == IWICBitmapLock::kIID)) {
    return E_NOINTERFACE;
  }
  CPixelStore* store = PixelStoreOf(static_cast<IUnknown*>(data));
  if (!store) return E_INVALIDARG;
  D2D1_PIXEL_FORMAT format = properties ? properties->pixelFormat : D2D1_PIXEL_FORMAT{};
  if (format.format != DXGI_FORMAT_UNKNOWN && format.format != store->Format())
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // Each axis falls back to 96 by itself, not to the target's DPI as in MakeBitmap. NaN fails the
  // comparison and becomes 96 too, so the test below is left to catch infinity.
  float dpiX = properties && properties->dpiX > 0 ? properties->dpiX : 96;
  float dpiY = properties && properties->dpiY > 0 ? properties->dpiY : 96;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  *bitmap =
      new CBitmap(Factory(), store, dpiX, dpiY, D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_BITMAP_OPTIONS_NONE);
  return S_OK;
}

// Shares the surface's store as CreateSharedBitmap does, but keeps the caller's bitmap options.
HRESULT CRenderTarget::CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                   const D2D1_BITMAP_PROPERTIES1* properties,
                                                   ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  CPixelStore* store = PixelStoreOf(surface);
  if (!store) return E_INVALIDARG;
  D2D1_BITMAP_PROPERTIES1 p = properties ? *properties : D2D1::BitmapProperties1();
  if (p.pixelFormat.format != DXGI_FORMAT_UNKNOWN && p.pixelFormat.format != store->Format()) {
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  }
  // A missing axis is filled in alone: 144 and 0 give 144 and 96 here, where MakeBitmap would
  // refuse them.
  float dpiX = p.dpiX > 0 ? p.dpiX : 96, dpiY = p.dpiY > 0 ? p.dpiY : 96;
  if (!std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBitmap); FAILED(fault)) return fault;
  *bitmap = new CBitmap(Factory(), store, dpiX, dpiY, D2D1_ALPHA_MODE_PREMULTIPLIED, p.bitmapOptions);
  return S_OK;
}

HRESULT CRenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, uint32_t count,
                                                    D2D1_GAMMA gamma, D2D1_EXTEND_MODE extend,
                                                    ID2D1GradientStopCollection** collection) {
  if (!collection) return E_POINTER;
  *collection = nullptr;
  if (!stops || count == 0 || count > 4096 || gamma > D2D1_GAMMA_1_0 || extend > D2D1_EXTEND_MODE_MIRROR) {
    return E_INVALIDARG;
  }
  // The collection gets its own copy, so the caller's array needn't outlive the call. Positions
  // must be finite, but they are neither sorted nor held to a range here.
  std::vector<D2D1_GRADIENT_STOP> list(stops, stops + count);
  for (const auto& stop : list) {
    if (!std::isfinite(stop.position) || !IsFinite(stop.color)) return E_INVALIDARG;
  }
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateBrush); FAILED(fault)) return fault;
  *collection = new CGradientStops(Factory(), std::move(list), gamma, extend);
  return S_OK;
}

// Settles a pixel size and DPI from whichever sizes were given, then makes a store, a bitmap over
// it and a target that draws into that bitmap.
HRESULT CRenderTarget::CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize,
                                                    const D2D1_SIZE_U* desiredPixelSize,
                                                    const D2D1_PIXEL_FORMAT* desiredFormat,
                                                    D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS,
                                                    ID2D1BitmapRenderTarget** target) {
  if (!target) return E_POINTER;
  *target = nullptr;
  float dpiX = m_dpiX, dpiY = m_dpiY;
  double width, height;
  if (desiredSize && (!std::isfinite(desiredSize->width) || !std::isfinite(desiredSize->height) ||
                      desiredSize->width < 0 || desiredSize->height < 0)) {
    return E_INVALIDARG;
  }
  if (desiredPixelSize) {
    width = desiredPixelSize->width;
    height = desiredPixelSize->height;
    // With both sizes given, the pixel size stands and the DPI follows from the ratio: 200 pixels
    // over 100 units gives 200 * 96 / 100 = 192.
    if (desiredSize && desiredSize->width > 0 && desiredSize->height > 0) {
      dpiX = static_cast<float>(width * 96.0 / desiredSize->width);
      dpiY = static_cast<float>(height * 96.0 / desiredSize->height);
    }
  } else if (desiredSize) {
    // Rounded up so that the last partial pixel is kept: 100.5 units at 144 DPI are 150.75 pixels,
    // so 151.
    width = std::ceil(desiredSize->width * m_dpiX / 96.0);
    height = std::ceil(desiredSize->height * m_dpiY / 96.0);
  } else {
    D2D1_SIZE_U own = GetPixelSize();
    width = own.width;
    height = own.height;
  }
  // Written as "not greater than zero" so that NaN fails as well. A pixel width of 0 with a
  // positive desired size gives a DPI of 0 and ends here.
  if (!(dpiX > 0) || !(dpiY > 0) || !std::isfinite(dpiX) || !std::isfinite(dpiY)) return E_INVALIDARG;
  // An empty size that gets this far becomes one pixel. The limit is tested while the sizes are
  // still doubles, so a huge value is refused before the cast to 32 bits.
  width = std::max(width, 1.0);
  height = std::max(height, 1.0);
  if (width > MaximumBitmapSize() || height > MaximumBitmapSize()) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  D2D1_PIXEL_FORMAT format = desiredFormat ? *desiredFormat : D2D1_PIXEL_FORMAT{};
  if (format.format == DXGI_FORMAT_UNKNOWN) format.format = GetPixelFormat().format;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  if (!ValidPixelFormat(format.format, format.alphaMode)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateCompatibleRenderTarget); FAILED(fault))
    return fault;
  CPixelStore* store = nullptr;
  if (HRESULT hr = CPixelStore::Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                       format.format, &store);
      FAILED(hr)) {
    return hr;
  }
  CPixelStoreRef held(store, true);
  if (CPixelStore* own = Store()) store->SetDevice(own->Device());
  TComPtr<CBitmap> bitmap = TComPtr<CBitmap>::Adopt(
      new CBitmap(Factory(), store, dpiX, dpiY, format.alphaMode, D2D1_BITMAP_OPTIONS_TARGET));
  auto* made = new CRenderTarget(Factory(), m_device.Get(), bitmap.Get(), dpiX, dpiY);
  // The text antialias mode is the one piece of drawing state handed over here.
  made->m_textAntialias = m_textAntialias;
  *target = static_cast<ID2D1BitmapRenderTarget*>(made);
  return S_OK;
}

HRESULT CRenderTarget::CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) {
  if (!layer) return E_POINTER;
  *layer = nullptr;
  D2D1_SIZE_F s = size ? *size : D2D1_SIZE_F{0, 0};
  if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width < 0 || s.height < 0) return E_INVALIDARG;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateLayer); FAILED(fault)) return fault;
  *layer = new CLayer(Factory(), s);
  return S_OK;
}

HRESULT CRenderTarget::CreateEffect(REFCLSID effectId, ID2D1Effect** effect) {
  if (!effect) return E_POINTER;
  *effect = nullptr;
  // Blend is the one effect on offer, and any other id gets E_NOINTERFACE.
  if (!(effectId == CLSID_D2D1Blend)) return E_NOINTERFACE;
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateEffect); FAILED(fault)) return fault;
  *effect = new CBlendEffect(Factory());
  return S_OK;
}

HRESULT CRenderTarget::CreateGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, uint32_t count,
                                          ID2D1GradientMesh** mesh) {
  if (!mesh) return E_POINTER;
  *mesh = nullptr;
  // An empty mesh is allowed, and its patches may then be null.
  if (count > 0 && !patches) return E_INVALIDARG;
  // Tested before the copy, so an oversized count allocates nothing: 1,048,576 patches pass, one
  // more doesn't.
  if (count > (1u << 20)) return E_OUTOFMEMORY;
  std::vector<D2D1_GRADIENT_MESH_PATCH> list(patches, patches + count);
  for (const auto& patch : list) {
    if (!IsFinite(patch)) return E_INVALIDARG;
  }
  if (HRESULT fault = TakeStandInFault(StandInCall::CreateGradientMesh); FAILED(fault)) return fault;
  *mesh = new CGradientMesh(Factory(), std::move(list));
  return S_OK;
}

}  // namespace TQ::Platform::D2D
