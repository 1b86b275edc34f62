#pragma once
// The public bitmap and its palette: each holds its engine object and forwards to it, checking
// arguments and wrapping returned bitmaps in new objects.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/media.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/graphics/palette_data.h"

namespace TQ::Graphics {
class IBitmapDataEx;
class IPaletteData;
}  // namespace TQ::Graphics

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

// A new public bitmap over `bitmap`, taken over; null gives null.
Platform::CRuntimePtr<BitmapData> WrapBitmap(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap);
// The engine bitmap behind a public bitmap, no reference added; null for null.
::TQ::Graphics::IBitmapDataEx* EngineBitmapOf(BitmapData* bitmap);

namespace Impl {

class CBitmapData {
 public:
  explicit CBitmapData(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap);
  ~CBitmapData();

  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  // Dots per inch, truncated.
  uint32_t GetResolution() const;
  // Kept only above 20 dpi; smaller values leave the resolution as it is.
  void PutResolution(uint32_t dpi);
  uint32_t GetPixelFormat() const;
  // Valid while this bitmap lives; null without a palette.
  Platform::CRuntimePtr<PaletteData> GetPalette() const;
  // A copy of row `row`: ErrorInvalidParam past the last row, ErrorInvalidFormat for a format
  // whose rows have no bytes.
  Platform::ReceiveArray<uint8_t> GetRow(uint32_t row);
  // The engine's bitmaps carry no separate mask: always null.
  Platform::CRuntimePtr<BitmapData> GetMask() const;
  Platform::CRuntimePtr<BitmapData> ConvertFormat(uint32_t pixelFormat);
  Platform::CRuntimePtr<BitmapData> Crop(const tq_rect& area);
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
class CPaletteData {
 public:
  CPaletteData(::TQ::Graphics::IPaletteData* palette, ::TQ::Graphics::IBitmapDataEx* owner);
  ~CPaletteData();

  uint32_t GetCount() const;
  // 280 grey bytes, 2120 B, G, R, A or 32840 C, M, Y, K entries.
  uint32_t GetPixelFormat() const;
  Platform::ReceiveArray<uint8_t> GetData();

 private:
  ::TQ::Graphics::IPaletteData* m_palette;
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> m_owner;
};

// For the boundary sweep: a small grey bitmap of the application's factory and its palette.
Platform::CRuntimePtr<BitmapData> SampleBitmapData();
Platform::CRuntimePtr<PaletteData> SamplePaletteData();

}  // namespace Impl
}  // namespace TQ::UWP::Graphics
