/*
 * Converts small bitmaps to formats of 1 to 8 bits with ConvertTo and checks the indices and
 * palette that come out. Filled builds a source from literal bytes, and Indices and PaletteBytes
 * unpack a result so that it can be compared with a literal. Further tests cover empty bitmaps,
 * the pixel limit, the mean brightness of dithered grey, and files written by Save and read back
 * by ImageMagick. The pixel limit is set outside any bitmap, so the test that lowers it has to put
 * it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/pdf/filters/filter_limits.h"
#include "tests/common/engine_error.h"
#include "tests/graphics/magick_peer.h"

namespace TQ {
namespace Graphics {
namespace {

// The string must hold height rows of RowSize bytes each, top row first. For formats under 8 bits
// a row is already packed: four 2-bit samples are one byte.
ISmartPtr<CStreamBitmap> Filled(uint32_t width, uint32_t height, uint32_t format, const std::string& pixels) {
  ISmartPtr<CStreamBitmap> bitmap = CStreamBitmap::CreateEmpty(width, height, format);
  const uint64_t row = CStreamBitmap::RowSize(format, width);
  for (uint32_t y = 0; y < height; ++y) {
    // A row is fetched, overwritten and handed back with PutRow before the next one is fetched.
    std::memcpy(bitmap->GetRow(static_cast<int32_t>(y)), pixels.data() + y * row, row);
    bitmap->PutRow(y);
  }
  return bitmap;
}

std::vector<uint32_t> Indices(IBitmapDataEx* bitmap) {
  std::vector<uint32_t> out;
  // The low four bits of the format code serve as the sample width, so this function is for
  // indexed and grey formats of up to 8 bits.
  const uint32_t bits = bitmap->GetFormat() & 0xF;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < bitmap->GetWidth(); ++x) out.push_back(PackedSample(row, x, bits));
  }
  return out;
}

std::string PaletteBytes(IBitmapDataEx* bitmap) {
  IPaletteData* palette = bitmap->GetPalette();
  // Grey palettes have one byte per entry and the others four, so two colours give 8 bytes. The
  // length is passed on because entries may contain zero bytes.
  const uint32_t size = palette->GetCount() * (palette->GetKind() == BitmapGray8 ? 1 : 4);
  return std::string(reinterpret_cast<const char*>(palette->GetData()), size);
}

TEST(StreamBitmapQuantizeTest, ConversionsToFewerBitsGoThroughTheQuantizer) {
  // The length is spelled out here and in the table because a literal with a zero byte would
  // otherwise end there.
  const std::string twoColours("\x0A\x14\x1E\xC8\x64\x32\xC8\x64\x32", 9);  // (10,20,30), (200,100,50) x 2
  struct Case {
    const char* name;
    uint32_t width, height, from;
    std::string pixels;
    std::string palette;  // B, G, R, A entries, grey bytes for grey palettes
    uint32_t to, kind;
    std::string sourcePalette;
    std::vector<uint32_t> indices;
    std::string expected;
  };
  // Packed samples start at the high bits: 0x1B is 0, 1, 2, 3 in two bits each, and 0x01 is entry
  // 0, red, then entry 1, blue. As grey those two are 76 and 29; the palette lists the darker
  // first, so the indices are 1, 0. The RGB and BGR sources end on the even grey ramp, whereas the
  // last two cases expect other levels, 29 and 76 or 44 and 212.
  const Case cases[] = {
      {"black and white to 1 bit",
       3,
       1,
       BitmapRGB,
       std::string("\0\0\0\xFF\xFF\xFF\0\0\0", 9),
       "",
       BitmapGray1,
       BitmapGray8,
       "",
       {0, 1, 0},
       std::string("\x00\xFF", 2)},
      // No more colours than the palette holds: they are kept exactly; alpha is opaque.
      {"two colours to a 1-bit palette",
       3,
       1,
       BitmapRGB,
       twoColours,
       "",
       BitmapIndexed1,
       BitmapBGRA,
       "",
       {0, 1, 1},
       std::string("\x1E\x14\x0A\xFF\x32\x64\xC8\xFF", 8)},
      {"two colours to an 8-bit palette",
       3,
       1,
       BitmapRGB,
       twoColours,
       "",
       BitmapIndexed8,
       BitmapBGRA,
       "",
       {0, 1, 1},
       std::string("\x1E\x14\x0A\xFF\x32\x64\xC8\xFF", 8)},
      // A uniform image has a palette of one entry.
      {"uniform colour to a 2-bit palette",
       2,
       2,
       BitmapRGB,
       std::string(12, '\x64'),
       "",
       BitmapIndexed2,
       BitmapBGRA,
       "",
       {0, 0, 0, 0},
       std::string("\x64\x64\x64\xFF", 4)},
      // Grey targets hold levels of the even ramp, whatever levels the image has.
      {"uniform grey to 2 bits",
       2,
       2,
       BitmapRGB,
       std::string(12, '\x64'),
       "",
       BitmapGray2,
       BitmapGray8,
       "",
       {1, 1, 1, 1},
       std::string("\x00\x55\xAA\xFF", 4)},
      // Luminance first: 0.299 x 255 = 76 (its cell nearer 85 than 68, the error carried to the next
      // pixel) and 0.114 x 255 = 29.
      {"colours to grey levels",
       4,
       1,
       BitmapBGR,
       std::string("\0\0\xFF\0\0\xFF\xFF\0\0\xFF\xFF\xFF", 12),
       "",
       BitmapGray4,
       BitmapGray8,
       "",
       {5, 4, 2, 15},
       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16)},
      // Indices past the palette's two entries read the last one.
      {"palette past its count",
       4,
       1,
       BitmapIndexed8,
       std::string("\x00\x01\x05\x07", 4),
       std::string("\xFF\0\0\xFF\0\0\xFF\xFF", 8),
       BitmapIndexed1,
       BitmapBGRA,
       "",
       {0, 1, 1, 1},
       std::string("\xFF\0\0\xFF\0\0\xFF\xFF", 8)},
      // A colour palette going to grey turns into grey levels first.
      {"palette to grey",
       2,
       1,
       BitmapIndexed4,
       std::string("\x01", 1),
       std::string("\0\0\xFF\xFF\xFF\0\0\xFF", 8),
       BitmapGray1,
       BitmapGray8,
       "",
       {1, 0},
       std::string("\x1D\x4C", 2)},
      {"grey without palette to 1 bit",
       4,
       1,
       BitmapGray2,
       std::string("\x1B", 1),
       "",
       BitmapGray1,
       BitmapGray8,
       "",
       {0, 0, 1, 1},
       std::string("\x2C\xD4", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CStreamBitmap> source = Filled(c.width, c.height, c.from, c.pixels);
    if (!c.palette.empty()) {
      const bool grey = c.from == BitmapGray8;
      // Eight bytes of B, G, R, A make two entries, which is why indices 5 and 7 in the case of
      // the short palette lie past its end.
      const auto count = static_cast<uint32_t>(grey ? c.palette.size() : c.palette.size() / 4);
      source->GetPalette()->SetPalette(grey ? BitmapGray8 : BitmapBGRA, count,
                                       reinterpret_cast<const uint8_t*>(c.palette.data()));
    }
    ISmartPtr<IBitmapDataEx> converted = source->ConvertTo(c.to);
    // A wrong format ends the test here, since Indices would unpack the rows with the wrong sample
    // width.
    ASSERT_EQ(converted->GetFormat(), c.to);
    EXPECT_EQ(converted->GetWidth(), c.width);
    EXPECT_EQ(converted->GetHeight(), c.height);
    EXPECT_EQ(converted->GetPalette()->GetKind(), c.kind);
    // The uniform grey of 100 lies 15 from ramp level 85 and 70 from 170, so all four pixels get
    // index 1.
    EXPECT_EQ(Indices(converted.Get()), c.indices);
    // Sources in R, G, B order come out as B, G, R, A: the colour (10, 20, 30) is expected as 1E
    // 14 0A FF.
    EXPECT_EQ(PaletteBytes(converted.Get()), c.expected);
  }
}

TEST(StreamBitmapQuantizeTest, EmptyBitmapsConvertToEmptyBitmaps) {
  for (uint32_t to : {BitmapGray1, BitmapGray4, BitmapIndexed8}) {
    // One side of zero is enough to make a bitmap empty. With no pixels to take colours from, the
    // palette stays without entries, even for grey targets.
    ISmartPtr<IBitmapDataEx> converted = CStreamBitmap::CreateEmpty(0, 3, BitmapRGB)->ConvertTo(to);
    EXPECT_EQ(converted->GetFormat(), to);
    EXPECT_EQ(converted->GetPalette()->GetCount(), 0u);
  }
  ISmartPtr<IBitmapDataEx> converted = CStreamBitmap::CreateEmpty(4, 0, BitmapGray8)->ConvertTo(BitmapGray1);
  EXPECT_EQ(converted->GetHeight(), 0u);
}

// The quantizer holds the whole image: images past the pixel budget are refused before it runs.
TEST(StreamBitmapQuantizeTest, ImagesPastThePixelBudgetAreRefused) {
  // The limit counts pixels, not bytes: 11 x 10 = 110 is over it, while 10 x 10 is exactly 100 and
  // passes although its RGB data takes 300 bytes. Building the larger bitmaps still works; only
  // their conversion is refused.
  Filters::SetPixelLimit(100);
  ISmartPtr<CStreamBitmap> rgb = Filled(11, 10, BitmapRGB, std::string(330, '\x40'));
  ISmartPtr<CStreamBitmap> grey = Filled(11, 10, BitmapGray8, std::string(110, '\x40'));
  ISmartPtr<CStreamBitmap> within = Filled(10, 10, BitmapRGB, std::string(300, '\x40'));
  EXPECT_EQ(Testing::ErrorOf([&] { rgb->ConvertTo(BitmapIndexed8); }), ErrorOutOfMemory);
  EXPECT_EQ(Testing::ErrorOf([&] { grey->ConvertTo(BitmapGray4); }), ErrorOutOfMemory);
  EXPECT_EQ(Testing::ErrorOf([&] { within->ConvertTo(BitmapGray1); }), 0);
  // The checks above use EXPECT, which carries on after a failure, so this line is reached and
  // later tests do not inherit the limit of 100.
  Filters::SetPixelLimit(0);
}

// Black and white dots in the proportion of the grey they stand for.
TEST(StreamBitmapQuantizeTest, OneBitGreyKeepsTheMeanOfARamp) {
  const uint32_t width = 256, height = 64;
  std::string pixels;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) pixels.append(3, static_cast<char>(x));
  // Column x has grey level x in all 64 rows, so the exact mean is (0 + 255) / 2 = 127.5.
  ISmartPtr<IBitmapDataEx> bilevel = Filled(width, height, BitmapRGB, pixels)->ConvertTo(BitmapGray1);
  std::vector<uint8_t> grey(width);
  double sum = 0;
  double columns[4] = {};
  for (uint32_t y = 0; y < height; ++y) {
    bilevel->ReadGray(0, y, width, 1, grey.data(), 1);
    for (uint32_t x = 0; x < width; ++x) {
      sum += grey[x];
      // Quarter q covers levels 64q to 64q + 63, whose mean is 64q + 31.5. Cutting at mid-grey
      // without spreading the error would still pass the check of the whole image, but would give
      // quarters of 0, 0, 255 and 255.
      columns[x / 64] += grey[x];
    }
  }
  EXPECT_NEAR(sum / (width * height), 127.5, 1.0);
  // Each quarter of the ramp keeps its own mean too.
  for (int q = 0; q < 4; ++q) EXPECT_NEAR(columns[q] / (64.0 * height), q * 64 + 31.5, 2.0) << q;
}

// Each quantized format written by Save reads back, through the peer, as the colours its indices
// stand for.
TEST(StreamBitmapQuantizeTest, SavedQuantizedBitmapsReadBackAsTheirColours) {
  // ImageMagick is a declared test dependency: without it the test fails.
  ASSERT_TRUE(Testing::MagickAvailable()) << "ImageMagick is not installed";
  // 37 samples of 1, 2 or 4 bits do not fill their last byte, so a reader or writer that
  // mishandles the end of a row is noticed.
  const uint32_t width = 37, height = 11;
  std::string pixels;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The largest values are 36 x 7 = 252, 10 x 23 = 230 and 46 x 5 = 230, so no channel wraps
      // and the image stays smooth.
      pixels.push_back(static_cast<char>(x * 7));
      pixels.push_back(static_cast<char>(y * 23));
      pixels.push_back(static_cast<char>((x + y) * 5));
    }
  }
  ISmartPtr<CStreamBitmap> rgb = Filled(width, height, BitmapRGB, pixels);
  Testing::CTempFolder folder("tq-quant-save");
  const struct {
    int32_t type;
    const char* extension;
  } containers[] = {{OS::ImageFilePNG, "png"},
                    {OS::ImageFileTIFF, "tif"},
                    {OS::ImageFileBMP, "bmp"},
                    {OS::ImageFileGIF, "gif"}};
  for (uint32_t format : {BitmapGray1, BitmapGray2, BitmapGray4, BitmapIndexed1, BitmapIndexed2,
                          BitmapIndexed4, BitmapIndexed8}) {
    ISmartPtr<IBitmapDataEx> converted = rgb->ConvertTo(format);
    // The expected colours are read from the converted bitmap, not from the RGB source, so the
    // loss from quantizing plays no part and only the saving is tested.
    std::string expected;
    std::vector<uint8_t> bgra(uint64_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
      converted->ReadBGRA(0, y, width, 1, bgra.data(), nullptr);
      // ReadBGRA delivers blue first; counting down from 2 writes red, green, blue, the order of
      // the peer's raw output, and leaves alpha out.
      for (uint32_t x = 0; x < width; ++x)
        for (int c = 2; c >= 0; --c) expected.push_back(static_cast<char>(bgra[4 * x + c]));
    }
    for (const auto& container : containers) {
      SCOPED_TRACE(testing::Message() << format << " as " << container.extension);
      ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
      const int error = Testing::ErrorOf([&] { converted->Save(stream.Get(), container.type, 100); });
      // The skip leaves the whole test, not just this container. Any other error fails at the next
      // line.
      if (error == ErrorNotImplemented) GTEST_SKIP() << "the encoders are not built";
      ASSERT_EQ(error, 0);
      uint64_t size = 0;
      const uint8_t* bytes = stream->GetBuffer(size, 0);
      ASSERT_NE(bytes, nullptr);
      const std::string path = folder.Write(std::string("q.") + container.extension,
                                            std::string(reinterpret_cast<const char*>(bytes), size));
      // The suffix [0] picks the first image in the file, and rgb:- writes bare 8-bit triples to
      // standard output with no header to strip.
      const Testing::ProgramResult back =
          Testing::RunProgram({"convert", path + "[0]", "-depth", "8", "rgb:-"}, false);
      ASSERT_EQ(back.status, 0);
      // Comparing inside EXPECT_TRUE keeps 37 x 11 x 3 = 1221 raw bytes out of the failure
      // message.
      EXPECT_TRUE(back.output == expected);
    }
  }
}

}  // namespace
}  // namespace Graphics
}  // namespace TQ
