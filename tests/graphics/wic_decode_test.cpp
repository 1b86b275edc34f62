// Decoding image files through the imaging library, against ImageMagick's reading of the same files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Graphics {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Available(const char* program) { return RunProgram({program, "-version"}).status != 127; }

// The decoded samples as R, G, B, A, straight from the rows.
std::vector<uint8_t> Rgba(IBitmapDataEx* bitmap) {
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight(), format = bitmap->GetFormat();
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t px[4] = {0, 0, 0, 255};
      if (format == BitmapGray1) {
        px[0] = px[1] = px[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      } else if (format == BitmapGray8) {
        px[0] = px[1] = px[2] = row[x];
      } else if (format == BitmapRGB) {
        std::memcpy(px, row + 3 * x, 3);
      } else if (format == BitmapRGBA) {
        std::memcpy(px, row + 4 * x, 4);
      } else if (format == BitmapIndexed8) {
        IPaletteData* palette = bitmap->GetPalette();
        const uint32_t i = std::min(row[x], static_cast<uint8_t>(palette->GetCount() - 1));
        const uint8_t* bgra = palette->GetData() + 4 * i;
        px[0] = bgra[2], px[1] = bgra[1], px[2] = bgra[0], px[3] = bgra[3];
      }
      out.insert(out.end(), px, px + 4);
    }
  }
  bitmap->GetRow(-1);
  return out;
}

struct Fixture {
  const char* name;
  std::vector<std::string> make;  // convert arguments before the output
  uint32_t infoCode;              // what GetImageInfo reports
  uint32_t decodedCode;           // what DecodeStream gives
  int tolerance;                  // per sample against convert's 8-bit reading
};

TEST(WICDecodeTest, FixturesDecodeAsThePeerReadsThem) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string gradient = "gradient:red-blue";
  const Fixture fixtures[] = {
      {"grey1.png", {"-size", "37x9", "pattern:checkerboard", "-type", "bilevel"}, 0x111, 0x111, 0},
      {"grey8.png", {"-size", "17x13", "gradient:", "-type", "grayscale", "-depth", "8"}, 0x118, 0x118, 0},
      {"grey16.png", {"-size", "17x13", "gradient:", "-type", "grayscale", "-depth", "16"}, 0, 0x118, 1},
      {"rgb8.png", {"-size", "19x7", gradient, "-depth", "8", "PNG24:"}, 0x438, 0x438, 0},
      {"rgb16.png", {"-size", "19x7", gradient, "-depth", "16", "PNG48:"}, 0, 0x438, 1},
      {"rgba.png",
       {"-size", "19x7", gradient, "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel",
        "-depth", "8", "PNG32:"},
       0x448,
       0x448,
       0},
      {"palette.png",
       {"-size", "16x4", "xc:none", "-fill", "red", "-draw", "rectangle 6,0 15,3", "-depth", "8", "PNG8:"},
       0x218,
       0x448,
       0},
      {"one-colour.png", {"-size", "16x4", "xc:red", "-depth", "8", "PNG8:"}, 0x218, 0x218, 0},
      {"interlaced.png",
       {"-size", "23x11", gradient, "-interlace", "PNG", "-depth", "8", "PNG24:"},
       0x438,
       0x438,
       0},
      {"grey.jpg", {"-size", "24x16", "gradient:", "-type", "grayscale"}, 0x118, 0x118, 0},
      {"rgb.jpg", {"-size", "24x16", gradient}, 0x438, 0x438, 0},
  };
  CWICLibrary library;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    std::string path = folder.Path() + "/" + f.name;
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), f.make.begin(), f.make.end());
    std::string& last = command.back();
    if (!last.empty() && last.back() == ':') {
      last += path;
    } else {
      command.push_back(path);
    }
    ASSERT_EQ(RunProgram(command).status, 0);
    const std::string bytes = ReadFileBytes(path);
    uint32_t w = 0, h = 0, code = 99;
    double dpi[2] = {};
    library.GetImageInfo(StreamOf(bytes).Get(), w, h, code, dpi);
    EXPECT_EQ(code, f.infoCode);
    ISmartPtr<IBitmapDataEx> bitmap;
    ASSERT_EQ(ErrorOf([&] { bitmap = library.DecodeStream(StreamOf(bytes).Get(), nullptr); }), 0);
    EXPECT_EQ(bitmap->GetFormat(), f.decodedCode);
    ASSERT_EQ(bitmap->GetWidth(), w);
    ASSERT_EQ(bitmap->GetHeight(), h);
    const std::string peer = RunProgram({"convert", path, "-depth", "8", "rgba:-"}, false).output;
    ASSERT_EQ(peer.size(), size_t{w} * h * 4);
    const std::vector<uint8_t> rgba = Rgba(bitmap.Get());
    int worst = 0;
    for (size_t i = 0; i < size_t{w} * h; ++i) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(peer.data()) + 4 * i;
      const uint8_t* o = rgba.data() + 4 * i;
      if (p[3] == 0 && o[3] == 0) continue;  // the colour of a transparent pixel is free
      const int diffs[4] = {o[0] - p[0], o[1] - p[1], o[2] - p[2], o[3] - p[3]};
      for (int d : diffs) worst = std::max(worst, std::abs(d));
    }
    EXPECT_LE(worst, f.tolerance);
  }
}

std::string PngChunk(const char* type, const std::string& data) {
  std::string out;
  const uint32_t n = static_cast<uint32_t>(data.size());
  out += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
  out += type;
  out += data;
  uint32_t crc = 0xffffffffu;
  for (size_t i = 4; i < out.size(); ++i) {
    crc ^= static_cast<uint8_t>(out[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  crc ^= 0xffffffffu;
  out += {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
          static_cast<char>(crc)};
  return out;
}

TEST(WICDecodeTest, HostileHeadersAreRefusedBeforeAllocating) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string small = folder.Path() + "/small.jpg";
  ASSERT_EQ(RunProgram({"convert", "-size", "8x8", "xc:gray", small}).status, 0);
  // The same file claiming 65500 x 65500 pixels in its frame header.
  std::string jpegHuge = ReadFileBytes(small);
  const size_t sof = jpegHuge.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  jpegHuge.replace(sof + 5, 4, "\xff\xdc\xff\xdc");
  CWICLibrary library;
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string pngHuge =
      std::string("\x89PNG\r\n\x1a\n", 8) +
      PngChunk("IHDR", be32(100000) + be32(100000) + std::string("\x08\x02\x00\x00\x00", 5)) +
      PngChunk("IDAT", std::string(64, '\0'));
  struct Case {
    const char* name;
    std::string bytes;
    EngineErrorCode error;
  };
  const Case cases[] = {
      {"PNG 100000 squared", pngHuge, ErrorOutOfMemory},
      {"JPEG 65500 squared", jpegHuge, ErrorOutOfMemory},
      {"not an image", "GIF? no, plain text", ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), c.error);
  }
}

TEST(WICDecodeTest, TruncatedPixelDataIsAnErrorNotAPartialBitmap) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string path = folder.Path() + "/cut.png";
  ASSERT_EQ(RunProgram({"convert", "-size", "64x64", "plasma:", "-depth", "8", path}).status, 0);
  std::string bytes = ReadFileBytes(path);
  bytes.resize(bytes.size() / 2);
  CWICLibrary library;
  EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(bytes).Get(), nullptr); }), ErrorInvalidFormat);
  EXPECT_FALSE(library.DecodeToWICBitmap(StreamOf(bytes).Get(), nullptr));
}

}  // namespace
}  // namespace TQ::Graphics
