/*
 * Draws bitmaps on a Direct2D target tile by tile, shrinking or enlarging the pixels in memory
 * first when the scale calls for it, and applies a mask as the opacity brush of a layer.
 * DrawBitmapResampled saves the device state, sets the transform, pushes the mask layer and then
 * draws the tiles. Masks go through MakeMaskBrush and ReadScaledMask, which copies, filters or
 * box-averages them. Mask and tiles share the drawer's two pixel buffers, so the mask must be
 * uploaded before the first tile is read.
 */
#include "engine/graphics/renderers/resampled_bitmap_drawer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/memory.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ::Graphics {

namespace {

// Looks at bits 8 to 11 alone: 0x108 passes, 0x208 does not.
bool IsGreyFormat(uint32_t format) { return (format & 0xF00) == 0x100; }

// Alpha bytes of a rectangle: the grey samples of a grey bitmap, else the alpha of its B, G, R,
// A reading.
void ReadAlpha(IBitmapData* mask, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out,
               std::vector<uint8_t>& row) {
  // `out` is filled without gaps between rows and must hold width * height bytes. The scratch
  // `row` is used by the colour route only.
  if (IsGreyFormat(mask->GetFormat())) {
    mask->ReadGray(x, y, width, height, out, 1);
    return;
  }
  // Colour masks are read one row at a time, so the scratch buffer needs four bytes for each pixel
  // of one row, not of the whole rectangle.
  uint8_t* bgra = GrowPixelBuffer(row, uint64_t{width} * 4);
  for (uint32_t j = 0; j < height; ++j) {
    mask->ReadBGRA(x, y + j, width, 1, bgra, nullptr);
    for (uint32_t i = 0; i < width; ++i) *out++ = bgra[i * 4 + 3];
  }
}

// Device state of one drawing call, put back however the call ends.
class CDeviceStateScope {
 public:
  // Takes no reference on the target, which must outlive the scope.
  explicit CDeviceStateScope(ID2D1RenderTarget* target)
      : m_target(target), m_antialias(target->GetAntialiasMode()) {
    target->GetTransform(&m_transform);
  }
  ~CDeviceStateScope() {
    // Each pushed layer must be popped before drawing ends. The flag records a single layer, so
    // PushOpacityLayer may be called once for each scope.
    if (m_layer) m_target->PopLayer();
    m_target->SetTransform(m_transform);
    m_target->SetAntialiasMode(m_antialias);
  }
  CDeviceStateScope(const CDeviceStateScope&) = delete;
  CDeviceStateScope& operator=(const CDeviceStateScope&) = delete;

  const D2D1_MATRIX_3X2_F& Transform() const { return m_transform; }
  void PushOpacityLayer(ID2D1Brush* brush) {
    m_target->PushLayer(
        D2D1::LayerParameters(D2D1::InfiniteRect(), nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              D2D1::IdentityMatrix(), 1.0f, brush),
        nullptr);
    m_layer = true;
  }

 private:
  ID2D1RenderTarget* m_target;
  D2D1_ANTIALIAS_MODE m_antialias;
  D2D1_MATRIX_3X2_F m_transform;
  bool m_layer = false;
};

uint32_t CeilToPixels(double v) {
  // Zero, negative numbers and NaN all give 1, so a size made here is not empty. Otherwise 2.1
  // becomes 3, and huge values stop at the 32-bit maximum.
  if (!(v > 0)) return 1;
  if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(v)));
}

// The two grey levels of a 1-bit grey mask as ReadGray gives them: through its palette, inverted
// when the mask is.
void OneBitLevels(IBitmapData* mask, uint8_t levels[2]) {
  levels[0] = 0;
  levels[1] = 255;
  if (IPaletteData* palette = mask->GetPalette();
      palette && palette->GetKind() == BitmapGray8 && palette->GetCount() >= 1 && palette->GetData()) {
    const uint8_t* entries = palette->GetData();
    levels[0] = entries[0];
    // A palette with a single entry serves both levels.
    levels[1] = entries[std::min<uint32_t>(1, palette->GetCount() - 1)];
  }
  // Inversion follows the palette: entries 200 and 40 become 55 and 215.
  if (mask->IsInverted()) {
    levels[0] = static_cast<uint8_t>(255 - levels[0]);
    levels[1] = static_cast<uint8_t>(255 - levels[1]);
  }
}

// Adds the set bits of each box of `bx` samples of a 1-bit row of `width` samples to `ones`.
void CountOnes(const uint8_t* row, uint32_t width, uint32_t bx, uint64_t* ones) {
  const uint32_t whole = width / 8;
  // When boxes are whole bytes, each byte lies in exactly one box and a table lookup counts it.
  // Otherwise each bit finds its own box, the highest bit being the leftmost sample.
  if (bx % 8 == 0) {
    static constexpr auto kOnes = [] {
      std::array<uint8_t, 256> table{};
      for (uint32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(__builtin_popcount(v));
      return table;
    }();
    const uint32_t bytesPerBox = bx / 8;
    for (uint32_t i = 0, ox = 0; i < whole; i += bytesPerBox, ++ox) {
      const uint32_t end = std::min(whole, i + bytesPerBox);
      uint32_t count = 0;
      for (uint32_t k = i; k < end; ++k) count += kOnes[row[k]];
      ones[ox] += count;
    }
  } else {
    for (uint32_t i = 0; i < whole; ++i) {
      const uint32_t b = row[i];
      if (b == 0) continue;
      for (uint32_t k = 0; k < 8; ++k) ones[(i * 8 + k) / bx] += (b >> (7 - k)) & 1;
    }
  }
  // Samples after the last whole byte are counted singly, so padding bits stay out of the sums. A
  // row of 20 samples in boxes of 8 fills boxes 0 and 1 from two bytes and box 2 from samples 16
  // to 19.
  for (uint32_t x = whole * 8; x < width; ++x) ones[x / bx] += (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

// Averages boxes of bx by by samples into a smaller grey image and feeds that to the filter a few
// rows at a time. `result` must hold width * height bytes, and neither mask dimension may be 0.
void ReadBoxedMask(IBitmapData* mask, uint32_t bx, uint32_t by, uint32_t width, uint32_t height,
                   int32_t filterKind, std::vector<uint8_t>& strip, uint8_t* result) {
  const uint32_t mw = mask->GetWidth(), mh = mask->GetHeight();
  // Rounds up so that a partial box at the edge counts: 100 samples in boxes of 8 make 13 boxes,
  // the last of 4 samples.
  const uint32_t bw = static_cast<uint32_t>((uint64_t{mw} + bx - 1) / bx);
  const uint32_t bh = static_cast<uint32_t>((uint64_t{mh} + by - 1) / by);
  CResizeEngine engine(filterKind);
  CRowFeedResize resize(engine.GetFilter(false), bw, bh, width, height, 8);
  // One-bit masks are counted a byte at a time, never spread to a byte a sample.
  const bool bits = mask->GetFormat() == BitmapGray1;
  uint8_t levels[2];
  if (bits) OneBitLevels(mask, levels);
  std::vector<uint64_t> sums(bw);
  // Holds up to 64 finished box rows, which bounds the memory however tall the mask is.
  std::vector<uint8_t> boxed(uint64_t{bw} * std::min<uint32_t>(bh, 64)), row;
  uint32_t boxedRows = 0, rowsInBox = 0;
  const uint32_t rows = bits ? 1 : static_cast<uint32_t>(std::clamp<uint64_t>(ImageTilePixels() / mw, 1, mh));
  uint8_t* samples = bits ? nullptr : GrowPixelBuffer(strip, uint64_t{rows} * mw);
  for (uint32_t y = 0; y < mh; y += rows) {
    const uint32_t count = std::min(rows, mh - y);
    if (!bits) ReadAlpha(mask, 0, y, mw, count, samples, row);
    for (uint32_t k = 0; k < count; ++k) {
      if (bits) {
        CountOnes(mask->GetRow(static_cast<int32_t>(y + k)), mw, bx, sums.data());
      } else {
        const uint8_t* in = samples + uint64_t{k} * mw;
        for (uint32_t x = 0, ox = 0; x < mw; x += bx, ++ox) {
          const uint32_t end = std::min(mw, x + bx);
          uint64_t s = 0;
          for (uint32_t i = x; i < end; ++i) s += in[i];
          sums[ox] += s;
        }
      }
      // A box row ends after `by` source rows, or at the last row of the mask even if the box is
      // not full.
      if (++rowsInBox < by && y + k + 1 < mh) continue;
      uint8_t* out = boxed.data() + uint64_t{boxedRows} * bw;
      for (uint32_t ox = 0; ox < bw; ++ox) {
        // Counts the samples really present, so edge boxes are averaged over their own size and
        // are not darkened. Here n is at least 1.
        const uint64_t n = uint64_t{std::min(bx, mw - ox * bx)} * rowsInBox;
        // Counted bits weigh each sample by its level.
        const uint64_t total = bits ? sums[ox] * levels[1] + (n - sums[ox]) * levels[0] : sums[ox];
        // Adding half of n rounds to nearest. With 5 set bits among 16 samples and levels 0 and
        // 255 the total is 1275, and (1275 + 8) / 16 gives 80.
        out[ox] = static_cast<uint8_t>((total + n / 2) / n);
      }
      // The sums accumulate over the rows of a box, so they must be cleared before the next one
      // starts.
      std::fill(sums.begin(), sums.end(), 0);
      rowsInBox = 0;
      // Passes the rows on when the buffer is full, and once more at the last source row so that
      // the remainder is not lost.
      if (++boxedRows * uint64_t{bw} == boxed.size() || y + k + 1 == mh) {
        resize.Feed(boxed.data(), boxedRows, result);
        boxedRows = 0;
      }
    }
  }
  if (bits) mask->GetRow(-1);
}

uint64_t ImageTilePixels() {
  // The cache budget is kept in MB: 16 units of 64 KB each.
  const uint64_t units = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 16;
  // Each MB of budget allows 32768 pixels, so 64 MB gives 2097152, which at four bytes a pixel is
  // an eighth of the budget. The floor of 262144 pixels applies below 8 MB.
  return std::max<uint64_t>(0x40000, units * 2048);
}

uint8_t* GrowPixelBuffer(std::vector<uint8_t>& buffer, uint64_t bytes) {
  // The limit is counted in pixels of four bytes. The buffer grows but does not shrink, and
  // growing can move it, so a pointer from an earlier call on the same buffer must not be used
  // afterwards.
  if (bytes / 4 > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  if (bytes > buffer.size()) buffer.resize(static_cast<size_t>(bytes));
  return buffer.data();
}

// Scales within one percent of 1 are left alone, as are those of 0.01 and below: 0.5 qualifies,
// 0.995 does not, and 2 qualifies unless enlarging is ruled out.
bool IsResampleScale(double k, bool noEnlarge) { return (k > 0.01 && k < 0.99) || (!noEnlarge && k > 1.01); }

// Measures the transformed width and height edges as lengths, so a rotated bitmap keeps its true
// extent. A width of 200 under a scale of 0.5 at 192 DPI gives 200 * 0.5 * 2 = 200 pixels. Extents
// that are not finite become 0.
void DeviceExtent(const tq_matrix& device, double width, double height, double dpi, double& lx, double& ly) {
  tq_point v[2] = {{width, 0}, {0, height}};
  device.TransformVectors(v, 2);
  lx = std::hypot(v[0].x, v[0].y) * dpi / 96;
  ly = std::hypot(v[1].x, v[1].y) * dpi / 96;
  if (!std::isfinite(lx)) lx = 0;
  if (!std::isfinite(ly)) ly = 0;
}

void ReadScaledMask(IBitmapData* mask, uint32_t width, uint32_t height, int32_t filterKind,
                    std::vector<uint8_t>& strip, std::vector<uint8_t>& out) {
  const uint32_t mw = mask->GetWidth(), mh = mask->GetHeight();
  if (mw == 0 || mh == 0) ThrowEngineError(ErrorInvalidParam);
  // A mask is not enlarged here: the requested size is cut to the mask's own. MakeMaskBrush makes
  // the same cut first, because it needs the final size for its bitmap.
  width = std::clamp<uint32_t>(width, 1, mw);
  height = std::clamp<uint32_t>(height, 1, mh);
  // Tested separately because a mask pixel takes one byte, so GrowPixelBuffer alone would let
  // through four times as many pixels.
  if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  uint8_t* result = GrowPixelBuffer(out, uint64_t{width} * height);
  const uint64_t budget = ImageTilePixels();
  std::vector<uint8_t> row;
  // At equal size the samples go straight into the result and no filter runs.
  if (width == mw && height == mh) {
    const uint32_t rows = static_cast<uint32_t>(std::clamp<uint64_t>(budget / mw, 1, mh));
    for (uint32_t y = 0; y < mh; y += rows)
      ReadAlpha(mask, 0, y, mw, std::min(rows, mh - y), result + uint64_t{y} * mw, row);
    return;
  }
  // Shrinking more than 8 times a way, boxes of source pixels are averaged first, to 4 to 8
  // times the target that way, and the filter narrows those: a filter window over thousands of
  // samples a pixel costs far more and gives little the box does not.
  uint32_t bx = mw > uint64_t{8} * width ? mw / (4 * width) : 1;
  // Boxes of whole bytes let 1-bit rows be counted a byte at a time.
  if (bx >= 16) bx &= ~7u;
  // Rows need no rounding to bytes. A mask of 10000 by 1000 samples for a target of 100 by 100
  // gets bx = 25, lowered to 24, and by = 1000 / 400 = 2, which leaves 417 by 500 boxes for the
  // filter.
  const uint32_t by = mh > uint64_t{8} * height ? mh / (4 * height) : 1;
  if (bx > 1 || by > 1) {
    ReadBoxedMask(mask, bx, by, width, height, filterKind, strip, result);
    return;
  }
  // Each source row is read once, a strip at a time, and filtered as it comes.
  CResizeEngine engine(filterKind);
  CRowFeedResize resize(engine.GetFilter(false), mw, mh, width, height, 8);
  const uint32_t rows = static_cast<uint32_t>(std::clamp<uint64_t>(budget / mw, 1, mh));
  uint8_t* samples = GrowPixelBuffer(strip, uint64_t{rows} * mw);
  for (uint32_t y = 0; y < mh; y += rows) {
    const uint32_t count = std::min(rows, mh - y);
    ReadAlpha(mask, 0, y, mw, count, samples, row);
    resize.Feed(samples, count, result);
  }
}

ResampledBitmapDrawer::ResampledBitmapDrawer(IDrawingContext* drawingContext, bool noResampleFlag)
    : context(drawingContext), noResample(noResampleFlag) {
  auto* extended = dynamic_cast<IDrawingContextEx*>(drawingContext);
  // A context that is not an IDrawingContextEx leaves the device null, which is raised just below.
  if (extended) AsD2DDeviceContext(device, extended->GetD2DTarget());
  if (!device) ThrowPlatformError(E_POINTER);
}

ResampledBitmapDrawer::ResampledBitmapDrawer(ID2D1DeviceContext* deviceContext, int32_t filter,
                                             bool noResampleFlag)
    : filterKind(filter), device(deviceContext), noResample(noResampleFlag) {
  if (!device) ThrowPlatformError(E_POINTER);
}

// With a drawing context its current filter is asked for at each call; otherwise the kind given to
// the constructor applies.
int32_t ResampledBitmapDrawer::FilterKind() const { return context ? context->GetFilterKind() : filterKind; }

bool NeedsResample(ResampledBitmapDrawer& drawer, uint32_t width, uint32_t height, double& scaleX,
                   double& scaleY, const tq_matrix& device, int32_t filterKind) {
  // Returns before the scales are written, so callers must set them beforehand, as
  // DrawBitmapResampled does with 1.
  if (filterKind == 1 || width == 0 || height == 0) return false;
  float dpiX = 96, dpiY = 96;
  drawer.device->GetDpi(&dpiX, &dpiY);
  double lx = 0, ly = 0;
  DeviceExtent(device, width, height, dpiX, lx, ly);
  scaleX = lx / width;
  scaleY = ly / height;
  // Takes the DPI back out, so the bound applies to the drawn area at 96 DPI. The negated test
  // below also refuses a NaN area.
  const double area = lx * ly / (double{dpiX} / 96 * dpiX / 96) + 0.5;
  if (!(area <= static_cast<double>(8 * ImageTilePixels()))) return false;
  // Both directions have to qualify: a bitmap halved in width but drawn at full height is left to
  // the device's interpolation.
  return IsResampleScale(scaleX, drawer.noEnlarge) && IsResampleScale(scaleY, drawer.noEnlarge);
}

void MakeMaskBrush(ResampledBitmapDrawer& drawer, TComPtr<ID2D1BitmapBrush>& brush, IBitmapData* mask,
                   uint32_t maxWidth, uint32_t maxHeight) {
  // The brush stays null for an empty mask and when Direct2D cannot make the bitmap or the brush,
  // so callers test it.
  brush.Reset();
  const uint32_t mw = mask->GetWidth(), mh = mask->GetHeight();
  if (mw == 0 || mh == 0) return;
  const uint32_t width = std::min(mw, std::max<uint32_t>(1, maxWidth));
  const uint32_t height = std::min(mh, std::max<uint32_t>(1, maxHeight));
  ReadScaledMask(mask, width, height, drawer.FilterKind(), drawer.source, drawer.destination);
  TComPtr<ID2D1Bitmap> bitmap;
  const D2D1_BITMAP_PROPERTIES properties =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ID2D1RenderTarget* target = drawer.device.Get();
  // CreateBitmap copies the pixels, which leaves the drawer's buffers free for the tiles that
  // follow.
  if (FAILED(target->CreateBitmap({width, height}, drawer.destination.data(), width, properties,
                                  bitmap.ReleaseAndGetAddressOf())) ||
      !bitmap)
    return;
  const D2D1_BITMAP_BRUSH_PROPERTIES brushProperties = D2D1::BitmapBrushProperties(
      D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
  if (FAILED(
          target->CreateBitmapBrush(bitmap.Get(), &brushProperties, nullptr, brush.ReleaseAndGetAddressOf())))
    brush.Reset();
}

void DrawBitmapResampled(ResampledBitmapDrawer& drawer, IBitmapData* bitmap, const tq_matrix* matrix,
                         IBitmapData* mask, double opacity) {
  if (!bitmap) return;
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w == 0 || h == 0) return;
  ID2D1RenderTarget* target = drawer.device.Get();
  CDeviceStateScope state(target);
  // Tiles meet edge to edge; with antialiased edges the background would show through as thin
  // seams between them.
  target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  D2D1_MATRIX_3X2_F transform = state.Transform();
  if (matrix) {
    D2DMatrixMultiply(transform, ToD2DMatrix(*matrix), transform);
    target->SetTransform(transform);
  }
  tq_matrix device;
  FromD2DMatrix(transform, device);
  float dpiX = 96, dpiY = 96;
  target->GetDpi(&dpiX, &dpiY);

  if (mask && mask->GetWidth() && mask->GetHeight()) {
    // The mask is kept no finer than the device pixels it covers.
    double lx = 0, ly = 0;
    DeviceExtent(device, w, h, dpiX, lx, ly);
    TComPtr<ID2D1BitmapBrush> brush;
    MakeMaskBrush(drawer, brush, mask, CeilToPixels(lx), CeilToPixels(ly));
    if (brush) {
      TComPtr<ID2D1Bitmap> maskBitmap;
      brush->GetBitmap(maskBitmap.ReleaseAndGetAddressOf());
      const D2D1_SIZE_U size = maskBitmap->GetPixelSize();
      // Stretches the reduced mask back over the bitmap's own coordinates: a mask 50 pixels wide
      // on a bitmap 200 wide gets a scale of 4. The layer is pushed under the transform set above,
      // which then carries both to the device.
      brush->SetTransform(D2D1::ScaleMatrix(static_cast<float>(double(w) / size.width),
                                            static_cast<float>(double(h) / size.height)));
      state.PushOpacityLayer(brush.Get());
    }
  }

  const int32_t filterKind = drawer.FilterKind();
  D2D1_BITMAP_INTERPOLATION_MODE interpolation = filterKind == 1
                                                     ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                     : D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  double scaleX = 1, scaleY = 1;
  const bool resample = !drawer.noResample && NeedsResample(drawer, w, h, scaleX, scaleY, device, filterKind);
  if (resample) {
    // Resampled tiles already have about their device size, so a second smoothing would only blur
    // them. This choice overrides the drawer's own interpolation, which counts when it is not
    // negative.
    interpolation = D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  } else if (drawer.interpolation >= 0) {
    interpolation = static_cast<D2D1_BITMAP_INTERPOLATION_MODE>(drawer.interpolation);
  }

  const uint32_t limit = std::max<uint32_t>(1, target->GetMaximumBitmapSize());
  const uint64_t budget = ImageTilePixels();
  const uint32_t tw = std::min(w, limit);
  uint32_t th = std::min(h, limit);
  // Lowers the tile height until a tile fits the budget: a 5000 by 5000 bitmap with 262144 pixels
  // allowed gets 262144 / 5000 = 52 rows. At least one row remains even when a single row exceeds
  // the budget.
  if (budget / tw <= th) th = static_cast<uint32_t>(std::max<uint64_t>(1, budget / tw));
  // Fetched after the mask brush is made, because ReadScaledMask can grow this same buffer and
  // move it.
  uint8_t* source = GrowPixelBuffer(drawer.source, uint64_t{tw} * th * 4);
  std::unique_ptr<CResizeEngine> resizer;
  if (resample) resizer = std::make_unique<CResizeEngine>(filterKind);
  const D2D1_BITMAP_PROPERTIES properties =
      D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  for (uint32_t y = 0; y < h; y += th) {
    const uint32_t ch = std::min(th, h - y);
    for (uint32_t x = 0; x < w; x += tw) {
      const uint32_t cw = std::min(tw, w - x);
      bitmap->ReadBGRA(x, y, cw, ch, source, nullptr);
      const uint8_t* pixels = source;
      uint32_t pw = cw, ph = ch;
      if (resizer) {
        // The last column and row of tiles can be smaller, so the target size is worked out for
        // each tile. Rounding up keeps even a sliver at one pixel or more.
        pw = CeilToPixels(cw * scaleX);
        ph = CeilToPixels(ch * scaleY);
        uint8_t* resampled = GrowPixelBuffer(drawer.destination, uint64_t{pw} * ph * 4);
        resizer->Resize(false, source, cw, ch, resampled, pw, ph, 32);
        pixels = resampled;
      }
      TComPtr<ID2D1Bitmap> tile;
      // A tile that cannot be created is left out and the others are still drawn.
      if (FAILED(target->CreateBitmap({pw, ph}, pixels, pw * 4, properties, tile.ReleaseAndGetAddressOf())) ||
          !tile)
        continue;
      // The rectangle is in source pixels whether or not the tile was resampled. The transform
      // does the scaling, so neighbouring tiles share exact edges even though their pixel sizes
      // were rounded.
      const D2D1_RECT_F rect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cw),
                                static_cast<float>(y + ch)};
      target->DrawBitmap(tile.Get(), &rect, static_cast<float>(opacity), interpolation, nullptr);
    }
  }
}

}  // namespace TQ::Graphics
