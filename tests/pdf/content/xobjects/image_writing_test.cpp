// Image XObjects written by the engine: bitmaps of every pixel format with every filter, JPEG
// and JPEG 2000 files taken as they are, re-encoding, and the PDF/A repairs; read back by the
// engine and by pdfimages, qpdf, pdftoppm and mutool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Graphics::CStreamBitmap;
using Testing::ErrorOf;
using Testing::RunProgram;

// One page of width × height points that draws image 5 over the whole page.
std::unique_ptr<CDom> PageWithImage(uint32_t width, uint32_t height, const std::string& entries = "",
                                    const std::string& data = std::string(1, '\x80')) {
  // The media box and the image matrix get the same size, so the image covers the page whatever
  // its own width and height entries say.
  const std::string w = std::to_string(width), h = std::to_string(height);
  // Objects are numbered from 1 in the order listed, which makes the image number 5, the default
  // of ImageOf. Without entries it is a 1 x 1 grey image that the default single byte fills; tests
  // take a width of 1 as the sign that a refused call changed nothing.
  return OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + w + " " + h +
          "]/Resources<</XObject<</Im 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject("q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q"),
      StreamObject(
          data, entries.empty()
                    ? "/Type/XObject/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray"
                    : "/Type/XObject/Subtype/Image" + entries),
  }));
}

// A file that cannot be opened gives an empty string, not an error, so callers check the size
// first where it matters.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives null when the object is no stream or no image. The number is valid only for a document
// built by the test, not for one that was saved and opened again; PageImage serves there.
CXOImage* ImageOf(CDom& dom, uint32_t number = 5) {
  InstallImageObjects();
  auto* stream = dynamic_cast<IStreamObject*>(dom.LoadObject(number, 0));
  return stream ? dynamic_cast<CXOImage*>(GetOrCreateImageObject(stream)) : nullptr;
}

// The image the first page draws as /Im: saving numbers the objects anew.
CXOImage* PageImage(CDom& dom) {
  IDictionary* resources = Content::Test::PageDictionary(dom, 0)->GetDictionary("Resources");
  IStreamObject* stream = resources ? resources->GetDictionary("XObject")->GetStream("Im") : nullptr;
  InstallImageObjects();
  return stream ? dynamic_cast<CXOImage*>(GetOrCreateImageObject(stream)) : nullptr;
}

std::string Saved(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  // A second handle to the same memory stream, since Save takes the IStream interface; the bytes
  // are then read through the first.
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return StreamBytes(saved.Get());
}

// Samples of every format: smooth in 8-bit formats (so that the lossy codecs keep them close),
// varied in packed ones.
std::string Pixels(uint32_t format, uint32_t width, uint32_t height) {
  const uint64_t row = CStreamBitmap::RowSize(format, width);
  std::string out(row * height, '\0');
  // The format number carries the layout: the low four bits are the bits of a channel and the next
  // four the number of channels. The checks further down take formats apart in the same way.
  const uint32_t bits = format & 0xF;
  const uint32_t channels = (format >> 4) & 0xF;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        if (bits == 8) {
          // The wave stays between 38 and 218, so no sample is cut off at 0 or 255. The shift by c
          // gives each channel a pattern of its own, and swapped channels would show.
          const double v = 128 + 90 * std::sin((x + 7.0 * c) / 6.0) * std::cos((y + 3.0 * c) / 7.0);
          // Alpha stays in steps so that a lossy mask is still close.
          out[row * y + x * channels + c] =
              static_cast<char>(static_cast<uint8_t>(c == 3 ? (x < width / 2 ? 255 : 96) : v));
        } else {
          // Reduced to the depth by the mask: with 2 bits, a sum of 7 becomes 3.
          const uint32_t v = (x / 3 + y / 2 + x * y / 11) & ((1u << bits) - 1);
          const uint64_t bit = uint64_t{x} * bits;
          // Samples are packed from the high bit down. With 2 bits, x = 5 starts at bit 10, which
          // is byte 1 with a shift of 8 - 2 - 2 = 4. The sample is joined by OR, which works
          // because the buffer starts as zeros.
          out[row * y + bit / 8] = static_cast<char>(static_cast<uint8_t>(
              static_cast<uint8_t>(out[row * y + bit / 8]) | (v << (8 - bits - bit % 8))));
        }
      }
    }
  }
  return out;
}

// With no pixels given, the bitmap gets the pattern of Pixels for its format and size. Given
// pixels must be whole rows as RowSize counts them.
ISmartPtr<CStreamBitmap> Bitmap(uint32_t format, uint32_t width, uint32_t height,
                                const std::string& pixels = std::string()) {
  const std::string bytes = pixels.empty() ? Pixels(format, width, height) : pixels;
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end; the rows are to be read from the start.
  rows->Rewind();
  return MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
}

// Entries are four bytes in the order blue, green, red, alpha. The products wrap at 256, but 37 is
// odd, so blue differs in every entry up to 256 of them; a wrong index therefore gives a wrong
// colour.
void SetBGRAPalette(CStreamBitmap* bitmap, uint32_t count) {
  std::string entries;
  for (uint32_t i = 0; i < count; ++i) {
    entries += {static_cast<char>(static_cast<uint8_t>(i * 37)),
                static_cast<char>(static_cast<uint8_t>(255 - i * 11)),
                static_cast<char>(static_cast<uint8_t>(i * 5 + 40)), '\xff'};
  }
  bitmap->SetPalette(Graphics::BitmapBGRA, count, reinterpret_cast<const uint8_t*>(entries.data()));
}

// All rows one after another, each cut to RowSize bytes. Unused bits in the last byte of a packed
// row come along, and a caller comparing exactly has to mask them.
std::string Rows(Graphics::IBitmapDataEx* raster) {
  const uint64_t row = CStreamBitmap::RowSize(raster->GetFormat(), raster->GetWidth());
  std::string out;
  for (uint32_t y = 0; y < raster->GetHeight(); ++y)
    out.append(reinterpret_cast<const char*>(raster->GetRow(static_cast<int32_t>(y))), row);
  raster->GetRow(-1);
  return out;
}

// The peak signal-to-noise ratio in decibels, over bytes. An error of 3 in every byte gives 10 *
// log10(65025 / 9) = 38.6, and one of 8 gives 30.1, just above the two bounds used below.
double Psnr(const std::string& a, const std::string& b) {
  // Different sizes give 0, which fails every bound, so no caller needs a size check of its own.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<uint8_t>(a[i]) - static_cast<double>(static_cast<uint8_t>(b[i]));
    sum += d * d;
  }
  // Equal data would divide by zero; 99 stands above every bound instead.
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// The rows of `pdfimages -list` below its two header lines, split into fields.
std::vector<std::vector<std::string>> ImageList(const std::string& path) {
  const Testing::ProgramResult list = RunProgram({"pdfimages", "-list", path}, false);
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(list.output);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    std::vector<std::string> fields;
    // The line is copied into the stream first, so the same string can then take the single words.
    for (std::istringstream row(line); row >> line;) fields.push_back(line);
    // The tests read field 2 as the type, 3 as the width, 5 as the colour, 7 as the bits of a
    // component and 8 as the encoding.
    rows.push_back(fields);
  }
  return rows;
}

// A dash stands for an entry that is missing or is not a name, so that the result can be compared
// and printed.
std::string NameEntry(IDictionary* dict, const char* key) {
  IName* name = dict->GetName(key);
  return name ? std::string(name->GetValue()) : "-";
}

// The body is a function of its own so that ErrorOf can wrap all of it: an engine error outside
// the expected refusals then ends as a failed comparison with its code. It returns void because
// the ASSERT macros leave with a plain return.
void EveryFormatAndFilter();
TEST(ImageWritingTest, EveryFormatAndFilterGivesWhatPdfimagesListsOrIsRefused) {
  const int32_t error = ErrorOf([] { EveryFormatAndFilter(); });
  EXPECT_EQ(error, 0);
}

void EveryFormatAndFilter() {
  Testing::CTempFolder folder("image-writing");
  ASSERT_TRUE(folder.Ok());
  struct Format {
    uint32_t format;
    uint32_t palette;  // BGRA entries; 0: none
    const char* colour;
    // What pdfimages is expected to list, as is the colour. The formats with alpha are listed as
    // rgb because their alpha becomes an image of its own.
    uint32_t bits;
  };
  const Format formats[] = {
      {Graphics::BitmapGray1, 0, "gray", 1},       {Graphics::BitmapIndexed1, 2, "index", 1},
      {Graphics::BitmapGray2, 0, "gray", 2},       {Graphics::BitmapGray4, 0, "gray", 4},
      {Graphics::BitmapIndexed2, 4, "index", 2},   {Graphics::BitmapIndexed4, 16, "index", 4},
      {Graphics::BitmapIndexed8, 200, "index", 8}, {Graphics::BitmapGray8, 0, "gray", 8},
      {Graphics::BitmapRGB, 0, "rgb", 8},          {Graphics::BitmapBGR, 0, "rgb", 8},
      {Graphics::BitmapRGBA, 0, "rgb", 8},         {Graphics::BitmapBGRA, 0, "rgb", 8},
      {Graphics::BitmapCMYK, 0, "cmyk", 8},
  };
  struct Kind {
    int32_t kind;
    const char* enc;
  };
  // Kinds 0 and 4 are both listed as "image", the word pdfimages has for data without an image
  // codec. Kind 7 has no word, as it is refused for every format.
  const Kind kinds[] = {{0, "image"}, {4, "image"}, {6, "ccitt"}, {8, "jpeg"}, {9, "jpx"}, {7, ""}};
  for (const Format& f : formats) {
    for (const Kind& k : kinds) {
      // A width of 45 is no multiple of 8, so that packed rows end within a byte. The size 16 is
      // there only to have the two lossy kinds refused for being under 32.
      for (uint32_t size : {45u, 16u}) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " kind " + std::to_string(k.kind) + " size " +
                     std::to_string(size));
        const uint32_t bits = f.format & 0xF;
        const bool eight = bits == 8 && f.palette == 0;
        // The rule expected of ReplaceRaster: kinds 0 and 4 take everything, kind 6 only one-bit
        // samples, kinds 8 and 9 only 8-bit samples without a palette and at least 32 pixels wide.
        const bool fits = k.kind == 0 || k.kind == 4 || (k.kind == 6 && bits == 1) ||
                          ((k.kind == 8 || k.kind == 9) && eight && size >= 32);
        // Leaves out repeated work. Kind 6 with 8-bit grey is refused at 45 only, while kind 8
        // with 8-bit grey is accepted at 45 and refused at 16.
        if (!fits && size == 16 && !(k.kind == 8 || k.kind == 9)) continue;
        if (fits && size == 16) continue;
        auto dom = PageWithImage(size, size - 3);
        CXOImage* image = ImageOf(*dom);
        ASSERT_NE(image, nullptr);
        auto bitmap = Bitmap(f.format, size, size - 3);
        if (f.palette) SetBGRAPalette(bitmap.Get(), f.palette);
        const int32_t error = ErrorOf([&] { image->ReplaceRaster(bitmap.Get(), k.kind, 92); });
        if (!fits) {
          EXPECT_EQ(error, ErrorInvalidParam);
          // A refusal leaves the image as it was.
          EXPECT_EQ(image->GetWidth(), 1u);
          // The 1 x 1 image had no filter, so one found here would have been set before the
          // refusal.
          EXPECT_EQ(image->GetDictionary()->Get("Filter"), nullptr);
          continue;
        }
        ASSERT_EQ(error, 0);
        const std::string path = folder.Write("image.pdf", Saved(*dom));
        EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);
        const auto list = ImageList(path);
        const bool alpha = f.format == Graphics::BitmapRGBA || f.format == Graphics::BitmapBGRA;
        // The alpha channel is written as a soft mask, which pdfimages lists as a second image.
        ASSERT_EQ(list.size(), alpha ? 2u : 1u);
        ASSERT_GE(list[0].size(), 9u);
        EXPECT_EQ(list[0][2], "image");
        EXPECT_EQ(list[0][5], f.colour);
        EXPECT_EQ(list[0][7], std::to_string(f.bits));
        EXPECT_EQ(list[0][8], k.enc);
        if (alpha) {
          EXPECT_EQ(list[1][2], "smask");
          EXPECT_EQ(list[1][5], "gray");
        }

        // What the file holds decodes to the bitmap's samples.
        auto reread = OpenPdf(ReadFileBytes(path));
        CXOImage* back = PageImage(*reread);
        ASSERT_NE(back, nullptr);
        ISmartPtr<Graphics::IBitmapDataEx> raster = back->GetRaster();
        std::string expected = Rows(bitmap.Get()), alphaExpected;
        // The file stores red, green, blue and keeps alpha apart, so the bitmap's bytes are put in
        // that order: a BGRA pixel 1 2 3 4 becomes 3 2 1, with 4 going to the mask. The walk steps
        // from pixel to pixel across row ends and so needs rows without padding.
        if (f.format == Graphics::BitmapBGR || f.format == Graphics::BitmapBGRA || alpha) {
          const uint32_t step = (f.format >> 4) & 0xF;
          std::string rgb;
          for (size_t i = 0; i < expected.size(); i += step) {
            const bool swap = f.format == Graphics::BitmapBGR || f.format == Graphics::BitmapBGRA;
            rgb += {expected[i + (swap ? 2 : 0)], expected[i + 1], expected[i + (swap ? 0 : 2)]};
            if (step == 4) alphaExpected.push_back(expected[i + 3]);
          }
          expected = rgb;
        }
        std::string actual = Rows(raster.Get());
        // Bits past the last pixel of a row hold nothing.
        const uint64_t rowBytes = CStreamBitmap::RowSize(raster->GetFormat(), raster->GetWidth());
        const uint64_t usedBits =
            uint64_t{raster->GetWidth()} * (raster->GetFormat() & 0xF) * ((raster->GetFormat() >> 4) & 0xF);
        // Unequal sizes skip the masking, which indexes both strings alike; the comparison below
        // then reports them.
        if (usedBits % 8 && actual.size() == expected.size()) {
          // Keeps the used high bits. For 45 one-bit pixels 5 bits of the last byte count, and
          // 0xFF00 >> 5 cut to a byte is 0xF8.
          const auto keep = static_cast<uint8_t>(0xFF00 >> (usedBits % 8));
          // Starts at the last byte of the first row and goes on by whole rows.
          for (uint64_t i = rowBytes - 1; i < actual.size(); i += rowBytes) {
            actual[i] = static_cast<char>(static_cast<uint8_t>(actual[i]) & keep);
            expected[i] = static_cast<char>(static_cast<uint8_t>(expected[i]) & keep);
          }
        }
        // The lossy kinds are held to closeness, the others to equality.
        if (k.kind == 8 || k.kind == 9) {
          EXPECT_GE(Psnr(actual, expected), 38.0);
        } else {
          EXPECT_EQ(actual, expected);
        }
        if (alpha) {
          // The mask is read back through the image it belongs to, which also shows that the two
          // are linked in the file.
          ISmartPtr<Graphics::IBitmapDataEx> mask = back->GetMaskImage()->GetRaster();
          const std::string got = Rows(mask.Get());
          if (k.kind == 8 || k.kind == 9) {
            EXPECT_GE(Psnr(got, alphaExpected), 38.0);
          } else {
            EXPECT_EQ(got, alphaExpected);
          }
        }
      }
    }
  }
}

TEST(ImageWritingTest, ColourSpacesFollowThePaletteKeysAndIntent) {
  struct Case {
    const char* name;
    uint32_t format;
    std::string grey;  // grey palette entries; empty: none
    // Whether two pixels are given the key colour and the bitmap is told of it.
    bool keyed;
    const char* space;
    const char* mask;  // "Mask" as written; "-" none
  };
  // Grey palettes are dropped only where they equal the even ramp from black to white: 00 55 aa ff
  // for 2 bits, 00 ff for 1. With 5a in place of 55, or with the ends swapped, the samples are
  // indices and the palette has to be written. The number after the base space is the highest
  // index, 3 for four entries.
  const Case cases[] = {
      {"2-bit grey ramp", Graphics::BitmapIndexed2, std::string("\x00\x55\xaa\xff", 4), false, "DeviceGray",
       "-"},
      {"2-bit grey not a ramp", Graphics::BitmapIndexed2, std::string("\x00\x5a\xaa\xff", 4), false,
       "[/Indexed /DeviceGray 3 <005aaaff>]", "-"},
      {"1-bit black and white", Graphics::BitmapIndexed1, std::string("\x00\xff", 2), false, "DeviceGray",
       "-"},
      {"1-bit white and black", Graphics::BitmapIndexed1, std::string("\xff\x00", 2), false,
       "[/Indexed /DeviceGray 1 <ff00>]", "-"},
      // A key of R 0x10, G 0x20, B 0x30 keys those channels.
      {"RGB key", Graphics::BitmapRGB, "", true, "DeviceRGB", "16 16 32 32 48 48"},
      {"grey key", Graphics::BitmapGray8, "", true, "DeviceGray", "48 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = PageWithImage(8, 8);
    CXOImage* image = ImageOf(*dom);
    std::string pixels = Pixels(c.format, 8, 8);
    // Two pixels of the key colour.
    if (c.keyed) {
      // The key is spelled as the bytes of one pixel, so its length is also the pixel size, 1 or
      // 3.
      const std::string key = c.format == Graphics::BitmapGray8 ? "\x30" : "\x10\x20\x30";
      pixels.replace(0, key.size(), key);
      // Pixel 9 of an image 8 wide is the second one in the second row, so the key is met beyond
      // the first row too.
      pixels.replace(9 * key.size(), key.size(), key);
    }
    auto bitmap = Bitmap(c.format, 8, 8, pixels);
    if (!c.grey.empty()) {
      bitmap->SetPalette(Graphics::BitmapGray8, static_cast<uint32_t>(c.grey.size()),
                         reinterpret_cast<const uint8_t*>(c.grey.data()));
    }
    // A grey key is the sample itself, 0x30 or 48. The colour key is a word with alpha on top,
    // then red, green and blue, which gives the pairs 16 16, 32 32 and 48 48 in the mask.
    if (c.keyed) bitmap->SetColorKey(c.format == Graphics::BitmapGray8 ? 0x30u : 0xFF102030u);
    bitmap->SetTransformOption(IntentSaturation);
    image->ReplaceRaster(bitmap.Get(), 4, 0);
    IDictionary* dict = image->GetDictionary();
    std::string space = NameEntry(dict, "ColorSpace");
    // An indexed space is an array, not a name. It is spelled out again as text, with the palette
    // in hexadecimal, to be compared with the table.
    if (IArray* array = dict->GetArray("ColorSpace")) {
      space = "[/Indexed /" + std::string(array->GetNameAt(1)->GetValue()) + " " +
              std::to_string(array->GetNumericAt(2)->GetInt()) + " <";
      ISmartPtr<IStream> lookup;
      array->GetStreamAt(3)->GetDecodedData(lookup, false);
      char hex[3];
      // The loop variable is unsigned so that a byte such as 0xff prints as two digits; with a
      // sign it would be widened and overrun the two that fit.
      for (unsigned char b : StreamBytes(lookup.Get())) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        space += hex;
      }
      space += ">]";
    }
    EXPECT_EQ(space, c.space);
    std::string mask = "-";
    // A colour key mask is an array of a lowest and a highest value for each component.
    if (IArray* array = dict->GetArray("Mask")) {
      mask.clear();
      for (uint32_t i = 0; i < array->GetCount(); ++i)
        mask += (i ? " " : "") + std::to_string(array->GetNumericAt(i)->GetInt());
    }
    EXPECT_EQ(mask, c.mask);
    EXPECT_EQ(NameEntry(dict, "Intent"), "Saturation");
    // The engine reads keyed pixels as transparent where the bitmap has them.
    if (c.keyed) {
      auto reread = OpenPdf(Saved(*dom));
      ISmartPtr<Graphics::IBitmapDataEx> raster = PageImage(*reread)->GetRaster();
      std::vector<uint8_t> want(4 * 64), got(4 * 64);
      // Both sides are read as BGRA, which makes transparency part of the comparison and leaves
      // the formats of the two rasters out of it.
      bitmap->ReadBGRA(0, 0, 8, 8, want.data(), nullptr);
      raster->ReadBGRA(0, 0, 8, 8, got.data(), nullptr);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(ImageWritingTest, CcittImagesDrawAlikeInBothPeers) {
  Testing::CTempFolder folder("image-ccitt");
  ASSERT_TRUE(folder.Ok());
  const uint32_t width = 45, height = 37;
  auto dom = PageWithImage(width, height);
  CXOImage* image = ImageOf(*dom);
  auto bitmap = Bitmap(Graphics::BitmapIndexed1, width, height);
  // The count of 2 is passed on its own, as the first palette byte is zero and would end a string.
  // Black then white is the even ramp, so the image is expected to be DeviceGray.
  bitmap->SetPalette(Graphics::BitmapGray8, 2, reinterpret_cast<const uint8_t*>("\x00\xff"));
  image->ReplaceRaster(bitmap.Get(), ImageFilterCCITTFax, 0);
  IDictionary* dict = image->GetDictionary();
  EXPECT_EQ(NameEntry(dict, "ColorSpace"), "DeviceGray");
  EXPECT_EQ(NameEntry(dict, "Filter"), "CCITTFaxDecode");
  IDictionary* parms = dict->GetDictionary("DecodeParms");
  ASSERT_NE(parms, nullptr);
  // A negative K means pure two-dimensional coding, known as Group 4.
  EXPECT_EQ(parms->GetNumeric("K")->GetInt(), -1);
  // The decoder takes the row length from Columns, whose default is 1728, so a width of 45 has to
  // be written.
  EXPECT_EQ(parms->GetNumeric("Columns")->GetInt(), 45);
  EXPECT_EQ(parms->GetNumeric("Rows")->GetInt(), 37);
  EXPECT_TRUE(parms->GetBoolean("BlackIs1")->GetValue());
  const std::string path = folder.Write("ccitt.pdf", Saved(*dom));

  // mutool draws one device pixel a sample; poppler's decoder gives the samples (its renderer
  // smooths images drawn at their own size).
  std::string expected, poppler;
  const std::string rows = Rows(bitmap.Get());
  const uint64_t stride = CStreamBitmap::RowSize(Graphics::BitmapGray1, width);
  // One byte for each pixel, 1 being white. Pixel 10 is in byte 1 after a shift of 7 - 2 = 5. The
  // three unused bits at the end of each row are never looked at.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      expected.push_back((rows[stride * y + x / 8] >> (7 - x % 8)) & 1 ? '\xff' : '\x00');
  ASSERT_EQ(RunProgram({"pdfimages", path, folder.File("poppler")}).status, 0);
  const std::string pbm = ReadFileBytes(folder.File("poppler-000.pbm"));
  ASSERT_GE(pbm.size(), stride * height);
  // The samples are the tail of the file, 37 rows of 6 bytes, so the header need not be parsed.
  const std::string bits = pbm.substr(pbm.size() - stride * height);
  // In a PBM file 1 is black, the reverse of the grey samples, so the two values are swapped here.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      poppler.push_back((bits[stride * y + x / 8] >> (7 - x % 8)) & 1 ? '\x00' : '\xff');
  // Compared as a truth value so that a failure does not print the binary strings.
  EXPECT_TRUE(poppler == expected);
  const std::string mupdf = folder.File("mupdf.pgm");
  // At 72 dots an inch one point is one pixel, and the page of 45 x 37 points comes out with a
  // pixel for every sample.
  ASSERT_EQ(RunProgram({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", mupdf, path}).status, 0);
  const std::string pgm = ReadFileBytes(mupdf);
  ASSERT_GT(pgm.size(), expected.size());
  // The grey file has one byte a pixel, so its last 1665 bytes are the picture.
  EXPECT_TRUE(pgm.substr(pgm.size() - expected.size()) == expected);
}

TEST(ImageWritingTest, EncodedFilesBecomeTheRawStreamByteForByte) {
  Testing::CTempFolder folder("image-files");
  ASSERT_TRUE(folder.Ok());
  const uint32_t size = 40;
  // The header takes 3 + 6 + 4 = 13 bytes, here and in the grey file. The comparison of samples at
  // the end of the loop skips as many and has to change with it.
  std::string ppm = "P6\n40 40\n255\n" + Pixels(Graphics::BitmapRGB, size, size);
  std::string pgm = "P5\n40 40\n255\n" + Pixels(Graphics::BitmapGray8, size, size);
  const std::string ppmPath = folder.Write("in.ppm", ppm);
  const std::string pgmPath = folder.Write("in.pgm", pgm);
  ASSERT_EQ(RunProgram({"cjpeg", "-quality", "80", "-outfile", folder.File("rgb.jpg"), ppmPath}).status, 0);
  ASSERT_EQ(RunProgram({"cjpeg", "-grayscale", "-outfile", folder.File("grey.jpg"), pgmPath}).status, 0);
  ASSERT_EQ(RunProgram({"opj_compress", "-i", ppmPath, "-o", folder.File("rgb.jp2")}).status, 0);
  ASSERT_EQ(RunProgram({"opj_compress", "-i", pgmPath, "-o", folder.File("grey.jp2")}).status, 0);
  struct Case {
    const char* file;
    const char* enc;
    const char* colour;
    const char* space;
  };
  const Case cases[] = {{"rgb.jpg", "jpeg", "rgb", "DeviceRGB"},
                        {"grey.jpg", "jpeg", "gray", "DeviceGray"},
                        {"rgb.jp2", "jpx", "rgb", "DeviceRGB"},
                        {"grey.jp2", "jpx", "gray", "DeviceGray"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFileBytes(folder.File(c.file));
    ASSERT_FALSE(bytes.empty());
    // An image whose entries do not fit the file: all of them are rewritten or dropped.
    auto dom =
        PageWithImage(size, size,
                      "/Width 1/Height 1/BitsPerComponent 1/ImageMask true/Decode[1 0]/Intent/Saturation"
                      "/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 1>>",
                      "");
    CXOImage* image = ImageOf(*dom);
    image->ReplaceWithEncodedImage(BytesStream(bytes).Get());
    IDictionary* dict = image->GetDictionary();
    EXPECT_EQ(NameEntry(dict, "ColorSpace"), c.space);
    // Each of these would alter how the new data is read: Decode [1 0] would invert it, and the
    // old predictor would be applied to bytes that never had one.
    for (const char* gone : {"Decode", "Intent", "DecodeParms", "ImageMask", "Mask"})
      EXPECT_EQ(dict->Get(gone), nullptr) << gone;
    const std::string path = folder.Write("out.pdf", Saved(*dom));
    EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);
    auto reread = OpenPdf(ReadFileBytes(path));
    CXOImage* back = PageImage(*reread);
    ASSERT_NE(back, nullptr);
    // Taken from the document read back, because saving has renumbered the objects and qpdf needs
    // the number in the file.
    const std::string number = std::to_string(back->GetDictionary()->GetObjNum());
    const Testing::ProgramResult raw =
        RunProgram({"qpdf", "--show-object=" + number, "--raw-stream-data", path}, false);
    // The stream is taken without undoing its filter, so equality means that the file was embedded
    // as it is and not encoded again.
    EXPECT_TRUE(raw.output == bytes) << raw.output.size() << " bytes against " << bytes.size();
    const auto list = ImageList(path);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][3], "40");
    EXPECT_EQ(list[0][5], c.colour);
    EXPECT_EQ(list[0][8], c.enc);
    // The new data is what the image draws.
    ISmartPtr<Graphics::IBitmapDataEx> raster = back->GetRaster();
    // The seventh letter of the space's name, G or R, tells which source picture the raster is
    // compared with. The bound is lower than for the engine's own encoding, as other programs made
    // these files with their own settings.
    EXPECT_GE(Psnr(Rows(raster.Get()), c.space[6] == 'G' ? pgm.substr(13) : ppm.substr(13)), 30.0);
  }

  auto dom = PageWithImage(4, 4);
  CXOImage* image = ImageOf(*dom);
  EXPECT_EQ(ErrorOf([&] { image->ReplaceWithEncodedImage(nullptr); }), ErrorInvalidParam);
  // A PPM file is a valid picture but neither JPEG nor JPEG 2000, so the error is about the format
  // and not the parameter.
  EXPECT_EQ(ErrorOf([&] { image->ReplaceWithEncodedImage(BytesStream("P6\n1 1\n255\nabc").Get()); }),
            ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { image->ReplaceRaster(nullptr, 4, 0); }), ErrorInvalidParam);
}

TEST(ImageWritingTest, EncodeChecksTheDepthAndSpaceAndSkipsWhatIsAlreadyDone) {
  std::string rgb = Pixels(Graphics::BitmapRGB, 40, 40);
  auto dom = PageWithImage(40, 40, "/Width 40/Height 40/BitsPerComponent 8/ColorSpace/DeviceRGB", rgb);
  CXOImage* image = ImageOf(*dom);
  IDictionary* dict = image->GetDictionary();
  // Four refusals on an 8-bit RGB image, among them kind 6, which needs one-bit samples. They come
  // before the successful call, which then has to find the image unharmed.
  EXPECT_EQ(ErrorOf([&] { image->Encode(4, 4, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { image->Encode(6, 0, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { image->Encode(8, 9, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { image->Encode(3, 0, 0); }), ErrorInvalidParam);
  // The first kind encodes the samples and the second is applied to the result. The Filter array
  // lists them in the order of decoding, so FlateDecode comes first.
  image->Encode(8, 4, 75);
  IArray* filters = dict->GetArray("Filter");
  ASSERT_NE(filters, nullptr);
  EXPECT_EQ(
      std::string(filters->GetNameAt(0)->GetValue()) + " " + std::string(filters->GetNameAt(1)->GetValue()),
      "FlateDecode DCTDecode");
  IArray* parms = dict->GetArray("DecodeParms");
  ASSERT_NE(parms, nullptr);
  ASSERT_EQ(parms->GetCount(), 2u);
  // The parameters go by position with the filters. FlateDecode needs none, but its empty
  // dictionary keeps the DCT parameters in the second place.
  EXPECT_EQ(parms->GetDictionaryAt(0)->GetCount(), 0u);
  IDictionary* dct = parms->GetDictionaryAt(1);
  EXPECT_EQ(dct->GetNumeric("Width")->GetInt(), 40);
  EXPECT_EQ(dct->GetNumeric("Height")->GetInt(), 40);
  EXPECT_EQ(dct->GetNumeric("Components")->GetInt(), 3);
  EXPECT_EQ(dct->GetNumeric("Quality")->GetInt(), 75);
  ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRaster();
  EXPECT_GE(Psnr(Rows(raster.Get()), rgb), 30.0);
  // Asked again for DCT, the image keeps its data as it is.
  auto* stream = static_cast<IStreamObject*>(dict);
  ISmartPtr<IStream> before;
  stream->GetRawData(before);
  const std::string raw = StreamBytes(before.Get());
  image->Encode(8, 0, 75);
  ISmartPtr<IStream> after;
  stream->GetRawData(after);
  // Equal raw bytes show that the samples did not go through the lossy codec a second time, and
  // that the outer Flate layer was left on although this call did not ask for it.
  EXPECT_EQ(StreamBytes(after.Get()), raw);

  // Samples of 16 bits are no JPEG input.
  std::string wide(40 * 40 * 6, '\x40');
  auto deep = PageWithImage(40, 40, "/Width 40/Height 40/BitsPerComponent 16/ColorSpace/DeviceRGB", wide);
  EXPECT_EQ(ErrorOf([&] { ImageOf(*deep)->Encode(8, 0, 75); }), ErrorInvalidParam);
}

TEST(ImageWritingTest, EncodeAfterReadingKeepsTheStoredSamples) {
  // The decoded raster has 8-bit colours after Decode and the palette: it is not what the
  // dictionary describes, so re-encoding takes the stored samples.
  struct Case {
    const char* name;
    std::string entries;
    std::string data;
  };
  // The data has explicit lengths, as some of it contains zero bytes. Each string fills its image
  // exactly: the 4-bit case has two rows of 4 samples, which is 2 bytes a row.
  const Case cases[] = {
      {"indexed", "/Width 4/Height 2/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 1<ff0000 0000ff>]",
       std::string("\x00\x01\x01\x00\x01\x00\x00\x01", 8)},
      {"4-bit grey with Decode", "/Width 4/Height 2/BitsPerComponent 4/ColorSpace/DeviceGray/Decode[1 0]",
       std::string("\x12\x34\xab\xcd", 4)},
      {"CMYK", "/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceCMYK",
       std::string("\x10\x20\x30\x40\xff\x00\x80\x00", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = PageWithImage(4, 2, c.entries, c.data);
    CXOImage* image = ImageOf(*dom);
    // Reading comes first on purpose, so that a decoded raster has been made by the time Encode
    // runs.
    ISmartPtr<Graphics::IBitmapDataEx> before = image->GetRaster();
    std::vector<uint8_t> want(4 * before->GetWidth() * before->GetHeight());
    before->ReadBGRA(0, 0, before->GetWidth(), before->GetHeight(), want.data(), nullptr);
    image->Encode(ImageFilterFlate, 0, 0);
    ISmartPtr<IStream> decoded;
    image->GetDictionary()->GetDOM()->DecodeStream(static_cast<IStreamObject*>(image->GetDictionary()),
                                                   decoded, false);
    // Were the raster encoded instead, Decode [1 0] would count twice: the first 4-bit sample 1 is
    // drawn as 14, and once stored as such it would be drawn as 1.
    EXPECT_EQ(StreamBytes(decoded.Get()), c.data);
    ISmartPtr<Graphics::IBitmapDataEx> after = image->GetRaster();
    std::vector<uint8_t> got(want.size());
    after->ReadBGRA(0, 0, after->GetWidth(), after->GetHeight(), got.data(), nullptr);
    // The picture must not change either, which shows that the colour space and Decode entries
    // still fit the data.
    EXPECT_EQ(got, want);
  }
}

TEST(ImageWritingTest, NewPixelsDropTheParametersOfTheOldData) {
  // A predictor for rows of three bytes, which the new rows are not.
  const std::string old = std::string("\x78\x9c\x63\x60\x60\x60\x00\x00\x00\x04\x00\x01", 12);
  auto dom = PageWithImage(45, 42,
                           "/Width 3/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode"
                           "/DecodeParms<</Predictor 15/Columns 3/Colors 1>>",
                           old);
  CXOImage* image = ImageOf(*dom);
  auto bitmap = Bitmap(Graphics::BitmapRGB, 45, 42);
  // The filter stays the same, so only the parameters can go wrong. Left in place, the predictor
  // would cut the new rows of 45 * 3 = 135 bytes into rows of three.
  image->ReplaceRaster(bitmap.Get(), ImageFilterFlate, 0);
  auto reread = OpenPdf(Saved(*dom));
  EXPECT_EQ(Rows(PageImage(*reread)->GetRaster().Get()), Rows(bitmap.Get()));
}

TEST(ImageWritingTest, StencilsGivenOneBitSamplesStayStencils) {
  // One bit a pixel makes each row one byte, so eight bytes fill the image.
  auto dom = PageWithImage(8, 8, "/Width 8/Height 8/ImageMask true/Decode[1 0]", std::string(8, '\x0f'));
  CXOImage* image = ImageOf(*dom);
  image->ReplaceRaster(Bitmap(Graphics::BitmapGray1, 8, 8).Get(), ImageFilterCCITTFax, 0);
  IDictionary* dict = image->GetDictionary();
  // A stencil only marks where to paint, so it has no colour space. Its old Decode goes too, as it
  // would invert the new samples.
  EXPECT_TRUE(image->IsImageMask());
  EXPECT_EQ(dict->Get("ColorSpace"), nullptr);
  EXPECT_EQ(dict->Get("Decode"), nullptr);
  EXPECT_EQ(NameEntry(dict, "Filter"), "CCITTFaxDecode");
  // Colour samples make it an image of its own colours.
  image->ReplaceRaster(Bitmap(Graphics::BitmapGray8, 8, 8).Get(), ImageFilterFlate, 0);
  // Eight-bit samples cannot be a stencil, so the flag has to go and a colour space has to come
  // back.
  EXPECT_FALSE(image->IsImageMask());
  EXPECT_EQ(NameEntry(dict, "ColorSpace"), "DeviceGray");
}

// Collects the code of each message in hexadecimal, separated by blanks and in the order of
// arrival, so that one string comparison checks the codes, their number and their order.
class CCodes final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    char text[8];
    std::snprintf(text, sizeof text, "%X", message->GetCode());
    codes += (codes.empty() ? "" : " ") + std::string(text);
    return true;
  }
  std::string codes;
};

TEST(ImageWritingTest, PdfaRepairsAreMadeAndReportedInOrder) {
  struct Case {
    const char* name;
    int32_t level;
    std::string entries;
    const char* codes;
    const char* gone;  // entries that must be gone, blank-separated
  };
  // Codes that recur can be matched to entries: 201B comes wherever an Interpolate is true, 201C
  // where Intent is not a known name, be it Vivid or the number 3. In the soft mask cases the
  // Interpolate is the mask's own, so its code shows that the mask was visited.
  const Case cases[] = {
      {"forbidden entries", 0x2B,
       "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/Metadata 7 0 R/Alternates[]/OPI<<>>"
       "/Interpolate true",
       "203F 2019 201A 201B", "Metadata Alternates OPI Interpolate"},
      {"image mask", 0x2B,
       "/Width 2/Height 2/ImageMask true/BitsPerComponent 8/ColorSpace/DeviceGray/Mask[0 0]",
       "2039 2038 203A", "ColorSpace Mask"},
      {"image mask of one bit", 0x2B, "/Width 2/Height 2/ImageMask true/BitsPerComponent 1", "", ""},
      {"unknown intent", 0x2B, "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/Intent/Vivid",
       "201C", "Intent"},
      {"known intent", 0x2B, "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/Intent/Perceptual",
       "", ""},
      // The soft mask is repaired before the image's intent; its own Mask (the image) is not
      // followed further.
      {"soft mask, PDF/A-2", 0x2B,
       "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/SMask 6 0 R/Intent 3", "201B 201C",
       "Intent"},
      {"soft mask, PDF/A-1", 0x1B,
       "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/SMask 6 0 R/SMaskInData 1",
       "201B 2021 2021 2021", "SMask SMaskInData"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data(4, '\x80');
    // The image is object 5 again, with the soft mask as 6 and the metadata as 7; a case uses
    // those two only if its entries refer to them. No page draws the image, as the conversion is
    // called on it directly.
    auto dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 2 2]>>",
        StreamObject(""),
        StreamObject(data, "/Type/XObject/Subtype/Image" + c.entries),
        // Its mask names the image again.
        StreamObject(std::string(4, '\xff'),
                     "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray"
                     "/Interpolate true/SMask 5 0 R"),
        StreamObject("<x:xmpmeta/>", "/Type/Metadata/Subtype/XML"),
    }));
    CXOImage* image = ImageOf(*dom);
    // Declared before the context, which is given its address and so must not outlive it.
    CCodes codes;
    CConvert2PDFAContext context(c.level, 0, &codes);
    image->ConvertToPDFA(&context);
    EXPECT_EQ(codes.codes, c.codes);
    std::istringstream gone(c.gone);
    // An empty list yields no key, and such a case checks the codes only.
    for (std::string key; gone >> key;) EXPECT_EQ(image->GetDictionary()->Get(key), nullptr) << key;
    // A stencil has one bit a sample, so the 8 in this case has to be corrected and not just
    // removed.
    if (std::string(c.name) == "image mask")
      EXPECT_EQ(image->GetDictionary()->GetNumeric("BitsPerComponent")->GetInt(), 1);
  }

  // PDF/A-1 has no JPEG 2000: such data becomes JPEG.
  for (int32_t level : {0x1B, 0x2B}) {
    SCOPED_TRACE(level);
    auto dom = PageWithImage(40, 40);
    CXOImage* image = ImageOf(*dom);
    // JPEG 2000 data made by the engine itself, so the conversion starts from an image that is in
    // order at the second level.
    image->ReplaceRaster(Bitmap(Graphics::BitmapRGB, 40, 40).Get(), ImageFilterJPX, 90);
    CCodes codes;
    CConvert2PDFAContext context(level, 0, &codes);
    image->ConvertToPDFA(&context);
    EXPECT_EQ(codes.codes, level == 0x1B ? "2023" : "");
    // The filter is compared as well as the code, since a repair could be reported without being
    // made.
    EXPECT_EQ(image->GetFilter(), level == 0x1B ? ImageFilterDCT : ImageFilterJPX);
    // At the first level the samples have been through two lossy codecs, hence the lower bound of
    // 30.
    EXPECT_GE(Psnr(Rows(image->GetRaster().Get()), Pixels(Graphics::BitmapRGB, 40, 40)), 30.0);
  }
  // The document is a temporary that lives until the end of the full expression, which includes
  // the call.
  EXPECT_EQ(ErrorOf([&] { ImageOf(*PageWithImage(2, 2))->ConvertToPDFA(nullptr); }), ErrorInvalidParam);
}

TEST(ImageWritingTest, HostileSizesAreRefusedWithoutAllocating) {
  // 65535 × 65535 pixels of ten bytes: decoding and re-encoding stop at the size.
  auto dom = PageWithImage(
      10, 10, "/Width 65535/Height 65535/BitsPerComponent 8/ColorSpace/DeviceRGB/Filter/FlateDecode",
      std::string("x\x9c\x03\x00\x00\x00\x00\x01", 8) + "xx");
  CXOImage* image = ImageOf(*dom);
  // Decoded, this would be 65535 * 65535 * 3 bytes, nearly 13 GB. Which error is given is left
  // open; it only has to be one.
  EXPECT_NE(ErrorOf([&] { image->GetRaster(); }), 0);
  EXPECT_NE(ErrorOf([&] { image->Encode(ImageFilterDCT, 0, 50); }), 0);

  // A bitmap of that size over ten bytes is refused before anything changes.
  auto page = PageWithImage(10, 10);
  CXOImage* target = ImageOf(*page);
  // The large size needs 4,294,836,225 bytes, just under the 32-bit limit. The small one needs
  // 4096, which is an ordinary amount, so there it is the shortage of data that has to be noticed.
  for (uint32_t size : {65535u, 64u}) {
    SCOPED_TRACE(size);
    ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
    rows->Write("0123456789", 10);
    auto bitmap = MakeRef<CStreamBitmap>(rows.Get(), size, size, Graphics::BitmapGray8);
    EXPECT_NE(ErrorOf([&] { target->ReplaceRaster(bitmap.Get(), ImageFilterFlate, 0); }), 0);
    // The same image serves both sizes, so the first refusal must leave it whole for the second.
    EXPECT_EQ(target->GetWidth(), 1u);
    // The old data has to be there still, not just the old width entry: the image is decoded again
    // to show it.
    EXPECT_EQ(target->GetRaster()->GetWidth(), 1u);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
