/*
 * Moves pictures between encoded image streams and engine bitmaps through one Windows Imaging
 * Component factory. Reading goes from stream to decoder to frame, then optionally through a
 * colour transform, and ends as an engine bitmap or a premultiplied WIC bitmap; the engine path
 * picks a format from a table, converts what is not in it, and copies pixels before the palette.
 * Writing runs the other way: a stream wrapper, an encoder, one or more frames, then the encoder's
 * commit. The factory and the cached destination profile are shared between calls, and a factory
 * that could not be made shows up later as a null result or an engine error, depending on the
 * method.
 */
#include "engine/graphics/bitmaps/wic_library.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/stream_wrapper.h"
#include "engine/pdf/filters/filter_limits.h"
#include "platform/wic/wic_codec.h"

namespace TQ::Graphics {

namespace {

// Level 1 must be enabled for the message to appear; with no log instance the failure passes
// silently and the caller sees just the null factory.
void LogNoFactory() {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(1))
    LogLine(log) << "TQ: "
                 << "Wic factory not created!"
                 << "\n";
}

void LogLevel2(const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(2)) LogLine(log) << "TQ: " << text << "\n";
}

// One row ties a WIC format to the engine code it is stored under. The bit count is for a whole
// pixel, and `swap` says that bytes 0 and 2 of each pixel trade places after copying.
struct ReadFormat {
  const WICPixelFormatGUID* wic;
  uint32_t code;
  uint32_t bits;
  bool swap;
};
// Blue-first formats share an engine code with their red-first partners and differ in `swap`, so a
// 24bppBGR frame ends as BitmapRGB. LookUp returns pointers into this table, which stay valid
// because it is static.
const ReadFormat kReadFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, BitmapGray1, 1, false},
    {&GUID_WICPixelFormat2bppGray, BitmapGray2, 2, false},
    {&GUID_WICPixelFormat4bppGray, BitmapGray4, 4, false},
    {&GUID_WICPixelFormat8bppGray, BitmapGray8, 8, false},
    {&GUID_WICPixelFormat1bppIndexed, BitmapIndexed1, 1, false},
    {&GUID_WICPixelFormat2bppIndexed, BitmapIndexed2, 2, false},
    {&GUID_WICPixelFormat4bppIndexed, BitmapIndexed4, 4, false},
    {&GUID_WICPixelFormat8bppIndexed, BitmapIndexed8, 8, false},
    {&GUID_WICPixelFormat24bppRGB, BitmapRGB, 24, false},
    {&GUID_WICPixelFormat24bppBGR, BitmapRGB, 24, true},
    {&GUID_WICPixelFormat32bppRGBA, BitmapRGBA, 32, false},
    {&GUID_WICPixelFormat32bppBGRA, BitmapRGBA, 32, true},
    {&GUID_WICPixelFormat32bppCMYK, BitmapCMYK, 32, false},
};

// What the image-information operation reports: the file's own byte order.
uint32_t InfoCode(const WICPixelFormatGUID& f) {
  struct Pair {
    const WICPixelFormatGUID* wic;
    uint32_t code;
  };
  // Here 24bppBGR and 32bppBGRA keep codes of their own, unlike in kReadFormats, because no pixels
  // are moved and the caller learns the order in the file.
  static const Pair kPairs[] = {
      {&GUID_WICPixelFormat24bppRGB, BitmapRGB},         {&GUID_WICPixelFormat32bppRGBA, BitmapRGBA},
      {&GUID_WICPixelFormat24bppBGR, BitmapBGR},         {&GUID_WICPixelFormat32bppBGRA, BitmapBGRA},
      {&GUID_WICPixelFormat1bppIndexed, BitmapIndexed1}, {&GUID_WICPixelFormat2bppIndexed, BitmapIndexed2},
      {&GUID_WICPixelFormat4bppIndexed, BitmapIndexed4}, {&GUID_WICPixelFormat8bppIndexed, BitmapIndexed8},
      {&GUID_WICPixelFormatBlackWhite, BitmapGray1},     {&GUID_WICPixelFormat2bppGray, BitmapGray2},
      {&GUID_WICPixelFormat4bppGray, BitmapGray4},       {&GUID_WICPixelFormat8bppGray, BitmapGray8},
      {&GUID_WICPixelFormat32bppCMYK, BitmapCMYK},
  };
  for (const Pair& p : kPairs)
    if (*p.wic == f) return p.code;
  // Zero stands for a format without an engine code; GetImageInfo logs it and still passes the
  // zero on.
  return 0;
}

// The converter target of a format outside the reading column, or null.
const WICPixelFormatGUID* FallbackTarget(const WICPixelFormatGUID& f) {
  // Each target below is itself a row of kReadFormats, which is what lets the second LookUp in
  // BitmapFromSource succeed. A new target needs a row there too.
  static const WICPixelFormatGUID* const kToRGB[] = {
      &GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppRGB,    &GUID_WICPixelFormat32bppBGR,
      &GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565};
  static const WICPixelFormatGUID* const kToGray[] = {
      &GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat8bppGray,
      &GUID_WICPixelFormat8bppAlpha, &GUID_WICPixelFormat16bppGray};
  // Indexed formats belong here because LookUp turns them away when their palette has alpha; going
  // to RGBA keeps that alpha, which an engine index format read through the table would not be
  // chosen for.
  static const WICPixelFormatGUID* const kToRGBA[] = {
      &GUID_WICPixelFormat1bppIndexed,   &GUID_WICPixelFormat2bppIndexed, &GUID_WICPixelFormat4bppIndexed,
      &GUID_WICPixelFormat8bppIndexed,   &GUID_WICPixelFormat32bppBGRA,   &GUID_WICPixelFormat32bppPBGRA,
      &GUID_WICPixelFormat32bppRGBA,     &GUID_WICPixelFormat64bppRGBA,   &GUID_WICPixelFormat40bppCMYKAlpha,
      &GUID_WICPixelFormat80bppCMYKAlpha};
  static const WICPixelFormatGUID* const kToCMYK[] = {&GUID_WICPixelFormat32bppCMYK,
                                                      &GUID_WICPixelFormat64bppCMYK};
  for (auto* g : kToRGB)
    if (*g == f) return &GUID_WICPixelFormat24bppRGB;
  for (auto* g : kToGray)
    if (*g == f) return &GUID_WICPixelFormat8bppGray;
  for (auto* g : kToRGBA)
    if (*g == f) return &GUID_WICPixelFormat32bppRGBA;
  for (auto* g : kToCMYK)
    if (*g == f) return &GUID_WICPixelFormat32bppCMYK;
  // BitmapFromSource turns this null into ErrorInvalidFormat.
  return nullptr;
}

// The source's format in the reading column; an indexed palette with alpha is not in it.
const ReadFormat* LookUp(IWICImagingFactory* factory, IWICBitmapSource* source, WICPixelFormatGUID* format) {
  // The format is stored through the pointer even when the result is null, and BitmapFromSource
  // relies on that to ask FallbackTarget about it.
  if (FAILED(source->GetPixelFormat(format))) ThrowEngineError(ErrorInvalidFormat);
  for (const ReadFormat& r : kReadFormats) {
    if (*r.wic != *format) continue;
    // For these codes the palette decides. If making, copying or querying it fails, the format is
    // still accepted; a confirmed alpha is what sends the source to the converter.
    if (r.code & 0x200) {
      TComPtr<IWICPalette> palette;
      bool alpha = false;
      if (SUCCEEDED(factory->CreatePalette(palette.ReleaseAndGetAddressOf())) &&
          SUCCEEDED(source->CopyPalette(palette.Get())) && SUCCEEDED(palette->HasAlpha(&alpha)) && alpha)
        return nullptr;
    }
    return &r;
  }
  return nullptr;
}

// AddRef supplies the one reference that Adopt takes over, so the wrapper goes away with the last
// COM pointer to it. Leaving out either half would unbalance the count.
TComPtr<::IStream> Wrap(IStream* stream) {
  auto* wrapper = new CStreamWrapper(stream);
  wrapper->AddRef();
  return TComPtr<::IStream>::Adopt(wrapper);
}

// A decoder of the stream's file. A stream that holds the whole file in one buffer is decoded in
// place (the decoder lives only within the call that makes it); others are read into a copy.
HRESULT MakeDecoder(IStream* stream, WICDecodeOptions options, IWICBitmapDecoder** decoder) {
  // The buffer is used when it covers the whole stream. A 5000-byte stream that offers 4096 bytes
  // goes through the wrapper instead, since decoding the buffer would cut the file short.
  // `options` applies to the wrapper path alone.
  uint64_t count = 0;
  const uint8_t* data = stream->GetBuffer(count, 0);
  if (data && count == stream->GetSize() && count <= std::numeric_limits<size_t>::max())
    return Platform::Wic::CreateDecoderFromMemory(data, static_cast<size_t>(count), decoder);
  TComPtr<::IStream> com = Wrap(stream);
  return Platform::Wic::CreateDecoderFromStream(com.Get(), options, decoder);
}

// The source in premultiplied B, G, R, A, or null when no converter takes it.
TComPtr<IWICBitmapSource> ToPBGRA(IWICImagingFactory* factory, IWICBitmapSource* source) {
  // The converter reads from `source` as its pixels are asked for, so success here means that the
  // format pair is accepted, not that the pixels have been decoded.
  TComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.ReleaseAndGetAddressOf())) || !converter ||
      FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeMedianCut)))
    return nullptr;
  return converter;
}

// A colour context of the profile in `stream`: the stream's own memory when it holds the whole
// profile, else the profile read after a rewind. None when the bytes make no profile.
TComPtr<IWICColorContext> ContextOf(IWICImagingFactory* factory, IStream* stream) {
  const uint64_t size = stream->GetSize();
  // The colour library takes a profile counted in 32 bits.
  if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return nullptr;
  uint64_t count = 0;
  const uint8_t* bytes = stream->GetBuffer(count, 0);
  // Declared outside the branch because `bytes` may point into it until the context has been
  // initialised.
  tq_array<uint8_t> copy;
  if (!bytes || count < size) {
    copy.Resize(static_cast<uint32_t>(size), false);
    copy.SetCount(static_cast<uint32_t>(size));
    // The same profile stream comes back for each frame of a multi-frame image. Without the rewind
    // a second read would start at the end, come up short and leave that frame unmanaged.
    stream->Rewind();
    if (stream->Read(copy.Data(), static_cast<uint32_t>(size)) != size) return nullptr;
    bytes = copy.Data();
  }
  TComPtr<IWICColorContext> context;
  if (FAILED(factory->CreateColorContext(context.ReleaseAndGetAddressOf())) || !context ||
      FAILED(context->InitializeFromMemory(bytes, static_cast<uint32_t>(size))))
    return nullptr;
  return context;
}

}  // namespace

// Failure does not throw: the object exists with a null m_factory, and the methods that need it
// test for that.
CWICLibrary::CWICLibrary() {
  if (FAILED(WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, m_factory.ReleaseAndGetAddressOf())) ||
      !m_factory) {
    // Cleared even if the failed call stored something, so that null is the single sign of a
    // missing factory.
    m_factory = nullptr;
    LogNoFactory();
  }
}

CWICLibrary::~CWICLibrary() = default;

// Makes a new factory on each call, independent of m_factory; the result is null, after a log
// entry, when creation fails.
TComPtr<IWICImagingFactory> CWICLibrary::CreateImagingFactory() {
  TComPtr<IWICImagingFactory> factory;
  if (FAILED(WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, factory.ReleaseAndGetAddressOf())) ||
      !factory) {
    LogNoFactory();
    return nullptr;
  }
  return factory;
}

// `alphaOnly` selects one byte a pixel, otherwise four premultiplied ones. A missing factory and a
// refused size both come back as null, so the caller has to test the result.
TComPtr<IWICBitmap> CWICLibrary::CreateWICBitmap(uint32_t width, uint32_t height, bool alphaOnly) {
  if (!m_factory) return nullptr;
  TComPtr<IWICBitmap> bitmap;
  const WICPixelFormatGUID& format = alphaOnly ? GUID_WICPixelFormat8bppAlpha : GUID_WICPixelFormat32bppPBGRA;
  if (FAILED(m_factory->CreateBitmap(width, height, format, WICBitmapCacheOnDemand,
                                     bitmap.ReleaseAndGetAddressOf())))
    return nullptr;
  return bitmap;
}

// Expects 32-bit premultiplied B, G, R, A and does not check the source's format. It reads a row
// at a time, undoes the premultiplication when alpha is kept, and stores in the byte order asked
// for. It works without m_factory.
ISmartPtr<IBitmapDataEx> CWICLibrary::BitmapFromPBGRA(IWICBitmapSource* source, bool noAlpha, bool bgrOrder) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  uint32_t width = 0, height = 0;
  if (FAILED(source->GetSize(&width, &height))) ThrowEngineError(ErrorInvalidFormat);
  // One row of the source must be addressable by the platform's 32-bit strides.
  const uint64_t stride = uint64_t{width} * 4;
  // The widest row that passes is 536870911 pixels; one more gives a stride of 2147483648, past
  // the signed 32-bit range. Height has the same limit because it becomes a signed WICRect
  // coordinate. The pixel product is formed in 64 bits, so it cannot wrap before it meets the
  // budget.
  if (stride > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max() ||
      uint64_t{width} * height > Filters::GetPixelLimit()) {
    ThrowEngineError(ErrorOutOfMemory);
  }
  double dpiX = 96, dpiY = 96;
  // A failed call may have written something into dpiX, hence the reset to 96. The engine bitmap
  // has a single resolution, and the horizontal one is used.
  if (FAILED(source->GetResolution(&dpiX, &dpiY))) dpiX = 96;
  const uint32_t format = noAlpha ? (bgrOrder ? BitmapBGR : BitmapRGB) : (bgrOrder ? BitmapBGRA : BitmapRGBA);
  ISmartPtr<CStreamBitmap> bitmap =
      CStreamBitmap::CreateEmpty(width, height, format, CStreamBitmap::DecodedMemoryLimit());
  bitmap->SetResolutionExact(dpiX);
  // An empty image keeps its size and resolution but has no rows to copy, so the source is not
  // asked for any.
  if (width == 0 || height == 0) return bitmap;
  tq_array<uint8_t> row;
  row.Resize(static_cast<uint32_t>(stride), false);
  row.SetCount(static_cast<uint32_t>(stride));
  // Positions of red and blue within an output pixel; green is at 1 in both orders.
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
      // Premultiplied colours are taken as they stand, which is the picture shown over black:
      // half-transparent white becomes mid grey. The output pixel is three bytes here, so `out`
      // moves by 3 and not by 4.
      if (noAlpha) {
        out[red] = colour[0], out[1] = colour[1], out[blue] = colour[2];
        out += 3;
        continue;
      }
      // With zero alpha the colour cannot be recovered and the division below would be by zero, so
      // a fixed colour is stored.
      if (a == 0) {
        colour[0] = colour[1] = colour[2] = 255;  // transparent white
      } else if (a != 255) {
        // Undoes the premultiplication, rounding down: 64 at alpha 128 gives 64 * 255 / 128 = 127.
        // A premultiplied component does not exceed its alpha, which keeps the quotient within
        // 255.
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

// Finds a format that the engine stores, converting at most once after any colour management, then
// copies pixels and palette. With a profile the managed pixels are premultiplied, a format absent
// from kReadFormats, so they pass through FallbackTarget and end as BitmapRGBA whatever the frame
// held.
ISmartPtr<IBitmapDataEx> CWICLibrary::BitmapFromSource(IWICBitmapSource* source, IStream* profile) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (!m_factory) ThrowEngineError(ErrorInvalidFormat);
  TComPtr<IWICBitmapSource> from(source);
  if (profile) {
    from = ManageColour(source, profile);
    if (!from) ThrowEngineError(ErrorInvalidFormat);
  }
  uint32_t width = 0, height = 0;
  if (FAILED(from->GetSize(&width, &height))) ThrowEngineError(ErrorInvalidFormat);
  WICPixelFormatGUID format;
  const ReadFormat* read = LookUp(m_factory.Get(), from.Get(), &format);
  // `format` was filled in by LookUp and names what could not be read directly.
  if (!read) {
    const WICPixelFormatGUID* target = FallbackTarget(format);
    TComPtr<IWICFormatConverter> converter;
    if (!target || FAILED(m_factory->CreateFormatConverter(converter.ReleaseAndGetAddressOf())) ||
        FAILED(converter->Initialize(from.Get(), *target, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
      ThrowEngineError(ErrorInvalidFormat);
    from = converter;
    // Looked up again because code, bit count and swap must describe the converter's output, not
    // the frame's.
    read = LookUp(m_factory.Get(), from.Get(), &format);
    if (!read) ThrowEngineError(ErrorInvalidFormat);
  }
  // Sizes in 64 bits from the row length, checked before anything is allocated.
  const uint64_t rowBytes = (uint64_t{width} * read->bits + 7) / 8;
  // Rows round up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The budget is
  // divided by the width instead of multiplying the sizes, and a zero width skips that division.
  if (rowBytes > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max() ||
      (width && uint64_t{height} > Filters::GetPixelLimit() / width))
    ThrowEngineError(ErrorOutOfMemory);
  double dpiX = 96, dpiY = 96;
  if (FAILED(from->GetResolution(&dpiX, &dpiY))) dpiX = 96;
  ISmartPtr<CStreamBitmap> bitmap =
      CStreamBitmap::CreateEmpty(width, height, read->code, CStreamBitmap::DecodedMemoryLimit());
  bitmap->SetResolutionExact(dpiX);
  // A bitmap in one buffer takes the whole image in one request, which a decoder's frame fills
  // in place; the rows of a bitmap kept elsewhere go through a band of them at a time.
  uint8_t* pixels = width && height ? bitmap->GetBuffer() : nullptr;
  const uint64_t imageBytes = rowBytes * height;
  // An image past 4 GB takes the band path even when it lies in one buffer, since CopyPixels
  // counts its buffer in 32 bits.
  if (pixels && imageBytes <= std::numeric_limits<uint32_t>::max()) {
    if (FAILED(from->CopyPixels(nullptr, static_cast<uint32_t>(rowBytes), static_cast<uint32_t>(imageBytes),
                                pixels)))
      ThrowEngineError(ErrorInvalidFormat);
    // Swapped formats have 24 or 32 bits, so rows have no padding and the loop can run across row
    // ends: at 5 pixels of 3 bytes the second row starts at byte 15, exactly pixel 5.
    if (read->swap) {
      const uint64_t step = read->bits / 8;
      for (uint8_t *p = pixels, *end = pixels + imageBytes; p + 2 < end; p += step) std::swap(p[0], p[2]);
    }
  } else if (width && height) {
    // About 1 MB a band: the file system takes large writes in large pieces of its cache, and
    // per piece is where writing a file costs most.
    const uint32_t band = static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{1} << 20) / rowBytes));
    tq_array<uint8_t> buffer;
    // A row of 3000 bytes gives bands of 1048576 / 3000 = 349 rows, and a row above 1 MB is a band
    // of its own. Either way the band stays within the signed 32-bit range checked above, so the
    // casts below lose nothing.
    const uint64_t bandBytes = rowBytes * std::min(band, height);
    buffer.Resize(static_cast<uint32_t>(bandBytes), false);
    buffer.SetCount(static_cast<uint32_t>(bandBytes));
    // Each band is appended to the pixel stream as it comes.
    IStream* pixelStream = bitmap->GetStream();
    // These writes bypass GetRow and PutRow, so they depend on the stream holding its rows from
    // position 0, top row first, `rowBytes` apart.
    pixelStream->Seek(0, SeekFromStart);
    for (uint32_t y = 0; y < height;) {
      const uint32_t rows = std::min(band, height - y);
      const WICRect rect = {0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                            static_cast<int32_t>(rows)};
      const auto bytes = static_cast<uint32_t>(rowBytes * rows);
      if (FAILED(from->CopyPixels(&rect, static_cast<uint32_t>(rowBytes), bytes, buffer.Data())))
        ThrowEngineError(ErrorInvalidFormat);
      if (read->swap) {
        const uint64_t step = read->bits / 8;
        for (uint8_t *p = buffer.Data(), *end = p + bytes; p + 2 < end; p += step) std::swap(p[0], p[2]);
      }
      // A short write, such as on a full disk, is an error here, because the bands that follow
      // would otherwise land at the wrong offset.
      if (pixelStream->Write(buffer.Data(), bytes) != bytes) ThrowEngineError(ErrorInvalidUse);
      y += rows;
    }
  }
  // A source that has no palette, or an empty one, simply leaves the bitmap without any. Once
  // colours are reported, failing to read them is an error. This comes after the pixels and does
  // not change them.
  if (read->code & 0x300) {
    TComPtr<IWICPalette> palette;
    uint32_t count = 0;
    if (SUCCEEDED(m_factory->CreatePalette(palette.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(from->CopyPalette(palette.Get())) && SUCCEEDED(palette->GetColorCount(&count)) && count) {
      WICBitmapPaletteType type;
      // A palette of a predefined type is refused; the colours have to be the image's own.
      if (FAILED(palette->GetType(&type)) || type != WICBitmapPaletteTypeCustom)
        ThrowEngineError(ErrorInvalidFormat);
      // 256 entries cover the widest index, 8 bits, and GetColors is told the same limit, so
      // `actual` cannot run past either array.
      WICColor colors[256];
      uint32_t actual = 0;
      if (FAILED(palette->GetColors(256, colors, &actual))) ThrowEngineError(ErrorInvalidFormat);
      uint8_t bytes[256 * 4];
      const bool grey = (read->code & 0x100) != 0;
      for (uint32_t i = 0; i < actual; ++i) {
        if (grey) {
          // Keeps the lowest byte, the blue component, which for a grey equals the other two:
          // 0xFF404040 is stored as 0x40.
          bytes[i] = static_cast<uint8_t>(colors[i]);
        } else {
          std::memcpy(bytes + 4 * i, &colors[i], 4);  // B, G, R, A in memory
        }
      }
      // A palette of one colour (a plain image) is kept as two of it.
      if (actual == 1) std::memcpy(grey ? bytes + 1 : bytes + 4, bytes, grey ? 1 : 4), actual = 2;
      // The kind must match the packing above, one byte an entry for grey and four otherwise,
      // because the palette is read back by it.
      bitmap->SetPalette(grey ? BitmapGray8 : BitmapBGRA, actual, bytes);
    }
  }
  return bitmap;
}

// Returns the first frame, with later frames hanging from it as a chain of attachments in file
// order. Bad arguments and undecodable files throw, where DecodeToWICBitmap returns null for a
// null stream or a failed decoder.
ISmartPtr<IBitmapDataEx> CWICLibrary::DecodeStream(IStream* stream, IStream* profile) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  if (!m_factory) ThrowEngineError(ErrorInvalidFormat);
  TComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = MakeDecoder(stream, WICDecodeMetadataCacheOnDemand, decoder.ReleaseAndGetAddressOf());
  // Running out of memory is reported as such and not as a damaged file.
  if (hr == E_OUTOFMEMORY) ThrowEngineError(ErrorOutOfMemory);
  uint32_t count = 0;
  // The order matters: a failed `hr` stops the test before the decoder pointer is used.
  if (FAILED(hr) || FAILED(decoder->GetFrameCount(&count)) || count == 0)
    ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IBitmapDataEx> first, last;
  uint64_t pixels = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(i, frame.ReleaseAndGetAddressOf()))) ThrowEngineError(ErrorInvalidFormat);
    uint32_t w = 0, h = 0;
    if (FAILED(frame->GetSize(&w, &h))) ThrowEngineError(ErrorInvalidFormat);
    // The chain stays within the frame cap and the pixel budget; past either it ends here.
    pixels += uint64_t{w} * h;
    // `pixels` is a running total: with three frames of 10 by 10 the third is tested at 300. Frame
    // 0 is exempt, as BitmapFromSource checks its size itself and throws, while an excess later on
    // just shortens the chain.
    if (i > 0 && (i >= Platform::Wic::kMaxFrames || pixels > Filters::GetPixelLimit())) {
      LogLevel2("Image frames past the limit are left out.");
      break;
    }
    ISmartPtr<IBitmapDataEx> bitmap = BitmapFromSource(frame.Get(), profile);
    if (!first) {
      first = bitmap;
    } else {
      // Each bitmap holds a reference to the next, so the caller keeps the whole chain alive
      // through the first. EncodeBitmap follows the same links when it writes TIFF pages.
      last->SetAttachment(bitmap.Get());
    }
    last = bitmap;
  }
  return first;
}

// Decodes the first frame alone, to premultiplied B, G, R, A with or without a profile. A null
// result means no stream, no factory or an unreadable image, but a size past the pixel budget
// throws, so callers have to handle both.
TComPtr<IWICBitmap> CWICLibrary::DecodeToWICBitmap(IStream* stream, IStream* profile) {
  if (!stream || !m_factory) return nullptr;
  TComPtr<IWICBitmapDecoder> decoder;
  TComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(MakeDecoder(stream, WICDecodeMetadataCacheOnLoad, decoder.ReleaseAndGetAddressOf())) ||
      FAILED(decoder->GetFrame(0, frame.ReleaseAndGetAddressOf())))
    return nullptr;
  TComPtr<IWICBitmapSource> source =
      profile ? ManageColour(frame.Get(), profile) : ToPBGRA(m_factory.Get(), frame.Get());
  if (!source) return nullptr;
  uint32_t w = 0, h = 0;
  if (FAILED(source->GetSize(&w, &h))) return nullptr;
  // Tested before CreateBitmapFromSource, which is where memory for the whole picture is taken.
  if (w && uint64_t{h} > Filters::GetPixelLimit() / w) ThrowEngineError(ErrorOutOfMemory);
  TComPtr<IWICBitmap> bitmap;
  if (FAILED(
          m_factory->CreateBitmapFromSource(source.Get(), WICBitmapNoCache, bitmap.ReleaseAndGetAddressOf())))
    return nullptr;
  return bitmap;
}

// Uses m_factory without testing it; BitmapFromSource and DecodeToWICBitmap do so before they
// call. The result is null just when the plain conversion fails; any trouble with profiles or
// transforms gives the unmanaged pixels.
TComPtr<IWICBitmapSource> CWICLibrary::ManageColour(IWICBitmapSource* source, IStream* profile) {
  // Made first because it is the answer for each later failure, and also the second input offered
  // to the transform.
  TComPtr<IWICBitmapSource> converted = ToPBGRA(m_factory.Get(), source);
  if (!converted) return nullptr;
  TComPtr<IWICColorContext> from = ContextOf(m_factory.Get(), profile);
  // The destination profile is loaded on first need and kept for later calls. While loading fails
  // the member stays null, so the next call tries again.
  if (!m_destination) {
    ISmartPtr<IStream> srgb;
    try {
      if (CApp* app = CApp::Instance()) app->GetResourceStream(srgb, u"icm/rgb.icm");
    } catch (const IException&) {
      srgb.Reset();  // no package: the pixels pass unmanaged
    }
    if (srgb) m_destination = ContextOf(m_factory.Get(), srgb.Get());
  }
  if (!from || !m_destination) return converted;
  // The transform takes the frame in its own format where it reads it: CMYK is managed as the inks
  // its profile describes, not as the colours a plain conversion makes of them, and straight
  // alpha is not premultiplied twice. Other formats go to it converted.
  for (IWICBitmapSource* input : {source, converted.Get()}) {
    // A new transform for each input, so nothing of a refused Initialize carries over to the
    // second attempt.
    TComPtr<IWICColorTransform> transform;
    if (SUCCEEDED(m_factory->CreateColorTransformer(transform.ReleaseAndGetAddressOf())) && transform &&
        SUCCEEDED(
            transform->Initialize(input, from.Get(), m_destination.Get(), GUID_WICPixelFormat32bppPBGRA)))
      return transform;
  }
  // Without a transform the pixels pass unmanaged.
  return converted;
}

// Reads the first frame's headers and reports through the references. When the file cannot be
// opened they keep the caller's values, so these should be set beforehand. `resolution` may be
// null, otherwise it must have room for two doubles, horizontal then vertical.
void CWICLibrary::GetImageInfo(IStream* stream, uint32_t& width, uint32_t& height, uint32_t& format,
                               double* resolution) {
  if (!stream || !m_factory) return;
  TComPtr<IWICBitmapDecoder> decoder;
  TComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(MakeDecoder(stream, WICDecodeMetadataCacheOnLoad, decoder.ReleaseAndGetAddressOf())) ||
      FAILED(decoder->GetFrame(0, frame.ReleaseAndGetAddressOf())))
    return;
  WICPixelFormatGUID wic;
  if (SUCCEEDED(frame->GetPixelFormat(&wic))) {
    format = InfoCode(wic);
    if (format == 0) LogLevel2("Unknown pixel format.");
  }
  uint32_t w = 0, h = 0;
  if (SUCCEEDED(frame->GetSize(&w, &h))) width = w, height = h;
  double x = 96, y = 96;
  if (resolution && SUCCEEDED(frame->GetResolution(&x, &y))) resolution[0] = x, resolution[1] = y;
}

namespace {

// The writing format of an engine pixel code, else null.
const WICPixelFormatGUID* WritingFormat(uint32_t code) {
  // Mirrors the pairs in InfoCode in the opposite direction; a format added to one belongs in the
  // other. The default's null makes WriteFrame throw ErrorInvalidFormat.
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

// Turns a failed COM result into an engine exception, keeping memory exhaustion apart from other
// failures. Smart pointers and CEncodeTarget release what they hold as it unwinds.
void Check(HRESULT hr) {
  if (FAILED(hr)) ThrowEngineError(hr == E_OUTOFMEMORY ? ErrorOutOfMemory : ErrorInvalidFormat);
}

// The COM side of an engine stream the encoders write into, and the growth they cause.
class CEncodeTarget {
 public:
  explicit CEncodeTarget(IStream* stream) : m_wrapper(new CStreamWrapper(stream)) {
    m_wrapper->AddRef();
    // Measured before an encoder touches the stream, so that bytes already there are not counted
    // as output.
    m_start = Size();
  }
  ~CEncodeTarget() { m_wrapper->Release(); }
  // A copy would release the same wrapper reference a second time.
  CEncodeTarget(const CEncodeTarget&) = delete;
  CEncodeTarget& operator=(const CEncodeTarget&) = delete;

  ::IStream* Get() const { return m_wrapper; }
  // A stream that goes from 1000 to 5200 bytes reports 4200. This is growth in length, not bytes
  // written: output that overwrites existing content without lengthening the stream reports 0.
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
  // Leaving `colours` empty tells WriteFrame to set no palette.
  if (!palette || !bytes || bytes->Count() == 0) return;
  const bool grey = palette->GetKind() == BitmapGray8;
  const uint32_t entry = grey ? 1 : 4;
  // The smallest count wins: 64 bytes of four-byte entries hold 16 colours even if the palette
  // claims 20. The cap of 256 is the reach of an 8-bit index.
  const uint32_t count = std::min({palette->GetCount(), bytes->Count() / entry, 256u});
  colours.Resize(count, false);
  colours.SetCount(count);
  const uint8_t* in = bytes->Data();
  for (uint32_t i = 0; i < count; ++i, in += entry) {
    // WICColor holds alpha in its top byte and blue in its lowest. Grey 0x80 becomes 0xFF808080;
    // the bytes 10 20 30 FF become 0xFF302010.
    colours[i] = grey
                     ? 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[0]} << 8 | in[0]
                     : uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
  }
}

// Stores the pointer and does not copy the text, so the name must outlive the Write call; the
// callers pass literals.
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
    // Quality 0 to 100 becomes 0 to 1, so 85 is passed as 0.85. The cast comes before the
    // division, since integers would give 0 for anything below 100.
    value.vt = VT_R4, value.fltVal = static_cast<float>(quality) / 100;
    Check(options->Write(1, &name, &value));
  } else if (fileType == OS::ImageFileTIFF) {
    // Names and values are matched by index, so both arrays must keep the same order. The fax
    // compression is for one-bit grey; BitmapIndexed1 also has one bit but takes ZIP like the
    // other codes.
    const PROPBAG2 names[2] = {OptionName(u"TiffCompressionMethod"), OptionName(u"CompressionQuality")};
    VARIANT values[2];
    values[0].vt = VT_UI1,
    values[0].bVal = code == BitmapGray1 ? WICTiffCompressionCCITT4 : WICTiffCompressionZIP;
    values[1].vt = VT_R4, values[1].fltVal = static_cast<float>(quality) / 100;
    Check(options->Write(2, names, values));
  }
  // Options take effect here, so they have to be written beforehand, while size, resolution and
  // pixel format may be set only on an initialised frame.
  Check(frame->Initialize(options.Get()));
  Check(frame->SetSize(width, height));
  const double dpi = bitmap->GetResolution();
  Check(frame->SetResolution(dpi, dpi));
  // SetPixelFormat writes its answer into its argument. Passing a copy protects the shared format
  // constant and leaves both values for the comparison below.
  WICPixelFormatGUID asked = *format;
  Check(frame->SetPixelFormat(&asked));
  // A container that cannot hold the format answers another; the pixels then go through a
  // converter over a bitmap of them.
  const uint64_t rowBytes = CStreamBitmap::RowSize(code, width);
  if (rowBytes > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  tq_array<WICColor> colours;
  if (code < BitmapRGB) PaletteColours(bitmap, colours);
  TComPtr<IWICPalette> palette;
  if (colours.Count() != 0) {
    Check(factory->CreatePalette(palette.ReleaseAndGetAddressOf()));
    Check(palette->InitializeCustomColors(colours.Data(), colours.Count()));
  }
  if (asked == *format) {
    // The rows go to the frame as they are.
    if (palette) Check(frame->SetPalette(palette.Get()));
    // Rows are appended in call order, hence top to bottom. They are fetched singly because a
    // bitmap's rows need not lie in one block of memory.
    for (uint32_t y = 0; y < height; ++y) {
      Check(frame->WritePixels(1, static_cast<uint32_t>(rowBytes), static_cast<uint32_t>(rowBytes),
                               bitmap->GetRow(static_cast<int32_t>(y))));
    }
    bitmap->GetRow(-1);
    Check(frame->Commit());
    return;
  }
  TComPtr<IWICBitmap> source;
  Check(Platform::Wic::CreateBitmap(width, height, *format, source.ReleaseAndGetAddressOf()));
  if (!source) ThrowEngineError(ErrorInvalidFormat);
  // A bitmap without a positive resolution is treated as 96 dpi on this path.
  const double resolution = dpi > 0 ? dpi : 96;
  source->SetResolution(resolution, resolution);
  {
    // The enclosing block ends the lock before the palette is set and WriteSource reads the
    // bitmap.
    TComPtr<IWICBitmapLock> lock;
    Check(source->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()));
    if (!lock) ThrowEngineError(ErrorInvalidFormat);
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    Check(lock->GetStride(&stride));
    Check(lock->GetDataPointer(&size, &data));
    // The last row needs just its own bytes, not a full stride: three rows of 13 bytes at stride
    // 16 need 2 * 16 + 13 = 45. The rows are copied singly because the two row lengths may differ.
    if (!data || stride < rowBytes || uint64_t{stride} * (height - 1) + rowBytes > size)
      ThrowEngineError(ErrorInvalidFormat);
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(data + uint64_t{y} * stride, bitmap->GetRow(static_cast<int32_t>(y)), rowBytes);
    bitmap->GetRow(-1);
  }
  // The palette has to be in place before WriteSource, which converts index pixels through it.
  if (palette) Check(source->SetPalette(palette.Get()));
  Check(frame->WriteSource(source.Get(), nullptr));
  Check(frame->Commit());
}

const GUID& ContainerOf(int32_t fileType) {
  static const GUID* const kContainers[] = {&GUID_ContainerFormatBmp, &GUID_ContainerFormatJpeg,
                                            &GUID_ContainerFormatPng, &GUID_ContainerFormatTiff,
                                            &GUID_ContainerFormatGif, &GUID_ContainerFormatWmp};
  // Relies on the file type values running from 1 in the order of the array. There is no range
  // check here; EncodeBitmap makes it before calling.
  return *kContainers[fileType - 1];
}

}  // namespace

// Writes one frame, or for TIFF one for each bitmap in the attachment chain, and returns how much
// the stream grew. Quality must be 0 to 100 for every file type, though WriteFrame applies it to
// JPEG, JPEG XR and TIFF alone.
uint64_t CWICLibrary::EncodeBitmap(IBitmapDataEx* bitmap, IStream* stream, int32_t fileType,
                                   int32_t quality) {
  if (!bitmap || !stream || quality < 0 || quality > 100 || fileType < OS::ImageFileBMP ||
      fileType > OS::ImageFileJPEGXR)
    ThrowEngineError(ErrorInvalidParam);
  if (!m_factory) ThrowEngineError(ErrorInvalidFormat);
  // Declared before the encoder so that it is destroyed after it, which keeps the wrapper
  // available for as long as the encoder may write.
  CEncodeTarget target(stream);
  TComPtr<IWICBitmapEncoder> encoder;
  Check(m_factory->CreateEncoder(ContainerOf(fileType), nullptr, encoder.ReleaseAndGetAddressOf()));
  if (!encoder) ThrowEngineError(ErrorInvalidFormat);
  Check(encoder->Initialize(target.Get(), WICBitmapEncoderNoCache));
  if (fileType == OS::ImageFileGIF && bitmap->GetFormat() >= BitmapRGB) {
    // Colour becomes 256 palette colours through the engine's quantizer; where that conversion is
    // not available the encoder reduces the colours itself.
    ISmartPtr<IBitmapDataEx> indexed;
    try {
      indexed = bitmap->ConvertTo(BitmapIndexed8);
    } catch (const IException& e) {
      // Other errors, such as running out of memory, go on to the caller instead of being hidden
      // by the fallback.
      if (e.GetCode() != ErrorNotImplemented) throw;
    }
    WriteFrame(m_factory.Get(), encoder.Get(), indexed ? indexed.Get() : bitmap, fileType, quality);
  } else {
    WriteFrame(m_factory.Get(), encoder.Get(), bitmap, fileType, quality);
  }
  if (fileType == OS::ImageFileTIFF) {
    // Every bitmap of the chain a page, once: a chain that comes back to a written bitmap ends there.
    tq_array<IBitmapDataEx*> written;
    // Starting with the first bitmap is what ends a chain A to B to A after two pages. The list
    // holds plain pointers; the attachment references keep the pages alive.
    written.Append(bitmap);
    ISmartPtr<IRefObject> next = bitmap->GetAttachment();
    // The cast also ends the walk at an attachment that is not a bitmap, since attachments can be
    // any reference-counted object.
    while (auto* page = dynamic_cast<IBitmapDataEx*>(next.Get())) {
      bool seen = false;
      for (uint32_t i = 0; i < written.Count() && !seen; ++i) seen = written[i] == page;
      if (seen) break;
      WriteFrame(m_factory.Get(), encoder.Get(), page, fileType, quality);
      written.Append(page);
      next = page->GetAttachment();
    }
  }
  // Comes after the last frame's own commit and completes the file; measuring the growth earlier
  // could miss what it writes.
  Check(encoder->Commit());
  return target.Growth();
}

// Stores the bitmap's grey levels as the transparency of a PNG: white becomes opaque, black clear.
// The levels are gathered in an alpha-only WIC bitmap first, which a single frame then takes as
// its source.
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
  // Ruling out empty sizes also guarantees that each band below has at least one row, so `rows -
  // 1` cannot wrap.
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  TComPtr<IWICBitmap> alpha;
  Check(Platform::Wic::CreateBitmap(width, height, GUID_WICPixelFormat8bppAlpha,
                                    alpha.ReleaseAndGetAddressOf()));
  if (!alpha) ThrowEngineError(ErrorInvalidFormat);
  const double dpi = bitmap->GetResolution() > 0 ? bitmap->GetResolution() : 96;
  alpha->SetResolution(dpi, dpi);
  constexpr uint32_t kBandRows = 200;
  tq_array<uint8_t> band;
  // A picture of 3000 by 450 is handled in bands of 200, 200 and 50 rows with one buffer of 600000
  // bytes; a lower picture gets a buffer of its own height.
  const uint64_t bandBytes = uint64_t{width} * std::min(height, kBandRows);
  if (bandBytes > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  band.Resize(static_cast<uint32_t>(bandBytes), false);
  band.SetCount(static_cast<uint32_t>(bandBytes));
  for (uint32_t y = 0; y < height; y += kBandRows) {
    const uint32_t rows = std::min(kBandRows, height - y);
    // ReadGray brings all the accepted formats to one byte a pixel, index formats through their
    // palette, packed without gaps between rows.
    bitmap->ReadGray(0, y, width, rows, band.Data(), 1);
    const WICRect area = {0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                          static_cast<int32_t>(rows)};
    // Scoped to the loop body, so each band's lock is gone before the next is taken and before the
    // encoder reads the bitmap.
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
  // The output stream is wrapped only after all pixels have been gathered, so a failure up to here
  // leaves it unwritten.
  CEncodeTarget target(stream);
  TComPtr<IWICBitmapEncoder> encoder;
  Check(m_factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf()));
  if (!encoder) ThrowEngineError(ErrorInvalidFormat);
  Check(encoder->Initialize(target.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmapFrameEncode> frame;
  TComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), options.ReleaseAndGetAddressOf()));
  // The options are passed on unchanged, so the encoder's defaults apply.
  Check(frame->Initialize(options.Get()));
  Check(frame->WriteSource(alpha.Get(), nullptr));
  Check(frame->Commit());
  Check(encoder->Commit());
  return target.Growth();
}

}  // namespace TQ::Graphics
