/*
 * Walks pages through the HTML and XHTML providers and compares the entity sequence, the
 * stylesheet requests and the resulting margins with expected values. Page parses HTML and lets
 * CollectStylesheets gather the style rules, with CSheetLoader standing in for a document loader;
 * GumboWalk and XhtmlWalk build a provider with the user agent sheet and step from null until null
 * comes back. Walks are written as text, a less-than sign before an opening tag, a greater-than
 * sign before a closing one and quotes around text, so that two of them can be compared as
 * strings.
 */
#include "engine/xhtml/html_provider.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/layout/user_agent_sheets.h"
#include "engine/xhtml/xhtml_style.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// Serves stylesheets from a table of paths and notes every request.
class CSheetLoader final : public IDocLoader {
 public:
  std::map<std::string, std::string> sheets;
  std::string requests;

  ISmartPtr<IStream> Load(const char16_t* path, const char16_t*) override {
    const std::string name = Narrow(WString(path));
    // The path is noted before the lookup, so a request for a missing sheet would show up in the
    // list too.
    requests += name + " ";
    const auto it = sheets.find(name);
    if (it == sheets.end()) return nullptr;
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(it->second.data(), static_cast<uint32_t>(it->second.size()));
    stream->Rewind();
    return ISmartPtr<IStream>(stream.Get());
  }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u"\\\\tq\\epub\\text\\page.html"; }
  const char16_t* GetDocumentName() override { return nullptr; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t) override { return true; }
};

// The provider works on the nodes of the document and on the root style, so both are declared
// before it and outlive it.
struct Page {
  CHtmlDocument document;
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  std::unique_ptr<CGumboProvider> provider;
  ISmartPtr<CEntity> first, body;
  WString title;

  Page(const std::string& html, ILoadProvider* loader) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(html.data(), static_cast<uint32_t>(html.size()));
    stream->Rewind();
    document.Parse(stream.Get());
    provider = std::make_unique<CGumboProvider>(document.GetRoot(), root.Get());
    provider->CollectStylesheets(first, loader, body, title);
  }
  // The walk from the first content entity on, as in the entity tests.
  std::string Walk(tq_vector<ISmartPtr<CEntity>>* kept = nullptr) {
    std::string out;
    // Starting at the first content entity leaves out the opening of the body, but the closing of
    // body and html still comes at the end.
    for (ISmartPtr<CEntity> entity = first; entity; provider->NextEntity(entity)) {
      if (kept) kept->push_back(entity);
      if (entity->GetKind() == KindText || entity->GetKind() == KindGenerated)
        out += "'" + Narrow(entity->GetText()) + "' ";
      else
        out += (entity->IsClosedContainer() ? ">" : "<") + std::string(entity->GetTagName().c_str()) + " ";
    }
    return out;
  }
};

TEST(HtmlProvider, SheetsEnterInDocumentOrderAfterTheirImports) {
  CSheetLoader loader;
  // The margins tell the sheets apart. The top goes from 1 to 2, the bottom from 1 over 2 to 3,
  // the left from 2 to 4, and the right is set by the attribute alone; a wrong order would change
  // at least one of them.
  loader.sheets["\\\\tq\\epub\\text\\a.css"] = "@import \"../css/b.css\"; p { margin-bottom: 3pt }";
  loader.sheets["\\\\tq\\epub\\css\\b.css"] = "p { margin-top: 2pt; margin-bottom: 2pt; margin-left: 2pt }";
  loader.sheets["\\\\tq\\epub\\text\\alt.css"] = "p { margin-top: 9pt }";
  Page page(
      "<html><head><title>The title</title><style>p { margin-top: 1pt; margin-bottom: 1pt }</style>"
      "<link rel=StyleSheet href=a.css><link rel='alternate stylesheet' href=alt.css>"
      "<style>p { margin-left: 4pt }</style></head>"
      "<body><p style='margin-right: 7pt'>text</p></body></html>",
      &loader);
  // The alternate sheet must not even be requested; had it been applied, the top margin would be
  // 9. The other link is found although its rel value is written with capitals.
  EXPECT_EQ(loader.requests, "\\\\tq\\epub\\text\\a.css \\\\tq\\epub\\css\\b.css ");
  EXPECT_EQ(Narrow(page.title), "The title");
  ASSERT_NE(page.body, nullptr);
  EXPECT_EQ(page.body->GetKind(), KindBody);
  ASSERT_NE(page.first, nullptr);
  ASSERT_EQ(page.first->GetKind(), KindParagraph);
  IStyle* style = page.first->GetStyle();
  EXPECT_DOUBLE_EQ(style->GetMarginTop(nullptr), 2.0);     // b.css after the first style element
  EXPECT_DOUBLE_EQ(style->GetMarginBottom(nullptr), 3.0);  // a.css after its import
  EXPECT_DOUBLE_EQ(style->GetMarginLeft(nullptr), 4.0);    // the last style element
  EXPECT_DOUBLE_EQ(style->GetMarginRight(nullptr), 7.0);   // the style attribute
}

TEST(HtmlProvider, ImportCyclesAndDeepChainsStop) {
  CSheetLoader loader;
  // The sheet imports itself and also b.css, which imports it back. Both are requested once, and
  // their own rules still apply after the refused imports.
  loader.sheets["\\\\tq\\epub\\text\\a.css"] = "@import 'a.css'; @import 'b.css'; p { margin-top: 1pt }";
  loader.sheets["\\\\tq\\epub\\text\\b.css"] = "@import 'a.css'; p { margin-left: 1pt }";
  // Twenty sheets in a row: c3.css, for example, imports c4.css and sets a margin of 3pt. The
  // chain is cut after eight requests, c0 to c7.
  for (int i = 0; i < 20; ++i)
    loader.sheets["\\\\tq\\epub\\text\\c" + std::to_string(i) + ".css"] =
        "@import 'c" + std::to_string(i + 1) + ".css'; p { margin-bottom: " + std::to_string(i) + "pt }";
  Page cycle("<head><link rel=stylesheet href=a.css></head><body><p>x</p></body>", &loader);
  EXPECT_EQ(loader.requests, "\\\\tq\\epub\\text\\a.css \\\\tq\\epub\\text\\b.css ");
  EXPECT_DOUBLE_EQ(cycle.first->GetStyle()->GetMarginTop(nullptr), 1.0);
  EXPECT_DOUBLE_EQ(cycle.first->GetStyle()->GetMarginLeft(nullptr), 1.0);

  // The loader is shared with the page above, so its list has to be emptied before the second
  // count.
  loader.requests.clear();
  Page chain("<head><link rel=stylesheet href=c0.css></head><body><p>x</p></body>", &loader);
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "\\\\tq\\epub\\text\\c" + std::to_string(i) + ".css ";
  EXPECT_EQ(loader.requests, expected);
  // c0 comes last and wins.
  EXPECT_DOUBLE_EQ(chain.first->GetStyle()->GetMarginBottom(nullptr), 0.0);
}

TEST(HtmlProvider, HiddenElementsAndGeneratedBoxes) {
  Page page(
      "<head><style>.x { display: none } p.q::before { content: 'B' } p.q::after { content: 'A' }"
      " .x::after { content: 'never' }</style></head>"
      "<body><div class=x><p class=q>gone</p></div><p class=q>kept</p></body>",
      nullptr);
  // The hidden div takes its whole subtree along, including the paragraph that would have had
  // generated boxes, and gets no box of its own. The first entity is therefore the second
  // paragraph.
  EXPECT_EQ(page.Walk(), "<p 'B' 'kept' 'A' >p >body >html ");
}

// The gumbo walk from the root on, written as the XHTML walk below writes it.
std::string GumboWalk(const std::string& html) {
  CHtmlDocument document;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(html.data(), static_cast<uint32_t>(html.size()));
  stream->Rewind();
  document.Parse(stream.Get());
  CSS::CManager agent;
  agent.AddStyleText(kHtmlUserAgentSheet);
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  // The provider is given pointers to the tree, the style and the agent sheet, so it is declared
  // last and destroyed first.
  CGumboProvider provider(document.GetRoot(), root.Get(), &agent);
  std::string out;
  for (ISmartPtr<CEntity> entity;;) {
    // The walk from null starts inside the root element: html is not handed out when it opens, but
    // it is when it closes.
    provider.NextEntity(entity);
    if (!entity) break;
    if (entity->GetKind() == KindText)
      out += "'" + Narrow(entity->GetText()) + "' ";
    else
      out += (entity->IsClosedContainer() ? ">" : "<") + std::string(entity->GetTagName().c_str()) + " ";
  }
  return out;
}

// Declared here because the next test compares both walks; the definition follows below.
std::string XhtmlWalk(const std::string& text);

// Elements outside the tag table hand out their content where they stand, in the same order and
// under the same containers as if their tags were not there; skipped elements hand out nothing.
TEST(HtmlProvider, UnknownElementsWalkTheirContentInPlace) {
  struct Case {
    const char* body;
    // The body without the unknown elements' tags and without the skipped elements; a comment
    // keeps text apart where a tag did.
    const char* same;
  };
  // The bodies are well-formed XML, with quoted attributes and closed empty elements, so the same
  // text can go through both parsers.
  const Case cases[] = {
      {"<x-a>one<div>two</div>three</x-a>four", "one<div>two</div>three<!---->four"},
      {"<p>a<x-a>b<x-b><i>c</i></x-b>d</x-a>e</p>", "<p>a<!---->b<i>c</i>d<!---->e</p>"},
      {"<x-a><div><x-b><p>deep</p></x-b></div>tail</x-a>end", "<div><p>deep</p></div>tail<!---->end"},
      {"<x-a><x-b></x-b></x-a><x-c>c</x-c>", "c"},
      {"<picture><source srcset='a.png'/><img src='a.png'/></picture>", "<img src='a.png'/>"},
      {"<ruby>k<rp>(</rp><rt>r</rt><rp>)</rp></ruby>", "k<!---->r"},
      {"<p>a<script>s</script><noscript>n</noscript><template>t</template>b</p>", "<p>a<!---->b</p>"},
      {"<p>a<video>v</video><audio>u</audio><canvas>c</canvas><object>o</object><iframe>i</iframe>b</p>",
       "<p>a<!---->b</p>"},
      {"<p>a<datalist><option>o</option><optgroup>g</optgroup></datalist><x-a hidden='hidden'>h</x-a>b</p>",
       "<p>a<!---->b</p>"},
      {"<epub:switch xmlns:epub='http://www.idpf.org/2007/ops'><epub:case required-namespace='urn:m'>m"
       "</epub:case><epub:default>d</epub:default></epub:switch>",
       "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string html = GumboWalk(std::string("<body>") + c.body + "</body>");
    // Each provider is compared with itself on the plain body, so the expected entities need not
    // be written out, and differences between the two parsers do not matter.
    EXPECT_EQ(html, GumboWalk(std::string("<body>") + c.same + "</body>"));
    const std::string xml = XhtmlWalk(std::string("<html><body>") + c.body + "</body></html>");
    EXPECT_EQ(xml, XhtmlWalk(std::string("<html><body>") + c.same + "</body></html>"));
  }
  // Unknown elements in the head hand out nothing: its content is never the page's.
  EXPECT_EQ(XhtmlWalk("<html><head><x-a>meta <b>text</b></x-a></head><body>b</body></html>"),
            "<head >head <body 'b' >body >html ");
}

// The XHTML walk as in the tests above, from the root on.
std::string XhtmlWalk(XML::Document& xml, size_t* deepest = nullptr) {
  CSS::CManager agent;
  agent.AddStyleText(kHtmlUserAgentSheet);
  ISmartPtr<IStyle> root = CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0);
  CXHTMLProvider provider(xml.GetRoot(), root.Get(), &agent);
  std::string out;
  for (ISmartPtr<CEntity> entity;;) {
    provider.NextEntity(entity);
    if (!entity) break;
    // The maximum builds on the value passed in, so the caller has to start it at zero.
    if (deepest) *deepest = std::max(*deepest, provider.GetOpenCount());
    if (entity->GetKind() == KindText)
      out += "'" + Narrow(entity->GetText()) + "' ";
    else
      out += (entity->IsClosedContainer() ? ">" : "<") + std::string(entity->GetTagName().c_str()) + " ";
  }
  return out;
}

std::string XhtmlWalk(const std::string& text) {
  XML::Document xml;
  xml.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  return XhtmlWalk(xml);
}

TEST(XhtmlProvider, ParagraphsAreCutAroundBlocks) {
  // A div closes the open paragraph, and b before it, so "three" stands directly in the body. The
  // paragraph's own end tag then finds nothing open and yields an empty pair. XML names are
  // case-sensitive, so the capital P is an unknown element and hands out its text in place.
  EXPECT_EQ(XhtmlWalk("<html xmlns='http://www.w3.org/1999/xhtml'><body>"
                      "<p>one<div>two</div>three</p><p>a<b>b<div>c</div></b></p><P>upper</P></body></html>"),
            "<body <p 'one' >p <div 'two' >div 'three' <p >p <p 'a' <b 'b' >b >p <div 'c' >div <p >p 'upper' "
            ">body >html ");
}

TEST(XhtmlProvider, DeepDocumentsWalkWithABoundedStack) {
  // The XML reader keeps documents shallower than the cap; trees built in code need not be.
  constexpr size_t kDepth = 5000;
  XML::Document xml;
  XML::Node* body = xml.CreateRoot(u"html")->AppendChild(u"body", XML::XmlElement);
  XML::Node* node = body;
  // AppendChild returns the new node, which becomes the parent of the next one. The depth must
  // stay above the provider's cap, or the cap would not be reached.
  for (size_t i = 0; i < kDepth; ++i) node = node->AppendChild(u"span", XML::XmlElement);
  node->AppendText(u"leaf");
  body->AppendChild(u"p", XML::XmlElement)->AppendText(u"after");
  size_t deepest = 0;
  const std::string walk = XhtmlWalk(xml, &deepest);
  // The stack fills up to the cap and no further, yet the text below it is still handed out. The
  // paragraph after the spans shows that levels beyond the cap are left again correctly, as it
  // opens and closes directly in the body.
  EXPECT_EQ(deepest, CBaseHTMLProvider::kMaxOpenEntities);
  EXPECT_NE(walk.find("'leaf' "), std::string::npos);
  EXPECT_NE(walk.find("<p 'after' >p >body >html "), std::string::npos);
}

}  // namespace
}  // namespace TQ::XHTML
