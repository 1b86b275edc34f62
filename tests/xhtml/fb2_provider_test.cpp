/*
 * Runs FictionBook text through the provider and compares what it hands out with expected words,
 * tags, outline entries and image bytes. The Book fixture parses the text, builds a provider over
 * the resulting tree and calls LoadBook, which delivers the body entity and fills the outline; the
 * tests then pull entities one at a time or ask the provider for a binary by its id. Expectations
 * come from pandoc for a converted book and from literals for handwritten ones. The last test
 * feeds input that grows or reaches outside the book and accepts an engine error or a small
 * result.
 */
#include "engine/xhtml/fb2_provider.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/documents/rc_links.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/xhtml_style.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XHTML {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

// Splits at whitespace, so line wrapping and indentation in a program's output drop out of a
// comparison.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

ISmartPtr<IStyle> RootStyle() { return CXHTMLStyle::CreateRootStyle(StyleRootSettings{}, 0); }

// Members are destroyed in reverse order, so the provider goes before the XML tree and the root
// style it was given raw pointers to. Keep xml and root declared above it.
struct Book {
  XML::Document xml;
  ISmartPtr<IStyle> root = RootStyle();
  std::unique_ptr<CFB2Provider> provider;
  ISmartPtr<CEntity> body;
  ISmartPtr<Content::CRCOutline> outline = MakeRef<Content::CRCOutline>(u"");

  explicit Book(const std::string& bytes) {
    xml.LoadFromText(bytes.data(), static_cast<uint32_t>(bytes.size()));
    provider = std::make_unique<CFB2Provider>(xml.GetRoot(), root.Get());
    provider->LoadBook(body, outline.Get());
  }
  // Title and target of every entry, one line each, indented by level.
  std::string Outline() const {
    std::string out;
    // Children are pushed last to first so that the first one is popped first. In the second test
    // "Main part" is written at level 0, then its child "Inner" at level 1, indented by two
    // blanks.
    std::vector<std::pair<ISmartPtr<Content::CRCOutline>, size_t>> stack;
    for (uint32_t i = outline->GetChildCount(); i-- > 0;) stack.emplace_back(outline->GetChild(i), 0);
    while (!stack.empty()) {
      auto [item, level] = stack.back();
      stack.pop_back();
      out += std::string(level * 2, ' ') + Narrow(item->GetTitle()) + ">" + Narrow(item->GetURI()) + "\n";
      for (uint32_t i = item->GetChildCount(); i-- > 0;) stack.emplace_back(item->GetChild(i), level + 1);
    }
    return out;
  }
  // Text entities joined by blanks; the open elements counted by tag.
  std::string Walk(std::string* tags = nullptr) {
    std::string text;
    for (ISmartPtr<CEntity> entity;;) {
      // The entity is both position and result: null asks for the first step, every call replaces
      // it with the entity that follows, and null again ends the walk.
      provider->NextEntity(entity);
      if (!entity) break;
      if (entity->GetKind() == KindText) text += Narrow(entity->GetText()) + " ";
      if (tags && entity->IsOpenContainer()) *tags += std::string(entity->GetTagName().c_str()) + " ";
      // An image does not count as an open container, so it needs this line to show up among the
      // tags.
      if (tags && entity->GetKind() == KindImage) *tags += "image ";
    }
    return text;
  }
};

// A one-pixel PNG.
std::string Png() {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
      0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The bytes include zeros, so the length must be given; built from the pointer alone, the string
  // would end at the first zero.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

TEST(FictionBook, ConvertedBooksWalkWithTheConvertersWordsAndServeTheirImages) {
  Testing::CTempFolder folder("fb2-book");
  ASSERT_TRUE(folder.Ok());
  folder.Write("dot.png", Png());
  const std::string markdown = folder.Write(
      "book.md",
      "# Chapter One\n\nSome *emphasis* and **strong** words, caf\xC3\xA9.\n\n![A dot](dot.png)\n\n"
      "## Section Two\n\nMore text here.\n\n# Chapter Three\n\nThe end.\n");
  const std::string fb2 = folder.File("book.fb2");
  // The resource path lets pandoc find dot.png in the temporary folder instead of the working
  // directory, so that the image ends up inside the book.
  const Testing::ProgramResult made =
      Testing::RunProgram({"pandoc", "--resource-path", folder.Path(), markdown, "-t", "fb2", "-o", fb2});
  ASSERT_EQ(made.status, 0) << made.output;
  const Testing::ProgramResult plain =
      Testing::RunProgram({"pandoc", "-f", "fb2", "-t", "plain", fb2}, false);
  ASSERT_EQ(plain.status, 0);
  // The plain text shows an image by its alternative text in brackets; the walk has no text for it.
  std::string expected = plain.output;
  // Both brackets go with the text between them: an opening one at 5 and a closing one at 9 erase
  // 9 - 5 + 1 = 5 characters.
  for (size_t open; (open = expected.find('[')) != std::string::npos;)
    expected.erase(open, expected.find(']', open) - open + 1);

  Book book(Testing::ReadFileBytes(fb2));
  ASSERT_NE(book.body, nullptr);
  EXPECT_EQ(book.body->GetKind(), KindBody);
  std::string tags;
  EXPECT_EQ(Words(book.Walk(&tags)), Words(expected));
  // Closing entities leave no trace here, so the list proves the order of the opening tags but not
  // how the sections nest.
  EXPECT_EQ(tags, "title p section title p p emphasis strong image section title p p section title p p ");

  // The name needs its leading hash, and the wanted type must fit the type the binary declares; a
  // miss on either count gives null.
  ISmartPtr<IStream> image = book.provider->Load(u"#image1", u"image/*");
  ASSERT_NE(image, nullptr);
  // Both Png() temporaries live until the end of the full expression, so the pointer is still
  // valid while the string is built.
  EXPECT_EQ(ReadStreamAsString(image.Get()), AString(Png().c_str(), Png().size()));
  EXPECT_EQ(book.provider->Load(u"#image1", u"text/css"), nullptr);
  EXPECT_EQ(book.provider->Load(u"image1", u"image/*"), nullptr);
  EXPECT_EQ(Narrow(book.provider->GetDocumentPath()), "\\\\ebooks\\fb2\\book.fb2");
}

TEST(FictionBook, LaterBodiesAndBinariesFollowTheFirstAndTheLast) {
  Book book(
      "<FictionBook xmlns='http://www.gribuser.ru/xml/fictionbook/2.0'><body><p>main</p>"
      "<section><title><p>Main part</p></title><section id='kept'><title><p>Inner</p></title></section>"
      "</section></body>"
      "<body name='notes'><section><title><p>Note</p></title><p>note</p></section></body>"
      "<body><p>more</p></body>"
      "<binary id='a' content-type='image/jpeg'>AAEC</binary><binary id='a' "
      "content-type='image/jpeg'>AwQF</binary>"
      "<binary id='b'>BgcI</binary><binary>CQoL</binary></FictionBook>");
  ASSERT_NE(book.body, nullptr);
  std::vector<std::string> names;
  // LoadBook changes the tree itself: the second and third body elements now carry another name,
  // which tells them from the main one.
  for (XML::Node* child = book.xml.GetRoot()->GetFirstChild(); child; child = child->GetNextSibling())
    names.push_back(Narrow(child->GetName()));
  EXPECT_EQ(names[0], "body");
  EXPECT_EQ(names[1], "bodyex");
  EXPECT_EQ(names[2], "bodyex");
  // Only the main text has an outline; sections without an id get one the layout can mark.
  EXPECT_EQ(book.Outline(), "Main part>#section1\n  Inner>#kept\n");
  // The first child of the body is the paragraph "main", so its sibling is the section that came
  // without an id. The generated id is written into the tree, where it matches the outline's
  // target.
  XML::Node* section = book.xml.GetRoot()->GetFirstChild()->GetFirstChild()->GetNextSibling();
  EXPECT_EQ(Narrow(section->GetAttribute(u"id")), "section1");
  // The walk starts inside the main body; the secondary ones follow it.
  std::string tags;
  EXPECT_EQ(book.Walk(&tags), "main Main part Inner Note note more ");
  EXPECT_EQ(tags, "p section title p section title p bodyex section title p p bodyex p ");

  // The id "a" is used twice and the later binary wins: AwQF decodes to 3, 4, 5, whereas AAEC
  // would give 0, 1, 2.
  ISmartPtr<IStream> later = book.provider->Load(u"#a", u"image/*");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(ReadStreamAsString(later.Get()), AString("\x03\x04\x05", 3));
  // A binary that declares no type is handed out even when a stylesheet is asked for.
  ISmartPtr<IStream> untyped = book.provider->Load(u"#b", u"text/css");
  ASSERT_NE(untyped, nullptr);
  EXPECT_EQ(ReadStreamAsString(untyped.Get()), AString("\x06\x07\x08", 3));
  // The last binary has no id, and an empty name after the hash must not find it.
  EXPECT_EQ(book.provider->Load(u"#", u"image/*"), nullptr);

  // Without a body element LoadBook leaves the entity null, and the walk ends at its first step.
  Book empty("<FictionBook><description/></FictionBook>");
  EXPECT_EQ(empty.body, nullptr);
  EXPECT_EQ(empty.Walk(), "");
}

TEST(FictionBook, HostileBooksStayBounded) {
  // Entities that expand a billion times, and one that names a local file.
  std::string laughs = "<?xml version='1.0'?><!DOCTYPE FictionBook [<!ENTITY a 'lol'>";
  char previous = 'a';
  // Every entity holds ten references to the one before: b stands for ten copies of "lol", c for a
  // hundred, and k, ten steps after a, for 10^10.
  for (char name = 'b'; name <= 'k'; ++name, ++previous) {
    laughs += std::string("<!ENTITY ") + name + " '";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + previous + ";";
    laughs += "'>";
  }
  laughs += "]><FictionBook><body><p>&k;</p></body></FictionBook>";
  std::string external =
      "<?xml version='1.0'?><!DOCTYPE FictionBook [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
      "<FictionBook><body><p>&x;</p></body></FictionBook>";
  for (const std::string* text : {&laughs, &external}) {
    SCOPED_TRACE(text->substr(0, 60));
    try {
      // Parsing, loading and walking all happen inside the try block, so the engine may refuse the
      // text at whichever stage it likes. An exception of another type still fails the test.
      Book book(*text);
      const std::string walked = book.Walk();
      EXPECT_LT(walked.size(), size_t{1} << 20);
      // A Unix password file normally starts with the entry for root, so this text in the walk
      // would mean the external entity had been read.
      EXPECT_EQ(walked.find("root:"), std::string::npos);
    } catch (const CException&) {
      // A clean engine error is as good an answer.
    }
  }

  // A binary whose Base64 text decodes beyond the image budget is not decoded at all.
  XML::Document xml;
  XML::Node* root = xml.CreateRoot(u"FictionBook");
  root->AppendChild(u"body", XML::XmlElement);
  XML::Node* binary = root->AppendChild(u"binary", XML::XmlElement);
  binary->SetAttribute(u"id", u"big");
  // Four characters decode to three bytes, and the division may drop a remainder of up to two
  // bytes, which the extra eight characters (six bytes) more than make up. A budget of 10 would
  // give 3 * 4 + 8 = 20 characters, or 15 bytes.
  binary->AppendText(WString(CFB2Provider::kImageByteBudget / 3 * 4 + 8, u'A').c_str());
  ISmartPtr<IStyle> style = RootStyle();
  CFB2Provider provider(root, style.Get());
  ISmartPtr<CEntity> body;
  provider.LoadBook(body);
  EXPECT_EQ(provider.Load(u"#big", u"image/*"), nullptr);
}

}  // namespace
}  // namespace TQ::XHTML
