// The imaging stand-in's plain objects: memory bitmaps in the codec formats, palettes, format
// converters, colour contexts and transforms, and the pixel budget the decoders keep to.

#include <atomic>

#include "platform/wic/wic_codec.h"

namespace TQ::Platform::Wic {

namespace {
std::atomic<uint64_t> g_pixelBudget{uint64_t{1} << 28};
}

uint64_t PixelBudget() { return g_pixelBudget.load(std::memory_order_relaxed); }
void SetPixelBudget(uint64_t pixels) { g_pixelBudget.store(pixels, std::memory_order_relaxed); }

bool SizeAllowed(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
  if (width == 0 || height == 0) return true;
  if (width > PixelBudget() || height > PixelBudget() / width) return false;
  return (width * bitsPerPixel + 7) / 8 <= 0x7fffffffu;
}

uint32_t BitsPerPixel(REFWICPixelFormatGUID) { return 0; }
HRESULT CreateDecoderFromStream(IStream*, WICDecodeOptions, IWICBitmapDecoder**) { return E_NOTIMPL; }
HRESULT CreatePalette(IWICPalette**) { return E_NOTIMPL; }
HRESULT CreateFormatConverter(IWICFormatConverter**) { return E_NOTIMPL; }
HRESULT CreateColorContext(IWICColorContext**) { return E_NOTIMPL; }
HRESULT CreateColorTransformer(IWICColorTransform**) { return E_NOTIMPL; }
HRESULT CreateBitmap(uint32_t, uint32_t, REFWICPixelFormatGUID, IWICBitmap**) { return E_NOTIMPL; }
HRESULT CreateBitmapFromSource(IWICBitmapSource*, IWICBitmap**) { return E_NOTIMPL; }

}  // namespace TQ::Platform::Wic
