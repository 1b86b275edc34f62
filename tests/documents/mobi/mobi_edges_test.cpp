// The limits and boundaries of the MOBI readers over small databases built here record by record:
// the EXTH block and the KF8 boundary, trailing entries, the HUFF/CDIC dictionary, INDX headers,
// tag tables and labels, FDST flows, fragment placement, resource kinds and NCX child ranges.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/documents/ebooks/mobi_index.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"

namespace TQ::PALM {
namespace {

using Testing::ErrorOf;
using Testing::StreamBytes;
using Testing::StreamOf;

// Byte-string helpers build headers, index records and text, and PalmDb joins them into one
// in-memory database that a reader then opens. Record 0 points at the other records by their place
// in the list given to PalmDb, so moving a record in a list means changing the words that name it.
// Most tests run a table of cases, each with a result that can be worked out by hand from the
// bytes it lists. Malformed data shows up as an empty or shorter result, a false return or an
// error code caught by ErrorOf, depending on which reader method meets it.
std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
// Keeps only the low 16 bits, so a larger size or offset would wrap silently.
std::string BE16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
// Four bytes must already exist at `at`: replace throws when `at` is beyond the end, and lengthens
// the string when fewer than four bytes remain, which would shift whatever is appended later.
void Put32(std::string& s, size_t at, uint32_t v) { s.replace(at, 4, BE32(v)); }

// Lays out a 78-byte header, one 8-byte table entry per record, then the records back to back.
// `typeCreator` must have exactly eight characters, because another length would move the record
// count away from offset 76.
std::string PalmDb(const std::vector<std::string>& records, const char* typeCreator = "BOOKMOBI") {
  std::string head(78, '\0');
  head.replace(60, 8, typeCreator);
  head.replace(76, 2, BE16(static_cast<uint32_t>(records.size())));
  // The first record starts right after the table: with two records that is 78 + 16 = 94.
  uint32_t offset = static_cast<uint32_t>(78 + 8 * records.size());
  std::string table;
  for (const std::string& r : records) {
    // Only the record's offset matters here; the other four bytes of the entry stay zero. A record
    // has no stored length, so it runs to the next record's offset or to the end of the database.
    table += BE32(offset) + std::string(4, '\0');
    offset += static_cast<uint32_t>(r.size());
  }
  std::string out = head + table;
  for (const std::string& r : records) out += r;
  return out;
}

struct Exth {
  uint32_t type;
  std::string value;
};

// Record 0: the PalmDOC header, a MOBI header of `length` bytes with the given words (offsets from
// the start of the record), an EXTH block when there are records, then `tail`.
std::string Record0(uint32_t compression, uint32_t textRecords, const std::map<uint32_t, uint32_t>& words,
                    const std::vector<Exth>& exth = {}, uint32_t length = 232, const std::string& tail = "") {
  // The 16 bytes of the PalmDOC header come before the MOBI header, so the default length of 232
  // gives 248 bytes and the first free offset, for an EXTH block or a tail, is 248.
  std::string r(16 + length, '\0');
  r.replace(0, 2, BE16(compression));
  r.replace(8, 2, BE16(textRecords));
  r.replace(16, 4, "MOBI");
  Put32(r, 20, length);
  Put32(r, 28, 65001);
  Put32(r, 36, 6);
  // 0xFFFFFFFF means that no record is named; zero would name record 0. This runs before the words
  // of the case are written, so that a case can replace the default.
  for (uint32_t off : {108u, 112u, 192u, 224u, 244u})
    if (off + 4 <= r.size()) Put32(r, off, 0xFFFFFFFF);
  for (auto [off, value] : words) {
    // A word that doesn't fit in the header is dropped without a sign. A case that sets offset 248
    // or 252 therefore needs a longer header, such as the 264 bytes used for KF8.
    if (off + 4 <= r.size()) {
      Put32(r, off, value);
    } else if (off == 242) {
      r.replace(242, 2, BE16(value));
    }
  }
  if (!exth.empty()) {
    std::string body;
    // Each record's size counts its own 8 bytes of type and size, and the block's size below
    // counts its 12-byte head. One "Ann" record thus makes a block of 12 + 8 + 3 = 23 bytes, which
    // puts a tail at 248 + 23 = 271.
    for (const Exth& e : exth)
      body += BE32(e.type) + BE32(static_cast<uint32_t>(e.value.size() + 8)) + e.value;
    r += "EXTH" + BE32(static_cast<uint32_t>(12 + body.size())) + BE32(static_cast<uint32_t>(exth.size())) +
         body;
  }
  return r + tail;
}

struct Book {
  // The reader is opened on a raw pointer to the stream. Members are built in order and destroyed
  // in reverse, so keeping the stream first makes it outlive the reader.
  explicit Book(const std::string& bytes) : stream(StreamOf(bytes)) { reader.Open(stream.Get()); }
  ISmartPtr<CMemoryStream> stream;
  CMobiReader reader;
};

// Narrows each character separately instead of encoding it, so the result is right only for ASCII,
// which is what the titles, authors and labels compared through it hold.
std::string Utf8(const WString& w) { return std::string(w.begin(), w.end()); }

// Words 84 and 88 give the offset and length of the full name, which is used when EXTH has no
// title. EXTH types 99 and 503 both set the title and the last one in the block wins, whichever
// type it is. Type 121 names the first record of the KF8 part, and the record just before it must
// be the marker: with 121 set to 3, "BOUNDARY" is record 2.
TEST(MobiEdges, ExthTitlesBoundariesAndHeaderLengths) {
  const std::string text = "hello";
  struct Case {
    const char* what;
    std::vector<std::string> records;
    int32_t kind;
    const char* title;
  } cases[] = {
      {"the later title record wins",
       {Record0(1, 1, {{84, 0}, {88, 0}}, {{99, "First"}, {503, "Second"}}), text},
       BookMobi,
       "Second"},
      {"503 before 99", {Record0(1, 1, {}, {{503, "Second"}, {99, "First"}}), text}, BookMobi, "First"},
      {"full name without EXTH title",
       {Record0(1, 1, {{84, 248}, {88, 4}}, {}, 232, "Name"), text},
       BookMobi,
       "Name"},
      {"an author alone leaves the full name the title",
       {Record0(1, 1, {{84, 248 + 12 + 8 + 3}, {88, 4}}, {{100, "Ann"}}, 232, "Name"), text},
       BookMobi,
       "Name"},
      {"boundary 0 names no record", {Record0(1, 1, {}, {{121, BE32(0)}}), text}, BookMobi, ""},
      {"boundary without marker", {Record0(1, 1, {}, {{121, BE32(2)}}), text, "NOTABOUND"}, BookMobi, ""},
      {"boundary and KF8 header",
       {Record0(1, 1, {}, {{121, BE32(3)}}), text, "BOUNDARY", Record0(1, 1, {{36, 8}}, {}, 264), "kf8"},
       BookKF8,
       ""},
      {"encrypted KF8 part is dropped",
       {Record0(1, 1, {}, {{121, BE32(3)}}), text, "BOUNDARY",
        [] {
          std::string r = Record0(1, 1, {{36, 8}}, {}, 264);
          // Offset 12 is the encryption field of the PalmDOC header. A nonzero value here costs
          // the book only its KF8 part, so the kind falls back to BookMobi and opening still
          // succeeds.
          r.replace(12, 2, BE16(2));
          return r;
        }(),
        "kf8"},
       BookMobi,
       ""},
      {"header length 4096", {Record0(1, 1, {}, {}, 4096), text}, BookMobi, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book(PalmDb(c.records));
    EXPECT_EQ(book.reader.GetKind(), c.kind);
    EXPECT_EQ(Utf8(book.reader.GetTitle()), c.title);
    // The argument true picks the KF8 part, whose text is "kf8", and not the "hello" of the first
    // part.
    if (c.kind == BookKF8) EXPECT_EQ(StreamBytes(book.reader.ReadText(true).Get()), "kf8");
  }
  // An EXTH value that record 0 cuts short is not read, and ends the block.
  const std::string withTitle = Record0(1, 1, {}, {{503, "Title"}, {100, "Ann"}});
  EXPECT_EQ(Utf8(Book(PalmDb({withTitle, text})).reader.GetAuthor()), "Ann");
  // Dropping the last byte leaves "Ann" with two of its three bytes. The title stands earlier in
  // the block and is complete, so it survives.
  Book cut(PalmDb({withTitle.substr(0, withTitle.size() - 1), text}));
  EXPECT_EQ(Utf8(cut.reader.GetTitle()), "Title");
  EXPECT_EQ(Utf8(cut.reader.GetAuthor()), "");
}

TEST(MobiEdges, TrailingEntriesAndCompressionsGiveTheTextPart) {
  // Trailing entries are taken off from the end, one for each flag bit above bit 0, and each size
  // includes its own byte. In the first case 0x83 removes three bytes, then bit 0 makes the reader
  // take the low two bits of 0x01 plus one, removing "!" and the byte itself, which leaves "text".
  // An entry larger than the record leaves no text.
  struct Case {
    const char* what;
    uint32_t compression;
    uint32_t flags;
    std::string record;
    std::string text;
  } cases[] = {
      {"overlap and one entry", 1, 3, std::string("text!\x01\xAA\xBB\x83", 9), "text"},
      {"entry claims the record", 1, 2, std::string("abc\x85", 4), ""},
      {"overlap byte covers four", 1, 1, std::string("abcdefg\x03", 8), "abcd"},
      {"two entries", 1, 6,
       std::string("wordsAA\x83"
                   "B\x82",
                   10),
       "words"},
      {"no flags", 1, 0, "plain\x83", "plain\x83"},
      {"unknown compression", 3, 0, "plain", ""},
      {"LZ77", 2, 0, std::string("ab\xC3\x80\x20", 5), "ab Cab "},
  };
  // In the LZ77 case 0xC3 stands for a space and 0xC3 ^ 0x80 = "C", giving "ab C". The pair 0x80
  // 0x20 then means distance 0x20 >> 3 = 4 and length (0x20 & 7) + 3 = 3, so "ab " is copied to
  // the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book(PalmDb({Record0(c.compression, 1, {{240, c.flags}}), c.record}));
    ASSERT_EQ(book.reader.GetKind(), BookMobi);
    EXPECT_EQ(StreamBytes(book.reader.ReadText(false).Get()), c.text);
  }
}

// A HUFF record of 8-bit codes (phrase r written as 255 - r) and CDIC records.
std::string Huff() {
  // The header is 24 bytes long and holds the offsets of the two tables: the first at 24 and,
  // after 256 words of four bytes, the second at 1048.
  std::string r = "HUFF" + BE32(24) + BE32(24) + BE32(24 + 1024) + std::string(8, '\0');
  // Every leading byte gets the same word: code length 8 in the low five bits, 0x80 to say that
  // the length is final, and 255 as the largest code. The phrase number is the largest code minus
  // the code read, so byte 0xFF is phrase 0 and 0xFD is phrase 2.
  for (int top = 0; top < 256; ++top) r += BE32((255u << 8) | 0x80 | 8);
  // Smallest and largest code for each length from 1 to 32; only length 8 has any codes.
  for (uint32_t n = 1; n <= 32; ++n) r += n == 8 ? BE32(0) + BE32(255) : BE32(0) + BE32(0);
  return r;
}

// `phrases` is the total over all CDIC records, while each record holds at most 1 << bits of them.
// With a total of 3 and 1 bit, the first record has phrases 0 and 1 and the second has phrase 2.
std::string Cdic(uint32_t phrases, uint32_t bits, const std::vector<std::string>& entries) {
  std::string offsets, body;
  // Offsets count from the start of the offset table, not of the record, so the first phrase lies
  // at two bytes per entry.
  const uint32_t base = static_cast<uint32_t>(2 * entries.size());
  for (const std::string& e : entries) {
    offsets += BE16(base + static_cast<uint32_t>(body.size()));
    body += e;
  }
  return "CDIC" + BE32(16) + BE32(phrases) + BE32(bits) + offsets + body;
}

// The top bit of the length marks bytes that are copied out as they are.
std::string Literal(const std::string& bytes) { return BE16(0x8000 | bytes.size()) + bytes; }
// Without the top bit the phrase is itself a run of codes and has to be decoded again through the
// dictionary.
std::string Coded(const std::string& codes) { return BE16(static_cast<uint32_t>(codes.size())) + codes; }
char Code(int phrase) { return static_cast<char>(255 - phrase); }

// In the first case phrase 2 is coded as phrases 0 and 1, so codes 0, 1, 2 give "ab" + "c" +
// "abc". The failing cases break one rule each: a CDIC record must follow the HUFF record, bits
// may not exceed 16, all CDIC records must agree on the total, a phrase must end inside its
// record, and a code must be below the total. Each failure gives empty text.
TEST(MobiEdges, HuffCdicDictionariesAreCheckedBeforeUse) {
  const std::string codes = {Code(0), Code(1), Code(2)};
  struct Case {
    const char* what;
    uint32_t huffRecords;
    std::vector<std::string> cdic;
    std::string text;
  } cases[] = {
      {"literal and coded phrases",
       3,
       {Cdic(3, 1, {Literal("ab"), Literal("c")}), Cdic(3, 1, {Coded({Code(0), Code(1)})})},
       "abcabc"},
      {"one dictionary record needed", 1, {Cdic(3, 2, {Literal("a"), Literal("b"), Literal("c")})}, ""},
      {"bits 16", 2, {Cdic(3, 16, {Literal("a"), Literal("b"), Literal("c")})}, "abc"},
      {"bits 17", 2, {Cdic(3, 17, {Literal("a"), Literal("b"), Literal("c")})}, ""},
      {"second record counts other phrases",
       3,
       {Cdic(3, 1, {Literal("ab"), Literal("c")}), Cdic(4, 1, {Literal("x")})},
       ""},
      {"phrase past its record", 2, {Cdic(3, 2, {Literal("a"), Literal("b"), BE16(0x8005) + "c"})}, ""},
      {"phrase beyond the count", 2, {Cdic(2, 2, {Literal("a"), Literal("b")})}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Word 112 is the record number of the HUFF record and 116 counts it together with its CDIC
    // records. One text record comes first, so HUFF is record 2.
    std::vector<std::string> records{Record0(17480, 1, {{112, 2}, {116, c.huffRecords}}), codes, Huff()};
    records.insert(records.end(), c.cdic.begin(), c.cdic.end());
    Book book(PalmDb(records));
    EXPECT_EQ(StreamBytes(book.reader.ReadText(false).Get()), c.text);
  }
  // Records decode one after another; the overlap byte of each is left out.
  Book two(PalmDb({Record0(17480, 2, {{112, 3}, {116, 2}, {240, 1}}), codes + std::string(1, '\0'),
                   std::string(1, Code(2)) + std::string(1, '\0'), Huff(),
                   Cdic(3, 2, {Literal("a"), Literal("b"), Literal("c")})}));
  EXPECT_EQ(StreamBytes(two.reader.ReadText(false).Get()), "abcc");
}

// An index: a primary record with a tag table and `entryRecords` entry records.
struct Tag {
  // One row of the TAGX table in its byte order: tag number, values in a group, the bits of the
  // control byte that belong to the tag, and a flag for the row that closes a control byte.
  uint8_t tag, values, mask, end;
};

// `count` is the number of entry records in a primary record but the number of entries in an entry
// record. `total` matters in the primary one, where it covers the whole index.
std::string IndxHeader(uint32_t headerLength, uint32_t idxt, uint32_t count, uint32_t total) {
  std::string r(headerLength, '\0');
  r.replace(0, 4, "INDX");
  Put32(r, 4, headerLength);
  Put32(r, 20, idxt);
  Put32(r, 24, count);
  Put32(r, 28, 65001);
  Put32(r, 36, total);
  return r;
}

std::string Primary(const std::vector<Tag>& tags, uint32_t controlBytes, uint32_t records, uint32_t total,
                    uint32_t cncx = 0, bool ligt = false) {
  std::string r = IndxHeader(192, 0, records, total);
  Put32(r, 52, cncx);
  if (ligt) {
    // The ligature table follows the 192-byte header, the 12-byte TAGX head and four bytes per
    // tag: with two tags it starts at 212.
    Put32(r, 44, 192 + 12 + 4 * static_cast<uint32_t>(tags.size()));
    Put32(r, 48, 5);
  }
  r += "TAGX" + BE32(12 + 4 * static_cast<uint32_t>(tags.size())) + BE32(controlBytes);
  for (const Tag& t : tags) r += std::string{char(t.tag), char(t.values), char(t.mask), char(t.end)};
  if (ligt) r += "LIGT";
  return r;
}

std::string Entries(const std::vector<std::string>& entries) {
  std::string body;
  std::vector<uint32_t> offsets;
  for (const std::string& e : entries) {
    // Offsets count from the start of the record, so the first entry is at 192. They are taken
    // before the padding that brings the IDXT to a multiple of four.
    offsets.push_back(192 + static_cast<uint32_t>(body.size()));
    body += e;
  }
  while (body.size() % 4) body.push_back('\0');
  std::string r =
      IndxHeader(192, 192 + static_cast<uint32_t>(body.size()), static_cast<uint32_t>(entries.size()), 0);
  r += body + "IDXT";
  for (uint32_t o : offsets) r += BE16(o);
  return r;
}

// The label length is one byte, so a label must stay below 256 bytes. Values must follow in the
// order of the tag table, because nothing in the entry says which tag they belong to.
std::string Entry(const std::string& label, const std::string& control, const std::string& values) {
  return std::string(1, static_cast<char>(label.size())) + label + control + values;
}

// Reads `index` from record 2 of a book; the book stays while the table may use its records.
bool ReadIndex(const std::vector<std::string>& index, MobiIndexTable& table) {
  std::vector<std::string> records{Record0(1, 1, {}), "x"};
  records.insert(records.end(), index.begin(), index.end());
  // Each call replaces the book of the call before, so a table must not be used after the next
  // ReadIndex. The tests check a table's entries before they read another.
  static std::unique_ptr<Book> keep;
  keep = std::make_unique<Book>(PalmDb(records));
  return MobiReadIndexTable(keep->reader, table, 2);
}

TEST(MobiEdges, IndexHeadersTagsAndLabels) {
  const std::vector<Tag> one{{1, 1, 0x01, 0}, {0, 0, 0, 1}};
  const std::string e = Entry("a", "\x01", "\x85");
  // The index is refused as a whole when a check fails: the entries read must reach the total, and
  // the total may be at most 5000 for each entry record. The good entry holds 0x85, a one-byte
  // number whose top bit marks its end, hence the value 5.
  struct Case {
    const char* what;
    std::vector<std::string> index;
    bool read;
  } cases[] = {
      {"one entry", {Primary(one, 1, 1, 1), Entries({e})}, true},
      {"fewer entries than the total", {Primary(one, 1, 1, 2), Entries({e})}, false},
      {"total beyond 5000 a record", {Primary(one, 1, 1, 5001), Entries({e})}, false},
      {"header length 187",
       {Primary(one, 1, 1, 1),
        [&] {
          std::string r = Entries({e});
          Put32(r, 4, 187);
          return r;
        }()},
       false},
      {"entry count 5001",
       {Primary(one, 1, 1, 1),
        [&] {
          std::string r = Entries({e});
          Put32(r, 24, 5001);
          return r;
        }()},
       false},
      {"entry count 5000 beyond the IDXT",
       {Primary(one, 1, 1, 1),
        [&] {
          std::string r = Entries({e});
          // The IDXT has a single offset, so a count of 5000 would send the reader past the end of
          // the record.
          Put32(r, 24, 5000);
          return r;
        }()},
       false},
      {"label longer than its entry",
       {Primary(one, 1, 1, 1), Entries({Entry("a", "\x01", "\x85").replace(0, 1, "\x09")})},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MobiIndexTable table;
    EXPECT_EQ(ReadIndex(c.index, table), c.read);
    if (c.read) EXPECT_EQ(MobiFindTagValue(table.Entries[0], 1, 0, 0xFFFFFFFF), 5u);
  }

  // A mask of one bit means one group when set. A wider mask holds a number of groups: 0x08 under
  // 0x0C is 2. When all its bits are set, the first value is instead a length in bytes: 0x83
  // announces three bytes, which hold 1, 2 and 3. In the last case 0x01 0x80 is 1 * 128 + 0 = 128.
  struct Tags {
    const char* what;
    std::vector<Tag> tags;
    std::string control, values;
    std::vector<uint32_t> expected;
  } tagCases[] = {
      {"mask 3 all set: a byte count first",
       {{7, 1, 0x03, 0}, {0, 0, 0, 1}},
       "\x03",
       "\x83\x81\x82\x83",
       {1, 2, 3}},
      {"mask 1: one value group", {{7, 1, 0x01, 0}, {0, 0, 0, 1}}, "\x03", "\x83", {3}},
      {"mask 0x0C with 0x08: two groups", {{7, 1, 0x0C, 0}, {0, 0, 0, 1}}, "\x08", "\x81\x82", {1, 2}},
      {"two values a group", {{7, 2, 0x01, 0}, {0, 0, 0, 1}}, "\x01", "\x81\x01\x80", {1, 128}},
  };
  for (const Tags& c : tagCases) {
    SCOPED_TRACE(c.what);
    MobiIndexTable table;
    ASSERT_TRUE(ReadIndex({Primary(c.tags, 1, 1, 1), Entries({Entry("x", c.control, c.values)})}, table));
    ASSERT_EQ(table.Entries[0].Tags.size(), 1u);
    EXPECT_EQ(
        std::vector<uint32_t>(table.Entries[0].Tags[0].Values.begin(), table.Entries[0].Tags[0].Values.end()),
        c.expected);
  }

  // With a ligature table the pair 0x02 "e" becomes the single character 0x9C. The same label
  // without the table, read next, keeps both characters.
  MobiIndexTable ligatures;
  ASSERT_TRUE(ReadIndex({Primary(one, 1, 1, 1, 0, true), Entries({Entry("\x02"
                                                                        "e",
                                                                        "\x01", "\x81")})},
                        ligatures));
  EXPECT_EQ(ligatures.Entries[0].Label, WString(1, char16_t{0x9C}));
  MobiIndexTable plain;
  ASSERT_TRUE(ReadIndex({Primary(one, 1, 1, 1), Entries({Entry("\x02"
                                                               "e",
                                                               "\x01", "\x81")})},
                        plain));
  EXPECT_EQ(plain.Entries[0].Label, (WString{char16_t{2}, u'e'}));
}

// A KF8-only book whose text is `flow0` and "css", cut by an FDST, with the given skeleton and
// fragment entries.
std::string Kf8Book(const std::string& flow0, const std::vector<std::string>& skeletons,
                    const std::vector<std::string>& fragments, uint32_t fdstWord = 12, uint32_t flowEnd = 0) {
  const std::string text = flow0 + "css";
  const std::vector<Tag> skelTags{{1, 1, 0x03, 0}, {6, 2, 0x0C, 0}, {0, 0, 0, 1}};
  const std::vector<Tag> fragTags{{3, 1, 0x01, 0}, {6, 2, 0x02, 0}, {0, 0, 0, 1}};
  std::vector<std::string> records{"", text};
  const uint32_t fdst = 2;
  // The first word is the offset of the flow table, which is 12 when valid, followed by the number
  // of flows and a start and end for each. For a 15-byte flow 0 the pairs are 0 to 15 and 15 to
  // 18.
  records.push_back("FDST" + BE32(fdstWord) + BE32(2) + BE32(0) + BE32(static_cast<uint32_t>(flow0.size())) +
                    BE32(static_cast<uint32_t>(flow0.size())) +
                    BE32(flowEnd ? flowEnd : static_cast<uint32_t>(text.size())));
  const uint32_t fragment = static_cast<uint32_t>(records.size());
  records.push_back(Primary(fragTags, 1, 1, static_cast<uint32_t>(fragments.size())));
  records.push_back(Entries(fragments));
  const uint32_t skeleton = static_cast<uint32_t>(records.size());
  records.push_back(Primary(skelTags, 1, 1, static_cast<uint32_t>(skeletons.size())));
  records.push_back(Entries(skeletons));
  // Record 0 is filled in last because it needs the numbers of the index records. It keeps the
  // first place so that those numbers hold.
  records[0] = Record0(1, 1, {{36, 8}, {192, fdst}, {196, 2}, {248, fragment}, {252, skeleton}}, {}, 264);
  return PalmDb(records);
}

// Writes seven bits a byte, highest first, with the top bit on the last byte: 128 becomes 0x01
// 0x80. The loop runs at least once, so 0 becomes 0x80 and not an empty string.
std::string V(uint32_t v) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>(v & 0x7F));
    v >>= 7;
  } while (v);
  out.back() = static_cast<char>(out.back() | 0x80);
  return out;
}

// Control byte 0x0A puts 2 under both masks, 0x03 and 0x0C, so each tag has two groups and the
// values are written twice. Using 3 would turn the first value into a byte count.
std::string Skeleton(uint32_t fragments, uint32_t start, uint32_t length) {
  return Entry("SKEL", "\x0A", V(fragments) + V(fragments) + V(start) + V(length) + V(start) + V(length));
}
// The label is the insert position in decimal digits, and 0x03 sets the one-bit masks of both
// tags.
std::string Fragment(const std::string& insert, uint32_t skeleton, uint32_t length) {
  return Entry(insert, "\x03", V(skeleton) + V(0) + V(length));
}

// The first 10 bytes of flow 0 are the skeleton and the fragment's bytes follow directly.
// Inserting "abcde" at 4 gives "0123" + "abcde" + "456789". A position past the assembled text,
// such as 99, is brought back to its end, 10, and the position map records the place really used.
// Lengths are checked against flow 0, not the whole text: 10 + 6 = 16 is over 15 even though "css"
// follows.
TEST(MobiEdges, FlowsAndFragmentPlacement) {
  struct Case {
    const char* what;
    std::string book;
    std::string page;
    uint32_t offset;
    EngineErrorCode error;
  } cases[] = {
      {"fragment inside the skeleton",
       Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("0000000004", 0, 5)}), "0123abcde456789", 4,
       0},
      {"fragment past the assembled text",
       Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("99", 0, 5)}), "0123456789abcde", 10, 0},
      {"empty label inserts at 0", Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("", 0, 5)}),
       "abcde0123456789", 0, 0},
      {"label not decimal", Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("12a", 0, 5)}), "", 0,
       ErrorInvalidFormat},
      {"fragment of another skeleton",
       Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("4", 1, 5)}), "", 0, ErrorInvalidFormat},
      {"more fragments than the index has",
       Kf8Book("0123456789abcde", {Skeleton(2, 0, 10)}, {Fragment("4", 0, 5)}), "", 0, ErrorInvalidFormat},
      {"skeleton past flow 0", Kf8Book("0123456789abcde", {Skeleton(1, 10, 10)}, {Fragment("4", 0, 5)}), "",
       0, ErrorInvalidFormat},
      {"fragment past flow 0", Kf8Book("0123456789abcde", {Skeleton(1, 0, 10)}, {Fragment("4", 0, 6)}), "", 0,
       ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book(c.book);
    // The KF8 header is in the first part here and there is no boundary, so the kind is BookMobi
    // and the calls below pass false.
    ASSERT_EQ(book.reader.GetKind(), BookMobi);
    MobiStreams flows;
    book.reader.ReadFlows(false, flows);
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(StreamBytes(flows[1].Get()), "css");
    MobiStreams pages;
    MobiPositionMap positions;
    EXPECT_EQ(ErrorOf([&] { book.reader.ReadParts(flows[0].Get(), false, pages, positions); }), c.error);
    if (c.error) continue;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(StreamBytes(pages[0].Get()), c.page);
    EXPECT_EQ(positions[0], std::make_pair(0u, c.offset));
  }
  const std::vector<std::string> skeleton{Skeleton(1, 0, 10)};
  const std::vector<std::string> fragment{Fragment("4", 0, 5)};
  // A wrong table offset yields no flows at all, while a flow with a bad end is left out and those
  // before it stay. The text has 15 + 3 = 18 bytes, so an end of 19 is one too many.
  struct Flows {
    const char* what;
    std::string book;
    size_t flows;
  } flowCases[] = {
      {"table offset 8", Kf8Book("0123456789abcde", skeleton, fragment, 8), 0},
      {"flow ending one past the text", Kf8Book("0123456789abcde", skeleton, fragment, 12, 19), 1},
      {"flow ending at the text's end", Kf8Book("0123456789abcde", skeleton, fragment, 12, 18), 2},
  };
  for (const Flows& c : flowCases) {
    SCOPED_TRACE(c.what);
    Book book(c.book);
    MobiStreams flows;
    book.reader.ReadFlows(false, flows);
    EXPECT_EQ(flows.size(), c.flows);
  }
  // A flow count of 1 needs no FDST: the whole text is the one flow.
  Book oneFlow(PalmDb({Record0(1, 1, {{196, 1}}), "all of it"}));
  MobiStreams flows;
  oneFlow.reader.ReadFlows(false, flows);
  ASSERT_EQ(flows.size(), 1u);
  EXPECT_EQ(StreamBytes(flows[0].Get()), "all of it");
}

TEST(MobiEdges, ResourceKindsAndTheirEnd) {
  std::string bmp = "BM" + std::string(10, '\0');
  // The size field after "BM" must equal the record's size, 2 + 10 = 12, so the 13 in the copy
  // below makes the kind unknown.
  bmp[2] = 12;
  std::string badBmp = bmp;
  badBmp[2] = 13;
  // The words are the decoded size, the flags and the offset of the data, 24, then two that stay
  // zero. Flag 1, used further down, marks data packed with zlib.
  const std::string font = "FONT" + BE32(3) + BE32(0) + BE32(24) + BE32(0) + BE32(0) + "ttf";
  struct Case {
    std::string record;
    int32_t kind;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0jpeg", ResourceJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), ResourcePng},
      {"GIF89a..", ResourceGif},
      {bmp, ResourceBmp},
      {badBmp, ResourceUnknown},
      {font, ResourceFont},
      {"AUDI" + BE32(8) + "sound", ResourceAudio},
      {"BOUNDARY", ResourceEnd},
      {"\xE9\x8E\r\n", ResourceEnd},
      {"short", ResourceUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(CMobiReader::ClassifyResource(StreamOf(c.record).Get()), c.kind);
  }
  // The list: entry 0 empty, the font decoded, the audio payload, then the end marker.
  const std::string deflated = "FONT" + BE32(4) + BE32(1) + BE32(24) + BE32(0) + BE32(0) +
                               std::string("\x78\x9C\x2B\x29\x49\xAB\x00\x00\x04\x74\x01\xC7", 12);
  Book book(PalmDb(
      {Record0(1, 1, {{108, 2}}), "text", font, "AUDI" + BE32(8) + "sound", deflated, "\xE9\x8E\r\n", bmp}));
  MobiStreams resources;
  book.reader.ReadResources(resources);
  // The list counts from 1, so entry 1 is the record named by word 108 and entry 0 is a
  // placeholder. The end marker adds no entry and hides the bitmap behind it.
  ASSERT_EQ(resources.size(), 4u);
  EXPECT_FALSE(resources[0]);
  EXPECT_EQ(StreamBytes(resources[1].Get()), "ttf");
  EXPECT_EQ(StreamBytes(resources[2].Get()), "sound");
  EXPECT_EQ(StreamBytes(resources[3].Get()), "ttfx");
  // A deflated font whose announced size is one byte off ends the list there.
  std::string off = deflated;
  // The data still unpacks to the four bytes of "ttfx", so 5 can't match. The placeholder and the
  // first font remain, and the bitmap after the bad record isn't reached.
  Put32(off, 4, 5);
  Book offBook(PalmDb({Record0(1, 1, {{108, 2}}), "text", font, off, bmp}));
  MobiStreams offResources;
  offBook.reader.ReadResources(offResources);
  EXPECT_EQ(offResources.size(), 2u);
  Book none(PalmDb({Record0(1, 1, {}), "text", bmp}));
  MobiStreams noResources;
  none.reader.ReadResources(noResources);
  EXPECT_EQ(noResources.size(), 1u);
  EXPECT_FALSE(none.reader.GetCoverRecord());
  // EXTH type 201 counts from 0 at the first resource: 1 means record 2 + 1 = 3, the bitmap, which
  // the resource list would hold as entry 2.
  Book covered(PalmDb({Record0(1, 1, {{108, 2}}, {{201, BE32(1)}}), "text", font, bmp}));
  EXPECT_EQ(StreamBytes(covered.reader.GetCoverRecord().Get()), bmp);
}

TEST(MobiEdges, NcxChildRangesStayInsideTheIndex) {
  // Tag 1 is the target, 3 the label's offset in the CNCX record, 21 the parent, 22 and 23 the
  // first and last child. Control byte 0x1B sets all but the parent, 0x07 sets the first three,
  // and 0x03 marks an entry with neither parent nor children.
  const std::vector<Tag> tags{{1, 1, 0x01, 0},  {3, 1, 0x02, 0},  {21, 1, 0x04, 0},
                              {22, 1, 0x08, 0}, {23, 1, 0x10, 0}, {0, 0, 0, 1}};
  // Each label is a length byte and one letter, so they start at 0, 2, 4 and 6. The literals are
  // split because "\x81A" would be read as one longer hex escape.
  const std::string cncx = std::string("\x81") + "A" + "\x81" + "B" + "\x81" + "C" + "\x81" + "D";
  auto book = [&](const std::vector<std::string>& entries, uint32_t cncxCount) {
    std::vector<std::string> records{Record0(1, 1, {{244, 2}}), "text",
                                     Primary(tags, 1, 1, static_cast<uint32_t>(entries.size()), cncxCount),
                                     Entries(entries), cncx};
    return PalmDb(records);
  };
  const std::vector<std::string> tree{
      Entry("0", "\x1B", V(10) + V(0) + V(1) + V(2)),  // no parent, children 1 to 2
      Entry("1", "\x07", V(20) + V(2) + V(0)),
      Entry("2", "\x07", V(30) + V(4) + V(0)),
      Entry("3", "\x03", V(40) + V(6)),
  };
  Book ok(book(tree, 1));
  MobiNavTree nav = ok.reader.ReadNavigation(false);
  ASSERT_TRUE(nav);
  EXPECT_EQ(Utf8(nav->Label), "A");
  ASSERT_TRUE(nav->FirstChild);
  EXPECT_EQ(Utf8(nav->FirstChild->Label), "B");
  EXPECT_EQ(nav->FirstChild->Target1, 20u);
  EXPECT_EQ(Utf8(nav->FirstChild->NextSibling->Label), "C");
  EXPECT_FALSE(nav->FirstChild->NextSibling->NextSibling);
  ASSERT_TRUE(nav->NextSibling);
  EXPECT_EQ(Utf8(nav->NextSibling->Label), "D");
  EXPECT_FALSE(nav->NextSibling->NextSibling);

  // The label record is still in the database, but a count of 0 in the index says there is none,
  // and the result is an empty tree and not an error.
  Book noCncx(book(tree, 0));
  EXPECT_FALSE(noCncx.reader.ReadNavigation(false));
  std::vector<std::string> outside = tree;
  // Four entries are numbered 0 to 3, so a last child of 4 is just outside.
  outside[0] = Entry("0", "\x1B", V(10) + V(0) + V(1) + V(4));
  Book range(book(outside, 1));
  EXPECT_EQ(ErrorOf([&] { range.reader.ReadNavigation(false); }), ErrorInvalidFormat);
  std::vector<std::string> stranger = tree;
  // Entry 0 claims entry 2 as its child while entry 2 names entry 3 as its parent; the two sides
  // must agree.
  stranger[2] = Entry("2", "\x07", V(30) + V(4) + V(3));
  Book parent(book(stranger, 1));
  EXPECT_EQ(ErrorOf([&] { parent.reader.ReadNavigation(false); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::PALM
