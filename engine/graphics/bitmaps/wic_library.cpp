#include "engine/graphics/bitmaps/wic_library.h"

#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/stream_wrapper.h"
#include "engine/pdf/filters/filter_limits.h"
#include "platform/wic/wic_codec.h"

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
void CWICLibrary::GetImageInfo(IStream*, uint32_t&, uint32_t&, uint32_t&, double*) { NotBuilt(); }

namespace {

// The writing format of an engine pixel code, else null.
const WICPixelFormatGUID* WritingFormat(uint32_t code) {
  switch (code) {
    case BitmapGray1:
      return &GUID_WICPixelFormatBlackWhite;
    case BitmapGray2:
      return &GUID_WICPixelFormat2bppGray;
    case BitmapGray4:
      return &GUID_WICPixelFormat4bppGray;
    case BitmapGray8:
      return &GUID_WICPixelFormat8bppGray;
    case BitmapIndexed1:
      return &GUID_WICPixelFormat1bppIndexed;
    case BitmapIndexed2:
      return &GUID_WICPixelFormat2bppIndexed;
    case BitmapIndexed4:
      return &GUID_WICPixelFormat4bppIndexed;
    case BitmapIndexed8:
      return &GUID_WICPixelFormat8bppIndexed;
    case BitmapRGB:
      return &GUID_WICPixelFormat24bppRGB;
    case BitmapRGBA:
      return &GUID_WICPixelFormat32bppRGBA;
    case BitmapBGR:
      return &GUID_WICPixelFormat24bppBGR;
    case BitmapBGRA:
      return &GUID_WICPixelFormat32bppBGRA;
    case BitmapCMYK:
      return &GUID_WICPixelFormat32bppCMYK;
    default:
      return nullptr;
  }
}

void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowEngineError(hr == E_OUTOFMEMORY ? ErrorOutOfMemory : ErrorInvalidFormat);
}

// The COM side of an engine stream the encoders write into, and the growth they cause.
class CEncodeTarget {
 public:
  explicit CEncodeTarget(IStream* stream) : m_wrapper(new CStreamWrapper(stream)) {
    m_wrapper->AddRef();
    m_start = Size();
  }
  ~CEncodeTarget() { m_wrapper->Release(); }
  CEncodeTarget(const CEncodeTarget&) = delete;
  CEncodeTarget& operator=(const CEncodeTarget&) = delete;

  ::IStream* Get() const { return m_wrapper; }
  uint64_t Growth() {
    const uint64_t size = Size();
    return size > m_start ? size - m_start : 0;
  }

 private:
  uint64_t Size() {
    STATSTG statistics{};
    return SUCCEEDED(m_wrapper->Stat(&statistics, 1)) ? statistics.cbSize : 0;
  }
  CStreamWrapper* m_wrapper;
  uint64_t m_start = 0;
};

// The bitmap's palette as colours: grey bytes of kind 280 as opaque greys, other kinds as B, G, R,
// A entries; the count is cut to the bytes there are.
void PaletteColours(IBitmapDataEx* bitmap, tq_array<WICColor>& colours) {
  IPaletteData* palette = bitmap->GetPalette();
  tq_array<uint8_t>* bytes = nullptr;
  tq_array<uint8_t>* source = nullptr;
  bitmap->GetPaletteArrays(bytes, source);
  if (!palette || !bytes || bytes->Count() == 0) return;
  const bool grey = palette->GetKind() == BitmapGray8;
  const uint32_t entry = grey ? 1 : 4;
  const uint32_t count = std::min({palette->GetCount(), bytes->Count() / entry, 256u});
  colours.Resize(count, false);
  colours.SetCount(count);
  const uint8_t* in = bytes->Data();
  for (uint32_t i = 0; i < count; ++i, in += entry) {
    colours[i] = grey
                     ? 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[0]} << 8 | in[0]
                     : uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
  }
}

PROPBAG2 OptionName(const char16_t* name) {
  PROPBAG2 option;
  option.pstrName = name;
  return option;
}

// Writes one engine bitmap as a frame of `encoder`.
void WriteFrame(IWICImagingFactory* factory, IWICBitmapEncoder* encoder, IBitmapDataEx* bitmap,
                int32_t fileType, int32_t quality) {
  const uint32_t code = bitmap->GetFormat();
  const WICPixelFormatGUID* format = WritingFormat(code);
  if (!format) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  TComPtr<IWICBitmapFrameEncode> frame;
  TComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), options.ReleaseAndGetAddressOf()));
  if (!options) ThrowEngineError(ErrorInvalidFormat);
  if (fileType == OS::ImageFileJPEG || fileType == OS::ImageFileJPEGXR) {
    const PROPBAG2 name = OptionName(u"ImageQuality");
    VARIANT value;
    value.vt = VT_R4, value.fltVal = static_cast<float>(quality) / 100;
    Check(options->Write(1, &name, &value));
  } else if (fileType == OS::ImageFileTIFF) {
    const PROPBAG2 names[2] = {OptionName(u"TiffCompressionMethod"), OptionName(u"CompressionQuality")};
    VARIANT values[2];
    values[0].vt = VT_UI1,
    values[0].bVal = code == BitmapGray1 ? WICTiffCompressionCCITT4 : WICTiffCompressionZIP;
    values[1].vt = VT_R4, values[1].fltVal = static_cast<float>(quality) / 100;
    Check(options->Write(2, names, values));
  }
  Check(frame->Initialize(options.Get()));
  Check(frame->SetSize(width, height));
  const double dpi = bitmap->GetResolution();
  Check(frame->SetResolution(dpi, dpi));
  WICPixelFormatGUID asked = *format;
  Check(frame->SetPixelFormat(&asked));
  // A container that cannot hold the format answers another; the pixels go through a converter.
  const uint64_t rowBytes = CStreamBitmap::RowSize(code, width);
  if (rowBytes > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  TComPtr<IWICBitmap> source;
  Check(Platform::Wic::CreateBitmap(width, height, *format, source.ReleaseAndGetAddressOf()));
  if (!source) ThrowEngineError(ErrorInvalidFormat);
  const double resolution = dpi > 0 ? dpi : 96;
  source->SetResolution(resolution, resolution);
  tq_array<WICColor> colours;
  if (code < BitmapRGB) PaletteColours(bitmap, colours);
  {
    TComPtr<IWICBitmapLock> lock;
    Check(source->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    if (!lock) ThrowEngineError(ErrorInvalidFormat);
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    Check(lock->GetStride(&stride));
    Check(lock->GetDataPointer(&size, &data));
    if (!data || stride < rowBytes || uint64_t{stride} * (height - 1) + rowBytes > size)
      ThrowEngineError(ErrorInvalidFormat);
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(data + uint64_t{y} * stride, bitmap->GetRow(static_cast<int32_t>(y)), rowBytes);
    bitmap->GetRow(-1);
  }
  if (colours.Count() != 0) {
    TComPtr<IWICPalette> palette;
    Check(factory->CreatePalette(palette.ReleaseAndGetAddressOf()));
    Check(palette->InitializeCustomColors(colours.Data(), colours.Count()));
    Check(source->SetPalette(palette.Get()));
    if (asked == *format) Check(frame->SetPalette(palette.Get()));
  }
  Check(frame->WriteSource(source.Get(), nullptr));
  Check(frame->Commit());
}

const GUID& ContainerOf(int32_t fileType) {
  static const GUID* const kContainers[] = {&GUID_ContainerFormatBmp, &GUID_ContainerFormatJpeg,
                                            &GUID_ContainerFormatPng, &GUID_ContainerFormatTiff,
                                            &GUID_ContainerFormatGif, &GUID_ContainerFormatWmp};
  return *kContainers[fileType - 1];
}

}  // namespace

uint64_t CWICLibrary::EncodeBitmap(IBitmapDataEx* bitmap, IStream* stream, int32_t fileType,
                                   int32_t quality) {
  if (!bitmap || !stream || quality < 0 || quality > 100 || fileType < OS::ImageFileBMP ||
      fileType > OS::ImageFileJPEGXR)
    ThrowEngineError(ErrorInvalidParam);
  if (!m_factory) ThrowEngineError(ErrorInvalidFormat);
  CEncodeTarget target(stream);
  TComPtr<IWICBitmapEncoder> encoder;
  Check(m_factory->CreateEncoder(ContainerOf(fileType), nullptr, encoder.ReleaseAndGetAddressOf()));
  if (!encoder) ThrowEngineError(ErrorInvalidFormat);
  Check(encoder->Initialize(target.Get(), WICBitmapEncoderNoCache));
  WriteFrame(m_factory.Get(), encoder.Get(), bitmap, fileType, quality);
  if (fileType == OS::ImageFileTIFF) {
    // Every bitmap of the chain a page, once: a chain that comes back to a written bitmap ends there.
    tq_array<IBitmapDataEx*> written;
    written.Append(bitmap);
    ISmartPtr<IRefObject> next = bitmap->GetAttachment();
    while (auto* page = dynamic_cast<IBitmapDataEx*>(next.Get())) {
      bool seen = false;
      for (uint32_t i = 0; i < written.Count() && !seen; ++i) seen = written[i] == page;
      if (seen) break;
      WriteFrame(m_factory.Get(), encoder.Get(), page, fileType, quality);
      written.Append(page);
      next = page->GetAttachment();
    }
  }
  Check(encoder->Commit());
  return target.Growth();
}

uint64_t CWICLibrary::EncodeAlphaPNG(IBitmapDataEx* bitmap, IStream* stream) {
  if (!bitmap || !stream) ThrowEngineError(ErrorInvalidParam);
  const uint32_t code = bitmap->GetFormat();
  switch (code) {
    case BitmapGray1:
    case BitmapGray2:
    case BitmapGray4:
    case BitmapGray8:
    case BitmapIndexed1:
    case BitmapIndexed2:
    case BitmapIndexed4:
    case BitmapIndexed8:
      break;
    default:
      ThrowEngineError(ErrorInvalidFormat);
  }
  if (!m_factory) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  TComPtr<IWICBitmap> alpha;
  Check(Platform::Wic::CreateBitmap(width, height, GUID_WICPixelFormat8bppAlpha,
                                    alpha.ReleaseAndGetAddressOf()));
  if (!alpha) ThrowEngineError(ErrorInvalidFormat);
  const double dpi = bitmap->GetResolution() > 0 ? bitmap->GetResolution() : 96;
  alpha->SetResolution(dpi, dpi);
  constexpr uint32_t kBandRows = 200;
  tq_array<uint8_t> band;
  const uint64_t bandBytes = uint64_t{width} * std::min(height, kBandRows);
  if (bandBytes > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  band.Resize(static_cast<uint32_t>(bandBytes), false);
  band.SetCount(static_cast<uint32_t>(bandBytes));
  for (uint32_t y = 0; y < height; y += kBandRows) {
    const uint32_t rows = std::min(kBandRows, height - y);
    bitmap->ReadGray(0, y, width, rows, band.Data(), 1);
    const WICRect area = {0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                          static_cast<int32_t>(rows)};
    TComPtr<IWICBitmapLock> lock;
    Check(alpha->Lock(&area, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    if (!lock) ThrowEngineError(ErrorInvalidFormat);
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    Check(lock->GetStride(&stride));
    Check(lock->GetDataPointer(&size, &data));
    if (!data || stride < width || uint64_t{stride} * (rows - 1) + width > size)
      ThrowEngineError(ErrorInvalidFormat);
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(data + uint64_t{r} * stride, band.Data() + uint64_t{r} * width, width);
  }
  CEncodeTarget target(stream);
  TComPtr<IWICBitmapEncoder> encoder;
  Check(m_factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf()));
  if (!encoder) ThrowEngineError(ErrorInvalidFormat);
  Check(encoder->Initialize(target.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmapFrameEncode> frame;
  TComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), options.ReleaseAndGetAddressOf()));
  Check(frame->Initialize(options.Get()));
  Check(frame->WriteSource(alpha.Get(), nullptr));
  Check(frame->Commit());
  Check(encoder->Commit());
  return target.Growth();
}

}  // namespace TQ::Graphics
