// Saving real files: full saves (renumbered, packed into object streams from 1.5 on),
// incremental saves, linearized saves, saving over the source and saves that fail half way.
// What the engine writes is checked with qpdf, pdfinfo, pdftoppm and mutool.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/security_password.h"
#include "samples/document_walk.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// The folder is a compile-time macro, so the tests find the fixtures whatever directory they are
// run from. Nothing here checks that the file exists; a wrong name shows when the caller opens or
// copies it.
std::string SaveFixture(const std::string& name) { return std::string(TQ_SAVE_FIXTURE_DIR) + "/" + name; }

// True when the document has a password handler and that handler accepts the empty user password.
// The cast gives null both for a document without a handler and for one of another kind, and the
// && then yields false without touching the null pointer.
bool OpenWithEmptyPassword(CDom& dom) {
  auto* password = dynamic_cast<IPasswordSecurity*>(dom.GetSecurity().GetStandardSecurity());
  return password && password->SetUserPassword(u"");
}

// GoogleTest builds a new fixture object for each test, so tests do not see one another's
// temporary files. Inside a test the cases of a loop share the folder and often the file name, and
// a later case overwrites what an earlier one left.
class SaveFiles : public ::testing::Test {
 protected:
  // A failed assertion here is fatal for the test: GoogleTest then skips its body, so no test runs
  // with m_dir still empty and writes to the root of the file system.
  void SetUp() override {
    m_folder = std::make_unique<Testing::CTempFolder>("orvane-save");
    ASSERT_TRUE(m_folder->Ok());
    m_dir = m_folder->Path();
  }
  std::string Temp(const std::string& name) const { return m_dir + "/" + name; }
  // Puts a fixture under its own name into the temporary folder, for tests that write over the
  // file they opened. Overwriting is needed because a loop may ask for the same fixture twice: the
  // second round has to start from the untouched bytes, not from the result of the first.
  std::string Copy(const std::string& fixture) const {
    const std::string target = Temp(fixture);
    std::filesystem::copy_file(SaveFixture(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  // The save functions take a path of char16_t. The UTF-8 path is first widened by the engine's
  // own conversion and then copied element by element, one char16_t for each element of the
  // WString.
  static std::u16string Wide(const std::string& path) {
    const WString wide = Utf8ToWide(AString(path.c_str()));
    return std::u16string(wide.begin(), wide.end());
  }
  // The pointer from c_str() belongs to a temporary string, which lives until the end of the whole
  // call. Keeping the pointer in a variable before the call would leave it dangling.
  static void SaveFull(CDom& dom, const std::string& path) { SaveDomFile(dom, Wide(path).c_str(), false); }
  static void SaveIncremental(CDom& dom, const std::string& path) {
    SaveDomFileIncremental(dom, Wide(path).c_str());
  }
  // The usual way for these tests to make a document count as changed. An incremental save needs
  // such a change: without one it is refused with ErrorInvalidUse, as
  // IncrementalSaveWithoutChangesIsRefused shows.
  static void SetTitle(CDom& dom, const char16_t* title) { dom.GetDocProps()->SetInfoText(u"Title", title); }

  // Pages rendered by pdftoppm, page by page.
  std::vector<std::string> Render(const std::string& path, const std::string& prefix) const {
    // At 36 dpi a point is half a pixel, so a page of 612 by 792 points becomes an image of 306 by
    // 396 pixels. That keeps rendering and comparing twenty pages cheap.
    const ToolResult r = RunTool("pdftoppm -r 36 '" + path + "' '" + Temp(prefix) + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> pages;
    for (int i = 1; i <= 99; ++i) {
      // pdftoppm pads the page number to the width of the document's last page number: page 1 is
      // "before-1.ppm" for a one-page file and "before-01.ppm" for one of twenty pages.
      for (const char* format : {"%s-%d.ppm", "%s-%02d.ppm"}) {
        char name[512];
        std::snprintf(name, sizeof name, format, Temp(prefix).c_str(), i);
        if (std::filesystem::exists(name)) pages.push_back(ReadBytes(name));
      }
    }
    return pages;
  }

  // Every file the engine wrote opens in qpdf (without a warning, linearized files included),
  // mutool and the engine again. An encrypted file is opened in the engine with the empty
  // user password.
  void ExpectReadable(const std::string& path, uint32_t pages, bool encrypted = false) {
    // qpdf exits with 0 when it finds nothing, 3 for warnings and 2 for errors, so the status
    // alone rules out both. The text checks add that qpdf got as far as its closing verdict.
    const ToolResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const ToolResult mutool = RunTool("mutool info '" + path + "'");
    EXPECT_EQ(mutool.status, 0) << mutool.output;
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
    // A repaired document would mean that the engine gave up on the cross-reference data it wrote
    // itself and rebuilt it. The pages could still come out right then, which is why this is
    // checked apart from them.
    EXPECT_FALSE(dom->IsRepaired());
    // The password comes before the page tree and the walk, since both need objects whose strings
    // and streams are encrypted. The assertion leaves this helper on failure but not the calling
    // test, which goes on with its own checks.
    if (encrypted) {
      ASSERT_TRUE(OpenWithEmptyPassword(*dom));
    }
    EXPECT_EQ(PageTree(*dom)->GetCount(), pages);
    // The walk reaches objects that the page count does not touch, so a wrong offset or a broken
    // stream elsewhere in the file shows up as a failed object.
    const Sample::WalkCounts counts = Sample::WalkDocument(*dom);
    EXPECT_EQ(counts.failed, 0u);
  }

  std::unique_ptr<Testing::CTempFolder> m_folder;
  // A copy of the folder's path, set in SetUp. Temp() builds on it, so it has no useful value
  // before then.
  std::string m_dir;
};

// qpdf's cross-reference listing: object number -> "uncompressed" or the object stream number.
std::map<uint32_t, std::string> ShowXref(const std::string& path) {
  std::map<uint32_t, std::string> entries;
  // The output is kept in a named string because the regex iterators point into it; running over a
  // temporary would leave them dangling after this statement.
  const std::string text = RunTool("qpdf --show-xref '" + path + "'").output;
  // Group 4 takes part only in lines for compressed objects. "12/0: compressed; stream = 5, index
  // = 0" gives entry 12 the value "5", while "7/0: uncompressed; offset = 1234" gives entry 7 the
  // value "uncompressed". Lines of another shape do not match and leave no entry.
  static const std::regex kLine(R"((\d+)/(\d+): (uncompressed|compressed; stream = (\d+)))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLine); it != std::sregex_iterator(); ++it) {
    entries[static_cast<uint32_t>(std::stoul((*it)[1]))] = (*it)[4].matched ? (*it)[4].str() : "uncompressed";
  }
  return entries;
}

TEST_F(SaveFiles, FullSaveRenumbersDropsOrphansAndPacksObjectStreams) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("objects600.pdf").c_str());
  const std::string out = Temp("full.pdf");
  SaveFull(*dom, out);
  ExpectReadable(out, 1);

  const std::map<uint32_t, std::string> xref = ShowXref(out);
  ASSERT_FALSE(xref.empty());
  // 1..N without gaps: the 607 reachable objects, three object streams and the xref stream.
  EXPECT_EQ(xref.begin()->first, 1u);
  // The map is ordered and its keys are distinct and start at 1, so the largest key equals the
  // number of entries only when there is no gap. Numbers 1, 2 and 4 would give 4 against a size of
  // 3.
  EXPECT_EQ(xref.rbegin()->first, xref.size());
  // 611 entries in all. An orphan that was carried along would raise the count, and a reachable
  // object that was dropped would lower it.
  EXPECT_EQ(xref.size(), 607u + 3u + 1u);
  std::map<std::string, uint32_t> perStream;
  for (const auto& [number, where] : xref) {
    // Counts the objects that name the same containing stream. The number of keys is then the
    // number of object streams in use, and each value is how full that stream is.
    if (where != "uncompressed") ++perStream[where];
  }
  // Two streams of at most 255 objects hold 510, too few for this file even with the catalog and
  // the streams left outside, so a third one has to be started.
  ASSERT_EQ(perStream.size(), 3u);
  for (const auto& [stream, count] : perStream) EXPECT_LE(count, 255u) << "object stream " << stream;

  // The orphans are gone; the catalog and every stream are outside object streams.
  const std::string bytes = ReadBytes(out);
  EXPECT_EQ(bytes.find("/Orphan"), std::string::npos);
  std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
  IDictionary* catalog = saved->GetDocProps()->GetCatalog();
  // The number comes from the saved file as the engine reads it back and is looked up in qpdf's
  // listing, so both readers must agree on which object is the catalog. A number that qpdf does
  // not list makes at() throw and fails the test.
  EXPECT_EQ(xref.at(catalog->GetObjNum()), "uncompressed");
  for (const auto& [number, where] : xref) {
    // Generation 0 is right for every entry because a full save numbers the objects afresh.
    IObject* object = ResolveNumber(*saved, {number, 0});
    ASSERT_NE(object, nullptr) << number;
    if (object->GetType() == ObjectStream) {
      // The PDF format does not allow a stream inside an object stream, so a stream listed as
      // compressed would be unreadable for other programs.
      EXPECT_EQ(where, "uncompressed") << number;
    }
  }
}

// Object streams and cross-reference streams came with PDF 1.5. A file that calls itself 1.4 has
// to do without both, or a reader that goes by the version could not open it.
TEST_F(SaveFiles, Version14GetsOneClassicTableAndNoObjectStreams) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("objects600_14.pdf").c_str());
  const std::string out = Temp("full14.pdf");
  SaveFull(*dom, out);
  ExpectReadable(out, 1);
  const std::string bytes = ReadBytes(out);
  EXPECT_EQ(bytes.compare(0, 8, "%PDF-1.4"), 0);
  EXPECT_EQ(bytes.find("/XRef"), std::string::npos);
  EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
  // The line feed before the keyword matters: "startxref" near the end of the file also contains
  // "xref", and it must not be taken for a table. The second search starts one byte after the
  // first hit, so a further section would be found.
  const size_t xref = bytes.find("\nxref\n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_EQ(bytes.find("\nxref\n", xref + 1), std::string::npos);
}

TEST_F(SaveFiles, TheVersionAndTheClassicSettingChooseTheTable) {
  struct Case {
    const char* fixture;
    const char* version;  // null keeps the loaded one
    bool classic;
    uint32_t format;
  };
  // Four ways to the decision. A 1.4 file gets a table, and the same file raised to 1.6 gets a
  // stream. The classic setting wins over a version that would otherwise get object streams, and a
  // fixture with a stream gets one again without any setting.
  for (const Case& c : {Case{"objects600_14.pdf", nullptr, false, CXRefTable::FormatClassic},
                        Case{"objects600_14.pdf", "1.6", false, CXRefTable::FormatStream},
                        Case{"objects600.pdf", nullptr, true, CXRefTable::FormatClassic},
                        Case{"objects600_xs.pdf", nullptr, false, CXRefTable::FormatStream}}) {
    SCOPED_TRACE(std::string(c.fixture) + " " + (c.version ? c.version : "") + (c.classic ? " classic" : ""));
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    if (c.version) dom->GetSaveOptions().m_version = c.version;
    dom->GetSaveOptions().m_classicXRef = c.classic;
    const std::string out = Temp("table.pdf");
    SaveFull(*dom, out);
    ExpectReadable(out, 1);
    std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
    EXPECT_EQ(saved->GetXRefTable().GetFormat(), c.format);
    // The two go together: an entry of a classic table holds a byte offset and cannot point into
    // an object stream, so object streams must appear exactly when the table is itself a stream.
    EXPECT_EQ(ReadBytes(out).find("/ObjStm") != std::string::npos, c.format == CXRefTable::FormatStream);
  }
}

TEST_F(SaveFiles, FdfDocumentsGetOnlyATrailerAndPdfDocumentsAreNoFdf) {
  std::string fdf =
      "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /FDF << /Fields [2 0 R] >> >>\nendobj\n"
      "2 0 obj\n<< /T (name) /V (value) >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  // White space between tokens means nothing in PDF syntax, so the document stays the same while
  // its trailer moves 300 bytes further from the objects.
  fdf.insert(fdf.find("trailer"), std::string(300, ' '));
  ISmartPtr<IStream> source(CMemoryStream::Create());
  source->Write(fdf.data(), static_cast<uint32_t>(fdf.size()));
  // Writing leaves the position at the end of the stream; loading is to begin at the first byte.
  source->Rewind();
  CDom dom;
  dom.LoadFDF(source);
  // Asks for something an FDF file cannot have. The save has to ignore the request and clear the
  // setting as well, which the check of m_linearize further down confirms.
  dom.GetSaveOptions().m_linearize = true;
  ISmartPtr<IStream> output(CMemoryStream::Create());
  dom.SaveFDF(output);
  const std::string bytes = StreamText(output.Get());
  EXPECT_EQ(bytes.compare(0, 9, "%FDF-1.2\n"), 0);
  // This one search covers the table keyword, and "startxref" too, since that word contains
  // "xref". It is case-sensitive, so "/XRef" is not what it looks for.
  EXPECT_EQ(bytes.find("xref"), std::string::npos);
  EXPECT_EQ(bytes.find("/Linearized"), std::string::npos);
  EXPECT_NE(bytes.find("trailer"), std::string::npos);
  EXPECT_NE(bytes.find("(value)"), std::string::npos);
  EXPECT_FALSE(dom.GetSaveOptions().m_linearize);

  std::unique_ptr<CDom> pdf = Sample::OpenDocumentFile(SaveFixture("one_page.pdf").c_str());
  ISmartPtr<IStream> other(CMemoryStream::Create());
  // The reverse direction: a document loaded as PDF is refused, with an error code and not with a
  // file that lacks its cross-reference table.
  EXPECT_EQ(ErrorOf([&] { pdf->SaveFDF(other); }), ErrorInvalidUse);
}

TEST_F(SaveFiles, SavedPagesRenderPixelForPixelAsBefore) {
  struct Case {
    const char* fixture;
    bool linearize;
  };
  for (const Case& c :
       {Case{"objects600.pdf", false}, Case{"objects600_14.pdf", false}, Case{"pages20.pdf", false},
        Case{"pages20.pdf", true}, Case{"pages20_14.pdf", true}}) {
    SCOPED_TRACE(std::string(c.fixture) + (c.linearize ? " linearized" : ""));
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    dom->GetSaveOptions().m_linearize = c.linearize;
    const std::string out = Temp("render.pdf");
    SaveFull(*dom, out);
    // The reference image is drawn from the fixture on disk and not from anything the engine
    // wrote, so a fault in loading shows up just as one in saving does.
    const std::vector<std::string> before = Render(SaveFixture(c.fixture), "before");
    const std::vector<std::string> after = Render(out, "after");
    // Two empty lists would compare as equal, so a renderer that produced nothing would pass
    // without this. The size check after it must be fatal as well, because the loop indexes both
    // lists with the same i.
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), after.size());
    // Comparing inside EXPECT_TRUE keeps GoogleTest from printing two whole binary images when
    // they differ, as EXPECT_EQ would.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i] == after[i]) << "page " << i + 1;
  }
}

TEST_F(SaveFiles, IncrementalSaveAppendsOnlyTheChangedObjects) {
  struct Case {
    const char* fixture;
    bool xrefStream;
    // The number and generation under which qpdf should find the new information dictionary in the
    // saved file. Zero skips that lookup, as object number 0 is never an object in use.
    uint32_t infoNumber;
    uint32_t infoGeneration;
  };
  for (const Case& c : {Case{"objects600.pdf", false, 7, 0}, Case{"gen1.pdf", false, 4, 1},
                        Case{"gen1_xs.pdf", true, 4, 1}, Case{"objects600_xs.pdf", true, 0, 0}}) {
    SCOPED_TRACE(c.fixture);
    const std::string original = ReadBytes(SaveFixture(c.fixture));
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    // Taken before the save, so that it is surely the position of the newest section in the
    // source. The update must name exactly this position as /Prev, or a reader would lose the
    // older objects.
    const uint64_t oldStartXref = dom->GetXRefTable().GetStartXref();
    SetTitle(*dom, u"Changed title");
    const std::string out = Temp("inc.pdf");
    SaveIncremental(*dom, out);
    ExpectReadable(out, 1);

    const std::string bytes = ReadBytes(out);
    ASSERT_GT(bytes.size(), original.size());
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "the original bytes changed";
    // From here on the searches run over the appended part alone. The original has object headers
    // and possibly a /Type/XRef of its own, which would spoil the counts.
    const std::string tail = bytes.substr(original.size());
    EXPECT_NE(tail.find("/Prev " + std::to_string(oldStartXref)), std::string::npos) << tail;
    std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
    // The trailer's reference leads to the new information dictionary.
    ISmartPtr<IStr> title = saved->GetDocProps()->GetInfoText(u"Title");
    EXPECT_EQ(title ? std::u16string(title->GetText()) : std::u16string(), u"Changed title");
    // Only the information dictionary changed: it alone (in an object stream when it may go
    // into one) and the cross-reference stream of an xref-stream file.
    std::smatch match;
    std::string rest = tail;
    int objects = 0;
    static const std::regex kHeader(R"((\d+) (\d+) obj)");
    while (std::regex_search(rest, match, kHeader)) {
      ++objects;
      // The suffix is turned into a new string before it replaces rest, so the match is not read
      // after the text it points into has gone. Each round drops everything up to the header just
      // counted, which is what ends the loop.
      rest = match.suffix();
    }
    // One header for a classic file: the information dictionary. Two with a cross-reference
    // stream, whichever way the dictionary is written: an object of generation 1, as in
    // gen1_xs.pdf, may not go into an object stream and has a header of its own, while a packed
    // one is represented by the header of the stream around it.
    EXPECT_EQ(objects, c.xrefStream ? 2 : 1);
    EXPECT_EQ(tail.find("/Type/XRef") != std::string::npos, c.xrefStream);
    // The changed object keeps its old number and generation, so references in the untouched part
    // still lead to it. For gen1.pdf that means asking qpdf for object 4 of generation 1; a
    // rewrite under generation 0 would not be found.
    if (c.infoNumber) {
      const ToolResult shown = RunTool("qpdf --show-object=" + std::to_string(c.infoNumber) + "," +
                                       std::to_string(c.infoGeneration) + " '" + out + "'");
      EXPECT_NE(shown.output.find("Changed title"), std::string::npos) << shown.output;
    }
  }
}

// An array emptied in place is an edit like any other: the update carries it.
TEST_F(SaveFiles, AnArrayEmptiedInPlaceReachesTheIncrementalUpdate) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("objects600.pdf").c_str());
  IArray* extra = dom->GetDocProps()->GetCatalog()->GetArray("Extra");
  ASSERT_NE(extra, nullptr);
  // The count before the change shows that the array was really read from the file; otherwise the
  // zero at the end would prove nothing.
  ASSERT_EQ(extra->GetCount(), 600u);
  // The change is made through the array itself, with no call on the catalog or the document. If
  // it went unnoticed, the save would be refused as one without changes.
  extra->Clear();
  const std::string out = Temp("cleared.pdf");
  SaveIncremental(*dom, out);
  ExpectReadable(out, 1);
  std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
  IArray* again = saved->GetDocProps()->GetCatalog()->GetArray("Extra");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetCount(), 0u);
}

// The two halves of the file identifier as written, in hexadecimal.
std::pair<std::string, std::string> FileIds(const std::string& path) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
  IArray* ids = dom->GetTrailer()->GetArray("ID");
  // A file without an identifier, or with an array of another length, gives two empty strings. The
  // length checks in the tests then fail with a clear value instead of a null access.
  if (!ids || ids->GetCount() != 2) return {};
  auto hex = [](IString* s) {
    std::string out;
    for (char c : s ? s->GetValue() : AString()) {
      char digits[3];
      // The cast is needed where char is signed: 0xE2 would be widened to a negative int and print
      // as eight digits, of which the buffer of three keeps only the first two. With the cast the
      // byte gives "E2", and 0x0A gives "0A".
      std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(c));
      out += digits;
    }
    return out;
  };
  return {hex(ids->GetStringAt(0)), hex(ids->GetStringAt(1))};
}

TEST_F(SaveFiles, SavesRenewTheFileIdentifierProducerAndDate) {
  const auto [permanent, changing] = FileIds(SaveFixture("long_id.pdf"));
  // 800 hexadecimal digits are 400 bytes. It is compared with the 32 digits, or 16 bytes, of an
  // identifier the engine makes, so a kept half and a new one cannot be confused.
  ASSERT_EQ(permanent.size(), 800u);

  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("long_id.pdf").c_str());
  const std::string full = Temp("full_id.pdf");
  SaveFull(*dom, full);
  const auto [fullA, fullB] = FileIds(full);
  EXPECT_EQ(fullA.size(), 32u);
  // Equal halves mark a file that starts a history of its own. An incremental update changes the
  // second half alone, so readers can tell that two files have a common origin.
  EXPECT_EQ(fullA, fullB);

  // An incremental save keeps the permanent half.
  dom = Sample::OpenDocumentFile(SaveFixture("long_id.pdf").c_str());
  SetTitle(*dom, u"Incremental");
  const std::string incremental = Temp("inc_id.pdf");
  SaveIncremental(*dom, incremental);
  const auto [incA, incB] = FileIds(incremental);
  EXPECT_EQ(incA, permanent);
  EXPECT_EQ(incB.size(), 32u);

  // A file without an identifier gets two equal halves, the engine as producer and a date.
  dom = Sample::OpenDocumentFile(SaveFixture("objects600.pdf").c_str());
  const std::string fresh = Temp("fresh_id.pdf");
  SaveFull(*dom, fresh);
  const auto [freshA, freshB] = FileIds(fresh);
  EXPECT_EQ(freshA.size(), 32u);
  EXPECT_EQ(freshA, freshB);
  std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(fresh.c_str());
  IDictionary* info = saved->GetDocProps()->GetInfo(false);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetString("Producer"), nullptr);
  EXPECT_EQ(info->GetString("Producer")->GetValue(), "PDF Orvane (UWP), Version 13.4.1");
  ASSERT_NE(info->GetString("ModDate"), nullptr);
  // Dates in a PDF are strings that begin with "D:". The rest depends on the clock, so the test
  // leaves it alone.
  EXPECT_EQ(info->GetString("ModDate")->GetValue().compare(0, 2, "D:"), 0);
}

// Saves twice to the file the document was opened from. The second update starts where the first
// one ended, so its offsets are right only if the document has taken over the new length. That is
// why the size is compared after each save, before the final check reads the whole chain of
// updates.
TEST_F(SaveFiles, AppendingToTheSourceGrowsTheSizeTheDocumentKnows) {
  const std::string path = Copy("gen1.pdf");
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
  SetTitle(*dom, u"First");
  SaveIncremental(*dom, path);
  EXPECT_EQ(dom->GetFileSize(), std::filesystem::file_size(path));
  SetTitle(*dom, u"Second");
  SaveIncremental(*dom, path);
  EXPECT_EQ(dom->GetFileSize(), std::filesystem::file_size(path));
  ExpectReadable(path, 1);
}

TEST_F(SaveFiles, IncrementalSaveWithoutChangesIsRefused) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("one_page.pdf").c_str());
  const std::string out = Temp("unchanged.pdf");
  EXPECT_EQ(ErrorOf([&] { SaveIncremental(*dom, out); }), ErrorInvalidUse);
  // The refusal has to come before the target is created, or the user would be left with an empty
  // file beside the error.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SaveFiles, ReferencesThatLeadNowhereAreWrittenAsNull) {
  // The catalog's /Outlines and the page's /Annots name free numbers, the page's /Extra a
  // number past Size and a generation the file does not have, its /Deep an object that cannot
  // be read. Renumbered, an old number
  // would name another object of the saved file.
  struct Case {
    const char* name;
    bool linearize;
    bool classic;
  };
  // The ways of writing each put the references down in their own layout, so the four combinations
  // of the two settings are tried one by one.
  for (const Case& c : {Case{"object streams", false, false}, Case{"classic table", false, true},
                        Case{"linearized", true, false}, Case{"linearized with tables", true, true}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("dangling.pdf").c_str());
    dom->GetSaveOptions().m_linearize = c.linearize;
    dom->GetSaveOptions().m_classicXRef = c.classic;
    const std::string out = Temp("dangling.pdf");
    ASSERT_EQ(ErrorOf([&] { SaveFull(*dom, out); }), 0);
    ExpectReadable(out, 1);

    std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
    // Get is used here and not GetResolved, so that the entry is seen as it was written. A
    // leftover reference would then show as what it is, even if it led to an object that happens
    // to be null.
    IObject* outlines = saved->GetDocProps()->GetCatalog()->Get("Outlines");
    // In a dictionary an entry with the value null means the same as no entry, so a save may write
    // either. KindName puts the type that was found into the failure message.
    EXPECT_TRUE(outlines == nullptr || outlines->GetType() == ObjectNull) << KindName(outlines);
    IDictionary* page = PageTree(*saved)->GetPageDictionaries().at(0);
    IObject* deep = page->Get("Deep");
    EXPECT_TRUE(deep == nullptr || deep->GetType() == ObjectNull) << KindName(deep);
    for (const char* key : {"Annots", "Extra"}) {
      IArray* array = page->GetArray(key);
      ASSERT_NE(array, nullptr) << key;
      // An array has no such freedom: dropping an item would move the ones behind it. Both items
      // must still be there, each of them null.
      ASSERT_EQ(array->GetCount(), 2u) << key;
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        EXPECT_EQ(array->GetAt(i)->GetType(), ObjectNull) << key << " item " << i;
      }
    }
  }
}

TEST_F(SaveFiles, FilesWithSectionsOfBothKindsSaveAndReadBack) {
  // hybrid_empty_update.pdf: the newest table is "xref 0 0" and its /XRefStm stream lists the
  // update (the information dictionary, inside an object stream); an update continues it with
  // a classic table. override_compressed.pdf: a classic file whose update is a
  // cross-reference stream replacing the information dictionary and the font by objects inside
  // an object stream; an update continues it with a stream.
  struct Case {
    const char* fixture;
    uint32_t pages;
    bool incremental;
    bool streamUpdate;
    const char* title;
    const char* font;
  };
  // The titles and fonts tell which revision was read. "Overridden" is expected without any
  // SetTitle, so it must come from the source's own update, and Courier is the font that update
  // puts in. A reader that stopped at the older section would show other values.
  for (const Case& c : {Case{"hybrid_empty_update.pdf", 3, true, false, "Appended", "Helvetica"},
                        Case{"override_compressed.pdf", 1, true, true, "Appended", "Courier"},
                        Case{"override_compressed.pdf", 1, false, false, "Overridden", "Courier"}}) {
    SCOPED_TRACE(std::string(c.fixture) + (c.incremental ? " incremental" : " full"));
    const std::string original = ReadBytes(SaveFixture(c.fixture));
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    const std::string out = Temp("both_kinds.pdf");
    if (c.incremental) {
      SetTitle(*dom, u"Appended");
      ASSERT_EQ(ErrorOf([&] { SaveIncremental(*dom, out); }), 0);
    } else {
      ASSERT_EQ(ErrorOf([&] { SaveFull(*dom, out); }), 0);
    }
    ExpectReadable(out, c.pages);
    // pdfinfo pads its labels to a fixed column, so the spaces belong to the text searched for.
    EXPECT_NE(RunTool("pdfinfo '" + out + "'").output.find(std::string("Title:           ") + c.title),
              std::string::npos);
    EXPECT_NE(RunTool("pdffonts '" + out + "'").output.find(c.font), std::string::npos);
    // A full save writes the file anew, so there is no original part in front of it to compare.
    if (!c.incremental) continue;
    const std::string bytes = ReadBytes(out);
    ASSERT_EQ(bytes.compare(0, original.size(), original), 0);
    const std::string update = bytes.substr(original.size());
    // This check and the next are opposites: the update has either a cross-reference stream or a
    // classic table, not both and not neither. Continuing with the kind the newest section uses is
    // what the two incremental rows pin down.
    EXPECT_EQ(update.find("/Type/XRef") != std::string::npos, c.streamUpdate) << update;
    EXPECT_EQ(update.find("\nxref\n") != std::string::npos, !c.streamUpdate) << update;
  }
}

TEST_F(SaveFiles, LinearizedFilesPassTheLinearizationChecks) {
  struct Case {
    const char* fixture;
    uint32_t pages;
    bool keepId;     // keep the file identifier, so that a long one reaches the first-page trailer
    bool encrypted;  // with an empty user password, so that every reader opens it
    bool classic = false;
  };
  for (const Case& c :
       {Case{"one_page.pdf", 1, false, false}, Case{"pages20.pdf", 20, false, false},
        Case{"pages20_14.pdf", 20, false, false}, Case{"pages20_plain_14.pdf", 20, false, false},
        Case{"long_id.pdf", 1, true, false}, Case{"long_id.pdf", 1, true, false, true},
        Case{"objects600.pdf", 1, false, false}, Case{"pages20_14.pdf", 20, false, true},
        Case{"long_id.pdf", 1, true, true}, Case{"page_roles.pdf", 3, false, false},
        Case{"page_roles.pdf", 3, false, false, true}}) {
    SCOPED_TRACE(std::string(c.fixture) + (c.keepId ? " keeping the identifier" : "") +
                 (c.encrypted ? " encrypted" : "") + (c.classic ? " classic" : ""));
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    dom->GetSaveOptions().m_linearize = true;
    dom->GetSaveOptions().m_classicXRef = c.classic;
    // With false the save keeps the identifier it loaded, which the comparison of FileIds below
    // confirms. For long_id.pdf this carries a first half of 400 bytes into the linearized file,
    // where the first trailer has to make room for it.
    dom->GetSaveOptions().m_saveSwitch1 = !c.keepId;
    if (c.encrypted) {
      // The kind of security is chosen first, because the handler fetched on the next line depends
      // on it. The algorithm, the key length in bits and the passwords are then set on that
      // handler before the save uses them.
      dom->GetSecurity().SetSecurity(SecurityPassword);
      auto* password = dynamic_cast<IPasswordSecurity*>(dom->GetSecurity().GetStandardSecurity());
      ASSERT_NE(password, nullptr);
      password->SetAlgorithm(CryptRC4);
      password->SetKeyLength(128);
      password->SetUserPassword(u"");
      password->SetOwnerPassword(u"o");
    }
    const std::string out = Temp("lin.pdf");
    ASSERT_EQ(ErrorOf([&] { SaveFull(*dom, out); }), 0);
    // m_linearize is the request and m_linearized the outcome. The outcome is checked on the
    // document that was saved and again on the file read back, since a request alone does not make
    // the layout.
    EXPECT_TRUE(dom->GetSaveOptions().m_linearized);
    ExpectReadable(out, c.pages, c.encrypted);

    EXPECT_NE(RunTool("pdfinfo '" + out + "'").output.find("Optimized:       yes"), std::string::npos);
    // The hint tables agree with qpdf's own reading of the layout: no error, no warning.
    const ToolResult lin = RunTool("qpdf --check-linearization '" + out + "'");
    EXPECT_EQ(lin.status, 0) << lin.output;
    EXPECT_NE(lin.output.find("no linearization errors"), std::string::npos) << lin.output;
    EXPECT_EQ(lin.output.find("WARNING"), std::string::npos) << lin.output;

    std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
    EXPECT_TRUE(saved->GetSaveOptions().m_linearized);
    if (c.encrypted) {
      ASSERT_TRUE(OpenWithEmptyPassword(*saved));
    }
    if (c.keepId) {
      // This also works for the encrypted row, though FileIds gives no password: the PDF format
      // leaves the identifier in the trailer unencrypted, because the key is derived from it.
      EXPECT_EQ(FileIds(out), FileIds(SaveFixture(c.fixture)));
    }
    if (c.encrypted) {
      EXPECT_NE(ReadBytes(out).find("/Encrypt"), std::string::npos);
    }
  }
}

// A reader takes the first page of a linearized file without the page tree: the pages carry
// the boxes, rotation and resources they inherit, and every page looks as it did.
TEST_F(SaveFiles, LinearizedPagesCarryWhatTheyInherit) {
  for (const std::string& source : {FixtureDir() + "/tree_inherited.pdf", SaveFixture("page_roles.pdf")}) {
    for (bool classic : {false, true}) {
      SCOPED_TRACE(source + (classic ? " classic" : " compressed"));
      std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(source.c_str());
      dom->GetSaveOptions().m_linearize = true;
      dom->GetSaveOptions().m_classicXRef = classic;
      const std::string out = Temp("inherited.pdf");
      SaveFull(*dom, out);
      auto geometry = [](const std::string& path) {
        // The shell returns the status of the last command of the pipe, so 0 means that grep found
        // at least one line. Only size and rotation lines are kept; others, such as the file size,
        // differ between the two files by nature.
        const ToolResult info =
            RunTool("pdfinfo -f 1 -l 9 '" + path + "' | grep -E '^Page +[0-9]+ (size|rot)'");
        EXPECT_EQ(info.status, 0) << info.output;
        return info.output;
      };
      const std::string expected = geometry(source);
      // Guards the comparison: the output must reach a second page, or two equally short outputs
      // would pass without showing anything about inherited values on later pages.
      EXPECT_NE(expected.find("Page    2"), std::string::npos) << expected;
      EXPECT_EQ(geometry(out), expected);
      const ToolResult lin = RunTool("qpdf --check-linearization '" + out + "'");
      EXPECT_EQ(lin.status, 0) << lin.output;
    }
  }
}

// Outlines come at the end of the file, unless the document opens with them shown: then a
// reader needs them with the first page.
TEST_F(SaveFiles, LinearizedOutlinesComeWhereTheyAreNeeded) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "opens with the outlines" : "opens without the outlines");
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("pages20_14.pdf").c_str());
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    // The fixture must bring the entry along, otherwise removing it would change nothing and both
    // rounds would test the same document.
    ASSERT_NE(catalog->GetName("PageMode"), nullptr);
    if (!shown) catalog->Remove("PageMode");
    dom->GetSaveOptions().m_linearize = true;
    const std::string out = Temp("outlines.pdf");
    SaveFull(*dom, out);
    const std::string bytes = ReadBytes(out);
    std::smatch end;
    // /E in the linearization dictionary is the offset at which the objects of the first page end.
    // That dictionary stands at the front of the file, so the first match is the one wanted.
    ASSERT_TRUE(std::regex_search(bytes, end, std::regex(R"(/E (\d+))")));
    const size_t firstPageEnd = std::stoul(end[1]);
    // A search through the raw bytes works as long as the dictionary is written openly and not
    // packed into an object stream; the assertion below reports it if that ceases to hold.
    const size_t outlines = bytes.find("/Type/Outlines");
    ASSERT_NE(outlines, std::string::npos);
    // One comparison covers both rounds: an offset below /E is required when the outlines are
    // shown and forbidden when they are not.
    EXPECT_EQ(outlines < firstPageEnd, shown);
    const ToolResult lin = RunTool("qpdf --check-linearization '" + out + "'");
    EXPECT_EQ(lin.status, 0) << lin.output;
  }
}

// The document reads objects from its file on demand, so replacing that file could leave it with
// offsets into bytes that are no longer there. The test goes on using the same document after the
// save to show that it has moved to the new file.
TEST_F(SaveFiles, SavingOverTheSourceFileKeepsTheDocumentUsable) {
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental ? "incremental" : "full");
    const std::string path = Copy("pages20.pdf");
    const std::string original = ReadBytes(path);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(path.c_str());
    SetTitle(*dom, u"Over the source");
    if (incremental) {
      SaveIncremental(*dom, path);
      const std::string bytes = ReadBytes(path);
      EXPECT_EQ(bytes.compare(0, original.size(), original), 0);
    } else {
      SaveFull(*dom, path);
    }
    ExpectReadable(path, 20);
    // Every page is still there in memory, and the document saves again.
    EXPECT_EQ(PageTree(*dom)->GetCount(), 20u);
    SetTitle(*dom, u"Second save");
    const std::string again = Temp("again.pdf");
    // A full save needs every reachable object, including those not read so far. It therefore goes
    // through the positions the document holds after the first save, not just through what was in
    // memory.
    SaveFull(*dom, again);
    ExpectReadable(again, 20);
    EXPECT_EQ(ReadBytes(path).find("Second save"), std::string::npos);
  }
}

TEST_F(SaveFiles, SavingOverAFileKeepsItsModeAndOwner) {
  struct Case {
    mode_t mode;
    uid_t owner;
    gid_t group;
  };
  // The owner and group in the first row differ from each other, so mixing them up would be
  // noticed. The second row has a mode with execute bits and other digits for group and others,
  // which a default for new files would not produce.
  for (const Case& c : {Case{0600, 4321, 4322}, Case{0751, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    const std::string path = Temp("private.pdf");
    std::filesystem::copy_file(SaveFixture("pages20.pdf"), path,
                               std::filesystem::copy_options::overwrite_existing);
    // Giving a file away needs the right to; without it only the mode is checked.
    const bool chowned = ::chown(path.c_str(), c.owner, c.group) == 0;
    // Set after the copy, because copy_file also takes over the permissions of the fixture, and
    // after chown, which may clear mode bits.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    // The document comes from another file than the one it is saved over. The mode and owner can
    // thus be taken only from the target, and the page count at the end, 1 in place of 20, shows
    // that the contents were replaced.
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("objects600.pdf").c_str());
    SaveFull(*dom, path);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also holds the type of the file in its upper bits; the mask leaves the permission
    // bits and the three special ones.
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    if (chowned) {
      EXPECT_EQ(info.st_uid, c.owner);
      EXPECT_EQ(info.st_gid, c.group);
    }
    ExpectReadable(path, 1);
  }
}

TEST_F(SaveFiles, SavingToALinkWritesWhereItLeads) {
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental ? "incremental" : "full");
    // Both folders are emptied for the second round, because copying without an overwrite option
    // and creating links fail when the name is already taken.
    std::filesystem::remove_all(Temp("real"));
    std::filesystem::remove_all(Temp("links"));
    std::filesystem::create_directory(Temp("real"));
    std::filesystem::create_directory(Temp("links"));
    const std::string target = Temp("real/target.pdf");
    std::filesystem::copy_file(SaveFixture("pages20.pdf"), target);
    // A chain of two relative links, and a link to a file that does not exist yet.
    std::filesystem::create_symlink("../real/target.pdf", Temp("links/first.pdf"));
    // A relative link is resolved from the folder it lies in, not from the working directory.
    // "second.pdf" leads to "first.pdf" beside it, and from there to real/target.pdf.
    std::filesystem::create_symlink("first.pdf", Temp("links/second.pdf"));
    std::filesystem::create_symlink("../real/new.pdf", Temp("links/dangling.pdf"));

    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("objects600.pdf").c_str());
    SetTitle(*dom, u"Saved through a link");
    // The same document is saved to two places in a row, so the first save must leave it able to
    // write its change again.
    for (const char* link : {"links/second.pdf", "links/dangling.pdf"}) {
      if (incremental)
        SaveIncremental(*dom, Temp(link));
      else
        SaveFull(*dom, Temp(link));
    }
    // read_symlink gives the text stored in the link and fails on an ordinary file. A save that
    // replaced the link by a new file, instead of following it, is caught here.
    EXPECT_EQ(std::filesystem::read_symlink(Temp("links/first.pdf")), "../real/target.pdf");
    EXPECT_EQ(std::filesystem::read_symlink(Temp("links/second.pdf")), "first.pdf");
    EXPECT_EQ(std::filesystem::read_symlink(Temp("links/dangling.pdf")), "../real/new.pdf");
    for (const std::string& saved : {target, Temp("real/new.pdf")}) {
      SCOPED_TRACE(saved);
      ExpectReadable(saved, 1);
      std::unique_ptr<CDom> again = Sample::OpenDocumentFile(saved.c_str());
      ISmartPtr<IStr> title = again->GetDocProps()->GetInfoText(u"Title");
      EXPECT_EQ(title ? std::u16string(title->GetText()) : std::u16string(), u"Saved through a link");
    }
    // No temporary file is left behind, on either side of the links.
    std::set<std::string> names;
    // The listing is compared as a whole: the three links, the old target and the new file, five
    // names in all. Anything a save leaves lying about adds a sixth.
    for (const char* folder : {"real", "links"})
      for (const auto& entry : std::filesystem::directory_iterator(Temp(folder)))
        names.insert(std::string(folder) + "/" + entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"links/dangling.pdf", "links/first.pdf", "links/second.pdf",
                                            "real/new.pdf", "real/target.pdf"}));
  }
}

// A stream that accepts `budget` bytes of writing and then fails like a full disk.
class CFailingStream final : public CRefCounter<IStream> {
 public:
  // The initial bytes go straight to the inner stream and do not use up the budget, so the budget
  // counts only what is written after construction.
  CFailingStream(const std::string& bytes, uint64_t budget)
      : m_inner(CMemoryStream::Create()), m_budget(budget) {
    if (!bytes.empty()) m_inner->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    m_inner->Rewind();
  }
  uint64_t GetSize() override { return m_inner->GetSize(); }
  void Rewind() override { m_inner->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_inner->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    // A write that does not fit is refused whole: nothing is stored and the budget stays as it
    // was. With 60 bytes, a write of 40 passes and leaves 20; one of 30 then throws, while a later
    // one of 20 would still pass.
    if (count > m_budget) ThrowEngineError(ErrorOutOfSpace);
    m_budget -= count;
    return m_inner->Write(buffer, count);
  }
  uint64_t GetPosition() override { return m_inner->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_inner->Seek(offset, mode); }
  // Changing the size is free of the budget, so a save that has run out of room can still cut the
  // stream back to its old length.
  void SetSize(const uint64_t& size) override { m_inner->SetSize(size); }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_inner->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_inner->GetBuffer(count, position);
  }
  std::string Bytes() { return StreamText(m_inner.Get()); }

 private:
  ISmartPtr<CMemoryStream> m_inner;
  uint64_t m_budget;
};

TEST_F(SaveFiles, ASaveThatFailsHalfWayLeavesTheDocumentAsItWas) {
  struct Case {
    const char* fixture;
    bool linearize;
  };
  for (const Case& c :
       {Case{"objects600.pdf", false}, Case{"objects600_14.pdf", false}, Case{"pages20.pdf", true}}) {
    SCOPED_TRACE(c.fixture);
    std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture(c.fixture).c_str());
    dom->GetSaveOptions().m_linearize = c.linearize;
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    // A full save gives the objects new numbers while it writes. After a failure the old ones must
    // be back, since the document still finds its objects in the source file by them.
    const uint32_t catalogNumber = catalog->GetObjNum();
    ISmartPtr<CFailingStream> failing = MakeRef<CFailingStream>(std::string(), 4000);
    // A second reference to the same stream, typed as the interface that Save takes.
    ISmartPtr<IStream> output(failing);
    EXPECT_EQ(ErrorOf([&] { dom->Save(output, false); }), ErrorOutOfSpace);
    EXPECT_EQ(catalog->GetObjNum(), catalogNumber);

    // The document still reads its file and saves in full afterwards.
    const std::string out = Temp("after_failure.pdf");
    // Saving again in full is the strongest check: it reads every reachable object and numbers
    // them once more, so anything left half changed by the failure would show.
    SaveFull(*dom, out);
    ExpectReadable(out, c.linearize ? 20 : 1);
  }
}

// Dictionaries that never close end with their object, holding what they had: the file saves in
// full with its title, the page keeps its font and its annotation.
TEST_F(SaveFiles, DictionariesThatNeverCloseSaveWithWhatTheyHold) {
  std::unique_ptr<CDom> dom = Sample::OpenDocumentFile(SaveFixture("unterminated.pdf").c_str());
  const std::string out = Temp("unterminated.pdf");
  ASSERT_EQ(ErrorOf([&] { SaveFull(*dom, out); }), 0);
  ExpectReadable(out, 1);
  std::unique_ptr<CDom> saved = Sample::OpenDocumentFile(out.c_str());
  ISmartPtr<IStr> title = saved->GetDocProps()->GetInfoText(u"Title");
  EXPECT_EQ(title ? std::u16string(title->GetText()) : std::u16string(), u"Kept");
  IDictionary* page = PageTree(*saved)->GetPageDictionaries().at(0);
  IDictionary* resources = page->GetDictionary("Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources->GetDictionary("Font"), nullptr);
  IArray* annots = page->GetArray("Annots");
  ASSERT_NE(annots, nullptr);
  // GetDictionaryAt must give a real dictionary, which shows that the annotation survived with its
  // type and that the array is more than an empty shell.
  EXPECT_NE(annots->GetDictionaryAt(0), nullptr);
}

// A page tree without pages is a document like any other, and so is a catalog without a page
// tree, which gets an empty one: every save writes it (a linearized one plainly, having no first
// page), and qpdf reads the result without a warning.
TEST_F(SaveFiles, ADocumentWithoutPagesSavesInEveryForm) {
  struct Case {
    const char* name;
    bool linearize;
    bool classic;
    bool incremental;
  };
  for (const char* fixture : {"no_pages.pdf", "no_page_tree.pdf"})
    for (const Case& c : {Case{"object streams", false, false, false}, Case{"classic", false, true, false},
                          Case{"linearized", true, false, false}, Case{"incremental", false, false, true}}) {
      SCOPED_TRACE(std::string(fixture) + ", " + c.name);
      ISmartPtr<CDoc> doc = CDoc::CreateNew();
      doc->OpenFile(Wide(SaveFixture(fixture)).c_str(), UINT64_MAX);
      doc->GetDom().GetSaveOptions().m_linearize = c.linearize;
      doc->GetDom().GetSaveOptions().m_classicXRef = c.classic;
      const std::string out = Temp("no_pages.pdf");
      // Eight rounds, two fixtures in four forms, write to the same name. Without the removal, a
      // save that wrote nothing would pass on the file of the round before.
      std::filesystem::remove(out);
      if (c.incremental) {
        SetTitle(doc->GetDom(), u"Still no pages");
        ASSERT_EQ(ErrorOf([&] { doc->SaveIncrementalFile(Wide(out).c_str()); }), 0);
      } else {
        ASSERT_EQ(ErrorOf([&] { doc->SaveFile(Wide(out).c_str()); }), 0);
      }
      // Holds in the linearized rows as well, where the request was set: the flag must tell what
      // was written, not what was asked for.
      EXPECT_FALSE(doc->GetDom().GetSaveOptions().m_linearized);
      const ToolResult check = RunTool("qpdf --check '" + out + "'");
      EXPECT_EQ(check.status, 0) << check.output;
      EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
      // The output is compared as a whole, line feed included, so a message of any kind beside the
      // number fails the test too.
      EXPECT_EQ(RunTool("qpdf --show-npages '" + out + "'").output, "0\n");
    }
}

TEST_F(SaveFiles, AFailedAppendToTheSourceTakesItsBytesBack) {
  const std::string original = ReadBytes(SaveFixture("objects600.pdf"));
  // The stream starts with the complete source and accepts 60 more bytes, fewer than an update
  // with its table and trailer needs. The typed pointer is kept beside holder because Bytes() is
  // not part of IStream.
  ISmartPtr<CFailingStream> source = MakeRef<CFailingStream>(original, 60);
  auto dom = std::make_unique<CDom>();
  ISmartPtr<IStream> holder(source);
  dom->Load(holder);
  SetTitle(*dom, u"Never written");
  // The stream passed in is the very one the document was loaded from, which makes this an append
  // to the source and not a copy to another target.
  EXPECT_EQ(ErrorOf([&] { dom->SaveIncremental(holder); }), ErrorOutOfSpace);
  // Compares contents and length: bytes left over from the broken update would stand behind the
  // original end and make the file differ from the one that was opened.
  EXPECT_EQ(source->Bytes(), original);

  // Saving the open source in full would overwrite what it still reads from.
  EXPECT_EQ(ErrorOf([&] { dom->Save(holder, false); }), ErrorInvalidUse);
  EXPECT_EQ(source->Bytes(), original);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
