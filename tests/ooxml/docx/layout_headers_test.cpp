// Headers and footers: which part a page shows, page-number fields, links on every page, and
// relationships that are never opened.

#include <gtest/gtest.h>

#include <string>

#include "tests/ooxml/docx/layout_docx.h"

namespace TQ {
namespace {

using Testing::CDocxBuilder;
using Testing::LayOut;
using Testing::Para;
using Testing::SectPr;

std::string Pages(int count) {
  std::string body;
  // The break follows every paragraph but the last, since one at the end could start a further
  // page: Pages(3) gives page0, page1 and page2 with two breaks. The tests rely on getting exactly
  // count pages.
  for (int i = 0; i < count; ++i)
    body += "<w:p><w:r><w:t>page" + std::to_string(i) + "</w:t></w:r>" +
            (i + 1 < count ? "<w:r><w:br w:type=\"page\"/></w:r>" : "") + "</w:p>";
  return body;
}

// kind is header or footer and forms the element name, as in w:headerReference; id is the
// relationship id the builder returned for the part.
std::string Ref(const char* kind, const char* type, const std::string& id) {
  return std::string("<w:") + kind + "Reference w:type=\"" + type + "\" r:id=\"" + id + "\"/>";
}

TEST(DocxHeaders, FirstEvenAndOddPagesChooseTheirParts) {
  struct Case {
    const char* name;
    bool titlePage;
    bool evenAndOdd;
    // Indexed from 0, so entry 1 is page 2, an even one. With both switches on, page 1 takes
    // first, page 2 even, page 3 default and page 4 even.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"default only", false, false, {"default", "default", "default", "default"}},
      {"title page", true, false, {"first", "default", "default", "default"}},
      {"even and odd", false, true, {"default", "even", "default", "even"}},
      {"both", true, true, {"first", "even", "default", "even"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocxBuilder builder;
    if (c.evenAndOdd) builder.settings = "<w:evenAndOddHeaders/>";
    // All three parts are referenced in every case, so only the two switches can make the
    // difference. The language leaves the order of these AddHeader calls open, which does not
    // matter: each id goes straight into its own reference.
    const std::string refs = Ref("header", "default", builder.AddHeader(Para("default"))) +
                             Ref("header", "first", builder.AddHeader(Para("first"))) +
                             Ref("header", "even", builder.AddHeader(Para("even"))) +
                             (c.titlePage ? "<w:titlePg/>" : "");
    const auto laid = LayOut(builder, Pages(4) + SectPr(612, 792, 72, refs));
    ASSERT_EQ(laid.Pages(), 4u);
    for (uint32_t page = 0; page < 4; ++page) {
      const auto words = laid.Words(1, static_cast<int32_t>(page));
      // One header line per page, no more; the check also guards words[0] below.
      ASSERT_EQ(words.size(), 1u) << page;
      EXPECT_EQ(words[0], c.expected[page]) << page;
    }
  }
}

TEST(DocxHeaders, PageFieldsShowTheirPageAndTheCount) {
  CDocxBuilder builder;
  // A complex field is begin, instruction, separate, stored result and end, each in a run of its
  // own. The stored 9 is wrong on both pages, so a result that was copied rather than computed
  // would show.
  const std::string field = [](const char* instruction, const char* stored) {
    return std::string("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">") +
           instruction + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           stored + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  }("  PAGE \\* ARABIC ", "9") + "<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>";
  const std::string count = std::string("<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>9</w:t></w:r></w:fldSimple>");
  const std::string footer = builder.AddHeader("<w:p><w:r><w:t xml:space=\"preserve\">Footer page </w:t></w:r>" +
                                                   field + count + "</w:p>",
                                               true);
  // PAGEREF names a page too, but is no page field: its stored result stays.
  const std::string body = Pages(2) + "<w:p><w:fldSimple w:instr=\"PAGEREF x\"><w:r><w:t>7</w:t></w:r></w:fldSimple></w:p>";
  const auto laid = LayOut(builder, body + SectPr(612, 792, 72, Ref("footer", "default", footer)));
  ASSERT_EQ(laid.Pages(), 2u);
  EXPECT_EQ(laid.Words(2, 0), std::vector<std::string>{"Footer page 1 of 2"});
  EXPECT_EQ(laid.Words(2, 1), std::vector<std::string>{"Footer page 2 of 2"});
  EXPECT_NE(laid.Find("7"), nullptr);
  // The footer stands above the bottom margin's footer distance.
  const auto* line = laid.Find("Footer page 2 of 2");
  ASSERT_NE(line, nullptr);
  // The footer distance is 720 twips, or 36 points, so the line's lower edge has to stand at 792 -
  // 36 = 756, inside the 72-point margin.
  EXPECT_NEAR(line->y + line->height, 792 - 36, 0.01);
}

TEST(DocxHeaders, AFooterLinkIsOnEveryPage) {
  CDocxBuilder builder;
  const std::string footerXml = "<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:t>site</w:t></w:r></w:hyperlink>"
                                "<w:hyperlink r:id=\"rIdFile\"><w:r><w:t>file</w:t></w:r></w:hyperlink></w:p>";
  // Has to be the builder's first addition: only the styles relationship exists by then, so the
  // part is called footer1.xml, and the relationships part below is written for that very name.
  const std::string footer = builder.AddHeader(footerXml, true);
  // The footer's own relationships name the link targets.
  builder.AddRawPart("word/_rels/" + std::string("footer1.xml") + ".rels",
                     "<?xml version=\"1.0\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rIdLink\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/hyperlink\" Target=\"https://example.com/f\" TargetMode=\"External\"/>"
                     "<Relationship Id=\"rIdFile\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/hyperlink\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
                     "</Relationships>");
  const auto laid = LayOut(builder, Pages(3) + SectPr(612, 792, 72, Ref("footer", "default", footer)));
  ASSERT_EQ(laid.Pages(), 3u);
  Content::CRCDocProvider* pages = laid.document->GetPageProvider();
  for (uint32_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    // One link (the web address); the file address makes plain text.
    ASSERT_EQ(pages->GetPageLinks(page).size(), 1u);
    const tq_rect* rect = Content::CRCDocProvider::GetLinkRect(pages->GetPageLinks(page)[0].Get());
    ASSERT_NE(rect, nullptr);
    // The bottom margin starts at 792 - 72 = 720 and the footer line ends at 756, so a 12-point
    // line starts well below 700.
    EXPECT_GT(rect->y, 700) << "the link lies over the footer";
    // The file address costs only the link: its text still stands beside the other on the same
    // line.
    EXPECT_EQ(laid.Words(2, static_cast<int32_t>(page)), std::vector<std::string>{"sitefile"});
  }
}

TEST(DocxHeaders, RelationshipsOutsideThePackageAreNeverOpened) {
  struct Case {
    const char* target;
    bool external;
  };
  // The first three targets are addresses, with or without External; the last names a part the
  // package does hold, so External alone has to keep it closed.
  const Case cases[] = {{"file:///etc/passwd", false},
                        {"file:///etc/passwd", true},
                        {"http://127.0.0.1:9/header.xml", false},
                        {"header9.xml", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CDocxBuilder builder;
    // A part of that name exists in the package: only the relationship's form keeps it closed.
    builder.AddRawPart("word/header9.xml", "<w:hdr " + std::string(Testing::kWordNs) + ">" + Para("opened") + "</w:hdr>");
    const std::string id = builder.AddRelationship("header", c.target, c.external);
    const auto laid = LayOut(builder, Pages(1) + SectPr(612, 792, 72, Ref("header", "default", id)));
    // A header reference that cannot be used must not cost the document: the import still succeeds
    // and only the header lines are missing.
    ASSERT_TRUE(laid.document);
    EXPECT_TRUE(laid.Words(1).empty());
  }
  // The same part through an ordinary relationship is read.
  CDocxBuilder builder;
  // Without this counter-check, the empty results above could just as well come from a header part
  // that never loads at all.
  builder.AddRawPart("word/header9.xml", "<w:hdr " + std::string(Testing::kWordNs) + ">" + Para("opened") + "</w:hdr>");
  const std::string id = builder.AddRelationship("header", "header9.xml", false);
  const auto laid = LayOut(builder, Pages(1) + SectPr(612, 792, 72, Ref("header", "default", id)));
  EXPECT_EQ(laid.Words(1), std::vector<std::string>{"opened"});
}

}  // namespace
}  // namespace TQ
