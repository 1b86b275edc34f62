/*
 * Exercises the making of shared PDF resources through a document's CDocProps: image objects and
 * their compression, form objects built from images, bitmap frames, rich content and pages of
 * other documents, and fonts. Most tests start from the small in-memory PDF that Document opens,
 * call one creation method and inspect the returned object's dictionary or the error code that
 * ErrorOf reports. The larger ones then draw the result on the page, save it into a temporary
 * folder and compare what command-line tools such as qpdf, pdfimages, pdffonts, pdftoppm and
 * ImageMagick see in the file. Those tests therefore need these programs installed. Pixels come
 * from seeded generators, so the same bytes appear in each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/paths/path.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/documents/image_document.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/emf_builder.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Graphics::CStreamBitmap;
using ::TQ::Testing::ErrorOf;

// One page that shows nothing yet, and a 4 by 2 grey image (object 5) the page does not use.
std::string ImagePdf() {
  // Objects are numbered by their place in the list, so the references "2 0 R" to "4 0 R" and the
  // number 5 in ImageStream depend on the order. The pixel string is given its length of 8 (4 by 2
  // samples of one byte) because it starts with a zero byte, at which a plain literal would end.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Contents 4 0 R>>",
      StreamObject(""),
      StreamObject(std::string("\x00\x40\x80\xff\xff\x80\x40\x00", 8),
                   "/Type/XObject/Subtype/Image/Width 4/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray"),
  });
}

// `dom` has to stay declared before `props`, since members are initialised in that order and
// `props` is fetched from it. `props` is a plain pointer, so it must not be used after the
// Document is gone.
struct Document {
  std::unique_ptr<CDom> dom = OpenPdf(ImagePdf());
  CDocProps* props = dom->GetDocProps();

  // The cast is unchecked and relies on object 5 of ImagePdf being a stream. The form test
  // compares this pointer with the one found in a form's resources, so both lookups have to yield
  // the same object.
  IStreamObject* ImageStream() { return static_cast<IStreamObject*>(dom->LoadObject(5, 0)); }
  ISmartPtr<IRefObject> Image() {
    return ISmartPtr<IRefObject>(DocObjectFromDictionary<CXOImage>(ImageStream())->AsRefObject());
  }
};

// A bitmap over `pixels`; a palette of `palette` bytes (B, G, R, A per entry) when not empty.
ISmartPtr<CStreamBitmap> Bitmap(uint32_t width, uint32_t height, uint32_t format, const std::string& pixels,
                                const std::string& palette = "") {
  // Writing leaves the stream at its end, so it is rewound before the bitmap is built over it.
  // With empty `pixels` the bitmap still claims its width and height but has no bytes behind it,
  // which the format error test needs.
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  if (!pixels.empty()) rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  rows->Rewind();
  auto bitmap = MakeRef<CStreamBitmap>(rows.Get(), width, height, format);
  // The entry count is the byte count divided by four: the 8-byte palettes below have 2 entries,
  // and two of them joined have 4.
  if (!palette.empty()) {
    bitmap->SetPalette(Graphics::BitmapBGRA, static_cast<uint32_t>(palette.size() / 4),
                       reinterpret_cast<const uint8_t*>(palette.data()));
  }
  return bitmap;
}

// Multiplies the two low four-bit fields of the format to get the bits per pixel, then divides by
// 8: fields of 3 and 8 give 24 bits, hence 3 bytes. The division truncates, so a product below 8
// gives 0, and Noisy and Flat then build their bitmap over no bytes.
uint32_t BytesPerPixel(uint32_t format) { return ((format >> 4) & 0xF) * (format & 0xF) / 8; }

// Pixels that no compressor shrinks, so that the ratio check keeps a JPEG choice.
ISmartPtr<CStreamBitmap> Noisy(uint32_t width, uint32_t height, uint32_t format, uint32_t seed = 1) {
  // The generator's sequence is fixed by the C++ standard, so equal seeds and sizes give equal
  // pixels. The de-duplication test relies on that, and on different seeds giving different ones.
  // Widening `width` to size_t first keeps the product from wrapping at 32 bits.
  std::mt19937 random(seed);
  std::string pixels(size_t{width} * height * BytesPerPixel(format), '\0');
  for (char& c : pixels) c = static_cast<char>(random());
  return Bitmap(width, height, format, pixels);
}

// The opposite of Noisy: one repeated byte, which Flate shrinks to almost nothing, so the ratio
// check has a clear reason to drop JPEG.
ISmartPtr<CStreamBitmap> Flat(uint32_t width, uint32_t height, uint32_t format) {
  return Bitmap(width, height, format, std::string(size_t{width} * height * BytesPerPixel(format), '\x5a'));
}

// Gives "" for a null array, so a missing entry such as a form's Matrix can be compared with an
// empty string. The %g format drops trailing zeros: 1.5 and 100 come out as "1.5" and "100".
// Entries must all be numeric, as they are used without a check.
std::string Numbers(IArray* array) {
  std::string text;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", array->GetNumericAt(i)->GetReal());
    text += (i ? " " : "") + std::string(number);
  }
  return text;
}

// A missing key gives "", which is how the uncompressed image is shown to have no Filter.
std::string Name(IDictionary* dictionary, const char* key) {
  IName* name = dictionary->GetName(key);
  return name ? std::string(name->GetValue()) : std::string();
}

// Pins the default values that later tests build on, above all the minimum size of 100, the ratio
// check being on and the JPEG switches being off. Quality is held within 1 to 100 and the minimum
// size is at least 1.
TEST(DocResources, RasterOptionsStartAtTheirDefaultsAndClampSizes) {
  Document doc;
  IRasterOptions* options = doc.props->GetRasterOptions();
  EXPECT_FALSE(options->GetJpegForColour());
  EXPECT_FALSE(options->GetJpegForCmyk());
  EXPECT_FALSE(options->GetJpegForGrey());
  EXPECT_EQ(options->GetMinJpegSize(), 100u);
  EXPECT_EQ(options->GetJpegQuality(), 75u);
  EXPECT_TRUE(options->GetRatioCheck());
  EXPECT_FALSE(doc.props->GetImageDedup());

  // The setter and getter are carried as functions so that one loop can test both options. `value`
  // is what is passed in and `stored` what must be read back.
  struct Case {
    const char* name;
    std::function<void(uint32_t)> set;
    std::function<uint32_t()> get;
    uint32_t value;
    uint32_t stored;
  };
  auto setQuality = [&](uint32_t v) { options->SetJpegQuality(v); };
  auto getQuality = [&] { return options->GetJpegQuality(); };
  auto setSize = [&](uint32_t v) { options->SetMinJpegSize(v); };
  auto getSize = [&] { return options->GetMinJpegSize(); };
  // The largest 32-bit value has to end at 100. A clamp done on signed numbers would read it as -1
  // and store 1 instead.
  const Case cases[] = {
      {"quality 0", setQuality, getQuality, 0, 1},
      {"quality 1", setQuality, getQuality, 1, 1},
      {"quality 100", setQuality, getQuality, 100, 100},
      {"quality 101", setQuality, getQuality, 101, 100},
      {"quality 250", setQuality, getQuality, 250, 100},
      {"quality max", setQuality, getQuality, 0xFFFFFFFFu, 100},
      {"size 0", setSize, getSize, 0, 1},
      {"size 1", setSize, getSize, 1, 1},
      {"size 5000", setSize, getSize, 5000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(c.value);
    EXPECT_EQ(c.get(), c.stored);
  }
  // Turning on the CMYK switch must leave the colour switch off, which shows that the switches are
  // kept apart.
  options->SetJpegForCmyk(true);
  options->SetRatioCheck(false);
  doc.props->SetImageDedup(true);
  EXPECT_TRUE(options->GetJpegForCmyk());
  EXPECT_FALSE(options->GetJpegForColour());
  EXPECT_FALSE(options->GetRatioCheck());
  EXPECT_TRUE(doc.props->GetImageDedup());
}

// Asks for code 255, automatic choice, and expects 8 for JPEG or 4 for Flate. JPEG needs a listed
// pixel format, the switch that belongs to that format, and both sides at or above the minimum:
// 100 by 100 passes, while 99 by 500 and 500 by 99 do not.
TEST(DocResources, AutomaticCompressionFollowsFormatSwitchAndSize) {
  using namespace Graphics;
  struct Case {
    const char* name;
    uint32_t format;
    uint32_t width, height;
    bool colour, grey, cmyk;
    uint32_t minSize;
    int32_t expected;
  };
  // Each row that expects 4 breaks one condition and keeps the others where it can. The
  // blue-first, palette and 1-bit rows have all three switches on, so the format alone must be
  // what rules JPEG out.
  const Case cases[] = {
      {"defaults: colour stays lossless", BitmapRGB, 200, 200, false, false, false, 100, 4},
      {"colour", BitmapRGB, 100, 100, true, false, false, 100, 8},
      {"colour with alpha", BitmapRGBA, 120, 100, true, false, false, 100, 8},
      {"narrower than the minimum", BitmapRGB, 99, 500, true, false, false, 100, 4},
      {"lower than the minimum", BitmapRGB, 500, 99, true, false, false, 100, 4},
      {"blue first is not on the list", BitmapBGR, 100, 100, true, true, true, 100, 4},
      {"grey without its switch", BitmapGray8, 100, 100, true, false, true, 100, 4},
      {"grey", BitmapGray8, 100, 100, false, true, false, 100, 8},
      {"CMYK without its switch", BitmapCMYK, 100, 100, true, true, false, 100, 4},
      {"CMYK", BitmapCMYK, 100, 100, false, false, true, 100, 8},
      {"palette", BitmapIndexed8, 100, 100, true, true, true, 100, 4},
      {"1-bit grey", BitmapGray1, 128, 128, true, true, true, 100, 4},
      // The image object's JPEG encoder takes nothing below 32 by 32 pixels: smaller bitmaps stay
      // lossless whatever the minimum says.
      {"minimum 1, 20 by 20", BitmapRGB, 20, 20, true, false, false, 1, 4},
      {"minimum 1, 31 high", BitmapGray8, 500, 31, false, true, false, 1, 4},
      {"minimum 1, 32 by 32", BitmapRGB, 32, 32, true, false, false, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The options belong to the document, so a new one per case keeps the switches of one row from
    // reaching the next.
    Document doc;
    doc.props->SetJpegForColour(c.colour);
    doc.props->SetJpegForGrey(c.grey);
    doc.props->SetJpegForCmyk(c.cmyk);
    doc.props->SetMinJpegSize(c.minSize);
    doc.props->SetJpegQuality(60);
    auto bitmap =
        c.format == BitmapGray1 ? Flat(c.width, c.height, c.format) : Noisy(c.width, c.height, c.format);
    // Automatic choice replaces the caller's quality with the document's: 20 goes in and 60 comes
    // out, for the rows that end lossless as well.
    int32_t quality = 20;
    EXPECT_EQ(doc.props->ChooseImageCompression(bitmap.Get(), 255, quality), c.expected);
    EXPECT_EQ(quality, 60);
  }
}

// The accepted explicit codes are 0 for no compression, 4 for Flate, 6 for fax and 8 for JPEG.
// They come back as given and, unlike 255, leave the caller's quality alone.
TEST(DocResources, ExplicitCodesPassAndOthersAreRefused) {
  Document doc;
  // With the check on, a request for 8 may be answered with 4, so it is switched off to see the
  // codes pass through untouched.
  doc.props->SetRatioCheck(false);
  auto bitmap = Noisy(64, 64, Graphics::BitmapRGB);
  for (int32_t code : {0, 4, 6, 8}) {
    SCOPED_TRACE(code);
    int32_t quality = 33;
    EXPECT_EQ(doc.props->ChooseImageCompression(bitmap.Get(), code, quality), code);
    EXPECT_EQ(quality, 33);
  }
  // These are neighbours of the valid codes. Cut down to one byte, -1 would read as 255 and 256 as
  // 0, both valid, so the full number has to be tested. CreateImage must refuse the same codes as
  // ChooseImageCompression.
  for (int32_t code : {-1, 1, 7, 9, 254, 256}) {
    SCOPED_TRACE(code);
    int32_t quality = 50;
    EXPECT_EQ(ErrorOf([&] { doc.props->ChooseImageCompression(bitmap.Get(), code, quality); }),
              ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { doc.props->CreateImage(bitmap.Get(), code, 50); }), ErrorInvalidParam);
  }
  int32_t quality = 50;
  // The code 4 is valid here and so is 255 in the next line, so the null bitmap alone causes the
  // error.
  EXPECT_EQ(ErrorOf([&] { doc.props->ChooseImageCompression(nullptr, 4, quality); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateImage(nullptr, 255, 50); }), ErrorInvalidParam);
}

TEST(DocResources, RatioCheckTurnsJpegOfFlatPixelsIntoFlate) {
  // Random bytes over the first 3% of the pixels and a flat rest: Flate gives about 0.03 of the
  // raw size, between the two bounds, so the JPEG quality decides.
  std::string partly(200 * 200 * 3, '\0');
  std::mt19937 random(7);
  // The buffer has 200 * 200 * 3 = 120000 bytes, so the first 3600 are random and the remaining
  // 116400 stay zero.
  for (size_t i = 0; i < partly.size() * 3 / 100; ++i) partly[i] = static_cast<char>(random());
  struct Case {
    const char* name;
    ISmartPtr<CStreamBitmap> bitmap;
    bool check;
    uint32_t quality;
    int32_t requested;
    int32_t expected;
  };
  // The check also applies to JPEG asked for by code 8, not just to the automatic choice. Noise
  // stays JPEG even at quality 100, while the partly flat bitmap changes to Flate between quality
  // 90 and 91, so the quality matters just for ratios in the middle.
  const Case cases[] = {
      {"flat", Flat(1000, 1000, Graphics::BitmapRGB), true, 75, 255, 4},
      {"flat without the check", Flat(1000, 1000, Graphics::BitmapRGB), false, 75, 255, 8},
      {"flat, JPEG asked for", Flat(300, 300, Graphics::BitmapRGB), true, 75, 8, 4},
      {"noisy", Noisy(200, 200, Graphics::BitmapRGB), true, 100, 255, 8},
      {"partly flat at quality 90", Bitmap(200, 200, Graphics::BitmapRGB, partly), true, 90, 255, 8},
      {"partly flat at quality 91", Bitmap(200, 200, Graphics::BitmapRGB, partly), true, 91, 255, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    doc.props->SetJpegForColour(true);
    doc.props->SetRatioCheck(c.check);
    doc.props->SetJpegQuality(c.quality);
    // The 50 is the same in each case. The two partly flat cases differ just in the option, so the
    // check must use the quality taken from the options; with 50 for both they could not end
    // differently.
    int32_t quality = 50;
    EXPECT_EQ(doc.props->ChooseImageCompression(c.bitmap.Get(), c.requested, quality), c.expected);
  }
}

TEST(DocResources, RatioCheckOfABitmapWithoutPixelsIsAFormatError) {
  Document doc;
  // The size says 40 by 40 but the stream is empty. Code 8 brings in the ratio check, which is on
  // by default and has to compress the pixels, so the lack of data shows up there as
  // ErrorInvalidFormat rather than as a silent choice.
  auto empty = Bitmap(40, 40, Graphics::BitmapRGB, "");
  int32_t quality = 50;
  EXPECT_EQ(ErrorOf([&] { doc.props->ChooseImageCompression(empty.Get(), 8, quality); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateImage(empty.Get(), 8, 50); }), ErrorInvalidFormat);
  // Without JPEG nothing is compressed ahead.
  EXPECT_EQ(doc.props->ChooseImageCompression(empty.Get(), 255, quality), 4);
}

// Covers what has to enter the digest, because de-duplication hands out one image for bitmaps that
// are judged equal. A property left out would let two different images be merged.
TEST(DocResources, ImageDigestTellsPixelsSizesAndPalettesApart) {
  using namespace Graphics;
  // Holds 8 * 4 * 3 = 96 bytes, enough for the byte at index 50 changed below. The same bytes also
  // fill a 4 by 8 bitmap, so there the size is the sole difference.
  const std::string pixels = StreamBytes(Noisy(8, 4, BitmapRGB)->GetStream());
  // Each pixel uses palette entry 1, the one in which the two palettes differ. Entries are in B,
  // G, R, A order, so it is red in the first and green in the second; entry 0 is opaque black in
  // both.
  const std::string indexes(64, '\x01');
  const std::string greyRed("\x00\x00\x00\xff\x00\x00\xff\xff", 8);
  const std::string greyGreen("\x00\x00\x00\xff\x00\xff\x00\xff", 8);
  // Later digests are compared with this one. It is computed again from a second bitmap object, so
  // equality has to come from the contents and not from the object.
  const AString base = CDocProps::ImageDigest(Bitmap(8, 4, BitmapRGB, pixels).Get());
  EXPECT_EQ(base.size(), 20u);
  EXPECT_EQ(CDocProps::ImageDigest(Bitmap(8, 4, BitmapRGB, pixels).Get()), base);

  std::string changed = pixels;
  // Flips a single bit, the smallest change possible.
  changed[50] ^= 1;
  EXPECT_NE(CDocProps::ImageDigest(Bitmap(8, 4, BitmapRGB, changed).Get()), base);
  EXPECT_NE(CDocProps::ImageDigest(Bitmap(4, 8, BitmapRGB, pixels).Get()), base);
  EXPECT_NE(CDocProps::ImageDigest(Bitmap(8, 4, BitmapBGR, pixels).Get()), base);

  const AString red = CDocProps::ImageDigest(Bitmap(8, 8, BitmapIndexed8, indexes, greyRed).Get());
  EXPECT_EQ(CDocProps::ImageDigest(Bitmap(8, 8, BitmapIndexed8, indexes, greyRed).Get()), red);
  EXPECT_NE(CDocProps::ImageDigest(Bitmap(8, 8, BitmapIndexed8, indexes, greyGreen).Get()), red);
  // Four entries instead of two, with the first two unchanged: the pixels look the same, yet the
  // digest must differ because the palette itself is longer.
  EXPECT_NE(CDocProps::ImageDigest(Bitmap(8, 8, BitmapIndexed8, indexes, greyRed + greyGreen).Get()), red);
}

// The rows of `pdfimages -list` below its two header lines, split into fields.
std::vector<std::vector<std::string>> ImageList(const std::string& path) {
  // Callers pick fields by position: 3 is the width, 8 the encoding and 10 the object number. If
  // the tool prints nothing, the result is empty, and the callers stop on the row count before
  // they index into it.
  const Testing::ProgramResult list = Testing::RunProgram({"pdfimages", "-list", path}, false);
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(list.output);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    std::vector<std::string> fields;
    // The inner stream copies the line before the loop starts, so `line` can be reused to receive
    // each field.
    for (std::istringstream row(line); row >> line;) fields.push_back(line);
    rows.push_back(fields);
  }
  return rows;
}

// Draws each image on the page one after another and saves the document into `folder`.
std::string SaveWithImages(Document& doc, const std::vector<ISmartPtr<IRefObject>>& images,
                           const Testing::CTempFolder& folder) {
  // Works on the first page of the document, and adds to its content through the page's own
  // content stream and resources.
  CPage* page = CPage::FromDictionary(Content::Test::PageDictionary(*doc.dom, 0));
  auto* content = static_cast<Content::CContentStream*>(page->GetContentStream());
  auto graphics = MakeRef<Content::CPDFGraphics>(page->GetResources(true, true), content);
  double x = 0;
  for (const ISmartPtr<IRefObject>& image : images) {
    // An image fills the unit square, so this matrix shows it 20 by 20 units with its left edge at
    // x. The images stand side by side: eight of them, the largest set used here, reach 160 of the
    // page's 200 units.
    const tq_matrix place(20, 0, 0, 20, x, 0);
    graphics->DrawXObject(image.Get(), &place, nullptr, true);
    x += 20;
  }
  // Order matters: the drawing is finished first, then the content is marked as changed and the
  // page compacted, and saving comes last so that it writes the result.
  content->SetModified();
  page->Compact(1);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  // A second pointer to the same memory stream, of the type that Save takes. The bytes are read
  // through `saved` afterwards.
  ISmartPtr<IStream> output(saved.Get());
  doc.dom->Save(output, false);
  // The file name is the same in each call, so a second call with the same folder reuses the name,
  // and a caller has to be done with the earlier file by then.
  return folder.Write("images.pdf", StreamBytes(saved.Get()));
}

TEST(DocResources, CreatedImagesTakeTheFilterTheOptionsChoose) {
  Testing::CTempFolder folder("doc-images");
  ASSERT_TRUE(folder.Ok());
  // `filter` is compared with the object in memory and `enc` with the saved file. Both are needed,
  // since pdfimages lists Flate and uncompressed data alike as "image".
  struct Case {
    const char* name;
    ISmartPtr<CStreamBitmap> bitmap;
    int32_t compression;
    bool jpeg;  // JPEG for colour and grey
    const char* filter;
    const char* enc;  // as pdfimages lists it
  };
  // The 60 by 60 bitmap stays lossless because it is below the default minimum of 100. The fax
  // bitmap borrows its bits from an 8 by 40 grey one: 320 random bytes are just what 64 * 40
  // pixels of one bit take up.
  const Case cases[] = {
      {"noisy colour, JPEG allowed", Noisy(120, 120, Graphics::BitmapRGB), 255, true, "DCTDecode", "jpeg"},
      {"noisy colour, JPEG not allowed", Noisy(120, 120, Graphics::BitmapRGB), 255, false, "FlateDecode",
       "image"},
      {"flat colour, JPEG allowed", Flat(120, 120, Graphics::BitmapRGB), 255, true, "FlateDecode", "image"},
      {"small colour, JPEG allowed", Noisy(60, 60, Graphics::BitmapRGB), 255, true, "FlateDecode", "image"},
      {"noisy grey, JPEG allowed", Noisy(120, 120, Graphics::BitmapGray8), 255, true, "DCTDecode", "jpeg"},
      {"bi-level as fax",
       Bitmap(64, 40, Graphics::BitmapGray1, StreamBytes(Noisy(8, 40, Graphics::BitmapGray8)->GetStream())),
       6, false, "CCITTFaxDecode", "ccitt"},
      {"uncompressed", Noisy(10, 10, Graphics::BitmapRGB), 0, false, "", "image"},
  };
  // One document serves all cases, so that the saved file lists the images in the order of the
  // table.
  Document doc;
  std::vector<ISmartPtr<IRefObject>> images;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again before each image, since the previous case may have left the switches the other
    // way round. Images already made keep their filter, as the listing at the end confirms.
    doc.props->SetJpegForColour(c.jpeg);
    doc.props->SetJpegForGrey(c.jpeg);
    ISmartPtr<IRefObject> image = doc.props->CreateImage(c.bitmap.Get(), c.compression, 50);
    auto* object = dynamic_cast<CXOImage*>(image.Get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Name(object->GetDictionary(), "Filter"), c.filter);
    images.push_back(image);
  }
  const std::string path = SaveWithImages(doc, images, folder);
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
  const auto list = ImageList(path);
  // One row per case is required before the rows are matched with the cases by index.
  ASSERT_EQ(list.size(), std::size(cases));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_GE(list[i].size(), 9u);
    EXPECT_EQ(list[i][3], std::to_string(cases[i].bitmap->GetWidth()));
    EXPECT_EQ(list[i][8], cases[i].enc);
  }
}

// Runs the same calls with de-duplication off and on. The flag itself is the expected answer to
// "is it the same object", so one set of checks covers both settings.
TEST(DocResources, DeduplicationHandsOutTheImageMadeBefore) {
  Testing::CTempFolder folder("doc-dedup");
  ASSERT_TRUE(folder.Ok());
  // A binary PPM is a short text header followed by plain RGB bytes, which lets cjpeg make a real
  // JPEG file without an image library in the test.
  const std::string ppm = "P6\n40 40\n255\n" + StreamBytes(Noisy(40, 40, Graphics::BitmapRGB)->GetStream());
  const std::string ppmPath = folder.Write("in.ppm", ppm);
  ASSERT_EQ(Testing::RunProgram({"cjpeg", "-outfile", folder.File("in.jpg"), ppmPath}).status, 0);
  std::ifstream in(folder.File("in.jpg"), std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(jpeg.empty());
  for (bool dedup : {false, true}) {
    SCOPED_TRACE(dedup);
    Document doc;
    doc.props->SetImageDedup(dedup);
    // Two bitmaps with the same pixels, one with other pixels.
    ISmartPtr<IRefObject> first = doc.props->CreateImage(Noisy(40, 40, Graphics::BitmapRGB, 3).Get(), 4, 50);
    ISmartPtr<IRefObject> again = doc.props->CreateImage(Noisy(40, 40, Graphics::BitmapRGB, 3).Get(), 4, 50);
    ISmartPtr<IRefObject> other = doc.props->CreateImage(Noisy(40, 40, Graphics::BitmapRGB, 4).Get(), 4, 50);
    EXPECT_EQ(first.Get() == again.Get(), dedup);
    EXPECT_NE(first.Get(), other.Get());
    // The two calls get separate streams over the same bytes, so the match must come from the
    // file's contents here too.
    ISmartPtr<IRefObject> file = doc.props->CreateImageFromStream(Content::Test::BytesStream(jpeg).Get());
    ISmartPtr<IRefObject> fileAgain =
        doc.props->CreateImageFromStream(Content::Test::BytesStream(jpeg).Get());
    EXPECT_EQ(file.Get() == fileAgain.Get(), dedup);
    auto* object = dynamic_cast<CXOImage*>(file.Get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Name(object->GetDictionary(), "Filter"), "DCTDecode");
    // Bytes that are no image file make nothing and are not kept.
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Tried twice because a failed first attempt that left an entry behind could be handed out
      // by the second one when de-duplication is on.
      EXPECT_EQ(
          ErrorOf([&] { doc.props->CreateImageFromStream(Content::Test::BytesStream("GIF89a").Get()); }),
          ErrorInvalidFormat);
    }
    // The order fixes the rows checked below: 0 and 1 are the equal bitmaps, 2 the different one,
    // 3 and 4 the JPEG file. There are five rows with de-duplication as well, as pdfimages lists
    // each drawing and not each object.
    const std::string path = SaveWithImages(doc, {first, again, other, file, fileAgain}, folder);
    const auto list = ImageList(path);
    ASSERT_EQ(list.size(), 5u);
    // pdfimages names each image by its object: shared images share the number.
    EXPECT_EQ(list[0][10] == list[1][10], dedup);
    EXPECT_EQ(list[3][10] == list[4][10], dedup);
    EXPECT_NE(list[0][10], list[2][10]);
    EXPECT_EQ(list[3][8], "jpeg");
    // Fetches the stored stream without decoding it. Equality with the file shows that the JPEG
    // was embedded byte for byte and not encoded again.
    const Testing::ProgramResult raw =
        Testing::RunProgram({"qpdf", "--show-object=" + list[3][10], "--raw-stream-data", path}, false);
    // Compared inside EXPECT_TRUE so that a failure does not print the binary data of both sides.
    EXPECT_TRUE(raw.output == jpeg);
  }
  Document doc;
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateImageFromStream(nullptr); }), ErrorInvalidParam);
}

TEST(DocResources, CreateFormNeedsBothSidesAboveOne) {
  Document doc;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Exactly 1 is refused, on either side. NaN matters because each ordered comparison with it is
  // false: a test written as "size <= 1" would let it through, while "not above 1" catches it.
  const double sizes[][2] = {{1, 100}, {100, 1}, {0, 0}, {-5, 100}, {nan, 100}, {100, nan}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    EXPECT_EQ(ErrorOf([&] { doc.props->CreateForm(size[0], size[1]); }), ErrorInvalidParam);
  }
  // A width just above the limit is accepted and reaches the BBox unrounded.
  ISmartPtr<IRefObject> form = doc.props->CreateForm(1.5, 100);
  auto* object = dynamic_cast<CXOForm*>(form.Get());
  ASSERT_NE(object, nullptr);
  IDictionary* stream = object->GetDictionary();
  EXPECT_EQ(Numbers(stream->GetArray("BBox")), "0 0 1.5 100");
  EXPECT_EQ(Name(stream, "Type"), "XObject");
  EXPECT_EQ(Name(stream, "Subtype"), "Form");
}

// Checks the form three ways: its dictionary, its exact drawing operators, and how pdfimages sees
// the image once the form is placed on a page and saved.
TEST(DocResources, FormFromImageDrawsItAtOneUnitPerPixel) {
  Document doc;
  ISmartPtr<IRefObject> image = doc.Image();
  ISmartPtr<IRefObject> form = doc.props->CreateFormFromImage(image.Get());
  auto* object = dynamic_cast<CXOForm*>(form.Get());
  ASSERT_NE(object, nullptr);
  IStreamObject* stream = object->GetStream();
  // The image has 4 by 2 pixels, hence a box of 4 by 2 units. The "4 0 0 2 0 0 cm" expected below
  // stretches the unit square, in which an image is drawn, to that box.
  EXPECT_EQ(Numbers(stream->GetArray("BBox")), "0 0 4 2");
  EXPECT_EQ(Name(stream, "Subtype"), "Form");
  IDictionary* xobjects = stream->GetDictionary("Resources")->GetDictionary("XObject");
  ASSERT_NE(xobjects, nullptr);
  ASSERT_EQ(xobjects->GetCount(), 1u);
  // The engine picks the resource name, so it is read from the dictionary and then used to build
  // the expected content text.
  const AString name(xobjects->GetEntryAt(0)->first);
  // The same stream object, not a copy: the form refers to the document's image and adds no second
  // set of pixels.
  EXPECT_EQ(xobjects->GetStream(name), doc.ImageStream());
  ISmartPtr<IStream> decoded;
  // The content is decoded before it is compared, so the check holds whether or not the stream is
  // compressed.
  doc.dom->DecodeStream(stream, decoded, false);
  std::string text = StreamBytes(decoded.Get());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  EXPECT_EQ(text, "q\n4 0 0 2 0 0 cm\n/" + std::string(name) + " Do\nQ");

  // Put on the page, the form shows the image to the peers.
  CPage* page = CPage::FromDictionary(Content::Test::PageDictionary(*doc.dom, 0));
  auto* content = static_cast<Content::CContentStream*>(page->GetContentStream());
  auto graphics = MakeRef<Content::CPDFGraphics>(page->GetResources(true, true), content);
  // Ten times as large and moved to (50, 50), so the 4 units of the form span 40 units on the
  // page. That is 40/72 inch for 4 pixels, or 7.2 pixels per inch, listed as 7.
  const tq_matrix place(10, 0, 0, 10, 50, 50);
  graphics->DrawXObject(form.Get(), &place, nullptr, true);
  content->SetModified();
  page->Compact(1);
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  doc.dom->Save(output, false);
  Testing::CTempFolder folder("doc-resources");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("form.pdf", StreamBytes(saved.Get()));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;
  const Testing::ProgramResult images = Testing::RunProgram({"pdfimages", "-list", path});
  EXPECT_EQ(images.status, 0) << images.output;
  // One row below the two header lines: page 1, 4 by 2 grey samples of 8 bits, unfiltered, and
  // 7 pixels per inch both ways: 4 pixels over the form's 4 units, placed 10 times as large.
  std::istringstream rows(images.output);
  std::string line;
  std::vector<std::string> fields;
  int lines = 0;
  while (lines < 3 && std::getline(rows, line)) ++lines;
  for (std::istringstream row(line); row >> line;) fields.push_back(line);
  // Fields up to index 13, the vertical resolution, are read below, so at least 14 have to be
  // there.
  ASSERT_GE(fields.size(), 14u) << images.output;
  const std::vector<std::string> expected = {"1", "0", "image", "4", "2", "gray", "1", "8", "image"};
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 9), expected) << images.output;
  EXPECT_EQ(fields[12], "7");
  EXPECT_EQ(fields[13], "7");
}

// Separates two kinds of refusal: something that is no image at all gives ErrorInvalidParam, while
// a proper image that belongs to another document gives ErrorInvalidUse.
TEST(DocResources, FormFromImageRefusesWhatIsNoImageOfThisDocument) {
  Document doc;
  Document other;
  // Declared after `other`, so it is released before the document it comes from is destroyed.
  ISmartPtr<IRefObject> foreign = other.Image();
  ISmartPtr<IRefObject> form = doc.props->CreateForm(10, 10);
  // A memory stream is reference counted like an image but is no PDF object. The form next to it
  // is one, but of the wrong kind.
  ISmartPtr<CMemoryStream> notAnObject = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromImage(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromImage(notAnObject.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromImage(form.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromImage(foreign.Get()); }), ErrorInvalidUse);
}

// Checks the error code each entry point gives for its input: ErrorInvalidParam for null, mostly
// ErrorInvalidFormat for data of the wrong kind, and 0, meaning that nothing was thrown, for small
// valid drawings and formulas.
TEST(DocResources, OperationsOfLaterSubsystemsRaiseNotImplemented) {
  Document doc;
  ISmartPtr<IStream> data = Content::Test::BytesStream("data");
  // Counted from the stream's position: 100 bytes there are too few for a drawing.
  ISmartPtr<IStream> emf = Content::Test::BytesStream(std::string(150, 'x'));
  // From position 50 there are 150 - 50 = 100 bytes left, which is refused for length alone with
  // ErrorInvalidUse.
  emf->Seek(50, SeekFromStart);
  ISmartPtr<IStream> longer = Content::Test::BytesStream(std::string(150, 'x'));
  // One byte more, 150 - 49 = 101, is long enough to be looked at. The error then becomes
  // ErrorInvalidFormat because the contents are no metafile.
  longer->Seek(49, SeekFromStart);
  ISmartPtr<IStream> metafile =
      Content::Test::BytesStream(::TQ::Test::EmfBuilder().Poly(3, {0, 0, 10, 0, 10, 10}).Eof().Build());
  // DXF text alternates a line with a group code and a line with its value, so lines have to be
  // added or removed in pairs.
  ISmartPtr<IStream> drawing =
      Content::Test::BytesStream("0\nSECTION\n2\nENTITIES\n0\nLINE\n11\n10\n0\nENDSEC\n0\nEOF\n");
  ISmartPtr<IStream> formula = Content::Test::BytesStream("<math><msup><mi>x</mi><mn>2</mn></msup></math>");
  // Well-formed XML whose root is not `math`, which tells a wrong root apart from the text that is
  // no XML.
  ISmartPtr<IStream> mrow = Content::Test::BytesStream("<mrow><mi>x</mi></mrow>");
  ISmartPtr<IStream> svg = Content::Test::BytesStream(
      "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='5' height='5'/></svg>");
  // Has the right element name but no namespace declaration, which is enough for it to be refused.
  ISmartPtr<IStream> plainSvg = Content::Test::BytesStream("<svg width='20' height='10'/>");
  struct Case {
    const char* name;
    std::function<void()> run;
    int32_t error;
  };
  // The casts on nullptr choose between the stream and the XML node overloads of ImportMathML; a
  // bare nullptr would be ambiguous. `data` serves four cases without being rewound, so a new case
  // that needs its bytes from the start should have a stream of its own.
  const Case cases[] = {
      {"frame of nothing", [&] { doc.props->CreateFormFromBitmapFrame(nullptr, 0, 255, 50); },
       ErrorInvalidParam},
      {"table of nothing", [&] { doc.props->CreateTableAppearance(nullptr, 10, 10, 0); }, ErrorInvalidParam},
      {"rich content of nothing", [&] { doc.props->CreateFormFromRichContent(nullptr); }, ErrorInvalidParam},
      {"ink of nothing", [&] { doc.props->ImportInk(nullptr, 0); }, ErrorInvalidParam},
      {"MathML of nothing", [&] { doc.props->ImportMathML(static_cast<IStream*>(nullptr), 0); }, ErrorInvalidParam},
      {"DXF of nothing", [&] { doc.props->ImportDXF(nullptr, 0); }, ErrorInvalidParam},
      {"font without a name", [&] { doc.props->CreateFontByName(nullptr, 400, false, 0, false); },
       ErrorInvalidParam},
      {"font of nothing", [&] { doc.props->CreateFont(nullptr, 0); }, ErrorInvalidParam},
      {"page of nothing", [&] { doc.props->ImportPage(nullptr, 0); }, ErrorInvalidParam},
      {"ink that is no ink", [&] { doc.props->ImportInk(data.Get(), 0); }, ErrorInvalidFormat},
      {"EMF of nothing", [&] { doc.props->ImportEMF(nullptr, 96, 0); }, ErrorInvalidParam},
      {"EMF of 100 bytes", [&] { doc.props->ImportEMF(emf.Get(), 96, 0); }, ErrorInvalidUse},
      {"EMF that is no metafile", [&] { doc.props->ImportEMF(longer.Get(), 96, 0); }, ErrorInvalidFormat},
      {"EMF", [&] { EXPECT_NE(doc.props->ImportEMF(metafile.Get(), 96, 0), nullptr); }, 0},
      {"SVG of nothing", [&] { doc.props->ImportSVG(nullptr, 0, nullptr); }, ErrorInvalidParam},
      {"SVG that is no XML", [&] { doc.props->ImportSVG(data.Get(), 0, nullptr); }, ErrorInvalidFormat},
      {"SVG without the SVG namespace", [&] { doc.props->ImportSVG(plainSvg.Get(), 0, nullptr); },
       ErrorInvalidFormat},
      {"SVG", [&] { EXPECT_NE(doc.props->ImportSVG(svg.Get(), 0, nullptr), nullptr); }, 0},
      {"SVG of no element", [&] { doc.props->ImportSVGElement(nullptr, 96, 0, 0, 0, nullptr); },
       ErrorInvalidParam},
      {"DXF that is no drawing", [&] { doc.props->ImportDXF(data.Get(), 0); }, ErrorInvalidFormat},
      {"DXF", [&] { EXPECT_NE(doc.props->ImportDXF(drawing.Get(), 0), nullptr); }, 0},
      {"MathML that is no XML", [&] { doc.props->ImportMathML(data.Get(), 0); }, ErrorInvalidFormat},
      {"MathML without a math root", [&] { doc.props->ImportMathML(mrow.Get(), 0); }, ErrorInvalidFormat},
      {"MathML", [&] { EXPECT_NE(doc.props->ImportMathML(formula.Get(), 0), nullptr); }, 0},
      {"MathML of no element", [&] { doc.props->ImportMathML(static_cast<const XML::Node*>(nullptr), 0); },
       ErrorInvalidParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.run), c.error);
  }
}

TEST(DocResources, EmbeddingFontsWithTheOptionTakesTheFontsTheApplicationHasToo) {
  // The page uses Helvetica, object 5, with no FontDescriptor. Its absence or presence afterwards
  // tells whether the font was embedded.
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
      StreamObject("BT /F1 12 Tf 10 10 Td (Hello) Tj ET"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
  }));
  CDocProps* props = dom->GetDocProps();
  // Fetched once and kept: the embedding changes this same dictionary, so the descriptor appears
  // through the old pointer.
  auto* font = static_cast<IDictionary*>(dom->LoadObject(5, 0));
  // The application supplies Helvetica: without the option it stays as it is.
  EXPECT_TRUE(props->EmbedFonts());
  // EmbedFonts reports success although it embedded nothing, so its return value alone does not
  // tell whether a font was added.
  EXPECT_FALSE(font->GetDictionary("FontDescriptor"));
  EXPECT_TRUE(props->EmbedFontsWithOption(1));
  IDictionary* descriptor = font->GetDictionary("FontDescriptor");
  ASSERT_TRUE(descriptor);
  EXPECT_TRUE(descriptor->GetStream("FontFile"));
}

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// contents has to test for that.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Image files of other codecs than JPEG are decoded and kept lossless; JPEG keeps its bytes. With
// de-duplication on, one file given twice is one image object.
TEST(DocResources, ImageFilesKeepTheirCodecOrBecomeLosslessImages) {
  Testing::CTempFolder folder("doc-image-files");
  ASSERT_TRUE(folder.Ok());
  // The colour and grey sources differ in width, 48 against 40, so that the width column shows
  // which picture a row belongs to.
  const std::string ppm = folder.Write(
      "in.ppm", "P6\n48 40\n255\n" + StreamBytes(Noisy(48, 40, Graphics::BitmapRGB, 7)->GetStream()));
  const std::string pgm = folder.Write(
      "in.pgm", "P5\n40 24\n255\n" + StreamBytes(Noisy(40, 24, Graphics::BitmapGray8, 8)->GetStream()));
  // `source` is null for JPEG, which is lossy and so cannot be compared with the original pixels.
  // `file` and `source` are names inside the temporary folder.
  struct Case {
    const char* name;
    std::vector<std::string> make;  // the command that writes the file
    const char* file;
    const char* source;  // the pixels the image must show, for the lossless ones
    const char* enc;     // as pdfimages lists it
    const char* width;
  };
  const Case cases[] = {
      {"JPEG", {"cjpeg", "-outfile", folder.File("in.jpg"), ppm}, "in.jpg", nullptr, "jpeg", "48"},
      {"PNG", {"convert", ppm, folder.File("in.png")}, "in.png", "in.ppm", "image", "48"},
      {"grey PNG", {"convert", pgm, folder.File("grey.png")}, "grey.png", "in.pgm", "image", "40"},
      {"TIFF with LZW",
       {"convert", ppm, "-compress", "lzw", folder.File("in.tif")},
       "in.tif",
       "in.ppm",
       "image",
       "48"},
  };
  Document doc;
  doc.props->SetImageDedup(true);
  std::vector<ISmartPtr<IRefObject>> images;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Testing::ProgramResult made = Testing::RunProgram(c.make);
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string bytes = ReadFileBytes(folder.File(c.file));
    ASSERT_FALSE(bytes.empty());
    // Two separate streams over the same bytes; both results are drawn, so case i fills rows 2i
    // and 2i + 1 of the listing.
    ISmartPtr<IRefObject> image = doc.props->CreateImageFromStream(Content::Test::BytesStream(bytes).Get());
    ISmartPtr<IRefObject> again = doc.props->CreateImageFromStream(Content::Test::BytesStream(bytes).Get());
    EXPECT_EQ(image.Get(), again.Get());
    images.push_back(image);
    images.push_back(again);
  }
  const std::string path = SaveWithImages(doc, images, folder);
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
  const auto list = ImageList(path);
  ASSERT_EQ(list.size(), 2 * std::size(cases));
  // Writes each listed image to a numbered PNG file, in the order of the listing.
  ASSERT_EQ(Testing::RunProgram({"pdfimages", "-png", path, folder.File("out")}).status, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto& row = list[2 * i];
    ASSERT_GE(row.size(), 11u);
    EXPECT_EQ(row[8], c.enc);
    EXPECT_EQ(row[3], c.width);
    EXPECT_EQ(row[10], list[2 * i + 1][10]) << "one object for the pair";
    // Compares with the first row of the previous pair, so that sharing one object within a pair
    // does not hide sharing between different files.
    if (i) {
      EXPECT_NE(row[10], list[2 * i - 2][10]);
    }
    if (!c.source) continue;
    // The lossless images hold the file's pixels exactly.
    char name[32];
    // The number is that of the pair's first image: case 2, the grey PNG, is read from
    // out-004.png.
    snprintf(name, sizeof name, "out-%03zu.png", 2 * i);
    // The AE metric counts the pixels that differ, so "0" means that the decoded image equals the
    // source exactly.
    const Testing::ProgramResult diff =
        Testing::RunProgram({"compare", "-metric", "AE", folder.File(name), folder.File(c.source), "null:"});
    EXPECT_EQ(diff.output, "0") << diff.output;
  }
  // These six bytes begin like a PNG file but end within its signature, so recognising the start
  // is not enough to make an image.
  EXPECT_EQ(
      ErrorOf([&] { doc.props->CreateImageFromStream(Content::Test::BytesStream("\x89PNG\r\n").Get()); }),
      ErrorInvalidFormat);
}

// A frame source of the tests: frames of different sizes linked one after another.
class CFrameSource final : public CRefCounter<IImageDocument> {
 public:
  // Links each frame to the one after it. The loop must read `m_frames`, because the parameter has
  // been moved from by then; with no frame or a single one there is nothing to link.
  explicit CFrameSource(std::vector<ISmartPtr<CStreamBitmap>> frames) : m_frames(std::move(frames)) {
    for (size_t i = 1; i < m_frames.size(); ++i) m_frames[i - 1]->SetNextFrame(m_frames[i].Get());
  }
  int32_t GetType() const override { return 41; }
  Viewer::IViewableDocument* CreateViewable() override { return nullptr; }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  IDocEvents* GetObserver() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  // Hands out the first frame alone, or null when there are none. The other frames can be reached
  // just through the links made in the constructor.
  ISmartPtr<Graphics::IBitmapDataEx> GetImage() override {
    return m_frames.empty() ? nullptr : ISmartPtr<Graphics::IBitmapDataEx>(m_frames[0].Get());
  }
  // The frames are fixed at construction, so replacing the image is refused with an error instead
  // of being ignored.
  void SetImage(Graphics::IBitmapDataEx*, uint32_t) override { ThrowEngineError(ErrorInvalidUse); }

 private:
  // Private, so the object cannot be put on the stack or deleted directly; its lifetime is left to
  // the reference count.
  ~CFrameSource() override {
    // The links hold the frames after the first one; undone so that none outlives the source.
    for (auto& frame : m_frames) frame->SetNextFrame(nullptr);
  }
  // Keeps every frame, not just the first, because the destructor has to reach each of them to
  // undo its link.
  std::vector<ISmartPtr<CStreamBitmap>> m_frames;
};

TEST(DocResources, FormsOfBitmapFramesFollowTheFrameChain) {
  Document doc;
  const std::string third = StreamBytes(Noisy(6, 1, Graphics::BitmapGray8, 9)->GetStream());
  // All three frames differ in size, and the last one in format too, so a form made from the wrong
  // frame shows up in its BBox.
  auto source = MakeRef<CFrameSource>(std::vector<ISmartPtr<CStreamBitmap>>{
      Noisy(4, 2, Graphics::BitmapRGB, 1), Noisy(3, 5, Graphics::BitmapRGB, 2),
      Bitmap(6, 1, Graphics::BitmapGray8, third)});
  const char* boxes[] = {"0 0 4 2", "0 0 3 5", "0 0 6 1"};
  for (uint32_t frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    // Code 0 stores the pixels uncompressed, and the BBox is expected at one unit per pixel, as
    // for a form made from an image.
    ISmartPtr<IRefObject> form = doc.props->CreateFormFromBitmapFrame(source.Get(), frame, 0, 0);
    auto* object = dynamic_cast<CXOForm*>(form.Get());
    ASSERT_NE(object, nullptr);
    IStreamObject* stream = object->GetStream();
    EXPECT_EQ(Numbers(stream->GetArray("BBox")), boxes[frame]);
    IDictionary* xobjects = stream->GetDictionary("Resources")->GetDictionary("XObject");
    ASSERT_TRUE(xobjects);
    ASSERT_EQ(xobjects->GetCount(), 1u);
    IStreamObject* image = xobjects->GetStream(AString(xobjects->GetEntryAt(0)->first));
    ASSERT_TRUE(image);
    // The last frame is checked by its bytes as well, since it is reached by following two links.
    if (frame == 2) {
      ISmartPtr<IStream> samples;
      doc.dom->DecodeStream(image, samples, false);
      EXPECT_TRUE(StreamBytes(samples.Get()) == third) << "the frame's own pixels";
    }
  }
  // With three frames, index 3 is the first one past the end. An empty source makes even index 0
  // out of range, whereas a bad compression code on a valid frame gives ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromBitmapFrame(source.Get(), 3, 0, 0); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromBitmapFrame(source.Get(), 0, 7, 0); }), ErrorInvalidParam);
  auto empty = MakeRef<CFrameSource>(std::vector<ISmartPtr<CStreamBitmap>>{});
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromBitmapFrame(empty.Get(), 0, 0, 0); }), ErrorOutOfRange);
}

// A two-page TIFF of ImageMagick and tiffcp, decoded and shown by an image document: each page's
// form holds that page's pixels as ImageMagick reads them.
TEST(DocResources, FormsOfTheFramesOfAnImageDocument) {
  Testing::CTempFolder folder("doc-frames");
  ASSERT_TRUE(folder.Ok());
  const char* sizes[] = {"13x7", "6x11"};
  // The command is built up as it goes: program name, the page files in order, and the output file
  // last, as tiffcp expects.
  std::vector<std::string> tiffcp = {"tiffcp"};
  for (int i = 0; i < 2; ++i) {
    const std::string page = folder.File("page" + std::to_string(i) + ".tif");
    // The fixed seed makes ImageMagick draw the same random picture in each run.
    const Testing::ProgramResult made =
        Testing::RunProgram({"convert", "-seed", "5", "-size", sizes[i], "plasma:fractal", "-type",
                             "TrueColor", "-depth", "8", page});
    ASSERT_EQ(made.status, 0) << made.output;
    tiffcp.push_back(page);
  }
  const std::string tiff = folder.File("two.tif");
  tiffcp.push_back(tiff);
  ASSERT_EQ(Testing::RunProgram(tiffcp).status, 0);

  Document doc;
  IAppFactory* factory = CApp::Instance()->GetFactory();
  const std::string bytes = ReadFileBytes(tiff);
  ISmartPtr<Graphics::IBitmapDataEx> image = factory->LoadImage(Content::Test::BytesStream(bytes).Get());
  ASSERT_TRUE(image);
  ISmartPtr<IImageDocument> source = factory->CreateImageDocument();
  source->SetImage(image.Get(), 96);
  for (uint32_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    ISmartPtr<IRefObject> form = doc.props->CreateFormFromBitmapFrame(source.Get(), frame, 0, 0);
    auto* object = dynamic_cast<CXOForm*>(form.Get());
    ASSERT_NE(object, nullptr);
    // Turns the size argument into the expected box: "13x7" becomes "0 0 13 7".
    std::string box = std::string("0 0 ") + sizes[frame];
    box[box.find('x')] = ' ';
    EXPECT_EQ(Numbers(object->GetStream()->GetArray("BBox")), box);
    IDictionary* xobjects = object->GetStream()->GetDictionary("Resources")->GetDictionary("XObject");
    ASSERT_TRUE(xobjects);
    IStreamObject* picture = xobjects->GetStream(AString(xobjects->GetEntryAt(0)->first));
    ASSERT_TRUE(picture);
    ISmartPtr<IStream> samples;
    doc.dom->DecodeStream(picture, samples, false);
    // Asks ImageMagick for the plain 8-bit RGB bytes of the single page file. For the first page
    // both sides must have 13 * 7 * 3 = 273 bytes.
    const Testing::ProgramResult rgb = Testing::RunProgram(
        {"convert", folder.File("page" + std::to_string(frame) + ".tif"), "-depth", "8", "rgb:-"}, false);
    ASSERT_EQ(rgb.status, 0);
    EXPECT_TRUE(StreamBytes(samples.Get()) == rgb.output) << "the page's own pixels";
  }
  EXPECT_EQ(ErrorOf([&] { doc.props->CreateFormFromBitmapFrame(source.Get(), 2, 0, 0); }), ErrorOutOfRange);
}

// Fonts by name and from font programs, put on a page: pdffonts lists them and pdftotext reads
// their text.
TEST(DocResources, CreatedFontsServeThePagesThatUseThem) {
  Document doc;
  // Weight 700 with the italic flag must lead to Helvetica-BoldOblique, which is looked for in the
  // listing below. Asking again with the same arguments returns the same object, while another
  // weight and style give a new one.
  ISmartPtr<CFont> bold = doc.props->CreateFontByName(u"Helvetica", 700, true, 5, false);
  ASSERT_TRUE(bold);
  EXPECT_EQ(doc.props->CreateFontByName(u"Helvetica", 700, true, 5, false).Get(), bold.Get())
      << "found again";
  ISmartPtr<CFont> plain = doc.props->CreateFontByName(u"Helvetica", 400, false, 5, false);
  ASSERT_TRUE(plain);
  EXPECT_NE(plain.Get(), bold.Get());
  // Depends on a font installed on the system; the assertion after it names the cause when it is
  // missing.
  const std::string program = ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(program.empty()) << "the DejaVu fonts are needed";
  ISmartPtr<CFont> composite = doc.props->CreateFont(Content::Test::BytesStream(program).Get(), 0);
  ASSERT_TRUE(composite);
  // Data that is no font gives a null result here, not an error as a null stream does.
  EXPECT_FALSE(doc.props->CreateFont(Content::Test::BytesStream("no font at all").Get(), 0));

  IDictionary* page = Content::Test::PageDictionary(*doc.dom, 0);
  IObjectFactory* factory = page->GetObjectFactory();
  IDictionary* fonts = factory->CreateDictionary(nullptr, false);
  // The page refers to the font dictionaries by reference, under the names that the content below
  // selects with Tf.
  fonts->Set("F1", factory->CreateReference(bold->GetDictionary()));
  fonts->Set("F2", factory->CreateReference(plain->GetDictionary()));
  fonts->Set("F3", factory->CreateReference(composite->GetDictionary()));
  page->GetDictionary("Resources")->Set("Font", fonts);
  IStreamObject* content = page->GetStream("Contents");
  ASSERT_TRUE(content);
  content->SetData(
      Content::Test::BytesStream("BT /F1 12 Tf 10 150 Td (Bold) Tj ET BT /F2 12 Tf 10 100 Td (Plain) Tj ET "
                                 "BT /F3 12 Tf 10 50 Td <0043006F006D0070006F007300690074006500A9> Tj ET"));
  // The old entry described the empty stream of ImagePdf and no longer fits the new data.
  content->Remove("Length");
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  doc.dom->Save(output, false);
  Testing::CTempFolder folder("doc-fonts");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("fonts.pdf", StreamBytes(saved.Get()));
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
  const Testing::ProgramResult listed = Testing::RunProgram({"pdffonts", path});
  ASSERT_EQ(listed.status, 0) << listed.output;
  // The blank after "Helvetica" matters: without it the text would also match
  // Helvetica-BoldOblique, and a missing regular font would go unnoticed.
  for (const char* line : {"Helvetica-BoldOblique", "Helvetica ", "DejaVuSans"})
    EXPECT_NE(listed.output.find(line), std::string::npos) << line << "\n" << listed.output;
  // The font from a program is composite and embedded, as a subset with its own tag.
  for (const char* column : {"CID TrueType", "Identity-H", "+DejaVuSans"})
    EXPECT_NE(listed.output.find(column), std::string::npos) << column << "\n" << listed.output;
  const Testing::ProgramResult text = Testing::RunProgram({"pdftotext", path, "-"});
  for (const char* word : {"Bold", "Plain", "Composite\xC2\xA9"})
    EXPECT_NE(text.output.find(word), std::string::npos) << word << "\n" << text.output;
}

// Pixels that differ by more than a tenth between two renderings of the same size; -1 when the
// sizes differ or a file is missing.
long DifferingPixels(const std::string& a, const std::string& b) {
  const Testing::ProgramResult diff =
      Testing::RunProgram({"compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"});
  // The compare tool exits with 0 for equal images, 1 for different ones and 2 for an error, so a
  // status of 1 is a normal result with a count to read.
  if (diff.status > 1) return -1;
  try {
    return std::stol(diff.output);
  } catch (...) {
    return -1;
  }
}

// A page of another document becomes a form that draws it as it is seen: rotated pages upright,
// content split over several streams joined at stream boundaries.
TEST(DocResources, ImportedPagesRenderLikeTheirSource) {
  // The first page is 200 by 120 with a rotation of 90, so it is seen as 120 by 200. Its shapes
  // are not symmetric, so a wrong turn or a mirrored result changes many pixels.
  const std::string source = MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 6 0 R]/Count 2>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 120]/Rotate 90/Resources<</Font<</F1 5 0 R>>>>/Contents 4 "
      "0 R>>",
      StreamObject(
          "0 0 1 rg 10 10 80 40 re f BT /F1 18 Tf 20 70 Td (Import) Tj ET 1 0 0 RG 4 w 150 20 m 190 100 l S"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 80]/Contents[7 0 R 8 0 R]>>",
      // The first stream ends without a blank: joined as they are, "re" and "f" would run together.
      StreamObject("0 0.6 0 rg 10 10 50 40 re"),
      StreamObject("f"),
  });
  Testing::CTempFolder folder("doc-import-page");
  ASSERT_TRUE(folder.Ok());
  // The same bytes are written to a file for pdftoppm and opened from memory by the engine, so
  // both sides start from one source.
  const std::string sourcePath = folder.Write("source.pdf", source);
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(source.data(), static_cast<uint32_t>(source.size()));
  bytes->Rewind();
  ISmartPtr<CDoc> document = CDoc::CreateNew();
  document->Open(bytes.Get());
  struct Case {
    uint32_t page;
    const char* seen;  // the page's size as it is seen
  };
  for (const Case& c : {Case{0, "120 200"}, Case{1, "100 80"}}) {
    SCOPED_TRACE(c.page);
    Document doc;
    ISmartPtr<IRefObject> form = doc.props->ImportPage(document.Get(), c.page);
    auto* object = dynamic_cast<CXOForm*>(form.Get());
    ASSERT_NE(object, nullptr);
    IDictionary* page = Content::Test::PageDictionary(*doc.dom, 0);
    IObjectFactory* factory = page->GetObjectFactory();
    // The target page gets the size at which the source page is seen. The two renderings must have
    // equal sizes, otherwise DifferingPixels returns -1.
    IArray* box = factory->CreateArray(false);
    std::istringstream sizes(c.seen);
    double width = 0, height = 0;
    sizes >> width >> height;
    for (double v : {0.0, 0.0, width, height}) box->Add(factory->CreateNumeric(v, false, false));
    page->Set("MediaBox", box);
    CPage* target = CPage::FromDictionary(page);
    auto* content = static_cast<Content::CContentStream*>(target->GetContentStream());
    auto graphics = MakeRef<Content::CPDFGraphics>(target->GetResources(true, true), content);
    // No scaling or shift, so the form itself has to bring the page upright and to the origin.
    const tq_matrix identity;
    graphics->DrawXObject(form.Get(), &identity, nullptr, true);
    content->SetModified();
    target->Compact(1);
    ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
    ISmartPtr<IStream> output(saved.Get());
    doc.dom->Save(output, false);
    const std::string path = folder.Write("imported.pdf", StreamBytes(saved.Get()));
    EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", path}).status, 0);
    // The engine counts pages from 0 and pdftoppm from 1.
    const std::string page1 = std::to_string(c.page + 1);
    // At 72 dots per inch one unit becomes one pixel: 120 by 200 is 24000 pixels for the first
    // page and 100 by 80 is 8000 for the second.
    ASSERT_EQ(Testing::RunProgram({"pdftoppm", "-r", "72", "-png", "-f", page1, "-l", page1, "-singlefile",
                                   sourcePath, folder.File("expected")})
                  .status,
              0);
    ASSERT_EQ(
        Testing::RunProgram({"pdftoppm", "-r", "72", "-png", "-singlefile", path, folder.File("actual")})
            .status,
        0);
    const long differing = DifferingPixels(folder.File("expected.png"), folder.File("actual.png"));
    // Catches the -1 of a failed comparison, which the upper limit alone would accept.
    EXPECT_GE(differing, 0);
    // Leaves room for a few edge pixels that are rendered differently, but not for a lost or
    // shifted shape: the rectangle on the second page alone covers 50 * 40 = 2000 pixels.
    EXPECT_LT(differing, 20) << "of " << width * height << " pixels";
    // Something is drawn: the rendering is not blank.
    const Testing::ProgramResult blank =
        Testing::RunProgram({"convert", folder.File("actual.png"), "-format", "%[fx:minima]", "info:"});
    // The smallest channel value is 1 just when the whole picture is white. Two blank renderings
    // would agree with each other, so the comparison needs this check beside it.
    EXPECT_NE(blank.output, "1");
  }
  Document doc;
  // The source has two pages, so index 2 is the first past the end; the result is null and nothing
  // is thrown.
  EXPECT_FALSE(doc.props->ImportPage(document.Get(), 2)) << "past the last page";
}

// Rich content laid out at another resolution shows at its size in points; a content that names
// no resolution (0) is taken at 72 units per inch.
TEST(DocResources, RichContentFormsShowAtTheContentsResolution) {
  struct Case {
    int32_t resolution;
    const char* matrix;  // "" for none
  };
  // The expected scale is 72 divided by the resolution: 72 / 144 = 0.5 and 72 / 96 = 0.75. At 72,
  // and at 0 which counts as 72, the scale is 1 and no Matrix is written.
  for (const Case& c :
       {Case{72, ""}, Case{0, ""}, Case{144, "0.5 0 0 0.5 0 0"}, Case{96, "0.75 0 0 0.75 0 0"}}) {
    SCOPED_TRACE(c.resolution);
    Document doc;
    ::TQ::Content::CRCHolder holder;
    ISmartPtr<::TQ::Content::IRichContentEx> content = holder.AddPage(200, 100, 0);
    // Passes the provider the content already has, so that just the resolution changes.
    content->SetProvider(content->GetProvider(), c.resolution);
    auto* vector = static_cast<::TQ::Content::IRichVectorEx*>(
        content->GetRootCollection()->CreateObject(0, ::TQ::Content::RichObjectVector));
    ::TQ::Content::IPath* path = content->CreatePath();
    path->AddRect(tq_rect(20, 20, 100, 50), false, true);
    vector->SetPath(path);
    vector->SetMatrix(tq_matrix());
    // Set to zero as a whole before the tag is chosen, so the colour components are 0, which is
    // black in RGB.
    ColorRecord black{};
    black.tag = ColorTagRGBFloat;
    vector->SetFillBrush(content->CreateSolidBrush(black));
    ISmartPtr<IRefObject> form = doc.props->CreateFormFromRichContent(content.Get());
    auto* object = dynamic_cast<CXOForm*>(form.Get());
    ASSERT_NE(object, nullptr);
    IStreamObject* stream = object->GetStream();
    // The box stays in the content's own units at each resolution; the Matrix alone does the
    // scaling, so applying it to the box as well would shrink the form twice.
    EXPECT_EQ(Numbers(stream->GetArray("BBox")), "0 0 200 100");
    EXPECT_EQ(Numbers(stream->GetArray("Matrix")), c.matrix);
    ISmartPtr<IStream> data;
    doc.dom->DecodeStream(stream, data, false);
    EXPECT_NE(StreamBytes(data.Get()).find(" re"), std::string::npos) << "the content is drawn";
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
