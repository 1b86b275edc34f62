#include "engine/graphics/quantizer/color_quantizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/engine_error.h"
#include "tests/graphics/magick_peer.h"

namespace TQ {
namespace Graphics {
namespace {

using Testing::ErrorOf;

std::vector<uint8_t> Pixels(std::initializer_list<std::array<uint8_t, 3>> colours, uint32_t repeat = 1) {
  std::vector<uint8_t> out;
  for (const auto& c : colours)
    for (uint32_t i = 0; i < repeat; ++i) out.insert(out.end(), c.begin(), c.end());
  return out;
}

// An image of at most N colours keeps them exactly, in the order they first appear; past N the
// palette holds the means of the cut's cell centres.
TEST(ColorQuantizerTest, FewColoursStayExactAndMoreAreTheMeansOfTheirCellCentres) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pixels;
    uint32_t colours;
    bool dither;
    std::vector<std::array<int, 3>> palette;
    std::vector<uint8_t> indices;
  };
  const Case cases[] = {
      {"two colours kept",
       Pixels({{10, 20, 30}, {200, 100, 50}, {10, 20, 30}}),
       2,
       false,
       {{10, 20, 30}, {200, 100, 50}},
       {0, 1, 0}},
      // Cell centres: red and green cell x 4 + 2, blue cell x 8 + 4.
      {"three colours cut to two",
       Pixels({{10, 20, 30}, {200, 100, 50}, {14, 20, 30}}),
       2,
       false,
       {{12, 22, 28}, {202, 102, 52}},
       {0, 1, 0}},
      {"count-weighted mean",
       Pixels({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {8, 0, 0}}),
       1,
       false,
       {{4, 2, 4}},
       {0, 0, 0, 0}},
      {"fewer colours than asked for",
       Pixels({{0, 0, 0}, {255, 255, 255}, {0, 255, 0}}),
       16,
       false,
       {{0, 0, 0}, {255, 255, 255}, {0, 255, 0}},
       {0, 1, 2}},
      {"one cell is not split",
       Pixels({{4, 4, 8}, {5, 5, 9}, {6, 6, 10}, {7, 7, 11}, {200, 200, 200}}),
       4,
       false,
       {{6, 6, 12}, {202, 202, 204}},
       {0, 0, 0, 0, 1}},
      // Palette colours themselves carry no error into their neighbours.
      {"dithered palette colours",
       Pixels({{10, 22, 28}, {202, 102, 52}}, 3),
       2,
       true,
       {{10, 22, 28}, {202, 102, 52}},
       {0, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t width = static_cast<uint32_t>(c.pixels.size() / 3);
    std::vector<uint8_t> indices(width, 0xEE);
    std::vector<uint8_t> palette(4 * 256, 0x77);
    ASSERT_EQ(QuantizeToPaletteDither(c.pixels.data(), indices.data(), palette.data(), width, 1, c.colours,
                                      c.dither, false, true),
              c.palette.size());
    for (size_t i = 0; i < c.palette.size(); ++i) {
      EXPECT_EQ(palette[4 * i + 2], c.palette[i][0]) << i;
      EXPECT_EQ(palette[4 * i + 1], c.palette[i][1]) << i;
      EXPECT_EQ(palette[4 * i], c.palette[i][2]) << i;
      EXPECT_EQ(palette[4 * i + 3], 0x77) << "the fourth byte is the caller's";
    }
    EXPECT_EQ(indices, c.indices);
  }
}

TEST(ColorQuantizerTest, PixelFormsAndRefusals) {
  // Four-byte pixels skip the fourth byte; a grey palette takes the red value.
  const uint8_t rgbx[] = {0, 0, 0, 99, 255, 255, 255, 99};
  uint8_t indices[2] = {};
  uint8_t palette[2] = {};
  EXPECT_EQ(QuantizeToPaletteDither(rgbx, indices, palette, 2, 1, 2, true, true, false), 2u);
  EXPECT_EQ(palette[0], 0);
  EXPECT_EQ(palette[1], 255);
  EXPECT_EQ(indices[0], 0);
  EXPECT_EQ(indices[1], 1);

  // An image without pixels has no colours and nothing is written.
  uint8_t untouched[4] = {1, 2, 3, 4};
  EXPECT_EQ(QuantizeToPaletteDither(rgbx, untouched, untouched, 0, 7, 4, true, false, true), 0u);
  EXPECT_EQ(QuantizeToPalette(rgbx, untouched, rgbx, 1, untouched, 5, 0, 4, true, 8, 8), 0u);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[3], 4);

  // One index byte: 1 to 256 colours.
  for (uint32_t colours : {0u, 257u}) {
    EXPECT_EQ(
        ErrorOf([&] { QuantizeToPaletteDither(rgbx, indices, palette, 2, 1, colours, false, true, false); }),
        ErrorInvalidParam);
    EXPECT_EQ(
        ErrorOf([&] { QuantizeToPalette(rgbx, indices, rgbx, 1, palette, 2, 1, colours, false, 8, 8); }),
        ErrorInvalidParam);
  }
  EXPECT_EQ(ErrorOf([&] { QuantizeToPalette(rgbx, indices, rgbx, 0, palette, 2, 1, 2, false, 8, 8); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { QuantizeToPalette(rgbx, indices, rgbx, 2, palette, 2, 1, 2, false, 3, 8); }),
            ErrorInvalidParam);
}

TEST(ColorQuantizerTest, IndexedImagesAreReducedAndRepacked) {
  // Four-bit indices 0..5 into a 3-entry grey palette: indices past the count read the last entry.
  const uint8_t grey[] = {0, 128, 255};
  const uint8_t rows[] = {0x01, 0x23, 0x45};  // 0 1 2 3 4 5
  uint8_t out[1] = {0xFF};
  uint8_t palette[2] = {};
  ASSERT_EQ(QuantizeToPalette(rows, out, grey, 3, palette, 6, 1, 2, false, 4, 1), 2u);
  // Black alone in the lower box; mid grey with white, and everything past the count, the upper.
  EXPECT_EQ(palette[0], 2);
  EXPECT_EQ(palette[1], (130 + 4 * 254 + 2) / 5);
  EXPECT_EQ(out[0], 0b01111100);

  // Colour entries B, G, R, A; the output keeps that form and the rows of the output depth.
  const uint8_t bgra[] = {0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 250, 255};
  const uint8_t two[] = {0x00, 0x01, 0x02, 0x02, 0x01, 0x00};  // 8-bit indices
  uint8_t packed[2] = {0xFF, 0xFF};
  uint8_t colours[8];
  std::memset(colours, 0x55, sizeof colours);
  ASSERT_EQ(QuantizeToPalette(two, packed, bgra, 3, colours, 3, 2, 2, true, 8, 2), 2u);
  const uint8_t expected[8] = {252, 2, 2, 0x55, 4, 2, 252, 0x55};  // blue; red's two shades met
  EXPECT_EQ(std::vector<uint8_t>(colours, colours + 8), std::vector<uint8_t>(expected, expected + 8));
  EXPECT_EQ(packed[0], 0b01000100);
  EXPECT_EQ(packed[1], 0b01000100);
}

// The inverse map, filled a block at a time from the colours that can win there, gives every
// pixel the colour nearest its cell's centre (red counting twice, green three times), the lower
// index on a tie.
TEST(ColorQuantizerTest, EveryPixelTakesTheColourNearestItsCell) {
  std::vector<uint8_t> pixels;
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    pixels.push_back(static_cast<uint8_t>(seed >> 24));
    pixels.push_back(static_cast<uint8_t>(seed >> 16));
    pixels.push_back(static_cast<uint8_t>(seed >> 8));
  }
  for (uint32_t colours : {2u, 17u, 256u}) {
    SCOPED_TRACE(colours);
    std::vector<uint8_t> indices(20000);
    std::vector<uint8_t> palette(4 * 256);
    const uint32_t found = QuantizeToPaletteDither(pixels.data(), indices.data(), palette.data(), 200, 100,
                                                   colours, false, false, true);
    ASSERT_EQ(found, colours);
    for (size_t i = 0; i < indices.size(); ++i) {
      const int centre[3] = {(pixels[3 * i] >> 2) * 4 + 2, (pixels[3 * i + 1] >> 2) * 4 + 2,
                             (pixels[3 * i + 2] >> 3) * 8 + 4};
      int64_t best = INT64_MAX;
      uint32_t nearest = 0;
      for (uint32_t k = 0; k < found; ++k) {
        const int64_t d0 = 2 * (centre[0] - palette[4 * k + 2]);
        const int64_t d1 = 3 * (centre[1] - palette[4 * k + 1]);
        const int64_t d2 = centre[2] - palette[4 * k];
        if (d0 * d0 + d1 * d1 + d2 * d2 < best) {
          best = d0 * d0 + d1 * d1 + d2 * d2;
          nearest = k;
        }
      }
      ASSERT_EQ(indices[i], nearest) << "pixel " << i;
    }
  }
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (sum == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The peer's octree against the median cut with diffusion: at most 1 dB behind it. logo: has 256
// colours, which the peer keeps exactly, and so must we.
TEST(ColorQuantizerTest, DitheredPalettesKeepUpWithThePeer) {
  // ImageMagick is a declared test dependency: without it the test fails.
  ASSERT_TRUE(Testing::MagickAvailable()) << "ImageMagick is not installed";
  struct Case {
    std::vector<std::string> args;
    double behindPeer;  // dB, when the peer is not exact
    double floor;       // dB
  };
  const Case cases[] = {
      {{"rose:"}, 1.0, 30},
      {{"logo:"}, 1.0, 40},
      {{"-seed", "1", "-size", "1000x1000", "plasma:"}, 1.0, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Testing::MagickImage image = Testing::MagickRead(c.args);
    ASSERT_TRUE(image.Ok());
    std::vector<std::string> peerArgs = c.args;
    peerArgs.insert(peerArgs.end(), {"-dither", "FloydSteinberg", "-colors", "256"});
    const Testing::MagickImage peer = Testing::MagickRead(peerArgs);
    ASSERT_TRUE(peer.Ok());
    const uint64_t count = uint64_t{image.width} * image.height;
    std::vector<uint8_t> source(count * 3), theirs(count * 3), ours(count * 3);
    for (uint64_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) {
        source[i * 3 + k] = static_cast<uint8_t>(image.pixels[i * 4 + k]);
        theirs[i * 3 + k] = static_cast<uint8_t>(peer.pixels[i * 4 + k]);
      }
    }
    std::vector<uint8_t> indices(count);
    std::vector<uint8_t> palette(4 * 256);
    const uint32_t found = QuantizeToPaletteDither(source.data(), indices.data(), palette.data(), image.width,
                                                   image.height, 256, true, false, true);
    ASSERT_GE(found, 1u);
    for (uint64_t i = 0; i < count; ++i) {
      ASSERT_LT(indices[i], found);
      for (int k = 0; k < 3; ++k) ours[i * 3 + k] = palette[4 * indices[i] + 2 - k];
    }
    const double psnrOurs = Psnr(source, ours);
    const double psnrTheirs = Psnr(source, theirs);
    RecordProperty("psnr", std::to_string(psnrOurs) + " vs " + std::to_string(psnrTheirs));
    EXPECT_GE(psnrOurs, c.floor);
    if (std::isfinite(psnrTheirs)) {
      EXPECT_GE(psnrOurs, psnrTheirs - c.behindPeer) << "the peer has " << psnrTheirs;
    } else {
      EXPECT_FALSE(std::isfinite(psnrOurs)) << "the peer keeps every colour; we have " << psnrOurs << " dB";
    }
  }
}

}  // namespace
}  // namespace Graphics
}  // namespace TQ
