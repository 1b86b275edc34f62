// The markup reader and the connection numbers it gives: our own page, and the shapes of markup it
// must number or refuse.

#include "platform/xaml/xaml_markup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace TQ::Platform::Xaml {
namespace {

// Feeds markup to ParseXamlMarkup and checks the node tree it builds, the connection ids in that
// tree and the inputs it refuses. The first test reads the viewer's page from the source folder;
// the others build their text inline, mostly by wrapping a body in a UserControl. Collect flattens
// a tree into the list of its numbered nodes, parents before children, so a node's place in the
// list can be checked against its id. That list borrows from the tree, so the root has to outlive
// it.
std::string ReadPage() {
  std::ifstream in(TQ_SOURCE_DIR "/resources/viewer/OrvaneViewer.xaml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `error` may be null, as several callers leave it. Callers that pass no limits get the defaults
// of CXamlLimits.
HResult Parse(const std::string& text, std::unique_ptr<CXamlNode>& root, std::string* error = nullptr,
              const CXamlLimits& limits = {}) {
  return ParseXamlMarkup(reinterpret_cast<const uint8_t*>(text.data()), text.size(), root, error, limits);
}

// Binds the default namespace and the x prefix, and no other. A body that uses another prefix must
// declare it, which the "unbound prefix" case leaves out on purpose.
std::string Page(const std::string& body) {
  return "<UserControl xmlns='urn:tq:xaml:presentation' xmlns:x='urn:tq:xaml:language'>" + body +
         "</UserControl>";
}

// An id of 0 marks a node without a number. Pushing the node before visiting its children gives
// document order.
void Collect(const CXamlNode& node, std::vector<const CXamlNode*>& numbered) {
  if (node.connectionId) numbered.push_back(&node);
  for (const auto& child : node.children) Collect(*child, numbered);
}

TEST(XamlMarkup, OurPageNumbersFiftyNineConnectionsInDocumentOrder) {
  const std::string text = ReadPage();
  // A file that cannot be opened reads as an empty string, so a missing page stops the test here
  // and not as a parse error.
  ASSERT_FALSE(text.empty());
  std::unique_ptr<CXamlNode> root;
  std::string error;
  ASSERT_EQ(Parse(text, root, &error), kOk) << error;
  std::vector<const CXamlNode*> numbered;
  Collect(*root, numbered);
  ASSERT_EQ(numbered.size(), 59u);
  // Ids start at 1 and have no gaps: numbered[0] carries 1 and numbered[58] carries 59.
  for (size_t i = 0; i < numbered.size(); ++i)
    EXPECT_EQ(numbered[i]->connectionId, static_cast<int32_t>(i + 1));
  struct Case {
    int32_t id;
    const char* type;
    const char* name;  // "" for an element numbered for its handlers alone
  };
  // A sample of the 59. Adding or removing a named or handled element in the page shifts the ids
  // after it, so this table, the count above and the index checks below must change together.
  const Case cases[] = {
      {1, "UserControl", ""},
      {2, "RectangleGeometry", "clipGeometry"},
      {3, "Grid", "layoutRoot"},
      {6, "VisualState", "TouchIndicator"},
      {7, "VisualState", "MouseIndicator"},
      {8, "Storyboard", "verticalBarHide"},
      {30, "Storyboard", "forwardEnabledLook"},
      {31, "Image", "pageImage"},
      {32, "ScrollBar", "verticalScrollBar"},
      {42, "TextBox", "editorTextBox"},
      {48, "ProgressRing", "drawProgressRing"},
      {49, "RotateTransform", "editingRotation"},
      {51, "TranslateTransform", "editingLayerTranslation"},
      {54, "ContentControl", "menuResourceHost"},
      {57, "Button", ""},
      {58, "Button", ""},
      {59, "TextBlock", "zoomText"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CXamlNode& node = *numbered[static_cast<size_t>(c.id - 1)];
    EXPECT_EQ(node.localName, c.type);
    const std::string* name = node.GetName();
    EXPECT_EQ(name ? *name : std::string(), c.name);
  }
  // Elements that share a class where the code relies on it.
  EXPECT_EQ(numbered[34]->localName, numbered[35]->localName);
  // Indexes are one less than ids: these lines compare connections 35, 36 and 47, and then 34 with
  // 54, the ContentControl of the table.
  EXPECT_EQ(numbered[34]->localName, numbered[46]->localName);
  EXPECT_EQ(numbered[33]->localName, numbered[53]->localName);
}

TEST(XamlMarkup, NumbersNamedAndHandledElementsButNeverPropertyElements) {
  const std::string text = Page(
      "<Grid>"                                                      // neither: not numbered
      "<Grid.Resources><Storyboard x:Name='a'/></Grid.Resources>"   // 1
      "<Button Click='OnClick'/>"                                   // 2: a handler
      "<TextBlock Name='b'/>"                                       // 3: the plain Name
      "<Border x:Key='k'/>"                                         // a key is no name
      "<Border Width='1'><Button x:Name='c' Tapped='T'/></Border>"  // 4
      "</Grid>");
  std::unique_ptr<CXamlNode> root;
  ASSERT_EQ(Parse(text, root), kOk);
  std::vector<const CXamlNode*> numbered;
  Collect(*root, numbered);
  ASSERT_EQ(numbered.size(), 4u);
  EXPECT_EQ(numbered[0]->localName, "Storyboard");
  EXPECT_EQ(numbered[1]->localName, "Button");
  EXPECT_EQ(numbered[2]->localName, "TextBlock");
  // This Button has both a name and a handler yet takes one number; the Border around it has
  // neither and takes none.
  EXPECT_EQ(*numbered[3]->GetName(), "c");
  EXPECT_EQ(root->connectionId, 0);
}

TEST(XamlMarkup, RefusesMarkupItCannotTrust) {
  struct Case {
    const char* what;
    std::string text;
  };
  // 200 nested Grids with matching end tags, so it is the depth that fails and not the syntax.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<Grid>";
  for (int i = 0; i < 200; ++i) deep += "</Grid>";
  const Case cases[] = {
      {"not well-formed", Page("<Grid>")},
      {"empty", ""},
      {"a document type", "<!DOCTYPE UserControl [<!ENTITY e 'x'>]>" + Page("")},
      {"a foreign element namespace", "<UserControl xmlns='urn:other'/>"},
      {"an unbound prefix", Page("<y:Grid/>")},
      {"a foreign attribute namespace", Page("<Grid xmlns:z='urn:z' z:Width='1'/>")},
      {"too deep", Page(deep)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CXamlNode> root;
    std::string error;
    EXPECT_EQ(Parse(c.text, root, &error), kXamlParseFailed);
    EXPECT_FALSE(root);
    EXPECT_FALSE(error.empty());
  }
  // A page of more elements than any page needs is refused at the default limits.
  std::string wide;
  // With the UserControl around them this makes 16,385 elements.
  for (int i = 0; i < 16384; ++i) wide += "<Grid/>";
  std::unique_ptr<CXamlNode> tooWide;
  EXPECT_EQ(Parse(Page(wide), tooWide), kXamlParseFailed);
  CXamlLimits small;
  // The root counts as well: three Grids and the UserControl are four elements, one over the
  // limit.
  small.maxElements = 3;
  std::unique_ptr<CXamlNode> root;
  EXPECT_EQ(Parse(Page("<Grid/><Grid/><Grid/>"), root, nullptr, small), kXamlParseFailed);
  // Back to the defaults, so that the element limit plays no part in the byte limit check.
  small = {};
  small.maxBytes = 10;
  EXPECT_EQ(Parse(Page(""), root, nullptr, small), kXamlParseFailed);
}

TEST(XamlMarkup, KeepsAttributesTextAndNamespaces) {
  std::unique_ptr<CXamlNode> root;
  ASSERT_EQ(Parse(Page("<TextBlock x:Name='t' Grid.Row='2' xml:space='preserve'>  h&#xE9;llo <![CDATA[w]]> "
                       "</TextBlock>"),
                  root),
            kOk);
  ASSERT_EQ(root->children.size(), 1u);
  const CXamlNode& text = *root->children[0];
  EXPECT_EQ(text.namespaceUri, kPresentationNamespace);
  // The character reference becomes two UTF-8 bytes, the CDATA text joins the rest, and the outer
  // blanks are dropped even under xml:space='preserve'.
  EXPECT_EQ(text.text, "h\xC3\xA9llo w");
  ASSERT_NE(text.FindAttribute("", "Grid.Row"), nullptr);
  // An attached property keeps its dotted name whole, in the empty namespace.
  EXPECT_EQ(*text.FindAttribute("", "Grid.Row"), "2");
  ASSERT_NE(text.FindAttribute(kLanguageNamespace, "Name"), nullptr);
  // x:Name is stored under the language namespace, so a lookup of the plain Name must not find it.
  EXPECT_EQ(text.FindAttribute("", "Name"), nullptr);
}

}  // namespace
}  // namespace TQ::Platform::Xaml
