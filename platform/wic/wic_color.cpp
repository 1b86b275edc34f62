// The imaging stand-in's colour contexts and colour transforms over Little CMS: a context holds an
// ICC profile (or names sRGB by its Exif colour-space number), and a transform is a bitmap source
// whose pixels are its source's, taken from one context's colours to another's with the perceptual
// intent, alpha copied as it is.

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/wic/wic_codec.h"

namespace TQ::Platform::Wic {

namespace {

// Profiles the colour library could not read: the context stays uninitialised.
constexpr HRESULT WINCODEC_ERR_BADPROFILE = WINCODEC_ERR_BADIMAGE;
// The Exif colour space that names sRGB.
constexpr uint32_t kExifSRGB = 1;

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

class CColorContext final : public TComObject<IWICColorContext> {
 public:
  HRESULT InitializeFromMemory(const uint8_t* buffer, uint32_t size) override {
    if (!buffer || size == 0) return E_INVALIDARG;
    if (m_type != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    // Only what the colour library reads as a profile is kept.
    if (!ProfileHandle(cmsOpenProfileFromMem(buffer, size))) return WINCODEC_ERR_BADPROFILE;
    try {
      m_bytes.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    m_type = WICColorContextProfile;
    return S_OK;
  }
  HRESULT InitializeFromExifColorSpace(uint32_t value) override {
    if (value != kExifSRGB) return E_INVALIDARG;
    if (m_type != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    m_type = WICColorContextExifColorSpace;
    return S_OK;
  }
  HRESULT GetType(WICColorContextType* type) override {
    if (!type) return E_INVALIDARG;
    *type = m_type;
    return S_OK;
  }
  HRESULT GetProfileBytes(uint32_t size, uint8_t* buffer, uint32_t* actual) override {
    if (!actual || (size && !buffer)) return E_INVALIDARG;
    if (m_type != WICColorContextProfile) return WINCODEC_ERR_NOTINITIALIZED;
    *actual = static_cast<uint32_t>(m_bytes.size());
    if (size) std::memcpy(buffer, m_bytes.data(), std::min<size_t>(size, m_bytes.size()));
    return S_OK;
  }

 private:
  WICColorContextType m_type = WICColorContextUninitialized;
  std::vector<uint8_t> m_bytes;
};

// The profile a context holds, opened; null when it holds none.
ProfileHandle OpenContext(IWICColorContext* context) {
  WICColorContextType type = WICColorContextUninitialized;
  if (FAILED(context->GetType(&type))) return nullptr;
  if (type == WICColorContextExifColorSpace) return ProfileHandle(cmsCreate_sRGBProfile());
  uint32_t size = 0;
  if (type != WICColorContextProfile || FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0)
    return nullptr;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  uint32_t read = 0;
  if (FAILED(context->GetProfileBytes(size, bytes.data(), &read)) || read != size) return nullptr;
  return ProfileHandle(cmsOpenProfileFromMem(bytes.data(), size));
}

// How the transform reads a source format: its samples in the colour library's 16-bit layout of
// the same order (8-bit samples are widened first, so that rounding happens once, at the end),
// whether they are 16 bits already, and whether they are
// premultiplied by alpha (divided by it before the transform) or carry alpha at all.
struct SourceLayout {
  const WICPixelFormatGUID* format;
  cmsUInt32Number type;
  bool wide;
  bool premultiplied;
  bool alpha;
};
const SourceLayout kSourceLayouts[] = {
    {&GUID_WICPixelFormat8bppGray, TYPE_GRAY_16, false, false, false},
    {&GUID_WICPixelFormat16bppGray, TYPE_GRAY_16, true, false, false},
    {&GUID_WICPixelFormat24bppRGB, TYPE_RGB_16, false, false, false},
    {&GUID_WICPixelFormat24bppBGR, TYPE_BGR_16, false, false, false},
    {&GUID_WICPixelFormat32bppBGR, TYPE_BGRA_16, false, false, false},
    {&GUID_WICPixelFormat32bppBGRA, TYPE_BGRA_16, false, false, true},
    {&GUID_WICPixelFormat32bppPBGRA, TYPE_BGRA_16, false, true, true},
    {&GUID_WICPixelFormat32bppRGBA, TYPE_RGBA_16, false, false, true},
    {&GUID_WICPixelFormat48bppRGB, TYPE_RGB_16, true, false, false},
    {&GUID_WICPixelFormat64bppRGBA, TYPE_RGBA_16, true, false, true},
    {&GUID_WICPixelFormat32bppCMYK, TYPE_CMYK_16, false, false, false},
    {&GUID_WICPixelFormat64bppCMYK, TYPE_CMYK_16, true, false, false},
};

// The destinations: 8-bit colour with or without alpha, premultiplied for PBGRA; the transform
// writes their 16-bit layout, rounded to 8 bits after.
struct DestinationLayout {
  const WICPixelFormatGUID* format;
  cmsUInt32Number type;
  bool premultiplied;
  bool alpha;
};
const DestinationLayout kDestinationLayouts[] = {
    {&GUID_WICPixelFormat32bppPBGRA, TYPE_BGRA_16, true, true},
    {&GUID_WICPixelFormat32bppBGRA, TYPE_BGRA_16, false, true},
    {&GUID_WICPixelFormat32bppRGBA, TYPE_RGBA_16, false, true},
    {&GUID_WICPixelFormat24bppRGB, TYPE_RGB_16, false, false},
    {&GUID_WICPixelFormat24bppBGR, TYPE_BGR_16, false, false},
};

uint32_t SamplesOf(cmsUInt32Number type) { return T_CHANNELS(type) + T_EXTRA(type); }

class CColorTransform final : public TComObject<IWICColorTransform> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, IWICColorContext* from, IWICColorContext* to,
                     REFWICPixelFormatGUID destination) override {
    if (!source || !from || !to) return E_INVALIDARG;
    if (m_source) return WINCODEC_ERR_WRONGSTATE;
    WICPixelFormatGUID format;
    if (HRESULT hr = source->GetPixelFormat(&format); FAILED(hr)) return hr;
    const SourceLayout* in = nullptr;
    for (const SourceLayout& l : kSourceLayouts)
      if (*l.format == format) in = &l;
    const DestinationLayout* out = nullptr;
    for (const DestinationLayout& l : kDestinationLayouts)
      if (*l.format == destination) out = &l;
    if (!in || !out) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    ProfileHandle input = OpenContext(from), output = OpenContext(to);
    if (!input || !output) return WINCODEC_ERR_NOTINITIALIZED;
    // The library refuses a layout whose channels are not the profile's colour space's.
    // Evaluated in full: the library's precalculated tables stray by several levels near the edge
    // of the gamut, and building them costs about as much as transforming a megapixel.
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | (in->alpha && out->alpha ? cmsFLAGS_COPY_ALPHA : 0);
    TransformHandle transform(
        cmsCreateTransform(input.get(), in->type, output.get(), out->type, INTENT_PERCEPTUAL, flags));
    if (!transform) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    m_transform = std::move(transform);
    m_in = in;
    m_out = out;
    m_inBits = BitsPerPixel(format);
    m_outBits = BitsPerPixel(destination);
    m_destination = destination;
    m_source = source;
    return S_OK;
  }
  HRESULT GetSize(uint32_t* w, uint32_t* h) override {
    return m_source ? m_source->GetSize(w, h) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    *format = m_destination;
    return S_OK;
  }
  HRESULT GetResolution(double* x, double* y) override {
    return m_source ? m_source->GetResolution(x, y) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) override {
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    uint32_t w = 0, h = 0;
    if (HRESULT hr = m_source->GetSize(&w, &h); FAILED(hr)) return hr;
    const WICRect r = rect ? *rect : WICRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || int64_t{r.X} + r.Width > w ||
        int64_t{r.Y} + r.Height > h)
      return E_INVALIDARG;
    if (r.Width == 0 || r.Height == 0) return S_OK;
    const uint32_t width = static_cast<uint32_t>(r.Width);
    const uint64_t outRow = uint64_t{width} * m_outBits / 8;
    const uint64_t inRow = uint64_t{width} * m_inBits / 8;
    if (!buffer || stride < outRow || uint64_t{stride} * (r.Height - 1) + outRow > bufferSize ||
        inRow > 0x7fffffffu)
      return E_INVALIDARG;
    try {
      const uint32_t inSamples = SamplesOf(m_in->type), outSamples = SamplesOf(m_out->type);
      std::vector<uint8_t> row(inRow);
      std::vector<uint16_t> wide(size_t{width} * inSamples), result(size_t{width} * outSamples);
      for (int32_t y = 0; y < r.Height; ++y) {
        const WICRect line = {r.X, r.Y + y, r.Width, 1};
        if (HRESULT hr = m_source->CopyPixels(&line, static_cast<uint32_t>(inRow),
                                              static_cast<uint32_t>(inRow), row.data());
            FAILED(hr))
          return hr;
        if (m_in->premultiplied) Unpremultiply(row.data(), width);
        if (m_in->wide) {
          std::memcpy(wide.data(), row.data(), inRow);
        } else {
          for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint16_t>(row[i] * 257u);
        }
        // Opaque unless alpha is copied from the source.
        if (m_out->alpha && !m_in->alpha) std::fill(result.begin(), result.end(), uint16_t{0xffff});
        cmsDoTransform(m_transform.get(), wide.data(), result.data(), width);
        uint8_t* out = buffer + size_t{stride} * y;
        for (size_t i = 0; i < result.size(); ++i)
          out[i] = static_cast<uint8_t>((result[i] * 255u + 32767u) / 65535u);
        if (m_out->premultiplied) Premultiply(out, width);
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  static void Unpremultiply(uint8_t* bgra, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, bgra += 4) {
      const uint32_t a = bgra[3];
      if (a == 0 || a == 255) continue;
      for (int i = 0; i < 3; ++i)
        bgra[i] = static_cast<uint8_t>(std::min(255u, (bgra[i] * 255u + a / 2) / a));
    }
  }
  static void Premultiply(uint8_t* bgra, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, bgra += 4) {
      const uint32_t a = bgra[3];
      if (a == 255) continue;
      for (int i = 0; i < 3; ++i) bgra[i] = static_cast<uint8_t>((bgra[i] * a + 127u) / 255u);
    }
  }

  TComPtr<IWICBitmapSource> m_source;
  TransformHandle m_transform;
  const SourceLayout* m_in = nullptr;
  const DestinationLayout* m_out = nullptr;
  uint32_t m_inBits = 0, m_outBits = 0;
  WICPixelFormatGUID m_destination{};
};

}  // namespace

HRESULT CreateColorContext(IWICColorContext** context) { return HandOut(new CColorContext(), context); }
HRESULT CreateColorTransformer(IWICColorTransform** transform) {
  return HandOut(new CColorTransform(), transform);
}

}  // namespace TQ::Platform::Wic
