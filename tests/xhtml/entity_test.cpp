/*
 * Checks how a parsed HTML page or an XML node becomes a run of entities, each with a kind, a tag
 * name or text, and a computed style. CHtmlDocument parses the bytes, then CGumboProvider walks
 * the tree from a root style, and NextEntity hands out entities until it gives null. The provider
 * is built from raw pointers, so document and root style are declared before it and outlive it.
 * Lengths in styles are in points, at 0.75 to the pixel. The other tests take tag lookup and the
 * collapsing of blanks on their own, without a page.
 */
#include "engine/xhtml/entity.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/html_provider.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

ISmartPtr<IStyle> RootStyle() { return CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0); }

void ParseBytes(CHtmlDocument& document, const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  document.Parse(stream.Get());
}

// The walk as "<tag" for an open container, ">tag" for a closed one and "'text'" for text, with
// the entities handed out kept in `kept` when given.
std::string WalkOf(CGumboProvider& provider, tq_vector<ISmartPtr<CEntity>>* kept = nullptr) {
  std::string out;
  // The loop has no condition because the end of the walk shows only in the null pointer that
  // NextEntity leaves. The entity just handled is passed back in each time.
  for (ISmartPtr<CEntity> entity;;) {
    provider.NextEntity(entity);
    if (!entity) break;
    if (kept) kept->push_back(entity);
    // Text is told apart by its kind, as its tag name is empty.
    if (entity->GetKind() == KindText)
      out += "'" + Narrow(entity->GetText()) + "' ";
    else if (entity->IsContainer())
      out += (entity->IsClosed() ? ">" : "<") + std::string(entity->GetTagName().c_str()) + " ";
    else
      out += std::string(entity->GetTagName().c_str()) + " ";
  }
  return out;
}

TEST(Entity, WalkHandsOutContainersTwiceSkipsHiddenAndScriptElementsAndUnwrapsUnknownOnes) {
  CHtmlDocument document;
  ParseBytes(document,
             "<body><p>a<b>b</b><wbr>c</p><div hidden><p>gone</p></div><custom-tag>kept</custom-tag>"
             "<script>gone()</script><br><img src=x.png><p>\r\n end  </p></body>");
  ISmartPtr<IStyle> root = RootStyle();
  CGumboProvider provider(document.GetRoot(), root.Get());
  ASSERT_NE(provider.GetCurrent(), nullptr);
  // The provider stands on html before the first NextEntity, which is why the walk below closes
  // html but never opens it.
  EXPECT_EQ(provider.GetCurrent()->GetKind(), KindHtml);
  // The head comes from the HTML parser, not from the source. The hidden div and the script leave
  // nothing, custom-tag leaves its text alone, and wbr turns into a text of one blank. With no
  // content to close, br and img come once. The line break and blanks around "end" shrink to one
  // blank on each side.
  EXPECT_EQ(WalkOf(provider),
            "<head >head <body <p 'a' <b 'b' >b ' ' 'c' >p 'kept' br img <p ' end ' >p >body >html ");
}

// One element of a page and the style its presentational attributes give.
struct Styled {
  // Members are destroyed in reverse order: first the entities, then the provider, then the style
  // and the document it was built on. Keep them in this order.
  CHtmlDocument document;
  ISmartPtr<IStyle> root = RootStyle();
  std::unique_ptr<CGumboProvider> provider;
  tq_vector<ISmartPtr<CEntity>> entities;

  // Walks the whole page at once, for the sake of the kept entities; the returned string is
  // dropped. Containers are kept twice, once open and once closed.
  explicit Styled(const std::string& body) {
    ParseBytes(document, "<body>" + body + "</body>");
    provider = std::make_unique<CGumboProvider>(document.GetRoot(), root.Get());
    WalkOf(*provider, &entities);
  }
  // The first entity handed out for the tag.
  CEntity* Find(const char* tag) {
    // An empty tag finds the first text entity, since texts have no tag name. Null means that the
    // walk never met the tag.
    for (const ISmartPtr<CEntity>& entity : entities)
      if (entity->GetTagName() == tag) return entity.Get();
    return nullptr;
  }
};

TEST(Entity, PresentationalAttributesBecomeDeclarations) {
  {
    Styled page("<font size=7 face=\"Times New Roman\">x</font><font size=+1>y</font>");
    CEntity* big = page.Find("font");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetKind(), KindGeneric);
    EXPECT_DOUBLE_EQ(big->GetStyle()->GetFontSize(), 36.0);  // 48px
    EXPECT_EQ(Narrow(WString(big->GetStyle()->GetFontFamily())), "Times New Roman");
    CEntity* text = page.Find("");  // "x", styled under the font element
    ASSERT_NE(text, nullptr);
    // The text has no attributes of its own and takes its size from the font element around it.
    EXPECT_DOUBLE_EQ(text->GetStyle()->GetFontSize(), 36.0);
  }
  {
    Styled page("<table border=2 rules=all><tr><td>c</td></tr></table>");
    CEntity* table = page.Find("table");
    CEntity* cell = page.Find("td");
    ASSERT_TRUE(table && cell);
    // The table takes the 2px of its attribute, 1.5 points, while its cells get lines of 1px, 0.75
    // points. Without cellpadding a cell is padded by 1px as well.
    EXPECT_DOUBLE_EQ(table->GetStyle()->GetBorderLeftWidth(), 1.5);
    EXPECT_EQ(table->GetStyle()->GetBorderLeftStyle(), 4);  // outset
    EXPECT_TRUE(table->GetStyle()->IsBorderCollapse());
    EXPECT_DOUBLE_EQ(cell->GetStyle()->GetBorderTopWidth(), 0.75);
    EXPECT_EQ(cell->GetStyle()->GetBorderTopStyle(), 2);  // inset
    EXPECT_DOUBLE_EQ(cell->GetStyle()->GetPaddingLeft(nullptr), 0.75);
  }
  {
    Styled page("<table rules=rows cellpadding=4><tr><td>c</td></tr></table>");
    CEntity* row = page.Find("tr");
    CEntity* cell = page.Find("td");
    ASSERT_TRUE(row && cell);
    // With rules=rows the lines belong to the row, solid above and hidden at the sides, and the
    // cell has no border style. The cellpadding of 4px makes 3 points.
    EXPECT_EQ(row->GetStyle()->GetBorderTopStyle(), 8);   // solid
    EXPECT_EQ(row->GetStyle()->GetBorderLeftStyle(), 1);  // hidden
    EXPECT_DOUBLE_EQ(row->GetStyle()->GetBorderTopWidth(), 0.75);
    EXPECT_EQ(cell->GetStyle()->GetBorderTopStyle(), 0);
    EXPECT_DOUBLE_EQ(cell->GetStyle()->GetPaddingTop(nullptr), 3.0);
  }
  {
    Styled page("<img align=right hspace=4 vspace=2 width=40 height=50%>");
    IStyle* image = page.Find("img")->GetStyle();
    EXPECT_EQ(image->GetFloat(), 4);
    EXPECT_DOUBLE_EQ(image->GetMarginLeft(nullptr), 3.0);  // hspace after align wins
    EXPECT_DOUBLE_EQ(image->GetMarginRight(nullptr), 3.0);
    EXPECT_DOUBLE_EQ(image->GetMarginTop(nullptr), 1.5);
    EXPECT_EQ(image->GetVerticalAlign(), 6);  // bottom
    // Only the percentage needs the reference: 50% of 200 is 100, while a width of 40px is 30
    // points without it.
    const double reference = 200;
    EXPECT_DOUBLE_EQ(image->GetWidth(&reference, false, false), 30.0);
    EXPECT_DOUBLE_EQ(image->GetHeight(&reference, false, false), 100.0);
  }
  {
    Styled page("<hr><p align=right>r</p><body text=red>");
    IStyle* rule = page.Find("hr")->GetStyle();
    const double reference = 300;
    // A plain rule has no height of its own and fills the reference width. Its alignment of 2 is
    // centre, the value that align=center gives in the XML test, and 3 is right.
    EXPECT_DOUBLE_EQ(rule->GetHeight(&reference, false, false), 0.0);
    EXPECT_DOUBLE_EQ(rule->GetWidth(&reference, false, false), 300.0);
    EXPECT_EQ(rule->GetTextAlign(), 2);
    EXPECT_EQ(page.Find("p")->GetStyle()->GetTextAlign(), 3);
  }
}

TEST(Entity, TagTablesAndMobiNames) {
  struct Case {
    const char16_t* tag;
    int32_t html;
    int32_t fictionBook;
    bool authorStyles;  // of the HTML row
  };
  // Lookup is by exact case, so "P" is unknown. The two tables differ: b and textarea are known to
  // HTML alone, empty-line and bodyex to FictionBook alone. A name has to follow the "mbp:"
  // prefix, or the tag is unknown.
  const Case cases[] = {
      {u"p", KindParagraph, KindParagraph, true},
      {u"P", KindUnknown, KindUnknown, false},
      {u"b", KindGeneric, KindUnknown, false},
      {u"span", KindGeneric, KindGeneric, true},
      {u"mbp:pagebreak", KindGeneric, KindUnknown, false},
      {u"mbp:", KindUnknown, KindUnknown, false},
      {u"empty-line", KindUnknown, KindLineBreak, false},
      {u"bodyex", KindUnknown, KindBodyEx, false},
      {u"th", KindTableHeaderCell, KindTableHeaderCell, true},
      {u"textarea", KindFormControl, KindUnknown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WString(c.tag)));
    // Starts out false, so a row that expects true shows that the lookup sets it. The flag for the
    // FictionBook lookup is passed because the call takes one, and its result is not compared.
    bool author = false;
    EXPECT_EQ(LookupHtmlElementKind(WString(c.tag), author), c.html);
    EXPECT_EQ(author, c.authorStyles);
    bool unused = true;
    EXPECT_EQ(LookupFictionBookElementKind(WString(c.tag), unused), c.fictionBook);
  }
  // The colon turns into an underscore only when a name follows it; the bare prefix comes back
  // unchanged.
  EXPECT_EQ(Narrow(MobiTagName(u"mbp:pagebreak")), "mbp_pagebreak");
  EXPECT_EQ(Narrow(MobiTagName(u"mbp:")), "mbp:");
}

TEST(Entity, TextCollapsesBlanksAroundLineBreaks) {
  struct Case {
    const char16_t* text;
    bool pre;
    const char16_t* collapsed;
  };
  // Outside pre, a run of blanks, tabs and line breaks becomes one blank, at the start of the text
  // too, and a no-break space beside a line break goes with it. In pre, blanks and tabs stay and
  // just the line breaks change: both \r\n and \n become a single \r.
  const Case cases[] = {
      {u"a  b\r\n\tc", false, u"a b c"},
      {u"a \r\r  b", false, u"a b"},
      {u"x\n\ny", false, u"x y"},
      {u"\t lead", false, u" lead"},
      {u"a\u00A0\r b", false, u"a b"},
      {u"a  b\r\n\tc", true, u"a  b\r\tc"},
      {u"one\ntwo\r\nthree", true, u"one\rtwo\rthree"},
      {u"", false, u""},
      // Text without line breaks, tabs or double blanks comes back as it is.
      {u"a\u00A0 b \u00A0c", false, u"a\u00A0 b \u00A0c"},
      {u"a b  ", false, u"a b "},
      {u"  a", false, u" a"},
      {u"a  \tb", true, u"a  \tb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WString(c.text)));
    EXPECT_EQ(CollapseEntityText(WString(c.text), c.pre), WString(c.collapsed));
  }
}

TEST(Entity, PositionCountsElementChildrenOnly) {
  Styled page("<div>t<i>1</i>u<i>2</i><span>3</span><i>4</i><!-- c --><i>5</i></div>");
  CEntity* third = nullptr;
  // Without a break the loop ends on the last entity kept for span, the closed one, where Find
  // would give the first.
  for (const ISmartPtr<CEntity>& entity : page.entities)
    if (entity->GetTagName() == "span") third = entity.Get();
  ASSERT_NE(third, nullptr);
  // The walk has ended, so the parent is gone from the stack: no position without it.
  EXPECT_EQ(third->GetPosition(nullptr), 0);

  // Walks the same content again but stops at the span, while the div around it is still open.
  CHtmlDocument document;
  ParseBytes(document, "<body><div>t<i>1</i>u<i>2</i><span>3</span><i>4</i><!-- c --><i>5</i></div></body>");
  ISmartPtr<IStyle> root = RootStyle();
  CGumboProvider provider(document.GetRoot(), root.Get());
  for (ISmartPtr<CEntity> entity;;) {
    provider.NextEntity(entity);
    // A walk that ends without a span fails here, before the null pointer is used.
    ASSERT_NE(entity, nullptr);
    if (entity->GetTagName() != "span") continue;
    int32_t count = 0;
    // The two i elements before it make the span third, and two more after it make five. The texts
    // t and u and the comment do not count.
    EXPECT_EQ(entity->GetPosition(&count), 3);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(entity->GetPosition(nullptr), 3);
    EXPECT_EQ(std::string(entity->GetParent() ? "div" : ""), "div");
    break;
  }
}

TEST(Entity, XmlSourcesUseTheNodeNames) {
  XML::Document xml;
  XML::Node* root = xml.CreateRoot(u"html");
  XML::Node* body = root->AppendChild(u"body", XML::XmlElement);
  XML::Node* upper = body->AppendChild(u"P", XML::XmlElement);
  XML::Node* para = body->AppendChild(u"p", XML::XmlElement);
  // The attribute is set with a prefix but read below as plain "align", so the prefix plays no
  // part in the lookup.
  para->SetAttribute(u"xml:align", u"center");
  ISmartPtr<IStyle> style = RootStyle();
  CHtmlDocument none;
  // There is no tree to walk here: the provider gets a null root, and the entities are created
  // straight from the XML nodes.
  CGumboProvider provider(nullptr, style.Get());
  ISmartPtr<CEntity> unknown = CEntity::Create(upper, &provider, style.Get());
  // XML node names keep their case, so "P" misses the lookup, and an unknown element is not a
  // container. The HTML parser puts tag names in lower case before any lookup.
  EXPECT_EQ(unknown->GetKind(), KindUnknown);
  EXPECT_FALSE(unknown->IsContainer());
  ISmartPtr<CEntity> paragraph = CEntity::Create(para, &provider, style.Get());
  EXPECT_EQ(paragraph->GetKind(), KindParagraph);
  EXPECT_EQ(paragraph->GetAttribute(u"align"), "center");
  // The presentational attribute works from an XML node as it does from HTML, giving 2 for centre.
  EXPECT_EQ(paragraph->GetStyle()->GetTextAlign(), 2);
  EXPECT_EQ(paragraph->GetXmlNode(), para);
}

TEST(Entity, DeepPagesWalkWithABoundedStack) {
  // Deep enough that a walk calling itself once per level would run out of call stack.
  constexpr size_t kDepth = 1000000;
  std::string page = "<html><body>";
  // Each level takes 13 bytes, 6 for the opening tag and 7 for the closing one; 64 more covers the
  // rest of the page.
  page.reserve(kDepth * 13 + 64);
  for (size_t i = 0; i < kDepth; ++i) page += "<span>";
  page += "leaf";
  for (size_t i = 0; i < kDepth; ++i) page += "</span>";
  page += "<p>after</p>";
  CHtmlDocument document;
  ParseBytes(document, page);
  ISmartPtr<IStyle> root = RootStyle();
  CGumboProvider provider(document.GetRoot(), root.Get());
  size_t spans = 0, closedSpans = 0, deepest = 0;
  std::string texts;
  for (ISmartPtr<CEntity> entity;;) {
    provider.NextEntity(entity);
    if (!entity) break;
    // Measured after every step, so a peak that lasts for a single entity is seen as well.
    deepest = std::max(deepest, provider.GetOpenCount());
    if (entity->GetKind() == KindText) texts += Narrow(entity->GetText()) + " ";
    // The conditional picks which counter to raise, as both of its branches are variables.
    if (entity->GetTagName() == "span") ++(entity->IsClosed() ? closedSpans : spans);
  }
  // Every span is handed out open and closed, those nested deeper than the limit included.
  EXPECT_EQ(spans, kDepth);
  EXPECT_EQ(closedSpans, kDepth);
  // The paragraph after the spans still comes out, so the walk finds its way back from the full
  // depth.
  EXPECT_EQ(texts, "leaf after ");
  // Equal and not just below: the page reaches the limit of open entities, and the walk never goes
  // past it.
  EXPECT_EQ(deepest, CBaseHTMLProvider::kMaxOpenEntities);
}

}  // namespace
}  // namespace TQ::XHTML
