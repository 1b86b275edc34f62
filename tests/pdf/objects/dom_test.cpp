/*
 * Builds small PDF and FDF files in memory, loads them into a CDom and checks what the document
 * hands out and when it reads it. Loading sets up the cross-reference table; an object is parsed
 * when a reference to its number is resolved, and the result is then kept for later references.
 * Object streams follow the same pattern through a reader that is opened once. Other tests cover
 * the state around this: modification events, the catalog object tied to the selected revision,
 * and the document after its parser is dropped.
 */
#include "engine/pdf/objects/dom/dom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_pdf_file.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CPdfFile;
using Test::CTestUndo;
using Test::ReadAll;

// Keeps the events in order as code and value pairs, so a test can check both how many were fired
// and what they carried.
class CEventLog final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t code, int32_t value) override {
    events.push_back({code, value});
    return false;
  }
  std::vector<std::pair<int32_t, int32_t>> events;
};

// The local stream pointer goes away on return, and so may the file builder, yet tests still
// resolve objects afterwards. The document must therefore keep hold of its source itself.
std::unique_ptr<CDom> Load(const CPdfFile& file, IBaseDocEvents* sink = nullptr) {
  auto dom = std::make_unique<CDom>(sink);
  ISmartPtr<IStream> source = file.Stream();
  dom->Load(source);
  return dom;
}

// Makes a new reference on each call, which adds one object to the storage even if the target is
// already parsed. The generation is fixed at 0.
IObject* Resolve(CDom& dom, uint32_t num) {
  return dom.GetObjectStorage()->CreateReferenceByNumber(num, 0)->Resolve();
}

CPdfFile ObjectStreamFile() {
  CPdfFile file("1.5");
  // The stream's header numbers its second object 33; the table calls it 4.
  file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .ObjectStream(10, {{3, "<< /Kind /Third >>"}, {33, "<< /Kind /Fourth >>"}})
      .PadTo(400)
      .XRefStream(11, "/Root 1 0 R", {{3, {10, 0}}, {4, {10, 1}}});
  return file;
}

TEST(Dom, NewDocumentStartsWithDefaults) {
  CDom dom;
  const CCommonDocProps& options = dom.GetSaveOptions();
  EXPECT_EQ(options.m_version, "1.7");
  EXPECT_EQ(options.m_revisionCount, 1);
  EXPECT_EQ(options.m_currentRevision, 0);
  EXPECT_FALSE(options.m_modified);
  EXPECT_TRUE(options.GetSaveSwitch1() && options.GetSaveSwitch2() && options.GetSaveSwitch4());
  EXPECT_FALSE(options.GetSaveSwitch3());
  EXPECT_TRUE(options.GetClearModifiedOnSave());
  EXPECT_FALSE(options.GetLinearize());
  EXPECT_EQ(dom.GetType(), ObjectRelay);
  EXPECT_EQ(dom.GetDomObject(), &dom);
  EXPECT_NE(dom.GetLock(), nullptr);
  EXPECT_EQ(dom.GetTrailer(), nullptr);
  // Unloaded references point at the document itself.
  IIndirect* reference = dom.GetObjectStorage()->CreateReferenceByNumber(7, 0);
  // Asking for a loaded target does not trigger a load, while Resolve does try. With no file
  // behind the document both give null rather than an error.
  EXPECT_EQ(reference->GetTargetIfLoaded(), nullptr);
  EXPECT_EQ(reference->Resolve(), nullptr);
}

TEST(Dom, ResolvingAReferenceParsesTheObjectOnce) {
  CPdfFile file;
  file.Object(1, "<< /Type /Catalog >>").Object(2, "<< /Value 42 >>").PadTo(400).Classic("/Root 1 0 R");
  auto dom = Load(file);
  IObject* first = Resolve(*dom, 2);
  ASSERT_NE(first, nullptr);
  // Counted after the first resolve, so that the parsed dictionary and its contents are already
  // included.
  const uint32_t count = dom->GetStorage().Count();
  EXPECT_EQ(Resolve(*dom, 2), first);
  // Only the new reference was made; nothing was parsed again.
  EXPECT_EQ(dom->GetStorage().Count(), count + 1);
  // A generation the table does not list resolves to nothing.
  EXPECT_EQ(dom->GetObjectStorage()->CreateReferenceByNumber(2, 1)->Resolve(), nullptr);
}

TEST(Dom, ObjectStreamIsOpenedOnceAndItsObjectsTakeTheTableNumbers) {
  auto dom = Load(ObjectStreamFile());
  auto* third = static_cast<IDictionary*>(Resolve(*dom, 3));
  ASSERT_NE(third, nullptr);
  // The reader is fetched between the two resolves; the same pointer afterwards shows that reading
  // object 4 did not open stream 10 again.
  CObjectStreamReader* reader = dom->GetObjectStreamReader(10);
  ASSERT_NE(reader, nullptr);
  auto* fourth = static_cast<IDictionary*>(Resolve(*dom, 4));
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(dom->GetObjectStreamReader(10), reader);
  EXPECT_EQ(third->GetName("Kind")->GetValue(), "Third");
  EXPECT_EQ(fourth->GetName("Kind")->GetValue(), "Fourth");
  // The table entry for 4 points at index 1 of stream 10. That index selects the object, and the
  // 33 in the stream's own header is overruled.
  EXPECT_EQ(fourth->GetObjNum(), 4u);

  // Only an object the table lists in use, and that is a stream, can be opened as one.
  for (uint32_t number : {1u, 3u, 99u}) {
    // Object 1 is a plain dictionary, object 3 lies inside an object stream and is a dictionary
    // too, and 99 is not in the table.
    SCOPED_TRACE(number);
    try {
      dom->GetObjectStreamReader(number);
      ADD_FAILURE() << "no error";
    } catch (const IException& e) {
      EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
    }
  }
}

TEST(Dom, ObjectsWhoseLoadingNeedsThemselvesEnd) {
  // Object 3 is the Length of stream 10 and is stored in that stream, so each needs the other. The
  // stream's header takes 8 bytes, which is its First; object 3 starts at offset 0 after it with
  // 21, and object 4 at offset 3 with (four).
  CPdfFile file("1.5");
  file.Object(1, "<< /Type /Catalog >>")
      // A stream whose Length is the stream itself.
      .Object(5, "<< /Length 5 0 R >>\nstream\nabc\nendstream")
      // An object stream whose Length lies inside it.
      .Object(10, "<< /Type /ObjStm /N 2 /First 8 /Length 3 0 R >>\nstream\n3 0 4 3 21\n(four)\nendstream")
      .PadTo(400)
      .XRefStream(11, "/Root 1 0 R", {{3, {10, 0}}, {4, {10, 1}}});
  auto dom = Load(file);
  IObject* stream = Resolve(*dom, 5);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->GetType(), ObjectStream);
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(stream)->GetDecodedData(data, false);
  // The Length cannot give a number here, so the data has to be bounded by the endstream keyword.
  EXPECT_EQ(ReadAll(data.Get()), "abc");

  IObject* four = Resolve(*dom, 4);
  ASSERT_NE(four, nullptr);
  ASSERT_EQ(four->GetType(), ObjectString);
  EXPECT_EQ(static_cast<IString*>(four)->GetValue(), "four");
}

TEST(Dom, WithoutParserNothingMoreIsLoaded) {
  CPdfFile file;
  file.Object(1, "<< /Type /Catalog >>").Object(2, "<< /Value 42 >>").PadTo(400).Classic("/Root 1 0 R");
  auto dom = Load(file);
  // Object 2 has not been asked for yet, so without the parser its reference has nothing to turn
  // to and yields null.
  dom->DropReader();
  EXPECT_EQ(dom->GetParser(), nullptr);
  EXPECT_EQ(Resolve(*dom, 2), nullptr);
}

TEST(Dom, FirstModificationIsReportedOnce) {
  CEventLog events;
  CTestUndo undo;  // outlives the document, which tells it when its objects go
  CDom dom(&events);
  dom.SetUndoManager(&undo);

  // Fetching the manager with ModifyReasonNone is a plain read. With any other reason, as below,
  // the same call also marks the document modified.
  EXPECT_EQ(dom.GetUndoManager(ModifyReasonNone), &undo);
  EXPECT_FALSE(dom.GetSaveOptions().m_modified);
  EXPECT_TRUE(events.events.empty());

  EXPECT_EQ(dom.GetUndoManager(5), &undo);
  EXPECT_TRUE(dom.SetModified(6));
  EXPECT_TRUE(dom.GetSaveOptions().m_modified);
  ASSERT_EQ(events.events.size(), 1u);
  // The event carries 5, the reason of the first change; the later change with 6 succeeds but adds
  // no event.
  EXPECT_EQ(events.events[0], std::make_pair(int32_t{IBaseDocEvents::EventModified}, 5));
}

TEST(Dom, CatalogObjectIsMadeOnceAndLeavesWithTheRevision) {
  CDom fresh;
  // An empty document has no trailer, and asking for its properties creates one.
  CDocProps* made = fresh.GetDocProps();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(fresh.GetTrailer(), nullptr);
  EXPECT_EQ(fresh.GetDocProps(), made);

  CPdfFile file;
  file.Object(1, "<< /Type /Catalog >>").PadTo(400).Classic("/Root 1 0 R");
  file.Object(2, "<< >>").Classic("/Root 1 0 R");
  auto dom = Load(file);
  // This pointer is used again after the revision change, so the newest trailer must outlive the
  // switch; only the catalog object attached to it goes.
  IDictionary* newest = dom->GetTrailer();
  CDocProps* props = dom->GetDocProps();
  EXPECT_EQ(props->GetRevisionCount(), 2);
  EXPECT_EQ(newest->GetDocObject(), static_cast<IRefObject*>(props->AsRefObject()));
  dom->SelectRevision(0);
  EXPECT_EQ(newest->GetDocObject(), nullptr);
  EXPECT_NE(dom->GetDocProps(), nullptr);
  EXPECT_EQ(dom->GetDocProps()->GetCurrentRevision(), 0);
}

TEST(Dom, FdfFilesLoadWithTheirOwnHeader) {
  CDom mark;
  ISmartPtr<IStream> none;
  // A null stream is accepted: the document is merely marked as FDF and gets no trailer.
  mark.LoadFDF(none);
  EXPECT_TRUE(mark.IsFDF());
  EXPECT_EQ(mark.GetTrailer(), nullptr);

  CPdfFile pdf;
  pdf.Object(1, "<< /FDF << /F (form.pdf) >> >>").PadTo(400).Classic("/Root 1 0 R");
  std::string bytes = pdf.Bytes();
  // Swaps "PDF" after the leading percent sign for three other letters, so the length and the
  // table's offsets stay right.
  bytes.replace(1, 3, "FDF");
  CDom fdf;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> source(memory);
  fdf.LoadFDF(source);
  EXPECT_TRUE(fdf.IsFDF());
  EXPECT_NE(fdf.GetTrailer()->GetDictionary("Root"), nullptr);

  // A PDF header is no FDF header.
  CDom wrong;
  ISmartPtr<IStream> pdfSource = pdf.Stream();
  try {
    wrong.LoadFDF(pdfSource);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidFormat);
  }
}

TEST(Dom, StockAppearanceNamesFollowTheirIds) {
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {
      {0, ""},
      {1, ""},
      {2, "appear/comments/Check.xo"},
      {16, "appear/comments/UpLeftArrow.xo"},
      {17, "appear/attachment/Graph.xo"},
      {28, "appear/sign/sign-cm.xo"},
      {30, "appear/sound/Speaker.xo"},
      {31, "stamps/Approved.xo"},
      {48, "stamps/Void.xo"},
      {49, ""},
      {-3, ""},
  };
  // The ids sit at the edges of the groups: 2 and 16 for comments, 31 and 48 for stamps. Ids
  // outside give an empty string and not null, which EXPECT_STREQ would tell apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(CDom::StockAppearanceName(c.id), c.name);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
