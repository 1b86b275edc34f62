/*
 * Checks the bitmap operations that give a new bitmap or compose pixels: stencils, crops, quarter
 * turns, scaling, making grey or RGB from RGBA, and joining an image with a mask. Large inputs are
 * repeatable noise from NoiseBitmap, and the expected pixels come from a direct CResizeEngine
 * call, from ImageMagick or from hand-worked bytes. Since the resize engine also serves as the
 * reference, those tests fix the filter, sizes and rounding that the bitmap uses, not the quality
 * of the filter. Several tests also bound time or peak heap, so that oversized requests fail early
 * instead of allocating first. One test changes the shared pixel limit and has to set it back
 * before it can leave.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/resampling/resize_engine.h"
#include "engine/pdf/filters/filter_limits.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/graphics/magick_peer.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

// Nothing compares the pixel count with the dimensions; callers pass exactly RowSize times height
// bytes.
ISmartPtr<CStreamBitmap> MakeBitmap(uint32_t width, uint32_t height, uint32_t format,
                                    const std::string& pixels) {
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  if (!pixels.empty()) rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  return MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
}

// A bitmap whose rows are `rowBytes` bytes of a fixed noise.
ISmartPtr<CStreamBitmap> NoiseBitmap(uint32_t width, uint32_t height, uint32_t format, uint32_t seed = 1) {
  const uint64_t size = CStreamBitmap::RowSize(format, width) * height;
  std::string pixels(size, '\0');
  for (char& c : pixels) {
    // A linear congruential step that wraps at 32 bits, so one seed gives the same pixels on each
    // run. The top byte is used because the low bits of such a generator repeat after a short
    // cycle.
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return MakeBitmap(width, height, format, pixels);
}

std::string Pixels(IBitmapDataEx* bitmap) {
  std::string all;
  const uint64_t row = CStreamBitmap::RowSize(bitmap->GetFormat(), bitmap->GetWidth());
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y)
    all.append(reinterpret_cast<const char*>(bitmap->GetRow(static_cast<int32_t>(y))), row);
  // Row -1 names no row and its result is dropped. The rows have been copied into `all` by then,
  // so no row pointer is used after this call.
  bitmap->GetRow(-1);
  return all;
}

std::vector<uint8_t> BGRA(IBitmapDataEx* bitmap) {
  // Widening to 64 bits before multiplying keeps the size from wrapping for large bitmaps.
  std::vector<uint8_t> out(uint64_t{bitmap->GetWidth()} * bitmap->GetHeight() * 4);
  bitmap->ReadBGRA(0, 0, bitmap->GetWidth(), bitmap->GetHeight(), out.data(), nullptr);
  return out;
}

// One byte per pixel, with samples below 8 bits spread over 0 to 255. Only grey bitmaps can be
// read this way.
std::vector<uint8_t> Grey(IBitmapDataEx* bitmap) {
  std::vector<uint8_t> out(uint64_t{bitmap->GetWidth()} * bitmap->GetHeight());
  bitmap->ReadGray(0, 0, bitmap->GetWidth(), bitmap->GetHeight(), out.data(), 1);
  return out;
}

TEST(StreamBitmapTransformTest, StencilsCoverAColourWithTheGreySamples) {
  ISmartPtr<CStreamBitmap> grey = MakeBitmap(3, 1, BitmapGray8, std::string("\x00\x80\xFF", 3));
  ColorRecord colour{};
  colour.tag = ColorTagRGB8;
  colour.data[0] = 200, colour.data[1] = 100, colour.data[2] = 50;
  uint8_t out[12];
  // The colour is given as red, green, blue and comes out as blue, green, red, alpha. For sample
  // 128, blue is 50 * 128 / 255 = 25, green 50 and red 100, with the sample itself as alpha.
  grey->ReadStencil(0, 0, 3, 1, out, colour);
  // Colour times sample over 255, rounded: a full sample keeps the colour.
  const uint8_t want[12] = {0, 0, 0, 0, 25, 50, 100, 128, 50, 100, 200, 255};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(want, want + 12));
  // Inverted 1-bit samples, a float colour.
  ISmartPtr<CStreamBitmap> bits = MakeBitmap(2, 1, BitmapGray1, "\x80");
  // The samples 1, 0 are turned round to 0, 1, so the first pixel is clear and the second takes
  // the colour.
  bits->SetInverted(true);
  ColorRecord white{};
  white.tag = ColorTagRGBFloat;
  // Float channels run from 0 to 1, so 1 has to come out as 255.
  for (int i = 0; i < 3; ++i) white.SetFloat(i, 1);
  bits->ReadStencil(0, 0, 2, 1, out, white);
  // Two pixels fill eight bytes; the last four of `out` still hold the earlier result and are left
  // out.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(ErrorOf([&] { MakeBitmap(1, 1, BitmapRGB, "abc")->ReadStencil(0, 0, 1, 1, out, colour); }),
            ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { grey->ReadStencil(0, 1, 1, 1, out, colour); }), ErrorInvalidParam);
}

TEST(StreamBitmapTransformTest, CropRectLimitsItsValuesFirst) {
  ISmartPtr<CStreamBitmap> bitmap = NoiseBitmap(10, 6, BitmapRGB);
  // The values are left, top, width and height, each cut to a whole number: 2, 1, 3, 2. The
  // fractions aren't added up first, so 2.9 + 3.99 doesn't widen the crop.
  ISmartPtr<IBitmapDataEx> crop = bitmap->CropRect(tq_rect(2.9, 1.2, 3.99, 2.5));
  EXPECT_EQ(crop->GetWidth(), 3u);
  EXPECT_EQ(crop->GetHeight(), 2u);
  EXPECT_EQ(Pixels(crop.Get()), Pixels(bitmap->Crop(2, 1, 3, 2).Get()));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN and negative values both become 0.
  ISmartPtr<IBitmapDataEx> corner = bitmap->CropRect(tq_rect(nan, -1, 2, 2));
  EXPECT_EQ(Pixels(corner.Get()), Pixels(bitmap->Crop(0, 0, 2, 2).Get()));
  // With NaN as width the crop is empty, which is a valid result and not an error.
  EXPECT_EQ(bitmap->CropRect(tq_rect(-5, -5, nan, -1))->GetWidth(), 0u);
  // Past the bitmap: an error, never a wrapped rectangle.
  for (const tq_rect& rect : {tq_rect(1e20, 0, 1, 1), tq_rect(0, 0, 1e20, 1), tq_rect(0, 0, 1, 7)}) {
    // 1e20 doesn't fit a 32-bit size, and the timer would show a call that tried to work through
    // such a rectangle. The last case is merely one row taller than the bitmap's 6.
    const TQ::Testing::TimeBound start;
    EXPECT_EQ(ErrorOf([&] { bitmap->CropRect(rect); }), ErrorInvalidParam);
    EXPECT_TRUE(start.Within(1)) << start.Describe();
  }
}

TEST(StreamBitmapTransformTest, RotatesByQuarterTurnsOnly) {
  // Nine 1-bit values turned half way mirror, and the padding bits stay clear.
  ISmartPtr<CStreamBitmap> nine = MakeBitmap(9, 1, BitmapGray1, std::string("\xB4\x80", 2));
  ISmartPtr<IBitmapDataEx> half = nine->Rotate(180);
  // The bits 1011 0100 1 read backwards are 1001 0110 1. Turning the bytes round instead would put
  // the 7 padding bits in front.
  EXPECT_EQ(Pixels(half.Get()), std::string("\x96\x80", 2));
  // 2 x 3 RGB: width and height swap, settings carry over.
  ISmartPtr<CStreamBitmap> rgb = MakeBitmap(2, 3, BitmapRGB, "abcdefghijklmnopqr");
  rgb->SetResolution(150);
  // The key is the colour of the first pixel, the bytes of "abc".
  rgb->SetColorKey(0xFF616263);
  ISmartPtr<IBitmapDataEx> quarter = rgb->Rotate(90);
  EXPECT_EQ(quarter->GetWidth(), 3u);
  EXPECT_EQ(quarter->GetHeight(), 2u);
  // The turn is clockwise: the left column read from the bottom up, mno, ghi, abc, becomes the top
  // row. A turn of 270 starts with the right column read downwards.
  EXPECT_EQ(Pixels(quarter.Get()), "mnoghiabcpqrjkldef");
  EXPECT_EQ(Pixels(rgb->Rotate(270).Get()), "defjklpqrabcghimno");
  EXPECT_EQ(quarter->GetResolution(), 150);
  uint32_t key = 0;
  EXPECT_TRUE(quarter->GetColorKey(key));
  EXPECT_EQ(key, 0xFF616263u);
  // Angles aren't reduced first: 0 and 360, which would change nothing, and -90, which equals 270,
  // are refused too.
  for (int32_t angle : {0, 45, -90, 360, 91})
    EXPECT_EQ(ErrorOf([&] { rgb->Rotate(angle); }), ErrorInvalidParam) << angle;
}

TEST(StreamBitmapTransformTest, RotationsMatchImageMagick) {
  // Fails when the tool is absent instead of skipping, so a run can't pass without the comparison.
  ASSERT_TRUE(Testing::MagickAvailable()) << "ImageMagick is a test dependency (scripts/install-deps.sh)";
  Testing::CTempFolder folder("tq-rotate");
  for (uint32_t format : {BitmapGray1, BitmapGray2, BitmapGray4, BitmapGray8, BitmapRGB}) {
    const bool grey = format != BitmapRGB;
    // A width of 13 leaves the last byte of a row part empty in the 1-, 2- and 4-bit formats,
    // where a turn has to handle single samples. The format doubles as the noise seed.
    ISmartPtr<CStreamBitmap> bitmap = NoiseBitmap(13, 7, format, format);
    // The same pixels as a PGM or PPM for the peer.
    std::string file = (grey ? "P5\n" : "P6\n") + std::string("13 7\n255\n");
    if (grey) {
      // The file declares a maximum of 255, so smaller samples go in as spread levels and the
      // results are compared in that form as well.
      const std::vector<uint8_t> levels = Grey(bitmap.Get());
      file.append(levels.begin(), levels.end());
    } else {
      file += Pixels(bitmap.Get());
    }
    const std::string path = folder.Write("in.pnm", file);
    for (int32_t angle : {90, 180, 270}) {
      SCOPED_TRACE(testing::Message() << format << " by " << angle);
      const Testing::MagickImage peer = Testing::MagickRead({path, "-rotate", std::to_string(angle)}, grey);
      ISmartPtr<IBitmapDataEx> turned = bitmap->Rotate(angle);
      ASSERT_EQ(turned->GetWidth(), peer.width);
      ASSERT_EQ(turned->GetHeight(), peer.height);
      if (grey) {
        const std::vector<uint8_t> ours = Grey(turned.Get());
        EXPECT_EQ(std::string(ours.begin(), ours.end()), peer.pixels);
      } else {
        std::string rgb;
        // The peer returns colour as four bytes per pixel; the fourth is dropped to match the RGB
        // rows.
        for (size_t i = 0; i < peer.pixels.size(); i += 4) rgb.append(peer.pixels, i, 3);
        EXPECT_EQ(Pixels(turned.Get()), rgb);
      }
    }
  }
}

TEST(StreamBitmapTransformTest, ScaleTilesJoinAsOneResample) {
  ISmartPtr<CStreamBitmap> bitmap = NoiseBitmap(1500, 400, BitmapRGB);
  ISmartPtr<IBitmapDataEx> half = bitmap->Scale(4, 0.5);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->GetWidth(), 750u);
  EXPECT_EQ(half->GetHeight(), 200u);
  EXPECT_EQ(half->GetFormat(), uint32_t{BitmapRGB});
  // One resample of the whole image, then the colour times alpha as the scaled bitmap keeps it.
  const std::vector<uint8_t> source = BGRA(bitmap.Get());
  std::vector<uint8_t> whole(750 * 200 * 4);
  // The last argument is bits per pixel: 32 for the four-byte BGRA source, 8 for single grey
  // samples elsewhere.
  CResizeEngine(4).Resize(false, source.data(), 1500, 400, whole.data(), 750, 200, 32);
  const std::string ours = Pixels(half.Get());
  int worst = 0;
  for (size_t i = 0; i < 750 * 200; ++i) {
    const uint8_t* p = &whole[i * 4];
    // Indexes 2, 1, 0 turn BGRA round to RGB. Adding 127 before the division by 255 rounds to the
    // nearest value.
    const int want[3] = {(p[2] * p[3] + 127) / 255, (p[1] * p[3] + 127) / 255, (p[0] * p[3] + 127) / 255};
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(uint8_t(ours[i * 3 + c])) - want[c]));
  }
  // One level of difference is allowed per channel; a visible seam between tiles would go past it.
  EXPECT_LE(worst, 1);
  // Opaque white stays white.
  EXPECT_EQ(Pixels(MakeBitmap(4, 4, BitmapRGB, std::string(48, '\xFF'))->Scale(4, 0.5).Get()),
            std::string(12, '\xFF'));

  // Grey keeps its format and packing.
  ISmartPtr<CStreamBitmap> levels = MakeBitmap(4, 1, BitmapGray2, "\x1B");  // 0 1 2 3
  ISmartPtr<IBitmapDataEx> wide = levels->Scale(1, 2);
  EXPECT_EQ(wide->GetFormat(), uint32_t{BitmapGray2});
  // The result is 8 x 2. Each sample is repeated and none are blended, so row one packs 0 0 1 1
  // into 0x05 and 2 2 3 3 into 0xAF.
  EXPECT_EQ(Pixels(wide.Get()), std::string("\x05\xAF\x05\xAF", 4));  // 0 0 1 1 2 2 3 3, twice
  ISmartPtr<IBitmapDataEx> grey8 = MakeBitmap(2, 2, BitmapGray8, "\x10\x20\x30\x40")->Scale(1, 1.5);
  EXPECT_EQ(grey8->GetFormat(), uint32_t{BitmapGray8});
  EXPECT_EQ(grey8->GetWidth(), 3u);
}

TEST(StreamBitmapTransformTest, ScaleGivesNothingForEmptyOrHugeResults) {
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(1000, 1000, BitmapGray8, std::string(1000000, '\x40'));
  // On a side of 1000, 0.0009 gives 0.9 of a pixel, which counts as empty, and 10.01 gives 10010,
  // which is too large. NaN compares false with any number, so a range check has to be written so
  // that NaN fails it.
  for (double factor : {100.0, 10.01, 0.0009, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
    const TQ::Testing::TimeBound start;
    // The answer is a null pointer and no error, so callers of Scale have to test it before use.
    EXPECT_FALSE(bitmap->Scale(4, factor)) << factor;
    EXPECT_TRUE(start.Within(1)) << start.Describe();
  }
  ISmartPtr<IBitmapDataEx> small = bitmap->Scale(4, 0.001);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetWidth(), 1u);
  // The one remaining pixel stands for a million equal ones and has to keep their level.
  EXPECT_EQ(Pixels(small.Get()), "\x40");
}

TEST(StreamBitmapTransformTest, FromRGBAMakesGreyOrRGB) {
  const std::string rgba("\xFF\x00\x00\x80\x00\x00\xFF\x00\x10\x20\x30\xFF\xFF\xFF\xFF\xFF", 16);
  ISmartPtr<CStreamBitmap> source = MakeBitmap(4, 1, BitmapRGBA, rgba);
  // FromRGBA takes its pixels from its first argument; the bitmap it is called on adds nothing, so
  // a single pixel will do.
  ISmartPtr<CStreamBitmap> any = MakeBitmap(1, 1, BitmapGray8, "x");
  // Y of each: 76, 29, 29, 255.
  EXPECT_EQ(Pixels(any->FromRGBA(source.Get(), BitmapGray8, false, false).Get()), "\x4C\x1D\x1D\xFF");
  // Each level is taken from 255: 76 becomes 179 and 29 becomes 226. Alpha plays no part, as the
  // second pixel has alpha 0 and still gives the level of its blue.
  EXPECT_EQ(Pixels(any->FromRGBA(source.Get(), BitmapGray8, true, false).Get()),
            std::string("\xB3\xE2\xE2\x00", 4));
  // Two bits per pixel: 76 becomes 1, both 29s become 0 and 255 becomes 3, packed as 01 00 00 11.
  EXPECT_EQ(Pixels(any->FromRGBA(source.Get(), BitmapGray2, false, false).Get()), "\x43");
  // Inversion comes before the cut to one bit: 179, 226, 226, 0 give 1, 1, 1, 0 in the top bits.
  EXPECT_EQ(Pixels(any->FromRGBA(source.Get(), BitmapGray1, true, false).Get()), "\xE0");
  ISmartPtr<IBitmapDataEx> rgb = any->FromRGBA(source.Get(), BitmapBGRA, false, false);
  // A request for BGRA still gives RGB, so callers have to read the format of the result.
  EXPECT_EQ(rgb->GetFormat(), uint32_t{BitmapRGB});
  EXPECT_EQ(Pixels(rgb.Get()), std::string("\xFF\x00\x00\x00\x00\xFF\x10\x20\x30\xFF\xFF\xFF", 12));
  // The last flag overrides the requested format and gives Gray8.
  EXPECT_EQ(any->FromRGBA(source.Get(), BitmapRGB, false, true)->GetFormat(), uint32_t{BitmapGray8});
  EXPECT_EQ(ErrorOf([&] { any->FromRGBA(any.Get(), BitmapGray8, false, false); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { any->FromRGBA(nullptr, BitmapGray8, false, false); }), ErrorInvalidParam);
}

TEST(StreamBitmapTransformTest, MasksOfAnotherSizeAreResampledFirst) {
  ISmartPtr<CStreamBitmap> image = NoiseBitmap(300, 200, BitmapRGB, 5);
  ISmartPtr<CStreamBitmap> mask = NoiseBitmap(40, 30, BitmapGray8, 6);
  ISmartPtr<IBitmapDataEx> combined = image->CombineWithMask(mask.Get(), 4);
  EXPECT_EQ(combined->GetFormat(), uint32_t{BitmapBGRA});
  ASSERT_EQ(combined->GetWidth(), 300u);
  ASSERT_EQ(combined->GetHeight(), 200u);
  const std::vector<uint8_t> colour = BGRA(image.Get());
  const std::vector<uint8_t> small = Grey(mask.Get());
  std::vector<uint8_t> alpha(300 * 200);
  CResizeEngine(4).Resize(false, small.data(), 40, 30, alpha.data(), 300, 200, 8);
  std::string want;
  for (size_t i = 0; i < alpha.size(); ++i) {
    // `colour` is already in blue, green, red order, the order of the combined bitmap, so no swap
    // is needed.
    for (int c = 0; c < 3; ++c) want += static_cast<char>((colour[i * 4 + c] * alpha[i] + 127) / 255);
    want += static_cast<char>(alpha[i]);
  }
  EXPECT_EQ(Pixels(combined.Get()), want);

  // A wider mask and a taller image: both go to the larger of each.
  ISmartPtr<IBitmapDataEx> both =
      NoiseBitmap(20, 50, BitmapRGB)->CombineWithMask(NoiseBitmap(60, 10, BitmapGray8).Get(), 2);
  // CombineWithMask may enlarge the image: 60 is the mask's width and 50 the image's height.
  // ApplySoftMask keeps the image's size.
  EXPECT_EQ(both->GetWidth(), 60u);
  EXPECT_EQ(both->GetHeight(), 50u);

  // A soft mask of half the size is scaled by 2 with the bicubic filter.
  ISmartPtr<CStreamBitmap> softMask = NoiseBitmap(150, 100, BitmapGray8, 7);
  ISmartPtr<IBitmapDataEx> masked = image->ApplySoftMask(softMask.Get());
  EXPECT_EQ(masked->GetFormat(), uint32_t{BitmapRGBA});
  const std::string pixels = Pixels(masked.Get());
  const std::string scaled = Pixels(softMask->Scale(4, 2).Get());
  const std::string rgb = Pixels(image.Get());
  // The loop below indexes by pixel, so a wrong size has to stop the test here.
  ASSERT_EQ(pixels.size(), 300u * 200 * 4);
  bool same = true;
  for (size_t i = 0; i < 300 * 200 && same; ++i)
    same = pixels.compare(i * 4, 3, rgb, i * 3, 3) == 0 && pixels[i * 4 + 3] == scaled[i];
  EXPECT_TRUE(same);
  // Masks that no whole factor brings to the size go straight to it with the bicubic filter;
  // 1-bit samples are read as 0 and 255. The image's colours are kept.
  struct Case {
    uint32_t width, height, format;
  };
  // The first case has a whole factor in height, 200 / 100, but not in width, 300 / 70, and one
  // side isn't enough. The last is a single row, stretched to 200.
  for (const Case& c : {Case{70, 100, BitmapGray8}, Case{600, 300, BitmapGray8}, Case{299, 201, BitmapGray8},
                        Case{333, 1, BitmapGray1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ISmartPtr<CStreamBitmap> odd = NoiseBitmap(c.width, c.height, c.format, 8);
    ISmartPtr<IBitmapDataEx> result = image->ApplySoftMask(odd.Get());
    const std::vector<uint8_t> samples = Grey(odd.Get());
    std::vector<uint8_t> alpha(300 * 200);
    CResizeEngine(4).Resize(false, samples.data(), c.width, c.height, alpha.data(), 300, 200, 8);
    const std::string all = Pixels(result.Get());
    ASSERT_EQ(all.size(), 300u * 200 * 4);
    std::vector<uint8_t> got;
    bool kept = true;
    for (size_t i = 0; i < alpha.size(); ++i) {
      got.push_back(static_cast<uint8_t>(all[i * 4 + 3]));
      kept = kept && all.compare(i * 4, 3, rgb, i * 3, 3) == 0;
    }
    // Comparing whole arrays after the loop gives one failure for a bad case instead of up to
    // 60000.
    EXPECT_EQ(got, alpha);
    EXPECT_TRUE(kept);
  }
}

TEST(StreamBitmapTransformTest, LargeMasksOfSmallImagesCostOnePassOverTheMask) {
  // A 3 × 3 image with a 4000² mask: the mask is read once and comes to 3 × 3, where scaling
  // it by a whole factor of the sides gave a mask of another size and failed.
  ISmartPtr<CStreamBitmap> image = NoiseBitmap(3, 3, BitmapRGB, 9);
  ISmartPtr<CStreamBitmap> mask = NoiseBitmap(4000, 4000, BitmapGray8, 10);
  ISmartPtr<IBitmapDataEx> masked;
  const double seconds = Testing::CpuSeconds([&] { masked = image->ApplySoftMask(mask.Get()); });
  // CPU time is measured, not elapsed time, so other work on the machine counts less; the bound
  // grows for sanitizer builds.
  EXPECT_LT(seconds, 5 * Testing::kSanitizerSlowdown);
  ASSERT_TRUE(masked);
  const std::vector<uint8_t> samples = Grey(mask.Get());
  std::vector<uint8_t> alpha(9);
  // Sixteen million samples shrink to nine, and each must match a single direct resample.
  CResizeEngine(4).Resize(false, samples.data(), 4000, 4000, alpha.data(), 3, 3, 8);
  const std::string all = Pixels(masked.Get());
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<uint8_t>(all[i * 4 + 3]), alpha[i]) << i;
}

TEST(StreamBitmapTransformTest, HugeMaskCombinationsFailBeforeAllocating) {
  ISmartPtr<CStreamBitmap> row = NoiseBitmap(20000, 1, BitmapRGB);
  ISmartPtr<CStreamBitmap> column = NoiseBitmap(1, 20000, BitmapGray8);
  const TQ::Testing::TimeBound start;
  const int64_t peak = Testing::HeapPeak::Of([&] {
    // The combination would take the larger of each side, 20000 x 20000, or 1.6 billion bytes at
    // four per pixel, so it has to be refused from the sizes alone.
    EXPECT_EQ(ErrorOf([&] { row->CombineWithMask(column.Get(), 4); }), ErrorOutOfMemory);
    // A mask of another shape comes to the image's size, 20000 × 1, which costs no more than it.
    ISmartPtr<IBitmapDataEx> masked;
    EXPECT_EQ(ErrorOf([&] { masked = row->ApplySoftMask(column.Get()); }), 0);
    // Inside the lambda a failed ASSERT leaves just the lambda; the time and heap checks below
    // still run.
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->GetWidth(), 20000u);
    EXPECT_EQ(masked->GetHeight(), 1u);
  });
  EXPECT_TRUE(start.Within(1)) << start.Describe();
  EXPECT_LT(peak, int64_t{200} << 20);
}

TEST(StreamBitmapTransformTest, MaskCombinationsWithinTheBudgetCostAboutTheirResult) {
  // Under a budget of 2^22, a row of 1024 with a column of 1024 makes 1024² pixels of four
  // bytes: just within it in bytes; 1025 is past it. What is made costs about the result, not the
  // resampled image and mask beside it.
  Filters::SetPixelLimit(uint64_t{1} << 22);
  // 1024 * 1024 * 4 is 4194304, exactly 2^22, so a result equal to the limit is allowed.
  ISmartPtr<CStreamBitmap> row = NoiseBitmap(1024, 1, BitmapRGB, 11);
  ISmartPtr<CStreamBitmap> column = NoiseBitmap(1, 1024, BitmapGray8, 12);
  ISmartPtr<IBitmapDataEx> combined;
  const int64_t peak = Testing::HeapPeak::Of([&] { combined = row->CombineWithMask(column.Get(), 4); });
  // One more column makes 1025 * 1024 * 4 = 4198400 bytes, past the limit.
  EXPECT_EQ(ErrorOf([&] { NoiseBitmap(1025, 1, BitmapRGB)->CombineWithMask(column.Get(), 4); }),
            ErrorOutOfMemory);
  // Comes before the first ASSERT, because a failed one leaves the test at once and the small
  // limit would stay in force for the tests after it.
  Filters::SetPixelLimit(0);
  ASSERT_TRUE(combined);
  // The result takes 4 MiB and 2 MiB are left for working memory. A full-size resampled image of 4
  // MiB and mask of 1 MiB held beside it would go over.
  EXPECT_LT(peak, (int64_t{1} << 22) + (int64_t{2} << 20));
  // Every pixel is the colour above it times the mask beside it, as both resampled alone give.
  const std::vector<uint8_t> colour = BGRA(row.Get());
  const std::vector<uint8_t> alpha = Grey(column.Get());
  std::vector<uint8_t> colours(1024 * 1024 * 4), alphas(1024 * 1024);
  // The one-row image is stretched downwards and the one-column mask sideways, both to full size,
  // which is affordable here as the measurement is over.
  CResizeEngine(4).Resize(false, colour.data(), 1024, 1, colours.data(), 1024, 1024, 32);
  CResizeEngine(4).Resize(false, alpha.data(), 1, 1024, alphas.data(), 1024, 1024, 8);
  const std::vector<uint8_t> got = BGRA(combined.Get());
  bool same = true;
  for (size_t i = 0; i < alphas.size() && same; ++i) {
    // The combined bitmap holds multiplied colours and BGRA returns them unchanged, so they
    // compare directly with the rounded product, with no tolerance.
    for (int c = 0; c < 3; ++c) same = same && got[i * 4 + c] == (colours[i * 4 + c] * alphas[i] + 127) / 255;
    same = same && got[i * 4 + 3] == alphas[i];
  }
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace TQ::Graphics
