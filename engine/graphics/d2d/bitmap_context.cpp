#include "engine/graphics/d2d/bitmap_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d2d_log.h"
#include "engine/os/system_tools.h"

namespace TQ::Graphics {

namespace {

// The CPU copy keeps its pixels in memory up to the larger of 8 MB and 64 KB per unit of the
// cache budget.
uint32_t CopyMemoryLimit() {
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 65536;
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(0x800000, budget), UINT32_MAX));
}

// One row of opaque B, G, R, A pixels as R, G, B (or B, G, R) bytes, four pixels (16 bytes read,
// then 12 written) at a time: `out` may be `in` itself or lie before it, as every byte is written
// at or before where it was read.
template <bool BlueFirst>
void PackOpaqueRowAs(const uint8_t* in, uint8_t* out, uint32_t width) {
  // A pixel read little-endian is A R G B from the top byte down; its three colour bytes in
  // output order end up in the low 24 bits.
  auto colours = [](uint32_t p) -> uint32_t {
    if constexpr (BlueFirst) return p & 0xFFFFFF;
    else return __builtin_bswap32(p) >> 8;
  };
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4, in += 16, out += 12) {
    uint32_t p[4];
    std::memcpy(p, in, 16);
    const uint32_t c0 = colours(p[0]), c1 = colours(p[1]), c2 = colours(p[2]), c3 = colours(p[3]);
    const uint32_t words[3] = {c0 | c1 << 24, c1 >> 8 | c2 << 16, c2 >> 16 | c3 << 8};
    std::memcpy(out, words, 12);
  }
  for (; x < width; ++x, in += 4, out += 3) {
    const uint8_t b = in[0], g = in[1], r = in[2];
    out[0] = BlueFirst ? b : r;
    out[1] = g;
    out[2] = BlueFirst ? r : b;
  }
}

#if defined(__x86_64__)
// Sixteen pixels at a time through byte shuffles: all 64 bytes are read before the 48 are written,
// so packing in place stays safe; the rest of the row goes the portable way.
template <bool BlueFirst>
__attribute__((target("ssse3"))) void PackOpaqueRowShuffled(const uint8_t* in, uint8_t* out, uint32_t width) {
  const __m128i order = BlueFirst ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                  : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16, in += 64, out += 48) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), order);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), order);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  PackOpaqueRowAs<BlueFirst>(in, out, width - x);
}

bool HasByteShuffles() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

void PackOpaqueRow(const uint8_t* in, uint8_t* out, uint32_t width, bool blueFirst) {
#if defined(__x86_64__)
  if (HasByteShuffles()) {
    if (blueFirst) PackOpaqueRowShuffled<true>(in, out, width);
    else PackOpaqueRowShuffled<false>(in, out, width);
    return;
  }
#endif
  if (blueFirst) PackOpaqueRowAs<true>(in, out, width);
  else PackOpaqueRowAs<false>(in, out, width);
}

// An engine bitmap of premultiplied B, G, R, A pixels (or of alpha bytes, black) with the colours
// unpremultiplied: R, G, B or B, G, R, with alpha unless `opaque`; a pixel without alpha is white.
ISmartPtr<CStreamBitmap> ReadPixels(const uint8_t* bits, uint32_t stride, uint32_t width, uint32_t height,
                                    bool alphaOnly, bool opaque, bool blueFirst) {
  const uint32_t bytes = opaque ? 3 : 4;
  const uint32_t format =
      opaque ? (blueFirst ? BitmapBGR : BitmapRGB) : (blueFirst ? BitmapBGRA : BitmapRGBA);
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->SetOption(CopyMemoryLimit());
  const uint64_t rowSize = uint64_t{width} * bytes;
  if (rowSize > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  auto convertRow = [&](const uint8_t* in, uint8_t* out) {
    if (opaque && !alphaOnly) {
      // The common case (a page on paper): a plain reorder, no alpha to divide by.
      PackOpaqueRow(in, out, width, blueFirst);
      return;
    }
    for (uint32_t x = 0; x < width; ++x, out += bytes) {
      uint8_t b = 0, g = 0, r = 0, a;
      if (alphaOnly) {
        a = in[x];
      } else {
        b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2], a = in[4 * x + 3];
      }
      if (!opaque) {
        if (a == 0) {
          r = g = b = 255;
        } else if (a != 255) {
          auto straight = [a](uint8_t c) { return static_cast<uint8_t>(std::min(255u, c * 255u / a)); };
          r = straight(r), g = straight(g), b = straight(b);
        }
        out[3] = a;
      }
      out[0] = blueFirst ? b : r;
      out[1] = g;
      out[2] = blueFirst ? r : b;
    }
  };
  // Sized once, so that a page of pixels is not copied again each time the stream grows; in
  // memory the rows are converted in place, otherwise through one row of scratch.
  const uint64_t total = rowSize * height;
  stream->SetSize(total);
  stream->Rewind();
  uint64_t available = 0;
  uint8_t* direct = total ? stream->GetBuffer(available, 0) : nullptr;
  if (direct && available >= total) {
    for (uint32_t y = 0; y < height; ++y) convertRow(bits + uint64_t{y} * stride, direct + y * rowSize);
  } else {
    tq_vector<uint8_t> row(static_cast<size_t>(rowSize));
    for (uint32_t y = 0; y < height; ++y) {
      convertRow(bits + uint64_t{y} * stride, row.data());
      if (stream->Write(row.data(), static_cast<uint32_t>(rowSize)) != rowSize) ThrowEngineError(ErrorOutOfSpace);
    }
  }
  return MakeRef<CStreamBitmap>(stream.Get(), width, height, format);
}

// Read-only R, G, B (or B, G, R) rows end to end over a memory bitmap's opaque B, G, R, A pixels,
// which it keeps alive. Read packs the rows it is asked for straight into the caller's buffer,
// leaving the pixels as they are: a page written out through a small buffer then never has its
// whole packed copy written to memory and read back. Handing out the memory itself (GetBuffer,
// CopyTo) packs the rows in place first, top to bottom, each landing at or before where it was
// read and ending before the next row's pixels start.
class CPixelsStream final : public CRefCounter<IStream> {
 public:
  CPixelsStream(IWICBitmap* bitmap, uint8_t* data, uint32_t width, uint32_t height, uint32_t stride,
                bool blueFirst)
      : m_bitmap(bitmap),
        m_data(data),
        m_rowSize(uint64_t{width} * 3),
        m_size(uint64_t{width} * 3 * height),
        m_stride(stride),
        m_width(width),
        m_height(height),
        m_blueFirst(blueFirst) {}

  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    const uint64_t available = m_size - m_position;
    if (count > available) count = static_cast<uint32_t>(available);
    if (count == 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t at = m_position;
    const uint64_t end = at + count;
    // Packing in place does not run while rows are read out of the pixels.
    std::lock_guard<std::mutex> lock(m_packing);
    const uint64_t packed = uint64_t{m_packed.load(std::memory_order_relaxed)} * m_rowSize;
    if (at < packed) {
      const uint64_t part = std::min(end, packed) - at;
      std::memcpy(out, m_data + at, part);
      out += part;
      at += part;
    }
    while (at < end) {
      const uint64_t y = at / m_rowSize, inRow = at % m_rowSize;
      const uint64_t part = std::min(end - at, m_rowSize - inRow);
      const uint8_t* row = m_data + y * m_stride;
      if (part == m_rowSize) {
        PackOpaqueRow(row, out, m_width, m_blueFirst);
      } else {
        // A row cut by the ends of the read goes through one row of scratch.
        m_row.resize(m_rowSize);
        PackOpaqueRow(row, m_row.data(), m_width, m_blueFirst);
        std::memcpy(out, m_row.data() + inRow, part);
      }
      out += part;
      at += part;
    }
    m_position = end;
    return count;
  }
  uint32_t Write(const void*, uint32_t) override { ThrowEngineError(ErrorInvalidUse); }
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override {
    m_position = SeekTargetPosition(m_position, m_size, offset, mode);
  }
  void SetSize(const uint64_t&) override { ThrowEngineError(ErrorInvalidUse); }
  uint64_t CopyTo(IStream* target, uint64_t count) override {
    if (!target) ThrowEngineError(ErrorInvalidParam);
    const uint64_t available = m_size - m_position;
    if (count > available) count = available;
    PackThrough(m_position + count);
    uint64_t copied = 0;
    while (copied < count) {
      const auto part = static_cast<uint32_t>(std::min<uint64_t>(count - copied, UINT32_MAX));
      const uint32_t written = target->Write(m_data + m_position + copied, part);
      copied += written;
      if (written < part) break;
    }
    return copied;
  }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    if (position >= m_size) {
      count = 0;
      return nullptr;
    }
    PackThrough(m_size);
    count = m_size - position;
    return m_data + position;
  }

 private:
  ~CPixelsStream() override = default;

  // Packs in place the rows that hold the bytes before `end`, and every row above them.
  void PackThrough(uint64_t end) {
    if (m_rowSize == 0) return;
    const auto rows = static_cast<uint32_t>(std::min<uint64_t>((end + m_rowSize - 1) / m_rowSize, m_height));
    if (m_packed.load(std::memory_order_acquire) >= rows) return;
    // Two readers of a fresh bitmap must not pack the same rows at once.
    std::lock_guard<std::mutex> lock(m_packing);
    for (uint32_t y = m_packed.load(std::memory_order_relaxed); y < rows; ++y) {
      PackOpaqueRow(m_data + uint64_t{y} * m_stride, m_data + y * m_rowSize, m_width, m_blueFirst);
      m_packed.store(y + 1, std::memory_order_release);
    }
  }

  TComPtr<IWICBitmap> m_bitmap;
  uint8_t* m_data;
  const uint64_t m_rowSize;
  const uint64_t m_size;
  const uint32_t m_stride;
  const uint32_t m_width;
  const uint32_t m_height;
  const bool m_blueFirst;
  uint64_t m_position = 0;
  // Rows packed in place, from the top.
  std::atomic<uint32_t> m_packed{0};
  std::mutex m_packing;
  std::vector<uint8_t> m_row;
};

D2D1_RECT_F RectF(double left, double top, double right, double bottom) {
  return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
          static_cast<float>(bottom)};
}

// Sets the target's transform to m × current for the life of the scope.
class CTransformScope {
 public:
  CTransformScope(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F& m) : m_target(target) {
    target->GetTransform(&m_saved);
    D2D1_MATRIX_3X2_F combined;
    D2DMatrixMultiply(combined, m, m_saved);
    target->SetTransform(combined);
  }
  ~CTransformScope() { m_target->SetTransform(m_saved); }
  CTransformScope(const CTransformScope&) = delete;
  CTransformScope& operator=(const CTransformScope&) = delete;

 private:
  ID2D1RenderTarget* m_target;
  D2D1_MATRIX_3X2_F m_saved;
};

}  // namespace

uint32_t CD2DBitmapContext::GetWICFlags() {
  return OS::CSystemTools::Instance()->GetWICLibrary()->GetFlags();
}
void CD2DBitmapContext::SetWICFlags(uint32_t flags) {
  OS::CSystemTools::Instance()->GetWICLibrary()->SetFlags(flags);
}

CD2DBitmapContext::CD2DBitmapContext(ID2D1Factory* factory, uint32_t width, uint32_t height, float dpiX,
                                     float dpiY, bool alphaOnly, ID3D11Device* device)
    : CD2DDrawingContextT(factory), m_alphaOnly(alphaOnly) {
  if (device) {
    TComPtr<ID2D1DeviceContext> texture =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateTextureContext(width, height, device, false);
    if (texture) m_target = texture;
  }
  if (!m_target && (GetWICFlags() & OS::kWICFlagNoBitmapTarget) == 0)
    MakeWICTarget(width, height, dpiX, dpiY, alphaOnly);
}

CD2DBitmapContext::~CD2DBitmapContext() {
  m_lock.Reset();
  m_wicBitmap.Reset();
  m_targetBitmap.Reset();
}

void CD2DBitmapContext::MakeWICTarget(uint32_t width, uint32_t height, float dpiX, float dpiY,
                                      bool alphaOnly) {
  CWICLibrary* wic = OS::CSystemTools::Instance()->GetWICLibrary();
  TComPtr<IWICBitmap> bitmap = wic->CreateWICBitmap(width, height, alphaOnly);
  if (!bitmap || !m_factory) {
    LogD2D(2, "D2D RT bitmap is null");
    return;
  }
  bitmap->SetResolution(dpiX, dpiY);
  const D2D1_RENDER_TARGET_PROPERTIES properties = {
      D2D1_RENDER_TARGET_TYPE_DEFAULT,
      {alphaOnly ? DXGI_FORMAT_A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
      dpiX,
      dpiY,
      D2D1_RENDER_TARGET_USAGE_NONE,
      D2D1_FEATURE_LEVEL_DEFAULT};
  TComPtr<ID2D1RenderTarget> target;
  const HRESULT hr =
      m_factory->CreateWicBitmapRenderTarget(bitmap.Get(), properties, target.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !target) {
    if (hr == D2DERR_NO_HARDWARE_DEVICE) wic->SetFlags(wic->GetFlags() | OS::kWICFlagNoBitmapTarget);
    LogD2DCode(2, "D2D WIC RT is null: ", hr);
    return;
  }
  m_wicBitmap = bitmap;
  m_target = target;
}

TComPtr<ID2D1Bitmap1> CD2DBitmapContext::TargetBitmap() {
  if (m_targetBitmap) return m_targetBitmap;
  TComPtr<ID2D1DeviceContext> context;
  AsD2DDeviceContext(context, m_target.Get());
  if (!context) return nullptr;
  TComPtr<ID2D1Image> image;
  context->GetTarget(image.ReleaseAndGetAddressOf());
  TComPtr<ID2D1Bitmap1> bitmap;
  if (image) image.As(&bitmap);
  return bitmap;
}

ID2D1Bitmap* CD2DBitmapContext::CopyTargetBitmap(ID2D1RenderTarget* other) {
  if (m_wicBitmap || !other) return nullptr;
  TComPtr<ID2D1Bitmap1> bitmap = TargetBitmap();
  TComPtr<IDXGISurface> surface;
  if (!bitmap || FAILED(bitmap->GetSurface(surface.ReleaseAndGetAddressOf())) || !surface) return nullptr;
  // Opened at this context's DPI, so that it draws at its size in DIPs.
  float dpiX = 96, dpiY = 96;
  bitmap->GetDpi(&dpiX, &dpiY);
  const D2D1_BITMAP_PROPERTIES properties = {
      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, dpiX, dpiY};
  ID2D1Bitmap* shared = nullptr;
  if (FAILED(other->CreateSharedBitmap(IDXGISurface::kIID, surface.Get(), &properties, &shared)))
    return nullptr;
  return shared;
}

void CD2DBitmapContext::DrawToContext(IDrawingContext* target, const tq_matrix* matrix, bool reuseTile,
                                      double dx, double dy) {
  auto* other = dynamic_cast<IDrawingContextEx*>(target);
  if (!other) return;
  ID2D1RenderTarget* otherTarget = other->GetD2DTarget();
  if (!otherTarget) return;
  tq_matrix m = matrix ? *matrix : tq_matrix();
  m.Translate(dx, dy, true);
  const bool opened = target->BeginDraw();
  try {
    if (m_wicBitmap)
      DrawTilesTo(otherTarget, m, reuseTile, matrix != nullptr);
    else
      DrawTextureTo(otherTarget, ToD2DMatrix(m));
  } catch (...) {
    if (opened) target->EndDraw();
    throw;
  }
  if (opened) target->EndDraw();
}

void CD2DBitmapContext::DrawTextureTo(ID2D1RenderTarget* other, const D2D1_MATRIX_3X2_F& m) {
  TComPtr<ID2D1Bitmap> bitmap = TComPtr<ID2D1Bitmap>::Adopt(CopyTargetBitmap(other));
  if (!bitmap) return;
  CTransformScope transform(other, m);
  other->DrawBitmap(bitmap.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
}

void CD2DBitmapContext::DrawTilesTo(ID2D1RenderTarget* other, const tq_matrix& m, bool reuseTile,
                                    bool smooth) {
  uint32_t w = 0, h = 0;
  if (FAILED(m_wicBitmap->GetSize(&w, &h)) || w == 0 || h == 0) return;
  // Tiles are drawn at this context's size in DIPs.
  double dpiX = 96, dpiY = 96;
  if (FAILED(m_wicBitmap->GetResolution(&dpiX, &dpiY)) || !(dpiX > 0) || !(dpiY > 0)) dpiX = dpiY = 96;
  float otherDpiX = 96, otherDpiY = 96;
  other->GetDpi(&otherDpiX, &otherDpiY);
  const double sx = 96.0 / dpiX, sy = 96.0 / dpiY;
  const D2D1_SIZE_U pixels = other->GetPixelSize();
  const uint32_t maximum = other->GetMaximumBitmapSize();
  uint32_t tile = maximum;
  if (pixels.width != 0) tile = std::min(maximum / 2, 400u);
  tile = std::min({tile, w, h});
  if (tile == 0) return;
  const D2D1_PIXEL_FORMAT format = {m_alphaOnly ? DXGI_FORMAT_A8_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM,
                                    D2D1_ALPHA_MODE_PREMULTIPLIED};
  const D2D1_BITMAP_PROPERTIES properties = {format, static_cast<float>(dpiX), static_cast<float>(dpiY)};

  CTransformScope transform(other, ToD2DMatrix(m));
  const D2D1_ANTIALIAS_MODE savedMode = other->GetAntialiasMode();
  other->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  // Unscaled, a bitmap the other target can take whole is drawn over this one's locked pixels:
  // one pass over the rows, with no tile copies.
  if (!smooth && w <= maximum && h <= maximum && DrawSharedTo(other, properties, w * sx, h * sy)) {
    other->SetAntialiasMode(savedMode);
    return;
  }
  TComPtr<ID2D1Bitmap> reused;
  for (uint32_t y = 0; y < h; y += tile) {
    for (uint32_t x = 0; x < w; x += tile) {
      const uint32_t tw = std::min(tile, w - x), th = std::min(tile, h - y);
      const D2D1_RECT_F destination = RectF(x * sx, y * sy, (x + tw) * sx, (y + th) * sy);
      if (pixels.width != 0) {
        // Tiles wholly outside the other target are skipped.
        tq_rect bounds(destination.left, destination.top, destination.right - destination.left,
                       destination.bottom - destination.top);
        m.TransformRect(bounds);
        const double kx = otherDpiX / 96.0, ky = otherDpiY / 96.0;
        if ((bounds.y + bounds.height) * ky <= 0 || bounds.y * ky >= pixels.height ||
            (bounds.x + bounds.width) * kx <= 0 || bounds.x * kx >= pixels.width)
          continue;
      }
      const WICRect area = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(tw),
                            static_cast<int32_t>(th)};
      TComPtr<IWICBitmapLock> lock;
      if (FAILED(m_wicBitmap->Lock(&area, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())) || !lock)
        continue;
      uint32_t stride = 0, size = 0;
      uint8_t* data = nullptr;
      if (FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&size, &data)) || !data) continue;
      TComPtr<ID2D1Bitmap> bitmap;
      if (reuseTile) {
        if (!reused)
          other->CreateBitmap({tile, tile}, nullptr, 0, properties, reused.ReleaseAndGetAddressOf());
        bitmap = reused;
      } else {
        other->CreateBitmap({tw, th}, nullptr, 0, properties, bitmap.ReleaseAndGetAddressOf());
      }
      if (!bitmap) continue;
      const D2D1_RECT_U copied = {0, 0, tw, th};
      if (FAILED(bitmap->CopyFromMemory(&copied, data, stride))) continue;
      lock.Reset();
      const D2D1_RECT_F source = RectF(0, 0, tw, th);
      other->DrawBitmap(
          bitmap.Get(), &destination, 1.0f,
          smooth ? D2D1_BITMAP_INTERPOLATION_MODE_LINEAR : D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
          &source);
    }
  }
  other->SetAntialiasMode(savedMode);
}

bool CD2DBitmapContext::DrawSharedTo(ID2D1RenderTarget* other, const D2D1_BITMAP_PROPERTIES& properties,
                                     double width, double height) {
  TComPtr<IWICBitmapLock> lock;
  if (FAILED(m_wicBitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())) || !lock)
    return false;
  TComPtr<ID2D1Bitmap> shared;
  if (FAILED(other->CreateSharedBitmap(IWICBitmapLock::kIID, lock.Get(), &properties,
                                       shared.ReleaseAndGetAddressOf())) ||
      !shared)
    return false;
  const D2D1_RECT_F destination = RectF(0, 0, width, height);
  other->DrawBitmap(shared.Get(), &destination, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                    nullptr);
  return true;
}

ISmartPtr<CStreamBitmap> CD2DBitmapContext::CreateStreamBitmap(bool blueFirst) {
  if (m_wicBitmap) {
    uint32_t w = 0, h = 0;
    TComPtr<IWICBitmapLock> lock;
    if (FAILED(m_wicBitmap->GetSize(&w, &h)) ||
        FAILED(m_wicBitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())) || !lock)
      return nullptr;
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    if (FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&size, &data)) || !data)
      return nullptr;
    try {
      return ReadPixels(data, stride, w, h, m_alphaOnly, m_opaque, blueFirst);
    } catch (const IException&) {
      return nullptr;
    }
  }
  TComPtr<ID2D1DeviceContext> context;
  AsD2DDeviceContext(context, m_target.Get());
  TComPtr<ID2D1Bitmap1> copy = OS::CSystemTools::Instance()->GetD2DLibrary()->CopyToCPUBitmap(context.Get());
  if (!copy) return nullptr;
  D2D1_MAPPED_RECT mapped{};
  const HRESULT hr = copy->Map(D2D1_MAP_OPTIONS_READ, &mapped);
  if (FAILED(hr)) {
    LogD2DCode(3, "Can't map CPU bitmap data: ", hr);
    return nullptr;
  }
  LogD2D(5, "Map CPU bitmap data");
  const D2D1_SIZE_U size = copy->GetPixelSize();
  ISmartPtr<CStreamBitmap> result;
  try {
    result = ReadPixels(mapped.bits, mapped.pitch, size.width, size.height, false, m_opaque, blueFirst);
  } catch (const IException&) {
    result = nullptr;
  }
  copy->Unmap();
  return result;
}

ISmartPtr<CStreamBitmap> CD2DBitmapContext::TakeStreamBitmap(bool blueFirst) {
  if (!m_wicBitmap || m_alphaOnly || !m_opaque) return CreateStreamBitmap(blueFirst);
  uint32_t w = 0, h = 0, stride = 0, size = 0;
  uint8_t* data = nullptr;
  {
    TComPtr<IWICBitmapLock> lock;
    if (FAILED(m_wicBitmap->GetSize(&w, &h)) ||
        FAILED(m_wicBitmap->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf())) || !lock ||
        FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&size, &data)) || !data ||
        uint64_t{stride} < uint64_t{w} * 4 || uint64_t{size} < uint64_t{stride} * h)
      return CreateStreamBitmap(blueFirst);
  }
  // Rows move down to 3 bytes a pixel as they are read.
  ISmartPtr<IStream> stream = MakeRef<CPixelsStream>(m_wicBitmap.Get(), data, w, h, stride, blueFirst);
  ISmartPtr<CStreamBitmap> result =
      MakeRef<CStreamBitmap>(stream.Get(), w, h, blueFirst ? BitmapBGR : BitmapRGB);
  // The pixels are the bitmap's now.
  ReleaseResources(true, true);
  m_wicBitmap = nullptr;
  return result;
}

void CD2DBitmapContext::ReleaseResources(bool stopRendering, bool releaseTarget) {
  if (!m_wicBitmap && releaseTarget && !m_targetBitmap) {
    // Kept so that CopyTargetBitmap still finds the texture.
    TComPtr<ID2D1Bitmap1> bitmap = TargetBitmap();
    TComPtr<IDXGISurface> surface;
    if (bitmap && SUCCEEDED(bitmap->GetSurface(surface.ReleaseAndGetAddressOf())) && surface)
      m_targetBitmap = bitmap;
  }
  CD2DDrawingContextT::ReleaseResources(stopRendering, releaseTarget);
}

const uint8_t* CD2DBitmapContext::LockPixels(uint32_t& width, uint32_t& height) {
  if (!m_wicBitmap) return nullptr;
  m_wicBitmap->GetSize(&width, &height);
  m_lock.Reset();
  if (FAILED(m_wicBitmap->Lock(nullptr, WICBitmapLockRead, m_lock.ReleaseAndGetAddressOf())) || !m_lock)
    return nullptr;
  uint32_t size = 0;
  uint8_t* data = nullptr;
  if (FAILED(m_lock->GetDataPointer(&size, &data))) return nullptr;
  return data;
}

void CD2DBitmapContext::UnlockPixels() { m_lock.Reset(); }

}  // namespace TQ::Graphics
