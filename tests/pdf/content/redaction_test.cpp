// Redaction over pages written in the test: glyphs out of their strings with the rest in place,
// paths cut, image samples painted in their own space, forms cut per placement, and hostile
// content that must end promptly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using ::TQ::PDF::Test::CTextPage;
using ::TQ::Testing::CpuSeconds;
using ::TQ::Testing::ErrorOf;

// An area given by its lower left corner and its size, with y pointing up: {88, 698, 4, 10} covers
// x 88 to 92 and y 698 to 708.
struct Rect {
  double x, y, w, h;
};

// Runs the redaction over the page's content with the page's own resources.
bool Redact(CTextPage& page, const std::vector<Rect>& areas, bool inverted = false) {
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  // The corners go in as upper left, upper right, lower left, lower right, which is not a walk
  // around the outline. Keep this order when a test builds an area's quad by hand.
  for (const Rect& r : areas)
    region->Add(tq_quad{{{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x, r.y}, {r.x + r.w, r.y}}});
  CContentProcessState state;
  InitContentRemovalState(state, region.Get());
  state.inverted = inverted;
  auto* content = static_cast<CContentStream*>(page.Page()->GetContentStream());
  // The last argument says whether the resources are shared. With false, names the page no longer
  // draws are taken out of its dictionary, and the image tests below depend on that.
  const bool changed =
      ProcessContentOperators(state, *content, page.Page()->GetResources(false, false), false);
  DestroyContentProcessState(state);
  return changed;
}

std::string Content(CTextPage& page) {
  return ::TQ::PDF::Content::Test::WriteContent(
      *static_cast<CContentStream*>(page.Page()->GetContentStream()));
}

std::vector<tq_quad> Quads(CTextPage& page) {
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x800);
  std::vector<tq_quad> quads(region->GetLength());
  for (uint32_t i = 0; i < quads.size(); ++i) region->GetCharQuad(i, quads[i]);
  return quads;
}

// The x coordinates of the path points the content draws (m, l, c ends and re corners), in user
// space.
std::vector<double> PathXs(CTextPage& page) {
  // Operands are taken as written and no cm is applied, so use this for content that draws its
  // paths without one. A curve gives its end point but not its control points. A rectangle gives
  // both sides, so "100 100 100 100 re" yields 100 and 200.
  std::vector<double> xs;
  for (IOperator* op : *page.Page()->GetContentStream()->GetOperators()) {
    if (op->GetType() == OpId_m) xs.push_back(static_cast<Operator_m*>(op)->x);
    if (op->GetType() == OpId_l) xs.push_back(static_cast<Operator_l*>(op)->x);
    if (op->GetType() == OpId_c) xs.push_back(static_cast<Operator_c*>(op)->x3);
    if (op->GetType() == OpId_re) {
      xs.push_back(static_cast<Operator_re*>(op)->x);
      xs.push_back(static_cast<Operator_re*>(op)->x + static_cast<Operator_re*>(op)->width);
    }
  }
  return xs;
}

// A removed glyph leaves a gap that a TJ number fills in thousandths of the font size. The two l's
// are 2 × 2.664 = 5.328 wide at size 12, and 5.328 / 12 × 1000 = 444. It is written negative
// because a positive TJ number moves the pen back.
TEST(Redaction, GlyphsUnderTheAreaGoAndTheOthersKeepTheirPlaces) {
  // Helvetica at 12: H 8.664, e 6.672, l 2.664, o 6.672; "ll" spans 87.336 to 92.664.
  struct Case {
    const char* name;
    const char* content;
    Rect area;
    std::u16string text;
    const char* written;  // in the rewritten content, when not empty
  };
  // In the second case -100 already shifts the l's right by 1.2, so they start at 88.536, and the
  // gap adds up to -100 - 444 = -544. A lost H is 8.664 / 12 × 1000 = 722. The quote operator sets
  // its line at 700 - 20 - 14 = 666, and that move has to survive as T* once the string is
  // rewritten. Overlap alone does not take a glyph: an area from 706 up, or one ending at the
  // baseline at 700, leaves the word whole.
  const Case cases[] = {
      {"Tj", "(Hello) Tj", {88, 698, 4, 10}, u"Heo", "[(He)-444(o)]TJ"},
      {"TJ keeps its own adjustments", "[(He) -100 (llo)] TJ", {89.5, 698, 4, 10}, u"Heo", "[(He)-544(o)]TJ"},
      {"first glyph", "(Hello) Tj", {72, 698, 2, 10}, u"ello", "[-722(ello)]TJ"},
      {"quote moves to the next line first",
       "0 -20 Td 14 TL (x) Tj (Hello) '",
       {88, 670, 4, 10},
       u"xHeo",
       "T*\n[(He)-444(o)]TJ"},
      {"grazing the top keeps the glyph", "(Hello) Tj", {72, 706, 40, 20}, u"Hello", ""},
      {"grazing the bottom keeps the glyph", "(Hello) Tj", {72, 690, 40, 10}, u"Hello", ""},
      {"outside", "(Hello) Tj", {300, 300, 40, 40}, u"Hello", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf 72 700 Td ") + c.content + " ET");
    const std::vector<tq_quad> before = Quads(page);
    const bool changed = Redact(page, {c.area});
    EXPECT_EQ(page.Text(0), c.text);
    // An empty fragment marks a case where nothing may change, so the return value has to be false
    // there.
    EXPECT_EQ(changed, std::string(c.written) != "");
    if (*c.written) EXPECT_NE(Content(page).find(c.written), std::string::npos) << Content(page);
    // Every glyph kept sits where it was.
    const std::vector<tq_quad> after = Quads(page);
    // The glyphs left must be a subsequence of those before. k moves past removed glyphs and past
    // each match and does not go back, so a glyph that moved, was drawn twice or changed its order
    // runs k off the end.
    size_t k = 0;
    for (const tq_quad& q : after) {
      while (k < before.size() &&
             (std::fabs(before[k].p[0].x - q.p[0].x) > 0.01 || std::fabs(before[k].p[0].y - q.p[0].y) > 0.01))
        ++k;
      ASSERT_LT(k, before.size()) << "a glyph moved: " << Content(page);
      ++k;
    }
  }
}

TEST(Redaction, TextStateEdgesWriteNoNaNAndAnExtraQPopsNothing) {
  // Tf 0 and Tz 0 cannot move the pen: the glyphs go, nothing that is not a number is written.
  CTextPage zero("Q Q BT /F1 0 Tf 72 700 Td (Hi) Tj 0 Tz /F1 12 Tf (Hi) Tj ET Q");
  EXPECT_TRUE(Redact(zero, {{0, 0, 612, 792}}));
  const std::string written = Content(zero);
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  EXPECT_EQ(written.find("inf"), std::string::npos) << written;
  EXPECT_EQ(zero.Text(0), u"");

  // The extra Q before the text leaves the base state: the cm in force still places the text.
  CTextPage extra("Q 1 0 0 1 100 0 cm BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  // The cm shifts the word by 100, so the l's lie at 187.336 to 192.664 and the usual area moves
  // from 88 to 188.
  EXPECT_TRUE(Redact(extra, {{188, 698, 4, 10}}));
  EXPECT_EQ(extra.Text(0), u"Heo");
}

TEST(Redaction, PathsAreCutAtTheArea) {
  struct Case {
    const char* name;
    const char* content;
    Rect area;
    double minX, maxX;  // of the points left (NAN: none left)
    const char* written;
  };
  // With the area starting at x 150, the rectangle from 100 to 200 keeps 100 to 150 and is filled
  // with f*. The stroked line keeps its ends at 0 and 300, so its extremes cannot show where it
  // was cut; the part after the loop measures that. A clip path keeps its full 100 to 200, and an
  // untouched curve stays a c instead of turning into lines.
  const Case cases[] = {
      {"a fill crossing the edge keeps the part outside",
       "100 100 100 100 re f",
       {150, 0, 200, 300},
       100,
       150,
       "f*"},
      {"a stroked line keeps its two outer pieces", "0 150 m 300 150 l S", {100, 140, 100, 20}, 0, 300, "S"},
      {"a fill inside the area goes", "160 10 20 20 re f", {150, 0, 200, 300}, NAN, NAN, ""},
      {"a clip stays as it is", "100 100 100 100 re W n", {150, 0, 200, 300}, 100, 200, "W\nn"},
      {"a curve outside stays", "10 10 m 20 30 30 30 40 10 c f", {150, 0, 200, 300}, 10, 40, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content);
    Redact(page, {c.area});
    const std::vector<double> xs = PathXs(page);
    // With no points left, the minimum and maximum below would dereference an end iterator.
    if (std::isnan(c.minX)) {
      EXPECT_TRUE(xs.empty());
      continue;
    }
    ASSERT_FALSE(xs.empty());
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), c.minX, 1e-3);
    EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), c.maxX, 1e-3);
    if (*c.written) EXPECT_NE(Content(page).find(c.written), std::string::npos) << Content(page);
  }
  // The stroke's pieces stop half a line width before the area.
  CTextPage line("2 w 0 150 m 300 150 l S");
  Redact(line, {{100, 140, 100, 20}});
  // Half of the line width of 2 is 1, so the pieces run from 0 to 100 - 1 = 99 and from 200 + 1 =
  // 201 to 300. Sorting makes the check independent of the order and direction in which they are
  // written.
  std::vector<double> xs = PathXs(line);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 4u) << Content(line);
  EXPECT_NEAR(xs[1], 99, 1e-3);
  EXPECT_NEAR(xs[2], 201, 1e-3);
}

// The named XObject stream of the page's resources.
IStreamObject* PageXObject(CTextPage& page, std::string_view name) {
  // Null stands both for a missing name and for an entry that is no stream, so a test can check a
  // removal by comparing with null.
  IObject* object = page.Page()->GetResources(false, false)->GetResource(ResourceXObject, name);
  return object && object->GetType() == ObjectStream ? static_cast<IStreamObject*>(object) : nullptr;
}

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, false);
  return data ? ::TQ::PDF::Content::Test::StreamBytes(data.Get()) : std::string();
}

// The names the page's Do operators draw, in order.
std::vector<std::string> DoNames(CTextPage& page) {
  std::vector<std::string> names;
  for (IOperator* op : *page.Page()->GetContentStream()->GetOperators())
    if (op->GetType() == OpId_Do)
      names.emplace_back(static_cast<Operator_Do*>(op)->name.bytes,
                         static_cast<Operator_Do*>(op)->name.length);
  return names;
}

TEST(Redaction, ImageSamplesUnderTheAreaArePaintedInTheirOwnSpace) {
  // A 4 × 2 image drawn 40 × 20 at (100, 100): the area covers columns 0 and 1 of both rows. A
  // second placement outside the area keeps drawing the original.
  struct Case {
    const char* name;
    std::string entries;
    std::string samples;
    std::string painted;
    const char* colorSpace;  // after, when it changes
  };
  // Columns are 10 wide. The area ends at 118, inside column 1 (110 to 120), which is still
  // painted whole. The blank value depends on the colour space: 0xff in grey, 0 under Decode [1
  // 0], four zero inks in CMYK, and 1 bits in a stencil, where two pixels give 0xc0. An Indexed
  // image takes its white palette entry, here 1; without one it is expanded to the base space at 3
  // bytes a pixel. Strings with zero bytes need an explicit length, or they would end at the first
  // zero.
  const Case cases[] = {
      {"grey", "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x10\x20\x30\x40\x50\x60\x70\x80",
       "\xff\xff\x30\x40\xff\xff\x70\x80", nullptr},
      {"inverted Decode", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]",
       "\x10\x20\x30\x40\x50\x60\x70\x80", std::string("\0\0\x30\x40\0\0\x70\x80", 8), nullptr},
      {"4-bit grey", "/ColorSpace /DeviceGray /BitsPerComponent 4", "\x12\x34\x56\x78", "\xff\x34\xff\x78",
       nullptr},
      {"CMYK", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", std::string(32, '\x11'),
       std::string(8, '\0') + std::string(8, '\x11') + std::string(8, '\0') + std::string(8, '\x11'),
       nullptr},
      {"stencil stays a stencil", "/ImageMask true", std::string("\0\0", 2), "\xc0\xc0", nullptr},
      {"Indexed with white", "/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /BitsPerComponent 8",
       std::string(8, '\0'), std::string("\1\1\0\0\1\1\0\0", 8), nullptr},
      {"Indexed without white takes its base space",
       "/ColorSpace [/Indexed /DeviceRGB 1 <0000FFFF0000>] /BitsPerComponent 8",
       std::string("\0\0\1\1\0\0\1\1", 8),
       std::string(6, '\xff') + std::string("\xff\0\0\xff\0\0", 6) + std::string(6, '\xff') +
           std::string("\xff\0\0\xff\0\0", 6),
       "DeviceRGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Extra objects are numbered from 20 in the order given, so 20 0 R is the image stream passed
    // at the end of this call.
    CTextPage page(
        "q 40 0 0 20 100 100 cm /Im Do Q q 40 0 0 20 300 100 cm /Im Do Q", "/Im 20 0 R",
        {"stream:/Type /XObject /Subtype /Image /Width 4 /Height 2 " + c.entries + "|" + c.samples});
    IStreamObject* original = PageXObject(page, "Im");
    ASSERT_TRUE(Redact(page, {{100, 90, 18, 40}}));
    const std::vector<std::string> names = DoNames(page);
    ASSERT_EQ(names.size(), 2u);
    // The covered placement has to draw a new object under a new name, because painting object 20
    // itself would also change the placement at x 300.
    EXPECT_NE(names[0], "Im");
    EXPECT_EQ(names[1], "Im");
    IStreamObject* copy = PageXObject(page, names[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Decoded(copy), c.painted);
    EXPECT_EQ(Decoded(original), c.samples) << "the original is untouched";
    // Without this flag the copy would be read as an ordinary image and not as a stencil for the
    // current colour.
    if (c.entries.find("ImageMask") != std::string::npos) {
      ASSERT_NE(copy->GetBoolean("ImageMask"), nullptr);
      EXPECT_TRUE(copy->GetBoolean("ImageMask")->GetValue());
    }
    if (c.colorSpace) {
      ASSERT_NE(copy->GetName("ColorSpace"), nullptr);
      EXPECT_EQ(std::string(copy->GetName("ColorSpace")->GetValue().data()), c.colorSpace);
    }
  }
}

TEST(Redaction, MasksAreCutWithTheirImageAndCoveredImagesLeave) {
  // Object 20 is the image, 21 its soft mask and 22 the small image. The mask has the same 4 × 2
  // size as the image, so the same columns 0 and 1 are cut from both.
  CTextPage page("q 40 0 0 20 100 100 cm /Im Do Q q 10 0 0 10 200 200 cm /Gone Do Q",
                 "/Im 20 0 R /Gone 22 0 R",
                 {"stream:/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8 /SMask 21 0 R|\x10\x20\x30\x40\x50\x60\x70\x80",
                  "stream:/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8|\xff\xff\xff\xff\xff\xff\xff\xff",
                  "stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8|\x42"});
  ASSERT_TRUE(Redact(page, {{100, 90, 18, 40}, {190, 190, 30, 30}}));
  const std::vector<std::string> names = DoNames(page);
  ASSERT_EQ(names.size(), 1u) << "the image wholly under the area is not drawn";
  EXPECT_EQ(PageXObject(page, "Gone"), nullptr) << "and leaves the page's own resources";
  IStreamObject* copy = PageXObject(page, names[0]);
  ASSERT_NE(copy, nullptr);
  // A soft mask sample of 0 is fully transparent. The mask needs cutting as well, since its
  // samples could still show the shape of what was covered.
  IStreamObject* mask = copy->GetStream("SMask");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(Decoded(mask), std::string("\0\0\xff\xff\0\0\xff\xff", 8)) << "covered: nothing shows";
}

TEST(Redaction, MarkedContentThatLosesContentLosesItsReplacementText) {
  // "Hello" at 72, 700; its "ll" under {88, 698, 4, 10}. Object 20 is the named property /Off.
  const std::string hello = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  const std::string world = "BT /F1 12 Tf 72 600 Td (World) Tj ET";
  const std::string image = "q 20 0 0 10 300 300 cm /Im Do Q";
  struct Case {
    const char* name;
    std::string content;
    Rect area;
    std::vector<const char*> kept, gone;
  };
  // ActualText, Alt and E would still spell out what was removed, so they go once something inside
  // their sequence is lost, even inside a nested one. Other entries such as the MCID stay, because
  // the structure tree refers to content by it. A loss before the sequence does not count. Where
  // the list is a named resource, the BDC becomes a BMC without the name. A sequence left open is
  // settled at the end of the content.
  const Case cases[] = {
      {"ActualText over cut glyphs; the MCID stays",
       "/Span << /ActualText (Hello) /MCID 3 >> BDC " + hello + " EMC",
       {88, 698, 4, 10},
       {"/MCID 3", "EMC"},
       {"ActualText"}},
      {"nothing under the area", "/Span << /ActualText (Hello) >> BDC " + hello + " EMC", {300, 100, 4, 10}, {"ActualText"}, {}},
      {"a change before the sequence",
       hello + " /Span << /ActualText (World) >> BDC " + world + " EMC",
       {88, 698, 4, 10},
       {"ActualText"},
       {}},
      {"Alt of a removed image", "/Figure << /Alt (a photo) >> BDC " + image + " EMC", {290, 290, 40, 30}, {"/Figure"}, {"Alt", "Do"}},
      {"E of an enclosing sequence", "/Span << /E (Hello) >> BDC /P BMC " + hello + " EMC EMC", {88, 698, 4, 10}, {"/P BMC"}, {"/E"}},
      {"a named property list", "/Span /Off BDC " + hello + " EMC", {88, 698, 4, 10}, {"/Span BMC"}, {"/Off"}},
      {"left open to the end", "/Span << /ActualText (Hello) >> BDC " + hello, {88, 698, 4, 10}, {"/Span"}, {"ActualText"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content, "/Im 21 0 R",
                   {"<< /ActualText (Hello) >>",
                    "stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8|\x42"});
    Redact(page, {c.area});
    const std::string written = Content(page);
    for (const char* text : c.kept) EXPECT_NE(written.find(text), std::string::npos) << text << " in " << written;
    for (const char* text : c.gone) EXPECT_EQ(written.find(text), std::string::npos) << text << " in " << written;
  }
}

TEST(Redaction, PartlyCoveredInlineImagesArePainted) {
  struct Case {
    const char* name;
    std::string image;
    std::string painted;
  };
  // At 16 bits a sample takes two bytes, so two covered columns are four 0xff bytes in each row.
  // The differing low bytes, such as 3 and 4, show that the samples kept lose no precision.
  const Case cases[] = {
      {"8-bit grey", "/BPC 8 /CS /G ID \x10\x20\x30\x40\x50\x60\x70\x80", "\xff\xff\x30\x40\xff\xff\x70\x80"},
      {"16-bit grey",
       "/BPC 16 /CS /G ID " + std::string("\x10\1\x20\2\x30\3\x40\4\x50\5\x60\6\x70\7\x80\x08", 16),
       std::string("\xff\xff\xff\xff\x30\3\x40\4\xff\xff\xff\xff\x70\7\x80\x08", 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An inline image sits at one place in the content, so it is painted in its own operator and
    // needs no copy under a new name.
    CTextPage page("q 40 0 0 20 100 100 cm BI /W 4 /H 2 " + c.image + " EI Q");
    ASSERT_TRUE(Redact(page, {{100, 90, 18, 40}}));
    const Operator_BI* image = nullptr;
    for (IOperator* op : *page.Page()->GetContentStream()->GetOperators())
      if (op->GetType() == OpId_BI) image = static_cast<Operator_BI*>(op);
    ASSERT_NE(image, nullptr) << "a partly covered image is painted, not dropped";
    ISmartPtr<IStream> data;
    image->DecodeData(data);
    EXPECT_EQ(::TQ::PDF::Content::Test::StreamBytes(data.Get()), c.painted);
  }
}

// An image whose samples cannot be decoded whole is never written back cut short or blank: the
// redaction is refused, naming the image, and the content and resources stay as they were.
TEST(Redaction, ImagesThatCannotBeDecodedWholeRefuseThePage) {
  struct Case {
    const char* name;
    std::string content;
    std::string objects;
    // The text the state has to report: the resource name with its object number, or a fixed
    // phrase for an inline image, which has neither.
    const char* named;
  };
  const std::string draw = "q 40 0 0 20 100 100 cm /Im Do Q";
  const std::string image =
      "stream:/Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 ";
  // A 4 × 2 grey image needs 8 bytes, so 3 samples end within the first row. In the inline case
  // the XObject Im is whole and not drawn; it is there so that the resource count below holds for
  // each case.
  const Case cases[] = {
      {"Flate data cut off", draw,
       image + "/Filter /FlateDecode|" + std::string("\x78\x9c\x13\x50\x30\x70\x08", 7),
       "image Im (object 20)"},
      {"samples ending before the last row", draw, image + "|\x10\x20\x30", "image Im (object 20)"},
      {"JBIG2 data that is no JBIG2", draw,
       "stream:/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
       "/BitsPerComponent 1 /Filter /JBIG2Decode|" +
           std::string(40, 'U'),
       "image Im (object 20)"},
      {"inline Flate data cut off",
       "q 40 0 0 20 100 100 cm BI /W 4 /H 2 /BPC 8 /CS /G /F /Fl ID " +
           std::string("\x78\x9c\x13\x50\x30\x70\x08", 7) + " EI Q",
       image + "|\x10\x20\x30\x40\x50\x60\x70\x80", "an inline image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The word lies under the area too and would be removed on its own. It has to survive here,
    // since the refusal covers the whole page and not just the image.
    CTextPage page(c.content + " BT /F1 10 Tf 100 110 Td (Gone) Tj ET", "/Im 20 0 R", {c.objects});
    const std::string before = Content(page);
    // The steps of Redact are written out because the state has to be read after the failure and
    // before it is destroyed.
    ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
    region->Add(tq_quad{{{100, 130}, {118, 130}, {100, 90}, {118, 90}}});
    CContentProcessState state;
    InitContentRemovalState(state, region.Get());
    auto* content = static_cast<CContentStream*>(page.Page()->GetContentStream());
    IResources* resources = page.Page()->GetResources(false, false);
    EXPECT_EQ(ErrorOf([&] { ProcessContentOperators(state, *content, resources, false); }),
              ErrorInvalidFormat);
    EXPECT_EQ(state.undecodedImage, c.named);
    DestroyContentProcessState(state);
    EXPECT_EQ(Content(page), before) << "the content is left as it was";
    // One entry means just Im; a copy registered before the decoding failed would show up as a
    // second.
    IDictionary* xobjects = resources->GetDictionary()->GetDictionary("XObject");
    ASSERT_NE(xobjects, nullptr);
    EXPECT_EQ(xobjects->GetCount(), 1u) << "no copy of the image is left behind";
  }
}

TEST(Redaction, AFormIsCutPerPlacementAndGoesWhenCovered) {
  const std::string form =
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << >>|0 0 100 100 re f";
  CTextPage page("/F Do q 1 0 0 1 300 0 cm /F Do Q q 1 0 0 1 0 400 cm /F Do Q", "/F 20 0 R", {form});
  IStreamObject* original = PageXObject(page, "F");
  const std::string before = Decoded(original);
  // The first area covers x 50 to 150 and cuts the square at the origin in half. The second spans
  // -10 to 110 across and 390 to 510 up, around the whole square placed at (0, 400). Neither
  // reaches the one at x 300.
  ASSERT_TRUE(Redact(page, {{50, -10, 100, 120}, {-10, 390, 120, 120}}));
  const std::vector<std::string> names = DoNames(page);
  ASSERT_EQ(names.size(), 2u) << "the covered placement goes";
  EXPECT_NE(names[0], "F");
  EXPECT_EQ(names[1], "F") << "the placement outside draws the original";
  EXPECT_EQ(Decoded(original), before);
  // The cut copy loses its corner at (100, 0), which lies under the area, and is filled with f*
  // like a cut path on a page.
  const std::string cut = Decoded(PageXObject(page, names[0]));
  EXPECT_NE(cut.find("f*"), std::string::npos) << cut;
  EXPECT_EQ(cut.find("100 0 l"), std::string::npos) << cut;
}

TEST(Redaction, HostileContentEndsPromptly) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> extra;
    std::string xobjects;
  };
  std::string segments = "0 0 m";
  // A zigzag of a million lines: even steps go to (0, 300), odd ones to (300, k mod 700), so the
  // path keeps overlapping itself.
  for (int k = 0; k < 1000000; ++k) segments += k % 2 ? " 300 " + std::to_string(k % 700) + " l" : " 0 300 l";
  std::vector<std::string> chain;
  // Form k is object 20 + k and draws object 21 + k. The last one has an empty XObject dictionary,
  // so its /X finds nothing and the chain ends there.
  for (uint32_t k = 0; k < 10000; ++k)
    chain.push_back("stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << " +
                    (k + 1 < 10000 ? "/X " + std::to_string(21 + k) + " 0 R" : std::string()) +
                    " >> >>|0 0 200 200 re f /X Do");
  // Followed blindly, the first two cases would not end and the third would nest 10,000 levels
  // deep. The image's stated size would need 65535 × 65535 × 3 bytes, about 12.9 GB, against a
  // heap limit of 256 MiB and 10 bytes of real data.
  const Case cases[] = {
      {"a form drawing itself",
       "/X Do",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << "
        "/XObject << /X 20 0 R >> >>|0 0 200 200 re f /X Do"},
       "/X 20 0 R"},
      {"two forms drawing each other",
       "/X Do",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X 21 0 R >> >>|"
        "0 0 200 200 re f /X Do",
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X 20 0 R >> >>|"
        "0 0 200 200 re f /X Do"},
       "/X 20 0 R"},
      {"10,000 nested forms", "/X Do", chain, "/X 20 0 R"},
      {"a million segments across the area", segments + " f " + segments + " S", {}, ""},
      {"a 65535 x 65535 image of 10 bytes",
       "q 300 0 0 300 0 0 cm /Im Do Q",
       {"stream:/Type /XObject /Subtype /Image /Width 65535 /Height 65535 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8|0123456789"},
       "/Im 20 0 R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content, c.xobjects, c.extra);
    // The page is parsed before the measurement, so that time and heap count for the redaction.
    page.Page()->GetContentStream();
    bool changed = false;
    int error = 0;
    double seconds = 0;
    const int64_t peak = ::TQ::Testing::HeapPeak::Of([&] {
      seconds = CpuSeconds([&] { error = ErrorOf([&] { changed = Redact(page, {{100, 100, 50, 50}}); }); });
    });
    // An image whose 10 bytes cannot fill its rows is refused, not written back cut short.
    const bool image = c.xobjects == "/Im 20 0 R";
    EXPECT_EQ(error, image ? ErrorInvalidFormat : 0);
    EXPECT_EQ(changed, !image);
    EXPECT_LT(seconds, 2 * ::TQ::Testing::kSanitizerSlowdown);
    if (c.extra.empty()) {
      // The fill is too long for the geometry to cut, so it goes; the stroke is cut segment by segment.
      uint32_t fills = 0, strokes = 0;
      for (IOperator* op : *page.Page()->GetContentStream()->GetOperators()) {
        fills += op->GetType() == OpId_f || op->GetType() == OpId_f_a;
        strokes += op->GetType() == OpId_S;
      }
      EXPECT_EQ(fills, 0u);
      EXPECT_EQ(strokes, 1u);
    }
    EXPECT_LT(peak, int64_t{256} << 20);
  }

  // An area that is not a number is refused; one of 1e30 takes everything.
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  // The refusal comes while the state is set up, before an operator is read, and holds for a quad
  // and for a plain rectangle alike.
  region->Add(tq_quad{{{NAN, 0}, {1, 0}, {0, 1}, {1, 1}}});
  CContentProcessState state;
  EXPECT_EQ(ErrorOf([&] { InitContentRemovalState(state, region.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { InitContentProcessState(state, 0, tq_rect(0, 0, NAN, 1)); }), ErrorInvalidParam);
  CTextPage huge("BT /F1 12 Tf 72 700 Td (Hello) Tj ET 10 10 100 100 re f");
  ASSERT_TRUE(Redact(huge, {{-1e30, -1e30, 2e30, 2e30}}));
  EXPECT_EQ(huge.Text(0), u"");
  EXPECT_TRUE(PathXs(huge).empty());
}

TEST(Redaction, CroppingKeepsOnlyTheInsideWithinAClip) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hello) Tj ET 300 300 20 20 re f 10 10 20 20 re f");
  // The area from 88.5 to 91.5 touches both l's, but neither the e, which ends at 87.336, nor the
  // o, which starts at 92.664.
  ASSERT_TRUE(Redact(page, {{88.5, 698, 3, 10}, {290, 290, 40, 40}}, true));
  EXPECT_EQ(page.Text(0), u"ll");
  const std::vector<double> xs = PathXs(page);
  // The clip's corners and the square inside; the square outside is gone.
  EXPECT_EQ(std::count(xs.begin(), xs.end(), 10.0), 0);
  // 300 turns up once, as the x of the rectangle that is kept; a square rewritten as lines would
  // give its left side more than once.
  EXPECT_EQ(std::count(xs.begin(), xs.end(), 300.0), 1);
  const std::string written = Content(page);
  // The result is wrapped in q, the clip path with W n, and a closing Q, so the drawing left is
  // also clipped to the areas.
  EXPECT_EQ(written.rfind("q\n", 0), 0u) << written;
  EXPECT_NE(written.find("W\nn\n"), std::string::npos) << written;

  // Content that leaves its text object open has it ended before the clip's Q.
  CTextPage open("BT /F1 12 Tf 72 700 Td (Hello) Tj");
  ASSERT_TRUE(Redact(open, {{60, 690, 100, 30}}, true));
  const std::string ended = Content(open);
  EXPECT_NE(ended.find("ET\nQ"), std::string::npos) << ended;
  EXPECT_EQ(open.Text(0), u"Hello");
}

TEST(Redaction, SharedResourcesKeepWhatThePageNoLongerDraws) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    CTextPage page("q 10 0 0 10 200 200 cm /Gone Do Q", "/Gone 20 0 R",
                   {"stream:/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8|\x42"});
    ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
    region->Add(tq_quad{{{0, 792}, {612, 792}, {0, 0}, {612, 0}}});
    CContentProcessState state;
    InitContentRemovalState(state, region.Get());
    auto* content = static_cast<CContentStream*>(page.Page()->GetContentStream());
    EXPECT_TRUE(ProcessContentOperators(state, *content, page.Page()->GetResources(false, false), shared));
    EXPECT_TRUE(DoNames(page).empty());
    // When the dictionary is shared, the entry has to stay, since other content may still draw
    // Gone by that name. A dictionary that is the page's own is pruned.
    EXPECT_EQ(PageXObject(page, "Gone") != nullptr, shared);
  }
}

TEST(Redaction, WholePageHelpersAndIntents) {
  CTextPage page("BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  CContentProcessState state;
  InitContentProcessState(state, 0x1F, tq_rect(0, 0, 612, 792));
  // 0x1F is binary 11111. Taking out 0x05 leaves 11010, and taking out 0x02 then leaves 11000,
  // which is 0x18.
  EXPECT_EQ(state.flags, 0x18u) << "0x10 clears 0x05, 0x08 clears 0x02";
  auto* content = static_cast<CContentStream*>(page.Page()->GetContentStream());
  // Despite its name, the call empties the content and reports whether there was anything to
  // clear, so it gives true at first and false the second time.
  EXPECT_TRUE(CheckContentNotEmpty(state, *content, page.Page()->GetResources(false, false), true));
  EXPECT_EQ(content->GetOperators()->Count(), 0u);
  EXPECT_FALSE(CheckContentNotEmpty(state, *content, page.Page()->GetResources(false, false), true))
      << "nothing left to clear, shared resources untouched";
  EXPECT_NE(page.Page()->GetResources(false, false)->GetDictionary()->GetCount(), 0u);

  struct Case {
    const char* content;
    int32_t intent;
  };
  // An unknown intent name falls back to 2, the value of RelativeColorimetric, and so does a null
  // operator below.
  const Case cases[] = {{"/AbsoluteColorimetric ri", 4},
                        {"/Perceptual ri", 1},
                        {"/Saturation ri", 3},
                        {"/RelativeColorimetric ri", 2},
                        {"/Other ri", 2}};
  for (const Case& c : cases) {
    ISmartPtr<CContentStream> ops = ::TQ::PDF::Content::Test::ParseContent(c.content);
    EXPECT_EQ(RenderingIntentOfOperator((*ops->GetOperators())[0]), c.intent) << c.content;
  }
  EXPECT_EQ(RenderingIntentOfOperator(nullptr), 2);
}

}  // namespace
}  // namespace TQ::PDF::Content
