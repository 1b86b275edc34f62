/*
 * Edits the parsed content of a small two-page PDF and checks how the change reaches the file,
 * either through Compact or directly through saving. The order is to fetch the page's content
 * stream, append operators, mark it modified, then compact or save. Results are checked on the
 * page dictionaries in memory and on the saved bytes, which qpdf, pdftotext and mutool have to
 * read, so these programs must be installed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/pdf/document/pages/page.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

using namespace Test;

// Two pages sharing a Helvetica; the first has one plain stream, the second an array of two.
std::string TwoPagePdf() {
  // Objects are numbered from 1 in list order, and the references depend on it: pages are 3 and 4,
  // the font 5, streams 6 to 8. Streams 7 and 8 hold one text object split in two, which is valid
  // only when they are read joined.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 300 300]"
      "/Resources<</Font<</F1 5 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
      "<</Type/Page/Parent 2 0 R/Contents[7 0 R 8 0 R]>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("BT /F1 20 Tf 20 250 Td (Original) Tj ET"),
      StreamObject("BT /F1 20 Tf 20 250 Td "),
      StreamObject("(Untouched) Tj ET"),
  });
}

void AddLine(IContentStream* content, std::string_view text) {
  auto* stream = static_cast<CContentStream*>(content);
  stream->AddOp_BT();
  stream->AddOp_Tf("F1", 20);
  stream->AddOp_Td(20, 100);
  stream->AddOp_Tj(text);
  stream->AddOp_ET();
  // Sets the flag explicitly, so the helper does not rely on the AddOp calls to mark the change.
  content->SetModified();
}

std::string Save(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  // Both pointers share one memory stream: the document writes through this one and the bytes are
  // read back through the other.
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return StreamBytes(saved.Get());
}

// What the peers make of a saved file: qpdf's check, the text of every page, and no complaint of
// the renderer beyond those it has for the original.
void ExpectPeersRead(const std::string& bytes, const std::string& text) {
  Testing::CTempFolder folder("page-content");
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.Write("saved.pdf", bytes);
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", file});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  // pdftotext ends each page with a form feed, hence the \f after every page in the expected text.
  EXPECT_EQ(Testing::RunProgram({"pdftotext", "-raw", file, "-"}, false).output, text);
  const auto draw = [&](const std::string& pdf) {
    return Testing::RunProgram({"mutool", "draw", "-q", "-r", "36", "-o", folder.File("p%d.png"), pdf});
  };
  const Testing::ProgramResult drawn = draw(file);
  EXPECT_EQ(drawn.status, 0);
  // Messages are compared with those for the unedited file, so complaints both files cause cancel
  // out. The second run reuses the image names; the pictures themselves are not compared.
  EXPECT_EQ(drawn.output, draw(folder.Write("original.pdf", TwoPagePdf())).output);
}

TEST(PageContentWriteTest, CompactWritesEditedContentBackAndLeavesOtherPagesAlone) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagePdf());
  CPages* tree = dom->GetDocProps()->GetPageTree();
  ISmartPtr<IPageEx> held = tree->GetPage(0);
  CPage* first = CPage::FromDictionary(PageDictionary(*dom, 0));
  CPage* second = CPage::FromDictionary(PageDictionary(*dom, 1));
  // Taken unresolved, so that comparing pointers later shows whether the entry itself was
  // replaced.
  IObject* secondContents = PageDictionary(*dom, 1)->Get("Contents");
  // Parsing the second page first matters: Compact then meets loaded but unedited content and must
  // still leave it alone.
  ASSERT_NE(second->GetContentStream(), nullptr);
  EXPECT_FALSE(second->IsModified()) << "reading content changes nothing";

  AddLine(first->GetContentStream(), "Added");
  EXPECT_TRUE(first->IsModified());
  first->Compact(1);
  second->Compact(1);
  EXPECT_FALSE(first->IsModified());
  EXPECT_EQ(PageDictionary(*dom, 1)->Get("Contents"), secondContents) << "an unedited page is not rewritten";

  IDictionary* page = PageDictionary(*dom, 0);
  IObject* contents = page->GetResolved("Contents");
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->GetType(), ObjectStream);
  auto* stream = static_cast<IStreamObject*>(contents);
  // The original stream has no Filter, so finding one proves that the content was written anew.
  ASSERT_NE(stream->GetName("Filter"), nullptr);
  const AString& filter = stream->GetName("Filter")->GetValue();
  EXPECT_EQ(std::string(filter.data(), filter.size()), "FlateDecode");

  // Dropped by Compact, the operators come back from the rewritten stream.
  const tq_array<IOperator*>& ops = *first->GetContentStream()->GetOperators();
  // Five original operators, BT Tf Td Tj ET, plus the five added ones. Index 8 is the fourth
  // added, 5 + 3, the Tj that shows the new text.
  ASSERT_EQ(ops.Count(), 10u);
  EXPECT_EQ(std::string(OperatorKeyword(ops[8]->GetType())), "Tj");

  ExpectPeersRead(Save(*dom), "Original\nAdded\n\fUntouched\n\f");
}

TEST(PageContentWriteTest, SavingWritesEditedContentWithoutACompact) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagePdf());
  CPage* second = CPage::FromDictionary(PageDictionary(*dom, 1));
  // This page's Contents is an array, so the edit also covers joining its two streams: the added
  // line must follow text that ends in the second one.
  AddLine(second->GetContentStream(), "More");
  const std::string saved = Save(*dom);
  ExpectPeersRead(saved, "Original\n\fUntouched\nMore\n\f");
  EXPECT_FALSE(second->IsModified());
}

TEST(PageContentWriteTest, CompactWithoutBitZeroKeepsTheParsedContent) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagePdf());
  CPage* first = CPage::FromDictionary(PageDictionary(*dom, 0));
  IContentStream* content = first->GetContentStream();
  AddLine(content, "Kept");
  first->Compact(0);
  // The same pointer means the parsed operators were not dropped. The edit is still pending, as
  // the modified flag and the Contents stream without a Filter show.
  EXPECT_EQ(first->GetContentStream(), content);
  EXPECT_TRUE(first->IsModified());
  EXPECT_EQ(PageDictionary(*dom, 0)->GetResolved("Contents")->GetType(), ObjectStream);
  EXPECT_EQ(PageDictionary(*dom, 0)->GetStream("Contents")->GetName("Filter"), nullptr);
}

}  // namespace
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
