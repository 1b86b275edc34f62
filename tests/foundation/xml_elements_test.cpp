// Walking element children, finding children and attributes by name, and an element's text.

#include "engine/foundation/xml/xml_elements.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/xml/xml_document.h"

using namespace TQ;
using namespace TQ::XML;

namespace {

std::u16string Str(const char16_t* text) { return text ? text : u"(null)"; }

// Comments, whitespace, a processing instruction and CDATA are kept, so that every walk has
// something other than elements to pass over.
void Load(Document& doc, const std::string& text) {
  doc.SetOptions(XmlKeepComments | XmlKeepWhitespace | XmlKeepCData);
  doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
}

constexpr char kItems[] = R"(<r xmlns="urn:d" xmlns:a="urn:a">
  <!-- first --><?pi x?>
  <a:item n="1"/>
  text
  <item n="2" a:k="p" k="q"/>
  <b:item xmlns:b="urn:a" n="3"/><![CDATA[z]]>
</r>)";

// The "n" attribute of a found element; "-" for none.
std::u16string Tag(const Node* node) { return node ? Str(node->GetAttribute(u"n")) : u"-"; }

TEST(XmlElements, SiblingWalksPassOverEverythingButElements) {
  Document doc;
  Load(doc, kItems);
  const Node* root = doc.GetRoot();
  ASSERT_NE(root->GetFirstChild()->GetType(), XmlElement);
  Node* first = XmlFirstChildElement(root);
  EXPECT_EQ(Tag(first), u"1");
  EXPECT_EQ(Tag(XmlNextSiblingElement(first)), u"2");
  Node* last = XmlNextSiblingElement(XmlNextSiblingElement(first));
  EXPECT_EQ(Tag(last), u"3");
  EXPECT_EQ(XmlNextSiblingElement(last), nullptr);
  EXPECT_EQ(Tag(XmlPreviousSiblingElement(last)), u"2");
  EXPECT_EQ(XmlPreviousSiblingElement(first), nullptr);
  EXPECT_EQ(XmlPreviousSiblingElement(root), nullptr);
  EXPECT_EQ(Tag(XmlChildElementAt(root, 0)), u"1");
  EXPECT_EQ(Tag(XmlChildElementAt(root, 2)), u"3");
  EXPECT_EQ(XmlChildElementAt(root, 3), nullptr);
  EXPECT_EQ(XmlFirstChildElement(first), nullptr);
  EXPECT_TRUE(XmlIsElement(first));
  EXPECT_FALSE(XmlIsElement(root->GetFirstChild()));
  // A missing node gives nothing.
  EXPECT_EQ(XmlFirstChildElement(nullptr), nullptr);
  EXPECT_EQ(XmlNextSiblingElement(nullptr), nullptr);
  EXPECT_EQ(XmlPreviousSiblingElement(nullptr), nullptr);
  EXPECT_FALSE(XmlIsElement(nullptr));
}

TEST(XmlElements, ChildrenByFullNameLocalNameAndNamespace) {
  Document doc;
  Load(doc, kItems);
  const Node* root = doc.GetRoot();
  struct Case {
    const char16_t* name;
    const char16_t* uri;  // for the local-name search; null ignores the prefix
    bool byLocalName;
    const char16_t* found;
  };
  const Case cases[] = {
      {u"item", nullptr, true, u"1"},    // the prefix is passed over
      {u"item", u"urn:d", true, u"2"},   // no prefix: the default namespace
      {u"item", u"urn:a", true, u"1"},   // the first of two prefixes bound to the URI
      {u"item", u"urn:x", true, u"-"},   // no child in that namespace
      {u"Item", nullptr, true, u"-"},    // names compare exactly
      {u"a:item", nullptr, true, u"-"},  // a prefixed name is no local name
      {u"item", nullptr, false, u"2"},   // the full name as written
      {u"b:item", nullptr, false, u"3"}, {u"c:item", nullptr, false, u"-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.byLocalName ? "local " : "full ") +
                 std::string(c.name, c.name + std::u16string_view(c.name).size()));
    const Node* found =
        c.byLocalName ? XmlFirstChildByLocalName(root, c.name, c.uri) : XmlFirstChildByName(root, c.name);
    EXPECT_EQ(Tag(found), c.found);
  }
  EXPECT_TRUE(XmlHasLocalName(XmlFirstChildElement(root), u"item"));
  EXPECT_FALSE(XmlHasLocalName(XmlFirstChildElement(root), u"a:item"));
  EXPECT_FALSE(XmlHasLocalName(root->GetFirstChild(), u""));
  EXPECT_EQ(XmlFirstChildByName(nullptr, u"item"), nullptr);
  EXPECT_EQ(XmlFirstChildByLocalName(nullptr, u"item", nullptr), nullptr);
}

TEST(XmlElements, AttributesByLocalNameInListOrder) {
  Document doc;
  Load(doc, kItems);
  const Node* second = XmlChildElementAt(doc.GetRoot(), 1);
  EXPECT_EQ(Str(XmlGetAttributeByLocalName(second, u"k")), u"p");
  EXPECT_EQ(Str(XmlFindAttributeByLocalName(second, u"k")->GetName()), u"a:k");
  EXPECT_EQ(Str(XmlGetAttributeByLocalName(second, u"n")), u"2");
  EXPECT_EQ(XmlFindAttributeByLocalName(second, u"a:k"), nullptr);
  EXPECT_EQ(XmlGetAttributeByLocalName(second, u"K"), nullptr);
  EXPECT_EQ(XmlGetAttributeByLocalName(nullptr, u"k"), nullptr);
}

TEST(XmlElements, FirstChildTextIsTheTextOfTheFirstChildOnly) {
  struct Case {
    const char* markup;
    const char16_t* text;
  };
  const Case cases[] = {
      {"<t>one<e/>two</t>", u"one"},
      {"<t><![CDATA[<raw>]]></t>", u"<raw>"},
      {"<t><!--note-->x</t>", u"note"},
      {"<t><e>inner</e>x</t>", nullptr},
      {"<t/>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Document doc;
    Load(doc, c.markup);
    EXPECT_EQ(Str(XmlFirstChildText(doc.GetRoot())), Str(c.text));
  }
  EXPECT_EQ(XmlFirstChildText(nullptr), nullptr);
}

}  // namespace
