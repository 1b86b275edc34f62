// Plain text laid out into a real page store: lines per column from the font's metrics, wrapping,
// alignment, justification, columns, blank lines between loads, fallback fonts and the loader's
// stop.

#include "engine/xhtml/layout/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/text/rich_font.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/engine_error.h"

namespace TQ::XHTML {
namespace {

using ::TQ::Testing::ErrorOf;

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

class CStoppingLoader final : public IDocLoader {
 public:
  explicit CStoppingLoader(uint32_t pages) : m_pages(pages) {}
  ISmartPtr<IStream> Load(const char16_t*, const char16_t*) override { return nullptr; }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u""; }
  const char16_t* GetDocumentName() override { return u""; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t count) override { return count < m_pages; }

 private:
  uint32_t m_pages;
};

WString W(const std::string& text) {
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()), 65001);
}
std::string Narrow(const WString& text) { return Utf16ToUtf8<std::string>(std::u16string_view(text)); }

ColorRecord Transparent() {
  ColorRecord color{};
  color.tag = ColorTagRGBAFloat;
  return color;
}

// The text objects of a page, in the order of their columns.
std::vector<Content::IRichTextEx*> TextObjects(Content::IRichContentEx* page) {
  std::vector<Content::IRichTextEx*> texts;
  Content::IRichCollectionEx* root = page->GetRootCollection();
  for (uint32_t i = 0; i < root->GetCount(); ++i) {
    Content::IRichObject* object = root->GetAt(i);
    if (!object || object->GetType() != Content::RichObjectGroup) continue;
    Content::IRichCollectionEx* column = static_cast<Content::IRichGroupEx*>(object)->GetChildren();
    for (uint32_t k = 0; k < column->GetCount(); ++k)
      if (column->GetAt(k)->GetType() == Content::RichObjectText)
        texts.push_back(static_cast<Content::IRichTextEx*>(column->GetAt(k)));
  }
  return texts;
}

std::string ObjectText(Content::IRichTextEx* text) {
  ISmartPtr<IStr> value = text->GetText();
  return value ? Narrow(WString(value->GetView())) : std::string();
}

size_t CountLines(const std::string& text) {
  if (text.empty()) return 0;
  size_t lines = 1;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n') ++lines;
  return lines;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() : m_owner(MakeRef<COwner>()), m_props(CImportProps::Create()) {
    m_props->SetFontName(u"DejaVu Sans");
    m_props->SetFontSize(10);
    m_props->SetLineHeight(1.5);
    // A column of 300 by 220 points.
    m_props->SetPageLayout({50, 40, 50, 40, 400, 300}, -1);
  }

  Content::CRCDocProvider& Store() { return m_owner->Store(); }

  uint32_t Layout(const std::string& text, ILoadProvider* loader = nullptr) {
    CTextLayouter layouter(Transparent(), &Store());
    ImportPlainText(layouter, NormalizeLineBreaksToCR(W(text)), *m_props, loader);
    return Store().GetPageCount();
  }

  Content::IRichTextEx* FirstText(uint32_t page = 0) {
    m_page = Store().GetPageContent(page);
    std::vector<Content::IRichTextEx*> texts = TextObjects(m_page.Get());
    return texts.empty() ? nullptr : texts.front();
  }

  // Lines one column holds: the first baseline sits an ascent below the top, the last a descent
  // above the bottom, one line advance apart.
  uint32_t LinesPerColumn() {
    ISmartPtr<Graphics::IFontMetrics> metrics = Graphics::CreateFontMetrics(u"DejaVu Sans", 0x508);
    const double size = 10, advance = 15;
    const double room = m_props->GetContentHeight() - (metrics->GetAscent() + metrics->GetDescent()) * size;
    return static_cast<uint32_t>(std::floor(room / advance + 1e-9)) + 1;
  }

  ISmartPtr<COwner> m_owner;
  ISmartPtr<CImportProps> m_props;
  ISmartPtr<Content::IRichContentEx> m_page;
};

std::string NumberedLines(uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST_F(TextLayoutTest, PagesHoldTheLinesTheFontMetricsAllow) {
  const uint32_t perPage = LinesPerColumn();
  ASSERT_GT(perPage, 5u);
  struct Case {
    uint32_t lines;
    uint32_t pages;
  };
  const Case cases[] = {{1, 1}, {perPage, 1}, {perPage + 1, 2}, {3 * perPage, 3}, {3 * perPage + 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    m_owner = MakeRef<COwner>();
    // Without the last line end: a final CR would stand as one more, empty line.
    std::string text = NumberedLines(c.lines);
    text.pop_back();
    ASSERT_EQ(Layout(text), c.pages);
    uint32_t total = 0;
    for (uint32_t page = 0; page < c.pages; ++page) {
      const size_t lines = CountLines(ObjectText(FirstText(page)));
      EXPECT_EQ(lines, page + 1 < c.pages ? perPage : c.lines - perPage * (c.pages - 1)) << "page " << page;
      total += static_cast<uint32_t>(lines);
    }
    EXPECT_EQ(total, c.lines);
  }
}

TEST_F(TextLayoutTest, TabsAndLineEndsOfEveryKindGiveTheSamePages) {
  std::string spaces, tabs;
  for (int i = 0; i < 60; ++i) {
    spaces += "alpha beta gamma delta " + std::to_string(i) + " epsilon zeta eta theta iota kappa\n";
    tabs += "alpha\tbeta gamma\tdelta " + std::to_string(i) + " epsilon\tzeta eta theta iota kappa\n";
  }
  Layout(spaces);
  std::vector<std::string> expected;
  for (uint32_t page = 0; page < Store().GetPageCount(); ++page)
    expected.push_back(ObjectText(FirstText(page)));
  ASSERT_GT(expected.size(), 1u);
  std::string crlf, cr;
  for (char c : tabs) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string* text : {&tabs, &crlf, &cr}) {
    m_owner = MakeRef<COwner>();
    ASSERT_EQ(Layout(*text), expected.size());
    for (uint32_t page = 0; page < expected.size(); ++page)
      EXPECT_EQ(ObjectText(FirstText(page)), expected[page]) << "page " << page;
  }
}

TEST_F(TextLayoutTest, WrappedLinesBreakAtBlanksAndLongWordsAtTheColumn) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  text += std::string(120, 'x');
  Layout(text);
  std::string all;
  for (uint32_t page = 0; page < Store().GetPageCount(); ++page) all += ObjectText(FirstText(page)) + "\n";
  // Every line ends at a word's end, blanks never start one, and the long word is cut.
  size_t start = 0;
  size_t lines = 0;
  while (start < all.size()) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    ++lines;
    EXPECT_NE(line.front(), ' ') << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
  EXPECT_GT(lines, 5u);
  EXPECT_EQ(all.find(std::string(120, 'x')), std::string::npos);
  // Nothing reaches past the column.
  for (uint32_t page = 0; page < Store().GetPageCount(); ++page) {
    Content::IRichTextEx* object = FirstText(page);
    tq_matrix matrix;
    object->GetTotalMatrix(matrix);
    tq_rect bounds;
    object->GetBounds(matrix, bounds);
    EXPECT_LE(bounds.x + bounds.width, 350.5) << "page " << page;
    EXPECT_GE(bounds.x, 49.5);
  }
}

TEST_F(TextLayoutTest, WithoutWrappingOnlyLineEndsBreakAndTheColumnClips) {
  m_props->SetFlags(0);
  const std::string line(200, 'm');
  Layout(line + "\nshort\n" + line);
  Content::IRichTextEx* text = FirstText();
  EXPECT_EQ(CountLines(ObjectText(text)), 3u);
  Content::IRichObject* column = text->GetCollection()->GetGroup();
  ASSERT_TRUE(column);
  EXPECT_TRUE(column->GetClip());
}

TEST_F(TextLayoutTest, AlignedLinesShiftTheirFirstRunByTheFreeSpace) {
  m_props->SetFlags(0);
  ISmartPtr<Graphics::IFontMetrics> metrics = Graphics::CreateFontMetrics(u"DejaVu Sans", 0x508);
  const double width = (metrics->GetAdvance('a', false) * 4) * 10;
  const double freeInSizes = (300 - width) / 10;
  struct Case {
    int32_t align;
    double shift;
  };
  for (const Case& c : {Case{1, 0.0}, Case{2, -500 * freeInSizes}, Case{3, -1000 * freeInSizes}}) {
    SCOPED_TRACE(c.align);
    m_owner = MakeRef<COwner>();
    m_props->SetTextAlign(c.align);
    Layout("aaaa");
    Content::ISubText* run = FirstText()->GetFirstRun();
    ASSERT_TRUE(run);
    EXPECT_NEAR(run->GetAdjustment(), c.shift, 0.05);
  }
}

// The right edge of each line's last non-blank character, in the text object's own space, lines
// told apart by where their characters stand.
std::vector<double> LineEnds(Content::IRichTextEx* object) {
  std::map<long, double> ends;
  ISmartPtr<Content::ITextRegionEx> region = object->CreateTextRegionLocal();
  for (uint32_t i = 0; i < region->GetLength(); ++i) {
    const char16_t c = region->GetChar(i);
    if (c == u' ' || c == u'\n' || c == u'\r') continue;
    tq_quad quad;
    region->GetCharQuad(i, quad);
    double top = quad.p[0].y, right = quad.p[0].x;
    for (const tq_point& p : quad.p) {
      top = std::min(top, p.y);
      right = std::max(right, p.x);
    }
    double& end = ends[std::lround(top * 10)];
    end = std::max(end, right);
  }
  std::vector<double> lines;
  for (const auto& [top, end] : ends) lines.push_back(end);
  return lines;
}

TEST_F(TextLayoutTest, JustifiedLinesFillTheColumnExceptAParagraphsLast) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "lorem ipsum dolor sit ";
  text += "end\nnext paragraph\n" + std::string(24, 'w') + " " + std::string(24, 'v');
  m_props->SetFlags(ImportWrap);
  Layout(text);
  const std::vector<double> ragged = LineEnds(FirstText());
  m_owner = MakeRef<COwner>();
  m_props->SetFlags(ImportWrap | ImportJustify);
  Layout(text);
  const std::vector<double> justified = LineEnds(FirstText());
  ASSERT_EQ(justified.size(), ragged.size());
  ASSERT_GE(justified.size(), 6u);
  const std::string all = ObjectText(FirstText());
  const std::string tail = "end\nnext paragraph\n" + std::string(24, 'w') + "\n" + std::string(24, 'v');
  ASSERT_EQ(all.substr(all.size() - tail.size()), tail);
  // Wrapped lines reach the column's edge; a paragraph's last line, and a wrapped line with a
  // single blank (the two long words), stay as they were.
  const size_t last = justified.size() - 1;
  for (size_t line = 0; line < justified.size(); ++line) {
    SCOPED_TRACE(line);
    const bool paragraphEnd = line + 3 >= last;
    if (paragraphEnd) {
      EXPECT_NEAR(justified[line], ragged[line], 0.01);
    } else {
      EXPECT_LT(ragged[line], 299);
      EXPECT_NEAR(justified[line], 300, 0.5);
    }
  }
}

TEST_F(TextLayoutTest, TwoColumnsFillTheSecondColumnBeforeANewPage) {
  m_props->SetPageLayout({50, 40, 50, 40, 400, 300}, 20);
  const uint32_t perColumn = LinesPerColumn();
  std::string text = NumberedLines(perColumn * 3);
  text.pop_back();
  ASSERT_EQ(Layout(text), 2u);
  std::vector<Content::IRichTextEx*> first = TextObjects(Store().GetPageContent(0).Get());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(ObjectText(first[1]).substr(0, 5 + std::to_string(perColumn).size()),
            "line " + std::to_string(perColumn));
  tq_matrix a, b;
  first[0]->GetMatrix(a);
  first[1]->GetMatrix(b);
  EXPECT_NEAR(b.e - a.e, 140 + 20, 0.01);
}

TEST_F(TextLayoutTest, BlankLinesOpenNoColumnOnceThereArePages) {
  struct Case {
    const char* what;
    bool earlierPage;
    std::string text;
    uint32_t added;
  };
  const Case cases[] = {
      {"only line ends, empty store", false, "\n\n\n", 1},
      {"only line ends, a page before", true, "\n\n\n", 0},
      {"blanks and line ends, a page before", true, "  \n \t\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_owner = MakeRef<COwner>();
    if (c.earlierPage) Layout("first load");
    const uint32_t before = Store().GetPageCount();
    EXPECT_EQ(Layout(c.text) - before, c.added);
  }
  // Blank lines at a column's top are passed over: the next column starts with text.
  m_owner = MakeRef<COwner>();
  const uint32_t perColumn = LinesPerColumn();
  std::string text = NumberedLines(perColumn) + "\n\n\n   \nafter the gap";
  ASSERT_EQ(Layout(text), 2u);
  EXPECT_EQ(ObjectText(FirstText(1)), "after the gap");
}

TEST_F(TextLayoutTest, CharactersTheFontLacksTakeAFallbackFont) {
  m_props->SetFontName(u"DejaVu Sans Mono");
  Layout("abc \xE4\xB8\xAD\xE6\x96\x87 def");
  std::vector<std::pair<std::string, std::string>> runs;
  for (Content::ISubText* run = FirstText()->GetFirstRun(); run; run = run->GetNext()) {
    ISmartPtr<IStr> family = run->GetTextStyle()->GetFont()->GetFamilyName();
    WString part;
    run->GetText(part);
    runs.emplace_back(Narrow(part), family ? Narrow(WString(family->GetView())) : std::string());
  }
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, "abc ");
  EXPECT_EQ(runs[0].second, "DejaVu Sans Mono");
  EXPECT_EQ(runs[1].first.substr(0, 6), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_NE(runs[1].second, "DejaVu Sans Mono");
  EXPECT_FALSE(runs[1].second.empty());
}

TEST_F(TextLayoutTest, TheLoaderStopsPagesAndAFontThatCannotBeResolvedMakesNone) {
  CStoppingLoader loader(2);
  EXPECT_EQ(Layout(NumberedLines(LinesPerColumn() * 5), &loader), 2u);

  m_owner = MakeRef<COwner>();
  m_props->SetFontSize(0);
  EXPECT_EQ(ErrorOf([&] { Layout("text"); }), ErrorInvalidParam);
  EXPECT_EQ(Store().GetPageCount(), 0u);
}

}  // namespace
}  // namespace TQ::XHTML
