// EPUB books: pandoc's EPUB 2 and 3 books (metadata, cover, outline, search), small books built
// here for the container, metadata, spine and table-of-contents rules, and hostile books that
// must end quickly, in bounded memory, without reading anything outside the archive.

#include "engine/documents/ebooks/epub_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/documents/ebooks/ebook_fixtures.h"

namespace TQ::OCF {
namespace {

using Testing::CSpyLoader;
using Testing::EbookFixture;
using Testing::ErrorOf;
using Testing::Narrow;
using Testing::ZipOf;

// The path here must match the entry name that Book() gives the package document, or the book
// would no longer open through its container.
constexpr char kContainer[] =
    "<?xml version='1.0'?><container version='1.0' xmlns='urn:oasis:names:tc:opendocument:xmlns:container'>"
    "<rootfiles><rootfile full-path='OPS/book.opf' media-type='application/oebps-package+xml'/></rootfiles>"
    "</container>";

// The spine is passed as a whole element because some tests put a toc attribute on it; rest lands
// after it, which is where the guide goes.
std::string Opf(const std::string& metadata, const std::string& manifest, const std::string& spine,
                const std::string& rest = "") {
  return "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='2.0' "
         "xmlns:dc='http://purl.org/dc/elements/1.1/'><metadata>" +
         metadata + "</metadata><manifest>" + manifest + "</manifest>" + spine + rest + "</package>";
}

std::string Page(const std::string& body) {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>" + body +
         "</body></html>";
}

// The extra text is pasted straight after an attribute, so it must start with a blank. The media
// type is fixed to XHTML; images, stylesheets and the like need an item written by hand.
std::string Item(const std::string& id, const std::string& href, const std::string& extra = "") {
  return "<item id='" + id + "' href='" + href + "' media-type='application/xhtml+xml'" + extra + "/>";
}

// A book that cannot be read is reported through GetState and not by an error, so callers check
// the state before they rely on the result. The cast holds because the factory call makes this
// package class.
ISmartPtr<COCFPackage> Opened(ISmartPtr<IStream> stream) {
  ISmartPtr<IPackage> book = CApp::Instance()->GetFactory()->CreateEPUBPackage();
  book->Open(stream.Get());
  return ISmartPtr<COCFPackage>(static_cast<COCFPackage*>(book.Get()));
}

// A book with the usual container, the package document and the content documents under OPS/.
ISmartPtr<COCFPackage> Book(const std::string& opf,
                            std::vector<std::pair<std::string, std::string>> files = {}) {
  // The mimetype entry comes first, as the container format asks, and ZipOf keeps this order.
  std::vector<std::pair<std::string, std::string>> entries{
      {"mimetype", "application/epub+zip"}, {"META-INF/container.xml", kContainer}, {"OPS/book.opf", opf}};
  // Names are given relative to the package document: "text/a.xhtml" is stored as
  // "OPS/text/a.xhtml", which is what the manifest's "text/a.xhtml" resolves to.
  for (auto& file : files) entries.emplace_back("OPS/" + file.first, file.second);
  return Opened(ZipOf(entries));
}

// The outline as "title>target" lines, two blanks deeper per level.
std::string OutlineOf(Content::CRCOutline& item, int level = 0) {
  // Walks depth first, so a parent's line stands directly above those of its children. The item
  // passed in is not printed, which suits the untitled root.
  std::string out;
  for (uint32_t i = 0; i < item.GetChildCount(); ++i) {
    ISmartPtr<Content::CRCOutline> child = item.GetChild(i);
    // An entry without a link, or one already resolved to a page, prints an empty target. The text
    // therefore has to be taken before ResolveLinks runs.
    std::string target = child->GetLink() && !child->IsLocalLink() ? Narrow(child->GetURI()) : "";
    out += std::string(level * 2, ' ') + Narrow(child->GetTitle()) + ">" + target + "\n";
    out += OutlineOf(*child, level + 1);
  }
  return out;
}

// A book imported into a rich-text document on A4 pages with 15-point margins, elements with an
// id taken as link targets.
struct Imported {
  ISmartPtr<XHTML::CRichTextDocument> document = MakeRef<XHTML::CRichTextDocument>();
  uint32_t added = 0;
  std::string outline;

  Content::CRCDocProvider& Pages() { return *document->GetPageProvider(); }
  // A key that was not set reads as an empty string, so a test cannot tell it from a key set to
  // nothing.
  std::string Info(const char16_t* key) {
    const auto& info = Pages().GetDocumentInfo();
    auto found = info.find(key);
    return found == info.end() ? "" : Narrow(found->second);
  }
};

void Import(COCFPackage& book, Imported& out, ILoadProvider* outer = nullptr, uint32_t flags = 0) {
  // A4 in points: 210 mm / 25.4 * 72 = 595.2756 wide and 297 mm / 25.4 * 72 = 841.8898 high.
  const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
  // A column gap of -1 asks for a single column.
  out.document->SetPageLayout(a4, -1);
  out.document->SetLoader(outer);
  out.added = book.Import(out.document.Get(), flags | XHTML::LayoutIdAnchors);
  // The book acts as the document's loader during the import, so this checks that the caller's
  // loader is back in place afterwards, null included.
  EXPECT_EQ(out.document->GetLoader(), outer);
  // Taken while the entries still name their targets by path; after ResolveLinks they hold page
  // numbers and OutlineOf would print no target.
  out.outline = OutlineOf(*out.document->GetOutlineRoot());
}

// Both EPUB versions of the same text must give identical results, although version 2 keeps its
// contents in an NCX file and version 3 also has a navigation document.
TEST(EpubPackage, PandocBooksOpenWithTheirMetadataCoverAndOutline) {
  for (const char* name : {"book2.epub", "book3.epub"}) {
    SCOPED_TRACE(name);
    ISmartPtr<COCFPackage> book = Opened(EbookFixture(name));
    // State 1 means the package document was reached through the container; 2 means it had to be
    // searched for, and 0 that none was found.
    ASSERT_EQ(book->GetState(), 1);
    EXPECT_EQ(Narrow(book->GetTitle()), "The Lantern Keeper");
    EXPECT_EQ(Narrow(book->GetAuthors()), "Ada Quill, Bram \xC3\x98strov");
    EXPECT_EQ(Narrow(book->GetMetadata(MetaLanguage)), "en-GB");
    EXPECT_EQ(Narrow(book->GetCoverPath()), "\\\\tq\\epub\\EPUB\\media\\cover.png");

    ISmartPtr<Graphics::IBitmapDataEx> cover = book->GetCover(false, 0);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->GetWidth(), 40u);
    EXPECT_EQ(cover->GetHeight(), 60u);
    uint8_t bgra[4] = {};
    // The bytes come in the order blue, green, red, alpha, so index 2 is red and index 1 green.
    cover->ReadBGRA(5, 5, 1, 1, bgra, nullptr);
    EXPECT_EQ(bgra[2], 200);
    EXPECT_EQ(bgra[1], 30);

    // The first page of the spine drawn small, on an A4 page.
    ISmartPtr<Graphics::IBitmapDataEx> thumbnail = book->GetCover(true, 100);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetHeight(), 100u);
    // The width follows the A4 shape: 100 * 595.2756 / 841.8898 = 70.7, rounded to 71.
    EXPECT_EQ(thumbnail->GetWidth(), 71u);

    EXPECT_TRUE(book->FindText(u"marmalade horizon", 0));
    EXPECT_TRUE(book->FindText(u"MARMALADE", 0));
    EXPECT_FALSE(book->FindText(u"MARMALADE", SearchMatchCase));
    // The word in the book is "marmalade", so its first eight letters match as plain text but not
    // as a whole word.
    EXPECT_FALSE(book->FindText(u"marmalad", SearchWholeWords));
    EXPECT_TRUE(book->FindText(u"harbour\\s+lights", SearchRegex));
    EXPECT_FALSE(book->FindText(u"lighthouse", 0));

    CSpyLoader spy;
    Imported imported;
    Import(*book, imported, &spy);
    EXPECT_GT(imported.added, 0u);
    // The spine's cover document shows the cover image, so the separate cover page goes.
    EXPECT_EQ(imported.added, imported.document->GetPageCount());
    EXPECT_EQ(imported.outline,
              "The Lantern Keeper>\\\\tq\\epub\\EPUB\\text\\title_page.xhtml\n"
              "First Chapter>\\\\tq\\epub\\EPUB\\text\\ch001.xhtml#first\n"
              "  A Nested Section>\\\\tq\\epub\\EPUB\\text\\ch001.xhtml#a-nested-section\n"
              "    Deeper Still>\\\\tq\\epub\\EPUB\\text\\ch001.xhtml#deeper-still\n"
              "Second Chapter>\\\\tq\\epub\\EPUB\\text\\ch002.xhtml#second\n"
              "  Another Section>\\\\tq\\epub\\EPUB\\text\\ch002.xhtml#another-section\n");
    // The spy answers nothing, so a request here would mean that a picture or stylesheet was
    // looked for outside the archive instead of in it.
    EXPECT_TRUE(spy.requests.empty());
    // Every entry leads to a page of its document, in reading order.
    imported.document->ResolveLinks();
    std::vector<int32_t> pages;
    // The lambda gets itself as an argument because it cannot name itself while it is being
    // defined. An unresolved entry is recorded as -1, which then fails either the order check or
    // the check that the first page is at least 0.
    const auto collect = [&](const auto& self, Content::CRCOutline& item) -> void {
      for (uint32_t i = 0; i < item.GetChildCount(); ++i) {
        ISmartPtr<Content::CRCOutline> child = item.GetChild(i);
        pages.push_back(child->IsLocalLink() ? child->GetTargetPage() : -1);
        self(self, *child);
      }
    };
    collect(collect, *imported.document->GetOutlineRoot());
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
    EXPECT_GE(pages.front(), 0);
    EXPECT_LT(pages.back(), static_cast<int32_t>(imported.added));
    // Sorting allows equal pages, so this adds that the second chapter (index 4) starts on a later
    // page than the first (index 1).
    EXPECT_LT(pages[1], pages[4]);
    EXPECT_EQ(imported.Info(u"Title"), "The Lantern Keeper");
    EXPECT_EQ(imported.Info(u"Author"), "Ada Quill, Bram \xC3\x98strov");
    EXPECT_EQ(imported.Info(u"Language"), "en-GB");
  }
}

TEST(EpubPackage, OpensThroughTheContainerOrBySearchingForThePackageDocument) {
  const std::string opf =
      Opf("<dc:title>T</dc:title>", Item("c", "c.xhtml"), "<spine><itemref idref='c'/></spine>");
  // Both rootfile elements name the same document and differ in media type alone. The expected
  // state 2 shows that a first element of the wrong type sends the search to the archive's names
  // and that the second element is not tried.
  const std::string wrongFirst =
      "<?xml version='1.0'?><container xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
      "<rootfile full-path='OPS/book.opf' media-type='text/xml'/>"
      "<rootfile full-path='OPS/book.opf' "
      "media-type='application/oebps-package+xml'/></rootfiles></container>";
  // The state is 1 for a book opened by its container, 2 for one found by its file name and 0 for
  // none. The capitals case also shows that the search accepts the ending .OPF.
  struct Case {
    const char* name;
    std::string mimetype;
    std::string container;
    std::string opfName;
    int state;
  } cases[] = {
      {"plain", "application/epub+zip", kContainer, "OPS/book.opf", 1},
      {"line end after the type", "application/epub+zip\r\n", kContainer, "OPS/book.opf", 1},
      {"blanks around the type", "  application/epub+zip ", kContainer, "OPS/book.opf", 1},
      {"type in capitals: found by search", "APPLICATION/EPUB+ZIP", kContainer, "OPS/BOOK.OPF", 2},
      {"first rootfile of another type", "application/epub+zip", wrongFirst, "OPS/book.opf", 2},
      {"no package document at all", "application/epub+zip", kContainer, "OPS/book.xml", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<COCFPackage> book = Opened(ZipOf({{"mimetype", c.mimetype},
                                                {"META-INF/container.xml", c.container},
                                                {c.opfName, opf},
                                                {"OPS/c.xhtml", Page("<p>x</p>")}}));
    EXPECT_EQ(book->GetState(), c.state);
    if (c.state == 0) {
      Imported imported;
      EXPECT_EQ(ErrorOf([&] { book->Import(imported.document.Get(), 0); }), ErrorInvalidFormat);
      // The empty search text is itself invalid, yet the error concerns the format: the state is
      // checked before the arguments. The same call on an open book below gives ErrorInvalidParam.
      EXPECT_EQ(ErrorOf([&] { book->FindText(u"", 0); }), ErrorInvalidFormat);
      EXPECT_EQ(ErrorOf([&] { book->GetCover(false, 0); }), ErrorInvalidFormat);
      // The getters raise no error on a book that did not open; they return null.
      EXPECT_EQ(book->GetTitle(), nullptr);
    } else {
      EXPECT_EQ(Narrow(book->GetTitle()), "T");
    }
  }
  // Not a ZIP file at all: still no error, and it may be opened again.
  ISmartPtr<IPackage> book = CApp::Instance()->GetFactory()->CreateEPUBPackage();
  ISmartPtr<IStream> junk = Testing::BookStream("not a zip file");
  book->Open(junk.Get());
  EXPECT_EQ(book->GetState(), 0);
  EXPECT_EQ(ErrorOf([&] { book->Import(nullptr, 0); }), ErrorInvalidFormat);
  // No mimetype and no container here, just a package document at the top of the archive, so the
  // search has to find it and the state becomes 2.
  ISmartPtr<IStream> good = ZipOf({{"a.opf", opf}});
  book->Open(good.Get());
  EXPECT_EQ(book->GetState(), 2);
  // A failed Open may be repeated, but once a book is open a further call is refused.
  EXPECT_EQ(ErrorOf([&] { book->Open(good.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { book->FindText(u"", 0); }), ErrorInvalidParam);
  // A height of 20 is refused; the next test draws at 21, so that is the smallest height accepted.
  EXPECT_EQ(ErrorOf([&] { book->GetCover(true, 20); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { book->Import(nullptr, 0); }), ErrorInvalidParam);
}

TEST(EpubPackage, TheRenderedCoverIsTheFirstLinearDocumentWithItsOwnResources) {
  const std::string cover = Testing::ReadFileBytes(Testing::EbookFixtures() + "/cover.png");
  // The picture is 300 by 450 points. At a height of 100 pixels the scale is 100 / 841.89 = 0.119,
  // so it covers about 36 by 53 pixels, or 1900, well over the 500 asked for. The src climbs out
  // of text/, so it resolves only against the document's own folder.
  const std::string picture = Page("<p><img src='../pics/red.png' style='width:300pt;height:450pt'/></p>");
  // The red count is a lower bound that must be exceeded when it is not 0, and otherwise says that
  // no red pixel may appear.
  struct Case {
    const char* name;
    std::string spine;
    bool drawn;
    uint32_t red;
  } cases[] = {
      {"the first document, its image beside its folder", "<itemref idref='a'/><itemref idref='b'/>", true,
       500},
      {"a non-linear document is passed over", "<itemref idref='b' linear='no'/><itemref idref='a'/>", true,
       500},
      {"only the first document is tried", "<itemref idref='gone'/><itemref idref='a'/>", false, 0},
      {"a text page has no red", "<itemref idref='b'/><itemref idref='a'/>", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The item "gone" is in the manifest but has no entry in the archive. With it first in the
    // spine there is no thumbnail at all, even though the document after it could be drawn.
    ISmartPtr<COCFPackage> book =
        Book(Opf("", Item("a", "text/a.xhtml") + Item("b", "text/b.xhtml") + Item("gone", "text/gone.xhtml"),
                 "<spine>" + c.spine + "</spine>"),
             {{"text/a.xhtml", picture}, {"text/b.xhtml", Page("<p>words</p>")}, {"pics/red.png", cover}});
    // The smallest height accepted is tried first, then a larger one on which there are enough
    // pixels to count.
    ISmartPtr<Graphics::IBitmapDataEx> thumbnail = book->GetCover(true, 21);
    ASSERT_EQ(thumbnail != nullptr, c.drawn);
    if (!thumbnail) continue;
    EXPECT_EQ(thumbnail->GetHeight(), 21u);
    thumbnail = book->GetCover(true, 100);
    uint32_t red = 0;
    for (uint32_t y = 0; y < thumbnail->GetHeight(); ++y)
      for (uint32_t x = 0; x < thumbnail->GetWidth(); ++x) {
        uint8_t pixel[4] = {};
        thumbnail->ReadBGRA(x, y, 1, 1, pixel, nullptr);
        // The cover's colour, about 200 red and 30 green, passes these limits, while black text,
        // white paper and the greys between them do not.
        if (pixel[2] > 150 && pixel[1] < 80 && pixel[0] < 80) ++red;
      }
    if (c.red)
      EXPECT_GT(red, c.red);
    else
      EXPECT_EQ(red, 0u);
  }
}

TEST(EpubPackage, ACoverTheTextShowsLosesItsOwnPageOrColumn) {
  const std::string cover = Testing::ReadFileBytes(Testing::EbookFixtures() + "/cover.png");
  struct Case {
    const char* name;
    const char* body;
    // A gap of -1 gives one column; 20 gives two columns with 20 points between them.
    double columnGap;
    uint32_t pages;
    // Counts the top-level items of the first page. With two columns and a cover the text does not
    // show, the cover and the text make one each, hence 2; once the cover's column is removed, 1
    // is left.
    uint32_t firstPageGroups;
    bool firstPageText;
  } cases[] = {
      {"one column, shown", "<p>words <img src='c.png'/></p>", -1, 1, 1, true},
      {"one column, not shown", "<p>words</p>", -1, 2, 1, false},
      // The cover takes the first column and the text the second; the cover's column goes.
      {"two columns, shown", "<p>words <img src='c.png'/></p>", 20, 1, 1, true},
      {"two columns, not shown", "<p>words</p>", 20, 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<COCFPackage> book =
        Book(Opf("<meta name='cover' content='img'/>",
                 Item("a", "a.xhtml") + "<item id='img' href='c.png' media-type='image/png'/>",
                 "<spine><itemref idref='a'/></spine>"),
             {{"a.xhtml", Page(c.body)}, {"c.png", cover}});
    Imported imported;
    const XHTML::PageLayout a4{15, 15, 15, 15, 595.2756, 841.8898};
    imported.document->SetPageLayout(a4, c.columnGap);
    // The return value is compared as well as the page count, since a cover page taken away again
    // must not be counted as added.
    imported.added = book->Import(imported.document.Get(), 0);
    EXPECT_EQ(imported.added, c.pages);
    // Page 0 is read next, so the test stops here if the count is wrong.
    ASSERT_EQ(imported.document->GetPageCount(), c.pages);
    ISmartPtr<Content::IRichContentEx> first = imported.Pages().GetPageContent(0);
    EXPECT_EQ(first->GetRootCollection()->GetCount(), c.firstPageGroups);
    EXPECT_EQ(Narrow(imported.Pages().GetPageText(0)).find("words") != std::string::npos, c.firstPageText);
  }
}

TEST(EpubPackage, MetadataJoinsAuthorsAndSubjectsAndKeepsTheRightTitleAndDate) {
  // An empty spine still leaves the state at 1, so metadata can be read from a book that has
  // nothing to lay out.
  ISmartPtr<COCFPackage> book =
      Book(Opf("<dc:title>First</dc:title><dc:title>Second</dc:title><dc:creator>A</dc:creator><dc:creator/>"
               "<dc:creator>B</dc:creator><dc:subject>x</dc:subject><dc:subject>y</dc:subject><dc:date/>"
               "<dc:date>2001</dc:date><dc:date>2002</dc:date><dc:description>d</dc:description>"
               "<meta name='cover' content='nothing'/><meta name='cover' content='img'/>",
               "<item id='img' href='../pics/c%20over.png' media-type='image/png'/>", "<spine/>"));
  ASSERT_EQ(book->GetState(), 1);
  // A later title replaces an earlier one, whereas for dates the first that is not empty stays.
  EXPECT_EQ(Narrow(book->GetTitle()), "Second");
  // An empty creator still takes its separator.
  EXPECT_EQ(Narrow(book->GetAuthors()), "A, , B");
  // Subjects are joined by a single blank, unlike authors, which get a comma and a blank.
  EXPECT_EQ(Narrow(book->GetMetadata(MetaKeywords)), "x y");
  // The empty date is skipped, 2001 is taken and 2002 no longer changes it.
  EXPECT_EQ(Narrow(book->GetMetadata(MetaCDate)), "2001");
  EXPECT_EQ(Narrow(book->GetMetadata(MetaSubject)), "d");
  // The href is relative to OPS/, so ../pics/ leads to pics/ at the top of the archive. The
  // escaped blank stays %20 in this path. The cover entry whose content matches no manifest item
  // does not prevent the cover from being found.
  EXPECT_EQ(Narrow(book->GetCoverPath()), "\\\\tq\\epub\\pics\\c%20over.png");
}

TEST(EpubPackage, ArchiveNamesComeOnlyFromPathsBelowTheVirtualRoot) {
  // The prefix must be followed by a backslash: \\tq\epub alone names no entry, and \\tq\epubx
  // merely begins alike. Below the root, backslashes become slashes and the name becomes UTF-8, so
  // U+00D8 turns into the bytes C3 98.
  struct Case {
    const char16_t* path;
    bool named;
    const char* name;
  } cases[] = {
      {u"\\\\tq\\epub\\OPS\\a b.xhtml", true, "OPS/a b.xhtml"},
      {u"\\\\tq\\epub\\\xD8", true, "\xC3\x98"},
      {u"\\\\tq\\epub", false, ""},
      {u"\\\\tq\\epubx\\a", false, ""},
      {u"\\\\tq\\other\\a", false, ""},
      {u"C:\\etc\\passwd", false, ""},
      {u"/etc/passwd", false, ""},
      {u"file:///etc/passwd", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    AString name;
    EXPECT_EQ(COCFPackage::ToArchiveName(c.path, name), c.named);
    // The name is compared just for accepted paths; for the others the return value alone counts.
    if (c.named) EXPECT_EQ(std::string(name.c_str()), c.name);
  }
}

TEST(EpubPackage, TheOutlineComesFromTheFirstSourceThatAnswers) {
  // Two entries drop out and hand their children up a level. The one with the empty label leaves
  // N1.1 directly under N1. "Hidden" points at a document that is not laid out, which leaves N2 at
  // the top level.
  const std::string ncx =
      "<?xml version='1.0'?><ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><navMap>"
      "<navPoint><navLabel><text>N1</text></navLabel><content src='a.xhtml'/>"
      "<navPoint><navLabel><text></text></navLabel><content src='a.xhtml#e'/>"
      "<navPoint><navLabel><text>N1.1</text></navLabel><content src='a.xhtml#x'/></navPoint></navPoint>"
      "</navPoint><navPoint><navLabel><text>Hidden</text></navLabel><content src='h.xhtml'/>"
      "<navPoint><navLabel><text>N2</text></navLabel><content src='b.xhtml'/></navPoint></navPoint>"
      "</navMap></ncx>";
  // Well formed and with a navMap, but in a foreign namespace, so it does not count as a table of
  // contents and the next source is asked.
  const std::string otherNcx =
      "<?xml version='1.0'?><ncx xmlns='urn:other'><navMap><navPoint><navLabel><text>X</text></navLabel>"
      "<content src='a.xhtml'/></navPoint></navMap></ncx>";
  // The right root without a navMap counts as an answer, although an empty one: the outline stays
  // empty and the nav is not tried.
  const std::string emptyNcx = "<?xml version='1.0'?><ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'/>";
  // The first label is split by a bold element and must come out joined as "V1".
  const std::string nav = Page(
      "<nav epub:type='toc'><h1>Contents</h1><ol><li><a href='a.xhtml'>V<b>1</b></a><ol><li><a "
      "href='b.xhtml#y'>V1.1</a></li></ol></li><li><span>no link</span><ol><li><a "
      "href='b.xhtml'>lost</a></li>"
      "</ol></li><li><a href='h.xhtml'>Hidden</a></li><li><a href='b.xhtml'>V2</a></li></ol></nav>");
  // The guide is a flat list, so its entries become siblings. G3 is dropped because its document
  // is not laid out.
  const std::string guide =
      "<guide><reference type='text' title='G1' href='b.xhtml'/><reference title='G2' href='b.xhtml#z'/>"
      "<reference title='G3' href='h.xhtml'/></guide>";
  const std::string manifest = Item("a", "a.xhtml") + Item("b", "b.xhtml") + Item("h", "h.xhtml") +
                               "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>";
  // A list item whose label is no link adds nothing itself; the links of the list after it go
  // one level up.
  const std::string kNavOutline =
      "V1>\\\\tq\\epub\\OPS\\a.xhtml\n  V1.1>\\\\tq\\epub\\OPS\\b.xhtml#y\nlost>\\\\tq\\epub\\OPS\\b.xhtml\n"
      "V2>\\\\tq\\epub\\OPS\\b.xhtml\n";
  // The toc text goes straight into the spine tag and so starts with a blank, or is empty. The
  // value 'missing' names no manifest item, which leaves the valid NCX file in the archive unused.
  struct Case {
    const char* name;
    std::string toc;
    std::string ncx;
    std::string navProperties;
    std::string outline;
  } cases[] = {
      {"ncx first", " toc='ncx'", ncx, "nav",
       "N1>\\\\tq\\epub\\OPS\\a.xhtml\n  N1.1>\\\\tq\\epub\\OPS\\a.xhtml#x\nN2>\\\\tq\\epub\\OPS\\b.xhtml\n"},
      {"no toc attribute: the nav", "", ncx, "nav", kNavOutline},
      {"ncx in another namespace: the nav", " toc='ncx'", otherNcx, "nav", kNavOutline},
      {"ncx without navMap: no outline", " toc='ncx'", emptyNcx, "nav", ""},
      {"nav among other properties is no nav: the guide", " toc='missing'", ncx, "nav scripted",
       "G1>\\\\tq\\epub\\OPS\\b.xhtml\nG2>\\\\tq\\epub\\OPS\\b.xhtml#z\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<COCFPackage> book =
        Book(Opf("", manifest + Item("nav", "nav.xhtml", " properties='" + c.navProperties + "'"),
                 "<spine" + c.toc +
                     "><itemref idref='a'/><itemref idref='b'/><itemref idref='h' linear='no'/></spine>",
                 guide),
             {{"a.xhtml", Page("<p>a</p><p id='x'>x</p>")},
              {"b.xhtml", Page("<p id='y'>b</p>")},
              {"h.xhtml", Page("<p>h</p>")},
              {"toc.ncx", c.ncx},
              {"nav.xhtml", nav}});
    ASSERT_EQ(book->GetState(), 1);
    Imported imported;
    Import(*book, imported);
    // A non-linear document that nothing links to is not laid out, so no entry points at it.
    EXPECT_EQ(imported.outline, c.outline);
  }
}

TEST(EpubPackage, LinkedNonLinearDocumentsFollowTheSpineAndStylesheetsAreParsedOnce) {
  const std::string sheet = "<link rel='stylesheet' href='s.css'/>";
  // The spine names the notes first, but as non-linear. They are laid out after a.xhtml because it
  // links to them; the other non-linear document is linked from nowhere and is left out.
  ISmartPtr<COCFPackage> book =
      Book(Opf("",
               Item("a", "a.xhtml") + Item("n", "notes/n.xhtml") + Item("u", "unlinked.xhtml") +
                   "<item id='s' href='s.css' media-type='text/css'/>",
               "<spine><itemref idref='n' linear='no'/><itemref idref='u' linear='no'/><itemref "
               "idref='a'/></spine>"),
           {{"a.xhtml", "<html><head>" + sheet +
                            "</head><body><p>a <a href='notes/n.xhtml#k'>note</a> "
                            "<a href='http://example.org/x'>web</a></p></body></html>"},
            {"notes/n.xhtml",
             "<html><head><link rel='stylesheet' href='../s.css'/></head><body><p id='k'>noted "
             "words</p></body></html>"},
            {"unlinked.xhtml", Page("<p>never laid out</p>")},
            {"s.css", "p { color: red }"}});
  Imported imported;
  Import(*book, imported);
  std::string text;
  for (uint32_t page = 0; page < imported.document->GetPageCount(); ++page)
    text += Narrow(imported.Pages().GetPageText(page)) + "\n";
  EXPECT_NE(text.find("noted"), std::string::npos);
  // "note" is also the start of "noted". If the notes came first, both searches would stop at the
  // same position and the strict comparison would fail, so this proves the order.
  EXPECT_LT(text.find("note"), text.find("noted"));
  EXPECT_EQ(text.find("never laid out"), std::string::npos);

  // The stylesheet both documents use was cached under one resolved path; another media type gets
  // the raw entry, which is not cached.
  ILoadProvider* cached = book->FindLoaded(u"..\\s.css");
  ASSERT_NE(cached, nullptr);
  ISmartPtr<IStream> again = book->Load(u"../s.css", u"text/css");
  ASSERT_TRUE(again);
  // The pointer must be the same one: loading the sheet again may not replace the object in the
  // cache.
  EXPECT_EQ(book->FindLoaded(u"../s.css"), cached);
  ISmartPtr<IStream> raw = book->Load(u"../a.xhtml", u"*/*");
  EXPECT_TRUE(raw);
  EXPECT_EQ(book->FindLoaded(u"../a.xhtml"), nullptr);
  // An entry that does not exist gives null and raises no error.
  EXPECT_EQ(book->Load(u"../../missing.css", u"text/css"), nullptr);
}

TEST(EpubPackage, AnOuterLoaderThatStopsLeavesNoInformationAndNoOutline) {
  std::string big;
  // The 400 paragraphs need more than one page, without which the loader's refusal on the second
  // page would never come into play.
  for (int i = 0; i < 400; ++i) big += "<p>Line " + std::to_string(i) + " of a long chapter.</p>";
  const std::string ncx =
      "<?xml version='1.0'?><ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><navMap><navPoint><navLabel>"
      "<text>A</text></navLabel><content src='a.xhtml'/></navPoint></navMap></ncx>";
  ISmartPtr<COCFPackage> book =
      Book(Opf("<dc:title>Stopped</dc:title>", Item("a", "a.xhtml") + Item("ncx", "toc.ncx"),
               "<spine toc='ncx'><itemref idref='a'/></spine>"),
           {{"a.xhtml", Page(big)}, {"toc.ncx", ncx}});
  // Allows one page: the first OnPage call answers true, the second false.
  CSpyLoader stopper(1);
  Imported imported;
  Import(*book, imported, &stopper);
  EXPECT_GE(stopper.pageCalls, 2u);
  // The page finished before the stop stays in the document and is counted.
  EXPECT_EQ(imported.added, 1u);
  // The document's own head may name its first page; the package's keys are not set.
  EXPECT_NE(imported.Info(u"Title"), "Stopped");
  EXPECT_EQ(imported.outline, "");
  // A second import from the same open book, now without a limit, shows that the stopped one left
  // nothing behind that holds it up.
  CSpyLoader goOn;
  Imported whole;
  Import(*book, whole, &goOn);
  EXPECT_GT(whole.added, 1u);
  EXPECT_EQ(whole.outline, "A>\\\\tq\\epub\\OPS\\a.xhtml\n");
  EXPECT_EQ(whole.Info(u"Title"), "Stopped");
}

TEST(EpubPackage, HostileBooksEndQuicklyAndReadNothingOutsideTheArchive) {
  // A state of -1 means that it does not matter whether the book opens, as long as the limits on
  // time, memory and content are kept.
  struct Case {
    const char* name;
    int state;
  } cases[] = {{"laughs_opf.epub", -1},
               {"laughs_container.epub", -1},
               {"external_entity.epub", -1},
               {"escape.epub", 1},
               {"ncx_cycle.epub", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before the measurement starts, so that running the fixture script and loading the file
    // count towards neither time nor memory.
    ISmartPtr<IStream> stream = EbookFixture(c.name);
    CSpyLoader spy;
    ISmartPtr<COCFPackage> book;
    Imported imported;
    const double seconds = Testing::CpuSeconds([&] {
      const int64_t peak = Testing::HeapPeak::Of([&] {
        book = Opened(stream);
        // In state 0 the calls below would raise ErrorInvalidFormat, so the measured part ends
        // here.
        if (book->GetState() == 0) return;
        if (book->GetTitle()) {
          // The limit is 1 << 20 = 1048576 bytes, which a title with fully expanded nested
          // entities would exceed.
          EXPECT_LT(Narrow(book->GetTitle()).size(), size_t{1} << 20);
          // "root:" is how a Unix password file usually starts, so finding it would mean that an
          // external entity had been read from the disk.
          EXPECT_EQ(Narrow(book->GetTitle()).find("root:"), std::string::npos);
        }
        book->FindText(u"passwd", 0);
        book->GetCover(false, 0);
        book->GetCover(true, 64);
        Import(*book, imported, &spy);
      });
      // 256 << 20 bytes are 256 MiB, measured at the highest point of the whole run from opening
      // to import.
      EXPECT_LT(peak, int64_t{256} << 20);
    });
    EXPECT_LT(seconds, Testing::CpuLimit(2.0));
    if (c.state >= 0) EXPECT_EQ(book->GetState(), c.state);
    // Nothing is ever asked of the outer loader, so nothing outside the book is read.
    EXPECT_TRUE(spy.requests.empty()) << spy.requests.front();
    for (uint32_t page = 0; page < imported.document->GetPageCount(); ++page)
      EXPECT_EQ(Narrow(imported.Pages().GetPageText(page)).find("root:"), std::string::npos);
  }
  // The escaping references named no entry: only the one real chapter was laid out, with no cover.
  ISmartPtr<COCFPackage> escape = Opened(EbookFixture("escape.epub"));
  EXPECT_EQ(escape->GetCover(false, 0), nullptr);
  EXPECT_FALSE(escape->FindText(u"root", 0));
  EXPECT_TRUE(escape->FindText(u"inside text", 0));
  // The looping book lays each document out once (the table of contents too, since the spine
  // names it) and cuts its very deep table of contents.
  ISmartPtr<COCFPackage> loop = Opened(EbookFixture("ncx_cycle.epub"));
  Imported imported;
  Import(*loop, imported);
  // rfind with position 0 can match at the start of the text alone, so this tests how the outline
  // begins.
  EXPECT_EQ(imported.outline.rfind("Itself>\\\\tq\\epub\\OEBPS\\toc.ncx\n  Chapter A>", 0), 0u)
      << imported.outline.substr(0, 200);
  EXPECT_NE(imported.outline.find("\nChapter B>\\\\tq\\epub\\OEBPS\\b.xhtml#x\n"), std::string::npos);
  size_t deep = 0;
  // Moving on by one character after a match keeps the search from finding the same place again.
  for (size_t at = 0; (at = imported.outline.find("Deep ", at)) != std::string::npos; ++at) ++deep;
  // The two bounds leave the exact depth of the cut open: deep nesting must survive to a useful
  // degree, but not in full.
  EXPECT_GT(deep, 100u);
  EXPECT_LT(deep, 400u);
}

}  // namespace
}  // namespace TQ::OCF
