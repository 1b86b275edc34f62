// The DCT filter against the JPEG command-line tools: files from cjpeg and ghostscript decode to
// djpeg's samples, damaged and hostile data end cleanly, and what the filter encodes djpeg reads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "tests/foundation/plain_stream.h"
#include "tests/pdf/filters/image_tool_support.h"

namespace TQ {
namespace Filters {
namespace {

using namespace ImageTools;

constexpr int kWidth = 61;  // not a multiple of the 16-pixel MCU, so partial blocks are exercised
// 37 is two 16-row MCU rows plus 5 rows, so the bottom edge is partial as well. Neither side
// divides by 2, 4 or 8, which makes the scaled decoding test depend on rounding up.
constexpr int kHeight = 37;

// A JPEG made by cjpeg from the test picture.
std::string MakeJpeg(const TempFolder& dir, int channels, const std::string& options, int width = kWidth,
                     int height = kHeight) {
  // Each call overwrites the same two files in the folder. The JPEG is returned as bytes, so an
  // earlier result stays usable after the next call.
  const std::string source = dir / "source.pnm";
  const std::string target = dir / "made.jpg";
  WriteFile(source, PnmHeader(channels, width, height, 255) + Picture(channels, width, height));
  // A failed cjpeg run gives an empty string, which a caller can tell from a real file with
  // empty().
  if (!RunTo("cjpeg " + options + " '" + source + "'", target)) return {};
  return ReadFile(target);
}

// djpeg's samples for `jpeg`.
Pnm Djpeg(const TempFolder& dir, const std::string& jpeg) {
  // These names differ from those in MakeJpeg, so asking for a reference doesn't touch the file
  // that was made there.
  const std::string source = dir / "ref.jpg";
  const std::string target = dir / "ref.pnm";
  WriteFile(source, jpeg);
  // When djpeg fails, the caller gets a value-initialised Pnm. Tests check the width or sample
  // count first, so that an empty reference isn't compared with an empty decode.
  if (!RunTo("djpeg -pnm '" + source + "'", target)) return {};
  return ParsePnm(ReadFile(target));
}

std::string Decode(const std::string& jpeg, int32_t& code, IFilterParams* params = nullptr) {
  return RunFilter("DCTDecode", jpeg, params, code);
}

// Replaces the height and width of the first frame header.
std::string WithFrameSize(std::string jpeg, int width, int height) {
  // The bound is written as i + 9 < size because size() - 9 would wrap around for a shorter
  // string. It keeps the highest index used, i + 8, inside the data.
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    // 0xC0 starts a baseline frame and 0xC2 a progressive one. Other frame types are passed over.
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      // After the two marker bytes come a two-byte length and one byte of precision, so the height
      // starts at i + 5 and the width at i + 7. Both are big-endian: 60000 is 0xEA60 and is stored
      // as EA 60.
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  }
  // Without a matching frame header the data comes back unchanged.
  return jpeg;
}

// Each file is decoded twice, from a MakeStream stream and from a CPlainStream, and both results
// must equal djpeg's samples byte for byte, with no tolerance for rounding.
TEST(DctFilter, DecodesCjpegFilesToDjpegSamples) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  struct Case {
    const char* name;
    int channels;
    const char* options;
  };
  const Case cases[] = {
      {"baseline grey", 1, "-quality 85"},
      {"baseline RGB", 3, "-quality 85"},
      {"baseline RGB without subsampling", 3, "-sample 1x1"},
      {"progressive grey", 1, "-progressive"},
      {"progressive RGB", 3, "-progressive"},
      {"restart markers grey", 1, "-restart 1"},
      {"restart markers RGB", 3, "-restart 2B"},
      {"optimised Huffman tables", 3, "-optimize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = MakeJpeg(dir, c.channels, c.options);
    ASSERT_FALSE(jpeg.empty());
    const Pnm expected = Djpeg(dir, jpeg);
    // Guards the comparisons below: if djpeg had failed, an empty decode could otherwise match an
    // empty reference.
    ASSERT_EQ(expected.width, kWidth);

    int32_t code = 0;
    EXPECT_TRUE(TestUtil::SameBytes(Decode(jpeg, code), expected.samples));
    EXPECT_EQ(code, 0);

    // A stream that keeps no memory of its own goes through the reading source.
    TestUtil::FilterHolder filter(CreateFilter(AString("DCT")));
    ISmartPtr<Testing::CPlainStream> plain = Testing::CPlainStream::Create({jpeg.begin(), jpeg.end()});
    ISmartPtr<IStream> out = TestUtil::EmptyStream();
    // This filter was created under the short name DCT, while Decode asks for DCTDecode, so both
    // names are exercised.
    filter->Decode(plain.Get(), out.Get());
    EXPECT_TRUE(TestUtil::SameBytes(TestUtil::ReadAll(out.Get()), expected.samples));
  }
}

// Calls JpegCodec directly, because the denominator is an argument of its Decode and isn't passed
// through the filter helper.
TEST(DctFilter, ScaledDecodingGivesDjpegsScaledSamples) {
  // The codec decodes at 1/2, 1/4 and 1/8 of the size (rounded up) as djpeg -scale does; other
  // denominators decode whole.
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const int channels : {1, 3}) {
    const std::string jpeg = MakeJpeg(dir, channels, "-quality 90");
    ASSERT_FALSE(jpeg.empty());
    for (const uint32_t denominator : {1u, 2u, 3u, 4u, 8u}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, 1/" << denominator);
      // 3 stands for the denominators that decode whole, so its reference is made at 1/1.
      const uint32_t used = denominator == 3 ? 1 : denominator;
      WriteFile(dir / "ref.jpg", jpeg);
      ASSERT_TRUE(RunTo("djpeg -pnm -scale 1/" + std::to_string(used) + " '" + (dir / "ref.jpg") + "'",
                        dir / "ref.pnm"));
      const Pnm expected = ParsePnm(ReadFile(dir / "ref.pnm"));
      // Rounding up gives widths of 31, 16 and 8 for 1/2, 1/4 and 1/8 of 61; for example (61 + 8 -
      // 1) / 8 = 8. The check also catches a reference that couldn't be parsed.
      ASSERT_EQ(expected.width, static_cast<int>((kWidth + used - 1) / used));
      ISmartPtr<IStream> in = TestUtil::MakeStream(jpeg);
      ISmartPtr<IStream> out = TestUtil::EmptyStream();
      JpegCodec::Decode(in.Get(), out.Get(), 0, 0, denominator);
      EXPECT_TRUE(TestUtil::SameBytes(TestUtil::ReadAll(out.Get()), expected.samples));
    }
  }
}

TEST(DctFilter, DecodesGhostscriptCmykAsStored) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  WriteFile(dir / "page.ps",
            "%!PS\n<< /PageSize [40 30] >> setpagedevice\n"
            "0.1 0.6 0.3 0.2 setcmykcolor 0 0 20 30 rectfill\n"
            "0.9 0.1 0.0 0.5 setcmykcolor 20 0 20 15 rectfill\n"
            "0 0 0 0 setcmykcolor 20 15 20 15 rectfill\nshowpage\n");
  // At 72 dots per inch one PostScript point is one pixel, so the 40 x 30 page gives 40 x 30
  // samples of four bytes, 4800 in all.
  ASSERT_TRUE(RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpegcmyk -r72 -o '" + (dir / "page.jpg") +
                      "' '" + (dir / "page.ps") + "'"));
  const std::string jpeg = ReadFile(dir / "page.jpg");
  JpegInfo info;
  ISmartPtr<IStream> in = TestUtil::MakeStream(jpeg);
  EXPECT_TRUE(JpegCodec::GetInfo(in.Get(), info, false));
  EXPECT_EQ(info.Components, 4);

  int32_t code = 0;
  const std::string cmyk = Decode(jpeg, code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(cmyk.size(), size_t{40} * 30 * 4);
  // djpeg can only write RGB: it converts each stored (inverted) CMYK sample with c × k / 255.
  const Pnm rgb = Djpeg(dir, jpeg);
  ASSERT_EQ(rgb.samples.size(), size_t{40} * 30 * 3);
  std::string converted;
  for (size_t i = 0; i < cmyk.size(); i += 4) {
    // The cast to unsigned char matters where char is signed: a stored 200 would otherwise enter
    // the product as -56.
    const double k = static_cast<unsigned char>(cmyk[i + 3]);
    for (int c = 0; c < 3; ++c) {
      // Adding 0.5 before the truncating cast rounds to the nearest value, which the exact
      // comparison needs. A stored colour of 102 with k = 204 gives 81.6 and is written as 82.
      converted.push_back(static_cast<char>(static_cast<unsigned char>(static_cast<unsigned char>(cmyk[i + c]) * k / 255.0 + 0.5)));
    }
  }
  EXPECT_TRUE(TestUtil::SameBytes(converted, rgb.samples));
}

TEST(DctFilter, SkipsBytesBeforeTheStartMarkerAndFillsTruncatedFiles) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const char* options : {"-quality 90", "-progressive"}) {
    SCOPED_TRACE(options);
    const std::string jpeg = MakeJpeg(dir, 3, options);
    int32_t code = 0;
    const std::string full = Decode(jpeg, code);
    ASSERT_EQ(full.size(), size_t{kWidth} * kHeight * 3);

    EXPECT_EQ(Decode("junk\xFF\x00 before the image " + jpeg, code), full);
    EXPECT_EQ(code, 0);

    // A third of the file is missing, yet the decode must report no error and still give every
    // row, so the output size equals that of the whole image.
    const std::string cut = Decode(jpeg.substr(0, jpeg.size() * 2 / 3), code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(cut.size(), full.size());
    // Baseline data is coded from top to bottom, so a cut leaves the upper rows intact. A
    // progressive file spreads each row over several scans, and losing the later ones changes the
    // top rows too.
    if (std::string(options) == "-quality 90") {
      // The rows before the cut are the real ones.
      const size_t row = size_t{kWidth} * 3;
      // Eight rows of 61 x 3 = 183 bytes, the first 1464 bytes of the picture.
      EXPECT_EQ(cut.substr(0, row * 8), full.substr(0, row * 8));
    }
  }
}

TEST(DctFilter, HostileDataEndsWithAnEngineError) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string jpeg = MakeJpeg(dir, 3, "-quality 80");
  ASSERT_FALSE(jpeg.empty());
  CFilterParams known;
  // These values agree with the file's own header, so the last case shows that a matching
  // dictionary leaves the result alone.
  known.SetInt(AString("Width"), kWidth);
  known.SetInt(AString("Height"), kHeight);

  // The last two fields are the expected error code and the expected number of bytes written.
  struct Case {
    const char* name;
    std::string data;
    IFilterParams* params;
    int32_t code;
    size_t size;
  };
  std::string noComponents = jpeg;
  const size_t frame = noComponents.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // The component count follows the marker (2 bytes), length (2), precision (1), height (2) and
  // width (2), which puts it at offset 9 of the frame.
  noComponents[frame + 9] = 0;
  // Three bytes count as empty input and end without an error, unlike longer data that holds no
  // image. The 60000 x 60000 header claims 3.6 billion pixels and must be refused with nothing
  // written.
  const Case cases[] = {
      {"three bytes", "\xFF\xD8\xFF", nullptr, 0, 0},
      {"no start marker", std::string(100, 'x'), nullptr, ErrorInvalidFormat, 0},
      {"start marker, then garbage", "\xFF\xD8" + std::string(200, '\x11'), nullptr, ErrorInvalidFormat, 0},
      {"frame without components", noComponents, nullptr, ErrorInvalidFormat, 0},
      {"header claims 60000 x 60000", WithFrameSize(jpeg, 60000, 60000), nullptr, ErrorOutOfMemory, 0},
      {"header as the image dictionary says", jpeg, &known, 0, size_t{kWidth} * kHeight * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -1 is no expected result, so a call that left the code unset would fail the check.
    int32_t code = -1;
    const std::string out = Decode(c.data, code, c.params);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out.size(), c.size);
  }

  // Every damaged variant ends with a result or an engine error, never a fault.
  uint32_t state = 12345;
  for (int i = 0; i < 300; ++i) {
    std::string damaged = jpeg;
    for (int flips = 0; flips < 4; ++flips) {
      // A linear congruential generator with a fixed start: unsigned overflow wraps modulo 2^32,
      // so each run damages the same bits and a failure can be repeated.
      state = state * 1103515245u + 12345u;
      // Higher bits of the state choose the byte and bits 4 to 6 choose the bit. The first state
      // is 3554416254, which flips bit 7 of byte 13884438 % size.
      damaged[(state >> 8) % damaged.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
    }
    int32_t code = 0;
    const std::string out = Decode(damaged, code);
    EXPECT_TRUE(code == 0 || code == ErrorInvalidFormat || code == ErrorOutOfMemory) << code;
    // Running into a limit must leave no partial output. After ErrorInvalidFormat nothing is asked
    // of the output, since rows may already have been written.
    if (code == ErrorOutOfMemory) {
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(DctFilter, DecodeAndPixelLimitsRefuseTheImageBeforeDecoding) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string jpeg = MakeJpeg(dir, 3, "");
  // 61 x 37 = 2257 pixels, or 6771 bytes of RGB output. The cases set the limits to 6770 bytes, to
  // 2256 pixels, and to exactly both values.
  const uint64_t pixels = uint64_t{kWidth} * kHeight;
  struct Case {
    const char* name;
    uint64_t decodeLimit, pixelLimit;  // 0: the default
    int32_t code;
  };
  const Case cases[] = {
      {"output one byte beyond the decode limit", pixels * 3 - 1, 0, ErrorOutOfMemory},
      {"one pixel beyond the pixel limit", 0, pixels - 1, ErrorOutOfMemory},
      {"exactly at both limits", pixels * 3, pixels, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDecodeLimit(c.decodeLimit);
    SetPixelLimit(c.pixelLimit);
    int32_t code = -1;
    const std::string out = Decode(jpeg, code);
    // The limits outlast the call, so they go back to their defaults before the checks and can't
    // affect later tests.
    SetDecodeLimit(0);
    SetPixelLimit(0);
    EXPECT_EQ(code, c.code);
    // The result is all or nothing: a refused image writes no bytes at all.
    EXPECT_EQ(out.size(), c.code ? 0 : pixels * 3);
  }
}

TEST(DctFilter, ImageDictionaryBoundsButNeverRefusesTheFilesOwnSize) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  struct Case {
    const char* name;
    int width, height;                // the file's
    int32_t knownWidth, knownHeight;  // the image dictionary's
    int32_t bits;                     // its BitsPerComponent, 0 when absent
    int32_t code;
  };
  // The first two cases must give the file's own size, whatever the dictionary says. In the third,
  // 20000 x 20000 is 400 million pixels, and the dictionary alone causes the refusal although the
  // file holds one pixel.
  const Case cases[] = {
      {"file larger than the dictionary", 213, 5, 1, 1, 8, 0},
      {"file smaller than the dictionary", 1, 1, 200, 100, 8, 0},
      {"dictionary beyond the pixel limit", 1, 1, 20000, 20000, 0, ErrorOutOfMemory},
      {"depth other than 8", 4, 4, 4, 4, 1, ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = MakeJpeg(dir, 3, "", c.width, c.height);
    ASSERT_FALSE(jpeg.empty());
    CFilterParams params;
    params.SetInt(AString("Width"), c.knownWidth);
    params.SetInt(AString("Height"), c.knownHeight);
    // Leaving the entry out tests a dictionary without a depth, which differs from one that says
    // 0.
    if (c.bits) params.SetInt(AString("BitsPerComponent"), c.bits);
    int32_t code = -1;
    const std::string out = Decode(jpeg, code, &params);
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      EXPECT_TRUE(TestUtil::SameBytes(out, Djpeg(dir, jpeg).samples));
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(DctFilter, EncodesBaselineJpegThatDjpegReads) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  struct Case {
    const char* name;
    int components;
    size_t inputBytes;  // less than a whole image: the encoder still ends with a whole one
  };
  // Counts pixels; multiplied by the components it gives the bytes of a whole image.
  const size_t full = size_t{kWidth} * kHeight;
  // The half-way case supplies 6771 / 2 + 7 = 3392 bytes: 18 whole rows, 32 pixels of the next and
  // 2 bytes of another pixel, so the input stops inside both a row and a pixel.
  const Case cases[] = {
      {"grey", 1, full},       {"RGB", 3, full * 3},
      {"CMYK", 4, full * 4},   {"RGB, input ends half way", 3, full * 3 / 2 + 7},
      {"RGB, no input", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = Picture(c.components, kWidth, kHeight).substr(0, c.inputBytes);
    CFilterParams params;
    params.SetInt(AString("Width"), kWidth);
    params.SetInt(AString("Height"), kHeight);
    params.SetInt(AString("Components"), c.components);
    params.SetInt(AString("Quality"), 90);
    int32_t code = 0;
    const std::string jpeg = RunFilter("DCTDecode", input, &params, code, Direction::Encode);
    ASSERT_EQ(code, 0);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos);  // baseline frame
    // 0xFFC2 would mark a progressive frame. Entropy-coded data follows 0xFF only with a stuffed
    // zero or a restart marker, so the search can't match inside it.
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos);
    const Pnm read = Djpeg(dir, jpeg);
    // The size is checked for short input as well: the missing rows must still be part of the
    // file.
    EXPECT_EQ(read.width, kWidth);
    EXPECT_EQ(read.height, kHeight);
    // CMYK is left out because the PNM files written here for cjpeg are grey or RGB, and short
    // input because the PNM would lack samples its header promises.
    if (c.components != 4 && c.inputBytes == full * c.components) {
      // The same library behind cjpeg makes the same file from the same samples.
      WriteFile(dir / "plain.pnm", PnmHeader(c.components, kWidth, kHeight, 255) + input);
      // The quality has to equal the filter's Quality parameter, or the quantisation tables and
      // with them the bytes would differ.
      ASSERT_TRUE(RunTo("cjpeg -quality 90 -baseline '" + (dir / "plain.pnm") + "'", dir / "cjpeg.jpg"));
      EXPECT_TRUE(TestUtil::SameBytes(jpeg, ReadFile(dir / "cjpeg.jpg")));
    }
  }

  // Quality scales the size; the output always starts with the start marker.
  const std::string input = Picture(3, kWidth, kHeight);
  size_t sizes[2] = {};
  for (int i = 0; i < 2; ++i) {
    CFilterParams params;
    params.SetInt(AString("Width"), kWidth);
    params.SetInt(AString("Height"), kHeight);
    params.SetInt(AString("Quality"), i == 0 ? 1 : 100);
    int32_t code = 0;
    sizes[i] = RunFilter("DCTDecode", input, &params, code, Direction::Encode).size();
    EXPECT_EQ(code, 0);
  }
  // The file at quality 100 must be more than four times as large as the one at quality 1, which a
  // Quality parameter without effect couldn't achieve.
  EXPECT_LT(sizes[0] * 4, sizes[1]);
}

TEST(DctFilter, EncodeRefusesImpossibleParametersAndReportsOutputFailures) {
  struct Case {
    const char* name;
    int32_t width, height, components;
  };
  // 70000 doesn't fit the 16-bit width field of a JPEG frame header, whose largest value is 65535.
  const Case cases[] = {
      {"width 0", 0, 10, 3},       {"height -1", 10, -1, 3},    {"width 70000", 70000, 1, 3},
      {"0 components", 10, 10, 0}, {"5 components", 10, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFilterParams params;
    params.SetInt(AString("Width"), c.width);
    params.SetInt(AString("Height"), c.height);
    params.SetInt(AString("Components"), c.components);
    int32_t code = 0;
    // 300 bytes are a full 10 x 10 RGB image, so the refusal comes from the parameters and not
    // from a lack of input. The returned output is ignored.
    RunFilter("DCTDecode", std::string(300, '\x40'), &params, code, Direction::Encode);
    EXPECT_EQ(code, ErrorInvalidParam);
  }

  // A write failure of the output stream comes back as its own error, out of the library.
  CFilterParams params;
  params.SetInt(AString("Width"), 64);
  params.SetInt(AString("Height"), 64);
  TestUtil::FilterHolder filter(CreateFilter(AString("DCTDecode")));
  filter->SetParams(&params);
  ISmartPtr<IStream> in = TestUtil::MakeStream(Picture(3, 64, 64));
  ISmartPtr<Testing::CPlainStream> out = Testing::CPlainStream::Create();
  out->failWrites = true;
  try {
    // The filter is called directly here, because RunFilter makes its own output stream and this
    // test needs one that fails.
    filter->Encode(in.Get(), out.Get());
    // Reached only if Encode returns normally, which would mean that the write failure was lost.
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorOutOfSpace);
  }
}

TEST(DctFilter, HeaderQueryGivesSizeComponentsAndDensity) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  std::string jpeg = MakeJpeg(dir, 1, "");
  // The JFIF header: units at 13, horizontal and vertical density at 14 and 16.
  ASSERT_EQ(jpeg.substr(6, 4), "JFIF");
  // The explicit length of 5 is needed because the literal holds zero bytes. Unit 1 means dots per
  // inch, 00 96 is 150 horizontally and 00 4B is 75 vertically; unequal values reveal swapped
  // axes.
  jpeg.replace(13, 5, std::string("\x01\x00\x96\x00\x4B", 5));
  ISmartPtr<IStream> in = TestUtil::MakeStream(jpeg);
  JpegInfo info;
  EXPECT_TRUE(JpegCodec::GetInfo(in.Get(), info, true));
  EXPECT_EQ(info.Width, uint32_t{kWidth});
  EXPECT_EQ(info.Height, uint32_t{kHeight});
  EXPECT_EQ(info.Components, 1);
  EXPECT_EQ(info.DensityX, 150);
  EXPECT_EQ(info.DensityY, 75);

  ISmartPtr<IStream> junk = TestUtil::MakeStream("no image here");
  // Data without a JPEG start marker makes the query throw instead of returning false.
  EXPECT_THROW(JpegCodec::GetInfo(junk.Get(), info, false), IException);
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
