// The MOBI/Palm package over books make_mobi_books.py writes: opening and its refusals, the kinds
// each operation accepts, the ZIP export checked by unzip (entries in the book's order, each the
// part it names), the source archive as mobitool extracts it, the loader's page, flow and
// resource paths with the stylesheet cache, the rewriting of KF8 position links, and the import
// into a rich-text document with its outline, the phrase search and the cover.

#include "engine/documents/ebooks/palm_package.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/documents/mobi/mobi_log.h"

namespace TQ::PALM {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;
using Testing::StreamBytes;
using Testing::StreamOf;

// The books are written a second time, into a folder of this file's own: the function lives in an
// unnamed namespace, and its statics are not shared with the other test files.
const std::string& Books() {
  static Testing::CTempFolder folder("palm-books");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_MOBI_BOOKS_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Book(const std::string& name) { return Books() + "/" + name; }

// Returns the package whether or not the book was accepted; a refused one has the kind BookNone.
// Tests that depend on the kind check it themselves.
ISmartPtr<CPackage> Opened(const std::string& file) {
  ISmartPtr<CPackage> package = CPackage::Create();
  package->Open(StreamOf(ReadFileBytes(Book(file))).Get());
  return package;
}

TEST(PalmPackage, OperationsAcceptTheBookKindsTheyServe) {
  ISmartPtr<CPackage> fresh = CPackage::Create();
  EXPECT_EQ(fresh->GetType(), 1);
  EXPECT_EQ(fresh->GetKind(), BookNone);
  // The phrase is checked before the state of the package: with no book open, an empty or null
  // phrase is ErrorInvalidParam, while the operations below fail with ErrorInvalidFormat.
  EXPECT_EQ(ErrorOf([&] { fresh->FindText(u"", 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->FindText(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->ExportArchive(true); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { fresh->GetCover(false, 0); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { fresh->Open(nullptr); }), ErrorInvalidParam);

  // A refused book leaves the package unopened: another stream may follow.
  fresh->Open(StreamOf("not a book at all, but long enough to hold a Palm database header......").Get());
  EXPECT_EQ(fresh->GetKind(), BookNone);
  fresh->Open(StreamOf(ReadFileBytes(Book("plain.mobi"))).Get());
  EXPECT_EQ(fresh->GetKind(), BookMobi);
  EXPECT_EQ(std::u16string(fresh->GetAuthor()), u"Writer plain");
  // Once a book is accepted the package is bound to it, so a further Open is a wrong use whatever
  // the new stream holds.
  EXPECT_EQ(ErrorOf([&] { fresh->Open(StreamOf("x").Get()); }), ErrorInvalidUse);
  // A rendered cover of 20 pixels is refused; the cover test below uses 21, which is accepted.
  EXPECT_EQ(ErrorOf([&] { fresh->GetCover(true, 20); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { fresh->GetTextStream(); }), ErrorInvalidFormat);
  // The book names no cover.
  EXPECT_FALSE(fresh->GetCover(false, 0));

  ISmartPtr<CPackage> palm = Opened("palmdoc_lz77.pdb");
  EXPECT_EQ(palm->GetKind(), BookPalmDoc);
  EXPECT_EQ(ErrorOf([&] { palm->ExportArchive(true); }), ErrorInvalidFormat);
  // A null document is reported as a bad parameter even though the book itself could be imported.
  EXPECT_EQ(ErrorOf([&] { palm->Import(nullptr, 0, 0); }), ErrorInvalidParam);
}

std::vector<std::string> UnzipNames(const std::string& listing) {
  // "unzip -Z1" lists one name a line in the order of the central directory.
  std::vector<std::string> names;
  std::istringstream in(listing);
  // Blank lines are left out, so a trailing one in the listing does not count as an entry.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

TEST(PalmPackage, ExportedArchivesPassUnzipAndListThePartsInBookOrder) {
  ISmartPtr<CPackage> package = Opened("kf8.azw3");
  ISmartPtr<IStream> all = package->ExportArchive(true);
  ASSERT_TRUE(all);
  Testing::CTempFolder folder("palm-export");
  const std::string zip = folder.File("book.zip");
  // Binary mode keeps the bytes unchanged, and the temporary stream is closed at the end of the
  // statement, before unzip opens the file.
  std::ofstream(zip, std::ios::binary) << StreamBytes(all.Get());
  const auto test = RunProgram({"unzip", "-t", zip});
  EXPECT_EQ(test.status, 0) << test.output;
  // The order is pages, flows, resources and then the source archive. Pages and flows count from
  // 0, so 00000.css is the text flow and 00001.css the stylesheet. Resources start at 00001
  // because their slot 0 is empty. The fonts get the extension bmp as well, so the extension says
  // nothing about the content.
  const std::vector<std::string> expected{"00000.html", "00001.html", "00002.html", "00000.css",
                                          "00001.css",  "00001.bmp",  "00002.bmp",  "00003.bmp",
                                          "00004.bmp",  "source.zip"};
  EXPECT_EQ(UnzipNames(RunProgram({"unzip", "-Z1", zip}, false).output), expected);

  std::string pages = ReadFileBytes(Book("kf8.pages"));
  // The writer's file joins the pages with form feeds, so the text up to the first one is page 0.
  const std::string first = pages.substr(0, pages.find('\f'));
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "00000.html"}, false).output, first);
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "00003.bmp"}, false).output, ReadFileBytes(Book("kf8.font")));
  EXPECT_EQ(RunProgram({"unzip", "-p", zip, "source.zip"}, false).output,
            ReadFileBytes(Book("kf8.source.zip")));

  EXPECT_EQ(StreamBytes(package->ExportArchive(false).Get()), ReadFileBytes(Book("kf8.source.zip")));
  // A book that carries no source archive gives null, not an empty archive and not an error.
  EXPECT_FALSE(Opened("plain.mobi")->ExportArchive(false));
}

TEST(PalmPackage, TheLoaderServesPagesFlowsAndResourcesBelowTheBase) {
  ISmartPtr<CPackage> package = Opened("kf8.azw3");
  package->LoadBookParts(false);
  const std::string pages = ReadFileBytes(Book("kf8.pages"));
  // A short path is one letter, a question mark and a decimal index. The book has three pages, so
  // p?2 is the last one found and p?3 is not. The letter e stands for resources, whose slot 0 is
  // empty, and f for flows. The kindle forms name the same parts, and an index past the end or a
  // malformed path gives null.
  struct Case {
    const char16_t* path;
    bool found;
  } cases[] = {
      {u"p?0", true},
      {u"p?2", true},
      {u"p?3", false},
      {u"p?7", false},
      {u"x?0", false},
      {u"e?0", false},
      {u"e?1", true},
      {u"e?5", false},
      {u"f?1", true},
      {u"p", false},
      {u"pp?0", false},
      {u"p?a", false},
      {u"kindle:embed:0001", true},
      {u"kindle:flow:0002", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.path)));
    // Pages and flows are found here although an image type is asked for, so the type does not
    // decide whether a part is served.
    EXPECT_EQ(static_cast<bool>(package->Load(c.path, u"image/*")), c.found);
  }
  EXPECT_EQ(StreamBytes(package->Load(u"p?0", u"*/*").Get()), pages.substr(0, pages.find('\f')));
  EXPECT_EQ(StreamBytes(package->Load(u"kindle:embed:0001", u"*/*").Get()), ReadFileBytes(Book("kf8.font")));

  // One stylesheet path is parsed once: the second load answers the cached stream.
  EXPECT_EQ(package->FindLoaded(u"f?1"), nullptr);
  ISmartPtr<IStream> sheet = package->Load(u"f?1", u"text/css");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(StreamBytes(sheet.Get()), "p { margin: 0 }");
  // The cache is asked with the other spelling of the same flow: "f?1" and
  // "kindle:flow:0001?mime=text/css" have to lead to one entry.
  ILoadProvider* cached = package->FindLoaded(u"kindle:flow:0001?mime=text/css");
  ASSERT_NE(cached, nullptr);
  // Compares the pointers, not the bytes: equal content from a second parse would not pass.
  EXPECT_EQ(package->Load(u"f?1", u"text/css").Get(), cached->Load(u"f?1", u"text/css").Get());

  package->ClearBookParts();
  EXPECT_FALSE(package->Load(u"p?0", u"*/*"));
}

TEST(PalmPackage, PositionLinksAndOutlineEntriesResolveThroughThePositionMap) {
  ISmartPtr<CPackage> package = CPackage::Create();
  const WString base = package->GetBase().ToString(false);
  // The expected links are built from this base, so its literal value is pinned here once.
  ASSERT_EQ(base, u"\\\\tq\\mobi");
  // Fragment 2 starts at offset 100 of page 0, so "p?2#10" becomes "p?0#110". Fragment 5 starts at
  // offset 7 of page 3.
  MobiPositionMap positions{{2, {0, 100}}, {5, {3, 7}}};
  struct Case {
    WString target;
    WString expected;
  } cases[] = {
      {base + u"\\p?2#10", base + u"\\p?0#110"},
      {base + u"\\p?5", base + u"\\p?3"},
      {base + u"\\p?9#4", base + u"\\p?9#4"},
      {u"\\\\other\\p?2#10", u"\\\\other\\p?2#10"},
      {base, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.target.begin(), c.target.end())));
    // A link without an offset goes to the page alone, with the start of the fragment left out:
    // "p?5" becomes "p?3". An unknown fragment, a different base or the bare base comes back
    // unchanged.
    EXPECT_EQ(CPackage::RewriteKindleLink(c.target, base, positions), c.expected);
  }
  MobiNavNode node;
  node.Target1 = 5;
  node.Target2 = 0;
  // An offset of 0 gives the page without an anchor, though the fragment starts at 7; an offset of
  // 4 gives 7 + 4 = 11.
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), base + u"\\p?3");
  node.Target2 = 4;
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), base + u"\\p?3#11");
  node.Target1 = 6;
  // An entry whose fragment is not in the map gets an empty destination, unlike a link, which
  // keeps its target.
  EXPECT_EQ(CPackage::OutlineDestination(node, base, positions), WString());
}

// Stands in for the caller's loader. Its loads give nothing and its links pass; what matters is
// OnPage, which refuses as soon as the count reaches the limit. With 3 it accepts 1 and 2 and
// refuses 3. It is handed over by plain pointer, so it has to outlive its use.
class CStopAfter final : public IDocLoader {
 public:
  explicit CStopAfter(uint32_t pages) : m_pages(pages) {}
  ISmartPtr<IStream> Load(const char16_t*, const char16_t*) override { return nullptr; }
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return u""; }
  const char16_t* GetDocumentName() override { return u""; }
  bool OnLink(const char16_t*) override { return true; }
  bool OnPage(uint32_t count) override { return count < m_pages; }

 private:
  uint32_t m_pages;
};

TEST(PalmPackage, AnOuterLoaderThatStopsCancelsForGood) {
  ISmartPtr<CPackage> package = Opened("plain.mobi");
  // With no outer loader there is nobody to object, and the page is accepted.
  EXPECT_TRUE(package->OnPage(5));
  CStopAfter outer(2);
  package->SetOuterLoader(&outer);
  EXPECT_TRUE(package->OnPage(1));
  EXPECT_FALSE(package->IsCancelled());
  EXPECT_FALSE(package->OnPage(2));
  // The refusal is remembered. Taking the outer loader away lets OnPage accept again, but the
  // package stays cancelled, so code that wants to know whether to go on has to ask IsCancelled.
  EXPECT_TRUE(package->IsCancelled());
  package->SetOuterLoader(nullptr);
  EXPECT_TRUE(package->OnPage(0));
  EXPECT_TRUE(package->IsCancelled());
  EXPECT_TRUE(package->OnLink(u"\\\\tq\\mobi\\p?1"));
}

// Words as runs of letters and digits (bytes above 0x7F count as letters), tags dropped.
std::vector<std::string> Words(const std::string& text, bool markup) {
  std::vector<std::string> words;
  std::string word;
  bool tag = false;
  // The added space ends the last word, which would otherwise be lost when the text stops on a
  // letter.
  for (char c : text + " ") {
    // A tag opens before the letter test and closes after it, so neither bracket nor anything
    // between them counts. The first character of a tag also ends the word before it: "one<b>two"
    // gives "one" and "two".
    if (markup && c == '<') tag = true;
    // The cast is needed because isalnum is undefined for negative values other than EOF. Bytes
    // with the high bit set count as letters, so the two bytes of an accented letter stay in the
    // word.
    const bool letter = !tag && (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80));
    if (letter) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
    if (markup && c == '>') tag = false;
  }
  return words;
}

// Writes at most two bytes for a unit, so it suits text below U+0800, such as the accented Latin
// letters in these books.
std::string Narrow(const WString& text) {
  std::string out;
  for (char16_t u : text) {
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else {
      out += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    }
  }
  return out;
}

struct Imported {
  ISmartPtr<XHTML::IRichTextDocumentEx> document;
  // A plain pointer to the store reached through the document; the document is kept beside it so
  // that the store stays usable for as long as the result does.
  Content::CRCDocProvider* store = nullptr;
  uint32_t added = 0;

  std::vector<std::string> PageWords() const {
    std::vector<std::string> words;
    for (uint32_t page = 0; page < store->GetPageCount(); ++page) {
      const std::vector<std::string> w = Words(Narrow(store->GetPageText(page)), false);
      words.insert(words.end(), w.begin(), w.end());
    }
    return words;
  }
  // "depth<TAB>title" lines, and the 1-based page each entry leads to after the links resolve.
  std::string Outline(bool pages) const {
    std::string out;
    std::vector<std::pair<ISmartPtr<Content::CRCOutline>, int>> stack;
    ISmartPtr<Content::CRCOutline> root = store->GetOutlineRoot();
    // An explicit stack walks the tree. Pushing children from last to first makes the first one
    // come off next, so a parent is followed by its own children and then by its siblings.
    for (uint32_t i = root->GetChildCount(); i-- > 0;) stack.emplace_back(root->GetChild(i), 0);
    while (!stack.empty()) {
      auto [item, depth] = stack.back();
      stack.pop_back();
      out += std::to_string(depth) + "\t" + Narrow(WString(item->GetTitle()));
      // The stored page counts from 0, so one is added, and 0 is left to mean an entry that is not
      // a local link. The links have to be resolved before the numbers are asked for.
      if (pages) out += "\t" + std::to_string(item->IsLocalLink() ? item->GetTargetPage() + 1 : 0);
      out += "\n";
      for (uint32_t i = item->GetChildCount(); i-- > 0;) stack.emplace_back(item->GetChild(i), depth + 1);
    }
    return out;
  }
};

Imported Import(CPackage& package, uint32_t options, ILoadProvider* loader = nullptr) {
  Imported out;
  out.document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
  out.document->SetLoader(loader);
  out.store = dynamic_cast<Content::IRCDocExtension*>(out.document.Get())->GetPageProvider();
  out.added = package.Import(out.document.Get(), XHTML::LayoutIdAnchors, options);
  // An import leaves the document with the loader the caller had set, null included. The check
  // sits in the helper, so it also covers imports that are stopped or fail.
  EXPECT_EQ(out.document->GetLoader(), loader);
  return out;
}

// The writer's table of contents as "depth<TAB>title" lines.
std::string TocOutline(const std::string& name) {
  std::istringstream in(ReadFileBytes(Book(name + ".toc")));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    // Keeps the first two of the four fields: "1\tSecond end\t2\t5" has its tabs at 1 and 12, so
    // the label is the 12 - 1 - 1 = 10 characters from position 2. The targets are dropped, as the
    // document's outline holds no fragment numbers.
    out += line.substr(0, tab) + "\t" + line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) + "\n";
  }
  return out;
}

std::vector<std::string> KF8PageWords(const std::string& name) {
  // The file holds the markup of the pages, so the words are taken with tags dropped, in page
  // order.
  std::string pages = ReadFileBytes(Book(name + ".pages"));
  for (char& c : pages)
    if (c == '\f') c = ' ';
  return Words(pages, true);
}

TEST(PalmPackage, ImportLaysTheBookOutWithItsWordsOutlineAndInformation) {
  struct Case {
    const char* file;
    uint32_t options;
    const char* words;  // the writer's file whose words the pages show
    const char* toc;    // the writer's table of contents, or null when the book has none
    const char* title;
    const char* author;
  } cases[] = {
      {"palmdoc_lz77.pdb", 0, "palmdoc_lz77.text", nullptr, "", ""},
      {"lz77_trailing.mobi", 0, "lz77_trailing.text", "lz77_trailing", "Book lz77_trailing \xC3\xA9",
       "Writer lz77_trailing"},
      {"huff.mobi", 0, "huff.text", "huff", "Book huff \xC3\xA9", "Writer huff"},
      {"cover.mobi", 0, "cover.text", "cover", "Cover Book", "Writer cover"},
      // The MOBI 6 part of a hybrid book unless options ask for its KF8 part.
      {"hybrid.mobi", 0, "hybrid.text6", nullptr, "KF8 Book", "KF8 Author"},
      {"hybrid.mobi", 1, "hybrid.pages", "hybrid", "KF8 Book", "KF8 Author"},
      {"kf8.azw3", 0, "kf8.pages", "kf8", "KF8 Only", "KF8 Author"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " options " + std::to_string(c.options));
    ISmartPtr<CPackage> package = Opened(c.file);
    const Imported book = Import(*package, c.options);
    ASSERT_GT(book.added, 0u);
    // The document starts out empty, so the pages the import reports are all the pages it has.
    EXPECT_EQ(book.added, book.store->GetPageCount());
    const std::string words = c.words;
    // A name ending in the six characters ".pages" is cut to its stem, "kf8.pages" to "kf8", and
    // read as assembled pages. Other names are the raw text of the book; its tags are dropped as
    // well.
    const std::vector<std::string> expected =
        words.size() > 6 && words.compare(words.size() - 6, 6, ".pages") == 0
            ? KF8PageWords(words.substr(0, words.size() - 6))
            : Words(ReadFileBytes(Book(words)), true);
    EXPECT_EQ(book.PageWords(), expected);
    // A null contents name stands for an empty outline, so an import that invents entries fails.
    EXPECT_EQ(book.Outline(false), c.toc ? TocOutline(c.toc) : std::string());
    const auto& info = book.store->GetDocumentInfo();
    auto value = [&](const char16_t* key) {
      auto found = info.find(WString(key));
      // A missing key reads as an empty value, so the PalmDOC case passes whether the title is
      // absent or blank.
      return found == info.end() ? std::string() : Narrow(found->second);
    };
    EXPECT_EQ(value(u"Title"), c.title);
    EXPECT_EQ(value(u"Author"), c.author);
    // The parts an import reads from are given back.
    EXPECT_FALSE(package->Load(u"p?0", u"*/*"));
  }
}

TEST(PalmPackage, KF8OutlineEntriesAndPositionLinksLeadToTheirPages) {
  ISmartPtr<CPackage> package = Opened("kf8.azw3");
  const Imported book = Import(*package, 0);
  ASSERT_EQ(book.store->GetPageCount(), 3u);
  // Has to come before the outline is read with pages, since the targets are anchors until they
  // are resolved.
  book.store->ResolveLinks();
  // "Second end" is fragment 2 at offset 5: the second page, past its start.
  EXPECT_EQ(book.Outline(true), "0\tFirst\t1\n0\tSecond\t2\n1\tSecond end\t2\n0\tThird\t3\n");
  // The first page's link to the same place leads there too.
  const auto& links = book.store->GetPageLinks(0);
  ASSERT_EQ(links.size(), 1u);
  auto* local = dynamic_cast<Content::CRCLocalLink*>(links[0].Get());
  ASSERT_NE(local, nullptr);
  // The page counts from 0 here, so 1 is the second page, which the outline above prints as 2.
  EXPECT_EQ(local->GetPage(), 1);
}

TEST(PalmPackage, AnImportTheOuterLoaderStopsEndsThereAndLaterOnesAddAtMostTheCover) {
  const uint32_t whole = Import(*Opened("cover.mobi"), 0).added;
  // The book needs more than three pages, or stopping at the third would prove nothing.
  ASSERT_GT(whole, 3u);

  ISmartPtr<CPackage> package = Opened("cover.mobi");
  CStopAfter outer(3);
  const Imported stopped = Import(*package, 0, &outer);
  EXPECT_TRUE(package->IsCancelled());
  // The page at which the outer loader refuses is already in the document and is counted, so a
  // limit of 3 gives three pages.
  EXPECT_EQ(stopped.added, 3u);
  // No outline once stopped, though the book has a table of contents.
  EXPECT_EQ(stopped.store->GetOutlineRoot()->GetChildCount(), 0u);
  // No outer loader is given this time, yet the cancelled state persists and the text is not laid
  // out again. A fresh package is needed to import the whole book.
  EXPECT_LE(Import(*package, 0).added, 1u);
}

TEST(PalmPackage, AFailedImportIsLoggedAndKeepsTheDocument) {
  Testing::CLogCapture& log = MobiLogCapture();
  log.Lines();
  ISmartPtr<CPackage> empty = Opened("palmdoc_empty.pdb");
  // The book itself is accepted; it is the import that fails, for want of text.
  ASSERT_EQ(empty->GetKind(), BookPalmDoc);
  // The failure comes back as 0 pages and a log line, not as an exception.
  EXPECT_EQ(Import(*empty, 0).added, 0u);
  ASSERT_TRUE(log.Ok());
  EXPECT_NE(log.Lines().find("Import mobi is failed"), std::string::npos);
  // After the failed import, searching and rendering a cover still give plain negative answers and
  // raise no error.
  EXPECT_FALSE(empty->FindText(u"anything", 0));
  EXPECT_FALSE(empty->GetCover(true, 64));
}

// The flags show in pairs: "QUICK brown" is found with 0 but not with 1, which makes case count,
// and "thir" is found with 0 as the start of a longer word but not with 2, which asks for whole
// words.
TEST(PalmPackage, FindTextSearchesTheBodyTextOfTheTextPagesOrFlow) {
  struct Case {
    const char* file;
    const char16_t* phrase;
    uint32_t flags;
    bool found;
  } cases[] = {
      {"palmdoc_lz77.pdb", u"the quick brown fox", 0, true},
      {"lz77_trailing.mobi", u"QUICK brown", 0, true},
      {"lz77_trailing.mobi", u"QUICK brown", 1, false},
      {"huff.mobi", u"caf\u00e9 ", 0, true},
      {"huff.mobi", u"marmalade", 0, false},
      // Words on either side of a tag are apart.
      {"kf8.azw3", u"One first page", 0, true},
      {"kf8.azw3", u"second page end \u00e9", 0, true},
      {"kf8.azw3", u"thir", 0, true},
      {"kf8.azw3", u"thir", 2, false},
      // A hybrid book is searched in its KF8 part.
      {"hybrid.mobi", u"second page start", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + testing::PrintToString(std::u16string(c.phrase)));
    // A new package is opened for each phrase, so no search can lean on parts loaded by an earlier
    // one.
    EXPECT_EQ(Opened(c.file)->FindText(c.phrase, c.flags), c.found);
  }
}

TEST(PalmPackage, CoversAreTheBooksImageOrItsFirstPageLaidOut) {
  // The image the book carries keeps its own size of 60 by 80; the size argument of 0 does not
  // shrink it.
  ISmartPtr<Graphics::IBitmapData> image = Opened("cover.mobi")->GetCover(false, 0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 60u);
  EXPECT_EQ(image->GetHeight(), 80u);
  for (const char* file : {"palmdoc_lz77.pdb", "lz77.mobi", "kf8.azw3"}) {
    SCOPED_TRACE(file);
    ISmartPtr<CPackage> package = Opened(file);
    // With true the first page is laid out and scaled instead. An A4 page is 210 by 297 mm, so at
    // a height of 21 its width is about 15.
    ISmartPtr<Graphics::IBitmapData> page = package->GetCover(true, 21);
    ASSERT_TRUE(page);
    // An A4 page fits the square by its height.
    EXPECT_EQ(page->GetHeight(), 21u);
    EXPECT_LT(page->GetWidth(), 21u);
    // The parts laid out stay for the import that follows; a PalmDOC text has none.
    EXPECT_EQ(static_cast<bool>(package->Load(u"f?0", u"*/*")), std::string(file) != "palmdoc_lz77.pdb");
  }
}

TEST(PalmPackage, SearchCoverAndExportShareOneReadingOfTheParts) {
  ISmartPtr<CPackage> package = Opened("hybrid.mobi");
  ASSERT_EQ(package->GetKind(), BookKF8);
  ASSERT_TRUE(package->FindText(u"second page start", 0));
  // The search has loaded the parts on its own, with no call of LoadBookParts before it.
  ISmartPtr<IStream> flow = package->Load(u"f?0", u"*/*");
  ASSERT_TRUE(flow);
  ASSERT_TRUE(package->GetCover(true, 21));
  // The same pointer means the parts were not read again. As flow keeps the first stream alive, a
  // new stream could not get its address by chance.
  EXPECT_EQ(package->Load(u"f?0", u"*/*").Get(), flow.Get());
  ASSERT_TRUE(package->ExportArchive(true));
  package->LoadBookParts(true);
  EXPECT_EQ(package->Load(u"f?0", u"*/*").Get(), flow.Get());
  // The book's MOBI 6 part is another reading, and the parts let go are read again.
  package->LoadBookParts(false);
  ISmartPtr<IStream> other = package->Load(u"f?0", u"*/*");
  ASSERT_TRUE(other);
  // Asking for the other part replaces the loaded one, so the same path now gives different bytes.
  EXPECT_NE(StreamBytes(other.Get()), StreamBytes(flow.Get()));
  package->ClearBookParts();
  EXPECT_FALSE(package->Load(u"f?0", u"*/*"));
  ASSERT_TRUE(package->FindText(u"second page start", 0));
  // Bytes are compared here, because the parts were let go and this is a newly read stream with
  // equal content.
  EXPECT_EQ(StreamBytes(package->Load(u"f?0", u"*/*").Get()), StreamBytes(flow.Get()));
}

// Import, search, cover and export over each hostile book: within the time and memory bounds,
// with pages or a format error, never another failure.
TEST(PalmPackage, HostileBooksImportSearchAndExportWithinBounds) {
  struct Case {
    const char* file;
    const char* outcome;
  } cases[] = {
      {"hostile_exth_count.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_name_length.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_offsets.mobi", "kind 0"},
      {"hostile_indx_total.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_phrase_offsets.mobi", "pages 0 find 0 cover 0 export 0"},
      {"hostile_phrase_self.mobi", "pages 0 find 0 cover 0 export 0"},
      {"hostile_phrase_nested.mobi", "pages 0 find 0 cover 0 export 0"},
      {"hostile_phrase_fanout.mobi", "pages 0 find 0 cover 0 export 0"},
      {"hostile_ncx_cycle.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_ncx_deep.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_font_4g.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_font_small.mobi", "pages 1 find 1 cover 1 export 0"},
      {"hostile_skeleton_overlap.mobi", "pages 0 find 16389 cover 16389 export 16389"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string outcome;
    // The package is made and opened inside the measured call, so opening counts towards the time
    // and the memory as well.
    auto run = [&] {
      ISmartPtr<CPackage> package = Opened(c.file);
      if (package->GetKind() == BookNone) {
        outcome = "kind 0";
        return;
      }
      uint32_t pages = 0;
      ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
      // Not wrapped in ErrorOf: an import has to absorb its own failure and answer with 0 pages.
      // In the overlapping skeleton case it does so, while the three calls after it raise 16389.
      pages = package->Import(document.Get(), 0, 1);
      bool found = false;
      const EngineErrorCode find = ErrorOf([&] { found = package->FindText(u"x", 0); });
      bool cover = false;
      const EngineErrorCode render = ErrorOf([&] { cover = static_cast<bool>(package->GetCover(true, 64)); });
      const EngineErrorCode exported = ErrorOf([&] { package->ExportArchive(true); });
      // A nonzero error code takes the place of the answer, so "find 1" is a phrase found and
      // "find 16389" a failed search. For the export 0 means that no error was raised.
      outcome = "pages " + std::to_string(pages) + " find " + std::to_string(find ? find : found) + " cover " +
                std::to_string(render ? render : cover) + " export " + std::to_string(exported);
    };
    int64_t peak = 0;
    const double seconds = Testing::CpuSeconds([&] { peak = Testing::HeapPeak::Of(run); });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LT(seconds, Testing::CpuLimit(2.0));
    EXPECT_LT(peak, int64_t{256} << 20);
  }
}

}  // namespace
}  // namespace TQ::PALM
