#pragma once
// The public bitmap and its palette: each holds its engine object and forwards to it, checking
// arguments and wrapping returned bitmaps in new objects.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"

namespace TQ::Graphics {
class IBitmapDataEx;
class IPaletteData;
}  // namespace TQ::Graphics

namespace TQ::Platform::Xaml {
class CBitmapImage;
}

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::Graphics {

// Bytes of one row of a bitmap `width` pixels wide in the pixel format `format` (bits 0-3 bits per
// component, bits 4-7 components): rows are packed without padding. 0 for a format without
// components.
uint64_t PixelFormatRowSize(uint32_t format, uint32_t width);

// A new image over the bitmap saved as PNG: the one route from engine bitmaps to images the user
// interface shows. Null for a null bitmap.
Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> ImageFromBitmap(::TQ::Graphics::IBitmapDataEx* bitmap);

class PaletteData;

class BitmapData final : public Platform::CRtObject {
 public:
  // Takes over `bitmap`; null gives null.
  static Platform::CRuntimePtr<BitmapData> Wrap(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap);
  explicit BitmapData(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap);
  ~BitmapData() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.BitmapData"; }

  uint32_t GetWidth();
  uint32_t GetHeight();
  // Dots per inch, truncated.
  uint32_t GetResolution();
  // Kept only above 20 dpi; smaller values leave the resolution as it is.
  void PutResolution(uint32_t dpi);
  uint32_t GetPixelFormat();
  // Valid while this bitmap lives; null without a palette.
  Platform::CRuntimePtr<PaletteData> GetPalette();
  // A copy of row `row`: ErrorInvalidParam past the last row, ErrorInvalidFormat for a format
  // whose rows have no bytes.
  Platform::ReceiveArray<uint8_t> GetRow(uint32_t row);
  // The engine's bitmaps carry no separate mask: always null.
  Platform::CRuntimePtr<BitmapData> GetMask();
  Platform::CRuntimePtr<BitmapData> ConvertFormat(uint32_t pixelFormat);
  Platform::CRuntimePtr<BitmapData> Crop(tq_rect area);
  // 90, 180 or 270 (else ErrorInvalidParam).
  Platform::CRuntimePtr<BitmapData> Rotate(int32_t angle);
  // Null when a side would fall below one pixel or the bitmap exceed 100 million pixels.
  Platform::CRuntimePtr<BitmapData> Scale(double factor, bool flag);
  // File types 1 BMP, 2 JPEG, 3 PNG, 4 TIFF, 5 GIF, 6 JPEG XR; quality 0-100. A null or busy
  // stream raises ErrorInvalidUse.
  void Save(SequentialStream* stream, int32_t fileType, int32_t quality);
  // A new bitmap image over the bitmap saved as PNG into a memory stream.
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> ToImageSource();

  ::TQ::Graphics::IBitmapDataEx* GetEngineBitmap() const noexcept { return m_bitmap.Get(); }

 private:
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> m_bitmap;
};

// The palette part of a bitmap: not counted, so it holds the bitmap it belongs to (a counted
// reference) and stays valid as long as the wrapper lives.
class PaletteData final : public Platform::CRtObject {
 public:
  PaletteData(::TQ::Graphics::IPaletteData* palette, ::TQ::Graphics::IBitmapDataEx* owner);
  ~PaletteData() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.PaletteData"; }

  uint32_t GetCount();
  // 280 grey bytes, 2120 B, G, R, A or 32840 C, M, Y, K entries.
  uint32_t GetPixelFormat();
  Platform::ReceiveArray<uint8_t> GetData();

 private:
  ::TQ::Graphics::IPaletteData* m_palette;
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> m_owner;
};

}  // namespace TQ::UWP::Graphics
