#pragma once
// The imaging stand-in's codec objects: decoders and their frames, encoders with their frames and
// option bags, format converters, palettes, colour contexts and colour transforms. The factory that
// makes them is IWICImagingFactory (wic_bitmap.h). Only platform/wic includes the codec libraries.

#include <cstddef>
#include <cstdint>

#include "platform/com/com_base.h"
#include "platform/wic/wic_bitmap.h"

struct IStream;

// Pixel formats beyond the ones the drawing code uses (wic_bitmap.h).
constexpr WICPixelFormatGUID GUID_WICPixelFormat16bppBGR555 = WicPixelFormatGuid(0x09);
constexpr WICPixelFormatGUID GUID_WICPixelFormat16bppBGR565 = WicPixelFormatGuid(0x0a);
constexpr WICPixelFormatGUID GUID_WICPixelFormat16bppGray = WicPixelFormatGuid(0x0b);
constexpr WICPixelFormatGUID GUID_WICPixelFormat32bppBGR = WicPixelFormatGuid(0x0e);
constexpr WICPixelFormatGUID GUID_WICPixelFormat48bppRGB = WicPixelFormatGuid(0x15);
constexpr WICPixelFormatGUID GUID_WICPixelFormat64bppRGBA = WicPixelFormatGuid(0x16);
constexpr WICPixelFormatGUID GUID_WICPixelFormat64bppCMYK = WicPixelFormatGuid(0x1f);
constexpr WICPixelFormatGUID GUID_WICPixelFormat40bppCMYKAlpha = WicPixelFormatGuid(0x2c);
constexpr WICPixelFormatGUID GUID_WICPixelFormat80bppCMYKAlpha = WicPixelFormatGuid(0x2d);

// Container formats: which codec a decoder or encoder speaks.
constexpr GUID WicContainerGuid(uint8_t last) {
  return GUID{0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, last}};
}
constexpr GUID GUID_ContainerFormatBmp = WicContainerGuid(0x01);
constexpr GUID GUID_ContainerFormatPng = WicContainerGuid(0x02);
constexpr GUID GUID_ContainerFormatIco = WicContainerGuid(0x03);
constexpr GUID GUID_ContainerFormatJpeg = WicContainerGuid(0x04);
constexpr GUID GUID_ContainerFormatTiff = WicContainerGuid(0x05);
constexpr GUID GUID_ContainerFormatGif = WicContainerGuid(0x06);
constexpr GUID GUID_ContainerFormatWmp = WicContainerGuid(0x07);
constexpr GUID GUID_ContainerFormatWebp = WicContainerGuid(0x08);

constexpr HRESULT WINCODEC_ERR_GENERIC_ERROR = E_FAIL;
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = static_cast<HRESULT>(0x88982F0Cu);
constexpr HRESULT WINCODEC_ERR_PALETTEUNAVAILABLE = static_cast<HRESULT>(0x88982F45u);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = static_cast<HRESULT>(0x88982F50u);
constexpr HRESULT WINCODEC_ERR_BADIMAGE = static_cast<HRESULT>(0x88982F60u);
constexpr HRESULT WINCODEC_ERR_FRAMEMISSING = static_cast<HRESULT>(0x88982F62u);
constexpr HRESULT WINCODEC_ERR_UNKNOWNIMAGEFORMAT = static_cast<HRESULT>(0x88982F07u);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDOPERATION = static_cast<HRESULT>(0x88982F81u);
constexpr HRESULT WINCODEC_ERR_STREAMREAD = static_cast<HRESULT>(0x88982F72u);
constexpr HRESULT WINCODEC_ERR_STREAMWRITE = static_cast<HRESULT>(0x88982F71u);
// A size the pixel budget does not allow (the engine reports it as out of memory).
constexpr HRESULT WINCODEC_ERR_IMAGETOOLARGE = E_OUTOFMEMORY;

using WICColor = uint32_t;  // 0xAARRGGBB

enum WICDecodeOptions : uint32_t {
  WICDecodeMetadataCacheOnDemand = 0,
  WICDecodeMetadataCacheOnLoad = 1,
};
enum WICBitmapEncoderCacheOption : uint32_t {
  WICBitmapEncoderCacheInMemory = 0,
  WICBitmapEncoderCacheTempFile = 1,
  WICBitmapEncoderNoCache = 2,
};
enum WICBitmapPaletteType : uint32_t {
  WICBitmapPaletteTypeCustom = 0,
  WICBitmapPaletteTypeMedianCut = 1,
  WICBitmapPaletteTypeFixedBW = 2,
  WICBitmapPaletteTypeFixedGray4 = 10,
  WICBitmapPaletteTypeFixedGray16 = 11,
  WICBitmapPaletteTypeFixedGray256 = 12,
};
enum WICBitmapDitherType : uint32_t {
  WICBitmapDitherTypeNone = 0,
  WICBitmapDitherTypeErrorDiffusion = 8,
};
enum WICColorContextType : uint32_t {
  WICColorContextUninitialized = 0,
  WICColorContextProfile = 1,
  WICColorContextExifColorSpace = 2,
};
enum WICTiffCompressionOption : uint8_t {
  WICTiffCompressionDontCare = 0,
  WICTiffCompressionNone = 1,
  WICTiffCompressionCCITT3 = 2,
  WICTiffCompressionCCITT4 = 3,
  WICTiffCompressionLZW = 4,
  WICTiffCompressionRLE = 5,
  WICTiffCompressionZIP = 6,
};

// A palette of up to 256 colours.
struct IWICPalette : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x205);
  virtual HRESULT InitializePredefined(WICBitmapPaletteType type, bool addTransparentColor) = 0;
  // More than 256 colours: E_INVALIDARG.
  virtual HRESULT InitializeCustomColors(const WICColor* colors, uint32_t count) = 0;
  virtual HRESULT InitializeFromPalette(IWICPalette* palette) = 0;
  virtual HRESULT GetType(WICBitmapPaletteType* type) = 0;
  virtual HRESULT GetColorCount(uint32_t* count) = 0;
  // Copies at most `count` colours; `actual` receives how many.
  virtual HRESULT GetColors(uint32_t count, WICColor* colors, uint32_t* actual) = 0;
  virtual HRESULT IsBlackWhite(bool* result) = 0;
  virtual HRESULT IsGrayscale(bool* result) = 0;
  virtual HRESULT HasAlpha(bool* result) = 0;

 protected:
  ~IWICPalette() = default;
};

// An ICC profile (or an Exif colour-space number) attached to an image.
struct IWICColorContext : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x206);
  virtual HRESULT InitializeFromMemory(const uint8_t* buffer, uint32_t size) = 0;
  virtual HRESULT InitializeFromExifColorSpace(uint32_t value) = 0;
  virtual HRESULT GetType(WICColorContextType* type) = 0;
  // Copies at most `size` bytes of the profile; `actual` receives its full length.
  virtual HRESULT GetProfileBytes(uint32_t size, uint8_t* buffer, uint32_t* actual) = 0;

 protected:
  ~IWICColorContext() = default;
};

// One decoded image of a file (a page, an animation frame).
struct IWICBitmapFrameDecode : IWICBitmapSource {
  using Base = IWICBitmapSource;
  static constexpr IID kIID = StandInGuid(0x207);
  // With count 0 and no array, `actual` receives how many contexts the frame has.
  virtual HRESULT GetColorContexts(uint32_t count, IWICColorContext** contexts, uint32_t* actual) = 0;

 protected:
  ~IWICBitmapFrameDecode() = default;
};

// A decoder, made by the factory from the first bytes of a stream.
struct IWICBitmapDecoder : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x208);
  virtual HRESULT GetContainerFormat(GUID* format) = 0;
  virtual HRESULT CopyPalette(IWICPalette* palette) = 0;
  virtual HRESULT GetFrameCount(uint32_t* count) = 0;
  virtual HRESULT GetFrame(uint32_t index, IWICBitmapFrameDecode** frame) = 0;

 protected:
  ~IWICBitmapDecoder() = default;
};

// Values in an option bag.
enum VARENUM : uint16_t {
  VT_EMPTY = 0,
  VT_R4 = 4,
  VT_BOOL = 11,
  VT_UI1 = 17,
  VT_UI4 = 19,
};
struct VARIANT {
  uint16_t vt = VT_EMPTY;
  union {
    float fltVal;
    uint8_t bVal;
    uint32_t ulVal;
    int16_t boolVal;
  };
};
struct PROPBAG2 {
  uint32_t dwType = 0;
  uint16_t vt = VT_EMPTY;
  const char16_t* pstrName = nullptr;
};

// The options of an encoder frame by name ("ImageQuality", "TiffCompressionMethod",
// "CompressionQuality"); an unknown name or a value of the wrong type: E_INVALIDARG.
struct IPropertyBag2 : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x209);
  virtual HRESULT Read(uint32_t count, const PROPBAG2* names, void* errorLog, VARIANT* values,
                       HRESULT* results) = 0;
  virtual HRESULT Write(uint32_t count, const PROPBAG2* names, const VARIANT* values) = 0;

 protected:
  ~IPropertyBag2() = default;
};

// One frame being written. SetPixelFormat answers the nearest format the container can hold.
struct IWICBitmapFrameEncode : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x20a);
  virtual HRESULT Initialize(IPropertyBag2* options) = 0;
  virtual HRESULT SetSize(uint32_t width, uint32_t height) = 0;
  virtual HRESULT SetResolution(double dpiX, double dpiY) = 0;
  virtual HRESULT SetPixelFormat(WICPixelFormatGUID* format) = 0;
  virtual HRESULT SetPalette(IWICPalette* palette) = 0;
  virtual HRESULT WritePixels(uint32_t lineCount, uint32_t stride, uint32_t bufferSize,
                              const uint8_t* pixels) = 0;
  virtual HRESULT WriteSource(IWICBitmapSource* source, const WICRect* rect) = 0;
  virtual HRESULT Commit() = 0;

 protected:
  ~IWICBitmapFrameEncode() = default;
};

struct IWICBitmapEncoder : IUnknown {
  using Base = IUnknown;
  static constexpr IID kIID = StandInGuid(0x20b);
  virtual HRESULT Initialize(::IStream* stream, WICBitmapEncoderCacheOption option) = 0;
  virtual HRESULT GetContainerFormat(GUID* format) = 0;
  virtual HRESULT SetPalette(IWICPalette* palette) = 0;
  // A new frame and its option bag (either out-parameter may be null for the bag).
  virtual HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) = 0;
  virtual HRESULT Commit() = 0;

 protected:
  ~IWICBitmapEncoder() = default;
};

// A source seen in another pixel format.
struct IWICFormatConverter : IWICBitmapSource {
  using Base = IWICBitmapSource;
  static constexpr IID kIID = StandInGuid(0x20c);
  virtual HRESULT Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID destination,
                             WICBitmapDitherType dither, IWICPalette* palette, double alphaThreshold,
                             WICBitmapPaletteType translate) = 0;
  virtual HRESULT CanConvert(REFWICPixelFormatGUID from, REFWICPixelFormatGUID to, bool* result) = 0;

 protected:
  ~IWICFormatConverter() = default;
};

// A source seen through a colour transform from one context to another.
struct IWICColorTransform : IWICBitmapSource {
  using Base = IWICBitmapSource;
  static constexpr IID kIID = StandInGuid(0x20d);
  virtual HRESULT Initialize(IWICBitmapSource* source, IWICColorContext* from, IWICColorContext* to,
                             REFWICPixelFormatGUID destination) = 0;

 protected:
  ~IWICColorTransform() = default;
};

namespace TQ::Platform {
// An image the application hands to the engine's factory: a bitmap source of the imaging stand-in.
struct IImageSource : IWICBitmapSource {
  using Base = IWICBitmapSource;
  static constexpr IID kIID = StandInGuid(0x20e);

 protected:
  ~IImageSource() = default;
};
}  // namespace TQ::Platform

namespace TQ::Platform::Wic {

// The factory's makers, one per kind of object (the factory forwards to them). A decoder is
// chosen by the stream's first bytes; none fits: WINCODEC_ERR_COMPONENTNOTFOUND.
HRESULT CreateDecoderFromStream(::IStream* stream, WICDecodeOptions options, IWICBitmapDecoder** decoder);
// The same over bytes in memory, read in place: they must stay unchanged while the decoder or any
// of its frames is alive.
HRESULT CreateDecoderFromMemory(const uint8_t* data, size_t size, IWICBitmapDecoder** decoder);
// Implemented by the encoders: BMP, JPEG, PNG, TIFF, GIF and JPEG XR.
HRESULT CreateEncoder(const GUID& container, IWICBitmapEncoder** encoder);
HRESULT CreatePalette(IWICPalette** palette);
HRESULT CreateFormatConverter(IWICFormatConverter** converter);
HRESULT CreateColorContext(IWICColorContext** context);
HRESULT CreateColorTransformer(IWICColorTransform** transform);
// A bitmap in any format the converters know, blank or a copy of the source's pixels and palette.
HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format, IWICBitmap** bitmap);
HRESULT CreateBitmapFromSource(IWICBitmapSource* source, IWICBitmap** bitmap);

// Bits per pixel of a format the stand-in knows, else 0.
uint32_t BitsPerPixel(REFWICPixelFormatGUID format);

// The pixel budget of one decoded image and of a decoder's frames together (settable by tests).
uint64_t PixelBudget();
void SetPixelBudget(uint64_t pixels);
// True when width × height is inside the budget and one row of `bitsPerPixel` fits in 32 bits.
bool SizeAllowed(uint64_t width, uint64_t height, uint32_t bitsPerPixel);
// The frames the engine takes from a decoder; a decoder hands out one more at most, so that the
// engine sees there were more.
constexpr uint32_t kMaxFrames = 10000;

}  // namespace TQ::Platform::Wic
