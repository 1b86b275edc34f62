// The imaging stand-in's plain objects: memory bitmaps in the codec formats, palettes, format
// converters, and the pixel budget the decoders keep to (colour contexts and transforms are in
// wic_color.cpp).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/wic/wic_codec.h"

namespace TQ::Platform::Wic {

namespace {

// Pixels one image may hold, 2^28 to begin with, which is exactly 16384 by 16384. SizeAllowed
// reads it through PixelBudget, and CreateBitmap asks SizeAllowed before it allocates. Relaxed
// order is enough because the number guards no other data.
std::atomic<uint64_t> g_pixelBudget{uint64_t{1} << 28};

struct FormatInfo {
  const WICPixelFormatGUID* format;
  uint32_t bits;
};
// The list of known formats. BitsPerPixel searches it and returns 0 for a format that is absent,
// and both CanConvert and CreateBitmap take that 0 as a refusal. A format added here is at once
// accepted as a conversion source, so RowReader::Read needs a branch for it too, or its pixels
// come out opaque black.
const FormatInfo kFormats[] = {
    {&GUID_WICPixelFormat1bppIndexed, 1}, {&GUID_WICPixelFormat2bppIndexed, 2},
    {&GUID_WICPixelFormat4bppIndexed, 4}, {&GUID_WICPixelFormat8bppIndexed, 8},
    {&GUID_WICPixelFormatBlackWhite, 1},  {&GUID_WICPixelFormat2bppGray, 2},
    {&GUID_WICPixelFormat4bppGray, 4},    {&GUID_WICPixelFormat8bppGray, 8},
    {&GUID_WICPixelFormat16bppGray, 16},  {&GUID_WICPixelFormat8bppAlpha, 8},
    {&GUID_WICPixelFormat24bppBGR, 24},   {&GUID_WICPixelFormat24bppRGB, 24},
    {&GUID_WICPixelFormat32bppBGR, 32},   {&GUID_WICPixelFormat32bppBGRA, 32},
    {&GUID_WICPixelFormat32bppPBGRA, 32}, {&GUID_WICPixelFormat32bppRGBA, 32},
    {&GUID_WICPixelFormat48bppRGB, 48},   {&GUID_WICPixelFormat64bppRGBA, 64},
    {&GUID_WICPixelFormat32bppCMYK, 32},  {&GUID_WICPixelFormat64bppCMYK, 64},
};

bool IsIndexed(REFWICPixelFormatGUID f) {
  return f == GUID_WICPixelFormat1bppIndexed || f == GUID_WICPixelFormat2bppIndexed ||
         f == GUID_WICPixelFormat4bppIndexed || f == GUID_WICPixelFormat8bppIndexed;
}

// Bytes that hold one row without padding, rounded up to a whole byte: 9 pixels of 1 bit take (9 +
// 7) / 8 = 2. The product is formed in 64 bits, since width times bits can pass 32.
uint64_t RowBytes(uint32_t width, uint32_t bits) { return (uint64_t{width} * bits + 7) / 8; }

// A list of at most 256 colours, each 0xAARRGGBB, plus the type it was made from. Each of the
// three Initialize methods replaces the whole list, and a refused call leaves the old one in
// place.
class CPalette final : public TComObject<IWICPalette> {
 public:
  HRESULT InitializePredefined(WICBitmapPaletteType type, bool addTransparent) override {
    uint32_t n = 0;
    switch (type) {
      case WICBitmapPaletteTypeFixedBW:
        n = 2;
        break;
      case WICBitmapPaletteTypeFixedGray4:
        n = 4;
        break;
      case WICBitmapPaletteTypeFixedGray16:
        n = 16;
        break;
      case WICBitmapPaletteTypeFixedGray256:
        n = 256;
        break;
      default:
        return E_INVALIDARG;
    }
    m_colors.clear();
    for (uint32_t i = 0; i < n; ++i) {
      // Spreads n greys evenly from black to white: for n = 4 they are 0, 85, 170 and 255. The
      // switch lets through no n below 2, so the divisor is never zero.
      uint32_t g = i * 255 / (n - 1);
      m_colors.push_back(0xff000000u | g << 16 | g << 8 | g);
    }
    // The transparent entry goes after the greys, so their indexes stay put. A palette of 256
    // greys has no room left and stays opaque.
    if (addTransparent && m_colors.size() < 256) m_colors.push_back(0);
    m_type = type;
    return S_OK;
  }
  HRESULT InitializeCustomColors(const WICColor* colors, uint32_t count) override {
    // A null pointer is accepted with a count of zero, which empties the palette.
    if (count > 256 || (count && !colors)) return E_INVALIDARG;
    m_colors.assign(colors, colors + count);
    m_type = WICBitmapPaletteTypeCustom;
    return S_OK;
  }
  HRESULT InitializeFromPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    // Both reads go into locals first, so a source that fails halfway leaves this palette
    // unchanged. It also lets a palette be initialised from itself.
    WICColor colors[256];
    uint32_t n = 0;
    WICBitmapPaletteType type;
    if (HRESULT hr = palette->GetColors(256, colors, &n); FAILED(hr)) return hr;
    if (HRESULT hr = palette->GetType(&type); FAILED(hr)) return hr;
    m_colors.assign(colors, colors + std::min(n, 256u));
    m_type = type;
    return S_OK;
  }
  HRESULT GetType(WICBitmapPaletteType* type) override {
    if (!type) return E_INVALIDARG;
    *type = m_type;
    return S_OK;
  }
  HRESULT GetColorCount(uint32_t* count) override {
    if (!count) return E_INVALIDARG;
    *count = static_cast<uint32_t>(m_colors.size());
    return S_OK;
  }
  HRESULT GetColors(uint32_t count, WICColor* colors, uint32_t* actual) override {
    if (!actual || (count && !colors)) return E_INVALIDARG;
    *actual = std::min(count, static_cast<uint32_t>(m_colors.size()));
    std::copy_n(m_colors.begin(), *actual, colors);
    return S_OK;
  }
  HRESULT IsBlackWhite(bool* result) override {
    // Black must come first and white second, with exactly two entries. Alpha is masked off, so it
    // plays no part.
    if (!result) return E_INVALIDARG;
    *result = m_colors.size() == 2 && (m_colors[0] & 0xffffff) == 0 && (m_colors[1] & 0xffffff) == 0xffffff;
    return S_OK;
  }
  HRESULT IsGrayscale(bool* result) override {
    // An empty palette counts as grey here, and HasAlpha reports no alpha for it, because all_of
    // is true and any_of is false on an empty range.
    if (!result) return E_INVALIDARG;
    *result = std::all_of(m_colors.begin(), m_colors.end(), [](WICColor c) {
      return ((c >> 16) & 0xff) == ((c >> 8) & 0xff) && ((c >> 8) & 0xff) == (c & 0xff);
    });
    return S_OK;
  }
  HRESULT HasAlpha(bool* result) override {
    if (!result) return E_INVALIDARG;
    *result = std::any_of(m_colors.begin(), m_colors.end(), [](WICColor c) { return (c >> 24) != 0xff; });
    return S_OK;
  }

 private:
  std::vector<WICColor> m_colors;
  WICBitmapPaletteType m_type = WICBitmapPaletteTypeCustom;
};

class CMemoryBitmap;

// Gives direct access to a rectangle of a bitmap's own memory. The lock lasts as long as the
// object does: it holds a reference to the bitmap, and its destructor is what gives the lock back.
class CMemoryLock final : public TComObject<IWICBitmapLock> {
 public:
  CMemoryLock(CMemoryBitmap* owner, const WICRect& rect, bool write);
  ~CMemoryLock() override;
  HRESULT GetSize(uint32_t* width, uint32_t* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = static_cast<uint32_t>(m_rect.Width);
    *height = static_cast<uint32_t>(m_rect.Height);
    return S_OK;
  }
  HRESULT GetStride(uint32_t* stride) override;
  HRESULT GetDataPointer(uint32_t* bufferSize, uint8_t** data) override;
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override;

 private:
  CMemoryBitmap* m_owner;
  // Already checked against the bitmap by Resolve in CMemoryBitmap::Lock, so the methods here use
  // it without checking again.
  WICRect m_rect;
  bool m_write;
};

// A bitmap in any known format: rows of `m_stride` bytes, a palette and a resolution.
class CMemoryBitmap final : public TComObject<IWICBitmap> {
 public:
  CMemoryBitmap(uint32_t width, uint32_t height, const WICPixelFormatGUID& format, uint32_t bits)
      : m_width(width), m_height(height), m_format(format), m_bits(bits) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 bytes and get 16. No
    // pixel memory exists until Allocate has succeeded.
    m_stride = static_cast<uint32_t>((RowBytes(width, bits) + 3) & ~uint64_t{3});
  }
  // Zeroed memory from calloc: the pages of a large bitmap cost nothing until written, so a file
  // that claims a large size and then fails to decode never costs that size.
  bool Allocate() {
    // A bitmap with no pixels still asks for one byte, because calloc may return null for a size
    // of zero and that would read as out of memory.
    m_data.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(1, size_t{m_stride} * m_height), 1)));
    return m_data != nullptr;
  }
  HRESULT GetSize(uint32_t* width, uint32_t* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = m_width;
    *height = m_height;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = m_format;
    return S_OK;
  }
  HRESULT GetResolution(double* x, double* y) override {
    if (!x || !y) return E_INVALIDARG;
    *x = m_dpiX;
    *y = m_dpiY;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    if (!m_palette) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    return palette->InitializeFromPalette(m_palette.Get());
  }
  HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) override {
    WICRect r;
    if (!Resolve(rect, &r)) return E_INVALIDARG;
    // An empty rectangle succeeds before the buffer is looked at, so a null buffer is fine for it.
    if (r.Width == 0 || r.Height == 0) return S_OK;
    uint64_t rowBytes = RowBytes(static_cast<uint32_t>(r.Width), m_bits);
    // The last row needs only its own bytes, not a full stride: 3 rows of 10 bytes at stride 16
    // fit in 2 * 16 + 10 = 42. The sum is done in 64 bits so that it can't wrap and pass the test.
    if (!buffer || stride < rowBytes || uint64_t{stride} * (r.Height - 1) + rowBytes > bufferSize)
      return E_INVALIDARG;
    for (int32_t y = 0; y < r.Height; ++y) {
      const uint8_t* row = m_data.get() + static_cast<size_t>(r.Y + y) * m_stride;
      uint8_t* out = buffer + static_cast<size_t>(y) * stride;
      // The offset is counted in bits because formats under 8 bits can start inside a byte: at 4
      // bits, X = 2 is bit 8 and takes the plain copy, while X = 3 is bit 12 and takes the loop
      // below.
      uint64_t startBit = uint64_t{static_cast<uint32_t>(r.X)} * m_bits;
      if (startBit % 8 == 0) {
        std::memcpy(out, row + startBit / 8, rowBytes);
      } else {
        // A rectangle starting inside a byte: shift the bits into place.
        std::memset(out, 0, rowBytes);
        uint64_t bits = uint64_t{static_cast<uint32_t>(r.Width)} * m_bits;
        for (uint64_t i = 0; i < bits; ++i) {
          uint64_t s = startBit + i;
          // Bit 0 is the highest bit of a byte in both source and output. With 1-bit pixels and X
          // = 3, source bit 3 (mask 0x10) lands in output bit 0 (mask 0x80). Bits are only ever
          // set here, so the row has to be cleared first.
          if (row[s / 8] & (0x80 >> (s % 8))) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
      }
    }
    return S_OK;
  }
  // Grants either many readers or one writer. Asking for both reading and writing is a write lock,
  // and asking for neither is refused.
  HRESULT Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) override {
    if (!lock) return E_INVALIDARG;
    *lock = nullptr;
    WICRect r;
    if (!Resolve(rect, &r)) return E_INVALIDARG;
    bool write = (flags & WICBitmapLockWrite) != 0;
    if (!write && (flags & WICBitmapLockRead) == 0) return E_INVALIDARG;
    // A writer needs the count at exactly 0, while a reader is turned away only by the -1 of a
    // writer.
    if (write ? m_locks != 0 : m_locks < 0) return WINCODEC_ERR_ALREADYLOCKED;
    m_locks = write ? -1 : m_locks + 1;
    *lock = new CMemoryLock(this, r, write);
    return S_OK;
  }
  HRESULT SetPalette(IWICPalette* palette) override {
    if (!palette) return E_INVALIDARG;
    // Keeps a private copy, so later changes to the caller's palette don't reach the bitmap. The
    // old palette is replaced only once the copy is complete.
    TComPtr<IWICPalette> copy;
    if (HRESULT hr = Wic::CreatePalette(copy.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    if (HRESULT hr = copy->InitializeFromPalette(palette); FAILED(hr)) return hr;
    m_palette = copy;
    return S_OK;
  }
  HRESULT SetResolution(double x, double y) override {
    // NaN and infinity are tested on their own because NaN would slip through the comparisons with
    // zero.
    if (!std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0) return E_INVALIDARG;
    m_dpiX = x;
    m_dpiY = y;
    return S_OK;
  }

  uint8_t* Data() { return m_data.get(); }
  uint32_t Stride() const { return m_stride; }
  uint32_t Bits() const { return m_bits; }
  const WICPixelFormatGUID& Format() const { return m_format; }
  // Called from the lock's destructor with the same flag it was created with; a wrong flag would
  // spoil the count that Lock tests.
  void Unlock(bool write) { m_locks = write ? 0 : m_locks - 1; }

 private:
  // Turns the caller's optional rectangle into a checked one, where null means the whole bitmap.
  // CopyPixels and Lock both rely on it before they compute any address. Empty rectangles pass.
  bool Resolve(const WICRect* rect, WICRect* out) const {
    if (!rect) {
      *out = {0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
      return true;
    }
    if (rect->X < 0 || rect->Y < 0 || rect->Width < 0 || rect->Height < 0) return false;
    // Widened to 64 bits, since X + Width can overflow an int32 when both are large.
    if (int64_t{rect->X} + rect->Width > m_width || int64_t{rect->Y} + rect->Height > m_height) return false;
    *out = *rect;
    return true;
  }

  uint32_t m_width, m_height;
  WICPixelFormatGUID m_format;
  uint32_t m_bits;
  uint32_t m_stride;
  // The memory comes from calloc, so it has to go back through free; the default deleter would use
  // delete.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> m_data;
  TComPtr<IWICPalette> m_palette;
  double m_dpiX = 96, m_dpiY = 96;
  int m_locks = 0;  // readers, or -1 for the writer
};

// These bodies stand after CMemoryBitmap because they call its methods, and the lock's declaration
// above knows the bitmap only by name.
CMemoryLock::CMemoryLock(CMemoryBitmap* owner, const WICRect& rect, bool write)
    : m_owner(owner), m_rect(rect), m_write(write) {
  m_owner->AddRef();
}
CMemoryLock::~CMemoryLock() {
  // Unlock has to come first: Release may drop the last reference and destroy the bitmap, and the
  // lock count with it.
  m_owner->Unlock(m_write);
  m_owner->Release();
}
HRESULT CMemoryLock::GetStride(uint32_t* stride) {
  // This is the stride of the whole bitmap even when the lock covers a narrower rectangle, so
  // stepping by it stays in the same column.
  if (!stride) return E_INVALIDARG;
  *stride = m_owner->Stride();
  return S_OK;
}
HRESULT CMemoryLock::GetDataPointer(uint32_t* bufferSize, uint8_t** data) {
  if (!bufferSize || !data) return E_INVALIDARG;
  // A pointer can't name a place inside a byte, so such a rectangle is refused here, though
  // CopyPixels can still shift it out. At 4 bits per pixel, X = 3 is bit 12 and fails, while X = 2
  // gives byte 1.
  if ((uint64_t{static_cast<uint32_t>(m_rect.X)} * m_owner->Bits()) % 8 != 0)
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  *data = m_owner->Data() + static_cast<size_t>(m_rect.Y) * m_owner->Stride() +
          uint64_t{static_cast<uint32_t>(m_rect.X)} * m_owner->Bits() / 8;
  *bufferSize =
      m_rect.Height == 0
          ? 0
          : m_owner->Stride() * static_cast<uint32_t>(m_rect.Height - 1) +
                static_cast<uint32_t>(RowBytes(static_cast<uint32_t>(m_rect.Width), m_owner->Bits()));
  return S_OK;
}
HRESULT CMemoryLock::GetPixelFormat(WICPixelFormatGUID* format) {
  if (!format) return E_INVALIDARG;
  *format = m_owner->Format();
  return S_OK;
}

// Reads one row of any known format as 8-bit R, G, B, A (and C, M, Y, K for CMYK sources).
struct RowReader {
  WICPixelFormatGUID format;
  uint32_t bits = 0;
  WICColor palette[256] = {};
  uint32_t paletteCount = 0;

  // The palette entry of an index; an index past the palette reads the last entry.
  WICColor Entry(uint32_t index) const {
    // Without any entries each index reads as opaque black. This also keeps paletteCount - 1 below
    // from wrapping round.
    if (paletteCount == 0) return 0xff000000u;
    return palette[std::min(index, paletteCount - 1)];
  }
  // Picks a sample of 1, 2, 4 or 8 bits, the first pixel being in the highest bits. For x = 5 at 2
  // bits the sample starts at bit 10, so byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with
  // 3.
  static uint8_t Sample(const uint8_t* row, uint32_t x, uint32_t bits) {
    uint64_t bit = uint64_t{x} * bits;
    return static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
  }
  static uint8_t Short8(const uint8_t* p) {
    uint16_t v;
    // Copied out with memcpy because the row is a byte buffer with no promise of alignment. The
    // value is taken in the machine's own byte order.
    std::memcpy(&v, p, 2);
    // Scales 0..65535 to 0..255 with rounding: 0x8080 is 32896 and gives 128. The largest product,
    // 65535 * 255 plus the rounding term, still fits in 32 bits.
    return static_cast<uint8_t>((v * 255u + 32767u) / 65535u);
  }
  // out: width × 4 bytes R, G, B, A; cmyk (when not null and the source is CMYK): C, M, Y, K.
  void Read(const uint8_t* row, uint32_t width, uint8_t* out, uint8_t* cmyk) const {
    const auto& f = format;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      // Opaque black is the starting value, so formats without alpha need not set it.
      uint8_t r = 0, g = 0, b = 0, a = 255;
      if (f == GUID_WICPixelFormatBlackWhite || f == GUID_WICPixelFormat2bppGray ||
          f == GUID_WICPixelFormat4bppGray || f == GUID_WICPixelFormat8bppGray) {
        uint32_t v = Sample(row, x, bits);
        // Stretches the sample to the full range: a 2-bit 2 becomes 2 * 255 / 3 = 170. The
        // division is exact, as 1, 3, 15 and 255 all divide 255.
        r = g = b = static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
      } else if (f == GUID_WICPixelFormat8bppAlpha) {
        r = g = b = 0;
        a = row[x];
      } else if (f == GUID_WICPixelFormat16bppGray) {
        r = g = b = Short8(row + 2 * x);
      } else if (IsIndexed(f)) {
        WICColor c = Entry(Sample(row, x, bits));
        a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
      } else if (f == GUID_WICPixelFormat24bppBGR) {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      } else if (f == GUID_WICPixelFormat24bppRGB) {
        r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
      } else if (f == GUID_WICPixelFormat32bppBGR || f == GUID_WICPixelFormat32bppBGRA ||
                 f == GUID_WICPixelFormat32bppPBGRA) {
        b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
        if (f != GUID_WICPixelFormat32bppBGR) a = row[4 * x + 3];
        // Undoes the premultiplication, with rounding: a stored 64 at alpha 128 becomes (64 * 255
        // + 64) / 128 = 128. Alpha 255 needs no change and alpha 0 would divide by zero, so both
        // keep the stored colours. The cap at 255 covers a colour stored larger than its alpha.
        if (f == GUID_WICPixelFormat32bppPBGRA && a != 0 && a != 255) {
          r = static_cast<uint8_t>(std::min(255u, (r * 255u + a / 2) / a));
          g = static_cast<uint8_t>(std::min(255u, (g * 255u + a / 2) / a));
          b = static_cast<uint8_t>(std::min(255u, (b * 255u + a / 2) / a));
        }
      } else if (f == GUID_WICPixelFormat32bppRGBA) {
        r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2], a = row[4 * x + 3];
      } else if (f == GUID_WICPixelFormat48bppRGB) {
        r = Short8(row + 6 * x), g = Short8(row + 6 * x + 2), b = Short8(row + 6 * x + 4);
      } else if (f == GUID_WICPixelFormat64bppRGBA) {
        r = Short8(row + 8 * x), g = Short8(row + 8 * x + 2), b = Short8(row + 8 * x + 4);
        a = Short8(row + 8 * x + 6);
      } else if (f == GUID_WICPixelFormat32bppCMYK || f == GUID_WICPixelFormat64bppCMYK) {
        uint8_t k4[4];
        for (int i = 0; i < 4; ++i)
          k4[i] = f == GUID_WICPixelFormat32bppCMYK ? row[4 * x + i] : Short8(row + 8 * x + 2 * i);
        // Plain arithmetic without a colour profile: each ink takes away its share and black
        // scales what is left. With C = 0 and K = 55, k is 200 and red is 255 * 200 / 255 = 200.
        uint32_t k = 255u - k4[3];
        r = static_cast<uint8_t>((255u - k4[0]) * k / 255u);
        g = static_cast<uint8_t>((255u - k4[1]) * k / 255u);
        b = static_cast<uint8_t>((255u - k4[2]) * k / 255u);
        if (cmyk) std::memcpy(cmyk + 4 * x, k4, 4);
      }
      out[0] = r, out[1] = g, out[2] = b, out[3] = a;
    }
  }
};

bool IsCmyk(REFWICPixelFormatGUID f) {
  return f == GUID_WICPixelFormat32bppCMYK || f == GUID_WICPixelFormat64bppCMYK;
}

// Writes 8-bit R, G, B, A (and C, M, Y, K) as one of the converters' destinations.
bool WriteRow(REFWICPixelFormatGUID f, const uint8_t* rgba, const uint8_t* cmyk, uint32_t width,
              uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, rgba += 4) {
    const uint8_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    if (f == GUID_WICPixelFormat8bppGray) {
      // The weights add up to 1000, so white stays 255, and the 500 rounds to nearest. Pure red
      // gives (76245 + 500) / 1000 = 76. Alpha is ignored.
      out[x] = static_cast<uint8_t>((r * 299u + g * 587u + b * 114u + 500u) / 1000u);
    } else if (f == GUID_WICPixelFormat8bppAlpha) {
      out[x] = a;
    } else if (f == GUID_WICPixelFormat24bppRGB) {
      out[3 * x] = r, out[3 * x + 1] = g, out[3 * x + 2] = b;
    } else if (f == GUID_WICPixelFormat24bppBGR) {
      out[3 * x] = b, out[3 * x + 1] = g, out[3 * x + 2] = r;
    } else if (f == GUID_WICPixelFormat32bppRGBA) {
      out[4 * x] = r, out[4 * x + 1] = g, out[4 * x + 2] = b, out[4 * x + 3] = a;
    } else if (f == GUID_WICPixelFormat32bppBGRA || f == GUID_WICPixelFormat32bppBGR) {
      out[4 * x] = b, out[4 * x + 1] = g, out[4 * x + 2] = r;
      out[4 * x + 3] = f == GUID_WICPixelFormat32bppBGR ? 255 : a;
    } else if (f == GUID_WICPixelFormat32bppPBGRA) {
      // Premultiplies with rounding, the reverse of the division in RowReader::Read: 200 at alpha
      // 128 gives (25600 + 127) / 255 = 100.
      out[4 * x] = static_cast<uint8_t>((b * a + 127u) / 255u);
      out[4 * x + 1] = static_cast<uint8_t>((g * a + 127u) / 255u);
      out[4 * x + 2] = static_cast<uint8_t>((r * a + 127u) / 255u);
      out[4 * x + 3] = a;
    } else if (f == GUID_WICPixelFormat32bppCMYK) {
      if (cmyk) {
        std::memcpy(out + 4 * x, cmyk + 4 * x, 4);
      } else {
        // Without original inks, black takes all that the brightest channel leaves, and the other
        // inks are measured against the rest. R, G, B of 200, 100, 50 give K = 55 and rest = 200,
        // so C = 0, M = 127 and Y = 191. Pure black has rest = 0 and becomes K alone.
        uint8_t k = static_cast<uint8_t>(255 - std::max({r, g, b}));
        uint32_t rest = 255u - k;
        for (int i = 0; i < 3; ++i) {
          uint8_t c = rgba[i];
          out[4 * x + i] = static_cast<uint8_t>(rest == 0 ? 0 : (rest - c) * 255u / rest);
        }
        out[4 * x + 3] = k;
      }
    } else {
      return false;
    }
  }
  return true;
}

// Has to name the same formats as the branches of WriteRow. CopyPixels doesn't look at WriteRow's
// result, so a format listed here without a branch there would leave the buffer unwritten and
// still report success.
bool IsDestination(REFWICPixelFormatGUID f) {
  return f == GUID_WICPixelFormat8bppGray || f == GUID_WICPixelFormat8bppAlpha ||
         f == GUID_WICPixelFormat24bppRGB || f == GUID_WICPixelFormat24bppBGR ||
         f == GUID_WICPixelFormat32bppRGBA || f == GUID_WICPixelFormat32bppBGRA ||
         f == GUID_WICPixelFormat32bppBGR || f == GUID_WICPixelFormat32bppPBGRA ||
         f == GUID_WICPixelFormat32bppCMYK;
}

// A converter that holds no pixels: Initialize only records the source and the formats, and each
// CopyPixels call pulls rows from the source and converts them through 8-bit R, G, B, A. Reading
// the same area twice therefore does the work twice.
class CFormatConverter final : public TComObject<IWICFormatConverter> {
 public:
  // The dither type, palette, threshold and palette type are unnamed and have no effect on the
  // result.
  HRESULT Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID destination, WICBitmapDitherType,
                     IWICPalette*, double, WICBitmapPaletteType) override {
    if (!source) return E_INVALIDARG;
    // One source per converter. As m_source is set only at the end, a failed call leaves the
    // converter uninitialised and it may be tried again.
    if (m_source) return WINCODEC_ERR_WRONGSTATE;
    WICPixelFormatGUID from;
    if (HRESULT hr = source->GetPixelFormat(&from); FAILED(hr)) return hr;
    bool ok = false;
    CanConvert(from, destination, &ok);
    if (!ok) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    m_reader.format = from;
    m_reader.bits = BitsPerPixel(from);
    // The palette is read once, here, so later changes to the source's palette don't show. A
    // source that can't supply one isn't an error: the count stays 0 and Entry returns opaque
    // black.
    if (IsIndexed(from)) {
      TComPtr<IWICPalette> palette;
      if (SUCCEEDED(Wic::CreatePalette(palette.ReleaseAndGetAddressOf())) &&
          SUCCEEDED(source->CopyPalette(palette.Get()))) {
        palette->GetColors(256, m_reader.palette, &m_reader.paletteCount);
      }
    }
    m_source = source;
    m_to = destination;
    return S_OK;
  }
  HRESULT CanConvert(REFWICPixelFormatGUID from, REFWICPixelFormatGUID to, bool* result) override {
    // Any known format can be a source, but only those in IsDestination can be a target.
    if (!result) return E_INVALIDARG;
    *result = BitsPerPixel(from) != 0 && IsDestination(to);
    return S_OK;
  }
  HRESULT GetSize(uint32_t* w, uint32_t* h) override {
    return m_source ? m_source->GetSize(w, h) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    *format = m_to;
    return S_OK;
  }
  HRESULT GetResolution(double* x, double* y) override {
    return m_source ? m_source->GetResolution(x, y) : WINCODEC_ERR_NOTINITIALIZED;
  }
  // None of the destinations is indexed, so there is never a palette to give.
  HRESULT CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
  HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) override {
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    uint32_t w = 0, h = 0;
    if (HRESULT hr = m_source->GetSize(&w, &h); FAILED(hr)) return hr;
    // The rectangle is checked against the source's size as it is now, in 64-bit sums so that
    // large values can't overflow.
    WICRect r = rect ? *rect : WICRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 || int64_t{r.X} + r.Width > w ||
        int64_t{r.Y} + r.Height > h)
      return E_INVALIDARG;
    if (r.Width == 0 || r.Height == 0) return S_OK;
    const uint32_t width = static_cast<uint32_t>(r.Width);
    uint64_t outRow = RowBytes(width, BitsPerPixel(m_to));
    if (!buffer || stride < outRow || uint64_t{stride} * (r.Height - 1) + outRow > bufferSize)
      return E_INVALIDARG;
    uint64_t inRow = RowBytes(width, m_reader.bits);
    try {
      // Scratch space for a single row, reused for each one, so memory grows with the width and
      // not with the height.
      std::vector<uint8_t> in(inRow), rgba(size_t{width} * 4), cmyk(size_t{width} * 4);
      // Between CMYK formats the inks are carried past R, G, B untouched, since a trip through it
      // would move them: K and the other inks would be split anew by WriteRow.
      bool keepCmyk = IsCmyk(m_reader.format) && m_to == GUID_WICPixelFormat32bppCMYK;
      for (int32_t y = 0; y < r.Height; ++y) {
        // The source is asked for one row of the rectangle at a time. If it fails partway, the
        // rows before it are already in the caller's buffer.
        WICRect line = {r.X, r.Y + y, r.Width, 1};
        if (HRESULT hr = m_source->CopyPixels(&line, static_cast<uint32_t>(inRow),
                                              static_cast<uint32_t>(inRow), in.data());
            FAILED(hr))
          return hr;
        m_reader.Read(in.data(), width, rgba.data(), keepCmyk ? cmyk.data() : nullptr);
        WriteRow(m_to, rgba.data(), keepCmyk ? cmyk.data() : nullptr, width, buffer + size_t{stride} * y);
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  TComPtr<IWICBitmapSource> m_source;
  WICPixelFormatGUID m_to{};
  RowReader m_reader;
};

}  // namespace

uint64_t PixelBudget() { return g_pixelBudget.load(std::memory_order_relaxed); }
void SetPixelBudget(uint64_t pixels) { g_pixelBudget.store(pixels, std::memory_order_relaxed); }

bool SizeAllowed(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
  if (width == 0 || height == 0) return true;
  // Divides instead of multiplying, so huge sizes can't wrap round to a small product. With the
  // budget at 2^28 and a width of 16384, heights up to 16384 pass. The first test also refuses
  // everything that isn't empty when the budget is 0.
  if (width > PixelBudget() || height > PixelBudget() / width) return false;
  // A second limit, whatever the budget: one unpadded row must fit in a signed 32-bit number.
  return (width * bitsPerPixel + 7) / 8 <= 0x7fffffffu;
}

uint32_t BitsPerPixel(REFWICPixelFormatGUID format) {
  for (const FormatInfo& info : kFormats)
    if (*info.format == format) return info.bits;
  return 0;
}

HRESULT CreatePalette(IWICPalette** palette) { return HandOut(new CPalette(), palette); }
HRESULT CreateFormatConverter(IWICFormatConverter** converter) {
  return HandOut(new CFormatConverter(), converter);
}

HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format, IWICBitmap** bitmap) {
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  uint32_t bits = BitsPerPixel(format);
  if (bits == 0) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // The padded row is checked as well, because SizeAllowed measures it without padding and lets
  // sizes with a zero side through. A row of 0x7ffffffd bytes passes there but pads to 0x80000000.
  if (!SizeAllowed(width, height, bits) || ((RowBytes(width, bits) + 3) & ~uint64_t{3}) > 0x7fffffffu)
    return WINCODEC_ERR_IMAGETOOLARGE;
  auto made = TComPtr<CMemoryBitmap>::Adopt(new CMemoryBitmap(width, height, format, bits));
  if (!made->Allocate()) return E_OUTOFMEMORY;
  *bitmap = static_cast<IWICBitmap*>(made.Detach());
  return S_OK;
}

HRESULT CreateBitmapFromSource(IWICBitmapSource* source, IWICBitmap** bitmap) {
  if (!source || !bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  uint32_t w = 0, h = 0;
  WICPixelFormatGUID format;
  double x = 96, y = 96;
  if (HRESULT hr = source->GetSize(&w, &h); FAILED(hr)) return hr;
  if (HRESULT hr = source->GetPixelFormat(&format); FAILED(hr)) return hr;
  TComPtr<IWICImagingFactory> factory;
  if (HRESULT hr = WICCreateImagingFactory_Proxy(WINCODEC_SDK_VERSION, factory.ReleaseAndGetAddressOf());
      FAILED(hr))
    return hr;
  TComPtr<IWICBitmap> made;
  if (HRESULT hr = factory->CreateBitmap(w, h, format, WICBitmapCacheOnDemand, made.ReleaseAndGetAddressOf());
      FAILED(hr))
    return hr;
  // An empty source has no pixels to copy, so the lock is skipped. The block also ends the lock's
  // life before the bitmap is handed out; a write lock still held would keep others from locking
  // it.
  if (w && h) {
    TComPtr<IWICBitmapLock> lock;
    if (HRESULT hr = made->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()); FAILED(hr))
      return hr;
    uint32_t stride = 0, size = 0;
    uint8_t* data = nullptr;
    lock->GetStride(&stride);
    lock->GetDataPointer(&size, &data);
    // The source writes straight into the locked memory, with no buffer in between. A failure here
    // fails the whole call and *bitmap stays null.
    if (HRESULT hr = source->CopyPixels(nullptr, stride, size, data); FAILED(hr)) return hr;
  }
  // Resolution and palette are extras: if the source can't give them or the new bitmap refuses
  // them, the copy still succeeds.
  if (SUCCEEDED(source->GetResolution(&x, &y))) made->SetResolution(x, y);
  TComPtr<IWICPalette> palette;
  if (SUCCEEDED(CreatePalette(palette.ReleaseAndGetAddressOf())) &&
      SUCCEEDED(source->CopyPalette(palette.Get())))
    made->SetPalette(palette.Get());
  *bitmap = made.Detach();
  return S_OK;
}

}  // namespace TQ::Platform::Wic
