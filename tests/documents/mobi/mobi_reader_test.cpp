// The MOBI reader over books make_mobi_books.py writes (PalmDOC, MOBI 6 with every compression and
// trailing-entry flags, KF8 and hybrid books) and over damaged ones: the text equals what the
// writer put in (and what mobitool dumps), metadata, pages, positions, resources and the table of
// contents equal the writer's, and every hostile book ends quickly and cleanly.

#include "engine/documents/ebooks/mobi_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/documents/ebooks/mobi_index.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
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

// The first call runs the script and later calls share its folder. A failed run is reported with
// ADD_FAILURE, which works in a function that returns a value; the path is returned all the same,
// so tests then fail on the files they miss.
const std::string& Books() {
  static Testing::CTempFolder folder("mobi-books");
  static const std::string dir = [] {
    const std::string path = folder.File("out");
    const auto made = RunProgram({"/usr/bin/python3", TQ_MOBI_BOOKS_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir;
}

std::string Book(const std::string& name) { return Books() + "/" + name; }

Testing::CLogCapture& Log() { return MobiLogCapture(); }

bool Have(const char* program) {
  return RunProgram({"sh", "-c", std::string("command -v ") + program}, false).status == 0;
}

// Joins surrogate pairs before encoding: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600 and is written as F0 9F 98 80. The loop counts by index because a pair uses up two
// units. A high surrogate at the very end has no partner and takes the three-byte branch.
std::string Utf8(const WString& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Takes bytes and not a path, so that damaged copies made in memory can be opened too. The member
// order matters: the stream is built before the reader that is opened on it and outlives it.
struct OpenBook {
  explicit OpenBook(const std::string& bytes) : stream(StreamOf(bytes)) { reader.Open(stream.Get()); }
  ISmartPtr<CMemoryStream> stream;
  CMobiReader reader;
};

// "depth<TAB>label<TAB>target1<TAB>target2" lines in reading order, as the writer lists them.
void Flatten(const MobiNavNode* node, int depth, std::string& out) {
  // A null node adds no line, so a missing tree and an empty one give the same empty text; a test
  // that cares about the difference has to look at the tree itself.
  for (; node; node = node->NextSibling) {
    out += std::to_string(depth) + "\t" + Utf8(node->Label) + "\t" + std::to_string(node->Target1) + "\t" +
           std::to_string(node->Target2) + "\n";
    Flatten(node->FirstChild, depth + 1, out);
  }
}

std::string Outline(CMobiReader& reader, bool kf8) {
  // The tree owns the nodes, so it is held here until the recursion over the raw pointers is done.
  MobiNavTree tree = reader.ReadNavigation(kf8);
  std::string out;
  Flatten(tree.get(), 0, out);
  return out;
}

std::string Lines(const std::string& path) { return ReadFileBytes(path); }

// mobitool's dump of the text records (the KF8 part unless `mobi6`).
std::string MobitoolRawml(const std::string& book, bool mobi6) {
  Testing::CTempFolder out("mobitool");
  std::vector<std::string> args{"mobitool", "-d", "-o", out.Path()};
  // Inserted right after the program name; the book is appended last, behind the options.
  if (mobi6) args.insert(args.begin() + 1, "-7");
  args.push_back(book);
  RunProgram(args);
  const auto listed = RunProgram({"sh", "-c", "ls \"$0\"/*.rawml", out.Path()}, false);
  std::string path = listed.output.substr(0, listed.output.find('\n'));
  return ReadFileBytes(path);
}

TEST(MobiBooks, TextAndMetadataEqualTheWritersAndMobitools) {
  struct Case {
    const char* file;
    int32_t kind;
  } cases[] = {
      {"plain", BookMobi},
      {"lz77", BookMobi},
      {"lz77_trailing", BookMobi},
      {"lz77_nul", BookMobi},
      {"huff", BookMobi},
      {"huff_plain", BookMobi},
      {"plain_trailing", BookMobi},
      {"palmdoc_plain", BookPalmDoc},
      {"palmdoc_lz77", BookPalmDoc},
      {"kf8", BookMobi},
  };
  // Without mobitool the test still runs and compares with the writer's files, so just the
  // cross-check is lost.
  const bool mobitool = Have("mobitool");
  if (!mobitool) std::printf("SKIP: mobitool is not installed; text checked against the writer only\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The extension follows the container the script writes. The kf8 book is an azw3 file although
    // its kind is BookMobi, as it has a single part.
    const std::string ext = c.kind == BookPalmDoc ? ".pdb" : std::string(c.file) == "kf8" ? ".azw3" : ".mobi";
    const std::string path = Book(std::string(c.file) + ext);
    OpenBook book(ReadFileBytes(path));
    ASSERT_EQ(book.reader.GetKind(), c.kind);
    EXPECT_EQ(book.reader.GetEncryption(), 0u);
    ISmartPtr<IStream> text = book.reader.ReadText(false);
    // The text comes back with the stream standing at its end, so a caller that wants to read it
    // from the start has to seek first.
    EXPECT_EQ(text->GetPosition(), text->GetSize());
    const std::string expected = ReadFileBytes(Book(std::string(c.file) + ".text"));
    EXPECT_EQ(StreamBytes(text.Get()), expected);
    if (mobitool) {
      EXPECT_EQ(MobitoolRawml(path, false), expected);
    }
    // The meta file holds the title on its first line and the author on the second; a missing line
    // leaves the string empty, which is then what the reader must report.
    std::istringstream meta(ReadFileBytes(Book(std::string(c.file) + ".meta")));
    std::string title, author;
    std::getline(meta, title);
    std::getline(meta, author);
    EXPECT_EQ(Utf8(book.reader.GetTitle()), title);
    EXPECT_EQ(Utf8(book.reader.GetAuthor()), author);
  }
}

TEST(MobiBooks, OutlinesEqualTheWritersNestedEntries) {
  for (const char* name : {"lz77_trailing", "huff", "kf8"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + (std::string(name) == "kf8" ? ".azw3" : ".mobi");
    OpenBook book(ReadFileBytes(Book(file)));
    EXPECT_EQ(Outline(book.reader, false), Lines(Book(std::string(name) + ".toc")));
  }
  OpenBook plain(ReadFileBytes(Book("plain.mobi")));
  // A book without a contents index gives a null tree and no error.
  EXPECT_FALSE(plain.reader.ReadNavigation(false));
}

std::string Join(const MobiStreams& pages) {
  std::string out;
  // The form feed goes between pages, not after the last one: pages "a" and "b" give "a\fb". A
  // wrong page break therefore shows up even when the joined text is the same.
  for (size_t i = 0; i < pages.size(); ++i) out += (i ? "\f" : "") + StreamBytes(pages[i].Get());
  return out;
}

std::string Positions(const MobiPositionMap& map) {
  // One line for each entry, in the order of the map: the fragment number, the page it lies on and
  // its offset in that page.
  std::string out;
  for (auto& [j, at] : map)
    out += std::to_string(j) + " " + std::to_string(at.first) + " " + std::to_string(at.second) + "\n";
  return out;
}

TEST(MobiBooks, KF8PagesPositionsAndFontsAssembleAsWritten) {
  OpenBook book(ReadFileBytes(Book("kf8.azw3")));
  ASSERT_EQ(book.reader.GetKind(), BookMobi);
  MobiStreams flows;
  book.reader.ReadFlows(false, flows);
  // Flow 0 is the text and flow 1 the stylesheet. The count is asserted because both are indexed
  // below.
  ASSERT_EQ(flows.size(), 2u);
  EXPECT_EQ(StreamBytes(flows[1].Get()), "p { margin: 0 }");
  MobiStreams pages;
  MobiPositionMap positions;
  book.reader.ReadParts(flows[0].Get(), false, pages, positions);
  EXPECT_EQ(Join(pages), ReadFileBytes(Book("kf8.pages")));
  EXPECT_EQ(Positions(positions), ReadFileBytes(Book("kf8.positions")));

  // Fonts stored plain, deflated, deflated and obfuscated, and obfuscated only.
  MobiStreams resources;
  book.reader.ReadResources(resources);
  // Slot 0 stays null, as resources are numbered from 1: the font behind "kindle:embed:0001" is
  // the one at index 1. Code that walks the list has to allow for the empty slot.
  ASSERT_EQ(resources.size(), 5u);
  EXPECT_FALSE(resources[0]);
  const std::string font = ReadFileBytes(Book("kf8.font"));
  // Four ways of storing the same font must all lead back to identical bytes.
  for (size_t i = 1; i < resources.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(StreamBytes(resources[i].Get()), font);
  }
}

TEST(MobiBooks, HybridBooksReadEitherPart) {
  OpenBook book(ReadFileBytes(Book("hybrid.mobi")));
  ASSERT_EQ(book.reader.GetKind(), BookKF8);
  // A boundary above 0 marks where the second part of the book begins; the flag given to ReadText
  // then picks the side.
  EXPECT_GT(book.reader.GetBoundary(), 0u);
  EXPECT_EQ(StreamBytes(book.reader.ReadText(false).Get()), ReadFileBytes(Book("hybrid.text6")));
  EXPECT_EQ(StreamBytes(book.reader.ReadText(true).Get()), ReadFileBytes(Book("hybrid.text")));
  if (Have("mobitool")) {
    EXPECT_EQ(MobitoolRawml(Book("hybrid.mobi"), true), ReadFileBytes(Book("hybrid.text6")));
    EXPECT_EQ(MobitoolRawml(Book("hybrid.mobi"), false), ReadFileBytes(Book("hybrid.text")));
  }
  MobiStreams flows;
  book.reader.ReadFlows(true, flows);
  ASSERT_EQ(flows.size(), 2u);
  MobiStreams pages;
  MobiPositionMap positions;
  book.reader.ReadParts(flows[0].Get(), true, pages, positions);
  EXPECT_EQ(Join(pages), ReadFileBytes(Book("hybrid.pages")));
  EXPECT_EQ(Outline(book.reader, true), ReadFileBytes(Book("hybrid.toc")));
  // The MOBI 6 part has no KF8 tables.
  MobiStreams flows6;
  book.reader.ReadFlows(false, flows6);
  // Reading the flows of the older part still works and gives its text as a single flow. ReadParts
  // then leaves the pages empty without an error, so a caller tells the two forms apart by the
  // empty list.
  ASSERT_EQ(flows6.size(), 1u);
  MobiStreams pages6;
  MobiPositionMap positions6;
  book.reader.ReadParts(flows6[0].Get(), false, pages6, positions6);
  EXPECT_TRUE(pages6.empty());
}

// Bytes of a written book with the 32-bit big-endian word at `offset` of record 0 replaced.
std::string PatchRecord0(std::string bytes, uint32_t offset, uint32_t value) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  // Record 0 begins at the offset stored in bytes 78 to 81, the first entry of the record list
  // behind the 78-byte Palm database header. The bytes are read as unsigned, since a value above
  // 0x7F would otherwise be sign-extended and spoil the sum.
  const uint32_t start = (b[78] << 24) | (b[79] << 16) | (b[80] << 8) | b[81];
  // Writes the highest byte first: 0x00020000 becomes 00 02 00 00. At offset 12 this sets the
  // 16-bit encryption type to 2, and at offset 20 the word is the length of the MOBI header.
  for (int i = 0; i < 4; ++i) bytes[start + offset + i] = static_cast<char>(value >> (24 - 8 * i));
  return bytes;
}

TEST(MobiBooks, OpenAcceptsOnlyPalmDocAndMobiDatabases) {
  const std::string mobi = ReadFileBytes(Book("plain.mobi"));
  // The lengths stand on both sides of the limits: 7 is refused and 8 accepted, and 4097 is
  // refused as too long. A TEXt database opens whatever its creator is, whereas BOOK needs MOBI
  // beside it.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t kind;
  } cases[] = {
      {"TEXt with another creator",
       [&] {
         std::string b = ReadFileBytes(Book("palmdoc_plain.pdb"));
         // Bytes 60 to 63 of the header hold the database type and 64 to 67 the creator, so this
         // leaves the type as it was.
         b.replace(64, 4, "XXXX");
         return b;
       }(),
       BookPalmDoc},
      {"BOOK without MOBI",
       [&] {
         std::string b = mobi;
         b.replace(64, 4, "XXXX");
         return b;
       }(),
       BookNone},
      {"header length 7", PatchRecord0(mobi, 20, 7), BookNone},
      {"header length 4097", PatchRecord0(mobi, 20, 4097), BookNone},
      {"header length 8", PatchRecord0(mobi, 20, 8), BookMobi},
      {"encrypted", PatchRecord0(mobi, 12, 0x00020000), BookNone},
      {"short", mobi.substr(0, 60), BookNone},
      {"no records",
       [&] {
         std::string b = mobi.substr(0, 78);
         // The 16-bit record count is at bytes 76 and 77, the end of the 78-byte header that was
         // kept.
         b[76] = b[77] = 0;
         return b;
       }(),
       BookNone},
  };
  Testing::CLogCapture& log = Log();
  // Reads and drops what earlier tests logged, so that the search below is about the books opened
  // here.
  log.Lines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBook book(c.bytes);
    EXPECT_EQ(book.reader.GetKind(), c.kind);
    if (c.kind == BookNone) {
      // The message is checked when the capture works; the kinds and error codes are checked
      // either way.
      if (log.Ok()) {
        EXPECT_NE(log.Lines().find("TQ: this mobi format is not supported"), std::string::npos);
      }
      // A refused book does not raise an error from Open. The fault appears when the reader is
      // used, so callers have to look at the kind first.
      EXPECT_EQ(ErrorOf([&] { book.reader.ReadText(false); }), ErrorInvalidUse);
    }
  }
  OpenBook book(mobi);
  EXPECT_EQ(ErrorOf([&] { book.reader.Open(book.stream.Get()); }), ErrorInvalidUse);
  // The record count itself is the first index outside the range.
  EXPECT_EQ(ErrorOf([&] { book.reader.GetRecord(book.reader.GetRecordCount()); }), ErrorOutOfRange);
  CMobiReader fresh;
  EXPECT_EQ(ErrorOf([&] { fresh.Open(nullptr); }), ErrorInvalidParam);
}

// Each byte carries seven bits, and the high bit marks the end. Forward, 01 82 is 1 * 128 + 2 =
// 130. Backward, 81 02 starts at the last byte, so 02 gives the low bits and 81 adds 1 << 7, again
// 130. Without a mark the reading ends after four bytes: four times 01 backward is 1 + 0x80 +
// 0x4000 + 0x200000 = 0x204081.
TEST(MobiIndex, VariableLengthIntegersStopAtTheFlagOrAfterFourBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t direction;
    uint32_t value;
    uint32_t used;
  } cases[] = {
      {{0x01, 0x82}, VarIntForward, 130, 2},
      {{0x00, 0x00, 0x00, 0x00, 0x81}, VarIntForward, 0, 4},
      {{0x81, 0x02}, VarIntBackward, 0x82, 2},
      {{0x01, 0x01, 0x01, 0x01, 0x01}, VarIntBackward, 0x204081, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A backward reading begins at the last byte, not one past it. The stream version below is
    // placed on the same byte.
    int64_t at = c.direction == VarIntForward ? 0 : static_cast<int64_t>(c.bytes.size()) - 1;
    uint32_t used = 0;
    EXPECT_EQ(MobiReadVarInt(c.bytes.data(), c.bytes.size(), at, used, c.direction), c.value);
    EXPECT_EQ(used, c.used);
    ISmartPtr<CMemoryStream> stream = StreamOf(std::string(c.bytes.begin(), c.bytes.end()));
    stream->Seek(c.direction == VarIntForward ? 0 : c.bytes.size() - 1, SeekFromStart);
    used = 0;
    EXPECT_EQ(MobiReadVarInt(stream.Get(), used, c.direction), c.value);
  }
  // Neither byte has the end mark and the data is over before the fourth byte, so neither stop is
  // reached and the reading has to fail.
  const uint8_t cut[] = {0x01, 0x01};
  int64_t at = 0;
  uint32_t used = 0;
  EXPECT_EQ(ErrorOf([&] { MobiReadVarInt(cut, 2, at, used, VarIntForward); }), ErrorInvalidFormat);
}

TEST(MobiBooks, HuffCdicPhrasesNestTwentyDeepAndNoFurther) {
  OpenBook ok(ReadFileBytes(Book("phrase_nested_20.mobi")));
  std::string deep;
  // The whole text is 256 times "deep", 1024 bytes, so a phrase lost or expanded twice at some
  // level changes the length.
  for (int i = 0; i < 64 * 4; ++i) deep += "deep";
  EXPECT_EQ(StreamBytes(ok.reader.ReadText(false).Get()), deep);
  Testing::CLogCapture& log = Log();
  log.Lines();
  OpenBook tooDeep(ReadFileBytes(Book("hostile_phrase_nested.mobi")));
  // Past the depth limit the reader gives an empty text and logs the fault, where an exception
  // might be expected.
  EXPECT_EQ(StreamBytes(tooDeep.reader.ReadText(false).Get()), "");
  if (log.Ok()) {
    EXPECT_NE(log.Lines().find("TQ: mobi cont is wrong"), std::string::npos);
  }
}

// Every reading operation over a hostile book, each fault absorbed where the reader absorbs it.
void ReadEverything(const std::string& bytes, std::string& outcome) {
  OpenBook book(bytes);
  outcome = "kind " + std::to_string(book.reader.GetKind());
  // ReadText on a refused book raises an error, so the outcome ends here with the kind.
  if (book.reader.GetKind() == BookNone) return;
  const bool kf8 = book.reader.GetKind() == BookKF8;
  // This call is not wrapped in ErrorOf: damaged text has to come back short or empty, and an
  // exception from it would fail the test.
  outcome += " text " + std::to_string(book.reader.ReadText(kf8)->GetSize());
  if (book.reader.GetKind() == BookPalmDoc) return;
  MobiStreams flows;
  book.reader.ReadFlows(kf8, flows);
  outcome += " flows " + std::to_string(flows.size());
  if (!flows.empty()) {
    MobiStreams pages;
    MobiPositionMap positions;
    const EngineErrorCode parts =
        ErrorOf([&] { book.reader.ReadParts(flows[0].Get(), kf8, pages, positions); });
    // Shows the error code if there was one and otherwise the number of pages. "parts 0" thus
    // means no error and no pages, while "parts 16389" is an error code.
    outcome += " parts " + (parts ? std::to_string(parts) : std::to_string(pages.size()));
  }
  MobiStreams resources;
  book.reader.ReadResources(resources);
  outcome += " resources " + std::to_string(resources.size());
  const EngineErrorCode nav = ErrorOf([&] { book.reader.ReadNavigation(kf8); });
  // Here 0 stands for no error, whether or not the book has a contents tree.
  outcome += " nav " + std::to_string(nav);
}

TEST(MobiBooks, HostileBooksEndQuicklyWithAnErrorOrAPartialBook) {
  struct Case {
    const char* file;
    const char* outcome;
  } cases[] = {
      {"hostile_exth_count.mobi", "kind 3 text 903 flows 1 parts 0 resources 1 nav 0"},
      {"hostile_name_length.mobi", "kind 3 text 903 flows 1 parts 0 resources 1 nav 0"},
      {"hostile_offsets.mobi", "kind 0"},
      {"hostile_indx_total.mobi", "kind 3 text 903 flows 1 parts 0 resources 1 nav 0"},
      {"hostile_phrase_offsets.mobi", "kind 3 text 0 flows 0 resources 1 nav 0"},
      {"hostile_phrase_self.mobi", "kind 3 text 0 flows 0 resources 1 nav 0"},
      {"hostile_phrase_nested.mobi", "kind 3 text 0 flows 0 resources 1 nav 0"},
      {"hostile_phrase_fanout.mobi", "kind 3 text 0 flows 0 resources 1 nav 0"},
      {"hostile_ncx_cycle.mobi", "kind 3 text 903 flows 1 parts 0 resources 1 nav 16389"},
      {"hostile_ncx_deep.mobi", "kind 3 text 903 flows 1 parts 0 resources 1 nav 16389"},
      {"hostile_font_4g.mobi", "kind 3 text 49 flows 2 parts 1 resources 1 nav 0"},
      {"hostile_font_small.mobi", "kind 3 text 49 flows 2 parts 1 resources 1 nav 0"},
      {"hostile_skeleton_overlap.mobi", "kind 3 text 2048 flows 2 parts 16389 resources 1 nav 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadFileBytes(Book(c.file));
    // A file the script failed to write would read as empty and be refused, giving the very "kind
    // 0" that hostile_offsets.mobi expects.
    ASSERT_FALSE(bytes.empty());
    std::string outcome;
    int64_t peak = 0;
    // One run gives both measures: the heap peak is taken inside the timed call, and the outcome
    // is filled through the captured reference.
    const double seconds =
        Testing::CpuSeconds([&] { peak = Testing::HeapPeak::Of([&] { ReadEverything(bytes, outcome); }); });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_LT(seconds, Testing::CpuLimit(2.0));
    // 256 << 20 is 256 MiB. The literal is 64 bits wide to match the type of the peak.
    EXPECT_LT(peak, int64_t{256} << 20);
  }
}

}  // namespace
}  // namespace TQ::PALM
