// Images of the SVG import: the XObject each kind of image becomes, where it is placed, the
// images that are skipped while the rest is drawn, and SVG images that lead back to themselves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_importer.h"
#include "samples/folder_loader.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;
using ::TQ::Testing::ErrorOf;

// The 4:3 picture size that the placement matrices and the pixel limit are worked out from: 40 x
// 30 is 1200 pixels.
constexpr uint32_t kWidth = 40, kHeight = 30;

// A 40 x 30 picture: blue above, red below, in the rows the codecs take.
std::string Rows() {
  // Three bytes per pixel without row padding, 3600 in all, with the top row first and the colour
  // changing after row 15. No colour byte is zero, so building the strings from plain literals
  // keeps all three bytes.
  std::string rows;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      rows += y < kHeight / 2 ? std::string("\x28\x3c\xc8") : "\xc8\x28\x28";
  return rows;
}

// The picture as a file of `type`; 0 gives a JPEG 2000 code stream.
std::string Encoded(int32_t type) {
  // Three encoders share this function: the JPEG 2000 and JPEG codecs read the packed rows
  // straight from a stream, while every other type is built as a bitmap and goes through the WIC
  // library.
  if (type == 0) {
    ISmartPtr<IStream> in = BytesStream(Rows());
    ISmartPtr<IStream> out = CMemoryStream::Create();
    Filters::Jpeg2000EncodeParams params;
    params.Quality = 100;
    params.Components = 3;
    params.Width = kWidth;
    params.Height = kHeight;
    Filters::Jpeg2000Codec::Encode(in.Get(), out.Get(), params);
    return StreamBytes(out.Get());
  }
  if (type == OS::ImageFileJPEG) {
    ISmartPtr<IStream> in = BytesStream(Rows());
    ISmartPtr<IStream> out = CMemoryStream::Create();
    Filters::JpegCodec::Encode(in.Get(), out.Get(), 90, 3, kWidth, kHeight);
    return StreamBytes(out.Get());
  }
  ISmartPtr<Graphics::CStreamBitmap> bitmap =
      Graphics::CStreamBitmap::CreateEmpty(kWidth, kHeight, Graphics::BitmapRGB);
  const std::string rows = Rows();
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Row y starts at byte y * 120 of the packed rows. Each row is filled in the buffer GetRow
    // hands out and given back with PutRow before the next one is asked for.
    std::copy_n(rows.data() + size_t{y} * kWidth * 3, kWidth * 3, bitmap->GetRow(static_cast<int32_t>(y)));
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  OS::CSystemTools::Instance()->GetWICLibrary()->EncodeBitmap(bitmap.Get(), stream.Get(), type, 90);
  return StreamBytes(stream.Get());
}

// `media` is only written into the prefix and is not checked against the bytes, which lets tests
// label data with a type that does not fit it.
std::string DataUri(const std::string& media, const std::string& bytes) {
  const AString text = Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return "data:" + media + ";base64," + std::string(text.c_str());
}

// Twice as wide as high, unlike the 4:3 rectangle it is placed in, so the placement shows whether
// it was scaled evenly and centred.
constexpr const char* kInner =
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10' "
    "fill='#30a030'/></svg>";

// Declares the xlink prefix so that images can be written with either `href` or `xlink:href`.
std::string Drawing(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='200' "
         "height='200'>" +
         body + "</svg>";
}

// Serves files from memory; SVG documents get this loader again for their own references.
class CMemoryLoader final : public IDocLoader {
 public:
  // Only the pointer is kept, so the name has to outlive the loader; the tests pass literals. Null
  // stands for a drawing whose name is not known.
  explicit CMemoryLoader(const char16_t* name) : m_name(name) {}
  // Keys are compared exactly as the importer asks for them, without resolving `./` or `..`, so
  // each spelling a test uses needs its own entry.
  std::map<std::u16string, std::string> files;

  // An unknown path gives a null stream. The folder argument is ignored, because the keys are
  // complete as they stand.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t*) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    ISmartPtr<IStream> stream = BytesStream(it->second);
    return stream;
  }
  // Looks only at the ending, not at whether the file exists. Nested drawings share this one
  // object, so they see the same files and also the same document name. The pointer is borrowed
  // and the loader has to outlive the import.
  ILoadProvider* FindLoaded(const char16_t* path) override {
    return std::u16string_view(path).ends_with(u".svg") ? this : nullptr;
  }
  const char16_t* GetDocumentPath() override { return u"/drawings"; }
  const char16_t* GetDocumentName() override { return m_name; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }

 private:
  const char16_t* m_name;
};

struct Imported {
  std::string content;
  std::string saved;
  // These point into the document held by the Importer that made them and must not be used after
  // it is gone.
  std::map<std::string, IStreamObject*> xobjects;  // by resource name
  SVGImportCounts counts;
  // Tells an import that gave no object from one whose content is merely empty.
  bool made = false;
};

// Keeps the document alive next to its results, so that a test can inspect the XObjects after Run
// has returned. Tests make a new one for each case to start from an empty document.
struct Importer {
  std::unique_ptr<CDom> dom = EmptyDocument();

  Imported Run(const std::string& svg, IDocLoader* loader, bool save = false) {
    ISmartPtr<IStream> stream = BytesStream(svg);
    auto* doc = dynamic_cast<IDocObject*>(dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, loader));
    Imported result;
    // Read directly after the import and before the early return: the counts describe the last
    // import, and one that made nothing should still report what it skipped.
    result.counts = LastSVGImportCounts();
    if (!doc) return result;
    result.made = true;
    auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
    ISmartPtr<IStream> data;
    form->GetDecodedData(data, true);
    result.content = data ? StreamBytes(data.Get()) : "";
    IDictionary* resources = form->GetDictionary("Resources");
    IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
    // A form without resources, or without XObjects among them, leaves the map empty; that is
    // normal when each image was skipped.
    for (uint32_t i = 0; xobjects && i < xobjects->GetCount(); ++i) {
      const std::string name(xobjects->GetEntryAt(i)->first.c_str());
      result.xobjects[name] = xobjects->GetStream(name);
    }
    if (save) result.saved = Test::SavedText(*dom, form);
    return result;
  }
};

// The numbers before each `op`, in order.
std::vector<std::vector<double>> Operands(const std::string& content, const std::string& op) {
  std::vector<std::vector<double>> found;
  std::istringstream in(content);
  std::vector<double> numbers;
  std::string token;
  while (in >> token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end && *end == 0) {
      numbers.push_back(value);
      continue;
    }
    // Any token that is not a number ends the current run, names included, so `/X1 Do` yields an
    // entry without numbers.
    if (token == op) found.push_back(numbers);
    numbers.clear();
  }
  return found;
}

// A null stream or a missing key both give an empty string, so a wrong object fails the comparison
// instead of crashing the test.
std::string NameOf(IStreamObject* stream, const char* key) {
  IName* name = stream ? stream->GetName(key) : nullptr;
  return name ? std::string(name->GetValue().c_str()) : "";
}

// Each kind is imported once through the same 80 x 60 rectangle, and the test checks the object it
// became, its filter, its matrix and its clip.
TEST(SvgImages, EachKindBecomesItsXObjectPlacedInTheElementsRectangle) {
  Testing::CTempFolder folder("svgimages");
  const std::string png = Encoded(OS::ImageFilePNG), jpeg = Encoded(OS::ImageFileJPEG),
                    gif = Encoded(OS::ImageFileGIF);
  folder.Write("pic.png", png);
  folder.Write("pic.jpg", jpeg);
  folder.Write("inner.svg", kInner);
  Sample::CFolderLoader loader(folder.Path());
  struct Case {
    const char* name;
    std::string href;
    const char* subtype;
    const char* filter;
    std::vector<double> placement;  // the matrix of the image's Do in the rectangle 10 20 80 60
  };
  // 40 x 30 pixels fill 80 x 60 at twice their size; the drawing's 20 x 10 meets it at 4 times,
  // centred vertically.
  const std::vector<double> raster{80, 0, 0, -60, 10, 80}, drawing{4, 0, 0, -4, 10, 70};
  // Formats that are decoded come out as Flate data, while JPEG and JPEG 2000 keep their own
  // filter. The WebP picture of 4 x 2 pixels is scaled by 20 to 80 x 40, which gives the same
  // bottom edge of 70 as the drawing. The `#frag` must not reach the file lookup, since the file
  // is stored as `inner.svg`.
  const Case cases[] = {
      {"PNG data", DataUri("image/png", png), "Image", "FlateDecode", raster},
      {"GIF data, media type not looked at", DataUri("application/x-any", gif), "Image", "FlateDecode",
       raster},
      {"JPEG data kept as it is", DataUri("image/jpeg", jpeg), "Image", "DCTDecode", raster},
      {"WebP data of 4 x 2 pixels, centred",
       "data:image/webp;base64,UklGRiIAAABXRUJQVlA4TBYAAAAvA0AAAA9wCpSDIR8FdP5jCRMQ0f8I",
       "Image",
       "FlateDecode",
       {80, 0, 0, -40, 10, 70}},
      {"JPEG 2000 data kept as it is", DataUri("image/jp2", Encoded(0)), "Image", "JPXDecode", raster},
      {"PNG file", "pic.png", "Image", "FlateDecode", raster},
      {"JPEG file", "pic.jpg", "Image", "DCTDecode", raster},
      {"SVG file", "inner.svg#frag", "Form", "FlateDecode", drawing},
      {"SVG data", DataUri("image/svg+xml", kInner), "Form", "FlateDecode", drawing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Importer importer;
    const Imported imported = importer.Run(
        Drawing("<image x='10' y='20' width='80' height='60' xlink:href='" + c.href + "'/>"), &loader);
    // This has to stop the case, because the next line takes the first entry of the map.
    ASSERT_EQ(imported.xobjects.size(), 1u);
    IStreamObject* xobject = imported.xobjects.begin()->second;
    EXPECT_EQ(NameOf(xobject, "Subtype"), c.subtype);
    EXPECT_EQ(NameOf(xobject, "Filter"), c.filter);
    EXPECT_TRUE(imported.counts.skipped.empty());
    const auto cms = Operands(imported.content, "cm");
    ASSERT_EQ(cms.size(), 2u);  // the root's flip, then the image's placement
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cms[1][k], c.placement[k], 1e-3);
    // The element's rectangle clips it (overflow hidden), after the root's own clip.
    const auto clips = Operands(imported.content, "re");
    ASSERT_EQ(clips.size(), 2u);
    // The rectangle is written with the element's whole numbers, so it can be compared exactly,
    // unlike the computed matrices.
    EXPECT_EQ(clips[1], (std::vector<double>{10, 20, 80, 60}));
  }
}

TEST(SvgImages, AspectRatioTransformAndOpacityPlaceTheImage) {
  const std::string png = DataUri("image/png", Encoded(OS::ImageFilePNG));
  struct Case {
    const char* name;
    std::string attributes;
    std::vector<std::vector<double>> matrices;  // after the root's flip
  };
  // The first case slices: max(80 / 40, 80 / 30) = 2.667 gives 106.667 x 80, kept at the left edge
  // 10 with its bottom at 20 + 80 = 100. The second meets at scale 2, and its 60 rows of height
  // sit at the bottom edge 80. The stretched one takes 80 x 90 as it is. In the last, the bottom
  // edge 30 moves by 6 to 36.
  const Case cases[] = {
      {"slice at the top left",
       "x='10' y='20' width='80' height='80' preserveAspectRatio='xMinYMin slice'",
       {{106.667, 0, 0, -80, 10, 100}}},
      {"meet at the bottom",
       "width='80' height='80' preserveAspectRatio='xMidYMax meet'",
       {{80, 0, 0, -60, 0, 80}}},
      {"stretched", "width='80' height='90' preserveAspectRatio='none'", {{80, 0, 0, -90, 0, 90}}},
      {"the transform comes first (written as one matrix with the placement)",
       "width='40' height='30' transform='translate(5 6)'",
       {{40, 0, 0, -30, 5, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Importer importer;
    const Imported imported =
        importer.Run(Drawing("<image " + c.attributes + " href='" + png + "'/>"), nullptr);
    auto cms = Operands(imported.content, "cm");
    // One `cm` more than the expected matrices, for the root's flip; any further one would mean
    // that a placement was split up.
    ASSERT_EQ(cms.size(), c.matrices.size() + 1);
    for (size_t i = 0; i < c.matrices.size(); ++i)
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(cms[i + 1][k], c.matrices[i][k], 1e-2);
  }
  // A half-opaque image is painted as one group under that opacity; an image used twice is one
  // XObject.
  Importer importer;
  // Both images use the same data URI, but only the first has an opacity, so the sharing of the
  // image must hold across a group and the plain content.
  const Imported imported = importer.Run(Drawing("<image width='40' height='30' opacity='0.5' href='" + png +
                                                 "'/><image y='100' width='40' "
                                                 "height='30' href='" +
                                                 png + "'/>"),
                                         nullptr, true);
  EXPECT_EQ(Count(imported.saved, "/ca .5"), 1u);
  EXPECT_EQ(Count(imported.saved, "/Subtype /Image"), 1u);
  EXPECT_EQ(Count(imported.saved, " Do"), 3u);  // the group, the image in it, the second image
}

TEST(SvgImages, AJpegDataImageIsWrittenWithItsBytesUnchanged) {
  const std::string jpeg = Encoded(OS::ImageFileJPEG);
  Importer importer;
  const Imported imported = importer.Run(
      Drawing("<image width='40' height='30' xlink:href='" + DataUri("image/jpeg", jpeg) + "'/>"), nullptr,
      true);
  ASSERT_FALSE(imported.saved.empty());  // qpdf checked the file
  EXPECT_EQ(Count(imported.saved, "/Filter /DCTDecode"), 1u);
  // The search is for the whole encoded file, so a single changed byte, or a second copy of the
  // image, would fail.
  EXPECT_EQ(Count(imported.saved, jpeg), 1u);
}

// Each image is followed by a rectangle: whatever happens to the image, the import has to go on,
// draw that rectangle and stay within the time limit.
TEST(SvgImages, ImagesThatCannotBeMadeAreSkippedAndTheRestIsDrawn) {
  Testing::CTempFolder folder("svgimages");
  folder.Write("pic.png", Encoded(OS::ImageFilePNG));
  folder.Write("garbage.png", "not an image at all");
  Sample::CFolderLoader loader(folder.Path());
  // A JPEG whose frame claims `edge` x `edge` pixels in 100 bytes, its scan cut short.
  auto hugeJpeg = [](uint8_t high, uint8_t low) {
    // The lengths are given explicitly here and below because the bytes contain zeros, at which a
    // plain literal would end.
    std::string bytes("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    bytes +=
        {static_cast<char>(high), static_cast<char>(low), static_cast<char>(high), static_cast<char>(low)};
    bytes += std::string(
        "\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00",
        24);
    // 7 + 4 + 24 + 63 + 2 makes the 100 bytes that the case names speak of.
    return DataUri("image/jpeg", bytes + std::string(63, '\x55') + "\xFF\xD9");
  };
  struct Case {
    const char* name;
    std::string image;
    const char* skipped;  // the reason counted, or null for nothing at all
  };
  // Images that were tried and refused are counted under `image`. The last three have nothing to
  // draw, for want of a width, a reference or visibility, and so they are not counted as skipped
  // at all.
  const Case cases[] = {
      {"a missing file", "<image width='10' height='10' href='missing.png'/>", "image"},
      {"bytes no reader takes", "<image width='10' height='10' href='garbage.png'/>", "image"},
      {"an absolute path", "<image width='10' height='10' href='/etc/passwd'/>", "image"},
      {"a file: URL", "<image width='10' height='10' href='file:///etc/passwd'/>", "image"},
      {"an http: URL", "<image width='10' height='10' href='http://127.0.0.1:9/a.png'/>", "image"},
      {"a path out of the folder", "<image width='10' height='10' href='../pic.png'/>", "image"},
      {"data that is not Base64", "<image width='10' height='10' href='data:image/png,abcd'/>", "image"},
      {"a PNG of 65535 x 65535 in 100 bytes",
       "<image width='10' height='10' href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA//8AAP//"
       "CAYAAAA='/>",
       "image"},
      {"a JPEG of 65535 x 65535 in 100 bytes",
       "<image width='10' height='10' href='" + hugeJpeg(0xFF, 0xFF) + "'/>", "image"},
      {"a JPEG of 65500 x 65500 in 100 bytes, kept encoded but past the pixel budget",
       "<image width='10' height='10' href='" + hugeJpeg(0xFF, 0xDC) + "'/>", "image"},
      {"no width", "<image height='10' href='pic.png'/>", nullptr},
      {"no reference", "<image width='10' height='10'/>", nullptr},
      {"hidden", "<image width='10' height='10' href='pic.png' visibility='hidden'/>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Importer importer;
    Imported imported;
    const double seconds = Testing::CpuSeconds(
        [&] { imported = importer.Run(Drawing(c.image + "<rect width='5' height='5'/>"), &loader); });
    // A claimed size of billions of pixels must be refused without doing work in proportion to it.
    EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
    ASSERT_TRUE(imported.made);
    EXPECT_EQ(imported.counts.drawn, 1u);  // the rectangle after the image
    // A skipped image must not leave a `Do` behind that names an object which was never made.
    EXPECT_EQ(Count(imported.content, " Do"), 0u);
    EXPECT_EQ(imported.counts.skipped.count("image"), c.skipped ? 1u : 0u);
  }
}

TEST(SvgImages, DecodedImagesCountAgainstThePixelBudget) {
  // The limit is global to the process. The destructor resets it even if the test is left early,
  // so that later tests do not run under the lowered one.
  struct Restore {
    ~Restore() { Filters::SetPixelLimit(0); }
  } restore;
  // 1199 pixels, one less than the picture has, so it fails by the smallest possible margin.
  Filters::SetPixelLimit(kWidth * kHeight - 1);
  // PNG is decoded while JPEG stays encoded, and the limit has to hold for both.
  for (int32_t type : {OS::ImageFilePNG, OS::ImageFileJPEG}) {
    SCOPED_TRACE(type);
    Importer importer;
    const Imported imported = importer.Run(
        Drawing("<image width='40' height='30' href='" + DataUri("image/x", Encoded(type)) + "'/>"), nullptr);
    EXPECT_EQ(imported.counts.skipped.count("image"), 1u);
  }
  // With the limit reset the same PNG is accepted, which shows that the limit was the reason for
  // the refusal above.
  Filters::SetPixelLimit(0);
  Importer importer;
  EXPECT_EQ(importer
                .Run(Drawing("<image width='40' height='30' href='" +
                             DataUri("image/x", Encoded(OS::ImageFilePNG)) + "'/>"),
                     nullptr)
                .counts.skipped.count("image"),
            0u);
}

TEST(SvgImages, AnSvgImageThatLeadsBackToAnOpenDrawingIsSkipped) {
  // The rectangle gives every drawing some content of its own besides the image that leads
  // onwards.
  auto image = [](const char* href) {
    return Drawing(std::string("<image width='50' height='50' href='") + href +
                   "'/><rect width='5' height='5'/>");
  };
  struct Case {
    const char* name;
    const char16_t* documentName;  // the outer drawing's name, as its loader gives it
    std::map<std::u16string, std::string> files;
    std::string svg;
    size_t images;  // Do operators in the whole saved document
  };
  // With a known name the first reference already leads to an open drawing, so nothing is placed.
  // Without a name the outer text cannot be recognised: `self.svg` is loaded once, and its
  // reference to itself is then skipped, which leaves one `Do`. In the last case a.svg and b.svg
  // are each placed once, and `sub/../a.svg` is recognised as the open a.svg. The loader would
  // serve that spelling too, so the chain ends only if paths are compared in resolved form.
  const Case cases[] = {
      {"the importing file itself",
       u"drawing.svg",
       {{u"drawing.svg", image("drawing.svg")}},
       image("drawing.svg"),
       0},
      {"the importing file through ./",
       u"drawing.svg",
       {{u"./drawing.svg", image("./drawing.svg")}},
       image("./drawing.svg"),
       0},
      {"a file of no name that loads itself",
       nullptr,
       {{u"self.svg", image("self.svg")}},
       image("self.svg"),
       1},
      {"two files that load each other",
       nullptr,
       {{u"a.svg", image("b.svg")}, {u"b.svg", image("sub/../a.svg")}, {u"sub/../a.svg", image("b.svg")}},
       image("a.svg"),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryLoader loader(c.documentName);
    loader.files = c.files;
    Importer importer;
    Imported imported;
    const double seconds = Testing::CpuSeconds([&] { imported = importer.Run(c.svg, &loader, true); });
    EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
    ASSERT_FALSE(imported.saved.empty());
    // Counted over the whole saved document, because the nested drawings have their `Do` in their
    // own forms and not in the outer content.
    EXPECT_EQ(Count(imported.saved, " Do"), c.images);
    // The reason is checked where the outer drawing itself meets the cycle; in the other cases it
    // is met inside a nested drawing.
    if (c.images == 0) EXPECT_EQ(imported.counts.skipped.count("reference cycle"), 1u);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
