// Engine bitmaps written as image files through the imaging library, read back by the peers that
// know each container (convert, pngcheck, tiffinfo).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Graphics {
namespace {

using Testing::CTempFolder;
using Testing::ErrorOf;
using Testing::ProgramResult;
using Testing::RunProgram;

// `command -v` exits with 0 only when the shell can resolve the name, so a test can skip itself
// when a peer is not installed. The name is pasted into the shell command unquoted, so pass a
// plain program name.
bool Have(const char* program) {
  return RunProgram({"sh", "-c", std::string("command -v ") + program}).status == 0;
}

// A bitmap of `format` with a pattern over every sample value and, for indexed formats, a palette;
// `rgba` receives what each pixel shows.
ISmartPtr<CStreamBitmap> MakeBitmap(uint32_t format, uint32_t width, uint32_t height, std::string* rgba,
                                    uint32_t seed = 0) {
  ISmartPtr<CStreamBitmap> bitmap = CStreamBitmap::CreateEmpty(width, height, format);
  // 200 dots per inch is the resolution the PNG and TIFF tests look for: 200 / 0.0254 is about
  // 7874 pixels per metre in PNG, and TIFF states the 200 directly.
  bitmap->SetResolutionExact(200);
  // The low four bits of a packed format code are its bits per pixel. For the other formats the
  // next four bits count the components, so 0x448 gives 4.
  const uint32_t bits = format & 0xF;
  // This relies on the order of the codes: the grey and indexed formats must sort below BitmapRGB.
  // The 0x200 bit is taken to mean a palette only within that range.
  const bool packed = format < BitmapRGB;
  const bool indexed = (format & 0x200) != 0 && packed;
  uint8_t palette[256 * 4];
  if (indexed) {
    for (uint32_t i = 0; i < (1u << bits); ++i) {
      // Entries are stored blue first. The products wrap at 256, so entry 5 has blue 265 - 256 =
      // 9, and because 53 is odd no two of 256 entries share a blue value.
      palette[4 * i] = static_cast<uint8_t>(i * 53), palette[4 * i + 1] = static_cast<uint8_t>(i * 91 + 3);
      palette[4 * i + 2] = static_cast<uint8_t>(i * 37 + 11), palette[4 * i + 3] = 255;
    }
    bitmap->GetPalette()->SetPalette(BitmapBGRA, 1u << bits, palette);
  }
  // Filling with 0xff makes every pixel opaque in advance, since the packed branch below writes
  // only the three colour bytes.
  if (rgba) rgba->assign(size_t{width} * height * 4, '\xff');
  const uint32_t components = packed ? 1 : (format >> 4) & 0xF;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    // Packed samples are ORed into the row, so it has to start at zero. This also leaves the
    // unused bits of a last, partly filled byte at zero.
    std::memset(row, 0, CStreamBitmap::RowSize(format, width));
    for (uint32_t x = 0; x < width; ++x) {
      // The steps 7 and 13 change the value along both axes, and each seed shifts the whole
      // pattern by 31, so chained bitmaps can differ in content.
      const uint32_t v = (x * 7 + y * 13 + seed * 31) & 0xFF;
      uint8_t* e = rgba ? reinterpret_cast<uint8_t*>(rgba->data()) + (size_t{y} * width + x) * 4 : nullptr;
      if (packed) {
        const uint32_t s = v & ((1u << bits) - 1);
        const uint32_t bit = x * bits;
        // Samples are packed from the high bit down. With 4 bits, pixel 0 is shifted by 4 into the
        // high half of byte 0, and pixel 1 by 8 - 4 - 4 = 0 into the low half.
        row[bit / 8] |= static_cast<uint8_t>(s << (8 - bits - bit % 8));
        if (!e) continue;
        if (indexed) {
          // The palette holds blue, green, red, while the expected bytes are red, green, blue, so
          // the first and third are swapped.
          e[0] = palette[4 * s + 2], e[1] = palette[4 * s + 1], e[2] = palette[4 * s];
        } else {
          // The sample is stretched to the full 8-bit range: a 2-bit 2 becomes 2 * 255 / 3 = 170,
          // and the highest sample of any depth becomes 255.
          e[0] = e[1] = e[2] = static_cast<uint8_t>(s * 255 / ((1u << bits) - 1));
        }
        continue;
      }
      uint8_t* p = row + x * components;
      const uint8_t r = static_cast<uint8_t>(v), g = static_cast<uint8_t>(255 - v),
                    b = static_cast<uint8_t>(x * 9 + y);
      // Alpha stays between 192 and 255, so no pixel is fully transparent and the colour of each
      // one still counts in a comparison.
      const uint8_t a = static_cast<uint8_t>(255 - (x & 0x3F));
      // CMYK is kept out of the blue-first test, so its four samples go in as r, g, b, a. What
      // `rgba` receives for it is therefore not the colour it shows.
      const bool bgr = (format & 0x800) != 0 && format != BitmapCMYK;
      p[0] = bgr ? b : r, p[1] = g, p[2] = bgr ? r : b;
      if (components == 4) p[3] = a;
      if (e) e[0] = r, e[1] = g, e[2] = b, e[3] = components == 4 ? a : 255;
    }
    bitmap->PutRow(y);
  }
  // -1 is not a row. Each loop that walks rows with GetRow in these tests is followed by this
  // call, after the last row is done with.
  bitmap->GetRow(-1);
  return bitmap;
}

// Encodes into memory and returns the bytes, checking that the count EncodeBitmap reports is the
// size of the stream. The check is an EXPECT because a gtest ASSERT cannot be used in a function
// that returns a value.
std::string Encode(CWICLibrary& library, IBitmapDataEx* bitmap, int32_t type, int32_t quality = 90) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  const uint64_t bytes = library.EncodeBitmap(bitmap, stream.Get(), type, quality);
  std::string data(stream->GetSize(), '\0');
  // Encoding leaves the stream positioned after what it wrote, so it is rewound before the bytes
  // are read back.
  stream->Rewind();
  stream->Read(data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(bytes, data.size());
  return data;
}

// Gives 8-bit R, G, B, A as convert reads the file. A failed convert gives an empty string, which
// never equals the expected pixels and so shows up as a mismatch.
std::string MagickRgba(const std::string& file) {
  const ProgramResult r = RunProgram({"convert", file, "-depth", "8", "rgba:-"}, false);
  return r.status == 0 ? r.output : std::string();
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; ++at) ++n;
  return n;
}

// BitmapCMYK is left out because the expected pixels from MakeBitmap do not describe it.
const uint32_t kCodes[] = {BitmapGray1,    BitmapGray2,    BitmapGray4,    BitmapGray8,
                           BitmapIndexed1, BitmapIndexed2, BitmapIndexed4, BitmapIndexed8,
                           BitmapRGB,      BitmapRGBA,     BitmapBGR,      BitmapBGRA};

// Every engine format comes back pixel for pixel from the lossless containers.
TEST(WICEncodeTest, LosslessContainersKeepEveryFormat) {
  if (!Have("convert")) GTEST_SKIP() << "convert is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  for (int32_t type : {OS::ImageFilePNG, OS::ImageFileBMP, OS::ImageFileTIFF}) {
    for (uint32_t code : kCodes) {
      SCOPED_TRACE(std::to_string(type) + " " + std::to_string(code));
      std::string rgba;
      // A width of 21 makes rows of 1, 2 and 4 bits end inside a byte: 21 one-bit samples fill two
      // bytes and five bits of a third. Mistakes in row padding then show.
      ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(code, 21, 6, &rgba);
      const std::string data = Encode(library, bitmap.Get(), type);
      // The name has no extension, so convert has to recognise the container from its content.
      const std::string path = folder.Write("f" + std::to_string(type), data);
      EXPECT_TRUE(MagickRgba(path) == rgba);
      // Our own decoder reads the same pixels (PNG always; the others once their decoders are there).
      ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
      stream->Write(data.data(), static_cast<uint32_t>(data.size()));
      stream->Rewind();
      ISmartPtr<IBitmapDataEx> back;
      const EngineErrorCode error = ErrorOf([&] { back = library.DecodeStream(stream.Get(), nullptr); });
      if (type == OS::ImageFilePNG) ASSERT_EQ(0, error);
      // For BMP and TIFF an error from the library's own decoder only ends this case, as convert
      // has already checked the file. PNG has to decode.
      if (error != 0) continue;
      ASSERT_EQ(21u, back->GetWidth());
      ASSERT_EQ(6u, back->GetHeight());
      if (back->GetFormat() == BitmapRGBA) {  // alpha kept: the samples as they are
        // Rows are gathered one by one, 21 * 4 bytes each, so any padding after the pixels stays
        // out of the comparison.
        std::string rows;
        for (uint32_t y = 0; y < 6; ++y)
          rows.append(reinterpret_cast<const char*>(back->GetRow(static_cast<int32_t>(y))), 21 * 4);
        back->GetRow(-1);
        // The TIFF reader still rounds straight alpha through premultiplied samples; convert's
        // reading above holds the TIFF file itself exact.
        if (type != OS::ImageFileTIFF) EXPECT_TRUE(rows == rgba);
        continue;
      }
      // The decoded format may differ from the source format, so both bitmaps are read through
      // ReadBGRA and compared in that common layout.
      std::string want(21 * 6 * 4, '\0'), got(21 * 6 * 4, '\0');
      bitmap->ReadBGRA(0, 0, 21, 6, reinterpret_cast<uint8_t*>(want.data()), nullptr);
      back->ReadBGRA(0, 0, 21, 6, reinterpret_cast<uint8_t*>(got.data()), nullptr);
      EXPECT_TRUE(want == got) << back->GetFormat();
    }
  }
}

// pngcheck: a palette bitmap keeps its palette, a grey one without a palette has none, resolution.
TEST(WICEncodeTest, PngPaletteGreyAndResolution) {
  if (!Have("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  struct Case {
    // `ihdr` is the wording pngcheck prints for the header. It gives the depth per sample for grey
    // and palette images but per pixel for colour, hence 32-bit for four 8-bit channels.
    uint32_t code;
    const char* ihdr;
    bool plte;
  };
  for (const Case& c :
       {Case{BitmapIndexed8, "8-bit palette", true}, Case{BitmapGray8, "8-bit grayscale", false},
        Case{BitmapGray1, "1-bit grayscale", false}, Case{BitmapBGRA, "32-bit RGB+alpha", false}}) {
    ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(c.code, 10, 4, nullptr);
    const std::string path = folder.Write("p.png", Encode(library, bitmap.Get(), OS::ImageFilePNG));
    const ProgramResult check = RunProgram({"pngcheck", "-v", path});
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find(c.ihdr)) << check.output;
    // Tested in both directions: a palette chunk has to be present for the indexed bitmap and
    // absent for the others.
    EXPECT_EQ(c.plte, check.output.find("PLTE") != std::string::npos) << check.output;
    EXPECT_NE(std::string::npos, check.output.find("7874 pixels/meter")) << check.output;  // 200 dpi
  }
}

// TIFF writes the chain a page each: Group 4 for 1-bit grey, Deflate otherwise. A chain that comes
// back to a bitmap already written ends there; PNG writes only the first bitmap.
TEST(WICEncodeTest, ChainsBecomePagesOnlyInTiff) {
  if (!Have("tiffinfo") || !Have("identify")) GTEST_SKIP() << "tiffinfo or identify is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  // The three pages differ in size, format and seed. Only the first is 1-bit grey, so the expected
  // counts are one Group 4 page and two Deflate pages.
  ISmartPtr<CStreamBitmap> first = MakeBitmap(BitmapGray1, 40, 8, nullptr);
  ISmartPtr<CStreamBitmap> second = MakeBitmap(BitmapGray8, 12, 5, nullptr, 1);
  ISmartPtr<CStreamBitmap> third = MakeBitmap(BitmapRGB, 9, 9, nullptr, 2);
  first->SetAttachment(second.Get());
  second->SetAttachment(third.Get());
  const std::string tiff = folder.Write("c.tif", Encode(library, first.Get(), OS::ImageFileTIFF));
  ProgramResult info = RunProgram({"tiffinfo", tiff});
  EXPECT_EQ(3u, Count(info.output, "TIFF Directory")) << info.output;
  EXPECT_EQ(1u, Count(info.output, "CCITT Group 4")) << info.output;
  EXPECT_EQ(2u, Count(info.output, "Deflate")) << info.output;
  EXPECT_EQ(3u, Count(info.output, "Resolution: 200, 200 pixels/inch")) << info.output;
  const std::string png = folder.Write("c.png", Encode(library, first.Get(), OS::ImageFilePNG));
  // identify prints the format once for each image it finds, so a single "40x8;" shows both the
  // size and that nothing else was written.
  EXPECT_EQ("40x8;", RunProgram({"identify", "-format", "%wx%h;", png}).output);
  // A cycle: third leads back to second.
  third->SetAttachment(second.Get());
  // The loop runs between second and third and never returns to first, so comparing each bitmap
  // with the head of the chain alone would not end the walk.
  const std::string cycle = folder.Write("cycle.tif", Encode(library, first.Get(), OS::ImageFileTIFF));
  info = RunProgram({"tiffinfo", cycle});
  EXPECT_EQ(3u, Count(info.output, "TIFF Directory")) << info.output;
  third->SetAttachment(nullptr);  // the cycle would hold the bitmaps alive
}

// JPEG: quality 90 stays close to the source and 20 is smaller; CMYK and grey keep their components.
TEST(WICEncodeTest, JpegQuality) {
  if (!Have("convert")) GTEST_SKIP() << "convert is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  ISmartPtr<CStreamBitmap> bitmap = CStreamBitmap::CreateEmpty(96, 64, BitmapRGB);
  std::string rgba(96 * 64 * 4, '\xff');
  for (uint32_t y = 0; y < 64; ++y) {
    uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < 96; ++x) {
      // The channels reach at most 190, 189 and 158, so none wraps and the picture is a smooth
      // gradient. The pattern of MakeBitmap has sharp jumps, which JPEG keeps poorly.
      const uint8_t c[3] = {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 3),
                            static_cast<uint8_t>(x + y)};
      std::memcpy(row + 3 * x, c, 3);
      std::memcpy(&rgba[(y * 96 + x) * 4], c, 3);
    }
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  const std::string q90 = Encode(library, bitmap.Get(), OS::ImageFileJPEG, 90);
  const std::string q20 = Encode(library, bitmap.Get(), OS::ImageFileJPEG, 20);
  EXPECT_LT(q20.size(), q90.size());
  const std::string got = MagickRgba(folder.Write("q90.jpg", q90));
  // The loop below indexes both strings with the same position, so a size mismatch has to stop the
  // test here.
  ASSERT_EQ(rgba.size(), got.size());
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double d = static_cast<uint8_t>(got[i]) - static_cast<double>(static_cast<uint8_t>(rgba[i]));
    sum += d * d;
  }
  // Peak signal-to-noise ratio in decibels. Opaque alpha adds no error, so only three of every
  // four bytes are counted. 38 dB allows a mean squared error of about 10, or some 3 levels per
  // sample. The floor of 1.0 avoids dividing by zero on an exact match.
  EXPECT_GE(10 * std::log10(255.0 * 255.0 * (got.size() * 3 / 4) / std::max(sum, 1.0)), 38.0);
  ISmartPtr<CStreamBitmap> cmyk = MakeBitmap(BitmapCMYK, 8, 8, nullptr);
  const std::string path = folder.Write("c.jpg", Encode(library, cmyk.Get(), OS::ImageFileJPEG));
  EXPECT_EQ("CMYK", RunProgram({"identify", "-format", "%[colorspace]", path}).output);
}

// GIF: palette and grey bitmaps keep their samples; colour comes down to one map of 256 colours.
TEST(WICEncodeTest, GifColourMaps) {
  if (!Have("giftext") || !Have("convert")) GTEST_SKIP() << "giftext or convert is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  // Neither format can show more than 256 colours, so one GIF colour map holds them all and an
  // exact match can be required.
  for (uint32_t code : {BitmapIndexed4, BitmapGray8}) {
    std::string rgba;
    ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(code, 17, 5, &rgba);
    EXPECT_TRUE(MagickRgba(folder.Write("p.gif", Encode(library, bitmap.Get(), OS::ImageFileGIF))) == rgba)
        << code;
  }
  std::string rgba;
  // All 2048 pixels of this pattern have different colours, so the encoder has to reduce them to
  // fit a single map.
  ISmartPtr<CStreamBitmap> colour = MakeBitmap(BitmapRGB, 64, 32, &rgba);
  const std::string path = folder.Write("c.gif", Encode(library, colour.Get(), OS::ImageFileGIF));
  const ProgramResult text = RunProgram({"giftext", path});
  ASSERT_EQ(0, text.status) << text.output;
  // One image means the colours were reduced, not spread over several frames with a map each.
  EXPECT_EQ(1u, Count(text.output, "Image #")) << text.output;
  EXPECT_NE(std::string::npos, text.output.find("BitsPerPixel = 8")) << text.output;
  const std::string got = MagickRgba(path);
  ASSERT_EQ(rgba.size(), got.size());
  double sum = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double d = static_cast<uint8_t>(got[i]) - static_cast<double>(static_cast<uint8_t>(rgba[i]));
    sum += d * d;
  }
  // All four bytes of a pixel are counted here, alpha included. 22 dB allows a mean squared error
  // of about 410, or some 20 levels per byte, which leaves room for the reduction to 256 colours.
  EXPECT_GE(10 * std::log10(255.0 * 255.0 * got.size() / std::max(sum, 1.0)), 22.0);
}

// The alpha PNG holds the bitmap's grey samples as its opacity.
TEST(WICEncodeTest, AlphaPngHoldsTheSamples) {
  if (!Have("convert")) GTEST_SKIP() << "convert is not installed";
  CWICLibrary library;
  CTempFolder folder("wicenc");
  for (uint32_t code : {BitmapGray8, BitmapGray4}) {
    // Taller than one band of rows.
    ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(code, 7, 450, nullptr);
    // ReadGray gives one byte per pixel for the 4-bit bitmap too, the same layout convert writes
    // below, so the two compare directly.
    std::string samples(7 * 450, '\0');
    bitmap->ReadGray(0, 0, 7, 450, reinterpret_cast<uint8_t*>(samples.data()), 1);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    const uint64_t bytes = library.EncodeAlphaPNG(bitmap.Get(), stream.Get());
    ASSERT_EQ(bytes, stream->GetSize());
    std::string data(bytes, '\0');
    stream->Rewind();
    stream->Read(data.data(), static_cast<uint32_t>(bytes));
    const std::string path = folder.Write("a.png", data);
    // `-alpha extract` turns the opacity into a grey image, so the output is one byte per pixel
    // whatever colour the file carries.
    const ProgramResult alpha =
        RunProgram({"convert", path, "-alpha", "extract", "-depth", "8", "gray:-"}, false);
    EXPECT_TRUE(alpha.output == samples);
  }
  ISmartPtr<CStreamBitmap> colour = MakeBitmap(BitmapRGB, 2, 2, nullptr);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  // A colour bitmap has no grey samples to use and is refused for its format, while a null bitmap
  // is refused as a parameter.
  EXPECT_EQ(ErrorOf([&] { library.EncodeAlphaPNG(colour.Get(), stream.Get()); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { library.EncodeAlphaPNG(nullptr, stream.Get()); }), ErrorInvalidParam);
}

// Arguments EncodeBitmap refuses: a negative quality as well as one above 100.
TEST(WICEncodeTest, RefusedArguments) {
  CWICLibrary library;
  ISmartPtr<CStreamBitmap> bitmap = MakeBitmap(BitmapRGB, 2, 2, nullptr);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  struct Case {
    const char* name;
    IBitmapDataEx* bitmap;
    IStream* stream;
    int32_t type;
    int32_t quality;
  };
  // Each case spoils one argument and keeps the others usable, so the error can only come from
  // that argument. The quality cases use JPEG.
  const Case kCases[] = {
      {"no bitmap", nullptr, stream.Get(), OS::ImageFilePNG, 50},
      {"no stream", bitmap.Get(), nullptr, OS::ImageFilePNG, 50},
      {"quality 101", bitmap.Get(), stream.Get(), OS::ImageFileJPEG, 101},
      {"quality -1", bitmap.Get(), stream.Get(), OS::ImageFileJPEG, -1},
      {"type 0", bitmap.Get(), stream.Get(), 0, 50},
      {"type 7", bitmap.Get(), stream.Get(), 7, 50},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { library.EncodeBitmap(c.bitmap, c.stream, c.type, c.quality); }),
              ErrorInvalidParam);
  }
  // All cases with a stream share this one, so its zero size shows that no refused call wrote
  // anything before failing.
  EXPECT_EQ(0u, stream->GetSize());
}

}  // namespace
}  // namespace TQ::Graphics
