// The drawing context's bitmap drawing: pixels 1:1, tiles that join without seams under a small
// device bitmap limit, shrinking through the engine's resampler (or left to the device when asked
// not to), masks of another size stretched over the bitmap, and a tall mask on a wide bitmap
// drawn without holding either at full size again.

#include "engine/graphics/renderers/resampled_bitmap_drawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/os/system_tools.h"
#include "platform/d2d/stand_in_hooks.h"
#include "tests/common/heap_peak.h"

namespace TQ::Graphics {
namespace {

ISmartPtr<CD2DBitmapContext> NewContext(uint32_t w, uint32_t h) {
  return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
}

ISmartPtr<CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height, uint32_t format,
                                    const std::string& pixels) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  if (!pixels.empty()) rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
}

// An RGB bitmap whose pixel (x, y) is (f(x, y), 255 − f, x·7).
template <class F>
ISmartPtr<CStreamBitmap> PatternBitmap(uint32_t w, uint32_t h, F&& f) {
  std::string rgb;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t v = f(x, y);
      rgb += static_cast<char>(v);
      rgb += static_cast<char>(255 - v);
      rgb += static_cast<char>(x * 7);
    }
  return MakeBitmap(w, h, BitmapRGB, rgb);
}

// Premultiplied B, G, R, A pixels of the context.
std::vector<uint8_t> Pixels(CD2DBitmapContext* context, uint32_t& stride) {
  TComPtr<IWICBitmapLock> lock;
  EXPECT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  return {data, data + size};
}

std::vector<uint8_t> DrawInto(uint32_t w, uint32_t h, IBitmapData* bitmap, const tq_matrix* matrix,
                              IBitmapData* mask, bool noResample, uint32_t& stride) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(w, h);
  EXPECT_TRUE(context->BeginDraw());
  context->DrawBitmap(bitmap, matrix, mask, 1.0, noResample);
  context->EndDraw();
  EXPECT_EQ(context->GetStatus(), 0u);
  return Pixels(context.Get(), stride);
}

TEST(ResampledBitmapDrawerTest, OneToOneDrawsThePixelsInTilesWithoutSeams) {
  auto bitmap =
      PatternBitmap(40, 23, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 5 + y * 3); });
  struct Case {
    uint32_t limit;
  };
  // The default limit takes one tile; 16 cuts 3 × 2 tiles with a narrow last column and row.
  for (const Case c : {Case{0}, Case{16}, Case{7}}) {
    SCOPED_TRACE(c.limit);
    Platform::SetMaximumBitmapSize(c.limit);
    uint32_t stride = 0;
    const std::vector<uint8_t> p = DrawInto(40, 23, bitmap.Get(), nullptr, nullptr, false, stride);
    Platform::SetMaximumBitmapSize(0);
    for (uint32_t y = 0; y < 23; ++y)
      for (uint32_t x = 0; x < 40; ++x) {
        const uint8_t* px = &p[y * stride + x * 4];
        const uint8_t v = static_cast<uint8_t>(x * 5 + y * 3);
        ASSERT_EQ(px[2], v) << x << "," << y;
        ASSERT_EQ(px[1], 255 - v) << x << "," << y;
        ASSERT_EQ(px[0], static_cast<uint8_t>(x * 7)) << x << "," << y;
        ASSERT_EQ(px[3], 255) << x << "," << y;
      }
  }
}

TEST(ResampledBitmapDrawerTest, ShrinkingResamplesUnlessTheCallerSaysNot) {
  // Alternating black and white columns drawn at a third: the device samples one source column
  // per pixel (pure black or white), the resampler averages three.
  auto stripes =
      PatternBitmap(60, 6, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x % 2 ? 255 : 0); });
  const tq_matrix third = tq_matrix::MakeScale(1.0 / 3, 1.0 / 3);
  for (const bool noResample : {false, true}) {
    SCOPED_TRACE(noResample);
    uint32_t stride = 0;
    const std::vector<uint8_t> p = DrawInto(20, 2, stripes.Get(), &third, nullptr, noResample, stride);
    for (uint32_t x = 1; x < 19; ++x) {
      const uint8_t red = p[stride + x * 4 + 2];
      if (noResample)
        EXPECT_TRUE(red == 0 || red == 255) << x << ": " << int(red);
      else
        EXPECT_TRUE(red > 40 && red < 215) << x << ": " << int(red);
    }
  }
}

TEST(ResampledBitmapDrawerTest, MaskOfAnotherSizeIsStretchedOverTheBitmap) {
  auto red = PatternBitmap(8, 8, [](uint32_t, uint32_t) { return uint8_t{255}; });
  // Two mask pixels: opaque, then clear, over the 8 × 8 bitmap.
  auto mask = MakeBitmap(2, 1, BitmapGray8, std::string("\xff\x00", 2));
  uint32_t stride = 0;
  const std::vector<uint8_t> p = DrawInto(8, 8, red.Get(), nullptr, mask.Get(), false, stride);
  for (uint32_t y = 0; y < 8; ++y) {
    EXPECT_GE(p[y * stride + 0 * 4 + 3], 250) << y;
    EXPECT_LE(p[y * stride + 7 * 4 + 3], 5) << y;
    EXPECT_GT(p[y * stride + 0 * 4 + 3], p[y * stride + 5 * 4 + 3]) << y;
  }
}

TEST(ResampledBitmapDrawerTest, WideBitmapWithTallMaskStaysWithinItsDeviceSize) {
  // 20000 × 1 pixels under a 1 × 20000 mask, drawn into 100 × 100 device pixels: the mask is
  // read in strips and kept at most at the device size.
  auto wide = PatternBitmap(20000, 1, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x); });
  std::string ramp(20000, '\0');
  for (uint32_t i = 0; i < 20000; ++i) ramp[i] = static_cast<char>(i < 10000 ? 255 : 0);
  auto tall = MakeBitmap(1, 20000, BitmapGray8, ramp);
  const tq_matrix fit = tq_matrix::MakeScale(100.0 / 20000, 100.0);
  uint32_t stride = 0;
  std::vector<uint8_t> p;
  const int64_t peak =
      Testing::HeapPeak::Of([&] { p = DrawInto(100, 100, wide.Get(), &fit, tall.Get(), false, stride); });
  if (Testing::HeapPeak::Available()) {
    EXPECT_LT(peak, 16 << 20);
  }
  EXPECT_GE(p[10 * stride + 50 * 4 + 3], 250);
  EXPECT_LE(p[90 * stride + 50 * 4 + 3], 5);
}

TEST(ResampledBitmapDrawerTest, NeedsResampleOnlyForClearScalesWithinTheBudget) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(4, 4);
  ResampledBitmapDrawer drawer(context.Get(), false);
  struct Case {
    double sx, sy;
    int32_t filterKind;
    bool resample;
  };
  const Case cases[] = {
      {1, 1, 4, false},         {0.5, 1, 4, false},   {0.5, 0.5, 4, true},    {2, 2, 4, true},
      {1.005, 1.005, 4, false}, {0.5, 0.5, 1, false}, {0.005, 0.5, 4, false}, {3000, 3000, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy << " kind " << c.filterKind);
    double kx = 0, ky = 0;
    EXPECT_EQ(NeedsResample(drawer, 100, 100, kx, ky, tq_matrix::MakeScale(c.sx, c.sy), c.filterKind),
              c.resample);
    if (c.filterKind != 1 && c.sx < 1000) {
      EXPECT_NEAR(kx, c.sx, 1e-9);
      EXPECT_NEAR(ky, c.sy, 1e-9);
    }
  }
}

TEST(ResampledBitmapDrawerTest, ContextWithoutTargetIsAPointerError) {
  ISmartPtr<CD2DBitmapContext> context = NewContext(4, 4);
  context->ReleaseResources(false, true);
  auto bitmap = PatternBitmap(1, 1, [](uint32_t, uint32_t) { return uint8_t{0}; });
  try {
    context->DrawBitmap(bitmap.Get(), nullptr, nullptr, 1.0, false);
    ADD_FAILURE() << "no error";
  } catch (const CPlatformError& e) {
    EXPECT_EQ(e.GetCode(), E_POINTER);
  }
}

TEST(ResampledBitmapDrawerTest, ScaledMasksAreOneResizeOfTheWholeMask) {
  // Read a strip at a time and filtered as they come, the samples are those of one resize of
  // the whole mask: 1-bit grey under a palette and inverted, 8-bit grey, the alpha of colour.
  // Shrunk more than 8 times a way, boxes are averaged before the filter: the samples are then
  // near those of the one resize, with boxes of whole and of partial bytes.
  std::string noise(2400 * 4, '\0');
  uint32_t seed = 3;
  for (char& c : noise) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  ISmartPtr<CStreamBitmap> bits = MakeBitmap(301, 50, BitmapGray1, noise.substr(0, 38 * 50));
  const uint8_t levels[2] = {40, 220};
  bits->SetPalette(BitmapGray8, 2, levels);
  bits->SetInverted(true);
  ISmartPtr<CStreamBitmap> grey = MakeBitmap(120, 70, BitmapGray8, noise.substr(0, 120 * 70));
  ISmartPtr<CStreamBitmap> colour = MakeBitmap(48, 50, BitmapBGRA, noise.substr(0, 48 * 50 * 4));
  // Large masks of runs, as scanned text has: 1-bit under a palette and plain, and 8-bit grey.
  auto runs = [](uint32_t width, uint32_t height, bool packed) {
    std::string data;
    uint32_t state = 11;
    for (uint32_t y = 0; y < height; ++y) {
      std::string row(packed ? (width + 7) / 8 : width, '\0');
      for (uint32_t x = 0; x < width; ++x) {
        const bool on = ((x / 7 + y / 5 + (state >> 28)) % 5) < 2;
        if ((x & 63) == 0) state = state * 1664525u + 1013904223u;
        if (packed && on) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        if (!packed) row[x] = static_cast<char>(on ? 30 + (x % 200) : 250 - (y % 100));
      }
      data += row;
    }
    return data;
  };
  ISmartPtr<CStreamBitmap> scan = MakeBitmap(3001, 1203, BitmapGray1, runs(3001, 1203, true));
  scan->SetPalette(BitmapGray8, 2, levels);
  ISmartPtr<CStreamBitmap> plainScan = MakeBitmap(4096, 512, BitmapGray1, runs(4096, 512, true));
  ISmartPtr<CStreamBitmap> wide = MakeBitmap(2000, 100, BitmapGray8, runs(2000, 100, false));
  struct Case {
    IBitmapData* mask;
    uint32_t width, height;
    int32_t filter;
    // The largest and the mean difference allowed; -1: equal. Noise is the hardest case for a
    // changed kernel, runs are what masks hold.
    int worst;
    double mean;
  };
  const Case cases[] = {
      {bits.Get(), 301, 9, 3, -1, 0},     {colour.Get(), 7, 49, 4, -1, 0},  {colour.Get(), 48, 50, 4, -1, 0},
      {grey.Get(), 30, 10, 4, -1, 0},     {bits.Get(), 37, 5, 4, 8, 1.5},   {bits.Get(), 11, 50, 6, 32, 4},
      {grey.Get(), 119, 3, 7, 8, 1.5},    {grey.Get(), 13, 70, 1, 32, 6.5}, {scan.Get(), 97, 31, 4, 8, 1},
      {plainScan.Get(), 64, 16, 3, 8, 1}, {wide.Get(), 40, 100, 4, 8, 1.5}, {scan.Get(), 3001, 20, 4, 24, 2}};
  for (const Case& c : cases) {
    const uint32_t mw = c.mask->GetWidth(), mh = c.mask->GetHeight();
    SCOPED_TRACE(testing::Message() << mw << " x " << mh << " to " << c.width << " x " << c.height);
    std::vector<uint8_t> whole(uint64_t{mw} * mh);
    if (c.mask == colour.Get()) {
      std::vector<uint8_t> bgra(whole.size() * 4);
      c.mask->ReadBGRA(0, 0, mw, mh, bgra.data(), nullptr);
      for (size_t i = 0; i < whole.size(); ++i) whole[i] = bgra[i * 4 + 3];
    } else {
      c.mask->ReadGray(0, 0, mw, mh, whole.data(), 1);
    }
    std::vector<uint8_t> want(uint64_t{c.width} * c.height);
    CResizeEngine(c.filter).Resize(false, whole.data(), mw, mh, want.data(), c.width, c.height, 8);
    std::vector<uint8_t> strip, out;
    ReadScaledMask(c.mask, c.width, c.height, c.filter, strip, out);
    out.resize(want.size());
    if (c.worst < 0) {
      EXPECT_EQ(out, want);
      continue;
    }
    int worst = 0;
    double total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      worst = std::max(worst, std::abs(out[i] - want[i]));
      total += std::abs(out[i] - want[i]);
    }
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(total / want.size(), c.mean);
  }
  // A 1-bit row read from any column gives its samples through the palette, inverted.
  std::vector<uint8_t> part(290);
  bits->ReadGray(3, 7, 290, 1, part.data(), 1);
  for (uint32_t i = 0; i < 290; ++i) {
    const uint32_t x = 3 + i;
    const bool set = (static_cast<uint8_t>(noise[7 * 38 + x / 8]) >> (7 - x % 8)) & 1;
    ASSERT_EQ(part[i], 255 - levels[set]) << x;
  }
}

}  // namespace
}  // namespace TQ::Graphics
