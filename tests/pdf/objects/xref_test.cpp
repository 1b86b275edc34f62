/*
 * Builds PDF files in memory and checks how their cross-reference data is read, for classic
 * tables, streams and hybrids of both. Most tests follow one path: a builder records object
 * offsets while it appends text, a section is written from those offsets, and a test document
 * loads the chain from the end of the file. LoadFromEnd returns the number of sections read, so 0
 * means that the chain was refused. FindEntry then shows what the table holds, and Resolve goes on
 * to load the object itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/xref/xref_stream.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/objects/xref_test_util.h"

namespace TQ {
namespace PDF {
namespace {

using Test::BigEndian;
using Test::CFileBuilder;
using Test::CXRefTestDom;
using Test::ReadWhole;

// A small three-object document with a classic table.
std::string ClassicFile() {
  CFileBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.Object(3, "(three)");
  const uint64_t xref = b.ClassicTable("/Root 1 0 R");
  b.StartXref(xref);
  return b.text;
}

using ::TQ::Testing::ErrorOf;

TEST(XRefTest, ClassicTableGivesOffsetsTrailerAndNextNumber) {
  CFileBuilder b;
  b.Object(1, "<< /Type /Catalog >>");
  b.Object(2, "42");
  b.Object(3, "(three)");
  const uint64_t xref = b.ClassicTable("/Root 1 0 R");
  b.StartXref(xref);
  CXRefTestDom dom(b.text);

  // The builder wrote a single section, so the chain has length 1.
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  EXPECT_EQ(dom.xref.GetStartXref(), xref);
  EXPECT_EQ(dom.xref.GetFormat(), CXRefTable::FormatClassic);
  // One more than the highest number listed, 3.
  EXPECT_EQ(dom.xref.GetNextObjNum(), 4u);
  for (uint32_t n = 1; n <= 3; ++n) {
    CXRefSlot* slot = dom.xref.FindEntry(n, 0);
    ASSERT_NE(slot, nullptr);
    // The lookup takes number and generation together; the offset has to be the one the builder
    // noted when it wrote the object.
    EXPECT_EQ(slot->entry.GetOffset(), b.offsets[n]);
  }
  EXPECT_EQ(dom.xref.FindEntry(0, 0), nullptr);  // the free head
  EXPECT_EQ(dom.xref.FindEntry(2, 1), nullptr);  // another generation
  EXPECT_EQ(dom.xref.FindEntry(4, 0), nullptr);
  ASSERT_NE(dom.xref.GetTrailer(), nullptr);
  IDictionary* root = dom.xref.GetTrailer()->GetDictionary("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName("Type")->GetValue(), "Catalog");
  auto* number = static_cast<INumeric*>(dom.Resolve(2));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetInt(), 42);
}

TEST(XRefTest, EntryPackingKeepsFieldsAndRefusesOffsetOfOtherKinds) {
  // Bit 40 lies just outside the field and is lost, which leaves 77, while 65535 is the largest
  // generation a classic row carries and has to survive.
  const CXRefEntry used = CXRefEntry::InUse((uint64_t{1} << 40) + 77, 65535);
  EXPECT_EQ(used.GetKind(), CXRefEntry::KindInUse);
  EXPECT_EQ(used.GetOffset(), 77u);  // truncated to 40 bits
  EXPECT_EQ(used.GetGeneration(), 65535u);
  const CXRefEntry packed = CXRefEntry::Compressed(0x1234567, 0xFFFFFFFF);
  // The stream number keeps its low 24 bits: 0x1234567 becomes 0x234567. The index keeps all 32.
  EXPECT_EQ(packed.GetStreamNum(), 0x234567u);
  EXPECT_EQ(packed.GetIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(packed.GetGeneration(), 0u);
  const CXRefEntry free = CXRefEntry::Free(9, 3);
  EXPECT_EQ(free.GetNextFree(), 9u);
  EXPECT_EQ(free.GetGeneration(), 3u);
  // Only an entry in use has a file offset. Asking another kind raises an error instead of
  // returning bits that mean something else.
  EXPECT_EQ(ErrorOf([&] { (void)free.GetOffset(); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { (void)packed.GetOffset(); }), ErrorLibrary);
  CXRefSlot slot;
  slot.entry = used;
  // The loading mark is set while the entry is in place and must leave its kind and offset as they
  // were.
  slot.SetLoading(true);
  EXPECT_TRUE(slot.IsLoading());
  EXPECT_EQ(slot.entry.GetKind(), CXRefEntry::KindInUse);
  EXPECT_EQ(slot.entry.GetOffset(), 77u);
}

TEST(XRefTest, UnreadableChainsGiveNoSections) {
  const std::string good = ClassicFile();
  // Searching with the subsection header "0 4" finds the table itself, since "xref" followed by a
  // newline also occurs inside "startxref".
  const size_t xrefAt = good.find("xref\n0 4");
  const size_t tail = good.rfind("startxref");
  struct Case {
    const char* name;
    std::string file;
  };
  // Each file damages one step of the chain: finding startxref, reaching the section, reading its
  // rows or reading its trailer. The oversized subsection announces 4000000000 rows and supplies
  // one. The cut file ends shortly after the start of the table, so its startxref is gone as well.
  const std::vector<Case> cases = {
      {"no startxref", good.substr(0, tail)},
      {"startxref 0", good.substr(0, tail) + "startxref\n0\n%%EOF\n"},
      {"startxref past the end", good.substr(0, tail) + "startxref\n999999\n%%EOF\n"},
      {"xref keyword clobbered", good.substr(0, xrefAt) + "XXXX" + good.substr(xrefAt + 4)},
      {"entry of unknown kind",
       [&] {
         std::string f = good;
         // Changes the kind letter of the first entry in use; the +1 steps over the space in the
         // search text.
         f[f.find(" n\r\n") + 1] = 'q';
         return f;
       }()},
      {"no trailer",
       good.substr(0, good.find("trailer")) + "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n"},
      {"subsection count beyond the data",
       good.substr(0, xrefAt) + "xref\n0 4000000000\n0000000000 65535 f\r\ntrailer\n<< >>\nstartxref\n" +
           std::to_string(xrefAt) + "\n%%EOF\n"},
      {"file cut inside the table", good.substr(0, xrefAt + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXRefTestDom dom(c.file);
    EXPECT_EQ(dom.xref.LoadFromEnd(*dom.parser), 0u);
    // A failed load leaves nothing behind: no half-read section, and the base offset still at 0.
    EXPECT_EQ(dom.xref.GetGroupCount(), 0u);
    EXPECT_EQ(dom.parser->GetBaseOffset(), 0u);
  }
}

TEST(XRefTest, TableFoundAShortWayAfterABadOffsetMovesTheBase) {
  // Junk inserted before the table: every offset of the file is read that much later. Further
  // than the search reaches, the chain fails.
  for (const size_t shift : {size_t{40}, size_t{300}}) {
    SCOPED_TRACE(shift);
    CFileBuilder b;
    b.Object(1, "<< /Type /Catalog >>");
    const uint64_t xref = b.ClassicTable("/Root 1 0 R");
    b.StartXref(xref);
    std::string file = b.text;
    // The junk starts with an indirect object header that is no cross-reference stream.
    std::string junk = "9 0 obj (junk) endobj";
    // The junk text has 21 characters, fewer than either shift, so resize only pads it with
    // spaces.
    junk.resize(shift, ' ');
    // Inserting in front of object 1 moves the object and the table by the same distance, while
    // startxref and the table rows keep their old values. One base offset therefore corrects them
    // all: with 40 bytes of junk, the row of object 1 points right again once 40 is added.
    file.insert(b.offsets[1], junk);
    CXRefTestDom dom(file);
    const uint32_t groups = dom.xref.LoadFromEnd(*dom.parser);
    if (shift < CXRefTable::kXrefSearch) {
      ASSERT_EQ(groups, 1u);
      EXPECT_EQ(dom.parser->GetBaseOffset(), shift);
      ASSERT_NE(dom.Resolve(1), nullptr);
      EXPECT_EQ(dom.Resolve(1)->GetType(), ObjectDictionary);
    } else {
      EXPECT_EQ(groups, 0u);
    }
  }
}

// The header "1 3" numbers the rows 1, 2, 3, but the first row is the free head, which belongs to
// object 0. Read as written, the offset of object 2 would be filed under 3. Moving the start to 0
// gives the rows the numbers 0, 1, 2, and the last row matches object 2.
TEST(XRefTest, FreeHeadNumberedFromOneIsMovedToZero) {
  CFileBuilder b;
  b.Object(1, "(a)");
  b.Object(2, "(b)");
  const uint64_t xref = b.text.size();
  char lines[128];
  std::snprintf(lines, sizeof lines,
                "xref\n1 3\n0000000000 65535 f\r\n%010llu 00000 n\r\n%010llu 00000 n\r\n",
                static_cast<unsigned long long>(b.offsets[1]), static_cast<unsigned long long>(b.offsets[2]));
  b.text += std::string(lines) + "trailer << /Size 3 /Root 1 0 R >>\n";
  b.StartXref(xref);
  CXRefTestDom dom(b.text);
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  EXPECT_EQ(dom.xref.GetGroup(0).GetSubsection(0).GetFirst(), 0u);
  ASSERT_NE(dom.xref.FindEntry(2, 0), nullptr);
  EXPECT_EQ(dom.xref.FindEntry(2, 0)->entry.GetOffset(), b.offsets[2]);
}

// Three revisions: object 2 changes in the second, object 3 is deleted in the third.
struct Revisions {
  std::string file;
  uint64_t sections[3];
};

// Says which Prev entry closes a circle: the newest section naming itself, or the oldest naming
// the newest.
enum class Loop { None, NewestToItself, OldestToNewest };

// Appends each revision behind the one before it, as an incremental update does, and notes where
// its section starts. Sections are numbered from the oldest, 0, to the newest, 2.
Revisions ThreeRevisions(Loop loop = Loop::None) {
  Revisions r;
  CFileBuilder b;
  b.Object(1, "<< /Type /Catalog >>");
  b.Object(2, "(old)");
  b.Object(3, "(doomed)");
  // A fixed-width Prev that can be filled in once the newest section is written.
  r.sections[0] =
      b.ClassicTable("/Root 1 0 R" + std::string(loop == Loop::OldestToNewest ? " /Prev @@@@@@@@@@" : ""));
  b.StartXref(r.sections[0]);

  const uint64_t second = b.text.size();
  b.text += "2 0 obj\n(new)\nendobj\n";
  r.sections[1] = b.text.size();
  char buf[256];
  // Lists only what changed: the free head and the new object 2. Objects 1 and 3 have to be found
  // through Prev.
  std::snprintf(buf, sizeof buf,
                "xref\n0 1\n0000000000 65535 f\r\n2 1\n%010llu 00000 n\r\ntrailer\n<< /Size 4 /Root 1 0 R "
                "/Prev %llu >>\n",
                static_cast<unsigned long long>(second), static_cast<unsigned long long>(r.sections[0]));
  b.text += buf;
  b.StartXref(r.sections[1]);

  r.sections[2] = b.text.size();
  // This revision adds no object. Its row for object 3 is a free entry, which has to hide the
  // in-use row of the first section.
  std::snprintf(
      buf, sizeof buf,
      "xref\n0 1\n0000000000 65535 f\r\n3 1\n0000000000 00001 f\r\ntrailer\n<< /Size 4 /Root 1 0 R /Prev "
      "%llu >>\n",
      static_cast<unsigned long long>(loop == Loop::NewestToItself ? r.sections[2] : r.sections[1]));
  b.text += buf;
  b.StartXref(r.sections[2]);
  if (loop == Loop::OldestToNewest) {
    char prev[16];
    std::snprintf(prev, sizeof prev, "%010llu", static_cast<unsigned long long>(r.sections[2]));
    // The placeholder and the number are both 10 characters long, so nothing behind them moves and
    // the offsets already written stay right.
    b.text.replace(b.text.find("@@@@@@@@@@"), 10, prev);
  }
  r.file = b.text;
  return r;
}

TEST(XRefTest, NewestRevisionDecidesAndOlderRevisionsCanBeSelected) {
  const Revisions r = ThreeRevisions();
  CXRefTestDom dom(r.file);
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 3u);
  auto text = [&](uint32_t n) {
    IObject* o = dom.Resolve(n);
    return o && o->GetType() == ObjectString ? static_cast<IString*>(o)->GetValue() : AString("<none>");
  };
  EXPECT_EQ(text(2), "new");
  EXPECT_EQ(text(3), "<none>");  // deleted by the newest revision
  EXPECT_EQ(dom.xref.GetTrailer()->GetNumeric("Prev")->GetReal(), static_cast<double>(r.sections[1]));

  // Revisions count from the oldest. Object 2 was already resolved as "new" above, so the
  // selection must not hand that object back. The trailer changes along with it: the first section
  // has no Prev.
  dom.xref.SelectRevision(0);
  EXPECT_EQ(text(2), "old");
  EXPECT_EQ(text(3), "doomed");
  EXPECT_EQ(dom.xref.GetTrailer()->GetNumeric("Prev"), nullptr);
  dom.xref.SelectRevision(1);
  EXPECT_EQ(text(2), "new");
  EXPECT_EQ(text(3), "doomed");
  dom.xref.SelectRevision(2);
  EXPECT_EQ(text(3), "<none>");
  // With three revisions the highest valid index is 2.
  EXPECT_EQ(ErrorOf([&] { dom.xref.SelectRevision(3); }), ErrorOutOfRange);
}

TEST(XRefTest, PrevChainThatLoopsEndsKeepingWhatWasRead) {
  struct Case {
    const char* name;
    Loop loop;
    uint32_t groups;
  };
  // A section is read once only. The newest pointing to itself gives 1 group; the oldest pointing
  // back to the newest gives 3, since the circle closes only after all three were read.
  for (const Case& c : {Case{"points to itself", Loop::NewestToItself, 1},
                        Case{"oldest points back to the newest", Loop::OldestToNewest, 3}}) {
    SCOPED_TRACE(c.name);
    CXRefTestDom dom(ThreeRevisions(c.loop).file);
    EXPECT_EQ(dom.xref.LoadFromEnd(*dom.parser), c.groups);
  }
}

// A cross-reference stream object `objNum` over `rows`, with extra dictionary keys.
std::string XRefStreamObject(uint32_t objNum, const std::string& keys, const std::string& rows) {
  return std::to_string(objNum) + " 0 obj\n<< /Type /XRef " + keys + " /Length " +
         std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
}

TEST(XRefTest, CrossReferenceStreamRowsFollowWidthsAndIndex) {
  // Index [0 3 10 2]: objects 0-2 and 10-11; W [1 2 1].
  std::string rows;
  // A row is a type, a second field and a third field of 1, 2 and 1 bytes, so 4 bytes each. The
  // first Index pair covers objects 0 to 2, which makes the fourth row object 10 and the fifth
  // object 11.
  rows += BigEndian(0, 1) + BigEndian(0, 2) + BigEndian(255, 1);     // 0 free
  rows += BigEndian(1, 1) + BigEndian(300, 2) + BigEndian(2, 1);     // 1 in use, gen 2
  rows += BigEndian(2, 1) + BigEndian(10, 2) + BigEndian(4, 1);      // 2 compressed
  rows += BigEndian(7, 1) + BigEndian(1, 2) + BigEndian(1, 1);       // 10 unknown type: free
  rows += BigEndian(1, 1) + BigEndian(0x1234, 2) + BigEndian(0, 1);  // 11
  CFileBuilder b;
  const uint64_t at = b.text.size();
  b.text += XRefStreamObject(12, "/W [1 2 1] /Index [0 3 10 2] /Size 12 /Root 1 0 R", rows);
  b.StartXref(at);
  CXRefTestDom dom(b.text);
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  EXPECT_EQ(dom.xref.GetFormat(), CXRefTable::FormatStream);
  EXPECT_EQ(dom.xref.GetNextObjNum(), 12u);
  // The stream object itself serves as the trailer, since Root and Size stand in its dictionary.
  EXPECT_EQ(dom.xref.GetTrailer()->GetType(), ObjectStream);
  CXRefGroup& group = dom.xref.GetGroup(0);
  ASSERT_EQ(group.GetSubsectionCount(), 2u);
  EXPECT_EQ(group.GetSubsection(1).GetFirst(), 10u);
  // The third field of a row in use is the generation, so object 1 is found only under generation
  // 2.
  ASSERT_NE(dom.xref.FindEntry(1, 2), nullptr);
  EXPECT_EQ(dom.xref.FindEntry(1, 2)->entry.GetOffset(), 300u);
  CXRefSlot* compressed = dom.xref.FindEntry(2, 0);
  ASSERT_NE(compressed, nullptr);
  // For a compressed object the fields mean something else: it is number 4 inside object stream
  // 10. Its generation counts as 0, hence the lookup above.
  EXPECT_EQ(compressed->entry.GetStreamNum(), 10u);
  EXPECT_EQ(compressed->entry.GetIndex(), 4u);
  EXPECT_EQ(dom.xref.FindEntry(10, 0), nullptr);
  // The row of unknown type still takes up its slot, which equals a default-built entry, so the
  // rows after it keep their numbers.
  EXPECT_EQ(group.GetSubsection(1).GetSlot(0).entry, CXRefEntry());
  EXPECT_EQ(dom.xref.FindEntry(11, 0)->entry.GetOffset(), 0x1234u);
}

TEST(XRefTest, CrossReferenceStreamWithoutTypeFieldHasOnlyObjectsInUse) {
  // A type width of 0 leaves the type out of the rows, and each then counts as in use. The rows
  // are 3 bytes long: offset 15 with generation 0, then offset 40 with generation 1. Without Index
  // they number from 0.
  std::string rows = BigEndian(15, 2) + BigEndian(0, 1) + BigEndian(40, 2) + BigEndian(1, 1);
  CFileBuilder b;
  const uint64_t at = b.text.size();
  b.text += XRefStreamObject(3, "/W [0 2 1] /Size 2", rows);
  b.StartXref(at);
  CXRefTestDom dom(b.text);
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  EXPECT_EQ(dom.xref.FindEntry(0, 0)->entry.GetOffset(), 15u);
  EXPECT_EQ(dom.xref.FindEntry(1, 1)->entry.GetOffset(), 40u);
}

TEST(XRefTest, HostileCrossReferenceStreamsAreBoundOrRefused) {
  const std::string row = BigEndian(1, 1) + BigEndian(20, 2) + BigEndian(0, 1);
  struct Case {
    const char* name;
    std::string keys;
    std::string rows;
    uint32_t groups;   // what LoadFromEnd reads
    uint32_t entries;  // slots of the first subsection when read
    int32_t error;     // of ReadXRefStream on the object itself
  };
  // The first two cases announce far more objects than they hold and load with the rows that
  // exist: two rows of 4 bytes give 2 slots whatever Size says. The others leave the row layout or
  // the numbering undefined and are refused.
  const std::vector<Case> cases = {
      {"Size 2^31 without Index", "/W [1 2 1] /Size 2147483648", row + row, 1, 2, 0},
      {"Index count beyond the rows", "/W [1 2 1] /Size 5 /Index [3 4000000000]", row, 1, 1, 0},
      {"field wider than 8 bytes", "/W [1 9 1] /Size 1", row, 0, 0, ErrorInvalidFormat},
      {"rows of no bytes", "/W [0 0 0] /Size 1000000", "", 0, 0, ErrorInvalidFormat},
      {"W too short", "/W [1 2] /Size 1", row, 0, 0, ErrorInvalidFormat},
      {"no Size", "/W [1 2 1]", row, 0, 0, ErrorInvalidFormat},
      {"odd Index", "/W [1 2 1] /Size 1 /Index [0 1 5]", row, 0, 0, ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFileBuilder b;
    const uint64_t at = b.text.size();
    b.text += XRefStreamObject(7, c.keys + " /Root 1 0 R", c.rows);
    b.StartXref(at);
    {
      // LoadFromEnd turns a refused section into a count of 0, so the error code itself has to be
      // read below by calling the stream reader directly on a fresh document.
      CXRefTestDom dom(b.text);
      ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), c.groups);
      if (c.groups) {
        EXPECT_EQ(dom.xref.GetGroup(0).GetSubsection(0).GetCount(), c.entries);
        // The stream is object 7, so 8 is the highest next number allowed. A next number taken
        // from Size or from the Index count would be in the billions.
        EXPECT_LE(dom.xref.GetNextObjNum(), 8u);
      }
    }
    CXRefTestDom dom(b.text);
    CXRefGroup group;
    uint64_t end = 0;
    EXPECT_EQ(ErrorOf([&] { ReadXRefStreamAt(*dom.parser, at, group, end); }), c.error);
  }
}

// A hybrid file: the classic table lists objects 4 and 5 as free, the XRefStm stream lists them
// inside object stream 3.
std::string HybridFile(bool streamPointsToItself) {
  CFileBuilder b("%PDF-1.4\n");
  b.Object(1, "<< /Type /Catalog /Pages 4 0 R >>");
  const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >> ";
  const std::string body = pages + "(five)";
  // Pairs of object number and offset, counted from First: object 4 starts at 0, object 5 right
  // behind the text of object 4. First has to equal the length of this header.
  const std::string header = "4 0 5 " + std::to_string(pages.size()) + " ";
  b.Stream(3, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + body);
  std::string rows;
  // Type 2 rows: objects 4 and 5 are in object stream 3 at index 0 and 1. The Index [4 2] gives
  // them their numbers.
  rows += BigEndian(2, 1) + BigEndian(3, 2) + BigEndian(0, 1);
  rows += BigEndian(2, 1) + BigEndian(3, 2) + BigEndian(1, 1);
  const uint64_t stm = b.text.size();
  b.text += XRefStreamObject(6, "/W [1 2 1] /Size 7 /Index [4 2]", rows);
  const uint64_t xref = b.text.size();
  char buf[512];
  // Six rows for objects 0 to 5, of which only 1 and 3 are in use. Nothing has been appended since
  // xref was taken, so b.text.size() in the arguments equals the start of this very table, which
  // is how XRefStm comes to point to itself.
  std::snprintf(
      buf, sizeof buf,
      "xref\n0 6\n0000000000 65535 f\r\n%010llu 00000 n\r\n0000000000 65535 f\r\n%010llu 00000 n\r\n"
      "0000000000 65535 f\r\n0000000000 65535 f\r\ntrailer\n<< /Size 7 /Root 1 0 R /XRefStm %llu >>\n",
      static_cast<unsigned long long>(b.offsets[1]), static_cast<unsigned long long>(b.offsets[3]),
      static_cast<unsigned long long>(streamPointsToItself ? b.text.size() : stm));
  b.text += buf;
  b.StartXref(xref);
  return b.text;
}

TEST(XRefTest, HybridFileFindsCompressedObjectsTheClassicPartListsAsFree) {
  CXRefTestDom dom(HybridFile(false));
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  EXPECT_EQ(dom.xref.GetFormat(), CXRefTable::FormatMixed);
  EXPECT_EQ(dom.xref.GetTrailer()->GetType(), ObjectDictionary);  // the classic trailer stays
  // The classic row calls object 4 free, so finding it proves that the stream's entry was used
  // instead.
  CXRefSlot* slot = dom.xref.FindEntry(4, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->entry.GetKind(), CXRefEntry::KindCompressed);
  auto* five = static_cast<IString*>(dom.Resolve(5));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->GetValue(), "five");
  // An object inside an object stream has no "5 0 obj" line of its own; its number has to come
  // from the stream's header or the table.
  EXPECT_EQ(five->GetObjNum(), 5u);
  IDictionary* root = dom.xref.GetTrailer()->GetDictionary("Root");
  ASSERT_NE(root, nullptr);
  // Follows the reference 4 0 R from an ordinary object into the object stream.
  ASSERT_NE(root->GetDictionary("Pages"), nullptr);
  EXPECT_EQ(root->GetDictionary("Pages")->GetName("Type")->GetValue(), "Pages");
}

TEST(XRefTest, XRefStmPointingAtItsOwnTableIsIgnored) {
  CXRefTestDom dom(HybridFile(true));
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  // The useless XRefStm costs only the entries it should have supplied: object 4 stays free, while
  // the classic rows still load.
  EXPECT_EQ(dom.xref.FindEntry(4, 0), nullptr);
  EXPECT_NE(dom.xref.FindEntry(1, 0), nullptr);
}

TEST(XRefTest, StreamWhoseLengthRefersToItselfLoadsWithoutRecursing) {
  CFileBuilder b;
  b.Object(1, "<< /Type /Catalog >>");
  // To learn the length, the loader has to ask for object 5 while object 5 is still being loaded.
  // That inner request must not start the load again, and the data then has to come out right
  // without a usable Length: the six letters, without the line break before endstream.
  b.Object(5, "<< /Length 5 0 R >>\nstream\nabcdef\nendstream");
  const uint64_t xref = b.ClassicTable("/Root 1 0 R");
  b.StartXref(xref);
  CXRefTestDom dom(b.text);
  ASSERT_EQ(dom.xref.LoadFromEnd(*dom.parser), 1u);
  IObject* stream = dom.Resolve(5);
  ASSERT_NE(stream, nullptr);
  // The type is checked before the cast below, which would not notice another kind of object.
  ASSERT_EQ(stream->GetType(), ObjectStream);
  EXPECT_EQ(ReadWhole(static_cast<IStreamObject*>(stream)->GetData().Get()), "abcdef");
}

TEST(XRefTest, LoadAtReadsOneSectionWithoutFollowingPrev) {
  const Revisions r = ThreeRevisions();
  CXRefTestDom dom(r.file);
  // LoadAt starts at the parser's position, so the seek has to come first.
  dom.parser->Seek(r.sections[1]);
  ASSERT_TRUE(dom.xref.LoadAt(*dom.parser));
  EXPECT_EQ(dom.xref.GetGroupCount(), 1u);
  EXPECT_NE(dom.xref.FindEntry(2, 0), nullptr);
  // Object 1 is listed only in the first section. Not finding it shows that Prev was left alone.
  EXPECT_EQ(dom.xref.FindEntry(1, 0), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
