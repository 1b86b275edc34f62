// The JPX filter against the JPEG 2000 command-line tools: files from opj_compress decode to
// opj_decompress's samples, odd and hostile codestreams end cleanly, and lossless encoding
// gives the input back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "tests/foundation/plain_stream.h"
#include "tests/pdf/filters/image_tool_support.h"

namespace TQ {
namespace Filters {
namespace {

using namespace ImageTools;

// At least 32 pixels each way: the library's six resolution levels need that.
constexpr int kWidth = 76;
constexpr int kHeight = 41;

// An image made by opj_compress from the test picture; `extension` picks JP2 or a codestream.
std::string MakeJpx(const TempFolder& dir, int channels, int maxval, const std::string& extension,
                    const std::string& options = "") {
  const std::string target = dir / ("made." + extension);
  std::string source;
  std::string format;
  if (maxval < 255) {
    // The PNM reader stores such files at 8 bits; raw samples keep their own precision.
    source = dir / "source.raw";
    WriteFile(source, Picture(channels, kWidth, kHeight, maxval));
    int bits = 0;
    while ((1 << bits) <= maxval) ++bits;
    format = " -F " + std::to_string(kWidth) + "," + std::to_string(kHeight) + "," +
             std::to_string(channels) + "," + std::to_string(bits) + ",u";
  } else {
    source = dir / (channels == 3 ? "source.ppm" : "source.pgm");
    WriteFile(source,
              PnmHeader(channels, kWidth, kHeight, maxval) + Picture(channels, kWidth, kHeight, maxval));
  }
  if (!RunTool("opj_compress -i '" + source + "' -o '" + target + "'" + format + " " + options)) return {};
  return ReadFile(target);
}

Pnm OpjDecompress(const TempFolder& dir, const std::string& data, const std::string& extension,
                  int channels) {
  const std::string source = dir / ("ref." + extension);
  const std::string target = dir / (channels == 3 ? "ref.ppm" : "ref.pgm");
  WriteFile(source, data);
  if (!RunTool("opj_decompress -i '" + source + "' -o '" + target + "'")) return {};
  return ParsePnm(ReadFile(target));
}

// The reference samples in the filter's layout: bytes stay, 16-bit samples are big-endian as
// in PNM, and 1, 2 and 4-bit samples are packed from the high bit, each row to a whole byte.
std::string Pack(const Pnm& pnm, int channels, int bits) {
  if (bits >= 8) return pnm.samples;
  std::string out;
  const size_t perRow = size_t(pnm.width) * channels;
  for (int y = 0; y < pnm.height; ++y) {
    unsigned acc = 0;
    int held = 0;
    for (size_t i = 0; i < perRow; ++i) {
      acc = (acc << bits) | (static_cast<unsigned char>(pnm.samples[y * perRow + i]) & ((1u << bits) - 1));
      held += bits;
      if (held == 8) {
        out.push_back(static_cast<char>(acc));
        acc = 0;
        held = 0;
      }
    }
    if (held) out.push_back(static_cast<char>(acc << (8 - held)));
  }
  return out;
}

std::string Decode(const std::string& data, int32_t& code, IFilterParams* params = nullptr) {
  return RunFilter("JPXDecode", data, params, code);
}

TEST(JpxFilter, DecodesOpjCompressFilesToOpjDecompressSamples) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  struct Case {
    const char* name;
    int channels;
    int maxval;
    int bits;
    const char* extension;
    const char* options;
  };
  const Case cases[] = {
      {"RGB 8-bit JP2", 3, 255, 8, "jp2", ""},
      {"RGB 8-bit codestream", 3, 255, 8, "j2k", ""},
      {"grey 8-bit JP2, lossy", 1, 255, 8, "jp2", "-r 20"},
      {"grey 16-bit JP2", 1, 65535, 16, "jp2", ""},
      {"RGB 16-bit codestream", 3, 65535, 16, "j2k", ""},
      {"grey 1-bit", 1, 1, 1, "j2k", ""},
      {"grey 2-bit", 1, 3, 2, "jp2", ""},
      {"RGB 4-bit", 3, 15, 4, "j2k", ""},
      {"tiles and precincts", 3, 255, 8, "jp2", "-t 32,32 -n 4 -c [32,32],[16,16] -p RPCL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = MakeJpx(dir, c.channels, c.maxval, c.extension, c.options);
    ASSERT_FALSE(data.empty());
    const Pnm expected = OpjDecompress(dir, data, c.extension, c.channels);
    ASSERT_EQ(expected.width, kWidth);
    int32_t code = 0;
    EXPECT_TRUE(TestUtil::SameBytes(Decode(data, code), Pack(expected, c.channels, c.bits)));
    EXPECT_EQ(code, 0);
  }
}

// A raw-sample file of as many components as `spacing` lists, `width` × `height` on the
// reference grid, each component at the subsampling `spacing` gives it ("1x1:2x2:2x2:1x1"),
// made by opj_compress.
std::string MakeSubsampled(const TempFolder& dir, int width, int height, const std::string& spacing,
                           const std::string& options, int& channels) {
  // The components' own sizes: the raw file holds each one after the other.
  std::string raw;
  channels = 0;
  for (size_t at = 0; at < spacing.size();) {
    const int dx = std::atoi(spacing.c_str() + at);
    const int dy = std::atoi(spacing.c_str() + spacing.find('x', at) + 1);
    raw += Picture(1, (width + dx - 1) / dx, (height + dy - 1) / dy, 255, 3 + channels++);
    const size_t next = spacing.find(':', at);
    at = next == std::string::npos ? spacing.size() : next + 1;
  }
  WriteFile(dir / "sub.raw", raw);
  if (!RunTool("opj_compress -i '" + (dir / "sub.raw") + "' -o '" + (dir / "sub.j2k") + "' -F " +
               std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(channels) +
               ",8,u@" + spacing + " -n 2 " + options)) {
    return {};
  }
  return ReadFile(dir / "sub.j2k");
}

TEST(JpxFilter, ReducedDecodingGivesOpjDecompressReducedSamples) {
  // Asked for fewer resolution levels, the codec decodes the coarser ones alone, as
  // opj_decompress -r does, and says how many levels it dropped: no more than the codestream
  // has, and none for an image whose origin is off the coarser grid.
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  struct Case {
    const char* name;
    int channels;
    const char* options;
    uint32_t asked, made;
  };
  const Case cases[] = {
      {"grey by 2", 1, "", 1, 1},
      {"RGB by 8", 3, "", 3, 3},
      {"grey asked past its levels", 1, "-n 3", 4, 2},
      {"RGB at an origin off the grid", 3, "-d 6,3", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = MakeJpx(dir, c.channels, 255, "j2k", c.options);
    ASSERT_FALSE(data.empty());
    WriteFile(dir / "ref.j2k", data);
    const std::string target = dir / (c.channels == 3 ? "ref.ppm" : "ref.pgm");
    ASSERT_TRUE(RunTool("opj_decompress -r " + std::to_string(c.made) + " -i '" + (dir / "ref.j2k") +
                        "' -o '" + target + "'"));
    const Pnm expected = ParsePnm(ReadFile(target));
    ASSERT_EQ(expected.width, static_cast<int>((kWidth + (1 << c.made) - 1) >> c.made));
    ISmartPtr<IStream> in = TestUtil::MakeStream(data);
    ISmartPtr<IStream> out = TestUtil::EmptyStream();
    EXPECT_EQ(Jpeg2000Codec::Decode(in.Get(), out.Get(), 0, 0, false, c.asked), c.made);
    EXPECT_TRUE(TestUtil::SameBytes(TestUtil::ReadAll(out.Get()), expected.samples));
  }
}

TEST(JpxFilter, SubsampledComponentsAreUpsampledToTheImage) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  // Three subsampled components would make opj_decompress convert them from YCC to RGB; the
  // library (and the filter) leave colours as they are, so the cases use one, two or four.
  struct Case {
    const char* name;
    int width, height;
    const char* spacing;
    const char* options;
  };
  const Case cases[] = {
      {"chroma at half size", 16, 16, "1x1:2x2:2x2:1x1", ""},
      {"second component at half width, odd size", 15, 13, "1x1:2x1", ""},
      {"every component at half size", 16, 16, "2x2", ""},
      // At an origin off the components' spacing, opj_decompress fills the grid positions
      // before a component's first sample with 0, where the filter repeats that sample.
      {"components at a third, image off the grid's origin", 17, 11, "1x1:3x3:3x3:1x1", "-d 6,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int channels = 0;
    const std::string data = MakeSubsampled(dir, c.width, c.height, c.spacing, c.options, channels);
    ASSERT_FALSE(data.empty());
    // opj_decompress writes a raw file component after component, each at the image size.
    WriteFile(dir / "ref.j2k", data);
    ASSERT_TRUE(
        RunTool("opj_decompress -upsample -i '" + (dir / "ref.j2k") + "' -o '" + (dir / "ref.raw") + "'"));
    const std::string planes = ReadFile(dir / "ref.raw");
    const size_t pixels = size_t(c.width) * c.height;
    ASSERT_EQ(planes.size(), pixels * channels);
    std::string expected;
    for (size_t i = 0; i < pixels; ++i) {
      for (int k = 0; k < channels; ++k) expected.push_back(planes[k * pixels + i]);
    }
    int32_t code = 0;
    EXPECT_TRUE(TestUtil::SameBytes(Decode(data, code), expected));
    EXPECT_EQ(code, 0);
  }

  // 12-bit samples are written as 16-bit ones, scaled to their range.
  const std::string twelve = MakeJpx(dir, 1, 4095, "j2k");
  ASSERT_FALSE(twelve.empty());
  const Pnm reference = OpjDecompress(dir, twelve, "j2k", 1);
  ASSERT_EQ(reference.maxval, 4095);
  std::string scaled;
  for (size_t i = 0; i + 1 < reference.samples.size(); i += 2) {
    const uint32_t v = uint32_t(uint8_t(reference.samples[i])) << 8 | uint8_t(reference.samples[i + 1]);
    const uint32_t wide = (v * 65535 + 4095 / 2) / 4095;
    scaled.push_back(static_cast<char>(wide >> 8));
    scaled.push_back(static_cast<char>(wide & 255));
  }
  int32_t code = 0;
  EXPECT_TRUE(TestUtil::SameBytes(Decode(twelve, code), scaled));
  EXPECT_EQ(code, 0);
}

TEST(JpxFilter, ComponentsOfFewerBitsAreScaledToTheLargestPrecision) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  std::string j2k = MakeJpx(dir, 3, 255, "j2k", "-mct 0");
  ASSERT_GT(j2k.size(), 60u);
  // The size marker holds each component's depth less one (at 42, 45, 48 for three
  // components): the second one becomes a 4-bit component, the third a 2-bit one.
  ASSERT_EQ(j2k.substr(0, 4), "\xFF\x4F\xFF\x51");
  ASSERT_EQ(j2k[42], 7);
  j2k[45] = 3;
  j2k[48] = 1;
  // opj_decompress writes each component to a PGX file at its own depth: a one-line header,
  // then a byte per sample.
  WriteFile(dir / "mixed.j2k", j2k);
  ASSERT_TRUE(RunTool("opj_decompress -i '" + (dir / "mixed.j2k") + "' -o '" + (dir / "mixed.pgx") + "'"));
  const size_t pixels = size_t{kWidth} * kHeight;
  std::string planes;
  for (int c = 0; c < 3; ++c) {
    const std::string pgx = ReadFile(dir / ("mixed_" + std::to_string(c) + ".pgx"));
    ASSERT_EQ(pgx.find(c == 0 ? "+ 8 " : c == 1 ? "+ 4 " : "+ 2 "), 6u) << pgx.substr(0, 20);
    planes += pgx.substr(pgx.find('\n') + 1);
  }
  ASSERT_EQ(planes.size(), pixels * 3);
  std::string expected;
  for (size_t i = 0; i < pixels; ++i) {
    const auto sample = [&](int c) { return static_cast<unsigned char>(planes[c * pixels + i]); };
    expected.push_back(static_cast<char>(sample(0)));
    expected.push_back(static_cast<char>((sample(1) * 255 + 7) / 15));
    expected.push_back(static_cast<char>((sample(2) * 255 + 1) / 3));
  }
  int32_t code = 0;
  EXPECT_TRUE(TestUtil::SameBytes(Decode(j2k, code), expected));
  EXPECT_EQ(code, 0);
}

TEST(JpxFilter, OwnPaletteGivesColoursUnlessTheDictionaryIsIndexed) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string grey = MakeJpx(dir, 1, 255, "jp2");
  const std::string indices = OpjDecompress(dir, grey, "jp2", 1).samples;
  ASSERT_EQ(indices.size(), size_t{kWidth} * kHeight);
  const std::string paletted = WithPalette(grey);
  ASSERT_FALSE(paletted.empty());
  const std::string colours = OpjDecompress(dir, paletted, "jp2", 3).samples;
  ASSERT_EQ(colours.size(), indices.size() * 3);
  EXPECT_EQ(colours.substr(0, 3),
            std::string({indices[0], static_cast<char>(255 - static_cast<unsigned char>(indices[0])),
                         static_cast<char>(static_cast<unsigned char>(indices[0]) / 2)}));

  int32_t code = 0;
  EXPECT_TRUE(TestUtil::SameBytes(Decode(paletted, code), colours));
  EXPECT_EQ(code, 0);
  CFilterParams indexed;
  indexed.SetInt(AString("Indexed"), 1);
  EXPECT_TRUE(TestUtil::SameBytes(Decode(paletted, code, &indexed), indices));
  EXPECT_EQ(code, 0);
}

TEST(JpxFilter, HostileDataEndsWithAnEngineError) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string j2k = MakeJpx(dir, 3, 255, "j2k", "-r 10");
  ASSERT_GT(j2k.size(), 40u);
  // The size marker right after the start of the codestream: image size at 8 and 12, tile size
  // at 24 and 28.
  auto withSize = [&](uint32_t size) {
    std::string s = j2k;
    for (size_t at : {8, 12, 24, 28}) {
      for (int b = 0; b < 4; ++b) s[at + b] = static_cast<char>(size >> (24 - 8 * b));
    }
    return s;
  };
  struct Case {
    const char* name;
    std::string data;
    int32_t code;
  };
  const Case cases[] = {
      {"empty", "", ErrorInvalidFormat},
      {"unknown signature", "GIF89a and more bytes", ErrorInvalidFormat},
      {"codestream start, then garbage", "\xFF\x4F\xFF\x51" + std::string(60, '\x07'), ErrorInvalidFormat},
      {"image claims 50000 x 50000", withSize(50000), ErrorOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t code = 0;
    EXPECT_TRUE(Decode(c.data, code).empty());
    EXPECT_EQ(code, c.code);
  }

  // Truncated and damaged codestreams give a result or an engine error, never a fault.
  int32_t code = 0;
  Decode(j2k.substr(0, j2k.size() / 2), code);
  EXPECT_TRUE(code == 0 || code == ErrorInvalidFormat) << code;
  // A flipped bit in the size marker can make a legitimately huge image; the limit keeps the
  // loop to small ones.
  SetDecodeLimit(1 << 20);
  uint32_t state = 99;
  for (int i = 0; i < 200; ++i) {
    std::string damaged = j2k;
    for (int flips = 0; flips < 3; ++flips) {
      state = state * 1103515245u + 12345u;
      damaged[(state >> 8) % damaged.size()] ^= static_cast<char>(1u << ((state >> 4) % 8));
    }
    Decode(damaged, code);
    EXPECT_TRUE(code == 0 || code == ErrorInvalidFormat || code == ErrorOutOfMemory) << code;
  }
  SetDecodeLimit(0);
}

TEST(JpxFilter, ImageDictionaryAndLimitsBoundTheImage) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string rgb = MakeJpx(dir, 3, 255, "j2k");
  const std::string bitonal = MakeJpx(dir, 1, 1, "j2k");
  const std::string paletted = WithPalette(MakeJpx(dir, 1, 255, "jp2"));
  ASSERT_FALSE(rgb.empty());
  ASSERT_FALSE(bitonal.empty());
  ASSERT_FALSE(paletted.empty());
  const uint64_t pixels = uint64_t{kWidth} * kHeight;
  const size_t bitonalBytes = (kWidth + 7) / 8 * size_t{kHeight};
  struct Case {
    const char* name;
    const std::string& data;
    int32_t width, height;  // the image dictionary's; 0: not known
    uint64_t decodeLimit, pixelLimit;
    int32_t code;
    size_t size;
  };
  const Case cases[] = {
      {"file larger than the dictionary", rgb, 1, 1, 0, 0, 0, pixels * 3},
      {"file smaller than the dictionary", rgb, 2000, 1000, 0, 0, 0, pixels * 3},
      {"dictionary beyond the pixel limit", rgb, 20000, 20000, 0, 0, ErrorOutOfMemory, 0},
      {"one pixel beyond the pixel limit", rgb, 0, 0, 0, pixels - 1, ErrorOutOfMemory, 0},
      // The library holds 4 bytes a sample: a 1-bit image needs 32 times its output.
      {"library samples beyond the decode limit", bitonal, 0, 0, pixels * 4 - 1, 0, ErrorOutOfMemory, 0},
      {"library samples at the decode limit", bitonal, 0, 0, pixels * 4, 0, 0, bitonalBytes},
      // The index component and the three colour components the palette makes of it.
      {"palette's samples beyond the decode limit", paletted, 0, 0, pixels * 16 - 1, 0, ErrorOutOfMemory, 0},
      {"palette's samples at the decode limit", paletted, 0, 0, pixels * 16, 0, 0, pixels * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFilterParams params;
    if (c.width) params.SetInt(AString("Width"), c.width);
    if (c.height) params.SetInt(AString("Height"), c.height);
    SetDecodeLimit(c.decodeLimit);
    SetPixelLimit(c.pixelLimit);
    int32_t code = -1;
    const std::string out = Decode(c.data, code, &params);
    SetDecodeLimit(0);
    SetPixelLimit(0);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out.size(), c.size);
  }
}

CFilterParams EncodeParams(int width, int height, int components, int quality) {
  CFilterParams params;
  params.SetInt(AString("Width"), width);
  params.SetInt(AString("Height"), height);
  params.SetInt(AString("Components"), components);
  params.SetInt(AString("Quality"), quality);
  return params;
}

// A parameter map whose "Gray" reads true (SetInt entries read false as booleans).
class CGrayParams : public CFilterParams {
 public:
  bool GetBool(const AString& name, bool fallback) override {
    return name == AString("Gray") ? true : CFilterParams::GetBool(name, fallback);
  }
};

TEST(JpxFilter, EncodingAtQuality100IsLossless) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string rgba = Picture(4, kWidth, kHeight);
  // RGB from the first three bytes of each 4-byte pixel.
  std::string rgb;
  std::string grey;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgb.append(rgba, i, 3);
    grey.push_back(rgba[i]);
  }

  CFilterParams colour = EncodeParams(kWidth, kHeight, 4, 100);
  int32_t code = 0;
  const std::string jp2 = RunFilter("JPXDecode", rgba, &colour, code, Direction::Encode);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(jp2.substr(0, 12), std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12));
  EXPECT_TRUE(TestUtil::SameBytes(Decode(jp2, code), rgb));
  EXPECT_EQ(OpjDecompress(dir, jp2, "jp2", 3).samples, rgb);

  CGrayParams gray;
  gray.SetInt(AString("Width"), kWidth);
  gray.SetInt(AString("Height"), kHeight);
  gray.SetInt(AString("Components"), 4);
  gray.SetInt(AString("Quality"), 100);
  const std::string greyJp2 = RunFilter("JPXDecode", rgba, &gray, code, Direction::Encode);
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(TestUtil::SameBytes(Decode(greyJp2, code), grey));

  // Lossy layers are smaller and still decode to the full image.
  CFilterParams lossy = EncodeParams(kWidth, kHeight, 4, 75);
  const std::string small = RunFilter("JPXDecode", rgba, &lossy, code, Direction::Encode);
  ASSERT_EQ(code, 0);
  EXPECT_LT(small.size(), jp2.size());
  EXPECT_EQ(Decode(small, code).size(), rgb.size());
}

TEST(JpxFilter, EncodeChecksItsInputAndParameters) {
  struct Case {
    const char* name;
    int width, height, components;
    size_t inputBytes;
    int32_t code;
  };
  const Case cases[] = {
      {"2 x 2 RGB, 12 bytes", 2, 2, 3, 12, 0},
      {"2 x 2 RGB, 11 bytes", 2, 2, 3, 11, ErrorInvalidFormat},
      {"2 x 2 RGB, 13 bytes", 2, 2, 3, 13, ErrorInvalidFormat},
      {"no parameters", 0, 0, 0, 0, ErrorInvalidParam},
      {"RGB from 1 component", 2, 2, 1, 4, ErrorInvalidParam},
      {"negative width", -2, 2, 3, 12, ErrorInvalidParam},
      {"size beyond 32 bits", 65536, 65536, 3, 12, ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFilterParams params = EncodeParams(c.width, c.height, c.components, 50);
    int32_t code = -1;
    const std::string out =
        RunFilter("JPX", std::string(c.inputBytes, '\x55'), &params, code, Direction::Encode);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out.empty(), c.code != 0);
  }
}

TEST(JpxFilter, EncoderFailureRaisesInsteadOfLeavingNoOutput) {
  CFilterParams params = EncodeParams(kWidth, kHeight, 3, 90);
  TestUtil::FilterHolder filter(CreateFilter(AString("JPXDecode")));
  filter->SetParams(&params);
  ISmartPtr<IStream> in = TestUtil::MakeStream(Picture(3, kWidth, kHeight));
  ISmartPtr<Testing::CPlainStream> out = Testing::CPlainStream::Create();
  out->failWrites = true;
  try {
    filter->Encode(in.Get(), out.Get());
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    // The output stream's own error comes back through the library.
    EXPECT_EQ(e.GetCode(), ErrorOutOfSpace);
  }
}

TEST(JpxFilter, HeaderQueryGivesSizeAndComponents) {
  TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  for (const char* extension : {"jp2", "j2k"}) {
    SCOPED_TRACE(extension);
    ISmartPtr<IStream> in = TestUtil::MakeStream(MakeJpx(dir, 3, 255, extension));
    Jpeg2000Info info;
    EXPECT_TRUE(Jpeg2000Codec::GetInfo(in.Get(), info));
    EXPECT_EQ(info.Width, uint32_t{kWidth});
    EXPECT_EQ(info.Height, uint32_t{kHeight});
    EXPECT_EQ(info.Components, 3u);
  }
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
