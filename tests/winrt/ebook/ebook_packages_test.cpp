// E-book packages through the public classes: pandoc's EPUB 2, EPUB 3 and FictionBook books
// opened, searched and laid out into rich-text documents whose pages hold the words of
// `pandoc -t plain`; an EPUB book's page count against mutool's layout of it on the same page;
// Palm books (PalmDOC, MOBI, KF8 and an encrypted one) and the argument and state rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/ebook/ebook_packages_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/fb/package.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/ocf/package.h"
#include "tq/uwp/palm/package.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xhtml/rich_text_document.h"

namespace TQ::UWP {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
using ::TQ::Testing::CTempFolder;
using ::TQ::Testing::ReadFileBytes;
using ::TQ::Testing::RunProgram;

// Drives the EPUB, FictionBook and Palm packages through their factory-made public classes, using
// books that two Python scripts write once per run. A test reads a book's bytes, wraps them in a
// stream, opens a package on it and checks state, title, search and cover. The package's
// implementation then lays the book out into an engine document, whose page texts are cut into
// words and compared with pandoc's plain text of the same file. The fixture compares the count of
// live runtime objects around each test, so a wrapper that is still held at the end fails it.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// Takes pointer and size, so zero bytes inside a book are carried too. Callers pass temporaries:
// the bytes and the returned stream both last until the end of the statement that opens the book,
// and no longer.
CRuntimePtr<SequentialStream> BytesStream(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(
      Platform::PassArray<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The shell's `command -v` exits with 0 when it finds the tool. The name goes into the command
// text as it is, so it must be a plain program name.
bool Have(const std::string& tool) { return RunProgram({"sh", "-c", "command -v " + tool}).status == 0; }

// Words as python's \w+ finds them in these books: letters, digits and anything outside ASCII.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    // The cast comes first because std::isalnum is undefined for negative values, which a signed
    // char holds for bytes of 0x80 and above.
    const auto b = static_cast<unsigned char>(c);
    // Each byte of a multi-byte UTF-8 character is 0x80 or more, so "café" stays one word. Curly
    // quotes and long dashes join their neighbours for the same reason, which does no harm as both
    // sides of a comparison are cut here.
    if (b >= 0x80 || std::isalnum(b) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  // A text that ends inside a word has no separator after it to push that word out.
  if (!word.empty()) out.push_back(word);
  return out;
}

// No word contains a space, so two joined strings are equal exactly when the lists are. Comparing
// the strings makes a failure print readable text.
std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w + " ";
  return out;
}

const std::string& Fixtures() {
  // Both statics are set up on the first call, folder before dir, since the lambda asks the folder
  // for its path. Later calls run no script and return the same path.
  static CTempFolder folder("tq-rt-ebooks");
  static const std::string dir = [] {
    const std::string out = folder.File("books");
    const auto made = RunProgram({"/usr/bin/python3", TQ_EBOOK_FIXTURES_SCRIPT, out});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns
    // the path.
    EXPECT_EQ(made.status, 0) << made.output;
    const auto mobi = RunProgram({"/usr/bin/python3", TQ_MOBI_BOOKS_SCRIPT, out + "/mobi"});
    EXPECT_EQ(mobi.status, 0) << mobi.output;
    return out;
  }();
  return dir;
}

std::string Book(const std::string& name) { return Fixtures() + "/" + name; }

// A new engine rich-text document on A4 pages with 15-point margins.
ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> NewDocument() {
  ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document =
      ::TQ::CApp::Instance()->GetFactory()->CreateRichTextDocument();
  // A4 in points: 210 mm / 25.4 * 72 = 595.2756 and 297 mm / 25.4 * 72 = 841.8898.
  document->SetPageLayout(::TQ::XHTML::PageLayout{15, 15, 15, 15, 595.2756, 841.8898}, -1);
  return document;
}

// Collects words page by page in page order, so a word divided by a page break would count as two.
// The cast is to a reference and throws std::bad_cast if the document lacks the extension
// interface.
std::vector<std::string> PageWords(::TQ::XHTML::IRichTextDocumentEx& document) {
  ::TQ::Content::CRCDocProvider& pages =
      *dynamic_cast<::TQ::Content::IRCDocExtension&>(document).GetPageProvider();
  std::vector<std::string> out;
  for (uint32_t page = 0; page < pages.GetPageCount(); ++page) {
    // Kept in a local because the view on the next line points into it.
    const WString text = pages.GetPageText(page);
    for (std::string& w : Words(Utf16ToUtf8(std::u16string_view(text.data(), text.size()))))
      out.push_back(std::move(w));
  }
  return out;
}

// The size test must come first: without it a longer tail would put the start iterator before the
// beginning of the list. An empty tail matches anything, so callers have to make sure that it
// holds words.
bool EndsWith(const std::vector<std::string>& all, const std::vector<std::string>& tail) {
  return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
}

class Ebooks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("pandoc")) GTEST_SKIP() << "pandoc missing";
    // Building the books comes before the count is taken, so whatever the first call creates is
    // not charged to the test that happens to run first.
    Fixtures();
    m_live = Platform::GetLiveObjectCount();
  }
  // Runs after the test body has returned, when its local runtime pointers have already let go of
  // their objects.
  void TearDown() override { EXPECT_EQ(Platform::GetLiveObjectCount(), m_live); }
  uint64_t m_live = 0;
};

// The members both book kinds share, over an opened book of either kind.
template <class Package>
void CheckOpenedBook(Package& book, const std::string& file, bool epub) {
  // A failing ASSERT below leaves only this function, so the caller's loop still goes on to its
  // next book.
  EXPECT_EQ(book.GetState(), 1);
  EXPECT_EQ(book.GetTitle().View(), u"The Lantern Keeper");
  EXPECT_NE(book.GetAuthor().View().find(u"Ada Quill"), std::u16string_view::npos);
  EXPECT_TRUE(book.Find(HString(u"marmalade horizon"), 0));
  EXPECT_FALSE(book.Find(HString(u"no such phrase anywhere"), 0));
  EXPECT_EQ(ResultOf([&] { book.Find(HString(), 0); }), Boundary(ErrorInvalidParam));
  CRuntimePtr<Graphics::BitmapData> cover = book.GetCover(false, 0);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->GetWidth(), 40u);
  EXPECT_EQ(cover->GetHeight(), 60u);
  // With the first argument true the size counts, and 20 is refused while 96 is accepted. With
  // false, as in the call above, a size of 0 is fine.
  EXPECT_EQ(ResultOf([&] { book.GetCover(true, 20); }), Boundary(ErrorInvalidParam));
  EXPECT_TRUE(book.GetCover(true, 96));
  EXPECT_EQ(ResultOf([&] { book.LoadInto(nullptr, 0); }), Boundary(ErrorInvalidParam));
  // Opening a second time is checked for the EPUB class only; a FictionBook package skips this
  // step.
  if (epub)
    EXPECT_EQ(ResultOf([&] { book.Open(BytesStream(ReadFileBytes(file)).Get()); }),
              Boundary(ErrorInvalidUse));

  // Laid out into a document: the pages gained, twice over, and pandoc's words on them.
  ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document = NewDocument();
  const int32_t pages =
      book.GetImplementation()->LoadIntoEngine(document.Get(), ::TQ::XHTML::LayoutIdAnchors);
  EXPECT_GT(pages, 0);
  EXPECT_EQ(static_cast<uint32_t>(pages), document->GetPageCount());
  // Read before the second load below, which appends the same pages again and would double the
  // list.
  const std::vector<std::string> laidOut = PageWords(*document);
  // The result is the number of pages this call added, not the document's total: a book of 3 pages
  // returns 3 both times while the document grows to 6.
  EXPECT_EQ(book.GetImplementation()->LoadIntoEngine(document.Get(), ::TQ::XHTML::LayoutIdAnchors), pages);
  EXPECT_EQ(document->GetPageCount(), 2u * pages);

  // The public route: a rich-text document made by the factory takes the same pages and words.
  CRuntimePtr<XHTML::RichTextDocument> shown = Factory()->CreateRichTextDocument();
  EXPECT_EQ(book.LoadInto(shown.Get(), ::TQ::XHTML::LayoutIdAnchors), pages);
  ASSERT_EQ(shown->GetPageCount(), static_cast<uint32_t>(pages));
  // The last argument is the index of the last page, so 3 pages ask for 0 to 2. The page count has
  // to be above zero here, as 0 - 1 would wrap round to the largest 32-bit value.
  const HString shownText = shown->GetText(0, 0, static_cast<uint32_t>(pages) - 1);
  EXPECT_EQ(Words(Utf16ToUtf8(shownText.View())), laidOut);

  std::vector<std::string> args = {"pandoc"};
  // pandoc tells an EPUB by its file extension; for the FictionBook file the input format is
  // named.
  if (!epub) args.insert(args.end(), {"-f", "fb2"});
  args.insert(args.end(), {file, "-t", "plain"});
  std::string plain = RunProgram(args, false).output;
  // pandoc writes a FictionBook image as "[alt]"; the alternative text is no body text.
  if (!epub) {
    // The bracketed text is 16 characters long. A space takes its place so that the words on
    // either side cannot run together, and the npos test is needed because replace throws on a
    // position past the end.
    const size_t at = plain.find("[A small figure]");
    if (at != std::string::npos) plain.replace(at, 16, " ");
  }
  const std::vector<std::string> theirs = Words(plain);
  // If pandoc fails and prints nothing, the list is empty and would pass as the tail of any book;
  // this floor stops that.
  ASSERT_GT(theirs.size(), 40u);
  // The EPUB books begin with pandoc's title page, which its plain-text reader leaves out.
  if (epub)
    EXPECT_TRUE(EndsWith(laidOut, theirs)) << "ours   " << Join(laidOut) << "\npandoc " << Join(theirs);
  else
    EXPECT_EQ(Join(laidOut), Join(theirs));
}

TEST_F(Ebooks, PandocBooksOpenSearchAndLayOutWithPandocsWords) {
  for (const char* name : {"book2.epub", "book3.epub", "book3_nav.epub"}) {
    SCOPED_TRACE(name);
    CRuntimePtr<OCF::Package> book = Factory()->CreateOCFPackage();
    // State 0 means not opened. Until Open succeeds, searching and asking for the cover raise the
    // format error, so these checks have to come before the call.
    EXPECT_EQ(book->GetState(), 0);
    EXPECT_EQ(ResultOf([&] { book->Find(HString(u"x"), 0); }), Boundary(ErrorInvalidFormat));
    EXPECT_EQ(ResultOf([&] { book->GetCover(false, 0); }), Boundary(ErrorInvalidFormat));
    book->Open(BytesStream(ReadFileBytes(Book(name))).Get());
    CheckOpenedBook(*book.Get(), Book(name), true);
  }
  CRuntimePtr<FB::Package> book = Factory()->CreateFBPackage();
  // The title, unlike Find, can be read before opening and is then empty.
  EXPECT_TRUE(book->GetTitle().IsEmpty());
  EXPECT_EQ(ResultOf([&] { book->Open(nullptr); }), Boundary(ErrorInvalidParam));
  book->Open(BytesStream(ReadFileBytes(Book("book.fb2"))).Get());
  CheckOpenedBook(*book.Get(), Book("book.fb2"), false);
}

TEST_F(Ebooks, BooksOfTheWrongShapeAreRefusedOrStayUnopened) {
  // A FictionBook stream whose root is another element.
  CRuntimePtr<FB::Package> fb = Factory()->CreateFBPackage();
  EXPECT_EQ(ResultOf([&] { fb->Open(BytesStream("<?xml version='1.0'?><html><body/></html>").Get()); }),
            Boundary(ErrorInvalidFormat));
  // The refused Open left the package unopened, so Find answers as it does on a new one.
  EXPECT_EQ(ResultOf([&] { fb->Find(HString(u"x"), 0); }), Boundary(ErrorInvalidFormat));
  // An EPUB archive without its container, found by its package document.
  const std::string opf =
      "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='2.0' "
      "xmlns:dc='http://purl.org/dc/elements/1.1/'><metadata><dc:title>Found</dc:title></metadata><manifest>"
      "<item id='c1' href='c1.xhtml' media-type='application/xhtml+xml'/></manifest><spine><itemref "
      "idref='c1'/></spine></package>";
  CTempFolder folder("tq-rt-ebook-opf");
  folder.Write("content.opf", opf);
  folder.Write("c1.xhtml",
               "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>x</title></head>"
               "<body><p>found without a container</p></body></html>");
  // Zipped from inside the folder so that both entries sit at the archive's root, where the
  // manifest's relative href finds the chapter. No META-INF/container.xml goes in, which is the
  // case under test.
  ASSERT_EQ(
      RunProgram({"sh", "-c", "cd '" + folder.Path() + "' && zip -q book.epub content.opf c1.xhtml"}).status,
      0);
  CRuntimePtr<OCF::Package> epub = Factory()->CreateOCFPackage();
  epub->Open(BytesStream(ReadFileBytes(folder.File("book.epub"))).Get());
  // Books with a container report state 1; one found by its package document reports 2 and can
  // still be searched.
  EXPECT_EQ(epub->GetState(), 2);
  EXPECT_EQ(epub->GetTitle().View(), u"Found");
  EXPECT_TRUE(epub->GetAuthor().IsEmpty());
  EXPECT_TRUE(epub->Find(HString(u"without a container"), 0));
  // This opened book names no cover, and the answer is null; the format error is kept for packages
  // that are not open.
  EXPECT_FALSE(epub->GetCover(false, 0));
  // Bytes that are no book leave the package unopened.
  CRuntimePtr<OCF::Package> none = Factory()->CreateOCFPackage();
  // Open does not raise for these bytes, whereas the FictionBook class above raises for a wrong
  // root. For an EPUB the state has to be read to learn whether it opened.
  none->Open(BytesStream("not an archive").Get());
  EXPECT_EQ(none->GetState(), 0);
  // 96 is a size that an open book accepts, so the error comes from the state and not from the
  // argument.
  EXPECT_EQ(ResultOf([&] { none->GetCover(true, 96); }), Boundary(ErrorInvalidFormat));
}

// The EPUB book laid out on A4 pages holds as many pages as mutool makes of it on the same page
// and font size, give or take one.
TEST_F(Ebooks, EpubPageCountFollowsMutoolsLayout) {
  if (!Have("mutool") || !Have("pdfinfo")) GTEST_SKIP() << "mutool or pdfinfo missing";
  CTempFolder folder("tq-rt-ebook-mutool");
  const std::string out = folder.File("book.pdf");
  // The page is A4 rounded to whole points, with 12-point text.
  ASSERT_EQ(
      RunProgram({"mutool", "convert", "-W", "595", "-H", "842", "-S", "12", "-o", out, Book("book2.epub")})
          .status,
      0);
  const std::string info = RunProgram({"pdfinfo", out}, false).output;
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // Skips the 6 characters of "Pages:"; atoi then passes over the padding and stops at the line's
  // end, so "Pages:   12" gives 12.
  const int theirs = std::atoi(info.c_str() + at + 6);
  CRuntimePtr<OCF::Package> book = Factory()->CreateOCFPackage();
  book->Open(BytesStream(ReadFileBytes(Book("book2.epub"))).Get());
  ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document = NewDocument();
  const int32_t ours = book->GetImplementation()->LoadIntoEngine(document.Get(), 0);
  EXPECT_LE(std::abs(ours - theirs), 1) << "ours " << ours << ", mutool " << theirs;
}

// Returns the book's bytes, where Book returns a path.
std::string Mobi(const std::string& name) { return ReadFileBytes(Book("mobi/" + name)); }

TEST_F(Ebooks, PalmBooksServeWhatTheirKindHas) {
  // One row per kind of Palm book. The expected state differs by kind (1, 3 or 4) and decides
  // below how the book is laid out; the two flags say which archive streams it must give.
  struct Case {
    const char* file;
    int32_t state;
    const char16_t* title;
    const char* phrase;
    bool archive;  // a MOBI book: its parts as an archive
    bool source;   // with an embedded source archive
  } cases[] = {
      {"palmdoc_plain.pdb", 1, u"", "the quick brown fox", false, false},
      {"huff.mobi", 3, u"Book huff \u00e9", "the quick brown fox", true, false},
      {"kf8.azw3", 3, u"KF8 Only", "second page end", true, true},
      {"hybrid.mobi", 4, u"KF8 Book", "third", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CRuntimePtr<PALM::Package> book = Factory()->CreatePALMPackage();
    EXPECT_EQ(ResultOf([&] { book->GetArchiveStream(true); }), Boundary(ErrorInvalidFormat));
    book->Open(BytesStream(Mobi(c.file)).Get());
    EXPECT_EQ(book->GetState(), c.state);
    EXPECT_EQ(book->GetEncryption(), 0);
    EXPECT_EQ(book->GetTitle().View(), std::u16string_view(c.title));
    EXPECT_TRUE(book->Find(HString::FromUtf8(c.phrase), 0));
    EXPECT_EQ(ResultOf([&] { book->GetCover(true, 20); }), Boundary(ErrorInvalidParam));
    // No book this package opens has the state a text stream needs.
    EXPECT_EQ(ResultOf([&] { book->GetTextStream(); }), Boundary(ErrorInvalidFormat));
    // A package takes one book: opening again is refused even with the same bytes.
    EXPECT_EQ(ResultOf([&] { book->Open(BytesStream(Mobi(c.file)).Get()); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { book->LoadInto(nullptr, 0, 0); }), Boundary(ErrorInvalidParam));
    ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document = NewDocument();
    // Only the state 4 row, hybrid.mobi, is laid out with 1 as the last argument; the others pass
    // 0.
    const int32_t pages = book->GetImplementation()->LoadIntoEngine(document.Get(), 0, c.state == 4 ? 1 : 0);
    EXPECT_GT(pages, 0);
    EXPECT_EQ(static_cast<uint32_t>(pages), document->GetPageCount());
    if (!c.archive) {
      // A book without an archive raises the same error as an unopened package, although it is
      // open.
      EXPECT_EQ(ResultOf([&] { book->GetArchiveStream(true); }), Boundary(ErrorInvalidFormat));
      continue;
    }
    CRuntimePtr<SequentialStream> archive = book->GetArchiveStream(true);
    ASSERT_TRUE(archive);
    EXPECT_GT(archive->GetSize(), 22u);
    // Asking for the source archive of a MOBI book that has none gives null, not an error. Of
    // these rows only kf8.azw3 carries one.
    EXPECT_EQ(static_cast<bool>(book->GetArchiveStream(false)), c.source);
  }
}

// An encrypted book is refused whole: its encryption field can be read, nothing else of it.
TEST_F(Ebooks, EncryptedPalmBookIsRefused) {
  std::string bytes = Mobi("huff.mobi");
  ASSERT_GT(bytes.size(), 100u);
  // Reads four bytes as a big-endian number, the byte order of Palm files. Each byte is made
  // unsigned first so that one of 0x80 or more does not spread its sign over the higher bits.
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  // The Palm database header takes 78 bytes and the record list follows it, each entry starting
  // with the record's file offset. This is therefore where record 0 begins.
  const uint32_t record0 = u32(78);
  ASSERT_LT(record0 + 14, bytes.size());
  // The encryption field is a big-endian 16-bit number at byte 12 of record 0, so the bytes 0 and
  // 2 make it 2, the value read back below.
  bytes[record0 + 12] = 0;
  bytes[record0 + 13] = 2;
  CRuntimePtr<PALM::Package> book = Factory()->CreatePALMPackage();
  EXPECT_EQ(ResultOf([&] { book->Open(BytesStream(bytes).Get()); }), Boundary(ErrorInvalidFormat));
  EXPECT_EQ(book->GetState(), 0);
  EXPECT_EQ(book->GetEncryption(), 2);
  EXPECT_EQ(ResultOf([&] { book->Find(HString(u"the"), 0); }), Boundary(ErrorInvalidFormat));
  EXPECT_EQ(ResultOf([&] { book->GetCover(false, 0); }), Boundary(ErrorInvalidFormat));
  EXPECT_EQ(ResultOf([&] { book->GetArchiveStream(false); }), Boundary(ErrorInvalidFormat));
  ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document = NewDocument();
  EXPECT_EQ(ResultOf([&] {
              // The call goes straight to the implementation and bypasses the public class, so
              // Guarded supplies the boundary that turns the engine's error into the result code
              // compared here.
              Platform::Guarded(nullptr,
                                [&] { book->GetImplementation()->LoadIntoEngine(document.Get(), 0, 0); });
            }),
            Boundary(ErrorInvalidFormat));
}

}  // namespace
}  // namespace TQ::UWP
