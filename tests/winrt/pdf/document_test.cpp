// The PDF document class over real files: loading and saving through streams and paths as qpdf,
// pdfinfo and pdftotext read the results, revisions against the files qpdf sees when each is cut
// off, combining with the progress event, PDF/A messages, hostile linearized and trailer data,
// the anchors of owner-bound parts, the document events and the identity of wrappers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_resources.h"
#include "tq/uwp/pdf/doc_security.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/image_optimizer.h"
#include "tq/uwp/pdf/optimizer.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/raster_options.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Testing::Boundary;
using Testing::ResultOf;

// ---------------------------------------------------------------------------------------------
// Files, peers and streams

std::string Fixture(const std::string& name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

// The traits the fixture maker wrote for `name` in manifest.txt.
std::map<std::string, std::string> Traits(const std::string& name) {
  // A line holds a file name followed by key=value words. A name that isn't listed gives an empty
  // map, and several lines for one name are merged, with the later value winning.
  std::ifstream manifest(Fixture("manifest.txt"));
  std::string line;
  std::map<std::string, std::string> traits;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // The whole first word must match, so doc_alpha.pdf doesn't pick up the line of
    // doc_alpha_linearized.pdf.
    if (word != name) continue;
    while (words >> word) {
      const size_t eq = word.find('=');
      // Splits at the first equals sign, so a value may hold others. Words without one are
      // skipped.
      if (eq != std::string::npos) traits[word.substr(0, eq)] = word.substr(eq + 1);
    }
  }
  return traits;
}

// Tests ask this before they rely on an outside tool and skip when it is missing, so a machine
// without it reports no false failure.
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a command, and its exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  // The status is left alone when the command can't be started. Callers start it at -1 so that
  // this case doesn't look like success.
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // This is the wait status and not the plain exit code. Zero means success in either form, which
  // is all the callers compare with.
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// Bytes are taken as they are. A file that can't be opened gives an empty string, so a missing
// fixture shows up later, where its bytes are used.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory for the files that outside tools have to read by path, removed with its contents at
// the end of the test. Tests declare it first, so it outlives what they write into it.
class CTempDir {
 public:
  CTempDir() {
    // mkdtemp writes the final name over the six X characters in the string's own buffer, so
    // afterwards the pattern is the path.
    std::string pattern = ::testing::TempDir() + "/rtdocXXXXXX";
    m_path = mkdtemp(pattern.data()) ? pattern : ::testing::TempDir();
  }
  ~CTempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = m_path + "/" + name;
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // tool opens the returned path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::string m_path;
};

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// The public API takes the length as 32 bits, which is ample for the fixtures.
CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// Goes to the engine stream behind the wrapper and rewinds it first, since a save has moved the
// position. An empty stream gives an empty string without a read.
std::string BytesOf(SequentialStream* stream) {
  IStream* engine = stream->GetEngineStream();
  std::string bytes(static_cast<size_t>(engine->GetSize()), '\0');
  engine->Rewind();
  if (!bytes.empty()) engine->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Loads through a stream, so the document has no file name. Tests that look at the path call
// OpenFile themselves.
CRuntimePtr<Document> Loaded(const std::string& name) {
  CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  doc->Load(StreamOf(ReadFile(Fixture(name))).Get());
  return doc;
}

::TQ::PDF::IDocumentEx* Engine(Document* doc) { return doc->GetImplementation()->GetEngine(); }

// Read through the engine until the page list class is wired to the document.
uint32_t PageCount(Document* doc) { return Engine(doc)->GetPages()->GetCount(); }

// When qpdf fails it prints no number and atoi gives 0, which no fixture has as its page count.
int QpdfPages(const std::string& path) {
  return std::atoi(Shell("qpdf --show-npages '" + path + "' 2>/dev/null").c_str());
}

// The page texts in the order pdftotext reads them, one per page.
std::vector<std::string> PageTexts(const std::string& path) {
  std::vector<std::string> pages;
  std::string text = Shell("pdftotext -q '" + path + "' - 2>/dev/null");
  std::string page;
  // pdftotext ends each page with a form feed, which closes an entry here. Line ends are dropped,
  // so "Alpha page 1\n\n\f" becomes "Alpha page 1". Text after the last form feed would belong to
  // no page and isn't returned.
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else if (c != '\n') {
      page += c;
    }
  }
  return pages;
}

// Every test leaves no runtime object alive.
class DocumentTest : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are gone, so any object still counted was leaked by the
  // code under test or is held in a cycle.
  void TearDown() override {
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
    EXPECT_TRUE(DllCanUnloadNow());
  }
};

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST_F(DocumentTest, LoadAndOpenFileSaveFilesThatQpdfChecksCleanAndFileNameFollowsTheRoute) {
  if (!Have("qpdf") || !Have("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  CTempDir dir;
  const std::string source = Fixture("doc_alpha.pdf");
  struct Case {
    const char* name;
    std::function<void(Document*)> load;
    std::u16string fileName;
  };
  // Each byte becomes one UTF-16 unit, so the fixture path has to be plain ASCII.
  const std::u16string path16(source.begin(), source.end());
  const std::vector<Case> cases = {
      {"Load", [&](Document* d) { d->Load(StreamOf(ReadFile(source)).Get()); }, u""},
      {"OpenFile", [&](Document* d) { d->OpenFile(Platform::HString(path16)); }, path16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
    c.load(doc.Get());
    EXPECT_EQ(std::u16string(doc->GetFileName().View()), c.fileName);
    EXPECT_TRUE(doc->GetCanSaveIncremental());
    CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
    // The returned size must equal what really arrived in the stream, which is read back
    // separately.
    const uint64_t size = doc->Save(out.Get());
    const std::string bytes = BytesOf(out.Get());
    EXPECT_EQ(size, bytes.size());
    // A full save forgets the path.
    EXPECT_EQ(doc->GetFileName().Length(), 0u);
    const std::string saved = dir.Write(std::string(c.name) + ".pdf", bytes);
    // Not zero, so a check that never ran can't pass for a good one.
    int status = -1;
    Shell("qpdf --check '" + saved + "' >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    // The blanks belong to pdfinfo's fixed column layout, so they must stay as they are.
    EXPECT_NE(Shell("pdfinfo '" + saved + "'").find("Pages:           3"), std::string::npos);
  }
}

TEST_F(DocumentTest, AnIncrementalSaveKeepsTheOriginalAsPrefixAndAppendsASectionQpdfLists) {
  if (!Have("qpdf") || !Have("pdfinfo") || !Have("cmp")) GTEST_SKIP() << "qpdf, pdfinfo or cmp missing";
  CTempDir dir;
  const std::string source = Fixture("doc_alpha.pdf");
  const std::string original = ReadFile(source);
  CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  const std::u16string path16(source.begin(), source.end());
  // Opened by path and not through Loaded, because the test also checks that the path survives the
  // save.
  doc->OpenFile(Platform::HString(path16));
  // Nothing changed: nothing to append.
  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  // The same stream takes the real save below. Its size is then compared with the returned count,
  // so bytes left by this refused call would show.
  EXPECT_EQ(ResultOf([&] { doc->SaveIncremental(out.Get()); }), Boundary(ErrorInvalidUse));
  // Any change will do to make the save possible. The accents also test that the title is written
  // in a form other readers decode.
  Engine(doc.Get())->GetDocProperties()->SetInfoText(u"Title", u"\u00c9t\u00e9 incr\u00e9mental");
  const uint64_t size = doc->SaveIncremental(out.Get());
  const std::string bytes = BytesOf(out.Get());
  EXPECT_EQ(size, bytes.size());
  // Fatal, since the prefix comparison needs at least as many bytes as the original has.
  ASSERT_GT(bytes.size(), original.size());
  // The path stays: the file is still the source.
  EXPECT_EQ(std::u16string(doc->GetFileName().View()), path16);
  const std::string saved = dir.Write("incremental.pdf", bytes);
  int status = -1;
  // cmp -n stops after the given number of bytes, so the appended section doesn't count as a
  // difference.
  Shell("cmp -n " + std::to_string(original.size()) + " '" + source + "' '" + saved + "'", &status);
  EXPECT_EQ(status, 0) << "the original bytes are not a prefix";
  Shell("qpdf --check '" + saved + "' >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0);
  // The newest section lists an object past the original end.
  const std::string xref = Shell("qpdf --show-xref '" + saved + "'");
  bool appended = false;
  std::istringstream lines(xref);
  for (std::string line; std::getline(lines, line);) {
    // "offset = " has nine characters, hence the 9 added to reach the digits, and stoull stops at
    // the first character that is no digit. Lines without an offset, such as those for compressed
    // objects, are passed over. An offset at or past the original length can only lie in the
    // appended part.
    const size_t at = line.find("offset = ");
    if (at != std::string::npos && std::stoull(line.substr(at + 9)) >= original.size()) appended = true;
  }
  EXPECT_TRUE(appended) << xref;
  // The expected text is spelled out as UTF-8 bytes, matching the encoding asked of pdfinfo.
  EXPECT_NE(Shell("pdfinfo -enc UTF-8 '" + saved + "'").find("\xc3\x89t\xc3\xa9 incr\xc3\xa9mental"),
            std::string::npos);
}

TEST_F(DocumentTest, StreamArgumentsAndDocumentsThatCannotBeSavedFailCleanly) {
  // Nothing is ever loaded into this document before the cases run, which is what makes both kinds
  // of save fail.
  CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  struct Case {
    const char* name;
    std::function<void()> call;
    EngineErrorCode error;
  };
  const std::vector<Case> cases = {
      {"save of a new document", [&] { doc->Save(out.Get()); }, ErrorInvalidUse},
      {"save into null", [&] { doc->Save(nullptr); }, ErrorInvalidUse},
      {"incremental save without a source", [&] { doc->SaveIncremental(out.Get()); }, ErrorInvalidUse},
      {"load of null", [&] { doc->Load(nullptr); }, ErrorInvalidUse},
      {"linearized load of null", [&] { doc->LoadLinearized(nullptr, 0); }, ErrorInvalidParam},
      {"open of an empty path", [&] { doc->OpenFile(Platform::HString()); }, ErrorInvalidParam},
      {"PDF/A level 0x1C", [&] { doc->ConvertToPDFA(0x1C, 0); }, ErrorInvalidParam},
      {"PDF/A level 0x2D", [&] { doc->ConvertToPDFA(0x2D, 0); }, ErrorInvalidParam},
      {"combine from null", [&] { doc->BeginCombine(nullptr, 0); }, ErrorInvalidParam},
      {"combine from itself", [&] { doc->BeginCombine(doc.Get(), 0); }, ErrorInvalidParam},
      {"end without a combine", [&] { doc->EndCombine(); }, ErrorInvalidUse},
      {"copy without a combine", [&] { doc->CombineAll(0, 0); }, ErrorInvalidUse},
  };
  // All cases share one document, so a refused call must leave nothing behind. If combining from
  // null or from itself left a combine pending, the later case that ends one without having begun
  // it would succeed and the test would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResultOf(c.call), Boundary(c.error));
  }
  // A file that is not there fails, and the document stays usable.
  EXPECT_NE(ResultOf([&] { doc->OpenFile(Platform::HString(u"/nonexistent/\u00e9.pdf")); }), 0);
  doc->Load(StreamOf(ReadFile(Fixture("doc_alpha.pdf"))).Get());
  EXPECT_EQ(PageCount(doc.Get()), 3u);
  // After a dozen refusals and a failed open, the same document and the same stream still take a
  // normal load and save.
  EXPECT_GT(doc->Save(out.Get()), 0u);
}

// ---------------------------------------------------------------------------------------------
// Revisions

TEST_F(DocumentTest, EachRevisionHasThePageCountQpdfReadsInTheFileCutAtItsEnd) {
  if (!Have("qpdf")) GTEST_SKIP() << "qpdf missing";
  CTempDir dir;
  const std::string bytes = ReadFile(Fixture("doc_revisions.pdf"));
  std::vector<size_t> ends;
  // The fixture's manifest gives the byte offset at which each revision ends, as a comma-separated
  // list with the oldest first.
  std::istringstream list(Traits("doc_revisions.pdf")["ends"]);
  for (std::string end; std::getline(list, end, ',');) ends.push_back(std::stoul(end));
  ASSERT_EQ(ends.size(), 3u);
  CRuntimePtr<Document> doc = Loaded("doc_revisions.pdf");
  // Remembers the state of the document before any revision is chosen. It is asked again after the
  // loop.
  const ::TQ::UWP::CAnchor before(Engine(doc.Get()));
  for (uint32_t index = 0; index < ends.size(); ++index) {
    SCOPED_TRACE(index);
    // Each update only appends to a PDF, so the first ends[index] bytes are the file as it stood
    // at that revision. That gives qpdf an ordinary file to count pages in.
    const std::string cut = dir.Write("rev" + std::to_string(index) + ".pdf", bytes.substr(0, ends[index]));
    const int expected = QpdfPages(cut);
    // QpdfPages answers 0 when qpdf can't read the cut file. Without this stop a wrong offset
    // would be compared as if it were a page count.
    ASSERT_GT(expected, 0);
    doc->SelectRevision(index);
    EXPECT_EQ(PageCount(doc.Get()), static_cast<uint32_t>(expected));
  }
  // Another revision is another catalog: parts reached through the old one went stale. The
  // current revision again changes nothing.
  EXPECT_FALSE(before.IsCurrent());
  // The loop ended on index 2, so this anchor is taken on the revision that the next line selects
  // again.
  const ::TQ::UWP::CAnchor now(Engine(doc.Get()));
  doc->SelectRevision(2);
  EXPECT_TRUE(now.IsCurrent());
  // 3 is the first index past the end. The last two values would be negative if read as signed and
  // could slip under a signed upper bound.
  for (uint32_t index : {3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ResultOf([&] { doc->SelectRevision(index); }), Boundary(ErrorOutOfRange));
    // A refused index must leave the chosen revision in place, here the newest with its three
    // pages.
    EXPECT_EQ(PageCount(doc.Get()), 3u);
  }
  // An update over an older revision would take the newer revisions' objects in: refused.
  CRuntimePtr<Document> older = Loaded("doc_revisions.pdf");
  older->SelectRevision(0);
  // The edit matters, because an incremental save with nothing changed is refused with the same
  // code. With a change pending, the older revision is the one reason left.
  Engine(older.Get())->GetDocProperties()->SetInfoText(u"Title", u"older");
  EXPECT_EQ(ResultOf([&] { older->SaveIncremental(Factory()->CreateStream().Get()); }),
            Boundary(ErrorInvalidUse));
  // A full save writes the document from the objects it now shows and builds on no earlier bytes,
  // so it is open to an older revision too.
  EXPECT_GT(older->Save(Factory()->CreateStream().Get()), 0u);
}

// ---------------------------------------------------------------------------------------------
// Combining

// How a combine's progress is answered, and what the document holds afterwards.
struct CombineCase {
  const char* name;
  // Registers handlers (or none) on the target; called before or after the first CombineAll.
  std::function<void(Document*)> handlers;
  // Covers handlers that arrive when the document has already been through one combine, so they
  // must not be ignored because of something set up then.
  bool afterFirstCombine;
  // Checked even when the call fails, since pages copied before the stop stay in the target.
  uint32_t copied;  // source pages copied by the measured CombineAll
  // Zero also when a handler answered false. Only an exception from the handler makes the call
  // fail.
  Platform::HResult result;
};

TEST_F(DocumentTest, CombineAllCopiesThePagesItsHandlersLetThroughInTheOrderPdftotextReads) {
  if (!Have("qpdf") || !Have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  CTempDir dir;
  // The handler is asked before the page is copied. It says yes for 0 and 1 and no for 2, so two
  // of the four source pages arrive.
  const auto stopAt2 = [](Document* d) {
    d->AddCombineStatus([](uint32_t index, uint32_t) { return index != 2; });
  };
  // A stop and a failure end differently. False leaves the call successful with the pages copied
  // so far, while an exception comes out of CombineAll with its own code. Failing at index 1 means
  // that page 0 is already in, hence one copied page. std::bad_alloc arrives as the usual
  // out-of-memory HRESULT.
  const std::vector<CombineCase> cases = {
      {"no handler", [](Document*) {}, false, 4, 0},
      {"app handler that goes on",
       [](Document* d) { d->AddCombineStatus([](uint32_t, uint32_t) { return true; }); }, false, 4, 0},
      {"false at index 2, added before", stopAt2, false, 2, 0},
      {"false at index 2, added after the first combine", stopAt2, true, 2, 0},
      // An app handler decides even when an earlier one said yes.
      {"true then false at 2",
       [](Document* d) {
         d->AddCombineStatus([](uint32_t, uint32_t) { return true; });
         d->AddCombineStatus([](uint32_t index, uint32_t) { return index != 2; });
       },
       false, 2, 0},
      {"failing at index 1",
       [](Document* d) {
         d->AddCombineStatus([](uint32_t index, uint32_t) -> bool {
           if (index == 1) Platform::ThrowRuntimeError(Platform::kInvalidArgument);
           return true;
         });
       },
       false, 1, Platform::kInvalidArgument},
      {"out of memory at index 1",
       [](Document* d) {
         d->AddCombineStatus([](uint32_t index, uint32_t) -> bool {
           if (index == 1) throw std::bad_alloc();
           return true;
         });
       },
       false, 1, static_cast<Platform::HResult>(0x8007000Eu)},
  };
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> target = Loaded("doc_alpha.pdf");
    CRuntimePtr<Document> source = Loaded("doc_beta.pdf");
    // The target's page count, which as a position means behind its last page. After a first full
    // combine it is 3 + 4 = 7.
    uint32_t base = 3;
    if (c.afterFirstCombine) {
      target->BeginCombine(source.Get(), 0);
      target->CombineAll(base, 0);
      target->EndCombine();
      base += 4;
    }
    c.handlers(target.Get());
    target->BeginCombine(source.Get(), 0);
    // A combine pending: nothing saves.
    CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
    EXPECT_EQ(ResultOf([&] { target->Save(out.Get()); }), Boundary(ErrorInvalidUse));
    // One combine at a time, even with the same source.
    EXPECT_EQ(ResultOf([&] { target->BeginCombine(source.Get(), 0); }), Boundary(ErrorInvalidUse));
    EXPECT_EQ(ResultOf([&] { target->CombineAll(base, 0); }), c.result);
    // Needed after a stopped or failed copy too. Until the combine is ended, the save below would
    // be refused like the one above.
    target->EndCombine();
    // For the case with the late handler this is 3 + 4 + 2 = 9 pages.
    EXPECT_EQ(PageCount(target.Get()), base + c.copied);
    target->Save(out.Get());
    const std::string saved = dir.Write("combined.pdf", BytesOf(out.Get()));
    EXPECT_EQ(QpdfPages(saved), static_cast<int>(base + c.copied));
    std::vector<std::string> expected;
    for (int i = 1; i <= 3; ++i) expected.push_back("Alpha page " + std::to_string(i));
    if (c.afterFirstCombine)
      for (int i = 1; i <= 4; ++i) expected.push_back("Beta page " + std::to_string(i));
    // The measured copies come last and start again from the first source page, so a stop shows as
    // a shorter tail and never as a gap.
    for (uint32_t i = 1; i <= c.copied; ++i) expected.push_back("Beta page " + std::to_string(i));
    EXPECT_EQ(PageTexts(saved), expected);
  }
}

TEST_F(DocumentTest, CombinePageCopiesOnePageOnceAndTheBridgeOfAGoneDocumentStops) {
  CRuntimePtr<Document> target = Loaded("doc_alpha.pdf");
  {
    CRuntimePtr<Document> source = Loaded("doc_beta.pdf");
    target->BeginCombine(source.Get(), 0);
    // The source has pages 0 to 3, so this takes its last one. Asking for the same page again is
    // refused within one combine, and 4 is one past the end.
    target->CombinePage(3, 0, 0);
    EXPECT_EQ(ResultOf([&] { target->CombinePage(3, 0, 0); }), Boundary(ErrorInvalidParam));
    EXPECT_EQ(ResultOf([&] { target->CombinePage(4, 0, 0); }), Boundary(ErrorOutOfRange));
    // Ended before the inner scope lets the source document go.
    target->EndCombine();
  }
  EXPECT_EQ(PageCount(target.Get()), 4u);
  // A bridge that outlives its document answers false without reaching it.
  std::unique_ptr<Impl::CCombineStatusNative> combine;
  std::unique_ptr<Impl::CStatusPDFA> pdfa;
  {
    CRuntimePtr<Document> gone = Factory()->CreatePDFDocument();
    // Both bridges are built by hand on a document that goes first, which in normal use their
    // owner would prevent. They must notice this instead of following a dead pointer.
    combine = std::make_unique<Impl::CCombineStatusNative>(gone.Get());
    pdfa = std::make_unique<Impl::CStatusPDFA>(gone.Get());
    // While the document lives and has no handlers, both bridges let the work go on.
    EXPECT_TRUE(combine->OnProgress(0, 1));
    EXPECT_TRUE(pdfa->OnMessage(nullptr));
  }
  EXPECT_FALSE(combine->OnProgress(0, 1));
  // Stands in for an engine message. The object number 0 and the code matter little, as the bridge
  // has to answer before any handler could see them.
  struct Message final : ::TQ::PDF::IMessagePDFA {
    int32_t GetCode() override { return 0x2004; }
    uint32_t GetObjectNumber() override { return 0; }
  } message;
  EXPECT_FALSE(pdfa->OnMessage(&message));
  // A null message gets true whether or not the document is still there, so it takes a real
  // message to show the difference.
  EXPECT_TRUE(pdfa->OnMessage(nullptr));
}

// ---------------------------------------------------------------------------------------------
// PDF/A

TEST_F(DocumentTest, PdfaMessagesReachTheHandlersWhoseAnswersDecideAndExpireAfterTheirRaise) {
  struct Case {
    const char* name;
    const char* file;
    // Answers each message; may throw.
    std::function<bool(uint32_t code)> answer;
    // Without a handler there are no recorded messages, so only the result of the conversion is
    // checked.
    bool appHandler;
    Platform::HResult result;
    // The handler comes after a first conversion made the built-in one.
    bool afterFirst = false;
  };
  // An answer of false means something else here than while combining: the conversion fails with
  // ErrorBreakProcessing, where CombineAll stopped with success. A handler's own exception passes
  // through with its code, and an answer of true can't talk the engine out of an error it has
  // reported.
  const std::vector<Case> cases = {
      {"no handler", "doc_alpha.pdf", nullptr, false, 0},
      {"app handler that goes on", "doc_alpha.pdf", [](uint32_t) { return true; }, true, 0},
      {"false on the first message", "doc_alpha.pdf", [](uint32_t) { return false; }, true,
       Boundary(ErrorBreakProcessing)},
      {"false on the first message, added after the first conversion", "doc_alpha.pdf",
       [](uint32_t) { return false; }, true, Boundary(ErrorBreakProcessing), true},
      {"failing handler", "doc_alpha.pdf",
       [](uint32_t) -> bool { Platform::ThrowRuntimeError(Platform::kInvalidArgument); }, true,
       Platform::kInvalidArgument},
      // A portfolio cannot conform to part 1: the error is reported, then the conversion ends.
      {"error message", "doc_portfolio.pdf", [](uint32_t) { return true; }, true, Boundary(ErrorNonConform)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> doc = Loaded(c.file);
    std::vector<uint32_t> codes;
    CRuntimePtr<MessagePDFA> kept;
    // The first conversion runs before any handler of the test exists and must succeed. The
    // handler added afterwards still has to decide the second one.
    if (c.afterFirst) {
      EXPECT_EQ(ResultOf([&] { doc->ConvertToPDFA(0x1B, 0); }), 0);
    }
    if (c.appHandler) {
      doc->AddPDFAStatus([&](MessagePDFA* message) {
        // Recorded before the answer is worked out, so the code is there even when the answer
        // throws.
        codes.push_back(message->GetCode());
        // Takes a reference that outlasts the raise, to find out below what the message does once
        // its time is over.
        kept = CRuntimePtr<MessagePDFA>(message);
        return c.answer(codes.back());
      });
    }
    EXPECT_EQ(ResultOf([&] { doc->ConvertToPDFA(0x1B, 0); }), c.result);
    if (!c.appHandler) continue;
    ASSERT_FALSE(codes.empty());
    // The same code opens the messages in each case with a handler, also when the first answer
    // stops the work.
    EXPECT_EQ(codes.front(), 0x1001u);
    // 0x1002 comes at the end of a conversion that went through, so it is looked for only on
    // success.
    if (c.result == 0) {
      EXPECT_EQ(codes.back(), 0x1002u);
    }
    if (c.result == Boundary(ErrorNonConform)) {
      // The reported error carries the 0x4000 bit and is the last message, as nothing follows once
      // the conversion gives up.
      EXPECT_NE(codes.back() & 0x4000u, 0u);
    }
    // The message was a copy for one raise.
    ASSERT_TRUE(kept);
    // The reference keeps the wrapper alive but not its content, so a handler that needs a code
    // later has to copy the number, as the vector does.
    EXPECT_EQ(ResultOf([&] { kept->GetCode(); }), Boundary(ErrorInvalidUse));
  }
}

TEST_F(DocumentTest, RemovingThePortfolioLetsTheConversionConform) {
  CRuntimePtr<Document> doc = Loaded("doc_portfolio.pdf");
  // This is the file that ended with ErrorNonConform in the test above. Removing the portfolio is
  // the one difference.
  doc->RemovePortfolio();
  doc->RemovePortfolio();  // none left: nothing happens
  bool error = false;
  doc->AddPDFAStatus([&](MessagePDFA* message) {
    // Keeps an error seen at any point, as later ordinary messages would otherwise cover it up.
    // The handler goes on in any case, so the result is the engine's own.
    error = error || (message->GetCode() & 0x4000u) != 0;
    return true;
  });
  EXPECT_EQ(ResultOf([&] { doc->ConvertToPDFA(0x1B, 0); }), 0);
  EXPECT_FALSE(error);
}

// ---------------------------------------------------------------------------------------------
// Hostile input

TEST_F(DocumentTest, HostileLinearizedAndTrailerDataFailCleanlyAndLeaveTheDocumentUsable) {
  const std::string linearized = ReadFile(Fixture("doc_alpha_linearized.pdf"));
  std::map<std::string, std::string> traits = Traits("doc_alpha_linearized.pdf");
  // The offsets come from the manifest, so what the queries answer is compared with numbers that
  // didn't pass through the loader. A missing key would give an empty string, and stoull would
  // throw.
  const uint64_t e = std::stoull(traits["E"]);
  const uint64_t l = std::stoull(traits["L"]);
  struct Case {
    const char* name;
    std::string bytes;
    // In mode 0 the part is loaded as the document. Modes 1 and 2 only ask for the values E and L
    // and load nothing.
    int32_t mode;
    // Stays 0 where the call throws, since the assignment is then never reached.
    uint64_t result;
    Platform::HResult error;
  };
  // A query isn't held to the same rules as a load. For the file whose E points past its end,
  // asking for E returns the claimed 9000000, while loading with that value is refused as out of
  // range. An L smaller than E contradicts itself and fails even as a query, and 511 bytes are
  // refused in both ways.
  const std::vector<Case> cases = {
      {"511 bytes", linearized.substr(0, 511), 0, 0, Boundary(ErrorInvalidFormat)},
      {"511 bytes, query", linearized.substr(0, 511), 2, 0, Boundary(ErrorInvalidFormat)},
      {"E beyond the file", ReadFile(Fixture("doc_linearized_e_beyond.pdf")), 0, 0,
       Boundary(ErrorOutOfRange)},
      {"E beyond the file, query", ReadFile(Fixture("doc_linearized_e_beyond.pdf")), 1, 9000000, 0},
      {"L below E", ReadFile(Fixture("doc_linearized_l_below_e.pdf")), 2, 0, Boundary(ErrorNonConform)},
      {"query E", linearized, 1, e, 0},
      {"query L", linearized, 2, l, 0},
  };
  // Four pages against the three of the alpha file, so a case that replaced the content by mistake
  // would show in the page count.
  CRuntimePtr<Document> doc = Loaded("doc_beta.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t result = 0;
    EXPECT_EQ(ResultOf([&] { result = doc->LoadLinearized(StreamOf(c.bytes).Get(), c.mode); }), c.error);
    EXPECT_EQ(result, c.result);
    // Queries and failures leave the content as it was.
    EXPECT_EQ(PageCount(doc.Get()), 4u);
  }
  // Not linearized at all: refused, content unchanged.
  EXPECT_NE(ResultOf([&] { doc->LoadLinearized(StreamOf(ReadFile(Fixture("doc_alpha.pdf"))).Get(), 1); }), 0);
  EXPECT_EQ(PageCount(doc.Get()), 4u);
  // The first page's part loads as the document.
  doc->LoadLinearized(StreamOf(linearized).Get(), 0);
  EXPECT_EQ(doc->GetFileName().Length(), 0u);
  // The number of pages depends on how much the first part brings along, so the test asks for at
  // least one.
  EXPECT_GE(PageCount(doc.Get()), 1u);

  // A trailer claiming 2^31 objects: loaded or refused, never a table of that size.
  CRuntimePtr<Document> huge = Factory()->CreatePDFDocument();
  // Either outcome is acceptable, so the result is kept and examined instead of being compared at
  // once.
  const Platform::HResult loaded =
      ResultOf([&] { huge->Load(StreamOf(ReadFile(Fixture("doc_size_huge.pdf"))).Get()); });
  if (loaded == 0) {
    // If the file was accepted it has to be a real document, with its one page readable and a save
    // that gets through.
    EXPECT_EQ(PageCount(huge.Get()), 1u);
    CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
    EXPECT_GT(huge->Save(out.Get()), 0u);
  }
  // The same object takes an ordinary file next, whether the hostile one was loaded or refused.
  huge->Load(StreamOf(ReadFile(Fixture("doc_alpha.pdf"))).Get());
  EXPECT_EQ(PageCount(huge.Get()), 3u);
}

// ---------------------------------------------------------------------------------------------
// Anchors, events and identity

TEST_F(DocumentTest, EveryRouteThatReplacesTheContentMakesAnchorsOnTheDocumentStale) {
  const std::string alpha = Fixture("doc_alpha.pdf");
  const std::u16string alpha16(alpha.begin(), alpha.end());
  const std::string linearized = ReadFile(Fixture("doc_alpha_linearized.pdf"));
  struct Case {
    const char* name;
    std::function<void(Document*)> route;
    // The routes marked false are a query, a failed load and a save. They leave the old content in
    // place, so what was bound to it must stay usable.
    bool stale;
  };
  const std::vector<Case> cases = {
      {"Load", [&](Document* d) { d->Load(StreamOf(ReadFile(alpha)).Get()); }, true},
      {"OpenFile", [&](Document* d) { d->OpenFile(Platform::HString(alpha16)); }, true},
      {"LoadLinearized mode 0", [&](Document* d) { d->LoadLinearized(StreamOf(linearized).Get(), 0); }, true},
      {"Close", [](Document* d) { d->CloseDocument(); }, true},
      {"Close of another wrapper",
       [](Document* d) {
         // Gets a second wrapper over the same engine document. The anchor was taken through the
         // first one, so closing here reaches it only if the state belongs to the engine document
         // and not to a wrapper.
         CRuntimePtr<IBaseDocument> other = WrapDocument(ISmartPtr<TQ::IBaseDocument>(UnwrapDocument(d)));
         other->CloseDocument();
       },
       true},
      // The engine document closed by engine code, while the app listens to its events.
      {"engine close",
       [](Document* d) {
         // Adding a handler puts an observer on the engine document, so the close below also has
         // to pass through the event path. Answering false leaves the event unhandled by the
         // application.
         d->AddDocEvents([](IDocEvent*) { return false; });
         Engine(d)->Close();
       },
       true},
      {"LoadLinearized query", [&](Document* d) { d->LoadLinearized(StreamOf(linearized).Get(), 2); }, false},
      {"failed Load", [](Document* d) { ResultOf([&] { d->Load(StreamOf("%PDF-1.7 nothing").Get()); }); },
       false},
      {"Save", [](Document* d) { d->Save(Factory()->CreateStream().Get()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> doc = Loaded("doc_beta.pdf");
    // What an owner-bound wrapper holds.
    const ::TQ::UWP::CAnchor anchor(Engine(doc.Get()));
    c.route(doc.Get());
    // Check is an engine-side call. Guarded carries its exception over the boundary as it would
    // for a public method, and ResultOf turns what comes out into a number, 0 meaning still
    // current.
    EXPECT_EQ(ResultOf([&] { Platform::Guarded(nullptr, [&] { anchor.Check(); }); }),
              c.stale ? Boundary(ErrorInvalidUse) : 0);
  }
}

// The parts the document hands out: the one Pages object until the content is replaced, new
// wrappers of the others on every call; what they change shows in the saved file as pdfinfo reads
// it, and every part of the replaced content refuses its calls afterwards.
TEST_F(DocumentTest, ThePartsComeFromTheDocumentAndGoStaleWithTheContentTheyWereMadeFor) {
  if (!Have("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  CTempDir dir;
  CRuntimePtr<Document> doc = Loaded("doc_alpha.pdf");
  CRuntimePtr<Pages> pages = doc->GetPages();
  ASSERT_TRUE(pages);
  // The page list is kept by the document, so both calls give one pointer. Properties are wrapped
  // anew each time, so there the pointers must differ.
  EXPECT_EQ(doc->GetPages().Get(), pages.Get());
  EXPECT_EQ(pages->GetCount(), QpdfPages(Fixture("doc_alpha.pdf")));
  CRuntimePtr<DocProperties> properties = doc->GetProperties();
  ASSERT_TRUE(properties);
  EXPECT_NE(doc->GetProperties().Get(), properties.Get());
  CRuntimePtr<DocResources> resources = doc->GetResources();
  CRuntimePtr<Optimizer> optimizer = doc->GetOptimizer();
  CRuntimePtr<EmbeddedFiles> files = doc->GetEmbeddedFiles();
  // Reached through the properties and not from the document itself. It must still go stale with
  // the content, as is checked below.
  CRuntimePtr<DocSecurity> security = properties->GetSecurity();
  ASSERT_TRUE(resources && optimizer && files && security);
  // The file holds no attachments, and the list is then an empty object and not a null pointer.
  EXPECT_EQ(files->GetCount(), 0);

  // The page's annotation list comes through the page, bound to the same content.
  CRuntimePtr<Page> first = pages->GetPage(0);
  ASSERT_TRUE(first);
  CRuntimePtr<Annots> annots = first->GetAnnots();
  ASSERT_TRUE(annots);
  const int32_t annotCount = annots->GetCount();
  // Two changes through two different parts. Both have to land in the one document that is saved
  // next.
  properties->PutTitle(Platform::HString(u"Über die Teile"));
  pages->AddPage();
  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  doc->Save(out.Get());
  const std::string saved = dir.Write("parts.pdf", BytesOf(out.Get()));
  const std::string info = Shell("pdfinfo -enc UTF-8 '" + saved + "'");
  // The literal is broken in two on purpose. A hex escape runs on as long as hex digits follow, so
  // \x9c directly before "ber" would swallow the b and the e.
  EXPECT_NE(info.find("Title:           \xc3\x9c"
                      "ber die Teile"),
            std::string::npos)
      << info;
  // One more page than the source file, counted by qpdf in both files.
  EXPECT_EQ(QpdfPages(saved), QpdfPages(Fixture("doc_alpha.pdf")) + 1);

  // Another file replaces the content: the parts of the old one refuse, the page list is new.
  doc->Load(StreamOf(ReadFile(Fixture("doc_beta.pdf"))).Get());
  EXPECT_EQ(ResultOf([&] { pages->GetCount(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { properties->GetTitle(); }), Boundary(ErrorInvalidUse));
  // A call that would change the document is refused as well, so the new content can't be altered
  // through a part of the old one.
  EXPECT_EQ(ResultOf([&] { optimizer->RemovePrivateData(1); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { files->GetCount(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { security->GetKind(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { annots->GetCount(); }), Boundary(ErrorInvalidUse));
  EXPECT_GE(annotCount, 0);
  CRuntimePtr<Pages> fresh = doc->GetPages();
  ASSERT_TRUE(fresh);
  // The old list is still held here, so its address can't have been reused and different pointers
  // really mean different objects.
  EXPECT_NE(fresh.Get(), pages.Get());
  EXPECT_EQ(fresh->GetCount(), QpdfPages(Fixture("doc_beta.pdf")));
}

// The page list the document keeps, on the other routes that replace the content: one object
// until the route, then a new one, and the old one refuses its calls.

TEST_F(DocumentTest, EveryRouteThatReplacesTheContentDropsTheKeptPages) {
  const std::string alpha = Fixture("doc_alpha.pdf");
  const std::string beta = Fixture("doc_beta.pdf");
  const std::string linearized = ReadFile(Fixture("doc_alpha_linearized.pdf"));
  struct Case {
    const char* name;
    std::function<void(Document*)> route;
    // A route that only closes leaves no content to take a list from, so the test loads a file
    // before it goes on.
    bool closes;
    // The alpha file has three pages. The linearized route brings in only the first, and the
    // closing route counts the pages of the file loaded afterwards.
    int32_t pagesAfter;  // of the new content
  };
  // Load itself is the route the test before this one takes, so it isn't repeated.
  const std::vector<Case> cases = {
      {"OpenFile", [&](Document* d) { d->OpenFile(Platform::HString::FromUtf8(alpha)); }, false, 3},
      // Only the first page's part of the file is loaded.
      {"LoadLinearized mode 0", [&](Document* d) { d->LoadLinearized(StreamOf(linearized).Get(), 0); }, false,
       1},
      {"Close", [](Document* d) { d->CloseDocument(); }, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
    doc->Load(StreamOf(ReadFile(beta)).Get());
    CRuntimePtr<Pages> pages = doc->GetPages();
    ASSERT_TRUE(pages);
    // The list is asked for twice before the route and twice after it, which shows that both the
    // old and the new one are kept.
    EXPECT_EQ(doc->GetPages().Get(), pages.Get());
    EXPECT_EQ(pages->GetCount(), 4);
    c.route(doc.Get());
    // Checked before anything is loaded again, so in the closing case it is the close alone that
    // made the list stale.
    EXPECT_EQ(ResultOf([&] { pages->GetCount(); }), Boundary(ErrorInvalidUse));
    if (c.closes) {
      // A closed document holds nothing; loading again gives the new content's list.
      doc->Load(StreamOf(ReadFile(alpha)).Get());
    }
    CRuntimePtr<Pages> fresh = doc->GetPages();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.Get(), pages.Get());
    EXPECT_EQ(doc->GetPages().Get(), fresh.Get());
    EXPECT_EQ(fresh->GetCount(), c.pagesAfter);
  }
}

TEST_F(DocumentTest, TheDocumentEventGetsTheEngineEventsAndLetsGoOfTheSinkWhenTheDocumentGoes) {
  // A reference to the engine document that outlives the public one, so that its observer can be
  // looked at after the wrapper has gone. The vector stands outside the scope as well, because the
  // handler writes into it.
  ISmartPtr<TQ::IBaseDocument> engine;
  std::vector<int32_t> kinds;
  {
    CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
    engine = ISmartPtr<TQ::IBaseDocument>(UnwrapDocument(doc.Get()));
    doc->AddDocEvents([&](IDocEvent* ev) {
      // The open, save and close events; the modification events of the model come in between.
      if (ev->GetKind() != 3) kinds.push_back(ev->GetKind());
      return false;
    });
    doc->Load(StreamOf(ReadFile(Fixture("doc_alpha.pdf"))).Get());
    doc->Save(Factory()->CreateStream().Get());
    doc->CloseDocument();
    // While the Document lives its sink is attached. This gives the null check after the scope its
    // meaning.
    EXPECT_NE(engine->GetObserver(), nullptr);
  }
  // Two events for the load, two for the save and one for the close, in the order of the three
  // calls.
  EXPECT_EQ(kinds, (std::vector<int32_t>{4, 5, 6, 7, 2}));
  // The Document went: the engine document hears no one.
  EXPECT_EQ(engine->GetObserver(), nullptr);
}

TEST_F(DocumentTest, KindElevenWrapsAsDocumentAndTwoWrappersAreTheSameDocument) {
  CRuntimePtr<Document> doc = Factory()->CreatePDFDocument();
  TQ::IBaseDocument* engine = UnwrapDocument(doc.Get());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->GetType(), 11);
  // A new wrapper arrives as the general document interface, so the runtime interface has to be
  // cast for before its class name can be read.
  CRuntimePtr<IBaseDocument> again = WrapDocument(ISmartPtr<TQ::IBaseDocument>(engine));
  auto* object = Platform::RtCast<Platform::IRuntimeObject>(again.Get());
  ASSERT_NE(object, nullptr);
  const char16_t* name = nullptr;
  object->GetRuntimeClassName(&name);
  EXPECT_EQ(std::u16string(name), u"TQ.UWP.PDF.Document");
  // Different objects, yet the same document by the next check, because IsSameDocument goes by the
  // engine document behind them.
  EXPECT_NE(object, static_cast<Platform::IRuntimeObject*>(doc.Get()));
  EXPECT_TRUE(Application::IsSameDocument(doc.Get(), object));
  CRuntimePtr<Document> other = Factory()->CreatePDFDocument();
  // Two new documents are equally empty but not the same one.
  EXPECT_FALSE(Application::IsSameDocument(doc.Get(), other.Get()));
  // Closing keeps the wrapper usable: it holds an empty document.
  doc->CloseDocument();
  // Refused like the save of a document that never had content. The load that follows shows that
  // this state isn't final.
  EXPECT_EQ(ResultOf([&] { doc->Save(Factory()->CreateStream().Get()); }), Boundary(ErrorInvalidUse));
  doc->Load(StreamOf(ReadFile(Fixture("doc_alpha.pdf"))).Get());
  EXPECT_EQ(PageCount(doc.Get()), 3u);
}

// The parts a Document handed out belong to it: once the last Document over their content is
// released they refuse their calls, and they never reach freed objects. Another wrapper of the
// same document coming and going changes nothing.
TEST_F(DocumentTest, PartsGoStaleWhenTheLastDocumentOverTheirContentIsReleased) {
  CRuntimePtr<Document> doc = Loaded("doc_alpha.pdf");
  CRuntimePtr<Pages> pages = doc->GetPages();
  CRuntimePtr<Page> page = pages->GetPage(0);
  CRuntimePtr<Annots> annots = page->GetAnnots();
  CRuntimePtr<DocResources> resources = doc->GetResources();
  // Some parts are taken from other parts, the raster options from the resources and the image
  // settings from the optimizer. Staleness has to reach these as well as the ones the document
  // hands out itself.
  CRuntimePtr<RasterOptions> raster = resources->GetRasterOptions();
  CRuntimePtr<Optimizer> optimizer = doc->GetOptimizer();
  CRuntimePtr<ImageOptimizer> settings = optimizer->GetImageOptimizer(4);
  CRuntimePtr<EmbeddedFiles> files = doc->GetEmbeddedFiles();
  CRuntimePtr<DocProperties> properties = doc->GetProperties();
  ASSERT_TRUE(page && annots && raster && settings && files && properties);
  // Read while the content is current, to be compared once the second wrapper has come and gone.
  const int32_t annotCount = annots->GetCount();
  {
    // The second wrapper dies at the end of this scope. It isn't the last Document over the
    // content, so its end must not make anything stale.
    CRuntimePtr<IBaseDocument> other = WrapDocument(ISmartPtr<TQ::IBaseDocument>(UnwrapDocument(doc.Get())));
    ASSERT_TRUE(other);
  }
  EXPECT_EQ(annots->GetCount(), annotCount);
  EXPECT_EQ(pages->GetCount(), 3);
  // Reading the same quality from a part two steps away shows that the whole chain still works.
  EXPECT_EQ(settings->GetQuality(), 75);
  // The last Document goes while all the parts are still held. From here on they must recognise
  // this themselves, since no public object is left to tell them.
  doc = nullptr;
  // One code for all parts, the same as after a load or a close, so callers need no separate
  // handling for a released document.
  const Platform::HResult stale = Boundary(ErrorInvalidUse);
  EXPECT_EQ(ResultOf([&] { pages->GetCount(); }), stale);
  EXPECT_EQ(ResultOf([&] { page->GetWidth(); }), stale);
  EXPECT_EQ(ResultOf([&] { annots->GetCount(); }), stale);
  EXPECT_EQ(ResultOf([&] { resources->GetReuseImages(); }), stale);
  EXPECT_EQ(ResultOf([&] { raster->GetJpegQuality(); }), stale);
  // This one would rewrite the streams of the document, so it has to refuse before it starts.
  EXPECT_EQ(ResultOf([&] { optimizer->CompressStreams(1); }), stale);
  EXPECT_EQ(ResultOf([&] { settings->GetQuality(); }), stale);
  EXPECT_EQ(ResultOf([&] { files->GetCount(); }), stale);
  EXPECT_EQ(ResultOf([&] { properties->GetTitle(); }), stale);
}

}  // namespace
}  // namespace TQ::UWP::PDF
