// Finding XML elements and attributes by namespace, inner text, and Base64 values.

#include "engine/foundation/xml/xml_namespaces.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/xml/xml_document.h"
#include "tests/common/engine_error.h"

using namespace TQ;
using namespace TQ::XML;
using TQ::Testing::ErrorOf;

namespace {

constexpr char16_t kUriA[] = u"urn:a";
constexpr char16_t kUriB[] = u"urn:b";

void Load(Document& doc, const std::string& text) {
  doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
}

// Gives null a visible form, since building a string from a null pointer is undefined and would
// end the test without a message.
std::u16string Str(const char16_t* text) { return text ? text : u"(null)"; }

std::string Bytes(IStream* stream) {
  std::string out(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

TEST(XmlNamespaces, CreatesChildUnderDeclaredPrefixOnceAndOnlyAtIndexZero) {
  Document doc;
  Load(doc, R"(<r xmlns:a="urn:a"><a:y/><p/></r>)");
  Node* root = doc.GetRoot();
  // Without the create flag a miss gives null and leaves the tree alone.
  EXPECT_EQ(XmlFindChildElement(root, u"x", kUriA, false, 0), nullptr);
  // Creation is allowed only at index 0, since a new child at index 1 would need a first match
  // that does not exist.
  EXPECT_EQ(ErrorOf([&] { XmlFindChildElement(root, u"x", kUriA, true, 1); }), ErrorInvalidUse);
  Node* made = XmlFindChildElement(root, u"x", kUriA, true, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Str(made->GetName()), u"a:x");
  EXPECT_EQ(made->GetParent(), root);
  EXPECT_EQ(root->GetLastChild(), made);
  // The second call finds the child made by the first, so asking again adds no duplicate: "y", "p"
  // and the new "x" make three.
  EXPECT_EQ(XmlFindChildElement(root, u"x", kUriA, true, 0), made);
  EXPECT_EQ(root->GetChildCount(), 3u);
  // An element without a local name asked for is any element of the namespace.
  EXPECT_EQ(Str(XmlFindChildElement(root, nullptr, kUriA, false, 1)->GetName()), u"a:x");
}

TEST(XmlNamespaces, DefaultNamespaceFindsUnprefixedChildrenButCreatesNothing) {
  Document doc;
  Load(doc, R"(<r xmlns="urn:a"><x n="1"/><q:x xmlns:q="urn:b"/><x n="2"/></r>)");
  Node* root = doc.GetRoot();
  // The index counts matches, not children. "q:x" has the same local name but another namespace,
  // so match 1 is the third child.
  Node* second = XmlFindChildElement(root, u"x", kUriA, false, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Str(second->GetAttribute(u"n")), u"2");
  EXPECT_EQ(Str(XmlFindChildElement(root, u"x", kUriB, false, 0)->GetName()), u"q:x");
  // A new child needs a prefix bound to the URI. Only a default declaration exists here, so the
  // result is null despite the create flag, and callers have to check for it.
  EXPECT_EQ(XmlFindChildElement(root, u"y", kUriA, true, 0), nullptr);
  EXPECT_EQ(root->GetChildCount(), 3u);
  // The prefix declared on a child is not in scope for its parent's new children.
  EXPECT_EQ(XmlFindChildElement(root, u"z", kUriB, true, 0), nullptr);
}

TEST(XmlNamespaces, ElementAndNodeNames) {
  Document doc;
  Load(doc, R"(<a:r xmlns:a="urn:a" xmlns="urn:b"><c/><a:c/><u:c/></a:r>)");
  Node* root = doc.GetRoot();
  Node* c = root->GetChild(0);
  Node* ac = root->GetChild(1);
  Node* uc = root->GetChild(2);
  EXPECT_TRUE(XmlIsElementNamed(root, u"r", kUriA, XmlElement));
  EXPECT_TRUE(XmlIsElementNamed(root, nullptr, kUriA, XmlElement));
  EXPECT_FALSE(XmlIsElementNamed(root, u"R", kUriA, XmlElement));
  EXPECT_FALSE(XmlIsElementNamed(root, u"r", kUriA, XmlText));
  // A null URI matches nothing here, while a null local name stands for any name.
  EXPECT_FALSE(XmlIsElementNamed(root, u"r", nullptr, XmlElement));
  EXPECT_TRUE(XmlIsElementNamed(c, u"c", kUriB, XmlElement));
  EXPECT_TRUE(XmlIsElementNamed(ac, u"c", kUriA, XmlElement));
  EXPECT_FALSE(XmlIsElementNamed(uc, u"c", kUriA, XmlElement));  // u is declared nowhere
  EXPECT_FALSE(XmlIsElementNamed(nullptr, u"c", kUriA, XmlElement));
  // This variant compares the name as written, prefix included, and looks up no namespace.
  EXPECT_TRUE(XmlIsNodeNamed(ac, u"a:c", XmlElement));
  EXPECT_FALSE(XmlIsNodeNamed(ac, u"c", XmlElement));
  EXPECT_FALSE(XmlIsNodeNamed(ac, u"a:c", XmlComment));
}

TEST(XmlNamespaces, FindsAttributesByNamespace) {
  Document doc;
  Load(doc, R"(<r xmlns:a="urn:a" xmlns:b="urn:b" xmlns="urn:d">)"
            R"(<a:e v="1" b:v="2" b:w="3"/><e v="4"/></r>)");
  // In this lookup an attribute without a prefix counts as being in its element's namespace. The
  // XML namespaces standard puts such an attribute in none, so results differ from those of other
  // parsers.
  Node* root = doc.GetRoot();
  Node* ae = root->GetChild(0);
  struct Case {
    const char* what;
    const Node* node;
    const char16_t* local;
    const char16_t* uri;
    const char16_t* value;  // null: nothing found
  } cases[] = {
      {"unprefixed attribute is in the element's namespace", ae, u"v", kUriA, u"1"},
      {"prefixed attribute in its own namespace", ae, u"v", kUriB, u"2"},
      {"without URI the first of that local name", ae, u"v", nullptr, u"1"},
      {"without local name the first of the namespace", ae, nullptr, kUriB, u"2"},
      {"neither local name nor URI", ae, nullptr, nullptr, nullptr},
      {"other namespace", ae, u"w", kUriA, nullptr},
      {"default namespace of an unprefixed element", root->GetChild(1), u"v", u"urn:d", u"4"},
      {"missing node", nullptr, u"v", kUriA, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Attribute* found = XmlFindAttribute(c.node, c.local, c.uri);
    EXPECT_EQ(Str(found ? found->GetValue() : nullptr), Str(c.value));
  }
  Document plain;
  Load(plain, R"(<e v="1"/>)");
  // Even with no URI asked for, the attribute has to be in some namespace. This document declares
  // none, so nothing is found.
  EXPECT_EQ(XmlFindAttribute(plain.GetRoot(), u"v", nullptr), nullptr);  // in no namespace
  int32_t value = -1;
  EXPECT_TRUE(XmlReadIntAttribute(ae, u"w", kUriB, value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(XmlReadIntAttribute(ae, u"w", kUriA, value));
  // A failed read leaves the variable as it was, so a caller can put a default there first.
  EXPECT_EQ(value, 3);
}

TEST(XmlNamespaces, PrefixLookupSkipsDefaultDeclarationAndClimbs) {
  Document doc;
  Load(doc, R"(<r xmlns:p="urn:a" xmlns:q="urn:a"><s xmlns="urn:a" xmlns:e=""><t/></s></r>)");
  // The search starts at the innermost element. The default declaration on "s" names the URI but
  // offers no prefix, so it climbs to the root, where "p" is declared before "q".
  Node* t = doc.GetRoot()->GetChild(0)->GetChild(0);
  EXPECT_EQ(Str(XmlLookupPrefix(t, kUriA)), u"p");
  EXPECT_EQ(XmlLookupPrefix(t, kUriB), nullptr);
  const Attribute* first = doc.GetRoot()->GetFirstAttribute();
  EXPECT_TRUE(XmlIsXmlnsAttribute(first, kUriA));
  EXPECT_FALSE(XmlIsXmlnsAttribute(first, kUriB));
  // A default declaration does not count here even when its URI matches, in line with the prefix
  // lookup above.
  EXPECT_FALSE(XmlIsXmlnsAttribute(doc.GetRoot()->GetChild(0)->FindAttribute(u"xmlns"), kUriA));
  EXPECT_FALSE(XmlIsXmlnsAttribute(nullptr, kUriA));
}

TEST(XmlNamespaces, FindsOrCreatesChildByFullName) {
  Document doc;
  // The prefix is declared nowhere in this document. That does not matter, as this search compares
  // full names only.
  Load(doc, R"(<r><a:x/><x/><a:x n="2"/></r>)");
  Node* root = doc.GetRoot();
  // The plain "x" between the two is no match, so index 1 reaches the last child.
  EXPECT_EQ(Str(XmlFindChildByName(root, u"a:x", false, 1)->GetAttribute(u"n")), u"2");
  EXPECT_EQ(XmlFindChildByName(root, u"a:x", false, 2), nullptr);
  EXPECT_EQ(ErrorOf([&] { XmlFindChildByName(root, u"y", true, 1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { XmlFindChildByName(root, u"1y", true, 0); }), ErrorInvalidFormat);
  // The new child is found again afterwards by its name, and it is appended last even though the
  // call before failed on an invalid name.
  Node* y = XmlFindChildByName(root, u"y", true, 0);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(root->GetLastChild(), y);
  EXPECT_EQ(XmlFindChildByName(root, u"y", true, 0), y);
}

TEST(XmlNamespaces, InnerText) {
  Document doc;
  doc.SetOptions(XmlKeepComments | XmlKeepCData);
  Load(doc,
       "<r><c><!--note-->text</c><l><i>one</i><i>two</i><i/><i>three</i></l>"
       "<m>lead<i>a</i><i>b</i></m><d><i>x<![CDATA[<y>]]></i><i><j>z</j></i></d></r>");
  // The separator goes between element children, and an empty one still takes its place: "one,
  // two, , three". If the first child is text, the content is taken as mixed and no separator is
  // used, as in "leadab".
  Node* root = doc.GetRoot();
  struct Case {
    const char* what;
    const Node* node;
    const char16_t* separator;
    const char16_t* text;
  } cases[] = {
      {"comment left out", root->GetChild(0), nullptr, u"text"},
      {"separator between element children", root->GetChild(1), u", ", u"one, two, , three"},
      {"no separator", root->GetChild(1), nullptr, u"onetwothree"},
      {"first child text: no separator", root->GetChild(2), u", ", u"leadab"},
      {"CDATA and nested elements", root->GetChild(3), u"|", u"x<y>|z"},
      {"comment node", root->GetChild(0)->GetFirstChild(), nullptr, u""},
      {"missing node", nullptr, u",", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with old text so that a result that was appended, or not written at all for a missing
    // node, would show.
    WString out(u"old");
    XmlNodeInnerText(out, c.node, c.separator);
    EXPECT_EQ(std::u16string(out.c_str()), std::u16string(c.text));
  }
}

TEST(XmlNamespaces, ReadsBase64Attributes) {
  Document doc;
  Load(doc, "<r xmlns:a=\"urn:a\" a:k=\"SGVs&#10; bG8=\" a:w=\" \t \" a:z=\"\"/>");
  Node* root = doc.GetRoot();
  tq_array<uint8_t> bytes;
  // The value has a line feed and a space in its middle. The decoder skips both and still yields
  // the five bytes of "Hello".
  ASSERT_TRUE(XmlReadBase64Attribute(root, u"k", kUriA, bytes));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Count()), "Hello");
  // A shorter value lowers the count; white space alone gives an empty array.
  bytes.Resize(64, true);
  ASSERT_TRUE(XmlReadBase64Attribute(root, u"k", kUriA, bytes));
  EXPECT_EQ(bytes.Count(), 5u);
  ASSERT_TRUE(XmlReadBase64Attribute(root, u"w", kUriA, bytes));
  // White space alone is a value that decodes to nothing, so the call succeeds with no bytes. The
  // empty attribute below counts as no value and fails.
  EXPECT_EQ(bytes.Count(), 0u);
  EXPECT_FALSE(XmlReadBase64Attribute(root, u"z", kUriA, bytes));  // no value
  EXPECT_FALSE(XmlReadBase64Attribute(root, u"k", kUriB, bytes));
}

TEST(XmlNamespaces, DecodesBase64Text) {
  Document doc;
  Load(doc, "<r><b>AAEC/w==</b><e/><s>  </s></r>");
  Node* root = doc.GetRoot();
  ISmartPtr<IStream> holder;
  XmlDecodeBase64Text(holder, root->GetChild(0));
  ASSERT_TRUE(holder);
  // The length is given because the data starts with a zero byte, which would end a plain C string
  // at once.
  EXPECT_EQ(Bytes(holder.Get()), std::string("\x00\x01\x02\xff", 4));
  // The holder still has the stream from the call before. An element without text has to release
  // it, or the caller would take old data for new.
  XmlDecodeBase64Text(holder, root->GetChild(1));
  EXPECT_FALSE(holder);
}

TEST(Base64, DecodesGroupsSkipsOtherBytesAndStopsAtNul) {
  // Missing padding is accepted: "TWE" gives two bytes, while a lone "T" has only 6 bits and gives
  // none. A NUL ends the input only between groups of four. In "-_8A" just "8" and "A" count, 60
  // and 0, and their first 8 bits are 0xF0.
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},
      {"TQ", "M"},
      {"T", ""},
      {"T W\r\nF*u", "Man"},
      {"=T=W=F=u=", "Man"},
      {std::string("TWFu\0TWFu", 9), "Man"},
      {std::string("TW\0Fu", 5), "Man"},  // a NUL inside a group is skipped
      {"-_8A", "\xf0"},                   // the URL alphabet is not ours: only "8A" counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ISmartPtr<CMemoryStream> stream = Base64DecodeToMemoryStream(c.text.data(), c.text.size());
    // The stream is handed over at its start, so a caller can read it without rewinding.
    EXPECT_EQ(stream->GetPosition(), 0u);
    EXPECT_EQ(Bytes(stream.Get()), c.bytes);
  }
  // Larger than one transfer block.
  std::string text;
  // 4000 * 8 = 32000 characters, and every 4 of them give 3 bytes, which makes the 24000 expected
  // below.
  for (int i = 0; i < 4000; ++i) text += "AAECAwQF";
  EXPECT_EQ(Base64DecodeToMemoryStream(text.data(), text.size())->GetSize(), 24000u);
  // A null pointer gives an empty stream whatever length is passed, not an error or a null result.
  EXPECT_EQ(Base64DecodeToMemoryStream(nullptr, 10)->GetSize(), 0u);
}

}  // namespace
