// The PDF document object over real files: its events, opening by stream and by file (kept
// open or copied), saving over the file it was opened from (also when the save fails), revision
// selection and the first page of a linearized file. Saved files are checked with qpdf.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using Testing::ErrorOf;

// Save and open fixtures come from two separate folders, both fixed at build time: this one from
// TQ_SAVE_FIXTURE_DIR and the next from TQ_FIXTURE_DIR.
std::string SaveFixture(const std::string& name) { return std::string(TQ_SAVE_FIXTURE_DIR) + "/" + name; }
// This does not go through FixtureDir(), so setting TQ_PDF_FIXTURES in the environment does not
// redirect it.
std::string PdfFixture(const std::string& name) { return std::string(TQ_FIXTURE_DIR) + "/" + name; }

// Gives the UTF-16 form that the engine's path parameters take. The callers pass
// Wide(path).c_str() straight into a call: the temporary lives until that full expression ends, so
// the pointer must not be stored for later.
std::u16string Wide(const std::string& path) {
  const WString wide = Utf8ToWide(AString(path.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

ISmartPtr<IStream> FileStream(const std::string& path) {
  return ISmartPtr<IStream>(
      OS::CFileSystem::Instance().Open(Wide(path).c_str(), OS::OpenExisting, OS::AccessRead));
}

// The write leaves the position at the end, so without the rewind a reader would find nothing.
// Empty input skips the write and gives a stream of length zero, which the damaged stream test
// relies on.
ISmartPtr<IStream> MemoryStream(const std::string& bytes) {
  ISmartPtr<IStream> stream(CMemoryStream::Create());
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

uint32_t PageCount(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPages()->GetCount(); }

std::u16string Title(CDoc& doc) {
  ISmartPtr<IStr> title = doc.GetDocProperties()->GetInfoText(u"Title");
  return title ? std::u16string(title->GetText()) : u"<none>";
}

// The tests use this as their standard edit. On a document not yet modified it also makes the
// document send event 3, and a further edit sends nothing more.
void SetTitle(CDoc& doc, const char16_t* title) { doc.GetDocProperties()->SetInfoText(u"Title", title); }

// How many of this process's open files are the file at `path`.
int OpenHandlesOn(const std::string& path) {
  int count = 0;
  std::error_code error;
  // The error_code overloads keep this from throwing: if the folder cannot be listed, the loop
  // does not run and the count is 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    // Files are compared by identity and not by spelling, so another path to the same file counts
    // too. Descriptors of pipes and sockets have link targets that are no real paths; for them the
    // comparison fails quietly and counts as no match.
    if (std::filesystem::equivalent(std::filesystem::read_symlink(entry.path(), ignored), path, ignored))
      ++count;
  }
  return count;
}

// The exit status alone is not trusted: the success sentence must be in the output and no warning
// may be. The path is put between single quotes for the shell, so it must not contain one itself.
void ExpectQpdfClean(const std::string& path) {
  const ToolResult check = RunTool("qpdf --check '" + path + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

// Records every event the document gives its user.
class CObserver final : public IDocEvents {
 public:
  struct Seen {
    int32_t kind;
    int32_t value;  // the page event's value; -1 for other events
    // True when the event's data is the very object in m_document. It is false for an event
    // without data, even if m_document is null as well.
    bool fromDocument;
    // Lets a test compare a whole list of events with a single EXPECT_EQ.
    bool operator==(const Seen&) const = default;
  };

  explicit CObserver(IRefObject* document = nullptr) : m_document(document) {}
  // Each event adds one entry to `seen`; a field event also adds its trigger code to `triggers`.
  // The return value is the `handle` flag, which the document passes back to whoever fired the
  // event.
  bool OnDocEvent(IDocEvent* event) override {
    auto* page = dynamic_cast<IDocPageEvent*>(event);
    const ISmartPtr<IRefObject> data = event->GetData();
    seen.push_back({event->GetKind(), page ? page->GetPage() : -1, data && data.Get() == m_document});
    if (auto* field = dynamic_cast<IDocFieldEventEx*>(event))
      triggers.push_back(field->GetTrigger()->GetCode());
    return handle;
  }
  // Reduces the record to the order of the kinds, for tests that do not care about the value or
  // the sender.
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> kinds;
    for (const Seen& s : seen) kinds.push_back(s.kind);
    return kinds;
  }

  // Used for comparing addresses only. It holds no reference, so the observer does not keep the
  // document alive and the release event can still be seen. It is public because the document is
  // created after the observer.
  IRefObject* m_document;
  std::vector<Seen> seen;
  std::vector<int32_t> triggers;
  bool handle = false;
};

class DocumentObject : public ::testing::Test {
 protected:
  // Every test gets its own folder. A failed ASSERT in SetUp keeps the test body from running, so
  // no test works without one.
  void SetUp() override {
    m_folder = std::make_unique<Testing::CTempFolder>("orvane-doc");
    ASSERT_TRUE(m_folder->Ok());
  }
  std::string Temp(const std::string& name) const { return m_folder->File(name); }
  // Tests that save over their input work on such a copy, which leaves the fixture unchanged.
  // Overwriting lets a loop start each round from fresh bytes under the same name.
  std::string Copy(const std::string& fixture, const std::string& name) const {
    const std::string target = Temp(name);
    std::filesystem::copy_file(SaveFixture(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  std::unique_ptr<Testing::CTempFolder> m_folder;
};

// Runs one document through its whole life and states the exact events of each step. Kinds 4 and 5
// frame an open, 6 and 7 frame a save, 3 is the first modification, 2 the close and 1 the release.
TEST_F(DocumentObject, EventsComeInOrderWithTheirCodes) {
  const std::string path = Copy("pages20.pdf", "events.pdf");
  // Declared before the document because locals are destroyed in reverse order: releasing a
  // document still sends an event, so the observer has to outlive it.
  CObserver observer;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  // The cast chooses the base through which the address is taken. Different bases of one object
  // can have different addresses, and the comparison in OnDocEvent needs the one that the events
  // carry.
  observer.m_document = static_cast<IDocumentEx*>(doc.Get());
  doc->SetObserver(&observer);
  EXPECT_EQ(doc->GetObserver(), &observer);
  ISmartPtr<IStream> output(CMemoryStream::Create());

  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<CObserver::Seen> events;
  };
  // The steps build on each other and must stay in this order. For event 3 the value is the reason
  // of the modification, not a page. The second edit sends nothing because the document already
  // counts as modified, while opening again makes the next edit report once more. The whole save
  // right after the append sends just 6 and 7, with no new event 3 in between.
  const Step steps[] = {
      {"open a stream", [&] { doc->Open(FileStream(path).Get()); }, {{4, -1, true}, {5, -1, true}}},
      {"first edit", [&] { SetTitle(*doc, u"Edited"); }, {{3, ModifyReasonEdit, true}}},
      {"second edit", [&] { SetTitle(*doc, u"Edited again"); }, {}},
      {"save to a stream", [&] { doc->Save(output.Get()); }, {{6, -1, true}, {7, -1, true}}},
      {"open a file", [&] { doc->OpenFile(Wide(path).c_str(), 0); }, {{4, -1, true}, {5, -1, true}}},
      {"edit the file", [&] { SetTitle(*doc, u"Appended"); }, {{3, ModifyReasonEdit, true}}},
      {"append to it", [&] { doc->SaveIncrementalFile(Wide(path).c_str()); }, {{6, -1, true}, {7, -1, true}}},
      {"save it whole",
       [&] { doc->SaveFile(Wide(Temp("whole.pdf")).c_str()); },
       {{6, -1, true}, {7, -1, true}}},
      {"close", [&] { doc->Close(); }, {{2, -1, true}}},
      // The document is going away: the event carries no reference to it.
      {"release", [&] { doc.Reset(); }, {{1, -1, false}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Cleared before each step, so that a late or surplus event is reported under the step that
    // caused it.
    observer.seen.clear();
    step.run();
    EXPECT_EQ(observer.seen, step.events);
  }
  // Checked after the document has been released, so qpdf sees the files as they finally are on
  // disk.
  ExpectQpdfClean(path);
  ExpectQpdfClean(Temp("whole.pdf"));
}

TEST_F(DocumentObject, ADamagedStreamLeavesThePreviousDocumentAndSendsNoAfterOpen) {
  CObserver observer;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->SetObserver(&observer);
  const std::string path = Copy("pages20.pdf", "good.pdf");
  // With the largest possible limit the file is read into memory instead of being kept open.
  doc->OpenFile(Wide(path).c_str(), UINT64_MAX);
  ASSERT_EQ(PageCount(*doc), 20u);
  // The address shows whether a failed open replaced the DOM. An equal page count would not prove
  // that, since a reload of the same file has 20 pages too.
  CDom* before = &doc->GetDom();

  const std::string pages20 = ReadBytes(path);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"too short", pages20.substr(0, 200)},
      {"no PDF at all", std::string(4000, 'x')},
      {"header and nothing else", "%PDF-1.7\n" + std::string(4000, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    observer.seen.clear();
    EXPECT_NE(ErrorOf([&] { doc->Open(MemoryStream(c.bytes).Get()); }), 0);
    // The event before opening is sent before the stream is parsed, so it arrives even for a bad
    // stream. The missing 5 is how an observer learns that the open did not succeed.
    EXPECT_EQ(observer.Kinds(), std::vector<int32_t>{4});
    EXPECT_EQ(&doc->GetDom(), before);
    EXPECT_EQ(PageCount(*doc), 20u);
    EXPECT_EQ(std::u16string(doc->GetPath()), Wide(path));
  }
  // Null arguments are refused earlier than damaged data: not even event 4 is sent, and the loaded
  // document stays.
  observer.seen.clear();
  EXPECT_EQ(ErrorOf([&] { doc->Open(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc->LoadLinearized(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_TRUE(observer.seen.empty());
  EXPECT_EQ(PageCount(*doc), 20u);
}

TEST_F(DocumentObject, WithoutAnObserverModificationsSendNothing) {
  const std::string path = Copy("one_page.pdf", "quiet.pdf");
  struct Case {
    const char* name;
    bool detachBeforeOpen;
    bool detachAfterOpen;
    std::vector<int32_t> events;
  };
  // An open followed by an edit gives 4, 5, 3 with the observer attached throughout. Detaching
  // after the open loses only the 3, and detaching before it loses all of them.
  for (const Case& c :
       {Case{"kept", false, false, {4, 5, 3}}, Case{"detached after open", false, true, {4, 5}},
        Case{"detached before open", true, false, {}}}) {
    SCOPED_TRACE(c.name);
    CObserver observer;
    ISmartPtr<CDoc> doc = CDoc::CreateNew();
    doc->SetObserver(&observer);
    if (c.detachBeforeOpen) doc->SetObserver(nullptr);
    doc->OpenFile(Wide(path).c_str(), UINT64_MAX);
    if (c.detachAfterOpen) doc->SetObserver(nullptr);
    SetTitle(*doc, u"Quiet");
    EXPECT_EQ(observer.Kinds(), c.events);
  }
}

TEST_F(DocumentObject, HandledEventsAndFieldEventsReachTheObserverAsTheySay) {
  CObserver observer;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  IRefObject* self = static_cast<IDocumentEx*>(doc.Get());
  observer.m_document = self;
  // The result is false both without an observer and with one that does not handle the event, so a
  // caller cannot tell these two apart.
  EXPECT_FALSE(doc->FireCodeEvent(9));
  doc->SetObserver(&observer);
  EXPECT_FALSE(doc->FireCodeEvent(9));
  observer.handle = true;
  // The first number is the kind and the second the value, recorded as {12, 4}. The true comes
  // from the observer's `handle`.
  EXPECT_TRUE(doc->FireEvent(12, 4));
  EXPECT_EQ(observer.seen.back(), (CObserver::Seen{12, 4, true}));
  observer.handle = false;

  // A keystroke that is not final yet comes back to the observer as a validate event.
  CDocFieldEvent keystroke(nullptr, CDocFieldEvent::EventValueCommit, u"1", -1, -1);
  EXPECT_FALSE(doc->OnEvent(&keystroke));
  // One call gives two triggers: 256 for the commit itself, then 1024 for the validation that
  // follows it.
  EXPECT_EQ(observer.triggers, (std::vector<int32_t>{256, 1024}));
  // The event was built without data; the document fills itself in while passing it on.
  EXPECT_EQ(keystroke.GetData().Get(), self);

  observer.triggers.clear();
  CDocFieldEvent final(nullptr, CDocFieldEvent::EventValueCommit, u"1", -1, -1);
  final.MarkFinal();
  doc->OnEvent(&final);
  CDocFieldEvent format(nullptr, CDocFieldEvent::EventFormat, u"1", -1, -1);
  doc->OnEvent(&format);
  // One trigger from each call: the commit marked final gives 256 without a 1024 after it, and the
  // format event gives 512.
  EXPECT_EQ(observer.triggers, (std::vector<int32_t>{256, 512}));

  observer.seen.clear();
  EXPECT_FALSE(doc->FireTextEvent(CDocCJKFontEvent::kKind, 1, 0, u"SimSun"));
  ASSERT_EQ(observer.seen.size(), 1u);
  // The font event has kind 53 and is no page event, hence the -1.
  EXPECT_EQ(observer.seen[0], (CObserver::Seen{53, -1, true}));
}

// What the document reads from after an open.
IStream* SourceOf(CDoc& doc) { return doc.GetDom().GetSourceStreamHolder()->Get(); }

TEST_F(DocumentObject, OpenFileKeepsLargeFilesOpenAndOpenFileCopyNeverDoes) {
  const std::string path = Copy("pages20.pdf", "source.pdf");
  const uint64_t size = std::filesystem::file_size(path);
  struct Case {
    const char* name;
    bool copy;
    uint64_t limit;
    // The document reads from the file at `path` itself, which then has exactly one open handle.
    bool sourceIsTheFile;
    // The document reads from some file on disk, either the original or a copy of it. False means
    // that the source is in memory.
    bool sourceIsAFile;
  };
  // A file goes into memory when its size is at most the limit. With limit size - 1 it is one byte
  // too large and stays on disk, with limit size it just fits. OpenFileCopy follows the same rule,
  // but its file on disk is a different one, so the original has no open handle.
  const Case cases[] = {
      {"open, limit 0", false, 0, true, true},
      {"open, limit below the size", false, size - 1, true, true},
      {"open, limit at the size", false, size, false, false},
      {"copy, limit 0", true, 0, false, true},
      {"copy, limit at the size", true, size, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = CDoc::CreateNew();
    if (c.copy) {
      doc->OpenFileCopy(Wide(path).c_str(), c.limit);
    } else {
      doc->OpenFile(Wide(path).c_str(), c.limit);
    }
    // The path is that of the file asked for, even when the bytes are read from a copy or from
    // memory.
    EXPECT_EQ(std::u16string(doc->GetPath()), Wide(path));
    // The cast gives null for a source in memory, which is what tells the two kinds of source
    // apart.
    auto* file = dynamic_cast<OS::CFile*>(SourceOf(*doc));
    EXPECT_EQ(file != nullptr, c.sourceIsAFile);
    EXPECT_EQ(OpenHandlesOn(path), c.sourceIsTheFile ? 1 : 0);
    if (file) {
      EXPECT_EQ(file->GetPath() == WString(Wide(path).c_str()), c.sourceIsTheFile);
    }
    EXPECT_EQ(PageCount(*doc), 20u);
    EXPECT_TRUE(doc->CanSaveIncrementally());
  }
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  EXPECT_NE(ErrorOf([&] { doc->OpenFile(Wide(Temp("missing.pdf")).c_str(), 0); }), 0);
  EXPECT_EQ(ErrorOf([&] { doc->OpenFileCopy(nullptr, 0); }), ErrorInvalidParam);
}

// Writes into regular files fail beyond `limit` bytes while it is held, as on a full disk.
class CFileSizeLimit {
 public:
  // By default SIGXFSZ ends the process. Ignoring it before the limit is lowered makes the write
  // return an error that the engine can report.
  explicit CFileSizeLimit(rlim_t limit) {
    m_signal = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Undone in reverse order, so the signal is ignored for as long as the low limit holds. The
  // limit covers the whole process and the programs it starts, so keep the object in a small scope
  // and run qpdf outside it.
  ~CFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::signal(SIGXFSZ, m_signal);
  }

 private:
  rlimit m_saved{};
  sighandler_t m_signal;
};

// Covers six combinations: the source kept open, in memory or copied, each saved in full and
// incrementally over the path it came from.
TEST_F(DocumentObject, SavingOverTheOpenedFileWorksAndAFailedSaveLeavesItIntact) {
  struct Open {
    const char* name;
    bool copy;
    uint64_t limit;
  };
  const Open opens[] = {
      {"file kept open", false, 0}, {"file in memory", false, UINT64_MAX}, {"file copied", true, 0}};
  for (const Open& open : opens) {
    for (bool incremental : {false, true}) {
      SCOPED_TRACE(std::string(open.name) + (incremental ? ", incremental" : ", full"));
      const std::string path = Copy("pages20.pdf", "over.pdf");
      const std::string original = ReadBytes(path);
      ISmartPtr<CDoc> doc = CDoc::CreateNew();
      if (open.copy) {
        doc->OpenFileCopy(Wide(path).c_str(), open.limit);
      } else {
        doc->OpenFile(Wide(path).c_str(), open.limit);
      }
      // Makes the document modified before the save that fails. This title must not turn up in the
      // file.
      SetTitle(*doc, u"Never written");

      // A save that fails half way leaves the file as it was, and the document as well.
      {
        // The limit applies to the size a file may reach, not to the bytes of one write, so
        // appending to a file that is already longer fails as well.
        CFileSizeLimit full(512);
        const EngineErrorCode error = ErrorOf([&] {
          if (incremental) {
            doc->SaveIncrementalFile(Wide(path).c_str());
          } else {
            doc->SaveFile(Wide(path).c_str());
          }
        });
        EXPECT_NE(error, 0);
      }
      EXPECT_EQ(ReadBytes(path), original);
      // The folder belongs to this test alone and over.pdf is its only file, so any second entry
      // was left by the failed save.
      size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder->Path()))
        ++files;
      EXPECT_EQ(files, 1u) << "a temporary file was left behind";
      EXPECT_EQ(PageCount(*doc), 20u);

      // Goes on with the same document, which shows that a failed save does not spoil it for the
      // next one.
      SetTitle(*doc, u"Over the source");
      if (incremental) {
        doc->SaveIncrementalFile(Wide(path).c_str());
        // An incremental save may only add to the end: the old bytes must still be the exact
        // beginning of the new file.
        EXPECT_EQ(ReadBytes(path).compare(0, original.size(), original), 0);
      } else {
        doc->SaveFile(Wide(path).c_str());
      }
      ExpectQpdfClean(path);
      // A new document reads the result back from disk, so nothing the first one holds in memory
      // can hide a bad file.
      ISmartPtr<CDoc> again = CDoc::CreateNew();
      again->OpenFile(Wide(path).c_str(), UINT64_MAX);
      EXPECT_EQ(Title(*again), u"Over the source");
      EXPECT_EQ(PageCount(*again), 20u);
      // The append adds a revision to the single one of the original, giving 2. A full save writes
      // one revision only.
      EXPECT_EQ(again->GetDocProperties()->GetRevisionCount(), incremental ? 2 : 1);
    }
  }
}

TEST_F(DocumentObject, SavesNeedAPageNoOpenCombineAndAStream) {
  CObserver observer;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->SetObserver(&observer);
  ISmartPtr<IStream> output(CMemoryStream::Create());
  // A new document has no pages, which is enough to refuse the save.
  EXPECT_EQ(ErrorOf([&] { doc->Save(output.Get()); }), ErrorInvalidUse);

  doc->OpenFile(Wide(SaveFixture("one_page.pdf")).c_str(), UINT64_MAX);
  // A missing stream gives ErrorInvalidUse here, whereas opening from a null stream gives
  // ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { doc->Save(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { doc->SaveIncremental(nullptr); }), ErrorInvalidUse);
  observer.seen.clear();
  const uint64_t size = doc->Save(output.Get());
  // The returned size equals the whole stream, so the refused save before it wrote nothing into
  // this stream.
  EXPECT_EQ(size, output->GetSize());
  // A save dates the document: an unchanged one reports its first modification on the way.
  EXPECT_EQ(observer.Kinds(), (std::vector<int32_t>{6, 3, 7}));
  // A stream save forgets the path; the written stream is no longer the source.
  EXPECT_EQ(std::u16string(doc->GetPath()), u"");
  EXPECT_FALSE(doc->CanSaveIncrementally());

  // Cleared before the close and read after the refused saves, so that the single event 2 speaks
  // for all three calls.
  observer.seen.clear();
  doc->Close();
  EXPECT_EQ(ErrorOf([&] { doc->Save(output.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { doc->SaveFile(Wide(Temp("closed.pdf")).c_str()); }), ErrorInvalidUse);
  // The refusal comes before the target is created, so no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(Temp("closed.pdf")));
  // The refused saves left the empty document unmodified.
  EXPECT_EQ(observer.Kinds(), std::vector<int32_t>{2});
  EXPECT_EQ(std::u16string(doc->GetPath()), u"");
  EXPECT_EQ(PageCount(*doc), 0u);
}

TEST_F(DocumentObject, RevisionsAreSelectedAndOnlyTheNewestAppendsToAFile) {
  const std::string path = Temp("revisions.pdf");
  std::filesystem::copy_file(PdfFixture("incremental_classic.pdf"), path);
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->OpenFile(Wide(path).c_str(), 0);
  IDocProperties* props = doc->GetDocProperties();
  ASSERT_EQ(props->GetRevisionCount(), 3);
  // Goes upwards and then from the newest back to the oldest, so selecting works in both
  // directions. It ends on revision 0, which the rest of the test needs.
  for (int32_t revision : {0, 1, 2, 0}) {
    SCOPED_TRACE(revision);
    doc->SelectRevision(revision);
    // The properties are fetched again after each selection and not taken from `props`, so nothing
    // here depends on that pointer outliving a change of revision.
    EXPECT_EQ(doc->GetDocProperties()->GetCurrentRevision(), revision);
    // The title is built from one digit, '0' plus the revision: revision 2 gives "Revision 2".
    // This works for numbers up to 9.
    EXPECT_EQ(Title(*doc), u"Revision " + std::u16string(1, static_cast<char16_t>(u'0' + revision)));
  }
  // Revisions count from 0, so with three of them 2 is the last and 3 is the first number out of
  // range.
  EXPECT_EQ(ErrorOf([&] { doc->SelectRevision(3); }), ErrorOutOfRange);

  // An older revision is saved in full; appending to the file would bury the newer ones.
  const std::string original = ReadBytes(path);
  SetTitle(*doc, u"From revision 0");
  EXPECT_EQ(ErrorOf([&] { doc->SaveIncrementalFile(Wide(path).c_str()); }), ErrorInvalidUse);
  EXPECT_EQ(ReadBytes(path), original);
  const std::string whole = Temp("revision0.pdf");
  doc->SaveFile(Wide(whole).c_str());
  // Saving to a file moves the document's path to the new file, unlike saving to a stream, which
  // clears it.
  EXPECT_EQ(std::u16string(doc->GetPath()), Wide(whole));
  ExpectQpdfClean(whole);
  ISmartPtr<CDoc> saved = CDoc::CreateNew();
  saved->OpenFile(Wide(whole).c_str(), UINT64_MAX);
  EXPECT_EQ(Title(*saved), u"From revision 0");
  // The full save carries over the selected revision only, not the history of three.
  EXPECT_EQ(saved->GetDocProperties()->GetRevisionCount(), 1);
}

// A number entry of the linearization dictionary as qpdf reads it.
uint64_t LinearizationEntry(const std::string& path, const std::string& key) {
  const ToolResult shown = RunTool("qpdf --show-linearization '" + path + "'");
  std::smatch match;
  const std::regex entry(key + R"(: (\d+))");
  if (!std::regex_search(shown.output, match, entry)) return 0;
  return std::stoull(match[1]);
}

TEST_F(DocumentObject, TheFirstPageOfALinearizedFileLoadsAlone) {
  const std::string linearized = Temp("linearized.pdf");
  const ToolResult made =
      RunTool("qpdf --linearize '" + PdfFixture("gs_200_pages.pdf") + "' '" + linearized + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  const uint64_t fileLength = LinearizationEntry(linearized, "file_size");
  const uint64_t firstPageEnd = LinearizationEntry(linearized, "first_page_end");
  // The entry that qpdf reports must agree with the real size before either number is used to
  // judge the engine.
  ASSERT_EQ(fileLength, std::filesystem::file_size(linearized));
  ASSERT_GT(firstPageEnd, 0u);

  CObserver observer;
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->SetObserver(&observer);
  // Loads another document of 20 pages first, so that a query that replaced it would show in the
  // page count.
  doc->OpenFile(Wide(SaveFixture("pages20.pdf")).c_str(), UINT64_MAX);
  observer.seen.clear();

  // The queries leave the document as it is.
  EXPECT_EQ(doc->LoadLinearized(FileStream(linearized).Get(), CDom::QueryFileLength), fileLength);
  EXPECT_EQ(doc->LoadLinearized(FileStream(linearized).Get(), CDom::QueryFirstPageEnd), firstPageEnd);
  EXPECT_TRUE(observer.seen.empty());
  EXPECT_EQ(PageCount(*doc), 20u);

  // Loading returns 0 where the queries return a number. It counts as a normal open, with both
  // events, and replaces the 20 pages by one.
  EXPECT_EQ(doc->LoadLinearized(FileStream(linearized).Get(), CDom::LoadFirstPage), 0u);
  EXPECT_EQ(observer.Kinds(), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(PageCount(*doc), 1u);
  // The page came from a stream, so the path of the earlier file is gone.
  EXPECT_EQ(std::u16string(doc->GetPath()), u"");

  // A file that is not linearized loads nothing and keeps the first page.
  observer.seen.clear();
  EXPECT_NE(ErrorOf([&] { doc->LoadLinearized(FileStream(SaveFixture("pages20.pdf")).Get(), 0); }), 0);
  EXPECT_EQ(observer.Kinds(), std::vector<int32_t>{4});
  EXPECT_EQ(PageCount(*doc), 1u);
}

TEST_F(DocumentObject, WhatWaitsForOtherPartsSaysSoAfterItsOwnChecks) {
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  ISmartPtr<CDoc> other = CDoc::CreateNew();
  doc->OpenFile(Wide(SaveFixture("pages20.pdf")).c_str(), UINT64_MAX);
  // Printing has its provider: one sheet a page.
  EXPECT_EQ(ISmartPtr<CPrintProvider>::Adopt(doc->CreatePrintProvider())->GetSheetCount(), 20u);
  struct Case {
    const char* name;
    std::function<void()> run;
    EngineErrorCode error;
  };
  // All cases share one document and run in order; an error of 0 means that the call must succeed.
  // In the PDF/A values the high hex digit is the part and the low one the level, by their labels
  // A for a and C for u: 0x2C is 2u. Part 1 has no level u, so 0x1C is an invalid parameter. Pages
  // count from 0, so 19 is the last of 20 and 20 is refused.
  const Case cases[] = {
      {"combine nothing", [&] { doc->BeginCombine(nullptr, 0); }, ErrorInvalidParam},
      {"combine with itself", [&] { doc->BeginCombine(doc.Get(), 0); }, ErrorInvalidParam},
      {"page without a combine", [&] { doc->CombinePage(0, 0, 0); }, ErrorInvalidUse},
      {"all pages without a combine", [&] { doc->CombineAllPages(0, 0, nullptr); }, ErrorInvalidUse},
      {"end without a combine", [&] { doc->EndCombine(); }, ErrorInvalidUse},
      {"PDF/A-2u", [&] { doc->ConvertToPDFA(0x2C, 0, nullptr); }, 0},
      // A tagged level needs the structure tree this file lacks.
      {"PDF/A-3a", [&] { doc->ConvertToPDFA(0x3A, 0, nullptr); }, ErrorInvalidUse},
      {"PDF/A-1u", [&] { doc->ConvertToPDFA(0x1C, 0, nullptr); }, ErrorInvalidParam},
      {"PDF/A-4", [&] { doc->ConvertToPDFA(0x4A, 0, nullptr); }, ErrorInvalidParam},
      {"outline of a page", [&] { doc->GetOutlineItemForPage(19); }, 0},
      {"outline beyond the pages", [&] { doc->GetOutlineItemForPage(20); }, ErrorInvalidParam},
      {"outlines", [&] { doc->GetOutlines(); }, 0},
      {"portfolio", [&] { doc->GetPortfolio(true); }, 0},
      // Too short to be a metafile: refused before the importer that comes later.
      {"EMF import", [&] { doc->ImportEMF(MemoryStream("EMF").Get(), 96, 0); }, ErrorInvalidUse},
      // The HTML layout's SVG import goes through to the document's importer.
      {"SVG import",
       [&] {
         // The root needs the SVG namespace to count as an SVG element; the next case leaves it
         // out and is refused as a format error.
         doc->ForwardToDocProps(
             MemoryStream(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)").Get(), 0,
             nullptr);
       },
       0},
      {"SVG import of no SVG element",
       [&] { doc->ForwardToDocProps(MemoryStream("<svg/>").Get(), 0, nullptr); }, ErrorInvalidFormat},
      {"refresh Info", [&] { doc->RefreshDocInfo(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.run), c.error);
  }
  // No stream at all gives a null result without an error, unlike the stream that is too short.
  EXPECT_EQ(doc->ImportEMF(nullptr, 96, 0), nullptr);
  EXPECT_EQ(doc->GetDOMService(), &doc->GetDom());
  EXPECT_EQ(doc->GetType(), 11);
  // Neither the refused calls nor the successful ones may change the number of pages.
  EXPECT_EQ(PageCount(*doc), 20u);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
