// PDF pages converted into XPS: the state stack, clips, colours and stroke attributes as
// markup, the page's size and transform, brush keys, content that uses itself, unbalanced Q,
// and the combiner's named destinations, links and outline, on PDFs made in memory.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/pdf_to_xps_combiner.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/documents/paged_fixtures.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;

// Builds small PDFs as strings, converts them with the combiner into a document of a new package,
// and searches the resulting markup for expected text. PagesPdf lays out the objects, Converted
// owns the conversion and serialises one page, and OneLine and Count prepare and measure the
// string that a test searches. Tests write object numbers as literals, so they depend on the
// numbering PagesPdf produces. Pages must be combined and Finish called before results are read.
// Where input refers to itself or is very repetitive, the tests also limit the elapsed time.
std::string Stream(const std::string& dictionary, const std::string& data) {
  // Length covers the data alone: "0 0 5 5 re f" gives 12, and the line break before endstream is
  // not counted.
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Pages of the given contents (objects 3 on: a page, then its content), then `extra` objects;
// every page shares `resources`, and `catalog` adds to the catalog.
std::string PagesPdf(const std::vector<std::string>& contents, const std::string& resources,
                     const std::vector<std::string>& extra = {}, const std::string& catalog = "",
                     const std::vector<std::string>& annots = {}) {
  const uint32_t count = static_cast<uint32_t>(contents.size());
  // The second entry is a placeholder that reserves number 2 for the page tree, because its Kids
  // and Count are known only after the loop has run.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalog + " >>", ""};
  std::string kids;
  for (uint32_t i = 0; i < count; ++i) {
    // Page i is object 3 + 2i and its content the next number: the first page is 3 with content 4,
    // the second 5 with content 6. Objects in `extra` therefore start at 3 + 2n for n pages: 5
    // after one page, 7 after two, 9 after three.
    const uint32_t page = 3 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    // `annots` may be shorter than `contents`; a page past its end gets no Annots entry at all.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                      " /Contents " + std::to_string(page + 1) + " 0 R" +
                      (i < annots.size() ? " /Annots " + annots[i] : std::string()) + " >>");
    objects.push_back(Stream("", contents[i]));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  // Appended in the order given, since the position of an object is its number. Inserting one in
  // front would shift the literal references in the tests' resources.
  objects.insert(objects.end(), extra.begin(), extra.end());
  return Testing::MakePdf(objects);
}

using Testing::OpenPdf;

// Members are destroyed in reverse order, so the combiner goes first, then the PDF it reads, and
// the package last. `document` is a plain pointer obtained from the package and relies on the
// package staying alive.
struct Converted {
  ISmartPtr<CPackage> package = MakeRef<CPackage>();
  CDocument* document = nullptr;
  ISmartPtr<PDF::CDoc> source;
  ISmartPtr<CPDFtoXPSCombiner> combiner;

  // The PDF is opened in the initialiser list and the target document added in the body, as the
  // combiner needs both when it is made.
  Converted(const std::string& pdf, uint32_t options = 0) : source(OpenPdf(pdf)) {
    document = package->OpenDocumentSequence()->AddDocument();
    combiner = MakeRef<CPDFtoXPSCombiner>(source.Get(), document, options);
  }
  // Finish follows the last page. A test that combines pages singly must call Finish itself before
  // it looks at named destinations or the outline.
  void All() {
    combiner->CombineAllPages(0, 0, nullptr);
    combiner->Finish();
  }
  // Serialises the root element of the page at a zero-based index. The string is sized from the
  // stream first, then the stream is rewound, because writing left its position at the end and a
  // read from there would yield nothing.
  std::string Markup(uint32_t index) const {
    ISmartPtr<CPage> page = document->GetPage(index);
    ISmartPtr<IStream> out(CMemoryStream::Create());
    XML::Node* root = page->GetMarkup();
    root->GetDocument()->SaveNode(out.Get(), root, false);
    std::string text(out->GetSize(), '\0');
    out->Rewind();
    out->Read(text.data(), static_cast<uint32_t>(text.size()));
    return text;
  }
};

// Drops line breaks and tabs but keeps spaces, so an expected string can span several elements
// while the gaps between attributes stay as written.
std::string OneLine(std::string text) {
  text.erase(
      std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t' || c == '\r'; }),
      text.end());
  return text;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". An element with content counts twice when searched by bare name, once for its
// start tag and once for its end tag.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PdfToXpsTest, LetterPageTakesItsSizeAndTransform) {
  Converted c(PagesPdf({"0 0 m 100 100 l S"}, "<< >>"));
  c.All();
  const std::string markup = OneLine(c.Markup(0));
  // PDF units are 1/72 inch and XPS units 1/96, so lengths grow by 4/3: 612 becomes 816 and 792
  // becomes 1056.
  EXPECT_NE(markup.find("Width=\"816\" Height=\"1056\""), std::string::npos) << markup;
  // The negative scale turns PDF's upward y axis into XPS's downward one: the page's top edge, y =
  // 792, maps to 1056 - 1.333333 * 792, about 0. Path data below this canvas can then keep its PDF
  // coordinates, as the next check shows.
  EXPECT_NE(markup.find("<Canvas RenderTransform=\"1.333333,0,0,-1.333333,0,1056\">"), std::string::npos)
      << markup;
  EXPECT_NE(markup.find("<Path Data=\"F1 M 0,0 L 100,100\" Stroke=\"#000000\" StrokeThickness=\"1\"/>"),
            std::string::npos)
      << markup;
}

TEST(PdfToXpsTest, ContentOperatorsAsMarkup) {
  const std::string gs = "<< /ExtGState << /Half << /ca .5 /CA .25 >> >> >>";
  struct Case {
    const char* name;
    std::string content;
    // Fragments that must occur somewhere in the page's markup; their order relative to one
    // another is not checked.
    std::vector<std::string> present;
    // Fragments that must not occur. "Flat" is listed because default caps are left out, and
    // "Opacity" because constant alpha goes into the colour's first byte.
    std::vector<std::string> absent;
  };
  // Worked values: .5 grey is 127.5 of 255 and is cut to 7F, where rounding would give 80. A dash
  // of 3 at width 2 becomes 1.5, written twice, and its phase of 1 becomes .5. Alpha .5 gives 7F
  // and .25 gives 3F (63.75 cut to 63); had the nested gs multiplied, the fill would show 3F
  // instead of 7F.
  const Case cases[] = {
      {"colours scale by 255 and truncate",
       "1 0 0 rg 0 0 1 1 re f .5 g 0 0 1 1 re f 0 0 0 1 k 0 0 1 1 re f",
       {"Fill=\"#FF0000\"", "Fill=\"#7F7F7F\"", "Fill=\"#000000\""},
       {}},
      {"non-zero fills are F1, even-odd ones are not",
       "0 0 1 1 re f 0 0 1 1 re f*",
       {"Data=\"F1 M 0,0 L 1,0 1,1 0,1 Z\"", "Data=\"M 0,0 L 1,0 1,1 0,1 Z\""},
       {}},
      {"one dash is two, in units of the thickness",
       "2 w [3] 1 d 0 0 m 9 0 l S",
       {"StrokeDashArray=\"1.5 1.5\"", "StrokeDashOffset=\".5\"", "StrokeThickness=\"2\""},
       {}},
      {"caps and joins",
       "2 J 1 j 0 0 m 9 0 l S 0 J 0 j 0 0 m 9 0 l S",
       {"StrokeDashCap=\"Square\" StrokeEndLineCap=\"Square\" StrokeStartLineCap=\"Square\" "
        "StrokeLineJoin=\"Round\""},
       {"\"Flat\""}},
      {"v and y repeat the right control points",
       "0 0 m 1 1 2 2 v 3 3 4 4 y S",
       {"M 0,0 C 0,0 1,1 2,2 C 3,3 4,4 4,4"},
       {}},
      {"a clip under a scale opens a transform canvas, and Q closes both",
       "q 2 0 0 2 0 0 cm 0 0 10 10 re W n 0 0 5 5 re f Q 1 1 1 1 re f",
       {"<Canvas RenderTransform=\"2,0,0,2,0,0\"><Canvas Clip=\"F1 M 0,0 L 10,0 10,10 0,10 Z\"><Path "
        "Data=\"F1 M 0,0 L 5,0 5,5 0,5 Z\" Fill=\"#000000\"/></Canvas></Canvas><Path Data=\"F1 M 1,1"},
       {}},
      {"constant alpha is absolute, not multiplied by q",
       "q /Half gs q /Half gs 1 0 0 rg 0 0 1 1 re B Q Q",
       {"Fill=\"#7FFF0000\"", "Stroke=\"#3F000000\""},
       {"Opacity"}},
      {"painting without a path writes nothing", "f S B n 1 0 0 rg", {}, {"<Path"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own PDF and package, so no state or brush key carries over from the case
    // before.
    Converted converted(PagesPdf({c.content}, gs));
    converted.All();
    const std::string markup = OneLine(converted.Markup(0));
    for (const std::string& want : c.present)
      EXPECT_NE(markup.find(want), std::string::npos) << want << "\n" << markup;
    for (const std::string& not_wanted : c.absent)
      EXPECT_EQ(markup.find(not_wanted), std::string::npos) << not_wanted << "\n" << markup;
  }
}

TEST(PdfToXpsTest, ExtraRestoresAreIgnoredAndTheBaseStateStays) {
  std::string content;
  for (int i = 0; i < 10000; ++i) content += "Q ";
  // One q is followed by three Q: the first closes the scaled clip and the other two find nothing
  // to restore. The red square comes after ten thousand unmatched Q and still needs a usable
  // graphics state.
  content += "1 0 0 rg 0 0 10 10 re f q 2 0 0 2 0 0 cm 0 0 5 5 re W n Q Q Q 0 0 1 rg 0 0 3 3 re f";
  // Timing starts before the PDF is assembled, so the limit covers building, opening and
  // converting it.
  const auto start = std::chrono::steady_clock::now();
  Converted c(PagesPdf({content}, "<< >>"));
  c.All();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const std::string markup = OneLine(c.Markup(0));
  EXPECT_NE(markup.find("Fill=\"#FF0000\""), std::string::npos) << markup;
  // The blue square after the extra Q lands on the page's canvas, not in the closed clip.
  EXPECT_NE(markup.find("</Canvas><Path Data=\"F1 M 0,0 L 3,0 3,3 0,3 Z\" Fill=\"#0000FF\"/></Canvas>"),
            std::string::npos)
      << markup;
}

TEST(PdfToXpsTest, SoftMasksOpenCanvasesThatTheNextMaskCloses) {
  // Both masks name object 5, the first extra object of a one-page PDF. /N removes the mask again.
  const std::string resources =
      "<< /ExtGState << /A << /SMask << /S /Alpha /G 5 0 R >> >> /L << /SMask << /S /Luminosity /G 5 0 R >> "
      ">>"
      " /N << /SMask /None >> >> >>";
  const std::string group =
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>", "0 0 5 5 re f");
  // The scale is set before /A, so the mask group is drawn at twice its size. Squares of side 1, 2
  // and 3 tell the alpha-masked, unmasked and luminosity-masked paths apart in the markup.
  Converted c(PagesPdf({"2 0 0 2 0 0 cm /A gs 0 0 1 1 re f /N gs 0 0 2 2 re f /L gs 0 0 3 3 re f /N gs"},
                       resources, {group}));
  c.All();
  const std::string markup = OneLine(c.Markup(0));
  // The alpha mask is the group drawn in the space that set it; the canvas stays in the page's.
  EXPECT_NE(
      markup.find("<Canvas><Canvas.OpacityMask><VisualBrush Viewbox=\"0,0,10,10\" Viewport=\"0,0,10,10\" "
                  "ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\" Transform=\"2,0,0,2,0,0\">"),
      std::string::npos)
      << markup;
  // After SMask /None the next path is outside the mask canvas and keeps its own transform.
  EXPECT_NE(markup.find("</Canvas><Path Data=\"F1 M 0,0 L 2,0 2,2 0,2 Z\" Fill=\"#000000\" "
                        "RenderTransform=\"2,0,0,2,0,0\"/>"),
            std::string::npos)
      << markup;
  // A luminosity mask opens a canvas without a mask.
  EXPECT_NE(markup.find("<Canvas><Path Data=\"F1 M 0,0 L 3,0 3,3 0,3 Z\""), std::string::npos) << markup;
  // Two hits are the start and end tag of a single Canvas.OpacityMask element, so the luminosity
  // mask added none.
  EXPECT_EQ(Count(markup, "OpacityMask"), 2u) << markup;
}

TEST(PdfToXpsTest, BrushKeysNameObjectsNotContent) {
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  // With two pages the extra objects are 7 and 8. Both hold the same text, so keys derived from
  // content would merge them; two distinct keys show that the object decides.
  Converted c(
      PagesPdf({"/A sh /B sh /A sh", "/A sh"}, "<< /Shading << /A 7 0 R /B 8 0 R >> >>", {shading, shading}));
  c.All();
  const std::string first = OneLine(c.Markup(0));
  const std::string second = OneLine(c.Markup(1));
  // The first page paints /A, /B, /A: the first key is used twice and the second once. The second
  // page's /A finds the first key again, so keys hold across the pages of one combiner.
  EXPECT_EQ(Count(first, "{StaticResource br00000001}"), 2u) << first;
  EXPECT_EQ(Count(first, "{StaticResource br00000002}"), 1u) << first;
  EXPECT_EQ(Count(second, "{StaticResource br00000001}"), 1u) << second;
  // The dictionary is linked once, on the page's content canvas.
  EXPECT_EQ(Count(first, "<Canvas.Resources><ResourceDictionary Source=\"/Resources/tq.dict\"/>"), 1u)
      << first;
}

TEST(PdfToXpsTest, ContentThatUsesItselfEnds) {
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
  };
  // Objects 5 and 6 follow the page and its content.
  const Case cases[] = {
      {"a form drawing itself",
       "/F Do",
       "<< /XObject << /F 5 0 R >> >>",
       {Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /F 5 0 R >> >>",
               "0 0 1 rg 0 0 50 50 re f /F Do")}},
      {"patterns P1, P2, P1",
       "/Pattern cs /P1 scn 0 0 200 200 re f",
       "<< /Pattern << /P1 5 0 R >> >>",
       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << /Pattern << /P2 6 0 R >> >>",
               "/Pattern cs /P2 scn 0 0 5 5 re f"),
        Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << /Pattern << /P1 5 0 R >> >>",
               "/Pattern cs /P1 scn 5 5 5 5 re f")}},
      {"a Type 3 glyph showing its own font",
       "BT /T3 50 Tf 10 10 Td (aaa) Tj ET",
       "<< /Font << /T3 5 0 R >> >>",
       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
        "/Widths [1000] /Resources << /Font << /T3 5 0 R >> >> >>",
        Stream("", "1000 0 d0 BT /T3 1 Tf (a) Tj ET 0 0 500 500 re f")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    Converted converted(PagesPdf({c.content}, c.resources, c.extra));
    converted.All();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const std::string markup = OneLine(converted.Markup(0));
    // Drawn once, with the nested use left out.
    EXPECT_NE(markup.find("StaticResource br00000001"), std::string::npos) << markup;
    // A loose ceiling: it leaves room for the page's own paths but fails if the nested content
    // were written out repeatedly.
    EXPECT_LT(Count(markup, "<Path"), 10u) << markup;
  }
}

TEST(PdfToXpsTest, FormsFanningOutEndQuickly) {
  // Form k draws form k + 1 four times, 30 levels deep: 4^30 uses written in place if nothing
  // stopped them.
  std::vector<std::string> forms;
  std::string xobjects;
  for (int k = 0; k < 30; ++k) {
    // Form k is object 5 + k and knows the following form as /X. The last one, object 34, paints a
    // square instead and so never looks up its /X.
    const int self = 5 + k;
    const std::string next = k + 1 < 30 ? "/X Do /X Do /X Do /X Do" : "0 0 1 1 re f";
    forms.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X " +
                               std::to_string(self + 1) + " 0 R >> >>",
                           next));
  }
  const auto start = std::chrono::steady_clock::now();
  Converted c(PagesPdf({"/X Do"}, "<< /XObject << /X 5 0 R >> >>", forms));
  c.All();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The key contains no line break or tab, so the markup can be searched without OneLine.
  EXPECT_NE(c.Markup(0).find("StaticResource br00000001"), std::string::npos);
}

TEST(PdfToXpsTest, LinksTargetsAndOutline) {
  // Page 1 has links: two names that meet after "." becomes "_", an explicit destination twice,
  // a page that is not converted, and addresses of three schemes.
  const std::string annots =
      "[<< /Subtype /Link /Rect [0 0 10 10] /Dest (a.b) >> << /Subtype /Link /Rect [0 20 10 30] /Dest (a_b) "
      ">>"
      " << /Subtype /Link /Rect [0 40 10 50] /Dest (a.b) >>"
      " << /Subtype /Link /Rect [0 60 10 70] /Dest [5 0 R /XYZ 0 700 0] >>"
      " << /Subtype /Link /Rect [0 80 10 90] /Dest [5 0 R /XYZ 0 700 0] >>"
      " << /Subtype /Link /Rect [0 100 10 110] /Dest [7 0 R /XYZ 0 700 0] >>"
      " << /Subtype /Link /Rect [0 120 10 130] /A << /S /URI /URI (https://example.org/) >> >>"
      " << /Subtype /Link /Rect [0 140 10 150] /A << /S /URI /URI (javascript:alert(1)) >> >>"
      " << /Subtype /Link /Rect [0 160 10 170] /A << /S /URI /URI (file:///etc/passwd) >> >>]";
  // Three pages take objects 3 to 8, so the outline is object 9 and its items are 10 and 11.
  // Object 5 is the second page and object 7 the third.
  const std::string names =
      "/Names << /Dests << /Names [(a.b) [5 0 R /XYZ 0 792 0] (a_b) [5 0 R /XYZ 0 100 0]] >> >>"
      " /Outlines 9 0 R";
  const std::vector<std::string> extra = {
      "<< /Type /Outlines /First 10 0 R /Last 11 0 R /Count 2 >>",
      "<< /Title (Second) /Parent 9 0 R /Next 11 0 R /Dest [5 0 R /XYZ 0 792 0] >>",
      "<< /Title (Web) /Parent 9 0 R /Prev 10 0 R /A << /S /URI /URI (http://example.org/) >> >>"};
  Converted c(PagesPdf({"", "", ""}, "<< >>", extra, names, {annots}),
              CPDFtoXPSCombiner::ConvertLinks | CPDFtoXPSCombiner::ConvertOutline);
  // Pages 1 and 2 only; page 3 (object 7) is left out.
  c.combiner->CombinePage(0, 0, 0);
  c.combiner->CombinePage(1, 1, 0);
  // Repeating the first argument 1 is refused even with a new second argument, and Finish still
  // completes afterwards.
  EXPECT_EQ(ErrorOf([&] { c.combiner->CombinePage(1, 2, 0); }), ErrorInvalidUse);
  c.combiner->Finish();

  CNamedDests* dests = c.document->GetNamedDests();
  EXPECT_TRUE(dests->Contains(u"a_b"));
  EXPECT_TRUE(dests->Contains(u"a_b0"));
  EXPECT_TRUE(dests->Contains(u"Dest"));
  EXPECT_TRUE(dests->Contains(u"Dest1"));
  // Page indexes count from zero: object 5, the second page, has index 1.
  EXPECT_EQ(dests->GetPageIndex(u"a_b"), 1);
  // One target per name and one per explicit destination (the outline's too), none for page 3.
  EXPECT_EQ(dests->GetCount(), 5u);

  ISmartPtr<CPage> page = c.document->GetPage(0);
  CLinks* links = page->GetLinks();
  std::vector<std::string> targets;
  for (uint32_t i = 0; i < links->GetCount(); ++i)
    targets.push_back(Utf16ToUtf8(std::u16string_view(links->GetAt(i)->GetTarget())));
  // Of nine annotations six remain: three by name, two explicit and the https address. The link to
  // the page left out and the javascript and file addresses are dropped.
  EXPECT_EQ(targets.size(), 6u);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "https://example.org/"), 1);
  for (const std::string& target : targets) {
    EXPECT_EQ(target.find("javascript"), std::string::npos);
    EXPECT_EQ(target.find("file:"), std::string::npos);
  }
  CDocStructure* structure = c.document->WriteDocStructure(false);
  ASSERT_NE(structure, nullptr);
  COutlineItem* outline = structure->GetOutline(nullptr);
  ASSERT_NE(outline, nullptr);
  // The source PDF states no language, so en-US is what the writer supplies.
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(structure->GetLanguage()->GetText())), "en-US");
  ASSERT_EQ(outline->GetChildCount(), 2u);
  COutlineItem* second = outline->GetFirstChild();
  EXPECT_EQ(second->GetTargetPageIndex(), 1);
  // Children follow the PDF's Next chain, so the item after "Second" is the web address.
  COutlineItem* web = outline->GetNextChild(second);
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(web->GetTargetUri()->GetText())), "http://example.org/");
}

}  // namespace
}  // namespace TQ::XPS
