/*
 * Checks that chosen kinds of content are taken out of a content stream while everything else is
 * written back operator for operator. Most tests go the same way: KindsPdf builds a small
 * document, ParseContent turns a content string into operators, the remover edits those operators
 * and the page's Resources in place, and WriteContent and Keys turn both into text to compare. The
 * flags are bits that combine, so 0x90 asks for what 0x80 and 0x10 ask for together. The page and
 * its dictionaries are plain pointers obtained from the CDom, which therefore has to stay open
 * until they have been read.
 */
#include "engine/pdf/content/processors/content_kind_remover.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::PDF::Content {
namespace {

using namespace Test;

// Page 3 (box 200 × 200) with its own Resources: Helvetica F1, a Type 3 font T3 whose glyph shows
// itself and F2, an unused font F9, an image Im, a form Fm (a fill, then text), an unused form
// Spare and a shading Sh.
std::string KindsPdf(const std::string& content) {
  // The n-th string is object n, and the references rely on it: the content is object 4, the glyph
  // stream 7 and the form 10, named by both Fm and Spare. A later test loads the form by that
  // number, so inserting an object in the middle means renumbering.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R/T3 6 0 R/F2 8 0 R/F9 8 0 R>>"
      "/XObject<</Im 9 0 R/Fm 10 0 R/Spare 10 0 R>>/Shading<</Sh 11 0 R>>>>/Contents 4 0 R>>",
      StreamObject(content),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/CharProcs<</a 7 0 R>>"
      "/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1]>>",
      StreamObject("1 0 d0 BT /T3 1 Tf (a) Tj /F2 1 Tf (x) Tj ET"),
      "<</Type/Font/Subtype/Type1/BaseFont/Courier>>",
      StreamObject("\x80",
                   "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"),
      StreamObject("0 0 5 5 re f BT /F1 9 Tf (Form) Tj ET", "/Type/XObject/Subtype/Form/BBox[0 0 200 200]"),
      "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 "
      "1]/C0[0]/C1[1]/N 1>>>>",
  });
}

// Builds the text WriteContent is expected to give: one operator a line, then a single space after
// the last line break. With no lines the result is just that space, as in the case where
// everything is removed.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\n";
  return out + " ";
}

// Names come in the dictionary's own index order, not that of the PDF source: T3 is written before
// F2 there, yet "F2 T3 " is expected below. A null category gives the same empty string as a
// category with no entries left.
std::string Keys(IDictionary* category) {
  std::string out;
  for (uint32_t i = 0; category && i < category->GetCount(); ++i)
    out += std::string(category->GetEntryAt(i)->first) + " ";
  return out;
}

// Keeps strings rather than pointers, because the document is closed by the time Remove returns.
struct Removed {
  std::string content;
  std::string fonts;
  std::string xobjects;
  bool changed = false;
};

// Opens a new document on every call, so names given to form copies start again at I1 and one case
// cannot disturb the next.
Removed Remove(const std::string& content, uint32_t flags, tq_rect area = {0, 0, 200, 200}) {
  std::unique_ptr<CDom> dom = OpenPdf(KindsPdf(content));
  IDictionary* page = PageDictionary(*dom, 0);
  IDictionary* dictionary = page->GetDictionary("Resources");
  ISmartPtr<CContentStream> stream = ParseContent(content, dictionary);
  CContentKindRemover remover(flags, area);
  Removed result;
  // Has to come before the reads below: the outcome is found in the edited stream and dictionary,
  // and the return value tells only whether something changed.
  result.changed =
      remover.ProcessContentStream(stream.Get(), GetContentResources(dictionary, page), false, nullptr);
  result.content = WriteContent(*stream);
  result.fonts = Keys(dictionary->GetDictionary("Font"));
  result.xobjects = Keys(dictionary->GetDictionary("XObject"));
  return result;
}

// The -1334 is the width of the removed "AB": Helvetica gives A and B 667 thousandths each, and TJ
// subtracts its numbers, so a negative one moves right and (C) stays where it was. In the
// inherited render mode case, 3 Tr is set on the page but the text stands in Fm, so the form has
// to be replaced by a copy, named I1.
TEST(ContentKindRemoverTest, RemovesTheChosenKindsAndKeepsTheRest) {
  // Painting operators are replaced, not just dropped, when part of their work must stay. B
  // without its stroke becomes f; b also closes the path, so it becomes h and f; b* without its
  // fill becomes s. A clip takes effect only with the painting operator after it, so W f turns
  // into W n.
  struct Case {
    const char* what;
    uint32_t flags;
    std::string content;
    std::string expected;
  } cases[] = {
      {"text with its state", 0x80, "q 1 0 0 rg BT /F1 12 Tf 10 10 Td (A) Tj ET 0 0 5 5 re f Q",
       Lines({"q", "1 0 0 rg", "0 0 5 5 re", "f", "Q"})},
      {"text and fills take the fill colour", 0x90, "1 0 0 rg 2 w 0 0 5 5 re f 0 0 9 9 re S",
       Lines({"2 w", "0 0 9 9 re", "S"})},
      {"invisible text keeps the advance later strings need", 0x100,
       "BT /F1 10 Tf 3 Tr (AB) Tj 0 Tr (C) Tj ET",
       Lines({"BT", "/F1 10 Tf", "3 Tr", "[-1334]TJ", "0 Tr", "(C)Tj", "ET"})},
      {"Q restores the render mode", 0x100, "q BT 3 Tr ET Q BT /F1 10 Tf (C) Tj ET",
       Lines({"q", "BT", "3 Tr", "ET", "Q", "BT", "/F1 10 Tf", "(C)Tj", "ET"})},
      {"background alone: the rest stays", 0x01, "1 g 0 0 200 200 re f 0 0 200 200 re f /Nope sh",
       Lines({"1 g", "0 0 200 200 re", "f", "/Nope sh"})},
      {"a small fill is no background", 0x01, "0 0 100 100 re f", Lines({"0 0 100 100 re", "f"})},
      {"clip survives fill removal", 0x10, "q 0 0 50 50 re W* n 0 0 9 9 re f 0 0 9 9 re S Q",
       Lines({"q", "0 0 50 50 re", "W*", "n", "0 0 9 9 re", "S", "Q"})},
      {"clip and fill keep the clip", 0x10, "0 0 9 9 re W f", Lines({"0 0 9 9 re", "W", "n"})},
      {"strokes out of fill-and-stroke", 0x20, "0 0 9 9 re B 0 0 m 5 5 l b",
       Lines({"0 0 9 9 re", "f", "0 0 m", "5 5 l", "h", "f"})},
      {"fills out of fill-and-stroke", 0x10, "0 0 9 9 re b*", Lines({"0 0 9 9 re", "s"})},
      {"images, inline ones too", 0x40, "/Im Do BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI /Fm Do",
       Lines({"/Fm Do"})},
      {"fills before any image or text", 0x04, "0 0 9 9 re f /Sh sh /Im Do 0 0 9 9 re f /Sh sh",
       Lines({"/Im Do", "0 0 9 9 re", "f", "/Sh sh"})},
      {"the first covering image", 0x02, "q 200 0 0 200 0 0 cm /Im Do Q q 200 0 0 200 0 0 cm /Im Do Q",
       Lines({"q", "200 0 0 200 0 0 cm", "Q", "q", "200 0 0 200 0 0 cm", "/Im Do", "Q"})},
      {"images before text or paths", 0x08, "/Im Do BT /F1 9 Tf (a) Tj ET /Im Do",
       Lines({"BT", "/F1 9 Tf", "(a)Tj", "ET", "/Im Do"})},
      {"shadings and a missing one", 0x10, "/Sh sh /Nope sh 0 g", Lines({"0 g"})},
      {"a degenerate matrix covers nothing", 0x03, "0 0 0 0 0 0 cm 0 0 200 200 re f /Im Do",
       Lines({"0 0 0 0 0 0 cm", "0 0 200 200 re", "f", "/Im Do"})},
      {"a form inherits the render mode", 0x100, "BT 3 Tr ET /Fm Do", Lines({"BT", "3 Tr", "ET", "/I1 Do"})},
      {"everything", 0xF0, "0 0 9 9 re f BT ET", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Removed result;
    // Zero means nothing was raised, which matters for the cases naming the shading Nope that the
    // Resources do not have.
    ASSERT_EQ(Testing::ErrorOf([&] { result = Remove(c.content, c.flags); }), 0);
    EXPECT_EQ(result.content, c.expected);
  }
}

// The shared processing state: its flags and area drive the walk (0x1000 crops to the area
// first) and what the walk saw is written back.
TEST(ContentKindRemoverTest, RunsOnTheSharedProcessingState) {
  const std::string bytes = "0 0 10 10 re f 300 300 10 10 re f BT /F1 9 Tf (a) Tj ET";
  std::unique_ptr<CDom> dom = OpenPdf(KindsPdf(bytes));
  IDictionary* page = PageDictionary(*dom, 0);
  IDictionary* dictionary = page->GetDictionary("Resources");
  ISmartPtr<CContentStream> stream = ParseContent(bytes, dictionary);
  CContentProcessState state;
  // 0x1080 is the crop bit 0x1000 plus 0x80 for text. Only 0x80 is left in the flags checked at
  // the end, so the crop is used up by the run.
  InitContentProcessState(state, 0x1080, {0, 0, 200, 200});
  EXPECT_TRUE(
      ProcessContentStream(state, stream.Get(), GetContentResources(dictionary, page), true, nullptr));
  EXPECT_EQ(WriteContent(*stream),
            Lines({"q", "0 200 m", "200 200 l", "200 0 l", "0 0 l", "h", "W", "n", "0 0 10 10 re", "f", "Q"}))
      << "the fill outside the area and the text are gone; what stays is clipped to the area";
  // Both record what the walk met, not what is left: the text is reported as seen although it has
  // been removed.
  EXPECT_TRUE(state.textSeen);
  EXPECT_TRUE(state.pathPainted);
  EXPECT_EQ(state.flags, 0x80u);
  // Pairs with InitContentProcessState. The checks in between are EXPECTs, which do not return on
  // failure, so this call is still reached.
  DestroyContentProcessState(state);
}

// Both rectangles have no height, and one has no width either. A plain containment check would
// find such an area inside every fill or image, so the full-page fill and image here must be kept
// on purpose.
TEST(ContentKindRemoverTest, AnEmptyAreaIsCoveredByNothing) {
  for (const tq_rect area : {tq_rect{0, 0, 0, 0}, tq_rect{0, 0, 200, 0}}) {
    const Removed result = Remove("0 0 200 200 re f q 200 0 0 200 0 0 cm /Im Do Q", 0x03, area);
    EXPECT_FALSE(result.changed);
  }
}

TEST(ContentKindRemoverTest, UnusedResourcesFollowType3GlyphsThatShowTheirOwnFont) {
  // T3's glyph shows T3 again, so following glyphs for used fonts has to stop at a font already
  // visited. F9 is selected but shows no string, which does not count as use.
  const Removed fonts = Remove("BT /T3 9 Tf (a) Tj ET /F9 9 Tf", 0x200);
  EXPECT_EQ(fonts.fonts, "F2 T3 ") << "F2 is shown by the Type 3 glyph only; F1 and F9 show nothing";
  EXPECT_EQ(fonts.content, Lines({"BT", "/T3 9 Tf", "(a)Tj", "ET"})) << "a Tf of a removed font goes";

  const Removed xobjects = Remove("/Im Do", 0x400);
  EXPECT_EQ(xobjects.xobjects, "Im ");
  // 0x280 joins 0x200 and 0x80: the text goes first in effect, so F1, which only that text used,
  // counts as unused too.
  const Removed text = Remove("BT /F1 9 Tf (a) Tj ET /Im Do", 0x280);
  EXPECT_EQ(text.fonts, "");
}

// A form drawn twice is rewritten through one copy per placement; the original, which other
// pages may draw, keeps its content.
TEST(ContentKindRemoverTest, FormsAreRewrittenThroughCopies) {
  std::unique_ptr<CDom> dom = OpenPdf(KindsPdf("/Fm Do /Fm Do"));
  IDictionary* page = PageDictionary(*dom, 0);
  IDictionary* dictionary = page->GetDictionary("Resources");
  // This string is what gets processed; the page's own content, given to KindsPdf, is not touched.
  // The second Do stands inside q and Q, yet shares the copy made for the first.
  ISmartPtr<CContentStream> stream = ParseContent("/Fm Do q /Fm Do Q", dictionary);
  CContentKindRemover remover(0x80, {0, 0, 200, 200});
  EXPECT_TRUE(
      remover.ProcessContentStream(stream.Get(), GetContentResources(dictionary, page), true, nullptr));
  const std::string written = WriteContent(*stream);
  EXPECT_EQ(written.find("/Fm Do"), std::string::npos) << written;
  auto* original = static_cast<IStreamObject*>(dom->LoadObject(10, 0));
  CXOForm* form = CXOForm::FromStream(original);
  EXPECT_EQ(WriteContent(*dynamic_cast<CContentStream*>(form->GetContentStream())),
            Lines({"0 0 5 5 re", "f", "BT", "/F1 9 Tf", "(Form)Tj", "ET"}));
  IDictionary* xobjects = dictionary->GetDictionary("XObject");
  // Four is Im, Fm and Spare from the source plus the one copy, I1.
  EXPECT_EQ(xobjects->GetCount(), 4u) << "both placements name one copy: " << Keys(xobjects);

  // Kinds that depend on what came before rewrite each placement on its own.
  ISmartPtr<CContentStream> early = ParseContent("/Fm Do /Im Do /Fm Do", dictionary);
  // Works on the same dictionary as the run before, where I1 is taken, so the new copy is called
  // I2.
  CContentKindRemover fills(0x04, {0, 0, 200, 200});
  EXPECT_TRUE(fills.ProcessContentStream(early.Get(), GetContentResources(dictionary, page), true, nullptr));
  EXPECT_EQ(WriteContent(*early), Lines({"/I2 Do", "/Im Do", "/Fm Do"}))
      << "the first form fills before any image; after the image the fill stays";

  // Nothing to remove in the form: the Do names the original and no copy stays.
  ISmartPtr<CContentStream> kept = ParseContent("/Fm Do", dictionary);
  CContentKindRemover images(0x40, {0, 0, 200, 200});
  EXPECT_FALSE(images.ProcessContentStream(kept.Get(), GetContentResources(dictionary, page), true, nullptr));
  EXPECT_EQ(WriteContent(*kept), Lines({"/Fm Do"}));
  // Five is the three names from the source, I1 from the first run and I2 from the second; the
  // image run adds none.
  EXPECT_EQ(xobjects->GetCount(), 5u) << Keys(xobjects);
  EXPECT_EQ(Keys(xobjects), "Fm I1 I2 Im Spare ");
}

// Forms are objects 4 to 10003, each drawing the next one and itself. For i = 0 the next is object
// 5, and for i = 9999 it is 4 + 10000 % 10000 = 4, which closes the ring. A walk that recursed
// without bounds or did not notice a form already being drawn would overflow the stack or never
// end.
TEST(ContentKindRemoverTest, SelfDrawingAndDeeplyNestedFormsEnd) {
  const int kForms = 10000;
  std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>",
                                      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"};
  for (int i = 0; i < kForms; ++i) {
    const int next = 4 + (i + 1) % kForms;
    objects.push_back(
        StreamObject("BT /F 9 Tf (x) Tj ET /X Do /Self Do",
                     "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</Font<</F 3 0 R>>/XObject<</X " +
                         std::to_string(next) + " 0 R/Self " + std::to_string(4 + i) + " 0 R>>>>"));
  }
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf(objects));
  CXOForm* form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(4, 0)));
  // The form's own stream is handed to the remover as the top level here, so it is edited directly
  // and can be checked without looking for a copy.
  auto* content = dynamic_cast<CContentStream*>(form->GetContentStream());
  CContentKindRemover remover(0x80, {0, 0, 1, 1});
  EXPECT_TRUE(remover.ProcessContentStream(content, form->GetResources(false), true, nullptr));
  EXPECT_EQ(WriteContent(*content).find("Tj"), std::string::npos);
}

}  // namespace
}  // namespace TQ::PDF::Content
