// The stream bitmap's operations that make new images by moving or resampling pixels: stencils,
// crops by rectangle, quarter turns, scaling, building from R, G, B, A, and masks of another size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/color_service.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Graphics {

namespace {

constexpr uint32_t kTileSize = 1000;
// Scaled results of more pixels than this are not made.
constexpr double kMaxScaledPixels = 100e6;

bool IsGreyFormat(uint32_t format) {
  return format >= BitmapGray1 && format <= BitmapGray8 && (format & 0xF0) == 0x10;
}

// An engine byte array of n bytes.
void Size(tq_array<uint8_t>& bytes, uint64_t n) {
  if (n > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfMemory);
  bytes.Resize(static_cast<uint32_t>(n), false);
  bytes.SetCount(static_cast<uint32_t>(n));
}

// A rectangle value as a pixel index: limited to the unsigned range, NaN as 0.
uint32_t ToPixel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// Source sizes of the tiles along one side and the sizes they scale to.
struct TileSplit {
  uint32_t count;
  uint32_t last;    // source pixels of the last tile
  uint32_t scaled;  // destination pixels of a full tile
  uint32_t lastScaled;
  uint32_t total;

  TileSplit(uint32_t size, double factor) {
    count = size <= kTileSize ? 1 : 1 + (size - 201) / kTileSize;
    last = size - kTileSize * (count - 1);
    scaled = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(kTileSize * factor)));
    lastScaled = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(last * factor)));
    total = scaled * (count - 1) + lastScaled;
  }
  uint32_t At(uint32_t i) const { return i + 1 == count ? lastScaled : scaled; }
};

}  // namespace

void CStreamBitmap::ReadStencil(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
                                const ColorRecord& colour) {
  if (!IsGreyFormat(m_format)) ThrowEngineError(ErrorInvalidUse);
  ColorRecord rgb{};
  rgb.tag = ColorTagRGB8;
  CColor().Convert(colour, rgb);
  tq_array<uint8_t> samples;
  Size(samples, width);
  for (uint32_t j = 0; j < height; ++j) {
    if (width != 0) ReadGray(x, y + j, width, 1, samples.Data(), 1);
    uint8_t* line = out + uint64_t{j} * width * 4;
    for (uint32_t i = 0; i < width; ++i) {
      const uint32_t v = samples[i];
      line[4 * i] = MultiplyByAlpha(rgb.data[2], v);
      line[4 * i + 1] = MultiplyByAlpha(rgb.data[1], v);
      line[4 * i + 2] = MultiplyByAlpha(rgb.data[0], v);
      line[4 * i + 3] = static_cast<uint8_t>(v);
    }
  }
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::CropRect(const tq_rect& rect) {
  return Crop(ToPixel(rect.x), ToPixel(rect.y), ToPixel(rect.width), ToPixel(rect.height));
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::Rotate(int32_t angle) {
  if (angle != 90 && angle != 180 && angle != 270) ThrowEngineError(ErrorInvalidParam);
  const uint32_t bits = m_format & 0xF;
  const uint32_t pixelBits = bits * ((m_format & 0xF0) >> 4);
  if (pixelBits == 0 || m_width == 0 || m_height == 0) ThrowEngineError(ErrorInvalidUse);
  const bool turns = angle != 180;
  ISmartPtr<CStreamBitmap> turned = CopyWithSettings(turns ? m_height : m_width, turns ? m_width : m_height);
  // The source whole, for reading by columns.
  tq_array<uint8_t> copy;
  const uint8_t* pixels = GetBuffer();
  if (!pixels) {
    Size(copy, m_rowSize * m_height);
    for (uint32_t j = 0; j < m_height; ++j)
      std::memcpy(copy.Data() + j * m_rowSize, GetRow(static_cast<int32_t>(j)), m_rowSize);
    GetRow(-1);
    pixels = copy.Data();
  }
  const uint32_t W = m_width, H = m_height;
  const uint32_t bytes = pixelBits / 8;
  for (uint32_t r = 0; r < turned->m_height; ++r) {
    uint8_t* out = turned->GetRow(static_cast<int32_t>(r));
    if (pixelBits % 8 != 0) std::memset(out, 0, turned->m_rowSize);
    for (uint32_t c = 0; c < turned->m_width; ++c) {
      uint32_t sx, sy;
      if (angle == 90) {
        sx = r, sy = H - 1 - c;
      } else if (angle == 180) {
        sx = W - 1 - c, sy = H - 1 - r;
      } else {
        sx = W - 1 - r, sy = c;
      }
      const uint8_t* row = pixels + sy * m_rowSize;
      if (pixelBits % 8 == 0) {
        std::memcpy(out + uint64_t{c} * bytes, row + uint64_t{sx} * bytes, bytes);
      } else {
        PutPackedSample(out, c, bits, PackedSample(row, sx, bits));
      }
    }
    turned->PutRow(r);
  }
  turned->GetRow(-1);
  return turned;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::Scale(int32_t filterKind, double factor) {
  const double scaledWidth = m_width * factor;
  const double scaledHeight = m_height * factor;
  // Written so that NaN gives no result.
  if (!(scaledWidth >= 1) || !(scaledHeight >= 1) || !(scaledWidth * scaledHeight <= kMaxScaledPixels))
    return nullptr;
  const bool grey = IsGreyFormat(m_format);
  const uint32_t bits = m_format & 0xF;
  const TileSplit columns(m_width, factor);
  const TileSplit rows(m_height, factor);
  ISmartPtr<CStreamBitmap> scaled = CreateEmpty(columns.total, rows.total, grey ? m_format : BitmapRGB);
  CResizeEngine engine(filterKind);
  const uint32_t bpp = grey ? 8 : 32;
  const uint32_t channels = bpp / 8;
  const double levels = grey ? double((1u << bits) - 1) : 1;
  // The tiles' sizes make the result's; its pixels are those of one resize of the whole, so the
  // source is read once, a strip of rows at a time, and each row filtered as it comes.
  CRowFeedResize resize(engine.GetFilter(false), m_width, m_height, columns.total, rows.total, bpp);
  const uint32_t strip = std::max<uint32_t>(1, kTileSize * kTileSize / m_width);
  const auto put = [&](uint32_t y, const uint8_t* in) {
    uint8_t* out = scaled->GetRow(static_cast<int32_t>(y));
    for (uint32_t i = 0; i < columns.total; ++i) {
      const uint64_t x = i;
      if (!grey) {
        const uint8_t* p = in + 4 * uint64_t{i};
        out[3 * x] = MultiplyByAlpha(p[2], p[3]);
        out[3 * x + 1] = MultiplyByAlpha(p[1], p[3]);
        out[3 * x + 2] = MultiplyByAlpha(p[0], p[3]);
      } else if (bits == 8) {
        out[x] = in[i];
      } else {
        PutPackedSample(out, x, bits, static_cast<uint32_t>(std::floor(in[i] / (255 / levels) + 0.5)));
      }
    }
    scaled->PutRow(y);
  };
  const std::function<void(uint32_t, const uint8_t*)> sink = put;
  tq_array<uint8_t> source;
  for (uint32_t y = 0; y < m_height; y += strip) {
    const uint32_t count = std::min(strip, m_height - y);
    Size(source, uint64_t{m_width} * count * channels);
    if (grey) {
      ReadGray(0, y, m_width, count, source.Data(), 1);
    } else {
      ReadBGRA(0, y, m_width, count, source.Data(), nullptr);
    }
    resize.Feed(source.Data(), count, sink);
  }
  GetRow(-1);
  scaled->GetRow(-1);
  return scaled;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::FromRGBA(IBitmapDataEx* source, uint32_t format, bool invert,
                                                 bool grey) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (source->GetFormat() != BitmapRGBA) ThrowEngineError(ErrorInvalidUse);
  const bool greyTarget = IsGreyFormat(format);
  const uint32_t target = greyTarget ? format : grey ? BitmapGray8 : BitmapRGB;
  const uint32_t width = source->GetWidth(), height = source->GetHeight();
  ISmartPtr<CStreamBitmap> made = CreateEmpty(width, height, target);
  const uint32_t bits = greyTarget ? format & 0xF : 8;
  for (uint32_t j = 0; j < height; ++j) {
    const uint8_t* in = source->GetRow(static_cast<int32_t>(j));
    uint8_t* out = made->GetRow(static_cast<int32_t>(j));
    if (greyTarget && bits < 8) std::memset(out, 0, made->m_rowSize);
    for (uint64_t i = 0; i < width; ++i) {
      const uint8_t* p = in + 4 * i;
      if (target == BitmapRGB) {
        std::memcpy(out + 3 * i, p, 3);
        continue;
      }
      uint8_t y = Luma(p[0], p[1], p[2]);
      if (greyTarget && invert) y = static_cast<uint8_t>(~y);
      PutPackedSample(out, i, bits, y >> (8 - bits));
    }
    made->PutRow(j);
  }
  source->GetRow(-1);
  made->GetRow(-1);
  return made;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::MaskAtImageSize(IBitmapDataEx* mask) {
  const uint32_t maskWidth = mask->GetWidth(), maskHeight = mask->GetHeight();
  if (maskWidth == 0 || maskHeight == 0 || m_width == 0 || m_height == 0) ThrowEngineError(ErrorLibrary);
  if (!IsGreyFormat(mask->GetFormat())) ThrowEngineError(ErrorInvalidUse);
  // A mask whose sides are the same whole multiple of the image's, or the image's of the mask's,
  // is scaled by that factor in its own format.
  const bool grow = maskWidth < m_width;
  const uint32_t ratio = grow ? m_width / maskWidth : maskWidth / m_width;
  const double factor = grow ? ratio : 1.0 / ratio;
  if (std::ceil(maskWidth * factor) == m_width && std::ceil(maskHeight * factor) == m_height) {
    ISmartPtr<IBitmapDataEx> scaled = mask->Scale(4, factor);
    if (scaled && scaled->GetWidth() == m_width && scaled->GetHeight() == m_height) return scaled;
  }
  // Any other mask goes straight to the image's size with the bicubic filter, whatever the ratio of
  // the sizes: read once, a strip of rows at a time, so a large mask costs one pass over it.
  if (uint64_t{m_width} * m_height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CStreamBitmap> scaled = CreateEmpty(m_width, m_height, BitmapGray8);
  CResizeEngine engine(4);
  CRowFeedResize resize(engine.GetFilter(false), maskWidth, maskHeight, m_width, m_height, 8);
  const std::function<void(uint32_t, const uint8_t*)> sink = [&](uint32_t y, const uint8_t* row) {
    std::memcpy(scaled->GetRow(static_cast<int32_t>(y)), row, m_width);
    scaled->PutRow(y);
  };
  const uint32_t strip = std::max<uint32_t>(1, kTileSize * kTileSize / maskWidth);
  tq_array<uint8_t> source;
  for (uint32_t y = 0; y < maskHeight; y += strip) {
    const uint32_t count = std::min(strip, maskHeight - y);
    Size(source, uint64_t{maskWidth} * count);
    mask->ReadGray(0, y, maskWidth, count, source.Data(), 1);
    resize.Feed(source.Data(), count, sink);
  }
  scaled->GetRow(-1);
  return scaled;
}

ISmartPtr<IBitmapDataEx> CStreamBitmap::CombineResampled(IBitmapDataEx* mask, int32_t filterKind) {
  const uint32_t width = std::max(m_width, mask->GetWidth());
  const uint32_t height = std::max(m_height, mask->GetHeight());
  // The result's bytes (four a pixel) are held to the pixel budget, checked in 64 bits before
  // anything of that size is allocated.
  if (uint64_t{width} * height * 4 > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  if (!IsGreyFormat(mask->GetFormat())) ThrowEngineError(ErrorInvalidUse);
  CResizeEngine engine(filterKind);
  ISmartPtr<CStreamBitmap> target = CreateEmpty(width, height, BitmapBGRA);
  // The image's colours without keys (the mask decides what shows) go into the result's rows
  // first, resampled as they are read; then each row of the mask, resampled alike, multiplies
  // them. Each source is read once, a strip of rows at a time.
  tq_array<uint8_t> source, scratch;
  {
    CRowFeedResize resize(engine.GetFilter(false), m_width, m_height, width, height, 32);
    const std::function<void(uint32_t, const uint8_t*)> colourRow = [&](uint32_t y, const uint8_t* row) {
      std::memcpy(target->GetRow(static_cast<int32_t>(y)), row, uint64_t{width} * 4);
      target->PutRow(y);
    };
    const uint32_t strip = std::max<uint32_t>(1, kTileSize * kTileSize / m_width);
    for (uint32_t y = 0; y < m_height; y += strip) {
      const uint32_t count = std::min(strip, m_height - y);
      Size(source, uint64_t{m_width} * count * 4);
      for (uint32_t j = 0; j < count; ++j)
        ReadRowBGRA(GetRow(static_cast<int32_t>(y + j)), 0, m_width,
                    source.Data() + uint64_t{j} * m_width * 4, scratch, false);
      resize.Feed(source.Data(), count, colourRow);
    }
    GetRow(-1);
  }
  const uint32_t maskWidth = mask->GetWidth(), maskHeight = mask->GetHeight();
  CRowFeedResize resize(engine.GetFilter(false), maskWidth, maskHeight, width, height, 8);
  const std::function<void(uint32_t, const uint8_t*)> alphaRow = [&](uint32_t y, const uint8_t* m) {
    uint8_t* out = target->GetRow(static_cast<int32_t>(y));
    for (uint64_t i = 0; i < width; ++i) {
      for (int k = 0; k < 3; ++k) out[4 * i + k] = MultiplyByAlpha(out[4 * i + k], m[i]);
      out[4 * i + 3] = m[i];
    }
    target->PutRow(y);
  };
  const uint32_t strip = std::max<uint32_t>(1, kTileSize * kTileSize / maskWidth);
  for (uint32_t y = 0; y < maskHeight; y += strip) {
    const uint32_t count = std::min(strip, maskHeight - y);
    Size(source, uint64_t{maskWidth} * count);
    mask->ReadGray(0, y, maskWidth, count, source.Data(), 1);
    resize.Feed(source.Data(), count, alphaRow);
  }
  target->GetRow(-1);
  return target;
}

}  // namespace Graphics
}  // namespace TQ
