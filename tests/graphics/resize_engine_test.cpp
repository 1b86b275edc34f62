/*
 * Runs CResizeEngine and CRowFeedResize and compares their bytes with literal pixels, with other
 * runs of the engine, with a slow double-precision convolution and with ImageMagick. The local
 * Resize function makes the one-call image that most tests start from. The tile and strip tests
 * cut the same source into pieces, feed them separately and demand exactly that image again.
 * ReferencePass resizes along one axis, so two calls in the right order stand for a whole resize.
 * Exact equality is asked where the engine is compared with itself, and a small tolerance where
 * the arithmetic is independent.
 */
#include "engine/graphics/resampling/resize_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/engine_error.h"
#include "tests/graphics/magick_peer.h"
#include "tests/common/cpu_time.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;

std::vector<uint8_t> Resize(int32_t kind, const std::vector<uint8_t>& source, uint32_t sw, uint32_t sh,
                            uint32_t dw, uint32_t dh, uint32_t bpp) {
  // Rows are packed without padding, so 4 x 1 at 32 bits takes 16 bytes. The 0xCD fill makes a
  // pixel the engine never wrote differ from a plausible zero.
  std::vector<uint8_t> dest(uint64_t{dw} * dh * bpp / 8, 0xCD);
  CResizeEngine engine(kind);
  EXPECT_EQ(engine.Resize(false, source.data(), sw, sh, dest.data(), dw, dh, bpp), 1);
  return dest;
}

TEST(ResizeEngineTest, EqualSizesCopyAndTheBoxRepeatsPixelsWhenDoubling) {
  const std::vector<uint8_t> square = {10, 20, 30, 40};
  EXPECT_EQ(Resize(9, square, 2, 2, 2, 2, 8), square);
  // Doubling puts the centres of destination columns 0 to 3 at -0.25, 0.25, 0.75 and 1.25 in
  // source columns. Within half a pixel of each lies a single source column, 0, 0, 1 and 1, so
  // nothing is mixed.
  EXPECT_EQ(Resize(1, square, 2, 2, 4, 4, 8),
            (std::vector<uint8_t>{10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}));
  // Four samples per pixel are filtered apart.
  const std::vector<uint8_t> pixel = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Resize(1, pixel, 2, 1, 4, 1, 32),
            (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8}));
}

TEST(ResizeEngineTest, ShrinkingWidensTheWindow) {
  // By 4 with the tent: 2 x ceil(4) + 1 = 9 source pixels for each destination pixel.
  CResizeEngine engine(2);
  uint32_t span[4];
  // The part names source size, destination size, then the tile's x, y, width and height. The span
  // comes back as first column, first row, column count and row count, the order in which the tile
  // test uses it.
  CResizeEngine::PartSource(engine.GetFilter(false), ResizePart{100, 100, 25, 25, 5, 5, 1, 1}, span);
  // Destination pixel 5 is centred on 5 x 4 + 2 - 0.5 = 21.5 and reaches 4 to each side, so
  // rounding outwards gives 17 to 26. That is ten pixels where the window holds nine; the left one
  // is dropped and the span starts at 18.
  EXPECT_EQ(span[0], 18u);
  EXPECT_EQ(span[2], 9u);
  EXPECT_EQ(span[3], 9u);
  // Growing keeps the filter's own width: the tent reaches the two nearest pixels.
  CResizeEngine::PartSource(engine.GetFilter(false), ResizePart{25, 25, 100, 100, 41, 41, 1, 1}, span);
  // The bound is 2 x ceil(1) + 1 = 3. Pixel 41 is centred on 9.875, and rounding outwards alone
  // would give the four pixels 8 to 11.
  EXPECT_LE(span[2], 3u);
}

TEST(ResizeEngineTest, UnknownKindsAreBilinearAndOvershootIsClamped) {
  std::vector<uint8_t> ramp(37 * 5);
  // Each row climbs by 7 and starts 3 above the one before, since 37 x 7 = 259 wraps to 3. From
  // the third row on the value also wraps near the row's end, which adds a hard edge.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7 % 256);
  // Going from 37 to 13 columns and from 5 to 11 rows makes one call both shrink and enlarge.
  const std::vector<uint8_t> bilinear = Resize(3, ramp, 37, 5, 13, 11, 8);
  EXPECT_EQ(Resize(0, ramp, 37, 5, 13, 11, 8), bilinear);
  EXPECT_EQ(Resize(12, ramp, 37, 5, 13, 11, 8), bilinear);
  EXPECT_EQ(Resize(2, ramp, 37, 5, 13, 11, 8), bilinear);
  // Kind 4 must differ, or the equalities above would also hold for an engine that ignored its
  // kind.
  EXPECT_NE(Resize(4, ramp, 37, 5, 13, 11, 8), bilinear);

  // A hard step through Lanczos rings below 0 and above 255: clamped, not wrapped.
  std::vector<uint8_t> step(16);
  for (size_t i = 8; i < 16; ++i) step[i] = 255;
  const std::vector<uint8_t> rung = Resize(7, step, 16, 1, 37, 1, 8);
  EXPECT_EQ(rung.front(), 0);
  EXPECT_EQ(rung.back(), 255);
  // Ringing may dip a little from one pixel to the next, so the row need not rise steadily. A
  // wrapped overshoot would fall much further: 260 stored as 4 after a 250 is a drop of 246.
  for (size_t i = 1; i < rung.size(); ++i) EXPECT_LE(int{rung[i - 1]} - 40, int{rung[i]}) << i;
}

TEST(ResizeEngineTest, BadArgumentsAndHugeSizesFailCleanly) {
  uint8_t pixels[16] = {};
  CResizeEngine engine(4);
  struct Case {
    const char* name;
    const uint8_t* source;
    uint8_t* dest;
    uint32_t sw, sh, dw, dh, bpp;
    int32_t error;
  };
  // The buffers hold 16 bytes, so the huge sizes have to be refused before a pixel is read or
  // written. A side of 2^31 no longer fits a signed 32-bit integer and counts as a bad parameter,
  // while 2^30 and 2^29 fit and fail on the total instead. Those totals need 64 bits: 2^30 columns
  // of 4 bytes, or 2^29 x 2^29 pixels, would both come to 0 in 32 bits.
  const Case cases[] = {
      {"24 bits", pixels, pixels, 1, 1, 2, 2, 24, ErrorInvalidParam},
      {"no source", nullptr, pixels, 1, 1, 2, 2, 8, ErrorInvalidParam},
      {"no destination", pixels, nullptr, 1, 1, 2, 2, 8, ErrorInvalidParam},
      {"zero width", pixels, pixels, 0, 1, 2, 2, 8, ErrorInvalidParam},
      {"zero destination height", pixels, pixels, 1, 1, 2, 0, 8, ErrorInvalidParam},
      {"2^31 columns", pixels, pixels, 2, 2, 0x80000000u, 1, 32, ErrorInvalidParam},
      {"2^31 rows of source", pixels, pixels, 1, 0x80000000u, 1, 1, 8, ErrorInvalidParam},
      {"2^30 columns, past the pixel budget", pixels, pixels, 2, 2, 0x40000000u, 1, 32, ErrorOutOfMemory},
      {"2^29 squared", pixels, pixels, 2, 2, 0x20000000u, 0x20000000u, 8, ErrorOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bound is started anew for each case, so a slow refusal is reported under its own name.
    const TQ::Testing::TimeBound start;
    EXPECT_EQ(ErrorOf([&] { engine.Resize(false, c.source, c.sw, c.sh, c.dest, c.dw, c.dh, c.bpp); }),
              c.error);
    EXPECT_TRUE(start.Within(1)) << start.Describe();
  }
}

TEST(ResizeEngineTest, TilesJoinIntoTheWholeResize) {
  std::vector<uint8_t> source(97 * 61 * 4);
  uint32_t seed = 3;
  for (uint8_t& b : source) {
    // A fixed seed gives the same bytes in every run. The top byte is taken because the low bits
    // of such a generator repeat after a few steps.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);  // noise: every seam would show
  }
  struct Case {
    int32_t kind;
    uint32_t dw, dh, bpp, tile;
  };
  const Case cases[] = {{4, 40, 25, 32, 16}, {7, 250, 140, 32, 64}, {1, 97, 30, 8, 7},
                        {9, 150, 61, 8, 33}, {2, 31, 122, 32, 20},  {6, 45, 200, 8, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " to " << c.dw << " x " << c.dh);
    const uint32_t channels = c.bpp / 8;
    // At 8 bits only the first 97 x 61 bytes of the noise are used, as one grey plane.
    const std::vector<uint8_t> in(source.begin(), source.begin() + 97 * 61 * channels);
    const std::vector<uint8_t> whole = Resize(c.kind, in, 97, 61, c.dw, c.dh, c.bpp);
    std::vector<uint8_t> tiled(whole.size());
    CResizeEngine engine(c.kind);
    for (uint32_t y = 0; y < c.dh; y += c.tile) {
      for (uint32_t x = 0; x < c.dw; x += c.tile) {
        // Tiles at the right and bottom are cut to what is left: 40 x 25 in tiles of 16 ends with
        // a column 8 wide and a row 9 high.
        const ResizePart part = {
            97, 61, c.dw, c.dh, x, y, std::min(c.tile, c.dw - x), std::min(c.tile, c.dh - y)};
        uint32_t span[4];
        // The tile is given only the source pixels that PartSource names, so a span that is too
        // small or shifted shows up as wrong output.
        CResizeEngine::PartSource(engine.GetFilter(false), part, span);
        std::vector<uint8_t> window;
        for (uint32_t j = 0; j < span[3]; ++j) {
          // The window is packed anew: its rows are span[2] pixels apart, not 97 as in the source.
          const auto row = in.begin() + ((span[1] + j) * 97 + span[0]) * channels;
          window.insert(window.end(), row, row + span[2] * channels);
        }
        std::vector<uint8_t> out(uint64_t{part.width} * part.height * channels);
        engine.ResizeTile(false, window.data(), out.data(), part, c.bpp);
        for (uint32_t j = 0; j < part.height; ++j)
          std::copy_n(out.begin() + j * part.width * channels, part.width * channels,
                      tiled.begin() + ((y + j) * c.dw + x) * channels);
      }
    }
    // No tolerance is given: a tile must use the weights its pixels have in the whole image, not
    // ones counted from its own corner.
    EXPECT_EQ(tiled, whole);
  }
}

TEST(ResizeEngineTest, RowsFedAStripAtATimeGiveTheWholeResize) {
  std::vector<uint8_t> source(97 * 61 * 4);
  uint32_t seed = 5;
  for (uint8_t& b : source) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  struct Case {
    int32_t kind;
    uint32_t sw, sh, dw, dh, bpp, strip;
  };
  // Narrowing and widening, shrinking and enlarging down the rows, one side kept, filters with
  // negative lobes; strips of one row, of a few and of the whole.
  const Case cases[] = {
      {4, 97, 61, 40, 25, 32, 1},  {4, 97, 61, 11, 3, 8, 7},    {7, 97, 61, 250, 140, 32, 5},
      {1, 97, 61, 97, 30, 8, 61},  {9, 97, 61, 150, 61, 8, 4},  {2, 97, 61, 31, 122, 32, 2},
      {6, 97, 61, 45, 200, 8, 13}, {4, 9, 61, 97, 2, 8, 3},     {3, 97, 1, 20, 300, 32, 1},
      {4, 97, 61, 97, 61, 8, 9},   {8, 40, 61, 300, 20, 32, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.sw << " x " << c.sh << " to " << c.dw
                                    << " x " << c.dh << " by " << c.strip);
    const uint32_t channels = c.bpp / 8;
    std::vector<uint8_t> in;
    // The noise is laid out 97 pixels wide, so a narrower source takes the first sw pixels of each
    // row.
    for (uint32_t y = 0; y < c.sh; ++y)
      in.insert(in.end(), source.begin() + y * 97 * channels, source.begin() + (y * 97 + c.sw) * channels);
    const std::vector<uint8_t> whole = Resize(c.kind, in, c.sw, c.sh, c.dw, c.dh, c.bpp);
    std::vector<uint8_t> fed(whole.size(), 0xCD);
    CResizeEngine engine(c.kind);
    CRowFeedResize resize(engine.GetFilter(false), c.sw, c.sh, c.dw, c.dh, c.bpp);
    for (uint32_t y = 0; y < c.sh; y += c.strip) {
      // NextRow tells which source row is expected next; it must equal the number of rows already
      // fed.
      EXPECT_EQ(resize.NextRow(), y);
      // Each call gets the start of the whole destination, not of a strip. The last strip may be
      // short, as 61 rows by 7 end with 5, and no closing call follows: once the last source row
      // is in, all destination rows must be there.
      resize.Feed(in.data() + uint64_t{y} * c.sw * channels, std::min(c.strip, c.sh - y), fed.data());
    }
    EXPECT_EQ(fed, whole);
  }
  // Rows past the source's end are refused.
  CResizeEngine engine(4);
  // The noise is long enough for three rows of 4 bytes, so the refusal comes from the declared
  // height of 2 alone.
  CRowFeedResize resize(engine.GetFilter(false), 4, 2, 2, 1, 8);
  std::vector<uint8_t> out(2);
  EXPECT_EQ(ErrorOf([&] { resize.Feed(source.data(), 3, out.data()); }), ErrorInvalidParam);
}

// The engine's weight rules in double precision, rounding nothing but the 8-bit intermediate image.
double ReferenceFilter(int32_t kind, double x) {
  // The Blackman window is 1 at the centre and 0.42 - 0.5 + 0.08 = 0 at distance 1, so it meets
  // its cut-off without a step.
  if (kind == 5) {
    if (std::fabs(x) > 1) return 0;
    const double t = x / 2;
    return 0.42 + 0.5 * std::cos(2 * M_PI * t) + 0.08 * std::cos(4 * M_PI * t);
  }
  // This curve has no cut-off of its own and is still 0.966 at distance 1. The pixels it covers
  // are decided by the window in ReferencePass.
  return std::pow(2.0, -(0.5 * 0.1 * x * x));  // kind 8
}

// Resizes one axis and leaves the other alone. For a pass along rows, lines is the number of rows
// and otherSize is not used; for a pass down columns, both are the row length in pixels.
std::vector<uint8_t> ReferencePass(int32_t kind, const std::vector<uint8_t>& in, uint32_t lines,
                                   uint32_t sourceSize, uint32_t destSize, uint32_t channels, bool alongRows,
                                   uint32_t otherSize) {
  const double width0 = kind == 5 ? 1.0 : 0.5;
  const double scale = double(destSize) / sourceSize;
  // Shrinking stretches the filter over more source pixels: 53 to 20 gives a half-width of 2.65
  // and a window of 2 x 3 + 1 = 7.
  const double width = scale < 1 ? width0 / scale : width0;
  const double factor = scale < 1 ? scale : 1;
  const int64_t window = 2 * static_cast<int64_t>(std::ceil(width)) + 1;
  std::vector<uint8_t> out(uint64_t{lines} * destSize * channels);
  for (uint32_t u = 0; u < destSize; ++u) {
    const double centre = u / scale + 0.5 / scale - 0.5;
    int64_t left = std::max<int64_t>(0, static_cast<int64_t>(std::floor(centre - width)));
    int64_t right = std::min<int64_t>(static_cast<int64_t>(std::ceil(centre + width)), sourceSize - 1);
    // Rounding both ends outwards can give one pixel too many. From 53 to 20, destination pixel 1
    // is centred on 3.475 and spans 0 to 7, eight pixels for a window of seven, so it starts at 1.
    if (right - left + 1 > window) ++left;
    std::vector<double> weights;
    double sum = 0;
    for (int64_t i = left; i <= right; ++i) {
      // Distances are scaled back to the filter's own units. The outer factor cancels when the
      // total is divided by the sum.
      weights.push_back(ReferenceFilter(kind, (centre - i) * factor) * factor);
      sum += weights.back();
    }
    for (uint32_t line = 0; line < lines; ++line) {
      for (uint32_t c = 0; c < channels; ++c) {
        double total = 0;
        for (int64_t i = left; i <= right; ++i) {
          const uint64_t at = alongRows ? (uint64_t{line} * sourceSize + i) * channels + c
                                        : (uint64_t(i) * otherSize + line) * channels + c;
          total += weights[i - left] * in[at];
        }
        // Dividing by the sum of the weights in use keeps flat areas at their level, also at the
        // borders where the window is cut short.
        const double v = std::clamp(total / sum, 0.0, 255.0);
        const uint64_t to = alongRows ? (uint64_t{line} * destSize + u) * channels + c
                                      : (uint64_t{u} * otherSize + line) * channels + c;
        // The cast drops the fraction, so 99.9 becomes 99. It does so after each pass, and the
        // second pass starts from whole levels.
        out[to] = static_cast<uint8_t>(v);
      }
    }
  }
  return out;
}

TEST(ResizeEngineTest, BlackmanAndGaussMatchADoubleConvolution) {
  std::vector<uint8_t> source(53 * 41 * 4);
  uint32_t seed = 7;
  for (size_t i = 0; i < source.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Smooth ramps with noise: edges and flat parts both.
    source[i] = static_cast<uint8_t>((i / 4 % 53) * 4 + (seed >> 28));
  }
  struct Case {
    int32_t kind;
    uint32_t dw, dh, bpp;
  };
  const Case cases[] = {{5, 20, 15, 32},  {5, 122, 94, 8}, {8, 20, 15, 8},
                        {8, 122, 94, 32}, {5, 26, 94, 32}, {8, 122, 15, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " to " << c.dw << " x " << c.dh << ", " << c.bpp);
    const uint32_t channels = c.bpp / 8;
    const std::vector<uint8_t> in(source.begin(), source.begin() + 53 * 41 * channels);
    const std::vector<uint8_t> got = Resize(c.kind, in, 53, 41, c.dw, c.dh, c.bpp);
    std::vector<uint8_t> want;
    // The intermediate image is cut to 8 bits, so the order of the passes changes the result.
    // Widening goes down the columns first, through an image of 53 x dh; otherwise the rows go
    // first, through dw x 41.
    if (53 < c.dw) {
      const auto middle = ReferencePass(c.kind, in, 53, 41, c.dh, channels, false, 53);
      want = ReferencePass(c.kind, middle, c.dh, 53, c.dw, channels, true, 0);
    } else {
      const auto middle = ReferencePass(c.kind, in, 41, 53, c.dw, channels, true, 0);
      want = ReferencePass(c.kind, middle, c.dw, 41, c.dh, channels, false, c.dw);
    }
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int{got[i]} - int{want[i]}));
    // One level is allowed because dropping fractions magnifies tiny differences: 99.9999 gives 99
    // where 100 gives 100.
    EXPECT_LE(worst, 1);
  }
}

TEST(ResizeEngineTest, FiltersMatchImageMagickResizes) {
  ASSERT_TRUE(Testing::MagickAvailable()) << "ImageMagick is a test dependency (scripts/install-deps.sh)";
  struct Filter {
    const char* name;
    int32_t kind;
    double support;
  };
  const Filter filters[] = {{"Box", 1, 0.5},  {"Triangle", 2, 1}, {"Mitchell", 4, 2},
                            {"Catrom", 6, 2}, {"Lanczos", 7, 3},  {"Spline", 9, 2}};
  for (const char* image : {"logo:", "rose:"}) {
    const Testing::MagickImage original = Testing::MagickRead({image});
    ASSERT_TRUE(original.Ok()) << image;
    const std::vector<uint8_t> source(original.pixels.begin(), original.pixels.end());
    for (const Filter& filter : filters) {
      // A box weight jumps from full to nothing at its edge, so a pixel close to the edge could be
      // counted by one program and not by the other. At 50% and 200% source pixels stay clear of
      // that edge.
      const std::vector<const char*> sizes = filter.kind == 1
                                                 ? std::vector<const char*>{"50%", "200%"}
                                                 : std::vector<const char*>{"37%", "50%", "230%"};
      for (const char* size : sizes) {
        SCOPED_TRACE(testing::Message() << image << " " << filter.name << " " << size);
        // The peer runs first because its size, rounded from the percentage, is the one our resize
        // is asked for.
        const Testing::MagickImage peer =
            Testing::MagickRead({image, "-filter", filter.name, "-resize", size});
        ASSERT_TRUE(peer.Ok());
        const std::vector<uint8_t> ours =
            Resize(filter.kind, source, original.width, original.height, peer.width, peer.height, 32);
        // Edges are the implementations' own business: compare the interior.
        const double scale = std::max(1.0, double(peer.width) / original.width);
        // The margin is in destination pixels. Lanczos at 230% reaches 3 x 2.3 = 6.9 of them,
        // giving 7 + 2 = 9; when shrinking, the widened filter still covers just its support in
        // destination pixels, hence the lower limit of 1.
        const auto margin = static_cast<uint32_t>(std::ceil(filter.support * scale)) + 2;
        // The subtraction is unsigned, so the resized image must be larger than two margins each
        // way.
        const uint32_t w = peer.width - 2 * margin, h = peer.height - 2 * margin;
        const std::string mine(ours.begin(), ours.end());
        const double psnr =
            Testing::MagickPsnr(Testing::PpmOf(mine, peer.width, margin, margin, w, h),
                                Testing::PpmOf(peer.pixels, peer.width, margin, margin, w, h));
        // 40 dB corresponds to a root mean square error of 255 / 100, about 2.5 levels.
        EXPECT_GE(psnr, 40.0);
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Graphics
