/*
 * Checks how a cross-reference table is rebuilt by scanning the file's bytes for objects and
 * trailers instead of reading the stored table. A test builds a small PDF text, wraps it in a
 * CXRefTestDom, calls Scan and then resolves objects by number and generation to see which
 * definitions survived. The inputs cover damage, duplicates, absent trailers, object streams and
 * encryption. For encrypted files the scan comes first, and a reload follows once a string
 * decryptor is set on the parser.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/xref_test_util.h"

namespace TQ {
namespace PDF {
namespace {

using Test::BigEndian;
using Test::CFileBuilder;
using Test::CXRefTestDom;

// Being an array, its sizeof counts the closing NUL, so Scan subtracts one and passes 9, the
// length of the header line.
const char kHeader[] = "%PDF-1.7\n";

std::string StringOf(IObject* object) {
  return object && object->GetType() == ObjectString ? std::string(static_cast<IString*>(object)->GetValue())
                                                     : std::string("<none>");
}

// The repaired mark is set after the scan whether or not it found anything, but not when
// ScanObjects throws.
bool Scan(CXRefTestDom& dom) {
  const bool found = dom.xref.ScanObjects(*dom.parser, sizeof kHeader - 1);
  dom.repaired = true;
  return found;
}

TEST(RepairTest, ScanFindsEveryObjectAndTheTrailerAfterTheTable) {
  CFileBuilder b(kHeader);
  b.Object(1, "<< /Type /Catalog >>");
  b.Object(2, "(two)");
  b.Object(3, "(three)", 2);
  const uint64_t xref = b.ClassicTable("/Root 1 0 R");
  b.StartXref(xref + 3);  // a broken startxref is why a document repairs
  CXRefTestDom dom(b.text);
  ASSERT_TRUE(Scan(dom));
  EXPECT_EQ(dom.xref.GetGroupCount(), 0u);
  ASSERT_NE(dom.xref.GetTrailer(), nullptr);
  ASSERT_NE(dom.xref.GetTrailer()->GetDictionary("Root"), nullptr);
  EXPECT_EQ(StringOf(dom.Resolve(2)), "two");
  EXPECT_EQ(StringOf(dom.Resolve(3, 2)), "three");
  // Object 3 was written with generation 2, so asking for generation 0 must not find it.
  EXPECT_EQ(dom.Resolve(3, 0), nullptr);
  EXPECT_EQ(dom.xref.GetGeneration(dom.Resolve(3, 2)), 2u);
  // One above the highest number found, which is 3.
  EXPECT_EQ(dom.xref.GetNextObjNum(), 4u);
}

TEST(RepairTest, DamagedObjectsDoNotHideTheObjectsAfterThem) {
  struct Case {
    const char* name;
    std::string damaged;
  };
  // Each damaged piece lies between the intact objects 1 and 3. What becomes of object 2 is left
  // open; the test demands that 3, 4 and the trailer are still found.
  const std::vector<Case> cases = {
      {"stream without endstream", "2 0 obj\n<< /Length 4 >>\nstream\nabcdefghij\n"},
      {"value cut short", "2 0 obj\n<< /A [1 2 \n"},
      {"object without endobj", "2 0 obj\n(two)\n"},
      {"junk between objects", "garbage here\n)))\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = std::string(kHeader) + "1 0 obj\n<< /Type /Catalog >>\nendobj\n" + c.damaged +
                       "3 0 obj\n(three)\nendobj\n4 0 obj\n(four)\nendobj\ntrailer\n<< /Root 1 0 R >>\n";
    CXRefTestDom dom(file);
    ASSERT_TRUE(Scan(dom));
    EXPECT_EQ(StringOf(dom.Resolve(3)), "three");
    EXPECT_EQ(StringOf(dom.Resolve(4)), "four");
  }
}

TEST(RepairTest, LaterObjectsAndTrailersReplaceEarlierOnes) {
  // Object 2 occurs twice and three trailers follow one another, the middle one without Root. The
  // last definition in file order must win for both.
  const std::string file = std::string(kHeader) +
                           "1 0 obj << /Type /Catalog /V 1 >> endobj\n2 0 obj (old) endobj\n"
                           "trailer << /Root 1 0 R /Which (first) >>\n"
                           "2 0 obj (new) endobj\ntrailer << /Which (no root) >>\n"
                           "trailer << /Root 1 0 R /Which (last) >>\nstartxref 0\n%%EOF\n";
  CXRefTestDom dom(file);
  ASSERT_TRUE(Scan(dom));
  EXPECT_EQ(StringOf(dom.Resolve(2)), "new");
  EXPECT_EQ(StringOf(dom.xref.GetTrailer()->GetString("Which")), "last");
}

TEST(RepairTest, ScanWithoutTrailerOrObjectsFails) {
  struct Case {
    const char* name;
    std::string body;
    bool found;
  };
  const std::vector<Case> cases = {
      {"no trailer", "1 0 obj (a) endobj\n", false},
      {"trailer without Root", "1 0 obj (a) endobj\ntrailer << /Size 2 >>\n", false},
      {"no objects", "trailer << /Root 1 0 R >>\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXRefTestDom dom(kHeader + c.body);
    EXPECT_EQ(Scan(dom), c.found);
  }
  // Unlike an absent trailer, which makes the scan return false, a trailer keyword followed by an
  // array must throw.
  CXRefTestDom dom(std::string(kHeader) + "1 0 obj (a) endobj\ntrailer [1 2]\n");
  try {
    Scan(dom);
    ADD_FAILURE() << "a trailer that is no dictionary was accepted";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

TEST(RepairTest, CrossReferenceStreamServesAsTrailerAndObjectStreamsAreExpanded) {
  // Object stream 5 holds objects 2 and 3; object 3 also exists at the top level, which wins.
  const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >> ";
  const std::string objects = pages + "(packed three)";
  // The header pairs each object number with its offset from First. The pages text is 37 bytes
  // long, trailing space included, so this is "2 0 3 37 " and First becomes 9.
  const std::string header = "2 0 3 " + std::to_string(pages.size()) + " ";
  CFileBuilder b(kHeader);
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(3, "(top three)");
  b.Stream(5, "/Type /ObjStm /N 2 /First " + std::to_string(header.size()), header + objects);
  // One row laid out as W [1 2 1] says: type 1, a two-byte offset and a one-byte generation, four
  // bytes in total.
  const std::string rows = BigEndian(1, 1) + BigEndian(b.offsets[1], 2) + BigEndian(0, 1);
  b.Stream(6, "/Type /XRef /W [1 2 1] /Size 2 /Root 1 0 R", rows);
  b.text += "startxref\n0\n%%EOF\n";  // zeroed
  CXRefTestDom dom(b.text);
  ASSERT_TRUE(Scan(dom));
  // The trailer is the cross-reference stream object itself, whose dictionary supplies Root.
  EXPECT_EQ(dom.xref.GetTrailer()->GetType(), ObjectStream);
  IDictionary* root = dom.xref.GetTrailer()->GetDictionary("Root");
  ASSERT_NE(root, nullptr);
  IDictionary* pagesDict = root->GetDictionary("Pages");
  ASSERT_NE(pagesDict, nullptr);
  EXPECT_EQ(pagesDict->GetObjNum(), 2u);
  EXPECT_EQ(StringOf(dom.Resolve(3)), "top three");
}

// Turns every string it is given into upper case, standing in for real decryption.
class CUpperCaser final : public IStringDecryptor {
 public:
  void DecryptString(AString& value, uint32_t objNum, uint32_t generation) override {
    // toupper is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    seen.emplace_back(objNum, generation);
  }
  std::vector<std::pair<uint32_t, uint32_t>> seen;
};

TEST(RepairTest, ReloadAfterEncryptionIsKnownDecryptsAllButTheEncryptDictionary) {
  const std::string file = std::string(kHeader) +
                           "1 0 obj << /Type /Catalog /T (title) >> endobj\n"
                           "4 3 obj << /Filter /Standard /O (owner) >> endobj\n"
                           "5 0 obj << /Length 3 >> stream\nabc\nendstream endobj\n"
                           "trailer << /Root 1 0 R /Encrypt 4 3 R >>\n";
  CXRefTestDom dom(file);
  ASSERT_TRUE(Scan(dom));
  CUpperCaser decryptor;
  dom.parser->SetStringDecryptor(&decryptor);
  // The scan ran without a decryptor, so strings were still as stored. The 4 is the number of the
  // Encrypt dictionary, whose strings must stay untouched: "owner" remains while "title" becomes
  // "TITLE".
  dom.xref.ReloadRepairedObjects(*dom.parser, 4);

  auto* root = static_cast<IDictionary*>(dom.Resolve(1));
  EXPECT_EQ(StringOf(root->GetString("T")), "TITLE");
  auto* encrypt = static_cast<IDictionary*>(dom.Resolve(4, 3));
  EXPECT_EQ(StringOf(encrypt->GetString("O")), "owner");
  IObject* stream = dom.Resolve(5);
  ASSERT_EQ(stream->GetType(), ObjectStream);
  // Stream data is not decrypted by the reload; the flag records that this is still to be done.
  EXPECT_TRUE(stream->GetFlags() & FlagEncrypted);
  EXPECT_EQ(dom.xref.GetGeneration(encrypt), 3u);

  CXRefTable::EncryptedStreamMap map;
  // This loader yields no objects, so the stream must be found among those already in memory.
  struct CNoLoader final : IXRefLoader {
    IObject* LoadXrefEntry(CXRefSlot*, uint32_t) override { return nullptr; }
  } loader;
  dom.xref.CollectEncryptedStreams(map, loader);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, stream);
  EXPECT_EQ(map.begin()->second, std::make_pair(5u, 0u));
}

TEST(RepairTest, UnterminatedStringDoesNotHideTheTableAfterIt) {
  CFileBuilder b(kHeader);
  b.Object(1, "<< /Type /Catalog >>");
  b.Object(2, "(two)");
  const uint64_t xref = b.ClassicTable("/Root 1 0 R");
  // The object goes in just before the table, and its string is never closed. A scan that read the
  // string to its end would swallow the table and the trailer.
  b.text.insert(xref, "3 0 obj << /Data (cut");
  CXRefTestDom dom(b.text);
  ASSERT_TRUE(Scan(dom));
  EXPECT_EQ(StringOf(dom.Resolve(2)), "two");
  EXPECT_EQ(dom.Resolve(3), nullptr);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
