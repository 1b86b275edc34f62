// The imaging stand-in's bitmaps over the shared pixel store, their locks and the factory.

#include "platform/wic/wic_bitmap.h"

#include <cmath>
#include <cstring>

#include "platform/d2d/pixel_store.h"
#include "platform/d2d/stand_in_hooks.h"
#include "platform/wic/wic_codec.h"

namespace TQ::Platform::D2D {
namespace {

// Maps the two WIC formats that the pixel store can hold here. On false `*dxgi` is left unset, so
// callers must not read it.
bool FormatOf(REFWICPixelFormatGUID format, DXGI_FORMAT* dxgi) {
  if (format == GUID_WICPixelFormat32bppPBGRA) {
    *dxgi = DXGI_FORMAT_B8G8R8A8_UNORM;
  } else if (format == GUID_WICPixelFormat8bppAlpha) {
    *dxgi = DXGI_FORMAT_A8_UNORM;
  } else {
    return false;
  }
  return true;
}

// The reverse of FormatOf. Two answers are enough because Make creates stores in no other format.
const WICPixelFormatGUID& WicFormatOf(const CPixelStore* store) {
  return store->Format() == DXGI_FORMAT_A8_UNORM ? GUID_WICPixelFormat8bppAlpha
                                                 : GUID_WICPixelFormat32bppPBGRA;
}

// The rectangle (null: all) inside the store, or false.
bool ResolveRect(const CPixelStore* store, const WICRect* rect, WICRect* out) {
  if (!rect) {
    *out = {0, 0, static_cast<int32_t>(store->Width()), static_cast<int32_t>(store->Height())};
    return true;
  }
  if (rect->X < 0 || rect->Y < 0 || rect->Width < 0 || rect->Height < 0) return false;
  // The sums are made in 64 bits: X 2147483647 with Width 1 would overflow a 32-bit one. An empty
  // rectangle that lies exactly on the far edge passes.
  if (static_cast<int64_t>(rect->X) + rect->Width > store->Width() ||
      static_cast<int64_t>(rect->Y) + rect->Height > store->Height()) {
    return false;
  }
  *out = *rect;
  return true;
}

// Represents a lock that is already held: CWicBitmap::Lock takes it with TryLock before creating
// this object, and the destructor gives it back in the same mode. Releasing the object is
// therefore what ends the lock.
class CWicBitmapLock final : public TComObject<IWICBitmapLock>, public IPixelStoreOwner {
 public:
  CWicBitmapLock(CPixelStore* store, const WICRect& rect, bool write)
      : m_store(store), m_rect(rect), m_write(write) {}
  ~CWicBitmapLock() override {
    // The pixels are marked as changed while the write lock is still held. This happens for every
    // write lock, whether or not the caller wrote through the pointer.
    if (m_write) m_store->MarkDirty();
    m_store->Unlock(m_write);
  }

  HRESULT GetSize(uint32_t* width, uint32_t* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = static_cast<uint32_t>(m_rect.Width);
    *height = static_cast<uint32_t>(m_rect.Height);
    return S_OK;
  }
  HRESULT GetStride(uint32_t* stride) override {
    if (!stride) return E_INVALIDARG;
    *stride = m_store->Stride();
    return S_OK;
  }
  HRESULT GetDataPointer(uint32_t* bufferSize, uint8_t** data) override {
    if (!bufferSize || !data) return E_INVALIDARG;
    // With a stride of 40, 4 bytes per pixel and a rectangle at X 2, Y 1 of 3 by 2 pixels, the
    // pointer is 1 * 40 + 2 * 4 = 48 bytes into the store and the size is 40 * 1 + 3 * 4 = 52. The
    // last row counts only up to its last pixel, not for a full stride.
    uint32_t stride = m_store->Stride();
    uint8_t* base = m_store->Data();
    // An empty rectangle has to leave here, since Height - 1 would turn into a huge unsigned
    // number in the size below.
    if (!base || m_rect.Width == 0 || m_rect.Height == 0) {
      *data = base;
      *bufferSize = 0;
      return S_OK;
    }
    *data = base + static_cast<size_t>(m_rect.Y) * stride +
            static_cast<size_t>(m_rect.X) * m_store->BytesPerPixel();
    *bufferSize = stride * static_cast<uint32_t>(m_rect.Height - 1) +
                  static_cast<uint32_t>(m_rect.Width) * m_store->BytesPerPixel();
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = WicFormatOf(m_store.Get());
    return S_OK;
  }
  CPixelStore* PixelStore() override { return m_store.Get(); }

 private:
  CPixelStoreRef m_store;
  WICRect m_rect;
  bool m_write;
};

// A bitmap whose pixels live in a shared store that its locks refer to as well. The resolution is
// only kept and handed back; it does not affect the pixels or the size.
class CWicBitmap final : public TComObject<IWICBitmap>, public IPixelStoreOwner {
 public:
  explicit CWicBitmap(CPixelStore* store) : m_store(store, true) {}

  HRESULT GetSize(uint32_t* width, uint32_t* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = m_store->Width();
    *height = m_store->Height();
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = WicFormatOf(m_store.Get());
    return S_OK;
  }
  HRESULT GetResolution(double* dpiX, double* dpiY) override {
    if (!dpiX || !dpiY) return E_INVALIDARG;
    *dpiX = m_dpiX;
    *dpiY = m_dpiY;
    return S_OK;
  }
  // Neither of the store's two formats is indexed, so there is no palette to copy or set.
  HRESULT CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
  HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) override {
    WICRect r;
    if (!ResolveRect(m_store.Get(), rect, &r)) return E_INVALIDARG;
    // An empty rectangle succeeds before the buffer is looked at, so a null buffer is accepted
    // with it.
    if (r.Width == 0 || r.Height == 0) return S_OK;
    if (!buffer) return E_INVALIDARG;
    uint64_t rowBytes = static_cast<uint64_t>(r.Width) * m_store->BytesPerPixel();
    if (stride < rowBytes) return E_INVALIDARG;
    // The last row needs only its own pixels: two rows of 3 pixels at 4 bytes with a stride of 16
    // need 16 * 1 + 12 = 28 bytes, not 32. The product is made in 64 bits so that a large stride
    // cannot wrap past the check.
    if (static_cast<uint64_t>(stride) * (r.Height - 1) + rowBytes > bufferSize) return E_INVALIDARG;
    const uint8_t* data = m_store->Data();
    uint32_t sourceStride = m_store->Stride();
    for (int32_t y = 0; y < r.Height; ++y) {
      // Copied row by row because the caller's stride and the store's may differ.
      std::memcpy(buffer + static_cast<size_t>(y) * stride,
                  data + static_cast<size_t>(r.Y + y) * sourceStride +
                      static_cast<size_t>(r.X) * m_store->BytesPerPixel(),
                  rowBytes);
    }
    return S_OK;
  }
  HRESULT Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) override {
    if (!lock) return E_INVALIDARG;
    *lock = nullptr;
    if (HRESULT fault = TakeStandInFault(StandInCall::MapBitmap); FAILED(fault)) return fault;
    WICRect r;
    if (!ResolveRect(m_store.Get(), rect, &r)) return E_INVALIDARG;
    // Write wins when both flags are set; a request with neither is invalid.
    bool write = (flags & WICBitmapLockWrite) != 0;
    if (!write && (flags & WICBitmapLockRead) == 0) return E_INVALIDARG;
    // Taken after all the checks, because only the lock object's destructor gives it back: a
    // return between this line and the creation of that object would leave the store locked.
    if (!m_store->TryLock(write)) return WINCODEC_ERR_ALREADYLOCKED;
    *lock = new CWicBitmapLock(m_store.Get(), r, write);
    return S_OK;
  }
  HRESULT SetPalette(IWICPalette*) override { return E_NOTIMPL; }
  HRESULT SetResolution(double dpiX, double dpiY) override {
    // The isfinite tests are needed besides the comparisons, since NaN <= 0 is false and NaN would
    // get through.
    if (!std::isfinite(dpiX) || !std::isfinite(dpiY) || dpiX <= 0 || dpiY <= 0) return E_INVALIDARG;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    return S_OK;
  }
  CPixelStore* PixelStore() override { return m_store.Get(); }

 private:
  CPixelStoreRef m_store;
  double m_dpiX = 96;
  double m_dpiY = 96;
};

// Makes bitmaps in the store's two formats itself, through Make, and passes other known formats,
// encoders, palettes, converters and colour objects on to the Wic functions.
class CWicImagingFactory final : public TComObject<IWICImagingFactory> {
 public:
  HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                       WICBitmapCreateCacheOption, IWICBitmap** bitmap) override {
    DXGI_FORMAT dxgi;
    // A format that is neither the store's nor known to BitsPerPixel falls through to Make, which
    // answers WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT.
    if (!FormatOf(format, &dxgi) && Wic::BitsPerPixel(format) != 0) {
      return Wic::CreateBitmap(width, height, format, bitmap);
    }
    return Make(width, height, format, 0, 0, nullptr, bitmap);
  }
  HRESULT CreateEncoder(const GUID& container, const GUID*, IWICBitmapEncoder** encoder) override {
    return Wic::CreateEncoder(container, encoder);
  }
  HRESULT CreatePalette(IWICPalette** palette) override { return Wic::CreatePalette(palette); }
  HRESULT CreateFormatConverter(IWICFormatConverter** converter) override {
    return Wic::CreateFormatConverter(converter);
  }
  HRESULT CreateColorContext(IWICColorContext** context) override { return Wic::CreateColorContext(context); }
  HRESULT CreateColorTransformer(IWICColorTransform** transform) override {
    return Wic::CreateColorTransformer(transform);
  }
  HRESULT CreateBitmapFromSource(IWICBitmapSource* source, WICBitmapCreateCacheOption,
                                 IWICBitmap** bitmap) override {
    return Wic::CreateBitmapFromSource(source, bitmap);
  }
  HRESULT CreateBitmapFromMemory(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                                 uint32_t stride, uint32_t bufferSize, const uint8_t* buffer,
                                 IWICBitmap** bitmap) override {
    // Make reads a null buffer as a request for a bitmap without initial pixels, so null must be
    // refused here.
    if (!buffer) return E_INVALIDARG;
    return Make(width, height, format, stride, bufferSize, buffer, bitmap);
  }

 private:
  static HRESULT Make(uint32_t width, uint32_t height, REFWICPixelFormatGUID format, uint32_t stride,
                      uint32_t bufferSize, const uint8_t* buffer, IWICBitmap** bitmap) {
    if (!bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    DXGI_FORMAT dxgi;
    if (!FormatOf(format, &dxgi)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (HRESULT fault = TakeStandInFault(StandInCall::CreateWICBitmap); FAILED(fault)) return fault;
    uint32_t bytesPerPixel = dxgi == DXGI_FORMAT_A8_UNORM ? 1 : 4;
    uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    // The test on height keeps height - 1 from wrapping at zero. For 100 by 50 pixels at 4 bytes
    // and a stride of 400, the buffer must hold 400 * 49 + 400 = 20000 bytes.
    if (buffer && height > 0 &&
        (stride < rowBytes || static_cast<uint64_t>(stride) * (height - 1) + rowBytes > bufferSize)) {
      return E_INVALIDARG;
    }
    CPixelStore* store = nullptr;
    if (HRESULT hr = CPixelStore::Create(width, height, dxgi, &store); FAILED(hr)) return hr;
    if (buffer) {
      uint8_t* data = store->Data();
      for (uint32_t y = 0; y < height; ++y) {
        // Each side advances by its own stride and only the pixels of the row are copied, so
        // padding in the caller's buffer never reaches the store.
        std::memcpy(data + static_cast<size_t>(y) * store->Stride(), buffer + static_cast<size_t>(y) * stride,
                    rowBytes);
      }
      store->MarkDirty();
    }
    *bitmap = new CWicBitmap(store);
    return S_OK;
  }
};

}  // namespace
}  // namespace TQ::Platform::D2D

// The first argument has no effect. `*factory` is cleared before the hook is asked, so a call that
// fails there leaves null behind.
HRESULT WICCreateImagingFactory_Proxy(uint32_t, IWICImagingFactory** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  if (HRESULT fault = TQ::Platform::TakeStandInFault(TQ::Platform::StandInCall::CreateImagingFactory);
      FAILED(fault)) {
    return fault;
  }
  *factory = new TQ::Platform::D2D::CWicImagingFactory();
  return S_OK;
}
