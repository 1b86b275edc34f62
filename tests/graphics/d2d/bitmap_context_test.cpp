// The bitmap context over the drawing stand-in: its pixels read back as engine bitmaps (opaque or
// with alpha, unpremultiplied, rows at their own stride), copied into another context in tiles
// without seams and at their size in DIPs, over textures through a shared surface, and the
// drawing operations' hairlines, snapping and shapes.

#include "engine/graphics/d2d/bitmap_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/d3d_library.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/engine_error.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

// The tests pass opacity separately to Clear and the drawing calls, so the colour itself carries
// no alpha.
ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r, c.data[1] = g, c.data[2] = b;
  return c;
}

OS::ID2DLibrary* Library() { return OS::CSystemTools::Instance()->GetD2DLibrary(); }

// Width and height are in pixels and one dpi serves both axes. A refused creation raises an engine
// error from here, which the tests catch with ErrorOf.
ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h, double dpi = 96, bool alphaOnly = false) {
  return Library()->CreateBitmapContext(w, h, dpi, dpi, alphaOnly);
}

// The premultiplied B, G, R, A (or alpha) pixels of a memory-bitmap context, row by row.
struct Pixels {
  uint32_t width = 0, height = 0, stride = 0, bytes = 4;
  std::vector<uint8_t> data;
  // Steps rows by the stride reported by the lock, which may exceed width × bytes. The pointer
  // leads into `data`, so it lasts no longer than this object.
  const uint8_t* At(uint32_t x, uint32_t y) const { return data.data() + y * stride + x * bytes; }
};

// Works for memory-bitmap contexts; one over a texture has no WIC bitmap, which fails the test and
// gives an empty result.
Pixels Read(CD2DBitmapContext* context) {
  Pixels p;
  IWICBitmap* bitmap = context->GetWICBitmap();
  EXPECT_NE(bitmap, nullptr);
  if (!bitmap) return p;
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetSize(&p.width, &p.height);
  lock->GetStride(&p.stride);
  lock->GetDataPointer(&size, &data);
  // Tells the pixel size from the stride: four-byte pixels need at least width × 4 bytes a row. A
  // 5-wide alpha row is far below 20 bytes even when padded, so it counts as one byte per pixel.
  p.bytes = p.stride >= p.width * 4 ? 4 : 1;
  // Copied because the data pointer is valid only while the lock is held, and the lock ends on
  // return.
  p.data.assign(data, data + size);
  return p;
}

// Writes premultiplied B, G, R, A pixels straight into a context's memory bitmap.
void Poke(CD2DBitmapContext* context, uint32_t x, uint32_t y, std::initializer_list<uint8_t> bgra) {
  // Locking a one-pixel area makes the data pointer start at that pixel, so no stride arithmetic
  // is needed.
  const WICRect area = {static_cast<int32_t>(x), static_cast<int32_t>(y), 1, 1};
  TComPtr<IWICBitmapLock> lock;
  ASSERT_EQ(context->GetWICBitmap()->Lock(&area, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetDataPointer(&size, &data);
  std::memcpy(data, bgra.begin(), bgra.size());
}

// Runs the drawing calls in one pass.
template <class F>
void Draw(CD2DBitmapContext* context, F&& draw) {
  // A failed assertion leaves this helper alone, not the calling test: the drawing calls are
  // skipped and the test goes on with unchanged pixels.
  ASSERT_TRUE(context->BeginDraw());
  draw();
  context->EndDraw();
  EXPECT_EQ(context->GetStatus() & StatusDeviceLost, 0u);
}

// Copies the pixel bytes of one row without any padding, so the result can be compared whole and
// outlives the bitmap.
std::vector<uint8_t> Row(IBitmapDataEx* bitmap, uint32_t y) {
  const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
  const size_t size = CStreamBitmap::RowSize(bitmap->GetFormat(), bitmap->GetWidth());
  return std::vector<uint8_t>(row, row + size);
}

TEST(BitmapContextTest, ClearDecidesWhetherTheCopyKeepsAlpha) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(4, 2);
  ASSERT_TRUE(context);
  // An opaque clear over the whole target leaves no transparency, which is why the copy below
  // comes in a three-byte format.
  Draw(context.Get(), [&] { context->Clear(Rgb(10, 20, 30), false, 1.0); });
  ISmartPtr<CStreamBitmap> opaque = context->CreateStreamBitmap(false);
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->GetFormat(), uint32_t{BitmapRGB});
  EXPECT_EQ(opaque->GetResolution(), 72.0);
  EXPECT_EQ(Row(opaque.Get(), 1), (std::vector<uint8_t>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
  ISmartPtr<CStreamBitmap> blueFirst = context->CreateStreamBitmap(true);
  EXPECT_EQ(blueFirst->GetFormat(), uint32_t{BitmapBGR});
  EXPECT_EQ(Row(blueFirst.Get(), 0)[0], 30);

  // Half of white over the red: blended, and alpha kept from now on.
  Draw(context.Get(), [&] {
    context->Clear(Rgb(255, 0, 0), false, 1.0);
    // With the second argument false the colour is blended over what is there: green becomes 0.5 ×
    // 255 + 0.5 × 0, about 128, while alpha stays 255. The format still gains an alpha channel.
    context->Clear(Rgb(255, 255, 255), false, 0.5);
  });
  ISmartPtr<CStreamBitmap> blended = context->CreateStreamBitmap(false);
  ASSERT_TRUE(blended);
  EXPECT_EQ(blended->GetFormat(), uint32_t{BitmapRGBA});
  const std::vector<uint8_t> pixel = Row(blended.Get(), 0);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 128, 1);
  EXPECT_EQ(pixel[3], 255);

  // Replacing with a translucent colour: the pixels become it.
  Draw(context.Get(), [&] { context->Clear(Rgb(0, 0, 255), true, 0.5); });
  // The bitmap is a temporary, released at the end of this statement; Row has copied its bytes by
  // then.
  const std::vector<uint8_t> replaced = Row(context->CreateStreamBitmap(false).Get(), 1);
  EXPECT_EQ(replaced[0], 0);
  EXPECT_NEAR(replaced[2], 255, 2);
  EXPECT_NEAR(replaced[3], 128, 1);
}

TEST(BitmapContextTest, PixelsAreUnpremultipliedOnReading) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(3, 1);
  ASSERT_TRUE(context);
  Poke(context.Get(), 0, 0, {0, 0, 0, 0});      // transparent: white without alpha
  Poke(context.Get(), 1, 0, {0, 32, 64, 128});  // half covered: 64 × 255 / 128 = 127
  Poke(context.Get(), 2, 0, {1, 2, 3, 255});    // opaque: as it is
  ISmartPtr<CStreamBitmap> rgba = context->CreateStreamBitmap(false);
  ASSERT_TRUE(rgba);
  // Division truncates: 32 × 255 / 128 = 63.75 reads back as 63. The poked bytes are B, G, R, A,
  // so the red 64 comes first here and third in the blue-first copy.
  EXPECT_EQ(Row(rgba.Get(), 0), (std::vector<uint8_t>{255, 255, 255, 0, 127, 63, 0, 128, 3, 2, 1, 255}));
  ISmartPtr<CStreamBitmap> bgra = context->CreateStreamBitmap(true);
  EXPECT_EQ(bgra->GetFormat(), uint32_t{BitmapBGRA});
  EXPECT_EQ(Row(bgra.Get(), 0), (std::vector<uint8_t>{255, 255, 255, 0, 0, 63, 127, 128, 1, 2, 3, 255}));
}

TEST(BitmapContextTest, AnAlphaTargetFiveWideReadsBackUnshifted) {
  // Five one-byte pixels do not fill a multiple of four bytes. If rows were taken as packed while
  // the stride is padded, each row after the first would come out shifted.
  ISmartPtr<CD2DBitmapContext> context = NewContext(5, 3, 96, true);
  ASSERT_TRUE(context);
  Draw(context.Get(), [&] {
    // Replacing with zero opacity clears coverage, so the single column drawn next is the one
    // covered part.
    context->Clear(Rgb(0, 0, 0), true, 0.0);
    context->DrawRectangle(tq_rect(1, 0, 1, 3), Rgb(0, 0, 0), false, 1, 1.0, 1, nullptr, false);
  });
  ISmartPtr<CStreamBitmap> bitmap = context->CreateStreamBitmap(false);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->GetWidth(), 5u);
  // An alpha target stores coverage without colour: the covered column 1 reads as opaque black and
  // the rest as white with alpha 0. Every row must be the same.
  const std::vector<uint8_t> expected = {255, 255, 255, 0,   0,   0, 0,   255, 255, 255,
                                         255, 0,   255, 255, 255, 0, 255, 255, 255, 0};
  for (uint32_t y = 0; y < 3; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(bitmap.Get(), y), expected);
  }
}

// A pattern in which a pixel from the wrong place or a seam between tiles shows.
void PaintPattern(CD2DBitmapContext* context) {
  // Read here for the width and height; the copied pixels are not used. Because 7 and 5 are odd, x
  // × 7 and y × 5 do not repeat modulo 256 within 100 columns and 70 rows, so no two pixels are
  // alike.
  Pixels p = Read(context);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x)
      Poke(context, x, y,
           {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y), 255});
  }
}

TEST(BitmapContextTest, TilesCopyEveryPixelToItsPlace) {
  struct Case {
    const char* name;
    uint32_t maximumBitmapSize;  // of the target: tiles are half of it, at most 400
    bool reuseTile;
  };
  // 100 × 70 does not divide evenly: tiles of 32 leave a strip of 4 columns and 6 rows, and tiles
  // of 3 leave one of each. A reused tile must not show pixels left from its previous use in those
  // strips.
  const Case cases[] = {
      {"one tile", 0, false},
      {"tiles of 32 with partial edges", 64, false},
      {"one reused tile of 32", 64, true},
      {"tiles of 3", 6, true},
  };
  ISmartPtr<CD2DBitmapContext> source = NewContext(100, 70);
  ASSERT_TRUE(source);
  PaintPattern(source.Get());
  const Pixels expected = Read(source.Get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is a setting of the platform, not of one context, so it is set before the target
    // is made and put back to 0 after the loop.
    Platform::SetMaximumBitmapSize(c.maximumBitmapSize);
    ISmartPtr<CD2DBitmapContext> target = NewContext(100, 70);
    ASSERT_TRUE(target);
    source->DrawToContext(target.Get(), nullptr, c.reuseTile, 0, 0);
    // No pass was begun on the target here, so DrawToContext must open its own and close it again.
    EXPECT_FALSE(target->IsDrawing());
    EXPECT_EQ(Read(target.Get()).data, expected.data);
    // Moved by (dx, dy): what falls off the target is left out.
    ISmartPtr<CD2DBitmapContext> moved = NewContext(100, 70);
    source->DrawToContext(moved.Get(), nullptr, c.reuseTile, 10, 20);
    const Pixels m = Read(moved.Get());
    // With the offset (10, 20), 100 - 10 = 90 pixels of each row still fit, and target row 69
    // shows source row 69 - 20 = 49. Column 9 lies left of the copy and stays transparent.
    EXPECT_EQ(std::memcmp(m.At(10, 20), expected.At(0, 0), 90 * 4), 0);
    EXPECT_EQ(std::memcmp(m.At(10, 69), expected.At(0, 49), 90 * 4), 0);
    EXPECT_EQ(m.At(9, 20)[3], 0);
  }
  Platform::SetMaximumBitmapSize(0);
}

TEST(BitmapContextTest, AUniformBitmapScaledHasNoSeams) {
  // Tiles become 32 pixels wide, so the 90 × 90 source is drawn in several pieces.
  Platform::SetMaximumBitmapSize(64);
  ISmartPtr<CD2DBitmapContext> source = NewContext(90, 90);
  ISmartPtr<CD2DBitmapContext> target = NewContext(200, 200);
  ASSERT_TRUE(source && target);
  Draw(source.Get(), [&] { source->Clear(Rgb(40, 160, 90), false, 1.0); });
  // A tile edge lands at 32 × 1.37 = 43.84, between target pixels. Antialiasing the edges of
  // neighbouring tiles separately would leave partly covered pixels there, which the uniform
  // colour makes easy to find.
  const tq_matrix scale(1.37, 0, 0, 1.37, 0, 0);
  source->DrawToContext(target.Get(), &scale, true, 3, 2);
  // Put back before the pixels are checked, so a failed check cannot leave the small limit to
  // later tests.
  Platform::SetMaximumBitmapSize(0);
  const Pixels p = Read(target.Get());
  // The interior: 1.37 × 90 = 123.3 from (3, 2), less a pixel of edge.
  int differing = 0;
  for (uint32_t y = 4; y < 124; ++y) {
    for (uint32_t x = 5; x < 125; ++x) {
      const uint8_t* px = p.At(x, y);
      // Memory order is B, G, R, A, so the clear colour (40, 160, 90) is expected as 90, 160, 40.
      // Mismatches are counted to report one number instead of thousands of failures.
      if (px[0] != 90 || px[1] != 160 || px[2] != 40 || px[3] != 255) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // The scaled image ends near x = 126.3 and y = 125.3, so this pixel lies beyond it.
  EXPECT_EQ(p.At(130, 130)[3], 0);
}

TEST(BitmapContextTest, AHighResolutionBitmapDrawsAtItsSizeInDIPs) {
  // 40 pixels at 192 dpi measure 40 × 96 / 192 = 20 DIPs, which is 20 pixels on the 96 dpi target.
  // Pixel 19 is therefore the last one covered and 20 the first left clear.
  ISmartPtr<CD2DBitmapContext> source = NewContext(40, 40, 192);
  ISmartPtr<CD2DBitmapContext> target = NewContext(60, 60);
  ASSERT_TRUE(source && target);
  EXPECT_EQ(source->GetDpi(), 192.0);
  Draw(source.Get(), [&] { source->Clear(Rgb(0, 0, 0), false, 1.0); });
  source->DrawToContext(target.Get(), nullptr, false, 0, 0);
  const Pixels p = Read(target.Get());
  EXPECT_EQ(p.At(19, 19)[3], 255);
  EXPECT_EQ(p.At(20, 5)[3], 0);
  EXPECT_EQ(p.At(5, 20)[3], 0);
}

TEST(BitmapContextTest, ARefusedMemoryTargetSwitchesThemOffForTheProcess) {
  // The flags are shared by the process, so they are saved here and restored at the end; otherwise
  // later tests could not create memory contexts.
  const uint32_t flags = CD2DBitmapContext::GetWICFlags();
  // Another failure leaves them on.
  Platform::InjectStandInFault(Platform::StandInCall::CreateWicBitmapRenderTarget, E_FAIL);
  EXPECT_EQ(ErrorOf([] { NewContext(8, 8); }), ErrorInvalidParam);
  EXPECT_EQ(CD2DBitmapContext::GetWICFlags() & 1, 0u);
  // Succeeds without clearing the faults, so the injected failure applied to one call and left no
  // lasting effect.
  EXPECT_TRUE(NewContext(8, 8));

  // The lack of a hardware device is the failure that sets bit 0. Callers see the same engine
  // error as before, so the flag is what tells the two cases apart.
  Platform::InjectStandInFault(Platform::StandInCall::CreateWicBitmapRenderTarget, D2DERR_NO_HARDWARE_DEVICE);
  EXPECT_EQ(ErrorOf([] { NewContext(8, 8); }), ErrorInvalidParam);
  EXPECT_EQ(CD2DBitmapContext::GetWICFlags() & 1, 1u);
  // The imaging library's flags word is the one the context reads.
  EXPECT_EQ(OS::CSystemTools::Instance()->GetWICLibrary()->GetFlags() & OS::kWICFlagNoBitmapTarget, 1u);
  // No later context tries one.
  EXPECT_EQ(ErrorOf([] { NewContext(8, 8); }), ErrorInvalidParam);
  Platform::ClearStandInFaults();
  CD2DBitmapContext::SetWICFlags(flags);
  EXPECT_TRUE(NewContext(8, 8));
}

TEST(BitmapContextTest, TextureContextsShareTheirSurfaceAndCopyToTheCPU) {
  TComPtr<ID3D11Device> device = OS::CSystemTools::Instance()->GetD3DLibrary()->GetDevice(false);
  ASSERT_TRUE(device);
  ISmartPtr<CD2DBitmapContext> screen = NewContext(30, 30);
  ASSERT_TRUE(screen);
  // Set before the compatible context is made, because the new context takes its quality level and
  // filter kind from this one at creation.
  screen->SetQualityLevel(15);
  screen->SetFilterKind(6);
  ISmartPtr<ID2DContext> made = screen->CreateCompatibleContext(20, 10, device.Get());
  ASSERT_TRUE(made);
  // `made` keeps the ownership; this plain pointer gives access to the members of the concrete
  // class and must not outlive it.
  auto* page = static_cast<CD2DBitmapContext*>(made.Get());
  EXPECT_EQ(page->GetQualityLevel(), 15);
  EXPECT_EQ(page->GetFilterKind(), 6);
  // A texture context has no memory bitmap, so Read and Poke cannot be used on it; its pixels are
  // checked through CreateStreamBitmap or by drawing it elsewhere.
  EXPECT_EQ(page->GetWICBitmap(), nullptr);
  ASSERT_TRUE(page->GetD2DTarget());
  Draw(page, [&] {
    page->Clear(Rgb(0, 0, 0), true, 0.0);
    page->DrawRectangle(tq_rect(0, 0, 5, 10), Rgb(200, 100, 50), false, 1, 1.0, 1, nullptr, false);
  });
  ISmartPtr<CStreamBitmap> copy = page->CreateStreamBitmap(false);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetWidth(), 20u);
  EXPECT_EQ(copy->GetHeight(), 10u);
  const std::vector<uint8_t> row = Row(copy.Get(), 9);
  EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 4), (std::vector<uint8_t>{200, 100, 50, 255}));
  // Byte 20 is pixel 5 at four bytes each, the first one right of the 5-wide rectangle. It is
  // transparent and so reads as white with alpha 0.
  EXPECT_EQ(std::vector<uint8_t>(row.begin() + 20, row.begin() + 24),
            (std::vector<uint8_t>{255, 255, 255, 0}));

  // Drawn onto the screen through a bitmap over the same surface; still after the target is
  // released.
  page->ReleaseResources(false, true);
  EXPECT_FALSE(page->GetD2DTarget());
  page->DrawToContext(screen.Get(), nullptr, false, 2, 3);
  const Pixels p = Read(screen.Get());
  // The rectangle, 5 × 10 at the page's origin, lands on x 2 to 6 and y 3 to 12. The checks take
  // its first and last pixels and the columns on both sides.
  EXPECT_EQ(p.At(2, 3)[0], 50);
  EXPECT_EQ(p.At(6, 12)[2], 200);
  EXPECT_EQ(p.At(7, 3)[3], 0);
  EXPECT_EQ(p.At(1, 3)[3], 0);
}

// An opaque context of `w` × `h` whose every pixel differs, taken as an engine bitmap.
ISmartPtr<CStreamBitmap> TakeDistinctPixels(uint32_t w, uint32_t h, bool blueFirst,
                                            std::vector<uint8_t>& copied) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(w, h);
  EXPECT_TRUE(context);
  if (!context) return nullptr;
  // Replacing everything with opaque white makes the context count as opaque, so its bitmaps have
  // three bytes per pixel. The direct writes below bypass the context and therefore keep alpha at
  // 255.
  Draw(context.Get(), [&] { context->Clear(Rgb(255, 255, 255), true, 1.0); });
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockWrite, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0, stride = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = data + y * stride + x * 4;
      p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(y * 13 + 1);
      p[2] = static_cast<uint8_t>(x + y * 31 + 2), p[3] = 255;
    }
  // The write lock must end before the context reads its own pixels for the copy and for the taken
  // bitmap.
  lock.Reset();
  // The copying route is what the taken bitmap must hold.
  ISmartPtr<CStreamBitmap> copy = context->CreateStreamBitmap(blueFirst);
  copied.clear();
  for (uint32_t y = 0; y < h; ++y) {
    const std::vector<uint8_t> row = Row(copy.Get(), y);
    copied.insert(copied.end(), row.begin(), row.end());
  }
  // Taken last, after the expected bytes were copied. The local context goes away on return, so
  // the bitmap must keep whatever pixels it still reads.
  return context->TakeStreamBitmap(blueFirst);
}

TEST(BitmapContextTest, ATakenBitmapReadsAsTheCopyHoweverItsRowsAreReached) {
  // 37 pixels a row: sixteen at a time twice, then a tail of five.
  constexpr uint32_t kWidth = 37, kHeight = 6, kRow = kWidth * 3;
  struct Case {
    const char* name;
    uint32_t copied;              // bytes handed to another stream first (packed in place)
    std::vector<uint32_t> reads;  // pieces read in turn from the start before the memory is asked for
    bool blueFirst;
  };
  // A row is 111 bytes and the image 666. The pieces 7, 111, 116, 1 and 209 start and stop inside
  // rows and add up to 444, exactly four rows. Past the end, 663 bytes leave 3 for a request of
  // 100.
  const Case cases[] = {
      {"memory first", 0, {}, false},
      {"whole rows", 0, {kRow, 2 * kRow}, false},
      {"pieces across rows", 0, {7, kRow, kRow + 5, 1, 2 * kRow - 13}, false},
      {"every byte read", 0, {kRow * kHeight}, true},
      {"past the end", 0, {kRow * kHeight - 3, 100}, true},
      {"read across what was copied", kRow + 2, {5, 3 * kRow}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> expected;
    ISmartPtr<CStreamBitmap> taken = TakeDistinctPixels(kWidth, kHeight, c.blueFirst, expected);
    ASSERT_TRUE(taken);
    ASSERT_EQ(expected.size(), size_t{kRow} * kHeight);
    EXPECT_EQ(taken->GetFormat(), uint32_t{c.blueFirst ? BitmapBGR : BitmapRGB});
    IStream* stream = taken->GetStream();
    ASSERT_EQ(stream->GetSize(), expected.size());
    stream->Seek(0, SeekFromStart);
    if (c.copied) {
      ISmartPtr<CMemoryStream> target = CMemoryStream::Create();
      // Copying 113 bytes ends two bytes into the second row, so one row is packed completely and
      // the next in part when the reads begin.
      ASSERT_EQ(stream->CopyTo(target.Get(), c.copied), c.copied);
      uint64_t held = 0;
      const uint8_t* bytes = target->GetBuffer(held, 0);
      ASSERT_EQ(held, c.copied);
      EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + c.copied, bytes));
    }
    std::vector<uint8_t> read;
    for (uint32_t piece : c.reads) {
      std::vector<uint8_t> part(piece);
      // Cut to the number of bytes Read returned, since a request past the end is answered in
      // part.
      part.resize(stream->Read(part.data(), piece));
      read.insert(read.end(), part.begin(), part.end());
    }
    ASSERT_LE(read.size(), expected.size());
    // Compared from byte 0 even when CopyTo ran first, so the copy must leave the reading position
    // at the start. The length check above keeps this comparison inside `expected`.
    EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin())) << "read out of the pixels";
    // Then the rows in place, and a read of what is packed there and what is not yet.
    const uint8_t* all = taken->GetBuffer();
    ASSERT_NE(all, nullptr);
    // The whole image must lie in one block with no padding between rows, whatever part the
    // earlier reads and copies had already packed.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all)) << "packed in place";
    stream->Seek(kRow + 4, SeekFromStart);
    std::vector<uint8_t> again(2 * kRow);
    // Starts at byte 115 and takes 222 bytes, up to 337, so it crosses the row ends at 222 and
    // 333.
    ASSERT_EQ(stream->Read(again.data(), 2 * kRow), 2 * kRow);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), expected.begin() + kRow + 4)) << "read after packing";
  }
}

TEST(BitmapContextTest, ThePageCacheLocksTheMemoryPixels) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(6, 4);
  ASSERT_TRUE(context);
  Draw(context.Get(), [&] { context->Clear(Rgb(1, 2, 3), false, 1.0); });
  uint32_t w = 0, h = 0;
  const uint8_t* pixels = context->LockPixels(w, h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 6u);
  EXPECT_EQ(h, 4u);
  // Addresses the last pixel with rows of exactly 6 × 4 bytes: (3 × 6 + 5) × 4 = 92. The byte
  // there is blue, the third component of the clear colour.
  EXPECT_EQ(pixels[(3 * 6 + 5) * 4], 3);
  // Each LockPixels needs this call before the next drawing pass, since the memory bitmap cannot
  // be written while it is locked.
  context->UnlockPixels();
  // Unlocked: the pixels can be written again.
  Draw(context.Get(), [&] { context->Clear(Rgb(9, 9, 9), false, 1.0); });
  EXPECT_EQ(Read(context.Get()).At(0, 0)[0], 9);
}

}  // namespace
}  // namespace TQ::Graphics
