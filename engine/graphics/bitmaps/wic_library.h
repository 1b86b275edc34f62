#pragma once
// The one object through which the engine uses the imaging library: blank bitmaps for the drawing
// code, engine bitmaps from rendered targets and from image files (colour-managed to sRGB when the
// caller gives the image's ICC profile), image files from engine bitmaps, and a flags word its
// users share.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/wic/wic_bitmap.h"

namespace TQ {

class IStream;

namespace Graphics {
class IBitmapDataEx;
}

namespace OS {

// Image file types for EncodeBitmap.
enum ImageFileType : int32_t {
  ImageFileBMP = 1,
  ImageFileJPEG = 2,
  ImageFilePNG = 3,
  ImageFileTIFF = 4,
  ImageFileGIF = 5,
  ImageFileJPEGXR = 6,
};

// Bit 0 of the flags word: no render target over an imaging bitmap could be made; the drawing
// code stops asking for one.
constexpr uint32_t kWICFlagNoBitmapTarget = 1;

class IWICLibrary {
 public:
  // A new factory of its own, or none.
  virtual TComPtr<IWICImagingFactory> CreateImagingFactory() = 0;
  // A blank bitmap in premultiplied B, G, R, A, or 8-bit alpha; none when it cannot be made.
  virtual TComPtr<IWICBitmap> CreateWICBitmap(uint32_t width, uint32_t height, bool alphaOnly) = 0;
  virtual ISmartPtr<Graphics::IBitmapDataEx> BitmapFromSource(IWICBitmapSource* source, IStream* profile) = 0;
  // An engine bitmap of a source in premultiplied B, G, R, A (a rendered target): R, G, B (B, G, R
  // with bgrOrder) without alpha when noAlpha, else with alpha, the colour divided by it.
  virtual ISmartPtr<Graphics::IBitmapDataEx> BitmapFromPBGRA(IWICBitmapSource* source, bool noAlpha,
                                                             bool bgrOrder) = 0;
  virtual ISmartPtr<Graphics::IBitmapDataEx> DecodeStream(IStream* stream, IStream* profile) = 0;
  virtual TComPtr<IWICBitmap> DecodeToWICBitmap(IStream* stream, IStream* profile) = 0;
  // Bytes written.
  virtual uint64_t EncodeBitmap(Graphics::IBitmapDataEx* bitmap, IStream* stream, int32_t fileType,
                                int32_t quality) = 0;
  // The first frame's size, engine pixel format and, when asked, resolution (x and y).
  virtual void GetImageInfo(IStream* stream, uint32_t& width, uint32_t& height, uint32_t& format,
                            double* resolution) = 0;
  virtual uint64_t EncodeAlphaPNG(Graphics::IBitmapDataEx* bitmap, IStream* stream) = 0;
  virtual uint32_t GetFlags() = 0;
  virtual void SetFlags(uint32_t flags) = 0;

 protected:
  ~IWICLibrary() = default;
};

}  // namespace OS

namespace Graphics {

// One per process, made by the system services on first request.
class CWICLibrary final : public OS::IWICLibrary {
 public:
  // Makes the imaging factory; without one it logs so and every operation that needs it fails.
  CWICLibrary();
  ~CWICLibrary();
  CWICLibrary(const CWICLibrary&) = delete;
  CWICLibrary& operator=(const CWICLibrary&) = delete;

  bool IsAvailable() const { return m_factory.Get() != nullptr; }

  TComPtr<IWICImagingFactory> CreateImagingFactory() override;
  TComPtr<IWICBitmap> CreateWICBitmap(uint32_t width, uint32_t height, bool alphaOnly) override;
  ISmartPtr<IBitmapDataEx> BitmapFromSource(IWICBitmapSource* source, IStream* profile) override;
  ISmartPtr<IBitmapDataEx> BitmapFromPBGRA(IWICBitmapSource* source, bool noAlpha, bool bgrOrder) override;
  ISmartPtr<IBitmapDataEx> DecodeStream(IStream* stream, IStream* profile) override;
  TComPtr<IWICBitmap> DecodeToWICBitmap(IStream* stream, IStream* profile) override;
  uint64_t EncodeBitmap(IBitmapDataEx* bitmap, IStream* stream, int32_t fileType, int32_t quality) override;
  void GetImageInfo(IStream* stream, uint32_t& width, uint32_t& height, uint32_t& format,
                    double* resolution) override;
  uint64_t EncodeAlphaPNG(IBitmapDataEx* bitmap, IStream* stream) override;
  uint32_t GetFlags() override { return m_flags; }
  void SetFlags(uint32_t flags) override { m_flags = flags; }

 private:
  // The source seen through the colour transform from `profile` to the package's sRGB profile in
  // premultiplied B, G, R, A; without a transform, the source converted to that format unmanaged.
  TComPtr<IWICBitmapSource> ManageColour(IWICBitmapSource* source, IStream* profile);

  TComPtr<IWICImagingFactory> m_factory;
  // The sRGB profile colour-managed decodes go to, made on the first one and kept.
  TComPtr<IWICColorContext> m_destination;
  uint32_t m_flags = 0;
};

}  // namespace Graphics
}  // namespace TQ
