/*
 * Checks the HTML parser and its node handles against other programs and against literals.
 * ParseBytes feeds a page through a memory stream, and Walk flattens the tree into element names
 * or text. The element order is compared with html5lib, the visible words with w3m, and decoded
 * code pages with text that iconv has encoded. The remaining tests look at the charset sniffer, at
 * names and attributes seen through the handles, and at a tree a million levels deep that must be
 * parsed, copied and released.
 */
#include "engine/xhtml/css/html_document.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

void ParseBytes(CHtmlDocument& document, const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end, where the parser would find nothing to read. Empty
  // input skips the write and reaches the parser as an empty stream.
  stream->Rewind();
  document.Parse(stream.Get());
}

// Elements in document order, one name a line; with `text`, the text nodes outside head, script
// and style instead.
std::string Walk(CHtmlNode* root, bool text) {
  std::string out;
  // The pending nodes are kept on the heap, so the depth of the tree does not use up the call
  // stack.
  std::vector<CHtmlNode*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    CHtmlNode* node = stack.back();
    stack.pop_back();
    // Kind 1 is an element; whatever else turns up is taken as text. The handles step over
    // comments and templates by themselves, so neither needs a case here.
    if (node->GetKind() == 1) {
      const std::string name = Narrow(node->GetTagName());
      if (!text) out += name + "\n";
      // Leaving before the children are collected drops the whole subtree, so a title inside the
      // head is left out along with it.
      if (text && (name == "head" || name == "script" || name == "style")) continue;
      // The handles offer a way forward to the next sibling, so the children are gathered first
      // and then pushed backwards; the first child is popped first and document order holds.
      std::vector<CHtmlNode*> children;
      for (CHtmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        children.push_back(child);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    } else if (text) {
      // The blank keeps neighbouring text nodes apart, so "line" and "break" on either side of a
      // br stay two words. It also splits a word that has a tag in its middle, so pages compared
      // by words need their tags at word boundaries.
      out += Narrow(node->GetText()) + " ";
    }
  }
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Awkward markup the tree builder repairs; the element order must be the one the reference parser
// of the python library builds.
const char* const kRepairs[] = {
    "<p>one<p>two<div>three</p>four",
    "<b><i>misnested</b> tags</i> here",
    "<table><tr><td>implied body</td></tr><tr><td>x</table>",
    "<title>t</title>no body tag <span>s</span>",
    "</div></span>stray end tags<br></br><p>p</p></p>",
    "<ul><li>a<li>b</ul><dl><dt>t<dd>d</dl>",
    "&amp;&lt;&eacute;&#x263A;&nosuchentity; <a href=x>link</a>",
    "<template><p>hidden</p></template><p>after</p>",
    "<table><caption>c</caption><col><tbody><tr><th>h<td>d</tbody></table><p>x",
    "<select><option>a<option>b</select><form><input><button>b</button></form>",
    "<h1>a<h2>b</h1>c</h2><pre>\nkeep</pre>",
    "<svg><circle r=1/></svg><math><mi>x</mi></math><p>end",
};

TEST(HtmlDocument, TreeHasTheElementOrderOfTheReferenceParser) {
  // The script cuts the namespace off a tag, so an svg element is reported by its bare name. It
  // skips comments, whose tag is not a string, and whole templates, because the handles do not
  // show those either.
  const std::string script =
      "import sys, html5lib\n"
      "def walk(e, out):\n"
      "    tag = e.tag.split('}')[-1] if isinstance(e.tag, str) else None\n"
      "    if tag is None or tag == 'template': return\n"
      "    out.append(tag)\n"
      "    for c in e: walk(c, out)\n"
      "for page in sys.argv[1:]:\n"
      "    out = []\n"
      "    walk(html5lib.parse(page), out)\n"
      "    print(''.join(t + '\\\\n' for t in out).replace('\\n', '|'))\n";
  // After -c and the script come the pages as arguments, so one Python process parses the whole
  // table and prints one line per page in table order.
  std::vector<std::string> args = {"/usr/bin/python3", "-c", script};
  for (const char* page : kRepairs) args.push_back(page);
  const Testing::ProgramResult peer = Testing::RunProgram(args);
  ASSERT_EQ(peer.status, 0) << peer.output;
  std::istringstream lines(peer.output);
  for (const char* page : kRepairs) {
    SCOPED_TRACE(page);
    std::string expected;
    // Lines and pages are matched by position alone, so a short output has to stop the test here.
    ASSERT_TRUE(std::getline(lines, expected));
    // The script ends every name with a backslash and the letter n, two characters, to keep a page
    // on one line. Here they become the real line breaks that Walk writes; the replacement holds
    // no backslash, so searching on from the same place moves forward.
    for (size_t at = 0; (at = expected.find("\\n", at)) != std::string::npos;) expected.replace(at, 2, "\n");
    CHtmlDocument document;
    ParseBytes(document, page);
    // For the table with two rows the order is html, head, body, table, tbody, tr, td, tr, td: the
    // parser adds the first three and the tbody, and closes the first cell and row before the
    // second.
    EXPECT_EQ(Walk(document.GetRoot(), false), expected);
  }
}

TEST(HtmlDocument, TextHasTheWordsATextBrowserShows) {
  const char* const pages[] = {
      "<p>Plain words in a paragraph.</p>",
      "<h1>Title</h1><p>First <b>bold</b> and <i>italic</i> text.</p>",
      "<div>caf&eacute; &amp; cr&egrave;me &lt;br&gt;</div>",
      "<p>line<br>break</p><p>next   spaced\twords</p>",
      "<head><title>ignored</title><style>p{color:red}</style></head><p>body only</p>",
      "<p>one<p>two<div>three</div>",
      "<span>\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9</span> "
      "<span>\xE6\x97\xA5\xE6\x9C\xAC</span>",
      "<blockquote>quoted <a href=\"x.html\">link text</a> here</blockquote>",
      "<table><tr><td>cell</td></tr></table><p>after table</p>",
      "<script>var hidden = 1;</script><p>shown <em>emphasis</em></p>",
  };
  Testing::CTempFolder folder("html-text");
  ASSERT_TRUE(folder.Ok());
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    // Declaring UTF-8 keeps code page detection out of this test. The meta element opens the head
    // by itself, so a head tag in the page is ignored, while its title and style still land in the
    // head.
    const std::string html = std::string("<html><meta charset=utf-8>") + page;
    const std::string path = folder.Write("page.html", html);
    // The type and both character sets are spelled out so that w3m's output does not depend on the
    // file name or the locale.
    const Testing::ProgramResult peer =
        Testing::RunProgram({"w3m", "-dump", "-T", "text/html", "-I", "UTF-8", "-O", "UTF-8", path}, false);
    ASSERT_EQ(peer.status, 0);
    CHtmlDocument document;
    ParseBytes(document, html);
    // The browser lays out paragraphs and tables with blanks and line breaks of its own, so the
    // words are compared and not the spacing.
    EXPECT_EQ(Words(Walk(document.GetRoot(), true)), Words(peer.output));
  }
}

// The body text of a page as the handles decode it.
std::string BodyText(const std::string& bytes) {
  CHtmlDocument document;
  ParseBytes(document, bytes);
  return Walk(document.GetRoot(), true);
}

TEST(HtmlDocument, CodePagesDecodeAsTheConverterDoes) {
  // Detection needs a few sentences to tell one Cyrillic code page from another.
  const std::string russian =
      "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 "
      "\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
      "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 "
      "\xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85 "
      "\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA, \xD0\xB4\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9 "
      "\xD1\x87\xD0\xB0\xD1\x8E. \xD0\x92 \xD1\x87\xD0\xB0\xD1\x89\xD0\xB0\xD1\x85 \xD1\x8E\xD0\xB3\xD0\xB0 "
      "\xD0\xB6\xD0\xB8\xD0\xBB \xD0\xB1\xD1\x8B \xD1\x86\xD0\xB8\xD1\x82\xD1\x80\xD1\x83\xD1\x81? "
      "\xD0\x94\xD0\xB0,"
      " \xD0\xBD\xD0\xBE \xD1\x84\xD0\xB0\xD0\xBB\xD1\x8C\xD1\x88\xD0\xB8\xD0\xB2\xD1\x8B\xD0\xB9 "
      "\xD1\x8D\xD0\xBA\xD0\xB7\xD0\xB5\xD0\xBC\xD0\xBF\xD0\xBB\xD1\x8F\xD1\x80!"
      " \xD0\xA8\xD0\xB8\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0\xD1\x8F "
      "\xD1\x8D\xD0\xBB\xD0\xB5\xD0\xBA\xD1\x82\xD1\x80\xD0\xB8\xD1\x84\xD0\xB8\xD0\xBA\xD0\xB0\xD1\x86\xD0"
      "\xB8\xD1\x8F "
      "\xD1\x8E\xD0\xB6\xD0\xBD\xD1\x8B\xD1\x85 "
      "\xD0\xB3\xD1\x83\xD0\xB1\xD0\xB5\xD1\x80\xD0\xBD\xD0\xB8\xD0\xB9 "
      "\xD0\xB4\xD0\xB0\xD1\x81\xD1\x82 \xD0\xBC\xD0\xBE\xD1\x89\xD0\xBD\xD1\x8B\xD0\xB9 "
      "\xD1\x82\xD0\xBE\xD0\xBB\xD1\x87\xD0\xBE\xD0\xBA "
      "\xD0\xBF\xD0\xBE\xD0\xB4\xD1\x8A\xD1\x91\xD0\xBC\xD1\x83 "
      "\xD1\x81\xD0\xB5\xD0\xBB\xD1\x8C\xD1\x81\xD0\xBA\xD0\xBE\xD0\xB3\xD0\xBE "
      "\xD1\x85\xD0\xBE\xD0\xB7\xD1\x8F\xD0\xB9\xD1\x81\xD1\x82\xD0\xB2\xD0\xB0. "
      "\xD0\x9B\xD1\x8E\xD0\xB1\xD1\x8F,"
      " \xD1\x81\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD1\x89\xD0\xB8\xD0\xBF\xD1\x86\xD1\x8B, \xE2\x80\x94 "
      "\xD0\xB2\xD0\xB7\xD0\xB4\xD0\xBE\xD1\x85\xD0\xBD\xD1\x91\xD1\x82 \xD0\xBC\xD1\x8D\xD1\x80, "
      "\xE2\x80\x94 "
      "\xD0\xBA\xD0\xB0\xD0\xB9\xD1\x84 \xD0\xB6\xD0\xB3\xD1\x83\xD1\x87.";
  const std::string japanese =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99\xE3"
      "\x80\x82\xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81"
      "\x99\xE3\x80\x82\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAB\xE4\xBD\x8F\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x84"
      "\xE3\x81\xBE\xE3\x81\x99";
  // One page to encode: the target code page in iconv's spelling, the declaration placed in the
  // head, and the body text in UTF-8.
  struct Case {
    const char* iconvName;
    const char* meta;  // empty: no declaration
    std::string text;
  };
  // Most encodings come with and without a declaration, to try both the declared name and the
  // detection. iconv puts a byte order mark in front of UTF-16 but not of UTF-16LE, so the last
  // page has neither a mark nor a declaration and must be recognised from its bytes.
  const Case cases[] = {
      {"WINDOWS-1251", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1251\">",
       russian},
      {"WINDOWS-1251", "", russian},
      {"SHIFT_JIS", "<meta charset=\"shift_jis\">", japanese},
      {"SHIFT_JIS", "", japanese},
      {"UTF-16", "<meta charset=utf-16>", russian + " " + japanese},
      {"UTF-16", "", russian + " " + japanese},
      {"UTF-16LE", "", russian + " " + japanese},
  };
  Testing::CTempFolder folder("html-codepage");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.iconvName) + " " + c.meta);
    const std::string page =
        std::string("<html><head>") + c.meta + "</head><body><p>" + c.text + "</p></body></html>";
    // iconv fails on a character the target code page lacks, so a zero status shows that the text
    // could be encoded. UTF-16 output contains zero bytes, which is why it is passed on as a sized
    // string.
    const Testing::ProgramResult encoded = Testing::RunProgram(
        {"iconv", "-f", "UTF-8", "-t", c.iconvName, folder.Write("utf8.html", page)}, false);
    ASSERT_EQ(encoded.status, 0);
    // The way back is a check on the test itself: if the encoded page did not give the text again,
    // a mismatch below would say nothing about the parser.
    const Testing::ProgramResult decoded = Testing::RunProgram(
        {"iconv", "-f", c.iconvName, "-t", "UTF-8", folder.Write("encoded.html", encoded.output)}, false);
    ASSERT_EQ(decoded.status, 0);
    ASSERT_NE(decoded.output.find(c.text), std::string::npos);
    EXPECT_EQ(Words(BodyText(encoded.output)), Words(c.text));
  }
  // A UTF-8 mark is skipped and the rest read as UTF-8 whatever the page declares.
  EXPECT_EQ(BodyText("\xEF\xBB\xBF<meta charset=windows-1251><p>" + russian), russian + " ");
}

TEST(HtmlDocument, SniffsDeclaredCharsets) {
  struct Case {
    const char* text;
    uint32_t codePage;
  };
  // Names match in any case, with or without quotes and with blanks around the equals sign. A meta
  // element without a usable charset does not end the search, as the cp866 and utf-8 rows show.
  // The result is 0 for an unfinished tag, for a charset on another element, and also for
  // iso-8859-1, so a caller cannot tell that declaration from none.
  const Case cases[] = {
      {"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=Windows-1251'>", 1251},
      {"<meta charset=\"windows-1258\">", 1258},
      {"<meta charset = 'KOI8-R' >", 20866},
      {"<meta charset=iso-8859-1>", 0},
      {"<meta name=charset content=x><meta charset=cp866>", 866},
      {"<meta charset><meta charset=utf-8>", 65001},
      {"<meta charset=utf-8", 0},
      {"<p charset=utf-8>", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CHtmlDocument::SniffCharset(c.text), c.codePage);
  }
}

TEST(HtmlDocument, HandlesReportNamesTextAndAttributes) {
  CHtmlDocument document;
  ParseBytes(document,
             "<body><My-Widget>w</My-Widget><svg:rect></svg:rect><!-- note -->"
             "<a HREF=\"x.html\" Data-Name=\"\xC3\xA9\">a\tb</a>\n\t<template>t</template><p>q</p></body>");
  CHtmlNode* html = document.GetRoot();
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(Narrow(html->GetTagName()), "html");
  // The parser creates a head even though the page has none, so the body is the second child of
  // html.
  CHtmlNode* body = html->FirstChild()->NextSibling();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Narrow(body->GetTagName()), "body");
  // For a name outside the parser's tag table the handle goes back to the source spelling:
  // capitals stay, and the name ends at the dash but not at a colon. The raw name is null for such
  // an element, so callers must check it.
  CHtmlNode* widget = body->FirstChild();
  EXPECT_EQ(Narrow(widget->GetTagName()), "My");
  EXPECT_EQ(widget->GetTagNameRaw(), nullptr);
  CHtmlNode* rect = widget->NextSibling();
  EXPECT_EQ(Narrow(rect->GetTagName()), "svg:rect");
  CHtmlNode* link = rect->NextSibling();  // the comment is skipped
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Narrow(link->GetTagName()), "a");
  EXPECT_STREQ(link->GetTagNameRaw(), "a");
  // The parser stores attribute names in lower case and the lookup is exact, so a name in capitals
  // finds nothing. GetAttribute then returns an empty string; HasAttribute tells a missing
  // attribute from an empty one.
  EXPECT_EQ(Narrow(link->GetAttribute(u"href")), "x.html");
  EXPECT_EQ(Narrow(link->GetAttribute(u"HREF")), "");
  EXPECT_FALSE(link->HasAttribute(u"HREF"));
  EXPECT_EQ(Narrow(link->GetAttribute(u"data-name")), "\xC3\xA9");
  // The offset counts into the text the document keeps, and it points at the opening bracket of
  // the tag, not at its name.
  EXPECT_EQ(document.GetText().compare(link->GetSourceOffset(), 3, "<a "), 0);
  // A tab inside ordinary text is kept, whereas the node made of nothing but whitespace, a line
  // break and a tab, reads as two blanks below.
  EXPECT_EQ(Narrow(link->FirstChild()->GetText()), "a\tb");
  EXPECT_EQ(link->FirstChild()->GetKind(), 2u);
  CHtmlNode* blanks = link->NextSibling();
  ASSERT_NE(blanks, nullptr);
  EXPECT_EQ(blanks->GetKind(), 2u);
  EXPECT_EQ(Narrow(blanks->GetText()), "  ");
  CHtmlNode* p = blanks->NextSibling();  // the template is skipped
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Narrow(p->GetTagName()), "p");
  EXPECT_EQ(p->NextSibling(), nullptr);

  XML::Document xml;
  XML::Node* root = xml.CreateRoot(u"x");
  // The copy is written into the given node and not below it: the node created as "x" takes over
  // the element's name and attributes and receives its children.
  link->ToXmlNode(root);
  EXPECT_EQ(Narrow(root->GetName()), "a");
  EXPECT_EQ(Narrow(root->GetAttribute(u"data-name")), "\xC3\xA9");
  EXPECT_EQ(Narrow(root->GetFirstChild()->GetText()), "a\tb");
}

// Names are compared whole and as UTF-8, whether the wanted name is ASCII or not.
TEST(HtmlDocument, FindsAttributesByTheirWholeName) {
  CHtmlDocument document;
  ParseBytes(document,
             "<body><a href=\"x\" hrefx=\"y\" \xC3\xA9t\xC3\xA9=\"z\" data-\xE2\x82\xAC=\"w\">a</a></body>");
  CHtmlNode* link = document.GetRoot()->FirstChild()->NextSibling()->FirstChild();
  ASSERT_NE(link, nullptr);
  // The lookups below mean something only on the right element, so the test stops if the path led
  // elsewhere.
  ASSERT_EQ(Narrow(link->GetTagName()), "a");
  struct Case {
    const char16_t* name;
    const char* value;  // null when absent
  };
  // "hre" and "hrefxy" fail a comparison that stops at the shorter name, and the accented names
  // fail one that does not convert the wanted name to UTF-8 first. The empty name must match
  // nothing.
  const Case cases[] = {
      {u"href", "x"},          {u"hrefx", "y"},       {u"hre", nullptr},     {u"hrefxy", nullptr},
      {u"\u00e9t\u00e9", "z"}, {u"\u00e9t", nullptr}, {u"data-\u20ac", "w"}, {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    // The value points to UTF-8 text and null means the attribute is absent, so it must be checked
    // before it is read as a string.
    const char* value = link->FindAttribute(c.name);
    if (c.value) {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    } else {
      EXPECT_EQ(value, nullptr);
    }
    EXPECT_EQ(link->HasAttribute(c.name), c.value != nullptr);
  }
}

TEST(HtmlDocument, DeepPagesParseCopyAndRelease) {
  // A step that used one call frame per level would probably run out of stack at this depth, be it
  // parsing, copying or releasing.
  constexpr size_t kDepth = 1000000;
  std::string page = "<html><body>";
  // Six characters per span tag, and 32 to cover the 16 of the opening tags and the word at the
  // end.
  page.reserve(kDepth * 6 + 32);
  for (size_t i = 0; i < kDepth; ++i) page += "<span>";
  page += "leaf";
  CHtmlDocument document;
  ParseBytes(document, page);
  CHtmlNode* node = document.GetRoot()->FirstChild()->NextSibling();
  size_t depth = 0;
  // The spans are left open, so every one lies inside the one before. The loop counts the body and
  // the spans and stops at the text node, hence one more than the number of spans.
  while (node && node->GetKind() == 1) {
    node = node->FirstChild();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth + 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Narrow(node->GetText()), "leaf");

  XML::Document xml;
  XML::Node* root = xml.CreateRoot(u"x");
  document.GetRoot()->ToXmlNode(root);
  XML::Node* leaf = root;
  size_t copied = 0;
  // The way down follows the last child because the first child of html is the empty head. The
  // start node is not counted, as it already stands for html.
  while (leaf->GetType() == XML::XmlElement && leaf->GetLastChild()) {
    leaf = leaf->GetLastChild();
    ++copied;
  }
  EXPECT_EQ(copied, kDepth + 2);  // body, the spans and the text
  // Clearing must leave the document without a root but ready for another page. Even an empty page
  // then gets an html element, so after a parse the root is not null.
  document.Clear();
  EXPECT_EQ(document.GetRoot(), nullptr);
  ParseBytes(document, "");
  ASSERT_NE(document.GetRoot(), nullptr);
  EXPECT_EQ(Narrow(document.GetRoot()->GetTagName()), "html");
}

}  // namespace
}  // namespace TQ
