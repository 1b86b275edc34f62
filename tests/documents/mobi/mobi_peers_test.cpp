// The MOBI reader over books calibre makes from one HTML book (MOBI 6, hybrid MOBI 6 and KF8, and
// KF8 alone): the text equals mobitool's dump of each part byte for byte, title and author equal
// ebook-meta's, the outline equals the toc.ncx mobitool rebuilds, and the words of the assembled
// KF8 pages equal calibre's own text conversion of the book. Imported by the package, the
// laid-out pages hold those words as well, the outline holds mobitool's entries and the phrase
// search finds what the book says.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/documents/ebooks/palm_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/documents/rc_links.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/streams/stream.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::PALM {
namespace {

using Testing::ReadFileBytes;
using Testing::RunProgram;
using Testing::StreamBytes;
using Testing::StreamOf;

// The shell's "command -v" exits with 0 when it can resolve the name. The name goes into the
// command line unquoted, so callers pass plain literals without spaces.
bool Have(const char* program) {
  return RunProgram({"sh", "-c", std::string("command -v ") + program}, false).status == 0;
}

// Encodes each UTF-16 unit by itself, so the text must stay inside the Basic Multilingual Plane:
// the two halves of a surrogate pair would become two three-byte groups. For U+00E9, 0xE9 >> 6 is
// 3 and 0xE9 & 0x3F is 0x29, which gives C3 A9, the same bytes the book's HTML is written with.
std::string Utf8(const WString& text) {
  std::string out;
  for (char16_t u : text) {
    const uint32_t c = u;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

// A book with nested headings, words outside ASCII and an entity, written once for the binary.
struct PeerBooks {
  Testing::CTempFolder folder{"mobi-peers"};
  bool made = false;
  // A constructor cannot use gtest's fatal assertions, so a failed conversion is recorded in made
  // and REQUIRE_PEERS asserts it inside the test.
  PeerBooks() {
    std::ostringstream html;
    html << "<html><head><title>Peer Book</title></head><body>";
    for (int c = 1; c <= 5; ++c) {
      html << "<h1>Chapter " << c << "</h1>";
      for (int s = 1; s <= 2; ++s) {
        html << "<h2>Section " << c << "." << s << " &amp; more</h2><p>";
        // The sum binds tighter than the stream operator, so chapter c starts at word number 7c:
        // chapter 1 runs from word7 to word156 and chapter 5 from word35 to word184. Consecutive
        // numbers are parted by "café text", which the phrase search at the end of this file
        // relies on.
        for (int i = 0; i < 150; ++i) html << "word" << i + c * 7 << " caf\xC3\xA9 text ";
        html << "</p>";
      }
    }
    html << "</body></html>";
    // The temporary stream is closed at the end of this statement, so the whole page is on disk
    // before ebook-convert reads it.
    std::ofstream(folder.File("book.html")) << html.str();
    made = true;
    for (const auto& [file, type] : {std::pair{"old.mobi", "old"}, std::pair{"both.mobi", "both"}}) {
      // The compound "and" does not short-circuit: the second conversion runs even when the first
      // one failed, and made stays false from the first failure on.
      made &= RunProgram({"ebook-convert", folder.File("book.html"), folder.File(file), "--mobi-file-type",
                          type, "--title", "Peer Book", "--authors", "Ann Writer", "--level1-toc", "//h:h1",
                          "--level2-toc", "//h:h2"})
                  .status == 0;
    }
    // The azw3 extension selects the output format here, so no MOBI file type is passed. The two
    // XPath expressions make h1 the outer and h2 the inner level of the contents, as for the MOBI
    // books.
    made &= RunProgram({"ebook-convert", folder.File("book.html"), folder.File("book.azw3"), "--title",
                        "Peer Book", "--authors", "Ann Writer", "--level1-toc", "//h:h1", "--level2-toc",
                        "//h:h2"})
                .status == 0;
  }
  std::string File(const std::string& name) const { return folder.File(name); }
};

// Null means that one of the three programs is missing. The check comes before the static, so
// nothing is converted on a machine without them; otherwise the first call converts the books and
// later calls share them.
const PeerBooks* Books() {
  if (!Have("ebook-convert") || !Have("mobitool") || !Have("ebook-meta")) return nullptr;
  static PeerBooks books;
  return &books;
}

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE leave the function they stand in,
// which has to be the test itself. It also declares the name books for the rest of the test.
#define REQUIRE_PEERS()                                                                           \
  const PeerBooks* books = Books();                                                               \
  if (!books) GTEST_SKIP() << "SKIP: calibre (ebook-convert, ebook-meta) or mobitool is missing"; \
  ASSERT_TRUE(books->made)

std::string Rawml(const std::string& book, bool mobi6) {
  Testing::CTempFolder out("mobitool");
  std::vector<std::string> args{"mobitool", "-d", "-o", out.Path(), book};
  // The option goes directly after the program name, ahead of the other arguments. With it
  // mobitool dumps the MOBI 6 part of a hybrid book, without it the KF8 part.
  if (mobi6) args.insert(args.begin() + 1, "-7");
  RunProgram(args);
  // The folder is handed over as $0 and quoted, so it stays one word whatever it contains, while
  // the pattern outside the quotes still expands. The first listed name is the dump that is read.
  const auto listed = RunProgram({"sh", "-c", "ls \"$0\"/*.rawml", out.Path()}, false);
  return ReadFileBytes(listed.output.substr(0, listed.output.find('\n')));
}

std::string MetaField(const std::string& book, const std::string& field) {
  const std::string out = RunProgram({"ebook-meta", book}, false).output;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests for a prefix. The value begins two characters after the first
    // colon, past the colon and one space; the first matching line wins, and no match gives an
    // empty string.
    if (line.rfind(field, 0) == 0) return line.substr(line.find(':') + 2);
  }
  return {};
}

// "depth<TAB>label" lines of the navPoints of a toc.ncx, in document order.
std::string NcxOutline(const std::string& ncx) {
  std::string out;
  // Starts one below the top level, since the first opening navPoint raises it to 0. Closing tags
  // lower it again, so siblings get the same number.
  int depth = -1;
  size_t at = ncx.find("<navMap>");
  while (at != std::string::npos && at < ncx.size()) {
    const size_t open = ncx.find("<navPoint", at);
    const size_t close = ncx.find("</navPoint>", at);
    const size_t text = ncx.find("<text>", at);
    // npos is the largest size_t, so a marker that no longer occurs loses to those that do, and
    // the minimum is npos when none is left.
    const size_t next = std::min({open, close, text});
    if (next == std::string::npos) break;
    if (next == open) {
      ++depth;
      // The steps 9 and 11 are the lengths of "<navPoint" and "</navPoint>". Moving past the
      // marker is what keeps the scan from finding it again.
      at = open + 9;
    } else if (next == close) {
      --depth;
      at = close + 11;
    } else {
      const size_t end = ncx.find("</text>", text);
      std::string label = ncx.substr(text + 6, end - text - 6);
      // Each replacement shortens the label by four characters, so the loop ends. The labels in a
      // MobiNavNode are plain text, hence the decoding before the two outlines are compared.
      for (size_t amp; (amp = label.find("&amp;")) != std::string::npos;) label.replace(amp, 5, "&");
      out += std::to_string(depth) + "\t" + label + "\n";
      at = end;
    }
  }
  return out;
}

void Flatten(const MobiNavNode* node, int depth, std::string& out) {
  // Siblings are walked by the loop and children by recursion, which gives reading order with a
  // parent ahead of its children. A null node adds nothing, so a book without contents yields an
  // empty outline.
  for (; node; node = node->NextSibling) {
    out += std::to_string(depth) + "\t" + Utf8(node->Label) + "\n";
    Flatten(node->FirstChild, depth + 1, out);
  }
}

std::string MobitoolOutline(const std::string& book, bool mobi6) {
  Testing::CTempFolder out("mobitool-ncx");
  std::vector<std::string> args{"mobitool", "-e", "-s", "-o", out.Path(), book};
  if (mobi6) args.insert(args.begin() + 1, "-7");
  RunProgram(args);
  // The ncx may lie two or three folders below the output folder. The pattern that matches nothing
  // makes ls complain, and that message is discarded to leave just the path.
  const auto listed =
      RunProgram({"sh", "-c", "ls \"$0\"/*/*.ncx \"$0\"/*/*/*.ncx 2>/dev/null", out.Path()}, false);
  return NcxOutline(ReadFileBytes(listed.output.substr(0, listed.output.find('\n'))));
}

// The words of markup: the head dropped, tags taken as spaces, the entities calibre writes decoded.
std::vector<std::string> MarkupWords(std::string html) {
  for (size_t head; (head = html.find("<head")) != std::string::npos;) {
    const size_t end = html.find("</head>", head);
    // The 7 is the length of "</head>". A head that is not closed takes the rest of the text with
    // it.
    html.erase(head, end == std::string::npos ? std::string::npos : end + 7 - head);
  }
  std::string text;
  bool tag = false;
  for (char c : html) {
    // The order of the three tests drops both brackets: '<' sets the flag before the copy, and '>'
    // clears it after. The space put in for a tag keeps words apart, so "one</h1><p>two" gives two
    // words.
    if (c == '<') tag = true;
    if (!tag) text.push_back(c);
    if (c == '>') {
      tag = false;
      text.push_back(' ');
    }
  }
  for (size_t amp; (amp = text.find("&amp;")) != std::string::npos;) text.replace(amp, 5, "&");
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  // A UTF-8 byte order mark is skipped, as it would otherwise stick to the first word and make it
  // unequal.
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct OpenBook {
  explicit OpenBook(const std::string& path) : stream(StreamOf(ReadFileBytes(path))) {
    reader.Open(stream.Get());
  }
  // Declared before the reader, so the stream exists when the constructor body opens the reader on
  // it and is destroyed after the reader.
  ISmartPtr<CMemoryStream> stream;
  CMobiReader reader;
};

TEST(MobiPeers, CalibreBooksReadAsMobitoolAndEbookMetaReadThem) {
  REQUIRE_PEERS();
  struct Case {
    const char* file;
    int32_t kind;
  } cases[] = {{"old.mobi", BookMobi}, {"both.mobi", BookKF8}, {"book.azw3", BookMobi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = books->File(c.file);
    OpenBook book(path);
    ASSERT_EQ(book.reader.GetKind(), c.kind);
    // The flag asks for the KF8 part of a hybrid book. The azw3 book holds KF8 alone and reports
    // BookMobi, so its single part is read with false.
    const bool kf8 = c.kind == BookKF8;
    EXPECT_EQ(StreamBytes(book.reader.ReadText(kf8).Get()), Rawml(path, false));
    if (kf8) EXPECT_EQ(StreamBytes(book.reader.ReadText(false).Get()), Rawml(path, true));
    EXPECT_EQ(Utf8(book.reader.GetTitle()), MetaField(path, "Title"));
    EXPECT_EQ(Utf8(book.reader.GetAuthor()), MetaField(path, "Author(s)"));

    std::string outline;
    MobiNavTree tree = book.reader.ReadNavigation(kf8);
    Flatten(tree.get(), 0, outline);
    // calibre writes the MOBI 6 index of a book flat (every entry without a parent); KF8 nests.
    if (std::string(c.file) != "old.mobi") {
      // The leading 1 fails on a flat outline, and the last section of the last chapter shows that
      // the list was not cut short.
      EXPECT_NE(outline.find("1\tSection 5.2 & more\n"), std::string::npos) << outline;
    }
    EXPECT_EQ(outline, MobitoolOutline(path, false));
    if (kf8) {
      std::string outline6;
      MobiNavTree tree6 = book.reader.ReadNavigation(false);
      Flatten(tree6.get(), 0, outline6);
      EXPECT_EQ(outline6, MobitoolOutline(path, true));
    }
  }
}

TEST(MobiPeers, KF8PagesHoldTheWordsOfCalibresTextConversion) {
  REQUIRE_PEERS();
  for (const char* file : {"book.azw3", "both.mobi"}) {
    SCOPED_TRACE(file);
    const std::string path = books->File(file);
    OpenBook book(path);
    const bool kf8 = book.reader.GetKind() == BookKF8;
    MobiStreams flows;
    // ReadFlows has to come first: flow 0 is the text from which ReadParts assembles the pages,
    // and the assertion guards the index.
    book.reader.ReadFlows(kf8, flows);
    ASSERT_FALSE(flows.empty());
    MobiStreams pages;
    MobiPositionMap positions;
    book.reader.ReadParts(flows[0].Get(), kf8, pages, positions);
    ASSERT_GT(pages.size(), 1u);
    EXPECT_FALSE(positions.empty());
    std::vector<std::string> words;
    // The pages are split into words one by one and joined in page order, so page borders play no
    // part in the comparison.
    for (auto& page : pages) {
      std::vector<std::string> w = MarkupWords(StreamBytes(page.Get()));
      words.insert(words.end(), w.begin(), w.end());
    }
    const std::string txt = books->File(std::string(file) + ".txt");
    ASSERT_EQ(RunProgram({"ebook-convert", path, txt}).status, 0);
    EXPECT_EQ(words, Words(ReadFileBytes(txt)));
  }
}

TEST(MobiPeers, ImportedCalibreBooksShowCalibresWordsAndMobitoolsOutline) {
  REQUIRE_PEERS();
  for (const char* file : {"old.mobi", "both.mobi", "book.azw3"}) {
    SCOPED_TRACE(file);
    const std::string path = books->File(file);
    ISmartPtr<CPackage> package = CPackage::Create();
    package->Open(StreamOf(ReadFileBytes(path)).Get());
    ASSERT_NE(package->GetKind(), BookNone);
    ISmartPtr<XHTML::IRichTextDocumentEx> document = CApp::Instance()->GetFactory()->CreateRichTextDocument();
    // A hybrid book is laid out from its KF8 part.
    ASSERT_GT(package->Import(document.Get(), 0, 1), 1u);
    Content::CRCDocProvider* store = dynamic_cast<Content::IRCDocExtension*>(document.Get())->GetPageProvider();
    std::string text;
    // The newline keeps the last word of a page apart from the first word of the next.
    for (uint32_t page = 0; page < store->GetPageCount(); ++page) text += Utf8(store->GetPageText(page)) + "\n";
    const std::string txt = books->File(std::string(file) + ".import.txt");
    ASSERT_EQ(RunProgram({"ebook-convert", path, txt}).status, 0);
    EXPECT_EQ(Words(text), Words(ReadFileBytes(txt)));

    std::string outline;
    std::vector<std::pair<ISmartPtr<Content::CRCOutline>, int>> stack;
    ISmartPtr<Content::CRCOutline> root = store->GetOutlineRoot();
    // Children are pushed from last to first, so the first one is popped first and the walk
    // follows reading order. The countdown suits an unsigned index: 3 children give 2, 1, 0, and
    // none skips the loop.
    for (uint32_t i = root->GetChildCount(); i-- > 0;) stack.emplace_back(root->GetChild(i), 0);
    while (!stack.empty()) {
      auto [item, depth] = stack.back();
      stack.pop_back();
      outline += std::to_string(depth) + "\t" + Utf8(WString(item->GetTitle())) + "\n";
      for (uint32_t i = item->GetChildCount(); i-- > 0;) stack.emplace_back(item->GetChild(i), depth + 1);
    }
    EXPECT_EQ(outline, MobitoolOutline(path, false));

    // Flags 0 ignore case, as the second phrase shows. The last phrase is made of words the book
    // has, but word19 does not follow word17 directly, so it must not be found.
    EXPECT_TRUE(package->FindText(u"word17 caf\u00e9 text word18", 0));
    EXPECT_TRUE(package->FindText(u"SECTION 5.2 & MORE", 0));
    EXPECT_FALSE(package->FindText(u"word17 caf\u00e9 text word19", 0));
  }
}

}  // namespace
}  // namespace TQ::PALM
