// The cascade over pages parsed by the HTML5 parser and walked as entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML {
namespace {

// The markup leaves out some quotes and end tags and puts a p inside a span, so the cases depend
// on the tree the parser builds. Class note sits on body and box on the div, so div.note matches
// nothing; #deep is a child of the span, so "div p" reaches it and "div > p" does not.
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><style>%CSS%</style></head>"
    "<body class=note><div id=main class=box><h1>Title</h1>"
    "<p id=p1 class='first  x' lang=en>One</p><span><p id=deep>Two</p></span>"
    "<ul><li id=li1>a<li id=li2>b<li id=li3>c</ul>"
    "<a id=link href='x.html'>link</a><a id=anchor name=n>anchor</a><p id=inline style='%STYLE%'>3</p>"
    "</div></body></html>";

// Replaces the first occurrence only. The mark must be present: find would otherwise return npos,
// for which replace throws std::out_of_range.
std::string Replace(std::string text, const std::string& mark, const std::string& with) {
  return text.replace(text.find(mark), mark.size(), with);
}

// The font size of the element with `id` after the walk has styled the page.
double FontSizeOf(const std::string& css, const std::string& styleAttribute, const char* id) {
  const std::string page = Replace(Replace(kPage, "%CSS%", css), "%STYLE%", styleAttribute);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(page.data(), static_cast<uint32_t>(page.size()));
  stream->Rewind();
  CHtmlDocument document;
  document.Parse(stream.Get());
  CSS::CManager userAgent;
  userAgent.AddStyleText(kHtmlUserAgentSheet);
  StyleRootSettings settings;
  settings.fontName = u"Arial";
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(settings, 0);
  CGumboProvider provider(document.GetRoot(), root.Get(), &userAgent);
  ISmartPtr<CEntity> entity, body;
  WString title;
  // The entity is still null here; the loop below starts from the one this call puts into it.
  provider.CollectStylesheets(entity, nullptr, body, title);
  // -1 remains when no element carries the id. No case expects it, so a lost element fails its
  // row.
  double size = -1;
  for (; entity; provider.NextEntity(entity)) {
    // Closed entities, text and generated content are passed over so that the element itself
    // answers. The loop runs on after a match, so with a repeated id the last one would count.
    if (!entity->IsClosed() && entity->GetKind() != KindText && entity->GetKind() != KindGenerated &&
        entity->GetAttribute(u"id") == id)
      size = entity->GetStyle()->GetFontSize();
  }
  return size;
}

// 12 is the size an element has when no rule of the page reaches it, and the rules themselves use
// other sizes. A row expecting 12 therefore says that its rule must leave the element alone.
TEST(HtmlStyle, CascadesPageSheetsOverTheUserAgentSheet) {
  struct Case {
    const char* css;
    const char* id;
    double fontSize;
    const char* style = "";
  };
  // Several rows set two declarations against each other: 36 of .x beats the later 37 of p by
  // specificity, 39 beats 38 by order, 40 beats 41 by !important, the attribute's 44 beats 43 of
  // #inline, and 45 with !important beats that 44. In the selector list, div > p is enough to give
  // p1 its 47. The </style><p> row closes the style element from within, and p1 must still be
  // found.
  const Case cases[] = {
      {"", "main", 12},
      {"", "p1", 12},
      {"h1 {font-size: 30pt}", "main", 12},
      {"p {font-size: 20pt}", "deep", 20},
      {".x {font-size: 21pt}", "p1", 21},
      {"#deep {font-size: 22pt}", "deep", 22},
      {"p[lang=en] {font-size: 23pt}", "p1", 23},
      {"p[lang] {font-size: 23pt}", "deep", 12},
      {"div p {font-size: 26pt}", "deep", 26},
      {"div > p {font-size: 27pt}", "deep", 12},
      {"div.note p {font-size: 28pt}", "deep", 12},
      {"h1 + p {font-size: 29pt}", "p1", 12},
      {"li:first-child {font-size: 30pt}", "li1", 30},
      {"li:last-child {font-size: 30pt}", "li3", 30},
      {"li:nth-child(2) {font-size: 30pt}", "li2", 30},
      {"p:not(.y) {font-size: 31pt}", "p1", 12},
      {"p::first-line {font-size: 32pt}", "p1", 32},
      {"p::before {font-size: 33pt}", "p1", 12},
      {"a:link {font-size: 34pt}", "link", 34},
      {"a:link {font-size: 34pt}", "anchor", 12},
      {".x {font-size: 36pt} p {font-size: 37pt}", "p1", 36},
      {"p {font-size: 38pt} p {font-size: 39pt}", "p1", 39},
      {"p {font-size: 40pt !important} p {font-size: 41pt}", "p1", 40},
      {"#inline {font-size: 43pt}", "inline", 44, "font-size: 44pt"},
      {"p {font-size: 45pt !important}", "inline", 45, "font-size: 44pt"},
      {"p:hover, h1 + p, div > p {font-size: 47pt}", "p1", 47},
      {"</style><p>", "p1", 12},
      {"p {font-size: 48pt", "p1", 48},  // an unclosed block ends at the end of the sheet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.css << " on " << c.id);
    EXPECT_NEAR(FontSizeOf(c.css, c.style, c.id), c.fontSize, 1e-4);
  }
}

// Every element's computed values, in walk order, with the number of distinct style objects the
// walk handed out.
struct Walked {
  std::vector<std::string> values;
  size_t styles = 0;
};

// Colours are compared as RGB bytes, so two records that convert to the same bytes print alike.
std::string ColorText(const ColorRecord& color) {
  ColorRecord rgb{};
  ColorToRGBBytes(rgb, &color);
  return std::to_string(rgb.data[0]) + "," + std::to_string(rgb.data[1]) + "," + std::to_string(rgb.data[2]);
}

// The page read by the HTML5 parser, or by the XML reader for the XHTML walk.
Walked WalkStyles(const std::string& page, bool share, bool xhtml) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(page.data(), static_cast<uint32_t>(page.size()));
  stream->Rewind();
  CHtmlDocument document;
  XML::Document xml;
  // Just one of the two documents is filled. Both are declared outside the branch so that the tree
  // outlives the provider walking it.
  if (xhtml)
    xml.LoadFromText(page.data(), static_cast<uint32_t>(page.size()));
  else
    document.Parse(stream.Get());
  CSS::CManager userAgent;
  userAgent.AddStyleText(kHtmlUserAgentSheet);
  StyleRootSettings settings;
  settings.fontName = u"Arial";
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(settings, 0);
  // The two walks have different types, so each gets an optional and only the chosen one is
  // constructed. The cast below gives both arms of the conditional the base class as their common
  // type.
  std::optional<CXHTMLProvider> xhtmlWalk;
  std::optional<CGumboProvider> htmlWalk;
  CBaseHTMLProvider& provider =
      xhtml ? static_cast<CBaseHTMLProvider&>(xhtmlWalk.emplace(xml.GetRoot(), root.Get(), &userAgent))
            : htmlWalk.emplace(document.GetRoot(), root.Get(), &userAgent);
  // Switched before CollectStylesheets hands out the first entity, so the whole walk runs in one
  // mode.
  provider.SetStyleSharing(share);
  ISmartPtr<CEntity> entity, body;
  WString title;
  provider.CollectStylesheets(entity, nullptr, body, title);
  Walked walked;
  // Holding references keeps every style alive until the count is done. Otherwise a new style
  // could be allocated at the address of a released one and be taken for it.
  std::vector<ISmartPtr<IStyle>> seen;
  // A paragraph the XHTML walk cut around a block comes out open again with its parent's style:
  // each element counts once.
  std::vector<ISmartPtr<CEntity>> elements;
  for (; entity; provider.NextEntity(entity)) {
    // Unlike in FontSizeOf, generated content is not filtered out here, so it is compared and
    // counted like an element.
    if (entity->IsClosed() || entity->GetKind() == KindText) continue;
    if (std::find(elements.begin(), elements.end(), entity) != elements.end()) continue;
    elements.push_back(entity);
    IStyle* style = entity->GetStyle();
    if (std::find(seen.begin(), seen.end(), style) == seen.end()) seen.emplace_back(style);
    // Every element gets the same two reference lengths, so differences in the printed margins and
    // padding come from the styles alone.
    const double top = 100, width = 200;
    // The stream prints doubles with its default six significant digits; smaller differences do
    // not show in the comparison.
    std::ostringstream text;
    text << entity->GetTagName() << " " << entity->GetAttribute(u"id") << ": size " << style->GetFontSize()
         << " weight " << style->GetFontWeight() << " italic " << style->GetFontStyle() << " color "
         << ColorText(style->GetColor()) << " back " << ColorText(style->GetBackgroundColor()) << " display "
         << style->GetDisplay() << " margin " << style->GetMarginTop(&top) << " "
         << style->GetMarginLeft(&width) << " padding " << style->GetPaddingLeft(&width) << " align "
         << style->GetTextAlign() << " line " << style->GetLineHeight() << " family "
         << WStringToNarrowTruncate(WString(style->GetFontFamily())) << " text "
         << WStringToNarrowTruncate(entity->GetText());
    walked.values.push_back(text.str());
  }
  walked.styles = seen.size();
  return walked;
}

// Alike elements (same parent style, name and attributes) share one computed style; the sharing
// must give every element the values it computes on its own, and must not join elements that the
// rules can tell apart by their place, their attributes or their ancestors.
TEST(HtmlStyle, AlikeElementsShareStylesWithTheValuesTheyComputeAlone) {
  // Blocks alternate between class b (even i) and class a (odd i), so rules on .a and .b must
  // separate elements that look the same inside. The spans differ by title or by style attribute,
  // and one paragraph holds a div to exercise the cut.
  std::string blocks;
  for (int i = 0; i < 6; ++i) {
    blocks +=
        "<div class='" + std::string(i % 2 ? "a" : "b") +
        " box'><p>One <span title='a'>x</span><span title='b'>y</span><span style='color: #0f0'>z</span>"
        "<span style='color:#00f'>w</span><em>e</em></p><p class='q'>Two</p>"
        "<p>cut <span>s</span><div>d</div><span>t</span></p><span>u</span>"
        "<ul><li>1</li><li>2</li><li>3</li></ul></div>";
  }
  // Well-formed, so that the XHTML walk reads the same page.
  const std::string page =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><style>%CSS%</style></head><body>" + blocks +
      "<div class='a'>last</div></body></html>";
  struct Case {
    const char* css;
    bool shares;  // fewer style objects than elements
  };
  // A false row expects no sharing on the whole page, not just for the elements matched: the
  // second one targets an em inside a li, which the page does not contain. The rows with + and ~
  // expect sharing to go on.
  const Case cases[] = {
      {"", true},
      {"li:nth-child(2) {color: red}", false},
      {"ul li:first-child em {color: red}", false},
      {"p + p {font-size: 20pt} span ~ span {color: red}", true},
      {"span[title=a] {font-weight: bold} span[title] {font-style: italic}", true},
      {".a > p > span {color: #123456; margin: 1em 2px} .b span {padding: 3px} div.a p.q {font-size: 150%}",
       true},
      {".box p {font: italic bold 12px/1.5 Georgia, serif} p.q::before {content: 'before'; color: #ff0}",
       true},
      {"em {font-size: 2em !important} .a em {font-size: 9pt}", true},
      {"p > span {color: #f00} div > span {font-size: 20pt}", true},
  };
  // Results are compared within one reader only. A div inside a p closes the paragraph for the
  // HTML5 parser but stays its child in XML, so the two trees differ.
  for (const Case& c : cases)
    for (const bool xhtml : {false, true}) {
      SCOPED_TRACE(std::string(c.css) + (xhtml ? " (XHTML)" : " (HTML)"));
      const std::string styled = (xhtml ? "" : "<!DOCTYPE html>") + Replace(page, "%CSS%", c.css);
      const Walked alone = WalkStyles(styled, false, xhtml);
      const Walked shared = WalkStyles(styled, true, xhtml);
      // Two empty walks would compare equal, so an empty result has to stop the test first.
      ASSERT_FALSE(alone.values.empty());
      EXPECT_EQ(shared.values, alone.values);
      // With sharing off each element must own its style; this also shows that counting by pointer
      // works. With sharing on, a true row needs fewer than half as many styles as elements, so
      // 100 elements may use 49 at most.
      EXPECT_EQ(alone.styles, alone.values.size());
      if (c.shares)
        EXPECT_LT(shared.styles * 2, shared.values.size());
      else
        EXPECT_EQ(shared.styles, shared.values.size());
    }
}

}  // namespace
}  // namespace TQ::XHTML
