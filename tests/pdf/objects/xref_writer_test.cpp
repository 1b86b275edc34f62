/*
 * Saves documents through CXRefWriter and checks the result at two levels: the exact bytes or
 * markers in the output, and the objects found when the file is loaded again. Full saves start
 * from a MemoryDoc or a few hand-made dictionaries and begin with a header only where the file
 * must be reopened. Incremental saves start from PageFile, load it, edit one object and append to
 * a copy of the original bytes. In each test a CPDFStreamWriter is made over the output, a
 * CXRefWriter over that writer, then Save runs, and Finish follows before the output is read.
 * Where qpdf is installed it gives a second opinion on the files.
 */
#include "engine/pdf/objects/save/xref_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "tests/pdf/objects/save_test_util.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CPdfFile;
using Test::CTestDom;
using Test::MakeData;
using Test::ReadAll;
using Test::RunQpdf;
using Test::StreamText;

// Flate data of "0 0 m 612 792 l S" compressed at the fastest level (not as the engine
// would compress it): a save that decoded and re-encoded it would change these bytes.
const std::string kContentBytes(
    "\x78\x01\x33\x50\x30\x50\xc8\x55\x30\x33\x34\x52\x30\xb7\x34\x52\xc8\x51\x08\xe6\x02\x00\x21\x92"
    "\x03\x92",
    26);

// A one-page document built in memory with `extra` small objects hanging off the catalog and
// `orphans` objects that nothing reaches.
struct MemoryDoc {
  // Builds the whole object graph in the constructor. Page and pages refer to each other through
  // Parent and Kids, so the save also has to cope with a cycle.
  explicit MemoryDoc(uint32_t extra = 0, uint32_t orphans = 0) {
    IObjectFactory* f = dom.GetObjectStorage();
    IDictionary* catalog = Dict("Catalog");
    IDictionary* pages = Dict("Pages");
    page = Dict("Page");
    // The data goes in already compressed, which is why the Filter key is set by hand on the next
    // line.
    IStreamObject* content = f->CreateStream(f->CreateDictEntries(), MakeData(kContentBytes), false);
    content->Set("Filter", f->CreateName("FlateDecode", true, false));
    IArray* box = f->CreateArray(false);
    for (uint32_t v : {0u, 0u, 612u, 792u}) box->Add(f->CreateInteger(v));
    page->Set("MediaBox", box);
    page->Set("Contents", f->CreateReference(content));
    page->Set("Parent", f->CreateReference(pages));
    IArray* kids = f->CreateArray(false);
    kids->Add(f->CreateReference(page));
    pages->Set("Kids", kids);
    pages->Set("Count", f->CreateInteger(1));
    catalog->Set("Pages", f->CreateReference(pages));
    IArray* all = f->CreateArray(false);
    for (uint32_t i = 0; i < extra; ++i) {
      IDictionary* small = f->CreateDictionary(nullptr, false);
      small->Set("N", f->CreateInteger(i));
      // Parentheses and a line break have a special meaning inside a PDF string, so this value
      // comes back unchanged only if it is written and parsed with proper escaping.
      small->Set("T", f->CreateString("(x)\n", true, false));
      all->Add(f->CreateReference(small));
    }
    catalog->Set("Extra", all);
    // The references are dropped at once and stored in no container, so a walk from the trailer
    // cannot reach these dictionaries.
    for (uint32_t i = 0; i < orphans; ++i) f->CreateReference(f->CreateDictionary(nullptr, false));
    IDictionary* info = f->CreateDictionary(nullptr, false);
    info->Set("Title", f->CreateString("Saved", true, false));
    dom.EnsureTrailer()->Set("Root", f->CreateReference(catalog));
    dom.EnsureTrailer()->Set("Info", f->CreateReference(info));
  }

  IDictionary* Dict(const char* type) {
    IDictionary* d = dom.GetObjectStorage()->CreateDictionary(nullptr, false);
    d->Set("Type", dom.GetObjectStorage()->CreateName(type, true, false));
    return d;
  }

  CDom dom;
  IDictionary* page;
};

// Header, body and cross-reference data of a full save.
std::string SaveFull(CDom& dom, const std::string& version, bool compressed, uint32_t* objects = nullptr) {
  ISmartPtr<IStream> out(CMemoryStream::Create());
  {
    CPDFStreamWriter writer(out, nullptr, true, nullptr);
    const std::string header = "%PDF-" + version + "\n%\xF2\xC4\xE0\xD3\n";
    // The header has to be written before Save, because the offsets in the table count from the
    // start of the file.
    writer.WriteBytes(header.data(), static_cast<uint32_t>(header.size()));
    CXRefWriter xref(&writer, CXRefWriter::TableState{});
    // The second argument asks for compressed output, the third for an incremental save and the
    // last for FDF.
    const XRefSaveResult result = xref.Save(dom.EnsureTrailer(), compressed, false, true, false);
    EXPECT_EQ(result.format, compressed ? 2u : 1u);
    if (objects) *objects = xref.GetWalker()->GetCount();
    writer.Finish();
  }
  return StreamText(out.Get());
}

// Parses the bytes into a new document that shares no objects with the saved one, so whatever a
// test reads from it has come through the file.
std::unique_ptr<CDom> LoadBytes(const std::string& bytes) {
  auto dom = std::make_unique<CDom>();
  ISmartPtr<IStream> source = MakeData(bytes);
  dom->Load(source);
  return dom;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void ExpectQpdfClean(const std::string& bytes) {
  std::string output;
  const int code = RunQpdf(bytes, "--check", output);
  // GTEST_SKIP returns from this helper only. The calling test goes on with its next statement and
  // can still fail; otherwise it is reported as skipped.
  if (code == -1) GTEST_SKIP() << "qpdf is not installed";
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos) << output;
}

// Compares the end of the output byte for byte. No header is written, so offsets count from the
// first byte the writer puts out.
TEST(XRefWriter, ClassicFullSaveWritesOneSubsectionAndTheTrailer) {
  CTestDom testDom;
  IObjectFactory* f = testDom.Factory();
  IDictionary* trailer = f->CreateDictionary(nullptr, false);
  IDictionary* catalog = f->CreateDictionary(nullptr, false);
  IDictionary* pages = f->CreateDictionary(nullptr, false);
  catalog->Set("Pages", f->CreateReference(pages));
  trailer->Set("Root", f->CreateReference(catalog));
  trailer->Set("Info", f->CreateReference(f->CreateDictionary(nullptr, false)));

  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  CXRefWriter xref(&writer, CXRefWriter::TableState{});
  const XRefSaveResult result = xref.Save(trailer, false, false, true, false);
  writer.Finish();

  const CSaveWalker* walker = xref.GetWalker();
  // Three objects are reachable: Info gets number 1, the catalog 2 and the pages dictionary 3.
  // Together with the free entry 0 this makes the "0 4" subsection and Size 4.
  ASSERT_EQ(walker->GetCount(), 3u);
  std::string expected = "\nxref\n0 4\n0000000000 65535 f\r\n";
  for (uint32_t i = 0; i < 3; ++i) {
    char line[32];
    // The offsets are taken from the walker, so this checks that the table agrees with the
    // recorded entries, not that an object really starts there. The reopening test below covers
    // that.
    std::snprintf(line, sizeof line, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(walker->GetEntry(i).entry.GetOffset()));
    expected += line;
  }
  expected += "trailer\n<</Info 1 0 R/Root 2 0 R/Size 4>>\nstartxref " + std::to_string(result.startXref) +
              "\n%%EOF\n";
  const std::string text = StreamText(out.Get());
  // startXref points at the "x" of "xref", and the expected text begins with the line break before
  // it, hence the minus one. Comparing up to the end also shows that nothing follows the end
  // marker.
  EXPECT_EQ(text.substr(result.startXref - 1), expected);
  EXPECT_EQ(result.nextObjNum, 5u);
}

// Runs both formats over the same content. The versions fit them: object streams and
// cross-reference streams exist from PDF 1.5 on.
TEST(XRefWriter, FullSaveReopensWithTheSameObjectsAndPassesQpdf) {
  struct Case {
    const char* version;
    bool compressed;
  };
  for (const Case& c : {Case{"1.4", false}, Case{"1.7", true}}) {
    SCOPED_TRACE(c.version);
    // 600 small objects are enough to need more than one object stream, and the 5 orphans must not
    // add to the count.
    MemoryDoc doc(600, 5);
    uint32_t objects = 0;
    const std::string bytes = SaveFull(doc.dom, c.version, c.compressed, &objects);
    // Catalog, pages, page, content, info and the 600 small objects: the orphans are gone.
    EXPECT_EQ(objects, 605u + (c.compressed ? 3u : 0u));
    if (c.compressed) {
      // The object streams count as objects, giving 605 + 3 = 608. The cross-reference stream is
      // not in that count but does take a number, so Size below is 608 + 1 + 1 = 610; the classic
      // file has 605 + 1 = 606.
      EXPECT_EQ(CountOf(bytes, "/Type/ObjStm"), 3u);
      EXPECT_EQ(CountOf(bytes, "/Type/XRef"), 1u);
      EXPECT_EQ(CountOf(bytes, "\nxref\n"), 0u);
    } else {
      // The line break in front keeps "startxref" from matching.
      EXPECT_EQ(CountOf(bytes, "\nxref\n"), 1u);
      // This pattern would also match an /XRefStm key, so it rules out a hybrid file as well as a
      // cross-reference stream.
      EXPECT_EQ(CountOf(bytes, "/XRef"), 0u);
    }

    auto loaded = LoadBytes(bytes);
    IDictionary* catalog = loaded->GetTrailer()->GetDictionary("Root");
    ASSERT_NE(catalog, nullptr);
    IArray* all = catalog->GetArray("Extra");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GetCount(), 600u);
    // Samples the first, the last and two neighbours in between. N holds the index the object was
    // created with, so a wrong number or a wrong place in an object stream shows up as another
    // value.
    for (uint32_t i : {0u, 254u, 255u, 599u}) {
      IDictionary* small = all->GetDictionaryAt(i);
      ASSERT_NE(small, nullptr);
      EXPECT_EQ(small->GetNumeric("N")->GetUInt(), i);
      EXPECT_EQ(small->GetString("T")->GetValue(), "(x)\n");
    }
    IDictionary* page = catalog->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
    ASSERT_NE(page, nullptr);
    IStreamObject* content = page->GetStream("Contents");
    ASSERT_NE(content, nullptr);
    ISmartPtr<IStream> raw;
    // Asks for the stored bytes, not the decoded ones: a stream compressed anew would decode to
    // the same text and go unnoticed.
    content->GetRawData(raw);
    EXPECT_EQ(ReadAll(raw.Get()), kContentBytes) << "raw stream data is copied as it is";
    EXPECT_EQ(loaded->GetTrailer()->GetDictionary("Info")->GetString("Title")->GetValue(), "Saved");
    // Every number from 1 to the highest is used.
    EXPECT_EQ(loaded->GetTrailer()->GetNumeric("Size")->GetUInt(), objects + 1 + (c.compressed ? 1 : 0));

    ExpectQpdfClean(bytes);
  }
}

// Catalog 1, Pages 2 and a page 3 of generation 2; a classic table or a cross-reference stream.
CPdfFile PageFile(bool stream) {
  CPdfFile file(stream ? "1.5" : "1.4");
  // Only the page has a generation other than 0, and Kids must name it as 3 2 R. This lets the
  // incremental test see whether a save keeps the generation.
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 2 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", 2);
  if (stream) {
    // The cross-reference stream is an object itself and takes the next free number, 4.
    file.XRefStream(4, "/Root 1 0 R");
  } else {
    file.Classic("/Root 1 0 R");
  }
  return file;
}

// Edits only the page, saves, and checks the appended part by itself before loading the whole file
// again.
TEST(XRefWriter, IncrementalSaveAppendsARevisionThatFindsEditedObjects) {
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "cross-reference stream" : "classic table");
    CPdfFile file = PageFile(stream);
    const std::string original = file.Bytes();
    CDom dom;
    ISmartPtr<IStream> source = file.Stream();
    dom.Load(source);
    IDictionary* page =
        dom.GetTrailer()->GetDictionary("Root")->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0);
    page->Set("Rotate", dom.GetObjectStorage()->CreateInteger(90));

    ISmartPtr<IStream> out = MakeData(original);
    // The output starts as a copy of the original, and the writer must continue at its end.
    // Otherwise it would write over the old revision that the new one refers to.
    out->Seek(0, SeekFromEnd);
    XRefSaveResult result;
    {
      CPDFStreamWriter writer(out, nullptr, true, &dom.GetXRefTable());
      // The state of the loaded table tells the writer what it is continuing; the full saves pass
      // an empty state instead.
      CXRefWriter xref(&writer, CXRefWriter::StateOf(dom.GetXRefTable()));
      // The compressed flag is deliberately the opposite of what the file uses. The format checks
      // below still expect the file's own format, so an incremental save follows the existing
      // table and not this flag.
      result = xref.Save(dom.GetTrailer(), !stream, true, true, false);
      writer.Finish();
    }
    const std::string bytes = StreamText(out.Get());
    ASSERT_GT(bytes.size(), original.size());
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "the original bytes stay";
    // Searching only the appended bytes matters, since the original also contains "1 0 obj" and "3
    // 2 obj".
    const std::string update = bytes.substr(original.size());
    EXPECT_NE(update.find("3 2 obj"), std::string::npos);
    EXPECT_EQ(update.find("1 0 obj"), std::string::npos) << "unchanged objects are not written again";
    // Prev links the new section to the old one. Without it a reader could not find the catalog
    // and the pages dictionary, which are not written again.
    EXPECT_NE(update.find("/Prev " + std::to_string(file.LastSection())), std::string::npos) << update;
    EXPECT_EQ(update.find("/Type/XRef") != std::string::npos, stream);
    EXPECT_EQ(result.format, stream ? 2u : 1u);

    auto loaded = LoadBytes(bytes);
    // Looks the page up by number and generation, so the newer entry for object 3 has to win over
    // the original one, which has no Rotate.
    IObject* edited = loaded->GetObjectStorage()->CreateReferenceByNumber(3, 2)->Resolve();
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(edited->GetType(), ObjectDictionary);
    EXPECT_EQ(static_cast<IDictionary*>(edited)->GetNumeric("Rotate")->GetUInt(), 90u);

    ExpectQpdfClean(bytes);
    std::string shown;
    // Any other exit code, including the -1 for a missing qpdf, just leaves this extra check out.
    if (RunQpdf(bytes, "--show-object=3,2", shown) == 0) {
      EXPECT_NE(shown.find("/Rotate 90"), std::string::npos) << shown;
    }
  }
}

// Save must throw when the table has no format or a mixed one. The third case has a usable classic
// format, so there it is the combination of incremental and FDF that is refused, with a different
// error code.
TEST(XRefWriter, IncrementalSaveNeedsAKnownTableFormat) {
  struct Case {
    uint32_t format;
    bool fdf;
    int32_t error;
  };
  for (const Case& c : {Case{CXRefTable::FormatNone, false, ErrorInvalidFormat},
                        Case{CXRefTable::FormatMixed, false, ErrorInvalidFormat},
                        Case{CXRefTable::FormatClassic, true, ErrorInvalidUse}}) {
    SCOPED_TRACE(c.format);
    MemoryDoc doc;
    ISmartPtr<IStream> out(CMemoryStream::Create());
    CPDFStreamWriter writer(out, nullptr, true, nullptr);
    CXRefWriter xref(&writer, CXRefWriter::TableState{c.format, 100, 10});
    try {
      xref.Save(doc.dom.EnsureTrailer(), false, true, true, c.fdf);
      // Reached only when Save returns normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "saved";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), c.error);
    }
  }
}

TEST(XRefWriter, FdfSaveWritesOnlyTheTrailer) {
  CDom dom;
  IObjectFactory* f = dom.GetObjectStorage();
  IDictionary* root = f->CreateDictionary(nullptr, false);
  root->Set("FDF", f->CreateDictionary(nullptr, false));
  dom.EnsureTrailer()->Set("Root", f->CreateReference(root));
  ISmartPtr<IStream> out(CMemoryStream::Create());
  CPDFStreamWriter writer(out, nullptr, true, nullptr);
  CXRefWriter xref(&writer, CXRefWriter::TableState{});
  // Compressed output is requested here too, yet the expected text is plain: for FDF there is no
  // object stream, no table, no startxref and no Size in the trailer.
  xref.Save(dom.EnsureTrailer(), true, false, true, true);
  writer.Finish();
  // The inner dictionary is held directly and not through a reference, so it is written inside
  // object 1 and gets no number.
  EXPECT_EQ(StreamText(out.Get()), "\n1 0 obj\n<</FDF<<>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
}

// Saves, rolls back, and then proves the document unchanged in two ways: through the catalog's
// number and flags, and by comparing a second save with that of an untouched twin.
TEST(XRefWriter, RollbackAfterALaterFailureRestoresTheDocument) {
  MemoryDoc doc(3);
  IDictionary* catalog = doc.dom.EnsureTrailer()->GetDictionary("Root");
  const uint8_t flags = catalog->GetFlags();
  {
    ISmartPtr<IStream> out(CMemoryStream::Create());
    CPDFStreamWriter writer(out, nullptr, true, nullptr);
    CXRefWriter xref(&writer, CXRefWriter::TableState{});
    xref.Save(doc.dom.EnsureTrailer(), true, false, true, false);
    // Makes sure the save really gave the catalog a number; without this the check for 0 after the
    // rollback would prove nothing.
    EXPECT_NE(catalog->GetObjNum(), 0u);
    // Signing or replacing the target failed after the data was written.
    xref.Rollback();
  }
  // Checked after the writers are destroyed, so their destructors must not disturb the restored
  // state either.
  EXPECT_EQ(catalog->GetObjNum(), 0u);
  EXPECT_EQ(catalog->GetFlags(), flags);
  // Leftover numbers or flags from the first save could change the numbering or the set of objects
  // written, and so the bytes. The comparison relies on equal documents giving identical output.
  const std::string first = SaveFull(doc.dom, "1.7", true);
  MemoryDoc fresh(3);
  EXPECT_EQ(first, SaveFull(fresh.dom, "1.7", true))
      << "the document saves as if the first save never happened";
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
