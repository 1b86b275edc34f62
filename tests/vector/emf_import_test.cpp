/*
 * Feeds metafiles built record by record to the PDF importer and checks the form object, its
 * bounding box and its content operators. A typical test chains EmfBuilder calls, passes the built
 * bytes with an empty document to Import, and picks the operators it cares about out of the
 * content with Ops. Record types are given as bare numbers, and their order matters, since
 * mapping, object selection and saved states act on the drawings that follow them. Forms belong to
 * the document they were imported into, so that document has to stay alive while a result is
 * examined. Tests of refused input go through ErrorOf and compare the raised code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/emf_builder.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using ::TQ::Test::EmfBuilder;
using ::TQ::Testing::ErrorOf;

// Object 1 is the catalog and object 2 a page tree with no kids; the import puts its form into the
// document without needing a page.
std::unique_ptr<CDom> EmptyDocument() {
  return OpenPdf(MakePdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"}));
}

// The result of one import, flattened for comparison. `form` is a borrowed pointer into the
// document and stays null when the import returned no document object; the two strings are then
// empty too.
struct Imported {
  IStreamObject* form = nullptr;
  std::string content;
  std::string bbox;
};

// Joins the array's numbers with single spaces. A null array gives an empty string, because the
// loop condition tests the pointer before asking for the count.
std::string Numbers(IArray* array) {
  std::string text;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    char number[32];
    // Thousandths are what a drawing can show; rounding hides the last bits of the arithmetic.
    double value = std::round(array->GetNumericAt(i)->GetReal() * 1000) / 1000;
    // Rounding a tiny negative such as -0.0001 gives negative zero, which %g prints as "-0". It
    // compares equal to 0, so this assignment drops the sign and keeps the expected strings
    // stable.
    if (value == 0) value = 0;
    std::snprintf(number, sizeof number, "%g", value);
    text += (i ? " " : "") + std::string(number);
  }
  return text;
}

// Runs the import and collects what the tests compare. Errors raised by the importer pass straight
// through, which is what lets callers wrap this in ErrorOf.
Imported Import(CDom& dom, const std::string& emf, double resolution = 96, uint32_t flags = 0) {
  ISmartPtr<IStream> stream = BytesStream(emf);
  IRefObject* object = dom.GetDocProps()->ImportEMF(stream.Get(), resolution, flags);
  Imported result;
  auto* doc = dynamic_cast<IDocObject*>(object);
  if (!doc) return result;
  // The cast is unchecked: it relies on the imported object's dictionary being that of a stream,
  // as a form XObject's is.
  result.form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  result.form->GetDecodedData(data, true);
  // `data` may still be null here, in which case the content stays empty rather than failing.
  if (data) result.content = StreamBytes(data.Get());
  result.bbox = Numbers(result.form->GetArray("BBox"));
  return result;
}

TEST(EmfImport, APolygonBecomesAFormWithTheFramesBoxAndTheDeviceMapping) {
  auto dom = EmptyDocument();
  // 960 x 720 pixels over 254 x 190 mm; the frame 254 x 190.5 mm.
  const std::string emf = EmfBuilder().Poly(3, {0, 0, 100, 0, 100, 50}).Eof().Build();
  // At 96 dpi a pixel is 72 / 96 = .75 points, so the device is 720 x 540 points. The frame is 960
  // pixels wide, giving 720 + .75 = 720.75. Its height is 190.5 * 720 / 190 = 721.89 pixels or
  // 541.421 points, which reaches below the device to 540 - 541.421 = -1.421; the top is 540 +
  // .75.
  const Imported form = Import(*dom, emf);
  ASSERT_NE(form.form, nullptr);
  // The frame's box in points with one device pixel more on each axis; y grows upwards.
  EXPECT_EQ(form.bbox, "0 -1.421 720.75 540.75");
  // The whole stream is compared, so a change in the order of the setup operators or in number
  // formatting shows up here. The matrix scales by .75, flips y and moves the origin to the top at
  // 720 * .75 = 540, after which the polygon's own device coordinates appear unchanged.
  EXPECT_EQ(form.content,
            "1 1 1 rg\n0 0 0 RG\n1 J\n1 j\n.75 0 0 -.75 0 540 cm\n0 0 m\n100 0 l\n100 50 l\nh\nB*\n ");
}

// The lines of a content stream that end with `op`.
std::string Ops(const std::string& content, const std::string& op) {
  // Matching lines are joined with "|" in stream order, so comparing the result also checks how
  // many there are. No match gives an empty string.
  std::string out;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a newline still counts.
    if (end == std::string::npos) end = content.size();
    const std::string line = content.substr(start, end - start);
    // The operator must be the whole line or follow a space. Without the space test, asking for
    // "m" would also return lines ending in "cm".
    if (line == op || (line.size() > op.size() && line.compare(line.size() - op.size(), op.size(), op) == 0 &&
                       line[line.size() - op.size() - 1] == ' '))
      out += (out.empty() ? "" : "|") + line;
    start = end + 1;
  }
  return out;
}

// Each case sets up state, then the same polygon is drawn; the matrix written for it shows how the
// state was interpreted. Expected values start from the plain mapping .75 0 0 -.75 0 540.
TEST(EmfImport, MappingModesExtentsAndWorldTransformsPlaceTheFirstDrawing) {
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    const char* cm;
  };
  const Case cases[] = {
      {"MM_TEXT", [](EmfBuilder&) {}, ".75 0 0 -.75 0 540 cm"},
      // The window spans the device in 0.01 mm, the viewport in pixels with y up.
      {"MM_HIMETRIC", [](EmfBuilder& b) { b.Record(17, {3}); }, ".028346 0 0 .028346 0 540 cm"},
      {"MM_TWIPS", [](EmfBuilder& b) { b.Record(17, {6}); }, ".05 0 0 .05 0 540 cm"},
      // Extents are ignored in the fixed modes.
      {"MM_TEXT ignores extents",
       [](EmfBuilder& b) {
         b.Record(9, {2, 2});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"MM_ANISOTROPIC",
       [](EmfBuilder& b) {
         // The mode has to be set before the extents, since fixed modes ignore them. In x, 200 /
         // 100 * .75 = 1.5; in y, -50 / 100 = -.5, and the page flip turns that into -.5 * -.75 =
         // .375.
         b.Record(17, {8}).Record(9, {100, 100}).Record(11, {200, -50});
       },
       "1.5 0 0 .375 0 540 cm"},
      {"MM_ISOTROPIC keeps the smaller scale",
       [](EmfBuilder& b) {
         // The ratios are 500 / 1000 = .5 and -250 / 1000 = -.25. The smaller size, .25, is used
         // on both axes with each sign kept, so both come out as .25 * .75 = .1875.
         b.Record(17, {7}).Record(9, {1000, 1000}).Record(11, {500, -250});
       },
       ".1875 0 0 .1875 0 540 cm"},
      {"window origin",
       [](EmfBuilder& b) {
         // The window origin is subtracted: x moves by -10 * .75 = -7.5, and y by 20 * .75 = 15
         // upwards to 555.
         b.Record(10, {10, 20});
       },
       ".75 0 0 -.75 -7.5 555 cm"},
      {"viewport origin",
       [](EmfBuilder& b) {
         // The viewport origin is added instead, so the offsets have the opposite signs: 7.5 and
         // 540 - 15 = 525.
         b.Record(12, {10, 20});
       },
       ".75 0 0 -.75 7.5 525 cm"},
      {"world transform",
       [](EmfBuilder& b) {
         // The world scale of 2 doubles .75 to 1.5, while the translation of 10 is in already
         // scaled units: 7.5 in x and 540 - 7.5 in y.
         b.XForm(35, {2, 0, 0, 2, 10, 10});
       },
       "1.5 0 0 -1.5 7.5 532.5 cm"},
      {"modify world, left multiply",
       [](EmfBuilder& b) {
         // With mode 2 the new translation applies before the existing scale, so 10 becomes 20
         // pixels, or 15 points.
         b.XForm(35, {2, 0, 0, 2, 0, 0}).XForm(36, {1, 0, 0, 1, 10, 0}, {2});
       },
       "1.5 0 0 -1.5 15 540 cm"},
      {"modify world, right multiply",
       [](EmfBuilder& b) {
         // With mode 3 the translation applies after the scale and stays 10 pixels, or 7.5 points.
         // This and the previous case tell the two multiplication orders apart.
         b.XForm(35, {2, 0, 0, 2, 0, 0}).XForm(36, {1, 0, 0, 1, 10, 0}, {3});
       },
       "1.5 0 0 -1.5 7.5 540 cm"},
      {"SaveDC and RestoreDC -1",
       [](EmfBuilder& b) {
         b.Record(33, {}).Record(10, {10, 20}).Record(34, {-1});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"RestoreDC beyond the saved states does nothing",
       [](EmfBuilder& b) {
         // Only one state is saved, so asking for state 2 must leave the changed window origin in
         // force.
         b.Record(33, {}).Record(10, {10, 20}).Record(34, {2});
       },
       ".75 0 0 -.75 -7.5 555 cm"},
      {"RestoreDC absolute",
       [](EmfBuilder& b) {
         // State 1 was saved with origin 0 and state 2 with origin 10. Restoring to 1 has to skip
         // the later state; taking the most recent one would give an x offset of -7.5 instead of
         // 0.
         b.Record(33, {}).Record(10, {10, 0}).Record(33, {}).Record(10, {20, 0}).Record(34, {1});
       },
       ".75 0 0 -.75 0 540 cm"},
      {"right-to-left layout mirrors", [](EmfBuilder& b) { b.Record(115, {1}); }, "-.75 0 0 -.75 720 540 cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    c.records(builder);
    // The polygon is needed because the mapping is observed through the matrix written for a
    // drawing.
    builder.Poly(3, {0, 0, 100, 0, 100, 50}).Eof();
    const Imported form = Import(*dom, builder.Build());
    ASSERT_NE(form.form, nullptr);
    // Ops returns every "cm" line, so this also requires that exactly one matrix was written.
    EXPECT_EQ(Ops(form.content, "cm"), c.cm);
  }
}

TEST(EmfImport, ResolutionZeroTakesTheReferenceDevicesOwn) {
  // 1024 pixels over 320 mm: 81.28 dots per inch, so the device is 320 mm wide in points.
  const std::string emf =
      EmfBuilder(1024, 768, 320, 240, 32000, 24000).Poly(3, {0, 0, 100, 0, 100, 50}).Eof().Build();
  auto dom = EmptyDocument();
  // At the device's own 81.28 dpi a pixel is 72 / 81.28 = .8858 points: 1024 pixels plus the extra
  // one give 907.972, and 768 plus one give 681.201. At 96 dpi the same counts give 768.75 and
  // 576.75.
  const Imported native = Import(*dom, emf, 0);
  EXPECT_EQ(native.bbox, "0 0 907.972 681.201");
  const Imported at96 = Import(*dom, emf, 96);
  EXPECT_EQ(at96.bbox, "0 0 768.75 576.75");
  EXPECT_EQ(Ops(at96.content, "cm"), ".75 0 0 -.75 0 576 cm");
}

// A window extent of 0 would mean dividing by zero. The first polygon must vanish without leaving
// "nan" or "inf" in the stream, and the second, drawn after the extent is repaired, must appear
// alone.
TEST(EmfImport, ASingularMappingDrawsNothingUntilItIsValidAgain) {
  auto dom = EmptyDocument();
  const std::string emf = EmfBuilder()
                              .Record(17, {8})
                              .Record(9, {0, 100})
                              .Poly(3, {0, 0, 100, 0, 100, 50})
                              .Record(9, {100, 100})
                              .Poly(3, {0, 0, 10, 0, 10, 5})
                              .Eof()
                              .Build();
  const Imported form = Import(*dom, emf);
  EXPECT_EQ(form.content.find("nan"), std::string::npos);
  EXPECT_EQ(form.content.find("inf"), std::string::npos);
  EXPECT_EQ(Ops(form.content, "l"), "10 0 l|10 5 l");
}

TEST(EmfImport, ShapesPathsAndPensBecomePathOperators) {
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    const char* op;
    const char* expected;
  };
  const Case cases[] = {
      {"rectangle",
       [](EmfBuilder& b) {
         b.Record(43, {0, 0, 100, 50});
       },
       "re", "0 0 100 50 re"},
      {"empty rectangle",
       [](EmfBuilder& b) {
         b.Record(43, {10, 0, 10, 50});
       },
       "re", ""},
      {"null brush strokes only",
       [](EmfBuilder& b) {
         // The high bit marks a stock object, here the null brush. The cast is needed because the
         // constant does not fit in int32_t and a braced list refuses narrowing.
         b.Record(37, {int32_t(0x80000005)}).Record(43, {0, 0, 10, 10});
       },
       "S", "S"},
      {"winding fill",
       [](EmfBuilder& b) {
         // Fill mode 2 is the winding rule, hence "B" where the default alternate rule gives "B*".
         b.Record(19, {2}).Record(43, {0, 0, 10, 10});
       },
       "B", "B"},
      {"dashed geometric pen",
       [](EmfBuilder& b) {
         // The pen is created at index 1 and has to be selected by that index before the line is
         // drawn, or the dash pattern would not apply.
         b.Record(38, {1, 0x1, 3, 0, 0}).Record(37, {1}).Record(54, {10, 10});
       },
       "d", "[12 4] 0 d"},
      {"polybezierto keeps whole curves",
       [](EmfBuilder& b) {
         // Each curve takes three points. Seven points make two curves, and the leftover (7, 7) is
         // dropped.
         b.Poly(5, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7});
       },
       "c", "1 1 2 2 3 3 c|4 4 5 5 6 6 c"},
      {"polyline of one point draws nothing",
       [](EmfBuilder& b) {
         b.Poly(4, {1, 1});
       },
       "S", ""},
      {"path bracket filled",
       [](EmfBuilder& b) {
         // Record 59 opens the path, 61 closes the figure and 60 ends the bracket. The fill below
         // works only on an ended path, as the next case shows by leaving out record 60.
         b.Record(59, {})
             .Record(27, {0, 0})
             .Record(54, {10, 0})
             .Record(54, {10, 10})
             .Record(61, {})
             .Record(60, {});
         b.Record(62, {0, 0, 0, 0});
       },
       "f*", "f*"},
      {"fill path with the bracket open does nothing",
       [](EmfBuilder& b) {
         b.Record(59, {}).Record(54, {10, 0}).Record(62, {0, 0, 0, 0});
       },
       "f*", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    c.records(builder);
    builder.Eof();
    const Imported form = Import(*dom, builder.Build());
    ASSERT_NE(form.form, nullptr);
    EXPECT_EQ(Ops(form.content, c.op), c.expected);
  }
}

// EMR_STRETCHDIBITS of a w x h 24-bit bitmap, bottom-up, onto (0, 0, 100, 100).
std::string StretchDIBits(int32_t w, int32_t h) {
  // Rows are padded to whole 32-bit words: for w = 4, (96 + 31) / 32 * 4 = 12 bytes.
  const int32_t stride = (24 * w + 31) / 32 * 4;
  // These 72 bytes follow the type and size that Raw writes, so a field at record offset n sits at
  // n - 8 here. `put` in this function takes the reduced offsets.
  std::string body(72, '\0');
  auto put = [&](size_t at, int32_t v) { std::memcpy(&body[at], &v, 4); };
  put(40 - 8 + 8, 0);
  // Offsets from the record start: header at 80, bits after it.
  put(32, w), put(36, h);             // cxSrc, cySrc at 40, 44
  put(40, 80), put(44, 40);           // offBmi, cbBmi at 48, 52
  put(48, 120), put(52, stride * h);  // offBits, cbBits at 56, 60
  put(56, 0), put(60, 0x00CC0020);    // usage, rop at 64, 68
  put(64, 100), put(68, 100);         // cxDest, cyDest at 72, 76
  std::string info(40, '\0');
  const int32_t header = 40;
  const uint16_t planes = 1, bits = 24;
  std::memcpy(&info[0], &header, 4);
  std::memcpy(&info[4], &w, 4);
  std::memcpy(&info[8], &h, 4);
  std::memcpy(&info[12], &planes, 2);
  std::memcpy(&info[14], &bits, 2);
  return body + info + std::string(size_t(stride) * h, '\x40');
}

TEST(EmfImport, BitmapsBecomeInlineImagesOrImageXObjectsBySize) {
  auto dom = EmptyDocument();
  // The 4 x 4 bitmap holds 48 bytes of pixels and is written inline; the 40 x 40 one below holds
  // 4,800 and becomes a separate object.
  const Imported small = Import(*dom, EmfBuilder().Raw(81, StretchDIBits(4, 4)).Eof().Build());
  EXPECT_NE(small.content.find("BI"), std::string::npos);
  EXPECT_NE(small.content.find("EI"), std::string::npos);
  const Imported large = Import(*dom, EmfBuilder().Raw(81, StretchDIBits(40, 40)).Eof().Build());
  EXPECT_EQ(large.content.find("BI"), std::string::npos);
  EXPECT_EQ(Ops(large.content, "Do"), "/I0 Do");
  // The unit square lands on the destination, rows flipped: the bitmap's first row is its top.
  EXPECT_NE(large.content.find("100 0 0 -100 0 100 cm"), std::string::npos);
}

TEST(EmfImport, ClipRecordsCombineAndApplyBeforeTheNextDrawing) {
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    const char* clip;  // the clipping operators written before the rectangle
  };
  const Case cases[] = {
      {"one rectangle",
       [](EmfBuilder& b) {
         b.Record(30, {0, 0, 50, 40});
       },
       "0 0 50 40 re"},
      // Disjoint rectangles leave nothing: one point is the clip.
      {"two disjoint",
       [](EmfBuilder& b) {
         b.Record(30, {0, 0, 50, 40}).Record(30, {60, 60, 90, 90});
       },
       "0 0 m"},
      {"region data removed without it",
       [](EmfBuilder& b) {
         // The region record carries zero bytes of region data, which drops the rectangle set
         // before it.
         b.Record(30, {0, 0, 50, 40}).Record(75, {0, 1});
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    c.records(builder);
    builder.Record(43, {0, 0, 100, 100}).Eof();
    const Imported form = Import(*dom, builder.Build());
    const size_t clip = form.content.find("W*\nn\n");
    // An empty expectation means that no clip operator may be written at all.
    if (std::string(c.clip).empty()) {
      EXPECT_EQ(clip, std::string::npos);
      continue;
    }
    ASSERT_NE(clip, std::string::npos) << form.content;
    // Searching backwards from the clip operator keeps the rectangle drawn after it from
    // satisfying the check.
    EXPECT_NE(form.content.rfind(c.clip, clip), std::string::npos) << form.content;
    // The state must be saved before clipping, because a PDF clip can only shrink and is undone by
    // restoring. A missing "q" fails as well, since npos is not less than the clip's position.
    EXPECT_LT(form.content.find("q\n"), clip);
  }
}

TEST(EmfImport, TextIsWrittenAsPdfTextAndIntoOpenPathsAsOutlines) {
  auto dom = EmptyDocument();
  // Text alignment 24 puts the reference point on the baseline, so the point (10, 50) shows up
  // unchanged in the text matrix. The -1 in that matrix undoes the page's y flip, which would
  // otherwise draw the letters upside down.
  const std::string text = EmfBuilder()
                               .Font(1, -20, 400, 0, u"Liberation Sans")
                               .Record(37, {1})
                               .Record(22, {24})
                               .TextW(10, 50, u"Hi")
                               .Eof()
                               .Build();
  const Imported shown = Import(*dom, text);
  EXPECT_NE(Ops(shown.content, "Tf").find(" 20 Tf"), std::string::npos) << shown.content;
  EXPECT_EQ(Ops(shown.content, "Tm"), "1 0 0 -1 10 50 Tm");
  EXPECT_NE(shown.content.find("BT"), std::string::npos);

  // The same text inside a path bracket must add glyph outlines to the path: the filled result has
  // line operators and no text object.
  const std::string outlined = EmfBuilder()
                                   .Font(1, -20, 400, 0, u"Liberation Sans")
                                   .Record(37, {1})
                                   .Record(59, {})
                                   .TextW(10, 50, u"Hi")
                                   .Record(60, {})
                                   .Record(62, {0, 0, 0, 0})
                                   .Eof()
                                   .Build();
  // Arabic text shaped by the system's text services (import flag 0x2000) is drawn as glyphs,
  // joined letters being narrower than the isolated forms.
  const std::string arabic = EmfBuilder()
                                 .Font(1, -20, 400, 178, u"DejaVu Sans")
                                 .Record(37, {1})
                                 .TextW(10, 50, u"\u0645\u0631\u062d\u0628\u0627")
                                 .Eof()
                                 .Build();
  // Both imports use the same metafile and differ only in the flag, so a difference in background
  // width comes from the shaping.
  const Imported plainArabic = Import(*dom, arabic, 96, 0);
  const Imported shapedArabic = Import(*dom, arabic, 96, 0x2000);
  EXPECT_NE(shapedArabic.content.find("BT"), std::string::npos);
  // The opaque background spans the text: its right edge is the first line's x.
  EXPECT_LT(std::stod(Ops(shapedArabic.content, "l")), std::stod(Ops(plainArabic.content, "l")));

  // Japanese text in a Latin face is drawn in the face the application finds for it, and the
  // next record of that face uses the same substitute.
  auto cjkDom = EmptyDocument();
  const std::string japanese = EmfBuilder()
                                   .Font(1, -20, 400, 0, u"Liberation Sans")
                                   .Record(37, {1})
                                   .TextW(10, 50, u"日本語")
                                   .TextW(10, 80, u"テキスト")
                                   .Eof()
                                   .Build();
  const Imported cjk = Import(*cjkDom, japanese);
  ASSERT_NE(cjk.form, nullptr);
  const std::string saved = ::TQ::PDF::Test::SavedText(*cjkDom, cjk.form);
  ASSERT_FALSE(saved.empty());
  // Every font the form names is the substitute, the type 0 font and its descendant alike.
  size_t fonts = 0;
  for (size_t at = saved.find("/BaseFont /"); at != std::string::npos;
       at = saved.find("/BaseFont /", at + 1)) {
    // The search for the name's end starts 11 characters on, the length of "/BaseFont /"; starting
    // earlier would stop at the prefix's own space or slash.
    const std::string name = saved.substr(at, saved.find_first_of(" \n/>", at + 11) - at);
    EXPECT_NE(name.find("CJK"), std::string::npos) << name;
    ++fonts;
  }
  // Without this, a form naming no fonts would pass the loop above untested.
  EXPECT_GT(fonts, 0u);
  // Both strings share one font selection, which shows that the second record reused the
  // substitute.
  EXPECT_EQ(::TQ::PDF::Test::Count(cjk.content, " Tf\n"), 1u) << cjk.content;

  const Imported path = Import(*dom, outlined);
  EXPECT_EQ(path.content.find("BT"), std::string::npos);
  EXPECT_NE(path.content.find("f*"), std::string::npos);
  EXPECT_GT(Ops(path.content, "l").size(), 10u);
}

// EMR_BITBLT of a w x h bitmap of `bits` per pixel (1: a checker with a black, white palette; 24:
// one grey) onto (0, 0, 100, 100) under `rop`; bits 0 writes no bitmap.
std::string BitBlt(uint32_t rop, int32_t w, int32_t h, uint16_t bits) {
  // The fixed part of the record is 100 bytes, 92 of them after type and size. Unlike the helper
  // in StretchDIBits, `put` here takes record offsets and subtracts the 8 itself.
  std::string body(92, '\0');
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&body[at - 8], &v, 4); };
  put(32, 100), put(36, 100), put(40, rop);
  const float one = 1.0f;
  // The two ones are the diagonal of the source transform; left at zero, that transform would be
  // singular.
  std::memcpy(&body[52 - 8], &one, 4);
  std::memcpy(&body[64 - 8], &one, 4);
  // The bitmap offsets and sizes stay zero, which is how a pattern-only operation says it has no
  // source.
  if (bits == 0) return body;
  const int32_t stride = (bits * w + 31) / 32 * 4;
  // A 1-bit bitmap adds two palette entries of 4 bytes, so its pixels start at 100 + 48 = 148
  // instead of 140.
  const uint32_t infoSize = 40 + (bits == 1 ? 8 : 0);
  put(84, 100), put(88, infoSize), put(92, 100 + infoSize), put(96, uint32_t(stride * h));
  std::string info(infoSize, '\0');
  const int32_t header = 40;
  const uint16_t planes = 1;
  std::memcpy(&info[0], &header, 4);
  std::memcpy(&info[4], &w, 4);
  std::memcpy(&info[8], &h, 4);
  std::memcpy(&info[12], &planes, 2);
  std::memcpy(&info[14], &bits, 2);
  // Sets the colour bytes of palette entry 1, at 40 + 4, to white; entry 0 stays black.
  if (bits == 1) info[44] = info[45] = info[46] = '\xff';
  std::string pixels(size_t(stride) * h, bits == 1 ? '\xaa' : '\x80');
  return body + info + pixels;
}

TEST(EmfImport, TransparencyIdiomsDrawOnceWhenEmulatedAndReportOtherwise) {
  constexpr uint32_t kSrcInvert = 0x00660046, kSrcAnd = 0x008800C6, kPatInvert = 0x005A0049;
  // Invert, mask, invert with the same picture is the classic way to draw a bitmap with
  // transparent parts. With flag 0x1000 the three records must end up as a single image.
  const std::string xorAndXor = EmfBuilder()
                                    .Raw(76, BitBlt(kSrcInvert, 40, 40, 24))
                                    .Raw(76, BitBlt(kSrcAnd, 40, 40, 1))
                                    .Raw(76, BitBlt(kSrcInvert, 40, 40, 24))
                                    .Eof()
                                    .Build();
  auto dom = EmptyDocument();
  const Imported emulated = Import(*dom, xorAndXor, 96, 0x1000);
  EXPECT_EQ(Ops(emulated.content, "Do"), "/I0 Do");
  const Imported plain = Import(*dom, xorAndXor, 96, 0);
  EXPECT_EQ(Ops(plain.content, "Do"), "/I0 Do");
  // Reported raster operations fail the import.
  EXPECT_EQ(ErrorOf([&] { Import(*dom, xorAndXor, 96, 0x2); }), ErrorInvalidFormat);

  // Here the shape between two pattern inversions is the mask: only the area inside the ellipse
  // keeps the pattern.
  const std::string patterned = EmfBuilder()
                                    .Raw(76, BitBlt(kPatInvert, 0, 0, 0))
                                    .Record(42, {10, 10, 90, 90})
                                    .Raw(76, BitBlt(kPatInvert, 0, 0, 0))
                                    .Eof()
                                    .Build();
  const Imported masked = Import(*dom, patterned, 96, 0x1000);
  // The ellipse clips the fill of the destination and is not painted itself.
  EXPECT_EQ(Ops(masked.content, "f*"), "f*");
  EXPECT_EQ(Ops(masked.content, "B*"), "");
  EXPECT_GE(Ops(masked.content, "c").size(), 4u);
}

TEST(EmfImport, AFailedImportLeavesNoFormInTheSavedDocument) {
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  // A polygon that claims more points than its record holds, after a drawing.
  std::string body(16, '\0');
  // Claims 1,000 points while 16 bytes, room for two, follow. The valid polygon before it means
  // the import fails after output has begun, which is when leftovers could remain.
  EmfBuilder::Put(body, 1000u);
  body += std::string(16, '\0');
  const std::string emf = EmfBuilder().Poly(3, {0, 0, 10, 0, 10, 10}).Raw(3, body).Eof().Build();
  ISmartPtr<IStream> stream = BytesStream(emf);
  EXPECT_EQ(ErrorOf([&] { doc->ImportEMF(stream.Get(), 96, 0); }), ErrorInvalidFormat);
  // Gives the document a page so that it can be saved and searched after the failed import.
  doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  doc->Save(saved.Get());
  const std::string bytes = StreamBytes(saved.Get());
  EXPECT_EQ(bytes.find("/Form"), std::string::npos);
  EXPECT_EQ(bytes.find("/BBox"), std::string::npos);
}

TEST(EmfImport, HostileMetafilesEndCleanlyOrRaiseInvalidFormat) {
  // Builds a poly record body whose claimed count is independent of the points really present,
  // each taking 8 bytes.
  auto poly = [](uint32_t type, uint32_t count, size_t points) {
    std::string body(16, '\0');
    EmfBuilder::Put(body, count);
    body += std::string(points * 8, '\0');
    return std::make_pair(type, body);
  };
  // Writes the size field as given, followed by 64 zero bytes. It goes through Bytes, since Raw
  // would compute a truthful size.
  auto sized = [](uint32_t type, uint32_t size) {
    std::string r;
    EmfBuilder::Put(r, type);
    EmfBuilder::Put(r, size);
    r += std::string(64, '\0');
    return r;
  };
  struct Case {
    const char* name;
    std::function<void(EmfBuilder&)> records;
    int32_t error;
  };
  // An error of 0 means that the import must finish and still return a form: a bad record size
  // ends or skips reading without losing the earlier polygon, whereas counts that contradict their
  // own record raise an error.
  const Case cases[] = {
      {"point count 2^32 - 1 in a small record",
       [&](EmfBuilder& b) {
         // In 32-bit arithmetic 28 + 8 * count wraps to 20, less than the record's real 44 bytes,
         // so a length check has to avoid that overflow.
         auto [t, body] = poly(3, 0xFFFFFFFFu, 2);
         b.Raw(t, body);
       },
       ErrorInvalidFormat},
      {"poly-polygon counts past the points",
       [](EmfBuilder& b) {
         // One polygon and two points in total are declared, yet the polygon's own count is 1,000.
         b.Record(8, {0, 0, 0, 0, 1, 2, 1000, 0, 0, 5, 5});
       },
       ErrorInvalidFormat},
      {"poly-polygon of 2^30 polygons",
       [](EmfBuilder& b) {
         // At 4 bytes per count, 2^30 polygons need 2^32 bytes, which wraps to 0 in 32 bits.
         b.Record(8, {0, 0, 0, 0, 0x40000000, 2, 3, 0, 0, 5, 5});
       },
       ErrorInvalidFormat},
      {"record size 0", [&](EmfBuilder& b) { b.Bytes(sized(43, 0)); }, 0},
      {"record size 4", [&](EmfBuilder& b) { b.Bytes(sized(43, 4)); }, 0},
      {"record size 7", [&](EmfBuilder& b) { b.Bytes(sized(43, 7)); }, 0},
      {"record larger than the file", [&](EmfBuilder& b) { b.Bytes(sized(43, 0x7FFFFFFF)); }, 0},
      {"misaligned record",
       [](EmfBuilder& b) {
         // The exact body makes a 25-byte record, so the next one starts off a 4-byte boundary.
         b.Raw(43, std::string(17, '\0'), true).Record(43, {0, 0, 9, 9});
       },
       0},
      {"second header", [](EmfBuilder& b) { b.Raw(1, std::string(100, '\0')); }, ErrorInvalidFormat},
      {"text past the record",
       [](EmfBuilder& b) {
         // The record is 8 + 68 = 76 bytes long and the string offset is also 76, so all 1,000
         // characters lie beyond its end.
         std::string body(68, '\0');
         const uint32_t count = 1000, offset = 76;
         std::memcpy(&body[36], &count, 4);
         std::memcpy(&body[40], &offset, 4);
         b.Raw(84, body);
       },
       ErrorInvalidFormat},
      {"a hundred thousand SaveDC",
       [](EmfBuilder& b) {
         for (int i = 0; i < 100000; ++i) b.Record(33, {});
       },
       0},
      {"a large clip saved a hundred thousand times",
       [](EmfBuilder& b) {
         // EMR_EXTSELECTCLIPRGN (copy) of 4,000 rectangles.
         const uint32_t count = 4000;
         std::string body;
         // The region data is a 32-byte header plus 16 bytes per rectangle: 64,032 bytes for 4,000
         // of them.
         EmfBuilder::Put(body, 32 + 16 * count);
         EmfBuilder::Put(body, 5u);
         for (uint32_t v : {32u, 1u, count, 16 * count, 0u, 0u, 100u, 100u}) EmfBuilder::Put(body, v);
         for (uint32_t i = 0; i < count; ++i)
           for (uint32_t v : {i % 90, i % 80, i % 90 + 5, i % 80 + 5}) EmfBuilder::Put(body, v);
         b.Raw(75, body);
         // Copying the clip's 64,000 bytes of rectangles on each save would need about 6.4 GB, so
         // saved states have to share it.
         for (int i = 0; i < 100000; ++i) b.Record(33, {});
       },
       0},
      {"ten thousand clip records",
       [](EmfBuilder& b) {
         // Alternates excluding (29, even i) and intersecting (30, odd i) with shifting
         // rectangles; the clip must not grow out of hand as they combine.
         for (int i = 0; i < 10000; ++i)
           b.Record(i % 2 ? 30 : 29, {i % 50, i % 40, i % 50 + 30, i % 40 + 20});
         // A drawing makes the accumulated clip take effect.
         b.Record(43, {0, 0, 100, 100});
       },
       0},
      {"DIB height -2^31",
       [](EmfBuilder& b) {
         std::string body(72, '\0');
         const uint32_t offBmi = 80, cbBmi = 40, offBits = 120, cbBits = 16, usage = 0, rop = 0x00CC0020;
         std::memcpy(&body[40], &offBmi, 4);
         std::memcpy(&body[44], &cbBmi, 4);
         std::memcpy(&body[48], &offBits, 4);
         std::memcpy(&body[52], &cbBits, 4);
         std::memcpy(&body[56], &usage, 4);
         std::memcpy(&body[60], &rop, 4);
         const int32_t cx = 10, cy = 10;
         std::memcpy(&body[64], &cx, 4);
         std::memcpy(&body[68], &cy, 4);
         std::string info(40, '\0');
         // A negative height marks a top-down bitmap, but -2^31 has no positive counterpart in 32
         // bits, so negating it overflows. The import is expected to carry on without an error.
         const int32_t header = 40, width = 2, height = INT32_MIN;
         const uint16_t planes = 1, bits = 24;
         std::memcpy(&info[0], &header, 4);
         std::memcpy(&info[4], &width, 4);
         std::memcpy(&info[8], &height, 4);
         std::memcpy(&info[12], &planes, 2);
         std::memcpy(&info[14], &bits, 2);
         b.Raw(81, body + info + std::string(16, '\x7f'));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    // A valid drawing comes first, so there is already content when the hostile record is reached.
    builder.Poly(3, {0, 0, 10, 0, 10, 10});
    c.records(builder);
    const std::string emf = builder.Eof().Build();
    Imported form;
    // The assignment happens inside the lambda; if the import raises, `form` keeps its empty
    // default and only the code is checked.
    EXPECT_EQ(ErrorOf([&] { form = Import(*dom, emf); }), c.error);
    if (c.error == 0) {
      ASSERT_NE(form.form, nullptr);
      EXPECT_EQ(form.content.find("nan"), std::string::npos);
    }
  }
  // A blit record too short for its bounds as the metafile's last bytes: refused before the
  // bounds are read past the end.
  for (const uint32_t type : {76u, 78u, 79u, 81u}) {
    SCOPED_TRACE(type);
    auto dom = EmptyDocument();
    EmfBuilder builder;
    // The record is 8 + 12 = 20 bytes, while its bounds occupy bytes 8 to 24. No end record is
    // appended, so the missing 4 bytes would lie past the end of the data.
    builder.Poly(3, {0, 0, 10, 0, 10, 10}).Raw(type, std::string(12, '\0'));
    const std::string emf = builder.Build();
    // Written once, the stream holds exactly the metafile's bytes.
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(emf.data(), static_cast<uint32_t>(emf.size()));
    // Returns to the start so that the import meets the header first.
    stream->Rewind();
    EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->ImportEMF(stream.Get(), 96, 0); }), ErrorInvalidFormat);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
