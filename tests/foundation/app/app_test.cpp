// The application object: one instance however many threads ask at once, its small answers,
// the operations of subsystems still to come, and what the rest of the engine gets from it
// without asking (security handlers, the date zone, the packaged MathML DTDs).

#include "engine/foundation/app/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/foundation/log.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "tests/common/engine_error.h"
#include "tests/foundation/app/app_fixture.h"

namespace TQ::AppTest {
namespace {

using Testing::ErrorOf;

// Runs in a child process of its own (re-executed, so nothing there has made the application
// object yet): 32 threads released at once all ask for it.
void ThirtyTwoThreadsAskAtOnce() {
  constexpr int kThreads = 32;
  std::atomic<int> waiting{kThreads};
  std::vector<CApp*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      seen[i] = CApp::Instance();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (CApp* app : seen)
    if (!app || app != seen[0]) std::exit(1);
  // The object is whole: its settings answer as a new one does.
  if (seen[0]->GetSettings()->GetLanguage() != 0x656E || CApp::Instance() != seen[0]) std::exit(2);
  std::exit(0);
}

TEST(Application, ThirtyTwoThreadsGetTheOneInstance) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ThirtyTwoThreadsAskAtOnce(), ::testing::ExitedWithCode(0), "");
}

TEST(Application, AnswersAndEmbeddedObjects) {
  CApp* app = CApp::Instance();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app, CApp::Instance());
  EXPECT_EQ(std::u16string(app->GetVersion()), u"13.4.1");
  EXPECT_EQ(app->GetSettings(), CApp::Instance()->GetSettings());
  EXPECT_NE(app->GetFactory(), nullptr);
  EXPECT_EQ(app->GetFactory(), CApp::Instance()->GetFactory());
  EXPECT_EQ(app->GetSystemLock(), OS::CSystemTools::Instance()->GetSystemLock());
  ASSERT_NE(app->GetLock(), nullptr);
  EXPECT_NE(app->GetLock(), app->GetSystemLock());
  // This system has no hook: whatever is handed over is not taken (its count stays).
  ISmartPtr<CMemoryStream> handed = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { app->ForwardToSystemHook(nullptr); }), 0);
  EXPECT_EQ(ErrorOf([&] { app->ForwardToSystemHook(handed.Get()); }), 0);
  EXPECT_EQ(handed->AddRef(), 2);
  handed->Release();
}

// Both locks are re-entrant for their owner, and still exclusive: after one of two entries is
// left, another thread waits until the second is left too.
TEST(Application, LocksAreReentrantAndExclusive) {
  CApp* app = CApp::Instance();
  for (OS::ICriticalSection* lock : {app->GetLock(), app->GetSystemLock()}) {
    lock->Enter();
    lock->Enter();
    lock->Leave();
    std::atomic<bool> entered{false};
    std::thread other([&] {
      lock->Enter();
      entered = true;
      lock->Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered.load());
    lock->Leave();
    other.join();
    EXPECT_TRUE(entered.load());
  }
}

TEST(Application, XmlDocumentsAreMadeAndDestroyed) {
  CApp* app = CApp::Instance();
  XML::Document* document = app->CreateXmlDocument(nullptr);
  ASSERT_NE(document, nullptr);
  EXPECT_NE(document->CreateRoot(u"root"), nullptr);
  // Destroyed (ASan reports it otherwise) and none returned.
  EXPECT_EQ(app->CreateXmlDocument(document), nullptr);
}

// The objects of these operations are only declared so far, so their holders cannot be
// destroyed here: each lives in static storage and is never destroyed (it stays empty).
template <class Holder>
Holder& Slot() {
  alignas(Holder) static unsigned char place[sizeof(Holder)];
  return *new (place) Holder();
}

// A sequential stream that is no IStream.
class CSequentialOnly final : public CRefCounter<ISequentialStream> {};

TEST(Application, OperationsOfLaterSubsystemsRaiseNotImplemented) {
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> memory(CMemoryStream::Create());
  ISmartPtr<CSequentialOnly> sequential = MakeRef<CSequentialOnly>();
  ISmartPtr<CPrintProvider>& provider = Slot<ISmartPtr<CPrintProvider>>();
  // No document: none, and nothing else is tried.
  EXPECT_EQ(ErrorOf([&] { app->CreatePrintProvider(provider, nullptr, nullptr); }), 0);
  EXPECT_FALSE(provider.Get());

  ISmartPtr<Graphics::CStreamBitmap>& bitmap = Slot<ISmartPtr<Graphics::CStreamBitmap>>();
  ISmartPtr<XHTML::CXHTMLText>& richText = Slot<ISmartPtr<XHTML::CXHTMLText>>();
  struct Case {
    const char* name;
    EngineErrorCode code;
    std::function<void()> call;
  } cases[] = {
      {"bitmap over a stream that is no IStream", ErrorInvalidParam,
       [&] { app->CreateBitmapFromStream(bitmap, 1, 1, 0x18, sequential.Get()); }},
      {"bitmap over no stream", ErrorInvalidParam,
       [&] { app->CreateBitmapFromStream(bitmap, 1, 1, 0x18, nullptr); }},
      {"print provider of an object that is no document", ErrorInvalidParam,
       [&] { app->CreatePrintProvider(provider, memory.Get(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.call), c.code);
  }
  // The rich text of annotations and fields: a new, empty text in rich mode.
  app->CreateRichText(richText);
  ASSERT_TRUE(richText);
  EXPECT_EQ(richText->GetLength(), 0);
  EXPECT_TRUE(richText->IsRich());
}

// The bitmap's rows are the stream's own bytes, not a copy; the bitmap holds the stream.
TEST(Application, BitmapsFromStreamsShowTheStreamsPixels) {
  CApp* app = CApp::Instance();
  const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 pixels, 8-bit RGB
  ISmartPtr<CMemoryStream> pixels = CMemoryStream::Create();
  ASSERT_EQ(pixels->Write(rows, sizeof rows), sizeof rows);
  ISmartPtr<Graphics::CStreamBitmap> bitmap;
  ASSERT_EQ(ErrorOf([&] { app->CreateBitmapFromStream(bitmap, 2, 2, 0x38, pixels.Get()); }), 0);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetType(), Graphics::CStreamBitmap::kType);
  EXPECT_EQ(bitmap->GetWidth(), 2u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  EXPECT_EQ(bitmap->GetFormat(), 0x38u);
  EXPECT_EQ(bitmap->GetStream(), pixels.Get());
  ASSERT_NE(bitmap->GetRow(1), nullptr);
  EXPECT_EQ(std::memcmp(bitmap->GetRow(1), rows + 6, 6), 0);
  EXPECT_EQ(pixels->AddRef(), 3);  // the test's, the bitmap's and this one
  pixels->Release();
}

TEST(Application, LogLinesGoOutOnlyWhileLoggingIsOn) {
  CApp* app = CApp::Instance();
  Log::ILog* log = Log::CLog::Instance();
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->GetLevel(), 5);
  app->WriteLogLine(u"written while on");
  log->SetLevel(0);
  app->WriteLogLine(u"written while off");
  log->SetLevel(5);
  EXPECT_EQ(CountLogLines("TQ# written while on"), 1);
  EXPECT_EQ(CountLogLines("written while off"), 0);
}

TEST(Application, DocumentsFindTheSecurityHandlersWithoutBeingAsked) {
  // Nothing in this program installs them; asking the documents' lookup makes the application.
  EXPECT_NE(PDF::CDocSecurity::GetHandlerFactory(), nullptr);
}

// Restores the settings' offset however the test ends.
class OffsetScope {
 public:
  OffsetScope() : m_saved(CApp::Instance()->GetSettings()->GetTimeZoneOffset()) {}
  ~OffsetScope() { CApp::Instance()->GetSettings()->SetTimeZoneOffset(m_saved); }

 private:
  int32_t m_saved;
};

TEST(Application, DatesUseTheLocalZoneUntilTheApplicationSetsAnOffset) {
  OffsetScope restore;
  IAppSettings* settings = CApp::Instance()->GetSettings();
  const int32_t startup = settings->GetTimeZoneOffset();
  EXPECT_FALSE(GetSettingsDateZone().fixed);

  settings->SetTimeZoneOffset(startup + 330);
  const DateZone chosen = GetSettingsDateZone();
  EXPECT_TRUE(chosen.fixed);
  EXPECT_EQ(chosen.offset, startup + 330);
  // The chosen zone reaches the date texts written with the default zone.
  settings->SetTimeZoneOffset(-(3 * 60 + 30));
  const DateRecord date = MakeDate(2024, 1, 15, 12, 0, 0);
  EXPECT_EQ(std::string(FormatDateString(date, true).c_str()), "D:20240115120000-03'30'");

  // Back at the start-up value: the local zone again, with each date's own daylight saving.
  settings->SetTimeZoneOffset(startup);
  EXPECT_FALSE(GetSettingsDateZone().fixed);
}

TEST(Application, MathMLDocumentsReadTheirDtdFromTheDefaultPackage) {
  WritePackages();
  for (const char* text :
       {"<math><mi>&alpha;</mi><mi>&beta;</mi></math>",
        "<?xml version=\"1.0\"?><math><mi>&alpha;</mi><mi>&beta;</mi></math>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE math PUBLIC \"-//W3C//DTD MathML 3.0//EN\" "
        "\"http://www.w3.org/Math/DTD/mathml3/mathml3.dtd\">\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>&alpha;</mi><mi>&beta;</mi></math>"}) {
    SCOPED_TRACE(text);
    XML::Document document;
    document.SetOptions(XML::XmlMathML3Dtd);
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(text, static_cast<uint32_t>(std::strlen(text)));
    stream->Rewind();
    ASSERT_EQ(ErrorOf([&] { document.Load(stream.Get(), false); }), 0);
    XML::Node* root = document.GetRoot();
    ASSERT_NE(root, nullptr);
    std::u16string values;
    for (XML::Node* mi = root->GetFirstChild(); mi; mi = mi->GetNextSibling())
      if (XML::Node* value = mi->GetFirstChild()) values += value->GetText();
    EXPECT_EQ(values, u"\u03B1\u03B2");
  }
}

}  // namespace
}  // namespace TQ::AppTest
