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
  loader.sheets["\\\\tq\\epub\\text\\a.css"] = "@import \"../css/b.css\"; p { margin-bottom: 3pt }";
  loader.sheets["\\\\tq\\epub\\css\\b.css"] = "p { margin-top: 2pt; margin-bottom: 2pt; margin-left: 2pt }";
  loader.sheets["\\\\tq\\epub\\text\\alt.css"] = "p { margin-top: 9pt }";
  Page page(
      "<html><head><title>The title</title><style>p { margin-top: 1pt; margin-bottom: 1pt }</style>"
      "<link rel=StyleSheet href=a.css><link rel='alternate stylesheet' href=alt.css>"
      "<style>p { margin-left: 4pt }</style></head>"
      "<body><p style='margin-right: 7pt'>text</p></body></html>",
      &loader);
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
  loader.sheets["\\\\tq\\epub\\text\\a.css"] = "@import 'a.css'; @import 'b.css'; p { margin-top: 1pt }";
  loader.sheets["\\\\tq\\epub\\text\\b.css"] = "@import 'a.css'; p { margin-left: 1pt }";
  for (int i = 0; i < 20; ++i)
    loader.sheets["\\\\tq\\epub\\text\\c" + std::to_string(i) + ".css"] =
        "@import 'c" + std::to_string(i + 1) + ".css'; p { margin-bottom: " + std::to_string(i) + "pt }";
  Page cycle("<head><link rel=stylesheet href=a.css></head><body><p>x</p></body>", &loader);
  EXPECT_EQ(loader.requests, "\\\\tq\\epub\\text\\a.css \\\\tq\\epub\\text\\b.css ");
  EXPECT_DOUBLE_EQ(cycle.first->GetStyle()->GetMarginTop(nullptr), 1.0);
  EXPECT_DOUBLE_EQ(cycle.first->GetStyle()->GetMarginLeft(nullptr), 1.0);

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
  EXPECT_EQ(page.Walk(), "<p 'B' 'kept' 'A' >p >body >html ");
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
  EXPECT_EQ(
      XhtmlWalk("<html xmlns='http://www.w3.org/1999/xhtml'><body>"
                "<p>one<div>two</div>three</p><p>a<b>b<div>c</div></b></p><P>upper</P></body></html>"),
      "<body <p 'one' >p <div 'two' >div 'three' <p >p <p 'a' <b 'b' >b >p <div 'c' >div <p >p >body >html ");
}

TEST(XhtmlProvider, DeepDocumentsWalkWithABoundedStack) {
  // The XML reader keeps documents shallower than the cap; trees built in code need not be.
  constexpr size_t kDepth = 5000;
  XML::Document xml;
  XML::Node* body = xml.CreateRoot(u"html")->AppendChild(u"body", XML::XmlElement);
  XML::Node* node = body;
  for (size_t i = 0; i < kDepth; ++i) node = node->AppendChild(u"span", XML::XmlElement);
  node->AppendText(u"leaf");
  body->AppendChild(u"p", XML::XmlElement)->AppendText(u"after");
  size_t deepest = 0;
  const std::string walk = XhtmlWalk(xml, &deepest);
  EXPECT_EQ(deepest, CBaseHTMLProvider::kMaxOpenEntities);
  EXPECT_NE(walk.find("'leaf' "), std::string::npos);
  EXPECT_NE(walk.find("<p 'after' >p >body >html "), std::string::npos);
}

}  // namespace
}  // namespace TQ::XHTML
