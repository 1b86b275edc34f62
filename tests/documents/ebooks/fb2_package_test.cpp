// FictionBook books: pandoc's book (title, authors, cover, binaries, search, import) and small
// books for the description, cover and section-outline rules.

#include "engine/documents/ebooks/fb2_package.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/documents/ebooks/ebook_fixtures.h"

namespace TQ::FB {
namespace {

using Testing::BookStream;
using Testing::EbookFixture;
using Testing::ErrorOf;
using Testing::Narrow;

// Open raises an error for a document of another kind, unlike the EPUB package, so this helper
// suits books that are expected to open.
ISmartPtr<CFBPackage> Opened(ISmartPtr<IStream> stream) {
  ISmartPtr<IPackage> book = CApp::Instance()->GetFactory()->CreateFictionBookPackage();
  book->Open(stream.Get());
  return ISmartPtr<CFBPackage>(static_cast<CFBPackage*>(book.Get()));
}

// The prefix x is bound to the XLink namespace, so cover images in the tests write x:href. The
// body is always present; a book without one has to be written out by hand.
std::string Book(const std::string& info, const std::string& body, const std::string& binaries = "") {
  return "<?xml version='1.0'?><FictionBook xmlns='http://www.gribuser.ru/xml/fictionbook/2.0' "
         "xmlns:x='http://www.w3.org/1999/xlink'><description><title-info>" +
         info + "</title-info></description><body>" + body + "</body>" + binaries + "</FictionBook>";
}

// Looks at direct children only and skips text nodes; the first match wins. The node passed in
// must not be null.
XML::Node* ChildNamed(XML::Node* node, const char16_t* name) {
  for (XML::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && std::u16string_view(child->GetName()) == name) return child;
  return nullptr;
}

// A rich-text document on A4 pages with 15-point margins.
ISmartPtr<XHTML::CRichTextDocument> NewDocument() {
  ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
  // The -1 asks for a single column, so the number of pages depends on the text height alone.
  document->SetPageLayout(a4, -1);
  return document;
}

std::string OutlineOf(Content::CRCOutline& item, int level = 0) {
  std::string out;
  for (uint32_t i = 0; i < item.GetChildCount(); ++i) {
    ISmartPtr<Content::CRCOutline> child = item.GetChild(i);
    // Prints the URI as it stands, such as "#title1". An entry without one gives an empty target,
    // since Narrow accepts null.
    out += std::string(level * 2, ' ') + Narrow(child->GetTitle()) + ">" + Narrow(child->GetURI()) + "\n";
    out += OutlineOf(*child, level + 1);
  }
  return out;
}

TEST(FictionBookPackage, PandocBookOpensWithItsDescriptionCoverAndText) {
  // The stream is kept in a variable because the test parses the same bytes again further down.
  ISmartPtr<IStream> stream = EbookFixture("book.fb2");
  ISmartPtr<CFBPackage> book = Opened(stream);
  ASSERT_EQ(book->GetState(), 1);
  EXPECT_EQ(Narrow(book->GetTitle()), "The Lantern Keeper");
  EXPECT_EQ(Narrow(book->GetAuthors()), "Ada Quill, Bram \xC3\x98strov");
  ISmartPtr<Graphics::IBitmapDataEx> cover = book->GetCover(false, 0);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->GetWidth(), 40u);
  EXPECT_EQ(cover->GetHeight(), 60u);
  // The rendered cover: the first page of the text on an A4 page, the title dark on white.
  ISmartPtr<Graphics::IBitmapDataEx> thumbnail = book->GetCover(true, 200);
  ASSERT_TRUE(thumbnail);
  // 200 * 595.2756 / 841.8898 = 141.4, so the page is 141 pixels wide.
  EXPECT_EQ(thumbnail->GetWidth(), 141u);
  EXPECT_EQ(thumbnail->GetHeight(), 200u);
  uint32_t dark = 0;
  // Searches the top 40 of 200 rows, where the title stands. The limit of 20 dark pixels is low,
  // so the font's exact shape does not matter.
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < thumbnail->GetWidth(); ++x) {
      uint8_t pixel[4] = {};
      thumbnail->ReadBGRA(x, y, 1, 1, pixel, nullptr);
      if (pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128) ++dark;
    }
  EXPECT_GT(dark, 20u);
  EXPECT_TRUE(book->FindText(u"marmalade horizon", 0));
  EXPECT_FALSE(book->FindText(u"Marmalade", SearchMatchCase));
  EXPECT_FALSE(book->FindText(u"iVBORw0KGgo", 0));  // the Base64 of the binaries is no text

  // Binaries by id: the cover and the figure decode to their PNG files.
  XML::Document document;
  // Opening the book has already read the stream, so it must go back to the start before the
  // second parse.
  stream->Rewind();
  document.Load(stream.Get(), false);
  // The reference keeps its leading "#", which FindBinary requires; without it, even an id taken
  // from the book finds nothing.
  ISmartPtr<IStream> coverData = FindBinary(book->GetCoverReference(), document.GetRoot());
  ASSERT_TRUE(coverData);
  EXPECT_EQ(Testing::StreamBytes(coverData.Get()),
            Testing::ReadFileBytes(Testing::EbookFixtures() + "/cover.png"));
  EXPECT_EQ(FindBinary(u"image1", document.GetRoot()), nullptr);  // without "#"
  EXPECT_EQ(FindBinary(u"#none", document.GetRoot()), nullptr);

  // The section outline of the first body, with pandoc's ids. Its chapters open with paragraphs
  // before their subsections, which are in the outline all the same.
  XML::Node* body = ChildNamed(document.GetRoot(), u"body");
  ASSERT_NE(body, nullptr);
  ISmartPtr<Content::CRCOutline> root = MakeRef<Content::CRCOutline>(u"");
  // The counter is passed by reference and numbers the ids made up for titles and sections that
  // have none.
  uint32_t counter = 0;
  // The -1 sets no limit on the depth. The body's title has no id and becomes "title1", while the
  // sections keep the ids that pandoc wrote.
  BuildSectionOutline(body, root.Get(), counter, -1);
  EXPECT_EQ(OutlineOf(*root),
            "The Lantern Keeper>#title1\nFirst Chapter>#first\n  A Nested Section>#a-nested-section\n"
            "    Deeper Still>#deeper-still\nSecond Chapter>#second\n  Another Section>#another-section\n");

  // The import into a rich-text document: the cover page, then the text, with the description's
  // keys; a second import appends to the pages already there.
  ISmartPtr<XHTML::CRichTextDocument> imported = NewDocument();
  const uint32_t added = book->Import(imported.Get(), 0);
  ASSERT_GT(added, 1u);
  EXPECT_EQ(added, imported->GetPageCount());
  const auto& info = imported->GetPageProvider()->GetDocumentInfo();
  EXPECT_EQ(Narrow(info.at(u"Author")), "Ada Quill, Bram \xC3\x98strov");
  EXPECT_EQ(Narrow(info.at(u"Title")), "The Lantern Keeper");
  // Page 0 holds the cover picture alone, so the opening words of the text must not be on it.
  EXPECT_EQ(Narrow(imported->GetPageProvider()->GetPageText(0)).find("Opening"), std::string::npos);
  std::string text;
  for (uint32_t page = 0; page < added; ++page)
    text += Narrow(imported->GetPageProvider()->GetPageText(page));
  EXPECT_NE(text.find("marmalade horizon"), std::string::npos);
  // The return value counts the pages added by this call and not those in the document, hence the
  // same number again while the page count doubles.
  EXPECT_EQ(book->Import(imported.Get(), 0), added);
  EXPECT_EQ(imported->GetPageCount(), 2 * added);
}

TEST(FictionBookPackage, DescriptionAuthorsAndCoverRules) {
  // A null authors value means that the getter must return null and not an empty text. In the
  // second case blanks, tabs and line ends are cut, the empty middle name leaves no double blank,
  // and the author with just a nickname is passed over without a separator.
  struct Case {
    const char* name;
    std::string info;
    const char* authors;
    const char* cover;
  } cases[] = {
      {"last name only", "<author><last-name>Doe</last-name></author>", "Doe", ""},
      {"parts trimmed and joined",
       "<author><first-name> Ann "
       "</first-name><middle-name></middle-name><last-name>\tLee\n</last-name></author>"
       "<author><nickname>z</nickname></author><author><first-name>Bo</first-name></author>",
       "Ann Lee, Bo", ""},
      {"cover through the xlink prefix", "<coverpage><image x:href='#c'/></coverpage>", nullptr, "#c"},
      {"cover without the xlink namespace", "<coverpage><image href='#plain'/></coverpage>", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CFBPackage> book = Opened(BookStream(Book(c.info, "<section><p>t</p></section>")));
    EXPECT_EQ(Narrow(book->GetAuthors()), c.authors ? c.authors : "");
    // Narrow turns null into an empty string, so the line above cannot tell the two apart and null
    // is checked here.
    EXPECT_EQ(book->GetAuthors() == nullptr, c.authors == nullptr);
    EXPECT_EQ(Narrow(book->GetCoverReference()), c.cover);
  }
  // A cover that names no binary: no cover and no cover page.
  ISmartPtr<CFBPackage> book = Opened(BookStream(
      Book("<coverpage><image x:href='#gone'/></coverpage>", "<section><p>only page</p></section>")));
  EXPECT_EQ(book->GetCover(false, 0), nullptr);
  // The temporary document lives until the end of the full expression, so the raw pointer stays
  // valid during the import. The single page is the text.
  EXPECT_EQ(book->Import(NewDocument().Get(), 0), 1u);
  // A book without a body makes no page to draw.
  ISmartPtr<CFBPackage> empty = Opened(
      BookStream("<?xml version='1.0'?><FictionBook><description><title-info><book-title>T</book-title>"
                 "</title-info></description></FictionBook>"));
  // A height of 21 is allowed, so null here comes from the missing body and not from the argument.
  EXPECT_EQ(empty->GetCover(true, 21), nullptr);
  EXPECT_EQ(empty->Import(NewDocument().Get(), 0), 0u);

  ISmartPtr<IPackage> fresh = CApp::Instance()->GetFactory()->CreateFictionBookPackage();
  EXPECT_EQ(ErrorOf([&] { fresh->Open(nullptr); }), ErrorInvalidParam);
  // Nothing was opened after the failed call above, so searching and asking for a cover report the
  // format error.
  EXPECT_EQ(ErrorOf([&] { fresh->FindText(u"x", 0); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { fresh->GetCover(false, 0); }), ErrorInvalidFormat);
  ISmartPtr<IStream> other = BookStream("<?xml version='1.0'?><html><body/></html>");
  // Well-formed XML is not enough: the root element must be that of a FictionBook. After the
  // refusal the state is still 0.
  EXPECT_EQ(ErrorOf([&] { fresh->Open(other.Get()); }), ErrorInvalidFormat);
  EXPECT_EQ(fresh->GetState(), 0);
  // This book is open, so the checks get past the state and report the argument itself.
  EXPECT_EQ(ErrorOf([&] { book->FindText(u"", 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { book->GetCover(true, 20); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { book->Import(nullptr, 0); }), ErrorInvalidParam);
}

TEST(FictionBookPackage, SectionOutlineNamesEverySectionInDocumentOrder) {
  // The body covers a title of two paragraphs, nested sections, a given id with blanks around its
  // title, an empty title with a titled section inside, and a section that follows a loose
  // paragraph.
  ISmartPtr<IStream> stream = BookStream(Book(
      "",
      "<title><p>Book</p><p>Title</p></title><section><title><p>One</p></title><section><title><p>One.A</p>"
      "</title><p>text</p></section></section><section id='given'><title><p> Two </p></title></section>"
      "<section><title/><section><title><p>Under untitled</p></title></section></section><p>a paragraph</p>"
      "<section><title><p>After the paragraph</p></title></section>"));
  XML::Document document;
  document.Load(stream.Get(), false);
  XML::Node* body = ChildNamed(document.GetRoot(), u"body");
  ISmartPtr<Content::CRCOutline> root = MakeRef<Content::CRCOutline>(u"");
  uint32_t counter = 0;
  // The counter moves just when an id is made: "title1", "section2" and "section3", then nothing
  // for the section with the id "given", nothing for the one with the empty title, and "section4"
  // and "section5" for the last two.
  BuildSectionOutline(body, root.Get(), counter, -1);
  EXPECT_EQ(OutlineOf(*root),
            "Book. Title>#title1\nOne>#section2\n  One.A>#section3\nTwo>#given\nUnder untitled>#section4\n"
            "After the paragraph>#section5\n");
  // The ids are written into the tree.
  EXPECT_EQ(Narrow(ChildNamed(body, u"section")->GetAttribute(u"id")), "section2");
  ISmartPtr<Content::CRCOutline> shallow = MakeRef<Content::CRCOutline>(u"");
  // With a limit of 0 just the top level is visited. "Under untitled" lies one level deeper in the
  // tree, although the full outline shows it at the top, so 4 of the 5 top entries are left.
  BuildSectionOutline(body, shallow.Get(), counter, 0);
  EXPECT_EQ(shallow->GetChildCount(), 4u);
  // Child 0 is the book's title and child 1 is "One", whose subsection is cut off by the limit.
  EXPECT_EQ(shallow->GetChild(1)->GetChildCount(), 0u);
}

// The words of the generated book's filler paragraphs: `count` of them, so that sections end at
// different heights of their pages.
std::string Filler(int count) {
  // Every seventh word is "lantern", starting with the first, so the lines vary a little. The text
  // contains none of the section titles, which the page search below depends on.
  std::string text;
  for (int i = 0; i < count; ++i) text += i % 7 == 0 ? "lantern " : "words ";
  return "<p>" + text + "</p>";
}

std::string Section(const std::string& title, int words, const std::string& inner = "") {
  // Inner sections follow the filler, so a subsection's title stands lower than its parent's by
  // the height of that text.
  return "<section><title><p>" + title + "</p></title>" + Filler(words) + inner + "</section>";
}

TEST(FictionBookPackage, ImportedOutlineLeadsToThePagesItsSectionTitlesAreOn) {
  // Many sections of uneven length over several pages, some titles near the foot of a page.
  std::string sections;
  std::string expected = "1 Long Book\n";
  for (int chapter = 1; chapter <= 6; ++chapter) {
    const std::string name = "Chapter " + std::string(1, static_cast<char>('A' + chapter - 1));
    // The lengths vary in opposite directions: chapter A has 130, 230, 120 and 230 words in its
    // four sections, chapter F has 580, 530, 720 and 80. This spreads the titles over many heights
    // on the page.
    sections +=
        Section(name, 90 * chapter + 40,
                Section(name + " part one", 170 + 60 * chapter, Section(name + " detail", 120 * chapter)) +
                    Section(name + " part two", 260 - 30 * chapter));
    expected += "1 " + name + "\n2 " + name + " part one\n3 " + name + " detail\n2 " + name + " part two\n";
  }
  // Each outline line is the level, a blank and the title, with level 1 for the entries directly
  // under the root.
  struct Case {
    const char* name;
    ISmartPtr<IStream> book;
    std::string outline;
    uint32_t minPages;
  } cases[] = {
      {"pandoc", EbookFixture("book.fb2"),
       "1 The Lantern Keeper\n1 First Chapter\n2 A Nested Section\n3 Deeper Still\n1 Second Chapter\n"
       "2 Another Section\n",
       2},
      {"generated", BookStream(Book("", "<title><p>Long Book</p></title>" + sections)), expected, 5},
      // The filler ends at the foot of the first page, so that the inner title opens the second.
      {"title pushed to the next page",
       BookStream(Book("", Section("Top", 781, Section("Inner title", 50, Section("Deep title", 20))))),
       "1 Top\n2 Inner title\n3 Deep title\n", 2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CFBPackage> book = Opened(c.book);
    ISmartPtr<XHTML::CRichTextDocument> document = NewDocument();
    // The flag makes elements with an id into link targets; the outline's "#..." links need them
    // to find a page.
    const uint32_t pages = book->Import(document.Get(), XHTML::LayoutIdAnchors);
    ASSERT_GE(pages, c.minPages);
    Content::CRCDocProvider& store = *document->GetPageProvider();
    std::vector<std::string> texts;
    for (uint32_t page = 0; page < store.GetPageCount(); ++page) {
      std::string text = Narrow(store.GetPageText(page));
      // Line ends become blanks so that a title at the end of its line still matches the search
      // for the title followed by a blank.
      for (char& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
      texts.push_back(text);
    }
    // Before the links are resolved the entries name their sections; after, the pages.
    ISmartPtr<Content::CRCOutline> root = document->GetOutlineRoot();
    // Child 0 is read next, so an empty outline has to stop the test here.
    ASSERT_GT(root->GetChildCount(), 0u);
    EXPECT_EQ(Narrow(root->GetChild(0)->GetURI()).substr(0, 1), "#");
    document->ResolveLinks();
    std::string outline;
    std::vector<std::pair<ISmartPtr<Content::CRCOutline>, int>> stack;
    // Children are pushed last to first, so the stack gives them back in reading order and each
    // entry comes before its own children.
    for (uint32_t i = root->GetChildCount(); i-- > 0;) stack.emplace_back(root->GetChild(i), 1);
    while (!stack.empty()) {
      // The binding holds a copy of the pair, so item stays valid after pop_back removes the
      // original.
      auto [item, level] = stack.back();
      stack.pop_back();
      const std::string title = Narrow(item->GetTitle());
      outline += std::to_string(level) + " " + title + "\n";
      for (uint32_t i = item->GetChildCount(); i-- > 0;) stack.emplace_back(item->GetChild(i), level + 1);
      ASSERT_TRUE(item->IsLocalLink()) << title;
      // Titles are unique in these books: the first page showing one is the page it is on.
      size_t shown = 0;
      // "Chapter A" also matches inside "Chapter A part one", but the chapter's own title comes
      // first in the book, so the first page found is still the right one.
      while (shown < texts.size() && texts[shown].find(title + " ") == std::string::npos &&
             !texts[shown].ends_with(title))
        ++shown;
      ASSERT_LT(shown, texts.size()) << title;
      EXPECT_EQ(item->GetTargetPage(), static_cast<int32_t>(shown)) << title;
    }
    EXPECT_EQ(outline, c.outline);
  }
}

TEST(FictionBookPackage, EntityBombEndsQuickly) {
  const double seconds = Testing::CpuSeconds([&] {
    const int64_t peak = Testing::HeapPeak::Of([&] {
      // Read inside the measured part, so the file's bytes count towards the peak; they are small
      // against the limit.
      ISmartPtr<IStream> stream = EbookFixture("laughs.fb2");
      ISmartPtr<IPackage> book = CApp::Instance()->GetFactory()->CreateFictionBookPackage();
      // ErrorOf gives 0 when no error was raised. A book refused by Open passes the test, and the
      // checks inside apply to one that opens.
      if (ErrorOf([&] { book->Open(stream.Get()); }) == 0) {
        EXPECT_LT(Narrow(book->GetTitle()).size(), size_t{1} << 20);
        // The results of these calls are ignored on purpose: an error is as good an end as
        // success, provided the limits below hold.
        ErrorOf([&] { book->FindText(u"lol", 0); });
        ErrorOf([&] { book->GetCover(true, 64); });
        ISmartPtr<XHTML::CRichTextDocument> document = NewDocument();
        ErrorOf([&] { book->Import(document.Get(), 0); });
        for (uint32_t page = 0; page < document->GetPageCount(); ++page)
          EXPECT_LT(document->GetPageProvider()->GetPageText(page).size(), size_t{1} << 20);
      }
    });
    // The peak limit is 256 MiB, the same as for the EPUB books, and covers parsing, searching,
    // drawing and the import together.
    EXPECT_LT(peak, int64_t{256} << 20);
  });
  EXPECT_LT(seconds, Testing::CpuLimit(2.0));
}

}  // namespace
}  // namespace TQ::FB
