// The XML tree and its writer: escaping, encodings, forms of output, tree editing, and what a
// write of a read document reads back as.

#include "engine/foundation/xml/xml_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_namespaces.h"

using namespace TQ;
using namespace TQ::XML;

namespace {

// Rewinds so that the read starts at byte 0 wherever the writer stopped, and skips the read for an
// empty stream. The position ends up behind the last byte, so a later write to the same stream
// appends.
std::string Bytes(IStream* stream) {
  std::string out(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

// Uses a new stream for each call, so the result holds the bytes of this one save and nothing from
// an earlier one.
std::string Save(Document& doc, bool indent = false, bool bom = false) {
  auto stream = CMemoryStream::Create();
  doc.Save(stream.Get(), indent, bom);
  return Bytes(stream.Get());
}

void Load(Document& doc, const std::string& text) {
  doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
}

// Turns a thrown engine exception into its code, with 0 for an action that returns normally.
// Exceptions of other types pass through and fail the test.
EngineErrorCode CodeOf(const std::function<void()>& action) {
  try {
    action();
    return 0;
  } catch (const IException& e) {
    return e.GetCode();
  }
}

// Every node of the document, prolog and epilog included, in one text.
void Walk(const Node* node, std::u16string& out) {
  // Each node becomes a bracketed group that starts with its type as one character counted up from
  // '0'. A null text leaves no mark while an empty one leaves the bar, so the two stay
  // distinguishable.
  out += u"[" + std::u16string(1, static_cast<char16_t>(u'0' + node->GetType()));
  if (node->GetName()) out += node->GetName();
  if (node->GetText()) out += u"|" + std::u16string(node->GetText());
  for (Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext())
    out += u" " + std::u16string(a->GetName() ? a->GetName() : u"") + u"=" +
           (a->GetValue() ? a->GetValue() : u"");
  // Recurses once per level, which suits the shallow documents here. The test with a million
  // levels compares saved bytes instead.
  for (Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) Walk(c, out);
  out += u"]";
}

std::u16string Tree(const Document& doc) {
  std::u16string out;
  // Any of the three parts may be null and is then skipped, so a document without prolog or epilog
  // still gives a comparable text.
  for (const Node* n : {doc.GetProlog(), doc.GetRoot(), doc.GetEpilog()})
    if (n) Walk(n, out);
  return out;
}

// Keeps every notification in order, so a test can check both the values and that no extra call
// was made.
class CListener : public INotifyMod {
 public:
  void OnModified(bool modified) override { calls.push_back(modified); }
  std::vector<bool> calls;
};

}  // namespace

TEST(XmlWriter, EscapesTextAndAttributeValues) {
  struct Case {
    const char* name;
    std::u16string text;
    uint8_t options;
    std::string element;
  };
  // Quotes are escaped only inside attribute values, as they cannot end element text. Tab, line
  // feed and non-ASCII characters become references in both places, and a surrogate pair becomes
  // one reference to its combined code point.
  const Case cases[] = {
      {"markup", u"a&b<c>d\"e'f", 0, "<e v=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\">a&amp;b&lt;c&gt;d\"e'f</e>"},
      {"raw quotes", u"\"'", XmlRawQuotes, "<e v=\"\"'\">\"'</e>"},
      {"non-ascii and controls", u"\u00E9\t\n\U0001F600", 0,
       "<e v=\"&#x00E9;&#x0009;&#x000A;&#x01F600;\">&#x00E9;&#x0009;&#x000A;&#x01F600;</e>"},
      // Characters XML cannot hold at all are left out, not written as references.
      {"forbidden", std::u16string(u"a\u0001b\uFFFFc") + char16_t(0xD800) + u"d" + char16_t(0xDC00), 0,
       "<e v=\"abcd\">abcd</e>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    doc.SetOptions(c.options);
    Node* root = doc.CreateRoot(u"e");
    root->SetAttribute(u"v", c.text.c_str());
    root->AppendText(c.text.c_str());
    EXPECT_EQ(Save(doc), c.element);
    // The "forbidden" text has four such characters: U+0001, U+FFFF and two surrogates without a
    // partner. It is written once as attribute and once as text, so 2 * 4 = 8 are counted.
    EXPECT_EQ(doc.GetDroppedCharCount(), std::string(c.name) == "forbidden" ? 8u : 0u);
  }
}

TEST(XmlWriter, WritesTheEncodingTheDeclarationNames) {
  struct Case {
    const char* encoding;
    std::string expected;  // the root element's bytes
  };
  // Text can fall back on a character reference but a name cannot, so the element name shows the
  // encoding: two bytes in UTF-8, one in ISO-8859-1. The UTF-16 literal is split before its zeros
  // because a digit right after "\0" would join the octal escape. Its length is explicit because
  // of the embedded zero bytes: 15 characters * 2 = 30.
  const Case cases[] = {
      {nullptr, "<\xC3\xA9>&#x00E9;</\xC3\xA9>"},
      {"UTF-8", "<\xC3\xA9>&#x00E9;</\xC3\xA9>"},
      {"utf8", "<\xC3\xA9>&#x00E9;</\xC3\xA9>"},
      {"ISO-8859-1", "<\xE9>&#x00E9;</\xE9>"},
      {"windows-1252", "<\xE9>&#x00E9;</\xE9>"},
      {"UTF-16", std::string("<\0\xE9\0>\0&\0#\0x\0"
                             "0\0"
                             "0\0E\0"
                             "9\0;\0<\0/\0\xE9\0>\0",
                             30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding ? c.encoding : "none");
    Document doc;
    if (c.encoding) {
      Node* declaration = doc.GetDeclaration()->AppendChild(u"xml", XmlDeclaration);
      declaration->SetAttribute(u"version", u"1.0");
      std::u16string name(c.encoding, c.encoding + std::strlen(c.encoding));
      declaration->SetAttribute(u"encoding", name.c_str());
    }
    doc.CreateRoot(u"\u00E9")->AppendText(u"\u00E9");
    const std::string out = Save(doc);
    ASSERT_GE(out.size(), c.expected.size());
    // Compares only the tail, since a declaration and possibly a byte order mark may stand before
    // the root element.
    EXPECT_EQ(out.substr(out.size() - c.expected.size()), c.expected);
  }
  // Encodings whose output would not read back (markup not in ASCII bytes) or that are unknown
  // are refused before anything is written.
  for (const char16_t* encoding : {u"UTF-32", u"UTF-32LE", u"UCS-2", u"ISO-10646-UCS-2", u"no-such"}) {
    SCOPED_TRACE(std::string(encoding, encoding + std::char_traits<char16_t>::length(encoding)));
    Document doc;
    doc.GetDeclaration()->AppendChild(u"xml", XmlDeclaration)->SetAttribute(u"encoding", encoding);
    doc.CreateRoot(u"r");
    // Runs each of the three ways to write, because each has to check the encoding by itself.
    for (int call = 0; call < 3; ++call) {
      auto stream = CMemoryStream::Create();
      EXPECT_EQ(CodeOf([&] {
                  if (call == 0) doc.Save(stream.Get(), false, false);
                  if (call == 1) doc.SaveNode(stream.Get(), doc.GetRoot(), false);
                  if (call == 2) doc.SaveFragment(stream.Get(), true);
                }),
                ErrorInvalidFormat);
      // An untouched stream shows that the check comes before the first byte, so a caller is not
      // left with half a document.
      EXPECT_EQ(stream->GetSize(), 0u);
    }
  }
  // A name the declared encoding cannot hold fails the write instead of turning into "?".
  Document doc;
  Node* declaration = doc.GetDeclaration()->AppendChild(u"xml", XmlDeclaration);
  declaration->SetAttribute(u"encoding", u"ISO-8859-1");
  doc.CreateRoot(u"\u3042");
  auto stream = CMemoryStream::Create();
  EXPECT_EQ(CodeOf([&] { doc.Save(stream.Get(), false, false); }), ErrorInvalidFormat);
}

TEST(XmlWriter, ReadWriteReadKeepsTheTreeAndThePeerAcceptsEveryEncoding) {
  // The markup is pure ASCII, with other characters given as references, so the same bytes are
  // valid under every single-byte or multibyte encoding in the list.
  const std::string body =
      "<!--c--><?p d?><r xmlns:q=\"urn:q\" a=\"x&amp;&quot;&#9;\"><q:e>t&lt;&#233;&#x3042;&#x1F600;</q:e>"
      "<![CDATA[c<d]]><f/> <g>x</g></r><!--end-->";
  for (const char* encoding : {"UTF-8", "UTF-16", "ISO-8859-1", "windows-1252", "Shift_JIS", "US-ASCII"}) {
    for (bool indent : {false, true}) {
      SCOPED_TRACE(std::string(encoding) + (indent ? " indented" : ""));
      Document first;
      // Without these options comments and CDATA sections would not be kept as such, and the
      // comparison would not cover writing them.
      first.SetOptions(XmlKeepComments | XmlKeepCData);
      std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + body;
      if (std::string(encoding) == "UTF-16") {
        // Little-endian byte order mark, after which each ASCII character is widened by a zero
        // high byte.
        std::string wide = "\xFF\xFE";
        for (char c : text) wide += std::string(1, c) + '\0';
        text = wide;
      }
      Load(first, text);
      const std::string out = Save(first, indent);
      Document second;
      second.SetOptions(XmlKeepComments | XmlKeepCData);
      Load(second, out);
      // Holds for the indented output too: line breaks and tabs added by the writer must not come
      // back as nodes of the tree.
      EXPECT_EQ(Tree(first), Tree(second));

      // The process id keeps test processes that run at the same time from overwriting each
      // other's file.
      const std::string path =
          (std::filesystem::temp_directory_path() / ("tq_xml_out_" + std::to_string(getpid()) + ".xml"))
              .string();
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the file before the next line reads it.
      std::ofstream(path, std::ios::binary) << out;
      // A second parser judges the output, so an error shared by this reader and writer cannot
      // hide. The command must be installed, as a failure to start it also gives a nonzero result.
      EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>&1").c_str()), 0);
      std::filesystem::remove(path);
    }
  }
}

// Comments, CDATA sections and instruction data are written as they are, so a text holding its
// own closing markup is refused; every other text reads back as the same tree.
TEST(XmlWriter, TextsThatWouldCloseTheirMarkupAreRefused) {
  // A comment ending in "-" would run into its own "-->". In "a-\x01-b" the control character is
  // dropped on writing, which would bring the two hyphens together, so the check has to look at
  // the text as it will be written.
  struct Case {
    uint8_t kind;
    const char16_t* text;
    bool refused;
  } cases[] = {
      {XmlComment, u"a--b", true},
      {XmlComment, u"ends-", true},
      {XmlComment, u"a-\x01-b", true},
      {XmlComment, u"-a-b c", false},
      {XmlCData, u"x]]>y", true},
      {XmlCData, u"]] ]> >", false},
      {XmlProcessingInstruction, u"a?>b", true},
      {XmlProcessingInstruction, u"? a?b >", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Document doc;
    doc.SetOptions(XmlKeepComments | XmlKeepCData);
    Node* root = doc.CreateRoot(u"r");
    Node* node = root->AppendChild(u"pi", c.kind);
    // Instruction data is held as an attribute with an empty name, not as node text, so it takes
    // another setter than comments and CDATA.
    if (c.kind == XmlProcessingInstruction) {
      node->SetAttribute(u"", c.text);
    } else {
      node->SetText(c.text);
    }
    for (bool indent : {false, true}) {
      auto stream = CMemoryStream::Create();
      const EngineErrorCode code = CodeOf([&] { doc.Save(stream.Get(), indent, false); });
      if (c.refused) {
        // The text was accepted when it was set; the refusal comes from the save, with and without
        // indentation.
        EXPECT_EQ(code, ErrorInvalidFormat);
        continue;
      }
      ASSERT_EQ(code, 0);
      Document again;
      again.SetOptions(XmlKeepComments | XmlKeepCData);
      Load(again, Bytes(stream.Get()));
      EXPECT_EQ(Tree(again), Tree(doc));
    }
  }
}

// Writing, copying and collecting the text of a tree a million elements deep use no recursion.
TEST(XmlDocument, TreesAMillionDeepAreSavedCopiedAndRead) {
  constexpr int kDepth = 1000000;
  Document doc;
  Node* node = doc.CreateRoot(u"d");
  // Appends below the root, so the tree has kDepth + 1 elements, which is why the loops below run
  // up to and including kDepth.
  for (int i = 0; i < kDepth; ++i) node = node->AppendChild(u"d", XmlElement);
  node->AppendText(u"x");
  std::string expected;
  // Each element takes 7 bytes, 3 for "<d>" and 4 for "</d>", and the "x" takes one more.
  expected.reserve(7u * (kDepth + 1) + 1);
  for (int i = 0; i <= kDepth; ++i) expected += "<d>";
  expected += "x";
  for (int i = 0; i <= kDepth; ++i) expected += "</d>";
  // Compares inside EXPECT_TRUE so that a mismatch does not print two strings of seven million
  // characters.
  EXPECT_TRUE(Save(doc) == expected);

  Document copy;
  copy.CopyFrom(&doc, true);
  EXPECT_TRUE(Save(copy) == expected);
  WString text;
  // The separator goes between sibling elements. No element here has more than one child, so the
  // result is the bare "x".
  XmlNodeInnerText(text, copy.GetRoot(), u" ");
  EXPECT_EQ(std::u16string(text.c_str()), u"x");
}

TEST(XmlWriter, FormsOfOutput) {
  Document doc;
  Node* root = doc.CreateRoot(u"r");
  root->SetAttribute(u"empty", u"");
  // An attribute with an empty value exists and is written, yet reads as null here. Callers cannot
  // tell it from a missing one by this method.
  EXPECT_EQ(root->GetAttribute(u"empty"), nullptr);
  root->AppendText(u"a");
  root->AppendChild(u"b", XmlElement);
  root->AppendText(u"c");
  EXPECT_EQ(Save(doc), "<r empty=\"\">a<b/>c</r>");
  // Indenting changes nothing here because the element mixes text with elements, where added white
  // space would become part of the content.
  EXPECT_EQ(Save(doc, true), "<r empty=\"\">a<b/>c</r>");
  EXPECT_EQ(Save(doc, false, true), "\xEF\xBB\xBF<r empty=\"\">a<b/>c</r>");

  Document wide(nullptr, 1);
  Node* n = wide.CreateRoot(u"d0");
  for (int depth = 1; depth <= 20; ++depth) n = n->AppendChild(u"d", XmlElement);
  const std::string out = Save(wide, true);
  // The root stands at depth 0, so the innermost element gets 20 tabs and its parent's end tag 19.
  // An empty element is written as a tag pair in this document, while the one above writes "<b/>".
  EXPECT_NE(out.find("\n" + std::string(20, '\t') + "<d></d>\n" + std::string(19, '\t') + "</d>"),
            std::string::npos);
  // The elements have no attributes, so any space found would have come from indentation, which
  // uses tabs only.
  EXPECT_EQ(out.find(' '), std::string::npos);

  // Only what this save wrote is converted; what the stream held before stays.
  auto stream = CMemoryStream::Create();
  // These two bytes are not valid UTF-8, so converting the whole stream instead of the part just
  // written would damage them.
  stream->Write("\xFF\x00", 2);
  doc.SaveNode(stream.Get(), root->GetChild(1), false);
  EXPECT_EQ(Bytes(stream.Get()), std::string("\xFF\x00<b/>", 6));
  doc.SaveFragment(stream.Get(), true);
  // The pair of calls writes the start tag and then the end tag of the root without its content.
  // That adds 12 + 4 bytes to the 6 already there, giving 22.
  doc.SaveFragment(stream.Get(), false);
  EXPECT_EQ(Bytes(stream.Get()), std::string("\xFF\x00<b/><r empty=\"\"></r>", 22));
}

TEST(XmlDocument, FailuresCarryTheirCodes) {
  Document doc;
  auto stream = CMemoryStream::Create();
  // No root has been created yet, so there is nothing to save.
  EXPECT_EQ(CodeOf([&] { doc.Save(stream.Get(), false, false); }), ErrorInvalidUse);
  EXPECT_EQ(CodeOf([&] { doc.Load(nullptr, false); }), ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { doc.CreateRoot(u"1bad"); }), ErrorInvalidFormat);
  // The refused name does not undo the call: a root without a name stays behind, and the checks
  // below work on it.
  ASSERT_NE(doc.GetRoot(), nullptr);
  EXPECT_EQ(doc.GetRoot()->GetName(), nullptr);
  EXPECT_EQ(CodeOf([&] { doc.GetRoot()->AppendChild(u"a b", XmlElement); }), ErrorInvalidFormat);
  EXPECT_EQ(CodeOf([&] { doc.GetRoot()->AppendChild(u"\U0001F600", XmlElement); }), ErrorInvalidFormat);
  Node* text = doc.GetRoot()->AppendText(u"t");
  EXPECT_EQ(CodeOf([&] { text->SetName(u"n"); }), ErrorInvalidUse);
  EXPECT_EQ(CodeOf([&] { text->SetAttribute(u"n", u"v"); }), ErrorInvalidUse);
  // The text is already a child of this root. A node has to be removed from its parent before it
  // can be inserted again.
  EXPECT_EQ(CodeOf([&] { doc.GetRoot()->InsertChild(text, nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(CodeOf([&] { doc.GetRoot()->MoveChild(0, 1); }), ErrorInvalidParam);
  EXPECT_EQ(CodeOf([&] { doc.SaveNode(stream.Get(), nullptr, false); }), ErrorInvalidUse);

  Document source;
  Load(source, "<r><c/></r>");
  Document copy;
  copy.CopyFrom(&source, false);
  // A copy made with false cannot be saved, whereas true brings over the names and children needed
  // for output.
  EXPECT_EQ(CodeOf([&] { copy.Save(stream.Get(), false, false); }), ErrorInvalidFormat);
  // Copying into a document that is already filled replaces its content, as the output below holds
  // a single root.
  copy.CopyFrom(&source, true);
  EXPECT_EQ(Save(copy), "<r><c/></r>");
}

TEST(XmlDocument, EditingTheTree) {
  Document doc;
  Node* root = doc.CreateRoot(u"r");
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) root->AppendChild(name, XmlElement);
  auto names = [&] {
    std::u16string out;
    for (Node* c = root->GetFirstChild(); c; c = c->GetNextSibling()) out += c->GetName();
    return out;
  };
  // The second index is the place the child has after the move: 0 to 3 turns "abcd" into "bcda".
  root->MoveChild(0, 3);
  EXPECT_EQ(names(), u"bcda");
  EXPECT_EQ(std::u16string(root->GetLastChild()->GetName()), u"a");
  root->MoveChild(1, 2);
  EXPECT_EQ(names(), u"bdca");
  root->MoveChild(3, 0);
  EXPECT_EQ(names(), u"abdc");
  // Appending after the moves shows that the link to the last child was kept up to date; a stale
  // one would put "e" in the wrong place.
  root->AppendChild(u"e", XmlElement);
  EXPECT_EQ(names(), u"abdce");

  EXPECT_EQ(root->FindChild(u"a", 0), nullptr);
  // The second argument limits how many children are looked at from the front. "d" is third in
  // "abdce", so a limit of 2 misses it.
  EXPECT_EQ(root->FindChild(u"d", 2), nullptr);
  EXPECT_NE(root->FindChild(u"d", 0xFFFFFFFF), nullptr);
  Node* deep = root->FindChild(u"b", 0xFFFFFFFF)->AppendChild(u"x", XmlElement);
  EXPECT_EQ(root->FindPath(u""), root);
  // Empty steps are passed over, so doubled, leading and trailing slashes do not matter, and a
  // leading slash does not restart from the document.
  EXPECT_EQ(root->FindPath(u"b//x"), deep);
  EXPECT_EQ(root->FindPath(u"/b/x/"), deep);
  EXPECT_EQ(root->FindPath(u"b/y"), nullptr);

  Node* removed = root->GetChild(0);
  root->RemoveChild(removed);
  // The index is taken after the removal, when the list is "bdce", so child 1 is "d" and the
  // removed node goes in before it.
  root->InsertChild(removed, root->GetChild(1));
  EXPECT_EQ(names(), u"badce");
  // Here the given sibling is the one the new child comes after, the opposite of InsertChild
  // above.
  root->CreateChild(root->GetLastChild(), u"z", XmlElement);
  EXPECT_EQ(std::u16string(root->GetLastChild()->GetName()), u"z");

  deep->SetAttributeDouble(u"d", 1.5);
  deep->SetAttributeInt(u"i", -3);
  EXPECT_EQ(std::u16string(deep->GetAttribute(u"d")), u"1.50000");
  EXPECT_EQ(std::u16string(deep->GetAttribute(u"i")), u"-3");
  EXPECT_EQ(deep->GetAttributeInt(u"i"), -3);
  EXPECT_EQ(deep->GetAttributeDouble(u"d"), 1.5);
  deep->SetAttribute(u"xmlns:q", u"urn:q");
  deep->SetAttribute(u"b", u"2");
  deep->SetAttribute(u"xmlns", u"urn:d");
  // With false, namespace declarations move to the front and both groups keep the order in which
  // they were set. With true, each group is also sorted by name.
  deep->SortAttributes(false);
  auto attributes = [](Node* n) {
    std::u16string out;
    for (Attribute* a = n->GetFirstAttribute(); a; a = a->GetNext())
      out += std::u16string(a->GetName()) + u",";
    return out;
  };
  EXPECT_EQ(attributes(deep), u"xmlns:q,xmlns,d,i,b,");
  deep->SortAttributes(true);
  EXPECT_EQ(attributes(deep), u"xmlns,xmlns:q,b,d,i,");
  deep->RemoveAttribute(u"b");
  EXPECT_EQ(attributes(deep), u"xmlns,xmlns:q,d,i,");

  Node* inner = deep->AppendChild(u"q:in", XmlElement);
  EXPECT_EQ(std::u16string(inner->LookupNamespace(u"q", false)), u"urn:q");
  // With true only the node itself is searched. The prefix is declared on the parent, so nothing
  // is found.
  EXPECT_EQ(inner->LookupNamespace(u"q", true), nullptr);
  EXPECT_TRUE(inner->IsNamed(u"urn:q", u"in"));
  EXPECT_FALSE(inner->IsNamed(u"urn:d", u"in"));
  WString uri(u"urn:q");
  // The string is both input and output: it goes in as the URI and comes back as the prefix bound
  // to it.
  EXPECT_TRUE(inner->LookupPrefix(uri, false));
  EXPECT_EQ(std::u16string(uri.c_str()), u"q");
  EXPECT_EQ(std::u16string(inner->GetLocalName()), u"in");
}

TEST(XmlDocument, TheListenerHearsOfChangesAndLoads) {
  CListener listener;
  Document doc(&listener);
  Load(doc, "<r/>");
  doc.GetRoot()->AppendChild(u"c", XmlElement);
  doc.GetRoot()->AppendChild(u"d", XmlElement);
  Save(doc);
  // The load reports false, the first change true and the save false again. The second append is
  // silent because the document was already marked as modified.
  EXPECT_EQ(listener.calls, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(doc.IsModified());
}

TEST(XmlDocument, LongTextsAndReloadsKeepTheirContent) {
  Document doc;
  std::u16string longText(5000, u'x');
  doc.CreateRoot(u"r")->AppendText(longText.c_str());
  EXPECT_EQ(std::u16string(doc.GetRoot()->GetFirstChild()->GetText()), longText);
  // Each load replaces the content of the one before, so the root's first child holds 10000
  // characters after three rounds, not 30000.
  for (int i = 0; i < 3; ++i) Load(doc, "<r>" + std::string(10000, 'y') + "</r>");
  EXPECT_EQ(std::u16string(doc.GetRoot()->GetFirstChild()->GetText()), std::u16string(10000, u'y'));
}
