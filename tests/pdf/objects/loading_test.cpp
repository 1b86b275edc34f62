/*
 * Opens whole files held in memory and checks how CDom finds the header, follows the
 * cross-reference sections, falls back to a repair scan, switches revisions and reads linearized
 * files. A test usually builds a good file, changes some of its text, loads it, and then walks
 * from the trailer to the catalog, the first page or the Info title. Errors arrive as IException
 * and are compared by code. Offsets matter throughout: an edit that changes the length of the text
 * also moves what the table points at, and several cases depend on exactly that.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CPdfFile;

// A one-page document: catalog 1, page tree 2, page 3, Info 4.
CPdfFile SmallDocument(std::string_view version = "1.7", std::string_view prefix = {}) {
  // The title "Original" in object 4 is the marker that later tests look for, both after a repair
  // and after going back to the first revision.
  CPdfFile file(version, prefix);
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")
      .Object(4, "<< /Title (Original) >>")
      .PadTo(400)
      .Classic("/Root 1 0 R /Info 4 0 R");
  return file;
}

// Errors pass through to the caller as exceptions, and the half-loaded document is freed by its
// unique_ptr. The stream is rewound after writing so that reading starts at the first byte.
std::unique_ptr<CDom> Load(const std::string& bytes) {
  auto dom = std::make_unique<CDom>();
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  dom->Load(source);
  return dom;
}

// Gives 0 if the file opens. The document is dropped at once, so this suits cases where nothing
// but the error code matters.
int32_t LoadError(const std::string& bytes) {
  try {
    Load(bytes);
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

std::string Title(CDom& dom) {
  IDictionary* info = dom.GetTrailer()->GetDictionary("Info");
  IString* title = info ? info->GetString("Title") : nullptr;
  return title ? std::string(title->GetValue()) : std::string("<none>");
}

// Needs a trailer, but may itself return null if the Root entry does not lead to a dictionary.
IDictionary* Root(CDom& dom) { return dom.GetTrailer()->GetDictionary("Root"); }

TEST(DocumentLoading, ClassicFileLoadsLazily) {
  CPdfFile file = SmallDocument();
  auto dom = Load(file.Bytes());
  EXPECT_EQ(dom->GetSaveOptions().m_version, "1.7");
  EXPECT_EQ(dom->GetSaveOptions().m_revisionCount, 1);
  EXPECT_FALSE(dom->IsRepaired());
  EXPECT_FALSE(dom->GetSaveOptions().m_modified);
  EXPECT_EQ(dom->GetHeaderOffset(), 0u);
  ASSERT_NE(dom->GetSourceStreamHolder()->Get(), nullptr);

  // Taken before the catalog is touched, so the difference below covers what reading the catalog
  // alone creates.
  const uint32_t before = dom->GetStorage().Count();
  IDictionary* root = Root(*dom);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName("Type")->GetValue(), "Catalog");
  // Reading the catalog parses the catalog and nothing else.
  EXPECT_LT(dom->GetStorage().Count() - before, 10u);
  // The entry exists while its object is still null: the table knows where page 3 lies, but nobody
  // has asked for it.
  EXPECT_EQ(dom->GetXRefTable().FindEntry(3, 0)->object, nullptr);

  // Each step follows a reference and parses its target. Afterwards the table entry for 3 holds
  // the very dictionary returned here, so later lookups share it.
  IDictionary* page = root->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetObjNum(), 3u);
  EXPECT_EQ(dom->GetXRefTable().FindEntry(3, 0)->object, page);
}

TEST(DocumentLoading, HeaderIsFoundWithinTheFirstKilobyte) {
  // The 1019 case is the edge: the five characters "%PDF-" then end exactly at byte 1024. With
  // 1100 bytes of junk the header starts too late to be found.
  struct Case {
    size_t junk;
    bool found;
  } cases[] = {{0, true}, {500, true}, {1019, true}, {1100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.junk);
    // Junk with "%" signs and comment-looking lines must not hide the header.
    std::string junk;
    while (junk.size() < c.junk) junk += "%%junk line\n";
    // The loop overshoots because it adds whole lines of 12 characters, so the junk is cut to the
    // exact size. For 500, 42 lines make 504 and four characters go.
    junk.resize(c.junk);
    CPdfFile file = SmallDocument("1.7", junk);
    auto dom = Load(file.Bytes());
    // Offsets count from the "%" of the header, so the catalog is found without repair. A file
    // without a header found is read from its start: its objects are found by the repair scan.
    EXPECT_EQ(dom->GetHeaderOffset(), c.found ? c.junk : 0u);
    ASSERT_NE(Root(*dom), nullptr);
    EXPECT_EQ(dom->IsRepaired(), !c.found);
  }
  // Without a header and without objects there is nothing to read.
  EXPECT_EQ(LoadError(std::string(2000, 'x')), ErrorInvalidFormat);
  // An FDF file must have its header.
  std::string fdf = SmallDocument().Bytes();
  // Eight characters replace eight, so only the header is spoiled and the offsets still fit. Load
  // would accept a file without a header through the repair scan, but LoadFDF refuses it.
  fdf.replace(0, 8, "%XXX-1.7");
  CDom dom;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(fdf.data(), static_cast<uint32_t>(fdf.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  try {
    dom.LoadFDF(source);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

TEST(DocumentLoading, VersionIsTheThreeCharactersAfterTheHeader) {
  // Three characters are taken, so "1.10" is read as "1.1" and loses its last digit.
  EXPECT_EQ(Load(SmallDocument("1.10").Bytes())->GetSaveOptions().m_version, "1.1");
  EXPECT_EQ(Load(SmallDocument("1.4").Bytes())->GetSaveOptions().m_version, "1.4");

  struct Case {
    const char* version;
    bool below;
  } cases[] = {{"1.4", true}, {"1.5", false}, {"1.1", true}, {"2.0", false},
               {"1.", true},  {"", true},     {"1.6", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // An incomplete version, "1." or an empty one, counts as below 1.5, and the major number is
    // weighed too, so 2.0 does not.
    EXPECT_EQ(VersionBelow(AString(c.version), "1.5"), c.below);
  }
}

// A small file is refused for what it lacks, not for its size; only the first page of a
// linearized file needs a minimum.
TEST(DocumentLoading, SmallFilesAreJudgedByWhatTheyHold) {
  // The header is fine here, but 200 spaces hold no object for the repair scan to find.
  EXPECT_EQ(LoadError(std::string("%PDF-1.7\n") + std::string(200, ' ')), ErrorInvalidFormat);
  EXPECT_EQ(LoadError(""), ErrorInvalidFormat);
  CPdfFile tiny("1.7");
  tiny.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Object(2, "<</Type/Pages/Kids[]/Count 0>>")
      .Classic("/Root 1 0 R");
  // Checks the premise of the test: if the builder ever wrote longer files, the load below would
  // no longer show that a file under 256 bytes opens.
  ASSERT_LT(tiny.Bytes().size(), 256u);
  std::unique_ptr<CDom> small = Load(tiny.Bytes());
  EXPECT_FALSE(small->IsRepaired());
  EXPECT_NE(Root(*small)->GetDictionary("Pages"), nullptr);

  // 300 bytes are enough for a full load but not for the first page of a linearized file.
  CPdfFile file("1.7");
  file.Object(1, "<< /Type /Catalog >>").PadTo(240).Classic("/Root 1 0 R");
  // The two size checks keep the file between 256 and 512 bytes, where a full load works and
  // LoadFirstPage still fails with ErrorInvalidFormat.
  ASSERT_GE(file.Bytes().size(), 256u);
  ASSERT_LT(file.Bytes().size(), 512u);
  EXPECT_NE(Root(*Load(file.Bytes())), nullptr);
  CDom dom;
  ISmartPtr<IStream> source = file.Stream();
  try {
    dom.LoadLinearizedPart(source, CDom::LoadFirstPage);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

// Changes the last match, which for a trailer key or startxref is the one at the end of the file.
// If nothing matches, the text comes back unchanged, so a caller that must be sure of the damage
// has to compare the two.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.rfind(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(DocumentLoading, DamagedFilesOpenByRepair) {
  const std::string good = SmallDocument().Bytes();
  // A second build with the same arguments gives the same bytes, so its section offset is also
  // that of the good text above. The offset is part of the pattern and must match the file's
  // digits exactly.
  const std::string startxref = "startxref\n" + std::to_string(SmallDocument().LastSection());
  CPdfFile update = SmallDocument();
  update.Object(5, "<< /Type /XObject").Raw("/Subtype /Form /BBox [0 0 1 1] ");  // cut inside the object

  CPdfFile streams("1.7");
  streams.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .ObjectStream(10, {{3, "<< /Type /Page /Parent 2 0 R >>"}, {4, "<< /Title (Original) >>"}})
      .PadTo(400)
      .XRefStream(11, "/Root 1 0 R /Info 4 0 R", {{3, {10, 0}}, {4, {10, 1}}});
  const std::string streamFile = streams.Bytes();
  // The matched text is 10 characters long, so adding 14 keeps four bytes of the cross-reference
  // stream's data and cuts the rest, including endstream and startxref.
  const size_t streamCut = streamFile.rfind(">>\nstream\n") + 14;

  std::string crlf;
  // Each line end grows by one byte, so the recorded offsets fall further behind the deeper into
  // the file they point.
  for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  // Cases differ in what they break. Writing "1234" and a line end before object 1 moves
  // everything after it by 5 bytes, while the startxref cases leave the objects and the table
  // intact and lose only the way to them.
  struct Case {
    const char* name;
    std::string bytes;
    // True unless a case says otherwise; the cut object-stream file clears it because its Info
    // reference stood in the lost dictionary.
    bool keepsInfo = true;
  } cases[] = {
      {"startxref 0", ReplaceOnce(good, startxref, "startxref\n0")},
      {"startxref past the end", ReplaceOnce(good, startxref, "startxref\n999999")},
      {"xref keyword clobbered", ReplaceOnce(good, "xref\n0 ", "xre?\n0 ")},
      {"offsets shifted by 5", ReplaceOnce(good, "\n1 0 obj", "\n1234\n1 0 obj")},
      {"CRLF line ends", crlf},
      {"cut inside the last object", update.Bytes()},
      // Peers keep such a page: only the entry and the token are lost.
      {"a value no object begins with",
       ReplaceOnce(good, "/MediaBox [0 0 612 792]", "/Rotate NaN /MediaBox [0 0 ) 612 792]")},
      {"stream without endstream",
       ReplaceOnce(ReplaceOnce(good, "4 0 obj", "9 0 obj\n<< /Length 2 >>\nstream\nxyzzy\nendobj\n4 0 obj"),
                   startxref, "startxref\n0")},
      // Its trailer is lost with the stream: one is made over the catalog, without Info.
      {"object-stream file cut inside its cross-reference stream", streamFile.substr(0, streamCut), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom;
    try {
      dom = Load(c.bytes);
    } catch (const IException& e) {
      ADD_FAILURE() << "error " << std::hex << e.GetCode();
      // Goes on with the next case, so one file that fails to open does not hide the results of
      // the others.
      continue;
    }
    IDictionary* root = Root(*dom);
    ASSERT_NE(root, nullptr);
    IDictionary* page = root->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName("Type")->GetValue(), "Page");
    if (c.keepsInfo) {
      EXPECT_EQ(Title(*dom), "Original");
    }
    // A case does not state whether it needs the scan; the state that a repair leaves behind is
    // checked for those that went through it.
    if (dom->IsRepaired()) {
      // A repaired document starts modified, keeps no parser and stays at one revision.
      EXPECT_TRUE(dom->GetSaveOptions().m_modified);
      EXPECT_EQ(dom->GetParser(), nullptr);
      EXPECT_EQ(dom->GetSourceStreamHolder()->Get(), nullptr);
      EXPECT_EQ(dom->GetSaveOptions().m_revisionCount, 1);
    }
  }
}

TEST(DocumentLoading, RepairedDocumentRefusesRevisionChanges) {
  const std::string good = SmallDocument().Bytes();
  auto dom =
      Load(ReplaceOnce(good, "startxref\n" + std::to_string(SmallDocument().LastSection()), "startxref\n0"));
  ASSERT_TRUE(dom->IsRepaired());
  try {
    // Index 0 would be in range for a document of one revision, so the expected ErrorInvalidUse
    // shows that the repaired state is the reason for the refusal, not the index.
    dom->SelectRevision(0);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidUse);
  }
}

TEST(DocumentLoading, CatalogThatCannotBeReadLeadsToTheRepairScan) {
  CPdfFile file = SmallDocument();
  // The table sends object 1 to the header of object 2.
  char wrong[32], right[32];
  // A table entry has a ten-digit offset, so one can replace the other without moving anything
  // else in the file.
  snprintf(wrong, sizeof wrong, "%010llu 00000 n", static_cast<unsigned long long>(file.OffsetOf(2)));
  snprintf(right, sizeof right, "%010llu 00000 n", static_cast<unsigned long long>(file.OffsetOf(1)));
  const std::string bytes = ReplaceOnce(file.Bytes(), right, wrong);
  // Makes sure the entry was found and replaced; otherwise an undamaged file would be loaded.
  ASSERT_NE(bytes, file.Bytes());
  // The changed offset does lead to a well-formed object, but its header says 2 where 1 was asked
  // for, and that is enough to give up on the table.
  auto dom = Load(bytes);
  EXPECT_TRUE(dom->IsRepaired());
  ASSERT_NE(Root(*dom), nullptr);
  EXPECT_EQ(Root(*dom)->GetName("Type")->GetValue(), "Catalog");
}

TEST(DocumentLoading, EncryptedFileReportsDocSecurity) {
  CPdfFile file("1.7");
  file.Object(1, "<< /Type /Catalog >>")
      .Object(5, "<< /Filter /Standard /V 2 /R 3 /O <00> /U <00> /P -4 >>")
      .PadTo(400)
      .Classic("/Root 1 0 R /Encrypt 5 0 R");
  // The application object installs the security handlers; without them an encrypted file is
  // refused.
  ISecurityHandlerFactory* handlers = CDocSecurity::GetHandlerFactory();
  ASSERT_NE(handlers, nullptr);
  // The factory is shared by the whole process, so it is put back before the check. LoadError
  // turns the engine's exception into a code, which lets that line be reached even though the load
  // fails.
  CDocSecurity::SetHandlerFactory(nullptr);
  const EngineErrorCode unhandled = LoadError(file.Bytes());
  CDocSecurity::SetHandlerFactory(handlers);
  EXPECT_EQ(unhandled, ErrorDocSecurity);
}

TEST(DocumentLoading, IncrementalUpdatesBecomeRevisions) {
  CPdfFile file = SmallDocument();
  // Every further Classic call closes a section of its own. Together with the first one that makes
  // three revisions, numbered from 0 for the oldest, and the newest is current after loading.
  file.Object(4, "<< /Title (First update) >>").Classic("/Root 1 0 R /Info 4 0 R");
  file.Object(4, "<< /Title (Second update) >>").Classic("/Root 1 0 R /Info 4 0 R");
  auto dom = Load(file.Bytes());
  EXPECT_EQ(dom->GetSaveOptions().m_revisionCount, 3);
  EXPECT_EQ(dom->GetSaveOptions().m_currentRevision, 2);
  EXPECT_EQ(Title(*dom), "Second update");

  // A reference made in memory survives revision changes (it names no object of the file).
  IObjectFactory* factory = dom->GetObjectStorage();
  // Belongs to no revision of the file, so dropping the objects parsed for one revision must not
  // take it along.
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  IIndirect* reference = factory->CreateReference(made);

  // The switches go back to the oldest and then forward again, so each title has to be read anew
  // from its own section and not from an object parsed earlier.
  dom->SelectRevision(0);
  EXPECT_EQ(dom->GetSaveOptions().m_currentRevision, 0);
  EXPECT_EQ(Title(*dom), "Original");
  dom->SelectRevision(1);
  EXPECT_EQ(Title(*dom), "First update");
  dom->SelectRevision(2);
  EXPECT_EQ(Title(*dom), "Second update");
  EXPECT_EQ(reference->Resolve(), made);

  // With three revisions, 3 is the first index past the end. These calls come before the change
  // below, after which a valid index is refused as well.
  struct Case {
    int32_t index;
    int32_t error;
  } cases[] = {{3, ErrorOutOfRange}, {-1, ErrorOutOfRange}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    try {
      dom->SelectRevision(c.index);
      ADD_FAILURE() << "no error";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), c.error);
    }
  }
  // Once modified, the document no longer lets go of its current revision, and index 0, which
  // worked above, now gives ErrorInvalidUse. This has to stay at the end of the test.
  dom->SetModified(ModifyReasonEdit);
  try {
    dom->SelectRevision(0);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidUse);
  }
}

TEST(DocumentLoading, RevisionChangeReopensObjectStreams) {
  // Object stream 10 exists in both revisions with different contents.
  CPdfFile file("1.7");
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .ObjectStream(10, {{4, "<< /Title (Original) >>"}})
      .PadTo(400)
      .XRefStream(11, "/Root 1 0 R /Info 4 0 R", {{4, {10, 0}}});
  // Both tables send object 4 to index 0 of stream 10, so the entries look alike. Only the offset
  // of stream 10 differs, and a reader kept from the other revision would return the wrong title.
  file.ObjectStream(10, {{4, "<< /Title (Updated) >>"}})
      .XRefStream(12, "/Root 1 0 R /Info 4 0 R", {{4, {10, 0}}});
  auto dom = Load(file.Bytes());
  ASSERT_EQ(dom->GetSaveOptions().m_revisionCount, 2);
  EXPECT_EQ(Title(*dom), "Updated");
  dom->SelectRevision(0);
  EXPECT_EQ(Title(*dom), "Original");
  dom->SelectRevision(1);
  EXPECT_EQ(Title(*dom), "Updated");
}

// A linearized file: the linearization dictionary (object 5) and the first page's section,
// then catalog 6, page 7 and page tree 8 (first page ends there), then the main section.
std::string LinearizedFile(const std::string& params, bool withPages = true) {
  // The header line takes 9 bytes and the binary comment 6, so the linearization dictionary starts
  // at offset 15.
  const std::string head = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::string lin = "5 0 obj\n<< /Linearized 1 " + params + " >>\nendobj\n";
  const std::string objects[] = {withPages ? "6 0 obj\n<< /Type /Catalog /Pages 8 0 R >>\nendobj\n"
                                           : "6 0 obj\n<< /Type /Catalog >>\nendobj\n",
                                 "7 0 obj\n<< /Type /Page /Parent 8 0 R /MediaBox [0 0 612 792] >>\nendobj\n",
                                 "8 0 obj\n<< /Type /Pages /Kids [7 0 R] /Count 1 >>\nendobj\n"};
  // Writes offsets with ten digits, so the length of the table does not depend on their values.
  // That allows a first call with zeros to measure it and a second one to fill in the real
  // positions.
  auto tableOf = [](uint64_t firstOffset, const std::string* objs, uint64_t mainOffset) {
    std::string t = "xref\n5 4\n";
    char line[32];
    uint64_t at = firstOffset;
    snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(0));
    t += line;  // patched below: object 5 lies right after the header
    // Objects 6, 7 and 8 lie directly behind one another, so each offset is the previous one plus
    // the length of the previous object.
    for (int i = 0; i < 3; ++i) {
      snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
      t += line;
      at += objs[i].size();
    }
    snprintf(line, sizeof line, "%010llu", static_cast<unsigned long long>(mainOffset));
    return t + "trailer\n<< /Size 9 /Root 6 0 R /Prev " + line + " >>\nstartxref\n0\n%%EOF\n";
  };
  const uint64_t linAt = head.size();
  const uint64_t tableAt = linAt + lin.size();
  // The first object follows the table whose size is measured here. The main section then starts
  // after the three objects, and its offset becomes Prev of the first table.
  const uint64_t firstObject = tableAt + tableOf(0, objects, 0).size();
  const uint64_t mainAt = firstObject + objects[0].size() + objects[1].size() + objects[2].size();
  std::string table = tableOf(firstObject, objects, mainAt);
  char linLine[32];
  snprintf(linLine, sizeof linLine, "%010llu", static_cast<unsigned long long>(linAt));
  // The first match is the entry for object 5, since it leads the table and the other three hold
  // real offsets. Its ten zeros become 0000000015.
  table.replace(table.find("0000000000 00000 n"), 10, linLine);
  std::string body = head + lin + table + objects[0] + objects[1] + objects[2];
  // The 200 filler characters carry the file past byte 600. The cases give 600 as E, and loading
  // the first page is refused for a file that ends before E.
  body +=
      "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 9 /Root 6 0 R >>\n%" + std::string(200, 'x') + "\n";
  // The last startxref names the first-page table at the front, and Prev leads from there to the
  // main section near the end. The 0 after the first table is not an offset to follow.
  body += "startxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
  return body;
}

TEST(DocumentLoading, LinearizedFileIsOneRevision) {
  // Two sections linked by Prev would count as two revisions in an updated file; here they are
  // halves of one. L says 900 although the text is shorter, and the load is still expected to
  // work.
  auto dom = Load(LinearizedFile("/O 7 /N 1 /E 600 /L 900"));
  EXPECT_EQ(dom->GetSaveOptions().m_revisionCount, 1);
  EXPECT_TRUE(dom->GetSaveOptions().m_linearized);
  EXPECT_TRUE(dom->GetSaveOptions().GetLinearize());
  ASSERT_NE(Root(*dom), nullptr);
}

TEST(DocumentLoading, LinearizationParametersAreChecked) {
  // An error of 0 stands for success, and then result is the value returned: L for
  // QueryFileLength, E for QueryFirstPageEnd and 0 for LoadFirstPage.
  struct Case {
    const char* params;
    int32_t mode;
    uint64_t result;
    int32_t error;
  } cases[] = {
      {"/O 7 /N 1 /E 600 /L 900", CDom::QueryFileLength, 900, 0},
      {"/O 7 /N 1 /E 600 /L 900", CDom::QueryFirstPageEnd, 600, 0},
      {"/O 7 /N 1 /E 600 /L 900", CDom::LoadFirstPage, 0, 0},
      {"/O 5 /N 1 /E 600 /L 900", CDom::QueryFileLength, 0, ErrorNonConform},  // O not after the dictionary
      {"/O 7 /N 0 /E 600 /L 900", CDom::QueryFileLength, 0, ErrorNonConform},
      {"/O 7 /N 1 /E 0 /L 900", CDom::QueryFileLength, 0, ErrorNonConform},
      {"/O 7 /N 1 /E 900 /L 900", CDom::QueryFileLength, 0, ErrorNonConform},  // L <= E
      {"/O 7 /N 1 /L 900", CDom::QueryFileLength, 0, ErrorNonConform},
      {"/O 7 /N 1 /E 90000 /L 99000", CDom::QueryFirstPageEnd, 90000, 0},
      {"/O 7 /N 1 /E 90000 /L 99000", CDom::LoadFirstPage, 0, ErrorOutOfRange},  // file shorter than E
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.params) + " mode " + std::to_string(c.mode));
    CDom dom;
    const std::string bytes = LinearizedFile(c.params);
    ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
    memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ISmartPtr<IStream> source(memory);
    try {
      EXPECT_EQ(dom.LoadLinearizedPart(source, c.mode), c.result);
      // Reached if nothing was thrown, so a case that expects an error fails here. If one is
      // thrown, the code is compared instead and the checks on the loaded page are skipped.
      EXPECT_EQ(c.error, 0);
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), c.error);
      continue;
    }
    if (c.mode == CDom::LoadFirstPage) {
      EXPECT_TRUE(dom.GetSaveOptions().m_linearized);
      EXPECT_FALSE(dom.GetSaveOptions().m_modified);
      ASSERT_NE(dom.GetTrailer(), nullptr);
      IDictionary* root = dom.GetTrailer()->GetDictionary("Root");
      ASSERT_NE(root, nullptr);
      // Unlike a full load, which leaves pages unparsed until asked for, loading the first page
      // has already put page 7 into its table entry.
      EXPECT_NE(dom.GetXRefTable().FindEntry(7, 0)->object, nullptr);
    }
  }

  // A file whose first object is no linearization dictionary.
  CDom dom;
  CPdfFile plain = SmallDocument();
  // Makes the file 600 bytes or longer, so that the answer concerns the missing dictionary and not
  // a file that is too small.
  plain.PadTo(600);
  ISmartPtr<IStream> source = plain.Stream();
  try {
    dom.LoadLinearizedPart(source, CDom::QueryFileLength);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidUse);
  }
}

// A case passes if the load throws an IException or if the opened document can be walked. Any
// other exception, a crash or endless recursion fails it, and which of the two accepted ends
// occurs is left open.
TEST(DocumentLoading, HostileFilesEndWithAnErrorOrARepairedOpen) {
  const std::string good = SmallDocument().Bytes();
  const uint64_t section = SmallDocument().LastSection();
  const std::string startxref = "startxref\n" + std::to_string(section);
  // The addition goes into the trailer, behind the table and the objects, so the startxref value
  // and the offsets in the table remain valid and the loader does get to read the new key.
  auto withTrailer = [&](const std::string& extra) {
    return ReplaceOnce(good, "/Root 1 0 R", "/Root 1 0 R " + extra);
  };
  auto xrefStream = [](const std::string& dict, const std::string& data) {
    CPdfFile file("1.7");
    file.Object(1, "<< /Type /Catalog >>").PadTo(400);
    // Has to be taken before object 9 is appended, because startxref must name the place where
    // that object begins.
    const uint64_t at = file.Offset();
    file.Object(9, "<< /Type /XRef /Root 1 0 R " + dict + " /Length " + std::to_string(data.size()) +
                       " >>\nstream\n" + data + "\nendstream");
    file.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return file.Bytes();
  };
  auto objectStream = [](const std::string& dict) {
    CPdfFile file("1.7");
    // Pages points at object 3, which is stored in stream 10. Walking from the catalog to the page
    // tree is therefore what opens the stream with the odd dictionary.
    file.Object(1, "<< /Type /Catalog /Pages 3 0 R >>")
        .Object(10, "<< /Type /ObjStm " + dict + " /Length 12 >>\nstream\n3 0 << >> 12\nendstream")
        .PadTo(400)
        .XRefStream(11, "/Root 1 0 R", {{3, {10, 0}}});
    return file.Bytes();
  };

  // Many cases claim far more than the file holds, such as 4000000000 entries or a First of 4000,
  // so counts and offsets have to be checked against the data. For W [1 9 1] an entry takes 11
  // bytes and the 22 bytes are two whole entries, which leaves the nine-byte field as the odd
  // part.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Prev to itself", withTrailer("/Prev " + std::to_string(section))},
      {"XRefStm to itself", withTrailer("/XRefStm " + std::to_string(section))},
      {"subsection 0 4000000000", ReplaceOnce(good, "xref\n0 5", "xref\n0 4000000000")},
      {"nested arrays",
       ReplaceOnce(good, "<< /Type /Catalog", "<< /Deep " + std::string(100000, '[') + " /Type /Catalog")},
      {"xref stream Size 2^31", xrefStream("/Size 2147483648 /W [1 2 1]", std::string(8, '\0'))},
      {"xref stream W [1 9 1]", xrefStream("/Size 2 /W [1 9 1]", std::string(22, '\1'))},
      {"xref stream W [0 0 0]", xrefStream("/Size 2 /W [0 0 0]", "")},
      {"xref stream odd Index", xrefStream("/Size 2 /W [1 2 1] /Index [0 1 5]", std::string(8, '\0'))},
      {"object stream N 2^31", objectStream("/N 2147483648 /First 4")},
      {"object stream First beyond its data", objectStream("/N 1 /First 4000")},
      {"Length inside its own object",
       ReplaceOnce(good, "4 0 obj\n<< /Title (Original) >>",
                   "4 0 obj\n<< /Title (Original) /Length 4 0 R >>\nstream\nabc\nendstream")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      auto dom = Load(c.bytes);
      // Whatever opened must be walkable without faults.
      if (IDictionary* root = Root(*dom)) {
        // The result is not needed; the call makes the document resolve the page tree and its
        // Kids. Either may be absent without failing the case.
        if (IDictionary* pages = root->GetDictionary("Pages")) pages->GetArray("Kids");
      }
      // Reads object 4, whose own Length refers back to it in the last case, so this is the step
      // that resolves it in a file that opened.
      Title(*dom);
    } catch (const IException&) {
      // A clean engine error is a fine answer to a hostile file.
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
