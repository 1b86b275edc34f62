// Images in layout: raster files of every format decoded once per target and held to the pixel
// budget, everything else a missing image that is not read again, drawings as contents of the
// target, CSS backgrounds, and the size of an image on a line.

#include "engine/xhtml/layout/layout_images.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/xhtml/url_parts.h"
#include "engine/xhtml/xhtml_style.h"
#include "tests/common/engine_error.h"
#include "tests/xhtml/layout/resource_fixtures.h"

namespace TQ::XHTML {
namespace {

using Testing::CFileLoader;
using Testing::CStoreOwner;
using Testing::StreamOf;

// Builds small image files in memory and feeds them to CLayoutImages, either directly as streams
// or by address through the counting loader. Loads by address go through the store's resource
// cache, which holds images as well as misses, so the tests compare pointers and request counts to
// tell a cached answer from a new load. Pictures made by the encoder helper have these dimensions,
// 10000 pixels in all, and the pixel budget and size checks are derived from them. SizeImageBox is
// tested apart from this, with plain numbers and styles.
constexpr uint32_t kWidth = 200, kHeight = 50;

// Rewinds before reading, because a stream that was just written stands at its end. An empty
// stream skips the read and gives an empty string.
std::string StreamBytes(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// A 200 × 50 picture as a file of `type`.
std::string Encoded(int32_t type) {
  // Three bytes per pixel with no padding between rows: 200 × 50 × 3 = 30000 bytes.
  std::string rows(size_t{kWidth} * kHeight * 3, '\0');
  // A repeating ramp, so the picture is not one flat colour. Byte 37 is 259 & 0xFF = 3.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<char>((i * 7) & 0xFF);
  // JPEG is written by the engine's own codec straight from the packed rows. The other formats
  // need a bitmap and go through the WIC library.
  if (type == OS::ImageFileJPEG) {
    ISmartPtr<IStream> out = CMemoryStream::Create();
    Filters::JpegCodec::Encode(StreamOf(rows).Get(), out.Get(), 90, 3, kWidth, kHeight);
    return StreamBytes(out.Get());
  }
  ISmartPtr<Graphics::CStreamBitmap> bitmap =
      Graphics::CStreamBitmap::CreateEmpty(kWidth, kHeight, Graphics::BitmapRGB);
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Rows are copied one at a time through the bitmap's row buffer, and each is handed back with
    // PutRow before the next is fetched.
    std::copy_n(rows.data() + size_t{y} * kWidth * 3, kWidth * 3, bitmap->GetRow(static_cast<int32_t>(y)));
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  OS::CSystemTools::Instance()->GetWICLibrary()->EncodeBitmap(bitmap.Get(), stream.Get(), type, 90);
  return StreamBytes(stream.Get());
}

// The CRC-32 that PNG chunks carry, worked out bit by bit. It starts from all ones and is inverted
// at the end, so empty input gives 0.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // The subtraction makes a mask: all ones when the low bit is set, so the polynomial is
    // applied, and zero otherwise.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// PNG stores its numbers with the high byte first: 65535 becomes 00 00 FF FF.
std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers the type and the data. A decoder
// that verifies chunks would reject the file if either were wrong.
std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A well-formed PNG header claiming a picture far past any pixel budget.
std::string HugePng() {
  // The length 5 is passed explicitly because the literal contains zero bytes, at which a plain C
  // string would end. The claimed size is 65535 × 65535, over four billion pixels, in a file of
  // well under a hundred bytes.
  const std::string header = BigEndian(65535) + BigEndian(65535) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
         PngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + PngChunk("IEND", "");
}

// Single quotes keep the C++ literal readable. The same text serves as a file and as an element
// inside a page.
const char kSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' "
    "fill='#30a030'/></svg>";

class LayoutImages : public ::testing::Test {
 protected:
  ISmartPtr<CStoreOwner> owner = MakeRef<CStoreOwner>();
  Content::CRCDocProvider* store = owner->Store();
  CFileLoader loader;
  // Declared last because it is built from store and loader, which must be initialised before it.
  CLayoutImages images{store, &loader};
};

TEST_F(LayoutImages, RasterFilesOfEveryFormatAreDecodedAtTheGivenResolution) {
  for (const int32_t type : {OS::ImageFilePNG, OS::ImageFileJPEG, OS::ImageFileGIF, OS::ImageFileBMP}) {
    SCOPED_TRACE(type);
    const std::string bytes = Encoded(type);
    ASSERT_FALSE(bytes.empty());
    for (const uint32_t resolution : {96u, 144u}) {
      // The bytes are encoded once per format, but each call gets a fresh stream, so no read
      // position carries over from the last one.
      ISmartPtr<IXHTMLImage> image = images.ImageFromStream(StreamOf(bytes).Get(), 500, resolution);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->GetType(), IXHTMLImage::kObjectType);
      EXPECT_TRUE(image->IsValid());
      EXPECT_FALSE(image->IsVector());
      ASSERT_TRUE(image->GetBitmap());
      uint32_t width = 0, height = 0;
      image->GetBitmap()->GetSize(width, height);
      EXPECT_EQ(width, kWidth);
      EXPECT_EQ(height, kHeight);
      // Sizes are in points, 72 to the inch: 200 pixels are 150 points at 96 dpi and 100 points at
      // 144 dpi. The pixel size checked above does not change with the resolution.
      EXPECT_DOUBLE_EQ(image->GetSize().width, kWidth * 72.0 / resolution);
      EXPECT_DOUBLE_EQ(image->GetSize().height, kHeight * 72.0 / resolution);
    }
  }
}

TEST_F(LayoutImages, WhatIsNoImageGivesNone) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string png = Encoded(OS::ImageFilePNG);
  // The inputs fail at different depths: no known signature, a broken one, a file cut to a third,
  // no bytes at all, well-formed XML that is not a drawing, and a valid header with an impossible
  // size.
  for (const Case& c :
       {Case{"text", "Just a line of text.\n"}, Case{"garbage", std::string("\x89PNG\x00\x01\xff\xfe", 8)},
        Case{"truncated PNG", png.substr(0, png.size() / 3)}, Case{"empty", ""},
        Case{"other XML", "<html><body/></html>"}, Case{"huge PNG", HugePng()}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(images.ImageFromStream(StreamOf(c.bytes).Get(), 500, 96));
  }
  // A null stream is accepted and gives no image.
  EXPECT_FALSE(images.ImageFromStream(nullptr, 500, 96));
}

TEST_F(LayoutImages, ThePixelBudgetIsCheckedBeforeDecoding) {
  // The limit is shared by the whole process, so it is saved here and put back below, or later
  // tests would run under the tiny one.
  const uint64_t before = Filters::GetPixelLimit();
  // One less than the picture's 10000 pixels, so it is refused by the narrowest margin.
  Filters::SetPixelLimit(uint64_t{kWidth} * kHeight - 1);
  for (const int32_t type : {OS::ImageFilePNG, OS::ImageFileJPEG}) {
    SCOPED_TRACE(type);
    // A non-fatal check, so a failure here does not return before the limit is restored.
    EXPECT_FALSE(DecodeSharedBitmap(StreamOf(Encoded(type)).Get()));
  }
  Filters::SetPixelLimit(before);
  // The same kind of file decodes once the limit is back, which shows that the budget caused the
  // refusal.
  EXPECT_TRUE(DecodeSharedBitmap(StreamOf(Encoded(OS::ImageFilePNG)).Get()));
}

TEST_F(LayoutImages, AnImageIsLoadedOnceAndAFailureIsNotRetried) {
  loader.files[u"pic.png"] = Encoded(OS::ImageFilePNG);
  loader.files[u"notes.txt"] = "not an image";
  // The loader is asked with the first name, while the result is cached under the second, resolved
  // one.
  ISmartPtr<IXHTMLImage> first = images.LoadImage(u"pic.png", u"/book/pic.png", 500, 96);
  ASSERT_TRUE(first);
  EXPECT_EQ(loader.lastMediaType, u"image/*");
  // Another load into the same target finds it under its resolved address.
  EXPECT_EQ(CLayoutImages(store, &loader).LoadImage(u"pic.png", u"/book/pic.png", 500, 96).Get(),
            first.Get());
  EXPECT_EQ(loader.Requests(u"pic.png"), 1);

  // The first file exists but holds no image, the second does not exist. Both kinds of miss are
  // remembered.
  for (const char16_t* source : {u"notes.txt", u"absent.png"}) {
    EXPECT_FALSE(images.LoadImage(source, WString(u"/book/") + source, 500, 96));
    EXPECT_FALSE(images.LoadImage(source, WString(u"/book/") + source, 500, 96));
    // One request after two calls: the second was answered by the remembered miss.
    EXPECT_EQ(loader.Requests(source), 1);
  }
  // Without a loader nothing is asked and the miss is remembered.
  CLayoutImages unloaded(store, nullptr);
  EXPECT_FALSE(unloaded.LoadImage(u"pic2.png", u"/book/pic2.png", 500, 96));
  // Even with no loader the miss leaves an entry under the resolved address.
  EXPECT_EQ(store->GetResourceCache().count(u"/book/pic2.png"), 1u);
}

TEST_F(LayoutImages, AFontFileUnderAnImageAddressIsNoImage) {
  ISmartPtr<Content::IRichFontStream> face = Content::CRichFontStream::CreateRichFontStream();
  // Fonts and images share one cache keyed by address, so an entry found there may be an object of
  // another kind and has to be checked before it is used as an image.
  store->GetResourceCache()[u"/book/face.ttf"] = ISmartPtr<IRefObject>(face.Get());
  EXPECT_FALSE(images.LoadImage(u"face.ttf", u"/book/face.ttf", 500, 96));
  // The entry settles the question: the loader is not asked to fetch the address again as an
  // image.
  EXPECT_EQ(loader.Requests(u"face.ttf"), 0);
}

TEST_F(LayoutImages, BackgroundsAreBitmapsOnly) {
  loader.files[u"bg.png"] = Encoded(OS::ImageFilePNG);
  loader.files[u"bg.svg"] = kSvg;
  // Relative addresses of backgrounds are resolved against this folder.
  const CUrlParts base(u"/book/text/", nullptr);
  // An empty address gives no background, although a base is there to resolve it against.
  EXPECT_FALSE(images.GetBackgroundImage(base, u""));
  ISmartPtr<Content::ISharedBitmap> bitmap = images.GetBackgroundImage(base, u"bg.png");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(images.GetBackgroundImage(base, u"bg.png").Get(), bitmap.Get());
  EXPECT_EQ(loader.Requests(u"bg.png"), 1);
  // The file is a valid drawing, but a drawing has no bitmap to give.
  EXPECT_FALSE(images.GetBackgroundImage(base, u"bg.svg"));
}

// Drawings become contents of the target once the SVG import gives them.
TEST_F(LayoutImages, AnSvgFileBecomesADrawingOfTheTarget) {
  ISmartPtr<IXHTMLImage> image = images.ImageFromStream(StreamOf(kSvg).Get(), 300, 96);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->IsVector());
  // A drawing carries content in place of a bitmap, so callers must look at IsVector or test the
  // pointer first.
  EXPECT_FALSE(image->GetBitmap());
  ASSERT_TRUE(image->GetContent());
  EXPECT_NEAR(image->GetSize().width, 40, 0.5);
  EXPECT_NEAR(image->GetSize().height, 20, 0.5);

  XML::Document document;
  // There is no white space between the tags, because the walk below takes first children and a
  // text node would get in its way.
  const std::string page = std::string("<html><body><p>") + kSvg + "</p></body></html>";
  document.LoadFromText(page.data(), static_cast<uint32_t>(page.size()));
  // Goes from html to body to p to svg.
  XML::Node* svg = document.GetRoot()->GetFirstChild()->GetFirstChild()->GetFirstChild();
  ASSERT_TRUE(svg);
  // The node is used directly, without turning it back into text, and gives the same width as the
  // file above.
  ISmartPtr<IXHTMLImage> inlined = images.ImageFromSvgNode(svg, 300);
  ASSERT_TRUE(inlined);
  EXPECT_TRUE(inlined->IsVector());
  EXPECT_NEAR(inlined->GetSize().width, 40, 0.5);
}

ISmartPtr<IStyle> StyleOf(const char* display,
                          std::initializer_list<std::pair<const char*, const char*>> properties) {
  // Starts from a default root style, so nothing but the listed properties affects the size. They
  // are applied in the order given, after display.
  ISmartPtr<IStyle> style = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  style->SetProperty("display", display);
  for (const auto& [name, value] : properties) style->SetProperty(name, value);
  return style;
}

TEST(LayoutImageSizes, AnImageIsSizedByItsStyleAndFittedWhenAsked) {
  struct Case {
    const char* what;
    ISmartPtr<IStyle> style;
    uint32_t flags;
    bool fictionBook;
    double width;
    double height;
  };
  // Four times as wide as high, so a height that follows the width is a quarter of it.
  const tq_size natural{200, 50};
  // The column is 150 wide, so 50% is 75 and the height 18.75. Under 0x20, 300 × 75 shrinks to 150
  // × 37.5. Under 0x40, 100 × 400 is cut to the height 80 and the width follows to 20. The inline
  // box adds a left margin of 2 and two borders of 1 to the width, 204, and margins of 5 and 3 and
  // two borders to the height, 60.
  const Case cases[] = {
      {"natural", StyleOf("block", {}), 0, false, 200, 50},
      {"width keeps the aspect", StyleOf("block", {{"width", "100pt"}}), 0, false, 100, 25},
      {"height keeps the aspect", StyleOf("block", {{"height", "100pt"}}), 0, false, 400, 100},
      {"both", StyleOf("block", {{"width", "30pt"}, {"height", "40pt"}}), 0, false, 30, 40},
      {"percent of the column", StyleOf("block", {{"width", "50%"}}), 0, false, 75, 18.75},
      {"wider than the column stays", StyleOf("block", {{"width", "300pt"}}), 0, false, 300, 75},
      {"max-width narrows and keeps the aspect", StyleOf("block", {{"max-width", "100pt"}}), 0, false, 100,
       25},
      {"max-width over a set width", StyleOf("block", {{"width", "120pt"}, {"max-width", "60pt"}}), 0, false,
       60, 15},
      {"max-width leaves a set height", StyleOf("block", {{"height", "20pt"}, {"max-width", "50pt"}}), 0,
       false, 50, 20},
      {"max-width above the size does nothing", StyleOf("block", {{"max-width", "300pt"}}), 0, false, 200,
       50},
      {"shrunk under 0x20", StyleOf("block", {{"width", "300pt"}}), 0x20, false, 150, 37.5},
      {"limited by the height under 0x40", StyleOf("block", {{"width", "100pt"}, {"height", "400pt"}}), 0x40,
       false, 20, 80},
      {"FictionBook ignores the style and fits", StyleOf("block", {{"width", "20pt"}}), 0, true, 150, 37.5},
      {"inline adds margins and borders",
       StyleOf("inline", {{"margin-top", "5pt"},
                          {"margin-bottom", "3pt"},
                          {"margin-left", "2pt"},
                          {"border", "1pt solid black"}}),
       0, false, 204, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so flags from one case cannot leak into the next. Column width and
    // content height are the same throughout.
    ImageSizing sizing;
    sizing.availableWidth = 150;
    sizing.contentHeight = 80;
    sizing.layoutFlags = c.flags;
    sizing.fictionBook = c.fictionBook;
    const tq_size size = SizeImageBox(natural, c.style.Get(), sizing);
    // The tolerance only absorbs floating-point error. A size rounded to whole points would fail,
    // as 18.75 and 37.5 show.
    EXPECT_NEAR(size.width, c.width, 1e-9);
    EXPECT_NEAR(size.height, c.height, 1e-9);
  }
}

}  // namespace
}  // namespace TQ::XHTML
