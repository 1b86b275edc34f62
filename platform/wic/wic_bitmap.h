#pragma once
// The imaging stand-in's bitmaps: CPU pixel stores in premultiplied BGRA or 8-bit alpha that the
// drawing stand-in draws into directly (a render target over a WIC bitmap shares its pixels), and
// the factory that makes them. Decoders, encoders, converters and palettes belong to the imaging
// library and answer E_NOTIMPL here.

#include <cstdint>

#include "platform/com/com_base.h"

using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;

constexpr GUID WicPixelFormatGuid(uint8_t last) {
  return GUID{0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, last}};
}
constexpr WICPixelFormatGUID GUID_WICPixelFormatDontCare = WicPixelFormatGuid(0x00);
constexpr WICPixelFormatGUID GUID_WICPixelFormat1bppIndexed = WicPixelFormatGuid(0x01);
constexpr WICPixelFormatGUID GUID_WICPixelFormat2bppIndexed = WicPixelFormatGuid(0x02);
constexpr WICPixelFormatGUID GUID_WICPixelFormat4bppIndexed = WicPixelFormatGuid(0x03);
constexpr WICPixelFormatGUID GUID_WICPixelFormat8bppIndexed = WicPixelFormatGuid(0x04);
constexpr WICPixelFormatGUID GUID_WICPixelFormatBlackWhite = WicPixelFormatGuid(0x05);
constexpr WICPixelFormatGUID GUID_WICPixelFormat2bppGray = WicPixelFormatGuid(0x06);
constexpr WICPixelFormatGUID GUID_WICPixelFormat4bppGray = WicPixelFormatGuid(0x07);
constexpr WICPixelFormatGUID GUID_WICPixelFormat8bppGray = WicPixelFormatGuid(0x08);
constexpr WICPixelFormatGUID GUID_WICPixelFormat24bppRGB = WicPixelFormatGuid(0x0d);
constexpr WICPixelFormatGUID GUID_WICPixelFormat24bppBGR = WicPixelFormatGuid(0x0c);
constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppBGRA = WicPixelFormatGuid(0x0f);
constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppPBGRA = WicPixelFormatGuid(0x10);
constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppCMYK = WicPixelFormatGuid(0x1c);
constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppRGBA =
    GUID{0xf5c7ad2d, 0x6a8d, 0x43dd, {0xa7, 0xa8, 0xa2, 0x99, 0x35, 0x26, 0x1a, 0xe9}};
constexpr WICPixelFormatGUID GUID_WICPixelFormat8bppAlpha =
    GUID{0xe6cd0116, 0xeeba, 0x4161, {0xaa, 0x85, 0x27, 0xdd, 0x9f, 0xb3, 0xa8, 0x95}};

constexpr HRESULT WINCODEC_ERR_WRONGSTATE = static_cast<HRESULT>(0x88982F04u);
constexpr HRESULT WINCODEC_ERR_ALREADYLOCKED = static_cast<HRESULT>(0x88982F0Du);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = static_cast<HRESULT>(0x88982F80u);
constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = static_cast<HRESULT>(0x88982F05u);

struct WICRect {
  int32_t X;
  int32_t Y;
  int32_t Width;
  int32_t Height;
};
enum WICBitmapCreateCacheOption : uint32_t {
  WICBitmapNoCache = 0,
  WICBitmapCacheOnDemand = 1,
  WICBitmapCacheOnLoad = 2,
};
enum WICBitmapLockFlags : uint32_t {
  WICBitmapLockRead = 1,
  WICBitmapLockWrite = 2,
};

struct IWICPalette;
struct IWICColorContext;
struct IWICBitmapDecoder;
struct IWICBitmapEncoder;
struct IWICFormatConverter;
struct IWICColorTransform;

struct IWICBitmapSource : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x201);
  virtual HRESULT GetSize(uint32_t* width, uint32_t* height) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT GetResolution(double* dpiX, double* dpiY) = 0;
  virtual HRESULT CopyPalette(IWICPalette* palette) = 0;
  // Copies the rectangle (null: all) into `buffer` with `stride` bytes a row.
  virtual HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) = 0;

 protected:
  ~IWICBitmapSource() = default;
};

// Direct access to a locked rectangle of a bitmap, valid until the lock is released.
struct IWICBitmapLock : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x202);
  virtual HRESULT GetSize(uint32_t* width, uint32_t* height) = 0;
  virtual HRESULT GetStride(uint32_t* stride) = 0;
  virtual HRESULT GetDataPointer(uint32_t* bufferSize, uint8_t** data) = 0;
  virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;

 protected:
  ~IWICBitmapLock() = default;
};

// Read locks may overlap; a write lock excludes every other lock (WINCODEC_ERR_ALREADYLOCKED).
struct IWICBitmap : IWICBitmapSource {
  using Base = IWICBitmapSource;
  static constexpr IID kIID = StandInGuid(0x203);
  virtual HRESULT Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) = 0;
  virtual HRESULT SetPalette(IWICPalette* palette) = 0;
  virtual HRESULT SetResolution(double dpiX, double dpiY) = 0;

 protected:
  ~IWICBitmap() = default;
};

// Makes bitmaps: in GUID_WICPixelFormat32bppPBGRA or GUID_WICPixelFormat8bppAlpha they are pixel
// stores the drawing code draws into (edges up to 32767 pixels, at most 2 GiB); other formats the
// codecs know are plain memory bitmaps (WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT for the rest). The codec
// objects are declared in wic_codec.h, with the decoders' maker (Wic::CreateDecoderFromStream),
// which takes a component-object stream: this header names no stream type, since the engine has
// one of the same name.
struct IWICImagingFactory : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x204);
  virtual HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                               WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;
  virtual HRESULT CreateBitmapFromMemory(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                                         uint32_t stride, uint32_t bufferSize, const uint8_t* buffer,
                                         IWICBitmap** bitmap) = 0;
  virtual HRESULT CreateEncoder(const GUID& container, const GUID* vendor, IWICBitmapEncoder** encoder) = 0;
  virtual HRESULT CreatePalette(IWICPalette** palette) = 0;
  virtual HRESULT CreateFormatConverter(IWICFormatConverter** converter) = 0;
  virtual HRESULT CreateColorContext(IWICColorContext** context) = 0;
  virtual HRESULT CreateColorTransformer(IWICColorTransform** transform) = 0;
  // A bitmap holding a copy of the source's pixels, palette and resolution.
  virtual HRESULT CreateBitmapFromSource(IWICBitmapSource* source, WICBitmapCreateCacheOption option,
                                         IWICBitmap** bitmap) = 0;

 protected:
  ~IWICImagingFactory() = default;
};

constexpr uint32_t WINCODEC_SDK_VERSION = 0x0237;

// A new imaging factory (one reference), or an error (also through the factory test hook).
HRESULT WICCreateImagingFactory_Proxy(uint32_t sdkVersion, IWICImagingFactory** factory);
