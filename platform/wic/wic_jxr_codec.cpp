// JPEG XR reading and writing over libjxr, in a file of its own: the library's headers bring their
// own GUID, type names and macros, kept away from the stand-in's headers.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// clang-format off
// After the standard headers: it defines min and max as macros.
#include <JXRGlue.h>
// clang-format on

#include "platform/library_loader.h"
#include "platform/wic/wic_jxr.h"

namespace TQ::Platform::Wic {

namespace {

// The codec library, loaded on the first JPEG XR image read or written: most runs never meet one.
// The glue library links the codec itself, whose entry points it reaches too.
#define TQ_JXR_FUNCTIONS(X) \
  X(PKCreateCodecFactory)   \
  X(ImageStrDecTerm)
#define TQ_JXR_CONSTANTS(X)            \
  X(IID_PKImageWmpDecode)              \
  X(IID_PKImageWmpEncode)              \
  X(GUID_PKPixelFormatBlackWhite)      \
  X(GUID_PKPixelFormat8bppGray)        \
  X(GUID_PKPixelFormat16bppGray)       \
  X(GUID_PKPixelFormat16bppGrayHalf)   \
  X(GUID_PKPixelFormat32bppGrayFloat)  \
  X(GUID_PKPixelFormat24bppBGR)        \
  X(GUID_PKPixelFormat24bppRGB)        \
  X(GUID_PKPixelFormat32bppBGR)        \
  X(GUID_PKPixelFormat32bppBGRA)       \
  X(GUID_PKPixelFormat32bppPBGRA)      \
  X(GUID_PKPixelFormat32bppRGBA)       \
  X(GUID_PKPixelFormat48bppRGB)        \
  X(GUID_PKPixelFormat48bppRGBHalf)    \
  X(GUID_PKPixelFormat64bppRGBA)       \
  X(GUID_PKPixelFormat64bppRGBAHalf)   \
  X(GUID_PKPixelFormat128bppRGBFloat)  \
  X(GUID_PKPixelFormat128bppRGBAFloat) \
  X(GUID_PKPixelFormat32bppCMYK)       \
  X(GUID_PKPixelFormat64bppCMYK)

struct JxrApi {
  // The constants are the library's own variables: these members point at them.
#define TQ_JXR_POINTER(name) decltype(&::name) name;
  TQ_JXR_FUNCTIONS(TQ_JXR_POINTER)
  TQ_JXR_CONSTANTS(TQ_JXR_POINTER)
#undef TQ_JXR_POINTER
};

// Null when the library or one of its entry points cannot be found; no image is read or written
// then. Decoding runs in a child process: the library is loaded in the parent before it forks.
const JxrApi* Jxr() {
  static const JxrApi* api =
      OpenLibraryTable<JxrApi>("libjxrglue.so.0", nullptr, [](void* module, JxrApi& table) {
        bool ok = true;
#define TQ_JXR_BIND(name) ok = ok && BindSymbol(module, #name, table.name);
        TQ_JXR_FUNCTIONS(TQ_JXR_BIND)
        TQ_JXR_CONSTANTS(TQ_JXR_BIND)
#undef TQ_JXR_BIND
        return ok;
      });
  return api;
}

// The stream the encoder writes into: a growable buffer of ours, positions past its end allowed
// (the container goes back to fill in offsets).
struct BufferStream {
  std::vector<uint8_t>* bytes;
  size_t pos;
};

BufferStream* Of(WMPStream* me) { return static_cast<BufferStream*>(me->state.pvObj); }

ERR BufferClose(WMPStream** me) {
  if (me && *me) {
    delete Of(*me);
    delete *me;
    *me = nullptr;
  }
  return WMP_errSuccess;
}
Bool BufferEOS(WMPStream* me) { return Of(me)->pos >= Of(me)->bytes->size(); }
ERR BufferRead(WMPStream* me, void* pv, size_t cb) {
  BufferStream* b = Of(me);
  if (b->pos > b->bytes->size() || cb > b->bytes->size() - b->pos) return WMP_errBufferOverflow;
  std::memcpy(pv, b->bytes->data() + b->pos, cb);
  b->pos += cb;
  return WMP_errSuccess;
}
ERR BufferWrite(WMPStream* me, const void* pv, size_t cb) {
  BufferStream* b = Of(me);
  try {
    if (b->pos + cb > b->bytes->size()) b->bytes->resize(b->pos + cb);
  } catch (...) {
    return WMP_errOutOfMemory;
  }
  if (cb) std::memcpy(b->bytes->data() + b->pos, pv, cb);
  b->pos += cb;
  return WMP_errSuccess;
}
ERR BufferSetPos(WMPStream* me, size_t pos) {
  Of(me)->pos = pos;
  return WMP_errSuccess;
}
ERR BufferGetPos(WMPStream* me, size_t* pos) {
  *pos = Of(me)->pos;
  return WMP_errSuccess;
}

WMPStream* NewBufferStream(std::vector<uint8_t>& bytes) {
  auto* stream = new (std::nothrow) WMPStream();
  auto* state = new (std::nothrow) BufferStream{&bytes, 0};
  if (!stream || !state) {
    delete stream;
    delete state;
    return nullptr;
  }
  stream->state.pvObj = state;
  stream->fMem = TRUE;
  stream->Close = BufferClose;
  stream->EOS = BufferEOS;
  stream->Read = BufferRead;
  stream->Write = BufferWrite;
  stream->SetPos = BufferSetPos;
  stream->GetPos = BufferGetPos;
  return stream;
}

}  // namespace

// Rows of 8-bit grey (1 channel), R, G, B (3) or R, G, B, A (4), written as one JPEG XR image
// appended to `out`: 0 done, 1 failed, 2 out of memory.
int WriteJpegXR(uint32_t width, uint32_t height, uint32_t channels, std::vector<uint8_t>& rows, double dpiX,
                double dpiY, float quality, std::vector<uint8_t>& out) {
  const uint64_t stride = uint64_t{width} * channels;
  if (rows.size() != stride * height || stride > 0x7FFFFFFFu) return 1;
  std::vector<uint8_t> file;
  PKCodecFactory* factory = nullptr;
  PKImageEncode* encoder = nullptr;
  WMPStream* stream = nullptr;
  int hr = 1;
  const JxrApi* jxr = Jxr();
  if (!jxr || Failed(jxr->PKCreateCodecFactory(&factory, WMP_SDK_VERSION))) return 1;
  do {
    if (Failed(factory->CreateCodec(jxr->IID_PKImageWmpEncode, reinterpret_cast<void**>(&encoder))) ||
        !encoder)
      break;
    stream = NewBufferStream(file);
    if (!stream) {
      hr = 2;
      break;
    }
    CWMIStrCodecParam params;
    std::memset(&params, 0, sizeof params);
    params.cfColorFormat = channels == 1 ? Y_ONLY : YUV_444;
    params.bdBitDepth = BD_LONG;
    params.bfBitstreamFormat = FREQUENCY;
    params.sbSubband = SB_ALL;
    params.uAlphaMode = channels == 4 ? 2 : 0;
    // Quality 1 takes the finest step without overlap (within one level of the source); below it
    // the step grows as the quality falls.
    const float q = quality < 0 ? 0.9f : std::clamp(quality, 0.0f, 1.0f);
    params.uiDefaultQPIndex =
        q >= 1 ? 1 : static_cast<U8>(std::clamp(std::lround((1 - q) * 160) + 2, 2L, 255L));
    params.uiDefaultQPIndexAlpha = 1;
    params.olOverlap = q >= 1 ? OL_NONE : OL_ONE;
    if (Failed(encoder->Initialize(encoder, stream, &params, sizeof params))) break;
    stream = nullptr;  // the encoder closes it
    const PKPixelFormatGUID& format = channels == 1   ? *jxr->GUID_PKPixelFormat8bppGray
                                      : channels == 3 ? *jxr->GUID_PKPixelFormat24bppRGB
                                                      : *jxr->GUID_PKPixelFormat32bppRGBA;
    if (Failed(encoder->SetPixelFormat(encoder, format))) break;
    if (Failed(encoder->SetSize(encoder, static_cast<I32>(width), static_cast<I32>(height)))) break;
    encoder->SetResolution(encoder, static_cast<Float>(dpiX > 0 ? dpiX : 96),
                           static_cast<Float>(dpiY > 0 ? dpiY : 96));
    if (Failed(encoder->WritePixels(encoder, height, rows.data(), static_cast<U32>(stride)))) break;
    hr = 0;
  } while (false);
  if (encoder) encoder->Release(&encoder);
  if (stream) BufferClose(&stream);
  factory->Release(&factory);
  if (hr != 0) return hr;
  if (file.empty()) return 1;
  try {
    out.insert(out.end(), file.begin(), file.end());
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 0;
}

namespace {

// The stream the decoder reads: the file's bytes. The library reads whole packets of 8 KB
// whatever is left, so past the end it reads zeros.
struct ReadStream {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

ReadStream* ReadOf(WMPStream* me) { return static_cast<ReadStream*>(me->state.pvObj); }

ERR ReadClose(WMPStream** me) {
  if (me && *me) {
    delete ReadOf(*me);
    delete *me;
    *me = nullptr;
  }
  return WMP_errSuccess;
}
Bool ReadEOS(WMPStream* me) { return ReadOf(me)->pos >= ReadOf(me)->size; }
ERR ReadRead(WMPStream* me, void* pv, size_t cb) {
  ReadStream* r = ReadOf(me);
  const size_t left = r->pos < r->size ? r->size - r->pos : 0;
  const size_t n = cb < left ? cb : left;
  if (n) std::memcpy(pv, r->data + r->pos, n);
  if (cb > n) std::memset(static_cast<uint8_t*>(pv) + n, 0, cb - n);
  r->pos = n == cb ? r->pos + cb : r->size;
  return WMP_errSuccess;
}
ERR ReadWrite(WMPStream*, const void*, size_t) { return WMP_errFileIO; }
ERR ReadSetPos(WMPStream* me, size_t pos) {
  if (pos > ReadOf(me)->size) return WMP_errFileIO;
  ReadOf(me)->pos = pos;
  return WMP_errSuccess;
}
ERR ReadGetPos(WMPStream* me, size_t* pos) {
  *pos = ReadOf(me)->pos;
  return WMP_errSuccess;
}

WMPStream* NewReadStream(const uint8_t* data, size_t size) {
  auto* stream = new (std::nothrow) WMPStream();
  auto* state = new (std::nothrow) ReadStream{data, size, 0};
  if (!stream || !state) {
    delete stream;
    delete state;
    return nullptr;
  }
  stream->state.pvObj = state;
  stream->fMem = TRUE;
  stream->Close = ReadClose;
  stream->EOS = ReadEOS;
  stream->Read = ReadRead;
  stream->Write = ReadWrite;
  stream->SetPos = ReadSetPos;
  stream->GetPos = ReadGetPos;
  return stream;
}

// The library asserts on directory entries of unexpected types and counts (its metadata reader
// ends the process). The decoder is given a copy of the file whose directory keeps only the
// entries that decoding reads, each of the type and count it takes, with data inside the file:
// anything else in them refuses the file, and metadata entries are left out.
bool DecodingCopy(const uint8_t* data, size_t size, std::vector<uint8_t>& copy) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (size < 8 || data[0] != 'I' || data[1] != 'I' || data[2] != 0xBC) return false;
  const size_t ifd = u32(4);
  if (ifd < 8 || ifd > size || size - ifd < 2) return false;
  const uint32_t count = u16(ifd);
  if (count == 0 || (size - ifd - 2) / 12 < count) return false;
  struct Allowed {
    uint16_t tag;
    uint16_t types[2];  // the entry's type must be one of these
    uint32_t count;
    uint32_t most;  // of a value held in the entry
  };
  constexpr uint16_t kByte = 1, kShort = 3, kLong = 4, kFloat = 11;
  constexpr uint32_t kAny = 0xFFFFFFFFu;
  static const Allowed kAllowed[] = {
      {0xBC01, {kByte, kByte}, 16, kAny},  {0xBC02, {kShort, kLong}, 1, 7},  // orientation
      {0xBC04, {kShort, kLong}, 1, kAny},  {0xBC80, {kShort, kLong}, 1, kAny},
      {0xBC81, {kShort, kLong}, 1, kAny},  {0xBC82, {kFloat, kFloat}, 1, kAny},
      {0xBC83, {kFloat, kFloat}, 1, kAny}, {0xBCC0, {kShort, kLong}, 1, kAny},
      {0xBCC1, {kShort, kLong}, 1, kAny},  {0xBCC2, {kShort, kLong}, 1, kAny},
      {0xBCC3, {kShort, kLong}, 1, kAny},  {0xBCC4, {kByte, kByte}, 1, 3},
      {0xBCC5, {kByte, kByte}, 1, 3},  // bands left out
  };
  std::vector<uint8_t> kept;
  uint32_t seen = 0;  // one bit an allowed tag
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + size_t{i} * 12;
    const uint32_t tag = u16(entry), type = u16(entry + 2), n = u32(entry + 4);
    for (size_t k = 0; k < sizeof kAllowed / sizeof kAllowed[0]; ++k) {
      const Allowed& a = kAllowed[k];
      if (a.tag != tag) continue;
      if ((type != a.types[0] && type != a.types[1]) || n != a.count || (seen & (1u << k))) return false;
      seen |= 1u << k;
      const uint32_t bytes = n * (type == kShort ? 2 : type == kByte ? 1 : 4);
      if (bytes > 4 && (u32(entry + 8) > size || size - u32(entry + 8) < bytes)) return false;
      const uint32_t value = type == kByte    ? data[entry + 8]
                             : type == kShort ? u16(entry + 8)
                                              : u32(entry + 8);
      if (a.most != kAny && value > a.most) return false;
      kept.insert(kept.end(), data + entry, data + entry + 12);
    }
  }
  // Pixel format, size and the image's place are needed.
  if ((seen & 0x199) != 0x199) return false;
  try {
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint32_t keptCount = static_cast<uint32_t>(kept.size() / 12);
  copy[ifd] = static_cast<uint8_t>(keptCount);
  copy[ifd + 1] = 0;
  std::memcpy(copy.data() + ifd + 2, kept.data(), kept.size());
  std::memset(copy.data() + ifd + 2 + kept.size(), 0, 4);  // no further directory
  return true;
}

// The pixel formats read: the container's format, the format handed out (the same one, or for
// half and floating-point samples, 8-bit samples the library converts them to: linear
// light to sRGB, in the red-first order it writes for TIFF whatever the name of its target), and
// the decoded pixels' colour layout, depth and bits a pixel that the codestream must agree with.
struct KnownFormat {
  // The formats as members of the library's table.
  using Format = const PKPixelFormatGUID* JxrApi::*;
  Format format;
  JpegXRFormat handedOut;
  Format converted;  // null when handed out as decoded
  COLORFORMAT output;
  BITDEPTH_BITS depth;
  size_t bits;
  bool alpha;
};
const KnownFormat kKnownFormats[] = {
    {&JxrApi::GUID_PKPixelFormatBlackWhite, JpegXRFormat::BlackWhite, nullptr, Y_ONLY, BD_1, 1, false},
    {&JxrApi::GUID_PKPixelFormat8bppGray, JpegXRFormat::Gray8, nullptr, Y_ONLY, BD_8, 8, false},
    {&JxrApi::GUID_PKPixelFormat16bppGray, JpegXRFormat::Gray16, nullptr, Y_ONLY, BD_16, 16, false},
    {&JxrApi::GUID_PKPixelFormat24bppBGR, JpegXRFormat::BGR24, nullptr, CF_RGB, BD_8, 24, false},
    {&JxrApi::GUID_PKPixelFormat24bppRGB, JpegXRFormat::RGB24, nullptr, CF_RGB, BD_8, 24, false},
    {&JxrApi::GUID_PKPixelFormat32bppBGR, JpegXRFormat::BGR32, nullptr, CF_RGB, BD_8, 32, false},
    {&JxrApi::GUID_PKPixelFormat32bppBGRA, JpegXRFormat::BGRA32, nullptr, CF_RGB, BD_8, 32, true},
    {&JxrApi::GUID_PKPixelFormat32bppPBGRA, JpegXRFormat::PBGRA32, nullptr, CF_RGB, BD_8, 32, true},
    {&JxrApi::GUID_PKPixelFormat32bppRGBA, JpegXRFormat::RGBA32, nullptr, CF_RGB, BD_8, 32, true},
    {&JxrApi::GUID_PKPixelFormat48bppRGB, JpegXRFormat::RGB48, nullptr, CF_RGB, BD_16, 48, false},
    {&JxrApi::GUID_PKPixelFormat64bppRGBA, JpegXRFormat::RGBA64, nullptr, CF_RGB, BD_16, 64, true},
    {&JxrApi::GUID_PKPixelFormat32bppCMYK, JpegXRFormat::CMYK32, nullptr, CMYK, BD_8, 32, false},
    {&JxrApi::GUID_PKPixelFormat64bppCMYK, JpegXRFormat::CMYK64, nullptr, CMYK, BD_16, 64, false},
    {&JxrApi::GUID_PKPixelFormat16bppGrayHalf, JpegXRFormat::Gray8, &JxrApi::GUID_PKPixelFormat8bppGray,
     Y_ONLY, BD_16F, 16, false},
    {&JxrApi::GUID_PKPixelFormat32bppGrayFloat, JpegXRFormat::Gray8, &JxrApi::GUID_PKPixelFormat8bppGray,
     Y_ONLY, BD_32F, 32, false},
    {&JxrApi::GUID_PKPixelFormat48bppRGBHalf, JpegXRFormat::RGB24, &JxrApi::GUID_PKPixelFormat24bppRGB,
     CF_RGB, BD_16F, 48, false},
    {&JxrApi::GUID_PKPixelFormat128bppRGBFloat, JpegXRFormat::RGB24, &JxrApi::GUID_PKPixelFormat24bppRGB,
     CF_RGB, BD_32F, 128, false},
    {&JxrApi::GUID_PKPixelFormat64bppRGBAHalf, JpegXRFormat::RGBA32, &JxrApi::GUID_PKPixelFormat32bppBGRA,
     CF_RGB, BD_16F, 64, true},
    {&JxrApi::GUID_PKPixelFormat128bppRGBAFloat, JpegXRFormat::RGBA32, &JxrApi::GUID_PKPixelFormat32bppBGRA,
     CF_RGB, BD_32F, 128, true},
};

const KnownFormat* KnownFormatOf(PKImageDecode* decoder) {
  PKPixelFormatGUID format;
  if (Failed(decoder->GetPixelFormat(decoder, &format))) return nullptr;
  const JxrApi& jxr = *Jxr();
  for (const KnownFormat& known : kKnownFormats)
    if (IsEqualGUID(format, *(jxr.*known.format))) return &known;
  return nullptr;
}

// True when the codestream's colours and depth are those the container's pixel format holds.
bool Consistent(PKImageDecode* decoder, const KnownFormat& known) {
  const CWMImageInfo& info = decoder->WMP.wmiI;
  const CWMIStrCodecParam& coded = decoder->WMP.wmiSCP;
  if (info.cfColorFormat != known.output || info.bdBitDepth != known.depth || info.cBitsPerUnit != known.bits)
    return false;
  // Grey from grey codestreams, colour from YUV ones, inks from CMYK ones.
  switch (known.output) {
    case Y_ONLY:
      return coded.cfColorFormat == Y_ONLY && coded.cChannel == 1;
    case CF_RGB:
      return (coded.cfColorFormat == YUV_420 || coded.cfColorFormat == YUV_422 ||
              coded.cfColorFormat == YUV_444) &&
             coded.cChannel == 3;
    default:
      return coded.cfColorFormat == CMYK && coded.cChannel == 4;
  }
}

// A decoder over a file's bytes, released with everything it holds.
struct JpegXRDecoder {
  PKCodecFactory* factory = nullptr;
  PKImageDecode* decoder = nullptr;
  WMPStream* stream = nullptr;
  const KnownFormat* known = nullptr;
  ~JpegXRDecoder() {
    if (decoder) decoder->Release(&decoder);
    if (stream) ReadClose(&stream);
    if (factory) factory->Release(&factory);
  }
  // 0 open, 1 not a file the library reads, 2 out of memory.
  // `data` is a decoding copy (DecodingCopy).
  int Open(const uint8_t* data, size_t size) {
    const JxrApi* jxr = Jxr();
    if (!jxr || Failed(jxr->PKCreateCodecFactory(&factory, WMP_SDK_VERSION)) || !factory) return 1;
    if (Failed(factory->CreateCodec(jxr->IID_PKImageWmpDecode, reinterpret_cast<void**>(&decoder))) ||
        !decoder)
      return 1;
    stream = NewReadStream(data, size);
    if (!stream) return 2;
    if (Failed(decoder->Initialize(decoder, stream))) return 1;
    // The image must lie within the file, and its alpha plane start there: the reads past the end
    // give zeros, which would decode a cut file as if it were whole.
    const WmpDEMisc& parts = decoder->WMP.wmiDEMisc;
    if (parts.uImageByteCount == 0 || uint64_t{parts.uImageOffset} + parts.uImageByteCount > size ||
        (decoder->WMP.bHasAlpha && parts.uAlphaOffset >= size))
      return 1;
    // The whole image at full size, as stored.
    CWMImageInfo& info = decoder->WMP.wmiI;
    info.cThumbnailWidth = info.cWidth;
    info.cThumbnailHeight = info.cHeight;
    info.bSkipFlexbits = FALSE;
    info.cROILeftX = 0;
    info.cROITopY = 0;
    info.cROIWidth = info.cWidth;
    info.cROIHeight = info.cHeight;
    info.oOrientation = O_NONE;
    info.cPostProcStrength = 0;
    // The codestream must agree with the container's pixel format: the library decodes into
    // buffers laid out for the one and sized for the other.
    known = KnownFormatOf(decoder);
    if (!known || !Consistent(decoder, *known)) return 1;
    const bool alpha = known->alpha;
    // The library loses a decoder context on every image of interleaved alpha (alpha in the colour
    // bands rather than in a plane of its own): such files are refused.
    if (alpha && !decoder->WMP.bHasAlpha) return 1;
    decoder->WMP.wmiSCP.uAlphaMode = alpha ? 2 : 0;
    return 0;
  }
};

uint32_t BitsOf(JpegXRFormat format) {
  switch (format) {
    case JpegXRFormat::BlackWhite:
      return 1;
    case JpegXRFormat::Gray8:
      return 8;
    case JpegXRFormat::Gray16:
      return 16;
    case JpegXRFormat::BGR24:
    case JpegXRFormat::RGB24:
      return 24;
    case JpegXRFormat::RGB48:
      return 48;
    case JpegXRFormat::RGBA64:
    case JpegXRFormat::CMYK64:
      return 64;
    default:
      return 32;
  }
}

// 0 read, 1 refused.
int ReadImage(PKImageDecode* decoder, JpegXRImage* image) {
  const KnownFormat* known = KnownFormatOf(decoder);
  if (!known) return 1;
  image->format = known->handedOut;
  I32 width = 0, height = 0;
  if (Failed(decoder->GetSize(decoder, &width, &height)) || width <= 0 || height <= 0) return 1;
  image->width = static_cast<uint32_t>(width);
  image->height = static_cast<uint32_t>(height);
  Float x = 0, y = 0;
  if (!Failed(decoder->GetResolution(decoder, &x, &y)) && std::isfinite(x) && std::isfinite(y) && x > 0 &&
      y > 0) {
    image->dpiX = x;
    image->dpiY = y;
  }
  return 0;
}

int ReadImages(const uint8_t* data, size_t size, uint32_t maxImages, JpegXRImage* images, uint32_t* count) {
  *count = 0;
  JpegXRDecoder d;
  if (int result = d.Open(data, size); result != 0) return result;
  U32 frames = 0;
  if (Failed(d.decoder->GetFrameCount(d.decoder, &frames)) || frames == 0) return 1;
  for (U32 i = 0; i < frames && i < maxImages; ++i) {
    if (i > 0 && Failed(d.decoder->SelectFrame(d.decoder, i))) break;
    if (ReadImage(d.decoder, &images[i]) != 0) {
      if (i == 0) return 1;
      break;
    }
    *count = i + 1;
  }
  return 0;
}

int DecodeImage(const uint8_t* data, size_t size, uint32_t index, uint8_t* pixels, uint32_t stride,
                uint32_t height) {
  JpegXRDecoder d;
  if (int result = d.Open(data, size); result != 0) return result;
  if (index > 0 && Failed(d.decoder->SelectFrame(d.decoder, index))) return 1;
  JpegXRImage image;
  if (ReadImage(d.decoder, &image) != 0 || image.height != height) return 1;
  const uint64_t rowBytes = (uint64_t{image.width} * BitsOf(image.format) + 7) / 8;
  if (stride < rowBytes) return 1;
  // The library writes whole macroblocks of 16 x 16 pixels: it decodes into rows and a height
  // padded to them, and the image's part is copied out. A converted format is decoded first and
  // converted in place, so the rows hold a decoded pixel.
  const uint64_t decodedBits = std::max<uint64_t>(BitsOf(image.format), d.known->bits);
  const uint64_t paddedStride = ((uint64_t{image.width} + 15) / 16 * 16 * decodedBits + 7) / 8;
  const uint64_t paddedHeight = (uint64_t{image.height} + 15) / 16 * 16;
  if (paddedStride > 0x7FFFFFFFu) return 2;
  std::vector<uint8_t> decoded;
  try {
    decoded.resize(static_cast<size_t>(paddedStride * paddedHeight));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  const PKRect rect = {0, 0, static_cast<I32>(image.width), static_cast<I32>(image.height)};
  PKFormatConverter* converter = nullptr;
  if (d.known->converted) {
    char extension[] = ".tif";
    if (Failed(d.factory->CreateFormatConverter(&converter)) || !converter) return 1;
    if (Failed(converter->Initialize(converter, d.decoder, extension, *(Jxr()->*d.known->converted)))) {
      converter->Release(&converter);
      return 1;
    }
  }
  const ERR copied = converter
                         ? converter->Copy(converter, &rect, decoded.data(), static_cast<U32>(paddedStride))
                         : d.decoder->Copy(d.decoder, &rect, decoded.data(), static_cast<U32>(paddedStride));
  if (converter) converter->Release(&converter);
  if (Failed(copied)) {
    // Data that fails to decode leaves the decoding contexts open, which releasing the decoder
    // does not end.
    const JxrApi& jxr = *Jxr();
    if (d.decoder->WMP.ctxSC) jxr.ImageStrDecTerm(d.decoder->WMP.ctxSC);
    if (d.decoder->WMP.bHasAlpha && d.decoder->WMP.ctxSC_Alpha)
      jxr.ImageStrDecTerm(d.decoder->WMP.ctxSC_Alpha);
    d.decoder->WMP.ctxSC = nullptr;
    d.decoder->WMP.ctxSC_Alpha = nullptr;
    return 1;
  }
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(pixels + size_t{stride} * y, decoded.data() + paddedStride * y,
                static_cast<size_t>(rowBytes));
  return 0;
}

// The library is not safe on hostile data (it asserts, reads and writes through damaged tables):
// it runs in a child process that shares only the memory of its results, with its faults and
// signals its own, and a time limit. Sanitizer builds end the child quietly too.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

void QuietExit() { _exit(1); }

constexpr int kChildSeconds = 10;

// Runs `work` over `bytes` of shared memory in a child process: its result (0, 1 or 2), or 1 when
// the child crashed, was killed or ran out of time.
template <class Work>
int Isolated(size_t bytes, Work work, uint8_t** shared) {
  void* memory =
      mmap(nullptr, std::max<size_t>(bytes, 1), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 2;
  *shared = static_cast<uint8_t*>(memory);
  const pid_t child = fork();
  if (child < 0) {
    munmap(memory, std::max<size_t>(bytes, 1));
    *shared = nullptr;
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(s, SIG_DFL);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(QuietExit);
    alarm(kChildSeconds);
    _exit(work(static_cast<uint8_t*>(memory)));
  }
  int status = 0;
  timespec pause = {0, 50000};
  for (long waited = 0;; waited += pause.tv_nsec / 1000) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return 1;
    if (waited > kChildSeconds * 1000000L) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return 1;
    }
    nanosleep(&pause, nullptr);
    pause.tv_nsec = pause.tv_nsec < 2500000L ? pause.tv_nsec * 2 : 5000000L;
  }
  if (!WIFEXITED(status)) return 1;
  const int result = WEXITSTATUS(status);
  return result <= 2 ? result : 1;
}

struct SharedResults {
  uint32_t count;
  JpegXRImage images[1];
};

}  // namespace

int ReadJpegXRImages(const uint8_t* data, size_t size, uint32_t maxImages, JpegXRImage* images,
                     uint32_t* count) {
  *count = 0;
  if (maxImages == 0 || !Jxr()) return 1;
  // The directory is checked here: a file it refuses costs no child.
  std::vector<uint8_t> copy;
  if (!DecodingCopy(data, size, copy)) return 1;
  const size_t bytes = sizeof(SharedResults) + sizeof(JpegXRImage) * (maxImages - 1);
  uint8_t* shared = nullptr;
  const int result = Isolated(
      bytes,
      [&](uint8_t* memory) {
        auto* results = reinterpret_cast<SharedResults*>(memory);
        return ReadImages(copy.data(), copy.size(), maxImages, results->images, &results->count);
      },
      &shared);
  if (shared) {
    const auto* results = reinterpret_cast<const SharedResults*>(shared);
    if (result == 0 && results->count <= maxImages) {
      *count = results->count;
      std::copy_n(results->images, results->count, images);
    }
    munmap(shared, bytes);
  }
  return result == 0 && *count == 0 ? 1 : result;
}

int DecodeJpegXRImage(const uint8_t* data, size_t size, uint32_t index, uint8_t* pixels, uint32_t stride,
                      uint32_t height) {
  if (height == 0) return 0;
  if (!Jxr()) return 1;
  std::vector<uint8_t> copy;
  if (!DecodingCopy(data, size, copy)) return 1;
  const size_t bytes = size_t{stride} * height;
  uint8_t* shared = nullptr;
  const int result = Isolated(
      bytes,
      [&](uint8_t* memory) { return DecodeImage(copy.data(), copy.size(), index, memory, stride, height); },
      &shared);
  if (shared) {
    if (result == 0) std::memcpy(pixels, shared, bytes);
    munmap(shared, bytes);
  }
  return result;
}

}  // namespace TQ::Platform::Wic
