// The optimizer's image and stream steps over documents opened from bytes: the image settings,
// which images are resampled, converted and recompressed and which are left alone, and which
// streams are re-encoded with Flate.

#include "engine/pdf/document/optimize/image_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Testing::ErrorOf;
namespace Bytes = ::TQ::PDF::Test;

// /Length comes from `data`, so `dictionary` must not bring one of its own. The line break before
// "endstream" lies outside that count.
std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Writing leaves a memory stream positioned at its end, so the input is rewound before the
// deflater reads it and the output before it is copied into the string. The size is taken after
// End, when the deflater has finished with `out`.
std::string Deflated(const std::string& data, int32_t level) {
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(data.data(), static_cast<uint32_t>(data.size()));
  in->Rewind();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::ZStream deflater(in.Get(), true, level, false);
  deflater.Deflate(out.Get());
  deflater.End();
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// A page whose resources name each of `objects` (numbered from 4 on) as an image /Im<n>;
// further objects follow them.
std::string PageWith(const std::vector<std::string>& images, const std::vector<std::string>& more = {},
                     const std::string& catalogExtra = "") {
  std::string names;
  // Catalog, page tree and page take the numbers 1 to 3, so image i is object 4 + i: /Im0 is
  // object 4, /Im1 object 5.
  for (size_t i = 0; i < images.size(); ++i)
    names += "/Im" + std::to_string(i) + " " + std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << " + names + ">> >> >>"};
  // The order fixes the object numbers: `more` starts right after the images. Eleven images fill 4
  // to 14, and the first further object is then 15.
  objects.insert(objects.end(), images.begin(), images.end());
  objects.insert(objects.end(), more.begin(), more.end());
  return Testing::MakePdf(objects);
}

// The sample data is sized from the arguments, with each row padded to whole bytes. 64 x 64 at 1
// bit gives 8 bytes a row and 512 in all; with 3 components of 8 bits it is 192 a row and 12288 in
// all. `components` has to agree with `space`, which nothing here checks.
std::string Image(uint32_t width, uint32_t height, const std::string& space, uint32_t bits,
                  const std::string& extra = "", uint32_t components = 1) {
  const size_t size = (size_t{width} * components * bits + 7) / 8 * height;
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7) & 0xFF);
  return Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " /ColorSpace " + space + " /BitsPerComponent " +
                    std::to_string(bits) + " " + extra,
                data);
}

// Gives null when the object is not a stream. The tests use the result unchecked, so `number` has
// to name a stream of generation 0.
IStreamObject* Object(CDom& dom, uint32_t number) {
  return dynamic_cast<IStreamObject*>(dom.LoadObject(number, 0));
}

// Asking for a class also creates its settings on the first request, so this is not a plain
// lookup; FindImageOptimizer is the one that creates nothing.
IImageOptimizer* Settings(COptimizer* optimizer, int32_t imageClass) {
  return static_cast<IImageOptimizer*>(optimizer->GetImageOptimizer(imageClass));
}

// Each refused setter is followed by a getter, to show that the value is checked before it is
// stored.
TEST(ImageOptimizer, SettingsKeepTheirValueWhenRefused) {
  auto dom = Bytes::Open(PageWith({}));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // The same class number 3 raises an error here, while FindImageOptimizer further down answers it
  // with null.
  EXPECT_EQ(ErrorOf([&] { optimizer->GetImageOptimizer(3); }), ErrorInvalidParam);
  // Finding makes nothing: a class is there only after its first request.
  EXPECT_EQ(optimizer->FindImageOptimizer(ImageClassColor), nullptr);
  IImageOptimizer* colour = Settings(optimizer, ImageClassColor);
  EXPECT_EQ(optimizer->FindImageOptimizer(ImageClassColor), static_cast<IRefObject*>(colour));
  EXPECT_EQ(optimizer->FindImageOptimizer(ImageClassGray), nullptr);
  EXPECT_EQ(optimizer->FindImageOptimizer(3), nullptr);
  IImageOptimizer* bitonal = Settings(optimizer, ImageClassBitonal);
  EXPECT_EQ(colour, Settings(optimizer, ImageClassColor));
  // The default threshold is 16,777,215 pixels, so even a 4000 x 4000 image with its 16,000,000
  // stays below it. Tests that want small images resampled have to lower it first.
  EXPECT_EQ(colour->GetPixelThreshold(), 0xFFFFFFu);
  EXPECT_EQ(colour->GetScale(), 0.5);
  EXPECT_EQ(colour->GetCompression(), kKeepCompression);
  EXPECT_EQ(bitonal->GetColorClass(), ImageClassBitonal);

  // Whether a code is accepted depends on the class of the settings as well: 6 is refused for
  // colour and taken for bitonal.
  struct Case {
    IImageOptimizer* settings;
    int32_t code;
    bool accepted;
  };
  for (const Case& c :
       {Case{colour, 6, false}, Case{colour, 8, true}, Case{colour, 5, false}, Case{colour, 9, true},
        Case{bitonal, 6, true}, Case{bitonal, 0, true}, Case{bitonal, -1, false}, Case{colour, 255, true}}) {
    SCOPED_TRACE(c.code);
    // Read anew for each case because accepted codes stay in force. For colour, 8 is stored, then
    // 5 is refused and must leave 8, then 9 replaces it.
    const int32_t before = c.settings->GetCompression();
    // ErrorOf gives 0 when the call raises nothing.
    EXPECT_EQ(ErrorOf([&] { c.settings->SetCompression(c.code); }), c.accepted ? 0 : ErrorInvalidParam);
    EXPECT_EQ(c.settings->GetCompression(), c.accepted ? c.code : before);
  }
  // 0.01 and 0.99 are refused themselves, so the accepted range lies strictly between them. NaN
  // compares false with any bound, so a check that merely looks for values too small or too large
  // would let it through.
  for (double scale : {0.01, 0.99, 0.0, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ErrorOf([&] { colour->SetScale(scale); }), ErrorInvalidParam) << scale;
  }
  EXPECT_EQ(colour->GetScale(), 0.5);
  // 254 is just too low: the other tests set 255 and have it accepted.
  EXPECT_EQ(ErrorOf([&] { colour->SetPixelThreshold(254); }), ErrorInvalidParam);
  EXPECT_EQ(colour->GetPixelThreshold(), 0xFFFFFFu);
}

// The factor is computed from the settings and two side lengths alone, so no document is opened. A
// result of 0 means that the image keeps its size.
TEST(ImageOptimizer, DownsampleFactorFollowsThresholdScaleAndTarget) {
  CImageOptimizer settings(ImageClassColor);
  EXPECT_EQ(settings.DownsampleFactor(4000, 4000), 0);
  settings.SetPixelThreshold(1000000);
  // 16,000,000 pixels exceed the threshold of 1,000,000, so the default scale applies. The next
  // call has 999,000 pixels, just below it, and gets 0.
  EXPECT_EQ(settings.DownsampleFactor(4000, 4000), 0.5);
  EXPECT_EQ(settings.DownsampleFactor(999, 1000), 0);
  // A target size gives the factor that takes the image to about that many pixels, also when
  // it is smaller than the threshold.
  settings.SetTargetSize(40000);
  // The factor applies to each side, so it is the square root of the pixel ratio: 40,000 /
  // 16,000,000 = 0.0025, whose root is 0.05. That makes the image 200 x 200.
  EXPECT_DOUBLE_EQ(settings.DownsampleFactor(4000, 4000), 0.05);
  // A target of 0 switches the target off, and the scale decides again.
  settings.SetTargetSize(0);
  // The shorter side becomes one pixel; a factor that would leave the image as it is is none.
  settings.SetPixelThreshold(255);
  settings.SetScale(0.1);
  // A scale of 0.1 would leave 0.3 of a pixel in width. The factor is raised to 1/3 instead, which
  // gives 1 x 1000.
  EXPECT_DOUBLE_EQ(settings.DownsampleFactor(3, 3000), 1.0 / 3);
  // The shorter side is one pixel already, so the raised factor would be 1, which is reported as
  // 0.
  EXPECT_EQ(settings.DownsampleFactor(1, 3000), 0);
}

// The bits of the mask given to OptimizeImages select the steps: 0x01 resamples, 0x02 recompresses
// and 0x04 converts. Each block uses one bit on a document of its own, so that no step can hide
// the effect of another.
TEST(ImageOptimizer, ImagesAreResampledConvertedAndRecompressed) {
  auto dom =
      Bytes::Open(PageWith({Image(3, 3000, "/DeviceGray", 8), Image(64, 64, "/DeviceRGB", 8, "", 3),
                            Image(16, 16, "/DeviceRGB", 8, "", 3), Image(64, 64, "/DeviceRGB", 8, "", 3)}));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // Settings are kept per class. The 3 x 3000 strip is grey and the other images are RGB, so both
  // classes need the low threshold and the scale.
  for (int32_t imageClass : {ImageClassColor, ImageClassGray}) {
    Settings(optimizer, imageClass)->SetPixelThreshold(255);
    Settings(optimizer, imageClass)->SetScale(0.1);
  }
  optimizer->OptimizeImages(0x01);
  // The shorter side becomes one pixel; the resizer's tiles round the longer one.
  EXPECT_EQ(Object(*dom, 4)->GetNumeric("Width")->GetInt(), 1);
  EXPECT_NEAR(Object(*dom, 4)->GetNumeric("Height")->GetInt(), 1000, 3);
  // 64 x 64 with a factor of 0.1 comes out 6 x 6 (or 7 x 7).
  EXPECT_LE(Object(*dom, 5)->GetNumeric("Width")->GetInt(), 7);

  // Recompression to JPEG: a 16 x 16 image takes Flate instead, a 64 x 64 one JPEG.
  auto recompressed =
      Bytes::Open(PageWith({Image(16, 16, "/DeviceRGB", 8, "", 3), Image(64, 64, "/DeviceRGB", 8, "", 3)}));
  COptimizer* recompressor = recompressed->GetDocProps()->GetOptimizer();
  Settings(recompressor, ImageClassColor)->SetCompression(8);
  recompressor->OptimizeImages(0x02);
  EXPECT_EQ(Object(*recompressed, 4)->GetName("Filter")->GetValue(), "FlateDecode");
  EXPECT_EQ(Object(*recompressed, 5)->GetName("Filter")->GetValue(), "DCTDecode");
  EXPECT_EQ(Object(*recompressed, 5)->GetNumeric("Width")->GetInt(), 64);

  // Conversion to the greyscale class.
  auto converted = Bytes::Open(PageWith({Image(64, 64, "/DeviceRGB", 8, "", 3)}));
  COptimizer* converter = converted->GetDocProps()->GetOptimizer();
  // Settings are picked by the class the image has now, and their colour class says what it is to
  // become. An RGB image is therefore turned grey through the colour settings.
  Settings(converter, ImageClassColor)->SetColorClass(ImageClassGray);
  converter->OptimizeImages(0x04);
  EXPECT_EQ(Object(*converted, 4)->GetName("ColorSpace")->GetValue(), "DeviceGray");
  EXPECT_EQ(Object(*converted, 4)->GetNumeric("Width")->GetInt(), 64);
  // Saving and reopening shows that the change reaches the file as well as the objects in memory.
  // The image is found by its name in the page's resources, so the check does not rely on object
  // numbers after the save.
  auto reopened = Bytes::Open(Bytes::Saved(*converted));
  IDictionary* page = reopened->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  auto* saved = dynamic_cast<IDictionary*>(
      page->GetDictionary("Resources")->GetDictionary("XObject")->GetResolved("Im0"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetName("ColorSpace")->GetValue(), "DeviceGray");
}

TEST(ImageOptimizer, ImagesAPlainBitmapCannotCarryAreLeftAlone) {
  // A truncated Flate image: pixels past the cut would be lost.
  const std::string deflated = Deflated(std::string(64 * 64, 'x') + std::string(64 * 64, 'y'), 9);
  // Objects 4 to 14 are the images, 14 the one that may change; 15 to 17 what they refer to.
  const std::vector<std::string> images = {
      Image(64, 64, "/DeviceGray", 1, "/ImageMask true"),
      Image(64, 64, "/DeviceRGB", 8, "/SMask 15 0 R", 3),
      Image(64, 64, "[/Separation /Spot /DeviceCMYK 16 0 R]", 8),
      Image(64, 64, "[/ICCBased 17 0 R]", 8, "", 3),
      Image(64, 64, "[/Indexed /DeviceRGB 1 <000000FFFFFF>]", 8),
      Image(64, 64, "/DeviceGray", 8, "/Decode [1 0]"),
      Image(64, 64, "/DeviceGray", 16),
      Image(64, 64, "/DeviceGray", 8, "/Mask [0 10]"),
      Image(64, 64, "/DeviceCMYK", 8, "", 4),
      Stream("/Subtype /Image /Width 64 /Height 128 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
             "/FlateDecode",
             deflated.substr(0, deflated.size() / 2)),
      Image(64, 64, "/DeviceGray", 8),
  };
  // Object 15 is the soft mask, 16 the tint function of the Separation space with one input and
  // four CMYK outputs, and 17 stands where the ICC profile belongs but holds other bytes.
  auto dom =
      Bytes::Open(PageWith(images, {Image(64, 64, "/DeviceGray", 8),
                                    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>",
                                    Stream("/N 3", "not a profile")}));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // The three classes get the same low threshold and colour target. With 4096 pixels or more, each
  // image would qualify by size, so what holds it back is its own dictionary or data.
  for (int32_t imageClass : {ImageClassColor, ImageClassGray, ImageClassBitonal}) {
    Settings(optimizer, imageClass)->SetPixelThreshold(255);
    Settings(optimizer, imageClass)->SetColorClass(ImageClassColor);
  }
  // 0x05 joins resampling (0x01) and conversion (0x04).
  optimizer->OptimizeImages(0x05);
  for (uint32_t number = 4; number < 14; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Object(*dom, number)->GetNumeric("Width")->GetInt(), 64);
    // The width alone would miss a changed colour space or filter; the flag shows any modification
    // of the object.
    EXPECT_FALSE(Object(*dom, number)->GetFlags() & FlagModified);
  }
  // The soft mask is a plain grey image that would qualify on its own, but it is reached through
  // /SMask alone and must keep its size.
  EXPECT_EQ(Object(*dom, 15)->GetNumeric("Width")->GetInt(), 64);
  // The control: a plain grey image is halved by the default scale of 0.5 and turned into RGB.
  // Without it, the checks above would also pass if the optimizer did nothing.
  EXPECT_EQ(Object(*dom, 14)->GetNumeric("Width")->GetInt(), 32);
  EXPECT_EQ(Object(*dom, 14)->GetName("ColorSpace")->GetValue(), "DeviceRGB");
}

// A stream is replaced when three things hold: the mask selects its present filter, its data
// decodes completely, and the Flate result is shorter than what is stored. Each unchanged case
// breaks one of these or is of a kind that is left alone.
TEST(ImageOptimizer, StreamsAreReencodedOnlyWhenSelectedWholeAndShorter) {
  const std::string text = [] {
    std::string t;
    for (int i = 0; i < 400; ++i) t += "BT /F1 12 Tf 10 10 Td (line " + std::to_string(i % 7) + ") Tj ET\n";
    return t;
  }();
  std::string hex;
  // Two digits a byte, high half first: 'B' is 0x42 and becomes "42". With a signed char, bytes
  // from 0x80 on would give a negative index.
  for (unsigned char c : text) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // Already packed at level 9, so encoding it again gains nothing.
  const std::string best = Deflated(text, 9);
  // The long run of one letter would shrink well under Flate, so size is not what keeps the
  // DCTDecode case unchanged.
  std::string jpeg = "\xFF\xD8" + std::string(4000, 'a');
  struct Case {
    std::string stream;
    uint32_t mask;
    bool changed;
  };
  // 0x01 selects streams without a filter and 0x02 those with ASCIIHexDecode. The metadata stream
  // at the end is unfiltered, selected and easy to shorten, yet it stays as it is.
  const std::vector<Case> cases = {
      {Stream("", text), 0x01, true},
      {Stream("", text), 0x02, false},
      {Stream("/Filter /ASCIIHexDecode", hex + ">"), 0x02, true},
      {Stream("/Filter /AHx", hex + ">"), 0x3FF, false},  // too short a name to classify
      {Stream("/Filter /Fl", best), 0x3FF, false},
      {Stream("/Filter [/ASCIIHexDecode /FlateDecode]", "00>"), 0x10, false},          // does not decode
      {Stream("/Filter /FlateDecode", best), 0x10, false},                             // no shorter
      {Stream("/Filter /FlateDecode", best.substr(0, best.size() / 2)), 0x10, false},  // cut short
      {Stream("/Filter /DCTDecode", jpeg), 0x3FF, false},
      {Stream("/Type /Metadata /Subtype /XML", text), 0x01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream.substr(0, 60));
    // The stream hangs on a catalog key of no special meaning, in a document without pages. It is
    // found only if the walk follows references from the catalog in general.
    auto dom = Bytes::Open(Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R /Extra [3 0 R] >>",
                                             "<< /Type /Pages /Kids [] /Count 0 >>", c.stream}));
    IStreamObject* stream = Object(*dom, 3);
    ISmartPtr<IStream> before;
    // Decoded before the recompression replaces the stored data, and just for cases that change,
    // since some of the others do not decode.
    if (c.changed) stream->GetDecodedData(before, true);
    const uint64_t storedBefore = stream->GetData()->GetSize();
    dom->GetDocProps()->GetOptimizer()->RecompressStreams(c.mask);
    // The walk marks objects as visited and has to clear the marks again, on the catalog as well
    // as on the stream.
    EXPECT_FALSE(dom->GetDocProps()->GetCatalog()->GetFlags() & FlagVisited);
    EXPECT_FALSE(stream->GetFlags() & FlagVisited);
    if (!c.changed) {
      EXPECT_EQ(stream->GetData()->GetSize(), storedBefore);
      // `before` was not filled for these cases, so they must not reach the comparison below.
      continue;
    }
    EXPECT_EQ(stream->GetName("Filter")->GetValue(), "FlateDecode");
    EXPECT_LT(stream->GetData()->GetSize(), storedBefore);
    // The saved file's stream decodes to the same bytes.
    auto reopened = Bytes::Open(Bytes::Saved(*dom));
    ISmartPtr<IStream> after;
    auto* saved = dynamic_cast<IStreamObject*>(
        reopened->GetDocProps()->GetCatalog()->GetArray("Extra")->GetResolvedAt(0));
    ASSERT_TRUE(saved);
    saved->GetDecodedData(after, true);
    // Sizes are asserted first, so a difference in length ends the test before the contents are
    // read and compared.
    ASSERT_EQ(after->GetSize(), before->GetSize());
    std::string a(after->GetSize(), '\0'), b(before->GetSize(), '\0');
    after->Read(a.data(), static_cast<uint32_t>(a.size()));
    before->Rewind();
    before->Read(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(a, b);
  }
}

TEST(ImageOptimizer, ImagesOfFormsAndAnnotationAppearancesAreReached) {
  // Object 4 is drawn by a form the page uses, object 5 by an annotation's appearance only.
  auto dom = Bytes::Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /F 6 0 R >> >>"
      " /Annots [<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 7 0 R >> >>] >>",
      Image(64, 64, "/DeviceGray", 8),
      Image(64, 64, "/DeviceGray", 8),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /I 4 0 R >> >>",
             "/I Do"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /I 5 0 R >> >>",
             "/I Do"),
  }));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // Both images are grey with 4096 pixels, so the grey settings are enough. The default scale then
  // takes 64 to 32 in each, whether it is reached through the form or the appearance.
  Settings(optimizer, ImageClassGray)->SetPixelThreshold(255);
  optimizer->OptimizeImages(0x01);
  EXPECT_EQ(Object(*dom, 4)->GetNumeric("Width")->GetInt(), 32);
  EXPECT_EQ(Object(*dom, 5)->GetNumeric("Width")->GetInt(), 32);
}

// Rewriting images or streams would change the bytes a signature covers. A signature field with a
// value is enough for both entry points to refuse, before any image is considered.
TEST(ImageOptimizer, SignedDocumentsAreRefused) {
  auto dom =
      Bytes::Open(PageWith({Image(64, 64, "/DeviceGray", 8)}, {},
                           "/AcroForm << /Fields [<< /FT /Sig /T (s) /V << /ByteRange [0 1 2 3] >> >>] >>"));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  EXPECT_EQ(ErrorOf([&] { optimizer->OptimizeImages(0x01); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { optimizer->RecompressStreams(0x01); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
