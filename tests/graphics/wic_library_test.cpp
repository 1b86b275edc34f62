/*
 * Checks how CWICLibrary makes, converts and decodes bitmaps, using small images whose bytes are
 * known. Rendered puts premultiplied bytes into an imaging bitmap, the library converts it, and
 * Pixels flattens the result so that it can be compared with a packed string. Refusals take
 * different forms: creation gives an empty pointer, while the conversions raise an engine error
 * that ErrorOf turns into a code. Each test makes its own library, but injected faults are set
 * through Platform functions and not on a library, so the test that uses them clears them at its
 * end.
 */
#include "engine/graphics/bitmaps/wic_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

// A blank imaging bitmap with `pixels` (premultiplied B, G, R, A) written through a lock.
TComPtr<IWICBitmap> Rendered(CWICLibrary& library, uint32_t width, uint32_t height,
                             const std::string& pixels) {
  TComPtr<IWICBitmap> bitmap = library.CreateWICBitmap(width, height, false);
  if (!bitmap) return nullptr;
  TComPtr<IWICBitmapLock> lock;
  const WICRect all = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if (FAILED(bitmap->Lock(&all, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()))) return nullptr;
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  // Copied row by row because the bitmap's stride may be wider than width * 4, while `pixels` is
  // packed. The string must hold width * height * 4 bytes, since nothing here checks its length.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(data + y * stride, pixels.data() + y * width * 4, width * 4);
  return bitmap;
}

std::string Pixels(IBitmapDataEx* bitmap) {
  std::string all;
  // RowSize gives the bytes a row's pixels need in this format, so four-byte and three-byte
  // results both come out packed, row after row from the top.
  const uint64_t row = CStreamBitmap::RowSize(bitmap->GetFormat(), bitmap->GetWidth());
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y)
    all.append(reinterpret_cast<const char*>(bitmap->GetRow(static_cast<int32_t>(y))), row);
  return all;
}

TEST(WICLibraryTest, BlankBitmapsInBothFormats) {
  CWICLibrary library;
  ASSERT_TRUE(library.IsAvailable());
  struct Case {
    bool alphaOnly;
    WICPixelFormatGUID format;
  };
  for (const Case& c :
       {Case{false, GUID_WICPixelFormat32bppPBGRA}, Case{true, GUID_WICPixelFormat8bppAlpha}}) {
    TComPtr<IWICBitmap> bitmap = library.CreateWICBitmap(7, 3, c.alphaOnly);
    ASSERT_TRUE(bitmap);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(bitmap->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 3u);
    WICPixelFormatGUID format{};
    bitmap->GetPixelFormat(&format);
    EXPECT_TRUE(format == c.format);
  }
  // Hostile sizes: none, not a crash; an empty one is still a bitmap.
  for (uint32_t edge : {1u << 20, 1u << 31, 0xFFFFFFFFu}) {
    SCOPED_TRACE(edge);
    EXPECT_FALSE(library.CreateWICBitmap(edge, edge, false));
    // At one byte a pixel, 1 << 20 by 1 would need just 1 MB, so this refusal depends on the
    // length of the edge and not on memory.
    EXPECT_FALSE(library.CreateWICBitmap(edge, 1, true));
  }
  // 30000 * 30000 * 4 is 3,600,000,000, which still fits in 32 unsigned bits, so a check for
  // 32-bit overflow alone would let it through.
  EXPECT_FALSE(library.CreateWICBitmap(30000, 30000, false));  // 3.6 GB of pixels
  TComPtr<IWICBitmap> empty = library.CreateWICBitmap(0, 5, false);
  ASSERT_TRUE(empty);
  // A source without pixels converts to a bitmap that keeps the claimed 0 x 5 size; it is not an
  // error.
  ISmartPtr<IBitmapDataEx> none = library.BitmapFromPBGRA(empty.Get(), false, false);
  EXPECT_EQ(none->GetWidth(), 0u);
  EXPECT_EQ(none->GetHeight(), 5u);
  EXPECT_TRUE(library.CreateImagingFactory());
}

TEST(WICLibraryTest, FailingFactoryOrBitmapGivesNone) {
  // Set before the library is made, and good for one call: the second library below is available
  // although nothing was cleared in between. The bitmap fault further down is used up by one call
  // in the same way.
  Platform::InjectStandInFault(Platform::StandInCall::CreateImagingFactory, E_FAIL);
  CWICLibrary without;
  EXPECT_FALSE(without.IsAvailable());
  EXPECT_FALSE(without.CreateWICBitmap(4, 4, false));
  CWICLibrary library;
  ASSERT_TRUE(library.IsAvailable());
  Platform::InjectStandInFault(Platform::StandInCall::CreateWICBitmap, E_OUTOFMEMORY);
  EXPECT_FALSE(library.CreateWICBitmap(4, 4, true));
  EXPECT_TRUE(library.CreateWICBitmap(4, 4, true));
  Platform::ClearStandInFaults();
}

// A source that claims a size of its own and may fail its calls, as a foreign source can.
class CClaimedSource final : public Platform::TComObject<IWICBitmapSource> {
 public:
  CClaimedSource(uint32_t width, uint32_t height, HRESULT sizeResult, HRESULT copyResult)
      : m_width(width), m_height(height), m_sizeResult(sizeResult), m_copyResult(copyResult) {}
  // The size is written even when the result is a failure, so a caller has to go by the result and
  // not by the values.
  HRESULT GetSize(uint32_t* width, uint32_t* height) override {
    *width = m_width;
    *height = m_height;
    return m_sizeResult;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    *format = GUID_WICPixelFormat32bppPBGRA;
    return S_OK;
  }
  HRESULT GetResolution(double* dpiX, double* dpiY) override {
    *dpiX = *dpiY = 96;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
  // Fills the whole buffer it is told of, ignoring rectangle and stride, so a caller that states
  // more bytes than it allocated gets its memory overwritten.
  HRESULT CopyPixels(const WICRect*, uint32_t, uint32_t bufferSize, uint8_t* buffer) override {
    std::memset(buffer, 0x80, bufferSize);
    return m_copyResult;
  }

 private:
  uint32_t m_width, m_height;
  HRESULT m_sizeResult, m_copyResult;
};

TEST(WICLibraryTest, BitmapFromPBGRARefusesHostileSources) {
  CWICLibrary library;
  struct Case {
    uint32_t width, height;
    HRESULT sizeResult, copyResult;
    EngineErrorCode error;
  };
  // Impossible sizes count as lack of memory, failing calls as a bad format. The 1 << 15 square
  // has edges that pass as 32-bit indices, but its 2^30 pixels at four bytes make 2^32 bytes,
  // which would wrap to 0 in 32-bit arithmetic.
  const Case cases[] = {
      {1u << 31, 1, S_OK, S_OK, ErrorOutOfMemory},         // a row past 32-bit strides
      {1, 1u << 31, S_OK, S_OK, ErrorOutOfMemory},         // rows past 32-bit indices
      {1u << 15, 1u << 15, S_OK, S_OK, ErrorOutOfMemory},  // past the pixel budget
      {0xFFFFFFFFu, 0xFFFFFFFFu, S_OK, S_OK, ErrorOutOfMemory},
      {3, 3, E_FAIL, S_OK, ErrorInvalidFormat},
      {3, 3, S_OK, E_FAIL, ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TComPtr<IWICBitmapSource> source;
    *source.ReleaseAndGetAddressOf() = new CClaimedSource(c.width, c.height, c.sizeResult, c.copyResult);
    EXPECT_EQ(ErrorOf([&] { library.BitmapFromPBGRA(source.Get(), false, false); }), c.error);
  }
}

TEST(WICLibraryTest, BitmapFromPBGRAUndoesPremultiplication) {
  CWICLibrary library;
  // Opaque, half-transparent (128), transparent with colour left over, faint (alpha 1).
  const std::string pbgra(
      "\x10\x20\x30\xFF"
      "\x40\x20\x10\x80"
      "\x55\x66\x77\x00"
      "\x01\x00\x01\x01",
      16);
  TComPtr<IWICBitmap> rendered = Rendered(library, 2, 2, pbgra);
  ASSERT_TRUE(rendered);
  rendered->SetResolution(192, 192);
  // With alpha kept, colour is divided by it and truncated: 0x40 * 255 / 0x80 is 127.5 and gives
  // 0x7F. Alpha 0 gives white, whatever colour was left. With noAlpha the colours stay
  // premultiplied, so 0x40 remains 0x40. The strings state their lengths because they may contain
  // zero bytes.
  struct Case {
    bool noAlpha, bgrOrder;
    uint32_t format;
    std::string pixels;
  };
  const Case cases[] = {
      {false, false, BitmapRGBA,
       std::string("\x30\x20\x10\xFF"
                   "\x1F\x3F\x7F\x80"
                   "\xFF\xFF\xFF\x00"
                   "\xFF\x00\xFF\x01",
                   16)},
      {false, true, BitmapBGRA,
       std::string("\x10\x20\x30\xFF"
                   "\x7F\x3F\x1F\x80"
                   "\xFF\xFF\xFF\x00"
                   "\xFF\x00\xFF\x01",
                   16)},
      {true, false, BitmapRGB,
       std::string("\x30\x20\x10"
                   "\x10\x20\x40"
                   "\x77\x66\x55"
                   "\x01\x00\x01",
                   12)},
      {true, true, BitmapBGR,
       std::string("\x10\x20\x30"
                   "\x40\x20\x10"
                   "\x55\x66\x77"
                   "\x01\x00\x01",
                   12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noAlpha << c.bgrOrder);
    ISmartPtr<IBitmapDataEx> bitmap = library.BitmapFromPBGRA(rendered.Get(), c.noAlpha, c.bgrOrder);
    EXPECT_EQ(bitmap->GetFormat(), c.format);
    EXPECT_EQ(bitmap->GetWidth(), 2u);
    EXPECT_EQ(bitmap->GetResolution(), 192);
    EXPECT_EQ(Pixels(bitmap.Get()), c.pixels);
  }
  EXPECT_EQ(ErrorOf([&] { library.BitmapFromPBGRA(nullptr, false, false); }), ErrorInvalidParam);
}

TEST(WICLibraryTest, FlagsWordAndTheOperationsStillToCome) {
  CWICLibrary library;
  EXPECT_EQ(library.GetFlags(), 0u);
  library.SetFlags(OS::kWICFlagNoBitmapTarget);
  EXPECT_EQ(library.GetFlags(), 1u);
  uint32_t w, h, f;
  EXPECT_EQ(ErrorOf([&] { library.DecodeStream(nullptr, nullptr); }), ErrorInvalidParam);
  EXPECT_FALSE(library.DecodeToWICBitmap(nullptr, nullptr));
  EXPECT_EQ(ErrorOf([&] { library.BitmapFromSource(nullptr, nullptr); }), ErrorInvalidParam);
  // Starting from 7 tells outputs left alone from outputs set to zero: untouched, they add up to
  // 21.
  w = h = f = 7;
  library.GetImageInfo(nullptr, w, h, f, nullptr);
  EXPECT_EQ(w + h + f, 21u);
}

// A premultiplied source is outside the reading formats: it goes through the converter to
// R, G, B, A, divided by alpha. An image wider than one band of pixels decodes whole, a row a band.
TEST(WICLibraryTest, PremultipliedAndVeryWideSourcesGoThroughTheFallbackAndBands) {
  CWICLibrary library;
  const std::string pixels = std::string("\x40\x20\x10\x80", 4) + std::string(4, '\0') + "\x10\x20\x30\xff";
  TComPtr<IWICBitmap> rendered = Rendered(library, 3, 1, pixels);
  ASSERT_TRUE(rendered);
  // This path rounds where BitmapFromPBGRA truncates: 0x40 under alpha 0x80 is 127.5 and becomes
  // 0x80, not 0x7F. A fully transparent pixel stays all zero here instead of turning white.
  ISmartPtr<IBitmapDataEx> bitmap = library.BitmapFromSource(rendered.Get(), nullptr);
  EXPECT_EQ(bitmap->GetFormat(), BitmapRGBA);
  EXPECT_EQ(Pixels(bitmap.Get()),
            std::string("\x20\x40\x80\x80", 4) + std::string(4, '\0') + "\x30\x20\x10\xff");

  // A top-down 24-bit BMP of 40000 x 2 pixels, each byte a function of its place.
  const uint32_t width = 40000, height = 2, row = width * 3;
  // The low `n` bytes of `v`, lowest first, as BMP headers store numbers: le(54, 4) is 36 00 00
  // 00.
  auto le = [](uint32_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  // The pixels start at 54, after a 14-byte file header and a 40-byte info header. The negative
  // height marks the rows as top-down, so they need no flipping in `rgb`.
  std::string bmp = "BM" + le(54 + row * height, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) +
                    le(static_cast<uint32_t>(-static_cast<int32_t>(height)), 4) + le(1, 2) + le(24, 2) +
                    le(0, 4) + le(row * height, 4) + le(3780, 4) + le(3780, 4) + le(0, 4) + le(0, 4);
  std::string rgb;
  // BMP rows are padded to a multiple of four bytes. A row here is 120000 bytes and needs no
  // padding; a width that is not a multiple of four would.
  for (uint32_t i = 0; i < row * height; ++i) {
    // i * 7 alone repeats every 256 bytes; the i / 997 term shifts the pattern along the way, so
    // data misplaced by a multiple of 256 shows up too.
    const uint8_t value = static_cast<uint8_t>(i * 7 + i / 997);
    bmp += static_cast<char>(value);
    rgb += static_cast<char>(value);
  }
  for (uint32_t i = 0; i < width * height; ++i) std::swap(rgb[3 * i], rgb[3 * i + 2]);  // B, G, R in the file
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bmp.data(), static_cast<uint32_t>(bmp.size()));
  stream->Rewind();
  ISmartPtr<IBitmapDataEx> wide = library.DecodeStream(stream.Get(), nullptr);
  ASSERT_EQ(wide->GetWidth(), width);
  ASSERT_EQ(wide->GetFormat(), BitmapRGB);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 240000 bytes.
  EXPECT_TRUE(Pixels(wide.Get()) == rgb);
}

}  // namespace
}  // namespace TQ::Graphics
