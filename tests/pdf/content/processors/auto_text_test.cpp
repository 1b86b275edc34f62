/*
 * Runs the updater that replaces the text of marked blocks in page content with an expanded
 * pattern, such as the page number and count, and checks the content written back. The tests build
 * a file from a content string, pass it through Update, read it back through Written without
 * blanks and search it for the expected operators. The cases cover the show operators, alignment
 * by text width, and forms that use the page's resources or draw themselves. Further tests bound
 * the time for deep nesting and check calls without resources.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/auto_text_updater.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/text/text_test_file.h"
#include "tests/common/cpu_time.h"

namespace TQ::PDF::Content {
namespace {

using Test::CTextPage;

// "Page <number> of <count>" as a UTF-16BE text string (the macros lie outside PDFDocEncoding).
constexpr const char* kPageOfCount = "<FEFF0050006100670065 0020 E001 0020 006F0066 0020 E003>";

// Builds one marked-content sequence whose property dictionary carries the pattern. An empty align
// leaves that key out altogether instead of writing an empty value.
std::string Block(const std::string& pattern, const std::string& inside, const std::string& align = "") {
  return "/tqautotext <</pattern " + pattern + (align.empty() ? "" : " /align " + align) + ">> BDC " +
         inside + " EMC";
}

// Blanks inside strings go too: (Page 1 of 1) Tj becomes (Page1of1)Tj. Expected pieces must pass
// through here as well or be spelled without blanks, as in the form test.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

// The content written back, without blanks, so that expectations need not follow the writer's
// spacing.
std::string Written(IContentStream* content) {
  ISmartPtr<IStream> out;
  static_cast<CContentStream*>(content)->Write(out);
  // The stream has just been written, so it is rewound before the whole of it is read.
  out->Rewind();
  std::string text(out->GetSize(), '\0');
  out->Read(text.data(), static_cast<uint32_t>(text.size()));
  return WithoutBlanks(text);
}

// The index counts from 0 while the text shows 1 for the first page. The result tells whether a
// block was changed.
bool Update(CTextPage& file, int32_t pageIndex = 0) {
  CPage* page = file.Page();
  CAutoTextUpdater updater(file.Dom().GetDocProps(), pageIndex);
  return updater.UpdateAutoTextBlocks(page->GetContentStream(), page->GetResources(false, false));
}

TEST(AutoTextUpdater, BlocksShowTheExpandedPattern) {
  struct Case {
    const char* name;
    std::string content;
    bool changed;
    std::vector<std::string> expected;  // pieces of the written content, in order
  };
  // Each show operator in a block gets the whole pattern and stays the operator it was: the double
  // quote keeps its operands 1 2, and the pieces of a TJ array become one string. A false result
  // goes with text left alone, either for lack of a pattern or because the font cannot encode the
  // new text.
  const Case cases[] = {
      {"Tj", "BT /F1 10 Tf " + Block(kPageOfCount, "(old) Tj") + " ET", true, {"(Page 1 of 1) Tj"}},
      {"' and \"",
       "BT /F1 10 Tf " + Block(kPageOfCount, "(a) ' 1 2 (b) \"") + " ET",
       true,
       {"(Page 1 of 1) '", "1 2 (Page 1 of 1) \""}},
      {"TJ without alignment",
       "BT /F1 10 Tf " + Block(kPageOfCount, "[(o) 5 (ld)] TJ") + " ET",
       true,
       {"[(Page 1 of 1)] TJ"}},
      // An empty expansion still shows a blank that can be selected.
      {"expands to nothing", "BT /F1 10 Tf " + Block("<FEFFE004>", "(title) Tj") + " ET", true, {"( ) Tj"}},
      {"text outside blocks",
       "BT /F1 10 Tf (keep) Tj " + Block(kPageOfCount, "(x) Tj") + " (keep) Tj ET",
       true,
       {"(keep) Tj", "(Page 1 of 1) Tj", "(keep) Tj"}},
      {"ordinary sequence nested in a block",
       "BT /F1 10 Tf " + Block(kPageOfCount, "/Span <<>> BDC (x) Tj EMC (y) Tj") + " (z) Tj ET",
       true,
       {"(Page 1 of 1) Tj", "(Page 1 of 1) Tj", "(z) Tj"}},
      {"block without a pattern",
       "BT /F1 10 Tf /tqautotext <</align 2>> BDC (x) Tj EMC ET",
       false,
       {"(x) Tj"}},
      // Codes the Identity-H font has no text for: the old text stays.
      {"cannot be encoded",
       "BT /F2 10 Tf " + Block(kPageOfCount, "<0041> Tj") + " ET",
       false,
       {std::string("(\0A)Tj", 6)}},
      // Extra Q operators first, as real files have them: the base state stays.
      {"extra Q first",
       "Q Q BT /F1 10 Tf " + Block(kPageOfCount, "(x) Tj") + " ET Q q Q",
       true,
       {"(Page 1 of 1) Tj"}},
      {"font from an ExtGState",
       "BT /G1 gs " + Block(kPageOfCount, "(x) Tj") + " ET",
       true,
       {"(Page 1 of 1) Tj"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage file(c.content);
    EXPECT_EQ(Update(file), c.changed);
    const std::string written = Written(file.Page()->GetContentStream());
    size_t at = 0;
    for (const std::string& piece : c.expected) {
      const size_t found = written.find(WithoutBlanks(piece), at);
      ASSERT_NE(found, std::string::npos) << piece << " in\n" << written;
      // Searching on from just past the start of the last hit makes the pieces appear in order,
      // and a piece listed twice needs two places in the content.
      at = found + 1;
    }
  }
}

TEST(AutoTextUpdater, AlignedTextMovesByItsWidth) {
  // "1" in Helvetica is 556 units wide: at Tf 10 the new text is 5.56 wide.
  struct Case {
    const char* name;
    std::string state;
    std::string align;
    std::string expected;
  };
  // The number is the shift in thousandths of the font size, and a positive one moves text left.
  // Centred is 5.56 / 2 = 2.78, which at size 10 is 278; right is the full 556. With 1 Tc the
  // width is 6.56, half of it 3.28, hence 328.
  const Case cases[] = {
      {"centred", "/F1 10 Tf", "2", "[278 (1)] TJ"},
      {"right", "/F1 10 Tf", "3", "[556 (1)] TJ"},
      {"left", "/F1 10 Tf", "1", "[(1)] TJ"},
      {"character spacing", "/F1 10 Tf 1 Tc", "2", "[328 (1)] TJ"},
      {"word spacing counts for blanks only", "/F1 10 Tf 7 Tw", "2", "[278 (1)] TJ"},
      {"horizontal scaling", "/F1 10 Tf 50 Tz", "2", "[139 (1)] TJ"},
      {"font size 0: no shift", "/F1 0 Tf", "2", "[(1)] TJ"},
      {"scaling 0: no shift", "/F1 10 Tf 0 Tz", "2", "[(1)] TJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage file("BT " + c.state + " " + Block("<FEFFE001>", "[(old)] TJ", c.align) + " ET");
    Update(file);
    const std::string written = Written(file.Page()->GetContentStream());
    EXPECT_NE(written.find(WithoutBlanks(c.expected)), std::string::npos) << written;
    // At font size 0 the width and the divisor are both 0, and an unguarded quotient would be
    // written as nan.
    EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  }
}

TEST(AutoTextUpdater, FormsAreUpdatedThroughTheirOwnOperation) {
  // Here BT and ET lie inside the block, the other way round from the page contents above.
  const std::string formBlock = Block(kPageOfCount, "BT /F1 10 Tf (x) Tj ET");
  struct Case {
    const char* name;
    std::string xobjects;
    std::vector<std::string> extra;
  };
  // The extra objects are numbered from 20, so Fm is 20 and Fb is 21. In the last case each draws
  // the other, and only 20 has a block.
  const Case cases[] = {
      {"form with its own resources",
       "/Fm 20 0 R",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 6 0 R >> >>|" +
        formBlock}},
      {"form using the page's resources",
       "/Fm 20 0 R",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100]|" + formBlock}},
      {"form drawing itself",
       "/Fm 20 0 R",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << /Fm 20 0 R >> >>|/Fm Do " +
        formBlock}},
      {"forms drawing each other",
       "/Fm 20 0 R",
       {"stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 6 0 R >> "
        "/XObject << /Fb 21 0 R >> >>|/Fb Do " +
            formBlock,
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Fm 20 0 R >> "
        ">>|/Fm "
        "Do"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form is drawn twice, so the second visit meets a form that has already been updated.
    CTextPage file("/Fm Do /Fm Do", c.xobjects, c.extra);
    EXPECT_TRUE(Update(file));
    IResources* resources = file.Page()->GetResources(false, false);
    auto* form = dynamic_cast<CXOForm*>(GetXObject(AsStream(resources->GetResource(ResourceXObject, "Fm"))));
    ASSERT_NE(form, nullptr);
    const std::string written = Written(form->GetContentStream());
    EXPECT_NE(written.find("(Page1of1)Tj"), std::string::npos) << written;
    // A mark left behind could make a later walk take this form for one it is still inside.
    EXPECT_EQ(form->GetDictionary()->GetFlags() & FlagInUse, 0u) << "the walk's mark is cleared";
    // The form's own operation with the document's source.
    EXPECT_TRUE(form->UpdateAutoTextWith(file.Dom().GetDocProps(), resources, 0));
  }
}

TEST(AutoTextUpdater, DeeplyNestedFormsAreBounded) {
  // Form i draws form i + 1: ten thousand levels.
  constexpr int kForms = 10000;
  std::vector<std::string> extra;
  for (int i = 0; i < kForms; ++i) {
    // Form i is object 20 + i and draws 21 + i. The last one still says /N Do, but its resources
    // have no N, so that name leads nowhere.
    const std::string next = i + 1 < kForms ? "/XObject << /N " + std::to_string(21 + i) + " 0 R >> " : "";
    extra.push_back(
        "stream:/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F1 6 0 R >> " + next +
        ">>|/N Do " + Block("<FEFFE001>", "BT /F1 10 Tf (x) Tj ET"));
  }
  CTextPage file("/Fm Do", "/Fm 20 0 R", extra);
  // Started after the file is built, so that only the update counts against the bound.
  const TQ::Testing::TimeBound start;
  // True means that at least one block changed; how deep the update reached is not checked.
  EXPECT_TRUE(Update(file));
  EXPECT_TRUE(start.Within(20)) << start.Describe();
}

TEST(AutoTextUpdater, MacroInterface) {
  CTextPage file("");
  CAutoTextUpdater updater(file.Dom().GetDocProps(), 4);
  EXPECT_EQ(updater.GetPageIndex(), 4);
  updater.SetResult(nullptr);  // ignored
  EXPECT_FALSE(updater.UpdateAutoTextBlocks(file.Page()->GetContentStream(), nullptr)) << "no operators";
  // Fonts cannot be looked up without resources.
  CTextPage font("BT /F1 10 Tf ET");
  CAutoTextUpdater other(font.Dom().GetDocProps(), 0);
  // Null resources are accepted while no operator needs them, as with the empty content above.
  // Here Tf has to look up F1, and that ends in an error.
  EXPECT_EQ(Testing::ErrorOf([&] { other.UpdateAutoTextBlocks(font.Page()->GetContentStream(), nullptr); }),
            ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::PDF::Content
