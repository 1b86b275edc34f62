// The import through the word-processing package entry, and the list labels paragraphs get.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/ooxml/package_entries.h"
#include "tests/ooxml/docx/layout_docx.h"

namespace TQ {
namespace {

using Testing::CDocxBuilder;
using Testing::LayOut;
using Testing::Para;
using Testing::SectPr;

// Answers yes for page indices below the limit and records every question before answering it, so
// the refused page is in the record too. With a limit of 3 it accepts pages 0, 1 and 2, refuses 3
// and ends with four entries.
class CStopAfter final : public OOXML::IWordImportCallback {
 public:
  explicit CStopAfter(uint32_t pages) : m_pages(pages) {}
  bool OnImportPage(uint32_t page, int32_t index) override {
    calls.emplace_back(page, index);
    return page < m_pages;
  }
  std::vector<std::pair<uint32_t, int32_t>> calls;

 private:
  uint32_t m_pages;
};

TEST(DocxImport, ThePackageEntryLaysOutUntilTheCallbackStops) {
  CDocxBuilder builder;
  std::string body;
  // Every paragraph but the first opens a new page, so the text could fill five pages. A document
  // of three therefore shows that the callback ended the import, not a lack of content.
  for (int i = 0; i < 5; ++i) body += Para("p" + std::to_string(i), i ? "<w:pageBreakBefore/>" : "");
  // The field's stored result is "0", which lets the check on the last page tell a computed page
  // number from stored text. The footer has to be added before the body is written, because the
  // section refers to it by the returned id.
  const std::string footer = builder.AddHeader(
      "<w:p><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>0</w:t></w:r></w:fldSimple></w:p>", true);
  const std::string bytes = builder.Bytes(body + "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"" +
                                          footer + "\"/></w:sectPr>");
  auto package = MakeRef<OOXML::CPackage>();
  ISmartPtr<IStream> stream(Testing::StreamOf(bytes).Get());
  package->Open(stream.Get());
  ASSERT_EQ(package->GetKind(), OOXML::PackageWordProcessing);
  ISmartPtr<OOXML::IPackageInfo> info = package->GetPackageInfo();
  // A plain pointer into the object that `info` holds, so `info` has to outlive its uses.
  auto* words = dynamic_cast<OOXML::DOCX::CWordProcessing*>(info.Get());
  ASSERT_NE(words, nullptr);

  CStopAfter stop(3);
  ISmartPtr<IRefObject> made = words->ImportDocument(&stop);
  auto* document = dynamic_cast<Content::ISimpleDocument*>(made.Get());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetPageCount(), 3u);
  // Asked before each page with its index in the section, and once more for the page it refused.
  const std::vector<std::pair<uint32_t, int32_t>> expected = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // Both numbers agree in each pair because the body has a single section.
  EXPECT_EQ(stop.calls, expected);
  // The page store is the import's target; the pages made keep their footers.
  EXPECT_NE(words->GetImport()->GetTarget(), nullptr);
  // The third page's own text is "p2" and the field's stored text is "0", so a "3" can come only
  // from the page number worked out for the footer.
  ISmartPtr<IStr> last = document->GetText(2, 2);
  ASSERT_TRUE(last);
  EXPECT_NE(std::u16string_view(last->GetText()).find(u"3"), std::u16string_view::npos);

  // A limit of 0 refuses page 0 already. This second import runs on the same object as the first.
  CStopAfter none(0);
  EXPECT_FALSE(words->ImportDocument(&none)) << "no page made: no document";
}

TEST(DocxImport, ListLabelsCountPerLevelAndRestartDeeperLevels) {
  CDocxBuilder builder;
  // The three levels differ in what follows the label: the first names no suffix, the second a
  // space, the third nothing. That is why "dot" is expected directly after its bullet while the
  // other labels have a blank.
  builder.numbering =
      "<w:abstractNum w:abstractNumId=\"0\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
      "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText "
      "w:val=\"%1.%2)\"/>"
      "<w:suff w:val=\"space\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xef\x82\xb7\"/><w:suff "
      "w:val=\"nothing\"/></w:lvl>"
      "</w:abstractNum><w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/></w:num>";
  // Levels count from 0, and every item names list 5, so all of them advance the same counters.
  auto item = [](int level, const std::string& text) {
    return Para(text,
                "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"5\"/></w:numPr>");
  };
  const auto laid = LayOut(builder, item(0, "one") + item(1, "sub") + item(1, "sub") + item(2, "dot") +
                                        item(0, "two") + item(1, "again") + SectPr());
  // The second level's label shows both counts: "sub" gives 1.a) and 1.b). "two" raises the first
  // level to 2 and restarts the second, so "again" gets 2.a) and not 2.c).
  const std::vector<std::string> expected = {"1. one",
                                             "1.a) sub",
                                             "1.b) sub",
                                             "\xe2\x80\xa2"
                                             "dot",
                                             "2. two",
                                             "2.a) again"};
  EXPECT_EQ(laid.Words(), expected);
  // The label hangs at the left indent minus the hanging; the text starts at the indent.
  const auto* one = laid.Find("1. one");
  ASSERT_NE(one, nullptr);
  // Indents are in twentieths of a point: 720 is 36 pt and 360 is 18 pt, so the label starts 36 −
  // 18 = 18 pt right of the 72 pt margin.
  EXPECT_NEAR(one->x, 72 + 18, 0.01);
}

}  // namespace
}  // namespace TQ
