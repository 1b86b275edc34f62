// Image XObjects and inline images decoded by the engine: the fixture files (made by
// tests/data/make_image_fixtures.py), small files written here, and hostile images.
#include "engine/pdf/content/xobjects/image_xobject.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "tests/common/deflate_bytes.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Testing::ErrorOf;

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened raises
// nothing here: the result is an empty string, so a caller that depends on the file has to check
// for that, as the ICC test does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Fixture(const std::string& name) { return std::string(TQ_IMAGE_FIXTURE_DIR) + "/" + name; }

// One record of manifest.txt, four words separated by white space: the fixture PDF, the object
// number of an image in it, the image's name and a tag. The tests pick their images by the tag,
// the name or the file.
struct ManifestEntry {
  std::string file;
  uint32_t number;
  std::string name, peer;
};

// Reading stops at the first record that does not parse, and a missing manifest gives an empty
// list. A loop over an empty list would check nothing and still pass, which is why several tests
// count the entries they handled and compare that count at the end.
std::vector<ManifestEntry> Manifest() {
  std::vector<ManifestEntry> entries;
  std::ifstream in(Fixture("manifest.txt"));
  ManifestEntry e;
  while (in >> e.file >> e.number >> e.name >> e.peer) entries.push_back(e);
  return entries;
}

// InstallImageObjects runs before the lookup so that a test can start here without any set-up of
// its own. The result is null when the object is not a stream. The pointer is not owned by the
// caller, and the tests keep the document alive for as long as they use it.
CXOImage* ImageOf(CDom& dom, uint32_t number) {
  InstallImageObjects();
  auto* stream = dynamic_cast<IStreamObject*>(dom.LoadObject(number, 0));
  if (!stream) return nullptr;
  return dynamic_cast<CXOImage*>(GetOrCreateImageObject(stream));
}

// B, G, R, A of every pixel of a raster.
std::vector<uint8_t> BGRA(Graphics::IBitmapDataEx* raster) {
  // The size_t factor stands first so that the whole product is computed in size_t and not in the
  // 32 bits of the width and height.
  std::vector<uint8_t> out(size_t{4} * raster->GetWidth() * raster->GetHeight());
  raster->ReadBGRA(0, 0, raster->GetWidth(), raster->GetHeight(), out.data(), nullptr);
  return out;
}

// A one-image file: object 4 is the image with `entries` and `data`.
std::unique_ptr<CDom> ImageFile(const std::string& entries, const std::string& data) {
  // The objects are numbered from 1 in the order of the list, which makes the image object 4. The
  // page does not refer to it; the tests load it by number. `entries` is joined straight onto
  // /Subtype/Image, so it has to begin with a slash.
  return OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 4 4]>>",
                          StreamObject(data, "/Type/XObject/Subtype/Image" + entries)}));
}

// Turns colour management off for a scope. The setting belongs to the application singleton, so a
// test that left it changed would alter the colours in the tests run after it. The destructor puts
// the former value back, also when a failed ASSERT returns early from the test.
class ColourManagementOff {
 public:
  ColourManagementOff()
      : m_settings(CApp::Instance()->Settings()), m_was(m_settings.GetUseColorManagement()) {
    m_settings.SetUseColorManagement(false);
  }
  ~ColourManagementOff() { m_settings.SetUseColorManagement(m_was); }

 private:
  // Has to stay declared before m_was: members are initialised in the order of declaration, and
  // m_was is read through this reference.
  CAppSettings& m_settings;
  bool m_was;
};

// Checks what the dictionary alone decides, then the setters and the refused calls. No sample is
// decoded, so one byte of data is enough for each file.
TEST(ImageXObjectTest, EntriesGiveTheirKindsAndDefaults) {
  struct Case {
    std::string entries;
    int32_t filter, intent;
    uint32_t bits;
  };
  // Points to notice in the table: with two filters in an array the last one, DCTDecode, is
  // reported; an Intent that is a number falls back to relative colorimetric; a missing
  // BitsPerComponent reads as 0; and ImageMask true gives a depth of 1 although the dictionary
  // says 8. The short filter names differ from each other as well: /AHx counts as another filter,
  // /Fl as none.
  const Case cases[] = {
      {"/Filter/FlateDecode/Intent/Perceptual/BitsPerComponent 4", ImageFilterFlate, IntentPerceptual, 4},
      {"/Filter[/ASCII85Decode/DCTDecode]/Intent/Saturation", ImageFilterDCT, IntentSaturation, 0},
      {"/Filter/ASCIIHexDecode/Intent/AbsoluteColorimetric", ImageFilterASCIIHex, IntentAbsoluteColorimetric,
       0},
      {"/Filter/AHx", ImageFilterOther, IntentRelativeColorimetric, 0},
      {"/Filter/CCITTFaxDecode/Intent 3", ImageFilterCCITTFax, IntentRelativeColorimetric, 0},
      {"/Filter/JBIG2Decode/ImageMask true/BitsPerComponent 8", ImageFilterJBIG2, IntentRelativeColorimetric,
       1},
      {"/Filter/Fl", ImageFilterNone, IntentRelativeColorimetric, 0},
      {"/Filter/Crypt", ImageFilterCrypt, IntentRelativeColorimetric, 0},
      {"/Filter/Whatever", ImageFilterOther, IntentRelativeColorimetric, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    auto dom = ImageFile(c.entries, "x");
    CXOImage* image = ImageOf(*dom, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), 13);
    EXPECT_EQ(image->GetFilter(), c.filter);
    EXPECT_EQ(image->GetIntent(), c.intent);
    EXPECT_EQ(image->GetBitsPerComponent(), c.bits);
    // Found again through the stream.
    EXPECT_EQ(ImageOf(*dom, 4), image);
  }
  EXPECT_STREQ(FilterNameOfKind(ImageFilterJPX), "JPXDecode");
  // An unknown kind has to give an empty string and not null, since EXPECT_STREQ tells the two
  // apart.
  EXPECT_STREQ(FilterNameOfKind(77), "");

  auto dom = ImageFile("/StructParents 7", "x");
  CXOImage* image = ImageOf(*dom, 4);
  EXPECT_EQ(image->GetStructParent(), 7);
  image->SetStructParent(3);
  EXPECT_EQ(image->GetStructParent(), 3);
  image->SetStructParent(-1);
  EXPECT_EQ(image->GetStructParent(), -1);
  image->SetInterpolate(true);
  EXPECT_TRUE(image->GetInterpolate());
  image->SetImageMask(true);
  EXPECT_TRUE(image->IsImageMask());
  image->SetImageMask(false);
  EXPECT_FALSE(image->IsImageMask());
  // A null raster is refused, and so is a copy into the image's own document or into no document.
  // ErrorOf turns the thrown engine error into its code, and gives 0 when nothing is thrown.
  EXPECT_EQ(ErrorOf([&] { image->ReplaceRaster(nullptr, 4, 90); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { image->CopyToDocument(dom.get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { image->CopyToDocument(nullptr); }), ErrorInvalidParam);
}

// A copy in another document decodes to the same pixels, its soft mask with it.
TEST(ImageXObjectTest, CopiesIntoAnotherDocumentDecodeAlike) {
  auto source = OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 0/Kids[]>>",
                                 StreamObject("\x10\x20\x30\x40\x50\x60",
                                              "/Type/XObject/Subtype/Image/Width 2/Height 1"
                                              "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 4 0 R"),
                                 StreamObject("\x80\xFF",
                                              "/Type/XObject/Subtype/Image/Width 2/Height 1"
                                              "/ColorSpace/DeviceGray/BitsPerComponent 8")}));
  auto target = ImageFile("/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "x");
  CXOImage* image = ImageOf(*source, 3);
  // The image is object 3 of the source and its mask object 4. The target already has an object 4
  // of its own, an unrelated grey image, so the copy's reference to its mask must not simply keep
  // the old number.
  IImageObject* copied = image->CopyToDocument(target.get());
  ASSERT_NE(copied, nullptr);
  // Takes over the reference that CopyToDocument returned, so that it is released when the test
  // ends, whichever check ends it.
  ISmartPtr<IImageObject> copy = ISmartPtr<IImageObject>::Adopt(copied);
  auto* twin = dynamic_cast<CXOImage*>(copy.Get());
  ASSERT_NE(twin, nullptr);
  EXPECT_NE(twin->GetDictionary()->GetDOM(), image->GetDictionary()->GetDOM());
  // Eight bytes are the two pixels of the single row with four channels each. The fourth channel
  // comes from the soft mask, so comparing these bytes compares the mask as well as the colours.
  const auto pixels = [](CXOImage* i) {
    ISmartPtr<Graphics::IBitmapDataEx> rgba = i->GetRasterWithAlpha();
    return std::string(reinterpret_cast<char*>(rgba->GetRow(0)), 8);
  };
  EXPECT_EQ(pixels(twin), pixels(image));
}

// The samples as the raster holds them once Decode, depths and device data are applied.
TEST(ImageXObjectTest, DecodeArraysDepthsAndKeysReachTheRaster) {
  // `format` is the raster's own format, checked before BGRA converts the pixels for comparison.
  // It shows whether the samples stayed packed or indexed or were widened to RGB.
  struct Case {
    const char* what;
    std::string entries, data;
    uint32_t format;
    std::vector<uint8_t> bgra;  // first pixels
  };
  // Sixteen entries of three bytes, for 4-bit indices. Entry 0 is pure red and entry 15 is D0D0D0,
  // so an index turned round by Decode [15 0] shows up clearly.
  const std::string lookup =
      "<FF0000 00FF00 0000FF 101010 202020 303030 404040 505050 "
      "606060 707070 808080 909090 A0A0A0 B0B0B0 C0C0C0 D0D0D0>";
  // Some rows worked through: 0x50 holds the bits 0101, which Decode [1 0] turns into white,
  // black, white, black. 0xF0 holds the indices 15 and 0, which Decode [15 0] swaps to 0 and 15,
  // red and then D0D0D0. Red 0xC8 is 200, and Decode [0 0.5] halves it to 100. At 2 bits 0x1B
  // reads 00 01 10, and each step is worth 85 levels: 0, 0x55, 0xAA. Data with zero bytes is built
  // with an explicit length, as a plain literal would end at the first zero.
  const Case cases[] = {
      {"1-bit grey, Decode [1 0]",
       "/Width 4/Height 1/ColorSpace/DeviceGray/BitsPerComponent 1/Decode[1 0]",
       "\x50",
       Graphics::BitmapGray1,
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
      {"4-bit indexed, Decode [15 0]",
       "/Width 2/Height 1/ColorSpace[/Indexed/DeviceRGB 15 " + lookup + "]/BitsPerComponent 4/Decode[15 0]",
       "\xF0",
       Graphics::BitmapIndexed4,
       {0, 0, 255, 255, 0xD0, 0xD0, 0xD0, 255}},
      {"RGB, Decode [0 0.5 0 1 0 1]",
       "/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Decode[0 0.5 0 1 0 1]",
       "\xC8\x64\x32",
       Graphics::BitmapRGB,
       {0x32, 0x64, 100, 255}},
      {"RGB, Decode [1 0 1 0 1 0]",
       "/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Decode[1 0 1 0 1 0]",
       "\xC8\x64\x32",
       Graphics::BitmapRGB,
       {0xCD, 0x9B, 0x37, 255}},
      {"RGB, a Decode of one number keeps the missing pairs",
       "/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Decode[1]",
       "\xC8\x64\x32",
       Graphics::BitmapRGB,
       {0x32, 0x64, 0xC8, 255}},
      {"16-bit RGB keeps the high bytes",
       "/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 16",
       std::string("\x12\x34\x56\x78\x9A\xBC", 6),
       Graphics::BitmapRGB,
       {0x9A, 0x56, 0x12, 255}},
      {"2-bit RGB is widened",
       "/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 2",
       "\x1B",
       Graphics::BitmapRGB,
       {0xAA, 0x55, 0x00, 255}},
      {"Indexed data of three samples a pixel is RGB",
       "/Width 2/Height 1/ColorSpace[/Indexed/DeviceRGB 1<000000FFFFFF>]/BitsPerComponent 8",
       "\x01\x02\x03\x04\x05\x06",
       Graphics::BitmapRGB,
       {3, 2, 1, 255, 6, 5, 4, 255}},
      {"indices past the palette take its last entry",
       "/Width 3/Height 1/ColorSpace[/Indexed/DeviceRGB 1<FF0000 00FF00>]/BitsPerComponent 8",
       std::string("\x00\x01\xFF", 3),
       Graphics::BitmapIndexed8,
       {0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255}},
      {"short data is padded with zeros",
       "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8",
       "\x10\x20\x30\x40",
       Graphics::BitmapRGB,
       {0x30, 0x20, 0x10, 255, 0, 0, 0x40, 255}},
      {"a key colour is the upper values of the pairs",
       "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[0 0 255 255 0 0]",
       std::string("\x00\xFF\x00\x01\x02\x03", 6),
       Graphics::BitmapRGB,
       {0, 0, 0, 0, 3, 2, 1, 255}},
      {"key ranges",
       "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[0 10 0 10 0 10]",
       std::string("\x0A\x05\x00\x0B\x05\x00", 6),
       Graphics::BitmapRGB,
       {0, 0, 0, 0, 0, 5, 11, 255}},
  };
  // In the key range row a pixel is transparent when all its samples lie inside their pairs, both
  // ends included. 0A 05 00 lies within 0 to 10 and comes out as four zeros, colour included; 0B
  // 05 00 has red 11, one past the end, and stays opaque.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dom = ImageFile(c.entries, c.data);
    CXOImage* image = ImageOf(*dom, 4);
    ISmartPtr<Graphics::IBitmapDataEx> raster = image->GetRaster();
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->GetFormat(), c.format);
    std::vector<uint8_t> pixels = BGRA(raster.Get());
    // Cuts the pixels to those the case lists, so a case may state just the beginning of its
    // image.
    pixels.resize(c.bgra.size());
    EXPECT_EQ(pixels, c.bgra);
    // Decoded once and kept until compacted.
    EXPECT_EQ(image->GetRaster().Get(), raster.Get());
    // Compacting drops the image's kept raster, and the next GetRaster builds a new one. `raster`
    // still holds the old one here, so its memory cannot be reused and a different address really
    // means a different object.
    image->Compact(4);
    EXPECT_NE(image->GetRaster().Get(), raster.Get());
  }
  auto dom =
      ImageFile("/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[0 0 255 255 0 0]", "abc");
  uint32_t key = 0;
  EXPECT_TRUE(ImageOf(*dom, 4)->GetRaster()->GetColorKey(key));
  // The upper values 0, 255 and 0 of the three Mask pairs, packed into one number under an alpha
  // of 0xFF.
  EXPECT_EQ(key, 0xFF00FF00u);
}

// Hostile images end with a clean engine error, fast and without large allocations.
TEST(ImageXObjectTest, HostileImagesEndWithAnEngineError) {
  auto dom = OpenPdf(ReadFile(Fixture("hostile.pdf")));
  // The error each hostile image has to end with. An image whose size is the trouble runs out of
  // its memory budget, while a contradictory or incomplete dictionary is a format error. The names
  // match those of the manifest; at() below throws for a hostile entry that has no line here, so a
  // new fixture needs one.
  const std::map<std::string, int32_t> expected = {
      {"huge_rgb_10_bytes", ErrorOutOfMemory}, {"bpc_7", ErrorInvalidFormat},
      {"bpc_64", ErrorInvalidFormat},          {"no_colour_space", ErrorInvalidFormat},
      {"width_0", ErrorInvalidFormat},         {"indexed_base_itself", ErrorInvalidFormat},
      {"pattern_space", ErrorInvalidFormat},
  };
  size_t seen = 0;
  for (const ManifestEntry& e : Manifest()) {
    if (e.peer != "hostile") continue;
    SCOPED_TRACE(e.name);
    ++seen;
    CXOImage* image = ImageOf(*dom, e.number);
    ASSERT_NE(image, nullptr);
    // The clock starts before the decoding and is read after it. An image that was refused only
    // after long work would have the right error code and still fail here.
    const TQ::Testing::TimeBound start;
    int32_t error = 0;
    // HeapPeak::Of returns the peak, so the error code leaves the inner lambda through the
    // captured variable. The bound below is 512 MiB.
    const int64_t peak = Testing::HeapPeak::Of([&] { error = ErrorOf([&] { image->GetRaster(); }); });
    EXPECT_EQ(error, expected.at(e.name));
    EXPECT_LT(peak, int64_t{512} << 20);
    EXPECT_TRUE(start.Within(2)) << start.Describe();
  }
  // Catches a fixture that is listed above but has gone from the manifest, which the loop alone
  // would not notice.
  EXPECT_EQ(seen, expected.size());

  // The pixel budget is the process-wide one.
  auto small = ImageFile("/Width 100/Height 100/ColorSpace/DeviceGray/BitsPerComponent 8", "x");
  // The image has 100 × 100 = 10000 pixels, one more than this limit, so it is refused for its
  // stated size although its data is a single byte.
  Filters::SetPixelLimit(9999);
  EXPECT_EQ(ErrorOf([&] { ImageOf(*small, 4)->GetRaster(); }), ErrorOutOfMemory);
  // The limit outlives the test, so it has to be reset for the tests that follow. With 0 the same
  // image decodes, which also shows that its earlier failure was not kept.
  Filters::SetPixelLimit(0);
  EXPECT_TRUE(ImageOf(*small, 4)->GetRaster());
}

TEST(ImageXObjectTest, WideImagesAndSoftMasksDecode) {
  auto dom = OpenPdf(ReadFile(Fixture("odd.pdf")));
  for (const ManifestEntry& e : Manifest()) {
    // Sample x of this image is x modulo 256. The three samples read below lie at the right end,
    // past the largest signed 16-bit column 32767, where a column number cut short would give
    // other values: 39997 gives 61 and 39999 gives 63.
    if (e.name != "wide_40000") continue;
    ISmartPtr<Graphics::IBitmapDataEx> raster = ImageOf(*dom, e.number)->GetRaster();
    EXPECT_EQ(raster->GetWidth(), 40000u);
    uint8_t grey[3];
    raster->ReadGray(39997, 0, 3, 1, grey, 1);
    EXPECT_EQ(grey[0], (39997 % 256));
    EXPECT_EQ(grey[2], (39999 % 256));
  }
  // A soft mask of the same size becomes the alpha.
  auto masked = OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 0/Kids[]>>",
                                 StreamObject("\x10\x20\x30\x40\x50\x60",
                                              "/Type/XObject/Subtype/Image/Width 2/Height 1"
                                              "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 4 0 R"),
                                 StreamObject("\x80\xFF",
                                              "/Type/XObject/Subtype/Image/Width 2/Height 1"
                                              "/ColorSpace/DeviceGray/BitsPerComponent 8/Decode[1 0]")}));
  CXOImage* image = ImageOf(*masked, 3);
  // The mask has to be found as an image in its own right before its samples can serve as the
  // alpha of the raster below.
  ASSERT_NE(image->GetMaskImage(), nullptr);
  ISmartPtr<Graphics::IBitmapDataEx> rgba = image->GetRasterWithAlpha();
  EXPECT_EQ(rgba->GetFormat(), uint32_t{Graphics::BitmapRGBA});
  // The order is R, G, B, A here, unlike the BGRA helper. The mask's own Decode [1 0] is applied
  // before its samples become alpha: 0x80 turns into 0x7F and 0xFF into 0. The expected string
  // needs its length, since it ends in a zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rgba->GetRow(0)), 8),
            std::string("\x10\x20\x30\x7F\x40\x50\x60\x00", 8));
  EXPECT_EQ(image->GetMaskedRaster(4)->GetFormat(), uint32_t{Graphics::BitmapBGRA});

  // A soft mask that no whole factor brings to the image's size is resampled to it.
  auto odd = OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 0/Kids[]>>",
                              StreamObject(std::string(9, '\x40'),
                                           "/Type/XObject/Subtype/Image/Width 3/Height 1"
                                           "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 4 0 R"),
                              StreamObject(std::string(2, '\xFF'),
                                           "/Type/XObject/Subtype/Image/Width 2/Height 1"
                                           "/ColorSpace/DeviceGray/BitsPerComponent 8")}));
  // The image is three pixels wide and its mask two. The mask is 0xFF throughout, so the expected
  // alpha is 0xFF whatever way the resampling weighs its neighbours; the check is that the third
  // pixel gets an alpha too.
  ISmartPtr<Graphics::IBitmapDataEx> opaque = ImageOf(*odd, 3)->GetRasterWithAlpha();
  ASSERT_TRUE(opaque);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(opaque->GetRow(0)), 12),
            std::string("\x40\x40\x40\xFF\x40\x40\x40\xFF\x40\x40\x40\xFF", 12));
}

// Lab samples map through their Decode pairs, by default L over 0 to 100 and a and b over the
// space's Range, to the colours the Lab space gives those values.
TEST(ImageXObjectTest, LabImagesFollowTheirDecodeAndRange) {
  // Four pixels of three samples. They mix middle values with 0xFF, the sample that reaches the
  // upper end of a Decode pair.
  const std::string samples("\x80\xC8\x3C\xC8\x3C\xC8\x3C\x80\x80\xFF\x80\xFF", 12);
  // The a and b ranges differ, 100 and 60, so a mix-up of the two components or a fixed default
  // range would change the colours.
  const std::string space = "/ColorSpace[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -60 60]>>]";
  const struct {
    const char* decode;
    float low[3], high[3];  // the values of samples 0 and 255
  } cases[] = {
      {"", {0, -100, -60}, {100, 100, 60}},
      {"/Decode[0 100 -50 50 -50 50]", {0, -50, -50}, {100, 50, 50}},
      {"/Decode[100 0 100 -100 60 -60]", {100, 100, 60}, {0, -100, -60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decode);
    auto dom = ImageFile("/Width 4/Height 1/BitsPerComponent 8" + space + c.decode, samples);
    CXOImage* image = ImageOf(*dom, 4);
    const std::vector<uint8_t> pixels = BGRA(image->GetRaster().Get());
    // The expected colours come from the document's own transformer for the same colour space
    // array, one colour at a time. The test thus compares the image path with the single colour
    // path and needs no table of converted values.
    ISmartPtr<ICSTransformer> lab =
        dom->GetColorSpaceTransformer(FamilyLab, image->GetDictionary()->GetArray("ColorSpace"));
    ASSERT_TRUE(lab);
    for (uint32_t p = 0; p < 4; ++p) {
      ColorRecord in{};
      in.tag = ColorTagN;
      in.count = 3;
      for (int k = 0; k < 3; ++k) {
        // The cast to uint8_t matters where char is signed: 0xC8 would otherwise count as -56.
        // Worked for the first pixel, 80 C8 3C, with no Decode: L is 128 / 255 × 100 = 50.2, a is
        // -100 + 200 / 255 × 200 = 56.9 and b is -60 + 60 / 255 × 120 = -31.8.
        const float v = static_cast<uint8_t>(samples[p * 3 + k]) / 255.0f;
        // Values beyond the Range are held at it.
        const float limit = k == 0 ? 100.0f : k == 1 ? 100.0f : 60.0f;
        in.SetFloat(k, std::clamp(c.low[k] + v * (c.high[k] - c.low[k]), k == 0 ? 0.0f : -limit, limit));
      }
      // The tag is set before the call because it tells the transformer which kind of colour to
      // write.
      ColorRecord out{};
      out.tag = ColorTagRGB8;
      lab->ConvertColor(in, out, IntentRelativeColorimetric);
      // The record holds R, G, B and the pixels B, G, R, A, so channel k is compared with byte 2 -
      // k.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pixels[p * 4 + 2 - k], out.data[k], 3) << "pixel " << p << ", channel " << k;
    }
  }
}

// JPEG data decodes at the size its header gives; a dictionary that states another size does not
// move its rows.
TEST(ImageXObjectTest, JpegDataDecodesAtItsOwnSize) {
  // An 8 × 2 image whose left half is black and whose right half is white in both rows.
  std::string grey(16, '\0');
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) grey[y * 8 + x] = '\xFF';
  ISmartPtr<IStream> rows = BytesStream(grey);
  ISmartPtr<IStream> jpeg = CMemoryStream::Create();
  Filters::JpegCodec::Encode(rows.Get(), jpeg.Get(), 95, 1, 8, 2);
  // The dictionary says 4 × 4, which is 16 samples just like the real 8 × 2, so the amount of data
  // gives no hint of the mismatch. Rows cut at the stated width of 4 would come out in turn all
  // black and all white.
  auto dom = ImageFile("/Width 4/Height 4/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/DCTDecode",
                       StreamBytes(jpeg.Get()));
  ISmartPtr<Graphics::IBitmapDataEx> raster = ImageOf(*dom, 4)->GetRaster();
  // These have to be ASSERTs: the loops below index the pixels as 8 × 2 and would read past the
  // vector if the raster were smaller.
  ASSERT_EQ(raster->GetWidth(), 8u);
  ASSERT_EQ(raster->GetHeight(), 2u);
  const std::vector<uint8_t> pixels = BGRA(raster.Get());
  for (uint32_t y = 0; y < 2; ++y) {
    // JPEG is lossy and the step from black to white is sharp, hence the 12 levels of tolerance.
    // The first byte of each pixel is enough, as the image is grey.
    for (uint32_t x = 0; x < 8; ++x)
      EXPECT_NEAR(pixels[(y * 8 + x) * 4], x < 4 ? 0 : 255, 12) << x << ", " << y;
  }
}

std::string Deflate(const std::string& data) { return Testing::DeflateBytes(data); }

// What a reduced raster is held to: the samples as drawn, one byte a channel (grey levels for
// grey rasters, B, G, R, A otherwise).
std::vector<uint8_t> Levels(Graphics::IBitmapDataEx* raster, uint32_t& channels) {
  // One hex digit of the format code tells grey rasters from the others. `channels` is set on both
  // ways out, and callers need it to index the result: one byte a pixel here, four below.
  if ((raster->GetFormat() & 0xF00) == 0x100) {
    channels = 1;
    std::vector<uint8_t> out(size_t{raster->GetWidth()} * raster->GetHeight());
    raster->ReadGray(0, 0, raster->GetWidth(), raster->GetHeight(), out.data(), 1);
    return out;
  }
  channels = 4;
  return BGRA(raster);
}

TEST(ImageXObjectTest, ReducedRastersHoldTheBoxMeansOfTheWholeOne) {
  // 37 × 23 images of every kind the reduction takes, reduced by factors that leave partial
  // boxes at the right and bottom: each pixel must be the mean of its box of the whole raster.
  constexpr uint32_t W = 37, H = 23;
  // Builds H rows of packed bytes. `value` gets the index of the byte in its row, not of the
  // pixel, so the colour patterns below divide by the bytes of a pixel to find their column.
  auto make = [](uint32_t bytesPerRow, auto value) {
    std::string data;
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t i = 0; i < bytesPerRow; ++i) data += static_cast<char>(value(i, y));
    return data;
  };
  // A fixed start value gives the same noise on each run. The state is captured by reference and
  // moves on with each byte, so the buffers differ from each other and depend on the order in
  // which they are made. The unsigned arithmetic wraps on purpose, and the top byte is taken
  // because the low bits of such a generator repeat after short periods.
  uint32_t seed = 7;
  auto noise = [&seed](uint32_t, uint32_t) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  const std::string grey8 = make(W, [](uint32_t x, uint32_t y) { return (x * 7 + y * 13) & 255; });
  // Rows of packed samples are rounded up to whole bytes: 37 samples take 5 bytes at 1 bit, 10 at
  // 2 bits and 19 at 4 bits. The noise fills the unused bits at the row ends as well, so a
  // reduction that counted them into the last box would miss the mean.
  const std::string bits1 = make((W + 7) / 8, noise);
  const std::string bits2 = make((2 * W + 7) / 8, noise);
  const std::string bits4 = make((4 * W + 7) / 8, noise);
  const std::string rgb8 = make(3 * W, [](uint32_t i, uint32_t y) { return (i * 5 + y * 11) & 255; });
  const std::string rgb16 = make(6 * W, noise);
  // Colour conversion is not linear: CMYK and JPEG data vary slowly, so that a box's mean and
  // its converted mean stay close.
  const std::string cmyk =
      make(4 * W, [](uint32_t i, uint32_t y) { return (i / 4) * 2 + y * 2 + (i % 4) * 30; });
  // The lambda takes interleaved 8-bit rows of W × H pixels and returns the JPEG file as bytes,
  // encoded at quality 95 to keep the coding loss small beside the tolerance.
  auto jpeg = [&](const std::string& rows, int32_t components) {
    ISmartPtr<IStream> in = BytesStream(rows);
    ISmartPtr<IStream> out = CMemoryStream::Create();
    Filters::JpegCodec::Encode(in.Get(), out.Get(), 95, components, W, H);
    return StreamBytes(out.Get());
  };
  // Gray and Components are set together from the same argument, so the two cannot contradict each
  // other.
  auto jpx = [&](const std::string& rows, int32_t components) {
    ISmartPtr<IStream> in = BytesStream(rows);
    ISmartPtr<IStream> out = CMemoryStream::Create();
    Filters::Jpeg2000EncodeParams params;
    params.Quality = 100;
    params.Gray = components == 1;
    params.Components = components;
    params.Width = W;
    params.Height = H;
    Filters::Jpeg2000Codec::Encode(in.Get(), out.Get(), params);
    return StreamBytes(out.Get());
  };
  // The ramps for the codecs stay below 256 and so never wrap, unlike grey8 and rgb8: the largest
  // value here is 40 + 36 + 22 + 40 = 138. A wrap would put a sharp edge into the image, where the
  // coding loss is greatest.
  const std::string gentleRgb =
      make(3 * W, [](uint32_t i, uint32_t y) { return 40 + i / 3 + y + (i % 3) * 20; });
  const std::string gentleGrey = make(W, [](uint32_t x, uint32_t y) { return 60 + x + y; });
  // Steeper than the gentle ramps, but still without a wrap: at most 40 + 108 + 44 + 40 = 232 here
  // and 30 + 144 + 66 = 240 for the grey one.
  const std::string smoothRgb =
      make(3 * W, [](uint32_t i, uint32_t y) { return 40 + (i / 3) * 3 + y * 2 + (i % 3) * 20; });
  const std::string smoothGrey = make(W, [](uint32_t x, uint32_t y) { return 30 + x * 4 + y * 3; });
  // `fx` and `fy` are the width and height of the box that becomes one pixel, and `tolerance` is
  // the largest difference allowed in levels of 0 to 255. A case marked `whole` has to come back
  // at full size, and its tolerance is not used.
  struct Case {
    const char* name;
    std::string entries, data;
    uint32_t fx, fy;
    int tolerance;
    bool whole;  // comes whole: the samples cannot be averaged
  };
  const std::string flate = "/Filter/FlateDecode";
  // The factors are chosen with the depth in mind: at 1 bit a box 8 wide covers whole bytes, while
  // one 2 wide begins inside a byte. The factors 64 and 32 exceed the image, which then becomes a
  // single pixel. Indexed samples are palette positions, whose mean names an unrelated colour, and
  // averaging would blur a colour key that has to match exactly; both of these come whole.
  const Case cases[] = {
      {"grey 8", "/ColorSpace/DeviceGray/BitsPerComponent 8" + flate, Deflate(grey8), 4, 2, 1, false},
      {"grey 8 unfiltered", "/ColorSpace/DeviceGray/BitsPerComponent 8", grey8, 2, 8, 1, false},
      {"grey 8 under two filters",
       "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter[/ASCIIHexDecode/FlateDecode]",
       [&] {
         // Filters are undone in the order of the array, so the hex digits go on the outside of
         // the deflated bytes. The unsigned loop variable keeps the shift and the table index from
         // going negative, and the closing > marks the end of the hex data.
         std::string hex;
         for (unsigned char c : Deflate(grey8))
           hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
         return hex + ">";
       }(),
       4, 4, 1, false},
      {"grey 1 by whole bytes", "/ColorSpace/DeviceGray/BitsPerComponent 1" + flate, Deflate(bits1), 8, 4, 1,
       false},
      {"grey 1 within bytes", "/ColorSpace/DeviceGray/BitsPerComponent 1" + flate, Deflate(bits1), 2, 2, 1,
       false},
      {"grey 1 wider than the image", "/ColorSpace/DeviceGray/BitsPerComponent 1" + flate, Deflate(bits1), 64,
       32, 1, false},
      {"grey 2", "/ColorSpace/DeviceGray/BitsPerComponent 2" + flate, Deflate(bits2), 4, 4, 1, false},
      {"grey 4 under Decode [1 0]", "/ColorSpace/DeviceGray/BitsPerComponent 4/Decode[1 0]" + flate,
       Deflate(bits4), 2, 4, 2, false},
      {"image mask", "/ImageMask true" + flate, Deflate(bits1), 4, 4, 1, false},
      {"image mask under Decode [1 0]", "/ImageMask true/Decode[1 0]" + flate, Deflate(bits1), 8, 2, 1,
       false},
      {"RGB 8", "/ColorSpace/DeviceRGB/BitsPerComponent 8" + flate, Deflate(rgb8), 4, 4, 1, false},
      {"RGB 16", "/ColorSpace/DeviceRGB/BitsPerComponent 16" + flate, Deflate(rgb16), 2, 4, 1, false},
      {"RGB 4 under Decode", "/ColorSpace/DeviceRGB/BitsPerComponent 4/Decode[0 1 1 0 0 0.5]" + flate,
       Deflate(make((12 * W + 7) / 8, noise)), 4, 2, 2, false},
      {"CMYK 8", "/ColorSpace/DeviceCMYK/BitsPerComponent 8" + flate, Deflate(cmyk), 2, 2, 3, false},
      {"JPEG RGB by the codec", "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode",
       jpeg(smoothRgb, 3), 4, 4, 4, false},
      {"JPEG grey by the codec and averaging", "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/DCTDecode",
       jpeg(smoothGrey, 1), 16, 8, 4, false},
      // The codec's coarser levels sit on the first sample of each box, not on its centre: on
      // gentle ramps that shift costs a few levels.
      {"JPEG 2000 RGB by the codec", "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/JPXDecode",
       jpx(gentleRgb, 3), 4, 4, 5, false},
      {"JPEG 2000 grey by the codec and averaging",
       "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/JPXDecode", jpx(gentleGrey, 1), 16, 8, 8, false},
      {"indexed", "/ColorSpace[/Indexed/DeviceRGB 3<FF000000FF000000FFFFFFFF>]/BitsPerComponent 2" + flate,
       Deflate(bits2), 4, 4, 0, true},
      {"colour key", "/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[0 20]" + flate, Deflate(grey8), 4, 4, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two separate files with the same content, so that the reduced raster is decoded from the
    // data and cannot be drawn from a whole raster that the same image already keeps.
    auto wholeFile = ImageFile("/Width 37/Height 23" + c.entries, c.data);
    auto reducedFile = ImageFile("/Width 37/Height 23" + c.entries, c.data);
    ISmartPtr<Graphics::IBitmapDataEx> whole = ImageOf(*wholeFile, 4)->GetRaster();
    ISmartPtr<Graphics::IBitmapDataEx> reduced = ImageOf(*reducedFile, 4)->GetReducedRaster(c.fx, c.fy);
    ASSERT_TRUE(whole && reduced);
    ASSERT_EQ(whole->GetWidth(), W);
    if (c.whole) {
      EXPECT_EQ(reduced->GetWidth(), W);
      EXPECT_EQ(reduced->GetHeight(), H);
      continue;
    }
    // The size is rounded up, so that what is left over gets a pixel of its own. With factors 4
    // and 2, 37 × 23 becomes 10 × 12: the last column covers x = 36 alone and the last row y = 22
    // alone.
    const uint32_t rw = (W + c.fx - 1) / c.fx, rh = (H + c.fy - 1) / c.fy;
    ASSERT_EQ(reduced->GetWidth(), rw);
    ASSERT_EQ(reduced->GetHeight(), rh);
    uint32_t channels = 0, reducedChannels = 0;
    const std::vector<uint8_t> full = Levels(whole.Get(), channels);
    const std::vector<uint8_t> small = Levels(reduced.Get(), reducedChannels);
    // The two rasters have to be of the same kind, since the loop below uses one channel count to
    // index both.
    ASSERT_EQ(channels, reducedChannels);
    int worst = 0;
    for (uint32_t oy = 0; oy < rh; ++oy)
      for (uint32_t ox = 0; ox < rw; ++ox)
        for (uint32_t k = 0; k < channels; ++k) {
          double sum = 0;
          int n = 0;
          // The box is cut off at the image's edge and n counts the pixels really inside it, so a
          // partial box is held to the mean of its own pixels and not to one darkened by missing
          // ones. The rounding up above leaves at least one pixel in each box, so n is never 0.
          for (uint32_t y = oy * c.fy; y < std::min(H, (oy + 1) * c.fy); ++y)
            for (uint32_t x = ox * c.fx; x < std::min(W, (ox + 1) * c.fx); ++x, ++n)
              sum += full[(size_t{y} * W + x) * channels + k];
          const int got = small[(size_t{oy} * rw + ox) * channels + k];
          worst = std::max(worst, static_cast<int>(std::lround(std::fabs(got - sum / n))));
        }
    // One figure for the worst pixel keeps a failure readable, where a check for each pixel could
    // print hundreds of lines.
    EXPECT_LE(worst, c.tolerance);
  }
}

// JPEG 2000 data deeper than 8 bits (16-bit colour, 12-bit grey) is read at the depth its decoder
// writes, whatever the dictionary says: the raster holds each sample scaled to 8 bits, whole and
// reduced alike.
TEST(ImageXObjectTest, DeepJpeg2000SamplesAreReadAtTheirOwnDepth) {
  constexpr uint32_t W = 40, H = 36;
  Testing::CTempFolder folder("deep-jpx");
  struct Case {
    const char* name;
    uint32_t components, bits;
    const char* entries;
  } cases[] = {
      {"RGB 16 without a depth", 3, 16, ""},
      {"RGB 16 said to be 8", 3, 16, "/ColorSpace/DeviceRGB/BitsPerComponent 8"},
      {"grey 12", 1, 12, "/ColorSpace/DeviceGray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 65535 for 16 bits and 4095 for 12, the sample value that has to become 255.
    const uint32_t max = (1u << c.bits) - 1;
    std::string raw;  // big-endian samples, one component after the other, as the tool reads them
    // The same samples in the order the raster has them, with the components of a pixel side by
    // side, while `raw` holds one component plane after the other.
    std::vector<uint32_t> values(size_t{W} * H * c.components);
    for (uint32_t k = 0; k < c.components; ++k)
      for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
          // The steep ramp wraps at the depth's own maximum, so the samples use the low bits as
          // well as the high ones. At x = 1, y = 0 of the first component the product is 7000: it
          // stays 7000 at 16 bits and becomes 2904 at 12.
          const uint32_t v = ((x * 1000 + y * 700 + k * 20000) * 7) % (max + 1);
          values[(size_t{y} * W + x) * c.components + k] = v;
          // Two bytes a sample at both depths; a 12-bit value leaves the top four bits zero.
          raw += static_cast<char>(v >> 8);
          raw += static_cast<char>(v & 255);
        }
    const std::string in = folder.Write("deep.raw", raw), out = folder.File("deep.jp2");
    // Width, height, components, depth and u for unsigned, for example 40,36,3,16,u. Raw data has
    // no header, so the tool learns its layout from this option alone.
    const std::string format = std::to_string(W) + "," + std::to_string(H) + "," +
                               std::to_string(c.components) + "," + std::to_string(c.bits) + ",u";
    // The test needs opj_compress on the machine and stops here without it. No rate is given, so
    // the tool's lossless default applies and the tolerance of one level below has to cover
    // nothing but rounding.
    ASSERT_EQ(Testing::RunProgram({"opj_compress", "-i", in, "-o", out, "-F", format}).status, 0);
    std::ifstream file(out, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string jp2((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto dom = ImageFile("/Width 40/Height 36/Filter/JPXDecode" + std::string(c.entries), jp2);
    ISmartPtr<Graphics::IBitmapDataEx> raster = ImageOf(*dom, 4)->GetRaster();
    ASSERT_TRUE(raster);
    uint32_t channels = 0;
    const std::vector<uint8_t> got = Levels(raster.Get(), channels);
    int worst = 0;
    for (uint32_t i = 0; i < W * H; ++i)
      for (uint32_t k = 0; k < c.components; ++k) {
        // BGRA for colour: component k of RGB is byte 2 - k.
        const uint8_t level = channels == 1 ? got[i] : got[size_t{i} * 4 + 2 - k];
        // The full range maps onto 0 to 255: the 16-bit sample 7000 should become 27.2 and the
        // 12-bit sample 2904 should become 180.8. Samples read at a wrong depth would miss these
        // by far more than one level.
        const double expected = values[size_t{i} * c.components + k] * 255.0 / max;
        worst = std::max(worst, static_cast<int>(std::lround(std::fabs(level - expected))));
      }
    EXPECT_LE(worst, 1);
    // A new file again, so that the reduction starts from the JPEG 2000 data and not from the
    // raster decoded above.
    auto again = ImageFile("/Width 40/Height 36/Filter/JPXDecode" + std::string(c.entries), jp2);
    ISmartPtr<Graphics::IBitmapDataEx> reduced = ImageOf(*again, 4)->GetReducedRaster(2, 2);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->GetWidth(), W / 2);
  }
}

TEST(ImageXObjectTest, ReducedRastersNeverHoldTheWholeImage) {
  // A 3000 × 3000 grey image (9 MB decoded) reduced by 16 as it is decoded: the whole samples
  // are never held, and neither is a spill of them. The same image decoded whole holds them.
  std::string rows;
  rows.reserve(9000000);
  // The pattern x ^ y changes from row to row but still deflates, so the file stays small beside
  // the 9 MB of samples.
  for (uint32_t y = 0; y < 3000; ++y)
    for (uint32_t x = 0; x < 3000; ++x) rows += static_cast<char>((x ^ y) & 255);
  const std::string data = Deflate(rows);
  rows = std::string();
  const std::string entries =
      "/Width 3000/Height 3000/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/FlateDecode";
  auto reducedFile = ImageFile(entries, data);
  auto wholeFile = ImageFile(entries, data);
  // Both images are looked up before the measurement starts, so that loading the objects does not
  // count towards either peak.
  CXOImage* reducedImage = ImageOf(*reducedFile, 4);
  CXOImage* wholeImage = ImageOf(*wholeFile, 4);
  ISmartPtr<Graphics::IBitmapDataEx> reduced, whole;
  const int64_t reducedPeak =
      Testing::HeapPeak::Of([&] { reduced = reducedImage->GetReducedRaster(16, 16); });
  const int64_t wholePeak = Testing::HeapPeak::Of([&] { whole = wholeImage->GetRaster(); });
  // 3000 / 16 is 187.5, rounded up to 188.
  ASSERT_EQ(reduced->GetWidth(), 188u);
  ASSERT_EQ(reduced->GetHeight(), 188u);
  // The skip leaves the test at this point: the size checks above run in any build, the memory
  // bounds and the checks on kept rasters below run where heap counts are available.
  if (!Testing::HeapPeak::Available()) GTEST_SKIP() << "no heap counts without the address sanitizer";
  EXPECT_GE(wholePeak, 9000000);
  EXPECT_LT(reducedPeak, 2000000);
  // The reduced raster is kept for its factors alone: the whole image is decoded whole beside it,
  // and other factors decode afresh.
  EXPECT_EQ(reducedImage->GetReducedRaster(16, 16).Get(), reduced.Get());
  EXPECT_EQ(reducedImage->GetRaster()->GetWidth(), 3000u);
  EXPECT_EQ(reducedImage->GetReducedRaster(16, 16).Get(), reduced.Get());
  EXPECT_EQ(reducedImage->GetReducedRaster(32, 32)->GetWidth(), 94u);
}

// The first BI operator of a page's content.
struct InlineImage {
  // `op` points into the operators of this content, so the content has to live as long as the
  // pointer is used. That is why the two are returned together; `op` stays null when the page has
  // no BI operator.
  ISmartPtr<Content::CContentStream> content;
  const Content::Operator_BI* op = nullptr;
};

InlineImage FirstInlineImage(CDom& dom, uint32_t page) {
  IDictionary* dict = Content::Test::PageDictionary(dom, page);
  ISmartPtr<IStream> data;
  dict->GetStream("Contents")->GetDecodedData(data, true);
  InlineImage image;
  image.content = Content::Test::ParseContent(StreamBytes(data.Get()));
  // The type is checked before the static_cast, which does no check of its own.
  for (Content::IOperator* op : *image.content->GetOperators()) {
    if (op->GetType() == Content::OpId_BI) {
      image.op = static_cast<const Content::Operator_BI*>(op);
      break;
    }
  }
  return image;
}

// Inline images decode to what the same samples give as an XObject.
TEST(InlineImageTest, InlineImagesDecodeLikeTheirXObjects) {
  auto dom = OpenPdf(ReadFile(Fixture("inline.pdf")));
  // Resolves a colour space by its name alone, with no array and no page resources. That is all
  // DecodeImageRecord has to go by when it is called directly.
  const ColorSpaceLookup lookup = [&](std::string_view name) {
    return dom->GetColorSpaceTransformer(ColorSpaceFamilyFromName(name), nullptr);
  };
  uint32_t page = 0;
  // The inline entries stand in the manifest in the order of their pages, so a running count finds
  // the page. It starts at 0 and moves on as the page is read, hence the page - 1 further down.
  for (const ManifestEntry& e : Manifest()) {
    if (e.peer != "inline") continue;
    SCOPED_TRACE(e.name);
    InlineImage inlined = FirstInlineImage(*dom, page++);
    ASSERT_NE(inlined.op, nullptr);
    InlineImageInfo info;
    // Fills the record with the image's size, depth, colour space and data. The pixels come in a
    // second step, for which the caller supplies the buffer: four bytes a pixel for BGRA.
    inlined.op->DecodeImage(info);
    std::vector<uint8_t> decoded(size_t{4} * info.width * info.height);
    DecodeImageRecord(info, decoded.data(), decoded.size(), Graphics::BitmapBGRA, lookup, nullptr);
    // The page's resources decode it the same way.
    IDictionary* pageDict = Content::Test::PageDictionary(*dom, page - 1);
    std::vector<uint8_t> viaResources(decoded.size());
    CContentResources::FromDictionary(pageDict->GetDictionary("Resources"), pageDict)
        ->DecodeInlineImage(info, viaResources.data(), static_cast<uint32_t>(viaResources.size()),
                            Graphics::BitmapBGRA, 0);
    EXPECT_EQ(viaResources, decoded);
    // e.number is the image XObject in the same file that holds the same samples as the inline
    // image.
    const std::vector<uint8_t> xobject = BGRA(ImageOf(*dom, e.number)->GetRaster().Get());
    ASSERT_EQ(decoded.size(), xobject.size());
    int worst = 0;
    for (size_t i = 0; i < decoded.size(); ++i) worst = std::max(worst, std::abs(decoded[i] - xobject[i]));
    EXPECT_LE(worst, 2);
  }
  // Shows that all seven pages were found; without it an empty manifest would pass.
  EXPECT_EQ(page, 7u);
}

// An ICC space whose profile has more components than its N is drawn in N's device space: an
// inline image of it is sized by N and shows its grey ramp, with colour management on or off.
TEST(InlineImageTest, ICCSpacesWhoseProfileDisagreesWithNAreSizedAndDrawnByN) {
  // An RGB profile from Ghostscript's files, which have to be installed. Its three components
  // contradict the /N 1 given to it below.
  const std::string profile = ReadFile("/usr/share/color/icc/ghostscript/srgb.icc");
  ASSERT_FALSE(profile.empty());
  // The content has to be built with its length, 39, because the image data begins with a zero
  // byte. Sized by N, the four pixels take the four bytes 00 55 AA FF; sized by the profile's
  // three components they would take twelve and run past the EI.
  auto dom =
      OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Count 1/Kids[3 0 R]>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 4 1]/Resources<</ColorSpace<</CS0[/ICCBased 5 "
                       "0 R]>>>>/Contents 4 0 R>>",
                       StreamObject(std::string("BI /W 4 /H 1 /BPC 8 /CS /CS0 ID\n\x00\x55\xAA\xFF\nEI", 39)),
                       StreamObject(profile, "/N 1")}));
  for (const bool managed : {true, false}) {
    SCOPED_TRACE(managed ? "colour management on" : "colour management off");
    // Held by pointer so that the switch is made in the second pass alone and undone at the end of
    // that pass. The first pass runs under the setting as it stands.
    std::unique_ptr<ColourManagementOff> off;
    if (!managed) off = std::make_unique<ColourManagementOff>();
    InlineImage inlined = FirstInlineImage(*dom, 0);
    ASSERT_NE(inlined.op, nullptr);
    InlineImageInfo info;
    inlined.op->DecodeImage(info);
    IDictionary* page = Content::Test::PageDictionary(*dom, 0);
    std::vector<uint8_t> pixels(16);
    ASSERT_EQ(ErrorOf([&] {
                CContentResources::FromDictionary(page->GetDictionary("Resources"), page)
                    ->DecodeInlineImage(info, pixels.data(), 16, Graphics::BitmapBGRA, 0);
              }),
              0);
    // The samples 00, 55, AA and FF are multiples of 0x55, so pixel p has to show p × 85 in all
    // three colour channels.
    for (uint32_t p = 0; p < 4; ++p)
      for (uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(pixels[p * 4 + c], p * 0x55, 1) << "pixel " << p;
  }
}

TEST(InlineImageTest, RecordsDescribeTheImageAndRefuseWhatTheyCannotDecode) {
  // A case with an error code is expected to fail with it, and its remaining fields are not looked
  // at.
  struct Case {
    std::string dict, data;
    int32_t error;
    uint32_t width, bits;
    int32_t format;
    std::string colorSpace;
  };
  // The first rows show that short and full key names give the same kind of record, that short
  // colour space names are spelled out in it, and that a mask without a depth has 1 bit. In the
  // last rows the refusals differ: a filter that is no name is a bad parameter, an unknown filter
  // name or an Indexed space without its array is not implemented, and parameters that are no
  // dictionary are a format error.
  const Case cases[] = {
      {"/W 2 /H 1 /CS /G /BPC 8 /D [1 0]", "ab", 0, 2, 8, 280, "DeviceGray"},
      {"/Width 3 /Height 1 /ImageMask true", "\xE0", 0, 3, 1, 273, "DeviceGray"},
      {"/W 1 /H 1 /CS /CMYK /BPC 8 /Intent /Perceptual", "abcd", 0, 1, 8, 32840, "DeviceCMYK"},
      // Palettes give 8-bit base colours; hival past 255 keeps 256 entries.
      {"/W 2 /H 1 /CS [/I /RGB 999 <FF000000FF00>] /BPC 8", std::string("\x00\x01", 2), 0, 2, 8, 1080,
       "DeviceRGB"},
      {"/W 1 /H 1 /CS /I /BPC 8", "a", ErrorNotImplemented, 0, 0, 0, ""},
      {"/W 1 /H 1 /CS /G /BPC 8 /F /AHx /DP [1]", "61>", ErrorInvalidFormat, 0, 0, 0, ""},
      {"/W 1 /H 1 /CS /G /BPC 8 /F 7", "a", ErrorInvalidParam, 0, 0, 0, ""},
      {"/W 1 /H 1 /CS /G /BPC 8 /F [/AHx /Nope]", "61>", ErrorNotImplemented, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    auto content = Content::Test::ParseContent("BI " + c.dict + " ID " + c.data + " EI");
    // BI, ID, the data and EI parse into one operator, so the image is the first entry of the
    // list.
    const auto* op = static_cast<const Content::Operator_BI*>((*content->GetOperators())[0]);
    InlineImageInfo info;
    if (c.error) {
      EXPECT_EQ(ErrorOf([&] { op->DecodeImage(info); }), c.error);
      continue;
    }
    op->DecodeImage(info);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.bitsPerComponent, c.bits);
    EXPECT_EQ(info.pixelFormat, c.format);
    EXPECT_EQ(std::string(info.colorSpace.c_str()), c.colorSpace);
  }
  // Decode maps palette samples linearly, clamped to the last entry.
  auto content =
      Content::Test::ParseContent("BI /W 4 /H 1 /CS [/I /G 3 <00406080>] /BPC 2 /D [3 0] ID \x1B EI");
  const auto* op = static_cast<const Content::Operator_BI*>((*content->GetOperators())[0]);
  InlineImageInfo info;
  op->DecodeImage(info);
  // 0x1B holds the 2-bit samples 0, 1, 2, 3. Decode [3 0] turns them into the indices 3, 2, 1, 0,
  // and the palette 00 40 60 80 gives 80 60 40 00. The record thus carries one base colour byte a
  // pixel and no longer the packed indices.
  EXPECT_EQ(StreamBytes(info.data.Get()), std::string("\x80\x60\x40\x00", 4));

  // A record that was never filled in is refused with an error code, before any pixel is written.
  InlineImageInfo empty;
  uint8_t out[4];
  EXPECT_EQ(ErrorOf([&] { DecodeImageRecord(empty, out, 4, 0, nullptr, nullptr); }), ErrorInvalidParam);
  // A mask colour is painted with the grey samples as coverage.
  InlineImageInfo mask;
  mask.width = 2;
  mask.height = 1;
  mask.bitsPerComponent = 1;
  mask.colorSpace = "DeviceGray";
  mask.isMask = true;
  // The first two bits are 0 and 1, one for each pixel of the mask.
  mask.data = BytesStream("\x40");
  const uint32_t red = 0xFF0000FFu;  // B, G, R, A in memory: 0xFF, 0, 0, 0xFF
  uint8_t painted[8];
  DecodeImageRecord(mask, painted, sizeof painted, Graphics::BitmapBGRA, nullptr, &red);
  // Sample 0 gets the colour and sample 1 stays fully transparent, with its colour bytes zero too.
  // The array starts out uninitialised, so these zeros must have been written by the call. The
  // first byte is expected as 0xFE, one below the colour's 0xFF.
  EXPECT_EQ(std::vector<uint8_t>(painted, painted + 8), (std::vector<uint8_t>{0xFE, 0, 0, 255, 0, 0, 0, 0}));
  // Nothing is written past the buffer.
  uint8_t tight[5] = {1, 2, 3, 4, 0xEE};
  // The two pixels need 8 bytes, but the size given is 4. The call has to return without an error,
  // and the marker byte just past that size has to survive.
  DecodeImageRecord(mask, tight, 4, Graphics::BitmapBGRA, nullptr, &red);
  EXPECT_EQ(tight[4], 0xEE);
}

// CMYK images with colour management off agree with mutool's rendering without ICC.
TEST(ImageXObjectTest, CMYKImagesWithoutColourManagementAgreeWithMutool) {
  // Declared first, so that it covers the whole decoding below. Mutool is run with -N, which turns
  // its own ICC handling off to match.
  ColourManagementOff off;
  auto dom = OpenPdf(ReadFile(Fixture("images.pdf")));
  Testing::CTempFolder folder("images");
  uint32_t page = 0, checked = 0;
  for (const ManifestEntry& e : Manifest()) {
    if (e.file != "images.pdf") continue;
    // Counts each image of the file before the tag is looked at, because image n stands on page n
    // and mutool numbers its pages from 1. Counting the CMYK images alone would render the wrong
    // pages.
    ++page;
    if (e.peer != "cmyk") continue;
    SCOPED_TRACE(e.name);
    const std::string out = folder.Path() + "/page.ppm";
    // PDF units are 1/72 inch, so 576 dots per inch draw 8 × 8 pixels for each unit. The size
    // check below holds the page to one unit for each image sample.
    Testing::RunProgram({"mutool", "draw", "-N", "-r", "576", "-c", "rgb", "-o", out, Fixture("images.pdf"),
                         std::to_string(page)});
    const std::string ppm = ReadFile(out);
    uint32_t width = 0, height = 0, maxval = 0;
    int header = 0;
    // %n stores how many characters were read but does not count in the result, so a full header
    // gives 3.
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %u %u %u%n", &width, &height, &maxval, &header), 3);
    // Exactly one white space character separates the header from the samples, hence the + 1.
    // Skipping more could swallow a first sample that happens to look like white space.
    const uint8_t* big = reinterpret_cast<const uint8_t*>(ppm.data()) + header + 1;
    ISmartPtr<Graphics::IBitmapDataEx> raster = ImageOf(*dom, e.number)->GetRaster();
    ISmartPtr<Graphics::IBitmapDataEx> rgb = raster->ConvertTo(Graphics::BitmapRGB);
    ASSERT_EQ(rgb->GetWidth() * 8, width);
    int worst = 0;
    for (uint32_t y = 0; y < rgb->GetHeight(); ++y) {
      const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
      for (uint32_t x = 0; x < rgb->GetWidth(); ++x) {
        // Takes the pixel at row 4, column 4 of the 8 × 8 block that shows the sample, away from
        // the block's edges where the renderer may blend neighbours. For x = 1 and y = 0 that is
        // row 4, column 12.
        const uint8_t* peer = big + (size_t{8 * y + 4} * width + 8 * x + 4) * 3;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(row[3 * x + c] - peer[c]));
      }
    }
    EXPECT_LE(worst, 2);
    ++checked;
  }
  // Makes sure that the five CMYK images were really compared, as the loop passes over everything
  // else in silence.
  EXPECT_EQ(checked, 5u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
