// Raster images of the PDF renderer: image XObjects, image masks painted with the fill paint,
// images with a soft mask or a mask image, and inline images. Pixels are read in tiles that fit
// the device's bitmap limit and the tile pixel budget, resampled to the device resolution where
// the device would scale them badly, and drawn into the image's unit square.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "engine/graphics/renderers/resampled_bitmap_drawer.h"
#include "engine/graphics/renderers/pdf/soft_mask.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ::Graphics {

namespace {

// Image space: y runs down from the first row.
constexpr D2D1_MATRIX_3X2_F kFlip = {1, 0, 0, -1, 0, 1};
constexpr D2D1_RECT_F kUnitSquare = {0, 0, 1, 1};

void LogSize(const char* text, uint32_t width, uint32_t height) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(6)) return;
  LogLine(log) << "TQ: " << text << width << " x " << height << "\n";
}

// Adds an image's weight to the block counter without wrapping.
void AddImageWeight(uint32_t& counter, uint64_t weight) {
  const uint64_t sum = uint64_t{counter} + weight;
  counter = sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(sum);
}

// Whether `rect` under `matrix` lies outside the page clip's device rectangle (never without
// one). A rectangle that maps to nothing finite is outside.
bool MissesPageClip(const PageClip& clip, const D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& matrix) {
  // Only a clip whose device rectangle was worked out can tell (printing pushes the clip without
  // one): any other draws every tile.
  if (!clip.hasRect || !clip.applied) return false;
  const D2D1_RECT_F r = TransformRectF(rect, matrix);
  if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom))
    return true;
  const tq_rect& c = clip.deviceRect;
  return r.right < c.x || r.left > c.x + c.width || r.bottom < c.y || r.top > c.y + c.height;
}

// Places the unit square (an image) on whole device pixels under a right-angle transform: an
// image thinner than a pixel paints the pixels it crosses.
void SnapUnitSquare(ID2D1RenderTarget* dc, TransformScope& snap) {
  D2D1_MATRIX_3X2_F device;
  dc->GetTransform(&device);
  D2D1_RECT_F snapped = kUnitSquare;
  if (SnapRect(snapped, device)) {
    const D2D1_MATRIX_3X2_F place = {
        snapped.right - snapped.left, 0, 0, snapped.bottom - snapped.top, snapped.left, snapped.top};
    snap.Set(D2D1::Multiply(place, device));
  }
}

// The decoded pixels of an image reduced by factorX × factorY where its data allows, or null
// when they cannot be had.
ISmartPtr<IBitmapDataEx> RasterOf(PDF::IRasterImage* image, uint32_t factorX, uint32_t factorY) {
  try {
    return image->GetReducedRaster(factorX, factorY);
  } catch (const CException&) {
    return nullptr;
  }
}

// An opacity-brush layer popped when the scope ends.
class CMaskLayer {
 public:
  explicit CMaskLayer(ID2D1RenderTarget* target) : m_target(target) {}
  ~CMaskLayer() { Pop(); }
  CMaskLayer(const CMaskLayer&) = delete;
  CMaskLayer& operator=(const CMaskLayer&) = delete;

  void Push(ID2D1Brush* brush, const D2D1_RECT_F& bounds = D2D1::InfiniteRect()) {
    Pop();
    PushLayer(brush, bounds);
  }
  // A layer for what is painted inside the unit square of the current transform. An aliased clip
  // to the square's device box, grown by two pixels or more on every side, keeps the layer (and
  // every pixel it composes) to the square's size without cutting into what is painted.
  void PushOverUnitSquare(ID2D1Brush* brush) {
    Pop();
    D2D1_MATRIX_3X2_F world;
    m_target->GetTransform(&world);
    float dpiX = 96, dpiY = 96;
    m_target->GetDpi(&dpiX, &dpiY);
    const double a = world._11 * dpiX / 96, b = world._12 * dpiY / 96;
    const double c = world._21 * dpiX / 96, d = world._22 * dpiY / 96;
    const double margin = 2 / std::min(std::fabs(a) + std::fabs(c), std::fabs(b) + std::fabs(d));
    if (std::isfinite(margin) && margin < 1e6) {
      const float m = static_cast<float>(margin);
      m_target->PushAxisAlignedClip({-m, -m, 1 + m, 1 + m}, D2D1_ANTIALIAS_MODE_ALIASED);
      m_clipped = true;
    }
    PushLayer(brush, D2D1::InfiniteRect());
  }
  void Pop() {
    if (m_pushed) m_target->PopLayer();
    if (m_clipped) m_target->PopAxisAlignedClip();
    m_pushed = m_clipped = false;
  }

 private:
  void PushLayer(ID2D1Brush* brush, const D2D1_RECT_F& bounds) {
    m_target->PushLayer(D2D1::LayerParameters(bounds, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                              D2D1::IdentityMatrix(), 1.0f, brush),
                        nullptr);
    m_pushed = true;
  }

  ID2D1RenderTarget* m_target;
  bool m_pushed = false;
  bool m_clipped = false;
};

// Pixels of one strip of rows read for a resize fed row by row.
constexpr uint64_t kStripPixels = 65536;

// Tile size of a width × height image: within the tile limit on each side and the pixel budget
// in area.
void TileSize(uint32_t width, uint32_t height, uint32_t limit, uint32_t& tw, uint32_t& th) {
  const uint64_t budget = ImageTilePixels();
  tw = std::min(width, limit);
  th = std::min(height, limit);
  if (th >= budget / tw) th = static_cast<uint32_t>(std::max<uint64_t>(1, budget / tw));
}

D2D1_RECT_F TileRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t width, uint32_t height) {
  return {static_cast<float>(x) / width, static_cast<float>(y) / height, static_cast<float>(x + w) / width,
          static_cast<float>(y + h) / height};
}

// Samples per pixel of an inline image's colour space (its base after an indexed palette).
uint32_t InlineComponents(const PDF::InlineImageInfo& info, PDF::IResources* resources) {
  if (info.isMask) return 1;
  const std::string_view name(info.colorSpace.data(), info.colorSpace.size());
  if (name == "DeviceGray" || name == "CalGray") return 1;
  if (name == "DeviceRGB" || name == "CalRGB" || name == "Lab") return 3;
  if (name == "DeviceCMYK") return 4;
  ISmartPtr<PDF::ICSTransformer> space = resources->GetColorSpaceByName(name);
  if (!space || space->GetComponentCount() == 0) ThrowEngineError(ErrorInvalidFormat);
  return space->GetComponentCount();
}

// The samples of columns x … x + w and rows y … y + h of an inline image whose rows hold
// `rowBytes` bytes, as rows of their own starting on a byte; data missing at the end reads as 0.
void ReadInlineTile(IStream* data, uint64_t rowBytes, uint32_t bitsPerPixel, uint32_t x, uint32_t y,
                    uint32_t w, uint32_t h, std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
  const uint64_t firstBit = uint64_t{x} * bitsPerPixel;
  const uint32_t shift = static_cast<uint32_t>(firstBit % 8);
  const uint64_t tileRowBytes = (uint64_t{w} * bitsPerPixel + 7) / 8;
  const uint64_t readBytes = (shift + uint64_t{w} * bitsPerPixel + 7) / 8;
  uint8_t* tile = GrowPixelBuffer(out, tileRowBytes * h);
  uint8_t* segment = GrowPixelBuffer(row, readBytes + 1);
  const uint64_t size = data ? data->GetSize() : 0;
  for (uint32_t j = 0; j < h; ++j) {
    const uint64_t offset = (uint64_t{y} + j) * rowBytes + firstBit / 8;
    std::memset(segment, 0, readBytes + 1);
    if (offset < size) {
      data->Seek(offset, SeekFromStart);
      const uint64_t available = std::min(readBytes, size - offset);
      data->Read(segment, static_cast<uint32_t>(available));
    }
    uint8_t* target = tile + j * tileRowBytes;
    if (shift == 0) {
      std::memcpy(target, segment, tileRowBytes);
    } else {
      for (uint64_t i = 0; i < tileRowBytes; ++i)
        target[i] = static_cast<uint8_t>((segment[i] << shift) | (segment[i + 1] >> (8 - shift)));
    }
  }
}

}  // namespace

void CD2DRendererPDF::DrawImageXObject(PDF::IXOImageEx* image, uint32_t& counter) {
  if (!m_deviceContext) ThrowPlatformError(E_POINTER);
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  PDFGraphicsState& state = *m_states.current;
  if (MissesPageClip(m_pageClip, kUnitSquare, state.ctm)) return;
  // An image that its mask takes away entirely draws nothing, which the status tells.
  if (state.softMask && state.softMask->empty) AddStatus(DrawStatusMask);
  {
    const D2D1_RECT_F reach = TransformRectF(kUnitSquare, state.ctm);
    LayerScope softMask(dc, state.softMask.Get(), &reach);
    TransformScope flip(dc, kFlip);
    TransformScope snap(dc);
    if (m_glyphProcDepth == 0 && !(m_flags & RenderFlagNoSnap)) SnapUnitSquare(dc, snap);
    try {
      if (image->IsImageMask()) {
        ID2D1Brush* brush = state.fill.GetBrush(dc, CurrentResources(), m_patternBase, this, m_settings);
        TComPtr<ID2D1SolidColorBrush> solid;
        if ((m_flags & RenderFlagFlattenMasks) && brush)
          brush->QueryInterface(solid.ReleaseAndGetAddressOf());
        // The colour path reads the mask at its own size, four bytes a pixel a tile at a time; a
        // mask past the pixel budget goes through its device-sized coverage instead.
        if (solid && uint64_t{image->GetWidth()} * image->GetHeight() <= Filters::GetPixelLimit()) {
          const D2D1_COLOR_F c = solid->GetColor();
          ColorRecord colour{};
          colour.tag = ColorTagRGB8;
          colour.data[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255);
          colour.data[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255);
          colour.data[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255);
          colour.data[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255);
          DrawImage(dc, image, &colour);
        } else {
          DrawImageMask(image);
        }
      } else {
        DrawImage(dc, image, nullptr);
      }
    } catch (const CException&) {
      // One image that cannot be prepared is left out; the page goes on.
      AddStatus(DrawStatusImage);
    }
    // Data whose decoder gave up part-way draws what was decoded, and counts as a failed image.
    if (image->IsIncomplete()) AddStatus(DrawStatusImage);
  }
  const int32_t family = image->GetColorFamily();
  const uint32_t shift = family == PDF::FamilyDeviceCMYK || family == PDF::FamilyCalCMYK ? 4 : 6;
  AddImageWeight(counter, ((uint64_t{image->GetWidth()} * image->GetHeight()) >> shift) + 4);
}

namespace {

// True when the image's samples are drawn larger than a device pixel but less than four device
// pixels wide and high.
bool EnlargedLessThanFourTimes(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F& device, uint32_t width,
                               uint32_t height) {
  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);
  const double sx = std::hypot(device._11, device._12) * dpiX / (96.0 * width);
  const double sy = std::hypot(device._21, device._22) * dpiY / (96.0 * height);
  return sx > 1 && sy > 1 && sx < 4 && sy < 4;
}

}  // namespace

void CD2DRendererPDF::DrawImage(ID2D1RenderTarget* deviceContext, PDF::IXOImageEx* image,
                                const ColorRecord* colour) {
  if (!deviceContext) ThrowPlatformError(E_POINTER);
  uint32_t width = image->GetWidth(), height = image->GetHeight();
  if (width == 0 || height == 0) return;
  LogSize("Tile PDF image: ", width, height);
  AntialiasScope antialias(deviceContext, D2D1_ANTIALIAS_MODE_ALIASED, m_glyphProcDepth == 0);
  D2D1_MATRIX_3X2_F device;
  deviceContext->GetTransform(&device);

  ISmartPtr<IBitmapDataEx> tileMask;
  ISmartPtr<IBitmapDataEx> bitmap;
  bool flattened = false;
  CMaskLayer maskLayer(deviceContext);
  PDF::IRasterImage* mask = image->GetMaskImage();
  if (mask) {
    const uint32_t mw = mask->GetWidth(), mh = mask->GetHeight();
    uint32_t mfx = 1, mfy = 1;
    ImageReduction(mw, mh, device, mfx, mfy);
    ISmartPtr<IBitmapDataEx> maskBitmap = RasterOf(mask, mfx, mfy);
    if (!maskBitmap) {
      AddStatus(DrawStatusMask);
    } else if (mw == width && mh == height) {
      tileMask = maskBitmap;
    } else if ((m_flags & RenderFlagFlattenMasks) &&
               uint64_t{std::max(width, mw)} * std::max(height, mh) * 4 <= Filters::GetPixelLimit()) {
      // The combined bitmap has the larger width and the larger height of the two, four bytes a
      // pixel; past the pixel budget in bytes the mask goes through a layer instead.
      try {
        bitmap = image->GetMaskedRaster(m_settings.filterKind);
      } catch (const CException&) {
        bitmap = nullptr;
      }
      if (bitmap) {
        flattened = true;
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
        LogSize("Flatten PDF image & mask: ", width, height);
      }
    } else {
      TComPtr<ID2D1BitmapBrush> brush = MakeMaskBitmapBrush(mask, device, 1, 1);
      if (!brush) {
        AddStatus(DrawStatusMask);
      } else {
        maskLayer.PushOverUnitSquare(brush.Get());
      }
    }
  }
  if (!flattened) {
    uint32_t fx = 1, fy = 1;
    ImageReduction(width, height, device, fx, fy);
    bitmap = RasterOf(image, fx, fy);
  }
  // A mask of the image's size read beside it must have come out at the raster's size (JPEG
  // data of another size, or a raster kept finer than asked, do not): else it goes through a
  // layer, which takes any size.
  if (tileMask && bitmap &&
      (tileMask->GetWidth() != bitmap->GetWidth() || tileMask->GetHeight() != bitmap->GetHeight())) {
    tileMask.Reset();
    TComPtr<ID2D1BitmapBrush> brush = MakeMaskBitmapBrush(mask, device, 1, 1);
    if (!brush) {
      AddStatus(DrawStatusMask);
    } else {
      maskLayer.PushOverUnitSquare(brush.Get());
    }
  }
  // JPEG data decodes at the size its header states, which the dictionary may not, and a
  // raster may come reduced: the image fills its unit square all the same.
  if (bitmap && !flattened) {
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
  }
  if (!bitmap || bitmap->GetWidth() != width || bitmap->GetHeight() != height) {
    AddStatus(DrawStatusImage);
    return;
  }
  LogSize("Draw PDF image: ", width, height);

  double kx = 1, ky = 1;
  const bool resample = NeedsImageResample(width, height, kx, ky, device, !image->GetInterpolate());
  uint32_t tw = 0, th = 0;
  const uint32_t limit =
      m_tileLimit ? m_tileLimit : std::max<uint32_t>(1, deviceContext->GetMaximumBitmapSize() / 2);
  TileSize(width, height, limit, tw, th);
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(6)) {
    char scales[80];
    std::snprintf(scales, sizeof scales, ", Sx=%g, Sy=%g", kx, ky);
    LogLine(log) << "TQ: Draw PDF image part: " << tw << " x " << th << scales
                 << "ip= " << m_settings.filterKind << "\n";
  }
  // Grey images without keys or a mask read as grey, which is what their B, G, R, A reading
  // repeats (an inverted bitmap reads inverted as grey only).
  uint32_t key = 0;
  const tq_array<uint8_t>* ranges = bitmap->GetColorKeyRanges();
  const bool greyResample = resample && !colour && !tileMask && (bitmap->GetFormat() & 0xF00) == 0x100 &&
                            !bitmap->IsInverted() && !bitmap->GetColorKey(key) && (!ranges || ranges->Count() == 0);
  // Colour images enlarged less than four times are smoothed even without Interpolate, as
  // the other renderers of PDF do; larger enlargements keep their hard sample edges.
  const bool smoothed = !colour && !resample && EnlargedLessThanFourTimes(deviceContext, device, width, height);
  const D2D1_BITMAP_INTERPOLATION_MODE interpolation =
      ImageInterpolation(resample || (!image->GetInterpolate() && !smoothed));
  const float opacity = m_states.current->fill.EffectiveOpacity();
  const D2D1_BITMAP_PROPERTIES properties =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (resample && tw == width && th == height) {
    // One tile resampled: its rows are read a strip at a time into a resize fed row by row,
    // which gives the pixels of resampling the whole tile, and each finished row goes straight
    // into the device bitmap. Neither the tile nor its resampled copy is held.
    const uint32_t channels = greyResample ? 1 : 4;
    uint32_t n = width, d = height;
    ResampledSize(n, d, kx, ky);
    TComPtr<ID2D1Bitmap> tile;
    if (FAILED(
            deviceContext->CreateBitmap({n, d}, nullptr, n * 4, properties, tile.ReleaseAndGetAddressOf())) ||
        !tile)
      return;
    if (!m_resampler) m_resampler = std::make_unique<CResizeEngine>(m_settings.filterKind);
    CRowFeedResize feed(m_resampler->GetFilter(false), width, height, n, d, channels * 8);
    uint8_t* spread = greyResample ? GrowPixelBuffer(m_resampleBuffer, uint64_t{n} * 4) : nullptr;
    const std::function<void(uint32_t, const uint8_t*)> sink = [&](uint32_t row, const uint8_t* pixels) {
      if (spread) {
        // Grey samples spread to B, G, R with an opaque alpha.
        uint8_t* out = spread;
        for (uint32_t i = 0; i < n; ++i, out += 4) out[0] = out[1] = out[2] = pixels[i], out[3] = 255;
        pixels = spread;
      }
      const D2D1_RECT_U rect = {0, row, n, row + 1};
      tile->CopyFromMemory(&rect, pixels, n * 4);
    };
    const uint32_t rows = static_cast<uint32_t>(std::clamp<uint64_t>(kStripPixels / width, 1, height));
    uint8_t* strip = GrowPixelBuffer(m_decodeBuffer, uint64_t{rows} * width * channels);
    for (uint32_t y = 0; y < height; y += rows) {
      const uint32_t count = std::min(rows, height - y);
      if (!ReadTile(bitmap.Get(), strip, 0, y, width, count, tileMask.Get(), greyResample, colour)) return;
      feed.Feed(strip, count, sink);
    }
    deviceContext->DrawBitmap(tile.Get(), &kUnitSquare, opacity, interpolation, nullptr);
    return;
  }
  uint8_t* buffer = GrowPixelBuffer(m_decodeBuffer, uint64_t{tw} * th * 4);
  for (uint32_t y = 0; y < height; y += th) {
    const uint32_t h = std::min(th, height - y);
    for (uint32_t x = 0; x < width; x += tw) {
      const uint32_t w = std::min(tw, width - x);
      const D2D1_RECT_F rect = TileRect(x, y, w, h, width, height);
      if (MissesPageClip(m_pageClip, rect, device)) continue;
      uint32_t pw = w, ph = h;
      const uint8_t* pixels = buffer;
      if (greyResample) {
        // Grey samples are resampled as one channel, then spread to B, G, R with an opaque alpha:
        // the pixels of resampling the four equal channels, at a quarter of the work.
        ReadTile(bitmap.Get(), buffer, x, y, w, h, nullptr, true, nullptr);
        ResampleTile(pw, ph, kx, ky, buffer, m_resampleBuffer, false);
        uint8_t* spread = GrowPixelBuffer(m_decodeBuffer, uint64_t{pw} * ph * 4);
        const uint8_t* grey = m_resampleBuffer.data();
        for (uint64_t i = 0, n = uint64_t{pw} * ph; i < n; ++i, spread += 4)
          spread[0] = spread[1] = spread[2] = grey[i], spread[3] = 255;
        buffer = m_decodeBuffer.data();
        pixels = buffer;
      } else {
        if (!ReadTile(bitmap.Get(), buffer, x, y, w, h, tileMask.Get(), false, colour)) return;
        if (resample) {
          ResampleTile(pw, ph, kx, ky, buffer, m_resampleBuffer, true);
          pixels = m_resampleBuffer.data();
        }
      }
      TComPtr<ID2D1Bitmap> tile;
      if (FAILED(deviceContext->CreateBitmap({pw, ph}, pixels, pw * 4, properties,
                                             tile.ReleaseAndGetAddressOf())) ||
          !tile)
        continue;
      deviceContext->DrawBitmap(tile.Get(), &rect, opacity, interpolation, nullptr);
    }
  }
}

void CD2DRendererPDF::DrawImageMask(PDF::IXOImageEx* image) {
  if (!m_deviceContext) ThrowPlatformError(E_POINTER);
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  if (image->GetWidth() == 0 || image->GetHeight() == 0) return;
  D2D1_MATRIX_3X2_F device;
  dc->GetTransform(&device);
  // A mask that cannot be decoded or made into a bitmap paints nothing, rather than the whole
  // unit square.
  TComPtr<ID2D1BitmapBrush> maskBrush = MakeMaskBitmapBrush(image, device, 1, 1);
  if (!maskBrush) return;
  CMaskLayer maskLayer(dc);
  maskLayer.PushOverUnitSquare(maskBrush.Get());
  LayerScope paintLayer;
  TComPtr<ID2D1Brush> brush = GetPaintBrush(false, paintLayer);
  {
    AntialiasScope antialias(
        dc, m_glyphProcDepth ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED,
        dc->GetAntialiasMode() !=
            (m_glyphProcDepth ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED));
    if (brush) dc->FillRectangle(kUnitSquare, brush.Get());
  }
  paintLayer.End();
}

TComPtr<ID2D1BitmapBrush> CD2DRendererPDF::MakeMaskBitmapBrush(PDF::IRasterImage* mask,
                                                               const D2D1_MATRIX_3X2_F& deviceMatrix, float a,
                                                               float b) {
  if (!m_deviceContext) ThrowPlatformError(E_POINTER);
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  uint32_t mw = mask->GetWidth(), mh = mask->GetHeight();
  if (mw == 0 || mh == 0) return nullptr;
  const D2D1_MATRIX_3X2_F scaled = {
      deviceMatrix._11 * a, deviceMatrix._12 * a, deviceMatrix._21 * b, deviceMatrix._22 * b, 0, 0};
  uint32_t fx = 1, fy = 1;
  ImageReduction(mw, mh, scaled, fx, fy);
  ISmartPtr<IBitmapDataEx> raster = RasterOf(mask, fx, fy);
  if (!raster) {
    AddStatus(DrawStatusImage);
    return nullptr;
  }
  mw = raster->GetWidth();
  mh = raster->GetHeight();
  if (mw == 0 || mh == 0) return nullptr;
  // The mask is kept no finer than the device pixels it covers and within the device's bitmap
  // limit: a large mask never costs its own size again.
  float dpiX = 96, dpiY = 96;
  dc->GetDpi(&dpiX, &dpiY);
  const double lx = std::hypot(scaled._11, scaled._12) * dpiX / 96;
  const double ly = std::hypot(scaled._21, scaled._22) * dpiY / 96;
  const uint32_t limit = std::max<uint32_t>(1, dc->GetMaximumBitmapSize());
  auto fit = [limit](double device, uint32_t own) {
    uint32_t n = own;
    if (std::isfinite(device) && device < n) n = static_cast<uint32_t>(std::max(1.0, std::ceil(device)));
    return std::min(n, limit);
  };
  const uint32_t n = fit(lx, mw), d = fit(ly, mh);
  const uint8_t* samples = ScaledMaskSamples(raster.Get(), n, d);
  TComPtr<ID2D1Bitmap> bitmap;
  const D2D1_BITMAP_PROPERTIES properties =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(dc->CreateBitmap({n, d}, samples, n, properties, bitmap.ReleaseAndGetAddressOf())) || !bitmap)
    return nullptr;
  const bool resampled = n != mw || d != mh;
  // An enlarged mask keeps its hard sample edges under any matrix, turned and skewed ones too.
  const D2D1_BITMAP_INTERPOLATION_MODE interpolation = !resampled && !mask->GetInterpolate() && !m_tinyScale
                                                           ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                           : ImageInterpolation(resampled);
  const D2D1_BITMAP_BRUSH_PROPERTIES brushProperties =
      D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, interpolation);
  const D2D1_BRUSH_PROPERTIES placement = D2D1::BrushProperties(1.0f, D2D1::ScaleMatrix(a / n, b / d));
  TComPtr<ID2D1BitmapBrush> brush;
  if (FAILED(
          dc->CreateBitmapBrush(bitmap.Get(), &brushProperties, &placement, brush.ReleaseAndGetAddressOf())))
    return nullptr;
  return brush;
}

const uint8_t* CD2DRendererPDF::ScaledMaskSamples(IBitmapDataEx* raster, uint32_t width, uint32_t height) {
  for (auto it = m_scaledMasks.begin(); it != m_scaledMasks.end(); ++it) {
    if (it->raster.Get() != raster || it->width != width || it->height != height) continue;
    // Found: it becomes the most recent.
    std::rotate(it, it + 1, m_scaledMasks.end());
    return m_scaledMasks.back().samples.data();
  }
  ReadScaledMask(raster, width, height, m_settings.filterKind, m_decodeBuffer, m_resampleBuffer);
  const uint64_t bytes = uint64_t{width} * height;
  if (bytes > kScaledMaskBytes / 4) return m_resampleBuffer.data();
  uint64_t kept = bytes;
  for (const ScaledMask& mask : m_scaledMasks) kept += mask.samples.size();
  while (kept > kScaledMaskBytes && !m_scaledMasks.empty()) {
    kept -= m_scaledMasks.front().samples.size();
    m_scaledMasks.erase(m_scaledMasks.begin());
  }
  ScaledMask& made = m_scaledMasks.emplace_back();
  made.raster = ISmartPtr<IBitmapDataEx>(raster);
  made.width = width;
  made.height = height;
  made.samples.assign(m_resampleBuffer.begin(), m_resampleBuffer.begin() + static_cast<ptrdiff_t>(bytes));
  return made.samples.data();
}

void CD2DRendererPDF::ImageReduction(uint32_t width, uint32_t height, const D2D1_MATRIX_3X2_F& deviceMatrix,
                                     uint32_t& factorX, uint32_t& factorY) {
  factorX = factorY = 1;
  if (m_tinyScale || m_settings.filterKind == 1) return;
  float dpiX = 96, dpiY = 96;
  if (m_deviceContext) m_deviceContext->GetDpi(&dpiX, &dpiY);
  auto factor = [](double drawn, uint32_t own) {
    if (!std::isfinite(drawn)) return 1u;
    const double ratio = own / std::max(drawn, 1.0);
    uint32_t f = 1;
    while (f < (1u << 16) && 2.0 * f <= ratio) f *= 2;
    return f;
  };
  factorX = factor(std::hypot(deviceMatrix._11, deviceMatrix._12) * dpiX / 96, width);
  factorY = factor(std::hypot(deviceMatrix._21, deviceMatrix._22) * dpiY / 96, height);
}

bool CD2DRendererPDF::NeedsImageResample(uint32_t width, uint32_t height, double& scaleX, double& scaleY,
                                         const D2D1_MATRIX_3X2_F& deviceMatrix, bool noEnlarge) {
  if (m_tinyScale || m_settings.filterKind == 1 || width == 0 || height == 0) return false;
  if (m_flags & RenderFlagPrint) noEnlarge = true;
  const double lx = std::hypot(deviceMatrix._11, deviceMatrix._12);
  const double ly = std::hypot(deviceMatrix._21, deviceMatrix._22);
  float dpiX = 96, dpiY = 96;
  if (m_deviceContext) m_deviceContext->GetDpi(&dpiX, &dpiY);
  scaleX = dpiX * lx / (static_cast<double>(width) * 96);
  scaleY = dpiY * ly / (static_cast<double>(height) * 96);
  const double area = lx * ly + 0.5;
  if (!(area <= static_cast<double>(8 * ImageTilePixels()))) return false;
  return IsResampleScale(scaleX, noEnlarge) && IsResampleScale(scaleY, noEnlarge);
}

void CD2DRendererPDF::ResampledSize(uint32_t& width, uint32_t& height, double scaleX, double scaleY) {
  auto pixels = [](double v) -> uint32_t {
    if (!(v >= 1)) return 1;
    if (v >= 2147483647.0) ThrowEngineError(ErrorOutOfMemory);
    return static_cast<uint32_t>(std::ceil(v));
  };
  const uint32_t n = pixels(width * scaleX), d = pixels(height * scaleY);
  if (uint64_t{n} * d > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  width = n;
  height = d;
}

void CD2DRendererPDF::ResampleTile(uint32_t& width, uint32_t& height, double scaleX, double scaleY,
                                   const uint8_t* source, std::vector<uint8_t>& destination, bool bgra) {
  uint32_t n = width, d = height;
  ResampledSize(n, d, scaleX, scaleY);
  const uint32_t bytes = bgra ? 4 : 1;
  uint8_t* out = GrowPixelBuffer(destination, uint64_t{n} * d * bytes);
  if (!m_resampler) m_resampler = std::make_unique<CResizeEngine>(m_settings.filterKind);
  m_resampler->Resize(false, source, width, height, out, n, d, bgra ? 32 : 8);
  width = n;
  height = d;
}

bool CD2DRendererPDF::ReadTile(IBitmapData* bitmap, uint8_t* buffer, uint32_t x, uint32_t y, uint32_t width,
                               uint32_t height, IBitmapData* mask, bool gray, const ColorRecord* colour) {
  if (!bitmap) {
    AddStatus(DrawStatusImage);
    return false;
  }
  if (colour) {
    bitmap->ReadStencil(x, y, width, height, buffer, *colour);
  } else if (gray) {
    bitmap->ReadGray(x, y, width, height, buffer, 1);
  } else {
    bitmap->ReadBGRA(x, y, width, height, buffer, dynamic_cast<IBitmapDataEx*>(mask));
  }
  return true;
}

D2D1_BITMAP_INTERPOLATION_MODE CD2DRendererPDF::ImageInterpolation(bool flag) {
  if (m_tinyScale) return D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  if ((flag || m_settings.filterKind == 1) &&
      D2DMatrixToDoubles(m_states.current->ctm).IsRightAngleRotation())
    return D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  return D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
}

void CD2DRendererPDF::DrawInlineImage(const PDF::Content::Operator_BI& op, uint32_t& counter) {
  if (!IsPainting()) return;
  if (!m_deviceContext) ThrowPlatformError(E_POINTER);
  ID2D1DeviceContext* dc = m_deviceContext.Get();
  SyncBlendMode();
  PDFGraphicsState& state = *m_states.current;
  if (MissesPageClip(m_pageClip, kUnitSquare, state.ctm)) return;
  BlendLayerScope blended(dc, VectorBlendMode());
  if (state.softMask && state.softMask->empty) AddStatus(DrawStatusMask);
  uint64_t drawnPixels = 0;
  {
    const D2D1_RECT_F reach = TransformRectF(kUnitSquare, state.ctm);
    LayerScope softMask(dc, state.softMask.Get(), &reach);
    TransformScope flip(dc, kFlip);
    // Placed on whole pixels as image XObjects are.
    TransformScope snap(dc);
    if (m_glyphProcDepth == 0 && !(m_flags & RenderFlagNoSnap)) SnapUnitSquare(dc, snap);
    try {
      PDF::InlineImageInfo info;
      op.DecodeImage(info);
      const uint32_t width = info.width, height = info.height;
      if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
      // Checked before anything is decoded: the pixels against the budget of images, the bits
      // against what the samples can be.
      if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
      const uint32_t bits = info.bitsPerComponent;
      if (bits != 1 && bits != 2 && bits != 4 && bits != 8) ThrowEngineError(ErrorNotImplemented);
      PDF::IResources* resources = CurrentResources();
      const uint32_t bitsPerPixel = InlineComponents(info, resources) * bits;
      const uint64_t rowBytes = (uint64_t{width} * bitsPerPixel + 7) / 8;
      const bool interpolate =
          op.dictionary && (PDF::OperandDictGetBoolean(op.dictionary, "I", false) ||
                            PDF::OperandDictGetBoolean(op.dictionary, "Interpolate", false));
      // An image mask filled with a pattern is drawn through its coverage, everything else
      // directly as colour.
      const bool coverage = info.isMask && state.fill.pattern;
      const uint32_t bytesPerPixel = coverage ? 1 : 4;
      // The stencil colour as B, G, R with an opaque alpha byte, so that black is a colour too.
      uint32_t stencil = 0;
      if (info.isMask && !coverage) {
        auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255); };
        stencil = 0xFF000000u | (byte(state.fill.color.r) << 16) | (byte(state.fill.color.g) << 8) |
                  byte(state.fill.color.b);
      }
      D2D1_MATRIX_3X2_F device;
      dc->GetTransform(&device);
      AntialiasScope antialias(dc, D2D1_ANTIALIAS_MODE_ALIASED, m_glyphProcDepth == 0);
      // Enlarged only when the image asks for interpolation, like image XObjects: sample edges
      // stay hard otherwise.
      double kx = 1, ky = 1;
      const bool resample = NeedsImageResample(width, height, kx, ky, device, !interpolate);
      // Masks keep hard sample edges under any matrix; colour samples only when axis-aligned.
      const D2D1_BITMAP_INTERPOLATION_MODE interpolation =
          info.isMask && !resample && !interpolate && !m_tinyScale
              ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
              : ImageInterpolation(resample || !interpolate);
      const uint32_t limit =
          m_tileLimit ? m_tileLimit : std::max<uint32_t>(1, dc->GetMaximumBitmapSize() / 2);
      uint32_t tw = 0, th = 0;
      TileSize(width, height, limit, tw, th);
      uint8_t* buffer = GrowPixelBuffer(m_decodeBuffer, uint64_t{tw} * th * bytesPerPixel);
      float dpiX = 96, dpiY = 96;
      dc->GetDpi(&dpiX, &dpiY);
      const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
          D2D1::PixelFormat(coverage ? DXGI_FORMAT_A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM,
                            D2D1_ALPHA_MODE_PREMULTIPLIED),
          dpiX, dpiY);
      const float opacity = state.fill.EffectiveOpacity();
      std::vector<uint8_t> samples, row;
      PDF::InlineImageInfo tileInfo;
      tileInfo.bitsPerComponent = info.bitsPerComponent;
      tileInfo.colorSpace = info.colorSpace;
      tileInfo.intent = info.intent;
      tileInfo.isMask = info.isMask;
      tileInfo.decode = info.decode;
      tileInfo.pixelFormat = info.pixelFormat;
      for (uint32_t y = 0; y < height; y += th) {
        const uint32_t h = std::min(th, height - y);
        for (uint32_t x = 0; x < width; x += tw) {
          const uint32_t w = std::min(tw, width - x);
          const D2D1_RECT_F rect = TileRect(x, y, w, h, width, height);
          if (MissesPageClip(m_pageClip, rect, device)) continue;
          ReadInlineTile(info.data.Get(), rowBytes, bitsPerPixel, x, y, w, h, row, samples);
          ISmartPtr<CMemoryStream> tileData = CMemoryStream::Create();
          tileData->Write(samples.data(), static_cast<uint32_t>((uint64_t{w} * bitsPerPixel + 7) / 8 * h));
          tileData->Rewind();
          tileInfo.width = w;
          tileInfo.height = h;
          tileInfo.data = ISmartPtr<IStream>(tileData.Get());
          resources->DecodeInlineImage(tileInfo, buffer,
                                       static_cast<uint32_t>(uint64_t{w} * h * bytesPerPixel),
                                       coverage ? BitmapGray8 : BitmapBGRA, stencil);
          uint32_t pw = w, ph = h;
          const uint8_t* pixels = buffer;
          if (resample) {
            ResampleTile(pw, ph, kx, ky, buffer, m_resampleBuffer, !coverage);
            pixels = m_resampleBuffer.data();
          }
          drawnPixels += uint64_t{pw} * ph;
          TComPtr<ID2D1Bitmap> tile;
          if (FAILED(dc->CreateBitmap({pw, ph}, pixels, pw * bytesPerPixel, properties,
                                      tile.ReleaseAndGetAddressOf())) ||
              !tile)
            continue;
          if (!coverage) {
            dc->DrawBitmap(tile.Get(), &rect, opacity, interpolation, nullptr);
            continue;
          }
          // The tile's coverage as the opacity of a layer in which the fill paint covers the tile.
          const D2D1_BITMAP_BRUSH_PROPERTIES brushProperties =
              D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, interpolation);
          const D2D1_MATRIX_3X2_F place = {(rect.right - rect.left) / pw, 0,         0,
                                           (rect.bottom - rect.top) / ph, rect.left, rect.top};
          const D2D1_BRUSH_PROPERTIES placement = D2D1::BrushProperties(1.0f, place);
          TComPtr<ID2D1BitmapBrush> maskBrush;
          if (FAILED(dc->CreateBitmapBrush(tile.Get(), &brushProperties, &placement,
                                           maskBrush.ReleaseAndGetAddressOf())) ||
              !maskBrush)
            continue;
          CMaskLayer maskLayer(dc);
          maskLayer.Push(maskBrush.Get(), rect);
          LayerScope paintLayer;
          TComPtr<ID2D1Brush> brush = GetPaintBrush(false, paintLayer);
          if (brush) dc->FillRectangle(rect, brush.Get());
          paintLayer.End();
        }
      }
    } catch (const CException&) {
      // An inline image that cannot be decoded is left out; the page goes on.
      AddStatus(DrawStatusImage);
    }
  }
  AddImageWeight(counter, (drawnPixels >> 12) + 10);
}

}  // namespace TQ::Graphics
