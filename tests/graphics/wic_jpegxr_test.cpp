// Reading JPEG XR files written by JxrEncApp, against JxrDecApp's decoding of the same files.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::StreamOf;
using Testing::RunProgram;

// 127 is the shell's status for a command that was not found. Any other status counts as
// installed, so a tool that rejects `-version` still passes.
bool Available(const char* program) { return RunProgram({program, "-version"}).status != 127; }

// R, G, B, A of a decoded bitmap of the codes a JPEG XR file decodes to.
std::vector<uint8_t> Rgba(IBitmapDataEx* bitmap) {
  const uint32_t format = bitmap->GetFormat();
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < bitmap->GetWidth(); ++x) {
      // Pixels start as opaque black, so formats without alpha keep 255. A format not handled
      // below stays black and would show up as a mismatch.
      uint8_t px[4] = {0, 0, 0, 255};
      if (format == BitmapGray1) {
        // The leftmost pixel is the high bit and a set bit is white: pixel 10 is tested with mask
        // 0x20 in byte 1.
        px[0] = px[1] = px[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      } else if (format == BitmapGray8) {
        px[0] = px[1] = px[2] = row[x];
      } else if (format == BitmapRGB) {
        std::memcpy(px, row + 3 * x, 3);
      } else if (format == BitmapRGBA) {
        std::memcpy(px, row + 4 * x, 4);
      }
      out.insert(out.end(), px, px + 4);
    }
  }
  bitmap->GetRow(-1);
  return out;
}

struct Fixture {
  const char* name;
  std::vector<std::string> source;  // convert arguments making JxrEncApp's input (its name last)
  std::vector<std::string> encode;  // JxrEncApp options
  // The format GetImageInfo has to report, which need not be the decoded one: the "bgr" file
  // reports 0x838 but decodes to 0x438. The fixtures with 16-bit integer samples expect 0.
  uint32_t infoCode;
  uint32_t decodedCode;
  int tolerance;  // against JxrDecApp's 16-bit output read at 8 bits
  // How convert reads JxrDecApp's output: half and floating-point samples are linear light.
  std::vector<std::string> peerRead = {};
};

// Each fixture is drawn by convert and encoded by JxrEncApp. The result is then decoded twice, by
// JxrDecApp and by the library, and the two are compared as 8-bit R, G, B, A.
TEST(WICJpegXRTest, FilesDecodeAsJxrDecAppDecodesThem) {
  if (!Available("JxrEncApp") || !Available("JxrDecApp") || !Available("convert"))
    GTEST_SKIP() << "JxrEncApp, JxrDecApp or convert is not installed";
  Testing::CTempFolder folder("wicjxr");
  // The fixed seed makes the picture repeatable. JPEG XR codes blocks of 16 by 16 pixels, and 37
  // and 21 both leave 5 over, so the right and bottom edges end in partial blocks.
  const std::vector<std::string> plasma = {"-size", "37x21", "-seed", "7", "plasma:"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = plasma;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::string alpha = "-alpha";
  // The order matters: `-set` only relabels the samples as linear without changing them, then
  // `-colorspace` converts them to sRGB.
  const std::vector<std::string> linear = {"-set", "colorspace", "RGB", "-colorspace", "sRGB"};
  // Tolerance 0 holds even for the lossy file, because both decoders read the same coded data and
  // the source picture is not compared. Where alpha is i/w or j/h, the first column or row is
  // fully transparent.
  const Fixture fixtures[] = {
      {"bgr", with({"-type", "truecolor", "BMP3:in.bmp"}), {"-c", "0"}, 0x838, 0x438, 0},
      {"rgb", with({"-depth", "8", "in.ppm"}), {"-c", "9"}, 0x438, 0x438, 0},
      {"grey", with({"-colorspace", "gray", "-depth", "8", "in.pgm"}), {"-c", "2"}, 0x118, 0x118, 0},
      {"grey16", with({"-colorspace", "gray", "-depth", "16", "in.pgm"}), {"-c", "3"}, 0, 0x118, 1},
      {"rgb48", with({"-depth", "16", "in.ppm"}), {"-c", "10"}, 0, 0x438, 1},
      {"bgra",
       with({alpha, "set", "-channel", "A", "-fx", "i/w", "+channel", "-depth", "8", "in.tif"}),
       {"-c", "22", "-a", "2"},
       0x848,
       0x448,
       0},
      {"rgba64",
       with({alpha, "set", "-channel", "A", "-fx", "j/h", "+channel", "-depth", "16", "in.tif"}),
       {"-c", "23", "-a", "2"},
       0,
       0x448,
       1},
      {"bilevel",
       {"-size", "37x21", "pattern:checkerboard", "-type", "bilevel", "-depth", "1", "-compress", "none",
        "in.tif"},
       {"-c", "1"},
       0x111,
       0x111,
       0},
      {"lossy", with({"-type", "truecolor", "BMP3:in.bmp"}), {"-c", "0", "-q", "0.6"}, 0x838, 0x438, 0},
      {"tiled", with({"-type", "truecolor", "BMP3:in.bmp"}), {"-c", "0", "-U", "2", "2"}, 0x838, 0x438, 0},
      {"half",
       with({"-define", "quantum:format=floating-point", "-depth", "16", "-compress", "none", "in.tif"}),
       {"-c", "12"},
       0x438,
       0x438,
       1,
       linear},
      {"grey float",
       with({"-colorspace", "gray", "-define", "quantum:format=floating-point", "-depth", "32", "-compress",
             "none", "in.tif"}),
       {"-c", "8"},
       0x118,
       0x118,
       1,
       linear},
      {"RGBA float",
       with({alpha, "set", "-channel", "A", "-fx", "i/w", "+channel", "-define",
             "quantum:format=floating-point", "-depth", "32", "-compress", "none", "in.tif"}),
       {"-c", "28", "-a", "2"},
       0x448,
       0x448,
       1,
       linear},
  };
  CWICLibrary library;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> make = {"convert"};
    make.insert(make.end(), f.source.begin(), f.source.end());
    // A reference into `make`, so assigning to it below rewrites the last argument in place.
    // Nothing may be added to `make` while it is in use.
    std::string& input = make.back();
    // A format prefix has to stay in front of the full path: "BMP3:in.bmp" becomes "BMP3:", then
    // the folder's path for in.bmp. A name without a colon simply gets the path.
    const size_t colon = input.find(':');
    const std::string inputName = input.substr(colon == std::string::npos ? 0 : colon + 1);
    input = (colon == std::string::npos ? "" : input.substr(0, colon + 1)) + folder.File(inputName);
    // convert warns (status 1) that it cannot write a predictor for floating-point samples; the
    // file is whole.
    ASSERT_LE(RunProgram(make).status, 1);
    // Status 1 is accepted above, so the input is also checked to exist with some content before
    // it is encoded.
    ASSERT_FALSE(ReadFileBytes(folder.File(inputName)).empty());
    const std::string jxr = folder.File(std::string(f.name) + ".jxr"), peer = folder.File("peer.tif");
    std::vector<std::string> encode = {"JxrEncApp", "-i", folder.File(inputName), "-o", jxr};
    encode.insert(encode.end(), f.encode.begin(), f.encode.end());
    ASSERT_EQ(RunProgram(encode).status, 0);
    ASSERT_EQ(RunProgram({"JxrDecApp", "-i", jxr, "-o", peer}).status, 0);
    const std::string bytes = ReadFileBytes(jxr);
    // 99 is none of the expected codes. As several fixtures expect 0, starting from 0 would let a
    // call that sets nothing pass.
    uint32_t w = 0, h = 0, code = 99;
    double dpi[2] = {};
    library.GetImageInfo(StreamOf(bytes).Get(), w, h, code, dpi);
    EXPECT_EQ(code, f.infoCode);
    EXPECT_EQ(w, 37u);
    EXPECT_EQ(h, 21u);
    ISmartPtr<IBitmapDataEx> bitmap;
    // The bytes are wrapped in a new stream for each call, so decoding does not depend on where
    // GetImageInfo stopped reading.
    ASSERT_EQ(ErrorOf([&] { bitmap = library.DecodeStream(StreamOf(bytes).Get(), nullptr); }), 0);
    EXPECT_EQ(bitmap->GetFormat(), f.decodedCode);
    std::vector<std::string> read = {"convert", peer};
    read.insert(read.end(), f.peerRead.begin(), f.peerRead.end());
    // convert applies its arguments in order, so the colour conversion has to come before the
    // depth and the output name.
    read.insert(read.end(), {"-depth", "8", "rgba:-"});
    const std::string expected = RunProgram(read, false).output;
    const std::vector<uint8_t> ours = Rgba(bitmap.Get());
    // The loop below reads both buffers at the same positions, so their sizes have to match: 37 *
    // 21 * 4 = 3108 bytes.
    ASSERT_EQ(expected.size(), ours.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      // `i | 3` is the alpha byte of the pixel that holds byte i: 4, 5, 6 and 7 all give 7. A
      // pixel is skipped only when both decoders call it transparent, so a difference in alpha
      // itself still counts.
      if (ours[i | 3] == 0 && expected[i | 3] == 0) continue;  // the colour of a transparent pixel is free
      worst = std::max(worst, std::abs(ours[i] - static_cast<uint8_t>(expected[i])));
    }
    EXPECT_LE(worst, f.tolerance);
  }
}

// Garbage after the signature, a cut file and alpha interleaved with the colour (on which the
// library loses memory) are errors, each quickly, and never a bitmap.
TEST(WICJpegXRTest, DamagedFilesAreErrors) {
  if (!Available("JxrEncApp") || !Available("convert"))
    GTEST_SKIP() << "JxrEncApp or convert is not installed";
  Testing::CTempFolder folder("wicjxr");
  const std::string bmp = folder.File("in.bmp"), tif = folder.File("in.tif");
  ASSERT_EQ(
      RunProgram({"convert", "-size", "40x40", "-seed", "8", "plasma:", "-type", "truecolor", "BMP3:" + bmp})
          .status,
      0);
  ASSERT_EQ(RunProgram({"convert", "-size", "40x40", "-seed", "8", "plasma:", "-alpha", "set", "-channel",
                        "A", "-fx", "i/w", "+channel", "-depth", "8", tif})
                .status,
            0);
  ASSERT_EQ(RunProgram({"JxrEncApp", "-i", bmp, "-o", folder.File("whole.jxr"), "-c", "0"}).status, 0);
  // `-a 3` produces the interleaved alpha, where the readable fixtures of the other test use `-a
  // 2`.
  ASSERT_EQ(RunProgram({"JxrEncApp", "-i", tif, "-o", folder.File("interleaved.jxr"), "-c", "22", "-a", "3"})
                .status,
            0);
  const std::string whole = ReadFileBytes(folder.File("whole.jxr"));
  // The first four bytes of a real file serve as the signature, so the garbage gets past a
  // signature check and reaches the parser.
  std::string garbage = whole.substr(0, 4);
  // A linear congruential generator with a fixed start gives the same bytes on each run. The top
  // byte is taken because the low bits of such a generator repeat quickly.
  for (uint32_t i = 0, v = 12345; i < 4000; ++i)
    garbage += static_cast<char>((v = v * 1103515245u + 12345u) >> 24);
  std::string scrambled = whole;
  // The first 200 bytes stay as they are and every seventh byte after them is changed. XOR with a
  // nonzero value guarantees that each byte touched really differs.
  for (size_t i = 200; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"garbage after the signature", garbage},
      {"cut in the middle of the image", whole.substr(0, whole.size() / 2)},
      {"alpha interleaved with the colour", ReadFileBytes(folder.File("interleaved.jxr"))},
      {"the signature alone", whole.substr(0, 4)},
  };
  // One library object serves all the cases, so each failed decode has to leave it usable for the
  // next.
  CWICLibrary library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // std::clock counts processor time, so waiting on a busy machine does not use up the limit.
    // The measured span covers both decoding calls.
    const std::clock_t start = std::clock();
    EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), ErrorInvalidFormat);
    // The same damage is reported differently here: DecodeStream raises an error, while
    // DecodeToWICBitmap is expected to return an empty result.
    EXPECT_FALSE(library.DecodeToWICBitmap(StreamOf(c.bytes).Get(), nullptr));
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 2.0);  // a bound on the work, not a timing
  }
  // Damaged coded data inside a whole container: an error or a bitmap, never a fault.
  ErrorOf([&] { library.DecodeStream(StreamOf(scrambled).Get(), nullptr); });
}

}  // namespace
}  // namespace TQ::Graphics
