// The imaging stand-in's file writers, each file read back by the peer that knows its container:
// pngcheck, tiffinfo, djpeg, giftext and identify for the structure, convert for the pixels.

#include "platform/wic/wic_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Platform::Wic {
namespace {

using Testing::CTempFolder;
using Testing::ProgramResult;
using Testing::RunProgram;

// Asks the shell whether the program can be run, so that a test can skip itself on a machine
// without the tool instead of failing. The name goes into the command line as it is, so pass a
// plain program name.
bool Have(const char* program) {
  return RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// The name is more than a label. IsIndexed looks for the prefix "Indexed", and MakeFrame compares
// with "CMYK" and takes a leading 'B' at 24 or 32 bits to mean blue first, so renaming an entry
// can change the pixels it gets. The bits are per pixel, not per channel.
struct FormatCase {
  const char* name;
  WICPixelFormatGUID format;
  uint32_t bits;
};

// Tests pick entries by position, for example 6 for Indexed4, 8 for RGB and 12 for CMYK, so a new
// format in the middle would shift them silently. CMYK has to stay last, because the TIFF test
// leaves out the final page when it compares pixels.
const FormatCase kFormats[] = {
    {"BlackWhite", GUID_WICPixelFormatBlackWhite, 1}, {"Gray2", GUID_WICPixelFormat2bppGray, 2},
    {"Gray4", GUID_WICPixelFormat4bppGray, 4},        {"Gray8", GUID_WICPixelFormat8bppGray, 8},
    {"Indexed1", GUID_WICPixelFormat1bppIndexed, 1},  {"Indexed2", GUID_WICPixelFormat2bppIndexed, 2},
    {"Indexed4", GUID_WICPixelFormat4bppIndexed, 4},  {"Indexed8", GUID_WICPixelFormat8bppIndexed, 8},
    {"RGB", GUID_WICPixelFormat24bppRGB, 24},         {"BGR", GUID_WICPixelFormat24bppBGR, 24},
    {"RGBA", GUID_WICPixelFormat32bppRGBA, 32},       {"BGRA", GUID_WICPixelFormat32bppBGRA, 32},
    {"CMYK", GUID_WICPixelFormat32bppCMYK, 32},
};

bool IsIndexed(const FormatCase& c) { return std::string(c.name).rfind("Indexed", 0) == 0; }

// A frame with a pattern that uses every sample value, its buffer and its expected R, G, B, A.
struct TestFrame {
  // Its pixel pointer aims into the vector below. Moving a TestFrame hands over the heap buffer,
  // so the pointer stays good, but a copy would still point at the buffer of the original.
  EncodeFrame frame;
  std::vector<uint8_t> pixels;
  std::string rgba;
};

// Fills the buffer in the layout of the format and, beside it, the R, G, B, A bytes a correct
// reader should report. The seed shifts the pattern, so frames put in one file can differ from
// each other.
TestFrame MakeFrame(const FormatCase& c, uint32_t width, uint32_t height, uint32_t seed = 0) {
  TestFrame t;
  EncodeFrame& f = t.frame;
  f.width = width, f.height = height, f.format = c.format;
  // The bits are rounded up to whole bytes before the padding is added. At 37 pixels, 1 bit gives
  // (37 + 7) / 8 = 5 and a stride of 8, while 24 bits gives 111 and a stride of 114. The product
  // is taken in 64 bits so that a large width cannot wrap.
  f.stride = static_cast<uint32_t>((uint64_t{width} * c.bits + 7) / 8) + 3;  // a stride wider than the row
  f.dpiX = 150, f.dpiY = 150;
  // The padding keeps this filler, so a writer that took bytes from beyond the end of a row, or
  // assumed tightly packed rows, would show it in the pixels read back.
  t.pixels.assign(size_t{f.stride} * height, 0xEE);
  if (IsIndexed(c)) {
    // Entries are opaque 0xAARRGGBB values. The odd multiplier 37 makes red different for each of
    // up to 256 indices, so a mixed-up index shows as a wrong colour. Entry 1, for example, is red
    // 48, green 94, blue 53.
    for (uint32_t i = 0; i < (1u << c.bits); ++i)
      f.palette.push_back(0xFF000000u | ((i * 37 + 11) & 0xFF) << 16 | ((i * 91 + 3) & 0xFF) << 8 |
                          ((i * 53) & 0xFF));
  }
  t.rgba.resize(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = t.pixels.data() + size_t{y} * f.stride;
    for (uint32_t x = 0; x < width; ++x) {
      // The steps of 7 and 13 are odd, so neighbours differ in both directions even at 1 bit. At x
      // = 2, y = 1 and seed 0 the value is 14 + 13 = 27.
      const uint32_t v = (x * 7 + y * 13 + seed * 29) & 0xFF;
      uint8_t* e = reinterpret_cast<uint8_t*>(t.rgba.data()) + (size_t{y} * width + x) * 4;
      e[3] = 255;
      if (c.bits < 24) {
        // Narrow formats keep the low bits of the value: 27 becomes 3 at 2 bits and 11 at 4 bits.
        const uint32_t s = v & ((1u << c.bits) - 1);
        const uint32_t bit = x * c.bits;
        if (c.bits == 8) {
          row[x] = static_cast<uint8_t>(s);
        } else {
          // The first pixel of a byte clears it, since the samples are then ORed in and the 0xEE
          // filler would otherwise mix with them. This also leaves the unused bits at the end of a
          // row zero.
          if (bit % 8 == 0) row[bit / 8] = 0;
          // The leftmost pixel takes the highest bits. At 2 bits and x = 1 the shift is 8 - 2 - 2
          // = 4, so a sample of 3 lands as 0x30.
          row[bit / 8] |= static_cast<uint8_t>(s << (8 - c.bits - bit % 8));
        }
        if (IsIndexed(c)) {
          const uint32_t col = f.palette[s];
          e[0] = static_cast<uint8_t>(col >> 16), e[1] = static_cast<uint8_t>(col >> 8),
          e[2] = static_cast<uint8_t>(col);
        } else {
          // Stretches the grey level over the full range, so the largest sample becomes 255: a
          // 2-bit 2 gives 2 * 255 / 3 = 170, and an 8-bit sample stays as it is.
          e[0] = e[1] = e[2] = static_cast<uint8_t>(s * 255 / ((1u << c.bits) - 1));
        }
        continue;
      }
      // Red and green run in opposite directions and blue follows its own course, so swapped
      // channels do not pass unnoticed.
      const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(255 - v),
                    b = static_cast<uint8_t>(x * 16 + y);
      // Alpha stays between 128 and 255. No pixel becomes fully transparent, where a reader or
      // writer might drop the colour beneath.
      const uint8_t a = static_cast<uint8_t>(c.bits == 32 ? 255 - ((x + y) & 0x7F) : 255);
      const std::string name = c.name;
      uint8_t* p = row + x * (c.bits / 8);
      // With no black ink, each ink is simply the complement of its colour, so a red of 27 is
      // stored as a cyan of 228 and converts back exactly. The expected alpha remains the 255 set
      // above.
      if (name == "CMYK") {
        p[0] = static_cast<uint8_t>(255 - r), p[1] = static_cast<uint8_t>(255 - g),
        p[2] = static_cast<uint8_t>(255 - b), p[3] = 0;
        e[0] = r, e[1] = g, e[2] = b;
        continue;
      }
      // BlackWhite also starts with 'B', but formats below 24 bits have already left the loop
      // body.
      const bool bgr = name[0] == 'B';
      p[0] = bgr ? b : r, p[1] = g, p[2] = bgr ? r : b;
      if (c.bits == 32) p[3] = a;
      e[0] = r, e[1] = g, e[2] = b, e[3] = a;
    }
  }
  f.pixels = t.pixels.data();
  return t;
}

// Returns the bytes the writer added, without the marker in front of them. A failure is recorded
// as a test failure and gives an empty string, and the caller carries on, so later checks in the
// same test may fail as well.
std::string Encode(EncodeContainer container, const std::vector<EncodeFrame>& frames) {
  std::vector<uint8_t> out = {'x'};  // appended to what is there
  const HRESULT hr = EncodeFrames(container, frames.data(), static_cast<uint32_t>(frames.size()), out);
  EXPECT_EQ(S_OK, hr);
  if (FAILED(hr)) return {};
  EXPECT_EQ('x', out[0]);
  return std::string(out.begin() + 1, out.end());
}

// Decodes a file to 8-bit R, G, B, A, four bytes a pixel with no header, which is the layout of
// TestFrame::rgba. The argument may end in a page selector such as "[1]". If convert fails the
// result is empty and cannot match a real frame.
std::string MagickRgba(const std::string& file) {
  const ProgramResult r = RunProgram({"convert", file, "-depth", "8", "rgba:-"}, false);
  return r.status == 0 ? r.output : std::string();
}

// Peak signal-to-noise ratio in decibels over the colour bytes; alpha is left out. An error of 1
// in every sample gives about 48. Buffers of unequal or zero length score 0, so a failed
// conversion misses the thresholds, and identical ones score 99 because the formula would divide
// by zero.
double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<uint8_t>(a[i]) - static_cast<double>(static_cast<uint8_t>(b[i]));
    sum += d * d, ++n;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sum);
}

// Every format in every lossless container comes back pixel for pixel through convert; the alpha
// survives where the container holds it.
TEST(WicEncoders, LosslessContainersRoundTripEveryFormat) {
  if (!Have("convert")) GTEST_SKIP() << "convert is not installed";
  CTempFolder folder("wicenc");
  struct Container {
    EncodeContainer container;
    const char* extension;
    bool alpha;
  };
  const Container kContainers[] = {{EncodeContainer::Png, "png", true},
                                   {EncodeContainer::Bmp, "bmp", true},
                                   {EncodeContainer::Tiff, "tif", true}};
  for (const Container& container : kContainers) {
    for (const FormatCase& c : kFormats) {
      // The TIFF writer keeps CMYK as ink, so its page is checked by its colour type instead of
      // its pixels. PNG and BMP get it as RGB and are compared here.
      if (container.container == EncodeContainer::Tiff && std::string(c.name) == "CMYK") continue;  // below
      SCOPED_TRACE(std::string(container.extension) + " " + c.name);
      // A width of 37 makes packed rows end inside a byte: 37 bits at 1 bit a pixel, 74 at 2 and
      // 148 at 4. At 24 bits the row is 111 bytes, which BMP has to pad to 112.
      TestFrame t = MakeFrame(c, 37, 11);
      const std::string path = folder.Write(std::string(c.name) + "." + container.extension,
                                            Encode(container.container, {t.frame}));
      std::string expected = t.rgba;
      if (!container.alpha)
        for (size_t i = 3; i < expected.size(); i += 4) expected[i] = static_cast<char>(255);
      // Comparing inside EXPECT_TRUE keeps the raw pixel bytes out of the failure message.
      EXPECT_TRUE(MagickRgba(path) == expected);
    }
  }
}

// The structure each peer reads: PNG colour type, depth, palette and resolution.
TEST(WicEncoders, PngKeepsGreyPaletteAndResolution) {
  if (!Have("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
  CTempFolder folder("wicenc");
  struct Expect {
    const char* name;
    const char* ihdr;
    bool plte;
  };
  // The second column is the wording pngcheck uses for colour type and depth. PNG has no CMYK
  // colour type, so that frame is expected as plain RGB.
  const Expect kExpect[] = {{"BlackWhite", "1-bit grayscale", false},
                            {"Gray4", "4-bit grayscale", false},
                            {"Indexed2", "2-bit palette", true},
                            {"Indexed8", "8-bit palette", true},
                            {"BGR", "24-bit RGB", false},
                            {"RGBA", "32-bit RGB+alpha", false},
                            {"CMYK", "24-bit RGB", false}};
  for (const Expect& e : kExpect) {
    SCOPED_TRACE(e.name);
    // The names above must be spelled as in kFormats, since a name that is not found would leave
    // this pointer null for the call below.
    const FormatCase* c = nullptr;
    for (const FormatCase& f : kFormats)
      if (std::string(f.name) == e.name) c = &f;
    TestFrame t = MakeFrame(*c, 20, 5);
    const std::string path =
        folder.Write(std::string(e.name) + ".png", Encode(EncodeContainer::Png, {t.frame}));
    const ProgramResult check = RunProgram({"pngcheck", "-v", path});
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find(e.ihdr)) << check.output;
    EXPECT_EQ(e.plte, check.output.find("PLTE") != std::string::npos) << check.output;
    // PNG stores its resolution per metre: 150 / 0.0254 is 5905.5, rounded to 5906.
    EXPECT_NE(std::string::npos, check.output.find("5906 pixels/meter")) << check.output;  // 150 dpi
  }
}

// A palette with a transparent entry writes tRNS in PNG and a transparent index in GIF.
TEST(WicEncoders, TransparentPaletteEntriesSurvive) {
  if (!Have("convert")) GTEST_SKIP() << "convert is not installed";
  CTempFolder folder("wicenc");
  TestFrame t = MakeFrame(kFormats[6], 16, 4);  // Indexed4
  // Clears the alpha of entry 3 and keeps its colour. The expected bytes in t.rgba are not
  // updated, so below they serve for their size alone.
  t.frame.palette[3] &= 0x00FFFFFFu;
  const std::string png = folder.Write("t.png", Encode(EncodeContainer::Png, {t.frame}));
  const std::string gif = folder.Write("t.gif", Encode(EncodeContainer::Gif, {t.frame}));
  for (const std::string& path : {png, gif}) {
    SCOPED_TRACE(path);
    const std::string got = MagickRgba(path);
    ASSERT_EQ(t.rgba.size(), got.size());
    for (uint32_t p = 0; p < 16 * 4; ++p) {
      // Repeats the pattern of MakeFrame for seed 0 and 4 bits. Pixel 5 is x = 5, y = 0, so 35 &
      // 15 = 3 and it must be transparent; pixel 21 is x = 5, y = 1, so 48 & 15 = 0 and it must be
      // opaque.
      const uint32_t index = (p % 16 * 7 + p / 16 * 13) & 15;
      EXPECT_EQ(index == 3 ? 0 : 255, static_cast<uint8_t>(got[p * 4 + 3])) << p;
    }
  }
}

// TIFF: Group 4 for black and white, Deflate otherwise, one directory a frame, the resolution, and
// CMYK kept as separated ink.
TEST(WicEncoders, TiffPagesCompressionAndResolution) {
  if (!Have("tiffinfo")) GTEST_SKIP() << "tiffinfo is not installed";
  CTempFolder folder("wicenc");
  std::vector<TestFrame> tests;
  for (const FormatCase& c : kFormats) tests.push_back(MakeFrame(c, 33, 9));
  // These copies still point at the pixels owned by the vector above, which therefore has to
  // outlive the encoding.
  std::vector<EncodeFrame> frames;
  for (TestFrame& t : tests) {
    // Group 4 codes two-level images, so BlackWhite alone asks for it. Indexed1 also has 1 bit a
    // pixel but goes through Deflate with the rest.
    t.frame.tiffCompression =
        t.frame.format == GUID_WICPixelFormatBlackWhite ? kTiffCompressionCCITT4 : kTiffCompressionZIP;
    frames.push_back(t.frame);
  }
  const std::string path = folder.Write("pages.tif", Encode(EncodeContainer::Tiff, frames));
  const ProgramResult info = RunProgram({"tiffinfo", path});
  ASSERT_EQ(0, info.status) << info.output;
  size_t directories = 0, g4 = 0, deflate = 0, resolution = 0, separated = 0;
  // Each search resumes one character past the start of the last match, so the loop counts
  // occurrences and ends when find returns npos.
  for (size_t at = 0; (at = info.output.find("TIFF Directory", at)) != std::string::npos; ++at) ++directories;
  for (size_t at = 0; (at = info.output.find("CCITT Group 4", at)) != std::string::npos; ++at) ++g4;
  for (size_t at = 0; (at = info.output.find("Deflate", at)) != std::string::npos; ++at) ++deflate;
  for (size_t at = 0; (at = info.output.find("Resolution: 150, 150 pixels/inch", at)) != std::string::npos;
       ++at)
    ++resolution;
  for (size_t at = 0; (at = info.output.find("separated", at)) != std::string::npos; ++at) ++separated;
  EXPECT_EQ(frames.size(), directories);
  EXPECT_EQ(1u, g4);
  EXPECT_EQ(frames.size() - 1, deflate);
  EXPECT_EQ(frames.size(), resolution);
  EXPECT_EQ(1u, separated);
  // Every page but the CMYK one holds its pixels.
  if (!Have("convert")) return;
  // Stops one short of the end to leave out CMYK. The number in brackets is convert's zero-based
  // page index, which matches the order of kFormats.
  for (size_t i = 0; i + 1 < tests.size(); ++i) {
    SCOPED_TRACE(kFormats[i].name);
    EXPECT_TRUE(MagickRgba(path + "[" + std::to_string(i) + "]") == tests[i].rgba);
  }
}

// JPEG: colour at quality 90 is close to its source, smaller at 20; grey stays grey.
TEST(WicEncoders, JpegQualityAndComponents) {
  if (!Have("djpeg") || !Have("convert")) GTEST_SKIP() << "djpeg or convert is not installed";
  CTempFolder folder("wicenc");
  // A smooth image, as photographs are.
  TestFrame t = MakeFrame(kFormats[8], 128, 96);
  // Replaces the pattern, whose jumps at each wrap past 255 would cost JPEG much of its accuracy.
  // Nothing wraps here: red stays within 28 to 228, green ends at 190 and blue at 222. Source and
  // expected bytes are set together to keep them in step.
  for (uint32_t y = 0; y < 96; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      uint8_t* p = t.pixels.data() + size_t{y} * t.frame.stride + 3 * x;
      uint8_t* e = reinterpret_cast<uint8_t*>(t.rgba.data()) + (size_t{y} * 128 + x) * 4;
      e[0] = p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 9.0));
      e[1] = p[1] = static_cast<uint8_t>(2 * y);
      e[2] = p[2] = static_cast<uint8_t>(x + y);
    }
  std::string sizes[2];
  // Quality is given as a fraction, so these are the 90 and 20 named above.
  const float qualities[2] = {0.9f, 0.2f};
  for (int i = 0; i < 2; ++i) {
    t.frame.imageQuality = qualities[i];
    sizes[i] = Encode(EncodeContainer::Jpeg, {t.frame});
  }
  const std::string q90 = folder.Write("q90.jpg", sizes[0]);
  EXPECT_EQ(0, RunProgram({"djpeg", "-outfile", "/dev/null", q90}).status);
  // 38 dB allows a root mean square error of about 3 levels out of 255.
  EXPECT_GE(Psnr(MagickRgba(q90), t.rgba), 38.0);
  EXPECT_LT(sizes[1].size(), sizes[0].size());
  TestFrame grey = MakeFrame(kFormats[1], 16, 16);  // 2-bit grey widens to 8 bits
  const std::string path = folder.Write("g.jpg", Encode(EncodeContainer::Jpeg, {grey.frame}));
  const ProgramResult gray = RunProgram({"identify", "-format", "%[channels]", path});
  EXPECT_NE(std::string::npos, gray.output.find("gray")) << gray.output;
  EXPECT_GE(Psnr(MagickRgba(path), grey.rgba), 38.0);
  // CMYK stays CMYK.
  TestFrame cmyk = MakeFrame(kFormats[12], 16, 16);
  const std::string cmykPath = folder.Write("c.jpg", Encode(EncodeContainer::Jpeg, {cmyk.frame}));
  EXPECT_NE(std::string::npos,
            RunProgram({"identify", "-format", "%[colorspace]", cmykPath}).output.find("CMYK"));
}

// GIF: indexed and grey frames keep their colours exactly, colour frames come close through the
// reduced palette, and every frame is its own image.
TEST(WicEncoders, GifFramesAndColourMaps) {
  if (!Have("giftext") || !Have("convert")) GTEST_SKIP() << "giftext or convert is not installed";
  CTempFolder folder("wicenc");
  // The three seeds move the pattern by 0, 29 and 58, so a frame written twice or out of order
  // would not match.
  TestFrame indexed = MakeFrame(kFormats[7], 30, 10, 0);
  TestFrame grey = MakeFrame(kFormats[2], 30, 10, 1);
  TestFrame colour = MakeFrame(kFormats[9], 30, 10, 2);
  const std::string path =
      folder.Write("f.gif", Encode(EncodeContainer::Gif, {indexed.frame, grey.frame, colour.frame}));
  const ProgramResult text = RunProgram({"giftext", path});
  ASSERT_EQ(0, text.status) << text.output;
  size_t images = 0;
  for (size_t at = 0; (at = text.output.find("Image #", at)) != std::string::npos; ++at) ++images;
  EXPECT_EQ(3u, images) << text.output;
  EXPECT_NE(std::string::npos, text.output.find("BitsPerPixel = 8")) << text.output;
  // Sixteen grey levels fit a map of 4 bits, so the grey frame must not be widened to 8.
  EXPECT_NE(std::string::npos, text.output.find("BitsPerPixel = 4")) << text.output;
  EXPECT_TRUE(MagickRgba(path + "[0]") == indexed.rgba);
  EXPECT_TRUE(MagickRgba(path + "[1]") == grey.rgba);
  // The 24-bit frame has to share at most 256 colours, so 22 dB, an error of roughly 20 levels, is
  // enough.
  EXPECT_GE(Psnr(MagickRgba(path + "[2]"), colour.rgba), 22.0);
}

// JPEG XR: JxrDecApp reads every kind back, within a level of the source at quality 1.
TEST(WicEncoders, JpegXrReadByItsPeer) {
  if (!Have("JxrDecApp") || !Have("convert")) GTEST_SKIP() << "JxrDecApp or convert is not installed";
  CTempFolder folder("wicenc");
  // Gray8, Indexed8, RGB, BGR, BGRA and CMYK, by their positions in kFormats.
  for (size_t i : {3u, 7u, 8u, 9u, 11u, 12u}) {
    SCOPED_TRACE(kFormats[i].name);
    TestFrame t = MakeFrame(kFormats[i], 40, 24);
    t.frame.imageQuality = 1;
    const std::string path = folder.Write("f.jxr", Encode(EncodeContainer::JpegXR, {t.frame}));
    const std::string tif = folder.File("f.tif");
    // Every round uses the same file names, so the last result is deleted first and cannot be
    // taken for the new one.
    std::remove(tif.c_str());
    const ProgramResult r = RunProgram({"JxrDecApp", "-i", path, "-o", tif});
    ASSERT_EQ(0, r.status) << r.output;
    std::string expected = t.rgba;
    const std::string got = MagickRgba(tif);
    ASSERT_EQ(expected.size(), got.size());
    // 45 dB corresponds to a root mean square error of about 1.4 levels. Psnr skips alpha, so BGRA
    // is judged by its colour.
    EXPECT_GE(Psnr(got, expected), 45.0);
  }
}

// BMP: the depth each format becomes, read by identify with its size and resolution.
TEST(WicEncoders, BmpDepths) {
  if (!Have("identify")) GTEST_SKIP() << "identify is not installed";
  CTempFolder folder("wicenc");
  struct Expect {
    size_t format;
    uint32_t bits;
  };
  // Pairs of a position in kFormats and the depth expected in the file. Both 2-bit formats, 1 and
  // 5, go up to 4 bits, and CMYK, at 12, becomes 24-bit RGB.
  const Expect kExpect[] = {{0, 1}, {1, 4}, {3, 8}, {5, 4}, {7, 8}, {8, 24}, {11, 32}, {12, 24}};
  for (const Expect& e : kExpect) {
    SCOPED_TRACE(kFormats[e.format].name);
    TestFrame t = MakeFrame(kFormats[e.format], 9, 7);
    const std::string bytes = Encode(EncodeContainer::Bmp, {t.frame});
    ASSERT_GT(bytes.size(), 30u);
    // The 14-byte file header is followed by the info header, whose bit count sits 14 bytes in,
    // hence offset 28. This is the low byte of a 16-bit field, enough for depths up to 32. The
    // size check above keeps the index within the string.
    EXPECT_EQ(e.bits, static_cast<uint8_t>(bytes[28]));
    const std::string path = folder.Write("b.bmp", bytes);
    const ProgramResult r = RunProgram({"identify", "-units", "PixelsPerInch", "-format", "%w %h %x", path});
    EXPECT_EQ(0, r.status) << r.output;
    // BMP holds whole pixels per metre, and 5906 of them come back as about 150.01 per inch, so
    // the text is matched as a prefix.
    EXPECT_EQ(0u, r.output.find("9 7 150.0")) << r.output;
  }
}

// Frames the writers refuse, leaving what was there.
TEST(WicEncoders, RefusesFramesThatDoNotFit) {
  TestFrame t = MakeFrame(kFormats[8], 4, 4);
  struct Case {
    const char* name;
    void (*change)(EncodeFrame&);
    HRESULT expected;
  };
  // Each case spoils a good 4 by 4 RGB frame, whose rows take 12 bytes, so a stride of 11 is one
  // short. The two size cases keep the stride of 15, which is too small for them as well, so
  // E_OUTOFMEMORY also fixes that the limits are judged before the stride.
  const Case kCases[] = {
      {"zero width", [](EncodeFrame& f) { f.width = 0; }, E_INVALIDARG},
      {"no pixels", [](EncodeFrame& f) { f.pixels = nullptr; }, E_INVALIDARG},
      {"stride short of a row", [](EncodeFrame& f) { f.stride = 11; }, E_INVALIDARG},
      {"unknown format", [](EncodeFrame& f) { f.format = GUID_WICPixelFormat32bppPBGRA; },
       WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT},
      {"past the edge limit", [](EncodeFrame& f) { f.width = 70000; }, E_OUTOFMEMORY},
      {"past the pixel limit", [](EncodeFrame& f) { f.width = f.height = 60000; }, E_OUTOFMEMORY},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so changes do not add up. It borrows the pixels of t.
    EncodeFrame f = t.frame;
    c.change(f);
    std::vector<uint8_t> out = {1, 2};
    EXPECT_EQ(c.expected, EncodeFrames(EncodeContainer::Png, &f, 1, out));
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), out);
  }
}

}  // namespace
}  // namespace TQ::Platform::Wic
