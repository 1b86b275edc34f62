// The layouter end to end: small HTML pages laid out into a real rich-content page store, and the
// page, column, link and anchor operations the painters and the loads rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/text_region.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/regions/region.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XHTML {
namespace {

class COwner final : public CRefCounter<CBaseEventDocument<IBaseDocument>>, public Content::IRCDocExtension {
 public:
  COwner() : m_store(MakeRef<Content::CRCDocProvider>(this)) {}
  Viewer::IViewableDocument* CreateViewable() override { return nullptr; }
  CSearchProvider* CreateSearchProvider() override { return nullptr; }
  CPrintProvider* CreatePrintProvider() override { return nullptr; }
  void SetObserver(IDocEvents*) override {}
  void Close() override {}
  IBaseDocument* GetDocument() override { return this; }
  Content::CRCDocProvider* GetPageProvider() override { return m_store.Get(); }
  Content::CRCDocProvider& Store() { return *m_store; }

 private:
  ~COwner() override = default;
  ISmartPtr<Content::CRCDocProvider> m_store;
};

// A loader with a name and a path, nothing to load, that records links and may stop pages.
class CTestLoader final : public IDocLoader {
 public:
  CTestLoader(const char16_t* path, const char16_t* name) : m_path(path), m_name(name) {}
  ISmartPtr<IStream> Load(const char16_t*, const char16_t*) override { return nullptr; }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return m_path; }
  const char16_t* GetDocumentName() override { return m_name; }
  bool OnLink(const char16_t* target) override {
    links.push_back(Utf16ToUtf8<std::string>(target));
    return true;
  }
  bool OnPage(uint32_t count) override {
    ++asked;
    return count < pageLimit;
  }

  std::vector<std::string> links;
  uint32_t pageLimit = UINT32_MAX;
  uint32_t asked = 0;

 private:
  const char16_t* m_path;
  const char16_t* m_name;
};

std::string Narrow(const WString& text) { return Utf16ToUtf8<std::string>(std::u16string_view(text)); }

ColorRecord Transparent() {
  ColorRecord color{};
  color.tag = ColorTagRGBAFloat;
  return color;
}

ISmartPtr<IStream> StreamOf(const std::string& text) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

class LayouterTest : public ::testing::Test {
 protected:
  LayouterTest() : m_owner(MakeRef<COwner>()), m_props(CImportProps::Create()) {
    // 20 lines of 20 points on a page.
    m_props->SetPageLayout({50, 40, 50, 40, 500, 480}, -1);
  }

  Content::CRCDocProvider& Store() { return m_owner->Store(); }
  CImportProps& Props() { return *m_props; }

  uint32_t Layout(const std::string& html, ILoadProvider* loader = nullptr,
                  ColorRecord background = Transparent()) {
    CXHTMLLayouter layouter(background, &Store(), 0);
    layouter.LayoutMarkup(StreamOf(html).Get(), Props(), loader);
    return Store().GetPageCount();
  }

  std::string PageText(uint32_t page) { return Narrow(Store().GetPageText(page)); }
  std::string AllText() {
    std::string text;
    for (uint32_t page = 0; page < Store().GetPageCount(); ++page) text += PageText(page) + "\n";
    return text;
  }

  ISmartPtr<COwner> m_owner;
  ISmartPtr<CImportProps> m_props;
};

constexpr char kPlainSheet[] =
    "<style>body{margin:0;font-size:10pt;line-height:20pt}p,pre,div{margin:0}</style>";

TEST_F(LayouterTest, PageBreaksBeforeDivsStartOnePageEach) {
  for (int breaks : {1, 3, 6}) {
    SCOPED_TRACE(breaks);
    m_owner = MakeRef<COwner>();
    std::string html = std::string(kPlainSheet) + "<p>intro</p>";
    for (int i = 0; i < breaks; ++i)
      html += "<div style=\"page-break-before:always\">part" + std::to_string(i) + "</div>";
    ASSERT_EQ(Layout(html), static_cast<uint32_t>(breaks + 1));
    EXPECT_NE(PageText(0).find("intro"), std::string::npos);
    for (int i = 0; i < breaks; ++i)
      EXPECT_NE(PageText(static_cast<uint32_t>(i + 1)).find("part" + std::to_string(i)), std::string::npos);
  }
}

TEST_F(LayouterTest, PreLinesFillPagesInOrder) {
  // 400 points of content height hold 20 lines of 20 points.
  for (int lines : {5, 20, 21, 45}) {
    SCOPED_TRACE(lines);
    m_owner = MakeRef<COwner>();
    std::string html = std::string(kPlainSheet) + "<pre>";
    for (int i = 1; i <= lines; ++i) html += "line" + std::to_string(i) + "\n";
    html += "</pre>";
    const uint32_t pages = Layout(html);
    EXPECT_EQ(pages, static_cast<uint32_t>((lines + 19) / 20));
    const std::string text = AllText();
    size_t at = 0;
    for (int i = 1; i <= lines; ++i) {
      const std::string word = "line" + std::to_string(i);
      const size_t found =
          text.find(word + "\r", at) != std::string::npos ? text.find(word + "\r", at) : text.find(word, at);
      ASSERT_NE(found, std::string::npos) << word;
      at = found + word.size();
    }
    for (uint32_t page = 1; page < pages; ++page)
      EXPECT_EQ(PageText(page).rfind("line" + std::to_string(page * 20 + 1), 0), 0u) << PageText(page);
  }
}

// What the walk makes of the text, as the page text shows it: each case's pieces appear in order
// and none of its absent pieces appears.
TEST_F(LayouterTest, WalkKeepsTextCountersAndBlanksAsTheStylesSay) {
  struct Case {
    const char* what;
    const char* html;
    std::vector<std::string> inOrder;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"blanks collapse", "<p>a  \t  b</p>", {"a b"}, {"a  b"}},
      {"pre keeps blanks", "<pre>a  b</pre>", {"a  b"}, {}},
      {"leading blanks of a line go", "<p>   lead</p>", {"lead"}, {" lead"}},
      {"ol start and li value",
       "<ol start=\"5\"><li>a</li><li>b</li><li value=\"10\">c</li><li>d</li></ol>",
       {"5.", "a", "6.", "b", "10.", "c", "11.", "d"},
       {}},
      {"nested lists keep their own counters",
       "<ol><li>x<ol><li>y</li></ol></li><li>z</li></ol>",
       {"1.", "x", "1.", "y", "2.", "z"},
       {"3."}},
      {"a start that is no number is ignored", "<ol start=\"five\"><li>a</li></ol>", {"1.", "a"}, {}},
      {"a floated block makes no block",
       "<div style=\"float:left\">left</div><p>right</p>",
       {"left", "right"},
       {}},
      {"hidden content is not laid out",
       "<p>shown<span style=\"display:none\">gone</span></p>",
       {"shown"},
       {"gone"}},
      {"generated content comes in place",
       "<style>p::before{content:'pre-'}</style><p>text</p>",
       {"pre-", "text"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_owner = MakeRef<COwner>();
    ASSERT_EQ(Layout(std::string(kPlainSheet) + c.html), 1u);
    const std::string text = PageText(0);
    size_t at = 0;
    for (const std::string& piece : c.inOrder) {
      const size_t found = text.find(piece, at);
      ASSERT_NE(found, std::string::npos) << piece << " in " << text;
      at = found + piece.size();
    }
    for (const std::string& piece : c.absent)
      EXPECT_EQ(text.find(piece), std::string::npos) << piece << " in " << text;
  }
}

// A floated inline box is placed as one float: the text after it runs beside it, right of its
// width. A floated block makes no box: its text flows on in place.
TEST_F(LayouterTest, FloatedBoxesLeaveTheirWidthToTheTextBesideThem) {
  for (const char* tag : {"span"}) {
    SCOPED_TRACE(tag);
    m_owner = MakeRef<COwner>();
    const std::string html = std::string(kPlainSheet) + "<" + tag +
                             " style=\"float:left;width:100pt\">floated</" + tag + ">beside";
    ASSERT_EQ(Layout(html), 1u);
    Content::IRichContentEx* page = Store().GetPageContent(0).Get();
    tq_matrix matrix;
    page->GetMatrix(matrix);
    ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
    WString text;
    page->GetRootCollection()->ExtractText(quads.Get(), matrix, text);
    ISmartPtr<Content::CTextRegion> region =
        MakeRef<Content::CTextRegion>(quads.Get(), std::u16string_view(text.data(), text.size()));
    auto leftOf = [&](const std::u16string& word) {
      const size_t at = text.find(word);
      EXPECT_NE(at, WString::npos) << Narrow(WString(word.begin(), word.end()));
      if (at == WString::npos) return -1.0;
      tq_quad quad;
      region->GetCharQuad(static_cast<uint32_t>(at), quad);
      return std::min({quad.p[0].x, quad.p[1].x, quad.p[2].x, quad.p[3].x});
    };
    EXPECT_NEAR(leftOf(u"floated"), 50, 0.5);
    EXPECT_NEAR(leftOf(u"beside"), 150, 0.5);
  }
}

// A float that does not fit below the lines already on a page goes to the next page, and the
// text that starts beside it goes with it; on the new page the text still stands beside it.
TEST_F(LayouterTest, AFloatAtThePageEndMovesToTheNextPageWithItsLine) {
  std::string html = std::string(kPlainSheet);
  for (int i = 1; i <= 18; ++i) html += "<p>filler" + std::to_string(i) + "</p>";
  // Five lines of 20 pt: 100 pt from the top of line 19, where 40 pt of the page are left.
  html += "<p><span style=\"float:left;width:100pt\">f1<br>f2<br>f3<br>f4<br>f5</span>beside</p>";
  ASSERT_EQ(Layout(html), 2u);
  EXPECT_EQ(PageText(0).find("beside"), std::string::npos) << PageText(0);
  EXPECT_EQ(PageText(0).find("f1"), std::string::npos) << PageText(0);
  const std::string second = PageText(1);
  for (const char* word : {"f1", "f5", "beside"}) EXPECT_NE(second.find(word), std::string::npos) << second;
}

// Absolutely positioned boxes are laid out and painted; fixed ones only with the flag that asks
// for them, their content skipped otherwise.
TEST_F(LayouterTest, PositionedBoxesFollowTheFixedBoxFlag) {
  const std::string html =
      std::string(kPlainSheet) +
      "<p>flow</p><div style=\"position:absolute;top:100pt;left:100pt\">absolute</div>"
      "<div style=\"position:fixed;top:200pt;left:10pt\">fixed <b>box</b></div><p>after</p>";
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    m_owner = MakeRef<COwner>();
    Props().SetFlags(fixed ? Props().GetFlags() | LayoutFixedBoxes
                           : Props().GetFlags() & ~uint32_t(LayoutFixedBoxes));
    ASSERT_EQ(Layout(html), 1u);
    const std::string text = PageText(0);
    EXPECT_NE(text.find("flow"), std::string::npos) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
    EXPECT_NE(text.find("absolute"), std::string::npos) << text;
    EXPECT_EQ(text.find("fixed") != std::string::npos, fixed) << text;
    EXPECT_EQ(text.find("box") != std::string::npos, fixed) << text;
  }
}

// Markup read as HTML or as XML, FictionBook books and parsed XHTML bodies all reach pages.
TEST_F(LayouterTest, EverySourceKindLaysItsTextOut) {
  struct Case {
    const char* what;
    uint32_t creation;
    const char* source;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"html", 0, "<p>alpha <b>beta</b></p><p>gamma</p>", {"alpha", "beta", "gamma"}},
      {"xhtml",
       CreateParseXml,
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>alpha<div>beta</div>gamma</p></body></html>",
       {"alpha", "beta", "gamma"}},
      {"book",
       CreateFictionBook,
       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
       "xmlns:l=\"http://www.w3.org/1999/xlink\"><body><section><p>alpha <a l:href=\"#n1\">beta</a></p>"
       "</section></body><body name=\"notes\"><section id=\"n1\"><p>gamma</p></section></body></FictionBook>",
       {"alpha", "beta", "gamma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_owner = MakeRef<COwner>();
    CXHTMLLayouter layouter(Transparent(), &Store(), c.creation);
    if (c.creation & CreateFictionBook) {
      layouter.LayoutFB2(StreamOf(c.source).Get(), Props(), nullptr);
    } else {
      layouter.LayoutMarkup(StreamOf(c.source).Get(), Props(), nullptr);
    }
    ASSERT_GE(Store().GetPageCount(), 1u);
    const std::string text = AllText();
    size_t at = 0;
    for (const std::string& word : c.words) {
      const size_t found = text.find(word, at);
      ASSERT_NE(found, std::string::npos) << word << " in " << text;
      at = found + word.size();
    }
  }
  // The book's XLink attribute carries its links.
  EXPECT_FALSE(Store().GetPageLinks(0).empty());

  // A parsed body becomes one page without asking the loader.
  m_owner = MakeRef<COwner>();
  XML::Document xml;
  const std::string body = "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>only page</p></body>";
  xml.LoadFromText(body.data(), static_cast<uint32_t>(body.size()));
  CTestLoader loader(nullptr, nullptr);
  loader.pageLimit = 0;
  CXHTMLLayouter layouter(Transparent(), &Store(), CreateParseXml);
  ISmartPtr<Content::IRichContentEx> page = layouter.LayoutXmlFragment(xml.GetRoot(), Props(), &loader);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Store().GetPageCount(), 1u);
  EXPECT_EQ(loader.asked, 0u);
  EXPECT_NE(PageText(0).find("only page"), std::string::npos);
}

// The words of `text` without the marks text converters put around some of them: strikeouts,
// ruby parentheses, list bullets.
std::vector<std::string> PlainWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    for (const std::string_view mark : {"~", "(", ")", "\u2022"})
      for (size_t at; (at = word.find(mark)) != std::string::npos;) word.erase(at, mark.size());
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// Text inside elements this front end has no box for is laid out where it stands, from HTML, XHTML
// and books alike, as a text browser or a converter reads the same source; scripts, their
// fallbacks, embedded media and a book's metadata stay off the pages.
TEST_F(LayouterTest, TextOfUnknownElementsReachesThePages) {
  struct Case {
    const char* what;
    uint32_t creation;
    std::string source;
    // The reader whose plain text gives the words (the source file goes last); none: `words`.
    std::vector<std::string> reader;
    std::vector<std::string> words;
  };
  const std::vector<std::string> w3m = {"w3m", "-dump", "-T", "text/html"};
  const std::vector<std::string> pandoc = {"pandoc", "-f", "html", "-t", "plain"};
  std::string deep;
  for (size_t i = 0; i < CBaseHTMLProvider::kMaxOpenEntities + 88; ++i) deep += "<div>";
  deep += "<x-deep>deep <b>inside</b> <x-b><p>block</p></x-b></x-deep> after";
  for (size_t i = 0; i < CBaseHTMLProvider::kMaxOpenEntities + 88; ++i) deep += "</div>";
  deep += "<p>end</p>";
  const std::vector<Case> cases = {
      {"inline elements",
       0,
       "<p><s>struck</s> <big>big</big> <bdi>isolated</bdi> <bdo dir=rtl>override</bdo> "
       "<nobr>unbroken</nobr> "
       "<foo>custom</foo> <my-widget>widget</my-widget></p>",
       pandoc,
       {}},
      {"ruby", 0, "<p><ruby>\xE6\xBC\xA2<rp>(</rp><rt>kan</rt><rp>)</rp></ruby> reading</p>", w3m, {}},
      {"blocks inside",
       0,
       "<details><summary>Summary line</summary><p>Details body</p></details><menu><li>menu item</li></menu>"
       "<dir><li>dir item</li></dir><foo><p>custom block</p></foo>",
       pandoc,
       {}},
      // Not a void element: the paragraph is parsed into it.
      {"self-closed unknown element", 0, "<body><foo/><p>text after</p></body>", w3m, {}},
      {"unknown element past the nesting cap", 0, deep, w3m, {}},
      {"skipped elements",
       0,
       "<p>shown</p><script>script text</script><noscript>noscript text</noscript><template>template "
       "text</template><iframe>frame text</iframe><object>object text</object><video>video text</video>"
       "<audio>audio text</audio><canvas>canvas text</canvas><datalist><option>list text</option></datalist>"
       "<foo hidden>hidden text</foo><p>also shown</p>",
       {},
       {"shown", "also", "shown"}},
      {"xhtml",
       CreateParseXml,
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>one <foo>two<div>three</div>four</foo> five</p>"
       "<my-el><p>six</p></my-el><script>gone</script></body></html>",
       pandoc,
       {}},
      {"book with a poem",
       CreateFictionBook,
       "<FictionBook "
       "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info><book-title>"
       "Meta</book-title></title-info></description><body><section><p>Before the <style name=\"caps\">styled"
       "</style> poem.</p><poem><title><p>Ode</p></title><epigraph><p>Motto</p></epigraph><stanza><v>First "
       "line</v><v>Second line</v></stanza><stanza><v>Third line</v></stanza><text-author>Poet</text-author>"
       "<date>1901</date></poem><p>After.</p></section></body></FictionBook>",
       {"pandoc", "-f", "fb2", "-t", "plain"},
       {}},
      {"book with metadata in its body",
       CreateFictionBook,
       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section><p>shown</p>"
       "<description><title-info><book-title>Meta</book-title></title-info></description>"
       "<binary id=\"b\">QUJD</binary><stylesheet>p {}</stylesheet></section></body></FictionBook>",
       {},
       {"shown"}},
  };
  Testing::CTempFolder folder("layout-unknown");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected = c.words;
    if (!c.reader.empty()) {
      std::vector<std::string> command = c.reader;
      command.push_back(folder.Write("source", c.source));
      const Testing::ProgramResult read = Testing::RunProgram(command, false);
      ASSERT_EQ(read.status, 0) << command[0];
      expected = PlainWords(read.output);
    }
    m_owner = MakeRef<COwner>();
    CXHTMLLayouter layouter(Transparent(), &Store(), c.creation);
    if (c.creation & CreateFictionBook)
      layouter.LayoutFB2(StreamOf(c.source).Get(), Props(), nullptr);
    else
      layouter.LayoutMarkup(StreamOf(c.source).Get(), Props(), nullptr);
    ASSERT_GE(Store().GetPageCount(), 1u);
    EXPECT_EQ(PlainWords(AllText()), expected);
  }
}

TEST_F(LayouterTest, FixedTableCellsKeepTheirWords) {
  // The second row's 300 pt does not widen the first column of a fixed table: the third column
  // keeps the 150 pt the first row leaves it, and its cells their words.
  const std::string html = std::string(kPlainSheet) +
                           "<table style='table-layout:fixed;width:400pt;border-spacing:0'>"
                           "<tr><td style='width:100pt'>fa1<td style='width:150pt'>fb1<td>fc1"
                           "<tr><td style='width:300pt'>fa2<td>fb2<td>fc2</table>";
  ASSERT_GE(Layout(html), 1u);
  const std::string text = AllText();
  for (const char* word : {"fa1", "fb1", "fc1", "fa2", "fb2", "fc2"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

// The top left of the first letter of `word` on the page, or (-1, -1) when the page lacks it.
tq_point WordTopLeft(Content::IRichContentEx* page, const std::u16string& word) {
  tq_matrix matrix;
  page->GetMatrix(matrix);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  WString text;
  page->GetRootCollection()->ExtractText(quads.Get(), matrix, text);
  const size_t at = text.find(word);
  if (at == WString::npos) return {-1, -1};
  ISmartPtr<Content::CTextRegion> region =
      MakeRef<Content::CTextRegion>(quads.Get(), std::u16string_view(text.data(), text.size()));
  tq_quad quad;
  region->GetCharQuad(static_cast<uint32_t>(at), quad);
  return {std::min({quad.p[0].x, quad.p[1].x, quad.p[2].x, quad.p[3].x}),
          std::min({quad.p[0].y, quad.p[1].y, quad.p[2].y, quad.p[3].y})};
}

// A table in the flow starts its rows inside its own margin and border (and padding and spacing
// with separate borders), not at the outer edge of its line item.
TEST_F(LayouterTest, TableRowsStartInsideTheTablesMarginAndBorder) {
  struct Case {
    const char* name;
    const char* style;
    double x;   // of the cell's word; the page's left margin is 50
    double dy;  // below where it stands in the table without edges
  };
  // Each cell has a 1 pt border: inside the cell with separate borders, on the grid line when
  // collapsed, where the table's wider 5 pt border takes the whole outer line.
  const Case cases[] = {
      {"no edges", "border-spacing:0", 50 + 1, 0},
      {"separate", "margin:20pt 0 0 30pt;border:5pt solid;padding:3pt;border-spacing:2pt",
       50 + 30 + 5 + 3 + 2 + 1, 20 + 5 + 3 + 2},
      {"collapsed", "margin:20pt 0 0 30pt;border:5pt solid;border-collapse:collapse", 50 + 30 + 5,
       20 + 5 - 1},
  };
  double plainTop = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_owner = MakeRef<COwner>();
    const std::string html = std::string(kPlainSheet) + "<p>before</p><table style='" + c.style +
                             "'><tr><td style='padding:0;border:1pt solid'>cell</table>";
    ASSERT_EQ(Layout(html), 1u);
    const tq_point cell = WordTopLeft(Store().GetPageContent(0).Get(), u"cell");
    if (c.dy == 0) plainTop = cell.y;
    EXPECT_NEAR(cell.x, c.x, 0.5);
    EXPECT_NEAR(cell.y - plainTop, c.dy, 0.5);
  }
}

TEST_F(LayouterTest, LinksAndAnchorsReachTheTarget) {
  CTestLoader loader(u"docs/page.html", u"page");
  Props().SetFlags(Props().GetFlags() | LayoutIdAnchors);
  const std::string html =
      std::string(kPlainSheet) +
      "<p><a name=\"top\"></a><a href=\"http://example.com/a%20b?q=1#f\">web</a> "
      "<a href=\"#sec\">down</a> <a href=\"#x\">no</a> <a href=\"other.html#z\">other</a></p>"
      "<div id=\"sec\">section</div>";
  ASSERT_EQ(Layout(html, &loader), 1u);
  std::vector<std::string> targets;
  for (const ISmartPtr<Viewer::IHotSpot>& link : Store().GetPageLinks(0)) {
    auto* ext = dynamic_cast<Content::CRCExtLink*>(link.Get());
    ASSERT_NE(ext, nullptr);
    EXPECT_GT(ext->GetRect().width, 0);
    targets.push_back(Narrow(ext->GetTargetText()));
  }
  // "#x" is too short to be a link; a fragment of this document is joined to its path.
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], "http://example.com/a b?q=1#f");
  EXPECT_NE(targets[1].find("page.html#sec"), std::string::npos) << targets[1];
  EXPECT_NE(targets[2].find("other.html#z"), std::string::npos) << targets[2];
  // OnLink hears of links out of the document only, without their fragment.
  ASSERT_EQ(loader.links.size(), 2u);
  EXPECT_EQ(loader.links[0].find('#'), std::string::npos);
  EXPECT_NE(loader.links[1].find("other.html"), std::string::npos);
  const auto& names = Store().GetNamedDestinations();
  EXPECT_EQ(names.count(u"page"), 1u);
  EXPECT_EQ(names.count(u"page#top"), 1u);
  EXPECT_EQ(names.count(u"page#sec"), 1u);
  // After the load the link to this document's fragment leads to its page.
  Store().ResolveLinks();
  auto* local = dynamic_cast<Content::CRCLocalLink*>(Store().GetPageLinks(0)[1].Get());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetPage(), 0);
  EXPECT_NE(dynamic_cast<Content::CRCExtLink*>(Store().GetPageLinks(0)[0].Get()), nullptr);
}

// A link to a fragment that no element of the document names leads nowhere, rather than to the
// document's own destination on its first page; links to fragments that exist, to other files and
// to the document itself stay.
TEST_F(LayouterTest, ALinkToAFragmentNoElementNamesIsDropped) {
  CTestLoader loader(u"page.html", u"page");
  Props().SetFlags(Props().GetFlags() | LayoutIdAnchors);
  const std::string html = std::string(kPlainSheet) +
                           "<p><a href=\"#sec\">a</a> <a href=\"#nowhere\">b</a> <a href=\"#tbl\">c</a> "
                           "<a href=\"other.html#nowhere\">d</a> <a href=\"page.html\">e</a></p>"
                           "<div id=\"sec\">section</div><table id=\"tbl\"><tr><td>cell</td></tr></table>";
  ASSERT_EQ(Layout(html, &loader), 1u);
  Store().ResolveLinks();
  struct Case {
    const char* text;
    int32_t page;  // -1: an external link
  };
  // The table's id is no destination of its own: its link goes where the page store sends it.
  const Case cases[] = {{"#sec", 0}, {"#tbl", 0}, {"other.html#nowhere", -1}, {"page.html", 0}};
  const auto& links = Store().GetPageLinks(0);
  ASSERT_EQ(links.size(), std::size(cases));
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    auto* local = dynamic_cast<Content::CRCLocalLink*>(links[i].Get());
    auto* ext = dynamic_cast<Content::CRCExtLink*>(links[i].Get());
    if (cases[i].page < 0) {
      ASSERT_NE(ext, nullptr);
      EXPECT_NE(Narrow(ext->GetTargetText()).find(cases[i].text), std::string::npos);
    } else {
      ASSERT_NE(local, nullptr);
      EXPECT_EQ(local->GetPage(), cases[i].page);
    }
  }
  EXPECT_EQ(Narrow(dynamic_cast<Content::CRCLocalLink*>(links[0].Get())->GetName()), "page#sec");
}

// A document read from a stream, with no name or address: its anchors go in under their bare
// names and links to its fragments reach them; one to a fragment it lacks is dropped, not left as
// an address of "#nowhere".
TEST_F(LayouterTest, FragmentLinksOfADocumentWithoutAddressReachItsAnchors) {
  Props().SetFlags(Props().GetFlags() | LayoutIdAnchors);
  const std::string html =
      std::string(kPlainSheet) +
      "<p><a href=\"#sec\">a</a> <a href=\"#nowhere\">b</a> <a href=\"#caf%C3%A9\">c</a></p>"
      "<div id=\"sec\">section</div><div id=\"caf\u00e9\">accent</div>";
  ASSERT_EQ(Layout(html), 1u);
  Store().ResolveLinks();
  const auto& links = Store().GetPageLinks(0);
  ASSERT_EQ(links.size(), 2u);
  const char* names[] = {"sec", "caf\xc3\xa9"};
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(names[i]);
    auto* local = dynamic_cast<Content::CRCLocalLink*>(links[i].Get());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetPage(), 0);
    EXPECT_EQ(Narrow(local->GetName()), names[i]);
  }
}

TEST_F(LayouterTest, NoLinksFlagLeavesNeitherLinksNorAnchors) {
  CTestLoader loader(u"page.html", u"page");
  Props().SetFlags(Props().GetFlags() | LayoutNoLinks);
  ASSERT_EQ(Layout("<p><a name=\"top\">x</a> <a href=\"http://example.com/\">web</a></p>", &loader), 1u);
  EXPECT_TRUE(Store().GetPageLinks(0).empty());
  EXPECT_EQ(Store().GetNamedDestinations().count(u"page#top"), 0u);
}

TEST_F(LayouterTest, AnchorsSitThreePointsUpAndLeftWithinThePage) {
  CTestLoader loader(u"page.html", u"doc");
  CXHTMLLayouter layouter(Transparent(), &Store(), 0);
  layouter.LayoutMarkup(StreamOf("<p>x</p>").Get(), Props(), &loader);
  ASSERT_EQ(Store().GetPageCount(), 1u);
  layouter.AddAnchor({2, 10}, u"n");
  layouter.AddAnchor({40, 50}, u"m");
  const auto& names = Store().GetNamedDestinations();
  ASSERT_EQ(names.count(u"doc#n"), 1u);
  EXPECT_EQ(names.at(u"doc#n")->point.x, 0);
  EXPECT_EQ(names.at(u"doc#n")->point.y, 7);
  EXPECT_EQ(names.at(u"doc#m")->point.x, 37);
  EXPECT_EQ(names.at(u"doc#m")->point.y, 47);
  EXPECT_EQ(names.at(u"doc#m")->page, 0);
}

TEST_F(LayouterTest, ALoaderThatStopsAtOnceLeavesTheTargetUnchanged) {
  // Nothing is left that leads to the page that never came.
  CTestLoader named(u"page.html", u"page");
  named.pageLimit = 0;
  Props().SetFlags(Props().GetFlags() | LayoutTitleOutline);
  EXPECT_EQ(Layout("<title>T</title><p>one</p>", &named), 0u);
  EXPECT_TRUE(Store().GetNamedDestinations().empty());
  EXPECT_EQ(Store().GetOutlineRoot()->GetChildCount(), 0u);

  CTestLoader loader(nullptr, nullptr);
  loader.pageLimit = 0;
  EXPECT_EQ(Layout("<p>one</p><div style=\"page-break-before:always\">two</div>", &loader), 0u);
  EXPECT_EQ(loader.asked, 1u);
  EXPECT_TRUE(Store().GetNamedDestinations().empty());
  // Stopping later keeps the pages made so far.
  loader.pageLimit = 1;
  EXPECT_EQ(Layout("<p>one</p><div style=\"page-break-before:always\">two</div>", &loader), 1u);
}

TEST_F(LayouterTest, TwoColumnsShareAPage) {
  Props().SetPageLayout({50, 40, 50, 40, 500, 480}, 20);
  CTextLayouter pages(Transparent(), &Store());
  ASSERT_NE(pages.StartPage(Props()), nullptr);
  EXPECT_EQ(Store().GetPageCount(), 1u);
  ASSERT_NE(pages.StartPage(Props()), nullptr);
  EXPECT_EQ(Store().GetPageCount(), 1u);
  ASSERT_NE(pages.StartPage(Props()), nullptr);
  EXPECT_EQ(Store().GetPageCount(), 2u);
  // Each column has its own group on the page.
  EXPECT_EQ(Store().GetPageContent(0)->GetRootCollection()->GetCount(), 2u);

  // Laid out: 50 lines in columns of 20 fill two pages and a half.
  m_owner = MakeRef<COwner>();
  Props().SetPageLayout({50, 40, 50, 40, 500, 480}, 20);
  std::string html = std::string(kPlainSheet) + "<pre>";
  for (int i = 1; i <= 50; ++i) html += "l" + std::to_string(i) + "\n";
  EXPECT_EQ(Layout(html + "</pre>"), 2u);
  EXPECT_EQ(Store().GetPageContent(1)->GetRootCollection()->GetCount(), 1u);
}

TEST_F(LayouterTest, PageBackgroundIsPaintedOnlyWhenVisible) {
  ColorRecord faint = Transparent();
  faint.SetFloat(0, 1);
  faint.SetFloat(3, 0.01f);
  ASSERT_EQ(Layout("<p>x</p>", nullptr, faint), 1u);
  Content::IRichCollectionEx* root = Store().GetPageContent(0)->GetRootCollection();
  ASSERT_EQ(root->GetCount(), 1u);
  EXPECT_EQ(root->GetAt(0)->GetType(), Content::RichObjectGroup);

  ColorRecord red = Transparent();
  red.SetFloat(0, 1);
  red.SetFloat(3, 0.5f);
  ASSERT_EQ(Layout("<p>x</p>", nullptr, red), 2u);
  root = Store().GetPageContent(1)->GetRootCollection();
  ASSERT_EQ(root->GetCount(), 2u);
  EXPECT_EQ(root->GetAt(0)->GetType(), Content::RichObjectVector);
  EXPECT_DOUBLE_EQ(root->GetAt(0)->GetOpacity(), 0.5);
}

TEST_F(LayouterTest, TitleGoesToTheInformationOfTheFirstDocumentOnly) {
  CTestLoader first(u"a.html", u"a");
  Props().SetFlags(Props().GetFlags() | LayoutTitleOutline);
  Layout("<html><head><title>First</title></head><body><p>x</p></body></html>", &first);
  CTestLoader second(u"b.html", u"b");
  Layout("<html><head><title>Second</title></head><body><p>y</p></body></html>", &second);
  ASSERT_EQ(Store().GetPageCount(), 2u);
  EXPECT_EQ(Narrow(Store().GetDocumentInfo().at(u"Title")), "First");
  ISmartPtr<Content::CRCOutline> outline = Store().GetOutlineRoot();
  ASSERT_EQ(outline->GetChildCount(), 2u);
  EXPECT_EQ(outline->GetChild(1)->GetTargetPage(), 1);
  EXPECT_EQ(Store().GetNamedDestinations().at(u"b")->page, 1);
}

TEST_F(LayouterTest, GroupsSpillingOutOfTheirColumnAreClipped) {
  CTextLayouter pages(Transparent(), &Store());
  Content::IRichCollectionEx* inside = pages.StartPage(Props());
  Content::IRichCollectionEx* outside = pages.StartPage(Props());
  auto fill = [&](Content::IRichCollectionEx* group, const tq_rect& rect) {
    Content::IRichContentEx* content = group->GetContent();
    auto* vector = static_cast<Content::IRichVectorEx*>(group->CreateObject(0, Content::RichObjectVector));
    Content::IPath* path = content->CreatePath();
    ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
    builder->BeginFigure({rect.x, rect.y});
    builder->LineTo({rect.x + rect.width, rect.y});
    builder->LineTo({rect.x + rect.width, rect.y + rect.height});
    builder->EndFigure(true);
    path->SetFlags(Content::PathFillNonZero);
    vector->SetPath(path);
  };
  fill(inside, {60, 50, 100, 100});
  fill(outside, {60, 50, 100, 900});
  pages.ClipPageGroups(Props(), 0);
  EXPECT_EQ(Store().GetPageContent(0)->GetRootCollection()->GetAt(0)->GetClip(), nullptr);
  EXPECT_NE(Store().GetPageContent(1)->GetRootCollection()->GetAt(0)->GetClip(), nullptr);
}

// Hostile pages end within bounds: clamped lengths, the page cap and the caps on spans and
// nesting keep each of them to a few pages and a short time.
TEST_F(LayouterTest, HostilePagesEndWithinBounds) {
  struct Case {
    const char* what;
    std::string html;
    uint32_t maxPages;
  };
  std::string nested;
  for (int i = 0; i < 500; ++i) nested += "<table><tr><td>";
  nested += "deep";
  std::string deepDivs;
  for (int i = 0; i < 2000; ++i) deepDivs += "<div>";
  deepDivs += "bottom";
  std::string breaks;
  for (int i = 0; i < 40; ++i) breaks += "<div style=\"page-break-before:always\">b</div>";
  const std::vector<Case> cases = {
      {"huge top margin", "<p style=\"margin-top:1e9px\">x</p>", 10000},
      {"huge top margin in digits", "<p style=\"margin-top:1000000000px\">x</p><p>y</p>", 10000},
      {"huge negative margin", "<p style=\"margin-top:-1000000000px\">x</p><p>y</p>", 10000},
      {"huge font", "<p style=\"font-size:1e9px\">x y z</p>", 10000},
      {"huge spans", "<table><tr><td colspan=\"1000000\" rowspan=\"1000000\">x</td><td>y</td></tr></table>",
       10},
      {"500 nested tables", nested, 10000},
      {"2000 nested divs", deepDivs, 10},
      {"huge list start", "<ol start=\"2000000000\"><li>a</li><li>b</li></ol>", 10},
      {"empty", "", 1},
  };
  Props().SetMaxPages(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_owner = MakeRef<COwner>();
    const uint32_t pages = Layout(c.html);
    EXPECT_LE(pages, std::min<uint32_t>(c.maxPages, 30));
  }
  // At the cap the load stops with the pages so far.
  m_owner = MakeRef<COwner>();
  Props().SetMaxPages(5);
  EXPECT_EQ(Layout(std::string(kPlainSheet) + breaks), 5u);
}

// The import settings bound every table grid of the load, nested ones too; what follows a cut
// table still lays out.
TEST_F(LayouterTest, TableGridsKeepToTheImportSettings) {
  Props().SetMaxTableColumns(2);
  Props().SetMaxTableSlots(4);
  Layout(std::string(kPlainSheet) +
         "<table><tr><td>a1<td>a2<td>a3</tr><tr><td>b1<table><tr><td>n1<td>n2<td>n3</table><td>b2</tr>"
         "<tr><td>c1</table><p>after</p>");
  const std::string text = AllText();
  for (const char* kept : {"a1", "a2", "b1", "n1", "n2", "b2", "after"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  for (const char* cut : {"a3", "n3", "c1"}) EXPECT_EQ(text.find(cut), std::string::npos) << cut;
}

}  // namespace
}  // namespace TQ::XHTML
