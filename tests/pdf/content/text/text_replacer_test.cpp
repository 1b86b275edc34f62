// The text replacer over pages written in the test: spans inside one string, across strings and
// operators, refusals that leave the content as it was, substitute fonts, and forms that other
// placements draw too.

#include "engine/pdf/content/text/text_replacer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using ::TQ::PDF::Content::Test::WriteContent;
using ::TQ::PDF::Test::CTextPage;

// Word spaces and line breaks: what the positions below count in.
constexpr uint32_t kFlags = 0x500;

// What one Replace call leaves behind. content and text are read back after the run whatever
// changed says, so a refused edit can be checked for traces too.
struct Replaced {
  bool changed = false;
  std::string content;
  std::u16string text;
};

// Writes the parsed operators back out, one operator to a line, so spacing and number forms are
// the writer's: "0.5 Tc" reads ".5 Tc". Expected strings have to be given in that form.
std::string PageContent(CTextPage& page) {
  return WriteContent(*static_cast<CContentStream*>(page.Page()->GetContentStream()));
}

// The page's text with one position per glyph, as the replacer counts it.
std::u16string QuadText(CTextPage& page, const tq_matrix& matrix) {
  CTextGeometryExtractor extractor(kFlags);
  extractor.SetRange(0, 0xFFFFFFFF, true);
  // The glyphs go through the same operators, resources and flags that Replace hands to the
  // replacer; otherwise an index found in this text would point at another glyph there. The result
  // is copied, so it does not depend on the local extractor.
  const WString& text = extractor.ExtractWithGeometry(page.Page()->GetContentStream(),
                                                      page.Page()->GetResources(false, false), matrix);
  return std::u16string(text.begin(), text.end());
}

// Replaces `find` (its first occurrence in the page's text) by `replacement`.
Replaced Replace(CTextPage& page, std::u16string_view find, std::u16string_view replacement,
                 uint32_t options = 0) {
  // One matrix serves both the search and the run. Separators take up positions and depend on
  // geometry, so two different matrices could shift the offsets.
  tq_matrix matrix;
  page.Page()->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  // The text to find must be spelled as extraction gives it under kFlags, separators included:
  // "lo\r\nWo" for a span that crosses a line break.
  const size_t at = QuadText(page, matrix).find(find);
  EXPECT_NE(at, std::u16string::npos);
  CTextReplacer replacer(kFlags, options, replacement, &page.Dom());
  Replaced result;
  // The span is half open: "cd" found at position n is passed as n and n + 2, and the glyph at n +
  // 2 stays.
  result.changed =
      replacer.Run(static_cast<uint32_t>(at), static_cast<uint32_t>(at + find.size()),
                   page.Page()->GetContentStream(), page.Page()->GetResources(false, false), matrix);
  result.content = PageContent(page);
  // Read through the plain text path, not QuadText, so expected texts carry a line separator at
  // both ends, as in "\r\nabXYef\r\n".
  result.text = page.Text(kFlags);
  return result;
}

TEST(TextReplacer, RewritesTheStringsThatShowTheSpan) {
  struct Case {
    const char* name;
    const char* content;
    std::u16string find;
    std::u16string replacement;
    std::string expected;
    std::u16string text;
  };
  // The replacement goes into the first string the span touches, and later strings lose only their
  // covered glyphs. For "loWo" in [(Hel) -20 (lo) 40 (Wor)], (lo) becomes (p ), the 40 inside the
  // span goes, and (Wor) keeps its r. An operator between two strings, such as Tc, stays in place.
  // An edit inside a form shows on the page as a new name, /I1 for /X1.
  const Case cases[] = {
      {"middle of one string", "BT /F1 12 Tf 72 700 Td (abcdef) Tj ET", u"cd", u"XY",
       "BT\n/F1 12 Tf\n72 700 Td\n(abXYef)Tj\nET\n ", u"\r\nabXYef\r\n"},
      {"quote keeps its line move", "BT /F1 12 Tf 14 TL 72 700 Td (abc) ' ET", u"b", u"Z",
       "BT\n/F1 12 Tf\n14 TL\n72 700 Td\n(aZc)'\nET\n ", u"\r\naZc\r\n"},
      {"two strings of one TJ", "BT /F1 12 Tf 72 700 Td [(Hel) -20 (lo) 40 (Wor)] TJ ET", u"loWo", u"p ",
       "BT\n/F1 12 Tf\n72 700 Td\n[(Hel)-20(p )(r)]TJ\nET\n ", u"\r\nHelp r\r\n"},
      {"across Tj with Tc between", "BT /F1 12 Tf 72 700 Td (Hello) Tj 0.5 Tc (World) Tj ET", u"loWo", u"-",
       "BT\n/F1 12 Tf\n72 700 Td\n(Hel-)Tj\n.5 Tc\n(rld)Tj\nET\n ", u"\r\nHel-rld\r\n"},
      {"empty replacement deletes", "BT /F1 12 Tf 72 700 Td (abcdef) Tj ET", u"bcd", u"",
       "BT\n/F1 12 Tf\n72 700 Td\n(aef)Tj\nET\n ", u"\r\naef\r\n"},
      {"inside a form drawn once", "/X1 Do", u"Form", u"Page", "/I1 Do\n ", u"\r\nPage text\r\n"},
  };
  const std::vector<std::string> form = {
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >>|"
      "BT /F1 12 Tf 72 700 Td (Form text) Tj ET"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, because Replace edits the page's content in place.
    CTextPage page(c.content, "/X1 20 0 R", form);
    const Replaced result = Replace(page, c.find, c.replacement);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.content, c.expected);
    EXPECT_EQ(result.text, c.text);
  }
}

TEST(TextReplacer, RefusalsLeaveTheContentAsItWas) {
  struct Case {
    const char* name;
    const char* content;
    std::u16string find;
    std::u16string replacement;
  };
  // No options are passed, so a missing glyph is refused rather than shown in another font. The
  // vertical case replaces B by C, which the same string already shows, so the writing direction
  // is what refuses it. In the path case Hello is 27.336 wide and ends at 99.336; World at 120
  // leaves a gap of 20.664, which reads as the space in "lo Wo".
  const Case cases[] = {
      {"a line move between", "BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET", u"lo\r\nWo", u"x"},
      {"a path between", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET 0 0 m 5 5 l S BT 120 700 Td (World) Tj ET",
       u"lo Wo", u"x"},
      {"a character the font cannot show", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", u"ell", u"\u03A9"},
      {"different encodings", "BT /F1 12 Tf 72 700 Td (Hello) Tj /F2 12 Tf <00410042> Tj ET", u"loAB", u"x"},
      {"vertical text", "BT /F3 12 Tf 300 700 Td <004100420043> Tj ET", u"B", u"C"},
      {"from the page into a form", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET /X1 Do", u"lo\r\nFo", u"x"},
  };
  // The form's text stands 100 below the page's Hello, which puts the "\r\n" into the span
  // "lo\r\nFo".
  const std::vector<std::string> form = {
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >>|"
      "BT /F1 12 Tf 72 600 Td (Form) Tj ET"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content, "/X1 20 0 R", form);
    // Taken through the same writer as the result, so a difference can only come from an edit and
    // not from reformatting.
    const std::string before = PageContent(page);
    const Replaced result = Replace(page, c.find, c.replacement);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.content, before);
  }
}

TEST(TextReplacer, SubstituteFontShowsWhatTheFontCannot) {
  struct Case {
    const char* name;
    const char* content;
    std::u16string replacement;
    // The /Subtype that some font in the page's resources must have after the replacement.
    const char* subtype;
    // What stands before and after the new font's Tf … Tj.
    const char* head;
    const char* tail;
  };
  // The span "ell" leaves H before it and o after it. The head stops at the slash because the new
  // font's name is not fixed here. In the TJ case the array is split in two: the -20 inside the
  // span goes, while the 30 after the o stays with the second half.
  const Case cases[] = {
      {"euro sign in a simple font", "(Hello) Tj", u"\u20AC5", "TrueType", "(H)Tj\n/",
       "Tj\n/F1 12 Tf\n(o)Tj\n"},
      {"Greek in a composite font", "(Hello) Tj", u"\u03B1\u03B2\u03B3", "Type0", "(H)Tj\n/",
       "Tj\n/F1 12 Tf\n(o)Tj\n"},
      {"inside one TJ", "[(Hel) -20 (lo) 30 (!)] TJ", u"\u20AC", "TrueType", "[(H)]TJ\n/",
       "Tj\n/F1 12 Tf\n[(o)30(!)]TJ\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf 72 700 Td ") + c.content + " ET");
    const std::u16string before = page.Text(kFlags);
    const Replaced result = Replace(page, u"ell", c.replacement, kReplaceAllowSubstitute);
    ASSERT_TRUE(result.changed);
    std::u16string expected = before;
    expected.replace(expected.find(u"ell"), 3, c.replacement);
    EXPECT_EQ(result.text, expected);
    // The new font between the halves, then the page's own font again.
    IResources* resources = page.Page()->GetResources(false, false);
    IDictionary* fonts = resources->GetDictionary()->GetDictionary("Font");
    ASSERT_NE(fonts, nullptr);
    EXPECT_NE(result.content.find(c.head), std::string::npos) << result.content;
    EXPECT_NE(result.content.find(c.tail), std::string::npos) << result.content;
    bool found = false;
    // The fonts are matched by subtype, not by name; an entry that gives no dictionary or has no
    // Subtype is passed over.
    for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
      IDictionary* font = fonts->GetDictionary(fonts->GetEntryAt(i)->first);
      IName* subtype = font ? font->GetName("Subtype") : nullptr;
      found = found || (subtype && subtype->GetValue() == c.subtype);
    }
    EXPECT_TRUE(found);
  }
}

// Both placements draw one stream, so editing it in place would change both. The upper one is
// drawn first and holds the first occurrence: its Do turns to /I1, while /X1 and the stream behind
// it stay as they were.
TEST(TextReplacer, FormDrawnTwiceChangesOnlyThePlacementOfTheSpan) {
  CTextPage page(
      "q /X1 Do Q q 1 0 0 1 0 -100 cm /X1 Do Q", "/X1 20 0 R",
      {"stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >>|"
       "BT /F1 12 Tf 72 700 Td (Shared) Tj ET"});
  IResources* resources = page.Page()->GetResources(false, false);
  // Fetched before the edit, so that the shared stream can be written out before and after and
  // compared.
  IStreamObject* original = AsStream(resources->GetResource(ResourceXObject, "X1"));
  const std::string before =
      WriteContent(*static_cast<CContentStream*>(CXOForm::FromStream(original)->GetContentStream()));
  const Replaced result = Replace(page, u"Shared", u"Single");
  ASSERT_TRUE(result.changed);
  EXPECT_EQ(result.text, u"\r\nSingle\r\nShared\r\n");
  EXPECT_EQ(result.content, "q\n/I1 Do\nQ\nq\n1 0 0 1 0 -100 cm\n/X1 Do\nQ\n ");
  EXPECT_EQ(WriteContent(*static_cast<CContentStream*>(CXOForm::FromStream(original)->GetContentStream())),
            before);
}

TEST(TextReplacer, HostileContentEndsPromptlyWithoutNaN) {
  // Forms 10,000 deep, the last drawing the first again; the text sits in the second.
  std::vector<std::string> forms;
  const uint32_t count = 10000;
  // Form k is object 20 + k and draws object 21 + k; the last, object 10019, draws object 20 and
  // closes the ring. The text is in object 21, so the edit has to reach a form drawn by another
  // form.
  for (uint32_t k = 0; k < count; ++k) {
    const std::string next = k + 1 < count ? "/X " + std::to_string(21 + k) + " 0 R" : "/X 20 0 R";
    const std::string text = k == 1 ? "BT /F1 12 Tf 72 700 Td (Deep) Tj ET " : "";
    forms.push_back(
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << " +
        next + " >> >>|" + text + "/X Do");
  }
  CTextPage deep("/X1 Do", "/X1 20 0 R", forms);
  Replaced result;
  size_t peak = 0;
  // Both limits cover the whole of Replace: the search, the edit, writing the content and
  // extracting the text again.
  const double seconds = Testing::CpuSeconds([&] {
    peak = static_cast<size_t>(Testing::HeapPeak::Of([&] { result = Replace(deep, u"Deep", u"Flat"); }));
  });
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.text, u"\r\nFlat\r\n");
  EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
  EXPECT_LT(peak, size_t{256} << 20);

  // Size 0, scale 0 and a collapsed matrix: the strings are still found and rewritten.
  CTextPage degenerate(
      "q 0 0 0 0 0 0 cm BT /F1 12 Tf 72 700 Td (abc) Tj ET Q BT /F1 0 Tf 72 600 Td (def) Tj ET "
      "BT /F1 12 Tf 0 Tz 72 500 Td (ghi) Tj ET");
  // Only (def), the string at size 0, holds an e. The collapsed (abc) before it still has to count
  // its positions for the span to land on the right glyph.
  const Replaced flat = Replace(degenerate, u"e", u"E");
  EXPECT_TRUE(flat.changed);
  EXPECT_NE(flat.content.find("(dEf)Tj"), std::string::npos) << flat.content;
  // Zero sizes, scales and matrices invite divisions of zero by zero, and a NaN written as an
  // operand would spoil the content.
  EXPECT_EQ(flat.content.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace TQ::PDF::Content
