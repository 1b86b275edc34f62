#include "engine/graphics/bitmaps/wic_library.h"

#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ::Graphics {

namespace {

void LogNoFactory() {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(1))
    LogLine(log) << "TQ: "
                 << "Wic factory not created!"
                 << "\n";
}

// Decoding, encoding and colour management come with the imaging codecs.
[[noreturn]] void NotBuilt() { ThrowEngineError(ErrorNotImplemented); }

}  // namespace

CWICLibrary::CWICLibrary() {
  if (FAILED(WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, m_factory.ReleaseAndGetAddressOf())) ||
      !m_factory) {
    m_factory = nullptr;
    LogNoFactory();
  }
}

CWICLibrary::~CWICLibrary() = default;

TComPtr<IWICImagingFactory> CWICLibrary::CreateImagingFactory() { return nullptr; }

TComPtr<IWICBitmap> CWICLibrary::CreateWICBitmap(uint32_t width, uint32_t height, bool alphaOnly) {
  if (!m_factory) return nullptr;
  TComPtr<IWICBitmap> bitmap;
  const WICPixelFormatGUID& format = alphaOnly ? GUID_WICPixelFormat8bppAlpha : GUID_WICPixelFormat32bppPBGRA;
  if (FAILED(m_factory->CreateBitmap(width, height, format, WICBitmapCacheOnDemand,
                                     bitmap.ReleaseAndGetAddressOf())))
    return nullptr;
  return bitmap;
}

ISmartPtr<IBitmapDataEx> CWICLibrary::BitmapFromPBGRA(IWICBitmapSource* source, bool noAlpha, bool bgrOrder) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  uint32_t width = 0, height = 0;
  if (FAILED(source->GetSize(&width, &height))) ThrowEngineError(ErrorInvalidFormat);
  // One row of the source must be addressable by the platform's 32-bit strides.
  const uint64_t stride = uint64_t{width} * 4;
  if (stride > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max() ||
      uint64_t{width} * height > Filters::GetPixelLimit()) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  double dpiX = 96, dpiY = 96;
  if (FAILED(source->GetResolution(&dpiX, &dpiY))) dpiX = 96;
  const uint32_t format = noAlpha ? (bgrOrder ? BitmapBGR : BitmapRGB) : (bgrOrder ? BitmapBGRA : BitmapRGBA);
  ISmartPtr<CStreamBitmap> bitmap = CStreamBitmap::CreateEmpty(width, height, format);
  bitmap->SetResolutionExact(dpiX);
  if (width == 0 || height == 0) return bitmap;
  tq_array<uint8_t> row;
  row.Resize(static_cast<uint32_t>(stride), false);
  row.SetCount(static_cast<uint32_t>(stride));
  const int red = bgrOrder ? 2 : 0, blue = bgrOrder ? 0 : 2;
  for (uint32_t y = 0; y < height; ++y) {
    const WICRect rect = {0, static_cast<int32_t>(y), static_cast<int32_t>(width), 1};
    if (FAILED(source->CopyPixels(&rect, static_cast<uint32_t>(stride), static_cast<uint32_t>(stride),
                                  row.Data())))
      ThrowEngineError(ErrorInvalidFormat);
    uint8_t* out = bitmap->GetRow(static_cast<int32_t>(y));
    const uint8_t* in = row.Data();
    for (uint32_t x = 0; x < width; ++x, in += 4) {
      const uint32_t a = in[3];
      uint8_t colour[3] = {in[2], in[1], in[0]};  // R, G, B
      if (noAlpha) {
        out[red] = colour[0], out[1] = colour[1], out[blue] = colour[2];
        out += 3;
        continue;
      }
      if (a == 0) {
        colour[0] = colour[1] = colour[2] = 255;  // transparent white
      } else if (a != 255) {
        for (uint8_t& c : colour) c = static_cast<uint8_t>(c * 255u / a);
      }
      out[red] = colour[0], out[1] = colour[1], out[blue] = colour[2], out[3] = static_cast<uint8_t>(a);
      out += 4;
    }
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  return bitmap;
}

ISmartPtr<IBitmapDataEx> CWICLibrary::BitmapFromSource(IWICBitmapSource*, IStream*) { NotBuilt(); }
ISmartPtr<IBitmapDataEx> CWICLibrary::DecodeStream(IStream*, IStream*) { NotBuilt(); }
TComPtr<IWICBitmap> CWICLibrary::DecodeToWICBitmap(IStream*, IStream*) { NotBuilt(); }
uint64_t CWICLibrary::EncodeBitmap(IBitmapDataEx*, IStream*, int32_t, int32_t) { NotBuilt(); }
void CWICLibrary::GetImageInfo(IStream*, uint32_t&, uint32_t&, uint32_t&, double*) { NotBuilt(); }
uint64_t CWICLibrary::EncodeAlphaPNG(IBitmapDataEx*, IStream*) { NotBuilt(); }

}  // namespace TQ::Graphics
