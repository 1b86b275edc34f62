// Text to outlines over pages written in the test: which fonts are converted, what the content
// becomes (paths outside text objects, text that stays where it stood), nested content, the
// fonts leaving the resources, and hostile content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using ::TQ::PDF::Content::Test::WriteContent;
using ::TQ::PDF::Test::CTextPage;

// Bits of the font mask that Convert hands on. They can be joined with |, as
// FormConvertsItsOwnText joins kType1 with kOutlineNested.
constexpr uint32_t kType1 = 1, kTrueType = 2, kType3 = 4;

// Borrowed from the page, so the reference must not outlive the CTextPage. Conversion changes this
// content in place, and a test that wants to compare has to read it beforehand.
CContentStream& PageContent(CTextPage& page) {
  return *static_cast<CContentStream*>(page.Page()->GetContentStream());
}

// Converts the page's text (and, with `nested`, what it draws) and removes the fonts.
bool Convert(CTextPage& page, uint32_t mask, bool nested = false) {
  ISmartPtr<OutlineConversion> conversion = MakeRef<OutlineConversion>(nullptr, mask, nested);
  const bool changed =
      ConvertContentTextToOutlines(*conversion, &PageContent(page), page.Page()->GetResources(false, false));
  // The remover works from the same conversion object, so it can only run once the content has
  // been converted. The result returned tells of the content alone, not of fonts removed.
  CFontRemover::Run(*conversion);
  return changed;
}

// Operators of text objects may only be text, colour, state and marked content operators, and
// marked content lies wholly inside a text object or wholly outside it.
std::string TextObjectFault(CContentStream& content) {
  // marks is the depth of open marked content and marksAtBT that depth when the text object began.
  // In "BT /Span BMC ET EMC" the depth is 0 at BT and 1 at ET, which is a fault. In "/Span BMC BT
  // EMC ET" the EMC takes it from 1 to 0, below the 1 noted at BT, which is one too.
  bool inText = false;
  int marks = 0;
  int marksAtBT = 0;
  for (IOperator* op : *content.GetOperators()) {
    const int32_t id = op->GetType();
    if (id == OpId_BDC || id == OpId_BMC) ++marks;
    // The decrement sits inside the condition and runs for EMC only. An EMC with nothing open is
    // reported here as well, even outside a text object.
    if (id == OpId_EMC && (--marks < 0 || (inText && marks < marksAtBT))) return "EMC across a text object";
    if (id == OpId_BT) {
      if (inText) return "nested BT";
      inText = true;
      marksAtBT = marks;
    } else if (id == OpId_ET) {
      if (!inText) return "ET without BT";
      if (marks != marksAtBT) return "marked content across ET";
      inText = false;
    } else if (inText) {
      switch (id) {
        case OpId_q:
        case OpId_Q:
        case OpId_cm:
        case OpId_m:
        case OpId_l:
        case OpId_c:
        case OpId_re:
        case OpId_h:
        case OpId_f:
        case OpId_S:
        case OpId_B:
        case OpId_n:
        case OpId_W:
        case OpId_Do:
          return std::string("operator ") + OperatorKeyword(id) + " inside a text object";
        default:
          break;
      }
    }
  }
  // The empty string means that no fault was found; the tests compare with it so that a failure
  // prints the reason. Marked content still open at the end is not reported.
  return inText ? "BT without ET" : "";
}

// Each comparison adds 0 or 1. Only the operators of this content are counted, not those of the
// forms it draws.
int Count(CContentStream& content, int32_t id) {
  int n = 0;
  for (IOperator* op : *content.GetOperators()) n += op->GetType() == id;
  return n;
}

// Runs the geometry extractor over the page's operators and copies the quads it leaves in the
// region, in the order of the text shown. The tests rely on one quad for each glyph.
std::vector<tq_quad> Quads(CTextPage& page) {
  tq_matrix matrix;
  page.Page()->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IRegionEx> sink = CApp::Instance()->GetFactory()->CreateRegion();
  CTextGeometryExtractor extractor(0);
  extractor.SetRange(0, 0xFFFFFFFF, true);
  extractor.BeginPage(sink.Get(), PageContent(page).GetOperators(), page.Page()->GetResources(false, false),
                      matrix);
  std::vector<tq_quad> quads;
  for (uint32_t i = 0; i < sink->GetCount(); ++i) {
    tq_quad q;
    sink->GetAt(i, q);
    quads.push_back(q);
  }
  return quads;
}

// Looks the dictionary up anew on each call, so a call after Convert sees the fonts that are left.
IDictionary* PageFonts(CTextPage& page) {
  return page.Page()->GetResources(false, false)->GetDictionary()->GetDictionary("Font");
}

TEST(TextToOutlines, SelectedFontsBecomePathsOutsideTextObjects) {
  struct Case {
    const char* name;
    const char* content;
    uint32_t mask;
    bool changed;
    std::u16string text;  // what extraction finds afterwards
    // Fill operators in the whole page content. A shown string gives one fill however many glyphs
    // it has: (Hi) gives 1, and the strings of ' and " give 2 together. In the render mode 7 case
    // the one fill is the content's own rectangle, while both strings share a single clip.
    int fills;
    int clips;
    // Expected of the Font entry in graphics state G1 too, as it refers to the same font object as
    // F1.
    bool f1Stays;
  };
  const Case cases[] = {
      {"standard font, Type 1 selected", "BT /F1 12 Tf 72 700 Td (Hi) Tj ET", kType1, true, u"", 1, 0, false},
      {"standard font, TrueType selected", "BT /F1 12 Tf 72 700 Td (Hi) Tj ET", kTrueType, false, u"Hi", 0, 0,
       true},
      {"quotes move to the next line", "BT /F1 12 Tf 14 TL 72 700 Td (A) ' 1 2 (B) \" ET", kType1, true, u"",
       2, 0, false},
      {"render mode 7 clips at ET", "BT 7 Tr /F1 12 Tf 72 700 Td (Hi) Tj (Yo) Tj ET 0 0 612 792 re f", kType1,
       true, u"", 1, 1, false},
      {"render mode 3 draws nothing", "BT 3 Tr /F1 12 Tf 72 700 Td (Hi) Tj ET", kType1, true, u"", 0, 0,
       false},
      {"font of a graphics state", "/G1 gs BT 72 700 Td (X) Tj ET", kType1, true, u"", 1, 0, false},
      {"an extra Q first", "Q Q BT /F1 12 Tf 72 700 Td (A) Tj ET Q", kType1, true, u"", 1, 0, false},
      {"marked content inside a text object",
       "BT /F2 12 Tf 72 700 Td <0041> Tj /Span BMC /F1 12 Tf (B) Tj EMC /Span BMC /F2 12 Tf <0042> Tj EMC ET",
       kType1, true, u"AB", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content);
    EXPECT_EQ(Convert(page, c.mask), c.changed);
    CContentStream& content = PageContent(page);
    EXPECT_EQ(TextObjectFault(content), "");
    EXPECT_EQ(page.Text(0), c.text);
    EXPECT_EQ(Count(content, OpId_f), c.fills);
    EXPECT_EQ(Count(content, OpId_W), c.clips);
    EXPECT_EQ(PageFonts(page)->Get("F1") != nullptr, c.f1Stays);
    // The other fonts of the page stay; a graphics state that sets a converted font loses it.
    EXPECT_NE(PageFonts(page)->Get("F2"), nullptr);
    IDictionary* states =
        page.Page()->GetResources(false, false)->GetDictionary()->GetDictionary("ExtGState");
    EXPECT_EQ(states->GetDictionary("G1")->Get("Font") != nullptr, c.f1Stays);
    // A Tf that still named F1 would refer to a resource that has been removed. The blank after
    // the name keeps longer names that begin alike from matching.
    if (c.changed) EXPECT_EQ(WriteContent(content).find("/F1 "), std::string::npos);
  }
}

TEST(TextToOutlines, TextThatStaysKeepsItsPlace) {
  // F1 becomes outlines between and around the composite font's text, which stays.
  CTextPage page(
      "BT /F1 12 Tf 72 700 Td (Ab) Tj /F2 12 Tf <00410042> Tj 0 -20 Td <0043> Tj /F1 12 Tf [(c) -300 (d)] TJ "
      "/F2 12 Tf <0044> Tj ET");
  // Measured before the conversion, which rewrites the content. The eight glyphs in the order
  // shown are A b, A B, C, c d and D.
  const std::vector<tq_quad> before = Quads(page);
  ASSERT_EQ(before.size(), 8u);
  ASSERT_TRUE(Convert(page, kType1));
  EXPECT_EQ(TextObjectFault(PageContent(page)), "");
  EXPECT_EQ(page.Text(0), u"ABCD");
  const std::vector<tq_quad> after = Quads(page);
  ASSERT_EQ(after.size(), 4u);
  // Places of the F2 glyphs among the eight: A and B are 2 and 3, C is 4, and D is 7 after the
  // outlined c and d. They keep their place only if the advance of each string turned into paths
  // is made up for in the text that stays.
  const size_t kept[] = {2, 3, 4, 7};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(after[i].p[k].x, before[kept[i]].p[k].x, 1e-3);
      EXPECT_NEAR(after[i].p[k].y, before[kept[i]].p[k].y, 1e-3);
    }
  }
}

TEST(TextToOutlines, KerningMovesTheNextGlyph) {
  // Helvetica's A is 667 units wide: at size 10 the second A starts 6.67 - 1 further right.
  CTextPage page("BT /F1 10 Tf 72 700 Td [(A) 100 (A)] TJ ET");
  ASSERT_TRUE(Convert(page, kType1));
  // The x of each path start in content order. Both glyphs are the same letter and so have the
  // same number of subpaths; the first start of the second A is therefore at the middle of the
  // list, however many subpaths an A has.
  std::vector<float> starts;
  for (IOperator* op : *PageContent(page).GetOperators())
    if (op->GetType() == OpId_m) starts.push_back(static_cast<Operator_m*>(op)->x);
  ASSERT_EQ(starts.size() % 2, 0u);
  const size_t half = starts.size() / 2;
  // Filled outlines are written in hundredths of a unit.
  EXPECT_NEAR((starts[half] - starts[0]) / 100, 5.67, 0.011);
}

TEST(TextToOutlines, Type3GlyphsAreDrawnAsTheirProcedures) {
  // A skewed FontMatrix keeps the sign of its third element.
  CTextPage page("BT /F4 10 Tf 72 700 Td (ab) Tj ET", {}, {}, {}, "[0.001 0 0.0005 0.001 0 0]");
  // Fetched before the conversion, because F4 leaves the font dictionary and this way to the
  // procedure is gone afterwards.
  IStreamObject* procedure =
      AsStream(PageFonts(page)->GetDictionary("F4")->GetDictionary("CharProcs")->GetResolved("a"));
  ASSERT_NE(procedure, nullptr);
  ASSERT_TRUE(Convert(page, kType3));
  CContentStream& content = PageContent(page);
  EXPECT_EQ(TextObjectFault(content), "");
  // One Do for each glyph shown, although a and b share the same procedure stream.
  EXPECT_EQ(Count(content, OpId_Do), 2);
  std::vector<Operator_cm*> matrices;
  for (IOperator* op : *content.GetOperators())
    if (op->GetType() == OpId_cm) matrices.push_back(static_cast<Operator_cm*>(op));
  ASSERT_EQ(matrices.size(), 2u);
  // The third matrix element times the font size: 0.0005 * 10 = 0.005.
  EXPECT_FLOAT_EQ(matrices[0]->c, 0.005f);
  // The first glyph's width of 600 times 0.001 times the size 10 gives an advance of 6.
  EXPECT_FLOAT_EQ(matrices[1]->e - matrices[0]->e, 6.f);
  EXPECT_EQ(PageFonts(page)->Get("F4"), nullptr);
  // The procedure was written with nothing but a length. Drawing it with Do makes it a form
  // XObject, which needs a Subtype and a BBox.
  EXPECT_NE(procedure->GetName("Subtype"), nullptr);
  EXPECT_NE(procedure->GetArray("BBox"), nullptr);
}

// The form's content uses neither its pattern nor the graphics state with the soft mask, so both
// are reached only if the conversion walks the resources and not just the operators.
TEST(TextToOutlines, NestedContentIsConvertedWhenAsked) {
  const std::string form =
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
      "/Pattern << /P1 21 0 R >> /ExtGState << /M << /SMask << /S /Luminosity /G 22 0 R >> >> >> >>|"
      "BT /F1 12 Tf 72 700 Td (Form) Tj ET";
  const std::string pattern =
      "stream:/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
      "/Resources << /Font << /F1 6 0 R >> >>|BT /F1 12 Tf 0 0 Td (P) Tj ET";
  const std::string mask =
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> "
      "/Resources << /Font << /F1 6 0 R >> >>|BT /F1 12 Tf 0 0 Td (M) Tj ET";
  struct Case {
    const char* name;
    bool nested;
    int formFills;
  };
  for (const Case& c : {Case{"page only", false, 0}, Case{"nested", true, 1}}) {
    SCOPED_TRACE(c.name);
    CTextPage page("/X1 Do BT /F1 12 Tf 72 600 Td (Page) Tj ET", "/X1 20 0 R", {form, pattern, mask});
    IResources* resources = page.Page()->GetResources(false, false);
    IStreamObject* formStream = AsStream(resources->GetResource(ResourceXObject, "X1"));
    ASSERT_NE(formStream, nullptr);
    IDictionary* formResources = formStream->GetDictionary("Resources");
    IStreamObject* nested[] = {formStream,
                               AsStream(formResources->GetDictionary("Pattern")->GetResolved("P1")),
                               AsStream(formResources->GetDictionary("ExtGState")
                                            ->GetDictionary("M")
                                            ->GetDictionary("SMask")
                                            ->GetResolved("G"))};
    ASSERT_TRUE(Convert(page, kType1, c.nested));
    // Extraction goes into forms, so the form's text is found until it is converted. The page's
    // own text is gone in both cases.
    EXPECT_EQ(page.Text(0), c.nested ? u"" : u"Form");
    for (IStreamObject* stream : nested) {
      ASSERT_NE(stream, nullptr);
      CContentStream& content =
          *static_cast<CContentStream*>(CXOForm::FromStream(stream)->GetContentStream());
      EXPECT_EQ(Count(content, OpId_f), c.formFills);
      // Each of the three streams has a single Tj, which either stays or is replaced by one fill.
      EXPECT_EQ(Count(content, OpId_Tj), 1 - c.formFills);
      // F1 was the only font here, and with it the whole Font dictionary goes. The page's
      // dictionary stays, since F2 to F4 are still in it.
      EXPECT_EQ(stream->GetDictionary("Resources")->GetDictionary("Font") == nullptr, c.nested);
    }
  }
}

// The conversion has to end although the resources form rings: X1 names itself, and X2 names X1
// again.
TEST(TextToOutlines, FormConvertsItsOwnText) {
  // The form draws itself and a second form that draws the first.
  CTextPage page(
      "/X1 Do", "/X1 20 0 R",
      {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
       "/XObject << /X1 20 0 R /X2 21 0 R >> >>|BT /F1 12 Tf 72 700 Td (A) Tj ET /X1 Do /X2 Do",
       "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
       "/XObject << /X1 20 0 R >> >>|BT /F1 12 Tf 72 600 Td (B) Tj ET /X1 Do"});
  IStreamObject* stream =
      AsStream(page.Page()->GetResources(false, false)->GetResource(ResourceXObject, "X1"));
  CXOForm* form = CXOForm::FromStream(stream);
  // A null conversion must be refused before anything is touched, as the same form is converted
  // for real right after.
  EXPECT_EQ(
      Testing::ErrorOf([&] { form->ConvertTextToOutlinesWith(static_cast<IDocObject*>(form), nullptr); }),
      ErrorInvalidParam);
  form->ConvertTextToOutlines(kType1 | kOutlineNested);
  EXPECT_EQ(page.Text(0), u"");
  EXPECT_EQ(stream->GetDictionary("Resources")->GetDictionary("Font"), nullptr);
  // The data was written back: a fresh parse shows the paths.
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, false);
  const std::string bytes = ::TQ::PDF::Content::Test::StreamBytes(data.Get());
  EXPECT_EQ(bytes.find("Tj"), std::string::npos);
  EXPECT_NE(bytes.find("\nf\n"), std::string::npos) << bytes;
}

TEST(TextToOutlines, HostileContentEndsPromptlyWithoutNaN) {
  // Forms 10,000 deep, a form that draws itself and a pair that draw each other.
  std::vector<std::string> forms;
  const uint32_t count = 10000;
  for (uint32_t k = 0; k < count; ++k) {
    // Object 20 + k draws object 21 + k, and the last one, 10019, draws 20 again. The chain is
    // thus both deep and a ring.
    const std::string next = k + 1 < count ? "/X " + std::to_string(21 + k) + " 0 R" : "/X 20 0 R";
    forms.push_back(
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << " +
        next + " >> >>|BT /F1 12 Tf 72 700 Td (L) Tj ET /X Do");
  }
  CTextPage deep("/X1 Do", "/X1 20 0 R", forms);
  size_t peak = 0;
  const double seconds = Testing::CpuSeconds(
      [&] { peak = static_cast<size_t>(Testing::HeapPeak::Of([&] { Convert(deep, kType1, true); })); });
  EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
  // 256 MiB for the whole run, so what is kept for each of the 10,000 levels has to stay small.
  EXPECT_LT(peak, size_t{256} << 20);

  // The all-zero matrix is not enclosed in q and Q, so it stays in force for everything after it
  // and has no inverse. On top come a font size of 0, a horizontal scale of 0 and a text matrix of
  // 1e30, each of which could lead to a division by zero or an overflow.
  CTextPage degenerate(
      "0 0 0 0 0 0 cm BT /F1 0 Tf 72 700 Td (A) Tj ET 1 0 0 1 0 0 cm BT /F1 12 Tf 0 Tz (B) Tj 100 Tz "
      "1e30 0 0 1e30 1e30 1e30 Tm (C) Tj /F2 12 Tf <0041> Tj ET");
  ASSERT_TRUE(Convert(degenerate, kType1));
  const std::string written = WriteContent(PageContent(degenerate));
  // PDF has no notation for such numbers; one of them in the content would make the operator
  // unreadable.
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  EXPECT_EQ(written.find("inf"), std::string::npos) << written;
  EXPECT_EQ(TextObjectFault(PageContent(degenerate)), "");
}

}  // namespace
}  // namespace TQ::PDF::Content
