// Decoding image files through the imaging library, against ImageMagick's reading of the same files.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "platform/wic/wic_codec.h"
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

// Status 127 is the one result that counts as absent, so a program that runs but answers -version
// with some other failure still counts as installed.
bool Available(const char* program) { return RunProgram({program, "-version"}).status != 127; }

// The decoded samples as R, G, B, A, straight from the rows.
std::vector<uint8_t> Rgba(IBitmapDataEx* bitmap) {
  // One branch below matches each layout the fixtures decode to, and each sample ends up as one
  // byte of a four-byte pixel. The result therefore has w * h * 4 bytes whatever the bitmap's own
  // depth, the same size as the peer's raw output.
  const uint32_t w = bitmap->GetWidth(), h = bitmap->GetHeight(), format = bitmap->GetFormat();
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < w; ++x) {
      // Alpha starts opaque, so the grey and RGB branches need to fill just the first three
      // samples.
      uint8_t px[4] = {0, 0, 0, 255};
      if (format == BitmapGray1) {
        // The leftmost pixel is in the high bit of its byte: x = 10 reads byte 1 with mask 0x20.
        px[0] = px[1] = px[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      } else if (format == BitmapGray8) {
        px[0] = px[1] = px[2] = row[x];
      } else if (format == BitmapRGB) {
        std::memcpy(px, row + 3 * x, 3);
      } else if (format == BitmapRGBA) {
        std::memcpy(px, row + 4 * x, 4);
      } else if (format == BitmapCMYK) {
        // The inks are passed on unconverted, so a CMYK bitmap can be compared with raw cmyk:
        // output but not with rgba:.
        std::memcpy(px, row + 4 * x, 4);
      } else if ((format & 0x200) != 0) {
        // The low four bits of the code are the bits per sample, 4 for 0x214. With x = 3 the
        // sample starts at bit 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and masked with 15. This
        // needs a depth that divides 8, as no sample may cross a byte.
        const uint32_t bits = format & 0xf;
        const uint32_t bit = x * bits;
        const uint32_t sample = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        IPaletteData* palette = bitmap->GetPalette();
        // A sample beyond the palette reads as its last entry, which keeps the lookup inside the
        // palette data.
        const uint32_t i = std::min(sample, palette->GetCount() - 1);
        const uint8_t* bgra = palette->GetData() + 4 * i;
        // Palette entries are stored blue first, so red and blue swap places here.
        px[0] = bgra[2], px[1] = bgra[1], px[2] = bgra[0], px[3] = bgra[3];
      }
      out.insert(out.end(), px, px + 4);
    }
  }
  // The pixels are already copied into the result, so nothing here uses a row pointer after this
  // call.
  bitmap->GetRow(-1);
  return out;
}

// The two codes differ where decoding changes the layout. A 16-bit file reports 0 and decodes to 8
// bits a sample, 24bit.bmp reports 0x838 and decodes to 0x438, and palette.png, drawn on a
// transparent ground, reports 0x218 but decodes to 0x448, while the opaque one-colour.png stays
// 0x218.
struct Fixture {
  // The extension tells convert which format to write, unless the arguments end in an explicit
  // prefix such as PNG24:.
  const char* name;
  // A last argument ending in a colon is joined to the output path, so an input such as gradient:
  // must not come last.
  std::vector<std::string> make;  // convert arguments before the output
  uint32_t infoCode;              // what GetImageInfo reports
  uint32_t decodedCode;           // what DecodeStream gives
  // The 16-bit fixtures allow 1, because two readers may round differently when reducing to 8
  // bits; the others must match exactly.
  int tolerance;                  // per sample against convert's 8-bit reading
  // The CMYK fixtures ask for cmyk:- instead, which also has four bytes a pixel, so the same size
  // check and loop serve both.
  const char* peerFormat = "rgba:-";
};

// Each fixture is written by convert, described by GetImageInfo, decoded by DecodeStream and then
// compared sample by sample with convert's own reading of the file.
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
      {"cmyk.jpg", {"-size", "24x16", gradient, "-colorspace", "CMYK"}, 0x8048, 0x8048, 0, "cmyk:-"},
      {"g4.tiff",
       {"-size", "37x9", "pattern:checkerboard", "-type", "bilevel", "-compress", "Group4"},
       0x111,
       0x111,
       0},
      {"lzw.tiff", {"-size", "19x7", gradient, "-depth", "8", "-compress", "LZW"}, 0x438, 0x438, 0},
      {"zip16.tiff", {"-size", "19x7", gradient, "-depth", "16", "-compress", "Zip"}, 0, 0x438, 1},
      {"tiles.tiff",
       {"-size", "40x33", gradient, "-depth", "8", "-define", "tiff:tile-geometry=16x16"},
       0x438,
       0x438,
       0},
      {"palette.tiff",
       {"-size", "20x10", gradient, "-colors", "16", "-type", "Palette", "-depth", "8"},
       0x214,
       0x214,
       0},
      {"cmyk.tiff",
       {"-size", "19x7", gradient, "-colorspace", "CMYK", "-depth", "8"},
       0x8048,
       0x8048,
       0,
       "cmyk:-"},
      {"grey-alpha.png",
       {"-size", "9x5", "gradient:", "-type", "grayscale", "-alpha", "set", "-channel", "A", "-evaluate",
        "set", "50%", "+channel", "-depth", "8"},
       0x448,
       0x448,
       0},
      {"1bit.bmp", {"-size", "37x9", "pattern:checkerboard", "-type", "bilevel", "BMP3:"}, 0x211, 0x211, 0},
      {"4bit.bmp",
       {"-size", "20x10", gradient, "-colors", "16", "-type", "palette", "BMP3:"},
       0x214,
       0x214,
       0},
      {"8bit.bmp",
       {"-size", "20x40", gradient, "-colors", "200", "-type", "palette", "BMP3:"},
       0x218,
       0x218,
       0},
      {"rle8.bmp",
       {"-size", "20x40", gradient, "-colors", "100", "-type", "palette", "-compress", "RLE", "BMP3:"},
       0x218,
       0x218,
       0},
      {"24bit.bmp", {"-size", "20x10", gradient, "-type", "truecolor", "BMP3:"}, 0x838, 0x438, 0},
      {"32bit.bmp",
       {"-size", "20x10", gradient, "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel",
        "BMP:"},
       0x848,
       0x448,
       0},
      {"lossless.webp", {"-size", "19x7", gradient, "-define", "webp:lossless=true"}, 0x438, 0x438, 0},
      {"alpha.webp",
       {"-size", "19x7", gradient, "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel",
        "-define", "webp:lossless=true"},
       0x448,
       0x448,
       0},
      {"still.gif", {"-size", "19x7", gradient, "-colors", "8"}, 0x218, 0x218, 0},
  };
  CWICLibrary library;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    std::string path = folder.Path() + "/" + f.name;
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), f.make.begin(), f.make.end());
    // This refers to an element of the vector, and push_back may move the elements, so it must not
    // be used once the path has been pushed.
    std::string& last = command.back();
    if (!last.empty() && last.back() == ':') {
      // The prefix and path have to form one argument, as in PNG24:/folder/rgb8.png.
      last += path;
    } else {
      command.push_back(path);
    }
    ASSERT_EQ(RunProgram(command).status, 0);
    const std::string bytes = ReadFileBytes(path);
    // No fixture expects 99, so a call that leaves the code unset fails even where 0 is the right
    // answer.
    uint32_t w = 0, h = 0, code = 99;
    double dpi[2] = {};
    // The info call and the decode each get a stream of their own, so the position one leaves
    // behind cannot affect the other.
    library.GetImageInfo(StreamOf(bytes).Get(), w, h, code, dpi);
    EXPECT_EQ(code, f.infoCode);
    ISmartPtr<IBitmapDataEx> bitmap;
    ASSERT_EQ(ErrorOf([&] { bitmap = library.DecodeStream(StreamOf(bytes).Get(), nullptr); }), 0);
    EXPECT_EQ(bitmap->GetFormat(), f.decodedCode);
    // The header's size and the decoded size must agree, since w and h from the header drive the
    // comparison below.
    ASSERT_EQ(bitmap->GetWidth(), w);
    ASSERT_EQ(bitmap->GetHeight(), h);
    const std::string peer = RunProgram({"convert", path, "-depth", "8", f.peerFormat}, false).output;
    // The loop below indexes the peer's bytes without a bounds check, so a wrong size has to stop
    // the test here.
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

// A chunk is a big-endian length, a four-letter type, the data and a CRC. The length counts the
// data alone, and the type must have exactly four characters for the CRC loop and the layout to
// hold.
std::string PngChunk(const char* type, const std::string& data) {
  std::string out;
  const uint32_t n = static_cast<uint32_t>(data.size());
  out += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
  out += type;
  out += data;
  uint32_t crc = 0xffffffffu;
  // The CRC covers the type and the data but not the length, hence the start at byte 4.
  for (size_t i = 4; i < out.size(); ++i) {
    crc ^= static_cast<uint8_t>(out[i]);
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied just for set bits, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  crc ^= 0xffffffffu;
  out += {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
          static_cast<char>(crc)};
  return out;
}

// Each file is tiny but claims a huge image. The PNG and JPEG must fail with the memory error,
// which shows that the claimed size was judged, and the WebP with the format error.
TEST(WICDecodeTest, HostileHeadersAreRefusedBeforeAllocating) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string small = folder.Path() + "/small.jpg";
  ASSERT_EQ(RunProgram({"convert", "-size", "8x8", "xc:gray", small}).status, 0);
  // The same file claiming 65500 x 65500 pixels in its frame header.
  std::string jpegHuge = ReadFileBytes(small);
  // FF C0 starts the frame header of a baseline JPEG. Two bytes of marker, two of length and one
  // of precision come before the height, so height and width are the four bytes from offset 5.
  const size_t sof = jpegHuge.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // FF DC is 65500 in big-endian order, written once for the height and once for the width. The
  // replacement has the same length, so the rest of the file stays in place.
  jpegHuge.replace(sof + 5, 4, "\xff\xdc\xff\xdc");
  // A lossless WebP whose header claims 16383 x 16383 pixels over the data of 8 x 8.
  const std::string webp = folder.Path() + "/small.webp";
  ASSERT_EQ(RunProgram({"convert", "-size", "8x8", "plasma:", "-define", "webp:lossless=true", webp}).status,
            0);
  std::string webpHuge = ReadFileBytes(webp);
  // The offsets below hold just for a file whose first chunk is VP8L: 12 bytes of RIFF header, 8
  // of chunk header and a signature byte put the packed size at byte 21.
  ASSERT_EQ(webpHuge.compare(12, 4, "VP8L"), 0);
  uint32_t claim = 0;
  // The field is little-endian, so it is gathered from its last byte down to its first.
  for (int i = 3; i >= 0; --i) claim = claim << 8 | static_cast<uint8_t>(webpHuge[21 + i]);
  // Width and height are stored less one in 14 bits each, so 16383 is written as 16382. The mask
  // keeps the top four bits as convert wrote them.
  claim = (claim & 0xf0000000u) | 16382u | 16382u << 14;
  for (int i = 0; i < 4; ++i) webpHuge[21 + i] = static_cast<char>(claim >> (8 * i));
  CWICLibrary library;
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // At 8 bits and three samples a pixel the header asks for 100000 x 100000 x 3 bytes, about 30
  // GB. PngChunk gives it a correct CRC, so the header cannot be rejected for its checksum instead
  // of its size.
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
      {"WebP claiming 16383 squared", webpHuge, ErrorInvalidFormat},
      {"not an image", "GIF? no, plain text", ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The decoded result is dropped, because the error code alone is under test.
    EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), c.error);
  }
}

TEST(WICDecodeTest, TruncatedPixelDataIsAnErrorNotAPartialBitmap) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string path = folder.Path() + "/cut.png";
  ASSERT_EQ(RunProgram({"convert", "-size", "64x64", "plasma:", "-depth", "8", path}).status, 0);
  std::string bytes = ReadFileBytes(path);
  // The PNG header stands at the front of the file, so half the bytes still give a valid size and
  // the failure comes from the pixel data.
  bytes.resize(bytes.size() / 2);
  CWICLibrary library;
  EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(bytes).Get(), nullptr); }), ErrorInvalidFormat);
  // This call reports failure by an empty pointer, so it needs no ErrorOf around it, unlike
  // DecodeStream.
  EXPECT_FALSE(library.DecodeToWICBitmap(StreamOf(bytes).Get(), nullptr));
}

}  // namespace
}  // namespace TQ::Graphics

namespace TQ::Graphics {
namespace {

// Frame i of a GIF, and page i of a TIFF, as the peer reads it; the chain holds them in order.
TEST(WICDecodeTest, FramesAndPagesChainInOrder) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string gif = folder.Path() + "/anim.gif", tiff = folder.Path() + "/pages.tiff";
  // The three frames differ in size and content, and the middle one is mostly transparent, so a
  // swapped, repeated or merged frame shows up in the comparison.
  ASSERT_EQ(RunProgram({"convert",
                        "-size",
                        "12x8",
                        "xc:red",
                        "(",
                        "-size",
                        "7x5",
                        "xc:none",
                        "-fill",
                        "blue",
                        "-draw",
                        "point 3,2",
                        ")",
                        "(",
                        "-size",
                        "12x8",
                        "gradient:green-yellow",
                        "-colors",
                        "5",
                        ")",
                        gif})
                .status,
            0);
  // The two pages also differ in size, 12 x 8 and 5 x 9, so pages in the wrong order fail on the
  // byte count.
  ASSERT_EQ(RunProgram({"convert", "-size", "12x8", "xc:red", "-size", "5x9", "gradient:", "-type",
                        "grayscale", "-depth", "8", tiff})
                .status,
            0);
  CWICLibrary library;
  for (const std::string& path : {gif, tiff}) {
    SCOPED_TRACE(path);
    ISmartPtr<IBitmapDataEx> bitmap = library.DecodeStream(StreamOf(ReadFileBytes(path)).Get(), nullptr);
    int index = 0;
    for (IBitmapDataEx* frame = bitmap.Get(); frame; ++index) {
      SCOPED_TRACE(index);
      // The [index] suffix makes convert read that one frame or page, counted from 0.
      const std::string peer =
          RunProgram({"convert", path + "[" + std::to_string(index) + "]", "-depth", "8", "rgba:-"}, false)
              .output;
      const std::vector<uint8_t> ours = Rgba(frame);
      // Frames are expected at their own size: the GIF's second is 7 x 5, so both sides must give
      // 140 bytes, not those of the 12 x 8 screen.
      ASSERT_EQ(peer.size(), ours.size());
      for (size_t i = 0; i < ours.size(); i += 4) {
        if (ours[i + 3] == 0 && static_cast<uint8_t>(peer[i + 3]) == 0) continue;
        ASSERT_EQ(std::memcmp(ours.data() + i, peer.data() + i, 4), 0) << "pixel " << i / 4;
      }
      // `next` gives up its reference at the end of each pass while `frame` stays a plain pointer,
      // so the walk relies on the chain headed by `bitmap` to keep the frames alive.
      ISmartPtr<IRefObject> next = frame->GetAttachment();
      frame = static_cast<IBitmapDataEx*>(next.Get());
    }
    // A chain that ends too soon would simply leave the loop, so the count has to be checked as
    // well.
    EXPECT_EQ(index, path == gif ? 3 : 2);
  }
}

}  // namespace
}  // namespace TQ::Graphics

namespace TQ::Graphics {
namespace {

// The casts drop the higher bits, so Le16 writes the low 16 bits, low byte first: 258 becomes 02
// 01.
std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xffff) + Le16(v >> 16); }

// A one-page grey TIFF of 4 x 4 pixels: its strip at `stripOffset`, `rowsPerStrip` rows a strip,
// the next directory at `next` (8: itself).
std::string Tiff(uint32_t stripOffset, uint32_t rowsPerStrip, uint32_t next) {
  // Each entry is written with a count of 1 and its value in place, which makes 12 bytes.
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  // TIFF wants the tags in ascending order. Changing the number of entries also means changing the
  // count written below and the strip offset of 110 that callers pass.
  const Entry entries[] = {{256, 4, 4},
                           {257, 4, 4},
                           {258, 3, 8},
                           {259, 3, 1},
                           {262, 3, 1},
                           {273, 4, stripOffset},
                           {278, 4, rowsPerStrip},
                           {279, 4, 16}};
  // The explicit length keeps the zero byte, at which a plain literal would end. The 8 is the
  // offset of the first directory, right behind this header.
  std::string out = std::string("II*\0", 4) + Le32(8);
  out += Le16(8);
  // A 16-bit value may also go through Le32: in a little-endian file its low half comes first,
  // where a reader looks for it.
  for (const Entry& e : entries) out += Le16(e.tag) + Le16(e.type) + Le32(1) + Le32(e.value);
  out += Le32(next);
  out += std::string(16, '\x80');  // the strip, at 8 + 2 + 8 * 12 + 4 = 110
  return out;
}

// The caller chooses the screen size, but each frame is a fixed block of 15 bytes holding one
// pixel. Large claims and long chains thus stay cheap to build: 100000 frames take about 1.5 MB.
std::string Gif(uint16_t width, uint16_t height, uint32_t frames) {
  std::string out =
      "GIF89a" + Le16(width) + Le16(height) + std::string("\x80\x00\x00", 3) + std::string(6, '\xff');
  for (uint32_t i = 0; i < frames; ++i)
    out += std::string("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0", 15);
  return out + ";";
}

// Odd values do not always mean failure: a directory linking to itself yields one page, a huge row
// count per strip still decodes, and a GIF of 100000 frames yields a chain cut at 10000. The strip
// at 100000 lies outside a file of 126 bytes, so that one must fail.
TEST(WICDecodeTest, HostileTiffAndGif) {
  CWICLibrary library;
  struct Case {
    const char* name;
    std::string bytes;
    EngineErrorCode error;
    int frames;  // when decoded
  };
  const Case cases[] = {
      {"TIFF whose directory links to itself", Tiff(110, 4, 8), 0, 1},
      {"TIFF strip past the end", Tiff(100000, 4, 0), ErrorInvalidFormat, 0},
      {"TIFF of 2^31 rows a strip", Tiff(110, 0x80000000u, 0), 0, 1},
      {"GIF screen of 65535 squared", Gif(65535, 65535, 1), ErrorOutOfMemory, 0},
      {"GIF of 100000 frames", Gif(1, 1, 100000), 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // clock() counts processor time, so waiting for other processes does not use up the bound.
    const std::clock_t start = std::clock();
    // On an error this stays empty and the walk below counts 0 frames, which is what the failing
    // cases expect.
    ISmartPtr<IBitmapDataEx> bitmap;
    EXPECT_EQ(ErrorOf([&] { bitmap = library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), c.error);
    int frames = 0;
    for (ISmartPtr<IRefObject> at(bitmap.Get()); at;
         at = static_cast<IBitmapDataEx*>(at.Get())->GetAttachment())
      ++frames;
    EXPECT_EQ(frames, c.frames);
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 20.0);  // a bound on the work, not a timing
  }
}

}  // namespace
}  // namespace TQ::Graphics

namespace TQ::Graphics {
namespace {

// A BMP with an info header (40 bytes) or a v5 header (124) carrying `masks`, then the palette and
// the pixel bytes as given.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colours,
                const std::string& palette, const std::string& pixels,
                const std::vector<uint32_t>& masks = {}) {
  // Masks need the longer header, as the 40-byte one has no room for them.
  const uint32_t headerSize = masks.empty() ? 40 : 124;
  // A negative height keeps its bit pattern in the cast, so -2 is stored as FE FF FF FF, which BMP
  // reads as rows running from the top down.
  std::string h = Le32(headerSize) + Le32(static_cast<uint32_t>(width)) +
                  Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(compression) +
                  Le32(static_cast<uint32_t>(pixels.size())) + Le32(3780) + Le32(3780) + Le32(colours) +
                  Le32(0);
  // The fields so far fill exactly 40 bytes, so the masks land where the longer header keeps them;
  // the resize then fills the rest with zeros.
  for (uint32_t m : masks) h += Le32(m);
  h.resize(headerSize, '\0');
  // The pixels follow the 14-byte file header, the info header and the palette: with 40 bytes of
  // header and two palette entries, 14 + 40 + 8 = 62.
  const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(palette.size());
  return "BM" + Le32(offset + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + h + palette +
         pixels;
}

TEST(WICDecodeTest, BmpHeadersAndHostileShapes) {
  CWICLibrary library;
  // BMP palette entries take four bytes each, so this is black at index 0 and white at index 1.
  const std::string greyPalette = std::string("\0\0\0\0", 4) + std::string("\xff\xff\xff\0", 4);
  struct Case {
    const char* name;
    std::string bytes;
    EngineErrorCode error;
    uint32_t format;
    std::string rows;  // the decoded rows, top first
  };
  // Rows of 24-bit pixels are padded to four bytes and stored blue first, so 01 02 03 00 decodes
  // to 03 02 01. In the first RLE case the bottom row gets two pixels of index 1 and the top row
  // one, whose unwritten neighbour stays 0; top first that reads 01 00 01 01.
  const Case cases[] = {
      // Top-down: the first row in the file is the top one.
      {"24 bits, top-down", Bmp(1, -2, 24, 0, 0, "", std::string("\x01\x02\x03\0\x04\x05\x06\0", 8)), 0,
       BitmapRGB, "\x03\x02\x01\x06\x05\x04"},
      {"24 bits, bottom-up", Bmp(1, 2, 24, 0, 0, "", std::string("\x01\x02\x03\0\x04\x05\x06\0", 8)), 0,
       BitmapRGB, "\x06\x05\x04\x03\x02\x01"},
      {"16 bits, 5-6-5 fields",
       Bmp(1, 1, 16, 3, 0, "", std::string("\x1f\xf8\0\0", 4), {0xf800, 0x7e0, 0x1f, 0}), 0, BitmapRGB,
       std::string("\xff\x00\xff", 3)},
      {"32 bits, fields with alpha",
       Bmp(1, 1, 32, 3, 0, "", "\x10\x20\x30\x80", {0xff0000, 0xff00, 0xff, 0xff000000}), 0, BitmapRGBA,
       "\x30\x20\x10\x80"},
      {"zero masks", Bmp(1, 1, 32, 3, 0, "", "\x10\x20\x30\x80", {0, 0, 0, 0}), 0, BitmapRGB,
       std::string(3, '\0')},
      {"height -2^31", Bmp(1, INT32_MIN, 24, 0, 0, "", std::string(4, '\0')), ErrorInvalidFormat, 0, ""},
      {"2^31 palette entries", Bmp(2, 1, 1, 0, 0x80000000u, greyPalette, std::string("\x40\0\0\0", 4)), 0,
       BitmapIndexed1, std::string("\x40", 1)},
      // RLE: runs that fill the rows exactly, then runs and moves past a row or the image.
      {"RLE within the rows", Bmp(2, 2, 8, 1, 2, greyPalette, std::string("\x02\x01\0\0\x01\x01\0\x01", 8)),
       0, BitmapIndexed8, std::string("\x01\0\x01\x01", 4)},
      {"RLE run past the row", Bmp(2, 2, 8, 1, 2, greyPalette, std::string("\x03\x01\0\x01", 4)),
       ErrorInvalidFormat, 0, ""},
      {"RLE 200 pixels in a row of 2", Bmp(2, 2, 8, 1, 2, greyPalette, std::string("\xc8\x01\0\x01", 4)),
       ErrorInvalidFormat, 0, ""},
      {"RLE literal run past the row",
       Bmp(2, 2, 8, 1, 2, greyPalette, std::string("\x01\x01\0\x03\x01\x01\x01\0\0\x01", 10)),
       ErrorInvalidFormat, 0, ""},
      {"RLE move past the image", Bmp(2, 2, 8, 1, 2, greyPalette, std::string("\0\x02\x00\x05\0\x01", 6)),
       ErrorInvalidFormat, 0, ""},
      {"RLE 4 run past the row", Bmp(3, 1, 4, 2, 2, greyPalette, std::string("\x04\x11\0\x01", 4)),
       ErrorInvalidFormat, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IBitmapDataEx> bitmap;
    EXPECT_EQ(ErrorOf([&] { bitmap = library.DecodeStream(StreamOf(c.bytes).Get(), nullptr); }), c.error);
    // A refused file leaves no bitmap to inspect, so its format and rows are just placeholders in
    // the table.
    if (c.error) continue;
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetFormat(), c.format);
    std::string rows;
    // The product is a number of bits: 0x438 at width 1 gives 3 * 8 * 1 = 24. The append rounds it
    // up to bytes, so a 1-bit row of two pixels still compares one byte.
    const uint32_t rowBytes =
        ((bitmap->GetFormat() & 0xff) >> 4) * (bitmap->GetFormat() & 0xf) * bitmap->GetWidth();
    for (uint32_t y = 0; y < bitmap->GetHeight(); ++y)
      rows.append(reinterpret_cast<const char*>(bitmap->GetRow(static_cast<int32_t>(y))), (rowBytes + 7) / 8);
    bitmap->GetRow(-1);
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
}  // namespace TQ::Graphics

namespace TQ::Graphics {
namespace {

// A progressive JPEG whose last scan repeats until the file has 10,000 scans: each costs a pass
// over the coefficients, so decoding refuses a file of that many.
TEST(WICDecodeTest, ProgressiveJpegOfTenThousandScansIsRefused) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string path = folder.Path() + "/progressive.jpg";
  ASSERT_EQ(RunProgram({"convert", "-size", "64x64", "plasma:", "-interlace", "JPEG", path}).status, 0);
  const std::string bytes = ReadFileBytes(path);
  // JPEG puts a zero after an FF byte inside scan data, so these marker searches do not match
  // compressed pixels.
  const size_t last = bytes.rfind("\xff\xda");
  const size_t end = bytes.rfind("\xff\xd9");
  ASSERT_TRUE(last != std::string::npos && end != std::string::npos && last < end);
  size_t scans = 0;
  for (size_t at = bytes.find("\xff\xda"); at != std::string::npos; at = bytes.find("\xff\xda", at + 2))
    ++scans;
  // The closing marker is left off so that the repeated scans can follow the real ones; it is put
  // back after the loop.
  std::string hostile = bytes.substr(0, end);
  // The count starts from the scans already present, so a file with 10 gets 9990 copies and ends
  // at exactly 10000. Each copy runs from the last scan's marker to the end marker.
  for (; scans < 10000; ++scans) hostile += bytes.substr(last, end - last);
  hostile += "\xff\xd9";
  CWICLibrary library;
  const std::clock_t start = std::clock();
  // The image is just 64 x 64 pixels, so its size gives no ground for refusal.
  EXPECT_EQ(ErrorOf([&] { library.DecodeStream(StreamOf(hostile).Get(), nullptr); }), ErrorInvalidFormat);
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 10.0);  // a bound on the work, not a timing
  // The file as written decodes.
  EXPECT_TRUE(library.DecodeStream(StreamOf(bytes).Get(), nullptr));
}

}  // namespace
}  // namespace TQ::Graphics

namespace TQ::Graphics {
namespace {

// Frame 0 of `bytes` as one request for the whole image, as bands of rows from the top, or (the
// route every other request takes) after a one-pixel request made the frame keep its own copy.
enum class Route { Whole, Bands, Kept };
// Every call makes its own decoder and frame, so one route cannot profit from what another has
// decoded. The failures checked here give an empty vector.
std::vector<uint8_t> FramePixels(const std::string& bytes, Route route) {
  using namespace Platform::Wic;
  TComPtr<IWICBitmapDecoder> decoder;
  TComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(CreateDecoderFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     decoder.ReleaseAndGetAddressOf())) ||
      FAILED(decoder->GetFrame(0, frame.ReleaseAndGetAddressOf())))
    return {};
  uint32_t w = 0, h = 0;
  WICPixelFormatGUID format;
  frame->GetSize(&w, &h);
  frame->GetPixelFormat(&format);
  // Rounds up to whole bytes: 37 pixels of 1 bit take 5 bytes.
  const uint32_t rowBytes = (w * BitsPerPixel(format) + 7) / 8;
  std::vector<uint8_t> out(size_t{rowBytes} * h, 0xa5);  // not zero: every byte must be written
  if (route == Route::Kept) {
    uint8_t one[16];
    // The pixel lies off the top left corner, so the request is neither the whole image nor a band
    // from the top. The image must be at least 2 x 2.
    const WICRect pixel = {1, 1, 1, 1};
    if (FAILED(frame->CopyPixels(&pixel, sizeof one, sizeof one, one))) return {};
  }
  // Kept shares this whole-image request with Whole; what sets it apart is the one-pixel request
  // already made on the same frame.
  if (route != Route::Bands) {
    if (FAILED(frame->CopyPixels(nullptr, rowBytes, static_cast<uint32_t>(out.size()), out.data())))
      return {};
    return out;
  }
  // Seven rows do not line up with the 4-row strips, 8-row JPEG blocks or 16-row tiles of the
  // cases, so bands end inside them. The last band takes what is left: 45 rows make six bands of 7
  // and one of 3.
  for (uint32_t y = 0; y < h; y += 7) {
    const WICRect band = {0, static_cast<int32_t>(y), static_cast<int32_t>(w),
                          static_cast<int32_t>(std::min(7u, h - y))};
    // The buffer size passed is exactly that of the band, and widening rowBytes first keeps the
    // offset out of 32-bit arithmetic.
    if (FAILED(frame->CopyPixels(&band, rowBytes, rowBytes * band.Height, out.data() + size_t{rowBytes} * y)))
      return {};
  }
  return out;
}

// The frame's fast routes (the whole image decoded in place, bands streamed from the top) give
// the bytes of the route that decodes into the frame's own copy.
TEST(WICDecodeTest, InPlaceAndBandedDecodingEqualTheKeptCopy) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const std::string plasma = "plasma:";
  struct Case {
    const char* name;
    std::vector<std::string> make;
  };
  // Most sizes are odd, so rows and blocks end partly filled, and the list mixes formats stored in
  // strips, tiles, interlaced passes and run lengths.
  const Case cases[] = {
      {"rgb.jpg", {"-size", "61x45", plasma, "-quality", "75"}},
      {"progressive.jpg", {"-size", "61x45", plasma, "-interlace", "JPEG"}},
      {"grey.jpg", {"-size", "33x19", plasma, "-colorspace", "Gray"}},
      {"cmyk.jpg", {"-size", "33x19", plasma, "-colorspace", "CMYK"}},
      {"rgb.png", {"-size", "61x45", plasma, "-depth", "8", "PNG24:"}},
      {"rgba16.png", {"-size", "21x13", plasma, "-alpha", "set", "-depth", "16", "PNG64:"}},
      {"grey1.png", {"-size", "37x9", "pattern:checkerboard", "-type", "bilevel"}},
      {"interlaced.png", {"-size", "23x11", plasma, "-interlace", "PNG", "-depth", "8", "PNG24:"}},
      {"strips.tiff",
       {"-size", "61x45", plasma, "-depth", "8", "-compress", "Zip", "-define", "tiff:rows-per-strip=4"}},
      {"g4.tiff", {"-size", "37x9", "pattern:checkerboard", "-type", "bilevel", "-compress", "Group4"}},
      {"cmyk.tiff", {"-size", "19x7", plasma, "-colorspace", "CMYK", "-depth", "8"}},
      {"tiles.tiff", {"-size", "40x33", plasma, "-depth", "8", "-define", "tiff:tile-geometry=16x16"}},
      {"rle8.bmp",
       {"-size", "20x40", plasma, "-colors", "100", "-type", "palette", "-compress", "RLE", "BMP3:"}},
      {"still.gif", {"-size", "19x7", plasma, "-colors", "8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path() + "/" + c.name;
    // The fixed seed gives the same plasma on each run, so a failure can be repeated.
    std::vector<std::string> command = {"convert", "-seed", "1"};
    command.insert(command.end(), c.make.begin(), c.make.end());
    if (command.back().back() == ':') {
      command.back() += path;
    } else {
      command.push_back(path);
    }
    ASSERT_EQ(RunProgram(command).status, 0);
    const std::string bytes = ReadFileBytes(path);
    const std::vector<uint8_t> kept = FramePixels(bytes, Route::Kept);
    // Two failed routes would both be empty and compare equal, so the reference must hold pixels
    // first.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(FramePixels(bytes, Route::Whole), kept);
    EXPECT_EQ(FramePixels(bytes, Route::Bands), kept);
  }
}

// A decoded image that fits the budget stays in memory; one past the in-memory limit (the cache
// budget lowered here) takes its rows band by band from the decoder into a temporary file. Both
// give the same rows, and the JPEG equals djpeg's reading.
TEST(WICDecodeTest, BitmapsKeptInAFileEqualBitmapsInMemory) {
  if (!Available("convert")) GTEST_SKIP() << "convert is not installed";
  Testing::CTempFolder folder("wicdec");
  const char* names[] = {"big.jpg", "big.png", "big.tiff"};
  CWICLibrary library;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path() + "/" + name;
    // 1800 x 1700 x 3 bytes: past the 8 MB every bitmap keeps in memory, within what a decoded
    // one keeps by default.
    ASSERT_EQ(RunProgram({"convert", "-seed", "2", "-size", "1800x1700", "gradient:orange-navy", "-attenuate",
                          "0.3", "+noise", "Gaussian", "-depth", "8", "-compress", "Zip", path})
                  .status,
              0);
    const std::string bytes = ReadFileBytes(path);
    ISmartPtr<IBitmapDataEx> held = library.DecodeStream(StreamOf(bytes).Get(), nullptr);
    ASSERT_TRUE(held);
    // A buffer pointer means the rows are in memory, and a null one that they are not; the test
    // tells the two kinds of storage apart by this.
    EXPECT_TRUE(held->GetBuffer()) << "the bitmap was expected in memory";
    OS::CMemory& memory = OS::CMemory::Instance();
    // The memory object is shared by the whole process, so the old fraction is saved and put back
    // right after the decode, before any assertion can leave the test and carry the low budget
    // into others.
    const uint32_t fraction = memory.GetCacheFraction();
    memory.SetCacheFraction(1);
    ISmartPtr<IBitmapDataEx> filed = library.DecodeStream(StreamOf(bytes).Get(), nullptr);
    memory.SetCacheFraction(fraction);
    ASSERT_TRUE(filed);
    EXPECT_FALSE(filed->GetBuffer()) << "the bitmap was expected in a temporary file";
    // Lowering the budget for the second decode must not have moved the first bitmap out of
    // memory, as its buffer is read below.
    ASSERT_TRUE(held->GetBuffer());
    // The row length of 1800 * 3 bytes holds just for this format.
    ASSERT_EQ(filed->GetFormat(), BitmapRGB);
    std::string filedRows;
    for (uint32_t y = 0; y < 1700; ++y)
      filedRows.append(reinterpret_cast<const char*>(filed->GetRow(static_cast<int32_t>(y))), 1800 * 3);
    filed->GetRow(-1);
    // The buffer is read as one block of 9,180,000 bytes, which relies on rows packed at 5400
    // bytes without padding. Comparing inside EXPECT_TRUE keeps a failure from printing the
    // megabytes of pixels.
    EXPECT_TRUE(filedRows == std::string(reinterpret_cast<const char*>(held->GetBuffer()), filedRows.size()));
    if (std::string(name) == "big.jpg" && Available("djpeg")) {
      const std::string ppm = RunProgram({"djpeg", "-ppm", path}, false).output;
      // A PPM is a short text header followed by the pixels, so the output must be longer than the
      // rows. The size also has to be known before the subtraction, which would otherwise wrap;
      // the comparison then takes the tail and needs no header parsing.
      ASSERT_GT(ppm.size(), filedRows.size());
      EXPECT_TRUE(ppm.compare(ppm.size() - filedRows.size(), filedRows.size(), filedRows) == 0);
    }
  }
}

}  // namespace
}  // namespace TQ::Graphics
